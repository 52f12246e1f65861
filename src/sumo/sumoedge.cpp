#include "sumoedge.h"
#include "sumoitems_p.h"
#include "sumolane.h"

#include "road/edge.h"
#include "road/lane.h"
#include "road/node.h"

#include <QXmlStreamWriter>

namespace Kavrela {

SUMOEdge::SUMOEdge() : d(new SUMOEdgePrivate) {}

SUMOEdge::SUMOEdge(Edge *edge) : d(new SUMOEdgePrivate)
{
    if (edge) {
        d->fill(this, edge, [](Lane *lane, SUMOEdge *owner, int index) {
            return QSharedPointer<SUMOLane>(new SUMOLane(lane, owner, index));
        });
    }
}

SUMOEdge::SUMOEdge(const QString &id) : d(new SUMOEdgePrivate)
{
    d->id = id;
    d->function = QStringLiteral("internal");
}

SUMOEdge::SUMOEdge(const QString &id, const QString &crossingEdges, double width, double speed,
                   SUMOJunction *junction, const GeoPolyline &shape)
    : d(new SUMOEdgePrivate)
{
    d->id = id;
    d->function = QStringLiteral("crossing");
    // ":<junction>_c<n>": the junction id runs from the second character to
    // the first underscore.
    const int underscore = id.indexOf(QLatin1Char('_'));
    d->from = id.mid(1, underscore < 0 ? -1 : underscore - 1);
    d->crossingEdges = crossingEdges;
    d->junction = junction;
    d->lanes.append(QSharedPointer<SUMOLane>(
        new SUMOLane(this, speed, width, shape, sumoVcPedestrian, 0, false)));
}

SUMOEdge::SUMOEdge(const QString &id, double width, double speed, const GeoPolyline &shape,
                   bool stroke)
    : d(new SUMOEdgePrivate)
{
    d->id = id;
    d->function = QStringLiteral("walkingarea");
    const GeoPolyline outline = stroke ? GeoPolyline(shape.stroke(width)) : shape;
    d->lanes.append(QSharedPointer<SUMOLane>(
        new SUMOLane(this, speed, width, outline, sumoVcPedestrian, 0, false)));
}

SUMOEdge::~SUMOEdge()
{
    delete d;
}

QString SUMOEdge::id() const
{
    return d->id;
}

void SUMOEdge::setId(const QString &id)
{
    d->id = id;
}

QString SUMOEdge::from() const
{
    return d->from;
}

QString SUMOEdge::to() const
{
    return d->to;
}

QString SUMOEdge::function() const
{
    return d->function;
}

QString SUMOEdge::crossingEdges() const
{
    return d->crossingEdges;
}

SUMOJunction *SUMOEdge::junction() const
{
    return d->junction;
}

GeoPolyline SUMOEdge::shape() const
{
    return d->shape;
}

bool SUMOEdge::isDeadEnd() const
{
    return d->deadEnd;
}

bool SUMOEdge::isCrossing() const
{
    return !d->crossingEdges.isEmpty();
}

bool SUMOEdge::isWalkingArea() const
{
    return d->function == QLatin1String("walkingarea");
}

QList<QSharedPointer<SUMOLane>> SUMOEdge::lanes() const
{
    return d->lanes;
}

QSharedPointer<SUMOLane> SUMOEdge::firstLane() const
{
    return d->lanes.value(0);
}

int SUMOEdge::laneIndex(const QSharedPointer<SUMOLane> &lane) const
{
    for (int i = 0; i < d->lanes.size(); ++i) {
        if (d->lanes.at(i) == lane)
            return i;
    }
    return -1;
}

QSharedPointer<SUMOLane> SUMOEdge::addLane(double speed, double width, const GeoPolyline &shape,
                                           int allowed, bool giveWay)
{
    QSharedPointer<SUMOLane> lane(
        new SUMOLane(this, speed, width, shape, allowed, d->lanes.size(), giveWay));
    d->lanes.append(lane);
    return lane;
}

void SUMOEdge::removeLane(int index)
{
    if (index >= 0 && index < d->lanes.size())
        d->lanes.removeAt(index);
    for (int i = 0; i < d->lanes.size(); ++i)
        d->lanes.at(i)->updateIndex(i);
}

void SUMOEdge::setConflict(SUMOEdge *edge)
{
    if (!d->conflicts.contains(edge))
        d->conflicts.append(edge);
}

bool SUMOEdge::hasConflict(SUMOEdge *edge) const
{
    return d->conflicts.contains(edge);
}

void SUMOEdge::save(QXmlStreamWriter &writer)
{
    writer.writeStartElement(QStringLiteral("edge"));
    writer.writeAttribute(QStringLiteral("id"), d->id);
    if (!d->from.isEmpty() && d->crossingEdges.isEmpty())
        writer.writeAttribute(QStringLiteral("from"), d->from);
    if (!d->to.isEmpty())
        writer.writeAttribute(QStringLiteral("to"), d->to);
    writer.writeAttribute(QStringLiteral("priority"), QString::number(d->priority));
    if (!d->function.isEmpty())
        writer.writeAttribute(QStringLiteral("function"), d->function);
    if (!d->shape.isEmpty())
        saveShape(writer, d->shape);
    if (!d->crossingEdges.isEmpty())
        writer.writeAttribute(QStringLiteral("crossingEdges"), d->crossingEdges);
    // One length per edge: the lanes after the first take the first one's.
    for (int i = 1; i < d->lanes.size(); ++i)
        d->lanes.at(i)->setLength(d->lanes.constFirst()->length());
    for (const QSharedPointer<SUMOLane> &lane : qAsConst(d->lanes))
        lane->save(writer);
    writer.writeEndElement();
}

} // namespace Kavrela
