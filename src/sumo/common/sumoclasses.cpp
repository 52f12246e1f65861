#include KAV_GENERATION_HEADER
#include "sumo/common/sumoclasses.h"

#include <QStringList>

KAV_GENERATION_BEGIN

<<<<<<<< HEAD:src/sumo/common/sumoclasses.cpp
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

KAV_GENERATION_END
========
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
>>>>>>>> l41source:src/sumo/sumolane.cpp
