// Item of a legacy polygon object. The declaration is the one both editor
// generations share (scene/common/polygonobjectg.h), in the legacy
// generation.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "scene/common/polygonobjectg.h"
