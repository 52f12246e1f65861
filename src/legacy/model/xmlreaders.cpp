#include "xmlreaders.h"

#include "kavrel.h"

#include "geometry/kernel/documentcopy.h"
#include "geometry/kernel/numbertext.h"

#include <QtNumeric>

QString xmlPositionPrefix(QXmlStreamReader &reader)
{
    qint64 line = reader.lineNumber();
    qint64 column = reader.columnNumber();
    KavKernel::DocumentCopy::originalPosition(reader, &line, &column);
    return Kavrel::tr("%1 (row %2, column %3): ")
        .arg(reader.name().toString())
        .arg(line)
        .arg(column);
}

int readIdAttribute(QXmlStreamReader &reader)
{
    const int id = reader.attributes().value(QLatin1String("id")).toInt();
    if (id < lowestObjectId)
        throw QString(xmlPositionPrefix(reader) + msgAttributeInvalid.arg(QStringLiteral("id")));
    return id;
}

bool readBoolAttribute(const QXmlStreamAttributes &attributes, QStringList &known,
                       const QString &name, bool defaultValue)
{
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
