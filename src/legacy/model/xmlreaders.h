// Attribute readers of the legacy classes and the texts of reading errors.
//
// The four typed readers never throw: an absent or unusable value gives a
// fixed default and the class's reader decides what is an error. Each records
// the attribute name in the reader's list of known names, so that the other
// attributes can be kept as dynamic properties
// (NetObject::loadUnknownAttributes).
#pragma once

#include "legacy/geometry/generation.h"

#include "geometry/common/xmlmessages.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>


// "<element> (row <line>, column <column>): " for the reader's current element.
KAVREL_EXPORT QString xmlPositionPrefix(QXmlStreamReader &reader);

// The lowest id an object may carry. The network hands out ids below every
// registered one, so an id further down would leave it none to hand out.
constexpr int lowestObjectId = -(1 << 30);

// The "id" attribute of the current element; 0 when it is absent or not a
// number. An id below lowestObjectId throws "'id' attribute is invalid" with
// the position prefix, and so does an attribute of the element that could
// not be written back (refuseUnwritableNames).
KAVREL_EXPORT int readIdAttribute(QXmlStreamReader &reader);

// Throws "'<name>' attribute is invalid" with the position prefix for the
// first attribute whose name is no XML name a document can be written with
// (a name beginning with "xmlns"): the readers keep unknown attributes as
// properties, which the writers give back as attributes.
KAVREL_EXPORT void refuseUnwritableNames(QXmlStreamReader &reader,
                                         const QXmlStreamAttributes &attributes);

// Whether the point is a geographic position: longitude within ±180°,
// latitude within ±90°. Points beyond have no place on the projection's plane.
KAVREL_EXPORT bool isGeographic(const QPointF &point);

// Throws "'<name>' attribute is invalid" with the position prefix when the
// text of a polyline or polygon attribute holds something (not only blanks)
// but gave no points, that is a point that does not read, or when a point
// is not geographic.
KAVREL_EXPORT void refuseUnreadGeometry(QXmlStreamReader &reader, const QString &name,
                                        const QString &text, const QVector<QPointF> &points);

// True exactly for the text "true", false for any other present text, the
// default when the attribute is absent.
KAVREL_EXPORT bool readBoolAttribute(const QXmlStreamAttributes &attributes, QStringList &known,
                                     const QString &name, bool defaultValue);
// The decimal value; 0 when absent or not a number.
KAVREL_EXPORT int readIntAttribute(const QXmlStreamAttributes &attributes, QStringList &known,
                                   const QString &name);
// The value; NaN when absent or not a number.
KAVREL_EXPORT double readDoubleAttribute(const QXmlStreamAttributes &attributes,
                                         QStringList &known, const QString &name);
// The text; a null string when absent.
KAVREL_EXPORT QString readStringAttribute(const QXmlStreamAttributes &attributes,
                                          QStringList &known, const QString &name);

// The polyline or polygon (Value: GeoPolyline or GeoShape) of an attribute
// read with Value::fromString; empty when absent or blank. A text that does
// not read throws (refuseUnreadGeometry).
template <class Value>
Value readGeometryAttribute(QXmlStreamReader &reader, const QXmlStreamAttributes &attributes,
                            QStringList &known, const QString &name)
{
    const QString text = readStringAttribute(attributes, known, name);
    const Value value = Value::fromString(text);
    refuseUnreadGeometry(reader, name, text, value.points());
    return value;
}
