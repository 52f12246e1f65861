/*
 * Writes one lane-to-lane link as a connection element, turning the lanes it refers to into edge
 * ids and lane indices.
 */
#include "sumoconnection.h"
#include "sumoedge.h"
#include "sumoitems_p.h"
#include "sumolane.h"

#include <QXmlStreamWriter>

namespace Kavrela {

void SUMOConnection::save(QXmlStreamWriter &writer)
{
    SUMOEdge *from = fromEdge();
    writer.writeStartElement(QStringLiteral("connection"));
    writer.writeAttribute(QStringLiteral("from"), from ? from->id() : QString());
    writer.writeAttribute(QStringLiteral("to"), toEdge());
    // Without a from edge the id above is empty and the index is -1; toLane falls back to -1 in
    // the same way.
    writer.writeAttribute(QStringLiteral("fromLane"),
                          QString::number(from ? from->laneIndex(d->from) : -1));
    writer.writeAttribute(QStringLiteral("toLane"),
                          QString::number(d->toEdge ? d->toEdge->laneIndex(d->to) : -1));
    if (d->via)
        writer.writeAttribute(QStringLiteral("via"), d->via->id());
    // The link index has a meaning only within a traffic light, so it is left out without one, and
    // also while it is negative.
    if (!d->tl.isEmpty()) {
        writer.writeAttribute(QStringLiteral("tl"), d->tl);
        if (d->tlIndex >= 0)
            writer.writeAttribute(QStringLiteral("linkIndex"), QString::number(d->tlIndex));
    }
    writer.writeAttribute(QStringLiteral("dir"), d->dir);
    writer.writeAttribute(QStringLiteral("state"), d->state);
    // Written only when false, since SUMO takes a missing keepClear as true.
    if (!d->keepClear)
        writer.writeAttribute(QStringLiteral("keepClear"), QStringLiteral("false"));
    writer.writeEndElement();
}

} // namespace Kavrela
