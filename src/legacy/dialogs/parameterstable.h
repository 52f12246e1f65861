// The spreadsheet-like table of the legacy matrix dialogs. The declaration is
// the one both editor generations share (dialogs/common/parameterstable.h), in
// the legacy generation.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "dialogs/common/parameterstable.h"
