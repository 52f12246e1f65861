/*
 * Carries a document element through an object and back. load takes the attributes and the name
 * and then reads the content; save gives the kernel's writer callbacks for names and values it
 * cannot write and for the nested elements, where each child saves itself in the same way.
 */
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
    // Throws a QString by value, as load does, so a caller has to catch that type.
    const auto reject = [this](const QString &name) {
        throw tr("%1: property '%2' cannot be written, its name is no XML name")
            .arg(printableName(), name);
    };
    const auto rejectValue = [this](const QString &name) { throwValueNotWritable(name); };
    KavKernel::writeVerbatimElement(writer, this, id(), reject, rejectValue,
                                    [this, &writer, full]() {
        const QObjectList kids = children();
        for (QObject *child : kids) {
            if (auto *custom = qobject_cast<CustomObject *>(child))
                custom->save(writer, full);
        }
    });
}

void CustomObject::load(QXmlStreamReader &reader, Kavrel *network)
{
    // Stays in scope until load returns, so it spans the reading of the nested elements below.
    const KavKernel::NestedElement nested;
    const bool atStart = reader.isStartElement();
    if (!atStart || nested.tooDeep()) {
        const QString problem = atStart ? tr("elements nested deeper than %1 levels")
                                              .arg(KavKernel::maxNesting)
                                        : tr("invalid stream state");
        throw QString(xmlPositionPrefix(reader) + problem);
    }
    const QStringList known{QStringLiteral("name")};
    // Attributes and name belong to the reader's current token, so both are taken before
    // loadCustomobjects moves it on.
    loadUnknownAttributes(reader, reader.attributes(), known);
    setObjectName(reader.name().toString());
    loadCustomobjects(reader, network);
}
