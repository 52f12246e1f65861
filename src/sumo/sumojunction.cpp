/*
 * Puts the links of a junction into link order and its lanes into an order that matches.
 * sortConnections() groups the links by from-lane, sorts the incoming edges by the angle at which
 * they end, then goes through edges, lanes and links to build new lists that replace the old ones.
 * It works on what the junction has already collected, so links and internal lanes must be added
 * before it runs.
 */
#include "sumojunction.h"
#include "sumoconnection.h"
#include "sumoedge.h"
#include "sumoitems_p.h"
#include "sumolane.h"

#include "road/node.h"

#include <QLineF>
#include <QStringList>
#include <QXmlStreamWriter>

#include <algorithm>

namespace Kavrela {

namespace {

// The last line of a shape, and with it the angle, exists only from two points on.
bool hasEndAngle(const SUMOEdge *edge)
{
    return edge && SUMOItemData::shape(edge).count() >= 2;
}

double endAngle(const SUMOEdge *edge)
{
    return SUMOItemData::shape(edge).lastLine().angle();
}

void appendLane(SUMOLaneVector &list, const QSharedPointer<SUMOLane> &lane)
{
    if (lane && !list.contains(lane))
        list.append(lane);
}

} // namespace

// Puts the smaller end angle first: for 10 and 100 degrees, 80 > -10 holds, so the edge at 10
// leads. An edge without an angle compares as equal to every other, which is no consistent order
// for a sort, so such edges must be set apart beforehand.
bool compareEdgesByEndAngle(SUMOEdge *a, SUMOEdge *b)
{
    if (!hasEndAngle(a) || !hasEndAngle(b))
        return false;
    return 90 - endAngle(a) > 90 - endAngle(b);
}

void SUMOJunction::addIncomingLane(QSharedPointer<SUMOLane> lane)
{
    appendLane(d->incomingLanes, lane);
}

void SUMOJunction::sortConnections()
{
    // Working copies: a link or lane is removed once it is placed, so what is left at the end has
    // not been placed yet.
    QList<SUMOConnection *> remaining = d->connections;
    SUMOLaneVector internal = d->internalLanes;

    // Incoming edges of the links (crossings left out), walking areas apart,
    // and the links of each from-lane in the order they were added.
    QList<SUMOEdge *> edges;
    QList<SUMOEdge *> walkingAreas;
    QHash<SUMOLane *, QList<SUMOConnection *>> byFromLane;
    for (SUMOConnection *connection : qAsConst(remaining)) {
        const QSharedPointer<SUMOLane> from = connection->from();
        SUMOEdge *edge = connection->fromEdge();
        if (!edge)
            continue;
        if (edge->isWalkingArea()) {
            walkingAreas.append(edge);
        } else if (!edge->isCrossing()) {
            if (!edges.contains(edge))
                edges.append(edge);
            byFromLane[from.data()].append(connection);
        }
    }

    // Edges whose end angle is unknown cannot be ordered; they follow the
    // others in the order of their first link.
    const auto withAngle = std::stable_partition(edges.begin(), edges.end(), hasEndAngle);
    // Sorts only up to withAngle, leaving the edges without an angle behind it untouched.
    std::stable_sort(edges.begin(), withAngle, compareEdgesByEndAngle);

    // Rebuilt from the sorted edges, with the lanes of walking areas after all others.
    d->incomingLanes.clear();
    for (const QList<SUMOEdge *> *list : {&edges, &walkingAreas}) {
        for (SUMOEdge *edge : *list)
            addIncomingLanes(edge);
    }

    QList<SUMOConnection *> sorted;
    SUMOLaneVector sortedInternal;
    for (SUMOEdge *edge : qAsConst(edges)) {
        for (const QSharedPointer<SUMOLane> &lane : sumoEdgeLanes(edge)) {
            const QList<SUMOConnection *> links = byFromLane.value(lane.data());
            // Links of one lane are taken in reverse: added as A, B, C, they are placed as C, B,
            // A.
            for (auto it = links.crbegin(); it != links.crend(); ++it) {
                SUMOConnection *connection = *it;
                if (!remaining.removeOne(connection))
                    continue;
                sorted.append(connection);
                const QSharedPointer<SUMOLane> via = connection->via();
                if (!via)
                    continue;
                // The junction may list either the via lane or the lane linked to it; whichever is
                // found is placed, and only once.
                if (internal.removeOne(via))
                    sortedInternal.append(via);
                else if (via->linkedLane() && internal.removeOne(via->linkedLane()))
                    sortedInternal.append(via->linkedLane());
            }
        }
    }

    // The remaining internal lanes (crossings entered from walking areas),
    // each with the link into it.
    if (!remaining.isEmpty() && remaining.constFirst()) {
        for (const QSharedPointer<SUMOLane> &lane : qAsConst(internal)) {
            sortedInternal.append(lane);
            // A lane with no link recorded into it takes the first remaining link, which the check
            // above guarantees to be non-null.
            sorted.append(d->connectionsByToLane.value(lane, remaining.constFirst()));
        }
    }

    d->connections = sorted;
    d->internalLanes = sortedInternal;
    // The index is the position in the final list, so it can be set only after both passes;
    // SUMOConnection::save() writes it as linkIndex.
    for (int i = 0; i < sorted.size(); ++i)
        sorted.at(i)->setTlIndex(i);
}

SUMOJunction::SUMOJunction(Node *node) : d(new SUMOJunctionPrivate)
{
    if (node)
        d->fill(node);
}

} // namespace Kavrela
