// The rubber-band line of the legacy drawing tools. The declaration is the one
// both editor generations share (scene/common/connectionline.h), in the legacy
// generation.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "scene/common/connectionline.h"
