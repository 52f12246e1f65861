// Painter paths built in plane metres, turned into legacy scene coordinates.
// The declaration is the one both editor generations share
// (scene/common/pathfunctions.h), in the legacy generation.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "scene/common/pathfunctions.h"
