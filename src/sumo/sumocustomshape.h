// A custom shape of an internal lane, given to SUMO's network converter.
// The classes are declared in sumo/common/sumoitems.h.
#pragma once

#include "sumoitem.h"
