// Item of a legacy node. The declaration is the one both editor generations
// share (scene/common/nodeg.h), in the legacy generation.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "scene/common/nodeg.h"
