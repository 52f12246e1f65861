// Scene clicks that both editor generations handle alike: the items under a
// click, a point of the polygon being drawn, public-transport stops on the
// lanes under a click, and the end of the edit aids that a click away from
// them ends.

#include KAV_EDITOR_GENERATION_HEADER
#include "neteditcommon_p.h"
#include "nodecommands.h"
#include "undocommands.h"

#include "scene/common/layer.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>

KAV_EDITOR_BEGIN

namespace {

bool shiftHeld()
{
    // Reads the keyboard state as of the last event Qt handled, so the answer belongs to the click
    // being processed.
    return QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
}

} // namespace

QList<QGraphicsItem *> NetEditPrivate::itemsUnderClick(const QPointF &scenePoint,
                                                       bool viewportTransform) const
{
    if (!scene)
        return {};
    QTransform transform;
    // viewportTransform() includes the scroll offset and transform() does not. The scene needs a
    // device transform to hit items that ignore the view's scaling; without a view the identity is
    // used.
    if (view)
        transform = viewportTransform ? view->viewportTransform() : view->transform();
    return LayerGroup::withoutGroups(
        scene->items(scenePoint, Qt::IntersectsItemShape, Qt::DescendingOrder, transform));
}

void NetEditPrivate::addPolygonPointAt(const QList<QGraphicsItem *> &items,
                                       const QPointF &scenePoint)
{
    // Shift held during the click suppresses the new vertex, as does the absence of a polygon
    // being drawn.
    if (!newPolygonItem || shiftHeld())
        return;
    // A click on a vertex marker moves that vertex; it adds none.
    for (QGraphicsItem *gi : items) {
        if (gi->type() == GeometryEditorMarkerType)
            return;
    }
    newPolygonItem->addNewPoint(scenePoint);
}

QList<PtStop *> NetEditPrivate::addPtStopsAt(const QList<QGraphicsItem *> &items,
                                             const QPointF &modelPoint)
{
    QList<PtStop *> made;
    // Each lane under the click gets a stop of its own, so a point where two lanes overlap yields
    // two stops and two undo steps.
    for (QGraphicsItem *gi : items) {
        if (gi->type() != LaneType)
            continue;
        auto *lane = qobject_cast<Lane *>(net->item2object(gi));
        if (!lane)
            continue;
        auto *stop = new PtStop(lane);
        double along = 0;
        // Writes into along the distance on the lane's full skeleton that belongs to the clicked
        // point; that distance places the stop.
        lane->fullSkeleton().pointOn(modelPoint, &along, true, nullptr, nullptr);
        stop->setDistance(along);
        // The stop joins the network before its undo step is pushed, so the step is made for an
        // object that is already there.
        net->addItem(stop, 0);
        pushAddItem(stop);
        made << stop;
    }
    return made;
}

Edge *NetEditPrivate::joinChainStartTo(Node *node, bool syncTree)
{
    Node *start = chainStartNode.data();
    if (!node || !start || !net)
        return nullptr;
    if (scene) {
        // clearSelection() emits its signal at once, so the guard needs to be up for this one call
        // only. It is raised when syncTree is false and lowered either way.
        sceneSyncGuard = !syncTree;
        scene->clearSelection();
        sceneSyncGuard = false;
    }
    // Made before the join: it records the state before it.
    JoinNodesCommand *cmd = undoStack ? new JoinNodesCommand(net, start, node) : nullptr;
    Edge *edge = net->joinNodes(start, node);
    // On failure the prepared command was never pushed and is still owned here, so it is deleted.
    // The network's error text goes to the log and the caller gets null.
    if (!edge) {
        emit q->logMessage(net->errorString(), QtCriticalMsg);
        delete cmd;
    } else if (cmd) {
        // QUndoStack::push() runs the command's redo() at once, although the join is already done.
        // The command learns of the edge only after that first call.
        undoStack->push(cmd);
        cmd->setJoinedEdge(edge);
    }
    if (net)
        net->fitIndexDepth();
    return edge;
}

bool NetEditPrivate::compositeAlreadyJoined(DetectorGroup *first, DetectorGroup *group)
{
    // One composite in common is enough: with the first group in A and B and the second in B, the
    // loop stops at B, logs and returns true.
    const QList<CompositeDetector *> shared = group->compositeDetectors();
    for (CompositeDetector *c : first->compositeDetectors()) {
        if (shared.contains(c)) {
            emit q->logMessage(NetEdit::tr("Detector groups %1 and %2 already connected")
                                   .arg(first->printableName(), group->printableName()),
                               QtCriticalMsg);
            return true;
        }
    }
    return false;
}

bool NetEditPrivate::compositeEdges(DetectorGroup *first, DetectorGroup *group, Edge **edge1,
                                    Edge **edge2)
{
    *edge1 = qobject_cast<Edge *>(first->parent());
    *edge2 = qobject_cast<Edge *>(group->parent());
    // Both outputs have been written by now, so after a false return either one may be null.
    if (*edge1 && *edge2)
        return true;
    emit q->logMessage(NetEdit::tr("Detector groups %1 or %2 has no owned by edge")
                           .arg(first->printableName(), group->printableName()),
                       QtCriticalMsg);
    return false;
}

void NetEditPrivate::endEditsAtClick(const QPointF &scenePoint)
{
    // Objects made by the click are among the items now.
    const QList<QGraphicsItem *> items = itemsUnderClick(scenePoint, clickItemsInViewport);
    // On empty ground Shift keeps the geometry edit alive, but relation edits end regardless.
    if (items.isEmpty()) {
        if (!shiftHeld())
            endGeometryEdit();
        endRelationEdits();
        return;
    }
    // The topmost item alone decides: a marker lying above a lane keeps the edits going, while a
    // lane above a marker ends them.
    const int top = items.first()->type();
    if (top != GeometryEditorMarkerType && top != DragDropMarkerType) {
        endGeometryEdit();
        endRelationEdits();
    }
    // Comes after the edits have ended, so the move's before state includes what ending them
    // changed.
    if (pendingMoveCommand)
        pendingMoveCommand->saveBefore();
}

KAV_EDITOR_END
