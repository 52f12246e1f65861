/*
 * Builds a bus stop by passing the model stop and the lane to its private data.
 */
#include "sumobusstop.h"
#include "sumoitems_p.h"
#include "sumolane.h"

#include "control/ptstop.h"

#include <QXmlStreamWriter>

namespace Kavrela {

SUMOBusStop::SUMOBusStop(PtStop *stop, QSharedPointer<SUMOLane> lane) : d(new SUMOBusStopPrivate)
{
    d->fill(this, stop, lane);
}

} // namespace Kavrela
