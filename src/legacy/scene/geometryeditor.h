// Vertex editing of the legacy items and its point markers. The declaration is
// the one both editor generations share (scene/common/geometryeditor.h), in
// the legacy generation.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "scene/common/geometryeditor.h"
