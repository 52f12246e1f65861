// Legacy networks built in code for the routing, joining, insertion and graph
// tests: the small cross of the control tests and a grid of two-way streets.
#pragma once

#include "../control/legacyfixture.h"

#include "legacy/control/route.h"

#include <QRandomGenerator>
#include <QVector>

#include <limits>

class RouteFixture : public LegacyFixture
{
public:
    // A grid of rows x cols junctions 100 m apart, neighbours joined by
    // two-way edges, a dead-end stub of 50 m outward at every border
    // junction, automatic connections at every junction.
    void buildGrid(int rows, int cols, int forward = 2, int backward = 2)
    {
        QVector<QVector<Node *>> grid(rows, QVector<Node *>(cols, nullptr));
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c)
                grid[r][c] = node(QPointF(c * 100.0, r * 100.0));
        }
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                if (c + 1 < cols)
                    edge(grid[r][c], grid[r][c + 1], forward, backward);
                if (r + 1 < rows)
                    edge(grid[r][c], grid[r + 1][c], forward, backward);
                const bool border = r == 0 || c == 0 || r == rows - 1 || c == cols - 1;
                if (border) {
                    const QPointF out(c == 0 ? -50 : (c == cols - 1 ? 50 : 0),
                                      r == 0 ? -50 : (r == rows - 1 && c > 0 && c < cols - 1 ? 50 : 0));
                    Node *stub = node(QPointF(c * 100.0, r * 100.0) + out, Node::DeadEnd);
                    edge(grid[r][c], stub, forward, backward);
                }
            }
        }
        for (const auto &row : qAsConst(grid)) {
            for (Node *n : row)
                n->makeConnections();
        }
    }

    // A route as (edge, direction) pairs.
    static QList<QPair<Edge *, bool>> steps(Route *route)
    {
        QList<QPair<Edge *, bool>> out;
        for (int i = 0; route && i < route->edgeCount(); ++i)
            out.append(qMakePair(route->edge(i), route->isForward(i)));
        return out;
    }

    static QList<Edge *> edgesOf(Route *route)
    {
        QList<Edge *> out;
        for (int i = 0; route && i < route->edgeCount(); ++i)
            out.append(route->edge(i));
        return out;
    }
};
