// Type ids of the legacy editor's graphics items. The declaration is the one
// both editor generations share (scene/common/itemtypes.h), in the legacy
// generation.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "scene/common/itemtypes.h"
