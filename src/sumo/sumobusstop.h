// A public-transport stop of the SUMO model.
#pragma once

#include "sumoitem.h"

#include <QSharedPointer>

namespace Kavrela {

class PtStop;
class SUMOBusStopPrivate;
class SUMOLane;

// Made by the model builder from a model stop: centred where the stop's
// position projects onto the lane, moved back when it would end beyond the
// lane, and kept within the lane.
class KAVRELA_EXPORT SUMOBusStop : public SUMOItem
{
public:
    // The stop of a model stop on lane, which learns of it; its id is the
    // stop's name, or its id when it has none.
    SUMOBusStop(PtStop *stop, QSharedPointer<SUMOLane> lane);
    ~SUMOBusStop();

    QString id() const;
    // Position of the stop's centre along the lane.
    double lanePos() const;

    // The element "busStop".
    void save(QXmlStreamWriter &writer);

protected:
    // A stop on no lane, filled from a model stop.
    SUMOBusStop();

    SUMOBusStopPrivate *const d;

private:
    Q_DISABLE_COPY(SUMOBusStop)
};

} // namespace Kavrela
