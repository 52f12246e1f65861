// A junction of the SUMO model: its incoming and internal lanes, its links in
// link order and their right-of-way requests.
// The classes are declared in sumo/common/sumoitems.h.
#pragma once

#include "sumoitem.h"
