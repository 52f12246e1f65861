/*
 * Writes a detector as one of two elements, chosen by its list of lanes: an empty list gives an
 * induction loop at one position, a filled one a lane-area detector with a start and an end
 * position. Both share the closing attributes.
 */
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

void SUMODetector::save(QXmlStreamWriter &writer)
{
    if (d->lanes.isEmpty()) {
        writer.writeStartElement(QStringLiteral("inductionLoop"));
        writer.writeAttribute(QStringLiteral("id"), d->id);
        // A placed lane id takes precedence; the id of the lane itself is used only when that is
        // empty.
        writer.writeAttribute(QStringLiteral("lane"),
                              d->placedLaneId.isEmpty() ? laneId(d->lane) : d->placedLaneId);
        writer.writeAttribute(QStringLiteral("pos"), sumoNumber(d->pos));
    } else {
        QStringList ids;
        for (const QSharedPointer<SUMOLane> &lane : qAsConst(d->lanes))
            ids << laneId(lane);
        writer.writeStartElement(QStringLiteral("laneAreaDetector"));
        writer.writeAttribute(QStringLiteral("id"), d->id);
        // The ids keep the order of the list, which runs from the start lane to the end lane: pos
        // is measured on the first, endPos on the last.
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
