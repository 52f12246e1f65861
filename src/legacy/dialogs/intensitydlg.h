// The legacy measurement-data dialog, IntensityDlg. The declaration is the one
// both editor generations share (dialogs/common/intensitydlga.h), in the
// legacy generation.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "dialogs/common/intensitydlga.h"
