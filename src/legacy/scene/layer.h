// The named layers of the legacy scene network and their item groups. The
// declaration is the one both editor generations share (scene/common/layer.h),
// in the legacy generation.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "scene/common/layer.h"
