// The mouse cursors of the items (declared in the shared itemcursors.h):
// arrows until the first scene network loads their pixmaps from the resource
// tree.
#pragma once

#include "itemcursors.h"

namespace Kavrelga {

// Makes every item cursor from its pixmap, hot spot at the top-left pixel.
// Needs a QGuiApplication.
KAVRELGA_EXPORT void loadToolCursors();

} // namespace Kavrelga
