// The vehicle class names of the SUMO files, in both model generations;
// included after the generation header.
#pragma once

#include <QString>

KAV_GENERATION_BEGIN

// Vehicle-class flag values the SUMO model uses itself (the same values in
// the lane classes of both generations).
enum SUMOVehicleClass {
    sumoVcPedestrian = 0x100000,
    sumoVcTrolleybus = 0x800000,
    sumoVcAll = 0x9A2923
};

// The SUMO name of one vehicle-class flag as lanes write it ("custom1" for
// trolleybuses); empty for combinations and unknown values.
KAV_GENERATION_EXPORT QString sumoClassName(int flag);
// The "allow" list of a lane: "all" for every class, "ignoring" for none,
// otherwise the SUMO names of the classes in flag order separated by spaces.
KAV_GENERATION_EXPORT QString sumoAllowedClasses(int allowed);

KAV_GENERATION_END
