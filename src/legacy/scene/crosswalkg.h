// Item of a legacy crosswalk. The declaration is the one both editor
// generations share (scene/common/crosswalkg.h), in the legacy generation.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "scene/common/crosswalkg.h"
