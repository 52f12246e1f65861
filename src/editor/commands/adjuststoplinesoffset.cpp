/*
 * Moves the lines where lanes meet a node to distances derived from the crossings of neighbouring
 * edge borders. The constructor only records, sorting the lines into automatic and fixed ones. The
 * first redo runs compute, which moves the lines and notes the results; later redos replay those
 * results, and undo returns to the recorded state. Nodes and lines are held by id, and one that is
 * no longer found is passed over.
 */
#include "adjuststoplinesoffset.h"
#include "undosnapshot_p.h"

#include "geometry/geopolyline.h"
#include "geometry/geotext.h"
#include "model/network.h"
#include "road/edge.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/stopline.h"

#include <QLineF>

using namespace Kavrela;

namespace Kavrelga {

namespace {

// The line of a lane that faces the node: the stop line of a lane that
// enters it, the start line of one that leaves it.
Stopline *relevantLine(Lane *lane, Node *node)
{
    Edge *edge = lane->edge();
    if (edge && edge->end() == node)
        return lane->hasStopline(nullptr) ? lane->stopline() : nullptr;
    return lane->hasStartline(nullptr) ? lane->startline() : nullptr;
}

} // namespace

AdjustStoplinesOffset::AdjustStoplinesOffset(Network *network, QList<Node *> nodes)
    : m_network(network)
{
    if (!network || nodes.isEmpty())
        return;
    for (Node *node : qAsConst(nodes)) {
        if (!node)
            continue;
        m_nodeIds.append(node->id());
        for (Edge *edge : node->edges()) {
            for (Lane *lane : edge->lanes()) {
                Stopline *line = relevantLine(lane, node);
                if (!line)
                    continue;
                // Only the id is kept for an automatic line, because undo gives back the automatic
                // mode and not a number.
                if (line->autoDistance())
                    m_autoLineIds.append(line->id());
                else
                    m_oldDistances.insert(line->id(), line->distance());
            }
        }
    }
    if (nodes.size() == 1)
        setText(QStringLiteral("Adjust stoplines offset for node '%1'")
                    .arg(nodes.at(0) ? nodes.at(0)->id() : 0));
    else
        setText(QStringLiteral("Adjust stoplines offset for %1 nodes").arg(nodes.size()));
}

void AdjustStoplinesOffset::compute(Node *node)
{
    const auto place = [this](Stopline *line, double distance) {
        if (!line)
            return;
        line->setDistance(distance);
        m_newDistances.insert(line->id(), distance);
    };

    // Each edge is paired with the next one and the last with the first: three edges give the
    // pairs 0-1, 1-2 and 2-0. A single edge would meet itself and is skipped.
    const QList<Edge *> sorted = node->sortedEdges().values();
    bool placed = false;
    for (int i = 0; i < sorted.size(); ++i) {
        Edge *e = sorted.at(i);
        if (e->lanesCount() == 0)
            continue;
        const bool eEnters = e->end() == node;
        // Direction decides which outer lane borders the neighbour: the last lane of an entering
        // edge, lane 0 of a leaving one. For the neighbour the choice is mirrored.
        Lane *l1 = eEnters ? e->lane(e->lanesCount() - 1) : e->lane(0);
        const GeoPolyline p1 = l1->fullSkeleton().parallel(-l1->width() / 2, true);

        Edge *f = sorted.at((i + 1) % sorted.size());
        if (f == e || f->lanesCount() == 0)
            continue;
        const bool fEnters = f->end() == node;
        Lane *l2 = fEnters ? f->lane(0) : f->lane(f->lanesCount() - 1);
        GeoPolyline p2 = l2->fullSkeleton().parallel(-l2->width() / 2, true);
        if (!fEnters)
            p2.invert();

        bool side = false;
        const QPointF x = p1.intersection(p2, &side);
        if (!pointIsValid(x))
            continue;
        const double reach = QLineF(node->pos(), x).length();
        for (Lane *lane : {l1, l2}) {
            if (!(lane->fullLength() > reach))
                continue;
            const bool entering = lane->edge()->end() == node;
            double d = 0;
            lane->fullSkeleton().pointOn(x, &d, !entering);
            d += 5.0;
            // The line stands 5 behind the crossing, and at least 5 must remain. A crossing at 12
            // gives d = 17: a lane of length 40 keeps 23 and its line moves, one of length 20
            // keeps 3 and is left alone.
            if (lane->fullLength() - d >= 5.0) {
                placed = true;
                place(relevantLine(lane, node), d);
            }
        }
    }

    if (!placed) {
        for (Edge *edge : node->edges()) {
            for (Lane *lane : edge->lanes())
                place(relevantLine(lane, node), 5.0);
        }
        return;
    }

    // The lanes between the outer ones of a wide road share the difference.
    for (Edge *edge : sorted) {
        const int n = edge->lanesCount();
        if (n < 3)
            continue;
        Stopline *first = relevantLine(edge->lane(0), node);
        Stopline *last = relevantLine(edge->lane(n - 1), node);
        if (!first || !last)
            continue;
        const double d0 = first->distance();
        const double dn = last->distance();
        // With four lanes, d0 = 14 and dn = 8, the step is 2 and lanes 1 and 2 get 12 and 10.
        const double step = (d0 - dn) / (n - 1);
        for (int i = 1; i <= n - 2; ++i)
            place(relevantLine(edge->lane(i), node), d0 - i * step);
    }
}

void AdjustStoplinesOffset::redo()
{
    if (!m_network)
        return;
    // An empty map means that no result has been noted yet. Undo leaves the map filled, so a redo
    // after it repeats the same numbers without consulting the geometry again.
    if (m_newDistances.isEmpty()) {
        for (int id : qAsConst(m_nodeIds)) {
            if (Node *node = findAs<Node>(m_network, id))
                compute(node);
        }
        return;
    }
    for (auto it = m_newDistances.cbegin(); it != m_newDistances.cend(); ++it) {
        if (Stopline *line = findAs<Stopline>(m_network, it.key())) {
            // A line that had its distance computed again may stand at the
            // value already: a fixed distance is what the first redo left.
            line->setAutoDistance(false);
            line->setDistance(it.value());
        }
    }
}

void AdjustStoplinesOffset::undo()
{
    if (!m_network)
        return;
    for (auto it = m_oldDistances.cbegin(); it != m_oldDistances.cend(); ++it) {
        if (Stopline *line = findAs<Stopline>(m_network, it.key()))
            line->setDistance(it.value());
    }
    for (int id : qAsConst(m_autoLineIds)) {
        if (Stopline *line = findAs<Stopline>(m_network, id))
            line->setAutoDistance(true);
    }
}

} // namespace Kavrelga
