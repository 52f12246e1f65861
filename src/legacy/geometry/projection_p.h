// Library-internal access to the process-wide projection.
#pragma once

#include "generation.h"

// Replaces the definition of the geographic source system and drops the
// plane; an empty text restores "+proj=latlong +ellps=WGS84". For tests of
// the failure paths.
KAVREL_EXPORT void setProjectionSourceDefinition(const char *definition);
