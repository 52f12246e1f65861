#include "toolcursors.h"

#include <QCoreApplication>
#include <QPixmap>

namespace Kavrelga {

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
QCursor tazCursor;

namespace {

QCursor *const allCursors[] = {&nodeCursor,     &junctionCursor,  &edgeCursor,
                               &laneCursor,     &splitCursor,     &stoplineCursor,
                               &crosswalkCursor, &connectionCursor, &routeCursor,
                               &detectorCursor, &edetectorCursor, &dtGroupCursor,
                               &compositeDtCursor, &ptStopCursor, &pdtCursor,
                               &waCursor,       &tazCursor};

// A cursor constructed while the library loads, before any application
// object, holds no shape data yet; it becomes a plain arrow as soon as the
// application object exists.
void initArrowCursors()
{
    for (QCursor *cursor : allCursors)
        *cursor = QCursor(Qt::ArrowCursor);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(initArrowCursors)

void loadToolCursors()
{
    const struct
    {
        QCursor *cursor;
        const char *path;
    } cursors[] = {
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
    for (const auto &c : cursors)
        *c.cursor = QCursor(QPixmap(QString::fromLatin1(c.path)), 0, 0);
}

} // namespace Kavrelga
