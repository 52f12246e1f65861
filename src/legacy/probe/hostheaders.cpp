// A host that links both editor libraries includes the current editor's
// headers by their flat names and the legacy editor's with their folder; the
// scene networks and controllers of both generations meet in one unit.

#include "netedit.h"
#include "networkg.h"

#include "legacy/editor/netedit.h"
#include "legacy/scene/kavrelg.h"

#include <type_traits>

static_assert(!std::is_same<Kavrelga::NetEdit, NetEdit>::value,
              "each generation has its own controller");
static_assert(std::is_base_of<Kavrela::Network, Kavrelga::Networkg>::value
                  && std::is_base_of<Kavrel, Kavrelg>::value,
              "each scene network is its generation's model network");
