// The marker of the street-level panorama in the legacy scene. The
// declaration is the one both editor generations share
// (scene/common/panoramagraphicsitem.h), in the legacy generation.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "scene/common/panoramagraphicsitem.h"
