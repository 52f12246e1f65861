/*
 * Keeps the stale mark of a node's emergency detector and writes and reads its element. The mark
 * starts set, so the first updateGeometry returns true and later ones false.
 */
#include "emergencydetector.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "node.h"

class EmergencyDetectorPrivate
{
public:
    bool stale = true;
};

EmergencyDetector::EmergencyDetector(Node *node)
    : NetObject(node), d(new EmergencyDetectorPrivate)
{
}

EmergencyDetector::~EmergencyDetector()
{
    callBeforeDestroyed();
    delete d;
}

QString EmergencyDetector::tag()
{
    return QStringLiteral("EmergencyDetector");
}

bool EmergencyDetector::updateGeometry()
{
    if (!d->stale)
        return false;
    d->stale = false;
    return true;
}

void EmergencyDetector::save(QXmlStreamWriter &writer, bool full)
{
    writer.writeStartElement(tag());
    saveDynamicProperties(writer);
    NetObject::save(writer, full);
    writer.writeEndElement();
}

void EmergencyDetector::load(QXmlStreamReader &reader, Kavrel *network)
{
    // The copy outlives the reader's move through the content; asked for afterwards, the reader
    // would no longer give this element's attributes.
    const QXmlStreamAttributes attributes = reader.attributes();
    loadCustomobjects(reader, network);
    loadUnknownAttributes(attributes, QStringList());
}
