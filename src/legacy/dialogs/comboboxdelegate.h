// The combo-box cell delegate of the legacy tables. The declaration is the one
// both editor generations share (dialogs/common/comboboxdelegate.h), in the
// legacy generation.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "dialogs/common/comboboxdelegate.h"
