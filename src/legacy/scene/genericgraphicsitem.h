// Base of the legacy graphics items that show network objects. The declaration
// is the one both editor generations share
// (scene/common/genericgraphicsitem.h), in the legacy generation.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "scene/common/genericgraphicsitem.h"
