// The data dialogs that the legacy editor shares with the current one, in
// the legacy library: the measurement data it stores feed the demand
// matrix's calculation; the signal-group content dialog changes a group with
// an exact undo.
#include "matrixfixture.h"
#include "testregistry.h"

#include "legacy/dialogs/intensitydlg.h"
#include "legacy/dialogs/signalgroupcontent.h"

#include "legacy/control/granule.h"
#include "legacy/control/signalgroup.h"
#include "legacy/road/connection.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QUndoStack>
#include <QtTest>

#include <algorithm>

using namespace MatrixTest;

// Builds a small star junction for each case, works a dialog as a user would, and then reads the
// custom objects left in the network. The measurement test goes through two dialogs in turn:
// IntensityDlg must be accepted before ODMatrixDlg is built, because the second finds its day
// groups in what the first stored. The movement test types into a cell through its editor, so it
// covers which cells can be edited as well as what is stored. The signal-group test compares whole
// saved documents around one undo step.
class TestLegacyDataDialogs : public QObject
{
    Q_OBJECT

private slots:
    void measurementDataFeedsCalculation()
    {
        Star s({"A", "B"});
        {
            // The block ends the first dialog before the demand matrix is opened, so the network
            // is the one thing that carries the count from one to the other.
            IntensityDlg dialog(s.net.get(), s.junction->id());
            QCoreApplication::processEvents();
            auto *groups = dialog.findChild<QTabWidget *>(QStringLiteral("dayGroups"));
            QVERIFY(groups);
            groups->widget(0)->findChild<QLineEdit *>("name")->setText(QStringLiteral("Weekdays"));
            // The interval tabs are nested inside a day-group page; searching direct children
            // keeps the lookup from returning a tab widget deeper in that page.
            auto *intervals =
                groups->widget(0)->findChild<QTabWidget *>(QString(), Qt::FindDirectChildrenOnly);
            QWidget *page = intervals->widget(0);
            page->findChild<QTimeEdit *>("time")->setTime(QTime(7, 0));
            page->findChild<QSpinBox *>("duration")->setValue(30);
            auto *counts = page->findChild<ParametersTable *>();
            // The table's column order is not assumed: the header items carry the edge id under
            // Qt::UserRole, and -1 stays in place when an edge has no column, which the check
            // after the loop catches.
            int a = -1;
            int b = -1;
            for (int i = 0; i < counts->columnCount(); ++i) {
                const int id = counts->horizontalHeaderItem(i)->data(Qt::UserRole).toInt();
                a = id == s.edges[0]->id() ? i : a;
                b = id == s.edges[1]->id() ? i : b;
            }
            QVERIFY(a >= 0 && b >= 0);
            counts->setCellValue(a, b, 60);
            dialog.accept();
        }
        auto *group = s.net->findChild<CustomObject *>(QStringLiteral("DayGroup"));
        QVERIFY(group);
        // Being a child of the network is not enough; the group must also be registered under its
        // id, or a lookup by id would miss it.
        QCOMPARE(s.net->findObject(group->id()), group);

        ODMatrixDlg dialog(s.net.get(), nullptr);
        QCOMPARE(dialog.findChild<QComboBox *>("dayGroups")->currentText(),
                 QStringLiteral("Weekdays"));
        dialog.findChild<QTimeEdit *>("startTime")->setTime(QTime(7, 15));
        dialog.findChild<QPushButton *>("calculate")->click();
        // The count of 60 was taken over 30 minutes, so the hourly value is 60 * 60 / 30 = 120. It
        // stands in row A, column B; 07:15 lies inside the interval 07:00 to 07:30.
        QCOMPARE(cells(dialog), QStringList({"0", "120", "0", "0"}));
    }

    // The legacy junction's edges run both ways: a count from an arm back
    // into itself is a U-turn, which a junction that makes no U-turn link
    // does not take (SUMO found no route for its flow). F2 on its cell opens
    // no editor; on the cell of a turn the junction makes it does.
    void onlyMovementsTakeCounts_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("movement");
        QTest::newRow("A to B") << 0 << 1 << true;
        QTest::newRow("B to A") << 1 << 0 << true;
        QTest::newRow("U-turn on A") << 0 << 0 << false;
    }

    void onlyMovementsTakeCounts()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, movement);
        Star s({"A", "B"});
        // The connections must exist before the dialog is built, since they decide which cells of
        // the table stand for a movement.
        s.junction->makeConnections();
        s.net->forceUpdateGeometry();
        {
            IntensityDlg dialog(s.net.get(), s.junction->id());
            dialog.show();
            QCoreApplication::processEvents();
            auto *groups = dialog.findChild<QTabWidget *>(QStringLiteral("dayGroups"));
            auto *intervals =
                groups->widget(0)->findChild<QTabWidget *>(QString(), Qt::FindDirectChildrenOnly);
            auto *counts = intervals->widget(0)->findChild<ParametersTable *>();
            int row = -1;
            int column = -1;
            for (int i = 0; i < counts->columnCount(); ++i) {
                const int id = counts->horizontalHeaderItem(i)->data(Qt::UserRole).toInt();
                row = id == s.edges[from]->id() ? i : row;
                column = id == s.edges[to]->id() ? i : column;
            }
            QVERIFY(row >= 0 && column >= 0);
            counts->setFocus();
            counts->setCurrentCell(row, column);
            QTest::keyClick(counts, Qt::Key_F2);
            // An item view parents its cell editor to the viewport, so a spin box found there
            // means that F2 opened one; a null pointer means that the cell refused editing.
            auto *box = counts->viewport()->findChild<QSpinBox *>();
            QCOMPARE(box != nullptr, movement);
            if (box) {
                // With the old value selected, the typed digits replace it; otherwise "25" would
                // be added to the number already shown.
                box->selectAll();
                QTest::keyClicks(box, QStringLiteral("25"));
                QTest::keyClick(box, Qt::Key_Return);
                // Qt's item delegate commits on Return through a queued call, so the events have
                // to run before the dialog is accepted or the typed value would not yet be in the
                // table.
                QCoreApplication::processEvents();
            }
            dialog.accept();
        }
        const QList<CustomObject *> stored = s.net->findChildren<CustomObject *>(
            QStringLiteral("ToEdge"));
        // A single count gives a single ToEdge object, and the refused U-turn leaves none behind,
        // not even one holding zero.
        QCOMPARE(stored.size(), movement ? 1 : 0);
        if (movement) {
            QCOMPARE(stored.first()->property("edge_id").toInt(), s.edges[to]->id());
            QCOMPARE(stored.first()->property("#text").toString(), QStringLiteral("25"));
        }
    }

    void signalGroupContentWithUndo()
    {
        Star s({"A", "B", "C"});
        s.junction->makeConnections();
        auto *granule = new Granule(s.net.get());
        granule->addNode(s.junction);
        auto *group = new SignalGroup(granule);
        // A group without number reads back numbered 0: give it one.
        group->setTlId(1);
        const QList<Connection *> connections = s.junction->connections();
        QVERIFY(connections.size() >= 3);
        // The group starts with connection 0 and the dialog is to leave it with 1 and 2, so the
        // change both removes a member and adds two.
        group->addConnection(connections.at(0));
        s.net->addItem(granule, 0);
        s.net->forceUpdateGeometry();
        const QByteArray before = document(*s.net);

        QUndoStack stack;
        // The dialog deletes itself after it is accepted. The QPointer turns null at that moment,
        // which lets the test check the deletion without touching a dangling pointer.
        QPointer<SignalGroupContent> dialog =
            new SignalGroupContent(s.net.get(), group, nullptr, &stack);
        s.net->scene()->clearSelection();
        for (Connection *c : {connections.at(1), connections.at(2)}) {
            QGraphicsItem *item = s.net->object2item(c);
            QVERIFY(item);
            // QGraphicsItem ignores setSelected(true) on an item without this flag, so it has to
            // be set first.
            item->setFlag(QGraphicsItem::ItemIsSelectable);
            item->setSelected(true);
        }
        dialog->accept();
        // Deferred deletions are delivered here explicitly, since no event loop is running that
        // would do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialog);
        QList<Connection *> content = group->connections();
        // Both lists are sorted by id because the comparison is about which connections belong to
        // the group, not about their order.
        std::sort(content.begin(), content.end(),
                  [](Connection *a, Connection *b) { return a->id() < b->id(); });
        QList<Connection *> expected{connections.at(1), connections.at(2)};
        std::sort(expected.begin(), expected.end(),
                  [](Connection *a, Connection *b) { return a->id() < b->id(); });
        QCOMPARE(content, expected);
        QCOMPARE(stack.count(), 1);
        const QByteArray after = document(*s.net);
        // Without this check the undo and redo comparisons below would also pass if the dialog had
        // changed nothing.
        QVERIFY(after != before);
        stack.undo();
        QCOMPARE(document(*s.net), before);
        stack.redo();
        QCOMPARE(document(*s.net), after);
    }
};

KAV_TEST(TestLegacyDataDialogs)
#include "tst_legacydatadialogs.moc"
