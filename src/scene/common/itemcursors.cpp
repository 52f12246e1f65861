#include KAV_EDITOR_GENERATION_HEADER

#include "itemcursors.h"

#include <QCoreApplication>
#include <QPixmap>

KAV_EDITOR_BEGIN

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
#if !KAV_EDITOR_LEGACY
QCursor tazCursor;
#endif

namespace {

QCursor *const allCursors[] = {
    &nodeCursor,     &junctionCursor,  &edgeCursor,        &laneCursor,
    &splitCursor,    &stoplineCursor,  &crosswalkCursor,   &connectionCursor,
    &routeCursor,    &detectorCursor,  &edetectorCursor,   &dtGroupCursor,
    &compositeDtCursor, &ptStopCursor, &pdtCursor,         &waCursor,
#if !KAV_EDITOR_LEGACY
    &tazCursor,
#endif
};

// A cursor constructed while the library loads, before any application
// object, holds no shape data and must not be used before it is assigned; it
// becomes a plain arrow as soon as the application object exists.
void initArrowCursors()
{
    for (QCursor *cursor : allCursors)
        *cursor = QCursor(Qt::ArrowCursor);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(initArrowCursors)

void loadCursorPixmaps(const ItemCursor *table, int count)
{
    for (int i = 0; i < count; ++i)
        *table[i].cursor = QCursor(QPixmap(QString::fromLatin1(table[i].path)), 0, 0);
}

KAV_EDITOR_END
