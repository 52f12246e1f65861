// 2-D affine transform of the current generation.
#pragma once

#include "generation.h"

#include "common/matrix.h"
