// The event filter on the scene: drags, hover feedback, Ctrl+click vertices,
// double clicks and marker drops.
#include "inputfixture.h"

#include "genericgraphicsitem.h"
#include "itemtypes.h"
#include "mimekavrel.h"
#include "undocommands.h"
#include "walkingareag.h"

#include "control/detector.h"
#include "control/detectorgroup.h"
#include "control/route.h"
#include "control/taz.h"
#include "road/connection.h"
#include "road/crosswalk.h"
#include "road/stopline.h"
#include "road/walkingarea.h"

#include "testregistry.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace Kavrela;
using namespace Kavrelga;
using InputTest::Fixture;
using InputTest::all;

namespace {

// X -> J with two lanes, J -> Y with two lanes, J -> Z with one; a
// connection from the first incoming lane to the first outgoing one.
struct Cross
{
    // These pointers have no initialisers, so a Cross is usable only once cross() has filled them
    // in. cw and area start null because only drops() sets them.
    Node *x, *j, *y, *z;
    Edge *in, *out, *side;
    Connection *conn;
    // Made by the drop test.
    CrossWalk *cw = nullptr;
    WalkingArea *area = nullptr;
};

// Lays the roads out around the origin: in comes from the left, out leaves to the right and side
// leaves along positive y. Lanes of different roads are thus well apart at their midpoints, and a
// point taken halfway along one lane does not fall on another road.
Cross cross(Fixture &f)
{
    Cross c;
    c.x = f.node(QPointF(-60, 0), Node::DeadEnd);
    c.j = f.node(QPointF(0, 0));
    c.y = f.node(QPointF(60, 0), Node::DeadEnd);
    c.z = f.node(QPointF(0, 60), Node::DeadEnd);
    c.in = f.edge(c.x, c.j, 2);
    c.out = f.edge(c.j, c.y, 2);
    c.side = f.edge(c.j, c.z, 1);
    c.conn = new Connection(f.net);
    // The connection runs from a stop line to a start line. The drop cases compare from() and to()
    // with these same two kinds of line on the target lanes.
    c.conn->setFrom(c.in->lane(0)->stopline());
    c.conn->setTo(c.out->lane(0)->startline());
    f.net->addItem(c.conn, 0);
    f.settle();
    return c;
}

// Converts to the base pointer so that QVariant::fromValue, which takes its type from the static
// type of its argument, stores a QObject * and not a Lane * or CrossWalk *.
QObject *obj(QObject *o)
{
    return o;
}

// Delivers a made-up drop straight to the scene, so filters installed on the scene see it before
// the scene does. The point is given in model coordinates and converted here. sendEvent is
// synchronous and the event only borrows the mime data, so callers may keep it on their own stack.
void drop(Fixture &f, const QPointF &model, QMimeData *mime,
          Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QGraphicsSceneDragDropEvent ev(QEvent::GraphicsSceneDrop);
    ev.setScenePos(f.scenePoint(model));
    ev.setMimeData(mime);
    ev.setModifiers(mods);
    ev.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(&f.scene, &ev);
    Fixture::flush();
}

// A drop: the marker's map, where it lands, the modifiers, and what must
// hold afterwards.
struct DropCase
{
    // The map and the landing point are functions, not values, because the table is filled before
    // any Cross exists. drops() calls them once its network is complete.
    std::function<QVariantMap(Cross &)> map;
    std::function<QPointF(Cross &)> at;
    Qt::KeyboardModifiers mods;
    std::function<void(Fixture &, Cross &)> check;
    // When false, drops() demands a byte-identical document afterwards and runs the drop outside
    // the undo check.
    bool changes = true;
};

} // namespace

// Needed for DropCase to be a test data column and to be read with QFETCH. The macro specialises a
// Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(DropCase)

class FilterTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds these slots through the meta-object and calls them in this order. A slot ending
    // in _data is not a test itself: it fills the table for the slot with the same stem.
    void dragIsOneMoveStep();
    void dragInModeMovesNothing();
    void moveConsumed_data();
    void moveConsumed();
    void rubberBandSnapsToNode();
    void compositeHoverSkipsStartGroup();
    void walkingAreaHoverSkipsNonPedestrianStopline();
    void walkingAreaTakesCrosswalkEnd();
    void ctrlClickAddsVertices();
    void doubleClick();
    void drops_data();
    void drops();
    void foreignDropChangesNothing();
    void refusingLanePassesDrop();
    void pastePlacement();
};

// Presses on one of two selected nodes and drags in two moves. Both nodes must follow, and both
// moves must end up in a single command.
void FilterTest::dragIsOneMoveStep()
{
    Fixture f;
    Node *a = f.node(QPointF(-20, 0));
    Node *b = f.node(QPointF(20, 0));
    f.settle();
    f.net->object2item(a)->setSelected(true);
    f.net->object2item(b)->setSelected(true);
    // Copies of the start positions, taken before the gesture changes them.
    const QPointF a0 = a->pos();
    const QPointF b0 = b->pos();
    UndoExactness::Check check(f.net, f.stack);
    check.step([&] {
        QTest::mousePress(f.view->viewport(), Qt::LeftButton, Qt::NoModifier, f.px(a->pos()));
        Fixture::flush();
        f.move(QPointF(-15, 5), Qt::LeftButton);
        f.move(QPointF(-10, 10), Qt::LeftButton);
        QTest::mouseRelease(f.view->viewport(), Qt::LeftButton, Qt::NoModifier,
                            f.px(QPointF(-10, 10)));
        Fixture::flush();
    });
    QCOMPARE(f.stack->count(), 1);
    // QCOMPARE leaves the function on failure, so command(0) is reached only when the stack holds
    // exactly one command. The cast itself is unchecked.
    auto *cmd = static_cast<const ChangePropertyCommand *>(f.stack->command(0));
    QCOMPARE(cmd->id(), 2);
    QList<int> ids = cmd->objectIds();
    // Sorted because the order of the ids in the command is not part of what is tested; the
    // expected list is built smaller id first.
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, (QList<int>{qMin(a->id(), b->id()), qMax(a->id(), b->id())}));
    // The pointer travels from (-20, 0) to (-10, 10), about 14 units. Asking only for more than 5
    // proves a real move without fixing the exact landing place.
    QVERIFY(QLineF(a->pos(), a0).length() > 5);
    QVERIFY(QLineF(b->pos(), b0).length() > 5);
    // The move command under construction must be gone once the button is up.
    QVERIFY(!f.d->pendingMoveCommand);
    check.verify();
}

// The same gesture as in the drag test, but with edge adding switched on first. The position is
// compared exactly, so even a small shift fails.
void FilterTest::dragInModeMovesNothing()
{
    Fixture f;
    Node *a = f.node(QPointF(-20, 0));
    f.settle();
    f.d->addEdgeAction->trigger();
    const QPointF a0 = a->pos();
    QTest::mousePress(f.view->viewport(), Qt::LeftButton, Qt::NoModifier, f.px(a->pos()));
    Fixture::flush();
    f.move(QPointF(-10, 10), Qt::LeftButton);
    QTest::mouseRelease(f.view->viewport(), Qt::LeftButton, Qt::NoModifier, f.px(QPointF(-10, 10)));
    Fixture::flush();
    QCOMPARE(a->pos(), a0);
}

// The outcome depends on the mode and the button together: mode 3 swallows a move only while the
// left button is held, whereas modes 15 and 0 let it through even then.
void FilterTest::moveConsumed_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("consumed");
    QTest::newRow("edges, left held") << 3 << int(Qt::LeftButton) << true;
    QTest::newRow("edges, no button") << 3 << int(Qt::NoButton) << false;
    QTest::newRow("polygon drawn, left held") << 15 << int(Qt::LeftButton) << false;
    QTest::newRow("no mode, left held") << 0 << int(Qt::LeftButton) << false;
    QTest::newRow("detectors, left held") << 6 << int(Qt::LeftButton) << true;
}

void FilterTest::moveConsumed()
{
    QFETCH(int, mode);
    QFETCH(int, buttons);
    QFETCH(bool, consumed);
    Fixture f;
    // Mode 0 matches no branch and keeps the state the fixture starts in. The comparison after the
    // chain confirms both that start state and that each action really switched the mode.
    if (mode == 3)
        f.d->addEdgeAction->trigger();
    else if (mode == 15)
        f.d->addPolygonAction->trigger();
    else if (mode == 6)
        f.d->addDetectorAction->trigger();
    QCOMPARE(f.d->mode, mode);
    QGraphicsSceneMouseEvent ev(QEvent::GraphicsSceneMouseMove);
    ev.setScenePos(f.scenePoint(QPointF(3, 4)));
    ev.setButtons(Qt::MouseButtons(buttons));
    // The filter is called directly because its return value is the thing under test: true stops
    // the event, false lets the scene have it.
    QCOMPARE(f.edit->eventFilter(&f.scene, &ev), consumed);
}

// Starts an edge at one node and follows the free end of the line. With the second node at (30,
// 10), the pointer at (33, 8) is 3 and 2 units off and snaps, while (36, 10) is 6 off, beyond the
// half side of 5, and does not.
void FilterTest::rubberBandSnapsToNode()
{
    Fixture f;
    Node *a = f.node(QPointF(-40, 0));
    Node *b = f.node(QPointF(30, 10));
    f.settle();
    f.d->addEdgeAction->trigger();
    f.moveClick(a->pos());
    QVERIFY(f.d->connectionLine);
    f.move(b->pos() + QPointF(3, -2)); // inside the 10 m square
    // When snapped, the line ends exactly at the node item's position, not under the pointer.
    QCOMPARE(f.d->connectionLine->points().last(), f.net->object2item(b)->scenePos());
    QVERIFY(f.d->hoverMarker->isVisible());
    f.move(b->pos() + QPointF(6, 0)); // beside the square
    QCOMPARE(f.d->connectionLine->points().last(), f.scenePoint(b->pos() + QPointF(6, 0)));
    QVERIFY(!f.d->hoverMarker->isVisible());
    f.move(QPointF(0, 40));
    QCOMPARE(f.d->connectionLine->points().last(), f.scenePoint(QPointF(0, 40)));
}

// The group a composite detector starts from must not be offered as its own partner, yet must
// become available once another group is the start.
void FilterTest::compositeHoverSkipsStartGroup()
{
    Fixture f;
    Cross c = cross(f);
    f.d->addCompositeDetectorAction->trigger();
    f.move(Fixture::onLane(c.in->lane(1), 0.5));
    // Both sides are cast to QGraphicsItem * because QCOMPARE needs operands of one type.
    QCOMPARE(static_cast<QGraphicsItem *>(f.d->highlightedItem),
             static_cast<QGraphicsItem *>(f.net->object2item(c.in->lane(1))));
    f.click(Fixture::onLane(c.in->lane(1), 0.5));
    // The raw pointer is kept because startDetectorGroup later refers to the second group, and the
    // first is still needed for comparison.
    DetectorGroup *first = f.d->startDetectorGroup.data();
    QVERIFY(first);
    f.move(first->pos());
    QVERIFY(!f.d->hoverItem);
    QVERIFY(!f.d->hoverMarker->isVisible());
    // Another group is offered.
    f.moveClick(QPointF(-30, 40)); // releases the pick
    f.moveClick(Fixture::onLane(c.out->lane(0), 0.5));
    // This must hold before hovering the first group again: only with a different start group does
    // the hover below show that the first is accepted.
    QVERIFY(f.d->startDetectorGroup && f.d->startDetectorGroup != first);
    f.move(first->pos());
    QVERIFY(f.d->hoverItem);
    QCOMPARE(f.net->item2object(f.d->hoverItem), static_cast<NetObject *>(first));
    QVERIFY(f.d->hoverMarker->isVisible());
}

void FilterTest::walkingAreaHoverSkipsNonPedestrianStopline()
{
    Fixture f;
    Cross c = cross(f);
    // Opens lane 1 to every class, pedestrians included, while lane 0 keeps its default. That
    // gives one stop line that should be offered and one that should not.
    c.in->lane(1)->setAllowed(Lane::vcAll);
    f.settle();
    f.d->addWalkingAreaAction->trigger();
    Stopline *open = c.in->lane(1)->stopline();
    f.move(open->pos());
    QVERIFY(f.d->hoverMarker->isVisible());
    QCOMPARE(f.net->item2object(f.d->hoverItem), static_cast<NetObject *>(open));
    f.move(QPointF(-30, 40));
    QVERIFY(!f.d->hoverMarker->isVisible());
    QVERIFY(!f.d->hoverItem);
    Stopline *closed = c.in->lane(0)->stopline();
    QVERIFY(!(c.in->lane(0)->allowed() & Lane::vcPedestrian));
    // Only the item shown as marked is held: not a stop line passed over,
    // whichever was held before.
    for (const QPointF &from : {QPointF(-30, 40), open->pos()}) {
        // Approaches the closed stop line once from empty ground and once from the open one. The
        // second approach would catch a hover item left over from the open stop line.
        f.move(from);
        f.move(closed->pos());
        QVERIFY(!f.d->hoverMarker->isVisible());
        QVERIFY(!f.d->hoverItem);
    }
    // Clicking the closed stop line still starts a walking area, but an empty one: the mode stays
    // on and nothing reaches the undo stack.
    f.click(closed->pos());
    QVERIFY(f.d->currentWalkingArea);
    QVERIFY(f.d->currentWalkingArea->items().isEmpty());
    QCOMPARE(f.d->mode, 10);
    QCOMPARE(f.stack->count(), 0);
}

// Clicks near one end of a crosswalk and expects the new walking area to take the crosswalk
// together with the lane at that end.
void FilterTest::walkingAreaTakesCrosswalkEnd()
{
    Fixture f;
    Cross c = cross(f);
    auto *cw = new CrossWalk(f.net);
    cw->setJunction(c.j);
    cw->setLane1(c.in->lane(0));
    cw->setOffset1(4);
    cw->setLane2(c.side->lane(0));
    cw->setOffset2(4);
    f.net->addItem(cw, 0);
    f.settle();
    const GeoPolyline sk = cw->skeleton();
    QVERIFY(sk.count() >= 2);
    QPointF nearLast;
    // Only the point written to nearLast is wanted. At 0.9 of the length it lies close to the lane
    // 2 end; the drop case that uses 0.2 expects lane 1.
    sk.lineAtDistance(sk.length() * 0.9, true, &nearLast);
    f.d->addWalkingAreaAction->trigger();
    f.move(nearLast);
    QCOMPARE(static_cast<QGraphicsItem *>(f.d->highlightedItem),
             static_cast<QGraphicsItem *>(f.net->object2item(cw)));
    QVERIFY(!f.d->hoverMarker->isVisible());
    f.click(nearLast);
    QVERIFY(f.d->currentWalkingArea);
    const QList<WalkingArea::Item *> items = f.d->currentWalkingArea->items();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first()->crosswalk(), cw);
    QCOMPARE(items.first()->lane(), cw->lane2()); // the nearer end
}

// With two roads in geometry edit at once, one Ctrl+click must add a vertex to each. The click at
// (5, 10) lies midway between the roads at y 0 and y 20.
void FilterTest::ctrlClickAddsVertices()
{
    Fixture f;
    Node *a = f.node(QPointF(-40, 0), Node::DeadEnd);
    Node *b = f.node(QPointF(40, 0), Node::DeadEnd);
    Node *c = f.node(QPointF(-40, 20), Node::DeadEnd);
    Node *d = f.node(QPointF(40, 20), Node::DeadEnd);
    Edge *e1 = f.edge(a, b);
    Edge *e2 = f.edge(c, d);
    f.settle();
    // Counts the vertex markers in the whole scene; each comparison adds 0 or 1.
    auto markers = [&f] {
        int n = 0;
        for (QGraphicsItem *gi : f.scene.items())
            n += gi->type() == GeometryEditorMarkerType;
        return n;
    };
    f.d->startGeometryEdit(f.net->object2item(e1));
    f.d->startGeometryEdit(f.net->object2item(e2));
    // Selected so that the check for an empty selection after the click has something to clear.
    f.net->object2item(a)->setSelected(true);
    // Taken after both edits have begun, so that markers already on show are not counted as new.
    // The click must then raise the count by exactly two.
    const int before = markers();
    f.click(QPointF(5, 10), Qt::ControlModifier);
    QCOMPARE(markers(), before + 2);
    QVERIFY(f.scene.selectedItems().isEmpty());
    QCOMPARE(f.d->geometryEditItems.size(), 2);
    // Without an edit the Ctrl+click is an ordinary click.
    InputTest::Clicks pressed(f.edit);
    f.d->endGeometryEdit();
    f.click(a->pos(), Qt::ControlModifier);
    QCOMPARE(pressed.count(), 1);
}

void FilterTest::doubleClick()
{
    Fixture f;
    Node *a = f.node(QPointF(-40, 0));
    Node *b = f.node(QPointF(40, 0));
    Edge *e = f.edge(a, b, 2);
    f.settle();
    // Sent straight to the filter, because a double click on empty ground has to be consumed and
    // only the return value shows that. The road lies along y 0, far from the point at y 45.
    QGraphicsSceneMouseEvent ev(QEvent::GraphicsSceneMouseDoubleClick);
    ev.setScenePos(f.scenePoint(QPointF(0, 45)));
    ev.setButton(Qt::LeftButton);
    QVERIFY(f.edit->eventFilter(&f.scene, &ev));
    QVERIFY(f.d->geometryEditItems.isEmpty());
    QVERIFY(!f.d->pendingGeometryCommand);
    // On the road an item goes into geometry edit.
    QTest::mouseDClick(f.view->viewport(), Qt::LeftButton, Qt::NoModifier,
                       f.px(Fixture::onLane(e->lane(0), 0.5)));
    Fixture::flush();
    QCOMPARE(f.d->geometryEditItems.size(), 1);
    QVERIFY(f.d->pendingGeometryCommand);
}

// Each case names the marker's map, the landing point, the modifiers and the check. A trailing
// false marks a drop that must change nothing; where it is left out, the default of true applies.
void FilterTest::drops_data()
{
    QTest::addColumn<DropCase>("drop");
    QTest::addColumn<bool>("withStack");

    const QList<QPair<const char *, DropCase>> cases{
        {"connection start onto another lane",
         {[](Cross &c) {
              // The "from" key names the lane the dragged end sits on now. The drop on lane 1 must
              // move that end to lane 1's stop line.
              return QVariantMap{{"connection", QVariant::fromValue(obj(c.conn))},
                                 {"from", QVariant::fromValue(obj(c.in->lane(0)))}};
          },
          [](Cross &c) { return Fixture::onLane(c.in->lane(1), 0.5); }, Qt::NoModifier,
          [](Fixture &, Cross &c) { QCOMPARE(c.conn->from(), c.in->lane(1)->stopline()); }}},
        {"connection start onto its own lane",
         {[](Cross &c) {
              return QVariantMap{{"connection", QVariant::fromValue(obj(c.conn))},
                                 {"from", QVariant::fromValue(obj(c.in->lane(0)))}};
          },
          [](Cross &c) { return Fixture::onLane(c.in->lane(0), 0.5); }, Qt::NoModifier,
          [](Fixture &, Cross &c) { QCOMPARE(c.conn->from(), c.in->lane(0)->stopline()); },
          false}},
        {"connection end",
         {[](Cross &c) {
              // With "to" instead of "from" the other end moves, so the result is compared with a
              // start line.
              return QVariantMap{{"connection", QVariant::fromValue(obj(c.conn))},
                                 {"to", QVariant::fromValue(obj(c.out->lane(0)))}};
          },
          [](Cross &c) { return Fixture::onLane(c.side->lane(0), 0.5); }, Qt::NoModifier,
          [](Fixture &, Cross &c) { QCOMPARE(c.conn->to(), c.side->lane(0)->startline()); }}},
        {"crosswalk lane 1",
         {[](Cross &c) {
              return QVariantMap{{"crosswalk", QVariant::fromValue(obj(c.cw))},
                                 {"lane1", QVariant::fromValue(obj(c.in->lane(0)))}};
          },
          [](Cross &c) { return Fixture::onLane(c.in->lane(1), 0.5); }, Qt::NoModifier,
          [](Fixture &, Cross &c) {
              // Only the dragged end may change, so the other lane is checked as well.
              QCOMPARE(c.cw->lane1(), c.in->lane(1));
              QCOMPARE(c.cw->lane2(), c.side->lane(0));
          }}},
        {"crosswalk lane 1 onto its own lane",
         {[](Cross &c) {
              return QVariantMap{{"crosswalk", QVariant::fromValue(obj(c.cw))},
                                 {"lane1", QVariant::fromValue(obj(c.in->lane(0)))}};
          },
          [](Cross &c) { return Fixture::onLane(c.in->lane(0), 0.5); }, Qt::NoModifier,
          [](Fixture &, Cross &c) { QCOMPARE(c.cw->lane1(), c.in->lane(0)); }, false}},
        {"crosswalk lane 2",
         {[](Cross &c) {
              return QVariantMap{{"crosswalk", QVariant::fromValue(obj(c.cw))},
                                 {"lane2", QVariant::fromValue(obj(c.side->lane(0)))}};
          },
          [](Cross &c) { return Fixture::onLane(c.out->lane(0), 0.5); }, Qt::NoModifier,
          [](Fixture &, Cross &c) {
              QCOMPARE(c.cw->lane1(), c.in->lane(0));
              QCOMPARE(c.cw->lane2(), c.out->lane(0));
          }}},
        {"walking-area link onto a lane",
         {[](Cross &c) {
              // The area already has one item, added by drops(). The size check shows that the
              // link is moved, not added to. The item is wrapped without obj(), so the variant
              // holds its own pointer type.
              return QVariantMap{{"walkingarea", QVariant::fromValue(obj(c.area))},
                                 {"wa_item", QVariant::fromValue(c.area->items().first())}};
          },
          [](Cross &c) { return Fixture::onLane(c.out->lane(0), 0.1); }, Qt::NoModifier,
          [](Fixture &, Cross &c) {
              QCOMPARE(c.area->items().size(), 1);
              QCOMPARE(c.area->items().first()->stopline(), c.out->lane(0)->startline());
          }}},
        {"walking-area link onto a crosswalk",
         {[](Cross &c) {
              return QVariantMap{{"walkingarea", QVariant::fromValue(obj(c.area))},
                                 {"wa_item", QVariant::fromValue(c.area->items().first())}};
          },
          [](Cross &c) {
              const GeoPolyline sk = c.cw->skeleton();
              QPointF p;
              // 0.2 of the length is nearer the lane 1 end, which is why lane1() is expected.
              sk.lineAtDistance(sk.length() * 0.2, true, &p);
              return p;
          },
          Qt::NoModifier,
          [](Fixture &, Cross &c) {
              QCOMPARE(c.area->items().size(), 1);
              QCOMPARE(c.area->items().first()->crosswalk(), c.cw);
              QCOMPARE(c.area->items().first()->lane(), c.cw->lane1());
          }}},
        {"zone connector",
         {[](Cross &c) {
              // The map function receives only the Cross, not the fixture, so the zone is looked
              // up among the children of the edge's parent.
              auto *taz = c.in->parent()->findChild<Taz *>();
              return QVariantMap{{"taz", QVariant::fromValue(obj(taz))},
                                 {"edge", QVariant::fromValue(obj(c.in))}};
          },
          [](Cross &c) { return Fixture::onLane(c.out->lane(1), 0.5); }, Qt::NoModifier,
          [](Fixture &f, Cross &c) {
              QCOMPARE(all<Taz>(f.net).first()->edges(), QList<Edge *>{c.out});
          }}},
        {"detector group",
         {[](Cross &c) {
              // The group is created as a child of the incoming edge. After the drop it must be
              // found under the outgoing edge, still with two detectors, one for each lane.
              auto *group = c.in->findChild<DetectorGroup *>();
              return QVariantMap{{"DetectorGroup", QVariant::fromValue(obj(group))}};
          },
          [](Cross &c) { return Fixture::onLane(c.out->lane(0), 0.5); }, Qt::NoModifier,
          [](Fixture &, Cross &c) {
              auto *group = c.out->findChild<DetectorGroup *>();
              QVERIFY(group);
              QCOMPARE(group->detectors().size(), 2);
          }}},
        {"zone marker",
         {[](Cross &c) {
              auto *taz = c.in->parent()->findChild<Taz *>();
              // Without the "edge" key it is the zone itself that is dropped: the new edge joins
              // the old one, whereas the connector case replaces it.
              return QVariantMap{{"taz", QVariant::fromValue(obj(taz))}};
          },
          [](Cross &c) { return Fixture::onLane(c.out->lane(1), 0.5); }, Qt::NoModifier,
          [](Fixture &f, Cross &c) {
              QCOMPARE(all<Taz>(f.net).first()->edges(), (QList<Edge *>{c.in, c.out}));
          }}},
        {"route link without Ctrl replaces",
         {[](Cross &c) {
              auto *route = c.in->parent()->findChild<Route *>();
              // The route starts as in, out, so index 1 is out. A plain drop puts side in its
              // place, giving in, side.
              return QVariantMap{{"route", QVariant::fromValue(obj(route))},
                                 {"edge", QVariant::fromValue(obj(c.out))},
                                 {"index", 1}};
          },
          [](Cross &c) { return Fixture::onLane(c.side->lane(0), 0.5); }, Qt::NoModifier,
          [](Fixture &f, Cross &c) {
              QCOMPARE(all<Route>(f.net).first()->controlEdges(), (QList<Edge *>{c.in, c.side}));
          }}},
        {"route link with Ctrl adds after",
         {[](Cross &c) {
              auto *route = c.in->parent()->findChild<Route *>();
              // Index 0 is in. With Ctrl held, side is inserted behind it and out is kept, giving
              // in, side, out.
              return QVariantMap{{"route", QVariant::fromValue(obj(route))},
                                 {"edge", QVariant::fromValue(obj(c.in))},
                                 {"index", 0}};
          },
          [](Cross &c) { return Fixture::onLane(c.side->lane(0), 0.5); }, Qt::ControlModifier,
          [](Fixture &f, Cross &c) {
              QCOMPARE(all<Route>(f.net).first()->controlEdges(),
                       (QList<Edge *>{c.in, c.side, c.out}));
          }}},
        {"unknown key",
         {[](Cross &) { return QVariantMap{{"caption", 1}}; },
          [](Cross &c) { return Fixture::onLane(c.in->lane(0), 0.5); }, Qt::NoModifier,
          [](Fixture &, Cross &) {}, false}},
    };
    // Doubles the table, so every case runs once with an undo stack and once without.
    for (const auto &c : cases) {
        QTest::newRow(qPrintable(QStringLiteral("%1, undo stack").arg(QLatin1String(c.first))))
            << c.second << true;
        QTest::newRow(qPrintable(QStringLiteral("%1, no undo stack").arg(QLatin1String(c.first))))
            << c.second << false;
    }
}

// Builds one network that holds everything a marker can refer to, then carries out the row's drop
// and compares the document before and after.
void FilterTest::drops()
{
    QFETCH(DropCase, drop);
    QFETCH(bool, withStack);
    Fixture f(withStack);
    Cross c = cross(f);
    // What the markers stand for.
    auto *group = new DetectorGroup(c.in);
    // One detector per lane, each added to the network before the group that collects them.
    for (Lane *lane : c.in->lanes()) {
        auto *det = new Detector(lane);
        det->setDistance(20);
        f.net->addItem(det, 0);
        group->addDetector(det);
    }
    f.net->addItem(group, 0);
    auto *taz = new Taz(nullptr);
    taz->setPos(QPointF(-30, 30));
    f.net->addItem(taz, 0);
    taz->addEdge(c.in, 10, true);
    c.cw = new CrossWalk(f.net);
    c.cw->setJunction(c.j);
    c.cw->setLane1(c.in->lane(0));
    c.cw->setOffset1(4);
    c.cw->setLane2(c.side->lane(0));
    c.cw->setOffset2(4);
    f.net->addItem(c.cw, 0);
    c.area = new WalkingArea(f.net);
    f.net->addItem(c.area, 0);
    // Gives the area its single item, which the walking-area cases take with items().first().
    c.area->addStopline(c.in->lane(1)->stopline());
    auto *route = new Route(f.net);
    route->addControlEdge(c.in);
    route->addControlEdge(c.out);
    f.net->addItem(route, 0);
    f.settle();

    MimeKavrel mime;
    // Filled only now, because the map functions read c.cw and c.area and search for the zone,
    // group and route created above.
    mime.map = drop.map(c);
    const QByteArray before = UndoExactness::document(f.net);
    UndoExactness::Check check(f.net, f.stack);
    // The fetched variable called drop hides the helper of the same name, so the helper has to be
    // reached through the global scope.
    auto run = [&] { ::drop(f, drop.at(c), &mime, drop.mods); };
    if (withStack && drop.changes)
        check.step(run);
    else
        run();
    drop.check(f, c);
    // A failed QCOMPARE inside the check returns only from that lambda, so the failure has to be
    // picked up here to stop the test.
    if (QTest::currentTestFailed())
        return;
    if (!drop.changes)
        QCOMPARE(UndoExactness::document(f.net), before);
    else
        QVERIFY(UndoExactness::document(f.net) != before);
    if (withStack && drop.changes)
        check.verify();
}

// The text equals a known key, but it arrives in a plain QMimeData and not in a MimeKavrel, so it
// must be ignored.
void FilterTest::foreignDropChangesNothing()
{
    Fixture f;
    Cross c = cross(f);
    const QByteArray before = UndoExactness::document(f.net);
    QMimeData plain;
    plain.setText(QStringLiteral("connection"));
    drop(f, Fixture::onLane(c.in->lane(1), 0.5), &plain);
    QCOMPARE(UndoExactness::document(f.net), before);
    QCOMPARE(f.stack->count(), 0);
    QGraphicsSceneDragDropEvent ev(QEvent::GraphicsSceneDrop);
    ev.setScenePos(f.scenePoint(Fixture::onLane(c.in->lane(1), 0.5)));
    ev.setMimeData(&plain);
    // The same event goes to the filter directly to see that it is passed on, which the document
    // comparison alone cannot show.
    QVERIFY(!f.edit->eventFilter(&f.scene, &ev));
}

void FilterTest::refusingLanePassesDrop()
{
    Fixture f(false);
    Cross c = cross(f);
    // A second road over the first one's lanes.
    Node *x2 = f.node(QPointF(-60, 0), Node::DeadEnd);
    // The twin starts at the same point as the first road and ends at the same junction, so their
    // lanes lie over each other.
    Edge *twin = f.edge(x2, c.j, 2);
    f.settle();
    const QPointF at = Fixture::onLane(c.in->lane(1), 0.5);
    QList<QGraphicsItem *> lanes;
    // Descending order puts the topmost item first, so lanes.first() is the one a drop meets
    // first.
    for (QGraphicsItem *gi : f.scene.items(f.scenePoint(at), Qt::IntersectsItemShape,
                                           Qt::DescendingOrder, f.view->viewportTransform())) {
        if (gi->type() == LaneType)
            lanes << gi;
    }
    QVERIFY2(lanes.size() >= 2, "the two roads' lanes overlap");
    // The topmost lane refuses drops, so the marker must reach the next lane beneath it, which
    // becomes target.
    lanes.first()->setAcceptDrops(false);
    auto *target = qobject_cast<Lane *>(f.net->item2object(lanes.at(1)));
    QVERIFY(target);
    MimeKavrel mime;
    mime.map = QVariantMap{{"connection", QVariant::fromValue(obj(c.conn))},
                           {"from", QVariant::fromValue(obj(c.in->lane(0)))}};
    drop(f, at, &mime);
    QCOMPARE(c.conn->from(), target->stopline());
    Q_UNUSED(twin)
}

void FilterTest::pastePlacement()
{
    Fixture f;
    Node *a = f.node(QPointF(-20, 0), Node::DeadEnd);
    f.settle();
    f.net->object2item(a)->setSelected(true);
    QMetaObject::invokeMethod(f.edit, "copySelection");
    f.d->pasteAction->trigger();
    // Without a usable clipboard the mode never starts and the rest would test nothing, so the
    // test is skipped and not failed.
    if (f.d->mode != 18)
        QSKIP("the clipboard offers no network document on this platform");
    QVERIFY(f.d->pastePreview);
    const QPointF at(30, 25);
    f.move(at);
    const QPointF moved = f.d->pastePreview->pos();
    f.move(at + QPointF(5, 5));
    QVERIFY(f.d->pastePreview->pos() != moved); // the preview follows the pointer
    f.click(at);
    const QList<Node *> nodes = all<Node>(f.net);
    QCOMPARE(nodes.size(), 2);
    // Picks the node that is not the original, without relying on the order of the list.
    Node *pasted = nodes.first() == a ? nodes.last() : nodes.first();
    // Compared with the point the click really hit, within 10 units, so pixel rounding does not
    // matter.
    QVERIFY2(QLineF(pasted->pos(), f.clicked(at)).length() < 10,
             qPrintable(QStringLiteral("%1 %2").arg(pasted->pos().x()).arg(pasted->pos().y())));
    // One click finishes the paste and returns to mode 0.
    QCOMPARE(f.d->mode, 0);
}

KAV_TEST(FilterTest)
#include "tst_filter.moc"
