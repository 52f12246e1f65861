// The items of the SUMO model (sumo/common/sumoitems.h) and the number format
// of every SUMO file.
#pragma once

#include "geometry/generation.h"
#include "sumo/common/sumoitems.h"

#include <QString>

namespace Kavrela {

// A coordinate, length, position, speed or width as written to SUMO files:
// fixed notation with one decimal.
KAVRELA_EXPORT QString sumoNumber(double value);

} // namespace Kavrela
