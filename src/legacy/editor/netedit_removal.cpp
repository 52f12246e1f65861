// The removal steps of this editor (markers, tree entries that stay; the
// removal itself is shared), and the keys that the host's view reports.
#include "legacy/editor/netedit.h"
#include "legacy/editor/netedit_p.h"

#include "legacy/editor/contentcommands.h"
#include "legacy/editor/undocommands.h"
#include "editor/common/neteditcommon_p.h"

#include "legacy/control/route.h"
#include "legacy/road/lane.h"
#include "legacy/road/split.h"
#include "legacy/road/stopline.h"
#include "legacy/road/walkingarea.h"
#include "legacy/scene/dragdropmarker.h"
#include "legacy/scene/geometryeditor.h"
#include "legacy/scene/kavrelg.h"
#include "legacy/scene/walkingareag.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGraphicsScene>
#include <QPixmap>
#include <QSet>
#include <QTreeWidget>
#include <QUndoStack>

namespace {

// The walking-area item that a drag marker stands for: the marker's data
// names the walking area under "walkingarea" and the item under "wa_item".
// An item that the area no longer holds is never followed.
bool markedWalkingAreaItem(const QVariantMap &map, WalkingArea **area, WalkingArea::Item **item)
{
    *area = qobject_cast<WalkingArea *>(map.value(QStringLiteral("walkingarea")).value<QObject *>());
    *item = map.value(QStringLiteral("wa_item")).value<WalkingArea::Item *>();
    return *area && *item && (*area)->items().contains(*item);
}

} // namespace

bool NetEditPrivate::removeMarker(QGraphicsItem *item)
{
    if (item->type() == GeometryEditorMarker::Type) {
        static_cast<GeometryEditorMarker *>(item)->removePoint();
        return true;
    }
    if (item->type() != DragDropMarker::Type)
        return false;
    WalkingArea *area = nullptr;
    WalkingArea::Item *waItem = nullptr;
    if (markedWalkingAreaItem(static_cast<DragDropMarker *>(item)->map, &area, &waItem))
        pushOrRun(undoStack, new ChangeWaItemCommand(net, area, waItem, nullptr, QPointF(0, 0)));
    return true;
}

bool NetEditPrivate::removableTreeEntry(NetObject *obj) const
{
    // The first section of a lane exists as long as the lane does.
    auto *split = qobject_cast<Split *>(obj);
    return !(split && split->distance() == 0.0);
}

void NetEdit::sceneKeyPressed(int key, int)
{
    switch (key) {
    case Qt::Key_Escape:
        d->finishMode();
        d->clearHoverMarks();
        break;
    case Qt::Key_Backspace:
        if (d->mode == 11 && d->route) {
            d->clearHoverMarks();
            if (d->route->edgeCount() > 0) {
                d->route->removeEdge(d->route->edgeCount() - 1);
                d->connectionStartLane = nullptr;
                emit d->route->dirty();
            }
        }
        break;
    case Qt::Key_Delete:
        removeSelectedItems();
        break;
    case Qt::Key_Control:
        if (!d->geometryEditItems.isEmpty() || d->newPolygonItem)
            QApplication::setOverrideCursor(
                QCursor(QPixmap(QStringLiteral(":/cursors/add_mid_point_cursor.png")), 2, 2));
        break;
    default:
        break;
    }
}
