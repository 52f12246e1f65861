#include "sumolane.h"
#include "sumoedge.h"
#include "sumoitems_p.h"

#include "road/lane.h"

#include <QStringList>
#include <QXmlStreamWriter>

namespace Kavrela {

namespace {

// The vehicle classes in flag order with their SUMO names.
struct VehicleClassName
{
    int flag;
    const char *name;
};
const VehicleClassName vehicleClassNames[] = {
    {0x1, "private"},      {0x2, "emergency"},   {0x20, "passenger"},
    {0x100, "bus"},        {0x800, "truck"},     {0x2000, "tram"},
    {0x20000, "motorcycle"}, {0x80000, "bicycle"}, {sumoVcPedestrian, "pedestrian"},
    {sumoVcTrolleybus, "custom1"},
};

} // namespace

QString sumoClassName(int flag)
{
    for (const VehicleClassName &c : vehicleClassNames) {
        if (c.flag == flag)
            return QLatin1String(c.name);
    }
    return QString();
}

QString sumoAllowedClasses(int allowed)
{
    if (allowed == sumoVcAll)
        return QStringLiteral("all");
    if (allowed == 0)
        return QStringLiteral("ignoring");
    QStringList names;
    for (const VehicleClassName &c : vehicleClassNames) {
        if ((allowed & c.flag) == c.flag)
            names << QLatin1String(c.name);
    }
    return names.join(QLatin1Char(' '));
}

SUMOLane::SUMOLane() : d(new SUMOLanePrivate) {}

SUMOLane::SUMOLane(Lane *lane, SUMOEdge *edge, int index) : d(new SUMOLanePrivate)
{
    d->lane = lane;
    if (lane) {
        d->fill(this, lane, edge, index);
    } else {
        d->edge = edge;
        d->index = index;
        updateIndex();
    }
}

SUMOLane::SUMOLane(SUMOEdge *edge, double speed, double width, const GeoPolyline &shape,
                   int allowed, int index, bool giveWay)
    : d(new SUMOLanePrivate)
{
    d->edge = edge;
    d->index = index;
    d->maxSpeed = speed;
    d->width = width;
    d->shape = shape;
    d->allowed = allowed;
    d->giveWay = giveWay;
    d->initLength();
    updateIndex();
}

SUMOLane::~SUMOLane()
{
    delete d;
}

QString SUMOLane::id() const
{
    return d->id;
}

SUMOEdge *SUMOLane::edge() const
{
    return d->edge;
}

Lane *SUMOLane::lane() const
{
    return d->lane;
}

double SUMOLane::maxSpeed() const
{
    return d->maxSpeed;
}

double SUMOLane::length() const
{
    return d->length;
}

void SUMOLane::setLength(double length)
{
    d->length = length;
}

double SUMOLane::width() const
{
    return d->width;
}

int SUMOLane::allowed() const
{
    return d->allowed;
}

bool SUMOLane::giveWay() const
{
    return d->giveWay;
}

GeoPolyline SUMOLane::shape() const
{
    return d->shape;
}

SUMOEdge *SUMOLane::fromEdge() const
{
    return d->fromEdge;
}

void SUMOLane::setFromEdge(SUMOEdge *edge)
{
    d->fromEdge = edge;
}

QSharedPointer<SUMOLane> SUMOLane::linkedLane() const
{
    return d->linkedLane;
}

void SUMOLane::setLinkedLane(QSharedPointer<SUMOLane> lane)
{
    d->linkedLane = lane;
}

QList<SUMOBusStop *> SUMOLane::busStops() const
{
    return d->busStops;
}

void SUMOLane::addStop(SUMOBusStop *stop)
{
    if (stop && !d->busStops.contains(stop))
        d->busStops.append(stop);
}

void SUMOLane::updateIndex(int index)
{
    d->index = index;
    updateIndex();
}

void SUMOLane::updateIndex()
{
    d->id = (d->edge ? d->edge->id() : QString()) + QLatin1Char('_') + QString::number(d->index);
}

void SUMOLane::save(QXmlStreamWriter &writer)
{
    writer.writeStartElement(QStringLiteral("lane"));
    writer.writeAttribute(QStringLiteral("id"), d->id);
    writer.writeAttribute(QStringLiteral("index"), QString::number(d->index));
    writer.writeAttribute(QStringLiteral("speed"), sumoNumber(d->maxSpeed / 3.6));
    writer.writeAttribute(QStringLiteral("length"), sumoNumber(d->length));
    if (d->allowed != 0)
        writer.writeAttribute(QStringLiteral("allow"), sumoAllowedClasses(d->allowed));
    if (d->width >= 0)
        writer.writeAttribute(QStringLiteral("width"), sumoNumber(d->width - 0.05));
    saveShape(writer, d->shape);
    writer.writeEndElement();
}

} // namespace Kavrela
