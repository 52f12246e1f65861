// The legacy editor's editing modes: the tool slots, the end of a mode with
// the commit of what it built, the edit-aid resets, picking of items near a
// point, and forgetting the objects of a mode when they go.

#include "legacy/editor/netedit.h"
#include "legacy/editor/netedit_p.h"

#include "editor/common/neteditcommon_p.h"
#include "legacy/editor/undocommands.h"

#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/control/route.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/model/polygonobject.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/edge.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/road/walkingarea.h"
#include "legacy/scene/connectiong.h"
#include "legacy/scene/connectionline.h"
#include "legacy/scene/crosswalkg.h"
#include "legacy/scene/genericgraphicsitem.h"
#include "legacy/scene/itemtypes.h"
#include "legacy/scene/kavrelg.h"
#include "legacy/scene/layer.h"
#include "legacy/scene/walkingareag.h"

#include <QAction>
#include <QCursor>
#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QPainterPath>
#include <QPixmap>
#include <QUndoStack>

namespace {

// A cursor image by resource path, with its hot spot in image pixels. A null file stands for a
// mode that has no cursor here.
struct ModeCursor
{
    const char *file;
    int hotX, hotY;
};

// Pairs with modeAction(): a new mode needs a case in both, or it falls to the default and gets no
// image here and no action to uncheck there.
ModeCursor modeCursor(int mode)
{
    switch (mode) {
    case NetEditPrivate::AddNodeMode: return {":/cursors/add_node_cursor.png", 2, 2};
    case NetEditPrivate::AddJunctionMode: return {":/cursors/add_junction_cursor.png", 2, 2};
    case NetEditPrivate::AddEdgeMode: return {":/cursors/add_edge_cursor.png", 0, 0};
    case NetEditPrivate::LanesConnectionMode: return {":/cursors/add_conn_cursor.png", 0, 0};
    case NetEditPrivate::AddDetectorMode: return {":/cursors/add_dt_cursor.png", 0, 0};
    case NetEditPrivate::AddEmergencyDetectorMode: return {":/cursors/add_edt_cursor.png", 0, 0};
    case NetEditPrivate::AddCompositeDetectorMode:
        return {":/cursors/join_dt_groups_cursor.png", 0, 0};
    case NetEditPrivate::AddCrosswalkMode: return {":/cursors/add_crosswalk_cursor.png", 0, 0};
    case NetEditPrivate::AddWalkingAreaMode: return {":/cursors/add_wa_cursor.png", 0, 0};
    case NetEditPrivate::JoinNodesMode: return {":/cursors/join_nodes_cursor.png", 2, 2};
    case NetEditPrivate::AddRouteMode: return {":/cursors/add_route.png", 0, 0};
    case NetEditPrivate::AddPolygonMode: return {":/cursors/add_polygon_cursor.png", 2, 2};
    case NetEditPrivate::AddPtStopMode: return {":/cursors/add_pt_stop_cursor.png", 2, 2};
    default: return {nullptr, 0, 0};
    }
}

} // namespace

// The slot gets the checked state of its action: true enters the mode, false just ends the current
// one. The slots below work in the same way and differ in the mode they pass.
void NetEdit::on_addNode_triggered(bool on)
{
    d->enterMode(NetEditPrivate::AddNodeMode, on);
}

void NetEdit::on_addJunction_triggered(bool on)
{
    d->enterMode(NetEditPrivate::AddJunctionMode, on);
}

void NetEdit::on_addEdge_triggered(bool on)
{
    d->enterMode(NetEditPrivate::AddEdgeMode, on);
}

void NetEdit::on_addLanesConnection_triggered(bool on)
{
    d->enterMode(NetEditPrivate::LanesConnectionMode, on);
}

void NetEdit::on_addDetector_triggered(bool on)
{
    d->enterMode(NetEditPrivate::AddDetectorMode, on);
}

void NetEdit::on_addEmergencyDetector_triggered(bool on)
{
    d->enterMode(NetEditPrivate::AddEmergencyDetectorMode, on);
}

void NetEdit::on_addCompositeDetector_triggered(bool on)
{
    d->enterMode(NetEditPrivate::AddCompositeDetectorMode, on);
}

void NetEdit::on_addCrosswalk_triggered(bool on)
{
    d->enterMode(NetEditPrivate::AddCrosswalkMode, on);
}

void NetEdit::on_addWalkingArea_triggered(bool on)
{
    d->enterMode(NetEditPrivate::AddWalkingAreaMode, on);
}

void NetEdit::on_actionJoin_nodes_mode_triggered(bool on)
{
    d->enterMode(NetEditPrivate::JoinNodesMode, on);
}

void NetEdit::on_addRoute_triggered(bool on)
{
    d->enterMode(NetEditPrivate::AddRouteMode, on);
}

void NetEdit::on_addPolygon_triggered(bool on)
{
    d->enterMode(NetEditPrivate::AddPolygonMode, on);
}

void NetEdit::on_addPtStop_triggered(bool on)
{
    d->enterMode(NetEditPrivate::AddPtStopMode, on);
}

// The way back from a mode to the action that starts it, which finishMode() uses to uncheck the
// button. A value without a case, such as that of no mode, gives null, so callers have to test the
// result.
QAction *NetEditPrivate::modeAction(int m) const
{
    switch (m) {
    case AddNodeMode: return addNode;
    case AddJunctionMode: return addJunction;
    case AddEdgeMode: return addEdgeAction;
    case LanesConnectionMode: return addLanesConnection;
    case AddDetectorMode: return addDetector;
    case AddEmergencyDetectorMode: return addEmergencyDetector;
    case AddCompositeDetectorMode: return addCompositeDetector;
    case AddCrosswalkMode: return addCrosswalk;
    case AddWalkingAreaMode: return addWalkingArea;
    case JoinNodesMode: return actionJoin_nodes_mode;
    case AddRouteMode: return addRoute;
    case AddPolygonMode: return addPolygon;
    case AddPtStopMode: return addPtStop;
    default: return nullptr;
    }
}

// Switching modes passes through finishMode(), so what the old mode built is committed or dropped
// before the new mode touches the shared picks, preview line and cursor. With on false that is the
// whole job.
void NetEditPrivate::enterMode(int m, bool on)
{
    finishMode();
    if (!on)
        return;
    mode = m;
    if (view) {
        // Read after finishMode() has put back the view's own drag mode. Read earlier, it would
        // save the NoDrag of the previous mode, and the view would stay without dragging.
        savedDragMode = view->dragMode();
        view->setDragMode(QGraphicsView::NoDrag);
    }
    const ModeCursor cursor = modeCursor(m);
    // Qt keeps override cursors on a stack. This pushes one entry, and finishMode() takes it off
    // again.
    QGuiApplication::setOverrideCursor(
        QCursor(QPixmap(QString::fromLatin1(cursor.file)), cursor.hotX, cursor.hotY));

    // The scene promises no order for its selected items, so with two junctions selected either
    // may become the start of the chain.
    if (m == AddEdgeMode && scene && net) {
        // A selected node starts the chain of edges; a further selected
        // junction ends its first edge.
        for (QGraphicsItem *gi : scene->selectedItems()) {
            auto *node = qobject_cast<Node *>(net->item2object(gi));
            if (!node || node == chainStartNode)
                continue;
            // With junctions A and B selected and met in that order, A becomes the start, then
            // addEdge(B) builds the edge and moves the start on to B. The break leaves further
            // selected nodes alone. A dead end met second is skipped and the search goes on.
            if (!chainStartNode) {
                chainStartNode = node;
                startPreviewLine(node->pos());
            } else if (node->type() != Node::DeadEnd) {
                addEdge(node);
                break;
            }
        }
    } else if (m == AddPolygonMode && net && !newPolygonItem) {
        // The polygon is registered at once, since its scene item is what the user draws into. It
        // has no undo step yet: finishMode() records it if it got a shape and deletes it if not.
        auto *polygon = new PolygonObject(nullptr);
        net->addItem(polygon, 0);
        polygonObject = polygon;
        newPolygonItem = net->object2item(polygon);
        if (newPolygonItem) {
            // Kept out of selection while it is being drawn; finishMode() makes it selectable
            // again once it has a shape.
            newPolygonItem->setFlag(QGraphicsItem::ItemIsSelectable, false);
            newPolygonItem->setEdit(true);
        }
    }
}

// Commits first and resets afterwards: the detector and route steps read mode and the picks, which
// are cleared further down. The polygon and the walking area are committed after the reset, from
// their own pointers. Vertex editing is ended even when no mode is active, as it can run outside
// one.
void NetEditPrivate::finishMode()
{
    endGeometryEdit();
    if (mode == NoMode)
        return;

    // The group of the last detector is recorded once, when the mode ends. The comparison with
    // recordedGroup keeps a group that already has its undo step from being pushed a second time.
    if (mode == AddDetectorMode && lastDetector && lastDetector->group() && undoStack
        && lastDetector->group() != recordedGroup)
        undoStack->push(new AddItemCommand(q, lastDetector->group()));
    recordedGroup = nullptr;
    if (mode == AddRouteMode && route) {
        if (undoStack) {
            // A route of fewer than two edges is no route a document holds
            // (its writer leaves it out): it goes, as an empty one does.
            if (route->steps().size() < 2) {
                // Read before the route is deleted, to tell a route that was begun from one
                // without a single step. One step brings the message; an empty route goes
                // silently.
                const bool drawn = !route->steps().isEmpty();
                // The member is cleared before the delete, so code that runs while the route goes
                // finds no current route. It also makes the layer step below skip it.
                Route *unfinished = route.data();
                route = nullptr;
                delete unfinished;
                if (drawn)
                    emit q->logMessage(
                        NetEdit::tr("The route was not made: a route needs at least two edges"),
                        QtWarningMsg);
            } else {
                undoStack->push(new AddItemCommand(q, route.data()));
            }
        }
        // Null when the route was dropped above, so just a kept route has its item moved under the
        // routes layer.
        GenericGraphicsItem *item = route && net ? net->object2item(route.data()) : nullptr;
        if (Layer *routes = net ? net->layer(Kavrelg::layerRoutes) : nullptr) {
            if (item)
                item->setParentItem(routes);
        }
    }
    if (QAction *a = modeAction(mode)) {
        // Unchecking would send toggled() to whatever listens. The previous blocking state is put
        // back rather than set to false, in case the action was already blocked.
        const bool blocked = a->blockSignals(true);
        a->setChecked(false);
        a->blockSignals(blocked);
    }

    mode = NoMode;
    if (view)
        view->setDragMode(savedDragMode);
    chainStartNode = nullptr;
    connectionStartLane = nullptr;
    lastDetector = nullptr;
    compositeStartGroup = nullptr;
    route = nullptr;
    hoverItem = nullptr;
    compositeGroups.clear();
    // The marker and the highlight of the mode go with it.
    clearHoverMarks();
    // Deleting a graphics item also takes it out of its scene. The pointer has to be cleared as
    // well, because startPreviewLine() reuses a line that is still set.
    delete previewLine;
    previewLine = nullptr;
    delete rectItem;
    rectItem = nullptr;

    // Both members are cleared before the polygon is handled, so a delete here cannot leave them
    // pointing at it. Editing is ended before the shape is looked at. A polygon with a shape is
    // kept even without an undo stack; an empty one is deleted.
    if (GenericGraphicsItem *item = newPolygonItem) {
        NetObject *polygon = polygonObject.data();
        newPolygonItem = nullptr;
        polygonObject = nullptr;
        item->setEdit(false);
        if (item->shape().elementCount() > 0) {
            item->setFlag(QGraphicsItem::ItemIsSelectable, true);
            if (undoStack && polygon)
                undoStack->push(new AddItemCommand(q, polygon));
        } else {
            delete polygon;
        }
    }
    polygonObject = nullptr;

    // The same rule as for the polygon: an area with no items is deleted, and one with items stays
    // and gets an undo step where there is a stack.
    if (WalkingArea *area = walkingArea.data()) {
        walkingArea = nullptr;
        if (area->items().isEmpty())
            delete area;
        else if (undoStack)
            undoStack->push(new AddItemCommand(q, area));
    }

    // One restore would merely uncover the cursor below, so the loop runs until the stack is
    // empty, whoever pushed onto it.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

// --- edit aids ------------------------------------------------------------------

void NetEditPrivate::endConnectionsLanesEdit()
{
    endRelationEdit(connectionsEdit, &Connectiong::setLanesEdit);
}

void NetEditPrivate::endCrossWalksLanesEdit()
{
    endRelationEdit(crosswalksEdit, &CrossWalkg::setLanesEdit);
}

void NetEditPrivate::endWalkingAreasEdit()
{
    endRelationEdit(walkingAreasEdit, &WalkingAreag::setConnectionsEdit);
}

// Hides the marker but keeps it for the next hover. The highlight pointer is cleared before the
// colour is reset, so code reached from that call finds no highlighted item.
void NetEditPrivate::clearHoverMarks()
{
    if (markerCircle)
        markerCircle->hide();
    if (GenericGraphicsItem *item = highlightedItem) {
        highlightedItem = nullptr;
        item->resetColor();
    }
}

// Reuses the current line by moving its start; its end stays where it was last put. A new line
// begins with both ends at the point, so it has no length until its end is moved.
void NetEditPrivate::startPreviewLine(const QPointF &point)
{
    if (previewLine) {
        previewLine->setStart(point);
        return;
    }
    previewLine = new ConnectionLine(point, nullptr);
    previewLine->setEnd(point);
    if (scene)
        scene->addItem(previewLine);
}

// --- picking --------------------------------------------------------------------

// The items whose bounding rectangles meet the square of side metres around
// a geographic point, topmost first.
static QList<QGraphicsItem *> itemsInSquare(QGraphicsScene *scene, QGraphicsView *view,
                                            const QPointF &geoPoint, double side)
{
    if (!scene)
        return {};
    // The square is laid out in plane coordinates and its corners are turned back into geographic
    // ones, the coordinates of the scene. With side 4 and a centre at (100, 50) in the plane, it
    // spans 98 to 102 and 48 to 52.
    QRectF square(0, 0, side, side);
    square.moveCenter(geoToXY(geoPoint));
    // The conversion may swap the order of the corners along an axis, which would give a negative
    // width or height; normalized() puts them in order.
    const QRectF geoSquare =
        QRectF(xyToGeo(square.topLeft()), xyToGeo(square.bottomRight())).normalized();
    // The view's transform matters for items that ignore transformations, whose size in the scene
    // depends on the zoom.
    return scene->items(geoSquare, Qt::IntersectsItemBoundingRect, Qt::DescendingOrder,
                        view ? view->transform() : QTransform());
}

// The list comes topmost first and is walked from its end, so among overlapping items of the type
// the lowest one is returned. Null means that no such item meets the square.
QGraphicsItem *NetEditPrivate::itemAt(const QPointF &geoPoint, int type, double side) const
{
    const QList<QGraphicsItem *> list = itemsInSquare(scene, view, geoPoint, side);
    for (int i = list.size() - 1; i >= 0; --i) {
        if (list.at(i)->type() == type)
            return list.at(i);
    }
    return nullptr;
}

// Same walk as itemAt(), so the result runs from the lowest item to the topmost, the reverse of
// the scene's order.
QList<QGraphicsItem *> NetEditPrivate::itemsAt(const QPointF &geoPoint, const QList<int> &types,
                                               double side) const
{
    QList<QGraphicsItem *> result;
    const QList<QGraphicsItem *> list = itemsInSquare(scene, view, geoPoint, side);
    for (int i = list.size() - 1; i >= 0; --i) {
        if (types.contains(list.at(i)->type()))
            result << list.at(i);
    }
    return result;
}

// --- objects that go --------------------------------------------------------

void NetEditPrivate::forgetObject(NetObject *obj)
{
    // The object's item still exists: the scene network deletes it after
    // the removal is reported.
    GenericGraphicsItem *item = net ? net->object2item(obj) : nullptr;
    // Matches by item or by the object behind the item, so a pointer is still recognised when the
    // network gives no item for obj.
    auto shows = [obj, item](GenericGraphicsItem *gi) {
        return gi && (gi == item || gi->networkObject() == obj);
    };
    // A first pick that goes ends its rubber-band line too.
    if (chainStartNode == obj) {
        chainStartNode = nullptr;
        removePreviewLine();
    }
    if (connectionStartLane == obj) {
        connectionStartLane = nullptr;
        removePreviewLine();
    }
    if (lastDetector == obj)
        lastDetector = nullptr;
    if (compositeStartGroup == obj) {
        compositeStartGroup = nullptr;
        removePreviewLine();
    }
    // Walked from the end because removeAt() shifts the later entries down. Entries that have
    // already become null are dropped on the way.
    for (int i = compositeGroups.size() - 1; i >= 0; --i) {
        if (!compositeGroups.at(i) || compositeGroups.at(i) == obj)
            compositeGroups.removeAt(i);
    }
    // With the pointer gone, finishMode() neither records nor deletes this route. The same holds
    // for the walking area and the polygon below.
    if (route == obj)
        route = nullptr;
    if (walkingArea == obj)
        walkingArea = nullptr;
    if (polygonObject == obj || shows(newPolygonItem)) {
        polygonObject = nullptr;
        newPolygonItem = nullptr;
    }
    // Without a template, addEdge() goes back to its default of one lane each way.
    if (templateEdge == obj)
        templateEdge = nullptr;
    if (templateCrosswalk == obj)
        templateCrosswalk = nullptr;
    if (shows(hoverItem)) {
        hoverItem = nullptr;
        if (markerCircle)
            markerCircle->hide();
    }
    // Unlike clearHoverMarks(), this does not reset the colour, as the item is about to be
    // deleted.
    if (shows(highlightedItem)) {
        highlightedItem = nullptr;
        if (markerCircle)
            markerCircle->hide();
    }
    if (item) {
        // These lists hold plain item pointers, which would dangle once the network deletes the
        // item. The type value tells which list can hold it and makes the static cast valid.
        geometryEditItems.removeAll(item);
        if (item->type() == ConnectionType)
            connectionsEdit.removeAll(static_cast<Connectiong *>(item));
        else if (item->type() == CrossWalkType)
            crosswalksEdit.removeAll(static_cast<CrossWalkg *>(item));
        else if (item->type() == WalkingAreaType)
            walkingAreasEdit.removeAll(static_cast<WalkingAreag *>(item));
    }
}
