// The legacy editor's object tree, the selection it drives, the double click,
// the property editor's context menu, the merged property edits and the load
// hooks.
#include "controllerfixture.h"

#include "testregistry.h"

#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/control/granule.h"
#include "legacy/control/signalgroup.h"
#include "legacy/editor/undocommands.h"
#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/scene/itemtypes.h"

#include "propertyeditor/objecteditortree.h"

#include <QAbstractSpinBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QProgressDialog>
#include <QPointer>
#include <QSignalSpy>
#include <QTreeWidgetItemIterator>
#include <QUndoStack>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QtTest>

using namespace LegacyControllerTest;

namespace {

// A junction between two dead ends, one lane each way, with its connections.
struct Junction
{
    explicit Junction(Editor &e)
    {
        a = e.addNode(0, 0, QString(), Node::DeadEnd);
        b = e.addNode(80, 0, QString(), Node::Junction);
        c = e.addNode(160, 0, QString(), Node::DeadEnd);
        first = e.addEdge(a, b);
        second = e.addEdge(b, c);
        b->makeConnections();
        e.net->forceUpdateGeometry();
    }
    Node *a, *b, *c;
    Edge *first, *second;
};

// One edit as the property editor makes it.
void editProperty(Editor &e, QObject *obj, const char *name, const QVariant &value)
{
    ObjectEditorTree *editor = e.edit->objectEditor();
    emit editor->beforePropertyChanged(obj, QByteArray(name));
    obj->setProperty(name, value);
    emit editor->propertyChanged(obj, QByteArray(name));
}

// The model index of a tree entry's first cell.
QModelIndex rowIndex(QTreeWidget *tree, QTreeWidgetItem *item)
{
    QTreeWidgetItem *parent = item->parent();
    if (!parent)
        return tree->model()->index(tree->indexOfTopLevelItem(item), 0);
    return tree->model()->index(parent->indexOfChild(item), 0, rowIndex(tree, parent));
}

} // namespace

class TestLegacyTree : public QObject
{
    Q_OBJECT

private slots:
    void itemTexts();
    void addingAgainReusesItem();
    void nodeUnderTwoGranules();
    void signalGroupSelection();
    void treeSelectionReplaced();
    void edgeGoesIntoVertexEdit();
    void doubleClick();
    void granuleContextMenu();
    void propertyEditsMerge_data();
    void propertyEditsMerge();
    void noTimerWhileDragRecorded();
    void propertyEditRecomputes();
    void propertyEditUndoExact();
    void speedTypedIntoTheTree_data();
    void speedTypedIntoTheTree();
    void loadHooks();
    void clearEmptiesTree();
};

void TestLegacyTree::itemTexts()
{
    Editor e;
    auto *named = new Node();
    named->setObjectName(QStringLiteral("A1"));
    e.net->addItem(named, 17);
    auto *plain = new Node();
    e.net->addItem(plain, 18);
    QTreeWidgetItem *nodes = e.topGroup(QStringLiteral("Nodes"));
    QVERIFY(nodes);
    QCOMPARE(nodes->data(0, Qt::UserRole + 1).toString(), QStringLiteral("Node"));
    QCOMPARE(e.texts(nodes), QStringList({"A1 (id=17)", "18"}));
    QCOMPARE(nodes->child(0)->text(1), QStringLiteral("Node"));

    // A rename through the property editor shows the printable name.
    editProperty(e, named, "name", QStringLiteral("B2"));
    QCOMPARE(nodes->child(0)->text(0), QStringLiteral("B2"));
    e.edit->objectAdded(named);
    QCOMPARE(nodes->child(0)->text(0), QStringLiteral("B2 (id=17)"));
}

void TestLegacyTree::addingAgainReusesItem()
{
    Editor e;
    Junction j(e);
    QTreeWidgetItem *nodes = e.topGroup(QStringLiteral("Nodes"));
    const int before = nodes->childCount();
    const int itemsBefore = e.d->objectItems.size();
    j.b->setObjectName(QStringLiteral("centre"));
    e.edit->objectAdded(j.b);
    e.edit->objectAdded(j.b);
    QCOMPARE(nodes->childCount(), before);
    QCOMPARE(e.d->objectItems.size(), itemsBefore);
    QCOMPARE(e.d->objectItems.values(j.b).size(), 1);
    QCOMPARE(e.d->objectItems.value(j.b)->text(0),
             QStringLiteral("centre (id=%1)").arg(j.b->id()));
}

void TestLegacyTree::nodeUnderTwoGranules()
{
    Editor e;
    Junction j(e);
    auto *g1 = new Granule(QList<Node *>{j.b});
    e.net->addItem(g1, 0);
    auto *g2 = new Granule();
    e.net->addItem(g2, 0);
    // The second granule lists the node as well.
    e.edit->objectAdded(j.b, g2);
    QList<QTreeWidgetItem *> items = e.d->objectItems.values(j.b);
    QCOMPARE(items.size(), 3);
    QSet<QTreeWidgetItem *> owners;
    for (QTreeWidgetItem *item : items) {
        QTreeWidgetItem *group = item->parent();
        QVERIFY(group);
        QCOMPARE(group->text(0), QStringLiteral("Nodes"));
        owners.insert(group->parent());
    }
    QCOMPARE(owners, (QSet<QTreeWidgetItem *>{nullptr, e.d->objectItems.value(g1),
                                              e.d->objectItems.value(g2)}));
    // Each of the node's items selects its scene item.
    for (QTreeWidgetItem *item : items) {
        e.edit->objectsTree()->clearSelection();
        item->setSelected(true);
        QCOMPARE(e.scene.selectedItems(), QList<QGraphicsItem *>{e.item(j.b)});
        QCOMPARE(e.edit->objectEditor()->objects(), QList<QObject *>{j.b});
    }
}

void TestLegacyTree::signalGroupSelection()
{
    Editor e;
    Junction j(e);
    auto *granule = new Granule(QList<Node *>{j.b});
    e.net->addItem(granule, 0);
    const QList<Connection *> connections = j.b->connections();
    QVERIFY(connections.size() >= 2);
    auto *group = new SignalGroup(granule);
    group->addConnection(connections.at(0));
    group->addConnection(connections.at(1));
    e.net->addItem(group, 0);
    e.net->forceUpdateGeometry();
    QTreeWidgetItem *item = e.d->objectItems.value(group);
    QVERIFY(item);
    item->setSelected(true);
    QList<QGraphicsItem *> selected = e.scene.selectedItems();
    QVERIFY(selected.contains(e.item(connections.at(0))));
    QVERIFY(selected.contains(e.item(connections.at(1))));
    QCOMPARE(e.edit->objectEditor()->objects(), QList<QObject *>{group});
}

// Tree selections of many scattered nodes replacing one another, each made
// in one change of the tree's selection: the scene selects exactly the
// chosen nodes, and the property tree keeps the nodes still chosen in their
// places and adds the others in the tree's order, as when they come one by
// one.
void TestLegacyTree::treeSelectionReplaced()
{
    Editor e;
    QList<Node *> nodes;
    for (int i = 0; i < 200; ++i)
        nodes << e.addNode(i * 20, 0);
    QList<Node *> evens, odds;
    for (int i = 0; i < nodes.size(); ++i)
        (i % 2 ? odds : evens) << nodes.at(i);
    const QList<QList<Node *>> steps{evens, odds + evens.mid(0, 60), evens.mid(60),
                                     nodes, evens.mid(10, 5), {}};
    QTreeWidget *tree = e.edit->objectsTree();
    QList<QObject *> expected;
    for (const QList<Node *> &wanted : steps) {
        QItemSelection selection;
        for (Node *n : wanted) {
            QTreeWidgetItem *item = e.d->objectItems.value(n);
            QVERIFY(item);
            const QModelIndex index = rowIndex(tree, item);
            selection.select(index, index);
        }
        tree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect
                                                      | QItemSelectionModel::Rows);
        // The reference: the nodes shown before that stay, then the new ones
        // in the order of the tree's selection.
        const QSet<Node *> want(wanted.cbegin(), wanted.cend());
        QList<QObject *> next;
        for (QObject *o : qAsConst(expected)) {
            if (want.contains(static_cast<Node *>(o)))
                next << o;
        }
        for (QTreeWidgetItem *item : tree->selectedItems()) {
            QObject *o = e.d->treeItemObjects.value(item);
            if (o && !next.contains(o))
                next << o;
        }
        expected = next;
        QCOMPARE(e.edit->objectEditor()->objects(), expected);
        QCOMPARE(e.scene.selectedItems().size(), wanted.size());
        for (Node *n : qAsConst(nodes))
            QCOMPARE(e.item(n)->isSelected(), want.contains(n));
    }
}

void TestLegacyTree::edgeGoesIntoVertexEdit()
{
    Editor e;
    Junction j(e);
    e.edit->createUndoStack();
    e.d->objectItems.value(j.first)->setSelected(true);
    QVERIFY(e.scene.selectedItems().isEmpty());
    QCOMPARE(e.d->geometryEditItems, QList<GenericGraphicsItem *>{e.item(j.first)});
    QCOMPARE(e.edit->objectEditor()->objects(), QList<QObject *>{j.first});
    // Another selection ends the edit.
    e.edit->objectsTree()->clearSelection();
    QVERIFY(e.d->geometryEditItems.isEmpty());
}

void TestLegacyTree::doubleClick()
{
    Editor e;
    Junction j(e);
    auto *granule = new Granule(QList<Node *>{j.b});
    e.net->addItem(granule, 0);
    e.net->forceUpdateGeometry();
    QTreeWidget *tree = e.edit->objectsTree();

    // An edge: its item's scene rectangle.
    emit tree->itemDoubleClicked(e.d->objectItems.value(j.first), 0);
    QCOMPARE(e.view->calls, QStringList{"fitInView"});
    QCOMPARE(e.view->lastRect, e.item(j.first)->sceneBoundingRect());
    // A granule: its nodes' shapes.
    emit tree->itemDoubleClicked(e.d->objectItems.value(granule), 0);
    const GeoShape &shape = j.b->shape();
    QCOMPARE(e.view->lastRect,
             shape.isEmpty() ? GeoShape::unitRect(j.b->pos()) : shape.boundingRect());
    // A class group or a hidden item: nothing.
    emit tree->itemDoubleClicked(e.topGroup(QStringLiteral("Nodes")), 0);
    e.item(j.a)->hide();
    emit tree->itemDoubleClicked(e.d->objectItems.value(j.a), 0);
    QCOMPARE(e.view->calls.size(), 2);
}

void TestLegacyTree::granuleContextMenu()
{
    Editor e;
    Junction j(e);
    auto *granule = new Granule(QList<Node *>{j.b});
    e.net->addItem(granule, 0);
    QMenu menu;
    emit e.edit->objectEditor()->beforeContextMenu(menu, granule, QByteArray("tlId"));
    QStringList texts;
    for (QAction *a : menu.actions())
        texts << a->text();
    QCOMPARE(texts, QStringList({"Show on map", "Show on tree"}));
    QVERIFY(e.d->objectItems.value(granule)->isSelected());
    QMenu other;
    emit e.edit->objectEditor()->beforeContextMenu(other, j.b, QByteArray("type"));
    QVERIFY(other.actions().isEmpty());
}

void TestLegacyTree::propertyEditsMerge_data()
{
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("entries");
    QTest::newRow("50 ms") << 50 << 1;
    QTest::newRow("150 ms") << 150 << 2;
}

void TestLegacyTree::propertyEditsMerge()
{
    QFETCH(int, gap);
    QFETCH(int, entries);
    Editor e;
    Junction j(e);
    QUndoStack *stack = e.edit->createUndoStack();
    editProperty(e, j.b, "name", QStringLiteral("one"));
    QTest::qWait(gap);
    editProperty(e, j.b, "name", QStringLiteral("two"));
    QTRY_VERIFY(!e.d->pendingPropertyCommand);
    QCOMPARE(stack->count(), entries);
}

void TestLegacyTree::noTimerWhileDragRecorded()
{
    Editor e;
    Junction j(e);
    QUndoStack *stack = e.edit->createUndoStack();
    e.d->pendingMoveCommand = new ChangePropertyCommand(e.edit);
    editProperty(e, j.b, "name", QStringLiteral("moved"));
    QVERIFY(!e.d->propertyTimer.isActive());
    QVERIFY(!e.d->pendingPropertyCommand);
    QTest::qWait(150);
    QCOMPARE(stack->count(), 0);
}

void TestLegacyTree::propertyEditRecomputes()
{
    Editor e;
    Junction j(e);
    auto *detector = new Detector(j.first->lane(0));
    e.net->addItem(detector, 0);
    e.net->forceUpdateGeometry();
    QVERIFY(!detector->isStale());
    // Every edit, of any property, recomputes at once.
    editProperty(e, detector, "distance", 12.5);
    QVERIFY(!detector->isStale());
    editProperty(e, detector, "extended", QStringLiteral("x"));
    QVERIFY(!detector->isStale());
}

void TestLegacyTree::propertyEditUndoExact()
{
    Editor e;
    Junction j(e);
    auto *detector = new Detector(j.first->lane(0));
    e.net->addItem(detector, 0);
    e.net->forceUpdateGeometry();
    QUndoStack *stack = e.edit->createUndoStack();
    // A run of edits of one object, then an edit of another object: the
    // second object starts a command of its own.
    QList<QByteArray> documents{document(e.net)};
    editProperty(e, detector, "distance", 12.5);
    editProperty(e, detector, "length", 4.0);
    documents << document(e.net);
    editProperty(e, j.first, "lanesOffset", 0.75);
    QTRY_VERIFY(!e.d->pendingPropertyCommand);
    documents << document(e.net);
    QCOMPARE(stack->count(), 2);
    QVERIFY(documents.at(0) != documents.at(1) && documents.at(1) != documents.at(2));
    for (int round = 0; round < 2; ++round) {
        stack->undo();
        COMPARE_DOCUMENT(e.net, documents.at(1));
        stack->undo();
        COMPARE_DOCUMENT(e.net, documents.at(0));
        stack->redo();
        COMPARE_DOCUMENT(e.net, documents.at(1));
        stack->redo();
        COMPARE_DOCUMENT(e.net, documents.at(2));
    }
}

// A speed limit typed into the property editor's cell of a lane: a speed
// above 0 is taken; 0 or below is refused with a message, as no vehicle
// would move on the lane (SUMO's vehicles waited there for ever), and so is
// a number beyond the field's range, which the cell cut to another number
// ("1e20" became 120). A refused speed leaves the lane as it was.
void TestLegacyTree::speedTypedIntoTheTree_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("message");
    QTest::newRow("50") << "50" << 50.0 << "";
    QTest::newRow("0") << "0" << 60.0
                       << "Lane::setMaxSpeed: 0 refused, no vehicle moves at a speed limit of 0 "
                          "or below";
    QTest::newRow("-10") << "-10" << 60.0
                         << "Lane::setMaxSpeed: -10 refused, no vehicle moves at a speed limit "
                            "of 0 or below";
    QTest::newRow("1e20") << "1e20" << 60.0
                          << "ObjectEditorTree: property 'maxSpeed': 1e20 is refused, the field "
                             "takes numbers from -2147483647 to 2147483647";
}

void TestLegacyTree::speedTypedIntoTheTree()
{
    QFETCH(QString, typed);
    QFETCH(double, speed);
    QFETCH(QString, message);
    Editor e;
    Junction j(e);
    Lane *lane = j.first->lane(0);
    QCOMPARE(lane->maxSpeed(), 60.0);
    const QByteArray before = document(e.net);
    ObjectEditorTree *tree = e.edit->objectEditor();
    tree->clear();
    tree->addObject(lane);
    tree->resize(400, 600);
    tree->show();
    QVERIFY(QTest::qWaitForWindowExposed(tree));
    QTreeWidgetItem *row = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it && !row; ++it) {
        if ((*it)->data(0, Qt::UserRole).toByteArray() == "maxSpeed")
            row = *it;
    }
    QVERIFY(row);
    tree->setCurrentItem(row, 1);
    QTest::keyClick(tree, Qt::Key_F2);
    QAbstractSpinBox *spin = nullptr;
    for (QWidget *widget : tree->viewport()->findChildren<QWidget *>()) {
        if (widget->parentWidget() == tree->viewport() && qobject_cast<QAbstractSpinBox *>(widget))
            spin = qobject_cast<QAbstractSpinBox *>(widget);
    }
    QVERIFY(spin);
    spin->selectAll();
    QTest::keyClicks(spin, typed);
    if (!message.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(message));
    const QPointer<QWidget> open(spin);
    QTest::keyClick(spin, Qt::Key_Enter);
    QTRY_VERIFY(!open);
    QCOMPARE(lane->maxSpeed(), speed);
    for (Split *split : lane->splits())
        QCOMPARE(split->maxSpeed(), speed);
    QCOMPARE(row->data(1, Qt::DisplayRole).toDouble(), speed);
    if (!message.isEmpty())
        COMPARE_DOCUMENT(e.net, before);
}

void TestLegacyTree::loadHooks()
{
    {
        // Without a preceding beforeLoad there is no dialog to hide.
        Editor e;
        e.view->hide();
        e.edit->afterLoad();
        QVERIFY(!e.view->isHidden());
        QVERIFY(!e.d->loadingDialog);
    }
    Editor e;
    e.view->show();
    e.edit->beforeLoad();
    QVERIFY(e.d->loadingDialog);
    QCOMPARE(e.d->loadingDialog->labelText(), QStringLiteral("Loading project"));
    QCOMPARE(e.d->loadingDialog->minimum(), 0);
    QCOMPARE(e.d->loadingDialog->maximum(), 0);
    QCOMPARE(e.d->loadingDialog->parentWidget(), e.view);
    QVERIFY(e.view->isHidden());
    // The index is sized anew for the few items it holds (the layers and
    // their top groups), not by every item of the scene.
    QVERIFY(e.scene.bspTreeDepth() >= 5 && e.scene.bspTreeDepth() <= 8);
    // No tree items during the load.
    Node *node = e.addNode(0, 0);
    QVERIFY(e.d->objectItems.values(node).isEmpty());
    QProgressDialog *dialog = e.d->loadingDialog;
    e.edit->afterLoad();
    QVERIFY(!e.view->isHidden());
    QVERIFY(dialog->isHidden());
    e.edit->objectAdded(node);
    QCOMPARE(e.d->objectItems.values(node).size(), 1);
    Node *later = e.addNode(10, 0);
    QCOMPARE(e.d->objectItems.values(later).size(), 1);
    // The dialog is kept for the next load.
    e.edit->beforeLoad();
    QCOMPARE(e.d->loadingDialog, dialog);
    e.edit->afterLoad();
}

void TestLegacyTree::clearEmptiesTree()
{
    Editor e;
    Junction j(e);
    QUndoStack *stack = e.edit->createUndoStack();
    editProperty(e, j.b, "name", QStringLiteral("x"));
    e.action("addPolygon")->trigger();
    e.d->objectItems.value(j.a)->setSelected(true);
    e.edit->clear();
    QCOMPARE(stack->count(), 0);
    QVERIFY(!e.d->pendingPropertyCommand);
    QCOMPARE(e.d->mode, 0);
    QVERIFY(e.d->objectItems.isEmpty());
    QVERIFY(e.d->treeItemObjects.isEmpty());
    QVERIFY(e.edit->objectEditor()->objects().isEmpty());
    QVERIFY(e.scene.selectedItems().isEmpty());
    QTreeWidget *tree = e.edit->objectsTree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        QCOMPARE(tree->topLevelItem(i)->childCount(), 0);
}

KAV_TEST(TestLegacyTree)
#include "tst_legacytree.moc"
