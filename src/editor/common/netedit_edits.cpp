// The controller's geometry and relation edits, the templates of new
// objects, the undo stack and the commands that collect drags and property
// edits.

#include KAV_EDITOR_GENERATION_HEADER
#include "neteditcommon_p.h"
#include "undocommands.h"

#include "propertyeditor/objecteditortree.h"

#include <QApplication>
#include <QByteArray>
#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTimerEvent>
#include <QTreeWidget>
#include <QUndoStack>

KAV_EDITOR_BEGIN

void NetEditPrivate::dropPendingEdits()
{
    if (!undoStack)
        return;
    // Clearing the stack may emit indexChanged, whose handler can already have deleted the pending
    // property command and nulled its pointer; deleting null below is harmless.
    undoStack->clear();
    pendingPropertyApplied = false;
    deletePendingCommands();
}

// Called whenever the stack's index changes. The waiting command's snapshot describes the state
// before that change, so undoing it later would bring back outdated values; it is dropped without
// being pushed.
void NetEditPrivate::dropStalePropertyEdit()
{
    if (!pendingPropertyCommand)
        return;
    propertyTimer.stop();
    pendingPropertyApplied = false;
    delete pendingPropertyCommand;
    pendingPropertyCommand = nullptr;
}

void NetEditPrivate::deletePendingCommands()
{
    // The timer stops first, so it cannot fire for a command that is gone. Pending commands belong
    // to the controller until they are pushed, and each pointer is nulled because other methods
    // test it.
    propertyTimer.stop();
    delete pendingPropertyCommand;
    pendingPropertyCommand = nullptr;
    delete pendingMoveCommand;
    pendingMoveCommand = nullptr;
    delete pendingGeometryCommand;
    pendingGeometryCommand = nullptr;
}

QList<QGraphicsItem *> sceneSelection(NetEditPrivate *d)
{
    return d->scene ? d->scene->selectedItems() : QList<QGraphicsItem *>();
}

// Clears the selection and puts the item into geometry edit.
void geometryEdit(NetEditPrivate *d, QGraphicsItem *item)
{
    if (d->scene)
        d->scene->clearSelection();
    // The cast is unchecked, so callers must pass only network items; they test the item's type
    // first.
    d->startGeometryEdit(static_cast<GenericGraphicsItem *>(item));
}

void editSingle(NetEditPrivate *d, int type)
{
    const QList<QGraphicsItem *> sel = sceneSelection(d);
    // Nothing happens unless exactly one item of the wanted type is selected.
    if (sel.size() != 1 || sel.first()->type() != type)
        return;
    geometryEdit(d, sel.first());
    // Taken after startGeometryEdit() has added the object, since the snapshot has to cover it.
    if (d->pendingGeometryCommand)
        d->pendingGeometryCommand->saveBefore();
}

void NetEditPrivate::startGeometryEdit(GenericGraphicsItem *item)
{
    if (!item || geometryEditItems.contains(item))
        return;
    if (undoStack) {
        // All items edited together share one command, so ending the edit gives a single undo
        // step.
        if (!pendingGeometryCommand)
            pendingGeometryCommand = new ChangePropertyCommand(q);
        pendingGeometryCommand->addObject(item->networkObject(), QByteArray());
    }
    geometryEditItems << item;
    item->setEdit(true);
    item->setSelected(false);
}

void NetEditPrivate::endGeometryEdit()
{
    if (geometryEditItems.isEmpty())
        return;
    // Starts with every recorded object and loses the unchanged ones. If items 4 and 9 were edited
    // and only 9 changed, 9 remains and the command is pushed; if neither changed, the command is
    // deleted.
    QList<int> ids = pendingGeometryCommand ? pendingGeometryCommand->objectIds() : QList<int>();
    while (!geometryEditItems.isEmpty()) {
        GenericGraphicsItem *item = geometryEditItems.takeFirst();
        NetObject *obj = item->networkObject();
        // isChanged() is asked before setEdit(false) ends the item's edit.
        if (!item->isChanged() && obj)
            ids.removeOne(obj->id());
        item->setEdit(false);
    }
    if (ChangePropertyCommand *cmd = pendingGeometryCommand) {
        // Cleared before the push, because the push emits signals whose handlers may look at the
        // pending commands.
        pendingGeometryCommand = nullptr;
        if (!ids.isEmpty() && undoStack) {
            cmd->finish();
            undoStack->push(cmd);
        } else {
            delete cmd;
        }
    }
    finishMode();
}

QUndoStack *NetEdit::createUndoStack()
{
    // Created on the first call; later calls return the same stack and do not connect it again.
    if (!d->undoStack) {
        d->undoStack = new QUndoStack(this);
        connect(d->undoStack, SIGNAL(cleanChanged(bool)), this, SLOT(undoCleanChanged(bool)));
        connect(d->undoStack, SIGNAL(indexChanged(int)), this, SLOT(undoIndexChanged(int)));
        // Undo, redo and a push by any command all move the index, and each makes a waiting
        // property snapshot stale.
        connect(d->undoStack, &QUndoStack::indexChanged, this, [this] { d->dropStalePropertyEdit(); });
        // Made in the property view's name: the view goes before the stack
        // when the editor is destroyed, and the stack's last signal then
        // reaches nothing.
        if (d->objectEditor)
            connect(d->undoStack, &QUndoStack::indexChanged, d->objectEditor,
                    [this] { d->showStepObjects(); });
    }
    return d->undoStack;
}

void NetEdit::undoCleanChanged(bool clean)
{
    if (d->net)
        d->net->setChanged(!clean);
}

void NetEditPrivate::pushAddItem(NetObject *obj)
{
    if (undoStack && obj)
        undoStack->push(new AddItemCommand(q, obj));
}

void NetEditPrivate::changedWithoutUndo()
{
    // Set directly as well, since without an undo stack no signal would mark the network as
    // changed.
    if (net)
        net->setChanged(true);
    if (undoStack)
        undoStack->resetClean();
}

// The end of a run of property edits: the timer of the run fired.
void NetEdit::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != d->propertyTimer.timerId()) {
        // Other timers of this object are left to the base class.
        QObject::timerEvent(event);
        return;
    }
    d->closePropertyBurst();
}

void NetEdit::beforePropertyChanged(QObject *obj, QByteArray prop_name)
{
    auto *no = qobject_cast<NetObject *>(obj);
    // Edits are not recorded for temporary objects, or while a move is being collected, whose own
    // command covers the change.
    if (!no || isTemporary(no) || d->pendingMoveCommand)
        return;
    // Once an edit of the burst has been applied, the before snapshot must
    // not be taken again: it would record the edited state as the state to
    // go back to. A further edit of a recorded object keeps the snapshot; a
    // new object closes the burst first.
    if (d->pendingPropertyCommand && d->pendingPropertyApplied) {
        if (d->pendingPropertyCommand->objectIds().contains(no->id())) {
            d->pendingPropertyCommand->addObject(no, prop_name);
            return;
        }
        d->closePropertyBurst();
    }
    // Reached with no open burst or with one where no edit has been applied yet. In the second
    // case the object is added and the snapshot can still be taken again.
    if (!d->pendingPropertyCommand)
        d->pendingPropertyCommand = new ChangePropertyCommand(this);
    d->pendingPropertyCommand->addObject(no, prop_name);
    d->pendingPropertyCommand->saveBefore();
}

void NetEdit::sceneMouseReleased(int button, QPointF)
{
    if (!d->pendingMoveCommand || button != Qt::LeftButton)
        return;
    ChangePropertyCommand *cmd = d->pendingMoveCommand;
    // The pointer is cleared first, so handlers run by the push see no move in progress. finish()
    // comes before push(), which calls redo() at once. Without a stack nobody takes the command
    // over, so it is deleted.
    d->pendingMoveCommand = nullptr;
    cmd->finish();
    if (d->undoStack)
        d->undoStack->push(cmd);
    else
        delete cmd;
}

void NetEdit::sceneKeyReleased(int key, int)
{
    if (key != Qt::Key_Control || (d->geometryEditItems.isEmpty() && !d->newPolygonItem))
        return;
    // Override cursors form a stack, so the loop takes off every one of them and not just the
    // latest.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void NetEdit::useAsTemplate(bool checked)
{
    NetObject *obj = nullptr;
    const QList<QGraphicsItem *> selected =
        d->scene ? d->scene->selectedItems() : QList<QGraphicsItem *>();
    const QList<QTreeWidgetItem *> treeSelected = d->objectsTree->selectedItems();
    // A single selected scene item wins over the tree. The tree is consulted when the scene has
    // none or several selected, and then only if exactly one row is selected.
    if (selected.size() == 1 && d->net)
        obj = d->net->item2object(selected.first());
    else if (treeSelected.size() == 1)
        obj = d->treeItemObjects.value(treeSelected.first());
    if (!obj)
        return;
    auto *lane = qobject_cast<Lane *>(obj);
    if (checked) {
        if (auto *e = qobject_cast<Edge *>(obj))
            d->templateEdge = e;
#if !KAV_EDITOR_LEGACY
        else if (auto *g = qobject_cast<Kavrela::EdgeGroup *>(obj))
            d->templateEdgeGroup = g;
#endif
        else if (auto *cw = qobject_cast<CrossWalk *>(obj))
            d->templateCrosswalk = cw;
        else if (lane)
            d->templateEdge = lane->edge();
        return;
    }
    Edge *edge = lane ? lane->edge() : qobject_cast<Edge *>(obj);
    if (lane || edge) {
        // Dropped only if this edge is the current template, so unticking another one leaves the
        // template alone. A lane stands for its edge here, as it does when the template is set.
        if (edge && d->templateEdge.data() == edge)
            d->templateEdge = nullptr;
#if !KAV_EDITOR_LEGACY
    } else if (auto *g = qobject_cast<Kavrela::EdgeGroup *>(obj)) {
        if (d->templateEdgeGroup.data() == g)
            d->templateEdgeGroup = nullptr;
#endif
    } else if (auto *cw = qobject_cast<CrossWalk *>(obj)) {
        if (d->templateCrosswalk.data() == cw)
            d->templateCrosswalk = nullptr;
    }
}

void NetEdit::editLaneSkeleton()
{
    // The loop runs over a copy of the selection. geometryEdit() clears the real one on each pass,
    // and reading it live would lose the lanes still to come.
    for (QGraphicsItem *gi : sceneSelection(d)) {
        if (gi->type() == LaneType)
            geometryEdit(d, gi);
    }
    // One snapshot after the loop covers all the lanes, which share the pending command.
    if (d->pendingGeometryCommand)
        d->pendingGeometryCommand->saveBefore();
}

void NetEdit::editNodeShape()
{
    editSingle(d, NodeType);
}

void NetEdit::editWAShape()
{
    editSingle(d, WalkingAreaType);
}

void NetEdit::editConnections()
{
    // The item type, the list of running edits and the setter must belong together; the two
    // methods below pass their own set to the same helper.
    startRelationEdit(d, ConnectionType, d->connectionsEdit, &Connectiong::setLanesEdit);
}

void NetEdit::editCrosswalks()
{
    startRelationEdit(d, CrossWalkType, d->crosswalksEdit, &CrossWalkg::setLanesEdit);
}

void NetEdit::editWalkingArea()
{
    startRelationEdit(d, WalkingAreaType, d->walkingAreasEdit, &WalkingAreag::setConnectionsEdit);
}

KAV_EDITOR_END
