// Removal of the selection as one undoable step, and the keys that the
// host's view reports.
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
bool markedWalkingAreaItem(const QVariantMap &map, WalkingArea **area, WalkingArea::Item **item)
{
    *area = qobject_cast<WalkingArea *>(map.value(QStringLiteral("walkingarea")).value<QObject *>());
    *item = map.value(QStringLiteral("wa_item")).value<WalkingArea::Item *>();
    return *area && *item;
}

} // namespace

void NetEdit::removeSelectedItems()
{
    auto *action = qobject_cast<QAction *>(sender());
    const QByteArray filter = action ? action->data().toByteArray() : QByteArray();
    QList<NetObject *> removal;
    QSet<NetObject *> listed;
    auto list = [&](NetObject *obj) {
        if (!obj || listed.contains(obj) || (!filter.isEmpty() && !obj->inherits(filter.constData())))
            return;
        listed.insert(obj);
        removal.append(obj);
    };

    d->sceneSyncGuard = true;
    d->treeSyncGuard = true;
    if (d->scene && d->net) {
        const QList<QGraphicsItem *> selected = d->scene->selectedItems();
        // Removing a vertex or a walking-area item rebuilds markers: after
        // one, only items still selected are looked at.
        QSet<QGraphicsItem *> live(selected.cbegin(), selected.cend());
        for (QGraphicsItem *item : selected) {
            if (!live.contains(item))
                continue;
            bool rebuilt = false;
            if (item->type() == GeometryEditorMarker::Type) {
                static_cast<GeometryEditorMarker *>(item)->removePoint();
                rebuilt = true;
            } else if (item->type() == DragDropMarker::Type) {
                WalkingArea *area = nullptr;
                WalkingArea::Item *waItem = nullptr;
                if (markedWalkingAreaItem(static_cast<DragDropMarker *>(item)->map, &area,
                                          &waItem)) {
                    pushOrRun(d->undoStack, new ChangeWaItemCommand(d->net, area, waItem,
                                                                    nullptr, QPointF(0, 0)));
                    rebuilt = true;
                }
            } else {
                list(d->net->item2object(item));
            }
            if (rebuilt) {
                const QList<QGraphicsItem *> now = d->scene->selectedItems();
                live = QSet<QGraphicsItem *>(now.cbegin(), now.cend());
            }
        }
        d->scene->clearSelection();
    }
    for (QTreeWidgetItem *item : d->objectsTree->selectedItems()) {
        NetObject *obj = d->treeItemObjects.value(item);
        // The first section of a lane exists as long as the lane does.
        auto *split = qobject_cast<Split *>(obj);
        if (split && split->distance() == 0.0)
            continue;
        list(obj);
    }

    if (d->undoStack && !removal.isEmpty())
        d->undoStack->push(new RemoveCommand(d->net, removal));
    for (NetObject *obj : qAsConst(removal)) {
        // Stop and start lines belong to their lane and stay.
        if (obj->metaObject() == &Stopline::staticMetaObject)
            continue;
        d->removeTreeItems(d->objectItems.values(obj));
        obj->deleteLater();
    }
    d->sceneSyncGuard = false;
    d->treeSyncGuard = false;
    selectionChanged();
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
