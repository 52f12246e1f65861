// The element writers shared with the legacy generation, in this library's
// namespace.
#pragma once

#include "geometry/generation.h"
#include "model/common/elementwriters.h"
