// Joining two dead ends: the two edges that end there become one edge between
// their far junctions.
#include "kavrel.h"
#include "geometrypass_p.h"
#include "kavrel_p.h"

#include "legacy/control/compositedetector.h"
#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/road/road_p.h"
#include "legacy/control/route.h"
#include "legacy/road/walkingarea.h"

#include <algorithm>

namespace {

Node *farNode(Edge *edge, Node *deadEnd)
{
    return edge->start() == deadEnd ? edge->end() : edge->start();
}

QVector<QPointF> pointsFrom(const GeoPolyline &line, bool inOrder)
{
    QVector<QPointF> points = line.points();
    if (!inOrder)
        std::reverse(points.begin(), points.end());
    return points;
}

// Every crosswalk of from, last first, now refers to to, with each side
// that lay on from (a crosswalk may have both on one lane): from goes with
// its edge.
void moveCrosswalks(Lane *from, Lane *to)
{
    const QList<CrossWalk *> walks = from->crosswalks();
    for (int n = walks.size() - 1; n >= 0; --n) {
        CrossWalk *walk = walks.at(n);
        if (walk->lane1() == from)
            walk->setLane1(to);
        if (walk->lane2() == from)
            walk->setLane2(to);
        from->removeCrosswalk(walk);
        to->addCrosswalk(walk);
    }
}

} // namespace

Edge *Kavrel::joinNodes(Node *d1, Node *d2)
{
    d->errorString.clear();
    const QString prefix = tr("Unable to create connection: ");
    if (!d1 || !d2 || d1->type() != Node::DeadEnd || d2->type() != Node::DeadEnd) {
        d->errorString = prefix + tr("both nodes in connection must be 'DeadEnd' type");
        return nullptr;
    }
    if (d1->edgesCount() != 1 || d2->edgesCount() != 1) {
        d->errorString = prefix + tr("both nodes in connection must be included only in one edge");
        return nullptr;
    }
    Edge *e1 = d1->edge(0);
    Edge *e2 = d2->edge(0);
    Node *far1 = farNode(e1, d1);
    Node *far2 = farNode(e2, d2);
    // An edge without its far node has no junction to end at either.
    if (!far1 || !far2 || far1->type() == Node::DeadEnd || far2->type() == Node::DeadEnd) {
        d->errorString = prefix + tr("both edges included in nodes must end with junction");
        return nullptr;
    }
    const int count = e1->lanesCount();
    if (count != e2->lanesCount()) {
        d->errorString = prefix + tr("Edges %1 and %2 must have same count of lanes")
                                      .arg(e1->printableName(), e2->printableName());
        return nullptr;
    }
    // Two arms of one junction (or one dead end given twice) would become an
    // edge from the junction back to itself, folded over its own way.
    if (far1 == far2) {
        d->errorString = prefix + tr("both edges included in nodes end with the same junction %1")
                                      .arg(far1->printableName());
        return nullptr;
    }
    const bool a = e1->start() != d1;
    const bool b = e2->start() == d2;
    const QList<WalkingArea *> areas = findChildren<WalkingArea *>();

    auto *edge = new Edge(this);
    edge->setStart(far1);
    edge->setEnd(far2);
    addItem(edge, 0);

    QList<DetectorGroup *> movedGroups;
    for (Edge *old : {e1, e2}) {
        const QList<DetectorGroup *> groups = old->findChildren<DetectorGroup *>();
        for (DetectorGroup *group : groups)
            group->setParent(edge);
        movedGroups += groups;
    }

    // Skeletons are geographic, as every edge's.
    const GeoPolyline s1 = e1->skeleton();
    const GeoPolyline s2 = e2->skeleton();
    edge->setSkeleton(GeoPolyline(pointsFrom(s1, a) + pointsFrom(s2, b), s1.isFlat()), true);

    for (int k = 0; k < 2; ++k) {
        Edge *source = k == 0 ? e1 : e2;
        Edge *other = k == 0 ? e2 : e1;
        Node *far = k == 0 ? far1 : far2;
        Node *otherFar = k == 0 ? far2 : far1;
        for (int i = 0; i < count; ++i) {
            const int j = k == 0 ? i : count - 1 - i;
            Lane *lane = source->lane(j);
            if (!lane || lane->endNode() != far)
                continue;
            Lane *partner = other->lane(a == b ? j : count - 1 - j);
            if (partner && partner->startNode() != otherFar)
                partner = nullptr;

            auto *joined = new Lane(edge);
            joined->setFroward(k == 1);
            joined->setWidth(lane->width());
            edge->insertLane(0, joined);
            addItem(joined, 0);
            joined->d->dirty = 1;
            edge->d->dirty = 1;
            markPending(edge);
            updateGeometry();

            joined->setOffset(lane->offset());
            if (lane->offset() == 0 && partner && k == 0)
                joined->setOffset(partner->offset());

            if (!lane->autoSkeleton()) {
                QVector<QPointF> full;
                if (partner)
                    full = partner->fullSkeleton().points();
                else if (!joined->fullSkeleton().isEmpty())
                    full.append(joined->fullSkeleton().constFirst());
                full += lane->fullSkeleton().points();
                joined->setFullSkeleton(GeoPolyline(full, lane->fullSkeleton().isFlat()));
            }

            const QList<Split *> splits = lane->splits();
            for (Split *split : splits) {
                if (split->distance() == 0) {
                    joined->split(0)->setMaxSpeed(split->maxSpeed());
                    joined->split(0)->setAllowed(split->allowed());
                    continue;
                }
                auto *copy = new Split(joined);
                copy->setDistance(split->distance());
                copy->setMaxSpeed(split->maxSpeed());
                copy->setAllowed(split->allowed());
                joined->addSplit(copy);
                addItem(copy, 0);
            }
            if (partner) {
                const QList<Split *> behind = partner->splits();
                for (Split *split : behind) {
                    if (split->distance() == 0
                        && (!joined->lastSplit() || joined->lastSplit()->allowed() == split->allowed()))
                        continue;
                    auto *copy = new Split(joined);
                    copy->setDistance(joined->fullLength() - partner->fullLength() + split->distance());
                    copy->setMaxSpeed(split->maxSpeed());
                    copy->setAllowed(split->allowed());
                    joined->addSplit(copy);
                    addItem(copy, 0);
                }
            }

            if (joined->hasStopline(nullptr)) {
                if (lane->hasStopline(nullptr)) {
                    if (!lane->stopline()->autoDistance())
                        joined->stopline()->setDistance(lane->stopline()->distance());
                } else if (partner && partner->hasStopline(nullptr)
                           && !partner->stopline()->autoDistance()) {
                    joined->stopline()->setDistance(partner->stopline()->distance());
                }
            }
            if (joined->hasStartline(nullptr)) {
                if (lane->hasStartline(nullptr)) {
                    if (!lane->startline()->autoDistance())
                        joined->startline()->setDistance(lane->startline()->distance());
                } else if (partner && partner->hasStartline(nullptr)
                           && !partner->startline()->autoDistance()) {
                    joined->startline()->setDistance(partner->startline()->distance());
                }
            }

            if (lane->hasStopline(nullptr) && joined->hasStopline(nullptr)) {
                const QList<Connection *> leaving = lane->stopline()->connections();
                for (Connection *connection : leaving)
                    connection->setFrom(joined->stopline());
            }
            if (partner && partner->hasStartline(nullptr) && joined->hasStartline(nullptr)) {
                const QList<Connection *> arriving = partner->startline()->connections();
                for (Connection *connection : arriving)
                    connection->setTo(joined->startline());
            }

            moveCrosswalks(lane, joined);
            if (partner)
                moveCrosswalks(partner, joined);

            // Walking areas follow the crosswalk ends and the lines that the
            // new lane takes over: the old lane's stop line at far and the
            // partner's start line at the other far node.
            for (WalkingArea *area : areas) {
                area->replaceLane(lane, joined);
                area->replaceStopline(lane->stopline(), joined->stopline());
                if (partner) {
                    area->replaceLane(partner, joined);
                    area->replaceStopline(partner->startline(), joined->startline());
                }
            }

            if (partner) {
                QList<Detector *> detectors = lane->findChildren<Detector *>();
                detectors += partner->findChildren<Detector *>();
                for (Detector *detector : qAsConst(detectors)) {
                    double distance = 0;
                    joined->fullSkeleton().pointOn(detector->pos(), &distance, true);
                    detector->setDistance(distance);
                    detector->setParent(joined);
                }
            }
        }
    }

    // The new edge's lanes came in another order than the old ones: the
    // groups keep their members in lane order, as a group read from the
    // joined edge's document has them.
    for (DetectorGroup *group : qAsConst(movedGroups))
        group->laneOrderChanged();

    far1->setDirty(Node::dfAll);
    far2->setDirty(Node::dfAll);

    // Routes drive the new edge where they drove either old one, in the
    // direction that leaves it where they left the old one; a route that
    // ran through the gap drives it once.
    const QList<Route *> routes = findChildren<Route *>();
    for (Route *route : routes) {
        if (!route->contain(e1) && !route->contain(e2))
            continue;
        for (int n = 0; n < route->edgeCount(); ++n) {
            Edge *old = route->edge(n);
            if (old != e1 && old != e2)
                continue;
            Node *exit = route->endNode(n);
            const bool forward = old == e1 ? exit != far1 : exit == far2;
            route->removeEdge(n);
            if (n > 0 && route->edge(n - 1) == edge && route->isForward(n - 1) == forward) {
                --n;
                continue;
            }
            route->insertEdge(n, edge, forward);
        }
    }
    // Composite detectors run over the new edge where they ran over the old
    // ones.
    const QList<CompositeDetector *> composites = findChildren<CompositeDetector *>();
    for (CompositeDetector *composite : composites) {
        const QList<Edge *> before = composite->edges();
        if (!before.contains(e1) && !before.contains(e2))
            continue;
        QList<Edge *> after;
        for (Edge *listed : before) {
            Edge *now = listed == e1 || listed == e2 ? edge : listed;
            if (now != edge || after.isEmpty() || after.constLast() != edge)
                after.append(now);
        }
        composite->setEdges(after);
    }

    far1->removeEdge(e1);
    far2->removeEdge(e2);
    e1->setParent(nullptr);
    e2->setParent(nullptr);
    delete e1;
    delete e2;
    delete d1;
    delete d2;
    return edge;
}
