// Legacy all-pairs routes: an N x N grid of junctions, two-way edges with two
// lanes each way, a dead-end stub at every border junction, automatic
// connections; the routes between every two stubs from a fresh next-hop
// matrix, and again from the cached one. The SUMO model of the same grids.
#include "legacyfw.h"

#include "legacy/road/edge.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/control/route.h"
#include "legacy/sumo/sumonet.h"

#include <QElapsedTimer>
#include <QVector>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

const QPointF base(30.5, 50.4);

Node *addNode(Kavrel *net, double x, double y, Node::Type type)
{
    auto *node = new Node(net);
    node->setPos(translatePoint(base, x, y));
    node->setType(type);
    net->addItem(node);
    return node;
}

void addEdge(Kavrel *net, Node *a, Node *b)
{
    auto *edge = new Edge(net);
    edge->setStart(a);
    edge->setEnd(b);
    net->addItem(edge);
    edge->setforwardLanes(2);
    edge->setBackwardLanes(2);
}

} // namespace

void buildLegacyGrid(Kavrel *net, int n, bool connections)
{
    const double step = 150.0;
    QVector<Node *> grid(n * n, nullptr);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c)
            grid[r * n + c] = addNode(net, c * step, r * step, Node::Junction);
    }
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            Node *here = grid.at(r * n + c);
            if (c + 1 < n)
                addEdge(net, here, grid.at(r * n + c + 1));
            if (r + 1 < n)
                addEdge(net, here, grid.at((r + 1) * n + c));
            if (r > 0 && c > 0 && r < n - 1 && c < n - 1)
                continue;
            // One stub outward at every border junction.
            const double dx = c == 0 ? -60 : (c == n - 1 ? 60 : 0);
            const double dy = dx != 0 ? 0 : (r == 0 ? -60 : 60);
            addEdge(net, here, addNode(net, c * step + dx, r * step + dy, Node::DeadEnd));
        }
    }
    if (!connections)
        return;
    for (Node *node : qAsConst(grid))
        node->makeConnections();
}

namespace {

struct Run
{
    qint64 edges = 0;
    double rebuildSeconds = 0;
    bool ok = false;
};

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) * 1e-9;
}

Run runGrid(int n, const LegacyBenchOutput &out)
{
    Run run;
    auto net = std::make_unique<Kavrel>();
    buildLegacyGrid(net.get(), n);
    const QList<Edge *> edges = net->findChildren<Edge *>();
    run.edges = edges.size();
    // Brings the whole network's geometry up to date outside the timing.
    if (!edges.isEmpty())
        edges.first()->length();

    const bool peakReset = out.resetPeak();
    QElapsedTimer timer;
    timer.start();
    QList<Route *> routes = net->createRoutesByFloydWarshall();
    const double first = seconds(timer);
    const qint64 routeCount = routes.size();
    qDeleteAll(routes);
    timer.restart();
    routes = net->createRoutesByFloydWarshall();
    const double cached = seconds(timer);
    run.ok = routes.size() == routeCount && routeCount > 0;
    qDeleteAll(routes);

    // The matrix holds a double and a 32-bit index per ordered edge pair.
    const double matrixMB = double(run.edges) * double(run.edges) * 12.0 / (1024.0 * 1024.0);
    run.rebuildSeconds = std::max(0.0, first - cached);
    out.figure("legacy_fw_grid", QStringLiteral("%1x%1").arg(n));
    out.figure("legacy_fw_edges", QString::number(run.edges));
    out.figure("legacy_fw_rebuild_seconds", QString::number(run.rebuildSeconds, 'f', 3));
    out.figure("legacy_fw_first_call_seconds", QString::number(first, 'f', 3));
    out.figure("legacy_fw_cached_call_seconds", QString::number(cached, 'f', 3));
    out.figure("legacy_fw_matrix_mb", QString::number(matrixMB, 'f', 1));
    out.figure("legacy_fw_peak_mb", peakReset ? QString::number(out.peakMB(), 'f', 1)
                                              : QStringLiteral("n/a"));
    out.figure("legacy_fw_routes", QString::number(routeCount));
    return run;
}

} // namespace

bool legacyRoutingFigures(const LegacyBenchOutput &out)
{
    clearProjection();
    initProjection(base.x(), base.y());
    const Run small = runGrid(15, out);
    const Run large = runGrid(30, out);
    const double edgeRatio = double(large.edges) / double(small.edges);
    const double ratio = small.rebuildSeconds > 0
                             ? (large.rebuildSeconds / small.rebuildSeconds) / std::pow(edgeRatio, 3)
                             : 0;
    out.figure("legacy_fw_cubic_ratio", QString::number(ratio, 'f', 3));
    return small.ok && large.ok;
}

bool legacyToSumoFigures(const LegacyBenchOutput &out)
{
    clearProjection();
    initProjection(base.x(), base.y());
    double times[2] = {0, 0};
    const int sizes[2] = {15, 30};
    bool ok = true;
    for (int i = 0; i < 2; ++i) {
        auto net = std::make_unique<Kavrel>();
        buildLegacyGrid(net.get(), sizes[i]);
        const QList<Edge *> edges = net->findChildren<Edge *>();
        // Brings the whole network's geometry up to date outside the timing.
        if (!edges.isEmpty())
            edges.first()->length();
        QElapsedTimer timer;
        timer.start();
        QSharedPointer<SUMONet> sumo = net->toSUMO();
        times[i] = seconds(timer);
        ok = ok && sumo && sumo->junctionCount() > 0;
        out.figure("legacy_tosumo_grid", QStringLiteral("%1x%1").arg(sizes[i]));
        out.figure("legacy_tosumo_seconds", QString::number(times[i], 'f', 3));
    }
    out.figure("legacy_tosumo_growth",
               times[0] > 0 ? QString::number(times[1] / times[0], 'f', 2) : QStringLiteral("n/a"));
    return ok;
}
