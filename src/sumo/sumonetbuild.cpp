// The SUMO model of a network, built in one pass: junctions from nodes,
// edges and lanes, crossings, routes, walking areas, the movements through
// the junctions, detectors and the junctions' right-of-way requests.
#include "sumonet_p.h"

#include "sumobusstop.h"
#include "sumocomposite_p.h"
#include "sumoconnection.h"
#include "sumocustomshape.h"
#include "sumodetector.h"
#include "sumoedge.h"
#include "sumoitems_p.h"
#include "sumojunction.h"
#include "sumolane.h"
#include "sumonet.h"

#include "control/detector.h"
#include "control/ptstop.h"
#include "control/route.h"
#include "model/network.h"
#include "road/connection.h"
#include "road/crosswalk.h"
#include "road/edge.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/stopline.h"
#include "road/walkingarea.h"

#include "geometry/flatgeometry.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"

#include "sumo/common/sumorightofway_impl_p.h"
#include "sumojunctionarea_p.h"

#include "geometry/kernel/overlay.h"

#include <QFile>
#include <QSet>
#include <QVariant>
#include <QtNumeric>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "control/compositedetector.h"

namespace Kavrela {

namespace {

using LanePtr = QSharedPointer<SUMOLane>;

const double infinity = std::numeric_limits<double>::infinity();

const QString straight = QStringLiteral("s");
const QString left = QStringLiteral("l");
const QString right = QStringLiteral("r");
const QString major = QStringLiteral("M");
const QString minor = QStringLiteral("m");

using namespace SUMORightOfWay;

// Width and speed of walking-area lanes.
const double walkingAreaWidth = 6.0;
const double walkingAreaSpeed = 1.6;

// A link between two internal, crossing or walking-area lanes, outside any
// junction's link order.
SUMOConnection *internalLink(const LanePtr &from, const LanePtr &to, const QString &dir,
                             const QString &state, const LanePtr &via = LanePtr())
{
    return new SUMOConnection(from, to, dir, state, via, -1, QString(), 0);
}

QString walkingAreaId(const QString &nodeId, unsigned int number)
{
    return QStringLiteral(":%1_w%2").arg(nodeId, QString::number(number));
}

bool regulated(const SUMOJunction *junction)
{
    const QString type = junction->type();
    return type == QLatin1String("priority") || type == QLatin1String("traffic_light")
           || type == QLatin1String("unregulated");
}

// The distance along line of the foot of p; NaN when line has no segment.
double distanceAlong(const GeoPolyline &line, const QPointF &p)
{
    double distance = qQNaN();
    line.pointOn(p, &distance);
    return distance;
}

// The slowest of the speeds (km/h) a movement joins; a value that is no
// positive number is passed over.
double movementSpeed(double connectionSpeed, const Lane *from, const Lane *to)
{
    double speed = connectionSpeed;
    for (const Lane *lane : {from, to}) {
        const double limit = lane ? lane->maxSpeed() : 0.0;
        if (limit > 0 && (!(speed > 0) || limit < speed))
            speed = limit;
    }
    return speed;
}

// Whether a movement from one edge into another turns back to where it came
// from.
bool turnsBack(const Lane *from, const Lane *to)
{
    const Edge *in = from ? from->edge() : nullptr;
    const Edge *out = to ? to->edge() : nullptr;
    return in && out && in->start() && in->start() == out->end();
}

// The direction letter SUMO knows a turn by.
QString sumoDirection(const QString &dir, const Lane *from, const Lane *to)
{
    if ((dir == left || dir == right) && turnsBack(from, to))
        return QStringLiteral("t");
    return dir;
}

// The automatic path of a lane connection from the last segment of its
// start lane to the first segment of its end lane, with the straight run-out
// and run-in of its offsets.
GeoPolyline turnPath(QLineF last, QLineF first, double startOffset, double endOffset,
                     bool smooth)
{
    const QPointF endLaneStart = first.p1();
    GeoPolyline path;
    const bool runOut = qAbs(startOffset) > 1e-12;
    const bool runIn = qAbs(endOffset) > 1e-12;
    if (runOut) {
        path.append(last.p2());
        last.setLength(last.length() + startOffset);
    }
    if (runIn) {
        const QPointF end = first.p2();
        first.setLength(first.length() + endOffset);
        first.translate(end - first.p2());
    }
    // When smooth and the two lines meet ahead of the start lane's end and
    // before the end lane's start, the path bends over their corner as one
    // smooth curve: joined by an arc and a straight piece, a turn into lanes
    // that begin far out would run its last metres at a shallow angle beside
    // the lanes coming the other way along the arm it turns into.
    QPointF corner;
    const bool meet = smooth && last.intersects(first, &corner) != QLineF::NoIntersection;
    const double ahead = QPointF::dotProduct(corner - last.p2(), last.p2() - last.p1());
    const double before = QPointF::dotProduct(first.p1() - corner, first.p2() - first.p1());
    if (meet && ahead > 1e-9 && before > 1e-9) {
        const QPointF from = last.p2();
        const QPointF to = first.p1();
        const int steps = 16;
        for (int k = 0; k <= steps; ++k) {
            const double t = double(k) / steps;
            const double u = 1 - t;
            path.append(from * (u * u) + corner * (2 * u * t) + to * (t * t));
        }
    } else {
        const GeoPolyline join = flatAestheticJoinLines(last, first, false, nullptr);
        for (const QPointF &p : join.points())
            path.append(p);
    }
    if (runIn)
        path.append(endLaneStart);
    return path;
}

} // namespace

struct SUMONetPrivate::BuildIndex
{
    // Movements of every junction by direction, before any internal lane is
    // made: the junctions' nodes in the order their first movement came, and
    // the movements of each node in edge, lane and connection order.
    struct Bucket
    {
        QList<Node *> nodes;
        QHash<Node *, QList<Connection *>> movements;
    };

    QHash<QString, SUMOJunction *> junctionById;
    QHash<QString, SUMOJunction *> internalJunctionById;
    // The first internal edge, crossings left out, ending at a junction.
    QHash<QString, SUMOEdge *> firstInternalByTo;
    // The network's crosswalks of each junction node, in network order.
    QHash<Node *, QList<CrossWalk *>> crosswalksByNode;
    // The lane connections a left turn at a node may cross, in the order
    // they are tried.
    QHash<Node *, QList<Connection *>> conflictCandidates;
    Bucket buckets[3]; // straight, left, right
    // Crosswalks with a crossing that no walking area enters at its first
    // end yet, with the crossing's junction, in the order they were made.
    QList<CrossWalk *> pendingOrder;
    QHash<CrossWalk *, SUMOJunction *> pending;
    // Crosswalks whose crossing a walking area receives at its far end.
    QSet<CrossWalk *> received;
    // Links made by junctions, and those the request step put into the
    // model's link lists.
    QList<SUMOConnection *> junctionLinks;
    QSet<SUMOConnection *> listedLinks;
    // The internal junction at the end of each split movement's first part.
    QHash<SUMOLane *, SUMOJunction *> internalJunctionAfter;
    // What a junction took off the lanes of its arms where they overlap
    // another arm's lanes: by stop line the stretch from where the lane
    // ends now to its stop line, by start line the stretch from its start
    // line to where the lane begins now. The movements run over them.
    QHash<Stopline *, GeoPolyline> approaches;
    QHash<Stopline *, GeoPolyline> departures;
    // The last segment of each lane so shortened, by stop line, and its
    // first segment, by start line.
    QHash<Stopline *, QLineF> endSegments;
    // The lanes so shortened, as they were before, and how much each edge
    // lost at its start and at its end.
    QHash<SUMOLane *, GeoPolyline> uncutShapes;
    QHash<SUMOEdge *, double> startCuts;
    // The approaches of each junction node that its main road runs along,
    // as the request step will find them.
    QHash<Node *, QSet<Edge *>> mainRoads;
    // The paths of lane connections, made once each: the movements at a
    // node are tested against each other pair by pair.
    QHash<Connection *, GeoPolyline> skeletons;

    // The path of a movement: the connection's skeleton. Where the junction
    // took some of the lanes it joins, an automatic skeleton is drawn anew
    // between the lanes' new ends as the model draws it between stop and
    // start line, so that the movements from one lane part at once; a
    // skeleton drawn by hand is lengthened over what the lanes lost.
    const GeoPolyline &skeletonOf(Connection *connection)
    {
        auto it = skeletons.find(connection);
        if (it == skeletons.end()) {
            const GeoPolyline skeleton = connection->skeleton();
            Stopline *from = connection->from();
            Stopline *to = connection->to();
            const GeoPolyline before = approaches.value(from);
            const GeoPolyline after = departures.value(to);
            Lane *in = connection->startLane();
            Lane *out = connection->endLane();
            if (before.isEmpty() && after.isEmpty()) {
                it = skeletons.insert(connection, skeleton);
            } else if (connection->autoSkeleton() && in && out) {
                const QLineF last = endSegments.value(from, in->skeleton().lastLine());
                const QLineF first = endSegments.value(to, out->skeleton().firstLine());
                // A movement bending left into lanes that begin further out
                // than their road is wide, past the lanes coming the other
                // way, bends over the whole way there.
                double width = 0;
                if (Edge *edge = out->edge()) {
                    for (Lane *lane : edge->lanes())
                        width += lane->width();
                }
                const double angle = connection->lanesAngle();
                const bool bendsLeft = qIsFinite(angle) && angle >= 181 && angle < 360;
                it = skeletons.insert(connection, turnPath(last, first, connection->startOffset(),
                                                           connection->endOffset(),
                                                           bendsLeft && after.length() > width));
            } else {
                QVector<QPointF> points;
                for (const GeoPolyline *piece : {&before, &skeleton, &after}) {
                    for (const QPointF &p : piece->points()) {
                        if (points.isEmpty() || QLineF(points.constLast(), p).length() > 1e-6)
                            points.append(p);
                    }
                }
                it = skeletons.insert(connection, GeoPolyline(points));
            }
        }
        return *it;
    }

    // The main road through a node among the approaches its movements
    // come from, decided as the request step decides it from the lanes of
    // the model.
    const QSet<Edge *> &mainRoadAt(Node *node, const QHash<Stopline *, QSharedPointer<SUMOLane>> &lanes,
                                   const QHash<Edge *, SUMOEdge *> &edges)
    {
        auto it = mainRoads.find(node);
        if (it != mainRoads.end())
            return *it;
        QList<Edge *> approaches;
        QVector<QPointF> headings;
        QVector<int> laneCounts;
        QVector<bool> givesWay;
        for (Connection *connection : candidatesAt(node)) {
            Lane *from = connection->startLane();
            Edge *edge = from ? from->edge() : nullptr;
            SUMOEdge *sumoEdge = edges.value(edge);
            if (!edge || !sumoEdge || approaches.contains(edge) || !lanes.value(connection->from())
                || !lanes.value(connection->to()))
                continue;
            const SUMOLaneVector &edgeLanes = sumoEdgeLanes(sumoEdge);
            if (edgeLanes.isEmpty())
                continue;
            bool all = true;
            for (const QSharedPointer<SUMOLane> &lane : edgeLanes)
                all = all && lane->giveWay();
            approaches.append(edge);
            headings.append(endHeading(SUMOItemData::shape(edgeLanes.constFirst().data()).points()));
            laneCounts.append(edgeLanes.size());
            givesWay.append(all);
        }
        // The request step lists the approaches by link order, which takes
        // them by the angle they end at; the main road does not depend on
        // that order.
        QSet<Edge *> main;
        for (int e : SUMORightOfWay::mainRoad(headings, laneCounts, givesWay))
            main.insert(approaches.at(e));
        return *mainRoads.insert(node, main);
    }

    const QList<Connection *> &candidatesAt(Node *node)
    {
        auto it = conflictCandidates.find(node);
        if (it != conflictCandidates.end())
            return *it;
        QList<Connection *> list;
        for (int i = node->edgesCount() - 1; i >= 0; --i) {
            Edge *edge = node->edge(i);
            if (!edge)
                continue;
            for (int l = edge->lanesCount() - 1; l >= 0; --l) {
                Lane *lane = edge->lane(l);
                if (!lane || !lane->hasStopline(nullptr) || !lane->stopline())
                    continue;
                Stopline *line = lane->stopline();
                for (int k = line->connectionCount() - 1; k >= 0; --k) {
                    if (Connection *connection = line->connection(k))
                        list.append(connection);
                }
            }
        }
        return *conflictCandidates.insert(node, list);
    }
};

SUMONetPrivate::SUMONetPrivate(Network *network) : network(network)
{
    if (network)
        build();
    m_index.reset();
}

SUMONetPrivate::~SUMONetPrivate()
{
    // The lanes go last, with the edges that list them in the order they
    // were made: every other holder lets go of them first. Freed through
    // the lookups or the junctions instead, they would be visited in hash
    // order all over the memory of a large model.
    stoplineLanes.clear();
    connectionLanes.clear();
    qDeleteAll(internalConnections);
    qDeleteAll(connections);
    qDeleteAll(unlistedConnections);
    qDeleteAll(internalJunctions);
    qDeleteAll(junctions);
    qDeleteAll(detectors);
    qDeleteAll(busStops);
    qDeleteAll(edges);
    qDeleteAll(internalEdges);
    routeEdges.clear();
    qDeleteAll(customShapes);
    walkingAreaMap.clear();
    crossingMap.clear();
}

SUMONetPrivate::BuildIndex &SUMONetPrivate::lookup()
{
    if (m_index)
        return *m_index;
    m_index.reset(new BuildIndex);
    for (SUMOJunction *junction : qAsConst(junctions))
        m_index->junctionById.insert(junction->id(), junction);
    for (SUMOJunction *junction : qAsConst(internalJunctions))
        m_index->internalJunctionById.insert(junction->id(), junction);
    for (SUMOEdge *edge : qAsConst(internalEdges)) {
        if (!edge->isCrossing() && !m_index->firstInternalByTo.contains(edge->to()))
            m_index->firstInternalByTo.insert(edge->to(), edge);
    }
    if (network) {
        const QList<CrossWalk *> crosswalks = network->findChildren<CrossWalk *>();
        for (CrossWalk *crosswalk : crosswalks) {
            if (Node *node = crosswalk->junction())
                m_index->crosswalksByNode[node].append(crosswalk);
        }
    }
    return *m_index;
}

void SUMONetPrivate::appendInternalEdge(SUMOEdge *edge)
{
    internalEdges.append(edge);
    BuildIndex &index = lookup();
    if (!edge->isCrossing() && !index.firstInternalByTo.contains(edge->to()))
        index.firstInternalByTo.insert(edge->to(), edge);
}

void SUMONetPrivate::appendInternalJunction(SUMOJunction *junction)
{
    internalJunctions.append(junction);
    lookup().internalJunctionById.insert(junction->id(), junction);
}

void SUMONetPrivate::build()
{
    const QList<Node *> nodes = network->findChildren<Node *>();
    if (nodes.isEmpty())
        return;
    for (Node *node : nodes) {
        if (node->edgesCount() != 0)
            junctions.append(new SUMOJunction(node));
    }
    lookup();

    const QList<Edge *> networkEdges = network->findChildren<Edge *>();
    for (Edge *edge : networkEdges)
        createEdges(edge);
    makeJunctionAreas();
    for (SUMOEdge *edge : qAsConst(edges))
        makeBusStops(edge);
    makeUniqueBusStopIds();

    junctionPass();
    makeRoutes();
    makeWalkingAreas();
    makeMovements();
    placeDetectors();
    for (SUMOJunction *junction : qAsConst(junctions)) {
        const int links = junction->internalLanesCount();
        if (links > SUMORightOfWay::maxJunctionLinks) {
            errorString = SUMONet::tr("Junction %1 has %2 links, more than the %3 SUMO takes at "
                                      "one junction")
                              .arg(junction->id(), QString::number(links),
                                   QString::number(SUMORightOfWay::maxJunctionLinks));
            break;
        }
    }
    if (errorString.isEmpty()) {
        for (SUMOJunction *junction : qAsConst(junctions))
            makeRequests(junction);
    }

    // Links a junction dropped while ordering its links, or listed beyond
    // its internal lanes, stay with the model until it goes.
    BuildIndex &index = lookup();
    for (SUMOConnection *link : qAsConst(index.junctionLinks)) {
        if (!index.listedLinks.contains(link))
            unlistedConnections.append(link);
    }
}

void SUMONetPrivate::createEdges(Edge *edge)
{
    if (!edge || edge->lanesCount() == 0)
        return;
    // netconvert takes no edge from a node back to itself.
    if (edge->start() && edge->start() == edge->end()) {
        qWarning("SUMO export: edge %d starts and ends at one node and is left out", edge->id());
        return;
    }
    auto *sumoEdge = new SUMOEdge(edge);
    // SUMO cannot load a lane without a shape to drive along; an edge with
    // such a lane is left out.
    for (const LanePtr &sumoLane : sumoEdgeLanes(sumoEdge)) {
        const GeoPolyline &shape = SUMOItemData::shape(sumoLane.data());
        const double length = shape.length();
        if (shape.count() < 2 || !qIsFinite(length) || !(length > 0)) {
            qWarning("SUMO export: edge %d has a lane without geometry and is left out",
                     edge->id());
            delete sumoEdge;
            return;
        }
    }
    edgeMap.insert(edge, sumoEdge);
    edges.append(sumoEdge);
    for (const LanePtr &sumoLane : sumoEdgeLanes(sumoEdge)) {
        Lane *lane = sumoLane->lane();
        if (!lane)
            continue;
        if (lane->hasStopline(nullptr) && lane->stopline())
            stoplineLanes.insert(lane->stopline(), sumoLane);
        if (lane->hasStartline(nullptr) && lane->startline())
            stoplineLanes.insert(lane->startline(), sumoLane);
    }
}

void SUMONetPrivate::makeBusStops(SUMOEdge *edge)
{
    for (const LanePtr &sumoLane : sumoEdgeLanes(edge)) {
        Lane *lane = sumoLane->lane();
        if (!lane)
            continue;
        const QList<PtStop *> stops = lane->findChildren<PtStop *>();
        // A lane with less room than the shortest stop (a short lane that its
        // junctions take up) holds none: SUMO refuses a stop beyond its lane.
        const double room = SUMOBusStopPrivate::room(sumoLane.data());
        for (PtStop *stop : stops) {
            if (!(room >= SUMOBusStop::shortest)) {
                qWarning("SUMONet: bus stop %s: its lane %s is too short to hold it: left out",
                         qPrintable(stop->printableName()), qPrintable(sumoLane->id()));
                continue;
            }
            busStops.append(new SUMOBusStop(stop, sumoLane));
        }
    }
}

void SUMONetPrivate::makeJunctionAreas()
{
    using SUMOJunctionArea::Strip;
    BuildIndex &index = lookup();

    // The junctions whose movements the export builds.
    QSet<QString> regulatedIds;
    for (SUMOJunction *junction : qAsConst(junctions)) {
        if (regulated(junction) && findNodeById(network, junction->id().toInt()))
            regulatedIds.insert(junction->id());
    }

    // The ends of the edges at those junctions, each with its lanes running
    // away from the junction.
    struct ArmEnd
    {
        SUMOEdge *edge = nullptr;
        bool atStart = false;
        QVector<Strip> lanes;
        QVector<Lane *> models;
        double cut = 0;
    };
    QVector<ArmEnd> ends;
    QHash<QString, QVector<int>> endsAt;
    for (SUMOEdge *edge : qAsConst(edges)) {
        for (const bool atStart : {true, false}) {
            const QString id = atStart ? edge->from() : edge->to();
            if (!regulatedIds.contains(id))
                continue;
            ArmEnd end;
            end.edge = edge;
            end.atStart = atStart;
            for (const LanePtr &lane : sumoEdgeLanes(edge)) {
                QVector<QPointF> path = SUMOItemData::shape(lane.data()).points();
                if (!atStart)
                    std::reverse(path.begin(), path.end());
                end.lanes.append(SUMOJunctionArea::strip(path, lane->width() * 0.5));
                end.models.append(lane->lane());
            }
            endsAt[id].append(ends.size());
            ends.append(end);
        }
    }

    // Each end moves back until its lanes meet no lane of another arm.
    bool anyCut = false;
    for (SUMOJunction *junction : qAsConst(junctions)) {
        const QVector<int> here = endsAt.value(junction->id());
        for (int e : here) {
            QVector<const Strip *> others;
            for (int f : here) {
                if (ends.at(f).edge == ends.at(e).edge)
                    continue;
                for (const Strip &strip : ends.at(f).lanes)
                    others.append(&strip);
            }
            double cut = 0;
            for (const Strip &strip : ends.at(e).lanes)
                cut = qMax(cut, SUMOJunctionArea::cutBack(strip, others));
            ends[e].cut = cut;
            anyCut = anyCut || cut > 0;
        }
        // A road whose lanes leaving the junction begin further out than its
        // stop lines by more than their width has the turns into them sweep
        // past the fronts of the vehicles waiting there (the turns bend
        // over that stretch): its stop lines go back as far.
        for (int e : here) {
            for (int f : here) {
                const ArmEnd &in = ends.at(e);
                const ArmEnd &out = ends.at(f);
                if (in.atStart || !out.atStart || in.edge->from() != out.edge->to()
                    || in.edge->to() != out.edge->from())
                    continue;
                double width = 0;
                for (const Strip &lane : out.lanes)
                    width += 2 * lane.halfWidth;
                if (out.cut - in.cut > width)
                    ends[e].cut = out.cut;
            }
        }
        // A road whose lanes leaving the junction begin further out than its
        // stop lines, where a movement into them passes so near a stop line
        // that the area it sweeps (as wide as the lane it goes into) and the
        // lane's overlap more than lanes side by side do, has its stop lines
        // go back to where those lanes begin as well: turns bending into
        // far lanes come in over the fronts of the vehicles waiting there.
        // The automatic paths are drawn as the movements' internal lanes
        // will be, between the lanes' ends as they stand.
        QHash<Stopline *, QPair<int, int>> stopLineAt;
        for (int e : here) {
            const ArmEnd &end = ends.at(e);
            for (int k = 0; k < end.models.size(); ++k) {
                Lane *lane = end.models.at(k);
                if (!end.atStart && lane && lane->hasStopline(nullptr) && lane->stopline())
                    stopLineAt.insert(lane->stopline(), qMakePair(e, k));
            }
        }
        // The first segment of a lane of an end, outward from the end's cut.
        auto keptLine = [&ends](int e, int k) {
            const GeoPolyline path(ends.at(e).lanes.at(k).path);
            return path.part(ends.at(e).cut, path.length(), true).firstLine();
        };
        auto sweepsStopLines = [&](int e, int f) {
            const ArmEnd &in = ends.at(e);
            const ArmEnd &out = ends.at(f);
            double width = 0;
            for (const Strip &lane : out.lanes)
                width += 2 * lane.halfWidth;
            for (int k = 0; k < out.models.size(); ++k) {
                Lane *to = out.models.at(k);
                const QLineF first = keptLine(f, k);
                if (!to || !to->hasStartline(nullptr) || !to->startline() || first.isNull())
                    continue;
                for (Connection *connection : to->startline()->connections()) {
                    const auto from = stopLineAt.constFind(connection->from());
                    if (from == stopLineAt.constEnd() || from->first == e
                        || !connection->autoSkeleton())
                        continue;
                    const QLineF outward = keptLine(from->first, from->second);
                    if (outward.isNull())
                        continue;
                    const double angle = connection->lanesAngle();
                    const bool bendsLeft = qIsFinite(angle) && angle >= 181 && angle < 360;
                    const GeoPolyline path =
                        turnPath(QLineF(outward.p2(), outward.p1()), first,
                                 connection->startOffset(), connection->endOffset(),
                                 bendsLeft && out.cut > width);
                    if (path.count() < 2)
                        continue;
                    for (int j = 0; j < in.lanes.size(); ++j) {
                        const QLineF stop = keptLine(e, j);
                        if (stop.isNull())
                            continue;
                        const double gap = QLineF(path.pointOn(stop.p1()), stop.p1()).length();
                        const double apart = in.lanes.at(j).halfWidth
                                             + out.lanes.at(k).halfWidth
                                             - 2 * SUMOJunctionArea::sideBySide;
                        if (gap < apart)
                            return true;
                    }
                }
            }
            return false;
        };
        // Each end goes back at most once, to the start of its road's lanes
        // leaving the junction, where no movement into them sweeps it.
        for (bool changed = true; changed;) {
            changed = false;
            for (int e : here) {
                for (int f : here) {
                    const ArmEnd &in = ends.at(e);
                    const ArmEnd &out = ends.at(f);
                    if (in.atStart || !out.atStart || in.edge->from() != out.edge->to()
                        || in.edge->to() != out.edge->from()
                        || !(out.cut - in.cut > SUMOJunctionArea::sideBySide)
                        || !sweepsStopLines(e, f))
                        continue;
                    ends[e].cut = out.cut;
                    changed = true;
                }
            }
        }
    }
    if (!anyCut)
        return;

    QHash<SUMOEdge *, double> startCut;
    QHash<SUMOEdge *, double> endCut;
    for (const ArmEnd &end : qAsConst(ends)) {
        if (end.cut > 0)
            (end.atStart ? startCut : endCut).insert(end.edge, end.cut);
    }
    // The corners of the pieces taken off, by junction, for its outline.
    QHash<QString, QVector<QPointF>> pieces;
    for (SUMOEdge *edge : qAsConst(edges)) {
        double atStart = startCut.value(edge);
        double atEnd = endCut.value(edge);
        if (!(atStart > 0) && !(atEnd > 0))
            continue;
        const SUMOLaneVector &lanes = sumoEdgeLanes(edge);
        // Every lane keeps some length, the two ends giving up alike.
        double shortest = std::numeric_limits<double>::infinity();
        for (const LanePtr &lane : lanes)
            shortest = qMin(shortest, SUMOItemData::shape(lane.data()).length());
        const double room = qMax(0.0, shortest - SUMOJunctionArea::shortestLane);
        if (atStart + atEnd > room) {
            const double scale = room / (atStart + atEnd);
            atStart *= scale;
            atEnd *= scale;
        }
        QVector<QPointF> startPiece;
        QVector<QPointF> endPiece;
        for (const LanePtr &lane : lanes) {
            const GeoPolyline shape = SUMOItemData::shape(lane.data());
            const double length = shape.length();
            const double half = lane->width() * 0.5;
            auto outline = [half](const GeoPolyline &piece, QVector<QPointF> *points) {
                for (int k = 0; k + 1 < piece.count(); ++k) {
                    const QLineF segment(piece.at(k), piece.at(k + 1));
                    if (!(segment.length() > 1e-9))
                        continue;
                    const QPointF n =
                        QPointF(-segment.dy(), segment.dx()) * (half / segment.length());
                    *points << segment.p1() + n << segment.p1() - n << segment.p2() + n
                            << segment.p2() - n;
                }
            };
            Lane *modelLane = lane->lane();
            const GeoPolyline kept = shape.part(atStart, length - atEnd, true);
            if (atStart > 0) {
                const GeoPolyline piece = shape.part(0, atStart, true);
                if (modelLane && modelLane->hasStartline(nullptr) && modelLane->startline()) {
                    index.departures.insert(modelLane->startline(), piece);
                    index.endSegments.insert(modelLane->startline(), kept.firstLine());
                }
                outline(piece, &startPiece);
            }
            if (atEnd > 0) {
                const GeoPolyline piece = shape.part(length - atEnd, length, true);
                if (modelLane && modelLane->hasStopline(nullptr) && modelLane->stopline()) {
                    index.approaches.insert(modelLane->stopline(), piece);
                    index.endSegments.insert(modelLane->stopline(), kept.lastLine());
                }
                outline(piece, &endPiece);
            }
            index.uncutShapes.insert(lane.data(), shape);
            SUMOItemData::setShape(lane.data(), kept);
            lane->setLength(qMax(0.0, lane->length() - atStart - atEnd));
        }
        const GeoPolyline edgeShape = SUMOItemData::shape(edge);
        SUMOItemData::setShape(edge, edgeShape.part(atStart, edgeShape.length() - atEnd, true));
        index.startCuts.insert(edge, atStart);
        if (!startPiece.isEmpty())
            pieces[edge->from()] += startPiece;
        if (!endPiece.isEmpty())
            pieces[edge->to()] += endPiece;
    }

    // The junction covers what its arms gave up: the convex hull of its
    // outline and the pieces (a junction without an outline is left to
    // SUMO's tools). The node's own outline joins its arms by arcs, which
    // loop where arms overlapped, so no overlay with it is sound.
    for (SUMOJunction *junction : qAsConst(junctions)) {
        const QVector<QPointF> taken = pieces.value(junction->id());
        if (taken.isEmpty() || junction->shape().isEmpty())
            continue;
        const QVector<QPointF> points = junction->shape() + taken;
        SUMOItemData::setShape(junction, GeoShape(KavKernel::convexHull(points)));
    }
}

void SUMONetPrivate::junctionPass()
{
    // The normal edges ending at each junction, and the first one starting
    // there, in edge order.
    QHash<QString, QList<SUMOEdge *>> edgesByTo;
    QHash<QString, SUMOEdge *> firstEdgeByFrom;
    for (SUMOEdge *edge : qAsConst(edges)) {
        if (!edge->isCrossing())
            edgesByTo[edge->to()].append(edge);
        if (!firstEdgeByFrom.contains(edge->from()))
            firstEdgeByFrom.insert(edge->from(), edge);
    }

    for (SUMOJunction *junction : qAsConst(junctions)) {
        if (!regulated(junction))
            continue;
        SUMOLaneVector lastIncoming;
        const QList<SUMOEdge *> incoming = edgesByTo.value(junction->id());
        for (SUMOEdge *edge : incoming) {
            junction->addIncomingLanes(edge);
            lastIncoming = sumoEdgeLanes(edge);
        }
        if (SUMOEdge *internal = lookup().firstInternalByTo.value(junction->id()))
            junction->addIncomingLanes(internal);

        if (Node *node = findNodeById(network, junction->id().toInt())) {
            makeMovementBuckets(node);
            makeCrossings(node, junction);
        } else if (SUMOEdge *out = firstEdgeByFrom.value(junction->id())) {
            makeTurnarounds(junction, lastIncoming, out);
        }
    }
}

void SUMONetPrivate::makeMovementBuckets(Node *node)
{
    BuildIndex &index = lookup();
    for (int i = node->edgesCount() - 1; i >= 0; --i) {
        Edge *edge = node->edge(i);
        if (!edge)
            continue;
        for (int l = edge->lanesCount() - 1; l >= 0; --l) {
            Lane *lane = edge->lane(l);
            if (!lane || !lane->hasStopline(nullptr) || lane->endNode() != node)
                continue;
            Stopline *line = lane->stopline();
            if (!stoplineLanes.contains(line))
                continue;
            for (int k = line->connectionCount() - 1; k >= 0; --k) {
                Connection *connection = line->connection(k);
                if (!connection || !stoplineLanes.contains(connection->to()))
                    continue;
                QString dir = dynamicProperty(connection, "sumo_dir").toString();
                if (dir.isEmpty()) {
                    dir = straight;
                    const double angle = connection->lanesAngle();
                    const int a = qIsFinite(angle) ? int(angle) : 0;
                    if (a >= 181 && a <= 309)
                        dir = left;
                    else if (a >= 31 && a <= 180)
                        dir = right;
                }
                BuildIndex::Bucket &bucket =
                    index.buckets[dir == left ? 1 : (dir == right ? 2 : 0)];
                auto it = bucket.movements.find(node);
                if (it == bucket.movements.end()) {
                    bucket.nodes.append(node);
                    it = bucket.movements.insert(node, QList<Connection *>());
                }
                // Visited from the last to the first: each goes in front.
                if (!it->contains(connection))
                    it->prepend(connection);
            }
        }
    }
}

void SUMONetPrivate::makeCrossings(Node *node, SUMOJunction *junction)
{
    BuildIndex &index = lookup();
    const QList<CrossWalk *> crosswalks = index.crosswalksByNode.value(node);
    for (CrossWalk *crosswalk : crosswalks) {
        if (crossingMap.contains(crosswalk))
            continue;
        Lane *lane1 = crosswalk->lane1();
        Lane *lane2 = crosswalk->lane2();
        if (!lane1 || !lane2)
            continue;
        // Pedestrians need a way across; a crosswalk without one (over a
        // loop edge, whose two ends meet) gets no crossing.
        const GeoPolyline skeleton = crosswalk->skeleton();
        const double length = skeleton.length();
        if (skeleton.count() < 2 || !qIsFinite(length) || !(length > 0)) {
            qWarning("SUMO export: crosswalk %d has no way across and gets no crossing",
                     crosswalk->id());
            continue;
        }
        Stopline *line1 = node == lane1->endNode() ? lane1->stopline() : lane1->startline();
        Stopline *line2 = node == lane2->endNode() ? lane2->stopline() : lane2->startline();
        const LanePtr sumo1 = stoplineLanes.value(line1);
        const LanePtr sumo2 = stoplineLanes.value(line2);
        if (!sumo1 || !sumo2 || !sumo1->edge() || !sumo2->edge())
            continue;
        const QString crossed = sumo1->edge()->id() + QLatin1Char(' ') + sumo2->edge()->id();
        // Lane speeds are kept in km/h and written in m/s; the crosswalk's
        // walking speed is in m/s already.
        auto *crossing = new SUMOEdge(
            QStringLiteral(":%1_c%2").arg(junction->id(), QString::number(crossingCounter++)),
            crossed, crosswalk->width(), crosswalk->maxSpeed() * 3.6, junction, skeleton);
        appendInternalEdge(crossing);
        crossingMap.insert(crosswalk, crossing);
        index.pendingOrder.append(crosswalk);
        index.pending.insert(crosswalk, junction);
        junction->addInternalLane(crossing->firstLane(), nullptr);
    }
}

void SUMONetPrivate::makeTurnarounds(SUMOJunction *junction, const QVector<LanePtr> &inLanes,
                                     SUMOEdge *out)
{
    const SUMOLaneVector &outLanes = sumoEdgeLanes(out);
    for (int i = 0; i < inLanes.size(); ++i) {
        const LanePtr &in = inLanes.at(i);
        const GeoPolyline inShape = in->shape();
        for (int j = 0; j < outLanes.size(); ++j) {
            const LanePtr &outLane = outLanes.at(j);
            const GeoPolyline outShape = outLane->shape();
            if (!(in->allowed() & outLane->allowed()) || inShape.count() < 2 || outShape.isEmpty())
                continue;
            const QLineF g = inShape.lastLine();
            const QLineF c(g.p2(), outShape.constFirst());
            const double a = g.angleTo(c);
            const bool turnaround = a < 1 || qAbs(360 - a) < 1 || qAbs(180 - a) < 1
                                    || (i == 0 && j == 0)
                                    || (i == inLanes.size() - 1 && j == outLanes.size() - 1);
            if (!turnaround)
                continue;
            auto *edge = new SUMOEdge(QStringLiteral(":%1_%2").arg(
                junction->id(), QString::number(internalEdgeCounter++)));
            double speed = in->maxSpeed();
            if (outLane->maxSpeed() > 0 && outLane->maxSpeed() < speed)
                speed = outLane->maxSpeed();
            const LanePtr lane =
                edge->addLane(speed, in->width(), GeoPolyline(c), in->allowed(), false);
            SUMOConnection *through = internalLink(in, outLane, straight, major, lane);
            through->setKeepClear(false);
            internalConnections.append(through);
            SUMOConnection *onward = internalLink(lane, outLane, straight, major);
            onward->setKeepClear(false);
            internalConnections.append(onward);
            appendInternalEdge(edge);
        }
    }
}

void SUMONetPrivate::makeRoutes()
{
    const QList<Route *> routes = network->findChildren<Route *>();
    for (Route *route : routes) {
        const QList<Edge *> path = route->routeEdges();
        QList<SUMOEdge *> list;
        for (Edge *edge : path) {
            if (SUMOEdge *sumoEdge = edgeMap.value(edge))
                list.append(sumoEdge);
        }
        routeEdges.insert(QString::number(route->id()), list);
    }
}

void SUMONetPrivate::makeWalkingAreas()
{
    BuildIndex &index = lookup();
    const QList<WalkingArea *> areas = network->findChildren<WalkingArea *>();
    for (WalkingArea *area : areas) {
        const QList<WalkingArea::Item *> items = area->items();
        if (items.size() < 2) {
            qWarning("Invalid WalkingArea %d: items count < 2", area->id());
            continue;
        }
        SUMOEdge *areaEdge = nullptr;
        auto makeAreaEdge = [&](const QString &nodeId) {
            if (areaEdge)
                return;
            areaEdge = new SUMOEdge(walkingAreaId(nodeId, walkingAreaCounter++), walkingAreaWidth,
                                    walkingAreaSpeed, GeoPolyline(area->shape()), false);
            appendInternalEdge(areaEdge);
            walkingAreaMap.insert(area, areaEdge);
        };
        for (WalkingArea::Item *item : items) {
            if (!item)
                continue;
            if (Stopline *line = item->stopline()) {
                Lane *lane = line->lane();
                Node *node =
                    lane ? (line->isStopline() ? lane->endNode() : lane->startNode()) : nullptr;
                makeAreaEdge(node ? QString::number(node->id()) : QString());
                const LanePtr sumoLane = stoplineLanes.value(line);
                if (!sumoLane)
                    continue;
                if (line->isStopline())
                    internalConnections.append(
                        internalLink(sumoLane, areaEdge->firstLane(), straight, major));
                else
                    internalConnections.append(
                        internalLink(areaEdge->firstLane(), sumoLane, straight, major));
            } else if (CrossWalk *crosswalk = item->crosswalk()) {
                SUMOEdge *crossing = crossingMap.value(crosswalk);
                SUMOJunction *junction = crossing ? crossing->junction() : nullptr;
                if (!junction)
                    continue;
                makeAreaEdge(junction->id());
                if (item->cwStart()) {
                    index.junctionLinks.append(
                        junction->addConnection(areaEdge->firstLane(), crossing->firstLane(),
                                                straight, major, crosswalk->id(), LanePtr()));
                    index.pending.remove(crosswalk);
                } else {
                    internalConnections.append(internalLink(
                        crossing->firstLane(), areaEdge->firstLane(), straight, major));
                    index.received.insert(crosswalk);
                }
                junction->addIncomingLanes(areaEdge);
            }
        }
    }

    // A crossing that no walking area enters at its first end gets a walking
    // area of its own along the crosswalk.
    for (CrossWalk *crosswalk : qAsConst(index.pendingOrder)) {
        SUMOJunction *junction = index.pending.value(crosswalk);
        SUMOEdge *crossing = crossingMap.value(crosswalk);
        if (!junction || !crossing)
            continue;
        auto *areaEdge =
            new SUMOEdge(walkingAreaId(junction->id(), walkingAreaCounter++), walkingAreaWidth,
                         walkingAreaSpeed, crosswalk->skeleton(), false);
        appendInternalEdge(areaEdge);
        index.junctionLinks.append(junction->addConnection(areaEdge->firstLane(),
                                                           crossing->firstLane(), straight, major,
                                                           crosswalk->id(), LanePtr()));
        internalConnections.append(
            internalLink(crossing->firstLane(), areaEdge->firstLane(), straight, major));
        index.received.insert(crosswalk);
    }
    // A crossing that walking areas enter but none receives at its far end
    // would leave pedestrians on it with nowhere to go; SUMO cannot load a
    // network with such a crossing. It gets a walking area of its own along
    // the crosswalk that receives it.
    for (CrossWalk *crosswalk : qAsConst(index.pendingOrder)) {
        SUMOEdge *crossing = crossingMap.value(crosswalk);
        SUMOJunction *junction = crossing ? crossing->junction() : nullptr;
        if (!junction || index.received.contains(crosswalk))
            continue;
        auto *areaEdge =
            new SUMOEdge(walkingAreaId(junction->id(), walkingAreaCounter++), walkingAreaWidth,
                         walkingAreaSpeed, crosswalk->skeleton(), false);
        appendInternalEdge(areaEdge);
        internalConnections.append(
            internalLink(crossing->firstLane(), areaEdge->firstLane(), straight, major));
    }
    index.pendingOrder.clear();
    index.pending.clear();
    index.received.clear();
}

void SUMONetPrivate::makeMovements()
{
    const QString letters[3] = {straight, left, right};
    for (int b = 0; b < 3; ++b) {
        const BuildIndex::Bucket bucket = lookup().buckets[b];
        for (Node *node : bucket.nodes) {
            const QList<Connection *> movements = bucket.movements.value(node);
            for (Connection *connection : movements)
                createInternalEdges(node, connection, letters[b]);
        }
    }
}

double SUMONetPrivate::waitBeforePriorFoes(Node *node, Connection *connection,
                                           const GeoPolyline &path)
{
    BuildIndex &index = lookup();
    Lane *own = connection->startLane();
    if (!own)
        return infinity;
    // Who yields to whom, as the request step decides it: give-way lanes
    // to the others, the others to trams, off the main road to it.
    const QSet<Edge *> &main = index.mainRoadAt(node, stoplineLanes, edgeMap);
    const bool ownMain = main.contains(own->edge());
    const bool ownTram = int(own->allowed()) & Lane::vcTram;
    auto yieldsToThis = [&](Connection *other) {
        Lane *lane = other->startLane();
        if (!lane)
            return false;
        if (lane->giveWay() != own->giveWay())
            return lane->giveWay();
        const bool tram = int(lane->allowed()) & Lane::vcTram;
        if (tram != ownTram)
            return ownTram;
        const bool otherMain = main.contains(lane->edge());
        return otherMain != ownMain && ownMain;
    };
    double at = infinity;
    Connection *prior = nullptr;
    QVector<const QVector<QPointF> *> met;
    for (Connection *other : index.candidatesAt(node)) {
        if (other == connection || other->from() == connection->from() || yieldsToThis(other))
            continue;
        const GeoPolyline &skeleton = index.skeletonOf(other);
        const QVector<QPointF> points = path.intersection(skeleton);
        for (const QPointF &point : points) {
            const double d = distanceAlong(path, point);
            if (d < at) {
                at = d;
                prior = other;
            }
        }
        if (meet(path.points(), skeleton.points()))
            met << &skeleton.points();
    }
    if (!qIsFinite(at))
        return infinity;
    if (prior) {
        Lane *lane = prior->startLane();
        const double w = lane ? lane->width() : 0.0;
        if (qAbs(w) > 1e-12 && at > w)
            at -= w;
    }
    return roomToWait(path.points(), at, met);
}

void SUMONetPrivate::createInternalEdges(Node *node, Connection *connection, const QString &dir)
{
    if (!node || !connection)
        return;
    BuildIndex &index = lookup();
    const QString nodeId = QString::number(node->id());
    SUMOJunction *junction = index.junctionById.value(nodeId);
    if (!junction)
        junction = index.internalJunctionById.value(nodeId);
    if (!junction)
        return;

    Stopline *fromLine = connection->from();
    Stopline *toLine = connection->to();
    Lane *fromModelLane = fromLine ? fromLine->lane() : nullptr;
    Lane *toModelLane = toLine ? toLine->lane() : nullptr;
    const LanePtr fromLane = stoplineLanes.value(fromLine);
    const LanePtr toLane = stoplineLanes.value(toLine);
    if (!fromLane || !toLane || !fromModelLane || !toModelLane)
        return;

    const bool signalised = junction->type() == QLatin1String("traffic_light");
    const QString baseState = signalised ? QStringLiteral("O") : major;
    const GeoPolyline path = index.skeletonOf(connection);
    const bool farMode = dynamicProperty(connection, "sumo_far_cp").toBool();
    double nearD = infinity;
    double farD = -infinity;
    Connection *conflictingConnection = nullptr;
    CrossWalk *conflictingCrosswalk = nullptr;

    // A left turn waits before the first (or last) movement it crosses; so
    // does a movement that bears left by more than 20 degrees, which crosses
    // the opposite traffic deep inside the junction.
    const double lanesAngle = connection->lanesAngle();
    const bool bearsLeft = dir == straight && qIsFinite(lanesAngle) && lanesAngle >= 181
                           && lanesAngle < 340;
    if (dir == left || bearsLeft) {
        const QList<Connection *> candidates = index.candidatesAt(node);
        for (Connection *other : candidates) {
            if (other == connection || other->from() == fromLine)
                continue;
            const QVector<QPointF> points = path.intersection(index.skeletonOf(other));
            for (int k = points.size() - 1; k >= 0; --k) {
                const double d = distanceAlong(path, points.at(k));
                if (farMode) {
                    if (d > farD) {
                        farD = d;
                        conflictingConnection = other;
                    }
                } else if (d < nearD) {
                    nearD = d;
                    conflictingConnection = other;
                }
            }
        }
    }

    // Every movement conflicts with the crossings it passes; turns wait
    // before them.
    Edge *fromEdge = fromModelLane->edge();
    const GeoPolyline toSkeleton = toModelLane->skeleton();
    QList<SUMOEdge *> crossings;
    const QList<CrossWalk *> crosswalks = index.crosswalksByNode.value(node);
    for (CrossWalk *crosswalk : crosswalks) {
        SUMOEdge *crossing = crossingMap.value(crosswalk);
        if (!crossing)
            continue;
        if (dir != straight
            && ((crosswalk->lane1() && crosswalk->lane1()->edge() == fromEdge)
                || (crosswalk->lane2() && crosswalk->lane2()->edge() == fromEdge)))
            continue;
        const GeoPolyline outline(crosswalk->shape());
        QVector<QPointF> points = path.intersection(outline);
        if (points.isEmpty())
            points = toSkeleton.intersection(outline);
        if (points.isEmpty())
            continue;
        if (!crossings.contains(crossing))
            crossings.append(crossing);
        if (dir == straight)
            continue;
        double dc = infinity;
        for (const QPointF &point : qAsConst(points)) {
            const double d = distanceAlong(path, point);
            if (d < dc)
                dc = d;
        }
        conflictingCrosswalk = crosswalk;
        if (farMode) {
            if (dc > farD)
                farD = dc;
            else
                conflictingCrosswalk = nullptr;
        } else {
            if (dc < nearD)
                nearD = dc;
            else
                conflictingCrosswalk = nullptr;
        }
    }

    bool keepClear = true;
    const QVariant keepClearValue = dynamicProperty(connection, "sumo_keepClear");
    if (keepClearValue.isValid())
        keepClear = keepClearValue.toBool();

    // Nobody drives through the junction faster than on the lanes it joins;
    // a turn back to where it came from is SUMO's "t".
    const double speed = movementSpeed(connection->maxSpeed(), fromModelLane, toModelLane);
    const QString linkDir = sumoDirection(dir, fromModelLane, toModelLane);
    double splitAt = farMode ? farD : nearD;
    bool noRoom = false;
    if (qIsFinite(splitAt)) {
        // Split at the conflict: the vehicle waits at the end of the first
        // part, an internal junction.
        bool isNumber = false;
        const double extra = dynamicProperty(connection, "sumo_ie_offset").toDouble(&isNumber);
        if (isNumber)
            splitAt += extra;
        if (!conflictingCrosswalk && conflictingConnection) {
            Stopline *otherFrom = conflictingConnection->from();
            Lane *otherLane = otherFrom ? otherFrom->lane() : nullptr;
            const double w = otherLane ? otherLane->width() : 0.0;
            if (qAbs(w) > 1e-12 && splitAt > w)
                splitAt -= w;
        }
        if (!isNumber) {
            // The vehicle waiting there, and on its way there, must leave
            // room for every movement it meets: those see no vehicle before
            // its waiting place. In far mode it waits before the farthest
            // conflict and keeps clear of that movement only.
            QVector<const QVector<QPointF> *> met;
            if (farMode && conflictingConnection) {
                met << &index.skeletonOf(conflictingConnection).points();
            } else if (!farMode) {
                const QList<Connection *> candidates = index.candidatesAt(node);
                for (Connection *other : candidates) {
                    if (other == connection || other->from() == fromLine)
                        continue;
                    const QVector<QPointF> &skeleton = index.skeletonOf(other).points();
                    if (meet(path.points(), skeleton))
                        met << &skeleton;
                }
            }
            splitAt = roomToWait(path.points(), splitAt, met);
            // Without room before the nearest movement it meets (one that
            // passes just beyond its stop line and yields to it), a left
            // turn at a signalised junction waits before the first movement
            // it yields to, standing across those that yield to it: they see
            // its waiting vehicle. At its stop line SUMO would let it in at
            // speed in front of the traffic it yields to, without looking
            // again. A turn over a crosswalk keeps to its stop line, and so
            // does one at a priority junction, where it would hold back the
            // give-way roads whose movements it stood across.
            if (splitAt < shortestWait && !farMode && (dir == left || bearsLeft) && signalised
                && crossings.isEmpty())
                splitAt = waitBeforePriorFoes(node, connection, path);
            if (splitAt < shortestWait) {
                splitAt = infinity;
                noRoom = true;
            }
        }
    }
    if (!qIsFinite(splitAt)) {
        // One internal lane along the whole movement: no conflict, or no
        // room to wait inside (the vehicle waits at its stop line).
        auto *edge = new SUMOEdge(
            QStringLiteral(":%1_%2").arg(junction->id(), QString::number(internalEdgeCounter++)));
        const LanePtr lane = edge->addLane(speed, fromModelLane->width(), path,
                                           int(fromModelLane->allowed()), fromModelLane->giveWay());
        appendInternalEdge(edge);
        // A turn that would have waited before a crossing meets it.
        if (noRoom) {
            for (SUMOEdge *crossing : qAsConst(crossings))
                crossing->setConflict(edge);
        }
        SUMOConnection *link =
            junction->addConnection(fromLane, toLane, linkDir, baseState, connection->id(), lane);
        index.junctionLinks.append(link);
        link->setKeepClear(keepClear);
        SUMOConnection *onward = internalLink(lane, toLane, straight, baseState);
        onward->setKeepClear(keepClear);
        internalConnections.append(onward);
        junction->addInternalLane(lane, nullptr);
        connectionLanes.insert(connection, lane);
        return;
    }

    QPointF splitPoint;
    path.lineAtDistance(splitAt, true, &splitPoint);

    // Turns from one stop line onto one edge share their first internal edge.
    SUMOEdge *firstEdge = nullptr;
    const QList<Connection *> siblings = fromLine->connections();
    for (Connection *sibling : siblings) {
        if (sibling == connection)
            continue;
        SUMOEdge *shared = splitEdges.value(sibling);
        Lane *siblingEnd = sibling->endLane();
        if (shared && siblingEnd && siblingEnd->edge() == toModelLane->edge()) {
            firstEdge = shared;
            break;
        }
    }
    if (!firstEdge) {
        firstEdge = new SUMOEdge(
            QStringLiteral(":%1_%2").arg(nodeId, QString::number(internalEdgeCounter++)));
        appendInternalEdge(firstEdge);
        splitEdges.insert(connection, firstEdge);
    }
    const LanePtr lane1 =
        firstEdge->addLane(speed, fromModelLane->width(), path.part(0, splitAt, true),
                           int(fromModelLane->allowed()), fromLane->giveWay());
    SUMOConnection *link =
        junction->addConnection(fromLane, toLane, linkDir, baseState, connection->id(), lane1);
    index.junctionLinks.append(link);
    link->setKeepClear(keepClear);
    if (dir != left || linkDir != left)
        link->setForceCont(true);

    auto *secondEdge =
        new SUMOEdge(QStringLiteral(":%1_%2").arg(nodeId, QString::number(internalEdgeCounter++)));
    for (SUMOEdge *crossing : qAsConst(crossings))
        crossing->setConflict(secondEdge);
    const LanePtr lane2 =
        secondEdge->addLane(speed, toModelLane->width(), path.part(splitAt, path.length(), true),
                            int(toModelLane->allowed()), fromLane->giveWay());
    appendInternalEdge(secondEdge);

    SUMOConnection *through = internalLink(lane1, toLane, linkDir, minor, lane2);
    through->setKeepClear(keepClear);
    internalConnections.append(through);
    SUMOConnection *onward = internalLink(lane2, toLane, straight, major);
    onward->setKeepClear(keepClear);
    internalConnections.append(onward);

    connectionLanes.insert(connection, lane1);
    connectionLanes.insert(connection, lane2);
    junction->addInternalLane(lane2, connection);
    lane1->setLinkedLane(lane2);

    auto *internalJunction =
        new SUMOJunction(dir == left ? lane1->id() : lane1->id() + dir, splitPoint, GeoShape());
    appendInternalJunction(internalJunction);
    QVector<LanePtr> foes;
    for (int i = junction->internalLanesCount() - 1; i >= 0; --i) {
        const LanePtr lane = junction->internalLane(i);
        if (!lane || (fromLane->edge() && lane->fromEdge() == fromLane->edge()))
            continue;
        if (!foes.contains(lane) && path.intersecs(SUMOItemData::shape(lane.data())))
            foes.append(lane);
    }
    for (const LanePtr &lane : qAsConst(foes))
        internalJunction->addInternalLane(lane, nullptr);
    // SUMO lets the link of the first incoming lane do the waiting; the
    // approaches it waits for follow with the junction's requests.
    internalJunction->addIncomingLane(lane1);
    index.internalJunctionAfter.insert(lane1.data(), internalJunction);
}

void SUMONetPrivate::placeDetectors()
{
    BuildIndex &index = lookup();
    // Detectors on a lane are found on it as the model draws it; one on the
    // stretch its junction took off stays at the lane's end.
    auto drawnShape = [&index](const LanePtr &lane) -> GeoPolyline {
        const auto it = index.uncutShapes.constFind(lane.data());
        return it != index.uncutShapes.constEnd() ? *it : SUMOItemData::shape(lane.data());
    };
    const QList<Detector *> networkDetectors = network->findChildren<Detector *>();
    for (Detector *detector : networkDetectors) {
        const QPointF p = detector->pos();
        double best = infinity;
        LanePtr bestLane;
        QObject *carrier = detector->parent();
        const bool carrierIsLane = qobject_cast<Lane *>(carrier);
        if (auto *lane = qobject_cast<Lane *>(carrier)) {
            // On one of the lanes of the lane's edge, not beside them.
            if (SUMOEdge *edge = edgeMap.value(lane->edge())) {
                for (const LanePtr &sumoLane : sumoEdgeLanes(edge)) {
                    double d = qQNaN();
                    double offset = qQNaN();
                    bool onSegment = false;
                    drawnShape(sumoLane).pointOn(p, &d, true, &offset, &onSegment);
                    if (onSegment && qAbs(offset) < 0.1 && d < best) {
                        best = d;
                        bestLane = sumoLane;
                    }
                }
            }
        } else if (auto *connection = qobject_cast<Connection *>(carrier)) {
            // On the internal lane the detector lies nearest the start of.
            const QList<LanePtr> lanes = connectionLanes.values(connection);
            for (const LanePtr &sumoLane : lanes) {
                double d = qQNaN();
                bool onSegment = false;
                sumoLane->shape().pointOn(p, &d, true, nullptr, &onSegment);
                if (onSegment && d < best) {
                    best = d;
                    bestLane = sumoLane;
                }
            }
        }
        if (!bestLane)
            continue;
        // SUMO measures positions on every lane of an edge along lane 0.
        SUMOEdge *edge = bestLane->edge();
        if (edge && edge->firstLane() != bestLane) {
            const double d = distanceAlong(drawnShape(edge->firstLane()), p);
            if (!qIsNaN(d))
                best = d;
        }
        if (carrierIsLane && edge)
            best -= index.startCuts.value(edge);
        // On its lane as written: every lane of an edge takes the first
        // lane's length in the network file.
        double length = bestLane->length();
        if (edge && edge->firstLane())
            length = qMin(length, edge->firstLane()->length());
        if (best > length)
            best = length;
        if (!(best >= 0))
            best = 0;
        detectors.append(new SUMODetector(QString::number(detector->id()), bestLane, best));
    }

    const QList<CompositeDetector *> composites = network->findChildren<CompositeDetector *>();
    for (CompositeDetector *composite : composites) {
        // A composite detector works out its section when first asked; on a
        // freshly loaded network it has not been asked yet.
        composite->isValid();
        if (SUMODetector *laneArea = makeLaneAreaDetector(composite, stoplineLanes))
            detectors.append(laneArea);
    }
}

void SUMONetPrivate::makeRequests(SUMOJunction *junction)
{
    if (!findNodeById(network, junction->id().toInt()))
        return;
    BuildIndex &index = lookup();
    junction->sortConnections();

    // The links of the junction's internal lanes join the model's lists:
    // those from internal, crossing and walking-area lanes the internal ones.
    const int n = junction->internalLanesCount();
    for (int i = 0; i < n; ++i) {
        SUMOConnection *link = junction->connection(i);
        if (!link || index.listedLinks.contains(link))
            continue;
        index.listedLinks.insert(link);
        const LanePtr from = link->from();
        if (from && from->id().startsWith(QLatin1Char(':')))
            internalConnections.append(link);
        else
            connections.append(link);
    }

    // The movement through each internal lane: the skeleton of its lane
    // connection, or the lane's own shape.
    RequestInput input;
    input.paths.resize(n);
    for (int i = 0; i < n; ++i) {
        const LanePtr lane = junction->internalLane(i);
        if (!lane)
            continue;
        if (Connection *movement = junction->internalLaneConnection(lane))
            input.paths[i] = index.skeletonOf(movement).points();
        else
            input.paths[i] = SUMOItemData::shape(lane.data()).points();
    }
    input.internalJunctionAfter = &index.internalJunctionAfter;
    input.laneShape = [](const SUMOLane *lane) { return SUMOItemData::shape(lane).points(); };
    input.userCont = [this](SUMOConnection *link) {
        NetObject *object = network->findObject(link->netConnectionId());
        return object ? dynamicProperty(object, "sumo_cont").toString() : QString();
    };
    SUMORightOfWay::makeRequests(junction, input);
}

SUMOJunction *SUMONetPrivate::findJunction(const QString &id) const
{
    for (int i = junctions.size() - 1; i >= 0; --i) {
        if (junctions.at(i)->id() == id)
            return junctions.at(i);
    }
    for (int i = internalJunctions.size() - 1; i >= 0; --i) {
        if (internalJunctions.at(i)->id() == id)
            return internalJunctions.at(i);
    }
    return nullptr;
}

QVariant SUMONetPrivate::dynamicProperty(const QObject *object, const char *name)
{
    // Most objects carry no property of their own.
    if (!object || object->dynamicPropertyNames().isEmpty())
        return QVariant();
    return object->property(name);
}

Node *SUMONetPrivate::findNodeById(Network *network, int id)
{
    return network ? qobject_cast<Node *>(network->findObject(id)) : nullptr;
}

} // namespace Kavrela
