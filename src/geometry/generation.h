// Generation header of the current model library. The sources that both
// model generations build from (common/) declare their names between
// KAV_GENERATION_BEGIN and KAV_GENERATION_END, which open and close the
// generation's namespace, and export them with KAV_GENERATION_EXPORT.
#pragma once

#include "kavrela_export.h"

#define KAV_GENERATION_EXPORT KAVRELA_EXPORT
#define KAV_GENERATION_BEGIN namespace Kavrela {
#define KAV_GENERATION_END }
