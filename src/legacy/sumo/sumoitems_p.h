// Data of the SUMO model items (sumo/common/sumoitemdata_p.h). Private to the
// library.
#pragma once

#include "sumoitems.h"

#include "sumo/common/sumoitemdata_p.h"
