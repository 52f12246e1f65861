/*
 * Keeps the stale mark of an edge's detector group and writes and reads the group's element.
 * setDirty sets the mark; updateGeometry clears it and tells whether it was set.
 */
#include "detectorgroup.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "edge.h"

class DetectorGroupPrivate
{
public:
    bool stale = true;
};

// The edge is the parent and so deletes the group; the conversion to a base pointer needs the full
// class from edge.h.
DetectorGroup::DetectorGroup(Edge *edge) : NetObject(edge), d(new DetectorGroupPrivate) {}

DetectorGroup::~DetectorGroup()
{
    callBeforeDestroyed();
    delete d;
}

QString DetectorGroup::tag()
{
    return QStringLiteral("DetectorGroup");
}

bool DetectorGroup::isEmpty() const
{
    return false;
}

bool DetectorGroup::isStale() const
{
    return d->stale;
}

void DetectorGroup::setDirty()
{
    d->stale = true;
}

bool DetectorGroup::updateGeometry()
{
    if (!d->stale)
        return false;
    d->stale = false;
    return true;
}

void DetectorGroup::save(QXmlStreamWriter &writer, bool full)
{
    writer.writeStartElement(tag());
    saveDynamicProperties(writer);
    NetObject::save(writer, full);
    writer.writeEndElement();
}

void DetectorGroup::load(QXmlStreamReader &reader, Kavrel *network)
{
    // Taken before loadCustomobjects moves the reader past the start element that holds them.
    const QXmlStreamAttributes attributes = reader.attributes();
    loadCustomobjects(reader, network);
    loadUnknownAttributes(attributes, QStringList());
}
