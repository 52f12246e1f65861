// The drag handle of the legacy items' relation edits. The declaration is the
// one both editor generations share (scene/common/dragdropmarker.h), in the
// legacy generation.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "scene/common/dragdropmarker.h"
