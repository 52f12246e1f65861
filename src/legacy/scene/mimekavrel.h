// Payload of a drag started from a legacy drag marker. The declaration is the
// one both editor generations share (scene/common/mimekavrel.h), in the legacy
// generation.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "scene/common/mimekavrel.h"
