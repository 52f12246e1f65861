// The members of the SUMO model items that both model generations define
// alike, built under this generation's headers.
#include "sumoitems_p.h"

#include "legacy/road/lane.h"

#include "sumo/common/sumoitems_impl_p.h"
