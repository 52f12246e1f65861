// Construction of the SUMO model of a legacy network: junctions, edges per
// driving direction with their split junctions, bus stops, crossings and
// walking areas.
#include "sumonet_p.h"

#include "legacy/road/crosswalk.h"
#include "legacy/road/edge.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/control/ptstop.h"
#include "legacy/road/split.h"
#include "legacy/road/stopline.h"
#include "sumoitems.h"
#include "legacy/road/walkingarea.h"
#include "legacy/road/connection.h"
#include "legacy/model/polygonobject.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

const double minCutGap = 6.0;
const double splitJunctionGap = 3.0;

const double walkingAreaWidth = 6.0;
const double walkingAreaSpeed = 1.6;

Node *findNodeById(Kavrel *net, int id)
{
    return qobject_cast<Node *>(net->findObject(id));
}

} // namespace

Node *SUMONetPrivate::junctionNode(const SUMOJunction *junction) const
{
    bool ok = false;
    const int id = junction->id().toInt(&ok);
    return ok ? findNodeById(net, id) : nullptr;
}

namespace {

// An edge that starts and ends at one node.
bool isLoop(Edge *edge)
{
    return edge->start() && edge->start() == edge->end();
}

// Whether SUMO builds a lane along the shape: it refuses a lane written
// without points ("Shape of lane ... is broken") with the network, and takes
// one of a single point, which the writer gives twice.
bool hasShapeForSumo(const GeoPolyline &shape)
{
    return !shape.points().isEmpty();
}

bool isDeadEnd(const SUMOJunction *junction)
{
    return junction && junction->type() == QLatin1String("dead_end");
}

// The stops below the lane, in the order of the object tree.
QList<PtStop *> stopsOf(Lane *lane)
{
    return lane->findChildren<PtStop *>();
}

// Adds the SUMO stop of a model stop on lane. The lanes of an edge are
// written with the first one's length; a lane with less room than the
// shortest stop (a wide lane that its junctions take up) holds none, and the
// stop is left out with a warning: SUMO refuses a stop beyond its lane.
void addStop(QList<SUMOBusStop *> &busStops, PtStop *stop, const QSharedPointer<SUMOLane> &lane)
{
    double room = lane->length();
    if (SUMOEdge *edge = lane->edge()) {
        if (!edge->lanes().isEmpty())
            room = qMin(room, edge->lanes().constFirst()->length());
    }
    if (!(room >= SUMOBusStop::shortest)) {
        qWarning("SUMONet: bus stop %s: its lane %s is too short to hold it: left out",
                 qPrintable(stop->printableName()), qPrintable(lane->id()));
        return;
    }
    busStops.append(new SUMOBusStop(stop, lane));
}

// Whether every point of a shape has a place in the plane.
template <class Shape> bool inPlane(const Shape &shape)
{
    const QVector<QPointF> points = shape.flatted().points();
    return std::all_of(points.cbegin(), points.cend(), [](const QPointF &p) {
        return std::isfinite(p.x()) && std::isfinite(p.y());
    });
}

// The first object, in the order of the object tree, whose geometry has a
// point the plane has no place for (offsets beyond the map lead there): no
// SUMO shape, length or right of way can be worked out from it.
NetObject *beyondMap(Kavrel *net)
{
    for (Node *node : net->findChildren<Node *>()) {
        if (node->edgesCount() > 0 && !inPlane(node->shape()))
            return node;
    }
    for (Edge *edge : net->findChildren<Edge *>()) {
        if (!inPlane(edge->skeleton()))
            return edge;
        for (Lane *lane : edge->lanes()) {
            if (!inPlane(lane->skeleton()) || !inPlane(lane->fullSkeleton()))
                return lane;
        }
    }
    for (Connection *connection : net->findChildren<Connection *>()) {
        if (!inPlane(connection->skeleton()))
            return connection;
    }
    for (CrossWalk *crosswalk : net->findChildren<CrossWalk *>()) {
        if (!inPlane(crosswalk->skeleton()) || !inPlane(crosswalk->shape()))
            return crosswalk;
    }
    for (PolygonObject *polygon : net->findChildren<PolygonObject *>()) {
        if (!inPlane(polygon->shape()))
            return polygon;
    }
    return nullptr;
}

} // namespace

SUMONetPrivate::SUMONetPrivate(Kavrel *network) : net(network)
{
    if (!net)
        return;
    const QList<Node *> nodes = net->findChildren<Node *>();
    if (nodes.isEmpty())
        return;
    if (NetObject *object = beyondMap(net)) {
        errorString = SUMONet::tr("The shape of %1 '%2' lies beyond the map: the network cannot "
                                  "be exported")
                          .arg(QString::fromLatin1(object->metaObject()->className()),
                               object->printableName());
        return;
    }
    for (Node *node : nodes) {
        if (node->edgesCount() > 0)
            appendJunction(new SUMOJunction(node));
    }

    const QList<Edge *> networkEdges = net->findChildren<Edge *>();
    for (Edge *edge : networkEdges) {
        if (isLoop(edge) && !(edge->skeleton().length() > 2 * minCutGap)) {
            qWarning("SUMONet: edge %s starts and ends at node %s and is too short to be cut in "
                     "two: left out",
                     qPrintable(edge->printableName()), qPrintable(edge->start()->printableName()));
            continue;
        }
        const int count = edge->lanesCount();
        int first = 0;
        for (int i = 1; i <= count; ++i) {
            if (i == count || edge->lane(i)->forward() != edge->lane(first)->forward()) {
                createEdges(edge, first, i - 1);
                first = i;
            }
        }
    }

    for (CrossWalk *crosswalk : net->findChildren<CrossWalk *>()) {
        m_index.crosswalks.append(crosswalk);
        m_index.crosswalksByNode[crosswalk->junction()].append(crosswalk);
    }

    makeUniqueBusStopIds();
    collectJunctionLanes();
    makeRoutes();
    makeWalkingAreas();
    makeEntryWalkingAreas();
    makeInternalLanes();
    if (!errorString.isEmpty())
        return;
    placeDetectors();
    makeRequests();
    if (!errorString.isEmpty())
        return;
    makeZones();
}

SUMONetPrivate::~SUMONetPrivate()
{
    QSet<SUMOConnection *> deleted;
    for (QList<SUMOConnection *> *list :
         {&internalConnections, &laneConnections, &m_junctionConnections}) {
        for (SUMOConnection *connection : qAsConst(*list)) {
            if (!deleted.contains(connection)) {
                deleted.insert(connection);
                delete connection;
            }
        }
        list->clear();
    }
    qDeleteAll(edges);
    edges.clear();
    qDeleteAll(internalEdges);
    internalEdges.clear();
    qDeleteAll(internalJunctions);
    internalJunctions.clear();
    qDeleteAll(junctions);
    junctions.clear();
    qDeleteAll(routeEdges);
    routeEdges.clear();
    qDeleteAll(replacedRoutes);
    replacedRoutes.clear();
    qDeleteAll(detectors);
    detectors.clear();
    qDeleteAll(customShapes);
    customShapes.clear();
    qDeleteAll(flows);
    flows.clear();
    qDeleteAll(vehicleTypes);
    vehicleTypes.clear();
    qDeleteAll(busStops);
    busStops.clear();
    qDeleteAll(tazRecords);
    tazRecords.clear();
}

SUMOJunction *SUMONetPrivate::findJunction(const QString &id) const
{
    if (SUMOJunction *junction = m_index.junctions.value(id))
        return junction;
    return m_index.internalJunctions.value(id);
}

void SUMONetPrivate::appendJunction(SUMOJunction *junction)
{
    junctions.append(junction);
    m_index.junctions.insert(junction->id(), junction);
}

SUMOConnection *SUMONetPrivate::addJunctionConnection(SUMOJunction *junction,
                                                      QSharedPointer<SUMOLane> from,
                                                      QSharedPointer<SUMOLane> to, const QString &dir,
                                                      const QString &state, int netConnectionId,
                                                      QSharedPointer<SUMOLane> via)
{
    SUMOConnection *connection =
        junction->addConnection(from, to, dir, state, netConnectionId, via);
    m_junctionConnections.append(connection);
    return connection;
}

void SUMONetPrivate::addPedestrianEntry(SUMOJunction *junction, QSharedPointer<SUMOLane> from,
                                        QSharedPointer<SUMOLane> to, int crosswalkId)
{
    addJunctionConnection(junction, from, to, QStringLiteral("s"), QStringLiteral("M"), crosswalkId,
                          QSharedPointer<SUMOLane>());
}

void SUMONetPrivate::appendPedestrianLink(QSharedPointer<SUMOLane> from, QSharedPointer<SUMOLane> to)
{
    // A walking area may reach one lane through two of its items (a stop
    // line and the crosswalk end beside it): one link serves.
    const QPair<SUMOLane *, SUMOLane *> key(from.data(), to.data());
    if (m_index.pedestrianLinks.contains(key))
        return;
    m_index.pedestrianLinks.insert(key);
    internalConnections.append(new SUMOConnection(from, to, QStringLiteral("s"),
                                                  QStringLiteral("M"), QSharedPointer<SUMOLane>(),
                                                  -1, QString(), 0));
}

void SUMONetPrivate::linkSidewalk(QSharedPointer<SUMOLane> area, Lane *lane, Node *node)
{
    if (!lane || !node)
        return;
    const bool ends = lane->endNode() == node;
    if (!ends && lane->startNode() != node)
        return;
    const QSharedPointer<SUMOLane> side =
        lineLanes.value(ends ? lane->stopline() : lane->startline());
    if (!side || !(side->allowed() & Split::vcPedestrian))
        return;
    if (ends)
        appendPedestrianLink(side, area);
    else
        appendPedestrianLink(area, side);
}

// ------------------------------------------------------------------- edges

void SUMONetPrivate::createEdges(Edge *edge, int first, int last)
{
    Lane *firstLane = edge->lane(first);
    if (!firstLane)
        return;
    QString fromId = edge->start() ? QString::number(edge->start()->id()) : QString();
    QString toId = edge->end() ? QString::number(edge->end()->id()) : QString();
    GeoPolyline shape = edge->skeleton();
    const bool forward = firstLane->forward();
    if (!forward) {
        shape.invert();
        qSwap(fromId, toId);
    }
    QList<Lane *> runLanes;
    for (int j = 0; j <= last - first; ++j)
        runLanes << edge->lane(forward ? first + j : last - j);

    // SUMO's converter ignores an edge that starts and ends at one junction
    // (and so everything written for its lanes): a loop is cut in two at its
    // middle, like an edge cut at a lane split (one too short for that is
    // left out, see the constructor).
    const bool loop = isLoop(edge);

    QList<double> cuts;
    for (Lane *lane : qAsConst(runLanes)) {
        const QList<Split *> splits = lane->splits();
        for (Split *split : splits) {
            if (split->distance() == 0.0)
                continue;
            double distance = 0;
            shape.pointOn(split->pos(), &distance, true, nullptr, nullptr);
            // A split at or beyond an end of the run (or too near one for a
            // piece) cuts nothing: the piece there would have no length.
            if (!(distance >= minCutGap && distance <= shape.length() - minCutGap))
                continue;
            cuts << distance;
        }
    }

    if (loop && cuts.isEmpty())
        cuts << shape.length() / 2;

    if (cuts.isEmpty()) {
        auto *sumoEdge = new SUMOEdge(edge, first, last);
        const QList<QSharedPointer<SUMOLane>> lanes = sumoEdge->lanes();
        QList<int> unused;
        for (int j = 0; j < lanes.size(); ++j) {
            Lane *lane = lanes.at(j)->lane();
            // A lane without splits answers its own classes (the defaults).
            if (!lane || lane->allowed() == 0) {
                unused << j;
                continue;
            }
            if (!hasShapeForSumo(lanes.at(j)->shape())) {
                qWarning("SUMONet: edge %s: lane %s has no shape from %s to %s: left out",
                         qPrintable(edge->printableName()), qPrintable(lane->printableName()),
                         qPrintable(sumoEdge->from()), qPrintable(sumoEdge->to()));
                unused << j;
                continue;
            }
            if (lane->hasStopline())
                lineLanes.insert(lane->stopline(), lanes.at(j));
            if (lane->hasStartline())
                lineLanes.insert(lane->startline(), lanes.at(j));
            for (PtStop *stop : stopsOf(lane))
                addStop(busStops, stop, lanes.at(j));
        }
        // SUMO takes no edge without lanes (its simulation fails on one).
        if (unused.size() == lanes.size()) {
            qWarning("SUMONet: edge %s has no lane that is open to any class and has a shape: "
                     "left out",
                     qPrintable(edge->printableName()));
            delete sumoEdge;
            return;
        }
        edgeMap.insert(edge, sumoEdge);
        edges.append(sumoEdge);
        std::sort(unused.begin(), unused.end());
        for (int k = unused.size() - 1; k >= 0; --k)
            sumoEdge->removeLane(unused.at(k));
        return;
    }

    std::sort(cuts.begin(), cuts.end());
    for (int i = 1; i < cuts.size();) {
        if (cuts.at(i) - cuts.at(i - 1) < minCutGap)
            cuts.removeAt(i);
        else
            ++i;
    }

    SUMOJunction *start = findJunction(fromId);
    for (int k = 0; k <= cuts.size() && start; ++k) {
        const bool lastPiece = k == cuts.size();
        SUMOJunction *end = nullptr;
        if (lastPiece) {
            end = findJunction(toId);
            if (!end)
                break;
        } else {
            QPointF cutPoint;
            shape.lineAtDistance(cuts.at(k), true, &cutPoint);
            end = new SUMOJunction(QStringLiteral("s%1").arg(splitJunctionCount++), cutPoint,
                                   GeoShape());
            appendJunction(end);
        }
        // The ends of a loop's run lie at one point: its pieces are taken by
        // distance.
        const double pieceStart = k == 0 ? 0.0 : cuts.at(k - 1);
        const double pieceEnd = lastPiece ? shape.length() : cuts.at(k);
        auto *piece = new SUMOEdge(start->id(), end->id(), forward,
                                   loop ? shape.part(pieceStart, pieceEnd, true)
                                        : shape.part(start->pos(), end->pos(), true),
                                   -1);

        for (Lane *lane : qAsConst(runLanes)) {
            double fromEnd = 0;
            if (!loop || !lastPiece)
                lane->fullSkeleton().pointOn(end->pos(), &fromEnd, false, nullptr, nullptr);
            Split *split = lane->splitAtDistance(fromEnd + 1.0);
            if (!split || split->allowed() == 0)
                continue;
            GeoPolyline laneShape;
            if (loop) {
                const GeoPolyline &skeleton = lane->skeleton();
                double from = 0;
                double to = skeleton.length();
                if (k > 0)
                    skeleton.pointOn(start->pos(), &from, true, nullptr, nullptr);
                if (!lastPiece)
                    skeleton.pointOn(end->pos(), &to, true, nullptr, nullptr);
                laneShape = skeleton.part(from, to, true);
            } else {
                laneShape = lane->skeleton().part(start->pos(), end->pos(), true);
            }
            laneShape.trim(k == 0 ? 0.0 : splitJunctionGap, lastPiece ? 0.0 : splitJunctionGap);
            // A piece no longer than the gaps at its ends, or a far lane of a
            // wide road whose part between the cuts is none, has no shape.
            if (!hasShapeForSumo(laneShape)) {
                qWarning("SUMONet: edge %s: lane %s has no shape from %s to %s: left out",
                         qPrintable(edge->printableName()), qPrintable(lane->printableName()),
                         qPrintable(start->id()), qPrintable(end->id()));
                continue;
            }
            QSharedPointer<SUMOLane> sumoLane = piece->addLane(
                split->maxSpeed(), lane->width(), laneShape, int(split->allowed()), lane->giveWay());
            for (PtStop *stop : stopsOf(lane)) {
                bool onSegment = false;
                laneShape.pointOn(stop->pos(), nullptr, true, nullptr, &onSegment);
                if (onSegment)
                    addStop(busStops, stop, sumoLane);
            }
            if (lastPiece && lane->hasStopline() && !isDeadEnd(end))
                lineLanes.insert(lane->stopline(), sumoLane);
            if (k == 0 && lane->hasStartline() && !isDeadEnd(start))
                lineLanes.insert(lane->startline(), sumoLane);
        }
        // A part of the edge where no lane is open to any class (a section
        // closed to all, or before a lane's first section) and has a shape
        // is no SUMO edge: SUMO takes none without lanes.
        if (piece->lanes().isEmpty()) {
            qWarning("SUMONet: edge %s: its part from %s to %s has no lane that is open to any "
                     "class and has a shape: left out",
                     qPrintable(edge->printableName()), qPrintable(start->id()),
                     qPrintable(end->id()));
            delete piece;
        } else {
            edgeMap.insert(edge, piece);
            edges.append(piece);
        }
        start = end;
    }
}

// -------------------------------------------------------------- junctions

void SUMONetPrivate::collectJunctionLanes()
{
    // Normal edges by to-junction id, in the order of `edges`.
    QHash<QString, QList<SUMOEdge *>> edgesInto;
    for (SUMOEdge *edge : qAsConst(edges)) {
        if (!edge->isCrossing())
            edgesInto[edge->to()].append(edge);
        if (!m_index.firstEdgeFrom.contains(edge->from()))
            m_index.firstEdgeFrom.insert(edge->from(), edge);
    }
    // Split junctions are appended while edges are made: the list is
    // complete here.
    for (SUMOJunction *junction : qAsConst(junctions)) {
        const QString type = junction->type();
        if (type != QLatin1String("priority") && type != QLatin1String("traffic_light")
            && type != QLatin1String("unregulated"))
            continue;
        const QList<SUMOEdge *> incoming = edgesInto.value(junction->id());
        for (SUMOEdge *edge : incoming)
            junction->addIncomingLanes(edge);
        Node *node = junctionNode(junction);
        if (!node) {
            linkSplitJunction(junction, incoming);
            continue;
        }
        classifyConnections(node);
        makeCrossings(junction, node);
    }
}

// ---------------------------------------------------- crossings and areas

void SUMONetPrivate::makeCrossings(SUMOJunction *junction, Node *node)
{
    const QList<CrossWalk *> crosswalks = m_index.crosswalksByNode.value(node);
    for (CrossWalk *crosswalk : crosswalks) {
        if (crossings.contains(crosswalk))
            continue;
        QSharedPointer<SUMOLane> sides[2];
        Lane *lanes[2] = {crosswalk->lane1(), crosswalk->lane2()};
        for (int i = 0; i < 2; ++i) {
            if (lanes[i])
                sides[i] = lineLanes.value(lanes[i]->endNode() == node ? lanes[i]->stopline()
                                                                      : lanes[i]->startline());
        }
        if (!sides[0] || !sides[1])
            continue;
        auto *crossing = new SUMOEdge(
            QStringLiteral(":%1_c%2").arg(junction->id()).arg(crossingCount++),
            sides[0]->edge()->id() + QLatin1Char(' ') + sides[1]->edge()->id(),
            // The crosswalk's speed is in metres per second, a lane's in km/h.
            crosswalk->width(), crosswalk->maxSpeed() * 3.6, junction, crosswalk->skeleton());
        internalEdges.append(crossing);
        crossings.insert(crosswalk, crossing);
        m_index.entries.insert(crosswalk, junction);
        junction->addInternalLane(crossing->firstLane());
    }
}

SUMOEdge *SUMONetPrivate::newWalkingAreaEdge(const QString &junctionId, const GeoPolyline &shape)
{
    auto *edge = new SUMOEdge(QStringLiteral(":%1_w%2").arg(junctionId).arg(walkingAreaCount++),
                              walkingAreaWidth, walkingAreaSpeed, shape, false);
    internalEdges.append(edge);
    return edge;
}

void SUMONetPrivate::makeWalkingAreas()
{
    for (WalkingArea *area : net->findChildren<WalkingArea *>()) {
        const QList<WalkingArea::Item *> items = area->items();
        if (items.size() < 2) {
            qWarning("Invalid WalkingArea %d: items count < 2", area->id());
            continue;
        }
        SUMOEdge *areaEdge = nullptr;
        auto edgeAt = [&](const QString &junctionId) {
            if (!areaEdge) {
                areaEdge = newWalkingAreaEdge(junctionId, GeoPolyline(area->shape().points(), false));
                walkingAreas.insert(area, areaEdge);
            }
            return areaEdge->firstLane();
        };
        for (WalkingArea::Item *item : items) {
            if (item->crosswalk) {
                SUMOEdge *crossing = crossings.value(item->crosswalk);
                if (!crossing || !crossing->junction())
                    continue;
                SUMOJunction *junction = crossing->junction();
                const QSharedPointer<SUMOLane> areaLane = edgeAt(junction->id());
                // The sidewalk the item names at the crosswalk's end joins the
                // area: without it no walk reaches the crossing from there.
                linkSidewalk(areaLane, item->lane, item->crosswalk->junction());
                if (item->cwStart) {
                    addPedestrianEntry(junction, areaLane, crossing->firstLane(),
                                       item->crosswalk->id());
                    m_index.entries.remove(item->crosswalk);
                } else {
                    appendPedestrianLink(crossing->firstLane(), areaLane);
                    m_index.received.insert(item->crosswalk);
                }
            } else if (Stopline *line = item->stopline) {
                Lane *lane = line->lane();
                Node *node = !lane ? nullptr : line->isStopline() ? lane->endNode() : lane->startNode();
                if (!node)
                    continue;
                const QSharedPointer<SUMOLane> areaLane = edgeAt(QString::number(node->id()));
                const QSharedPointer<SUMOLane> lineLane = lineLanes.value(line);
                if (!lineLane)
                    continue;
                if (line->isStopline())
                    appendPedestrianLink(lineLane, areaLane);
                else
                    appendPedestrianLink(areaLane, lineLane);
            }
        }
    }
}

void SUMONetPrivate::makeEntryWalkingAreas()
{
    // In collection order, so that the ids do not depend on addresses.
    for (CrossWalk *crosswalk : qAsConst(m_index.crosswalks)) {
        SUMOJunction *junction = m_index.entries.value(crosswalk);
        SUMOEdge *crossing = crossings.value(crosswalk);
        if (!junction || !crossing || !crossing->junction())
            continue;
        SUMOEdge *entry = newWalkingAreaEdge(crossing->junction()->id(), crosswalk->skeleton());
        addPedestrianEntry(junction, entry->firstLane(), crossing->firstLane(), crosswalk->id());
        // Pedestrians enter at the crosswalk's first end, from its first
        // lane when that is a sidewalk.
        linkSidewalk(entry->firstLane(), crosswalk->lane1(), crosswalk->junction());
    }
    // A crossing that no walking area receives gets a walking area of its
    // own that receives it (SUMO cannot load a crossing that leads nowhere)
    // and leads to the sidewalk at its far end. It is not the entry area:
    // a crossing back into the area it starts from joins nothing.
    for (CrossWalk *crosswalk : qAsConst(m_index.crosswalks)) {
        SUMOEdge *crossing = crossings.value(crosswalk);
        if (!crossing || !crossing->junction() || m_index.received.contains(crosswalk))
            continue;
        SUMOEdge *exit = newWalkingAreaEdge(crossing->junction()->id(), crosswalk->skeleton());
        appendPedestrianLink(crossing->firstLane(), exit->firstLane());
        linkSidewalk(exit->firstLane(), crosswalk->lane2(), crosswalk->junction());
    }
}
