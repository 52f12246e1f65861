/*
 * Keeps a detector's stale mark, passes it on to the detector's group, and writes and reads the
 * detector's element.
 */
#include "detector.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "detectorgroup.h"

#include <QPointer>

class DetectorPrivate
{
public:
    bool stale = true;
    // Turns null by itself when the group is destroyed, so setDirty needs no more than a null
    // test.
    QPointer<DetectorGroup> group;
};

Detector::Detector(QObject *parent) : NetObject(parent), d(new DetectorPrivate) {}

Detector::~Detector()
{
    callBeforeDestroyed();
    delete d;
}

QString Detector::tag()
{
    return QStringLiteral("Detector");
}

DetectorGroup *Detector::group() const
{
    return d->group;
}

bool Detector::isStale() const
{
    return d->stale;
}

void Detector::setDirty()
{
    // A detector already stale stops here, so repeated calls do not reach the group again until
    // updateGeometry has cleared the mark.
    if (d->stale)
        return;
    d->stale = true;
    if (d->group)
        d->group->setDirty();
}

bool Detector::updateGeometry()
{
    if (!d->stale)
        return false;
    d->stale = false;
    return true;
}

void Detector::save(QXmlStreamWriter &writer, bool full)
{
    writer.writeStartElement(tag());
    saveDynamicProperties(writer);
    NetObject::save(writer, full);
    writer.writeEndElement();
}

void Detector::load(QXmlStreamReader &reader, Kavrel *network)
{
    // Copied first, since the reader holds only the current element's attributes and
    // loadCustomobjects moves it on.
    const QXmlStreamAttributes attributes = reader.attributes();
    loadCustomobjects(reader, network);
    loadUnknownAttributes(attributes, QStringList());
}
