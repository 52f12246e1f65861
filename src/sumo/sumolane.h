// A lane of the SUMO model.
// The classes are declared in sumo/common/sumoitems.h.
#pragma once

#include "sumoitem.h"
