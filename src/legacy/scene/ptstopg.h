// Item of a legacy public-transport stop. The declaration is the one both
// editor generations share (scene/common/ptstopg.h), in the legacy
// generation.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "scene/common/ptstopg.h"
