/*
 * Keeps an id with a polyline and writes the two as a customShape element.
 */
#include "sumocustomshape.h"
#include "sumoitems_p.h"

#include <QXmlStreamWriter>

namespace Kavrela {

SUMOCustomShape::SUMOCustomShape(const QString &id, const GeoPolyline &shape)
    : d(new SUMOCustomShapePrivate)
{
    d->id = id;
    d->shape = shape;
}

SUMOCustomShape::~SUMOCustomShape()
{
    delete d;
}

void SUMOCustomShape::save(QXmlStreamWriter &writer)
{
    writer.writeStartElement(QStringLiteral("customShape"));
    writer.writeAttribute(QStringLiteral("id"), d->id);
    // Adds an attribute to the open element, so it has to come before writeEndElement().
    saveShape(writer, d->shape);
    writer.writeEndElement();
}

} // namespace Kavrela
