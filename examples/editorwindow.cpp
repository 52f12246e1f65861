/*
 * Runs a main window around one network document, leaving the widget set-up, loading and most
 * dialogs to EditorHost. Menu slots ask the user for a path and show the warning, while
 * openDocument and writeSumoFiles do the work without dialogs and return false with the reason in
 * m_error. m_file links them: it is set by a successful open or save, gives the title its name and
 * decides whether saving must ask for a name. The constructor has to build the scene, network,
 * view, editor and undo stack before the menus, which take their actions from the editor.
 */
#include "editorwindow.h"

#include "editorhost.h"
#include "mapview.h"

#include "genericgraphicsitem.h"
#include "geometry/geoutil.h"
#include "model/network.h"
#include "model/netobject.h"
#include "model/xmlnames.h"
#include "model/xmlreaders.h"
#include "netedit.h"
#include "networkg.h"
#include "propertyeditor/objecteditortree.h"
#include "sumo/sumonet.h"
#include "sumoexportdlga.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSharedPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUndoStack>
#include <QXmlStreamReader>

#include <cstdio>

using Kavrelga::NetEdit;
using Kavrelga::Networkg;

EditorWindow::EditorWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("EditorWindow"));
    // The five pointers are null until this call; the connections and createMenus below
    // dereference them, so it has to stay first.
    EditorHost::build(this, m_scene, m_net, m_view, m_edit, m_undo);
    connect(m_edit, &NetEdit::logMessage, this, &EditorWindow::showLogMessage);
    connect(m_net, &Kavrela::Network::changed, this, &EditorWindow::updateTitle);

    createMenus();
    // closeEvent, openDocument and the two accessors use m_loading without a null test, so it must
    // exist before the constructor ends.
    m_loading = std::make_unique<EditorHost::Loading>(this);
    resize(1200, 800);
    updateTitle();
}

EditorWindow::~EditorWindow()
{
    // A destructor's body runs before the members and the QMainWindow base are destroyed, so
    // m_loading and the child widgets still exist during this call.
    EditorHost::tearDown(m_view, m_edit, m_net);
}

QProgressBar *EditorWindow::progressBar() const
{
    return m_loading->progressBar();
}

QPushButton *EditorWindow::cancelButton() const
{
    return m_loading->cancelButton();
}

void EditorWindow::createMenus()
{
    EditorHost::addFileMenu(
        this, [this] { open(); }, [this] { save(); }, [this] { saveAs(); },
        [this] { exportSumo(); },
        [this](QMenu *file) {
            QAction *sumoAction =
                file->addAction(tr("Write SUMO &files..."), this, &EditorWindow::writeSumo);
            sumoAction->setObjectName(QStringLiteral("actionWriteSumo"));
        });
    // Filled by addEditMenu through their addresses, so that the tool bar below can show the same
    // two actions as the menu.
    QAction *undo = nullptr;
    QAction *redo = nullptr;
    QMenu *edit = EditorHost::addEditMenu(this, m_undo, &undo, &redo);
    edit->addSeparator();
    edit->addActions(m_edit->editActions());

    // Alt and a letter start the editor's input modes (Alt+T the traffic
    // assignment zones): the menu titles' mnemonics keep off those letters.
    QMenu *tools = menuBar()->addMenu(tr("Too&ls"));
    // The actions are shared, not copied: enabling, checking or renaming one in the editor shows
    // in the menus and wherever else it was added.
    tools->addActions(m_edit->inputActions());
    QMenu *viewMenu = menuBar()->addMenu(tr("&View"));
    viewMenu->addActions(m_edit->viewActions());

    // On the tool bar the buttons keep their short names, so that they do
    // not change size with each step; the step shows in the tool tip (and
    // in the Edit menu).
    undo->setIconText(tr("Undo"));
    redo->setIconText(tr("Redo"));
    QToolBar *editBar = addToolBar(tr("Edit"));
    editBar->setObjectName(QStringLiteral("editToolbar"));
    editBar->addAction(undo);
    editBar->addAction(redo);
    editBar->addActions(m_edit->editActions());
    addToolBar(m_edit->createViewToolbar());
    addToolBar(m_edit->createInputToolbar());
    addToolBar(m_edit->createDBToolbar());
}

// Returns false so that a caller can record the reason and leave in one statement. Success does
// not clear m_error, so the text belongs to the last failure and has meaning only after a false
// result.
bool EditorWindow::fail(const QString &text)
{
    m_error = text;
    return false;
}

bool EditorWindow::openDocument(const QString &fileName)
{
    // The absolute path is what m_file keeps, so a later change of the working directory does not
    // redirect a save. Error messages quote the name as the caller gave it.
    const QString path = QFileInfo(fileName).absoluteFilePath();
    // The network reads the object elements of any root element: a
    // document whose root is not a network's is refused before it is read.
    QString problem = EditorHost::fileProblem(path);
    // The root is looked at only when the file itself raised no problem; otherwise the first
    // reason would be overwritten.
    if (problem.isEmpty())
        problem = EditorHost::rootProblem(
            path, Kavrela::x_Network,
            [](QIODevice *device) { return Kavrela::documentTypeError(device); }, true);
    if (!problem.isEmpty())
        return fail(tr("cannot open %1: %2").arg(fileName, problem));
    // Kept apart from the failure text, because a read can fail before or after the shown document
    // was given up, and m_file must differ between the two.
    bool replaced = false;
    // Both networks report their progress through their signal.
    const auto reading = [&path](Kavrela::Network *net, const EditorHost::Loading::Report &report) {
        const QMetaObject::Connection progress =
            QObject::connect(net, &Kavrela::Network::loadProgress, report);
        const bool read = net->load(path);
        // m_net outlives this call. Without the disconnect, each further open would add another
        // connection and report progress through old ones too.
        QObject::disconnect(progress);
        return read;
    };
    // The first callback reads into a trial network, the second reads the same path into m_net.
    const QString failure = EditorHost::openDocument<Kavrela::NetObject, Kavrela::Network>(
        this, *m_loading, m_view, m_net, m_edit, m_undo, fileName, path,
        tr("cannot read %1: %2"),
        [&](Kavrela::Network &trial, const EditorHost::Loading::Report &report) {
            return reading(&trial, report);
        },
        [&](const EditorHost::Loading::Report &report) { return reading(m_net, report); },
        &replaced);
    // If the old document is gone but the new one failed, the name is emptied, so save() asks for
    // a file instead of writing over the old one. If nothing was replaced, the old name stays.
    if (replaced)
        m_file = failure.isEmpty() ? path : QString();
    // Comes before the failure return because m_file may have just been emptied.
    updateTitle();
    if (!failure.isEmpty())
        return fail(failure);
    fitNetwork();
    statusBar()->showMessage(tr("Opened %1").arg(QDir::toNativeSeparators(path)), 5000);
    return true;
}

bool EditorWindow::showAndOpen(const QString &fileName)
{
    return EditorHost::showAndOpen(this, fileName, m_unattended);
}

QRectF EditorWindow::networkExtent() const
{
    // Items drawn at a fixed size (zone circles, detectors, markers) have a
    // scene rectangle that means nothing on the map: their position counts.
    double left = 0, top = 0, right = 0, bottom = 0;
    // Makes the first rectangle the starting value. Starting from the zeros would pull the origin
    // in: a network spanning x 500 to 600 would get 0 as its left edge.
    bool any = false;
    // Merged by hand because QRectF::united ignores a null rectangle, and fixed-size items arrive
    // as zero-size ones. A 10 by 10 square at the origin and a marker at (50, 80) give (0, 0) to
    // (50, 80).
    const auto include = [&](const QRectF &r) {
        if (!any) {
            left = r.left();
            top = r.top();
            right = r.right();
            bottom = r.bottom();
            any = true;
            return;
        }
        left = qMin(left, r.left());
        top = qMin(top, r.top());
        right = qMax(right, r.right());
        bottom = qMax(bottom, r.bottom());
    };
    const QList<Kavrela::NetObject *> objects = m_net->findChildren<Kavrela::NetObject *>();
    for (Kavrela::NetObject *obj : objects) {
        const QGraphicsItem *item = m_net->object2item(obj);
        if (!item || !item->isVisible())
            continue;
        if (item->flags() & QGraphicsItem::ItemIgnoresTransformations)
            include(QRectF(item->scenePos(), QSizeF(0, 0)));
        else
            include(item->sceneBoundingRect());
    }
    return any ? QRectF(QPointF(left, top), QPointF(right, bottom)) : QRectF();
}

void EditorWindow::fitNetwork()
{
    const QRectF extent = networkExtent();
    // Null means width and height are both zero: an empty network, but also a single fixed-size
    // marker. Markers in a row, say 40 wide and 0 high, still get fitted.
    if (extent.isNull())
        return;
    EditorHost::fit(m_view, extent, Kavrelga::isProjected(m_net->geoUtil()), 1e-3);
}

bool EditorWindow::saveDocument(const QString &fileName)
{
    const QString path = QFileInfo(fileName).absoluteFilePath();
    if (!m_net->save(path, true, false))
        return fail(tr("cannot save %1: %2").arg(fileName, m_net->errorString()));
    // Reached only after a successful write, so a failed save leaves the clean mark, m_file and
    // the title alone.
    m_undo->setClean();
    m_file = path;
    updateTitle();
    statusBar()->showMessage(tr("Saved %1").arg(QDir::toNativeSeparators(path)), 5000);
    return true;
}

bool EditorWindow::writeSumoFiles(const QString &directory)
{
    const QFileInfo info(directory);
    if (info.exists() && !info.isDir())
        return fail(tr("cannot write to %1: it is not a directory").arg(directory));
    // mkpath also succeeds when the directory already exists. It runs before the model is built,
    // so the directory remains even if toSUMO then gives none.
    if (!QDir().mkpath(directory))
        return fail(tr("cannot create the directory %1").arg(directory));
    const QSharedPointer<Kavrela::SUMONet> sumo = m_net->toSUMO();
    if (!sumo)
        return fail(tr("no SUMO model of the network: %1").arg(m_net->errorString()));
    // Holds its own copy of the text, which keeps the pointer passed to saveAsProject valid during
    // the call; an empty projection is passed as null.
    const QByteArray projection(m_net->geoUtil()->projectionStr());
    const QString path = QDir::cleanPath(QDir(directory).absolutePath());
    if (!sumo->saveAsProject(path, projection.isEmpty() ? nullptr : projection.constData()))
        return fail(tr("cannot write the SUMO files to %1: %2").arg(directory, sumo->errorString()));
    statusBar()->showMessage(tr("Wrote the SUMO files to %1").arg(QDir::toNativeSeparators(path)),
                             5000);
    return true;
}

void EditorWindow::open()
{
    // Asked before the file dialog, so refusing here leaves everything as it was.
    if (!maybeSave())
        return;
    const QString fileName = QFileDialog::getOpenFileName(
        this, tr("Open network"), QFileInfo(m_file).absolutePath(),
        tr("Network documents (*.xml *.kvla *.kvlaf);;All files (*)"));
    if (!fileName.isEmpty() && !openDocument(fileName))
        EditorHost::warning(this, tr("Open network"), m_error);
}

bool EditorWindow::save()
{
    return m_file.isEmpty() ? saveAs() : EditorHost::saveTo(this, m_file);
}

bool EditorWindow::saveAs()
{
    return EditorHost::saveAs(this, m_file, tr("Network documents (*.xml);;All files (*)"));
}

void EditorWindow::writeSumo()
{
    const QString directory = QFileDialog::getExistingDirectory(
        this, tr("Directory of the SUMO files"), m_sumoDirectory);
    if (directory.isEmpty())
        return;
    // Remembered even if the writing fails, so the next dialog starts there again.
    m_sumoDirectory = directory;
    if (!writeSumoFiles(directory))
        EditorHost::warning(this, tr("Write SUMO files"), m_error);
}

void EditorWindow::exportSumo()
{
    // The dialog's messages come through the editor's logMessage.
    m_edit->runExportDialog(m_file);
}

bool EditorWindow::exportToSumo(const QString &directory)
{
    const QString problem =
        EditorHost::exportUnattended<SUMOExportDlga>(this, directory, [this] { exportSumo(); });
    // An empty problem means success and skips fail(); otherwise fail() stores the text and its
    // false becomes the result.
    return problem.isEmpty() || fail(problem);
}

void EditorWindow::showLogMessage(QString text, QtMsgType type)
{
    EditorHost::showMessage(statusBar(), text, type, "kavrela-editor: ");
}

void EditorWindow::updateTitle()
{
    const QString name =
        m_file.isEmpty() ? tr("untitled") : QFileInfo(m_file).fileName();
    // Qt shows [*] as the modified mark according to setWindowModified. Both arguments go into one
    // arg() call, so a file name containing %2 is not itself replaced.
    setWindowTitle(QStringLiteral("%1[*] - %2").arg(name, QApplication::applicationName()));
    setWindowModified(m_net && m_net->isChanged());
}

bool EditorWindow::maybeSave()
{
    // True means the caller may go on, not that something was saved.
    if (m_unattended || !m_net->isChanged())
        return true;
    return EditorHost::maybeSave(this, [this] { return save(); });
}

void EditorWindow::closeEvent(QCloseEvent *event)
{
    // Tested before maybeSave, so no question about unsaved changes appears during a read. The
    // close is refused because openDocument is still running on this window; cancel() only asks
    // the read to stop.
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
