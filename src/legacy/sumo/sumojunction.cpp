#include "sumoitems_p.h"

#include "legacy/geometry/geofunctions.h"
#include "legacy/road/node.h"

#include <QHash>
#include <QLineF>
#include <QMultiHash>

#include <algorithm>

namespace {

// The direction of the edge's last segment in the plane, in degrees from
// south (270) on, counter-clockwise.
double correctedEndAngle(const SUMOEdge *edge)
{
    double angle = geoToXY(edge->shape().lastLine()).angle() - 270;
    if (angle < 0)
        angle += 360;
    else if (angle >= 360)
        angle -= 360;
    return angle;
}

} // namespace

bool compareEdgesByEndAngle(SUMOEdge *a, SUMOEdge *b)
{
    if (!a || !b || a->shape().count() < 2 || b->shape().count() < 2)
        return false;
    return 360 - correctedEndAngle(a) < 360 - correctedEndAngle(b);
}

SUMOJunction::SUMOJunction(Node *node) : d(new SUMOJunctionPrivate)
{
    d->type = QStringLiteral("dead_end");
    if (!node)
        return;
    d->id = QString::number(node->id());
    d->pos = node->pos();
    if (node->edgesCount() == 1)
        return;
    if (node->type() == Node::Junction)
        d->type = QStringLiteral("priority");
    else if (node->type() == Node::Controlled)
        d->type = QStringLiteral("traffic_light");
    else
        return;
    d->shape = node->shape();
}

void SUMOJunction::addIncomingLane(QSharedPointer<SUMOLane> lane)
{
    // Listed lanes are appended again.
    d->incomingLanes.append(lane);
}

void SUMOJunction::sortConnections()
{
    // Incoming edges in the order of their first link, the walking areas
    // the crossings start from apart; the links of each from-lane (values()
    // answers the one filed last first).
    QList<SUMOEdge *> incoming;
    QList<SUMOEdge *> walkingAreas;
    QMultiHash<SUMOLane *, SUMOConnection *> byLane;
    for (SUMOConnection *connection : qAsConst(d->connections)) {
        if (!connection)
            continue;
        const QSharedPointer<SUMOLane> from = connection->from();
        SUMOEdge *edge = from ? from->edge() : nullptr;
        if (!edge || edge->isCrossing())
            continue;
        if (edge->isWalkingArea()) {
            if (!walkingAreas.contains(edge))
                walkingAreas.append(edge);
            continue;
        }
        if (!incoming.contains(edge))
            incoming.append(edge);
        byLane.insert(from.data(), connection);
    }
    std::stable_sort(incoming.begin(), incoming.end(), compareEdgesByEndAngle);

    d->incomingLanes.clear();
    for (SUMOEdge *edge : qAsConst(incoming))
        d->incomingLanes += sumoEdgeLanes(edge);
    // SUMO finds the junction of a link through its from-lane: the walking
    // areas the crossings start from are incoming lanes too, after the
    // edges.
    for (SUMOEdge *edge : qAsConst(walkingAreas))
        addIncomingLanes(edge);

    QList<SUMOConnection *> left = d->connections;
    SUMOLaneVector internal = d->internalLanes;
    QList<SUMOConnection *> ordered;
    SUMOLaneVector orderedInternal;
    for (SUMOEdge *edge : qAsConst(incoming)) {
        for (const QSharedPointer<SUMOLane> &lane : sumoEdgeLanes(edge)) {
            const QList<SUMOConnection *> filed = byLane.values(lane.data());
            for (SUMOConnection *connection : filed) {
                if (!left.removeOne(connection))
                    continue;
                ordered.append(connection);
                const QSharedPointer<SUMOLane> via = connection->via();
                if (!via)
                    continue;
                if (internal.removeOne(via)) {
                    orderedInternal.append(via);
                } else {
                    const QSharedPointer<SUMOLane> linked = via->linkedLane();
                    if (linked && internal.removeOne(linked))
                        orderedInternal.append(linked);
                }
            }
        }
    }

    // Internal lanes no incoming link runs through (crossings entered from
    // walking areas), each with the latest link into it.
    if (!left.isEmpty() && left.constFirst()) {
        for (const QSharedPointer<SUMOLane> &lane : qAsConst(internal)) {
            orderedInternal.append(lane);
            ordered.append(d->connectionsByToLane.value(lane, left.constFirst()));
        }
    }

    d->connections = ordered;
    d->internalLanes = orderedInternal;
    for (int i = 0; i < ordered.size(); ++i)
        ordered.at(i)->setTlIndex(i);
}
