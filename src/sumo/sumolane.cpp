/*
 * Writes one lane of the model as a SUMO lane element, converting units and leaving out attributes
 * that hold no value.
 */
#include "sumolane.h"
#include "sumoedge.h"
#include "sumoitems_p.h"

#include "road/lane.h"

#include <QStringList>
#include <QXmlStreamWriter>

namespace Kavrela {

void SUMOLane::save(QXmlStreamWriter &writer)
{
    writer.writeStartElement(QStringLiteral("lane"));
    writer.writeAttribute(QStringLiteral("id"), d->id);
    writer.writeAttribute(QStringLiteral("index"), QString::number(d->index));
    // Kept in km/h, written in m/s: 90 becomes 25.
    writer.writeAttribute(QStringLiteral("speed"), sumoNumber(d->maxSpeed / 3.6));
    writer.writeAttribute(QStringLiteral("length"), sumoNumber(d->length));
    // Without this attribute SUMO admits every vehicle class.
    if (d->allowed != 0)
        writer.writeAttribute(QStringLiteral("allow"), sumoAllowedClasses(d->allowed));
    // A negative width writes nothing; 3.5 is written as 3.45.
    if (d->width >= 0)
        writer.writeAttribute(QStringLiteral("width"), sumoNumber(d->width - 0.05));
    saveShape(writer, d->shape);
    writer.writeEndElement();
}

} // namespace Kavrela
