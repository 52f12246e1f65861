// The legacy editor's undo commands on signal-group and walking-area content.
// The declaration is the one both editor generations share
// (editor/common/contentcommands.h), in the legacy generation.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "editor/common/contentcommands.h"
