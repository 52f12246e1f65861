#include "legacyeditorwindow.h"

#include "editorhost.h"
#include "mapview.h"

#include "legacy/editor/netedit.h"
#include "legacy/model/netobject.h"
#include "legacy/scene/genericgraphicsitem.h"
#include "legacy/scene/kavrelg.h"

#include "propertyeditor/objecteditortree.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QUndoStack>

LegacyEditorWindow::LegacyEditorWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("LegacyEditorWindow"));
    EditorHost::build(this, m_scene, m_net, m_view, m_edit, m_undo);
    connect(m_edit, &NetEdit::logMessage, this, &LegacyEditorWindow::showLogMessage);
    addToolBar(m_edit->createInputToolbar());
    addToolBar(m_edit->createViewToolbar());

    QMenu *file = menuBar()->addMenu(tr("&File"));
    QAction *saveAction = file->addAction(tr("&Save"), this, &LegacyEditorWindow::save);
    saveAction->setObjectName(QStringLiteral("actionSave"));
    saveAction->setShortcut(QKeySequence::Save);
    QAction *saveAsAction = file->addAction(tr("Save &as..."), this, &LegacyEditorWindow::saveAs);
    saveAsAction->setObjectName(QStringLiteral("actionSaveAs"));
    saveAsAction->setShortcut(QKeySequence::SaveAs);
    file->addSeparator();
    QAction *quitAction = file->addAction(tr("&Quit"), this, &QWidget::close);
    quitAction->setShortcut(QKeySequence::Quit);

    QMenu *edit = menuBar()->addMenu(tr("&Edit"));
    QAction *undo = m_undo->createUndoAction(this, tr("&Undo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = m_undo->createRedoAction(this, tr("&Redo"));
    redo->setShortcut(QKeySequence::Redo);
    edit->addAction(undo);
    edit->addAction(redo);
    resize(1200, 800);
    setWindowTitle(tr("Legacy network"));
}

LegacyEditorWindow::~LegacyEditorWindow()
{
    EditorHost::tearDown(m_view, m_edit, m_net);
}

bool LegacyEditorWindow::openDocument(const QString &fileName)
{
    m_edit->clear();
    m_edit->beforeLoad();
    const bool loaded = m_net->load(fileName);
    // The tree gets the loaded objects here: the editor fills none in a load.
    if (loaded) {
        const QObjectList children = m_net->children();
        for (QObject *child : children) {
            if (auto *obj = qobject_cast<NetObject *>(child))
                m_edit->objectAdded(obj);
        }
    }
    m_edit->afterLoad();
    if (!loaded) {
        m_error = tr("cannot open %1: %2").arg(fileName, m_net->errorString());
        return false;
    }
    m_undo->clear();
    m_undo->setClean();
    m_file = QFileInfo(fileName).absoluteFilePath();
    setWindowTitle(tr("%1 - legacy network").arg(QFileInfo(fileName).fileName()));
    fitNetwork();
    return true;
}

QRectF LegacyEditorWindow::networkExtent() const
{
    QRectF extent;
    const QList<NetObject *> objects = m_net->findChildren<NetObject *>();
    for (NetObject *obj : objects) {
        const QGraphicsItem *item = m_net->object2item(obj);
        if (!item || !item->isVisible())
            continue;
        const QRectF r = item->flags() & QGraphicsItem::ItemIgnoresTransformations
                             ? QRectF(item->scenePos(), QSizeF(1e-9, 1e-9))
                             : item->sceneBoundingRect();
        extent = extent.isNull() ? r : extent.united(r);
    }
    return extent;
}

void LegacyEditorWindow::fitNetwork()
{
    const QRectF extent = networkExtent();
    if (extent.isNull())
        return;
    // The legacy scene is in degrees of longitude and latitude.
    EditorHost::fit(m_view, extent, true, 1e-6);
}

bool LegacyEditorWindow::saveDocument(const QString &fileName)
{
    const QString path = QFileInfo(fileName).absoluteFilePath();
    if (!m_net->save(path, true, false)) {
        m_error = tr("cannot save %1: %2").arg(fileName, m_net->errorString());
        return false;
    }
    m_undo->setClean();
    m_file = path;
    setWindowTitle(tr("%1 - legacy network").arg(QFileInfo(path).fileName()));
    statusBar()->showMessage(tr("Saved %1").arg(QDir::toNativeSeparators(path)), 5000);
    return true;
}

bool LegacyEditorWindow::save()
{
    return m_file.isEmpty() ? saveAs() : EditorHost::saveTo(this, m_file);
}

bool LegacyEditorWindow::saveAs()
{
    return EditorHost::saveAs(this, m_file,
                              tr("Legacy network documents (*.kvl);;All files (*)"));
}

bool LegacyEditorWindow::maybeSave()
{
    if (!m_net->isChanged() && m_undo->isClean())
        return true;
    return EditorHost::maybeSave(this, [this] { return save(); });
}

void LegacyEditorWindow::closeEvent(QCloseEvent *event)
{
    if (maybeSave())
        event->accept();
    else
        event->ignore();
}

void LegacyEditorWindow::showLogMessage(QString text, QtMsgType type)
{
    EditorHost::showMessage(statusBar(), text, type, "");
}
