#include "legacy/scene/itemcursors.h"

#include <QCoreApplication>
#include <QPixmap>

QCursor nodeCursor;
QCursor junctionCursor;
QCursor edgeCursor;
QCursor laneCursor;
QCursor splitCursor;
QCursor stoplineCursor;
QCursor crosswalkCursor;
QCursor connectionCursor;
QCursor routeCursor;
QCursor detectorCursor;
QCursor edetectorCursor;
QCursor dtGroupCursor;
QCursor compositeDtCursor;
QCursor ptStopCursor;
QCursor pdtCursor;
QCursor waCursor;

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

namespace {

// A cursor constructed while the library loads, before any application
// object, holds no shape data; it must not be used before it is assigned. The
// application's start gives every cursor the arrow shape.
void initArrowCursors()
{
    for (const ItemCursor &c : itemCursors)
        *c.cursor = QCursor(Qt::ArrowCursor);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(initArrowCursors)

void loadItemCursors()
{
    for (const ItemCursor &c : itemCursors)
        *c.cursor = QCursor(QPixmap(QString::fromLatin1(c.path)), 0, 0);
}
