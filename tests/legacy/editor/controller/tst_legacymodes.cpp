// The legacy editor's editing modes: drag mode and cursor of each tool, the
// end of a mode with what it commits or drops, picking near a point, and the
// objects of a mode forgotten when they go.
#include "controllerfixture.h"

#include "testregistry.h"

#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/control/route.h"
#include "legacy/editor/undocommands.h"
#include "legacy/model/polygonobject.h"
#include "legacy/road/walkingarea.h"
#include "legacy/scene/itemtypes.h"
#include "legacy/scene/layer.h"

#include <QGraphicsView>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QUndoStack>
#include <QtTest>

using namespace LegacyControllerTest;

namespace {

// Counts only direct children of the network, so a polygon held deeper in the object tree would
// not show up here.
int polygonCount(Kavrel *net)
{
    int n = 0;
    for (QObject *o : net->children())
        n += qobject_cast<PolygonObject *>(o) ? 1 : 0;
    return n;
}

// Qt gives no way to ask how many override cursors are stacked, so this pops them all while
// counting and then pushes them back. With A pushed first and B on top, B is popped, then A;
// prepending leaves the list as A, B, and pushing in that order puts B back on top. The result is
// 2 and the stack looks as before.
int overrideDepth()
{
    int depth = 0;
    QList<QCursor> popped;
    while (QGuiApplication::overrideCursor()) {
        // The cursor has to be copied before the restore below, because restoring removes the
        // entry this pointer refers to.
        popped.prepend(*QGuiApplication::overrideCursor());
        QGuiApplication::restoreOverrideCursor();
        ++depth;
    }
    for (const QCursor &c : qAsConst(popped))
        QGuiApplication::setOverrideCursor(c);
    return depth;
}

} // namespace

// Each test builds its own Editor, so network, scene and undo stack start fresh; only the override
// cursors are shared by the whole application. A tool is a checkable action: one trigger enters
// its mode, a second trigger, or that of another tool, ends it. Where a tool would need mouse
// clicks, the tests put the objects into the network themselves and set the editor's private
// members through e.d.
class TestLegacyModes : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and data row, also after a failed check has
    // left the function early with a tool still on. A cursor left behind would upset the depth of
    // 1 that later tests expect.
    void cleanup()
    {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    // Qt Test fills the table from the _data slot first, then runs the slot of the same name once
    // for each row.
    void modeActions_data();
    void modeActions();
    void switchingModes();
    void emptyPolygonIsDeleted();
    void polygonWithPointsIsRecorded();
    void emptyRoute();
    void emptyWalkingArea();
    void detectorGroupIsRecorded();
    void addEdgeFromSelection_data();
    void addEdgeFromSelection();
    void itemAtAndObjectAt();
    void polygonDeletedWhileDrawn();
    void modeObjectsForgotten_data();
    void modeObjectsForgotten();
};

// Each row pairs a tool's action name with the mode number the editor must then hold, and with the
// picture and hot spot of its cursor. The hot spot counts in pixels from the top left corner of
// the picture.
void TestLegacyModes::modeActions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("cursor");
    QTest::addColumn<QPoint>("hotSpot");
    const struct
    {
        const char *action;
        int mode;
        const char *cursor;
        QPoint hot;
    } rows[] = {
        {"addNode", 1, ":/cursors/add_node_cursor.png", {2, 2}},
        {"addJunction", 2, ":/cursors/add_junction_cursor.png", {2, 2}},
        {"addEdge", 3, ":/cursors/add_edge_cursor.png", {0, 0}},
        {"addLanesConnection", 4, ":/cursors/add_conn_cursor.png", {0, 0}},
        {"addDetector", 5, ":/cursors/add_dt_cursor.png", {0, 0}},
        {"addEmergencyDetector", 6, ":/cursors/add_edt_cursor.png", {0, 0}},
        {"addCompositeDetector", 7, ":/cursors/join_dt_groups_cursor.png", {0, 0}},
        {"addCrosswalk", 8, ":/cursors/add_crosswalk_cursor.png", {0, 0}},
        {"addWalkingArea", 9, ":/cursors/add_wa_cursor.png", {0, 0}},
        {"actionJoin_nodes_mode", 10, ":/cursors/join_nodes_cursor.png", {2, 2}},
        {"addRoute", 11, ":/cursors/add_route.png", {0, 0}},
        {"addPolygon", 14, ":/cursors/add_polygon_cursor.png", {2, 2}},
        {"addPtStop", 15, ":/cursors/add_pt_stop_cursor.png", {2, 2}},
    };
    for (const auto &r : rows)
        QTest::newRow(r.action) << QString::fromLatin1(r.action) << r.mode
                                << QString::fromLatin1(r.cursor) << r.hot;
}

void TestLegacyModes::modeActions()
{
    QFETCH(QString, action);
    QFETCH(int, mode);
    QFETCH(QString, cursor);
    QFETCH(QPoint, hotSpot);

    Editor e;
    // Starting from a mode other than NoDrag makes both changes visible: the tool switching
    // dragging off and the end of the mode bringing the old setting back.
    e.view->setDragMode(QGraphicsView::RubberBandDrag);
    QAction *a = e.action(action.toLatin1().constData());
    QVERIFY(a);
    a->trigger();
    QVERIFY(a->isChecked());
    QCOMPARE(e.d->mode, mode);
    QCOMPARE(e.view->dragMode(), QGraphicsView::NoDrag);
    QCOMPARE(overrideDepth(), 1);
    // Fetched only after overrideDepth(), which pops and pushes all cursors again and would leave
    // an earlier pointer dangling.
    const QCursor *c = QGuiApplication::overrideCursor();
    const QPixmap expected(cursor);
    // A missing resource gives a null pixmap, so the expected picture is checked first; the
    // comparison below means something only if it really loaded.
    QVERIFY2(!expected.isNull(), qPrintable(cursor));
    QCOMPARE(c->pixmap().toImage(), expected.toImage());
    QCOMPARE(c->hotSpot(), hotSpot);

    // Cursors pushed by other code go as well.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    // Three cursors are stacked at this point: the tool's own, the wait cursor and the busy
    // cursor. Popping just one would leave two, and the last check of this test would fail.
    a->trigger();
    QVERIFY(!a->isChecked());
    QCOMPARE(e.d->mode, 0);
    QCOMPARE(e.view->dragMode(), QGraphicsView::RubberBandDrag);
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestLegacyModes::switchingModes()
{
    Editor e;
    e.view->setDragMode(QGraphicsView::ScrollHandDrag);
    e.action("addNode")->trigger();
    e.action("addRoute")->trigger();
    // The first tool is off, its state gone, the second saved the view's own
    // drag mode.
    QVERIFY(!e.action("addNode")->isChecked());
    QVERIFY(e.action("addRoute")->isChecked());
    QCOMPARE(e.d->mode, 11);
    QCOMPARE(overrideDepth(), 1);
    // This shows the order of the switch. Had addRoute saved the drag mode before addNode was
    // ended, NoDrag would be stored here and the view would stay without dragging after the last
    // tool.
    QCOMPARE(e.d->savedDragMode, QGraphicsView::ScrollHandDrag);
    e.action("addRoute")->trigger();
    QCOMPARE(e.view->dragMode(), QGraphicsView::ScrollHandDrag);
    QCOMPARE(e.d->mode, 0);
}

void TestLegacyModes::emptyPolygonIsDeleted()
{
    // An editor works with or without an undo stack, so both cases run, each on a new Editor.
    for (bool withStack : {false, true}) {
        Editor e;
        if (withStack)
            e.edit->createUndoStack();
        e.action("addPolygon")->trigger();
        // The tool makes its polygon on entering the mode, before any point is set. That is why
        // ending the mode at once has something to remove.
        QCOMPARE(polygonCount(e.net), 1);
        QVERIFY(e.d->newPolygonItem);
        QVERIFY(!(e.d->newPolygonItem->flags() & QGraphicsItem::ItemIsSelectable));
        e.action("addPolygon")->trigger();
        QCOMPARE(polygonCount(e.net), 0);
        QVERIFY(!e.d->newPolygonItem);
        if (withStack)
            QCOMPARE(e.d->undoStack->count(), 0);
    }
}

void TestLegacyModes::polygonWithPointsIsRecorded()
{
    Editor e;
    QUndoStack *stack = e.edit->createUndoStack();
    // Taken before the tool starts, so undoing must remove the polygon itself and not just its
    // points.
    const QByteArray before = document(e.net);
    e.action("addPolygon")->trigger();
    auto *polygon = qobject_cast<PolygonObject *>(e.d->polygonObject.data());
    QVERIFY(polygon);
    // Kept in a local so that the flag can be checked on this same item after the mode has ended.
    GenericGraphicsItem *item = e.d->newPolygonItem;
    // The ring is closed by repeating its first point, so these four points make a triangle.
    // Setting the shape directly stands in for the clicks.
    polygon->setShape(GeoShape({at(0, 0), at(20, 0), at(20, 20), at(0, 0)}));
    e.net->forceUpdateGeometry();
    // Switching to another tool ends the polygon.
    e.action("addNode")->trigger();
    QCOMPARE(polygonCount(e.net), 1);
    QVERIFY(item->flags() & QGraphicsItem::ItemIsSelectable);
    QCOMPARE(stack->count(), 1);
    const QByteArray after = document(e.net);
    stack->undo();
    COMPARE_DOCUMENT(e.net, before);
    stack->redo();
    COMPARE_DOCUMENT(e.net, after);
}

void TestLegacyModes::emptyRoute()
{
    for (bool withStack : {false, true}) {
        Editor e;
        if (withStack)
            e.edit->createUndoStack();
        e.action("addRoute")->trigger();
        // Entering the mode is not relied on to make a route; the test adds one without any edges
        // and hands it to the editor as the route being built.
        auto *route = new Route();
        e.net->addItem(route, 0);
        e.d->route = route;
        // A QPointer turns null when its object is destroyed, which lets the test ask about the
        // route without touching freed memory.
        QPointer<Route> guard(route);
        e.action("addNode")->trigger();
        // With a stack the empty route goes without a trace; without one it
        // stays in the model.
        QCOMPARE(guard.isNull(), withStack);
        if (withStack)
            QCOMPARE(e.d->undoStack->count(), 0);
        else
            QCOMPARE(e.item(route)->parentItem(), e.net->layer(Kavrelg::layerRoutes));
    }
}

// No undo stack is created here and the empty area is still deleted, unlike an empty route, which
// stays in the model in that case.
void TestLegacyModes::emptyWalkingArea()
{
    Editor e;
    e.action("addWalkingArea")->trigger();
    auto *area = new WalkingArea();
    e.net->addItem(area, 0);
    e.d->walkingArea = area;
    QPointer<WalkingArea> guard(area);
    e.action("addWalkingArea")->trigger();
    QVERIFY(guard.isNull());
    QVERIFY(!e.d->walkingArea);
}

void TestLegacyModes::detectorGroupIsRecorded()
{
    Editor e;
    Node *a = e.addNode(0, 0, QString(), Node::DeadEnd);
    Node *b = e.addNode(80, 0, QString(), Node::DeadEnd);
    Edge *edge = e.addEdge(a, b);
    e.net->forceUpdateGeometry();
    QUndoStack *stack = e.edit->createUndoStack();
    e.action("addDetector")->trigger();
    // The tool's clicks: a detector, recorded at once; a group for it, left
    // to the end of the mode.
    auto *detector = new Detector(edge->lane(0));
    e.net->addItem(detector, 0);
    // QUndoStack::push() runs the command's redo() at once, so the command meets a detector that
    // is already in the network.
    stack->push(new AddItemCommand(e.edit, detector));
    e.d->lastDetector = detector;
    // Holds the detector but not the group, so undoing the step made at the end of the mode must
    // take away the group alone.
    const QByteArray before = document(e.net);
    auto *group = new DetectorGroup(edge);
    group->addDetector(detector);
    e.net->addItem(group, 0);
    e.action("addDetector")->trigger();
    // One step is the detector pushed above, the other is the group recorded when the mode ended.
    QCOMPARE(stack->count(), 2);
    QVERIFY(!e.d->lastDetector);
    const QByteArray after = document(e.net);
    stack->undo();
    COMPARE_DOCUMENT(e.net, before);
    stack->redo();
    COMPARE_DOCUMENT(e.net, after);
}

void TestLegacyModes::addEdgeFromSelection_data()
{
    QTest::addColumn<QList<int>>("types"); // Node::Type of each selected node
    QTest::addColumn<int>("edges");        // edges the tool makes
    QTest::newRow("one junction") << QList<int>{Node::Junction} << 0;
    QTest::newRow("two junctions") << QList<int>{Node::Junction, Node::Junction} << 1;
    QTest::newRow("two dead ends") << QList<int>{Node::DeadEnd, Node::DeadEnd} << 0;
    QTest::newRow("three junctions")
        << QList<int>{Node::Junction, Node::Junction, Node::Junction} << 1;
}

void TestLegacyModes::addEdgeFromSelection()
{
    QFETCH(QList<int>, types);
    QFETCH(int, edges);

    Editor e;
    QList<Node *> nodes;
    // The nodes stand 100 apart along the x axis, at 0, 100 and 200 for three of them, so no two
    // coincide.
    for (int i = 0; i < types.size(); ++i)
        nodes << e.addNode(100.0 * i, 0, QString(), Node::Type(types.at(i)));
    e.net->forceUpdateGeometry();
    QUndoStack *stack = e.edit->createUndoStack();
    const QByteArray before = document(e.net);
    // The nodes must be selected before the action is triggered, since the edge is expected as
    // soon as the mode is entered.
    for (Node *n : qAsConst(nodes))
        e.item(n)->setSelected(true);

    e.action("addEdge")->trigger();
    QCOMPARE(e.d->mode, 3);
    QList<Edge *> made = e.net->findChildren<Edge *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(made.size(), edges);
    // One undo step for each edge made, and none when the selection gives no edge.
    QCOMPARE(stack->count(), edges);
    // The chain has a start node even when no edge was made, as with a single junction or two dead
    // ends.
    QVERIFY(e.d->chainStartNode);
    if (!edges)
        return;
    // The edge joins two of the selected nodes and the chain goes on from its
    // second one.
    Edge *edge = made.first();
    // QGraphicsScene returns selected items in no particular order, so the test does not fix which
    // of the nodes are joined or in which direction.
    QVERIFY(nodes.contains(edge->start()));
    QVERIFY(nodes.contains(edge->end()));
    QVERIFY(edge->start() != edge->end());
    QCOMPARE(edge->lanesCount(), 2);
    QVERIFY(e.d->chainStartNode == edge->start() || e.d->chainStartNode == edge->end());
    const QByteArray after = document(e.net);
    stack->undo();
    COMPARE_DOCUMENT(e.net, before);
    stack->redo();
    COMPARE_DOCUMENT(e.net, after);
}

void TestLegacyModes::itemAtAndObjectAt()
{
    Editor e;
    // Two polygons over each other: the second lies on top.
    PolygonObject *lower = nullptr;
    PolygonObject *upper = nullptr;
    // Both polygons get the same shape, so only the order in which they are added tells them
    // apart.
    for (PolygonObject **p : {&lower, &upper}) {
        *p = new PolygonObject();
        e.net->addItem(*p, 0);
        (*p)->setShape(GeoShape({at(0, 0), at(40, 0), at(40, 40), at(0, 40), at(0, 0)}));
    }
    e.net->forceUpdateGeometry();
    QVERIFY(e.item(upper)->isObscuredBy(e.item(lower)) == false);
    const QPointF middle = at(20, 20);
    // The two lookups differ on overlapping items: itemAt() gives the lower polygon, the first in
    // the list from itemsAt(), while objectAt() gives the upper one.
    QCOMPARE(e.d->itemAt(middle, PolygonObjectType, 2), e.item(lower));
    QCOMPARE(e.d->itemsAt(middle, {PolygonObjectType}, 2),
             (QList<QGraphicsItem *>{e.item(lower), e.item(upper)}));
    QCOMPARE(e.d->objectAt(middle, -1), upper);
    QCOMPARE(e.d->objectAt(middle, PolygonObjectType), upper);
    QVERIFY(!e.d->itemAt(middle, NodeType, 2));
    QVERIFY(!e.d->objectAt(at(500, 500), -1));
    // The square is the given number of metres wide.
    QVERIFY(!e.d->itemAt(at(-3, 20), PolygonObjectType, 4));
    // The square is centred on the point. At x = -3 a width of 4 covers -5 to -1 and misses the
    // polygon, which begins at 0; a width of 8 covers -7 to 1 and touches it.
    QCOMPARE(e.d->itemAt(at(-3, 20), PolygonObjectType, 8), e.item(lower));
}

void TestLegacyModes::polygonDeletedWhileDrawn()
{
    // The polygon of the tool goes (a Delete, an undo) while it is drawn;
    // the end of the mode must not reach it.
    Editor e;
    e.edit->createUndoStack();
    e.action("addPolygon")->trigger();
    QPointer<NetObject> polygon = e.d->polygonObject.data();
    QVERIFY(polygon);
    // Hover and highlight are aimed at the same item, so one deletion has to clear three separate
    // pointers.
    e.d->hoverItem = e.d->newPolygonItem;
    e.d->highlightedItem = e.d->newPolygonItem;
    delete polygon.data();
    QVERIFY(!e.d->newPolygonItem);
    QVERIFY(!e.d->hoverItem);
    QVERIFY(!e.d->highlightedItem);
    e.action("addPolygon")->trigger();
    QCOMPARE(e.d->mode, 0);
    QCOMPARE(polygonCount(e.net), 0);
    QCOMPARE(e.d->undoStack->count(), 0);
    // A new polygon can be drawn afterwards.
    e.action("addPolygon")->trigger();
    QVERIFY(e.d->newPolygonItem);
    e.action("addPolygon")->trigger();
}

// The names are plain strings, and each one needs its own branch in modeObjectsForgotten() that
// sets the member and picks the object to delete.
void TestLegacyModes::modeObjectsForgotten_data()
{
    QTest::addColumn<QString>("member");
    for (const char *m : {"chainStartNode", "connectionStartLane", "lastDetector",
                          "compositeStartGroup", "compositeGroups", "route", "walkingArea",
                          "hoverItem", "highlightedItem", "templateEdge"})
        QTest::newRow(m) << QString::fromLatin1(m);
}

void TestLegacyModes::modeObjectsForgotten()
{
    QFETCH(QString, member);
    Editor e;
    Node *a = e.addNode(0, 0, QString(), Node::DeadEnd);
    Node *b = e.addNode(80, 0, QString(), Node::DeadEnd);
    Edge *edge = e.addEdge(a, b);
    auto *group = new DetectorGroup(edge);
    e.net->addItem(group, 0);
    auto *detector = new Detector(edge->lane(0));
    group->addDetector(detector);
    e.net->addItem(detector, 0);
    auto *route = new Route();
    e.net->addItem(route, 0);
    auto *area = new WalkingArea();
    e.net->addItem(area, 0);
    e.net->forceUpdateGeometry();

    // The member points at an object or item; the object goes.
    QObject *victim = nullptr;
    if (member == "chainStartNode") {
        e.d->chainStartNode = a;
        victim = a;
    } else if (member == "connectionStartLane") {
        e.d->connectionStartLane = edge->lane(0);
        // The edge is deleted, not the lane, so the pointer must also clear when the lane goes
        // along with its edge.
        victim = edge;
    } else if (member == "lastDetector") {
        e.d->lastDetector = detector;
        victim = detector;
    } else if (member == "compositeStartGroup") {
        e.d->compositeStartGroup = group;
        victim = group;
    } else if (member == "compositeGroups") {
        e.d->compositeGroups << group;
        victim = group;
    } else if (member == "route") {
        e.d->route = route;
        victim = route;
    } else if (member == "walkingArea") {
        e.d->walkingArea = area;
        victim = area;
    } else if (member == "hoverItem") {
        // The member holds a scene item while the object deleted is the node it shows, so the
        // pointer must clear when the item goes with its object.
        e.d->hoverItem = e.item(a);
        victim = a;
    } else if (member == "highlightedItem") {
        e.d->highlightedItem = e.item(area);
        victim = area;
    } else if (member == "templateEdge") {
        e.d->templateEdge = edge;
        victim = edge;
    }
    delete victim;
    // All members are checked in every row, though only the one named by the row was set; the
    // others must simply have stayed empty.
    QVERIFY(!e.d->chainStartNode);
    QVERIFY(!e.d->connectionStartLane);
    QVERIFY(!e.d->lastDetector);
    QVERIFY(!e.d->compositeStartGroup);
    QVERIFY(e.d->compositeGroups.isEmpty());
    QVERIFY(!e.d->route);
    QVERIFY(!e.d->walkingArea);
    QVERIFY(!e.d->hoverItem);
    QVERIFY(!e.d->highlightedItem);
    QVERIFY(!e.d->templateEdge);
    // The end of a mode after it touches nothing that went.
    e.action("addDetector")->trigger();
    // The first trigger entered the mode; this one ends it, running the clean-up with the object
    // already gone.
    e.action("addDetector")->trigger();
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included below,
// after the definition.
KAV_TEST(TestLegacyModes)
#include "tst_legacymodes.moc"
