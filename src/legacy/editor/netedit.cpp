// The legacy editor controller: its private state, construction, the load
// hooks, clearing, and the property edits merged into undo commands.

#include "legacy/editor/netedit.h"
#include "legacy/editor/netedit_p.h"
#include "legacy/editor/undocommands.h"

#include "editor/common/neteditcommon_p.h"
#include "editor/common/undosnapshot_p.h"

#include "legacy/model/kavrel.h"
#include "legacy/model/netobject.h"
#include "legacy/scene/connectionline.h"
#include "legacy/scene/genericgraphicsitem.h"
#include "legacy/scene/kavrelg.h"

#include "propertyeditor/objecteditortree.h"

#include <QAction>
#include <QBrush>
#include <QCoreApplication>
#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPen>
#include <QProgressDialog>
#include <QTimerEvent>
#include <QTreeWidget>
#include <QUndoStack>

// Builds and tears down the legacy editor controller and turns property edits into undo steps. The
// constructor wires the network's signals, the snapping marker and the event filters; beforeLoad
// and afterLoad bracket a load, with objectAdded disconnected in between. While a property command
// is pending, propertyChanged restarts a short timer, and closePropertyBurst takes that command
// over and either pushes it or drops it. After the stack moves, undoIndexChanged brings the names
// in the object tree up to date.
NetEditPrivate::NetEditPrivate(NetEdit *q) : q(q)
{
    objectEditor = new ObjectEditorTree(nullptr);
    objectEditor->setObjectName(QStringLiteral("objectEditor"));
}

NetEditPrivate::~NetEditPrivate()
{
    propertyTimer.stop();
    delete previewLine;
    delete rectItem;
    delete downloadRectItem;
    // The tree's own signals must not reach the controller any more.
    treeSyncGuard = true;
    sceneSyncGuard = true;
    delete objectsTree;
    delete objectEditor;
}

NetEdit::NetEdit(Kavrelg *network, QGraphicsView *view)
    : QObject(view), d(new NetEditPrivate(this))
{
    d->view = view;
    // Null without a view, so every later use of the scene in this file tests it first.
    d->scene = view ? view->scene() : nullptr;
    d->net = network;

    // The property selection leads to no slot of its own in this editor.
    d->connectParts();
    if (network) {
        // The undo commands on the network report their failed steps here.
        registerStepReporter(network, this);
        connect(network, SIGNAL(objectRemoved(NetObject*)), this,
                SLOT(netObjectRemoved(NetObject*)));
        // The slot's second parameter has a default, so the one-argument signature exists as well.
        // beforeLoad and afterLoad must name exactly this form to match the connection.
        connect(network, SIGNAL(objectAdded(NetObject*)), this, SLOT(objectAdded(NetObject*)));
    }

    // The snapping marker.
    d->markerCircle = new QGraphicsEllipseItem(QRectF(-10, -10, 20, 20));
    d->markerCircle->setPen(Qt::NoPen);
    d->markerCircle->setBrush(QBrush(Qt::green));
    d->markerCircle->setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    d->markerCircle->setZValue(100);
    d->markerCircle->hide();
    if (d->scene)
        d->scene->addItem(d->markerCircle);

    if (view)
        view->installEventFilter(this);
    d->objectsTree->installEventFilter(this);
    if (d->scene)
        d->scene->installEventFilter(this);
    d->objectsTree->setSortingEnabled(false);
}

NetEdit::~NetEdit()
{
    unregisterStepReporter(this);
    // No slot may run on a half-destroyed editor.
    if (d->scene)
        disconnect(d->scene, nullptr, this, nullptr);
    if (d->objectsTree)
        disconnect(d->objectsTree, nullptr, this, nullptr);
    if (d->net)
        disconnect(d->net, nullptr, this, nullptr);
    delete d->loadingDialog;
    d->loadingDialog = nullptr;
    d->deletePendingCommands();
    // The marker belongs to the scene when there is one.
    if (!d->markerCircle->scene())
        delete d->markerCircle;
    // Goes last: everything above still reads the private state.
    delete d;
}

void NetEdit::beforeLoad()
{
    if (!d->loadingDialog) {
        // A range of 0 to 0 shows a busy bar without a percentage. The dialog is made once and
        // reused by later loads.
        d->loadingDialog = new QProgressDialog(tr("Loading project"), QString(), 0, 0, d->view);
        d->loadingDialog->setCancelButton(nullptr);
    }
    d->loadingDialog->show();
    if (d->net)
        disconnect(d->net, SIGNAL(objectAdded(NetObject*)), this, SLOT(objectAdded(NetObject*)));
    if (d->net)
        d->net->fitIndexDepth();
    if (d->view)
        d->view->hide();
}

void NetEdit::afterLoad()
{
    // A unique connection keeps a call without a matching beforeLoad from connecting twice, which
    // would run the slot twice for each added object.
    if (d->net)
        connect(d->net, SIGNAL(objectAdded(NetObject*)), this, SLOT(objectAdded(NetObject*)),
                Qt::UniqueConnection);
    if (d->view)
        d->view->show();
    if (d->loadingDialog)
        d->loadingDialog->hide();
}

void NetEdit::clear()
{
    d->dropPendingEdits();
    d->finishMode();
    delete d->rectItem;
    d->rectItem = nullptr;
    delete d->downloadRectItem;
    d->downloadRectItem = nullptr;
    if (d->scene) {
        // Clearing the selection makes the scene emit selectionChanged; the guard is up for just
        // that call.
        d->sceneSyncGuard = true;
        d->scene->clearSelection();
        d->sceneSyncGuard = false;
    }
    d->clearObjectsTree();
    d->objectEditor->clear();
    d->viewLostIds.clear();
}

// --- property edits ----------------------------------------------------------

void NetEdit::propertyChanged(QObject *obj, QByteArray prop_name)
{
    auto *no = qobject_cast<NetObject *>(obj);
    if (!no)
        return;
    // A pending move keeps the timer from starting. Each start replaces the running timer, so
    // changes at 0, 60 and 120 ms leave one expiry, at about 220 ms.
    if (!d->pendingMoveCommand && d->pendingPropertyCommand) {
        d->pendingPropertyApplied = true;
        d->propertyTimer.start(100, this);
    }
    if (prop_name == "name")
        d->updateObjectNameInTree(no);
    if (d->net)
        d->net->forceUpdateGeometry();
}

void NetEditPrivate::closePropertyBurst()
{
    propertyTimer.stop();
    pendingPropertyApplied = false;
    ChangePropertyCommand *cmd = pendingPropertyCommand;
    if (!cmd)
        return;
    // Let go of before finish and push: push runs the command's redo, and a propertyChanged raised
    // there must find no pending command, or it would start the timer again.
    pendingPropertyCommand = nullptr;
    cmd->finish();
    // An edit that ended where it began leaves no empty step on the undo stack.
    if (cmd->changesNothing()) {
        delete cmd;
        return;
    }
    // The network's changed mark follows the undo stack's clean state.
    if (undoStack)
        undoStack->push(cmd);
    else
        delete cmd;
}

void NetEdit::undoIndexChanged(int index)
{
    if (!d->undoStack || !d->net)
        return;
    // The stack gives null for an index past its end. With three commands, a push leaves index 3,
    // so command 2 is taken; undoing it leaves index 2, which is that same command.
    const QUndoCommand *cmd = d->undoStack->command(index);
    if (!cmd)
        cmd = d->undoStack->command(index - 1);
    // A property command (id 2) may have renamed its objects either way.
    if (cmd && cmd->id() == 2) {
        // The id test above is what makes this static_cast valid.
        for (int id : static_cast<const ChangePropertyCommand *>(cmd)->objectIds())
            d->updateObjectNameInTree(d->net->findObject(id));
    }
}
