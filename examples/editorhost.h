// What both editor host windows (the current and the legacy editor's) build
// alike: the scene network in a map view with the editor, its undo stack and
// its docks, the view fitted to the network, and the status line.
#pragma once

#include "mapview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QMainWindow>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRectF>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWidget>
#include <QXmlStreamReader>
#include <QtGlobal>

#include <cstdio>
#include <functional>

namespace EditorHost {

// Builds the window's scene network in a map view (in the central widget), the
// editor of the network with its undo stack, and the docks of the editor's
// object tree and property editor.
template <class Network, class Editor>
void build(QMainWindow *window, QGraphicsScene *&scene, Network *&net, MapView *&view,
           Editor *&edit, QUndoStack *&undo)
{
    scene = new QGraphicsScene(window);
    net = new Network(scene);
    view = new MapView(scene);
    // The view sits in a frame of its own, the central widget: the editor
    // hides the view while a document loads, and the docks keep their
    // places meanwhile instead of taking the window.
    auto *frame = new QWidget(window);
    frame->setObjectName(QStringLiteral("mapFrame"));
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(view);
    window->setCentralWidget(frame);

    // The editor lives as long as the view (its Qt parent).
    edit = new Editor(net, view);
    edit->setCustomMainWindow(window);
    undo = edit->createUndoStack();

    auto *treeDock =
        new QDockWidget(QCoreApplication::translate("EditorHost", "Objects"), window);
    treeDock->setObjectName(QStringLiteral("objectsDock"));
    treeDock->setWidget(edit->objectsTree());
    window->addDockWidget(Qt::LeftDockWidgetArea, treeDock);
    auto *propertiesDock =
        new QDockWidget(QCoreApplication::translate("EditorHost", "Properties"), window);
    propertiesDock->setObjectName(QStringLiteral("propertiesDock"));
    propertiesDock->setWidget(edit->objectEditor());
    window->addDockWidget(Qt::RightDockWidgetArea, propertiesDock);
}

// The view takes the editor (and its tree and property editor) with it;
// both must go before the scene network they work on.
template <class Network, class Editor>
void tearDown(MapView *&view, Editor *&edit, Network *&net)
{
    delete view;
    view = nullptr;
    edit = nullptr;
    delete net;
    net = nullptr;
}

// Shows the network's extent (not null) with room to scroll a good way past
// it on every side; pad keeps the room above nothing for a point.
inline void fit(MapView *view, const QRectF &extent, bool geographic, double pad)
{
    view->setGeographic(geographic, extent.center().y());
    const double reach = qMax(extent.width(), extent.height()) * 4 + pad;
    view->setSceneRect(extent.adjusted(-reach, -reach, reach, reach));
    view->fitInView(extent);
}

// An editor's message in the status line; warnings and errors also on the
// error output, after prefix.
inline void showMessage(QStatusBar *bar, const QString &text, QtMsgType type, const char *prefix)
{
    bar->showMessage(text, 10000);
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s%s\n", prefix, qPrintable(text));
}

// A warning whose text shows as plain text whatever it holds: the readers'
// and writers' messages quote documents and file names, which the static
// QMessageBox functions would read as markup (and load what it refers to)
// when they look like it.
inline void warning(QWidget *window, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, window);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Save and Save as of a host window: window->saveDocument(name) writes,
// window->errorString() says why it did not; a failure is shown in a
// warning.
template <class Window>
bool saveTo(Window *window, const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    if (window->saveDocument(fileName))
        return true;
    warning(window, QCoreApplication::translate("EditorHost", "Save network"),
            window->errorString());
    return false;
}

template <class Window>
bool saveAs(Window *window, const QString &current, const QString &filter)
{
    return saveTo(window, QFileDialog::getSaveFileName(
                              window, QCoreApplication::translate("EditorHost", "Save network as"),
                              current, filter));
}

// Asks whether to save the unsaved changes of window: true when they were
// saved (through save) or may go, false when the user cancels.
template <class Window, class Save>
bool maybeSave(Window *window, Save save)
{
    const auto answer = QMessageBox::question(
        window, QCoreApplication::translate("EditorHost", "Unsaved changes"),
        QCoreApplication::translate("EditorHost", "The network has unsaved changes. Save them?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save)
        return save();
    return answer == QMessageBox::Discard;
}

// Why the file at path is no file a host opens: it is missing, a directory
// or no regular file (a pipe, a device: a host reads a document more than
// once); empty otherwise.
inline QString fileProblem(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QCoreApplication::translate("EditorHost", "it is a directory");
    if (!info.exists())
        return QCoreApplication::translate("EditorHost", "there is no such file");
    if (!info.isFile())
        return QCoreApplication::translate("EditorHost", "it is not a regular file");
    return QString();
}

// A host's look at the root element of the document at path before its
// reader reads it (a reader takes the objects of any root element): why it
// is no document with the root element root, empty when it may be one. With
// syntax, a file that holds no element or whose text breaks before the first
// element is refused too; without, only another root element is, and the
// reader says what else is wrong. A file that does not open is left to the
// reader; one that declares a document type (documentTypeError finds the
// declaration in its bytes) is not parsed here, the reader refuses it.
inline QString rootProblem(const QString &path, const QString &root,
                           const std::function<QString(QIODevice *)> &documentTypeError,
                           bool syntax)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return syntax ? file.errorString() : QString();
    if (!documentTypeError(&file).isEmpty())
        return QString();
    QXmlStreamReader reader(&file);
    while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement)
        continue;
    if (!reader.isStartElement()) {
        if (!syntax)
            return QString();
        return reader.hasError() ? reader.errorString()
                                 : QCoreApplication::translate("EditorHost", "the file is empty");
    }
    if (reader.name() != root)
        return QCoreApplication::translate("EditorHost", "its root element is <%1>, not <%2>")
            .arg(reader.name().toString(), root);
    return QString();
}

// The reading of a document in a host window: its progress bar and cancel
// button in the status bar, shown only while a document is read, with the
// rest of the window disabled meanwhile.
class Loading
{
public:
    explicit Loading(QMainWindow *window) : m_window(window)
    {
        m_progress = new QProgressBar(window);
        m_progress->setObjectName(QStringLiteral("loadProgress"));
        m_progress->setMaximumWidth(240);
        m_progress->setTextVisible(false);
        m_cancel = new QPushButton(QCoreApplication::translate("EditorHost", "Cancel"), window);
        m_cancel->setObjectName(QStringLiteral("cancelLoad"));
        QObject::connect(m_cancel, &QPushButton::clicked, m_cancel, [this] { cancel(); });
        window->statusBar()->addPermanentWidget(m_progress);
        window->statusBar()->addPermanentWidget(m_cancel);
        m_progress->hide();
        m_cancel->hide();
    }
    Loading(const Loading &) = delete;
    Loading &operator=(const Loading &) = delete;

    QProgressBar *progressBar() const { return m_progress; }
    QPushButton *cancelButton() const { return m_cancel; }
    bool isLoading() const { return bool(m_break); }
    // Whether the user cancelled the last reading.
    bool cancelled() const { return m_cancelled; }
    // Stops the reading under way.
    void cancel()
    {
        m_cancelled = true;
        if (m_break)
            m_break();
    }

    // A load's report of its progress: the reader's offset in the document,
    // then (when total > 0) done of total items built.
    using Report = std::function<void(qlonglong offset, int done, int total)>;

    // Runs load with its progress (what, in the status line; size, the
    // file's size) and, when cancellable, the cancel button, which calls
    // breakLoad; load hands its reports to the report it is given. False
    // when load fails or was cancelled.
    bool run(QWidget *view, const QString &what, qint64 size, bool cancellable,
             const std::function<void()> &breakLoad,
             const std::function<bool(const Report &)> &load)
    {
        m_break = breakLoad;
        m_cancelled = false;
        m_progress->setRange(0, 1000);
        m_progress->setValue(0);
        m_cancel->setEnabled(cancellable);
        setBusy(view, true);
        QStatusBar *bar = m_window->statusBar();
        bar->showMessage(what);
        if (!cancellable) {
            // No event is handled until the load ends: the disabled button
            // and the message are drawn now, not when it is over.
            bar->repaint();
        }
        QElapsedTimer shown;
        bool drawing = false;
        // The first report is always shown (and takes a click on the cancel
        // button), then one every 50 ms; the first of the drawing too, since
        // its message says what the load does now.
        const Report report = [&](qlonglong offset, int done, int total) {
            const bool starts = total > 0 && !drawing;
            if (!starts && shown.isValid() && shown.elapsed() < 50)
                return;
            shown.start();
            if (total > 0) {
                drawing = true;
                m_progress->setValue(int(1000.0 * done / total));
                bar->showMessage(
                    QCoreApplication::translate("EditorHost", "%1: drawing the map").arg(what));
            } else if (size > 0) {
                m_progress->setValue(int(qMin(1000.0, 1000.0 * double(offset) / double(size))));
            }
            if (!cancellable) {
                // The scene network must not see its own timers or the
                // user while it loads: only the progress is drawn.
                bar->repaint();
                return;
            }
            QCoreApplication::processEvents();
            if (m_cancelled)
                breakLoad();
        };
        const bool result = load(report);
        if (cancellable && result && !m_cancelled) {
            // A click given after the last report (while the load finished
            // its work without reporting) still cancels.
            QCoreApplication::processEvents();
        }
        setBusy(view, false);
        bar->clearMessage();
        m_break = nullptr;
        return result && !m_cancelled;
    }

private:
    void setBusy(QWidget *view, bool busy)
    {
        // While a document is read the event loop runs for the progress and
        // the cancel button; nothing else may start meanwhile.
        m_window->menuBar()->setEnabled(!busy);
        view->setEnabled(!busy);
        for (QToolBar *bar : m_window->findChildren<QToolBar *>())
            bar->setEnabled(!busy);
        for (QDockWidget *dock : m_window->findChildren<QDockWidget *>())
            dock->setEnabled(!busy);
        m_progress->setVisible(busy);
        m_cancel->setVisible(busy);
    }

    QMainWindow *m_window;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
    std::function<void()> m_break;
    bool m_cancelled = false;
};

// The File menu of a host window: Open, Save and Save as, then extra (the
// window's own entries), then Export to SUMO and Quit, each entry with its
// object name and shortcut.
inline QMenu *addFileMenu(QMainWindow *window, const std::function<void()> &open,
                          const std::function<void()> &save, const std::function<void()> &saveAs,
                          const std::function<void()> &exportSumo,
                          const std::function<void(QMenu *)> &extra = nullptr)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("EditorHost", text); };
    QMenu *file = window->menuBar()->addMenu(tr("&File"));
    const auto add = [file, window](const QString &text, const char *name,
                                    const std::function<void()> &slot,
                                    QKeySequence::StandardKey key) {
        QAction *action = file->addAction(text, window, slot);
        action->setObjectName(QLatin1String(name));
        if (key != QKeySequence::UnknownKey)
            action->setShortcut(key);
    };
    add(tr("&Open..."), "actionOpen", open, QKeySequence::Open);
    add(tr("&Save"), "actionSave", save, QKeySequence::Save);
    add(tr("Save &as..."), "actionSaveAs", saveAs, QKeySequence::SaveAs);
    file->addSeparator();
    if (extra) {
        extra(file);
        file->addSeparator();
    }
    add(tr("&Export to SUMO..."), "actionExportSumo", exportSumo, QKeySequence::UnknownKey);
    file->addSeparator();
    add(tr("&Quit"), "actionQuit", [window] { window->close(); }, QKeySequence::Quit);
    return file;
}

// The Edit menu of a host window with the Undo and Redo of undo. Its title's
// mnemonic is Alt+I: Alt+E starts the editors' add edges mode.
inline QMenu *addEditMenu(QMainWindow *window, QUndoStack *undo, QAction **undoAction,
                          QAction **redoAction)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("EditorHost", text); };
    QMenu *edit = window->menuBar()->addMenu(tr("Ed&it"));
    *undoAction = undo->createUndoAction(window, tr("&Undo"));
    (*undoAction)->setObjectName(QStringLiteral("actionUndo"));
    (*undoAction)->setShortcut(QKeySequence::Undo);
    *redoAction = undo->createRedoAction(window, tr("&Redo"));
    (*redoAction)->setObjectName(QStringLiteral("actionRedo"));
    (*redoAction)->setShortcut(QKeySequence::Redo);
    edit->addAction(*undoAction);
    edit->addAction(*redoAction);
    return edit;
}

// File > Open of a host window: the document at path (fileName as the user
// named it) is read into a network of its own first (readTrial, which hands
// its progress to the report it is given; trialError saying why it did not
// read); one that does not read, or whose reading the user cancels, leaves
// net, its tree and its undo steps as they were. Then edit forgets its
// modes, tree and undo steps, net reads the document (loadNet, its progress
// shown without Cancel) and the tree gets its objects; *replaced tells
// whether that happened. Empty when net holds the document, else the reason
// (readFailure: "...%1...%2" with fileName and the reader's message).
template <class Object, class Trial, class Net, class Edit>
QString openDocument(QMainWindow *window, Loading &loading, QWidget *view, Net *net, Edit *edit,
                     QUndoStack *undo, const QString &fileName, const QString &path,
                     const QString &readFailure,
                     const std::function<bool(Trial &, const Loading::Report &)> &readTrial,
                     const std::function<bool(const Loading::Report &)> &loadNet, bool *replaced)
{
    *replaced = false;
    const auto tr = [](const char *text) { return QCoreApplication::translate("EditorHost", text); };
    if (loading.isLoading())
        return tr("cannot open %1: another document is being read").arg(fileName);
    const QString name = QFileInfo(path).fileName();
    const qint64 size = QFileInfo(path).size();
    {
        Trial trial;
        const bool read = loading.run(view, tr("Reading %1").arg(name), size, true,
                                      [&trial] { trial.breakLoad(); },
                                      [&](const Loading::Report &report) {
                                          return readTrial(trial, report);
                                      });
        if (loading.cancelled()) {
            window->statusBar()->showMessage(tr("Opening %1 cancelled").arg(name), 5000);
            return tr("opening %1 was cancelled").arg(fileName);
        }
        if (!read)
            return readFailure.arg(fileName, trial.errorString());
    }
    *replaced = true;
    edit->clear();
    edit->beforeLoad();
    const bool loaded = loading.run(view, tr("Opening %1").arg(name), size, false,
                                    [net] { net->breakLoad(); }, loadNet);
    // The tree gets the loaded objects here: the editor fills none in a load.
    if (loaded) {
        const QObjectList children = net->children();
        for (QObject *child : children) {
            if (auto *obj = qobject_cast<Object *>(child))
                edit->objectAdded(obj);
        }
    }
    edit->afterLoad();
    undo->clear();
    undo->setClean();
    // Failing here, the file changed since it was read.
    return loaded ? QString() : readFailure.arg(fileName, net->errorString());
}

// The host's start: window comes up first and reads the document in it; a
// document that does not open is reported in a message box unless the
// window is unattended.
template <class Window>
bool showAndOpen(Window *window, const QString &fileName, bool unattended)
{
    window->show();
    // Drawn before the reading holds the event loop between its reports.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (window->openDocument(fileName))
        return true;
    if (!unattended)
        warning(window, QCoreApplication::translate("EditorHost", "Open network"),
                window->errorString());
    return false;
}

// "Export to SUMO" run unattended: while run (which opens the export dialog
// of class Dialog modally) goes, the dialog gets directory in its export
// field ("exportDir") and its Ok pressed; a question is answered No, another
// dialog rejected, and the export dialog rejected when Ok did not end it.
// Empty when Ok ended the export dialog and a SUMO project file (*.sumocfg)
// stands in directory, else the reason: an export that failed (a file of it
// not written whole) leaves the dialog open, and its reason is the dialog's
// last error message. The files of an earlier export do not make a failed
// one a success.
template <class Dialog>
QString exportUnattended(QObject *context, const QString &directory, const std::function<void()> &run)
{
    const QString path = QDir(directory).absolutePath();
    if (!QDir().mkpath(path))
        return QCoreApplication::translate("EditorHost", "cannot make the directory %1").arg(path);
    bool pressed = false;
    bool refused = false;
    bool failed = false;
    QString failure;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, context, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<Dialog *>(modal)) {
            if (pressed || refused) {
                // Ok did not end it: the export failed and said why.
                failed = pressed;
                dialog->reject();
                return;
            }
            QObject::connect(dialog, &Dialog::logMessage, context,
                             [&failure](const QString &text, QtMsgType type) {
                                 if (type == QtCriticalMsg || type == QtFatalMsg)
                                     failure = text;
                             });
            auto *field = dialog->template findChild<QLineEdit *>(QStringLiteral("exportDir"));
            auto *buttons =
                dialog->template findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            QPushButton *ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
            if (!field || !ok) {
                refused = true;
                return;
            }
            field->setText(path);
            // No question about stored experiment data a second later.
            if (auto *timer =
                    dialog->template findChild<QTimer *>(QStringLiteral("exportDirChangedTimer")))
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
    run();
    driver.stop();
    if (refused)
        return QCoreApplication::translate("EditorHost",
                                           "the export dialog does not take %1 as export directory")
            .arg(path);
    if (failed)
        return QCoreApplication::translate("EditorHost", "the export into %1 failed: %2")
            .arg(path, failure.isEmpty()
                           ? QCoreApplication::translate("EditorHost",
                                                         "the export dialog stayed open")
                           : failure);
    if (QDir(path).entryList({QStringLiteral("*.sumocfg")}, QDir::Files).isEmpty())
        return QCoreApplication::translate("EditorHost",
                                           "the export wrote no SUMO project file into %1")
            .arg(path);
    return QString();
}

} // namespace EditorHost
