// Launchers of the traffic-state, demand-matrix, measurement-data and export dialogs.

#include "netedit.h"
#include "netedit_p.h"
#include "networkg.h"
#include "undocommands.h"
#include "model/netobject.h"

#include "intensitydlga.h"
#include "odmatrixdlga.h"
#include "sumoexportdlga.h"
#include "trafficstatedlg.h"

#include "control/odmatrix.h"
#include "control/trafficstate.h"
#include "road/node.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGraphicsScene>
#include <QPointF>
#include <QPointer>
#include <QTreeWidget>
#include <QUndoStack>

#include <memory>

namespace Kavrelga {

namespace {

// The object an action carries in its data: a pointer to a Qt object as it
// is, anything else converted to a pointer of the wanted class.
template <class T> T *actionObject(QObject *sender)
{
    // A sender that is no QAction, or a call made without a signal, ends here with null. The
    // callers repeat this cast to tell that case from an action that carries no fitting object.
    auto *action = qobject_cast<QAction *>(sender);
    if (!action)
        return nullptr;
    const QVariant data = action->data();
    if (data.userType() == QMetaType::QObjectStar)
        return qobject_cast<T *>(data.value<QObject *>());
    return qobject_cast<T *>(data.value<T *>());
}

} // namespace

void NetEdit::changeODMatrix()
{
    auto *matrix = actionObject<Kavrela::OdMatrix>(sender());
    // The tree selection counts only when no action sent the call. An action whose data holds no
    // matrix therefore edits nothing instead of falling back on whatever is selected in the tree.
    if (!matrix && !qobject_cast<QAction *>(sender()) && d->objectsTree) {
        const QList<QTreeWidgetItem *> items = d->objectsTree->selectedItems();
        for (QTreeWidgetItem *item : items) {
            // The first selected tree item that stands for a matrix wins; items of other kinds are
            // passed over.
            matrix = qobject_cast<Kavrela::OdMatrix *>(d->treeItemObjects.value(item));
            if (matrix)
                break;
        }
    }
    editOdMatrix(matrix);
}

void NetEdit::changeTrafficState()
{
    auto *state = actionObject<Kavrela::TrafficState>(sender());
    if (!state && !qobject_cast<QAction *>(sender()) && d->objectsTree) {
        const QList<QTreeWidgetItem *> items = d->objectsTree->selectedItems();
        for (QTreeWidgetItem *item : items) {
            state = qobject_cast<Kavrela::TrafficState *>(d->treeItemObjects.value(item));
            if (state)
                break;
        }
    }
    editTrafficState(state);
}

Kavrela::OdMatrix *NetEdit::createOdMatix()
{
    // The current mode is ended before the checks below, so it is over even when no dialog opens.
    d->finishMode();
    QWidget *mainWindow = findMainWindow();
    // exec() runs its own event loop, in which this slot can be called again. The open dialog is a
    // child of the main window, so finding one there means a second must not start.
    if (!mainWindow || mainWindow->findChild<ODMatrixDlga *>())
        return nullptr;
    ODMatrixDlga dialog(this, nullptr, mainWindow);
    // The connection is made by signature text and checked at run time, so both strings must keep
    // the full namespace to match.
    if (d->scene)
        connect(this, SIGNAL(itemClicked(Kavrelga::GenericGraphicsItem*)), &dialog,
                SLOT(sceneItemClicked(Kavrelga::GenericGraphicsItem*)));
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    // This cuts only what the dialog sends; the incoming itemClicked connection ends with the
    // dialog itself.
    disconnect(&dialog, nullptr, nullptr, nullptr);
    return dialog.matrix();
}

Kavrela::TrafficState *NetEdit::createTrafficState()
{
    d->finishMode();
    QWidget *mainWindow = findMainWindow();
    if (!mainWindow)
        return nullptr;
    TrafficStateDlg dialog(this, nullptr, mainWindow);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    // Ownership passes to the caller, which either parents the state to the net or deletes it.
    return dialog.trafficState();
}

void NetEdit::editOdMatrix(Kavrela::OdMatrix *matrix)
{
    if (!matrix)
        return;
    QWidget *mainWindow = findMainWindow();
    if (!mainWindow || mainWindow->findChild<ODMatrixDlga *>())
        return;
    // The matrix may be removed while the dialog runs.
    QPointer<Kavrela::OdMatrix> edited(matrix);
    ODMatrixDlga dialog(this, matrix, mainWindow);
    if (d->scene)
        connect(this, SIGNAL(itemClicked(Kavrelga::GenericGraphicsItem*)), &dialog,
                SLOT(sceneItemClicked(Kavrelga::GenericGraphicsItem*)));
    // The command is built before exec(), while the matrix still has its old values. The
    // unique_ptr deletes it on each early return below.
    std::unique_ptr<ChangeItemCommand> command;
    if (d->undoStack)
        command.reset(new ChangeItemCommand(this, matrix));
    if (dialog.exec() != QDialog::Accepted || !edited || !d->net)
        return;
    // The stack is tested again because the event loop has run since the command was built.
    // release() is needed as push() takes ownership.
    if (command && d->undoStack)
        d->undoStack->push(command.release());
    d->net->setChanged(true);
}

void NetEdit::editTrafficState(Kavrela::TrafficState *state)
{
    if (!state)
        return;
    QWidget *mainWindow = findMainWindow();
    if (!mainWindow)
        return;
    // Guards against the state being deleted while the dialog's event loop runs; the pointer then
    // reads null after exec().
    QPointer<Kavrela::TrafficState> edited(state);
    TrafficStateDlg dialog(this, state, mainWindow);
    std::unique_ptr<ChangeItemCommand> command;
    if (d->undoStack)
        command.reset(new ChangeItemCommand(this, state));
    if (dialog.exec() != QDialog::Accepted || !edited || !d->net)
        return;
    if (command && d->undoStack)
        d->undoStack->push(command.release());
    d->net->setChanged(true);
}

void NetEdit::on_createOdMatrix_triggered()
{
    Kavrela::OdMatrix *matrix = createOdMatix();
    if (!matrix)
        return;
    // The net is looked at only after the dialog has closed. Without one the new matrix has no
    // owner yet and must be deleted here.
    if (!d->net) {
        delete matrix;
        return;
    }
    matrix->setParent(d->net);
    d->net->addItem(matrix, 0);
    d->pushAddItem(matrix);
    d->net->setChanged(true);
}

void NetEdit::on_createTrafficState_triggered()
{
    Kavrela::TrafficState *state = createTrafficState();
    if (!state)
        return;
    if (!d->net) {
        delete state;
        return;
    }
    // The parent is set first, so the net owns the state before it is registered and the undo step
    // is pushed.
    state->setParent(d->net);
    d->net->addItem(state, 0);
    d->pushAddItem(state);
    d->net->setChanged(true);
}

} // namespace Kavrelga
