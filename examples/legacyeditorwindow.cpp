#include "legacyeditorwindow.h"

#include "documenttypecheck.h"
#include "editorhost.h"
#include "mapview.h"

#include "legacy/dialogs/sumoexportdlg.h"
#include "legacy/editor/netedit.h"
#include "legacy/model/kavrel.h"
#include "legacy/model/netobject.h"
#include "legacy/scene/genericgraphicsitem.h"
#include "legacy/scene/kavrelg.h"

#include "propertyeditor/objecteditortree.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUndoStack>

LegacyEditorWindow::LegacyEditorWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("LegacyEditorWindow"));
    EditorHost::build(this, m_scene, m_net, m_view, m_edit, m_undo);
    connect(m_edit, &NetEdit::logMessage, this, &LegacyEditorWindow::showLogMessage);
    connect(m_net, &Kavrel::changed, this, &LegacyEditorWindow::updateTitle);
    connect(m_undo, &QUndoStack::cleanChanged, this, &LegacyEditorWindow::updateTitle);
    addToolBar(m_edit->createInputToolbar());
    addToolBar(m_edit->createViewToolbar());
    createMenus();
    m_loading = std::make_unique<EditorHost::Loading>(this);
    resize(1200, 800);
    updateTitle();
}

LegacyEditorWindow::~LegacyEditorWindow()
{
    EditorHost::tearDown(m_view, m_edit, m_net);
}

void LegacyEditorWindow::createMenus()
{
    EditorHost::addFileMenu(this, [this] { open(); }, [this] { save(); }, [this] { saveAs(); },
                            [this] { exportSumo(); });
    QAction *undo = nullptr;
    QAction *redo = nullptr;
    EditorHost::addEditMenu(this, m_undo, &undo, &redo);
}

QProgressBar *LegacyEditorWindow::progressBar() const
{
    return m_loading->progressBar();
}

QPushButton *LegacyEditorWindow::cancelButton() const
{
    return m_loading->cancelButton();
}

bool LegacyEditorWindow::fail(const QString &text)
{
    m_error = text;
    return false;
}

bool LegacyEditorWindow::openDocument(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString path = info.absoluteFilePath();
    // The document is read twice (aside, then into the scene network): a
    // pipe or a device, which gives its bytes once, is refused as the
    // current window refuses it. The legacy reader takes the object
    // elements of any root element: a document whose root is not a
    // network's is refused before it is read; the reader says what else is
    // wrong (a missing file, a directory). The current model's look for a
    // document type declaration keeps the look at the root off a document
    // that declares one.
    QString problem;
    if (info.exists() && !info.isDir())
        problem = EditorHost::fileProblem(path);
    if (problem.isEmpty())
        problem = EditorHost::rootProblem(
            path, QStringLiteral("Network"),
            EditorHost::documentTypeError, false);
    if (!problem.isEmpty())
        return fail(tr("cannot open %1: %2").arg(fileName, problem));
    bool replaced = false;
    // The legacy reader tells its place in the document to a read aside; the
    // scene network's load reports nothing, so the window says once, before
    // it starts, that the map is being drawn (the document has been read).
    problem = EditorHost::openDocument<NetObject, Kavrel>(
        this, *m_loading, m_view, m_net, m_edit, m_undo, fileName, path,
        tr("cannot open %1: %2"),
        [&path](Kavrel &trial, const EditorHost::Loading::Report &report) {
            return trial.loadAside(path, [&report](qlonglong offset) { report(offset, 0, 0); });
        },
        [this, &path](const EditorHost::Loading::Report &report) {
            report(0, 0, 1);
            return m_net->load(path);
        },
        &replaced);
    if (replaced)
        m_file = problem.isEmpty() ? path : QString();
    updateTitle();
    if (!problem.isEmpty())
        return fail(problem);
    fitNetwork();
    statusBar()->showMessage(tr("Opened %1").arg(QDir::toNativeSeparators(path)), 5000);
    return true;
}

bool LegacyEditorWindow::showAndOpen(const QString &fileName)
{
    return EditorHost::showAndOpen(this, fileName, m_unattended);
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
    if (!m_net->save(path, true, false))
        return fail(tr("cannot save %1: %2").arg(fileName, m_net->errorString()));
    m_undo->setClean();
    m_file = path;
    updateTitle();
    statusBar()->showMessage(tr("Saved %1").arg(QDir::toNativeSeparators(path)), 5000);
    return true;
}

void LegacyEditorWindow::open()
{
    if (!maybeSave())
        return;
    const QString fileName = QFileDialog::getOpenFileName(
        this, tr("Open network"), QFileInfo(m_file).absolutePath(),
        tr("Legacy network documents (*.kvl *.kvlf);;All files (*)"));
    if (!fileName.isEmpty() && !openDocument(fileName))
        EditorHost::warning(this, tr("Open network"), m_error);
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

void LegacyEditorWindow::exportSumo()
{
    // The dialog closes with accept() when its run has written the SUMO
    // files; its failures come through the editor's logMessage.
    QString exported;
    QObject watch;
    QTimer::singleShot(0, &watch, [&exported] {
        auto *dialog = qobject_cast<SUMOExportDlg *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        connect(dialog, &QDialog::accepted, dialog, [&exported, dialog] {
            if (auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("exportDir")))
                exported = QDir(field->text()).absolutePath();
        });
    });
    m_edit->runExportDialog(m_file);
    if (!exported.isEmpty())
        statusBar()->showMessage(
            tr("Exported to SUMO into %1").arg(QDir::toNativeSeparators(exported)), 5000);
}

bool LegacyEditorWindow::exportToSumo(const QString &directory)
{
    const QString problem =
        EditorHost::exportUnattended<SUMOExportDlg>(this, directory, [this] { exportSumo(); });
    return problem.isEmpty() || fail(problem);
}

void LegacyEditorWindow::updateTitle()
{
    const QString name = m_file.isEmpty() ? tr("untitled") : QFileInfo(m_file).fileName();
    setWindowTitle(tr("%1[*] - legacy network").arg(name));
    setWindowModified(m_net && (m_net->isChanged() || !m_undo->isClean()));
}

bool LegacyEditorWindow::maybeSave()
{
    if (m_unattended || (!m_net->isChanged() && m_undo->isClean()))
        return true;
    return EditorHost::maybeSave(this, [this] { return save(); });
}

void LegacyEditorWindow::closeEvent(QCloseEvent *event)
{
    if (m_loading->isLoading()) {
        // The window goes after the reading has stopped.
        m_loading->cancel();
        event->ignore();
        return;
    }
    if (maybeSave())
        event->accept();
    else
        event->ignore();
}

void LegacyEditorWindow::showLogMessage(QString text, QtMsgType type)
{
    EditorHost::showMessage(statusBar(), text, type, "kavrela-editor: ");
}
