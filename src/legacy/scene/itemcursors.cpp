/*
 * Pairs the address of each item cursor with the resource path of its picture, in one constant
 * table that loadItemCursors hands whole to the shared loader.
 */
#include "legacy/scene/itemcursors.h"

// A new cursor needs its row here and the size raised in three places: here, in the header's
// declaration and in the call below.
const ItemCursor itemCursors[16] = {
    {&nodeCursor, ":/cursors/node_cursor.png"},
    {&junctionCursor, ":/cursors/junction_cursor.png"},
    {&edgeCursor, ":/cursors/edge_cursor.png"},
    {&laneCursor, ":/cursors/lane_cursor.png"},
    {&splitCursor, ":/cursors/split_cursor.png"},
    {&stoplineCursor, ":/cursors/stopline_cursor.png"},
    {&crosswalkCursor, ":/cursors/crosswalk_cursor.png"},
    {&connectionCursor, ":/cursors/connection_cursor.png"},
    {&routeCursor, ":/cursors/route_cursor.png"},
    {&detectorCursor, ":/cursors/detector_cursor.png"},
    {&edetectorCursor, ":/cursors/edetector_cursor.png"},
    {&dtGroupCursor, ":/cursors/dt_group_cursor.png"},
    {&compositeDtCursor, ":/cursors/composite_dt_cursor.png"},
    {&ptStopCursor, ":/cursors/pt_stop_cursor.png"},
    {&pdtCursor, ":/cursors/pdt_cursor.png"},
    {&waCursor, ":/cursors/wa_cursor.png"},
};

// Call it once the QGuiApplication exists, since Qt pixmaps cannot be made before.
void loadItemCursors()
{
    // A count below the table's size would leave out the last rows, one above it would read past
    // the end.
    loadCursorPixmaps(itemCursors, 16);
}
