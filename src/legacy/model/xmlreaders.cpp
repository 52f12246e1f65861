/*
 * Turns XML attributes into typed values and checks them for the legacy loaders. The typed readers
 * note the name and fall back to a default, while the refusing functions and readIdAttribute()
 * throw a QString that starts with xmlPositionPrefix(), so callers must be ready to catch that
 * type.
 */
#include "xmlreaders.h"

#include "kavrel.h"

#include "geometry/kernel/documentcopy.h"
#include "geometry/kernel/numbertext.h"
#include "geometry/kernel/xmlcontent.h"

#include <QtNumeric>

QString xmlPositionPrefix(QXmlStreamReader &reader)
{
    qint64 line = reader.lineNumber();
    qint64 column = reader.columnNumber();
    // Passed by address so that the position can be replaced before the message is put together.
    KavKernel::DocumentCopy::originalPosition(reader, &line, &column);
    return Kavrel::tr("%1 (row %2, column %3): ")
        .arg(reader.name().toString())
        .arg(line)
        .arg(column);
}

int readIdAttribute(QXmlStreamReader &reader)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    const int id = attributes.value(QLatin1String("id")).toInt();
    // An absent or unreadable id has become 0 by now and passes. The limit itself, -1073741824, is
    // still accepted; -1073741825 throws.
    if (id < lowestObjectId)
        throw QString(xmlPositionPrefix(reader) + msgAttributeInvalid.arg(QStringLiteral("id")));
    refuseUnwritableNames(reader, attributes);
    return id;
}

void refuseUnwritableNames(QXmlStreamReader &reader, const QXmlStreamAttributes &attributes)
{
    for (const QXmlStreamAttribute &attribute : attributes) {
        const QString name = attribute.name().toString();
        if (!KavKernel::isXmlName(name))
            throw QString(xmlPositionPrefix(reader) + msgAttributeInvalid.arg(name));
    }
}

bool isGeographic(const QPointF &point)
{
    // The limits themselves count as inside, so (180, 90) passes and (180.5, 0) does not. A NaN
    // coordinate fails the comparison and is refused too.
    return qAbs(point.x()) <= 180 && qAbs(point.y()) <= 90;
}

void refuseUnreadGeometry(QXmlStreamReader &reader, const QString &name, const QString &text,
                          const QVector<QPointF> &points)
{
    // Blank text without points is accepted, while text such as "abc" that gives no points is not.
    // One point out of range then spoils the whole attribute.
    bool read = !points.isEmpty() || text.trimmed().isEmpty();
    for (const QPointF &point : points)
        read = read && isGeographic(point);
    if (!read)
        throw QString(xmlPositionPrefix(reader) + msgAttributeInvalid.arg(name));
}

bool readBoolAttribute(const QXmlStreamAttributes &attributes, QStringList &known,
                       const QString &name, bool defaultValue)
{
    // Noted before the check for presence, so the list of known names does not depend on what the
    // element carries.
    known.append(name);
    if (!attributes.hasAttribute(name))
        return defaultValue;
    return attributes.value(name) == QLatin1String("true");
}

int readIntAttribute(const QXmlStreamAttributes &attributes, QStringList &known,
                     const QString &name)
{
    known.append(name);
    return attributes.value(name).toInt();
}

double readDoubleAttribute(const QXmlStreamAttributes &attributes, QStringList &known,
                           const QString &name)
{
    known.append(name);
    bool ok = false;
    const double value = attributes.value(name).toDouble(&ok);
    // "nan", "inf" and numbers beyond any map are not numbers of a document.
    return ok && KavKernel::isDocumentNumber(value) ? value : qQNaN();
}

QString readStringAttribute(const QXmlStreamAttributes &attributes, QStringList &known,
                            const QString &name)
{
    known.append(name);
    if (!attributes.hasAttribute(name))
        return QString();
    return attributes.value(name).toString();
}
