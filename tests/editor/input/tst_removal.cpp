// Removal of the selection: objects of the scene and the tree, stop lines,
// vertex markers, link markers and the class filter of the menu entry.
#include "inputfixture.h"

#include "dragdropmarker.h"
#include "genericgraphicsitem.h"
#include "itemtypes.h"
#include "routeg.h"
#include "undocommands.h"

#include "control/route.h"
#include "propertyeditor/objecteditortree.h"
#include "road/stopline.h"

#include "testregistry.h"

#include <QSet>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

using namespace Kavrela;
using namespace Kavrelga;
using InputTest::Fixture;
using InputTest::all;

// The tests select through the scene, the tree or a marker, remove, and then read the
// RemoveCommand or the network. Where UndoExactness::Check is used, the change runs inside step
// and verify comes last.
class RemovalTest : public QObject
{
    Q_OBJECT

private slots:
    void nodeSelectedTwiceRemovedOnce();
    void stoplineListedButKept();
    void vertexAtMinimumStays();
    void routeLinkMarker_data();
    void routeLinkMarker();
    void filteredDelete();
    void longListsSelectedAndRemoved_data();
    void longListsSelectedAndRemoved();
};

// The node is selected in the scene and in the tree at once. The removal has to merge both into
// one command with a single id, or the node would be removed twice.
void RemovalTest::nodeSelectedTwiceRemovedOnce()
{
    Fixture f;
    Node *a = f.node(QPointF(-20, 0));
    Node *b = f.node(QPointF(20, 0));
    f.settle();
    // Read while the node is in the network; after the removal the pointer serves only as a key
    // for looking up its rows.
    const int id = a->id();
    UndoExactness::Check check(f.net, f.stack);
    check.step([&] {
        f.net->object2item(a)->setSelected(true);
        for (QTreeWidgetItem *row : f.d->objectItems.values(a))
            row->setSelected(true);
        // One row is selected in total, so the node really is picked once on each side.
        QCOMPARE(f.edit->objectsTree()->selectedItems().size(), 1);
        f.key(Qt::Key_Delete);
    });
    QCOMPARE(f.stack->count(), 1);
    auto *cmd = static_cast<const RemoveCommand *>(f.stack->command(0));
    // The cast above is unchecked, so the command's id is compared before objectIds is read from
    // it.
    QCOMPARE(cmd->id(), 3);
    QCOMPARE(cmd->objectIds(), QList<int>{id});
    QCOMPARE(all<Node>(f.net), QList<Node *>{b});
    QVERIFY(f.d->objectItems.values(a).isEmpty());
    check.verify();
}

// A selected stop line gets into the command's list of ids and makes an undo step, yet it stays
// with its lane and can still be found in the network.
void RemovalTest::stoplineListedButKept()
{
    Fixture f;
    Node *x = f.node(QPointF(-60, 0), Node::DeadEnd);
    Node *j = f.node(QPointF(0, 0));
    Edge *in = f.edge(x, j);
    f.settle();
    Stopline *line = in->lane(0)->stopline();
    GenericGraphicsItem *item = f.net->object2item(line);
    QVERIFY(item);
    // QGraphicsItem ignores setSelected(true) on an item without this flag.
    item->setFlag(QGraphicsItem::ItemIsSelectable, true);
    item->setSelected(true);
    f.key(Qt::Key_Delete);
    QCOMPARE(f.stack->count(), 1);
    auto *cmd = static_cast<const RemoveCommand *>(f.stack->command(0));
    QCOMPARE(cmd->objectIds(), QList<int>{line->id()});
    QCOMPARE(in->lane(0)->stopline(), line);
    QCOMPARE(f.net->findObject(line->id()), static_cast<NetObject *>(line));
}

// A line needs two vertices, so Delete on one of only two markers has to change nothing: not the
// document, not the undo stack, not the markers.
void RemovalTest::vertexAtMinimumStays()
{
    Fixture f;
    Node *a = f.node(QPointF(-40, 0));
    Node *b = f.node(QPointF(40, 0));
    Edge *e = f.edge(a, b);
    f.settle();
    f.d->startGeometryEdit(f.net->object2item(e));
    QGraphicsItem *marker = nullptr;
    int markers = 0;
    for (QGraphicsItem *gi : f.scene.items()) {
        if (gi->type() == GeometryEditorMarkerType) {
            marker = gi;
            ++markers;
        }
    }
    // Confirms the starting point of two vertices, and with it that marker is set before it is
    // used.
    QCOMPARE(markers, 2);
    const QByteArray before = UndoExactness::document(f.net);
    marker->setSelected(true);
    f.key(Qt::Key_Delete);
    QCOMPARE(UndoExactness::document(f.net), before);
    QCOMPARE(f.stack->count(), 0);
    int after = 0;
    // The comparison yields 0 or 1, so the sum is the number of markers.
    for (QGraphicsItem *gi : f.scene.items())
        after += gi->type() == GeometryEditorMarkerType;
    QCOMPARE(after, 2);
}

void RemovalTest::routeLinkMarker_data()
{
    QTest::addColumn<bool>("withStack");
    QTest::newRow("undo stack") << true;
    QTest::newRow("no undo stack") << false;
}

// Deletes the marker of the second control edge and expects the route to lose that link only, with
// the edge itself left in the network. Both rows have to end in the same state; undo is checked
// only where there is a stack.
void RemovalTest::routeLinkMarker()
{
    QFETCH(bool, withStack);
    Fixture f(withStack);
    Node *x = f.node(QPointF(-60, 0), Node::DeadEnd);
    Node *j = f.node(QPointF(0, 0));
    Node *y = f.node(QPointF(60, 0), Node::DeadEnd);
    Edge *in = f.edge(x, j);
    Edge *out = f.edge(j, y);
    auto *route = new Route(f.net);
    route->addControlEdge(in);
    route->addControlEdge(out);
    f.net->addItem(route, 0);
    f.settle();
    auto *item = static_cast<Routeg *>(f.net->object2item(route));
    QVERIFY(item);
    // The control markers are read only after editing is switched on.
    item->setEdit(true);
    DragDropMarker *marker = nullptr;
    for (DragDropMarker *m : item->controlMarkers()) {
        // The index counts from zero: 1 is the marker of the second control edge, out, so in is
        // what remains.
        if (m->map.value(QStringLiteral("index")).toInt() == 1)
            marker = m;
    }
    QVERIFY(marker);
    // Built for both rows, but step and verify are called only when there is an undo stack.
    UndoExactness::Check check(f.net, f.stack);
    auto remove = [&] {
        marker->setSelected(true);
        f.key(Qt::Key_Delete);
    };
    if (withStack)
        check.step(remove);
    else
        remove();
    QCOMPARE(all<Route>(f.net), QList<Route *>{route});
    QCOMPARE(route->controlEdges(), QList<Edge *>{in});
    QCOMPARE(all<Edge>(f.net).size(), 2);
    if (withStack) {
        QCOMPARE(f.stack->count(), 1);
        check.verify();
        // A failed check inside verify returns from verify alone, so the test has to stop itself
        // here.
        if (QTest::currentTestFailed())
            return;
        // verify leaves the step applied, so one undo brings the link back.
        f.stack->undo();
        UndoExactness::flushDeferred();
        // Looked up again by id, because undo need not bring back the same object.
        auto *back = qobject_cast<Route *>(f.net->findObject(route->id()));
        QVERIFY(back);
        QCOMPARE(back->controlEdges(), (QList<Edge *>{in, out}));
    }
}

// Selects a free node and an edge, then triggers a menu action that names one class. Only the edge
// may go; the node stays although it is selected.
void RemovalTest::filteredDelete()
{
    Fixture f;
    Node *a = f.node(QPointF(-40, 0));
    Node *b = f.node(QPointF(40, 0));
    Node *free = f.node(QPointF(0, 40));
    Edge *e = f.edge(a, b);
    f.settle();
    f.net->object2item(free)->setSelected(true);
    GenericGraphicsItem *edgeItem = f.net->object2item(e);
    QVERIFY(edgeItem);
    // Without the flag the edge would not accept the selection, and there would be nothing to
    // filter.
    edgeItem->setFlag(QGraphicsItem::ItemIsSelectable, true);
    edgeItem->setSelected(true);
    QAction action(nullptr);
    action.setData(QByteArray("Kavrela::Edge"));
    // The slot takes no argument, so the class name can reach it only through the action that sent
    // the signal. A direct call would not carry the filter.
    QObject::connect(&action, SIGNAL(triggered()), f.edit, SLOT(removeSelectedItems()));
    UndoExactness::Check check(f.net, f.stack);
    check.step([&] {
        action.trigger();
        Fixture::flush();
    });
    QVERIFY(all<Edge>(f.net).isEmpty());
    // All three nodes stay: both ends of the edge and the selected free one.
    QCOMPARE(all<Node>(f.net).size(), 3);
    auto *cmd = static_cast<const RemoveCommand *>(f.stack->command(0));
    QCOMPARE(cmd->objectIds().size(), 1);
    check.verify();
}

// Longer lists than the tree handles entry by entry: a band selection over
// a row of junctions selects exactly their entries and shows them all in the
// property tree, its deselection drops them, and Delete on part of the row
// takes exactly their entries out of the tree (after the events that follow),
// which its undo brings back.
void RemovalTest::longListsSelectedAndRemoved_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("step");
    // The chosen junctions: every step-th from first up to before last.
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("every junction") << 90 << 1 << 0 << 90;
    QTest::newRow("every other junction") << 90 << 2 << 0 << 90;
    // Takes the junctions 0, 3 and so on up to 27, ten in all.
    QTest::newRow("every third of a short row") << 30 << 3 << 0 << 30;
    QTest::newRow("the front of the row") << 120 << 1 << 0 << 70;
    QTest::newRow("the back of the row") << 120 << 1 << 50 << 120;
    // Takes 31, 33 and so on up to 95, which is 33 junctions; last itself is not included.
    QTest::newRow("across the middle, every other") << 120 << 2 << 31 << 97;
}

void RemovalTest::longListsSelectedAndRemoved()
{
    QFETCH(int, count);
    QFETCH(int, step);
    QFETCH(int, first);
    QFETCH(int, last);
    Fixture f;
    QList<Node *> nodes;
    // The junctions stand 9 units apart and alternate between y = -5 and 5; the first two are at x
    // = -400 and -391.
    for (int i = 0; i < count; ++i)
        nodes << f.node(QPointF(-400 + 9 * i, i % 2 ? 5 : -5));
    // Joins 0 with 1, 2 with 3 and so on. The counts in the table are even, so each junction has
    // exactly one edge.
    for (int i = 0; i + 1 < count; i += 2)
        f.edge(nodes.at(i), nodes.at(i + 1));
    f.settle();
    QTreeWidget *tree = f.edit->objectsTree();
    const auto entriesOf = [&](const QList<Node *> &list) {
        QSet<QTreeWidgetItem *> entries;
        // An object can have more than one row, so all its rows are collected.
        for (Node *n : list) {
            for (QTreeWidgetItem *row : f.d->objectItems.values(n))
                entries.insert(row);
        }
        return entries;
    };
    const auto selectedEntries = [&] {
        const QList<QTreeWidgetItem *> rows = tree->selectedItems();
        return QSet<QTreeWidgetItem *>(rows.cbegin(), rows.cend());
    };
    QList<Node *> chosen;
    for (int i = first; i < last; i += step)
        chosen << nodes.at(i);

    // One change of the scene's selection, as a rubber band makes it.
    const auto select = [&](const QList<Node *> &list) {
        f.scene.clearSelection();
        {
            // Each setSelected would otherwise emit a signal of its own. With the scene muted, the
            // single emit below reports the whole list as one change.
            const QSignalBlocker quiet(&f.scene);
            for (Node *n : list)
                f.net->object2item(n)->setSelected(true);
        }
        emit f.scene.selectionChanged();
        QList<Node *> selected;
        // Reads back what the scene really holds, so that the caller can compare it with what was
        // asked for.
        for (QGraphicsItem *gi : f.scene.selectedItems()) {
            if (auto *n = qobject_cast<Node *>(f.net->item2object(gi)))
                selected << n;
        }
        return selected;
    };
    const QList<Node *> selected = select(chosen);
    // Compared as sets, because the scene does not promise an order.
    QCOMPARE(QSet<Node *>(selected.cbegin(), selected.cend()),
             QSet<Node *>(chosen.cbegin(), chosen.cend()));
    QCOMPARE(selectedEntries(), entriesOf(chosen));
    // Shown in the order they were made, whatever order the scene's own
    // table holds them in.
    QCOMPARE(f.edit->objectEditor()->objects(), QList<QObject *>(chosen.cbegin(), chosen.cend()));

    // Only the scene is cleared; the tree and the property editor have to follow by themselves.
    f.scene.clearSelection();
    QVERIFY(tree->selectedItems().isEmpty());
    QVERIFY(f.edit->objectEditor()->objects().isEmpty());

    // Removing from a copy keeps the order of creation, which the last comparison with listed
    // depends on.
    QList<Node *> kept = nodes;
    for (Node *n : qAsConst(chosen))
        kept.removeAll(n);
    // The row pointers are stored before the deletion, to show afterwards that the kept rows were
    // not rebuilt.
    const QSet<QTreeWidgetItem *> keptEntries = entriesOf(kept);
    const int treeRowsBefore = [&] {
        int rows = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            ++rows;
        return rows;
    }();
    // The junctions go in the order they were made too.
    QList<int> chosenIds;
    // Ids are stored rather than pointers, because they are compared after the junctions have been
    // removed.
    for (Node *n : qAsConst(chosen))
        chosenIds << n->id();
    QList<int> goneIds;
    const QMetaObject::Connection watch =
        QObject::connect(f.net, &Network::objectRemoved, [&goneIds](NetObject *obj) {
            if (qobject_cast<Node *>(obj))
                goneIds << obj->id();
        });
    UndoExactness::Check check(f.net, f.stack);
    check.step([&] {
        select(chosen);
        f.key(Qt::Key_Delete);
    });
    // Disconnected before verify, whose undoing and redoing could report further removals.
    QObject::disconnect(watch);
    QCOMPARE(goneIds, chosenIds);
    QCOMPARE(all<Node>(f.net).size(), kept.size());
    QSet<QTreeWidgetItem *> rows;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        rows.insert(*it);
    // The kept junctions keep their entries; no entry of a removed one is left.
    QVERIFY(rows.contains(keptEntries));
    // Rows without an object, such as the class headings, yield null here and are skipped.
    for (QTreeWidgetItem *row : qAsConst(rows)) {
        if (auto *n = qobject_cast<Node *>(f.d->treeItemObjects.value(row)))
            QVERIFY(kept.contains(n));
    }
    // Every entry of the table is a row of the tree.
    int tabled = 0;
    // An entry left in the table for a row that is gone would make the table larger than this
    // count.
    for (QTreeWidgetItem *row : qAsConst(rows))
        tabled += f.d->treeItemObjects.contains(row) ? 1 : 0;
    QCOMPARE(f.d->treeItemObjects.size(), tabled);
    // Every entry of a class's list is an entry of an object still there,
    // and the junctions' list holds the kept ones in their order.
    QList<Node *> listed;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *group = tree->topLevelItem(i);
        for (int j = 0; j < group->childCount(); ++j) {
            QVERIFY(f.d->treeItemObjects.contains(group->child(j)));
            if (auto *n = qobject_cast<Node *>(f.d->treeItemObjects.value(group->child(j))))
                listed << n;
        }
    }
    QCOMPARE(listed, kept);
    check.verify();
    // verify left the removal applied; this undo takes it back for the final counts.
    f.stack->undo();
    Fixture::flush();
    QCOMPARE(all<Node>(f.net).size(), count);
    int treeRowsAfter = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++treeRowsAfter;
    QCOMPARE(treeRowsAfter, treeRowsBefore);
    for (Node *n : all<Node>(f.net))
        QVERIFY(!f.d->objectItems.values(n).isEmpty());
}

KAV_TEST(RemovalTest)
#include "tst_removal.moc"
