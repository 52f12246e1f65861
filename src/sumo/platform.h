// The platform layer of the current generation (see sumo/common/platform.h).
#pragma once

#include "geometry/generation.h"
#include "sumo/common/platform.h"
