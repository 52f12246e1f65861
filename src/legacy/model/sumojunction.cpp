/*
 * Keeps one junction of a SUMO export: its type and shape, its lanes, the links between lanes, and
 * the requests. Lanes and links are appended while the model is built, and addConnection() also
 * files each link under its target lane. sortConnections() then rebuilds the lists of links,
 * incoming lanes and internal lanes in the order of the incoming edges' end angles, and renumbers
 * the links. An index given to connection() or internalLane() can therefore mean another item
 * after sorting.
 */
#include "sumoitems.h"

#include "geofunctions.h"
#include "node.h"

#include <QHash>
#include <QLineF>
#include <QMultiHash>

#include <algorithm>

namespace {

// The direction of the edge's last segment in the plane, in degrees from
// south (270) on, counter-clockwise.
double correctedEndAngle(const SUMOEdge *edge)
{
    // QLineF::angle() runs from 0 up to 360, so the difference can fall to -270 and is brought
    // back by one turn: 270 gives 0, 90 gives -180 and then 180, 0 gives -270 and then 90.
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
    // An edge without a last segment to measure is never less than another, nor is another less
    // than it.
    if (!a || !b || a->shape().count() < 2 || b->shape().count() < 2)
        return false;
    // Subtracting from 360 turns the order round, so the larger corrected angle comes first: 180
    // stays 180 and precedes 90, which becomes 270. A corrected angle of 0 becomes 360 and comes
    // last.
    return 360 - correctedEndAngle(a) < 360 - correctedEndAngle(b);
}

class SUMOJunctionPrivate
{
public:
    struct Request
    {
        QString response;
        QString foes;
        QString cont;
    };

    QString id;
    GeoShape shape;
    QString type;
    QPointF pos;
    QList<QSharedPointer<SUMOLane>> incomingLanes;
    QList<QSharedPointer<SUMOLane>> internalLanes;
    QList<Request> requests;
    QList<SUMOConnection *> connections;
    // The latest link into each lane.
    QHash<SUMOLane *, SUMOConnection *> latestInto;
};

SUMOJunction::SUMOJunction(Node *node) : d(new SUMOJunctionPrivate)
{
    // The type that stands when the constructor returns early: without a node, with a single edge,
    // or with a node that is neither Junction nor Controlled. The shape stays empty in these
    // cases.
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

SUMOJunction::SUMOJunction(const QString &id, const QPointF &pos, const GeoShape &shape)
    : d(new SUMOJunctionPrivate)
{
    d->id = id;
    d->pos = pos;
    d->shape = shape;
    // SUMO begins the ids of its internal elements with a colon.
    d->type = id.startsWith(QLatin1Char(':')) ? QStringLiteral("internal")
                                              : QStringLiteral("unregulated");
}

SUMOJunction::~SUMOJunction()
{
    delete d;
}

QString SUMOJunction::id() const { return d->id; }
QString SUMOJunction::type() const { return d->type; }
QPointF SUMOJunction::pos() const { return d->pos; }
GeoShape SUMOJunction::shape() const { return d->shape; }
QList<QSharedPointer<SUMOLane>> SUMOJunction::incomingLanes() const { return d->incomingLanes; }

void SUMOJunction::addIncomingLane(QSharedPointer<SUMOLane> lane)
{
    // Appends without a check for duplicates, unlike addIncomingLanes().
    d->incomingLanes.append(lane);
}

void SUMOJunction::addIncomingLanes(SUMOEdge *edge)
{
    if (!edge)
        return;
    const QList<QSharedPointer<SUMOLane>> lanes = edge->lanes();
    for (const QSharedPointer<SUMOLane> &lane : lanes) {
        if (!d->incomingLanes.contains(lane))
            d->incomingLanes.append(lane);
    }
}

void SUMOJunction::addInternalLane(QSharedPointer<SUMOLane> lane)
{
    if (!d->internalLanes.contains(lane))
        d->internalLanes.append(lane);
}

QSharedPointer<SUMOLane> SUMOJunction::internalLane(int index) const
{
    // An index out of range gives a null pointer.
    return d->internalLanes.value(index);
}

int SUMOJunction::internalLanesCount() const { return d->internalLanes.size(); }

SUMOConnection *SUMOJunction::addConnection(QSharedPointer<SUMOLane> from,
                                            QSharedPointer<SUMOLane> to, const QString &dir,
                                            const QString &state, int netConnectionId,
                                            QSharedPointer<SUMOLane> via)
{
    // Only a traffic_light junction hands its id to the link. The index passed on is the list's
    // size before the append, so the first link gets 0.
    const QString tl = d->type == QLatin1String("traffic_light") ? d->id : QString();
    auto *connection =
        new SUMOConnection(from, to, dir, state, via, d->connections.size(), tl, netConnectionId);
    // insert() replaces an earlier link filed under the same lane; that link still stays in
    // d->connections.
    d->latestInto.insert(to.data(), connection);
    d->connections.append(connection);
    return connection;
}

SUMOConnection *SUMOJunction::connection(int index) const
{
    return d->connections.value(index);
}

int SUMOJunction::connectionsCount() const { return d->connections.size(); }

SUMOConnection *SUMOJunction::findConnectionByViaLane(QSharedPointer<SUMOLane> lane) const
{
    // The first match wins, and a null lane matches the first link that has no via lane.
    for (SUMOConnection *connection : qAsConst(d->connections)) {
        if (connection && connection->via() == lane)
            return connection;
    }
    return nullptr;
}

void SUMOJunction::addRequest(const QString &response, const QString &foes, const QString &cont)
{
    d->requests.append({response, foes, cont});
}

int SUMOJunction::requestCount() const { return d->requests.size(); }

void SUMOJunction::sortConnections()
{
    // Incoming edges in the order of their first link; the links of each
    // from-lane (values() answers the one filed last first).
    QList<SUMOEdge *> incoming;
    QMultiHash<SUMOLane *, SUMOConnection *> byLane;
    for (SUMOConnection *connection : qAsConst(d->connections)) {
        if (!connection)
            continue;
        const QSharedPointer<SUMOLane> from = connection->from();
        SUMOEdge *edge = from ? from->edge() : nullptr;
        // Links that leave a crossing or a walking area are not filed, so they are still in the
        // left list after the main loop.
        if (!edge || edge->isCrossing() || edge->isWalkingArea())
            continue;
        if (!incoming.contains(edge))
            incoming.append(edge);
        byLane.insert(from.data(), connection);
    }
    // A stable sort, so edges of equal angle keep the order of their first links.
    std::stable_sort(incoming.begin(), incoming.end(), compareEdgesByEndAngle);

    // The lanes of these edges are listed even when no link leaves them; lanes added earlier from
    // other edges drop out.
    d->incomingLanes.clear();
    for (SUMOEdge *edge : qAsConst(incoming))
        d->incomingLanes += edge->lanes();

    // Working copies: whatever is placed is taken out, so the remainder is what no incoming edge
    // has claimed.
    QList<SUMOConnection *> left = d->connections;
    QList<QSharedPointer<SUMOLane>> internal = d->internalLanes;
    QList<SUMOConnection *> ordered;
    QList<QSharedPointer<SUMOLane>> orderedInternal;
    for (SUMOEdge *edge : qAsConst(incoming)) {
        const QList<QSharedPointer<SUMOLane>> lanes = edge->lanes();
        for (const QSharedPointer<SUMOLane> &lane : lanes) {
            // If c0 and c1 leave the edge's first lane and c2 its second, added in that order, the
            // result is c1, c0, c2.
            const QList<SUMOConnection *> filed = byLane.values(lane.data());
            for (SUMOConnection *connection : filed) {
                if (!left.removeOne(connection))
                    continue;
                ordered.append(connection);
                const QSharedPointer<SUMOLane> via = connection->via();
                if (!via)
                    continue;
                // Either the via lane itself is listed or the lane linked to it is. Taking it out
                // of the copy places it once, even when several links share it.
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
            // A lane that no link leads into gets the first leftover link. The check before the
            // loop keeps this fallback from being null, since setTlIndex() is called on each entry
            // below.
            ordered.append(d->latestInto.value(lane.data(), left.constFirst()));
        }
    }

    d->connections = ordered;
    d->internalLanes = orderedInternal;
    // The index is the link's place in the new list. The entries of d->requests keep the order
    // they were added in.
    for (int i = 0; i < ordered.size(); ++i)
        ordered.at(i)->setTlIndex(i);
}
