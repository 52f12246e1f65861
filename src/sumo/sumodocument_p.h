// One XML file of the current SUMO export (see sumo/common/sumodocument_p.h).
#pragma once

#include "geometry/generation.h"
#include "sumo/common/sumodocument_p.h"
