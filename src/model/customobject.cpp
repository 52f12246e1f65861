/*
 * Reads an element into an object name, properties and child objects, and writes the element back
 * from them. load() recurses through loadCustomobjects(), which makes or reuses a CustomObject for
 * each nested element and calls load() on it. save() recurses through the callback it hands to the
 * kernel writer. Both report failure by throwing a QString.
 */
#include "customobject.h"

#include "network_p.h"
#include "xmlnames.h"
#include "xmlreaders.h"

#include "geometry/kernel/xmlcontent.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Kavrela {

CustomObject::CustomObject(QObject *parent) : NetObject(parent) {}

CustomObject::~CustomObject()
{
    // Announced here while the object is still a CustomObject; the call in the base destructor
    // then returns at once.
    callBeforeDestroyed();
}

void CustomObject::save(QXmlStreamWriter &writer, bool fullData)
{
    const auto reject = [this](const QString &name) { throwNotXmlName(this, name); };
    const auto rejectValue = [this](const QString &name) { throwValueNotWritable(this, name); };
    KavKernel::writeVerbatimElement(writer, this, id(), reject, rejectValue,
                                    [this, &writer, fullData]() {
        const QObjectList kids = children();
        for (QObject *child : kids) {
            if (auto *custom = qobject_cast<CustomObject *>(child))
                custom->save(writer, fullData);
        }
    });
}

void CustomObject::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    // Has to come first: it clears the old name and dynamic properties, and would wipe what is
    // read below.
    NetObject::load(reader, network, fullData);
    if (!reader.isStartElement())
        throw QString(xmlPositionPrefix(reader) + tr("invalid stream state"));
    // Lives until load() returns, and so spans the nested load() calls.
    const KavKernel::NestedElement nested;
    if (nested.tooDeep()) {
        throw QString(xmlPositionPrefix(reader) +
                      tr("elements nested deeper than %1 levels").arg(KavKernel::maxNesting));
    }
    setObjectName(reader.name().toString());
    const QXmlStreamAttributes attributes = reader.attributes();
    // A new object takes the id of its element, so that a document read and
    // written again keeps its ids; the network gives it a fresh one when
    // another object has it.
    if (id() == 0 && attributes.hasAttribute(x_id)) {
        QXmlStreamAttributes element;
        element.append(x_id, attributes.value(x_id).toString());
        loadUnknownAttributes(element, {});
    }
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
