// 2-D affine transform of the legacy generation.
#pragma once

#include "generation.h"

#include "geometry/common/matrix.h"
