// The launchers of the matrix dialogs in the legacy controller: a new
// matrix joins the network with an id of its own and marks it changed
// without an undo entry, changed until a save whatever steps are undone;
// an open dialog keeps a second one from opening.
// And the controller's measurement-data launcher.
#include "matrixfixture.h"
#include "testregistry.h"

#include "legacy/dialogs/intensitydlg.h"
#include "legacy/editor/netedit.h"
#include "legacy/road/split.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>
#include <QtTest>

#include <functional>

using namespace MatrixTest;

namespace {

// Runs code once the dialog of the class is open under the window, then
// accepts it with a name.
template <class Dialog>
void whenOpen(QWidget *window, const std::function<void(Dialog *)> &code, bool *ran)
{
    auto *timer = new QTimer(window);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, window, [=] {
        auto *dialog = window->findChild<Dialog *>();
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        code(dialog);
        static_cast<QDialog *>(dialog)->findChild<QLineEdit *>(QStringLiteral("name"))
            ->setText(QStringLiteral("Launched"));
        dialog->accept();
        *ran = true;
    });
    timer->start();
}

struct Editor
{
    Star star{{"A", "B"}};
    QMainWindow window;
    NetEdit edit{star.net.get(), &star.view};
    QUndoStack *stack = nullptr;

    Editor()
    {
        edit.setCustomMainWindow(&window);
        stack = edit.createUndoStack();
    }
};

QAction *matrixAction(QObject *matrix, NetEdit *edit, const char *slot)
{
    auto *action = new QAction(QStringLiteral("Change"), edit);
    action->setData(QVariant::fromValue(matrix));
    QObject::connect(action, SIGNAL(triggered()), edit, slot);
    return action;
}

} // namespace

class TestLegacyMatrixLaunchers : public QObject
{
    Q_OBJECT

private slots:
    void createAndChange_data()
    {
        QTest::addColumn<bool>("pedestrian");
        QTest::newRow("demand") << false;
        QTest::newRow("pedestrian") << true;
    }

    void createAndChange()
    {
        QFETCH(bool, pedestrian);
        Editor e;
        Kavrelg *net = e.star.net.get();
        for (Lane *lane : e.star.edges[0]->lanes())
            lane->split(0)->setAllowed(Split::vcPedestrian | Split::vcPassenger);
        net->forceUpdateGeometry();
        net->setChanged(false);
        const char *createSlot = pedestrian ? "on_createPedestrianMatrix_triggered"
                                            : "on_createOdMatrix_triggered";
        const char *changeSlot =
            pedestrian ? SLOT(changePedestrianMatrix()) : SLOT(changeODMatrix());
        const QString kind = pedestrian ? QStringLiteral("PedestrianMatrix")
                                        : QStringLiteral("ODMatrix");

        bool ran = false;
        int openDialogs = 0;
        auto during = [&](QDialog *dialog) {
            table(*dialog)->setCellValue(0, 1, 9);
            // A second launcher while the dialog is open does nothing.
            QMetaObject::invokeMethod(&e.edit, createSlot, Qt::DirectConnection);
            openDialogs = e.window.findChildren<QDialog *>().size();
        };
        if (pedestrian)
            whenOpen<PedestrianMatrixDlg>(&e.window, during, &ran);
        else
            whenOpen<ODMatrixDlg>(&e.window, during, &ran);
        QMetaObject::invokeMethod(&e.edit, createSlot, Qt::DirectConnection);
        QVERIFY(ran);
        QCOMPARE(openDialogs, 1);
        auto *matrix = net->findChild<CustomObject *>(kind, Qt::FindDirectChildrenOnly);
        QVERIFY(matrix);
        QVERIFY(matrix->id() != 0);
        QCOMPARE(net->findObject(matrix->id()), matrix);
        auto *content = matrix->findChild<CustomObject *>(QStringLiteral("Content"));
        QVERIFY(content->id() != 0);
        QCOMPARE(net->findObject(content->id()), content);
        QVERIFY(net->isChanged());
        QCOMPARE(e.stack->count(), 0);
        // Without an undo entry the network stays changed until a save: a
        // step done and undone after it does not make it look saved.
        const auto stepsKeepChange = [&] {
            e.stack->push(new QUndoCommand(QStringLiteral("a step")));
            for (int i = 0; i < 2; ++i) {
                e.stack->undo();
                QVERIFY(net->isChanged());
                QVERIFY(!e.stack->isClean());
                e.stack->redo();
                QVERIFY(net->isChanged());
            }
        };
        stepsKeepChange();
        if (QTest::currentTestFailed())
            return;

        // Changed through its context action: edited in place, no undo entry.
        // The document was saved before.
        e.stack->clear();
        net->setChanged(false);
        QAction *change = matrixAction(matrix, &e.edit, changeSlot);
        ran = false;
        auto again = [&](QDialog *dialog) {
            QCOMPARE(table(*dialog)->cellValue(0, 1).toDouble(), 9.0);
            table(*dialog)->setCellValue(1, 0, 4);
            // Neither launcher opens a second dialog.
            change->trigger();
            QMetaObject::invokeMethod(&e.edit, createSlot, Qt::DirectConnection);
            openDialogs = e.window.findChildren<QDialog *>().size();
        };
        if (pedestrian)
            whenOpen<PedestrianMatrixDlg>(&e.window, again, &ran);
        else
            whenOpen<ODMatrixDlg>(&e.window, again, &ran);
        change->trigger();
        QVERIFY(ran);
        QCOMPARE(openDialogs, 1);
        QVERIFY(content->extended().startsWith(QStringLiteral("0 9 ")));
        QCOMPARE(content->extended().split(QLatin1Char(' ')).at(2), QStringLiteral("4"));
        QVERIFY(net->isChanged());
        QCOMPARE(e.stack->count(), 0);
        QCOMPARE(net->findChildren<CustomObject *>(kind).size(), 1);
        stepsKeepChange();
    }

    // The measurement-data launcher of the legacy controller opens the
    // dialog on the junction selected in the scene; Ok marks the network
    // changed and stores the counts where the demand matrix reads them.
    void measurementData()
    {
        Editor e;
        Kavrelg *net = e.star.net.get();
        net->setChanged(false);
        net->object2item(e.star.junction)->setSelected(true);
        bool ran = false;
        auto *timer = new QTimer(&e.window);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, &e.window, [&] {
            auto *dialog = qobject_cast<IntensityDlg *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer->stop();
            auto *counts = dialog->findChild<ParametersTable *>();
            counts->setCellValue(0, 1, 30);
            dialog->accept();
            ran = true;
        });
        timer->start();
        QMetaObject::invokeMethod(&e.edit, "editMeasurementData", Qt::DirectConnection);
        QVERIFY(ran);
        QVERIFY(net->isChanged());
        auto *to = net->findChild<CustomObject *>(QStringLiteral("ToEdge"));
        QVERIFY(to);
        QCOMPARE(to->extended(), QStringLiteral("30"));
        QCOMPARE(e.stack->count(), 0);
    }
};

KAV_TEST(TestLegacyMatrixLaunchers)
#include "tst_legacymatrixlaunchers.moc"
