// Inserting a junction into an edge or an edge group: the road is cut at the
// new node and whatever lies behind the cut goes with the new part.
#include "network.h"
#include "network_p.h"

#include "control/control_p.h"
#include "control/detector.h"
#include "control/detectorgroup.h"
#include "control/ptstop.h"
#include "control/route.h"
#include "control/taz.h"
#include "geometry/geopolyline.h"
#include "road/connection.h"
#include "road/crosswalk.h"
#include "road/edge.h"
#include "road/edgegroup.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/stopline.h"
#include "road/walkingarea.h"

#include <QPointer>
#include <QtNumeric>

#include <limits>

namespace Kavrela {

namespace {

const double lineDistanceAtNewNode = 3;

QList<Route *> linkedRoutes(const NetObject *obj)
{
    QList<Route *> routes;
    const QList<NetObject *> linked = obj->linkedObjects();
    for (NetObject *o : linked) {
        if (auto *route = qobject_cast<Route *>(o))
            routes.append(route);
    }
    return routes;
}

// Distance along line of the point's projection (from the first point).
double distanceAlong(const GeoPolyline &line, const QPointF &p)
{
    double distance = qQNaN();
    line.pointOn(p, &distance, true, nullptr, nullptr);
    return distance;
}

// An object on a lane with its position before the edge was cut.
template <class T> struct Placed
{
    QPointer<T> obj;
    QPointF pos;
};

// A lane of the edge as it was before the cut: its centre line from the cut
// to the far end, and the stops and detectors on it with their positions.
struct LaneBefore
{
    GeoPolyline tail;
    QList<Placed<PtStop>> stops;
    QList<Placed<Detector>> detectors;
};

// A zone link and its point on the edge before the cut.
struct ZoneLink
{
    QPointer<Taz> zone;
    Edge *edge;
    QPointF point;
};

// The composite detectors of a detector group leave the old edge for the new
// one and are worked out again.
void moveComposites(DetectorGroup *group, Edge *from, Edge *to)
{
    const QList<NetObject *> linked = group->linkedObjects();
    for (NetObject *obj : linked) {
        CompositeDetector *composite = CompositeAccess::cast(obj);
        if (!composite)
            continue;
        obj->unlinkObject(from);
        from->unlinkObject(obj);
        obj->linkObject(to);
        to->linkObject(obj);
        CompositeAccess::markRecalculate(composite, nullptr);
    }
}

// The walking areas at the far junction that joined the old lane's line
// there join the new lane's line, which now stands at that junction; the
// old line stays with the first part, at the new node.
void moveWalkingAreaItems(Stopline *from, Stopline *to)
{
    const QList<WalkingArea *> areas = from->walkingAreas();
    for (WalkingArea *area : areas)
        area->replaceStopline(from, to);
}

// Cuts e1 at node (d metres from its start; measured from the node's
// position when NaN). The part behind the node becomes the returned edge,
// with copies of the lanes and what lies on that part.
Edge *splitEdgeAt(Network *network, Edge *e1, Node *node, double d)
{
    Node *far = e1->end();
    const GeoPolyline s = e1->skeleton();
    const QPointF p = node->pos();
    if (qIsNaN(d))
        d = distanceAlong(s, p);

    // Everything is measured on the edge as it is before anything moves: a
    // manual skeleton is cut below, and the lanes shrink with it.
    const QPointF farPos = far ? far->pos() : (s.isEmpty() ? p : s.constLast());
    QList<LaneBefore> before;
    const QList<Lane *> oldLanes = e1->lanes();
    for (Lane *a : oldLanes) {
        LaneBefore state;
        state.tail = a->fullSkeleton().part(p, farPos, true);
        const QList<PtStop *> stops = a->findChildren<PtStop *>();
        for (PtStop *stop : stops)
            state.stops.append({stop, stop->pos()});
        const QList<Detector *> detectors = a->findChildren<Detector *>();
        for (Detector *detector : detectors)
            state.detectors.append({detector, detector->pos()});
        before.append(state);
    }

    auto *e2 = new Edge(network);
    e2->setStart(node);
    e2->setEnd(far);
    network->addItem(e2, 0);

    if (!e1->autoSkeleton()) {
        e2->setSkeleton(s.part(d, std::numeric_limits<double>::infinity(), true));
        e1->setSkeleton(s.part(0, d, true));
    }
    if (e1->allowSkeletonEndpointsOffset())
        e1->setAllowSkeletonEndpointsOffset(false);
    e2->setLanesOffset(e1->lanesOffset());

    // Zone links behind the cut go to the new edge with their flow parts;
    // the other links of the zone keep theirs.
    QList<ZoneLink> zoneLinks;
    const QList<NetObject *> linked = e1->linkedObjects();
    for (NetObject *obj : linked) {
        auto *zone = qobject_cast<Taz *>(obj);
        const Taz::EdgeData *record = zone ? zone->edgesData().value(e1) : nullptr;
        if (!record)
            continue;
        const double linkDist = record->linkDist;
        QPointF q;
        s.lineAtDistance(linkDist, true, &q);
        if (linkDist > d) {
            const bool source = record->source;
            const int flowPart = record->flowPart;
            QList<QPair<Edge *, int>> parts;
            for (auto it = zone->edgesData().constBegin(); it != zone->edgesData().constEnd();
                 ++it) {
                if (it.key() != e1)
                    parts.append(qMakePair(it.key(), it.value()->flowPart));
            }
            zone->addEdge(e2, linkDist, source);
            zone->setFlowPart(e2, flowPart);
            zoneLinks.append({zone, e2, q});
            zone->removeEdge(e1);
            for (const auto &part : qAsConst(parts))
                zone->setFlowPart(part.first, part.second);
        } else {
            zoneLinks.append({zone, e1, q});
        }
    }

    for (int i = 0; i < oldLanes.size(); ++i) {
        Lane *a = oldLanes.at(i);
        const LaneBefore &state = before.at(i);
        auto *b = new Lane(e2);
        b->setWidth(a->width());

        if (a->endNode() == far && a->hasStopline(nullptr)) {
            Stopline *from = a->stopline();
            Stopline *to = b->stopline();
            if (!from->autoDistance())
                to->setDistance(from->distance());
            const QList<Connection *> connections = from->connections();
            for (Connection *connection : connections) {
                if (connection->from() == from)
                    connection->setFrom(to);
            }
            moveWalkingAreaItems(from, to);
        }
        // A lane starts at the far end only on an edge that returns to its
        // start node; the new lane starts at the new node, so its start line
        // takes nothing over then.
        if (a->startNode() == far && b->startNode() == far && a->hasStartline(nullptr)) {
            Stopline *from = a->startline();
            Stopline *to = b->startline();
            if (!from->autoDistance())
                to->setDistance(from->distance());
            const QList<Connection *> connections = from->connections();
            for (Connection *connection : connections) {
                if (connection->to() == from)
                    connection->setTo(to);
            }
            moveWalkingAreaItems(from, to);
        }

        for (const Placed<PtStop> &placed : state.stops) {
            if (!placed.obj || !(distanceAlong(s, placed.pos) > d))
                continue;
            placed.obj->setLane(b);
            placed.obj->setDistance(distanceAlong(state.tail, placed.pos));
        }

        b->setAllowed(a->allowed());
        b->setMaxSpeed(a->maxSpeed());

        const QList<CrossWalk *> crosswalks = a->crosswalks();
        for (CrossWalk *crosswalk : crosswalks) {
            if (!far || crosswalk->junction() != far)
                continue;
            if (crosswalk->lane1() == a)
                crosswalk->setLane1(b);
            else if (crosswalk->lane2() == a)
                crosswalk->setLane2(b);
        }

        for (const Placed<Detector> &placed : state.detectors) {
            Detector *detector = placed.obj;
            if (!detector || !(distanceAlong(s, placed.pos) > d))
                continue;
            detector->setParent(b);
            if (DetectorGroup *group = detector->group()) {
                if (group->parent() != e2) {
                    group->setParent(e2);
                    moveComposites(group, e1, e2);
                }
            }
            detector->setDistance(distanceAlong(state.tail, placed.pos));
            // Its place now comes from the new lane.
            detector->setChanged(nullptr, Detector::dfOwnGeometry);
        }

        e2->insertLane(i, b);
        network->addItem(b, 0);
    }

    e1->setEnd(node);
    e1->setAllowSkeletonEndpointsOffset(false);

    const QList<Edge *> atNode = node->edges();
    for (int i = atNode.size() - 1; i >= 0; --i) {
        const QList<Lane *> lanes = atNode.at(i)->lanes();
        for (int j = lanes.size() - 1; j >= 0; --j) {
            Lane *lane = lanes.at(j);
            if (lane->startNode() == node)
                lane->startline()->setDistance(lineDistanceAtNewNode);
            if (lane->endNode() == node)
                lane->stopline()->setDistance(lineDistanceAtNewNode);
        }
    }

    for (const ZoneLink &link : qAsConst(zoneLinks)) {
        if (!link.zone)
            continue;
        if (Taz::EdgeData *record = link.zone->edgesData().value(link.edge))
            record->linkDist = distanceAlong(link.edge->skeleton(), link.point);
    }
    return e2;
}

} // namespace

Node *Network::insertNode(Edge *edge, double distance)
{
    Q_D(Network);
    d->errorString.clear();
    const double length = edge ? edge->length() : 0;
    if (!edge || !(distance >= 0 && distance < length)) {
        d->errorString =
            tr("Distance for insertion must be in [0;%1)").arg(QString::number(length, 'g', 6));
        return nullptr;
    }

    QPointF p;
    edge->skeleton().lineAtDistance(distance, true, &p);
    auto *node = new Node(p, this);
    node->setType(Node::Junction);
    addItem(node, 0);

    Edge *e2 = splitEdgeAt(this, edge, node, distance);
    node->makeConnections();

    const QList<Route *> routes = linkedRoutes(edge);
    for (Route *route : routes) {
        const QList<Edge *> &control = route->controlEdges();
        if (!control.isEmpty() && control.constLast() == edge)
            route->addControlEdge(e2);
        else
            route->setChanged(nullptr, Route::dfRecalculate);
    }
    if (EdgeGroup *group = edge->group())
        group->addEdge(e2);
    node->setChanged(nullptr, Node::dfEdges);
    return node;
}

Node *Network::insertNode(EdgeGroup *group, double distance)
{
    Q_D(Network);
    d->errorString.clear();
    const double length = group ? group->length() : 0;
    if (!group || !(distance >= 0 && distance < length)) {
        d->errorString =
            tr("Distance for insertion must be in [0;%1)").arg(QString::number(length, 'g', 6));
        return nullptr;
    }

    const GeoPolyline s = group->skeleton();
    QPointF p;
    s.lineAtDistance(distance, true, &p);
    auto *node = new Node(p, this);
    addItem(node, 0);
    node->setType(Node::Junction);

    auto *g2 = new EdgeGroup(this);
    addItem(g2, 0);
    g2->setStart(node);
    g2->setEnd(group->end());
    // The second part keeps the median of the road.
    g2->setSplitLaneWidth(group->splitLaneWidth());

    QList<Edge *> keep;
    QList<Edge *> move;
    // Routes that ended on a split edge and the edge they now end on, in
    // the order the routes were met.
    QList<QPair<Route *, Edge *>> lastEdges;
    auto appendOnce = [](QList<Edge *> &list, Edge *edge) {
        if (!list.contains(edge))
            list.append(edge);
    };

    const QList<Edge *> forward = group->forwardEdges();
    const QList<Edge *> reverse = group->reverseEdges();
    for (const QList<Edge *> *list : {&forward, &reverse}) {
        const bool isForward = list == &forward;
        bool splitDone = false;
        for (Edge *edge : *list) {
            if (!splitDone) {
                bool onSegment = false;
                edge->skeleton().pointOn(p, nullptr, isForward, nullptr, &onSegment);
                if (onSegment) {
                    group->removeEdge(edge);
                    Edge *e2 = splitEdgeAt(this, edge, node, qQNaN());
                    appendOnce(isForward ? keep : move, edge);
                    appendOnce(isForward ? move : keep, e2);
                    const QList<Route *> routes = linkedRoutes(edge);
                    for (Route *route : routes) {
                        route->setChanged(nullptr, Route::dfRecalculate);
                        const QList<Edge *> &control = route->controlEdges();
                        if (control.isEmpty() || control.constLast() != edge)
                            continue;
                        bool replaced = false;
                        for (auto &entry : lastEdges) {
                            if (entry.first == route) {
                                entry.second = e2;
                                replaced = true;
                            }
                        }
                        if (!replaced)
                            lastEdges.append(qMakePair(route, e2));
                    }
                    splitDone = true;
                    continue;
                }
            }
            Node *end = edge->end();
            if (end && distance < distanceAlong(s, end->pos())) {
                group->removeEdge(edge);
                appendOnce(move, edge);
            }
        }
    }

    group->setEnd(node);
    if (!group->autoSkeleton()) {
        g2->setSkeleton(s.part(distance, std::numeric_limits<double>::infinity(), true));
        group->setSkeleton(s.part(0, distance, true));
    }
    for (Edge *edge : qAsConst(keep))
        group->addEdge(edge);
    for (Edge *edge : qAsConst(move))
        g2->addEdge(edge);

    node->makeConnections();

    for (const auto &entry : qAsConst(lastEdges))
        entry.first->addControlEdge(entry.second);
    const QList<Edge *> kept = group->edges();
    for (Edge *edge : kept) {
        const QList<Route *> routes = linkedRoutes(edge);
        for (Route *route : routes) {
            bool inTable = false;
            for (const auto &entry : qAsConst(lastEdges))
                inTable = inTable || entry.first == route;
            if (!inTable)
                route->setChanged(nullptr, Route::dfRecalculate);
        }
    }
    node->setChanged(nullptr, Node::dfEdges);
    return node;
}

} // namespace Kavrela
