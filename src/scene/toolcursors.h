// The mouse cursors of the items: arrows until the first scene network
// loads their pixmaps from the resource tree.
#pragma once

#include "kavrelga_export.h"

#include <QCursor>

namespace Kavrelga {

KAVRELGA_EXPORT extern QCursor nodeCursor;
KAVRELGA_EXPORT extern QCursor junctionCursor;
KAVRELGA_EXPORT extern QCursor edgeCursor;
KAVRELGA_EXPORT extern QCursor laneCursor;
KAVRELGA_EXPORT extern QCursor splitCursor;
KAVRELGA_EXPORT extern QCursor stoplineCursor;
KAVRELGA_EXPORT extern QCursor crosswalkCursor;
KAVRELGA_EXPORT extern QCursor connectionCursor;
KAVRELGA_EXPORT extern QCursor routeCursor;
KAVRELGA_EXPORT extern QCursor detectorCursor;
KAVRELGA_EXPORT extern QCursor edetectorCursor;
KAVRELGA_EXPORT extern QCursor dtGroupCursor;
KAVRELGA_EXPORT extern QCursor compositeDtCursor;
KAVRELGA_EXPORT extern QCursor ptStopCursor;
KAVRELGA_EXPORT extern QCursor pdtCursor;
KAVRELGA_EXPORT extern QCursor waCursor;
KAVRELGA_EXPORT extern QCursor tazCursor;

// Makes every item cursor from its pixmap, hot spot at the top-left pixel.
// Needs a QGuiApplication.
KAVRELGA_EXPORT void loadToolCursors();

} // namespace Kavrelga
