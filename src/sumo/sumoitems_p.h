// Data of the SUMO model items (sumo/common/sumoitemdata_p.h) and the vehicle
// class names of the SUMO files. Private to the library.
#pragma once

#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "sumobusstop.h"
#include "sumoedge.h"
#include "sumojunction.h"
#include "sumolane.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSharedPointer>
#include <QString>

#include <type_traits>

namespace Kavrela {

class Lane;
class SUMOConnection;

// Lane::VehicleClass values the SUMO model uses itself.
enum SUMOVehicleClass {
    sumoVcPedestrian = 0x100000,
    sumoVcTrolleybus = 0x800000,
    sumoVcAll = 0x9A2923
};

// The SUMO name of one vehicle-class flag as lanes write it ("custom1" for
// trolleybuses); empty for combinations and unknown values.
KAVRELA_EXPORT QString sumoClassName(int flag);
// The "allow" list of a lane: "all" for every class, "ignoring" for none,
// otherwise the SUMO names of the classes in flag order separated by spaces.
KAVRELA_EXPORT QString sumoAllowedClasses(int allowed);

} // namespace Kavrela

#include "sumo/common/sumoitemdata_p.h"
