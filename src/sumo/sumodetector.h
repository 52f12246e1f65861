// A detector of the SUMO model: an induction loop on one lane or a lane-area
// detector over several lanes.
// The classes are declared in sumo/common/sumoitems.h.
#pragma once

#include "sumoitem.h"
