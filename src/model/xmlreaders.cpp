/*
 * Turns the attributes of the current XML element into typed values, and reports bad input by
 * throwing a QString that starts with the element name and its place in the document. The int,
 * double, point and string readers share one path: attributeText records the name in the caller's
 * list and fetches the text, then the reader parses it and passes a failure to raise. The list
 * therefore names what was asked for, not what was found. convertedPoint is a later step for a
 * point already read, and refuseNamesNotXml looks at names instead of values.
 */
#include "xmlreaders.h"

#include "network.h"
#include "network_p.h"

#include "geometry/geoutil.h"
#include "geometry/kernel/numbertext.h"

#include <algorithm>

#include <QtNumeric>

namespace Kavrela {

namespace {

[[noreturn]] void raise(QXmlStreamReader &reader, const QString &message, const QString &name)
{
    // The name is put into the message before the prefix is joined on, so a percent sign in the
    // prefix cannot be taken for a placeholder.
    throw QString(xmlPositionPrefix(reader) + message.arg(name));
}

// The attribute text, recording the name as known. Returns false when the
// attribute is absent or empty; throws for a required one.
bool attributeText(QXmlStreamReader &reader, const QXmlStreamAttributes &attributes,
                   QStringList &known, const QString &name, bool required, QString *text)
{
    // Recorded before the value is looked at, so an absent or empty attribute counts as known too.
    known.append(name);
    *text = attributes.value(name).toString();
    if (!text->isEmpty())
        return true;
    if (required)
        raise(reader, msgAttributeNotDefined, name);
    return false;
}

} // namespace

QString xmlPositionPrefix(QXmlStreamReader &reader)
{
    qint64 line = reader.lineNumber();
    qint64 column = reader.columnNumber();
    DocumentCopy::originalPosition(reader, &line, &column);
    return Network::tr("%1 (row %2, column %3): ")
        .arg(reader.name().toString())
        .arg(line)
        .arg(column);
}

int readIdAttribute(QXmlStreamReader &reader)
{
    // toInt gives 0 for an absent attribute, for text that is no number and for one too large for
    // an int, so these cases look alike here.
    const int id = reader.attributes().value(QLatin1String("id")).toInt();
    if (id < lowestObjectId)
        raise(reader, msgAttributeInvalid, QStringLiteral("id"));
    return id;
}

bool readBoolAttribute(QXmlStreamReader &, const QXmlStreamAttributes &attributes,
                       QStringList &known, const QString &name, bool defaultValue)
{
    known.append(name);
    // Presence decides, not content: an attribute that is there but empty, or reads "1" or "TRUE",
    // gives false even when the default is true.
    if (!attributes.hasAttribute(name))
        return defaultValue;
    return attributes.value(name) == QLatin1String("true");
}

int readIntAttribute(QXmlStreamReader &reader, const QXmlStreamAttributes &attributes,
                     QStringList &known, const QString &name, bool required, int defaultValue)
{
    QString text;
    if (!attributeText(reader, attributes, known, name, required, &text))
        return defaultValue;
    bool ok = false;
    // A fraction or a number outside the int range clears ok, so "1.5" and "3000000000" throw and
    // are not cut to fit.
    const int value = text.toInt(&ok);
    if (!ok)
        raise(reader, msgAttributeInvalid, name);
    return value;
}

double readDoubleAttribute(QXmlStreamReader &reader, const QXmlStreamAttributes &attributes,
                           QStringList &known, const QString &name, bool required)
{
    QString text;
    if (!attributeText(reader, attributes, known, name, required, &text))
        return qQNaN();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !KavKernel::isDocumentNumber(value))
        raise(reader, msgAttributeInvalid, name);
    return value;
}

QPointF readPointAttribute(QXmlStreamReader &reader, const QXmlStreamAttributes &attributes,
                           QStringList &known, const QString &name, bool required)
{
    QString text;
    if (!attributeText(reader, attributes, known, name, required, &text))
        return QPointF(qQNaN(), qQNaN());
    // Empty parts are kept so that "1,,2" counts as three parts and throws; skipping them would
    // read it as the point (1, 2).
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        raise(reader, msgAttributeInvalid, name);
    bool okX = false;
    bool okY = false;
    const double x = parts.at(0).toDouble(&okX);
    const double y = parts.at(1).toDouble(&okY);
    if (!okX || !okY || !KavKernel::isDocumentNumber(x) || !KavKernel::isDocumentNumber(y))
        raise(reader, msgAttributeInvalid, name);
    return QPointF(x, y);
}

void refuseNamesNotXml(QXmlStreamReader &reader)
{
    if (!reader.isStartElement())
        return;
    const QString element = reader.name().toString();
    if (!isXmlName(element)) {
        throw QString(xmlPositionPrefix(reader) +
                      Network::tr("element name '%1' is no XML name").arg(element));
    }
    const QXmlStreamAttributes attributes = reader.attributes();
    for (const QXmlStreamAttribute &attr : attributes) {
        const QString name = attr.name().toString();
        if (!isXmlName(name)) {
            throw QString(xmlPositionPrefix(reader) +
                          Network::tr("attribute name '%1' is no XML name").arg(name));
        }
    }
}

QPointF convertedPoint(QXmlStreamReader &reader, GeoUtil *converter, const QPointF &point,
                       const QString &name)
{
    // NaN is how readPointAttribute reports an absent optional point, so it has to pass through
    // here without being converted or refused.
    if (!converter || qIsNaN(point.x()) || qIsNaN(point.y()))
        return point;
    const QPointF converted = converter->geoToXY(point);
    if (!KavKernel::isDocumentNumber(converted.x()) || !KavKernel::isDocumentNumber(converted.y()))
        raise(reader, msgAttributeInvalid, name);
    return converted;
}

QString readStringAttribute(QXmlStreamReader &reader, const QXmlStreamAttributes &attributes,
                            QStringList &known, const QString &name, bool required,
                            const QString &defaultValue)
{
    QString text;
    if (!attributeText(reader, attributes, known, name, required, &text))
        return defaultValue;
    return text;
}

} // namespace Kavrela
