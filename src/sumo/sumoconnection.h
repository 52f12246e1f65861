// A link of the SUMO model from one lane to another.
// The classes are declared in sumo/common/sumoitems.h.
#pragma once

#include "sumoitem.h"
