// Launchers of the demand-matrix and pedestrian-matrix dialogs. The
// matrices are custom objects of the network; creating or changing one
// pushes no undo command, it only marks the network changed.
#include "legacy/editor/netedit.h"
#include "legacy/editor/netedit_p.h"

#include "legacy/dialogs/odmatrixdlg.h"
#include "legacy/dialogs/pedestrianmatrixdlg.h"
#include "legacy/scene/kavrelg.h"

#include "legacy/model/customobject.h"

#include <QAction>
#include <QGraphicsScene>
#include <QPointer>

namespace {

// The custom object an action carries in its data.
CustomObject *actionMatrix(QObject *sender)
{
    auto *action = qobject_cast<QAction *>(sender);
    if (!action)
        return nullptr;
    return qobject_cast<CustomObject *>(action->data().value<QObject *>());
}

// Runs the dialog of the class on the matrix (null: a new one) under the
// main window, at most one of the class at a time, with the scene's
// selection feeding it. On Ok a new matrix joins the network; true then (the
// editor is still there), and the caller marks the change.
template <class Dialog>
bool runMatrixDialog(NetEdit *edit, QWidget *mainWindow, CustomObject *matrix)
{
    if (!mainWindow || mainWindow->findChild<Dialog *>())
        return false;
    QPointer<Kavrelg> net(edit->net());
    if (!net)
        return false;
    QPointer<NetEdit> alive(edit);
    Dialog dialog(net, matrix, mainWindow);
    if (QGraphicsScene *scene = net->scene())
        QObject::connect(scene, SIGNAL(selectionChanged()), &dialog, SLOT(sceneSelectionChanged()));
    if (dialog.exec() != QDialog::Accepted || !net || !alive)
        return false;
    QObject::disconnect(&dialog, nullptr, nullptr, nullptr);
    if (!matrix) {
        CustomObject *created = dialog.matrix();
        if (!created)
            return false;
        created->setParent(net);
        net->addItem(created, 0);
    }
    return true;
}

} // namespace

void NetEdit::on_createOdMatrix_triggered()
{
    d->finishMode();
    if (runMatrixDialog<ODMatrixDlg>(this, findMainWindow(), nullptr))
        d->changedWithoutUndo();
}

void NetEdit::changeODMatrix()
{
    if (!qobject_cast<QAction *>(sender()))
        return;
    QWidget *mainWindow = findMainWindow();
    if (!mainWindow || mainWindow->findChild<ODMatrixDlg *>())
        return;
    CustomObject *matrix = actionMatrix(sender());
    if (matrix && runMatrixDialog<ODMatrixDlg>(this, mainWindow, matrix))
        d->changedWithoutUndo();
}

void NetEdit::on_createPedestrianMatrix_triggered()
{
    d->finishMode();
    if (runMatrixDialog<PedestrianMatrixDlg>(this, findMainWindow(), nullptr))
        d->changedWithoutUndo();
}

void NetEdit::changePedestrianMatrix()
{
    if (!qobject_cast<QAction *>(sender()))
        return;
    QWidget *mainWindow = findMainWindow();
    if (!mainWindow || mainWindow->findChild<PedestrianMatrixDlg *>())
        return;
    CustomObject *matrix = actionMatrix(sender());
    if (matrix && runMatrixDialog<PedestrianMatrixDlg>(this, mainWindow, matrix))
        d->changedWithoutUndo();
}
