// Item of a legacy walking area. The declaration is the one both editor
// generations share (scene/common/walkingareag.h), in the legacy generation.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "scene/common/walkingareag.h"
