// Joining two dead-end road stubs into one edge between their far junctions.
#include "network.h"
#include "network_p.h"

#include "control/detector.h"
#include "control/detectorgroup.h"
#include "geometry/geopolyline.h"
#include "road/connection.h"
#include "road/crosswalk.h"
#include "road/edge.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/stopline.h"
#include "road/walkingarea.h"

#include <QVector>

#include <algorithm>
#include <utility>

namespace Kavrela {

namespace {

Node *otherNode(Edge *edge, Node *node)
{
    return edge->start() == node ? edge->end() : edge->start();
}

// Gives the crosswalks of a lane to the new lane, from the last to the
// first.
void moveCrosswalks(Lane *from, Lane *to)
{
    const QList<CrossWalk *> crosswalks = from->crosswalks();
    for (int i = crosswalks.size() - 1; i >= 0; --i) {
        CrossWalk *crosswalk = crosswalks.at(i);
        if (crosswalk->lane1() == from)
            crosswalk->setLane1(to);
        else
            crosswalk->setLane2(to);
    }
}

// The walking-area items of an old lane's line at a junction now name the
// new lane's line there, each in its place: the line of the same role when
// the new lane has one at that junction, else its other line there (a lane
// of a stub that ran the other way).
void moveWalkingAreaItems(Stopline *from, bool stopline, Lane *to, Node *junction)
{
    if (!from || !junction)
        return;
    Stopline *by = nullptr;
    if (to->hasStopline(junction) && (stopline || !to->hasStartline(junction)))
        by = to->stopline();
    else if (to->hasStartline(junction))
        by = to->startline();
    if (!by)
        return;
    const QList<WalkingArea *> areas = from->walkingAreas();
    for (WalkingArea *area : areas)
        area->replaceStopline(from, by);
}

void moveDetectors(Lane *from, Lane *to)
{
    const QList<Detector *> detectors = from->findChildren<Detector *>();
    for (Detector *detector : detectors) {
        double distance = 0;
        to->fullSkeleton().pointOn(detector->pos(), &distance, true, nullptr, nullptr);
        detector->setParent(to);
        detector->setDistance(distance);
        // Its place now comes from the new lane.
        detector->setChanged(nullptr, Detector::dfOwnGeometry);
    }
}

} // namespace

Edge *Network::joinNodes(Node *n1, Node *n2)
{
    Q_D(Network);
    d->errorString.clear();
    auto fail = [&](const QString &message) -> Edge * {
        d->errorString = tr("Unable to create connection: ") + message;
        return nullptr;
    };

    if (!n1 || !n2 || n1->type() != Node::DeadEnd || n2->type() != Node::DeadEnd)
        return fail(tr("both nodes in connection must be 'DeadEnd' type"));
    if (n1->edgesCount() != 1 || n2->edgesCount() != 1)
        return fail(tr("both nodes in connection must be included only in one edge"));
    Edge *e1 = n1->edge(0);
    Edge *e2 = n2->edge(0);
    Node *f1 = otherNode(e1, n1);
    Node *f2 = otherNode(e2, n2);
    if (!f1 || !f2 || f1->type() == Node::DeadEnd || f2->type() == Node::DeadEnd)
        return fail(tr("both edges included in nodes must end with junction"));
    if (e1->lanesCount() != e2->lanesCount())
        return fail(tr("Edges %1 and %2 must have same count of lanes")
                        .arg(e1->printableName(), e2->printableName()));
    // One stub cannot be joined with itself: its edge would go twice.
    if (n1 == n2)
        return fail(tr("both nodes in connection must be different"));
    // Two stubs of one junction would become an edge from that junction
    // back to itself.
    if (f1 == f2)
        return fail(tr("both edges included in nodes end with the same junction %1")
                        .arg(f1->printableName()));

    bool towardN1 = e1->end() == n1;
    bool awayFromN2 = e2->start() == n2;
    // The new edge runs from the first far junction to the second; a road
    // that runs the other way is joined from its other stub, so that the
    // new edge keeps the direction of travel.
    if (!towardN1 && !awayFromN2) {
        std::swap(n1, n2);
        std::swap(e1, e2);
        std::swap(f1, f2);
        towardN1 = true;
        awayFromN2 = true;
    }

    auto *edge = new Edge(this);
    edge->setStart(f1);
    edge->setEnd(f2);
    addItem(edge, 0);

    for (Edge *old : {e1, e2}) {
        const QList<DetectorGroup *> groups = old->findChildren<DetectorGroup *>();
        for (DetectorGroup *group : groups)
            group->setParent(edge);
    }

    QVector<QPointF> first = e1->skeleton().points();
    if (!towardN1)
        std::reverse(first.begin(), first.end());
    QVector<QPointF> second = e2->skeleton().points();
    if (!awayFromN2)
        std::reverse(second.begin(), second.end());
    edge->setSkeleton(GeoPolyline(first + second));

    const int count = e1->lanesCount();
    const bool sameWay = towardN1 == awayFromN2;
    auto joinLane = [&](Lane *l, int index, Edge *otherEdge, Node *otherFar) {
        Lane *m = otherEdge->lane(sameWay ? index : count - 1 - index);
        if (m && m->startNode() != otherFar)
            m = nullptr;

        auto *b = new Lane(edge);
        b->setWidth(l->width());
        edge->insertLane(0, b);
        addItem(b, 0);
        b->setChanged(nullptr, Lane::dfOwnGeometry);
        b->setMaxSpeed(l->maxSpeed());
        b->setAllowed(l->allowed());

        if (b->hasStopline(nullptr)) {
            if (l->hasStopline(nullptr)) {
                if (!l->stopline()->autoDistance())
                    b->stopline()->setDistance(l->stopline()->distance());
            } else if (m && m->hasStopline(nullptr) && !m->stopline()->autoDistance()) {
                b->stopline()->setDistance(m->stopline()->distance());
            }
        }
        if (b->hasStartline(nullptr)) {
            if (l->hasStartline(nullptr)) {
                if (!l->startline()->autoDistance())
                    b->startline()->setDistance(l->startline()->distance());
            } else if (m && m->hasStartline(nullptr) && !m->startline()->autoDistance()) {
                b->startline()->setDistance(m->startline()->distance());
            }
        }

        // Connections move only to a line at the same junction: stubs that
        // both lead away from (or both towards) their junctions put lanes
        // of opposite directions on the new edge.
        if (l->hasStopline(nullptr) && b->hasStopline(nullptr) && b->endNode() == l->endNode()) {
            Stopline *from = l->stopline();
            const QList<Connection *> connections = from->connections();
            for (Connection *connection : connections) {
                if (connection->from() != from)
                    continue;
                from->removeConnection(connection);
                connection->setFrom(b->stopline());
                b->stopline()->addConnection(connection);
            }
        }
        if (m && m->hasStartline(nullptr) && b->startNode() == m->startNode()) {
            Stopline *to = m->startline();
            const QList<Connection *> connections = to->connections();
            for (Connection *connection : connections) {
                if (connection->to() != to)
                    continue;
                to->removeConnection(connection);
                connection->setTo(b->startline());
                b->startline()->addConnection(connection);
            }
        }

        if (l->hasStopline(nullptr))
            moveWalkingAreaItems(l->stopline(), true, b, l->endNode());
        if (m && m->hasStartline(nullptr))
            moveWalkingAreaItems(m->startline(), false, b, m->startNode());

        moveCrosswalks(l, b);
        if (m) {
            moveCrosswalks(m, b);
            moveDetectors(l, b);
            moveDetectors(m, b);
        }
    };
    for (int c = 0; c < count; ++c) {
        Lane *l = e1->lane(c);
        if (l->endNode() == f1)
            joinLane(l, c, e2, f2);
    }
    for (int c = count - 1; c >= 0; --c) {
        Lane *l = e2->lane(c);
        if (l->endNode() == f2)
            joinLane(l, c, e1, f1);
    }

    f1->unlinkObject(e1);
    f2->unlinkObject(e2);
    e1->setParent(nullptr);
    e2->setParent(nullptr);
    delete e1;
    delete e2;
    delete n1;
    delete n2;
    return edge;
}

} // namespace Kavrela
