// The legacy signal-group content dialog, SignalGroupContent. The declaration
// is the one both editor generations share
// (dialogs/common/signalgroupcontenta.h), in the legacy generation.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "dialogs/common/signalgroupcontenta.h"
