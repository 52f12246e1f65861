// Routes over the legacy edge graph: one shortest route between two edges,
// and the routes between every two edges at dead ends from a cached
// all-pairs next-hop matrix.
#include "kavrel.h"
#include "kavrel_p.h"
#include "routematrix_p.h"

#include "legacy/road/edge.h"
#include "legacy/road/node.h"
#include "legacy/control/route.h"
#include "legacy/road/split.h"

#include <QHash>

#include <limits>
#include <new>
#include <stdexcept>

namespace {

// Each edge acts as a vertex here: a step from one edge to the next costs what the first edge's
// weight() returns for the second, and infinity means no step. findRoute searches afresh on every
// call and never reads the matrix. createRoutesByFloydWarshall creates the matrix on first use and
// rebuilds it when it is stale or its edge count differs from the tree's. The geometry passes only
// mark it through routesStale and routesCountCheck, so the cubic rebuild waits until routes are
// requested. Both searches yield positions in the child list, and Route::addEdge has the last word
// on each step.
const double infinity = std::numeric_limits<double>::infinity();

Node *noNode()
{
    return nullptr;
}

} // namespace

KavrelPrivate::~KavrelPrivate()
{
    // The matrix is owned through this raw pointer; it may still be null, which delete accepts.
    delete routeMatrix;
}

void KavrelPrivate::routesStale()
{
    if (routeMatrix)
        routeMatrix->stale = true;
}

// Catches edges that came or went: a matrix built for 10 edges goes stale once the tree holds 11.
void KavrelPrivate::routesCountCheck(int edgeCount)
{
    if (routeMatrix && !routeMatrix->stale && routeMatrix->edgeCount != edgeCount)
        routeMatrix->stale = true;
}

std::int64_t RouteMatrix::bytes() const
{
    // Twelve bytes for each pair of edges, so 1000 edges take 12,000,000 bytes.
    return std::int64_t(distances.size() * sizeof(double) + next.size() * sizeof(std::int32_t));
}

// Rows, columns and hops are positions in edges, so they can only be read against a list in the
// same order. Returns false when the tables cannot be allocated, leaving them empty and stale so
// that the next request tries again.
bool RouteMatrix::rebuild(const QList<Edge *> &edges)
{
    const std::int64_t n = edges.size();
    if (n != edgeCount || distances.empty()) {
        // The old tables are released before the new ones are allocated, so both sizes are never
        // held at once.
        distances = std::vector<double>();
        next = std::vector<std::int32_t>();
        edgeCount = n;
        if (n == 0) {
            stale = false;
            return true;
        }
        try {
            const auto entries = std::size_t(n) * std::size_t(n);
            distances.assign(entries, 0.0);
            next.assign(entries, 0);
        } catch (const std::bad_alloc &) {
            distances = std::vector<double>();
            next = std::vector<std::int32_t>();
            edgeCount = 0;
            stale = true;
            return false;
        } catch (const std::length_error &) {
            distances = std::vector<double>();
            next = std::vector<std::int32_t>();
            edgeCount = 0;
            stale = true;
            return false;
        }
    }

    // Only edges that share a node have a finite weight: the others are
    // infinite without asking the edge.
    QHash<Node *, QVector<std::int32_t>> atNode;
    for (std::int64_t i = 0; i < n; ++i) {
        Edge *edge = edges.at(int(i));
        if (edge->start())
            atNode[edge->start()].append(std::int32_t(i));
        // An edge that starts and ends at one node is listed there once.
        if (edge->end() && edge->end() != edge->start())
            atNode[edge->end()].append(std::int32_t(i));
    }
    for (std::int64_t i = 0; i < n; ++i) {
        double *row = distances.data() + index(i, 0);
        std::int32_t *hops = next.data() + index(i, 0);
        for (std::int64_t j = 0; j < n; ++j) {
            // The diagonal keeps the zero distance from assign(), also when the tables are reused
            // for an equal edge count.
            if (j == i)
                continue;
            row[j] = infinity;
            // The hop starts as j itself, even for pairs without a path. Such a pair keeps it, so
            // createRoutesByFloydWarshall then tries j directly after i and addEdge decides.
            hops[j] = std::int32_t(j);
        }
    }
    for (std::int64_t i = 0; i < n; ++i) {
        Edge *edge = edges.at(int(i));
        for (Node *node : {edge->start(), edge->end()}) {
            if (!node)
                continue;
            for (const std::int32_t j : atNode.value(node)) {
                if (j != i)
                    distances[std::size_t(index(i, j))] = edge->weight(edges.at(j));
            }
        }
    }

    // Floyd-Warshall in the order k, i, j with a strict comparison. Row k
    // and column k do not change while k is the intermediate edge, so an i
    // that cannot reach k, and a j that k cannot reach, are left out: their
    // sums are infinite and improve nothing.
    std::vector<std::int32_t> reachable;
    reachable.reserve(std::size_t(n));
    for (std::int64_t k = 0; k < n; ++k) {
        const double *rowK = distances.data() + index(k, 0);
        reachable.clear();
        for (std::int64_t j = 0; j < n; ++j) {
            if (rowK[j] < infinity)
                reachable.push_back(std::int32_t(j));
        }
        if (reachable.empty())
            continue;
        for (std::int64_t i = 0; i < n; ++i) {
            double *rowI = distances.data() + index(i, 0);
            const double toK = rowI[k];
            if (!(toK < infinity))
                continue;
            std::int32_t *hopsI = next.data() + index(i, 0);
            const std::int32_t viaK = hopsI[k];
            for (const std::int32_t j : reachable) {
                const double sum = toK + rowK[j];
                // With weights 2 for 0 to 1 and 3 for 1 to 2, k = 1 lowers the distance from 0 to
                // 2 from infinity to 5, and its first hop becomes the hop towards 1. The
                // comparison must stay strict: for i == k the sums equal the present values, and
                // writing them would replace row k's hops with its meaningless diagonal hop.
                if (rowI[j] > sum) {
                    rowI[j] = sum;
                    hopsI[j] = viaK;
                }
            }
        }
    }
    stale = false;
    return true;
}

// Dijkstra's search with a linear scan for the next edge. Returns null with errorString set on
// failure; node goes only to the first addEdge call.
Route *Kavrel::findRoute(Edge *from, Node *node, Edge *to)
{
    d->errorString.clear();
    if (!from || !to) {
        d->errorString = tr("'from' and 'to'' edges must not be NULL");
        return nullptr;
    }
    const QList<Edge *> edges = findChildren<Edge *>();
    const int n = edges.size();
    QVector<double> cost(n, infinity);
    QVector<bool> done(n, false);
    QVector<int> previous(n, -1);
    const int fromIndex = edges.indexOf(from);
    bool reached = false;
    if (fromIndex >= 0) {
        cost[fromIndex] = 0;
        for (int step = 0; step < n; ++step) {
            int u = -1;
            double best = infinity;
            for (int i = 0; i < n; ++i) {
                // Among equal costs the highest index wins. Unreached edges qualify too, since
                // best starts at infinity; they improve no other cost, but a 'to' picked this way
                // has no predecessor and is tried directly after from.
                if (!done.at(i) && cost.at(i) <= best) {
                    best = cost.at(i);
                    u = i;
                }
            }
            if (u < 0)
                break;
            done[u] = true;
            if (edges.at(u) == to) {
                reached = true;
                break;
            }
            for (int v = 0; v < n; ++v) {
                if (done.at(v))
                    continue;
                const double w = edges.at(u)->weight(edges.at(v));
                // Written as a negation so that a NaN weight is skipped as well.
                if (!(w < infinity))
                    continue;
                if (cost.at(u) + w < cost.at(v)) {
                    cost[v] = cost.at(u) + w;
                    previous[v] = u;
                }
            }
        }
    }

    Route *route = nullptr;
    if (reached) {
        QList<Edge *> path;
        const int toIndex = edges.indexOf(to);
        // Walks back from to: if C was reached from B and B from A, path becomes B, and C is
        // appended below. A is left out because it is added first, together with node.
        for (int p = previous.at(toIndex), guard = 0; p >= 0 && guard < n;
             p = previous.at(p), ++guard) {
            if (edges.at(p) != from && edges.at(p) != to)
                path.prepend(edges.at(p));
        }
        path.append(to);

        route = new Route(this);
        route->addEdge(from, node);
        Edge *before = from;
        for (Edge *edge : qAsConst(path)) {
            if (!route->addEdge(edge, noNode())) {
                delete route;
                route = nullptr;
                d->errorString = tr("Edges %1 and %2 not connected")
                                     .arg(before->printableName(), edge->printableName());
                break;
            }
            before = edge;
        }
    }
    // Keeps the more specific message set above. A from or to outside this network's tree also
    // ends here.
    if (!route && d->errorString.isEmpty())
        d->errorString = tr("Route between %1 and %2 not exits")
                             .arg(from->printableName(), to->printableName());
    return route;
}

QList<Route *> Kavrel::createRoutesByFloydWarshall()
{
    QList<Route *> result;
    if (!d->routeMatrix)
        d->routeMatrix = new RouteMatrix;
    RouteMatrix &m = *d->routeMatrix;
    const QList<Edge *> edges = findChildren<Edge *>();
    const std::int64_t n = edges.size();
    if (m.stale || m.edgeCount != n) {
        if (!m.rebuild(edges)) {
            emit warning(tr("Routes not created: no memory for the route matrix of %1 edges")
                             .arg(edges.size()));
            return result;
        }
    }

    QVector<bool> atDeadEnd(int(n), false);
    for (int i = 0; i < n; ++i) {
        Node *start = edges.at(i)->start();
        Node *end = edges.at(i)->end();
        atDeadEnd[i] = (start && start->type() == Node::DeadEnd)
                       || (end && end->type() == Node::DeadEnd);
    }
    for (std::int64_t i = 0; i < n; ++i) {
        if (!atDeadEnd.at(int(i)))
            continue;
        for (std::int64_t j = 0; j < n; ++j) {
            // Both directions are built: three edges at dead ends give six candidate routes.
            if (j == i || !atDeadEnd.at(int(j)))
                continue;
            auto *route = new Route(this);
            route->addEdge(edges.at(int(i)), noNode());
            route->setAllowedVehicles(Split::vcPrivate);
            bool complete = false;
            // A next-hop chain visits every edge at most once.
            std::int64_t k = i;
            for (std::int64_t hop = 0; hop < n; ++hop) {
                // The row is the edge just reached, the column stays the target: next[0][2] = 1
                // and then next[1][2] = 2 give the route 0, 1, 2.
                k = m.next[std::size_t(m.index(k, j))];
                if (!route->addEdge(edges.at(int(k)), noNode()))
                    break;
                if (k == j) {
                    complete = true;
                    break;
                }
            }
            // A route that addEdge cut short is deleted, so the result holds only routes that
            // arrive at j.
            if (complete)
                result.append(route);
            else
                delete route;
        }
    }
    return result;
}
