#include "sumobusstop.h"
#include "sumoitems_p.h"
#include "sumolane.h"

#include "control/ptstop.h"

#include <QXmlStreamWriter>

namespace Kavrela {

SUMOBusStop::SUMOBusStop() : d(new SUMOBusStopPrivate) {}

SUMOBusStop::SUMOBusStop(PtStop *stop, QSharedPointer<SUMOLane> lane) : d(new SUMOBusStopPrivate)
{
    d->fill(this, stop, lane);
}

SUMOBusStop::~SUMOBusStop()
{
    delete d;
}

QString SUMOBusStop::id() const
{
    return d->id;
}

double SUMOBusStop::lanePos() const
{
    return d->lanePos;
}

void SUMOBusStop::save(QXmlStreamWriter &writer)
{
    writer.writeStartElement(QStringLiteral("busStop"));
    writer.writeAttribute(QStringLiteral("id"), d->id);
    writer.writeAttribute(QStringLiteral("lane"), d->lane ? d->lane->id() : QString());
    writer.writeAttribute(QStringLiteral("startPos"), sumoNumber(d->startPos));
    writer.writeAttribute(QStringLiteral("endPos"), sumoNumber(d->endPos));
    writer.writeEndElement();
}

} // namespace Kavrela
