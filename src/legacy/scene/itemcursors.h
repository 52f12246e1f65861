// The mouse cursors of the legacy items. The cursors are declared in the
// header both editor generations share (scene/common/itemcursors.h), in the
// legacy generation; the pixmaps come from this library's resource tree.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "scene/common/itemcursors.h"

// The resource path of each item cursor, in the order of the declarations;
// loads them.
KAVRELG_EXPORT extern const ItemCursor itemCursors[16];
KAVRELG_EXPORT void loadItemCursors();
