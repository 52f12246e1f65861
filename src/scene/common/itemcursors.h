// The mouse cursors of the items. Until a scene network is made under a GUI
// application they are plain arrows; the first one gives them their pixmaps
// from the library's resource tree (hot spot at the top-left pixel). Each
// library names the pixmap of each cursor in its own table.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QCursor>

KAV_EDITOR_BEGIN

KAV_EDITOR_EXPORT extern QCursor nodeCursor;
KAV_EDITOR_EXPORT extern QCursor junctionCursor;
KAV_EDITOR_EXPORT extern QCursor edgeCursor;
KAV_EDITOR_EXPORT extern QCursor laneCursor;
KAV_EDITOR_EXPORT extern QCursor splitCursor;
KAV_EDITOR_EXPORT extern QCursor stoplineCursor;
KAV_EDITOR_EXPORT extern QCursor crosswalkCursor;
KAV_EDITOR_EXPORT extern QCursor connectionCursor;
KAV_EDITOR_EXPORT extern QCursor routeCursor;
KAV_EDITOR_EXPORT extern QCursor detectorCursor;
KAV_EDITOR_EXPORT extern QCursor edetectorCursor;
KAV_EDITOR_EXPORT extern QCursor dtGroupCursor;
KAV_EDITOR_EXPORT extern QCursor compositeDtCursor;
KAV_EDITOR_EXPORT extern QCursor ptStopCursor;
KAV_EDITOR_EXPORT extern QCursor pdtCursor;
KAV_EDITOR_EXPORT extern QCursor waCursor;
#if !KAV_EDITOR_LEGACY
KAV_EDITOR_EXPORT extern QCursor tazCursor;
#endif

// A cursor and the resource path of its pixmap.
struct ItemCursor
{
    QCursor *cursor;
    const char *path;
};

// Makes each cursor of the table from its pixmap. Needs a QGuiApplication.
KAV_EDITOR_EXPORT void loadCursorPixmaps(const ItemCursor *table, int count);

KAV_EDITOR_END
