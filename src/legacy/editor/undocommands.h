// The legacy editor's undo commands that keep snapshots of objects. The
// declaration is the one both editor generations share
// (editor/common/undocommands.h), in the legacy generation.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "editor/common/undocommands.h"
