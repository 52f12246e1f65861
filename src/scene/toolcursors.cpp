/*
 * Gives the shared item cursors their pixmaps by pairing the address of each cursor with a
 * resource path and passing the table on. Items take a copy of their cursor through setCursor() in
 * their constructors, so this has to run before the items are created; those built earlier keep
 * the cursor they copied.
 */
#include "toolcursors.h"

namespace Kavrelga {

void loadToolCursors()
{
    static const ItemCursor cursors[] = {
        {&nodeCursor, ":/kavrelga/cursors/node_cursor.png"},
        {&junctionCursor, ":/kavrelga/cursors/junction_cursor.png"},
        {&edgeCursor, ":/kavrelga/cursors/edge_cursor.png"},
        {&laneCursor, ":/kavrelga/cursors/lane_cursor.png"},
        {&splitCursor, ":/kavrelga/cursors/split_cursor.png"},
        {&stoplineCursor, ":/kavrelga/cursors/stopline_cursor.png"},
        {&crosswalkCursor, ":/kavrelga/cursors/crosswalk_cursor.png"},
        {&connectionCursor, ":/kavrelga/cursors/connection_cursor.png"},
        {&routeCursor, ":/kavrelga/cursors/route_cursor.png"},
        {&detectorCursor, ":/kavrelga/cursors/detector_cursor.png"},
        {&edetectorCursor, ":/kavrelga/cursors/edetector_cursor.png"},
        {&dtGroupCursor, ":/kavrelga/cursors/dt_group_cursor.png"},
        {&compositeDtCursor, ":/kavrelga/cursors/composite_dt_cursor.png"},
        {&ptStopCursor, ":/kavrelga/cursors/pt_stop_cursor.png"},
        {&pdtCursor, ":/kavrelga/cursors/pdt_cursor.png"},
        {&waCursor, ":/kavrelga/cursors/wa_cursor.png"},
        {&tazCursor, ":/kavrelga/cursors/taz_cursor.png"},
    };
    // The row count comes from the array itself, so a new row needs no second change here.
    loadCursorPixmaps(cursors, int(sizeof cursors / sizeof cursors[0]));
}

} // namespace Kavrelga
