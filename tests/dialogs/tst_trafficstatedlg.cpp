// The traffic-state dialog: its form for a new and an existing state, the
// balancing of turn percentages and default boxes, what Ok stores, the turn
// arrows on the scene, the host views it moves, and objects removed while it
// is open.
#include "testregistry.h"

#include "demandfixture.h"

#include "layer.h"
#include "trafficstatedlg.h"

#include "control/trafficstate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsPathItem>
#include <QGraphicsTextItem>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTreeWidget>

using namespace DialogTest;
using Kavrela::Edge;
using Kavrela::Node;
using Kavrela::TrafficState;

namespace {

// Column 0 of a top row carries a name and, under UserRole, the junction object. Its child rows
// are turns, with "from -> to" edge ids in column 1 and the percentage in column 2. The helpers
// below rely on this layout.
QTreeWidget *tree(TrafficStateDlg &dialog)
{
    return widget<QTreeWidget>(dialog, "turnDataTree");
}

QSpinBox *box(TrafficStateDlg &dialog, const char *name)
{
    return widget<QSpinBox>(dialog, name);
}

// The order is turnaround, left, straight, right, the same as the constructor arguments of
// TurnPercentage, so a split of (0, 20, 60, 20) reads back as {0, 20, 60, 20}.
QList<int> defaults(TrafficStateDlg &dialog)
{
    return {box(dialog, "def_turnaround")->value(), box(dialog, "def_left")->value(),
            box(dialog, "def_straight")->value(), box(dialog, "def_right")->value()};
}

// Text that is not a whole number reads as 0 here, so a wrong 0 may also mean an unreadable cell.
int value(QTreeWidgetItem *row)
{
    return row->data(2, Qt::EditRole).toInt();
}

// The flag sits under UserRole beside the percentage. True means the row still follows the default
// split; a row that never had the flag set reads as false, that is, as fixed.
bool isDefault(QTreeWidgetItem *row)
{
    return row->data(2, Qt::UserRole).toBool();
}

// The edge ids of a turn row's "from -> to" text.
QPair<int, int> edgeIds(QTreeWidgetItem *row)
{
    // parts.value() yields an empty string for a missing part, so text without the separator gives
    // an id of 0 instead of reading past the end.
    const QStringList parts = row->text(1).split(QStringLiteral(" -> "));
    return {parts.value(0).toInt(), parts.value(1).toInt()};
}

// The turn rows of the first approach with exactly three turns.
QList<QTreeWidgetItem *> threeTurns(TrafficStateDlg &dialog)
{
    QTreeWidget *t = tree(dialog);
    // Rows are grouped anew for each junction by the id of the edge they come from. QMap iterates
    // in key order, so the approach with the lowest edge id wins, and its rows keep their order in
    // the tree.
    for (int i = 0; i < t->topLevelItemCount(); ++i) {
        QMap<int, QList<QTreeWidgetItem *>> byFrom;
        for (int j = 0; j < t->topLevelItem(i)->childCount(); ++j) {
            QTreeWidgetItem *row = t->topLevelItem(i)->child(j);
            byFrom[edgeIds(row).first] << row;
        }
        for (const auto &rows : byFrom) {
            if (rows.size() == 3)
                return rows;
        }
    }
    // Callers must check the size before indexing, because an empty list is the answer when no
    // approach has three turns.
    return {};
}

// The spread of the default split over the turns of an edge.
QMap<int, int> spread(Edge *edge, const Kavrela::TurnPercentage &split)
{
    // The caller owns the records that connections() returns. makeFlow() writes the percentages
    // into them, so they are copied into the map by target edge id before the records are deleted.
    // Expected values thus come from makeFlow() itself: the tests check that the dialog agrees
    // with it, not the arithmetic of the split.
    QList<Edge::Connection *> records = edge->connections();
    Edge::Connection::makeFlow(records, split);
    QMap<int, int> percent;
    for (Edge::Connection *record : records)
        percent.insert(record->to()->id(), record->flowPercent());
    qDeleteAll(records);
    return percent;
}

QList<QGraphicsPathItem *> arrows(Kavrelga::Networkg &net)
{
    // Only direct children of the selection layer are looked at, so the circle and label hanging
    // below an arrow are not counted. The cast matches the exact item type, which leaves out other
    // kinds of items on that layer.
    QList<QGraphicsPathItem *> found;
    for (QGraphicsItem *item : net.layer(Kavrelga::Networkg::layerSelection)->childItems()) {
        if (auto *arrow = qgraphicsitem_cast<QGraphicsPathItem *>(item))
            found << arrow;
    }
    return found;
}

QList<QGraphicsItem *> connectionItems(Kavrelga::Networkg &net, Node *node)
{
    // A connection without a graphics item is skipped, so the list can be shorter than the node's
    // connections, or empty.
    QList<QGraphicsItem *> items;
    for (Kavrela::Connection *c : node->connections()) {
        if (QGraphicsItem *item = net.object2item(c))
            items << item;
    }
    return items;
}

// With visible set to false this asks whether all the items are hidden. An empty list fails either
// way, so a test cannot pass just because no items were found.
bool allVisible(const QList<QGraphicsItem *> &items, bool visible)
{
    for (QGraphicsItem *item : items) {
        if (item->isVisible() != visible)
            return false;
    }
    return !items.isEmpty();
}

// Matches the object stored in the row, not its text, because two junctions can have the same
// name.
QTreeWidgetItem *junctionRowOf(TrafficStateDlg &dialog, Node *node)
{
    QTreeWidget *t = tree(dialog);
    for (int i = 0; i < t->topLevelItemCount(); ++i) {
        if (t->topLevelItem(i)->data(0, Qt::UserRole).value<QObject *>() == node)
            return t->topLevelItem(i);
    }
    return nullptr;
}

} // namespace

// Each private slot is one test, and a slot with a matching _data slot runs once per data row. The
// tests share nothing: each builds its own fixture, and declares it before the dialog so that the
// dialog is destroyed first, while the net, scene and views it refers to still exist.
class TestTrafficStateDlg : public QObject
{
    Q_OBJECT

private slots:
    void newDialogForm()
    {
        EditorFixture f;
        QVERIFY(f.loadSample());
        // A null state as the second argument asks for a new one; passing an existing state makes
        // the dialog edit that.
        TrafficStateDlg dialog(f.edit, nullptr, nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Traffic state data"));
        QCOMPARE(widget<QComboBox>(dialog, "vehType")->currentData().toInt(), 1);
        QCOMPARE(box(dialog, "duration")->value(), 3600);
        // 1 + 9 + 70 + 20 = 100. A default-constructed TurnPercentage has to hold the same split,
        // because the row check further down computes its expected values from one.
        QCOMPARE(defaults(dialog), (QList<int>{1, 9, 70, 20}));

        QTreeWidget *t = tree(dialog);
        QCOMPARE(t->topLevelItemCount(), 1); // the dead ends have no row
        QTreeWidgetItem *junction = t->topLevelItem(0);
        QCOMPARE(junction->text(0), QStringLiteral("1"));
        QVERIFY(junction->childCount() > 0);
        // Percentages are summed per incoming edge, since an approach, not the whole junction, has
        // to come to 100.
        QMap<int, int> sums;
        for (int j = 0; j < junction->childCount(); ++j) {
            QTreeWidgetItem *row = junction->child(j);
            QVERIFY(isDefault(row));
            QCOMPARE(row->foreground(2).color(), QColor(Qt::lightGray));
            QVERIFY(row->flags() & Qt::ItemIsEditable);
            const auto ids = edgeIds(row);
            auto *from = qobject_cast<Edge *>(f.net.findObject(ids.first));
            QVERIFY(from);
            QCOMPARE(value(row), spread(from, Kavrela::TurnPercentage()).value(ids.second));
            sums[ids.first] += value(row);
        }
        // The sum must be exactly 100, so whole-number rounding may not lose or add a point.
        for (int sum : sums)
            QCOMPARE(sum, 100);

        auto *flows = widget<QTableWidget>(dialog, "inputFlowTable");
        const QList<Kavrela::Taz *> zones = sourceZones(f.net);
        QCOMPARE(flows->rowCount(), zones.size());
        for (int i = 0; i < flows->rowCount(); ++i) {
            QCOMPARE(flows->item(i, 0)->data(Qt::UserRole).value<QObject *>(), zones.at(i));
            // The flags are compared for equality, so the zone cell must be neither editable nor
            // enabled. The flow cell beside it starts empty, not as 0.
            QCOMPARE(flows->item(i, 0)->flags(), Qt::ItemIsSelectable);
            QVERIFY(flows->item(i, 1)->text().isEmpty());
        }
    }

    void existingStateShown()
    {
        EditorFixture f;
        QVERIFY(f.loadSample());
        auto *state = new TrafficState(&f.net);
        state->setObjectName(QStringLiteral("Morning"));
        state->setVehicleType(Kavrela::Lane::vcBus);
        state->setDuration(900);
        state->setStartTime(QTime(7, 30));
        state->setDefaultTurnPercentage(Kavrela::TurnPercentage(0, 20, 60, 20));
        // The last source zone gets the flow on purpose: it stands at the end of the normal order,
        // so finding it in row 0 proves that zones with a flow are moved to the front.
        Kavrela::Taz *last = sourceZones(f.net).last();
        state->setInputFlow(last, 250);
        // The state is filled and added to the net before the dialog is built, because the form is
        // checked right after construction.
        f.net.addItem(state, 0);
        TrafficStateDlg dialog(f.edit, state, nullptr);
        QCOMPARE(widget<QLineEdit>(dialog, "name")->text(), QStringLiteral("Morning"));
        QCOMPARE(widget<QComboBox>(dialog, "vehType")->currentData().toInt(),
                 int(Kavrela::Lane::vcBus));
        QCOMPARE(box(dialog, "duration")->value(), 900);
        QCOMPARE(widget<QTimeEdit>(dialog, "startTime")->time(), QTime(7, 30));
        QCOMPARE(defaults(dialog), (QList<int>{0, 20, 60, 20}));
        // The zone with a flow comes first, then the other source zones.
        auto *flows = widget<QTableWidget>(dialog, "inputFlowTable");
        QCOMPARE(flows->item(0, 0)->data(Qt::UserRole).value<QObject *>(), last);
        QCOMPARE(flows->item(0, 1)->text(), QStringLiteral("250"));
        QCOMPARE(flows->rowCount(), sourceZones(f.net).size());
    }

    // All rows start from 20/30/50. Typing 40 adds 20 points, which the two siblings give up in
    // equal parts: 30 - 10 = 20 and 50 - 10 = 40. 150 is cut to 100 and leaves nothing for the
    // others. -5 is raised to 0, and the freed 20 points go out as 10 each, giving 40 and 60.
    // Without fixing, nothing is balanced: 40 + 30 + 50 stays at 120.
    void editTurn_data()
    {
        QTest::addColumn<bool>("fix");
        QTest::addColumn<int>("typed");
        QTest::addColumn<QList<int>>("expected");
        // Balancing also takes the default mark off the siblings it moves, so the marks are all
        // false in the fixed cases and all true in the other.
        QTest::addColumn<QList<bool>>("defaultMarks");
        QTest::newRow("40") << true << 40 << QList<int>{40, 20, 40}
                            << QList<bool>{false, false, false};
        QTest::newRow("150") << true << 150 << QList<int>{100, 0, 0}
                             << QList<bool>{false, false, false};
        QTest::newRow("-5") << true << -5 << QList<int>{0, 40, 60}
                            << QList<bool>{false, false, false};
        QTest::newRow("not fixed") << false << 40 << QList<int>{40, 30, 50}
                                   << QList<bool>{true, true, true};
    }
    void editTurn()
    {
        QFETCH(bool, fix);
        QFETCH(int, typed);
        QFETCH(QList<int>, expected);
        QFETCH(QList<bool>, defaultMarks);
        EditorFixture f;
        f.buildTwins();
        TrafficStateDlg dialog(f.edit, nullptr, nullptr);
        QList<QTreeWidgetItem *> rows = threeTurns(dialog);
        QCOMPARE(rows.size(), 3);
        // 20/30/50 as defaults of the approach (grey), then fixed or not.
        const QList<int> start = {20, 30, 50};
        // Fixing must be off while the start values go in. Otherwise the first write would already
        // move the siblings and clear the marks, and 20/30/50 would not be the real start.
        widget<QCheckBox>(dialog, "fixValues")->setChecked(false);
        for (int i = 0; i < 3; ++i)
            rows[i]->setData(2, Qt::EditRole, start[i]);
        widget<QCheckBox>(dialog, "fixValues")->setChecked(fix);
        // Writing the cell's data is enough to set off the balancing; no editor has to be opened.
        rows[0]->setData(2, Qt::EditRole, typed);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(value(rows[i]), expected[i]);
            QCOMPARE(isDefault(rows[i]), defaultMarks[i]);
            QCOMPARE(rows[i]->foreground(2).color(),
                     QColor(defaultMarks[i] ? Qt::lightGray : Qt::black));
        }

        ModalAnswerer answerer;
        widget<QLineEdit>(dialog, "name")->setText(QStringLiteral("S"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The dialog hands the finished state over to the caller, who has to delete it.
        std::unique_ptr<TrafficState> state(dialog.trafficState());
        QVERIFY(state);
        // Only rows without the default mark are stored, so the unfixed case yields no turn
        // entries even though its numbers were changed.
        QCOMPARE(state->turnsData().size(), fix ? 3 : 0);
        for (int i = 0; fix && i < 3; ++i) {
            const auto ids = edgeIds(rows[i]);
            Edge *from = qobject_cast<Edge *>(f.net.findObject(ids.first));
            Edge *to = qobject_cast<Edge *>(f.net.findObject(ids.second));
            QCOMPARE(state->turnPercentage(from, to, -1), expected[i]);
        }
    }

    void defaultBoxesRebalance()
    {
        EditorFixture f;
        f.buildTwins();
        TrafficStateDlg dialog(f.edit, nullptr, nullptr);
        QTreeWidget *t = tree(dialog);
        // One fixed row keeps its value through the recalculation.
        QTreeWidgetItem *fixedRow = t->topLevelItem(0)->child(0);
        // With the fix box left as it starts, an edit makes the row a fixed one, which the
        // recalculation of the defaults must not overwrite.
        fixedRow->setData(2, Qt::EditRole, 50);
        QVERIFY(!isDefault(fixedRow));
        const int fixedValue = 50;

        // Left goes from 9 to 19, so the boxes add up to 110 at first, as the next check shows.
        // The balancing comes later, from a timer, which is why the check after that polls. The 10
        // extra points come off the other boxes: 1 - 1 = 0, 70 - 6 = 64 and 20 - 3 = 17, while the
        // edited 19 stays.
        box(dialog, "def_left")->setValue(19);
        QCOMPARE(defaults(dialog), (QList<int>{1, 19, 70, 20}));
        QTRY_COMPARE(defaults(dialog), (QList<int>{0, 19, 64, 17}));

        const Kavrela::TurnPercentage split(0, 19, 64, 17);
        // Counts the rows that were really compared, so that the skips below cannot leave the test
        // without any checks.
        int checked = 0;
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            QTreeWidgetItem *junction = t->topLevelItem(i);
            for (int j = 0; j < junction->childCount(); ++j) {
                QTreeWidgetItem *row = junction->child(j);
                if (row == fixedRow) {
                    QCOMPARE(value(row), fixedValue);
                    continue;
                }
                const auto ids = edgeIds(row);
                auto *from = qobject_cast<Edge *>(f.net.findObject(ids.first));
                // Approaches with a fixed row spread over their default rows only.
                if (edgeIds(fixedRow).first == ids.first)
                    continue;
                QCOMPARE(value(row), spread(from, split).value(ids.second));
                ++checked;
            }
            // The last incoming edge of every junction is recalculated too.
            QTreeWidgetItem *last = junction->child(junction->childCount() - 1);
            // spread() covers all turns of an edge, so it only fits an approach without a fixed
            // row. Nothing is skipped here, so the last row of a junction must not belong to the
            // fixed row's approach.
            const auto ids = edgeIds(last);
            QCOMPARE(value(last), spread(qobject_cast<Edge *>(f.net.findObject(ids.first)), split)
                                      .value(ids.second));
        }
        QVERIFY(checked > 10);
    }

    void defaultBoxesUnfixed()
    {
        EditorFixture f;
        f.buildTwins();
        TrafficStateDlg dialog(f.edit, nullptr, nullptr);
        // Has to be switched off before the box changes, so that the timer already finds it off
        // when it fires.
        widget<QCheckBox>(dialog, "fixDefValues")->setChecked(false);
        box(dialog, "def_left")->setValue(19);
        auto *timer = dialog.findChild<QTimer *>(QStringLiteral("defValueTimer"));
        // The timer runs even with fixing off. Waiting for it to finish matters: the boxes would
        // also read 1/19/70/20 before it fired, and the last check would prove nothing. The sum of
        // 110 is left as it is.
        QVERIFY(timer && timer->isActive());
        QTRY_VERIFY(!timer->isActive());
        QCOMPARE(defaults(dialog), (QList<int>{1, 19, 70, 20}));
    }

    void okStores()
    {
        EditorFixture f;
        QVERIFY(f.loadSample());
        TrafficStateDlg dialog(f.edit, nullptr, nullptr);
        ModalAnswerer answerer;
        // The dialog is shown first so that isVisible() below can tell that the refused Ok left it
        // open.
        dialog.show();
        // With no name set, accept() has to warn, stay open and make no state. The answerer deals
        // with the message box and records its title and text.
        dialog.accept();
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen.first().title, QStringLiteral("Warning"));
        QCOMPARE(answerer.seen.first().text, QStringLiteral("You must specify traffic state name"));
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.trafficState());

        widget<QLineEdit>(dialog, "name")->setText(QStringLiteral("Evening"));
        // Straight drops from 70 to 69 and Ok follows before the timer can run, so the split is
        // stored unbalanced: 1 + 9 + 69 + 20 = 99.
        box(dialog, "def_straight")->setValue(69); // stored without waiting for the timer
        QTreeWidgetItem *row = tree(dialog)->topLevelItem(0)->child(1);
        row->setData(2, Qt::EditRole, 33);
        auto *flows = widget<QTableWidget>(dialog, "inputFlowTable");
        // The four texts below go into rows 0 to 3, so the sample must offer at least four source
        // zones.
        QVERIFY(flows->rowCount() >= 4);
        // Only "120" leads to a stored flow. "0", "abc" and "12.5" leave no entry, and none of
        // them stops the dialog from accepting.
        const QStringList texts = {QStringLiteral("120"), QStringLiteral("0"),
                                   QStringLiteral("abc"), QStringLiteral("12.5")};
        for (int i = 0; i < texts.size(); ++i)
            flows->item(i, 1)->setText(texts[i]);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        std::unique_ptr<TrafficState> state(dialog.trafficState());
        QVERIFY(state);
        // A state without a parent is not deleted by any other object, so the unique_ptr may own
        // it.
        QVERIFY(!state->parent());
        QCOMPARE(state->objectName(), QStringLiteral("Evening"));
        QCOMPARE(state->duration(), 3600);
        QCOMPARE(state->defaultTurnPercentage(), Kavrela::TurnPercentage(1, 9, 69, 20));
        // The edited row and the siblings it moved; no default row.
        int fixedRows = 0;
        QTreeWidgetItem *junction = tree(dialog)->topLevelItem(0);
        for (int j = 0; j < junction->childCount(); ++j)
            fixedRows += isDefault(junction->child(j)) ? 0 : 1;
        QCOMPARE(state->turnsData().size(), fixedRows);
        // One edited row alone would mean that its siblings were not balanced.
        QVERIFY(fixedRows >= 2);
        const auto ids = edgeIds(row);
        QCOMPARE(state->turnPercentage(qobject_cast<Edge *>(f.net.findObject(ids.first)),
                                       qobject_cast<Edge *>(f.net.findObject(ids.second)), -1),
                 33);
        auto *zone0 = qobject_cast<Kavrela::Taz *>(flows->item(0, 0)->data(Qt::UserRole).value<QObject *>());
        QCOMPARE(state->inputFlowData().size(), 1);
        QCOMPARE(state->inputFlow(zone0), 120);
    }

    void arrowsOnScene()
    {
        EditorFixture f;
        f.buildTwins();
        // The items are collected before the dialog opens and used to the end, so the dialog may
        // hide and show them but must not replace them.
        const QList<QGraphicsItem *> itemsA = connectionItems(f.net, f.twinA);
        const QList<QGraphicsItem *> itemsB = connectionItems(f.net, f.twinB);
        QVERIFY(allVisible(itemsA, true) && allVisible(itemsB, true));
        {
            // The inner scope destroys the dialog while the net lives on. The checks after it show
            // that closing removes the arrows and brings the hidden connections back.
            TrafficStateDlg dialog(f.edit, nullptr, nullptr);
            QTreeWidgetItem *rowA = junctionRowOf(dialog, f.twinA);
            QVERIFY(rowA);
            // Selecting one turn draws the arrows of all turns of its junction and hides the
            // junction's normal connection items, so the count is compared with all child rows.
            tree(dialog)->setCurrentItem(rowA->child(0));
            QList<QGraphicsPathItem *> shown = arrows(f.net);
            QCOMPARE(shown.size(), rowA->childCount());
            QVERIFY(allVisible(itemsA, false));
            // The current turn's arrow is green and on top, the others dark red.
            int green = 0;
            for (QGraphicsPathItem *arrow : shown) {
                if (arrow->brush().color() == QColor(Qt::green)) {
                    ++green;
                    QCOMPARE(arrow->zValue(), 0.1);
                } else {
                    QCOMPARE(arrow->brush().color(), QColor(Qt::darkRed));
                }
                QVERIFY(arrow->pen().style() == Qt::NoPen);
                // Every turn at A is longer than 2 m: body and head.
                QVERIFY(!arrow->path().boundingRect().isEmpty());
                // Circle and label are children; the label shows the percentage.
                QCOMPARE(arrow->childItems().size(), 2);
            }
            QCOMPARE(green, 1);
            tree(dialog)->setCurrentItem(rowA->child(1));
            green = 0;
            // The arrows are fetched from the scene again after a change of row or value, so the
            // check holds whether the dialog recolours its items or builds new ones.
            for (QGraphicsPathItem *arrow : arrows(f.net))
                green += arrow->brush().color() == QColor(Qt::green) ? 1 : 0;
            QCOMPARE(green, 1);
            // Label follows an edit.
            rowA->child(1)->setData(2, Qt::EditRole, 42);
            bool labelled = false;
            for (QGraphicsPathItem *arrow : arrows(f.net)) {
                for (QGraphicsItem *child : arrow->childItems()) {
                    if (auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(child))
                        labelled |= text->toPlainText() == QStringLiteral("42%");
                }
            }
            QVERIFY(labelled);

            // Switching junctions brings A's connections back and hides B's.
            QTreeWidgetItem *rowB = junctionRowOf(dialog, f.twinB);
            // Selecting the junction row itself, and not a turn below it, draws the arrows as
            // well.
            tree(dialog)->setCurrentItem(rowB);
            QVERIFY(allVisible(itemsA, true));
            QVERIFY(allVisible(itemsB, false));
            QCOMPARE(arrows(f.net).size(), rowB->childCount());
        }
        QVERIFY(arrows(f.net).isEmpty());
        QVERIFY(allVisible(itemsB, true));
    }

    // Two junctions named alike: each row shows its own junction's turns.
    void sameNameJunctions()
    {
        EditorFixture f;
        f.buildTwins();
        TrafficStateDlg dialog(f.edit, nullptr, nullptr);
        QTreeWidget *t = tree(dialog);
        QCOMPARE(t->topLevelItemCount(), 2);
        QCOMPARE(t->topLevelItem(0)->text(0), t->topLevelItem(1)->text(0));
        QTreeWidgetItem *rowB = junctionRowOf(dialog, f.twinB);
        t->setCurrentItem(rowB);
        QCOMPARE(arrows(f.net).size(), rowB->childCount());
        // The small margin keeps rounding in the coordinates from pushing a circle on the border
        // outside. The arrow's children are measured in its own coordinates, so comparing them
        // with a scene rectangle requires that arrows and their layer are neither moved nor
        // scaled.
        const QRectF bArea = f.net.object2item(f.twinB)->sceneBoundingRect().adjusted(
            -0.0005, -0.0005, 0.0005, 0.0005);
        // Each arrow's label circle lies at B; the turnarounds (0 m) have no
        // arrow body or head.
        int headless = 0;
        for (QGraphicsPathItem *arrow : arrows(f.net)) {
            QVERIFY(bArea.contains(arrow->childrenBoundingRect().center()));
            headless += arrow->path().boundingRect().isEmpty() ? 1 : 0;
        }
        // An empty path counts as headless, and exactly four turns at B may have one; all the
        // others must have a drawn shape.
        QCOMPARE(headless, 4);
        QVERIFY(allVisible(connectionItems(f.net, f.twinB), false));
        QVERIFY(allVisible(connectionItems(f.net, f.twinA), true));
    }

    void viewsMoved_data()
    {
        // Unlocked, the zoom ends at 20 for a junction and 18 for a zone. Locked, it stays at the
        // 15 that the view had when the dialog was built.
        QTest::addColumn<bool>("zone");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("zoom");
        QTest::newRow("junction") << false << false << 20;
        QTest::newRow("zone") << true << false << 18;
        QTest::newRow("junction, locked") << false << true << 15;
        QTest::newRow("zone, locked") << true << true << 15;
    }
    void viewsMoved()
    {
        QFETCH(bool, zone);
        QFETCH(bool, locked);
        QFETCH(int, zoom);
        EditorFixture f;
        QVERIFY(f.loadSample());
        QGraphicsView plain(&f.scene); // no zoom, no fitInViewZ: passed over
        // Set before the dialog is built, because both zoom boxes take their first value from the
        // view.
        f.view->setZoom(15);
        TrafficStateDlg dialog(f.edit, nullptr, nullptr);
        QCOMPARE(box(dialog, "currentZoom")->value(), 15);
        QCOMPARE(box(dialog, "lockedZoom")->value(), 15);
        QVERIFY(!box(dialog, "lockedZoom")->isEnabled());
        widget<QCheckBox>(dialog, "lockZoom")->setChecked(locked);
        QCOMPARE(box(dialog, "lockedZoom")->isEnabled(), locked);
        // Forgets what setup may have recorded, so that the selection below must account for
        // exactly one call.
        f.view->calls.clear();
        QRectF expected;
        if (zone) {
            auto *flows = widget<QTableWidget>(dialog, "inputFlowTable");
            QObject *z = flows->item(1, 0)->data(Qt::UserRole).value<QObject *>();
            expected = f.net.object2item(qobject_cast<Kavrela::NetObject *>(z))->sceneBoundingRect();
            flows->setCurrentCell(1, 1);
        } else {
            tree(dialog)->setCurrentItem(tree(dialog)->topLevelItem(0));
            // The sample's only junction row belongs to the object with id 1, so its item gives
            // the rectangle the view must be asked to show.
            expected = f.net.object2item(f.net.findObject(1))->sceneBoundingRect();
        }
        QCOMPARE(f.view->calls, QStringList{QStringLiteral("fitInViewZ")});
        QCOMPARE(f.view->lastRect, expected);
        QCOMPARE(f.view->zoom(), zoom);
        // The view's zoom signal reaches the boxes; a locked zoom stays.
        emit f.view->zoomChanged(12);
        QCOMPARE(box(dialog, "currentZoom")->value(), 12);
        QCOMPARE(box(dialog, "lockedZoom")->value(), locked ? 15 : 12);
    }

    void readOnlyColumns()
    {
        EditorFixture f;
        f.buildTwins();
        TrafficStateDlg dialog(f.edit, nullptr, nullptr);
        dialog.show();
        QTreeWidget *t = tree(dialog);
        // A row below a collapsed parent has no visible rectangle, and the click position is
        // worked out from it.
        t->expandAll();
        QTreeWidgetItem *row = t->topLevelItem(0)->child(0);
        // Double click on the maneuver column opens no editor.
        t->setCurrentItem(row, 1);
        // The rectangle is used for the height only; the x position comes from column 1, so that
        // the click is sure to land on the maneuver text.
        const QRect cell = t->visualItemRect(row);
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {},
                           QPoint(t->columnViewportPosition(1) + 5, cell.center().y()));
        QVERIFY(!t->findChild<QLineEdit *>() || !t->findChild<QLineEdit *>()->isVisible());
        // Typing on it edits the percentage.
        t->setFocus();
        t->setCurrentItem(row, 1);
        QTest::keyClick(t, Qt::Key_7);
        // The key press must move the current cell from column 1 to column 2 and open an editor
        // there, which indexWidget() then returns.
        QCOMPARE(t->currentIndex().column(), 2);
        QVERIFY(t->indexWidget(t->currentIndex()));
    }

    // Removal of a zone, of a turn's edge and of the edited state while the
    // dialog is open: what is gone is left out, nothing touches it.
    void removalWhileOpen()
    {
        EditorFixture f;
        f.buildTwins();
        auto *zone = new Kavrela::Taz(&f.net);
        zone->setPos(QPointF(-100, 0));
        Edge *westIn = nullptr;
        // Picks the edge that runs into A from the west, where the zone is placed. Attached to it,
        // the zone becomes the only source zone and gives the flow table its one row.
        for (Edge *e : f.twinA->edges()) {
            if (e->end() == f.twinA && e->start()->pos().x() < -50)
                westIn = e;
        }
        QVERIFY(westIn);
        zone->addEdge(westIn, 10, true);
        f.net.addItem(zone, 0);
        auto *state = new TrafficState(&f.net);
        state->setObjectName(QStringLiteral("S"));
        f.net.addItem(state, 0);
        {
            TrafficStateDlg dialog(f.edit, nullptr, nullptr);
            auto *flows = widget<QTableWidget>(dialog, "inputFlowTable");
            QCOMPARE(flows->rowCount(), 1);
            flows->item(0, 1)->setText(QStringLiteral("100"));
            QTreeWidgetItem *rowA = junctionRowOf(dialog, f.twinA);
            tree(dialog)->setCurrentItem(rowA->child(0));
            const int turnsBefore = rowA->childCount();
            int westTurns = 0;
            for (int j = 0; j < rowA->childCount(); ++j)
                westTurns += edgeIds(rowA->child(j)).first == westIn->id() ? 1 : 0;
            QVERIFY(westTurns > 0);

            // The zone's row must be gone as soon as the delete returns. For the edge,
            // flushDeletes() runs before the rows are counted.
            delete zone;
            QCOMPARE(flows->rowCount(), 0);
            delete westIn;
            flushDeletes();
            // The same as at most turnsBefore - westTurns: the rows coming from the deleted edge
            // have to go, and further rows may go with them. The arrows must shrink to match.
            QVERIFY(rowA->childCount() < turnsBefore - westTurns + 1);
            QCOMPARE(arrows(f.net).size(), rowA->childCount());
            tree(dialog)->setCurrentItem(rowA->child(0));
            widget<QLineEdit>(dialog, "name")->setText(QStringLiteral("N"));
            dialog.accept();
            std::unique_ptr<TrafficState> made(dialog.trafficState());
            QVERIFY(made);
            // The flow of 100 typed earlier went away with its zone and must not turn up in the
            // stored state.
            QVERIFY(made->inputFlowData().isEmpty());
            // Junction B removed while shown.
            QTreeWidgetItem *rowB = junctionRowOf(dialog, f.twinB);
            tree(dialog)->setCurrentItem(rowB);
            delete f.twinB;
            flushDeletes();
            QVERIFY(!junctionRowOf(dialog, f.twinB));
        }
        QVERIFY(arrows(f.net).isEmpty());

        // The edited state goes: the dialog closes as cancelled.
        TrafficStateDlg dialog(f.edit, state, nullptr);
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        // A zero timer fires only once an event loop runs, here the one inside exec(), so the
        // state is deleted while the dialog is waiting. Using the state as context drops the call
        // if it is already gone.
        QTimer::singleShot(0, state, [state] { delete state; });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(rejected.count(), 1);
        QVERIFY(!dialog.trafficState());
        // Accepting must change nothing now: the result stays Rejected.
        dialog.accept(); // nothing to store into
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void exec()
    {
        EditorFixture f;
        f.buildTwins();
        TrafficStateDlg dialog(f.edit, nullptr, nullptr);
        // Queued before exec(), which blocks until the dialog closes. It runs in that loop and
        // presses the real Ok button, where the other tests call accept() directly.
        QTimer::singleShot(0, &dialog, [&dialog] {
            QVERIFY(dialog.isVisible());
            widget<QLineEdit>(dialog, "name")->setText(QStringLiteral("E"));
            okButton(dialog)->click();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        delete dialog.trafficState();
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included here as well; Qt
// Test finds the private slots through it.
KAV_TEST(TestTrafficStateDlg)
#include "tst_trafficstatedlg.moc"
