// The mouse cursors of the legacy items. Until a scene network is made under
// a GUI application they are plain arrows; the first one gives them their
// pixmaps from the library's resource tree (hot spot at the top-left pixel).
#pragma once

#include "kavrelg_export.h"

#include <QCursor>

KAVRELG_EXPORT extern QCursor nodeCursor;
KAVRELG_EXPORT extern QCursor junctionCursor;
KAVRELG_EXPORT extern QCursor edgeCursor;
KAVRELG_EXPORT extern QCursor laneCursor;
KAVRELG_EXPORT extern QCursor splitCursor;
KAVRELG_EXPORT extern QCursor stoplineCursor;
KAVRELG_EXPORT extern QCursor crosswalkCursor;
KAVRELG_EXPORT extern QCursor connectionCursor;
KAVRELG_EXPORT extern QCursor routeCursor;
KAVRELG_EXPORT extern QCursor detectorCursor;
KAVRELG_EXPORT extern QCursor edetectorCursor;
KAVRELG_EXPORT extern QCursor dtGroupCursor;
KAVRELG_EXPORT extern QCursor compositeDtCursor;
KAVRELG_EXPORT extern QCursor ptStopCursor;
KAVRELG_EXPORT extern QCursor pdtCursor;
KAVRELG_EXPORT extern QCursor waCursor;

// The resource path of each item cursor, in the order above; loads them.
struct ItemCursor
{
    QCursor *cursor;
    const char *path;
};
KAVRELG_EXPORT extern const ItemCursor itemCursors[16];
KAVRELG_EXPORT void loadItemCursors();
