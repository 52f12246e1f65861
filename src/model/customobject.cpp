#include "customobject.h"

#include "network_p.h"
#include "xmlnames.h"
#include "xmlreaders.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Kavrela {

namespace {

// Custom elements nest in custom elements, each read by its own call: a
// document may not nest them deeper than this.
const int maxNesting = 256;
thread_local int nesting = 0;

struct Nested
{
    Nested() { ++nesting; }
    ~Nested() { --nesting; }
};

} // namespace

CustomObject::CustomObject(QObject *parent) : NetObject(parent) {}

CustomObject::~CustomObject()
{
    callBeforeDestroyed();
}

void CustomObject::save(QXmlStreamWriter &writer, bool fullData)
{
    const QString element = objectName();
    if (element.isEmpty())
        return;
    if (!isXmlName(element))
        throwNotXmlName(this, element);
    writer.writeStartElement(element);
    writer.writeAttribute(x_id, QString::number(id()));
    const QList<QByteArray> names = dynamicPropertyNames();
    for (const QByteArray &name : names) {
        if (name == "#text")
            continue;
        const QVariant value = property(name.constData());
        if (value.isValid() && !value.isNull()) {
            const QString attribute = QString::fromUtf8(name);
            if (!isXmlName(attribute))
                throwNotXmlName(this, attribute);
            writer.writeAttribute(attribute, value.toString());
        }
    }
    const QString text = extended();
    if (!text.isEmpty())
        writer.writeCharacters(text);
    const QObjectList kids = children();
    for (QObject *child : kids) {
        if (auto *custom = qobject_cast<CustomObject *>(child))
            custom->save(writer, fullData);
    }
    writer.writeEndElement();
}

void CustomObject::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    NetObject::load(reader, network, fullData);
    if (!reader.isStartElement())
        throw QString(xmlPositionPrefix(reader) + tr("invalid stream state"));
    const Nested nested;
    if (nesting > maxNesting) {
        throw QString(xmlPositionPrefix(reader) +
                      tr("elements nested deeper than %1 levels").arg(maxNesting));
    }
    setObjectName(reader.name().toString());
    const QXmlStreamAttributes attributes = reader.attributes();
    for (const QXmlStreamAttribute &attr : attributes) {
        const QString name = attr.name().toString();
        if (name != x_name)
            setAttributeProperty(name, attr.value().toString());
    }
    loadCustomobjects(reader, network);
}

QString CustomObject::jsonTag() const
{
    static const QString tag = QStringLiteral("custom_object");
    return tag;
}

QString CustomObject::className() const
{
    return tr("Custom object");
}

} // namespace Kavrela
