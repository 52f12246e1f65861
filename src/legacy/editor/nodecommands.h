// The legacy editor's undo commands that join nodes and build junction
// connections. The declaration is the one both editor generations share
// (editor/common/nodecommands.h), in the legacy generation.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "editor/common/nodecommands.h"
