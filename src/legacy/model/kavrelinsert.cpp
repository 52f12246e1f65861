// Splitting a legacy edge with a new junction node.
#include "kavrel.h"
#include "geometrypass_p.h"
#include "kavrel_p.h"

#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/control/ptstop.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/road/road_p.h"
#include "legacy/control/route.h"
#include "legacy/road/walkingarea.h"

#include <QHash>

namespace {

// Distance of p along the polyline from its first point (forward) or from
// its last point.
double along(const GeoPolyline &line, const QPointF &p, bool forward = true)
{
    double distance = 0;
    line.pointOn(p, &distance, forward);
    return distance;
}

// Cuts full at the segment where cut lies (index of its first point):
// full keeps the points up to that segment followed by cut, the result is
// cut, the points beyond it and full's last point.
GeoPolyline cutOff(GeoPolyline *full, int index, const QPointF &cut, const QPointF &last)
{
    const GeoPolyline source = *full;
    GeoPolyline tail(QVector<QPointF>{last}, source.isFlat());
    for (int j = source.size() - 1; j >= index + 1; --j) {
        full->remove(j);
        if (source.at(j) != tail.constFirst())
            tail.prepend(source.at(j));
    }
    tail.prepend(cut);
    if (index >= 0)
        full->append(cut);
    return tail;
}

// Split distances are written with three decimals: below this a split is
// written at the lane's end.
constexpr double splitAtEnd = 0.0005;

// A split other than split 0 that now lies at the lane's end (its distance
// is written as 0) gives split 0 its classes and speed and goes: a document
// keeps one split at a distance, the one read last.
void mergeSplitsAtEnd(Lane *lane)
{
    Split *first = lane->split(0);
    const QList<Split *> splits = lane->splits();
    for (Split *split : splits) {
        if (split == first || !(split->distance() < splitAtEnd))
            continue;
        first->setAllowed(split->allowed());
        first->setMaxSpeed(split->maxSpeed());
        delete split;
    }
}

// Splits that now lie at one distance as the document writes it (splits
// beyond the lane's start all come to lie at its start): a document keeps
// the one read last, the one further up the lane, which is the one whose
// section reaches onto the lane; those before it go.
void mergeSplitsAtOneDistance(Lane *lane)
{
    const QList<Split *> splits = lane->splits();
    for (int n = 1; n + 1 < splits.size(); ++n) {
        const double here = splits.at(n)->distance();
        const double next = splits.at(n + 1)->distance();
        if (QString::number(here, 'f', 3) == QString::number(next, 'f', 3))
            delete splits.at(n);
    }
}

} // namespace

Node *Kavrel::insertNode(Edge *edge, double d)
{
    this->d->errorString.clear();
    if (!edge) {
        this->d->errorString = tr("Edge must not be NULL");
        return nullptr;
    }
    Node *oldEnd = edge->end();
    Node *start = edge->start();
    if (!start || !oldEnd) {
        this->d->errorString = tr("Edge %1 must have a start and an end node").arg(edge->printableName());
        return nullptr;
    }
    // Brings the edge (and every stale object) up to date first.
    const double length = edge->length();
    if (!(d >= 0 && d < length)) {
        this->d->errorString = tr("Distance for insertion must be in [0;%1)").arg(length);
        return nullptr;
    }

    // Where the lanes' splits, stops and detectors lie now: the lane changes
    // below would make their getters recompute them half-way, from a lane
    // that is already cut and lengths that are not yet.
    QHash<NetObject *, QPointF> placed;
    for (int k = 0; k < edge->lanesCount(); ++k) {
        Lane *lane = edge->lane(k);
        const QList<Split *> splits = lane->splits();
        for (Split *split : splits)
            placed.insert(split, split->pos());
        for (PtStop *stop : lane->findChildren<PtStop *>())
            placed.insert(stop, stop->pos());
        for (Detector *detector : lane->findChildren<Detector *>())
            placed.insert(detector, detector->pos());
    }

    EdgePrivate *e = edge->d;
    const GeoPolyline s = e->skeleton;
    QPointF cut;
    const QLineF segment = s.lineAtDistance(d, true, &cut);
    const int i = s.points().indexOf(segment.p1());
    // The new node and the cut points stand where the document puts them:
    // read back (an undo or redo), they give the same geometry.
    cut = documentPoint(cut);

    auto *node = new Node(this);
    node->setPos(cut);
    node->setType(Node::Junction);
    addItem(node, 0);

    auto *edge2 = new Edge(this);
    edge2->setStart(node);
    edge2->setEnd(oldEnd);
    addItem(edge2, 0);

    if (!e->autoSkeleton) {
        const GeoPolyline t = cutOff(&e->skeleton, i, cut, oldEnd->pos());
        edge2->setSkeleton(t, true);
    } else {
        edge2->d->skeleton = GeoPolyline(QVector<QPointF>{cut, oldEnd->pos()}, s.isFlat());
    }
    edge2->d->dirty = 0;
    // Written directly: the route skeletons of both are due again.
    markPending(edge);
    markPending(edge2);

    for (int k = 0; k < edge->lanesCount(); ++k) {
        Lane *lane = edge->lane(k);
        LanePrivate *l = lane->d;
        const GeoPolyline f = l->fullSkeleton;
        const bool forward = l->forward;

        auto *lane2 = new Lane(edge2);
        lane2->setFroward(forward);
        lane2->setWidth(l->width);
        lane2->setOffset(l->offset);
        LanePrivate *l2 = lane2->d;

        if (!l->autoSkeleton) {
            QPointF q;
            const QLineF laneSegment = f.lineAtDistance(along(f, cut), true, &q);
            q = documentPoint(q);
            cut = q;
            const int i2 = f.points().indexOf(laneSegment.p1());
            l2->fullSkeleton = cutOff(&l->fullSkeleton, i2, q, f.isEmpty() ? q : f.constLast());
            l2->autoSkeleton = false;
            if (!forward)
                std::swap(l->fullSkeleton, l2->fullSkeleton);
        } else if (forward) {
            l2->fullSkeleton = f.part(cut, oldEnd->pos(), true);
            l->fullSkeleton = f.part(start->pos(), cut, true);
        } else {
            l2->fullSkeleton = f.part(oldEnd->pos(), cut, true);
            l->fullSkeleton = f.part(cut, start->pos(), true);
        }
        l->dirty = 0;
        l2->dirty = 0;
        markPending(edge);

        // The new lane takes over the lane's end at the old end node: the
        // stop line of a forward lane, the start line of a backward one. On
        // a loop edge the lane's other end lies at that node too; it stays
        // with the first part.
        if (forward && lane->endNode() == oldEnd && lane->hasStopline(nullptr)) {
            Stopline *line = lane->stopline();
            if (!line->autoDistance())
                lane2->stopline()->setDistance(line->distance());
            const QList<Connection *> connections = line->connections();
            for (Connection *connection : connections)
                connection->setFrom(lane2->stopline());
        }
        if (!forward && lane->startNode() == oldEnd && lane->hasStartline(nullptr)) {
            Stopline *line = lane->startline();
            if (!line->autoDistance())
                lane2->startline()->setDistance(line->distance());
            const QList<Connection *> connections = line->connections();
            for (Connection *connection : connections)
                connection->setTo(lane2->startline());
        }

        QList<Split *> moved;
        for (int n = 1; n < lane->splitCount(); ++n) {
            Split *split = lane->split(n);
            if (!(along(s, placed.value(split)) > d))
                continue;
            // A split of a backward lane at the cut stays: it is the last one
            // of the lane, whose classes and speed the new lane's split 0
            // takes; on the new lane it would lie on that split.
            if (!forward && !(along(l2->fullSkeleton, placed.value(split), false) >= splitAtEnd))
                continue;
            moved.append(split);
        }
        QList<PtStop *> stops;
        for (PtStop *stop : lane->findChildren<PtStop *>()) {
            if (along(s, placed.value(stop)) > d)
                stops.append(stop);
        }
        for (Split *split : qAsConst(moved)) {
            if (!forward)
                split->setDistance(along(l2->fullSkeleton, placed.value(split), false));
            lane->removeSplit(split);
            lane2->addSplit(split);
        }
        for (PtStop *stop : qAsConst(stops)) {
            const QPointF at = placed.value(stop);
            stop->setLane(lane2);
            if (!forward)
                stop->setDistance(along(l2->fullSkeleton, at, false));
        }
        Split *first2 = lane2->split(0);
        Split *source = forward ? lane->split(0) : lane->lastSplit();
        // A lane without sections leaves the new lane its default one.
        if (first2 && source) {
            first2->setAllowed(source->allowed());
            first2->setMaxSpeed(source->maxSpeed());
        }
        if (forward && !moved.isEmpty()) {
            lane->split(0)->setAllowed(moved.constLast()->allowed());
            lane->split(0)->setMaxSpeed(moved.constLast()->maxSpeed());
        }

        const QList<CrossWalk *> walks = lane->crosswalks();
        for (CrossWalk *walk : walks) {
            if (walk->junction() != oldEnd)
                continue;
            // Each side that lay on the lane (both may).
            if (walk->lane1() == lane)
                walk->setLane1(lane2);
            if (walk->lane2() == lane)
                walk->setLane2(lane2);
            // The walking-area items at this crosswalk's end follow it: an
            // item names the lane of the crosswalk's end it stands at.
            const QList<WalkingArea *> areas = walk->walkingAreas();
            for (WalkingArea *area : areas)
                area->replaceLane(lane, lane2, walk);
        }

        const QList<Detector *> detectors = lane->findChildren<Detector *>();
        for (Detector *detector : detectors) {
            const QPointF at = placed.value(detector);
            if (along(s, at) > d) {
                detector->setParent(lane2);
                if (DetectorGroup *group = detector->group())
                    group->setParent(edge2);
                detector->setDistance(along(l2->fullSkeleton, at));
            } else if (!forward) {
                detector->setDistance(detector->distance() - length + d);
            }
        }

        for (int n = 1; n < lane->splitCount(); ++n) {
            Split *split = lane->split(n);
            split->setDistance(along(l->fullSkeleton, placed.value(split), false));
        }
        mergeSplitsAtOneDistance(lane);
        mergeSplitsAtOneDistance(lane2);
        mergeSplitsAtEnd(lane);
        mergeSplitsAtEnd(lane2);

        edge2->insertLane(k, lane2);
        l->dirty = 0;
        l2->dirty = 0;
        lane->setDirty(Lane::dfAll);
        lane2->setDirty(Lane::dfAll);
        addItem(lane2, 0);
    }

    // A detector group follows its detectors to the new edge; those it leaves
    // on the first edge form a group of their own there, with the same
    // classes, since a group lists only detectors of its own edge.
    const QList<DetectorGroup *> movedGroups =
        edge2->findChildren<DetectorGroup *>(QString(), Qt::FindDirectChildrenOnly);
    for (DetectorGroup *group : movedGroups) {
        QList<Detector *> behind;
        const QList<Detector *> members = group->detectors();
        for (Detector *detector : members) {
            if (detector->parent() && detector->parent()->parent() == edge)
                behind.append(detector);
        }
        if (behind.isEmpty())
            continue;
        auto *rest = new DetectorGroup(edge);
        rest->setObjectName(group->objectName());
        rest->setAllowed(group->allowed());
        for (Detector *detector : qAsConst(behind))
            rest->addDetector(detector);
        addItem(rest, 0);
    }

    const QList<Route *> routes = findChildren<Route *>();
    for (Route *route : routes) {
        for (int n = 0; n < route->edgeCount(); ++n) {
            if (route->edge(n) != edge)
                continue;
            Node *exit = nullptr;
            if (n + 1 < route->edgeCount()) {
                Edge *following = route->edge(n + 1);
                Node *entered = route->isForward(n + 1) ? following->start() : following->end();
                exit = entered == start ? start : oldEnd;
            } else {
                exit = route->endNode(n);
            }
            if (exit == node || exit == oldEnd)
                route->insertEdge(n + 1, edge2, exit == oldEnd);
            else
                route->insertEdge(n, edge2, false);
            ++n;
        }
    }

    // A loop edge still starts at its old end node, which keeps it listed.
    if (oldEnd != start)
        oldEnd->removeEdge(edge);
    e->end = node;
    node->addEdge(edge);

    const QList<Edge *> nodeEdges = node->edges();
    for (int n = nodeEdges.size() - 1; n >= 0; --n) {
        const QList<Lane *> lanes = nodeEdges.at(n)->lanes();
        for (int k = lanes.size() - 1; k >= 0; --k) {
            Lane *lane = lanes.at(k);
            if (lane->startNode() == node && lane->hasStartline(nullptr))
                lane->startline()->setDistance(3.0);
            if (lane->endNode() == node && lane->hasStopline(nullptr))
                lane->stopline()->setDistance(3.0);
        }
    }

    node->makeConnections();
    edge->setDirty(Edge::dfAll);
    edge2->setDirty(Edge::dfAll);
    node->setDirty(Node::dfAll);
    return node;
}
