// An edge of the SUMO model: a normal edge, an internal edge of a junction, a
// pedestrian crossing or a walking area.
// The classes are declared in sumo/common/sumoitems.h.
#pragma once

#include "sumoitem.h"
