// The controller's event filter on the view, the object tree and the scene:
// a drag of selected items recorded as one undo step, vertex insertion with
// Control, the queued click, double-click geometry edits, drops of drag
// markers, Delete in the tree and the context menus. What the editor
// generations do differently has its hooks: the hover feedback of their
// modes (hoverMoved), which presses the scene does not see
// (pressKeptFromScene), the markers only one generation has
// (dropOnLaneMore), and the small differences of the sources headers
// (vertexOnFirstEditedItem, pickWithViewportTransform, markDropChanged).

#include KAV_EDITOR_GENERATION_HEADER
#include "neteditcommon_p.h"
#include "contentcommands.h"
#include "undocommands.h"

#include "scene/common/itemtypes.h"
#include "scene/common/layer.h"
#include "scene/common/mimekavrel.h"

#include <QContextMenuEvent>
#include <QGraphicsScene>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QTreeWidget>
#include <QVariantMap>

KAV_EDITOR_BEGIN

namespace {

bool controlHeld()
{
    return QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
}

// The object a marker's map holds under key when it is a T; absent
// otherwise.
template <class T>
T *markerObject(const QVariantMap &map, const char *key)
{
    const QVariant v = map.value(QString::fromLatin1(key));
    if (!v.isValid() || !v.canConvert<QObject *>())
        return nullptr;
    return qobject_cast<T *>(v.value<QObject *>());
}

// The item of the walking area that a marker's map names under "wa_item"
// (null for the area's own marker). False for a marker of an item that the
// area no longer holds: its address is never followed.
bool markerWaItem(WalkingArea *area, const QVariantMap &map, WalkingArea::Item **item)
{
    *item = map.value(QStringLiteral("wa_item")).value<WalkingArea::Item *>();
    return !*item || area->items().contains(*item);
}

} // namespace

QList<QGraphicsItem *> itemsUnderPointer(const NetEditPrivate *d, const QPointF &pt)
{
    if (!d->scene)
        return {};
    QTransform device;
    if (d->view)
        device = pickWithViewportTransform ? d->view->viewportTransform() : d->view->transform();
    return LayerGroup::withoutGroups(
        d->scene->items(pt, Qt::IntersectsItemShape, Qt::DescendingOrder, device));
}

bool NetEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (d->scene && watched == d->scene) {
        switch (event->type()) {
        case QEvent::GraphicsSceneMouseMove:
            if (d->sceneMouseMove(static_cast<QGraphicsSceneMouseEvent *>(event)))
                return true;
            break;
        case QEvent::GraphicsSceneMousePress:
            if (d->sceneMousePress(static_cast<QGraphicsSceneMouseEvent *>(event)))
                return true;
            break;
        case QEvent::GraphicsSceneMouseRelease:
            if (controlHeld() && !d->geometryEditItems.isEmpty())
                return true;
            break;
        case QEvent::GraphicsSceneMouseDoubleClick:
            d->sceneDoubleClick(static_cast<QGraphicsSceneMouseEvent *>(event));
            return true;
        case QEvent::GraphicsSceneDrop:
            d->sceneDrop(static_cast<QGraphicsSceneDragDropEvent *>(event));
            break;
        default: break;
        }
    }
    // The tree still handles the key itself.
    if (d->objectsTree && watched == d->objectsTree && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete)
        removeSelectedItems();
    if (event->type() == QEvent::ContextMenu
        && ((d->view && watched == d->view) || (d->objectsTree && watched == d->objectsTree)))
        d->contextMenu(watched, static_cast<QContextMenuEvent *>(event));
    return false;
}

bool NetEditPrivate::sceneMouseMove(QGraphicsSceneMouseEvent *event)
{
    const QPointF pos = event->scenePos();
    const bool leftHeld = event->buttons() & Qt::LeftButton;

    // The first move of a drag records the selected movable objects before
    // they move; the release pushes the step.
    if (leftHeld && undoStack && !pendingMoveCommand && geometryEditItems.isEmpty() && scene
        && net) {
        for (QGraphicsItem *gi : scene->selectedItems()) {
            if (!(gi->flags() & QGraphicsItem::ItemIsMovable)
                || gi->type() == GeometryEditorMarkerType)
                continue;
            NetObject *obj = net->item2object(gi);
            if (!obj)
                continue;
            if (!pendingMoveCommand)
                pendingMoveCommand = new ChangePropertyCommand(q);
            pendingMoveCommand->addObject(obj, QByteArray());
        }
        if (pendingMoveCommand)
            pendingMoveCommand->saveBefore();
    }

    hoverMoved(pos);

    // In the drawing modes the scene neither rubber-band selects nor drags.
    return mode != 0 && leftHeld && !newPolygonItem;
}

bool NetEditPrivate::sceneMousePress(QGraphicsSceneMouseEvent *event)
{
    const QPointF pos = event->scenePos();
    if (controlHeld()) {
        if (!geometryEditItems.isEmpty()) {
            if (scene)
                scene->clearSelection();
            const QList<GenericGraphicsItem *> items = geometryEditItems;
            for (GenericGraphicsItem *gi : items) {
                gi->addEditPoint(pos);
                if (vertexOnFirstEditedItem)
                    break;
            }
            return true;
        }
        if (newPolygonItem) {
            newPolygonItem->addEditPoint(pos);
            return true;
        }
    }
    // The click runs after the scene has handled the press (selection
    // included).
    QMetaObject::invokeMethod(q, "sceneMousePressed", Qt::QueuedConnection,
                              Q_ARG(int, int(event->button())), Q_ARG(QPointF, pos));
    return pressKeptFromScene(event);
}

void NetEditPrivate::sceneDoubleClick(QGraphicsSceneMouseEvent *event)
{
    for (QGraphicsItem *gi : itemsUnderPointer(this, event->scenePos())) {
        switch (gi->type()) {
        case ConnectionType:
        case DetectorGroupType:
        case EdgeType:
        case LaneType:
        case NodeType:
        case PolygonObjectType:
        case RouteType:
        case WalkingAreaType:
        case EdgeGroupType: startGeometryEdit(static_cast<GenericGraphicsItem *>(gi)); break;
        default: continue;
        }
        break;
    }
    if (pendingGeometryCommand)
        pendingGeometryCommand->saveBefore();
}

void NetEditPrivate::sceneDrop(QGraphicsSceneDragDropEvent *event)
{
    const auto *mime = qobject_cast<const MimeKavrel *>(event->mimeData());
    if (!mime || !net)
        return;
    const QVariantMap map = mime->map;
    const QPointF pos = event->scenePos();
    // The first item that takes drops ends the walk, whether the marker
    // applies to it or not.
    for (QGraphicsItem *gi : itemsUnderPointer(this, pos)) {
        if (!gi->acceptDrops())
            continue;
        if (gi->type() == LaneType) {
            auto *lane = qobject_cast<Lane *>(net->item2object(gi));
            if (!lane)
                continue;
            dropOnLane(lane, map, pos, event->modifiers());
            return;
        }
        if (gi->type() == CrossWalkType) {
            auto *crosswalk = qobject_cast<CrossWalk *>(net->item2object(gi));
            if (!crosswalk)
                continue;
            auto *area = markerObject<WalkingArea>(map, "walkingarea");
            WalkingArea::Item *item = nullptr;
            if (area && markerWaItem(area, map, &item))
                pushOrRun(undoStack,
                          new ChangeWaItemCommand(net, area, item, crosswalk, netPos(pos)));
            return;
        }
    }
}

void NetEditPrivate::dropOnLane(Lane *lane, const QVariantMap &map, const QPointF &pos,
                                Qt::KeyboardModifiers modifiers)
{
    if (auto *connection = markerObject<Connection>(map, "connection")) {
        Lane *from = markerObject<Lane>(map, "from");
        if (undoStack) {
            undoStack->push(from ? new ChangeConnectionCommand(net, connection, lane, nullptr)
                                 : new ChangeConnectionCommand(net, connection, nullptr, lane));
            return;
        }
        Lane *to = markerObject<Lane>(map, "to");
        if (from && from != lane && lane->hasStopline(nullptr))
            connection->setFrom(lane->stopline());
        else if (!from && to && to != lane && lane->hasStartline(nullptr))
            connection->setTo(lane->startline());
        markDropChanged(connection);
    } else if (auto *crosswalk = markerObject<CrossWalk>(map, "crosswalk")) {
        Lane *lane1 = markerObject<Lane>(map, "lane1");
        if (undoStack) {
            undoStack->push(lane1 ? new ChangeCrosswalkCommand(net, crosswalk, lane, nullptr)
                                  : new ChangeCrosswalkCommand(net, crosswalk, nullptr, lane));
            return;
        }
        Lane *lane2 = markerObject<Lane>(map, "lane2");
        if (lane1 && lane1 != lane)
            crosswalk->setLane1(lane);
        else if (!lane1 && lane2 && lane2 != lane)
            crosswalk->setLane2(lane);
        markDropChanged(crosswalk);
    } else if (auto *group = markerObject<DetectorGroup>(map, "DetectorGroup")) {
        pushOrRun(undoStack, new MoveDtGroupCommand(net, group, lane, netPos(pos)));
    } else if (auto *area = markerObject<WalkingArea>(map, "walkingarea")) {
        WalkingArea::Item *item = nullptr;
        if (markerWaItem(area, map, &item))
            pushOrRun(undoStack, new ChangeWaItemCommand(net, area, item, lane, netPos(pos)));
    } else {
        dropOnLaneMore(lane, map, pos, modifiers);
    }
}

KAV_EDITOR_END
