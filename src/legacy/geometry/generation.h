// Generation header of the legacy model library: the sources shared with the
// current generation (geometry/common/) declare their names in the global
// namespace and export them from this library.
#pragma once

#include "kavrel_export.h"

#define KAV_GENERATION_EXPORT KAVREL_EXPORT
#define KAV_GENERATION_BEGIN
#define KAV_GENERATION_END
