#include "sumobusstop.h"
#include "sumoitems_p.h"
#include "sumolane.h"

#include "control/ptstop.h"

#include <QXmlStreamWriter>

namespace Kavrela {

void SUMOBusStop::save(QXmlStreamWriter &writer)
{
    writer.writeStartElement(QStringLiteral("busStop"));
    writer.writeAttribute(QStringLiteral("id"), d->id);
    writer.writeAttribute(QStringLiteral("lane"), d->lane ? d->lane->id() : QString());
    writer.writeAttribute(QStringLiteral("startPos"), sumoNumber(d->startPos));
    writer.writeAttribute(QStringLiteral("endPos"), sumoNumber(d->endPos));
    writer.writeEndElement();
}

SUMOBusStop::SUMOBusStop(PtStop *stop, QSharedPointer<SUMOLane> lane) : d(new SUMOBusStopPrivate)
{
    d->fill(this, stop, lane);
}

} // namespace Kavrela
