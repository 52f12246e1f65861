// The editor's dialog launchers: the export dialog, the demand-matrix and
// traffic-state dialogs for new and existing objects with their undo steps,
// and the measurement-data dialog with the network's changed flag.
#include "genericgraphicsitem.h"
#include "netedit.h"
#include "networkg.h"
#include "testhostview.h"

#include "intensitydlga.h"
#include "odmatrixdlga.h"
#include "parameterstable.h"
#include "sumoexportdlga.h"
#include "trafficstatedlg.h"

#include "control/odmatrix.h"
#include "control/taz.h"
#include "control/trafficstate.h"
#include "model/customobject.h"
#include "road/node.h"

#include "testregistry.h"
#include "undoexactness.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDialogButtonBox>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QUndoStack>
#include <QXmlStreamWriter>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Kavrelga;
using Kavrela::OdMatrix;
using Kavrela::Taz;
using Kavrela::TrafficState;

namespace {

// Loads an example network into an editor and drives the modal dialogs that the editor opens. A
// launcher blocks until its dialog closes, so a WhenOpen object has to exist before the call: its
// timer keeps firing in the dialog's own event loop, finds the dialog, works on it and closes it,
// and the launcher returns. After that the tests look at the undo stack, the network's changed
// flag and the saved document. Fixture sets these to a known start after loading, and
// SettingsSandbox keeps settings and working directory in a temporary place.
QString samplePath()
{
    // The source directory has to be absolute, since SettingsSandbox changes the working directory
    // before the network is loaded.
    return QStringLiteral(KAV_SOURCE_DIR "/examples/four-arm-junction.xml");
}

// Settings in a temporary place while the test runs.
class SettingsSandbox
{
public:
    SettingsSandbox() : m_current(QDir::currentPath())
    {
        QDir::setCurrent(m_dir.path());
        // QSettings objects built without arguments take their place from these two names, so they
        // must be set before the clear() below. Where setPath cannot move the native format, the
        // names still keep the test's settings apart from others.
        QCoreApplication::setOrganizationName(QStringLiteral("KavrelaTests"));
        QCoreApplication::setApplicationName(QStringLiteral("editor-dialogs"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        QSettings().clear();
    }
    // Runs before m_dir is destroyed, so the temporary directory is no longer the current one when
    // it is removed; some platforms refuse to remove a current directory.
    ~SettingsSandbox() { QDir::setCurrent(m_current); }

private:
    QTemporaryDir m_dir;
    QString m_current;
};

// Runs the step once when a visible widget of class T appears (among the
// top-level widgets' descendants); answers every other modal window with
// its default button meanwhile.
template <class T> class WhenOpen : public QObject
{
public:
    explicit WhenOpen(std::function<void(T *)> step) : m_step(std::move(step))
    {
        // Connecting to a lambda needs no Q_OBJECT, which a class template cannot have.
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(10);
    }
    // Stays 0 when no matching widget was seen and never passes 1. Tests check it, because a
    // dialog that did not open would otherwise go unnoticed.
    int runs = 0;
    // Class names of the other modal windows met, one entry for each poll that found one.
    QStringList otherWindows;

private:
    void poll()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // Tries the top-level widget itself first, then its descendants, so T may be a dialog
            // or a widget inside a window.
            T *found = qobject_cast<T *>(top);
            if (!found)
                found = top->findChild<T *>();
            // A widget that exists but is not yet shown is left for a later tick, so the step sees
            // the dialog as its user would.
            if (found && found->isVisible() && runs == 0) {
                // Counted before the step, so that code run by the step already sees it as done.
                ++runs;
                m_step(found);
                return;
            }
        }
        QWidget *modal = QApplication::activeModalWidget();
        // With T as QDialog the cast succeeds for every dialog, message boxes included, so this
        // branch then answers none of them.
        if (modal && !qobject_cast<T *>(modal)) {
            otherWindows << modal->metaObject()->className();
            // A message box without a default button is rejected, as are other dialogs; a modal
            // window that is no dialog is only noted.
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                box->defaultButton() ? box->defaultButton()->click() : box->reject();
            else if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        }
    }
    std::function<void(T *)> m_step;
    QTimer m_timer;
};

// Clicks the real button instead of calling accept(), so the dialog's own checks and handlers run.
// The dialog must have a button box named "buttonBox" with an Ok button; nothing here tests for
// null.
void pressOk(QDialog *dialog)
{
    dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
        ->button(QDialogButtonBox::Ok)
        ->click();
}

// Works for both the matrix and the traffic-state dialog, as each has a line edit with the object
// name "name".
void setName(QDialog *dialog, const QString &name)
{
    dialog->findChild<QLineEdit *>(QStringLiteral("name"))->setText(name);
}

// Saves the network into memory, so two states can be compared byte for byte, for example before
// an edit and after its undo.
QByteArray document(Kavrela::Network &net)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    net.save(writer, false, false);
    return bytes;
}

struct Fixture
{
    explicit Fixture(bool withMainWindow = true) : net(&scene)
    {
        if (withMainWindow)
            mainWindow.reset(new QMainWindow);
        view = new TestHostView(&scene);
        view->resize(400, 300);
        edit = new NetEdit(&net, view);
        // Loaded as a host loads: every child gets its tree entry.
        edit->beforeLoad();
        // The result is kept and not checked here: QVERIFY would leave only this constructor, and
        // the test would run on. Tests therefore check ok first.
        ok = net.load(samplePath());
        // objectAdded has to come after the load, when the children exist, and before afterLoad().
        for (QObject *child : net.children()) {
            if (auto *obj = qobject_cast<Kavrela::NetObject *>(child))
                edit->objectAdded(obj);
        }
        edit->afterLoad();
        stack = edit->createUndoStack();
        // From here an untouched network is unchanged and its stack clean at index 0, which is
        // what the later checks measure against.
        stack->setClean();
        net.setChanged(false);
    }
    ~Fixture() { delete view; }

    // Sorted by id, so that zones()[0], [1] and [2] mean the same zones in each call, whatever the
    // order of the children.
    QList<Taz *> zones()
    {
        QList<Taz *> found = net.findChildren<Taz *>();
        std::sort(found.begin(), found.end(), [](Taz *a, Taz *b) { return a->id() < b->id(); });
        return found;
    }
    // Needs at least two zones, and gives the pair from the first to the second an intensity of
    // 100. The matrix goes straight into the network without an undo command, so the stack stays
    // empty.
    OdMatrix *matrix(const QString &name)
    {
        auto *m = new OdMatrix(&net);
        m->setObjectName(name);
        m->setIntensity(zones()[0], zones()[1], 100);
        net.addItem(m, 0);
        return m;
    }
    TrafficState *state(const QString &name)
    {
        auto *s = new TrafficState(&net);
        s->setObjectName(name);
        net.addItem(s, 0);
        return s;
    }

    // Declared first and so destroyed last: the settings stay redirected while the other members
    // are built and taken down. The scene stands before net for a like reason, since net is built
    // on it.
    SettingsSandbox sandbox;
    std::unique_ptr<QMainWindow> mainWindow;
    QGraphicsScene scene;
    Networkg net;
    TestHostView *view = nullptr;
    NetEdit *edit = nullptr;
    QUndoStack *stack = nullptr;
    bool ok = false;
};

} // namespace

class TestNetEditDialogs : public QObject
{
    Q_OBJECT

private slots:
    void exportDialog_data()
    {
        QTest::addColumn<bool>("withArguments");
        QTest::newRow("no arguments") << false;
        QTest::newRow("key, directory, controller") << true;
    }
    void exportDialog()
    {
        QFETCH(bool, withArguments);
        Fixture f;
        QVERIFY(f.ok);
        QTemporaryDir confDir;
        QList<QPair<QString, QtMsgType>> logged;
        QObject::connect(f.edit, &NetEdit::logMessage, f.edit,
                         [&](const QString &text, QtMsgType type) { logged.append({text, type}); });
        // Taken before the dialog opens, as the part of the scene that the view shows at the time
        // of the call.
        const QRectF visible = f.view->mapToScene(f.view->viewport()->rect()).boundingRect();
        bool checked = false;
        WhenOpen<SUMOExportDlga> answer([&](SUMOExportDlga *dialog) {
            QCOMPARE(dialog->parentWidget(), f.view);
            QCOMPARE(dialog->viewRect, visible);
            // An empty directory and no controller keep their fields.
            QCOMPARE(dialog->findChild<QWidget *>(QStringLiteral("tlConfigDir"))->isHidden(),
                     withArguments);
            QCOMPARE(dialog->findChild<QWidget *>(QStringLiteral("tlList"))->isHidden(),
                     withArguments);
            // A message sent by the dialog must come out of the editor's own logMessage signal,
            // once and with its type kept.
            emit dialog->logMessage(QStringLiteral("from the dialog"), QtWarningMsg);
            // A failing QCOMPARE returns only from this lambda, so the flag is set after the last
            // one to prove that all were reached and passed.
            checked = true;
            dialog->reject();
        });
        if (withArguments)
            QVERIFY(QMetaObject::invokeMethod(f.edit, "runExportDialog",
                                              Q_ARG(QString, samplePath()),
                                              Q_ARG(QString, confDir.path()), Q_ARG(int, 5)));
        else
            QVERIFY(QMetaObject::invokeMethod(f.edit, "runExportDialog"));
        QVERIFY(checked);
        QCOMPARE(logged.count(), 1);
        QCOMPARE(logged.first().first, QStringLiteral("from the dialog"));
        QCOMPARE(logged.first().second, QtWarningMsg);
        // Opening the export dialog is no edit of the network and leaves no undo step.
        QVERIFY(f.stack->count() == 0);
    }

    // The meta-object lists a slot with default arguments once for each number of arguments. Calls
    // by name, as in exportDialog, find only these listed forms, so each must stay available.
    void exportOverloads()
    {
        const QMetaObject &mo = NetEdit::staticMetaObject;
        for (const char *signature :
             {"runExportDialog(QString,QString,int)", "runExportDialog(QString,QString)",
              "runExportDialog(QString)", "runExportDialog()"})
            QVERIFY2(mo.indexOfSlot(signature) >= 0, signature);
    }

    void noMainWindow()
    {
        Fixture f(false);
        QVERIFY(f.ok);
        // A main window left over from another test would be visible to the whole application, so
        // its absence is made sure of first.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QMainWindow *>(w));
        OdMatrix *m = f.matrix(QStringLiteral("M"));
        TrafficState *s = f.state(QStringLiteral("S"));
        {
            // Should a dialog open after all, it is closed at once and counted, so the test fails
            // at runs instead of blocking.
            WhenOpen<QDialog> guard([](QDialog *d) { d->reject(); });
            QVERIFY(!f.edit->createOdMatix());
            QVERIFY(!f.edit->createTrafficState());
            f.edit->editOdMatrix(m);
            f.edit->editTrafficState(s);
            QVERIFY(QMetaObject::invokeMethod(f.edit, "on_createOdMatrix_triggered"));
            QCOMPARE(guard.runs, 0);
        }
        QCOMPARE(f.stack->count(), 0);
        QVERIFY(!f.net.isChanged());
        // A custom main window is enough.
        QWidget custom;
        f.edit->setCustomMainWindow(&custom);
        WhenOpen<TrafficStateDlg> cancel([](TrafficStateDlg *d) { d->reject(); });
        QVERIFY(!f.edit->createTrafficState());
        // The dialog does open this time; the null result above comes from its cancelling.
        QCOMPARE(cancel.runs, 1);
    }

    void cancelPushesNothing_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("edit matrix") << "editOdMatrix";
        QTest::newRow("edit traffic state") << "editTrafficState";
        QTest::newRow("new matrix") << "on_createOdMatrix_triggered";
        QTest::newRow("new traffic state") << "on_createTrafficState_triggered";
    }
    void cancelPushesNothing()
    {
        QFETCH(QString, what);
        Fixture f;
        QVERIFY(f.ok);
        OdMatrix *m = f.matrix(QStringLiteral("M"));
        TrafficState *s = f.state(QStringLiteral("S"));
        f.net.setChanged(false);
        const QByteArray before = document(f.net);
        // The name is changed before the reject, so an edit written to the object too early would
        // show up in the saved document. QDialog as the type lets one watcher serve all four rows.
        WhenOpen<QDialog> cancel([](QDialog *d) {
            setName(d, QStringLiteral("changed"));
            d->reject();
        });
        if (what == QLatin1String("editOdMatrix"))
            f.edit->editOdMatrix(m);
        else if (what == QLatin1String("editTrafficState"))
            f.edit->editTrafficState(s);
        else
            QVERIFY(QMetaObject::invokeMethod(f.edit, what.toLatin1().constData()));
        QCOMPARE(cancel.runs, 1);
        QCOMPARE(f.stack->count(), 0);
        QVERIFY(!f.net.isChanged());
        QCOMPARE(document(f.net), before);
    }

    void acceptedEditPushesStep_data()
    {
        QTest::addColumn<bool>("matrix");
        QTest::newRow("traffic state") << false;
        QTest::newRow("matrix") << true;
    }
    // Ok counts as an edit even when no field was touched: one command is pushed and the network
    // is marked changed, yet undoing it gives back the same document.
    void acceptedEditPushesStep()
    {
        QFETCH(bool, matrix);
        Fixture f;
        QVERIFY(f.ok);
        OdMatrix *m = f.matrix(QStringLiteral("M"));
        TrafficState *s = f.state(QStringLiteral("S"));
        f.net.setChanged(false);
        const QByteArray before = document(f.net);
        // Accepted without any change.
        WhenOpen<QDialog> ok([](QDialog *d) { pressOk(d); });
        if (matrix)
            f.edit->editOdMatrix(m);
        else
            f.edit->editTrafficState(s);
        QCOMPARE(ok.runs, 1);
        QCOMPARE(f.stack->count(), 1);
        QCOMPARE(f.stack->command(0)->id(), 14);
        QVERIFY(f.net.isChanged());
        f.stack->undo();
        QCOMPARE(document(f.net), before);
    }

    void newMatrixByAction()
    {
        Fixture f;
        QVERIFY(f.ok);
        QAction *action = nullptr;
        for (QAction *a : f.edit->findChildren<QAction *>()) {
            if (a->objectName() == QLatin1String("createOdMatrix"))
                action = a;
        }
        QVERIFY(action);
        const QList<Taz *> z = f.zones();
        WhenOpen<ODMatrixDlga> fill([&](ODMatrixDlga *d) {
            // Zones come from scene clicks through the editor.
            emit f.edit->itemClicked(f.net.object2item(z[0]));
            emit f.edit->itemClicked(f.net.object2item(z[2]));
            auto *table = d->findChild<ParametersTable *>(QStringLiteral("odTable"));
            QCOMPARE(table->rowCount(), 2);
            table->setCellValue(0, 1, 75.0);
            setName(d, QStringLiteral("Made"));
            pressOk(d);
        });
        UndoExactness::Check check(&f.net, f.stack);
        // The whole run of the modal dialog happens inside this step, since trigger() returns only
        // after it has closed.
        check.step([&] { action->trigger(); });
        QCOMPARE(fill.runs, 1);
        QCOMPARE(f.stack->count(), 1);
        QCOMPARE(f.stack->command(0)->id(), 7);
        QVERIFY(f.net.isChanged());
        const QList<OdMatrix *> matrices = f.net.findChildren<OdMatrix *>();
        QCOMPARE(matrices.size(), 1);
        QCOMPARE(matrices.first()->objectName(), QStringLiteral("Made"));
        QCOMPARE(matrices.first()->intensity(z[0], z[2]), 75.0);
        check.verify();
        // A failure inside verify() returns only from there, so it has to be asked for before
        // going on.
        if (QTest::currentTestFailed())
            return;
        // The editor no longer feeds the finished dialog.
        emit f.edit->itemClicked(f.net.object2item(z[1]));
    }

    void newTrafficStateByAction()
    {
        Fixture f;
        QVERIFY(f.ok);
        WhenOpen<TrafficStateDlg> fill([](TrafficStateDlg *d) {
            setName(d, QStringLiteral("Made"));
            pressOk(d);
        });
        UndoExactness::Check check(&f.net, f.stack);
        check.step([&] {
            QVERIFY(QMetaObject::invokeMethod(f.edit, "on_createTrafficState_triggered"));
        });
        QCOMPARE(fill.runs, 1);
        QCOMPARE(f.stack->count(), 1);
        QCOMPARE(f.stack->command(0)->id(), 7);
        const QList<TrafficState *> states = f.net.findChildren<TrafficState *>();
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.first()->parent(), &f.net);
        // The new object must have received an id of its own on being added.
        QVERIFY(states.first()->id() != 0);
        check.verify();
    }

    void secondMatrixRefused()
    {
        Fixture f;
        QVERIFY(f.ok);
        OdMatrix *m1 = f.matrix(QStringLiteral("M1"));
        OdMatrix *m2 = f.matrix(QStringLiteral("M2"));
        int open = 0;
        bool refused = false;
        // The step runs while the dialog for m1 is still open, the only moment at which a second
        // one can be asked for.
        WhenOpen<ODMatrixDlga> nested([&](ODMatrixDlga *d) {
            f.edit->editOdMatrix(m2); // returns at once
            refused = !f.edit->createOdMatix();
            // Matrix dialogs are children of the main window, so a second one would make this
            // count 2.
            open = f.mainWindow->findChildren<ODMatrixDlga *>().size();
            d->reject();
        });
        f.edit->editOdMatrix(m1);
        QCOMPARE(nested.runs, 1);
        QVERIFY(refused);
        QCOMPARE(open, 1);
        QCOMPARE(f.stack->count(), 0);
    }

    void changeFromEntryOrTree_data()
    {
        QTest::addColumn<bool>("matrix");
        QTest::addColumn<int>("data"); // 0 no action, 1 object pointer, 2 typed pointer
        QTest::newRow("matrix, tree selection") << true << 0;
        QTest::newRow("matrix, entry with object") << true << 1;
        QTest::newRow("matrix, entry with typed pointer") << true << 2;
        QTest::newRow("state, tree selection") << false << 0;
        QTest::newRow("state, entry with object") << false << 1;
        QTest::newRow("state, entry with typed pointer") << false << 2;
    }
    void changeFromEntryOrTree()
    {
        QFETCH(bool, matrix);
        QFETCH(int, data);
        Fixture f;
        QVERIFY(f.ok);
        // The two branches of the conditional have different types, so one is cast to the common
        // base class.
        Kavrela::NetObject *first =
            matrix ? static_cast<Kavrela::NetObject *>(f.matrix(QStringLiteral("First")))
                   : f.state(QStringLiteral("First"));
        Kavrela::NetObject *second =
            matrix ? static_cast<Kavrela::NetObject *>(f.matrix(QStringLiteral("Second")))
                   : f.state(QStringLiteral("Second"));
        // The first object is selected in every row. Reading "Second" from the dialog therefore
        // proves that the data of a menu entry goes before the tree selection.
        f.edit->selectObjectInTree(first);
        QVERIFY(!f.edit->objectsTree()->selectedItems().isEmpty());
        QString shown;
        WhenOpen<QDialog> read([&](QDialog *d) {
            shown = d->findChild<QLineEdit *>(QStringLiteral("name"))->text();
            d->reject();
        });
        const char *slot = matrix ? SLOT(changeODMatrix()) : SLOT(changeTrafficState());
        if (data == 0) {
            // Called directly there is no sending action, so the slot has to fall back to the tree
            // selection.
            QVERIFY(QMetaObject::invokeMethod(f.edit, matrix ? "changeODMatrix" : "changeTrafficState"));
        } else {
            QAction entry(QStringLiteral("Change"));
            // A QVariant keeps the exact pointer type it was made from. A QObject pointer and a
            // typed pointer are thus different contents, and the slot has to understand both.
            if (data == 1)
                entry.setData(QVariant::fromValue(static_cast<QObject *>(second)));
            else if (matrix)
                entry.setData(QVariant::fromValue(static_cast<OdMatrix *>(second)));
            else
                entry.setData(QVariant::fromValue(static_cast<TrafficState *>(second)));
            // The slot is reached through the action's signal, so that the action is its sender
            // and its data can be read.
            QVERIFY(QObject::connect(&entry, SIGNAL(triggered()), f.edit, slot));
            entry.trigger();
        }
        QCOMPARE(read.runs, 1);
        QCOMPARE(shown, data == 0 ? QStringLiteral("First") : QStringLiteral("Second"));
    }

    void measurementTakesTreeFirst()
    {
        Fixture f;
        QVERIFY(f.ok);
        Kavrela::NetObject *a = f.net.findObject(2);
        Kavrela::NetObject *b = f.net.findObject(24);
        // The junction of the controller's granule, the tree's only node.
        Kavrela::NetObject *treeFirst = f.net.findObject(1);
        f.edit->selectObjectInTree(treeFirst);
        QVERIFY(!f.edit->objectsTree()->selectedItems().isEmpty());
        // Two junctions selected in the scene, the tree left as it is.
        const bool blocked = f.scene.blockSignals(true);
        f.scene.clearSelection();
        for (Kavrela::NetObject *n : {a, b})
            f.net.object2item(n)->setSelected(true);
        f.scene.blockSignals(blocked);
        QCOMPARE(f.scene.selectedItems().size(), 2);
        // Counts of junction 1 only: its dialog shows an interval table.
        auto *group = new Kavrela::CustomObject(&f.net);
        group->setObjectName(QStringLiteral("DayGroup"));
        group->setProperty("group_name", QStringLiteral("Weekdays"));
        auto *interval = new Kavrela::CustomObject(group);
        interval->setObjectName(QStringLiteral("Intensity"));
        interval->setProperty("time", QStringLiteral("07:30"));
        interval->setProperty("duration", QStringLiteral("30"));
        // Only a dialog opened for junction 1 finds this interval. Had the scene selection been
        // taken, there would be no table and intervalShown would stay false.
        interval->setProperty("node", 1);
        f.net.addItem(group, 0);
        f.net.setChanged(false);
        bool intervalShown = false;
        WhenOpen<IntensityDlga> ok([&](IntensityDlga *d) {
            intervalShown = d->findChild<ParametersTable *>() != nullptr;
            pressOk(d);
        });
        QVERIFY(QMetaObject::invokeMethod(f.edit, "editMeasurementData"));
        QCOMPARE(ok.runs, 1);
        QVERIFY(intervalShown);
        // The counts are changed outside the undo stack, so the changed flag is the only trace of
        // the accepted dialog.
        QVERIFY(f.net.isChanged());
        QCOMPARE(f.stack->count(), 0);
    }

    // Saved, measurement data accepted, then an edit and its undo: the
    // network stays changed since the counts are not saved.
    void measurementKeepsChanged()
    {
        Fixture f;
        QVERIFY(f.ok);
        // No tree selection is made here; the junction is given by the scene alone.
        f.net.object2item(f.net.findObject(1))->setSelected(true);
        WhenOpen<IntensityDlga> ok([](IntensityDlga *d) { pressOk(d); });
        QVERIFY(QMetaObject::invokeMethod(f.edit, "editMeasurementData"));
        QCOMPARE(ok.runs, 1);
        QVERIFY(f.net.isChanged());
        QCOMPARE(f.stack->count(), 0);
        TrafficState *s = f.state(QStringLiteral("S"));
        WhenOpen<TrafficStateDlg> accept([](TrafficStateDlg *d) { pressOk(d); });
        f.edit->editTrafficState(s);
        QCOMPARE(f.stack->count(), 1);
        f.stack->undo();
        // The stack was clean at index 0; the edit moves it to 1 and the undo back to 0. By index
        // alone it would be clean again and the network would pass as unchanged, so accepting the
        // counts must have given up the old clean state.
        QVERIFY(!f.stack->isClean());
        QVERIFY(f.net.isChanged());
        // The next save makes it clean again.
        f.stack->setClean();
        QVERIFY(!f.net.isChanged());
    }

    // With nothing selected the launcher returns without opening a dialog, and the network stays
    // unchanged.
    void measurementWithoutJunction()
    {
        Fixture f;
        QVERIFY(f.ok);
        WhenOpen<IntensityDlga> never([](IntensityDlga *d) { d->reject(); });
        QVERIFY(QMetaObject::invokeMethod(f.edit, "editMeasurementData"));
        QCOMPARE(never.runs, 0);
        QVERIFY(!f.net.isChanged());
    }

    // The edited object removed while its dialog runs: nothing is pushed.
    void editedObjectRemoved_data()
    {
        QTest::addColumn<bool>("matrix");
        QTest::newRow("matrix") << true;
        QTest::newRow("traffic state") << false;
    }
    void editedObjectRemoved()
    {
        QFETCH(bool, matrix);
        Fixture f;
        QVERIFY(f.ok);
        OdMatrix *m = f.matrix(QStringLiteral("M"));
        TrafficState *s = f.state(QStringLiteral("S"));
        f.net.setChanged(false);
        WhenOpen<QDialog> removeThenOk([&](QDialog *d) {
            // Deleting the object may close and destroy the dialog too, so it is watched through a
            // QPointer.
            QPointer<QDialog> dialog(d);
            if (matrix)
                delete m;
            else
                delete s;
            // Carries out deletions queued by the removal now, so that the check below sees
            // whether the dialog still exists.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Both outcomes are accepted: the dialog has gone with its object, or it is still open
            // and Ok is pressed. In neither case may a command be pushed for the deleted object.
            if (dialog && dialog->isVisible())
                pressOk(dialog);
        });
        if (matrix)
            f.edit->editOdMatrix(m);
        else
            f.edit->editTrafficState(s);
        QCOMPARE(removeThenOk.runs, 1);
        QCOMPARE(f.stack->count(), 0);
    }
};

KAV_TEST(TestNetEditDialogs)
#include "tst_neteditdialogs.moc"
