/*
 * Keeps a stop as a child of its lane, with a stale mark that setDirty() sets and updateGeometry()
 * clears, and saves it as an element with just the common attributes and content.
 */
#include "ptstop.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "lane.h"

class PtStopPrivate
{
public:
    // Set from the start, so the first updateGeometry() reports a change.
    bool stale = true;
};

PtStop::PtStop(Lane *lane) : NetObject(lane), d(new PtStopPrivate) {}

PtStop::~PtStop()
{
    // Comes before the delete, so a slot can still call isStale().
    callBeforeDestroyed();
    delete d;
}

QString PtStop::tag()
{
    return QStringLiteral("PtStop");
}

bool PtStop::isStale() const
{
    return d->stale;
}

void PtStop::setDirty()
{
    d->stale = true;
}

bool PtStop::updateGeometry()
{
    if (!d->stale)
        return false;
    d->stale = false;
    return true;
}

void PtStop::save(QXmlStreamWriter &writer, bool full)
{
    writer.writeStartElement(tag());
    saveDynamicProperties(writer);
    NetObject::save(writer, full);
    writer.writeEndElement();
}

void PtStop::load(QXmlStreamReader &reader, Kavrel *network)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    loadCustomobjects(reader, network);
    loadUnknownAttributes(attributes, QStringList());
}
