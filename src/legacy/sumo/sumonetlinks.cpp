// Links of the legacy SUMO model through junctions: straight links at split
// junctions, the classes of a node's connections and their internal lanes.
#include "sumonet_p.h"

#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/edge.h"
#include "legacy/model/kavrel.h"
#include "legacy/model/netobject.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/road/split.h"
#include "legacy/road/stopline.h"

#include <QLineF>
#include <QVariant>

#include "sumo/common/sumorightofway_impl_p.h"

#include <cmath>
#include <limits>

namespace {

// A property that users add to a connection by name ("sumo_dir", ...).
QVariant userProperty(const QObject *object, const char *name)
{
    return object->property(name);
}

// Distances along polyline of the points, from its start.
QList<double> distancesAlong(const GeoPolyline &polyline, const QVector<QPointF> &points)
{
    QList<double> distances;
    for (const QPointF &p : points) {
        double d = 0;
        polyline.pointOn(p, &d, true, nullptr, nullptr);
        distances << d;
    }
    return distances;
}

// The points of a shape in the plane, in metres.
QVector<QPointF> planePoints(const GeoPolyline &shape)
{
    return shape.flatted().points();
}

// The classes of a lane's section at its start (its last split); the lane's
// own classes when it has no split.
int startClasses(Lane *lane)
{
    Split *split = lane->lastSplit();
    return int(split ? split->allowed() : lane->allowed());
}

// The length of the longest vehicle SUMO makes of the classes by default,
// metres.
double longestVehicle(int classes)
{
    if (classes & Split::vcTram)
        return 22.0;
    if (classes & (Split::vcBus | Split::vcTrolleybus))
        return 12.0;
    if (classes & Split::vcTruck)
        return 7.1;
    if (classes & Split::vcEmergency)
        return 6.5;
    return 5.0;
}

// The point at distance d along the path, beyond its ends on the straight
// lines of its first and last segments.
QPointF extendedPointAt(const QVector<QPointF> &path, double d)
{
    const double total = SUMORightOfWay::length(path);
    if (d < 0)
        return path.constFirst() - SUMORightOfWay::startHeading(path) * -d;
    if (d > total)
        return path.constLast() + SUMORightOfWay::endHeading(path) * (d - total);
    return SUMORightOfWay::pointAt(path, d);
}

// Where a vehicle of the given length driving along the path stands: the
// lines from its back to its front, its front a metre apart from where it
// leaves the lane before the path to where its back has left the path. On a
// curve the line runs inside the path: a long vehicle sweeps the inside of
// its turn.
QVector<QVector<QPointF>> sweptLines(const QVector<QPointF> &path, double vehicleLength)
{
    QVector<QVector<QPointF>> lines;
    const double total = SUMORightOfWay::length(path);
    if (path.size() < 2 || !(total > 0))
        return lines;
    const double step = qMax(1.0, (total + vehicleLength) / 200);
    for (double front = 0;; front += step) {
        const double at = qMin(front, total + vehicleLength);
        lines.append({extendedPointAt(path, at - vehicleLength), extendedPointAt(path, at)});
        if (at >= total + vehicleLength)
            break;
    }
    return lines;
}

} // namespace

SUMOEdge *SUMONetPrivate::newInternalEdge(const QString &junctionId)
{
    auto *edge = new SUMOEdge(QStringLiteral(":%1_%2").arg(junctionId).arg(internalEdgeCount++));
    internalEdges.append(edge);
    return edge;
}

void SUMONetPrivate::appendLink(QSharedPointer<SUMOLane> from, QSharedPointer<SUMOLane> to,
                                const QString &dir, const QString &state,
                                QSharedPointer<SUMOLane> via, bool keepClear)
{
    auto *link = new SUMOConnection(from, to, dir, state, via, -1, QString(), 0);
    link->setKeepClear(keepClear);
    internalConnections.append(link);
}

void SUMONetPrivate::linkSplitJunction(SUMOJunction *junction, const QList<SUMOEdge *> &incoming)
{
    SUMOEdge *in = incoming.isEmpty() ? nullptr : incoming.constLast();
    SUMOEdge *out = m_index.firstEdgeFrom.value(junction->id());
    if (!in || !out)
        return;
    const QList<QSharedPointer<SUMOLane>> inLanes = in->lanes();
    const QList<QSharedPointer<SUMOLane>> outLanes = out->lanes();
    for (int a = 0; a < inLanes.size(); ++a) {
        const QSharedPointer<SUMOLane> &i = inLanes.at(a);
        for (int b = 0; b < outLanes.size(); ++b) {
            const QSharedPointer<SUMOLane> &o = outLanes.at(b);
            if (!(i->allowed() & o->allowed()) || i->shape().count() < 2 || o->shape().isEmpty())
                continue;
            const QLineF last = geoToXY(i->shape().lastLine());
            const QLineF gap(last.p2(), geoToXY(o->shape().constFirst()));
            const double angle = last.angleTo(gap);
            const bool straight = angle < 1.0 || std::fabs(angle - 360) < 1.0
                                  || std::fabs(angle - 180) < 1.0;
            const bool outer = (a == 0 && b == 0)
                               || (a == inLanes.size() - 1 && b == outLanes.size() - 1);
            if (!straight && !outer)
                continue;
            SUMOEdge *edge = newInternalEdge(junction->id());
            const QSharedPointer<SUMOLane> via = edge->addLane(
                i->maxSpeed(), i->width(),
                GeoPolyline({xyToGeo(last.p2()), o->shape().constFirst()}, false), i->allowed(),
                false);
            appendLink(i, o, QStringLiteral("s"), QStringLiteral("M"), via, false);
            appendLink(via, o, QStringLiteral("s"), QStringLiteral("M"), QSharedPointer<SUMOLane>(),
                       false);
        }
    }
}

void SUMONetPrivate::classifyConnections(Node *node)
{
    QList<Connection *> straight;
    QList<Connection *> left;
    QList<Connection *> right;
    const QList<Edge *> nodeEdges = node->edges();
    for (int e = nodeEdges.size() - 1; e >= 0; --e) {
        const QList<Lane *> lanes = nodeEdges.at(e)->lanes();
        for (int l = lanes.size() - 1; l >= 0; --l) {
            Lane *lane = lanes.at(l);
            if (!lane->hasStopline() || lane->endNode() != node
                || !lineLanes.contains(lane->stopline()))
                continue;
            const QList<Connection *> connections = lane->stopline()->connections();
            for (int k = connections.size() - 1; k >= 0; --k) {
                Connection *connection = connections.at(k);
                if (!connection->to() || !lineLanes.contains(connection->to()))
                    continue;
                QString dir = userProperty(connection, "sumo_dir").toString();
                if (dir.isEmpty()) {
                    const int a = int(connection->lanesAngle());
                    dir = a >= 181 && a <= 309 ? QStringLiteral("l")
                          : a >= 31 && a <= 180 ? QStringLiteral("r")
                                                : QStringLiteral("s");
                }
                QList<Connection *> &set = dir == QLatin1String("l")   ? left
                                           : dir == QLatin1String("r") ? right
                                                                       : straight;
                // Built in the order edges, lanes and connections ascending.
                if (!set.contains(connection))
                    set.prepend(connection);
            }
        }
    }
    if (!straight.isEmpty())
        m_straight.append({node, straight});
    if (!left.isEmpty())
        m_left.append({node, left});
    if (!right.isEmpty())
        m_right.append({node, right});
}

void SUMONetPrivate::makeInternalLanes()
{
    const QList<QPair<const ClassSet *, QString>> sets = {
        {&m_straight, QStringLiteral("s")}, {&m_left, QStringLiteral("l")}, {&m_right, QStringLiteral("r")}};
    // Each connection is a link of its junction, and every internal lane is
    // laid against the others of the junction: a junction of more links than
    // SUMO takes is refused before.
    QHash<Node *, int> links;
    for (const auto &set : sets) {
        for (const auto &entry : *set.first)
            links[entry.first] += entry.second.size();
    }
    for (SUMOJunction *junction : qAsConst(junctions)) {
        if (!junctionFitsSumo(junction, links.value(junctionNode(junction))))
            return;
    }
    for (const auto &set : sets) {
        for (const auto &entry : *set.first) {
            for (Connection *connection : entry.second)
                createInternalEdges(entry.first, connection, set.second);
        }
    }
}

void SUMONetPrivate::createInternalEdges(Node *node, Connection *c, const QString &dir)
{
    SUMOJunction *junction = findJunction(QString::number(node->id()));
    if (!junction || !c->from() || !c->to())
        return;
    const QString state = junction->type() == QLatin1String("traffic_light") ? QStringLiteral("O")
                                                                             : QStringLiteral("M");
    const GeoPolyline skeleton = c->skeleton();

    // Conflicts: where the connection meets the nearest other movement (left
    // turns only) or crossing.
    double cut = std::numeric_limits<double>::infinity();
    Connection *nearestConnection = nullptr;
    CrossWalk *nearestCrosswalk = nullptr;
    QList<SUMOEdge *> crossed;
    if (dir == QLatin1String("l")) {
        const QList<Edge *> nodeEdges = node->edges();
        for (int e = nodeEdges.size() - 1; e >= 0; --e) {
            const QList<Lane *> lanes = nodeEdges.at(e)->lanes();
            for (int l = lanes.size() - 1; l >= 0; --l) {
                Lane *lane = lanes.at(l);
                if (!lane->hasStopline())
                    continue;
                const QList<Connection *> others = lane->stopline()->connections();
                for (int k = others.size() - 1; k >= 0; --k) {
                    Connection *c2 = others.at(k);
                    if (c2 == c || c2->from() == c->from())
                        continue;
                    const QVector<QPointF> points = skeleton.intersection(c2->skeleton());
                    if (points.isEmpty())
                        continue;
                    for (double d : distancesAlong(skeleton, points)) {
                        if (d < cut) {
                            cut = d;
                            nearestConnection = c2;
                        }
                    }
                }
            }
        }
    }
    Lane *fromLane = c->from()->lane();
    Lane *toLane = c->to()->lane();
    const QList<CrossWalk *> crosswalks = m_index.crosswalksByNode.value(node);
    for (CrossWalk *crosswalk : crosswalks) {
        SUMOEdge *crossing = crossings.value(crosswalk);
        if (!crossing)
            continue;
        if (dir != QLatin1String("s") && fromLane
            && ((crosswalk->lane1() && crosswalk->lane1()->edge() == fromLane->edge())
                || (crosswalk->lane2() && crosswalk->lane2()->edge() == fromLane->edge())))
            continue;
        QVector<QPointF> points =
            skeleton.intersection(GeoPolyline(crosswalk->shape().points(), false));
        if (points.isEmpty() && toLane)
            points = crosswalk->skeleton().intersection(toLane->skeleton());
        if (points.isEmpty())
            continue;
        if (!crossed.contains(crossing))
            crossed.append(crossing);
        for (double d : distancesAlong(skeleton, points)) {
            if (d < cut) {
                cut = d;
                nearestCrosswalk = crosswalk;
            }
        }
    }

    const QSharedPointer<SUMOLane> from = lineLanes.value(c->from());
    const QSharedPointer<SUMOLane> to = lineLanes.value(c->to());
    if (!from || !to || !fromLane || !toLane)
        return;
    const QVariant keepClearValue = userProperty(c, "sumo_keepClear");
    const bool keepClear = keepClearValue.isValid() ? keepClearValue.toBool() : true;

    bool noRoom = false;
    if (!std::isinf(cut)) {
        bool isNumber = false;
        const double offset = userProperty(c, "sumo_ie_offset").toDouble(&isNumber);
        if (isNumber)
            cut += offset;
        double backOff = 0;
        if (nearestCrosswalk)
            backOff = nearestCrosswalk->width() / 2;
        else if (nearestConnection && nearestConnection->from() && nearestConnection->from()->lane())
            backOff = nearestConnection->from()->lane()->width();
        if (cut > backOff)
            cut -= backOff;
        if (!isNumber) {
            // The vehicle waiting there, and on its way there, leaves room
            // for every movement it meets: those see no vehicle before its
            // waiting place. Without such room it waits at its stop line.
            const QVector<QPointF> path = planePoints(skeleton);
            QVector<QVector<QPointF>> metPaths;
            const QList<Edge *> nodeEdges = node->edges();
            for (Edge *edge : nodeEdges) {
                for (Lane *lane : edge->lanes()) {
                    if (!lane->hasStopline() || lane->endNode() != node)
                        continue;
                    for (Connection *other : lane->stopline()->connections()) {
                        if (other == c || other->from() == c->from())
                            continue;
                        const QVector<QPointF> otherPath = planePoints(other->skeleton());
                        if (!SUMORightOfWay::meet(path, otherPath))
                            continue;
                        metPaths.append(otherPath);
                        // A long vehicle on a turn sweeps inside its path.
                        const double longest = longestVehicle(int(lane->allowed()));
                        if (longest > 5.0)
                            metPaths += sweptLines(otherPath, longest);
                    }
                }
            }
            QVector<const QVector<QPointF> *> met;
            for (const QVector<QPointF> &other : qAsConst(metPaths))
                met.append(&other);
            cut = SUMORightOfWay::roomToWait(path, cut, met);
            if (cut < SUMORightOfWay::shortestWait) {
                // A left turn still waits at an internal junction, just past
                // its stop line: there SUMO lets it on only when the
                // movements it meets are clear, where at its stop line it
                // would creep towards the first crossing, and a wide vehicle
                // meeting another at a shallow angle would touch it first.
                if (dir == QLatin1String("l")) {
                    cut = SUMORightOfWay::shortestWait;
                } else {
                    cut = std::numeric_limits<double>::infinity();
                    noRoom = true;
                }
            }
        }
    }

    if (std::isinf(cut)) {
        // One internal lane along the whole movement: no conflict, or no
        // room to wait inside.
        SUMOEdge *edge = newInternalEdge(junction->id());
        const QSharedPointer<SUMOLane> lane = edge->addLane(
            c->maxSpeed(), fromLane->width(), skeleton, int(fromLane->allowed()), fromLane->giveWay());
        // A turn that would have waited before a crossing meets it.
        if (noRoom) {
            for (SUMOEdge *crossing : qAsConst(crossed))
                crossing->setConflict(edge);
        }
        SUMOConnection *link = addJunctionConnection(junction, from, to, dir, state, c->id(), lane);
        link->setKeepClear(keepClear);
        // The link out of the junction carries the movement's direction, as
        // netconvert writes it: SUMO allows for the curve of a turn when a
        // turning vehicle judges whether a foe has cleared its path.
        appendLink(lane, to, dir, state, QSharedPointer<SUMOLane>(), keepClear);
        junction->addInternalLane(lane);
        connectionLanes.insert(c, lane);
        return;
    }

    QPointF cutPoint;
    skeleton.lineAtDistance(cut, true, &cutPoint);

    SUMOEdge *firstEdge = nullptr;
    for (Connection *c3 : c->from()->connections()) {
        if (c3 == c || !firstParts.contains(c3) || !c3->to() || !c3->to()->lane())
            continue;
        if (c3->to()->lane()->edge() == toLane->edge()) {
            firstEdge = firstParts.value(c3);
            break;
        }
    }
    if (!firstEdge) {
        firstEdge = newInternalEdge(QString::number(node->id()));
        firstParts.insert(c, firstEdge);
    }
    const QSharedPointer<SUMOLane> first =
        firstEdge->addLane(c->maxSpeed(), fromLane->width(), skeleton.part(0.0, cut, true),
                           int(fromLane->allowed()), from->giveWay());
    SUMOConnection *link = addJunctionConnection(junction, from, to, dir, state, c->id(), first);
    link->setKeepClear(keepClear);
    if (dir != QLatin1String("l"))
        link->setForceCont(true);

    SUMOEdge *secondEdge = newInternalEdge(QString::number(node->id()));
    for (SUMOEdge *crossing : qAsConst(crossed))
        crossing->setConflict(secondEdge);
    const QSharedPointer<SUMOLane> second =
        secondEdge->addLane(c->maxSpeed(), toLane->width(), skeleton.part(cut, skeleton.length(), true),
                            startClasses(toLane), from->giveWay());

    appendLink(first, to, dir, QStringLiteral("m"), second, keepClear);
    appendLink(second, to, dir, QStringLiteral("M"), QSharedPointer<SUMOLane>(), keepClear);
    connectionLanes.insert(c, first);
    connectionLanes.insert(c, second);
    junction->addInternalLane(second, c);
    first->setLinkedLane(second);

    auto *internal = new SUMOJunction(first->id() + (dir == QLatin1String("l") ? QString() : dir),
                                      cutPoint, GeoShape());
    internalJunctions.append(internal);
    m_index.internalJunctions.insert(internal->id(), internal);
    for (int i = junction->internalLanesCount() - 1; i >= 0; --i) {
        const QSharedPointer<SUMOLane> lane = junction->internalLane(i);
        if (lane && lane->shape().intersecs(skeleton))
            internal->addInternalLane(lane);
    }
    // SUMO lets the link of the first incoming lane do the waiting; the
    // approaches it waits for follow with the junction's requests.
    internal->addIncomingLane(first);
    m_internalJunctionAfter.insert(first.data(), internal);
}

// ---------------------------------------------------------------- requests

bool SUMONetPrivate::junctionFitsSumo(const SUMOJunction *junction, int links)
{
    if (!junctionNode(junction) || links <= SUMORightOfWay::maxJunctionLinks)
        return true;
    errorString = SUMONet::tr("Junction %1 has %2 links, more than the %3 SUMO takes at one "
                              "junction")
                      .arg(junction->id(), QString::number(links),
                           QString::number(SUMORightOfWay::maxJunctionLinks));
    return false;
}

void SUMONetPrivate::makeRequests()
{
    // With its crossings, a junction may pass the bound only now.
    for (SUMOJunction *junction : qAsConst(junctions)) {
        if (!junctionFitsSumo(junction, junction->internalLanesCount()))
            return;
    }
    for (SUMOJunction *junction : qAsConst(junctions)) {
        if (junctionNode(junction))
            makeRequests(junction);
    }
}

void SUMONetPrivate::makeRequests(SUMOJunction *junction)
{
    junction->sortConnections();
    const int n = junction->internalLanesCount();
    for (int k = 0; k < n; ++k) {
        SUMOConnection *connection = junction->connection(k);
        if (!connection)
            continue;
        if (connection->from() && connection->from()->id().startsWith(QLatin1Char(':')))
            internalConnections.append(connection);
        else
            laneConnections.append(connection);
    }

    // The movement through each internal lane, in the plane: the skeleton
    // of its lane connection, or the lane's own shape.
    SUMORightOfWay::RequestInput input;
    input.paths.resize(n);
    for (int k = 0; k < n; ++k) {
        const QSharedPointer<SUMOLane> lane = junction->internalLane(k);
        if (!lane)
            continue;
        if (Connection *movement = junction->internalLaneConnection(lane))
            input.paths[k] = planePoints(movement->skeleton());
        else
            input.paths[k] = planePoints(lane->shape());
    }
    input.internalJunctionAfter = &m_internalJunctionAfter;
    input.laneShape = [](const SUMOLane *lane) { return planePoints(lane->shape()); };
    input.userCont = [this](SUMOConnection *link) {
        QObject *object = net->findObject(link->netConnectionId());
        return object ? userProperty(object, "sumo_cont").toString() : QString();
    };
    SUMORightOfWay::makeRequests(junction, input);
}
