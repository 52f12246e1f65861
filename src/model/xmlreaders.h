// Typed readers of element attributes and the position prefix of reading
// errors.
//
// The typed readers append the attribute name to the element's list of known
// names (attributes left unknown are kept on the object as dynamic
// properties) and throw a QString on bad input: the position prefix followed
// by one of the messages below with the attribute name for %1.
#pragma once

#include "geometry/generation.h"

#include "geometry/common/xmlmessages.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>

namespace Kavrela {

class GeoUtil;

// "<element> (row <line>, column <column>): " for the reader's current element.
KAVRELA_EXPORT QString xmlPositionPrefix(QXmlStreamReader &reader);

// The "id" attribute of the current element; 0 when it is absent or not a
// number. Records nothing; throws the invalid-value message for an id below
// the range a network can hand out ids in.
KAVRELA_EXPORT int readIdAttribute(QXmlStreamReader &reader);

// True exactly for the text "true"; the default only when the attribute is
// absent. Never throws.
KAVRELA_EXPORT bool readBoolAttribute(QXmlStreamReader &reader,
                                      const QXmlStreamAttributes &attributes, QStringList &known,
                                      const QString &name, bool defaultValue);

KAVRELA_EXPORT int readIntAttribute(QXmlStreamReader &reader,
                                    const QXmlStreamAttributes &attributes, QStringList &known,
                                    const QString &name, bool required, int defaultValue);

// NaN when the attribute is optional and empty.
KAVRELA_EXPORT double readDoubleAttribute(QXmlStreamReader &reader,
                                          const QXmlStreamAttributes &attributes,
                                          QStringList &known, const QString &name, bool required);

// Text form "x,y"; (NaN, NaN) when the attribute is optional and empty.
KAVRELA_EXPORT QPointF readPointAttribute(QXmlStreamReader &reader,
                                          const QXmlStreamAttributes &attributes,
                                          QStringList &known, const QString &name, bool required);

// Throws when the current element's name or one of its attribute names is no
// XML name (QXmlStreamReader reads some names, "i$" among them, that no XML
// writer may write): an object keeps what it does not read under these names
// and writes it back under them.
KAVRELA_EXPORT void refuseNamesNotXml(QXmlStreamReader &reader);

// The point of the attribute name converted into the network's plane by the
// converter; the point itself without a converter or when it is not valid.
// Throws the invalid-value message for the attribute when the projection
// cannot place the point, so that no coordinate outside the numbers a
// document may hold comes into the model.
KAVRELA_EXPORT QPointF convertedPoint(QXmlStreamReader &reader, GeoUtil *converter,
                                      const QPointF &point, const QString &name);

// The message with which a load refuses a document that declares a
// document type ("Error xml row %1, column %2: ..." naming where the
// declaration begins), found in the document's bytes before any reader
// parses them; empty when it declares none. A document whose XML
// declaration the scan cannot follow (KavKernel::findDocumentType) is
// refused the same way, with the reader's kind of text saying what is wrong
// with it. A load from a file or from a
// reader of a device that has not started looks by itself; bytes of outside
// origin that a reader is made over are looked at with this first. The
// device is put back where it stood.
KAVRELA_EXPORT QString documentTypeError(const QByteArray &document);
KAVRELA_EXPORT QString documentTypeError(QIODevice *device);

KAVRELA_EXPORT QString readStringAttribute(QXmlStreamReader &reader,
                                           const QXmlStreamAttributes &attributes,
                                           QStringList &known, const QString &name, bool required,
                                           const QString &defaultValue);

} // namespace Kavrela
