// What a click makes in each editing mode: the objects, their model
// positions, one undo step each, and undo giving back the document from
// before the step byte for byte.
#include "inputfixture.h"

#include "control/compositedetector.h"
#include "control/detector.h"
#include "control/detectorgroup.h"
#include "control/emergencydetector.h"
#include "control/ptstop.h"
#include "control/route.h"
#include "control/taz.h"
#include "model/polygonobject.h"
#include "road/connection.h"
#include "road/crosswalk.h"
#include "road/edgegroup.h"
#include "road/stopline.h"
#include "road/walkingarea.h"

#include "testregistry.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

using namespace Kavrela;
using InputTest::Fixture;
using InputTest::all;

using Scenario = std::function<void(Fixture &, UndoExactness::Check &)>;
// std::function is not a type Qt's meta-type system knows by itself, so it is declared here for
// QTest::addColumn and QFETCH to carry a scenario through the test table. The macro has to stand
// outside any namespace and ahead of the first addColumn<Scenario>.
Q_DECLARE_METATYPE(Scenario)

namespace {

// Compares by straight distance in model units, with a strict bound. The default of 1e-6 only
// absorbs rounding in the coordinate conversions; it does not cover the snap to whole pixels, so
// expected points have to go through Fixture::clicked first.
bool near(const QPointF &a, const QPointF &b, double tolerance = 1e-6)
{
    return QLineF(a, b).length() < tolerance;
}

// Gives the distance from the start of the line at which p lies, taken from the out parameter of
// pointOn. The variable starts at 0, so the result is defined even if pointOn leaves it alone.
double along(const GeoPolyline &line, const QPointF &p)
{
    double d = 0;
    line.pointOn(p, &d);
    return d;
}

// X -> J -> Y along the x axis; X and Y dead ends.
struct Straight
{
    Node *x, *j, *y;
    Edge *in, *out;
};

// Builds the road directly in the network, not through the editor, so it puts nothing on the undo
// stack. It settles before returning because the scenarios compute their click points from lane
// geometry straight away.
Straight straight(Fixture &f, int lanes = 1)
{
    Straight s;
    s.x = f.node(QPointF(-60, 0), Node::DeadEnd);
    s.j = f.node(QPointF(0, 0));
    s.y = f.node(QPointF(60, 0), Node::DeadEnd);
    s.in = f.edge(s.x, s.j, lanes);
    s.out = f.edge(s.j, s.y, lanes);
    f.settle();
    return s;
}

} // namespace

// Qt Test pairs the two slots by name: clicks_data() fills the table once, then clicks() runs once
// for each row.
class ClickTableTest : public QObject
{
    Q_OBJECT

private slots:
    void clicks_data();
    void clicks();
};

// A row stores its scenario as a lambda without captures. Nothing in it runs here; clicks() calls
// it later with a fresh fixture. Inside a scenario, c.step encloses the input that should make one
// undo step, while clicks that only pick a starting object stay outside it.
void ClickTableTest::clicks_data()
{
    QTest::addColumn<Scenario>("scenario");

    // A click lands on a whole pixel, so the node cannot be expected at exactly (12, 7). The
    // expected position is f.clicked(at), the same point sent through the pixel grid and back to
    // model coordinates.
    QTest::newRow("1 dead-end node") << Scenario([](Fixture &f, UndoExactness::Check &c) {
        f.d->addNodeAction->trigger();
        const QPointF at(12, 7);
        c.step([&] { f.click(at); });
        const QList<Node *> nodes = all<Node>(f.net);
        QCOMPARE(nodes.size(), 1);
        QCOMPARE(nodes.first()->type(), Node::DeadEnd);
        QVERIFY(near(nodes.first()->pos(), f.clicked(at)));
    });
    QTest::newRow("2 junction") << Scenario([](Fixture &f, UndoExactness::Check &c) {
        f.d->addJunctionAction->trigger();
        const QPointF at(-31, 22);
        c.step([&] { f.click(at); });
        const QList<Node *> nodes = all<Node>(f.net);
        QCOMPARE(nodes.size(), 1);
        QCOMPARE(nodes.first()->type(), Node::Junction);
        QVERIFY(near(nodes.first()->pos(), f.clicked(at)));
    });
    // Three clicks give two edges. The first only stores a as the chain's start, so it is no step;
    // the second makes a to b and leaves b as the next start; the third makes b to k. The checks
    // by index rely on findChildren returning the edges in the order they were added.
    QTest::newRow("3 edge chain") << Scenario([](Fixture &f, UndoExactness::Check &c) {
        Node *a = f.node(QPointF(-40, 0));
        Node *b = f.node(QPointF(20, 10));
        Node *k = f.node(QPointF(30, -40));
        f.settle();
        f.d->addEdgeAction->trigger();
        f.moveClick(a->pos());
        QCOMPARE(f.d->chainStartNode.data(), a);
        c.step([&] { f.moveClick(b->pos()); });
        c.step([&] { f.moveClick(k->pos()); });
        const QList<Edge *> edges = all<Edge>(f.net);
        QCOMPARE(edges.size(), 2);
        QCOMPARE(edges.at(0)->start(), a);
        QCOMPARE(edges.at(0)->end(), b);
        QCOMPARE(edges.at(1)->start(), b);
        QCOMPARE(edges.at(1)->end(), k);
    });
    // A zone's circle is drawn over the dead end it stands on: the add-edge
    // mode, which works on nodes, picks the node under it.
    QTest::newRow("3 edge from a dead end under a zone") << Scenario([](Fixture &f, UndoExactness::Check &c) {
        Node *end = f.node(QPointF(-40, 0), Node::DeadEnd);
        Node *j = f.node(QPointF(-140, 0));
        Node *b = f.node(QPointF(40, 10));
        Edge *road = f.edge(j, end, 1);
        // The zone gets exactly the position of the dead end, so one click point hits both items
        // and the mode has to choose between them.
        auto *zone = new Taz(f.net);
        zone->setPos(end->pos());
        f.net->addItem(zone, 0);
        zone->addEdge(road, 50, false);
        f.settle();
        f.d->addEdgeAction->trigger();
        f.moveClick(end->pos());
        QCOMPARE(f.d->chainStartNode.data(), end);
        // The click went to the node: the zone is neither selected nor
        // dragged.
        QCOMPARE(f.scene.selectedItems(), QList<QGraphicsItem *>{f.net->object2item(end)});
        QCOMPARE(zone->pos(), end->pos());
        c.step([&] { f.moveClick(b->pos()); });
        // The road built beforehand is at index 0, so the edge made by the clicks is at index 1.
        const QList<Edge *> edges = all<Edge>(f.net);
        QCOMPARE(edges.size(), 2);
        QCOMPARE(edges.at(1)->start(), end);
        QCOMPARE(edges.at(1)->end(), b);
        // Looks the zone up by its id in the network, which shows that it is still registered
        // there and not merely that the pointer still exists.
        QVERIFY(qobject_cast<Taz *>(f.net->findObject(zone->id())));
    });
    // Unlike the edge chain, a single step has to yield two edges here, held together by one
    // group. Only the first edge's start is checked, not the direction of the second.
    QTest::newRow("4 edge group") << Scenario([](Fixture &f, UndoExactness::Check &c) {
        Node *a = f.node(QPointF(-40, 0));
        Node *b = f.node(QPointF(20, 10));
        f.settle();
        f.d->addEdgeGroupAction->trigger();
        f.moveClick(a->pos());
        c.step([&] { f.moveClick(b->pos()); });
        const QList<EdgeGroup *> groups = all<EdgeGroup>(f.net);
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.first()->edges().size(), 2);
        QCOMPARE(groups.first()->edges().at(0)->start(), a);
    });
    QTest::newRow("5 connection") << Scenario([](Fixture &f, UndoExactness::Check &c) {
        Straight s = straight(f);
        // Building the roads may already have made connections, so the scenario compares against
        // this count instead of expecting exactly one.
        const int before = all<Connection>(f.net).size();
        f.d->addLanesConnectionAction->trigger();
        f.click(Fixture::onLane(s.in->lane(0), 0.5));
        QCOMPARE(f.d->firstLane.data(), s.in->lane(0));
        c.step([&] { f.click(Fixture::onLane(s.out->lane(0), 0.5)); });
        const QList<Connection *> conns = all<Connection>(f.net);
        QCOMPARE(conns.size(), before + 1);
        // The new connection is the last one found because children are listed in the order they
        // were added.
        Connection *made = conns.last();
        // Both clicks hit the middle of a lane, yet the connection has to join the lane ends that
        // meet at the junction: the stopline of the incoming lane and the startline of the
        // outgoing one.
        QCOMPARE(made->from(), s.in->lane(0)->stopline());
        QCOMPARE(made->to(), s.out->lane(0)->startline());
        // Both the picked lane and the helper line must be gone, so that the next click starts a
        // new pair instead of continuing this one.
        QVERIFY(!f.d->firstLane);
        QVERIFY(!f.d->connectionLine);
    });
    QTest::newRow("5 connection from a lane that ends at a dead end")
        << Scenario([](Fixture &f, UndoExactness::Check &c) {
               // The lane of s.out ends at the dead end y, while the side lane starts at the
               // junction, so no connection can lead from the first to the second.
               Straight s = straight(f);
               Node *z = f.node(QPointF(0, 60), Node::DeadEnd);
               Edge *side = f.edge(s.j, z, 1);
               f.settle();
               // The log has to be connected before the clicks, since it only collects messages
               // emitted after that.
               InputTest::Log log(f.edit);
               const int before = all<Connection>(f.net).size();
               f.d->addLanesConnectionAction->trigger();
               // The first click is accepted even though the lane leads nowhere; the refusal comes
               // only with the second click, when the pair is known.
               f.click(Fixture::onLane(s.out->lane(0), 0.5));
               QCOMPARE(f.d->firstLane.data(), s.out->lane(0));
               f.click(Fixture::onLane(side->lane(0), 0.5));
               QCOMPARE(all<Connection>(f.net).size(), before);
               // An empty stack shows two things: the refused pair recorded no step, and neither
               // did the fixture's own building of the roads.
               QCOMPARE(f.stack->count(), 0);
               QCOMPARE(log.count(), 1);
               QCOMPARE(log.levels.first(), QtCriticalMsg);
               QVERIFY(!f.d->firstLane);
               QVERIFY(!f.d->connectionLine);
               // A lane that can be left then starts one.
               f.click(Fixture::onLane(s.in->lane(0), 0.5));
               c.step([&] { f.click(Fixture::onLane(side->lane(0), 0.5)); });
               // Exactly one more than before also proves that the refused attempt left no
               // connection behind.
               QCOMPARE(all<Connection>(f.net).size(), before + 1);
               QCOMPARE(all<Connection>(f.net).last()->from(), s.in->lane(0)->stopline());
           });
    QTest::newRow("6 detector") << Scenario([](Fixture &f, UndoExactness::Check &c) {
        Straight s = straight(f);
        f.d->addDetectorAction->trigger();
        const QPointF at = Fixture::onLane(s.in->lane(0), 0.4);
        c.step([&] { f.click(at); });
        const QList<Detector *> dets = all<Detector>(f.net);
        QCOMPARE(dets.size(), 1);
        QCOMPARE(dets.first()->parent(), static_cast<QObject *>(s.in->lane(0)));
        // The distance is measured along skeleton(), whereas the stop in row 16 is measured along
        // fullSkeleton(). Mixing up the two lines would shift the expected value wherever they
        // start at different points.
        QVERIFY(qAbs(dets.first()->distance() - along(s.in->lane(0)->skeleton(), f.clicked(at)))
                < 1e-6);
        // The new detector stays the current one after the click, so the mode still refers to it.
        QCOMPARE(f.d->currentDetector.data(), dets.first());
    });
    // Takes two clicks: the first picks the junction that becomes the detector's parent, the
    // second sets its position and completes the step.
    QTest::newRow("7 emergency detector") << Scenario([](Fixture &f, UndoExactness::Check &c) {
        Straight s = straight(f);
        f.d->addEmergencyDetectorAction->trigger();
        f.moveClick(s.j->pos());
        QCOMPARE(f.d->chainStartNode.data(), s.j);
        const QPointF at(-20, 25);
        c.step([&] { f.click(at); });
        const QList<EmergencyDetector *> dets = all<EmergencyDetector>(f.net);
        QCOMPARE(dets.size(), 1);
        QCOMPARE(dets.first()->parent(), static_cast<QObject *>(s.j));
        QVERIFY(near(dets.first()->pos(), f.clicked(at)));
        // The direction is that of the line from the junction to the detector, in QLineF's
        // convention of degrees from 0 to 360 with y pointing down. From (0, 0) to about (-20, 25)
        // that is roughly 231.3.
        QVERIFY(qAbs(dets.first()->directionAngle() - QLineF(s.j->pos(), f.clicked(at)).angle())
                < 1e-9);
        QVERIFY(!f.d->chainStartNode);
    });
    // Three steps are expected: a group at 0.7 of the edge, a second group at 0.2, and the
    // composite detector that joins them. The groups are made in reverse order of travel so that
    // start and end are seen to follow the picks, not the order of creation.
    QTest::newRow("8 composite detector") << Scenario([](Fixture &f, UndoExactness::Check &c) {
        Straight s = straight(f, 2);
        f.d->addCompositeDetectorAction->trigger();
        c.step([&] { f.moveClick(Fixture::onLane(s.in->lane(0), 0.7)); });
        QCOMPARE(all<DetectorGroup>(f.net).size(), 1);
        DetectorGroup *far = all<DetectorGroup>(f.net).first();
        // One click on lane 0 gives two detectors on this two-lane edge.
        QCOMPARE(far->detectors().size(), 2);
        QCOMPARE(f.d->startDetectorGroup.data(), far);
        f.moveClick(QPointF(-30, 40)); // beside every lane: the pick is released
        QVERIFY(!f.d->startDetectorGroup);
        // With the earlier pick released, this click opens a new group. Had far still been picked,
        // the click would have been the second half of a pair.
        c.step([&] { f.moveClick(Fixture::onLane(s.in->lane(1), 0.2)); });
        QCOMPARE(all<DetectorGroup>(f.net).size(), 2);
        DetectorGroup *nearGroup = f.d->startDetectorGroup.data();
        QVERIFY(nearGroup && nearGroup != far);
        // Clicking the existing group's position completes the pair; the count of groups must not
        // matter here, only that start is the group picked last and end is the one clicked now.
        c.step([&] { f.moveClick(far->pos()); });
        const QList<CompositeDetector *> comps = all<CompositeDetector>(f.net);
        QCOMPARE(comps.size(), 1);
        QCOMPARE(comps.first()->start(), nearGroup);
        QCOMPARE(comps.first()->end(), far);
        QVERIFY(!f.d->startDetectorGroup);
    });
    QTest::newRow("9 crosswalk") << Scenario([](Fixture &f, UndoExactness::Check &c) {
        Node *x = f.node(QPointF(-60, 0), Node::DeadEnd);
        Node *j = f.node(QPointF(0, 0));
        Node *y = f.node(QPointF(0, 60), Node::DeadEnd);
        Edge *in = f.edge(x, j);
        Edge *out = f.edge(j, y);
        f.settle();
        f.d->addCrosswalkAction->trigger();
        // The incoming lane is clicked near its end and the outgoing one near its start, which
        // puts both points beside the junction they share.
        const QPointF p1 = Fixture::onLane(in->lane(0), 0.99);
        const QPointF p2 = Fixture::onLane(out->lane(0), 0.01);
        f.click(p1);
        c.step([&] { f.click(p2); });
        const QList<CrossWalk *> cws = all<CrossWalk>(f.net);
        QCOMPARE(cws.size(), 1);
        CrossWalk *cw = cws.first();
        QCOMPARE(cw->junction(), j);
        QCOMPARE(cw->lane1(), in->lane(0));
        QCOMPARE(cw->lane2(), out->lane(0));
        const double off1 = in->lane(0)->fullLength() - along(in->lane(0)->fullSkeleton(), f.clicked(p1));
        const double off2 = along(out->lane(0)->fullSkeleton(), f.clicked(p2));
        QVERIFY2(qAbs(cw->offset1() - off1) < 1e-6, qPrintable(QString::number(cw->offset1())));
        QVERIFY2(qAbs(cw->offset2() - off2) < 1e-6, qPrintable(QString::number(cw->offset2())));
        // Near the junction end of both lanes: offsets near 0 (the lanes
        // end where the junction's shape begins, a few metres off).
        QVERIFY(cw->offset1() < 5 && cw->offset2() < 5);
    });
    QTest::newRow("10 walking area") << Scenario([](Fixture &f, UndoExactness::Check &c) {
        Straight s = straight(f);
        s.in->lane(0)->setAllowed(Lane::vcAll);
        f.settle();
        Stopline *line = s.in->lane(0)->stopline();
        f.d->addWalkingAreaAction->trigger();
        // The area stays open while lines are being added and is recorded only by the click beside
        // them, so both clicks belong to one step. A failed check in here leaves just this inner
        // lambda; the scenario goes on after it.
        c.step([&] {
            f.moveClick(line->pos());
            QVERIFY(f.d->currentWalkingArea);
            QCOMPARE(f.d->currentWalkingArea->items().size(), 1);
            f.moveClick(QPointF(-30, 40)); // beside: the area is recorded
        });
        const QList<WalkingArea *> areas = all<WalkingArea>(f.net);
        QCOMPARE(areas.size(), 1);
        QCOMPARE(areas.first()->items().first()->stopline(), line);
        // The mode stays active after the area is recorded, unlike the route and zone modes, which
        // end at 0.
        QCOMPARE(f.d->mode, 10);
    });
    // The two stubs end at a and b with a gap of 40 between them. Joining replaces both by a
    // single edge from j1 to j2, hence one edge left, and the pick is cleared.
    QTest::newRow("11 join nodes") << Scenario([](Fixture &f, UndoExactness::Check &c) {
        Node *j1 = f.node(QPointF(-60, 0));
        Node *a = f.node(QPointF(-20, 0), Node::DeadEnd);
        Node *b = f.node(QPointF(20, 0), Node::DeadEnd);
        Node *j2 = f.node(QPointF(60, 0));
        f.edge(j1, a, 2);
        f.edge(b, j2, 2);
        f.settle();
        f.d->joinNodesAction->trigger();
        f.moveClick(a->pos());
        c.step([&] { f.moveClick(b->pos()); });
        const QList<Edge *> edges = all<Edge>(f.net);
        QCOMPARE(edges.size(), 1);
        QCOMPARE(edges.first()->start(), j1);
        QCOMPARE(edges.first()->end(), j2);
        QVERIFY(!f.d->chainStartNode);
    });
    QTest::newRow("11 join nodes, walking areas at both junctions")
        << Scenario([](Fixture &f, UndoExactness::Check &c) {
               // W -> J1 -> A and B -> J2 -> X; an area at each junction joins
               // the stub's line there (first) and the other road's line.
               Node *w = f.node(QPointF(-120, 0), Node::DeadEnd);
               Node *j1 = f.node(QPointF(-60, 0));
               Node *a = f.node(QPointF(-20, 0), Node::DeadEnd);
               Node *b = f.node(QPointF(20, 0), Node::DeadEnd);
               Node *j2 = f.node(QPointF(60, 0));
               Node *x = f.node(QPointF(120, 0), Node::DeadEnd);
               Edge *toJ1 = f.edge(w, j1);
               Edge *stub1 = f.edge(j1, a);
               Edge *stub2 = f.edge(b, j2);
               Edge *fromJ2 = f.edge(j2, x);
               // Adds the stoplines in the given order, which matters because the area's items are
               // compared by position after the join.
               auto area = [&](Stopline *first, Stopline *second) {
                   auto *wa = new WalkingArea(f.net);
                   wa->addStopline(first);
                   wa->addStopline(second);
                   f.net->addItem(wa, 0);
                   return wa;
               };
               // At j1 the stub begins, so its startline is used; at j2 the other stub ends, so
               // its stopline is. The through roads contribute their opposite ends.
               WalkingArea *atJ1 = area(stub1->lane(0)->startline(), toJ1->lane(0)->stopline());
               WalkingArea *atJ2 = area(stub2->lane(0)->stopline(), fromJ2->lane(0)->startline());
               f.settle();
               f.d->joinNodesAction->trigger();
               f.moveClick(a->pos());
               c.step([&] { f.moveClick(b->pos()); });
               const QList<Edge *> edges = all<Edge>(f.net);
               // Four edges were built; two stubs go and one joined edge comes, which leaves
               // three. The joined edge was added last.
               QCOMPARE(edges.size(), 3);
               Lane *joined = edges.last()->lane(0);
               QCOMPARE(joined->startNode(), j1);
               QCOMPARE(joined->endNode(), j2);
               // The joined lane's line has to take the stub's place in first position, with the
               // other road's line still second. Both areas refer to the same new lane, one to its
               // start and one to its end.
               const QList<Stopline *> expected[] = {
                   {joined->startline(), toJ1->lane(0)->stopline()},
                   {joined->stopline(), fromJ2->lane(0)->startline()}};
               WalkingArea *areas[] = {atJ1, atJ2};
               for (int i = 0; i < 2; ++i) {
                   QList<Stopline *> named;
                   for (const WalkingArea::Item *item : areas[i]->items())
                       named.append(item->stopline());
                   QCOMPARE(named, expected[i]);
                   // The link has to hold in both directions: the area names the line, and the
                   // line lists the area.
                   QVERIFY(expected[i].first()->walkingAreas().contains(areas[i]));
                   // Each area must remain near its own junction. The junctions are 120 apart, so
                   // a limit of 15 cannot mistake one for the other.
                   QVERIFY(QLineF(areas[i]->pos(), i == 0 ? j1->pos() : j2->pos()).length() < 15);
               }
           });
    QTest::newRow("12 route") << Scenario([](Fixture &f, UndoExactness::Check &c) {
        Straight s = straight(f);
        // The two lanes allow different sets so that the route's classes can be told apart from
        // either lane's: bus on the first, bus and truck on the second, and only bus is common to
        // both.
        s.in->lane(0)->setAllowed(Lane::vcBus);
        s.out->lane(0)->setAllowed(Lane::vcBus | Lane::vcTruck);
        f.settle();
        f.d->addRouteAction->trigger();
        c.step([&] {
            f.moveClick(Fixture::onLane(s.in->lane(0), 0.5));
            f.moveClick(Fixture::onLane(s.out->lane(0), 0.5));
            QCOMPARE(f.stack->count(), 0); // recorded when the mode ends
            // Leaving the mode is what records the route, so the key press has to be inside the
            // step along with the clicks.
            f.key(Qt::Key_Escape);
        });
        const QList<Route *> routes = all<Route>(f.net);
        QCOMPARE(routes.size(), 1);
        QCOMPARE(routes.first()->controlEdges(), (QList<Edge *>{s.in, s.out}));
        QCOMPARE(routes.first()->allowedVehicles(), Lane::VehicleClasses(Lane::vcBus));
        QCOMPARE(f.d->mode, 0);
    });
    // Starting the mode already creates the object, so the trigger is inside the step here, while
    // the other rows keep it outside. Escape then finishes the ring.
    QTest::newRow("15 polygon") << Scenario([](Fixture &f, UndoExactness::Check &c) {
        const QList<QPointF> pts{QPointF(-20, -20), QPointF(20, -20), QPointF(0, 20)};
        c.step([&] {
            f.d->addPolygonAction->trigger(); // the polygon is made empty at once
            for (const QPointF &p : pts)
                f.click(p);
            f.key(Qt::Key_Escape);
        });
        const QList<PolygonObject *> polys = all<PolygonObject>(f.net);
        QCOMPARE(polys.size(), 1);
        const QVector<QPointF> ring = polys.first()->shape();
        // The ring may hold more points than were clicked, so only a minimum is required. This
        // check has to precede the loop, because at() must not be called with an index past the
        // end.
        QVERIFY2(ring.size() >= 3, qPrintable(QString::number(ring.size())));
        for (int i = 0; i < 3; ++i)
            QVERIFY2(near(ring.at(i), f.clicked(pts.at(i))), qPrintable(QString::number(i)));
    });
    QTest::newRow("16 stop") << Scenario([](Fixture &f, UndoExactness::Check &c) {
        Straight s = straight(f);
        f.d->addPtStopAction->trigger();
        const QPointF at = Fixture::onLane(s.out->lane(0), 0.6);
        c.step([&] { f.click(at); });
        const QList<PtStop *> stops = all<PtStop>(f.net);
        QCOMPARE(stops.size(), 1);
        QCOMPARE(stops.first()->lane(), s.out->lane(0));
        // The expected distance is taken along the full centre line, not the one returned by
        // skeleton(), from the point the click really arrives at.
        QVERIFY(qAbs(stops.first()->distance()
                     - along(s.out->lane(0)->fullSkeleton(), f.clicked(at)))
                < 1e-6);
    });
    // The first click places the zone, the next two add the edges of the clicked lanes, and the
    // last one, beside every lane, records the whole as one step and ends the mode.
    QTest::newRow("17 zone") << Scenario([](Fixture &f, UndoExactness::Check &c) {
        Straight s = straight(f);
        f.d->addTazAction->trigger();
        const QPointF at(-30, 30);
        c.step([&] {
            f.moveClick(at);
            QVERIFY(f.d->currentTaz);
            f.moveClick(Fixture::onLane(s.in->lane(0), 0.5));
            f.moveClick(Fixture::onLane(s.out->lane(0), 0.5));
            // Nothing may reach the stack while the zone is still being put together; otherwise
            // undo would stop at a half-built zone.
            QCOMPARE(f.stack->count(), 0);
            f.moveClick(QPointF(30, 40)); // beside every lane: the zone is recorded
        });
        const QList<Taz *> zones = all<Taz>(f.net);
        QCOMPARE(zones.size(), 1);
        QVERIFY(near(zones.first()->pos(), f.clicked(at)));
        QCOMPARE(zones.first()->edges().size(), 2);
        QCOMPARE(f.d->mode, 0);
    });
}

// Runs one row on its own fixture, so no network, editor or undo stack carries over from one
// scenario to the next.
void ClickTableTest::clicks()
{
    QFETCH(Scenario, scenario);
    Fixture f;
    // Created before the scenario so that it can be handed to it, and declared after the fixture
    // so that it is destroyed first, while the network and stack it was given still exist.
    UndoExactness::Check check(f.net, f.stack);
    scenario(f, check);
    // A failing QCOMPARE or QVERIFY returns only from the lambda it is in, so control comes back
    // here after a failure too. Without this test, verify() would run on a scenario that stopped
    // halfway and add misleading follow-up failures.
    if (QTest::currentTestFailed())
        return;
    check.verify();
}

// The class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included at the end, where the class definition is visible.
KAV_TEST(ClickTableTest)
#include "tst_clicks.moc"
