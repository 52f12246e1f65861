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

bool hasEndAngle(const SUMOEdge *edge)
{
    return edge && edge->shape().count() >= 2;
}

double endAngle(const SUMOEdge *edge)
{
    return edge->shape().lastLine().angle();
}

QString laneIds(const QList<QSharedPointer<SUMOLane>> &lanes)
{
    QStringList ids;
    for (const QSharedPointer<SUMOLane> &lane : lanes)
        ids << lane->id();
    return ids.join(QLatin1Char(' '));
}

void appendLane(QList<QSharedPointer<SUMOLane>> &list, const QSharedPointer<SUMOLane> &lane)
{
    if (lane && !list.contains(lane))
        list.append(lane);
}

} // namespace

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
    QList<SUMOConnection *> remaining = d->connections;
    QList<QSharedPointer<SUMOLane>> internal = d->internalLanes;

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
    std::stable_sort(edges.begin(), withAngle, compareEdgesByEndAngle);

    d->incomingLanes.clear();
    for (const QList<SUMOEdge *> *list : {&edges, &walkingAreas}) {
        for (SUMOEdge *edge : *list)
            addIncomingLanes(edge);
    }

    QList<SUMOConnection *> sorted;
    QList<QSharedPointer<SUMOLane>> sortedInternal;
    for (SUMOEdge *edge : qAsConst(edges)) {
        const QList<QSharedPointer<SUMOLane>> lanes = edge->lanes();
        for (const QSharedPointer<SUMOLane> &lane : lanes) {
            const QList<SUMOConnection *> links = byFromLane.value(lane.data());
            for (auto it = links.crbegin(); it != links.crend(); ++it) {
                SUMOConnection *connection = *it;
                if (!remaining.removeOne(connection))
                    continue;
                sorted.append(connection);
                const QSharedPointer<SUMOLane> via = connection->via();
                if (!via)
                    continue;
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
            sorted.append(d->connectionsByToLane.value(lane, remaining.constFirst()));
        }
    }

    d->connections = sorted;
    d->internalLanes = sortedInternal;
    for (int i = 0; i < sorted.size(); ++i)
        sorted.at(i)->setTlIndex(i);
}

QString SUMOJunction::writtenType() const
{
    // SUMO builds the right-of-way logic of a priority or signalised junction
    // from its requests, one per link, and refuses such a junction without
    // any; one that no link passes is written as a dead end, as SUMO's own
    // converter does.
    if (d->requests.isEmpty()
        && (d->type == QLatin1String("priority") || d->type == QLatin1String("traffic_light")))
        return QStringLiteral("dead_end");
    return d->type;
}

void SUMOJunction::save(QXmlStreamWriter &writer)
{
    writer.writeStartElement(QStringLiteral("junction"));
    writer.writeAttribute(QStringLiteral("id"), d->id);
    writer.writeAttribute(QStringLiteral("type"), writtenType());
    saveXY(writer, d->pos);
    if (!d->incomingLanes.isEmpty())
        writer.writeAttribute(QStringLiteral("incLanes"), laneIds(d->incomingLanes));
    if (!d->internalLanes.isEmpty())
        writer.writeAttribute(QStringLiteral("intLanes"), laneIds(d->internalLanes));
    if (!d->shape.isEmpty())
        saveShape(writer, d->shape);
    for (int i = 0; i < d->requests.size(); ++i) {
        const SUMOJunctionPrivate::Request &request = d->requests.at(i);
        writer.writeStartElement(QStringLiteral("request"));
        writer.writeAttribute(QStringLiteral("index"), QString::number(i));
        writer.writeAttribute(QStringLiteral("response"), request.response);
        writer.writeAttribute(QStringLiteral("foes"), request.foes);
        writer.writeAttribute(QStringLiteral("cont"), request.cont);
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

void SUMOJunction::saveTlLogic(QXmlStreamWriter &writer)
{
    // A phase needs one state letter per link: a junction without links
    // gets no program.
    if (d->type != QLatin1String("traffic_light") || d->requests.isEmpty())
        return;
    writer.writeStartElement(QStringLiteral("tlLogic"));
    writer.writeAttribute(QStringLiteral("id"), d->id);
    writer.writeAttribute(QStringLiteral("type"), QStringLiteral("static"));
    writer.writeAttribute(QStringLiteral("programID"), QStringLiteral("0"));
    writer.writeAttribute(QStringLiteral("offset"), QStringLiteral("0"));
    writer.writeStartElement(QStringLiteral("phase"));
    writer.writeAttribute(QStringLiteral("duration"), QStringLiteral("1"));
    writer.writeAttribute(QStringLiteral("state"), QString(d->requests.size(), QLatin1Char('O')));
    writer.writeEndElement();
    writer.writeEndElement();
}

SUMOJunction::SUMOJunction(Node *node) : d(new SUMOJunctionPrivate)
{
    if (node)
        d->fill(node);
}

} // namespace Kavrela
