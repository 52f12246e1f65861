#include "customobject.h"

#include "xmlreaders.h"

#include "geometry/kernel/xmlcontent.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

CustomObject::CustomObject(QObject *parent) : NetObject(parent) {}

CustomObject::~CustomObject()
{
    callBeforeDestroyed();
}

void CustomObject::save(QXmlStreamWriter &writer, bool full)
{
    const auto reject = [this](const QString &name) {
        throw tr("%1: property '%2' cannot be written, its name is no XML name")
            .arg(printableName(), name);
    };
    KavKernel::writeVerbatimElement(writer, this, id(), reject, [this, &writer, full]() {
        const QObjectList kids = children();
        for (QObject *child : kids) {
            if (auto *custom = qobject_cast<CustomObject *>(child))
                custom->save(writer, full);
        }
    });
}

void CustomObject::load(QXmlStreamReader &reader, Kavrel *network)
{
    if (!reader.isStartElement())
        throw QString(xmlPositionPrefix(reader) + tr("invalid stream state"));
    const KavKernel::NestedElement nested;
    if (nested.tooDeep()) {
        throw QString(xmlPositionPrefix(reader) +
                      tr("elements nested deeper than %1 levels").arg(KavKernel::maxNesting));
    }
    setObjectName(reader.name().toString());
    QStringList known{QStringLiteral("name")};
    loadUnknownAttributes(reader.attributes(), known);
    loadCustomobjects(reader, network);
}
