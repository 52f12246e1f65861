// Item of a legacy signal group (draws nothing). The declaration is the one
// both editor generations share (scene/common/signalgroupg.h), in the legacy
// generation.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "scene/common/signalgroupg.h"
