#include "sumodetector.h"
#include "sumoitems_p.h"
#include "sumolane.h"

#include <QStringList>
#include <QXmlStreamWriter>

namespace Kavrela {

namespace {

QString laneId(const QSharedPointer<SUMOLane> &lane)
{
    return lane ? lane->id() : QString();
}

} // namespace

SUMODetector::SUMODetector(const QString &id, QList<QSharedPointer<SUMOLane>> lanes, double pos,
                           double endPos)
    : d(new SUMODetectorPrivate)
{
    d->id = id;
    d->lanes = lanes;
    d->pos = pos;
    d->endPos = endPos;
}

SUMODetector::SUMODetector(const QString &id, QSharedPointer<SUMOLane> lane, double pos)
    : d(new SUMODetectorPrivate)
{
    d->id = id;
    d->lane = lane;
    d->pos = pos;
}

SUMODetector::~SUMODetector()
{
    delete d;
}

QString SUMODetector::id() const
{
    return d->id;
}

void SUMODetector::setId(const QString &id)
{
    d->id = id;
}

QSharedPointer<SUMOLane> SUMODetector::lane() const
{
    return d->lane;
}

double SUMODetector::pos() const
{
    return d->pos;
}

void SUMODetector::placeOnLane(const QString &laneId, double pos)
{
    d->placedLaneId = laneId;
    d->pos = pos;
}

void SUMODetector::save(QXmlStreamWriter &writer)
{
    if (d->lanes.isEmpty()) {
        writer.writeStartElement(QStringLiteral("inductionLoop"));
        writer.writeAttribute(QStringLiteral("id"), d->id);
        writer.writeAttribute(QStringLiteral("lane"),
                              d->placedLaneId.isEmpty() ? laneId(d->lane) : d->placedLaneId);
        writer.writeAttribute(QStringLiteral("pos"), sumoNumber(d->pos));
    } else {
        QStringList ids;
        for (const QSharedPointer<SUMOLane> &lane : qAsConst(d->lanes))
            ids << laneId(lane);
        writer.writeStartElement(QStringLiteral("laneAreaDetector"));
        writer.writeAttribute(QStringLiteral("id"), d->id);
        writer.writeAttribute(QStringLiteral("lanes"), ids.join(QLatin1Char(' ')));
        writer.writeAttribute(QStringLiteral("pos"), sumoNumber(d->pos));
        writer.writeAttribute(QStringLiteral("endPos"), sumoNumber(d->endPos));
    }
    writer.writeAttribute(QStringLiteral("freq"), QStringLiteral("30"));
    // SUMO discards the output of a device named "NUL" on every system.
    writer.writeAttribute(QStringLiteral("file"), QStringLiteral("NUL"));
    writer.writeEndElement();
}

} // namespace Kavrela
