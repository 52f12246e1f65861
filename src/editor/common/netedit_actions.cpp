// The controller's accessors, tool bars and action lists, the extra context-menu
// entries, layer and view switches, and the launchers of the export and
// measurement-data dialogs.

#include KAV_EDITOR_GENERATION_HEADER
#include "neteditcommon_p.h"

#include "dialogs/common/intensitydlga.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUndoStack>

KAV_EDITOR_BEGIN

SceneNetwork *NetEdit::net() const
{
    return d->net;
}

QGraphicsView *NetEdit::view() const
{
    return d->view;
}

ObjectEditorTree *NetEdit::objectEditor() const
{
    return d->objectEditor;
}

QTreeWidget *NetEdit::objectsTree() const
{
    return d->objectsTree;
}

QString NetEdit::dn(const QString &name) const
{
    // Without a property view there is no display name to look up, so the raw name is returned.
    return d->objectEditor ? QString(d->objectEditor->dn(name)) : name;
}

// The bar has no parent, so the caller takes it over. The object name stays untranslated because
// QMainWindow::saveState() tells tool bars apart by it. The actions are shared with the bar, not
// owned by it.
static QToolBar *makeToolBar(const char *name, const QString &title, const QList<QAction *> &acts)
{
    auto *tb = new QToolBar(nullptr);
    tb->setObjectName(QString::fromLatin1(name));
    tb->setWindowTitle(title);
    tb->addActions(acts);
    return tb;
}

QToolBar *NetEdit::createViewToolbar()
{
    return makeToolBar("viewToolbar", tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Network items")),
                       d->viewActions);
}

QToolBar *NetEdit::createInputToolbar()
{
    return makeToolBar("actionsToolbar",
                       tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Network actions")),
                       d->inputActions);
}

QToolBar *NetEdit::createDBToolbar()
{
    return makeToolBar("dbToolbar", tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Database actions")),
                       d->dbActions);
}

QList<QAction *> NetEdit::viewActions() const
{
    return d->viewActions;
}

QList<QAction *> NetEdit::inputActions() const
{
    return d->inputActions;
}

QList<QAction *> NetEdit::dbActions() const
{
    return d->dbActions;
}

void NetEdit::setCustomMainWindow(QWidget *window)
{
    d->customMainWindow = window;
}

QWidget *NetEdit::findMainWindow() const
{
    // A window set by the host wins; otherwise the first top-level QMainWindow is taken, in
    // whatever order Qt lists them. The result may be null, and callers must test for it.
    if (d->customMainWindow)
        return d->customMainWindow;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (qobject_cast<QMainWindow *>(window))
            return window;
    }
    return nullptr;
}

void NetEdit::on_actionFull_connections_view_triggered(bool checked)
{
    // The network is tested first, so a missing network and a missing layer both end in the early
    // return.
    Layer *layer = d->net ? d->net->layer(SceneNetwork::layerConnections) : nullptr;
    if (!layer)
        return;
    for (QGraphicsItem *gi : layer->items()) {
        // The item type is checked before the static_cast, as the layer may hold other items. The
        // flag is inverted: a checked action means the full view, so simple view is off.
        if (gi->type() == ConnectionType)
            static_cast<Connectiong *>(gi)->setSimpleView(!checked);
    }
}

void NetEdit::on_wireframe_triggered(bool checked)
{
    if (d->net)
        d->net->setWireframe(checked);
}

void NetEdit::trigger_layer(bool checked)
{
    // The action's parent is the graphics object it shows or hides, so the slot works only when
    // called through a signal from an action parented that way. Called directly, sender() is null
    // and just the scene update runs.
    auto *a = qobject_cast<QAction *>(sender());
    auto *go = a ? qobject_cast<QGraphicsObject *>(a->parent()) : nullptr;
    if (go)
        go->setVisible(checked);
    if (d->scene)
        d->scene->update();
}

QAction *NetEdit::addPanoramaContextMenu(QMenu *menu)
{
    // Without an API key, read from the settings by connectParts(), the menu gets no entry and the
    // caller receives null.
    if (!menu || d->apiKey.isEmpty())
        return nullptr;
    QWidget *mainWindow = findMainWindow();
    if (!mainWindow)
        return nullptr;
    // findChildren() searches the whole tree below the window, so a nested dock counts too. The
    // lookup only chooses between the two labels.
    const bool open = !mainWindow->findChildren<QDockWidget *>(QStringLiteral("panorama")).isEmpty();
    QAction *a = menu->addAction(open ? tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Update panorama"))
                                      : tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Show panorama")));
    // The panorama reads the entry's data through sender().
    connect(a, &QAction::triggered, this, [this] { showPanorama(); });
    return a;
}

void NetEdit::addContextMenuAction(const char *className, QAction *action)
{
    // closeClassMenu() looks these actions up by class name and puts them after the host's own
    // entries and before Delete.
    d->contextActions.insert(className, action);
}

void NetEdit::runExportDialog(QString data_save_key, QString conf_dir, int tl_id)
{
    ExportDialog dialog(d->net, d->view, data_save_key, conf_dir, tl_id);
    // Mapping the viewport gives a polygon, which is no upright rectangle when the view is
    // rotated; the dialog gets the box around it.
    if (d->view)
        dialog.viewRect =
            d->view->mapToScene(d->view->viewport()->rect()).boundingRect();
    connect(&dialog, &ExportDialog::logMessage, this, &NetEdit::logMessage);
    dialog.exec();
}

void NetEdit::editMeasurementData()
{
    if (!d->net)
        return;
    // A node is wanted from the scene first, and there only if it is the single selected item.
    // Failing that, the first selected tree row that stands for a node is used, whatever else is
    // selected with it.
    QPointer<Node> node;
    if (d->scene) {
        const QList<QGraphicsItem *> selected = d->scene->selectedItems();
        if (selected.size() == 1)
            node = qobject_cast<Node *>(d->net->item2object(selected.first()));
    }
    if (!node && d->objectsTree) {
        const QList<QTreeWidgetItem *> items = d->objectsTree->selectedItems();
        for (QTreeWidgetItem *item : items) {
            node = qobject_cast<Node *>(d->treeItemObjects.value(item));
            if (node)
                break;
        }
    }
    if (!node)
        return;
    IntensityDlga dialog(d->net, node->id(), d->view);
    // exec() runs its own event loop, so the network is tested again before the change is
    // recorded.
    if (dialog.exec() != QDialog::Accepted || !d->net)
        return;
    // The counts are written without an undo step.
    d->changedWithoutUndo();
}

KAV_EDITOR_END
