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

#include <QString>
#include <QStringList>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>


// "<element> (row <line>, column <column>): " for the reader's current element.
KAVREL_EXPORT QString xmlPositionPrefix(QXmlStreamReader &reader);

// The lowest id an object may carry. The network hands out ids below every
// registered one, so an id further down would leave it none to hand out.
constexpr int lowestObjectId = -(1 << 30);

// The "id" attribute of the current element; 0 when it is absent or not a
// number. An id below lowestObjectId throws "'id' attribute is invalid" with
// the position prefix.
KAVREL_EXPORT int readIdAttribute(QXmlStreamReader &reader);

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
