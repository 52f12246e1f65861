// Legacy all-pairs routes: an N x N grid of junctions, two-way edges with two
// lanes each way, a dead-end stub at every border junction, automatic
// connections; the routes between every two stubs from a fresh next-hop
// matrix, and again from the cached one. The SUMO model of the same grids.
// The build of such grids through the API, and single edits on them, each
// with the geometry pass it starts.
#include "legacyfw.h"

#include "legacy/road/edge.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/geometry/projection_p.h"
#include "legacy/model/kavrel.h"
#include "legacy/model/netobject.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/control/route.h"
#include "legacy/sumo/sumonet.h"

#include <QElapsedTimer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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

// The junctions in rows; the automatic connections of every junction unless
// connections is false.
QVector<Node *> buildGrid(Kavrel *net, int n, bool connections = true)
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
        return grid;
    for (Node *node : qAsConst(grid))
        node->makeConnections();
    return grid;
}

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
    buildGrid(net.get(), n);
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

void buildLegacyGrid(Kavrel *net, int n, bool connections)
{
    buildGrid(net, n, connections);
}

QByteArray legacyGridDocument(int n, bool connections)
{
    clearProjection();
    initProjection(base.x(), base.y());
    Kavrel plain;
    buildGrid(&plain, n, connections);
    QByteArray document;
    QXmlStreamWriter writer(&document);
    plain.save(writer, false, false);
    return document;
}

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
        buildGrid(net.get(), sizes[i]);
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

bool legacyIdsPastTheEndFigures(const LegacyBenchOutput &out, int objects)
{
    const int lowest = -(1 << 30);
    // The quicker of three loads of each document.
    const auto load = [objects, lowest](bool pastTheEnd, double *best) {
        QByteArray body;
        if (pastTheEnd)
            body += "<Memo id=\"" + QByteArray::number(lowest) + "\"/>\n";
        for (int i = 0; i < objects; ++i)
            body += "<Memo n=\"" + QByteArray::number(i) + "\"/>\n";
        const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Network version=\"0.9\""
                                + QByteArray(pastTheEnd ? " new_item_id=\"-1073741825\"" : "") + ">\n"
                                + body + "</Network>\n";
        *best = std::numeric_limits<double>::infinity();
        for (int round = 0; round < 3; ++round) {
            Kavrel net;
            QXmlStreamReader reader(text);
            QElapsedTimer timer;
            timer.start();
            if (!net.load(reader, false))
                return false;
            *best = std::min(*best, seconds(timer));
            const int last = pastTheEnd ? lowest + objects : -objects;
            if (!net.findObject(last) || net.findChildren<NetObject *>().size() != objects + int(pastTheEnd))
                return false;
        }
        return true;
    };
    double inRange = 0;
    double pastTheEnd = 0;
    const bool ok = load(false, &inRange) && load(true, &pastTheEnd);
    out.figure("legacy_ids_past_end_objects", QString::number(objects));
    out.figure("legacy_ids_in_range_load_s", QString::number(inRange, 'f', 3));
    out.figure("legacy_ids_past_end_load_s", QString::number(pastTheEnd, 'f', 3));
    out.figure("legacy_ids_past_end_load_ratio",
               ok && inRange > 0 ? QString::number(pastTheEnd / inRange, 'f', 2)
                                 : QStringLiteral("n/a"));
    return ok;
}

namespace {

struct PassRun
{
    double buildSeconds = 0;
    double dragMs = 0;
    double laneMs = 0;
    double projCallsPerDrag = 0;
    bool ok = false;
};

// Steps of one kind are timed in batches; the quickest batch counts (the
// machine may be busy with other work meanwhile).
const int kBatches = 5;
const int kStepsPerBatch = 20;

// The build of an n x n grid up to its first complete geometry, the quickest
// of builds runs; with steps, on the last grid built, a junction in the
// middle dragged in small steps and the width of one of its lanes edited
// back and forth, each step read back through a getter, which runs the pass.
PassRun runPass(int n, int builds, bool steps)
{
    PassRun run;
    std::unique_ptr<Kavrel> net;
    QVector<Node *> grid;
    QElapsedTimer timer;
    for (int b = 0; b < builds; ++b) {
        net.reset();
        // Each build starts without the conversions of the one before, as
        // the first build of a network does.
        initProjection(base.x(), base.y());
        net = std::make_unique<Kavrel>();
        timer.start();
        grid = buildGrid(net.get(), n);
        const QList<Edge *> edges = net->findChildren<Edge *>();
        run.ok = !edges.isEmpty() && edges.constFirst()->length() > 0;
        const double s = seconds(timer);
        run.buildSeconds = b == 0 ? s : std::min(run.buildSeconds, s);
    }
    if (!steps || !run.ok)
        return run;

    Node *node = grid.at((n / 2) * n + n / 2);
    Lane *lane = node->edge(0)->lane(0);
    const int count = kBatches * kStepsPerBatch;
    QVector<QPointF> path;
    for (int i = 0; i <= count; ++i)
        path.append(translatePoint(node->pos(), 0.05 * i, 0.03 * i));
    // One step of each kind first: the first pass after the build may find
    // more to do than a step leaves.
    node->setPos(path.at(0));
    node->shape();
    lane->setWidth(3.5);
    lane->length();

    const quint64 calls = projectionCallCount();
    run.dragMs = std::numeric_limits<double>::infinity();
    for (int b = 0; b < kBatches; ++b) {
        timer.restart();
        for (int i = 1; i <= kStepsPerBatch; ++i) {
            node->setPos(path.at(b * kStepsPerBatch + i));
            run.ok = run.ok && !node->shape().isEmpty();
        }
        run.dragMs = std::min(run.dragMs, seconds(timer) * 1e3 / kStepsPerBatch);
    }
    run.projCallsPerDrag = double(projectionCallCount() - calls) / count;

    run.laneMs = std::numeric_limits<double>::infinity();
    for (int b = 0; b < kBatches; ++b) {
        timer.restart();
        for (int i = 0; i < kStepsPerBatch; ++i) {
            lane->setWidth(i % 2 ? 3.5 : 3.25);
            run.ok = run.ok && lane->length() > 0;
        }
        run.laneMs = std::min(run.laneMs, seconds(timer) * 1e3 / kStepsPerBatch);
    }
    return run;
}

QString ratio(double a, double b)
{
    return b > 0 ? QString::number(a / b, 'f', 2) : QStringLiteral("n/a");
}

} // namespace

bool legacyBuildFigure(const LegacyBenchOutput &out, int n)
{
    clearProjection();
    const quint64 calls = projectionCallCount();
    const PassRun run = runPass(n, 1, false);
    const QString suffix = QString::number(n);
    out.figure(qPrintable(QStringLiteral("legacy_build_s_") + suffix),
               QString::number(run.buildSeconds, 'f', 3));
    out.figure(qPrintable(QStringLiteral("legacy_build_proj_calls_") + suffix),
               QString::number(projectionCallCount() - calls));
    return run.ok;
}

bool legacyGeometryPassFigures(const LegacyBenchOutput &out)
{
    clearProjection();
    initProjection(base.x(), base.y());
    const PassRun small = runPass(15, 3, false);
    const PassRun middle = runPass(30, 3, true);
    const PassRun large = runPass(60, 2, true);
    out.figure("legacy_build_s_15", QString::number(small.buildSeconds, 'f', 3));
    out.figure("legacy_build_s_30", QString::number(middle.buildSeconds, 'f', 3));
    out.figure("legacy_build_s_60", QString::number(large.buildSeconds, 'f', 3));
    out.figure("legacy_build_growth_15_30", ratio(middle.buildSeconds, small.buildSeconds));
    out.figure("legacy_build_growth_30_60", ratio(large.buildSeconds, middle.buildSeconds));
    out.figure("legacy_drag_step_ms_30", QString::number(middle.dragMs, 'f', 3));
    out.figure("legacy_drag_step_ms_60", QString::number(large.dragMs, 'f', 3));
    out.figure("legacy_drag_step_growth_30_60", ratio(large.dragMs, middle.dragMs));
    out.figure("legacy_lane_edit_ms_30", QString::number(middle.laneMs, 'f', 3));
    out.figure("legacy_lane_edit_ms_60", QString::number(large.laneMs, 'f', 3));
    out.figure("legacy_lane_edit_growth_30_60", ratio(large.laneMs, middle.laneMs));
    out.figure("legacy_proj_calls_per_drag_step_60", QString::number(large.projCallsPerDrag, 'f', 1));
    const bool buildLinear = middle.buildSeconds <= 4.5 * small.buildSeconds &&
                             large.buildSeconds <= 4.5 * middle.buildSeconds;
    const bool stepsLocal = large.dragMs <= 1.5 * middle.dragMs && large.laneMs <= 1.5 * middle.laneMs;
    out.figure("target_legacy_build_growth_within_4_5", QLatin1String(buildLinear ? "yes" : "no"));
    out.figure("target_legacy_step_growth_within_1_5", QLatin1String(stepsLocal ? "yes" : "no"));
    return small.ok && middle.ok && large.ok;
}
