#include "editorwindow.h"

#include "editorhost.h"
#include "mapview.h"

#include "genericgraphicsitem.h"
#include "geometry/geoutil.h"
#include "model/network.h"
#include "model/netobject.h"
#include "model/xmlnames.h"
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

namespace {

// The network reads the object elements of any root element; a document
// whose root is not a network's is refused. Empty when the file looks like
// a network document.
QString documentProblem(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.isFile())
        return EditorWindow::tr("there is no such file");
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    QXmlStreamReader reader(&file);
    // A document type declaration can define entities that the root's
    // attributes would expand: the look stops there, and the load refuses
    // the document.
    while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) {
        if (reader.tokenType() == QXmlStreamReader::DTD)
            return QString();
    }
    if (!reader.isStartElement())
        return reader.hasError() ? reader.errorString() : EditorWindow::tr("the file is empty");
    if (reader.name() != Kavrela::x_Network)
        return EditorWindow::tr("its root element is <%1>, not <%2>")
            .arg(reader.name().toString(), Kavrela::x_Network);
    return QString();
}

} // namespace

EditorWindow::EditorWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("EditorWindow"));
    EditorHost::build(this, m_scene, m_net, m_view, m_edit, m_undo);
    connect(m_edit, &NetEdit::logMessage, this, &EditorWindow::showLogMessage);
    connect(m_net, &Kavrela::Network::changed, this, &EditorWindow::updateTitle);

    createMenus();
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("loadProgress"));
    m_progress->setMaximumWidth(240);
    m_progress->setTextVisible(false);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelLoad"));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        if (m_loading)
            m_loading->breakLoad();
    });
    statusBar()->addPermanentWidget(m_progress);
    statusBar()->addPermanentWidget(m_cancel);
    m_progress->hide();
    m_cancel->hide();
    resize(1200, 800);
    updateTitle();
}

EditorWindow::~EditorWindow()
{
    EditorHost::tearDown(m_view, m_edit, m_net);
}

void EditorWindow::createMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    QAction *openAction = file->addAction(tr("&Open..."), this, &EditorWindow::open);
    openAction->setObjectName(QStringLiteral("actionOpen"));
    openAction->setShortcut(QKeySequence::Open);
    QAction *saveAction = file->addAction(tr("&Save"), this, &EditorWindow::save);
    saveAction->setObjectName(QStringLiteral("actionSave"));
    saveAction->setShortcut(QKeySequence::Save);
    QAction *saveAsAction = file->addAction(tr("Save &as..."), this, &EditorWindow::saveAs);
    saveAsAction->setObjectName(QStringLiteral("actionSaveAs"));
    saveAsAction->setShortcut(QKeySequence::SaveAs);
    file->addSeparator();
    QAction *sumoAction =
        file->addAction(tr("Write SUMO &files..."), this, &EditorWindow::writeSumo);
    sumoAction->setObjectName(QStringLiteral("actionWriteSumo"));
    file->addSeparator();
    QAction *exportAction = file->addAction(tr("&Export to SUMO..."), this, &EditorWindow::exportSumo);
    exportAction->setObjectName(QStringLiteral("actionExportSumo"));
    file->addSeparator();
    QAction *quitAction = file->addAction(tr("&Quit"), this, &QWidget::close);
    quitAction->setObjectName(QStringLiteral("actionQuit"));
    quitAction->setShortcut(QKeySequence::Quit);

    QMenu *edit = menuBar()->addMenu(tr("&Edit"));
    QAction *undo = m_undo->createUndoAction(this, tr("&Undo"));
    undo->setObjectName(QStringLiteral("actionUndo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = m_undo->createRedoAction(this, tr("&Redo"));
    redo->setObjectName(QStringLiteral("actionRedo"));
    redo->setShortcut(QKeySequence::Redo);
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    edit->addActions(m_edit->editActions());

    QMenu *tools = menuBar()->addMenu(tr("&Tools"));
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

bool EditorWindow::fail(const QString &text)
{
    m_error = text;
    return false;
}

bool EditorWindow::openDocument(const QString &fileName)
{
    if (m_loading)
        return fail(tr("cannot open %1: another document is being read").arg(fileName));
    const QString path = QFileInfo(fileName).absoluteFilePath();
    const QString problem = documentProblem(path);
    if (!problem.isEmpty())
        return fail(tr("cannot open %1: %2").arg(fileName, problem));
    const QString name = QFileInfo(path).fileName();
    const qint64 size = QFileInfo(path).size();

    // The document is read into a network of its own first: one that does
    // not read (or whose reading is cancelled) leaves the one shown alone.
    {
        Kavrela::Network trial;
        const bool read = loadWithProgress(&trial, tr("Reading %1").arg(name), size, true,
                                           [&] { return trial.load(path); });
        if (m_cancelled) {
            statusBar()->showMessage(tr("Opening %1 cancelled").arg(name), 5000);
            return fail(tr("opening %1 was cancelled").arg(fileName));
        }
        if (!read)
            return fail(tr("cannot read %1: %2").arg(fileName, trial.errorString()));
    }

    // The editor forgets its modes, tree and undo steps with the old content.
    m_edit->clear();
    m_file.clear();
    m_edit->beforeLoad();
    const bool loaded = loadWithProgress(m_net, tr("Opening %1").arg(name), size, false,
                                         [&] { return m_net->load(path); });
    if (loaded) {
        const QObjectList children = m_net->children();
        for (QObject *child : children) {
            if (auto *obj = qobject_cast<Kavrela::NetObject *>(child))
                m_edit->objectAdded(obj);
        }
    }
    m_edit->afterLoad();
    m_undo->clear();
    m_undo->setClean();
    if (!loaded) {
        // The file changed since it was read.
        updateTitle();
        return fail(tr("cannot read %1: %2").arg(fileName, m_net->errorString()));
    }
    m_file = path;
    fitNetwork();
    updateTitle();
    statusBar()->showMessage(tr("Opened %1").arg(QDir::toNativeSeparators(path)), 5000);
    return true;
}

bool EditorWindow::showAndOpen(const QString &fileName)
{
    show();
    // Drawn before the reading holds the event loop between its reports.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return openDocument(fileName);
}

QRectF EditorWindow::networkExtent() const
{
    // Items drawn at a fixed size (zone circles, detectors, markers) have a
    // scene rectangle that means nothing on the map: their position counts.
    double left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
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
    if (extent.isNull())
        return;
    EditorHost::fit(m_view, extent, Kavrelga::isProjected(m_net->geoUtil()), 1e-3);
}

void EditorWindow::setBusy(bool busy)
{
    // While a document is read the event loop runs for the progress and the
    // cancel button; nothing else may start meanwhile.
    menuBar()->setEnabled(!busy);
    m_view->setEnabled(!busy);
    for (QToolBar *bar : findChildren<QToolBar *>())
        bar->setEnabled(!busy);
    for (QDockWidget *dock : findChildren<QDockWidget *>())
        dock->setEnabled(!busy);
    m_progress->setVisible(busy);
    m_cancel->setVisible(busy);
}

bool EditorWindow::loadWithProgress(Kavrela::Network *net, const QString &what, qint64 size,
                                    bool cancellable, const std::function<bool()> &load)
{
    m_loading = net;
    m_cancelled = false;
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_cancel->setEnabled(cancellable);
    setBusy(true);
    statusBar()->showMessage(what);
    QElapsedTimer shown;
    shown.start();
    // The read reports its place in the document; a scene network then
    // reports its items as it builds them.
    const QMetaObject::Connection progress = connect(
        net, &Kavrela::Network::loadProgress, this,
        [&, net](qlonglong offset, int done, int total) {
            if (shown.elapsed() < 50)
                return;
            shown.restart();
            if (total > 0) {
                m_progress->setValue(int(1000.0 * done / total));
                statusBar()->showMessage(tr("%1: drawing the map").arg(what));
            } else if (size > 0) {
                m_progress->setValue(int(qMin(1000.0, 1000.0 * double(offset) / double(size))));
            }
            if (!cancellable) {
                // The scene network must not see its own timers or the
                // user while it loads: only the progress is drawn.
                statusBar()->repaint();
                return;
            }
            QCoreApplication::processEvents();
            if (m_cancelled)
                net->breakLoad();
        });
    const bool result = load();
    disconnect(progress);
    setBusy(false);
    statusBar()->clearMessage();
    m_loading = nullptr;
    return result && !m_cancelled;
}

bool EditorWindow::saveDocument(const QString &fileName)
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

bool EditorWindow::writeSumoFiles(const QString &directory)
{
    const QFileInfo info(directory);
    if (info.exists() && !info.isDir())
        return fail(tr("cannot write to %1: it is not a directory").arg(directory));
    if (!QDir().mkpath(directory))
        return fail(tr("cannot create the directory %1").arg(directory));
    const QSharedPointer<Kavrela::SUMONet> sumo = m_net->toSUMO();
    if (!sumo)
        return fail(tr("no SUMO model of the network: %1").arg(m_net->errorString()));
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
    if (!maybeSave())
        return;
    const QString fileName = QFileDialog::getOpenFileName(
        this, tr("Open network"), QFileInfo(m_file).absolutePath(),
        tr("Network documents (*.xml *.kvla *.kvlaf);;All files (*)"));
    if (!fileName.isEmpty() && !openDocument(fileName))
        QMessageBox::warning(this, tr("Open network"), m_error);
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
    m_sumoDirectory = directory;
    if (!writeSumoFiles(directory))
        QMessageBox::warning(this, tr("Write SUMO files"), m_error);
}

void EditorWindow::exportSumo()
{
    // The dialog's messages come through the editor's logMessage.
    m_edit->runExportDialog(m_file);
}

bool EditorWindow::exportToSumo(const QString &directory)
{
    const QString path = QDir(directory).absolutePath();
    if (!QDir().mkpath(path))
        return fail(tr("cannot make the directory %1").arg(path));
    bool pressed = false;
    bool refused = false;
    QTimer driver;
    connect(&driver, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<SUMOExportDlga *>(modal)) {
            if (pressed || refused) {
                // Ok did not end it: the export failed and said why.
                dialog->reject();
                return;
            }
            auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("exportDir"));
            auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            QPushButton *ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
            if (!field || !ok) {
                refused = true;
                return;
            }
            field->setText(path);
            // No question about stored experiment data a second later.
            if (auto *timer = dialog->findChild<QTimer *>(QStringLiteral("exportDirChangedTimer")))
                timer->stop();
            if (!ok->isEnabled()) {
                refused = true;
                return;
            }
            pressed = true;
            QMetaObject::invokeMethod(ok, "click", Qt::QueuedConnection);
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            QAbstractButton *no = box->button(QMessageBox::No);
            no ? no->click() : box->reject();
        } else if (auto *other = qobject_cast<QDialog *>(modal)) {
            other->reject();
        }
    });
    driver.start(20);
    exportSumo();
    driver.stop();
    if (refused)
        return fail(tr("the export dialog does not take %1 as export directory").arg(path));
    const QStringList projects =
        QDir(path).entryList({QStringLiteral("*.sumocfg")}, QDir::Files);
    if (projects.isEmpty())
        return fail(tr("the export wrote no SUMO project file into %1").arg(path));
    return true;
}

void EditorWindow::showLogMessage(QString text, QtMsgType type)
{
    EditorHost::showMessage(statusBar(), text, type, "kavrela-editor: ");
}

void EditorWindow::updateTitle()
{
    const QString name =
        m_file.isEmpty() ? tr("untitled") : QFileInfo(m_file).fileName();
    setWindowTitle(QStringLiteral("%1[*] - %2").arg(name, QApplication::applicationName()));
    setWindowModified(m_net && m_net->isChanged());
}

bool EditorWindow::maybeSave()
{
    if (m_unattended || !m_net->isChanged())
        return true;
    return EditorHost::maybeSave(this, [this] { return save(); });
}

void EditorWindow::closeEvent(QCloseEvent *event)
{
    if (m_loading) {
        // The window goes after the reading has stopped.
        m_cancelled = true;
        m_loading->breakLoad();
        event->ignore();
        return;
    }
    if (maybeSave())
        event->accept();
    else
        event->ignore();
}
