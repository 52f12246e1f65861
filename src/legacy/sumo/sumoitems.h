// The items of the SUMO model of a legacy network (sumo/common/sumoitems.h).
// Their geometry is geographic (longitude, latitude in degrees) as the
// network objects hold it; the members that measure or write a shape convert
// each point into plane metres at that moment.
#pragma once

#include "legacy/geometry/generation.h"
#include "legacy/geometry/geopolyline.h"
#include "legacy/geometry/geoshape.h"

#include "sumo/common/sumoitems.h"
