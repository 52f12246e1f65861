// Inserting a junction into an edge or an edge group: what stays on the
// first part, what moves to the new edge, and the range check.
#include "testregistry.h"

#include "demandfixtures.h"
#include "signalfixtures.h"

#include <QPointer>
#include <QtTest>

#include "control/compositedetector.h"

using namespace Kavrela;

namespace {

// The route is registered with the network before its control edges are added. Only the edges in
// control are given; what lies between two of them is found by the route itself, as {Y-S, F-X}
// yields a path over S-F.
Route *addRoute(Network *net, const QList<Edge *> &control)
{
    auto *route = new Route(net);
    net->addItem(route, 0);
    for (Edge *edge : control)
        route->addControlEdge(edge);
    return route;
}

// The zone starts without links; callers add them with addEdge, whose distance is measured along
// the edge and whose last argument is true for a source and false for a sink.
Taz *addZone(Network *net)
{
    auto *zone = new Taz(net);
    net->addItem(zone, 0);
    return zone;
}

// The stop is created as a child of its lane, so moving it to another edge means a new parent as
// well as a new distance.
PtStop *addStop(Network *net, Lane *lane, double distance)
{
    auto *stop = new PtStop(lane);
    stop->setDistance(distance);
    stop->setLength(10);
    net->addItem(stop, 0);
    return stop;
}

// A road from the west dead end Y through the junctions S and F to the east
// dead end X; the middle edge S-F (100 m, two lanes of different widths)
// carries everything the split must share out.
struct Road
{
    Node *y = nullptr;
    Node *s = nullptr;
    Node *f = nullptr;
    Node *x = nullptr;
    Edge *ys = nullptr;
    // The edge that gets cut. After insertNode this pointer still names the part that begins at S;
    // the part that ends at F is a new edge, found with edgeBetween.
    Edge *sf = nullptr;
    Edge *fx = nullptr;
    Detector *near0 = nullptr; // lane 0 at 20 m
    Detector *far0 = nullptr;  // lane 0 at 70 m, in the group
    Detector *far1 = nullptr;  // lane 1 at 70 m, in the group
    DetectorGroup *group = nullptr;
    PtStop *nearStop = nullptr; // lane 1 at 10 m
    PtStop *farStop = nullptr;  // lane 1 at 80 m
    Taz *sourceZone = nullptr;  // source on S-F at 15 m
    Taz *sinkZone = nullptr;    // sinks on S-F at 80 m and on F-X
    // Control edges Y-S and S-F, so the cut edge is the end of the route.
    Route *endsOnEdge = nullptr;
    // Control edges Y-S and F-X; S-F is in the path only because the search passes over it.
    Route *passesEdge = nullptr;
    // At F across both lanes of S-F, so it has to follow the second part.
    CrossWalk *atFar = nullptr;
    // At S across the same two lanes, so it has to stay on the first part.
    CrossWalk *atStart = nullptr;
    // Entry i joins lane i of Y-S to lane i of S-F; atF does the same from S-F to F-X.
    QList<Connection *> atS;
    QList<Connection *> atF;
};

// The tests cut S-F mostly at 40 m, so objects are placed on both sides of that point: those at
// 10, 15 and 20 m must stay, those at 70 and 80 m must move.
Road buildRoad(Network *net, bool manualSkeleton)
{
    using RoadTest::addConnection;
    using RoadTest::addEdge;
    using RoadTest::addNode;
    Road r;
    r.y = addNode(net, QPointF(-100, 0), Node::DeadEnd);
    r.s = addNode(net, QPointF(0, 0));
    r.f = addNode(net, QPointF(100, 0));
    r.x = addNode(net, QPointF(200, 0), Node::DeadEnd);
    r.ys = addEdge(net, r.y, r.s, 2, 3.5);
    r.sf = addEdge(net, r.s, r.f, 2, 3.5);
    r.fx = addEdge(net, r.f, r.x, 2, 3.5);
    // Lane 1 differs from lane 0 in width, speed and allowed classes, so a copy that mixed up the
    // lanes or fell back to defaults would show.
    r.sf->lane(1)->setWidth(3.0);
    r.sf->lane(1)->setMaxSpeed(40);
    r.sf->lane(1)->setAllowed(Lane::VehicleClasses(Lane::vcBus | Lane::vcPassenger));
    // The three points lie on the straight line from S to F, so the length is 100 m with either
    // skeleton and the same distances can be expected in both cases.
    if (manualSkeleton)
        r.sf->setSkeleton(GeoPolyline(QVector<QPointF>{{0, 0}, {50, 0}, {100, 0}}));
    for (int i = 0; i < 2; ++i) {
        r.atS.append(addConnection(net, r.ys->lane(i), r.sf->lane(i)));
        r.atF.append(addConnection(net, r.sf->lane(i), r.fx->lane(i)));
    }
    // Setting a distance takes this stop line out of automatic mode, while the one of lane 1 stays
    // automatic; linesAtBothJunctions needs one of each.
    r.sf->lane(0)->stopline()->setDistance(7);

    r.near0 = ControlTest::addDetector(net, r.sf->lane(0), 20);
    r.far0 = ControlTest::addDetector(net, r.sf->lane(0), 70);
    r.far1 = ControlTest::addDetector(net, r.sf->lane(1), 70);
    // Both members lie beyond the 40 m cut, so the group can move as a whole. The detector at 20 m
    // is left out of it because it stays behind.
    r.group = new DetectorGroup(r.sf);
    r.group->addDetector(r.far0);
    r.group->addDetector(r.far1);
    net->addItem(r.group, 0);

    r.nearStop = addStop(net, r.sf->lane(1), 10);
    r.farStop = addStop(net, r.sf->lane(1), 80);

    r.sourceZone = addZone(net);
    r.sourceZone->addEdge(r.sf, 15, true);
    r.sinkZone = addZone(net);
    // F-X is linked before S-F, which gives the order {F-X, second part} expected after the cut.
    // The two sinks get no explicit share and come out at 50 each.
    r.sinkZone->addEdge(r.fx, 60, false);
    r.sinkZone->addEdge(r.sf, 80, false);

    r.endsOnEdge = addRoute(net, {r.ys, r.sf});
    r.passesEdge = addRoute(net, {r.ys, r.fx});
    r.atFar = RoadTest::addCrossWalk(net, r.f, r.sf->lane(0), 2, r.sf->lane(1), 2);
    r.atStart = RoadTest::addCrossWalk(net, r.s, r.sf->lane(0), 2, r.sf->lane(1), 2);
    return r;
}

// The edge from a to b, or null.
Edge *edgeBetween(Node *a, Node *b)
{
    // Both ends are compared because two nodes may be joined by edges in both directions. With
    // parallel edges the first match is returned.
    for (Edge *edge : a->edges()) {
        if (edge->start() == a && edge->end() == b)
            return edge;
    }
    return nullptr;
}

// Makes comparisons of edge lists independent of their order. The ids run downwards, which does
// not matter as long as both sides go through this function; the list is taken by value, so the
// caller's copy keeps its order.
QList<Edge *> sorted(QList<Edge *> edges)
{
    std::sort(edges.begin(), edges.end(), [](Edge *a, Edge *b) { return a->id() > b->id(); });
    return edges;
}

} // namespace

// Each test builds its own network and reads the pointers in Road after the cut, so it can tell an
// object that was moved from one that was made anew. A slot ending in _data supplies the rows for
// the slot of the same name without that ending.
class TestInsertNode : public QObject
{
    Q_OBJECT
private slots:
    // The range is half open: 100.0 on a 100 m edge is refused, while splitAtStart shows that 0 is
    // accepted. The NaN row matters because NaN compares false with everything, so a check for
    // "below 0 or at least the length" alone would let it through.
    void distanceOutOfRange_data()
    {
        QTest::addColumn<bool>("onGroup");
        QTest::addColumn<double>("distance");
        QTest::newRow("edge, at the end") << false << 100.0;
        QTest::newRow("edge, before the start") << false << -1.0;
        QTest::newRow("edge, beyond the end") << false << 250.0;
        QTest::newRow("edge, not a number") << false << qQNaN();
        QTest::newRow("group, at the end") << true << 100.0;
        QTest::newRow("group, before the start") << true << -0.5;
    }

    // A refused cut must leave no trace, so the network is compared before and after in two ways,
    // by its saved document and by its number of objects.
    void distanceOutOfRange()
    {
        QFETCH(bool, onGroup);
        QFETCH(double, distance);
        Network net;
        Road r = buildRoad(&net, false);
        EdgeGroup *group = nullptr;
        if (onGroup) {
            // The group runs from S to F like the edge, so its length is 100 m too and the same
            // error text is expected for both targets.
            Edge *back = RoadTest::addEdge(&net, r.f, r.s, 1);
            group = RoadTest::addGroup(&net, r.s, r.f, {r.sf, back});
        }
        // Taken after the optional group is added, so that a difference can only come from
        // insertNode.
        const QByteArray before = DemandTest::saveNetwork(net);
        // The count also catches objects that were created but do not appear in the document.
        const int objects = net.findChildren<NetObject *>().size();

        Node *node = onGroup ? net.insertNode(group, distance) : net.insertNode(r.sf, distance);
        QCOMPARE(node, static_cast<Node *>(nullptr));
        QCOMPARE(net.errorString(), QStringLiteral("Distance for insertion must be in [0;100)"));
        QCOMPARE(net.findChildren<NetObject *>().size(), objects);
        QCOMPARE(DemandTest::saveNetwork(net), before);

        // The next operation starts with an empty error text.
        QVERIFY(net.insertNode(r.sf, 50) != nullptr);
        QVERIFY(net.errorString().isEmpty());
    }

    // A null target counts as having length 0, which leaves the empty range [0;0), so even
    // distance 0 is refused. The casts select the overload; a bare nullptr would fit both.
    void nullTargetsFail()
    {
        Network net;
        QCOMPARE(net.insertNode(static_cast<Edge *>(nullptr), 0), static_cast<Node *>(nullptr));
        QCOMPARE(net.errorString(), QStringLiteral("Distance for insertion must be in [0;0)"));
        QCOMPARE(net.insertNode(static_cast<EdgeGroup *>(nullptr), 0),
                 static_cast<Node *>(nullptr));
        QVERIFY(net.findChildren<NetObject *>().isEmpty());
    }

    // The length 123.456789 appears with six significant digits as 123.457. Distance 200 lies
    // beyond it and so triggers the message.
    void lengthInMessageHasSixDigits()
    {
        Network net;
        Edge *edge = RoadTest::addEdge(&net, RoadTest::addNode(&net, QPointF(0, 0)),
                                       RoadTest::addNode(&net, QPointF(123.456789, 0)));
        QVERIFY(!net.insertNode(edge, 200));
        QCOMPARE(net.errorString(),
                 QStringLiteral("Distance for insertion must be in [0;123.457)"));
    }

    // The lower bound is a valid cut: the new node lands on the position of S, the second part
    // takes the full 100 m, and the old edge runs from S to a node at the same point.
    void splitAtStart()
    {
        Network net;
        Road r = buildRoad(&net, false);
        Node *node = net.insertNode(r.sf, 0);
        QVERIFY(node);
        QCOMPARE(node->pos(), QPointF(0, 0));
        Edge *second = edgeBetween(node, r.f);
        QVERIFY(second);
        QCOMPARE(second->length(), 100.0);
        QCOMPARE(r.sf->end(), node);
    }

    void newNodeAndEdge_data()
    {
        QTest::addColumn<bool>("manualSkeleton");
        QTest::newRow("automatic skeleton") << false;
        QTest::newRow("manual skeleton") << true;
    }

    // The old edge keeps its start and gets the new node as its end; the new edge runs from there
    // to F. Cut at 40 m, the 100 m divide into 40 and 60.
    void newNodeAndEdge()
    {
        QFETCH(bool, manualSkeleton);
        Network net;
        Road r = buildRoad(&net, manualSkeleton);
        // Created after the road is built, so it counts only what the cut adds.
        QSignalSpy added(&net, &Network::objectAdded);

        Node *node = net.insertNode(r.sf, 40);
        QVERIFY(node);
        QVERIFY(net.errorString().isEmpty());
        QCOMPARE(node->type(), Node::Junction);
        QCOMPARE(node->parent(), &net);
        QCOMPARE(net.findObject(node->id()), node);
        QCOMPARE(node->pos(), QPointF(40, 0));

        Edge *second = edgeBetween(node, r.f);
        QVERIFY(second);
        QCOMPARE(net.findObject(second->id()), second);
        QCOMPARE(r.sf->start(), r.s);
        QCOMPARE(r.sf->end(), node);
        QVERIFY(!r.sf->allowSkeletonEndpointsOffset());
        QCOMPARE(r.sf->length(), 40.0);
        QCOMPARE(second->length(), 60.0);
        // Each part keeps the skeleton mode of the edge: automatic stays automatic and manual
        // stays manual.
        QCOMPARE(second->autoSkeleton(), !manualSkeleton);
        QCOMPARE(second->lanesOffset(), r.sf->lanesOffset());

        QCOMPARE(second->lanesCount(), 2);
        for (int i = 0; i < 2; ++i) {
            Lane *lane = second->lane(i);
            QCOMPARE(lane->parent(), second);
            QCOMPARE(net.findObject(lane->id()), lane);
            QCOMPARE(lane->width(), r.sf->lane(i)->width());
            QCOMPARE(lane->maxSpeed(), r.sf->lane(i)->maxSpeed());
            QCOMPARE(lane->allowed(), r.sf->lane(i)->allowed());
        }
        // One node, one edge and two lanes make four; it is a lower bound because the cut also
        // makes connections at the new node.
        QVERIFY(added.count() >= 4);

        // The junction connects the two parts lane by lane.
        for (int i = 0; i < 2; ++i) {
            const QList<Connection *> leaving = r.sf->lane(i)->stopline()->connections();
            QVERIFY(std::any_of(leaving.begin(), leaving.end(),
                                [&](Connection *c) { return c->endLane() == second->lane(i); }));
        }
    }

    void linesAtBothJunctions()
    {
        Network net;
        Road r = buildRoad(&net, false);
        Node *node = net.insertNode(r.sf, 40);
        Edge *second = edgeBetween(node, r.f);
        // The manual stop line at the far junction survives on the new lane;
        // the automatic one stays automatic.
        QVERIFY(!second->lane(0)->stopline()->autoDistance());
        // The 7 m set in buildRoad applied to the line at F, so the value belongs to the lane that
        // now ends there.
        QCOMPARE(second->lane(0)->stopline()->distance(), 7.0);
        QVERIFY(second->lane(1)->stopline()->autoDistance());
        // The lines at the new node stand 3 m from it.
        for (int i = 0; i < 2; ++i) {
            // Lane 0 of the first part had the manual 7 m before the cut; 3 m here shows that the
            // value did not stay behind on the old lane.
            QCOMPARE(r.sf->lane(i)->stopline()->distance(), 3.0);
            QCOMPARE(second->lane(i)->startline()->distance(), 3.0);
        }
    }

    // The connections at F are the same objects as before the cut. Only their start lane changes,
    // since F is now reached from the second part.
    void connectionsAtFarJunctionMove()
    {
        Network net;
        Road r = buildRoad(&net, false);
        Node *node = net.insertNode(r.sf, 40);
        Edge *second = edgeBetween(node, r.f);
        for (int i = 0; i < 2; ++i) {
            Connection *far = r.atF.at(i);
            QCOMPARE(far->startLane(), second->lane(i));
            QCOMPARE(far->junction(), r.f);
            // The relation is held at both ends, so the stop lines are checked as well: a leftover
            // entry on the old lane would list a connection at a junction where that lane no
            // longer ends.
            QVERIFY(second->lane(i)->stopline()->connections().contains(far));
            QVERIFY(!r.sf->lane(i)->stopline()->connections().contains(far));
            // Those at the start junction are untouched.
            Connection *start = r.atS.at(i);
            QCOMPARE(start->endLane(), r.sf->lane(i));
            QCOMPARE(start->junction(), r.s);
        }
    }

    // Uses the same rows, so the column name manualSkeleton has to match the QFETCH in both tests.
    void detectorsAndStops_data() { newNodeAndEdge_data(); }

    void detectorsAndStops()
    {
        QFETCH(bool, manualSkeleton);
        Network net;
        Road r = buildRoad(&net, manualSkeleton);
        // Positions are read before the cut because the distances change with it. The road runs
        // along the x axis with S at 0, so the new distance is the old x less 40: an object seen
        // at x = 70 must come out at 30.
        const QPointF far0 = r.far0->pos();
        const QPointF far1 = r.far1->pos();
        const QPointF farStop = r.farStop->pos();
        const QPointF nearStop = r.nearStop->pos();

        Node *node = net.insertNode(r.sf, 40);
        Edge *second = edgeBetween(node, r.f);

        // Objects before the cut keep both their lane and their exact distance.
        QCOMPARE(r.near0->parent(), r.sf->lane(0));
        QCOMPARE(r.near0->distance(), 20.0);
        QCOMPARE(r.nearStop->lane(), r.sf->lane(1));
        QCOMPARE(r.nearStop->distance(), 10.0);

        // Beyond the cut: on the matching new lane, measured from the cut.
        QCOMPARE(r.far0->parent(), second->lane(0));
        QCOMPARE(r.far1->parent(), second->lane(1));
        QVERIFY(qAbs(r.far0->distance() - (far0.x() - 40)) < 0.01);
        QVERIFY(qAbs(r.far1->distance() - (far1.x() - 40)) < 0.01);
        // The group is a child of the edge and its detectors are children of the lanes, so both
        // levels need a new parent; the order of the detectors must survive.
        QCOMPARE(r.group->parent(), second);
        QCOMPARE(r.group->edge(), second);
        QCOMPARE(r.group->detectors(), (QList<Detector *>{r.far0, r.far1}));
        QCOMPARE(r.farStop->lane(), second->lane(1));
        QCOMPARE(r.farStop->parent(), second->lane(1));
        QVERIFY(qAbs(r.farStop->distance() - (farStop.x() - 40)) < 0.01);
        QVERIFY(qAbs(r.nearStop->pos().x() - nearStop.x()) < 0.01);

        // The moved objects are written inside the new edge.
        const QByteArray element = RoadTest::elementText(second);
        QVERIFY(element.contains("<DetectorGroup"));
        // The space after the tag name keeps DetectorGroup out of the count.
        QCOMPARE(element.count("<Detector "), 2);
        QCOMPARE(element.count("<PtStop"), 1);
        QVERIFY(!RoadTest::elementText(r.sf).contains("<DetectorGroup"));
    }

    void compositeDetectorFollowsItsGroup()
    {
        Network net;
        Road r = buildRoad(&net, false);
        // A start group on Y-S makes the section run over two edges, from Y-S to the end group on
        // S-F.
        auto *startGroup = new DetectorGroup(r.ys);
        startGroup->addDetector(ControlTest::addDetector(&net, r.ys->lane(0), 50));
        net.addItem(startGroup, 0);
        auto *composite = new CompositeDetector(&net);
        composite->setStart(startGroup);
        composite->setEnd(r.group);
        net.addItem(composite, 0);
        QVERIFY(composite->isValid());
        QVERIFY(r.sf->linkedObjects().contains(composite));

        Node *node = net.insertNode(r.sf, 40);
        Edge *second = edgeBetween(node, r.f);
        QCOMPARE(r.group->parent(), second);
        // The first part is still on the path, as the last check shows, but it no longer carries
        // the end group. The link goes with the group, and both sides of it are checked.
        QVERIFY(!r.sf->linkedObjects().contains(composite));
        QVERIFY(!composite->linkedObjects().contains(r.sf));
        QVERIFY(second->linkedObjects().contains(composite));
        QVERIFY(composite->linkedObjects().contains(second));
        QVERIFY(composite->changesFlags() & CompositeDetector::dfRecalculate);
        QVERIFY(composite->isValid());
        // With its end group now on the second part, the section grows from two edges to three.
        QCOMPARE(composite->edges(), (QList<Edge *>{r.ys, r.sf, second}));
    }

    void zoneConnectors()
    {
        Network net;
        Road r = buildRoad(&net, false);
        QCOMPARE(r.sinkZone->flowPart(r.fx), 50);
        QCOMPARE(r.sinkZone->flowPart(r.sf), 50);

        Node *node = net.insertNode(r.sf, 40);
        Edge *second = edgeBetween(node, r.f);
        // Deferred deletes are carried out before the zones are inspected, so the checks see what
        // is left once they have run.
        DemandTest::runDeferredDeletes();

        // The source at 15 m stays where it was.
        QVERIFY(r.sourceZone);
        QCOMPARE(r.sourceZone->edges(), QList<Edge *>{r.sf});
        QVERIFY(qAbs(r.sourceZone->edgeData(r.sf)->linkDist - 15) < 0.01);

        // The sink at 80 m goes to the new edge at 40 m with its share; the
        // zone's other link keeps its own.
        QCOMPARE(r.sinkZone->edges(), (QList<Edge *>{r.fx, second}));
        QVERIFY(qAbs(r.sinkZone->edgeData(second)->linkDist - 40) < 0.01);
        QVERIFY(!r.sinkZone->edgeData(second)->source);
        QCOMPARE(r.sinkZone->flowPart(second), 50);
        QCOMPARE(r.sinkZone->flowPart(r.fx), 50);
        // The edges link back to the zone, so the old edge must drop that link when the new one
        // gains it.
        QVERIFY(!r.sf->linkedObjects().contains(r.sinkZone));
        QVERIFY(second->linkedObjects().contains(r.sinkZone));
    }

    void routes()
    {
        Network net;
        Road r = buildRoad(&net, false);
        QCOMPARE(r.passesEdge->routeEdges(), (QList<Edge *>{r.ys, r.sf, r.fx}));
        QCOMPARE(r.endsOnEdge->routeEdges(), (QList<Edge *>{r.ys, r.sf}));

        Node *node = net.insertNode(r.sf, 40);
        Edge *second = edgeBetween(node, r.f);

        // The route that ended on the edge now ends on the second part.
        QCOMPARE(r.endsOnEdge->controlEdges(), (QList<Edge *>{r.ys, r.sf, second}));
        // Without the second part as a control edge the route would stop at the new node, 40 m
        // along the old edge, instead of at F.
        QCOMPARE(r.endsOnEdge->routeEdges(), (QList<Edge *>{r.ys, r.sf, second}));
        // The one that passed over it is searched again.
        QVERIFY(r.passesEdge->changesFlags() & Route::dfRecalculate);
        // The control edges stay as they were, because the search from Y-S to F-X finds both parts
        // by itself.
        QCOMPARE(r.passesEdge->controlEdges(), (QList<Edge *>{r.ys, r.fx}));
        QCOMPARE(r.passesEdge->routeEdges(), (QList<Edge *>{r.ys, r.sf, second, r.fx}));
    }

    // Each crosswalk stays with its junction: the one at F changes to the lanes that now end at F,
    // the one at S keeps its lanes. The lists held by the lanes must agree.
    void crosswalks()
    {
        Network net;
        Road r = buildRoad(&net, false);
        Node *node = net.insertNode(r.sf, 40);
        Edge *second = edgeBetween(node, r.f);
        QCOMPARE(r.atFar->lane1(), second->lane(0));
        QCOMPARE(r.atFar->lane2(), second->lane(1));
        QVERIFY(second->lane(0)->crosswalks().contains(r.atFar));
        QVERIFY(!r.sf->lane(0)->crosswalks().contains(r.atFar));
        QVERIFY(!r.sf->lane(1)->crosswalks().contains(r.atFar));
        QCOMPARE(r.atStart->lane1(), r.sf->lane(0));
        QCOMPARE(r.atStart->lane2(), r.sf->lane(1));
    }

    // The granule of the junction lists the junction's edges after the cut
    // (each edge linking the granule back), so that its granule file holds
    // the lanes its crosswalks stand on and reads on its own.
    void granuleKeepsTheJunctionsEdges_data()
    {
        // Each entry is a direction and an arm name. The entries of one row are cut one after
        // another in the same network.
        QTest::addColumn<QStringList>("cut");
        QTest::newRow("arm into the junction") << QStringList{"in west"};
        QTest::newRow("arm out of the junction") << QStringList{"out west"};
        QTest::newRow("every arm") << QStringList{"in west", "out west", "in south", "out north"};
    }

    void granuleKeepsTheJunctionsEdges()
    {
        QFETCH(QStringList, cut);
        Network net;
        ControlTest::SignalledJunction j = ControlTest::buildSignalledJunction(&net);
        CrossWalk *crosswalk = RoadTest::addCrossWalk(&net, j.centre, j.in.value("west")->lane(0), 3,
                                            j.out.value("west")->lane(0), 3);
        j.westEast->addCrossWalk(crosswalk);
        for (const QString &arm : qAsConst(cut)) {
            const QStringList words = arm.split(QLatin1Char(' '));
            // The direction decides which part touches the junction. On an arm leading in, that is
            // the new edge, so the granule has to take it up in place of the old one; on an arm
            // leading out, the old edge keeps its start there.
            Edge *edge = (words.at(0) == QLatin1String("in") ? j.in : j.out).value(words.at(1));
            QVERIFY2(net.insertNode(edge, 40), qPrintable(net.errorString()));
        }
        // Both lists are sorted by id because only their contents have to agree, not their order.
        QList<Edge *> listed = j.granule->edges();
        QList<Edge *> atCentre = j.centre->edges();
        const auto byId = [](Edge *a, Edge *b) { return a->id() < b->id(); };
        std::sort(listed.begin(), listed.end(), byId);
        std::sort(atCentre.begin(), atCentre.end(), byId);
        QCOMPARE(listed, atCentre);
        // Goes over all top-level edges, so the outer part of a cut arm is covered too: it must
        // not link the granule, while each edge at the centre must.
        for (Edge *edge : RoadTest::topLevel<Edge>(&net))
            QCOMPARE(edge->linkedObjects().contains(j.granule), atCentre.contains(edge));
        QCOMPARE(j.granule->crosswalks(), QList<CrossWalk *>{crosswalk});

        QByteArray file;
        {
            // The block ends the writer and the buffer before the bytes are read below.
            QBuffer buffer(&file);
            buffer.open(QIODevice::WriteOnly);
            QXmlStreamWriter writer(&buffer);
            QVERIFY2(net.saveGranules(writer, QList<Granule *>{j.granule}, false), qPrintable(net.errorString()));
        }
        // The network is empty, so nothing but the file can supply the edges and the crosswalk
        // counted here.
        Network alone;
        QVERIFY2(DemandTest::loadNetwork(alone, file), qPrintable(alone.errorString()));
        auto *read = qobject_cast<Granule *>(alone.findObject(j.granule->id()));
        QVERIFY(read);
        QCOMPARE(read->edges().size(), atCentre.size());
        QCOMPARE(read->crosswalks().size(), 1);
    }

    void resultReadsBack()
    {
        // The network after the split is a sound document: it reads back
        // into an equal network.
        Network net;
        buildRoad(&net, true);
        // buildRoad makes Y-S, S-F and F-X in this order, so in order of creation index 1 is S-F.
        Edge *edge = RoadTest::topLevel<Edge>(&net).at(1);
        QVERIFY(net.insertNode(edge, 40));
        const QByteArray saved = DemandTest::saveNetwork(net);
        Network copy;
        QVERIFY2(DemandTest::loadNetwork(copy, saved), qPrintable(copy.errorString()));
        // Saving, loading and saving again must give the same document; anything lost or changed
        // on reading would show as a difference.
        KAV_COMPARE_DOCUMENTS(DemandTest::saveNetwork(copy), saved);
    }

    void edgeOfGroup()
    {
        // A single edge of a group: the second part joins the same group.
        Network net;
        Road r = buildRoad(&net, false);
        // The reverse edge makes this a road in both directions. The cut is asked of the edge, not
        // of the group, so the group is not divided and both parts report the same one.
        Edge *back = RoadTest::addEdge(&net, r.f, r.s, 1);
        EdgeGroup *group = RoadTest::addGroup(&net, r.s, r.f, {r.sf, back});
        Node *node = net.insertNode(r.sf, 40);
        QVERIFY(node);
        Edge *second = edgeBetween(node, r.f);
        QCOMPARE(second->group(), group);
        QCOMPARE(r.sf->group(), group);
        QCOMPARE(group->forwardEdges(), (QList<Edge *>{r.sf, second}));
    }

    void unusualEdges_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("without lanes") << "no lanes";
        QTest::newRow("loop back to its start") << "loop";
        QTest::newRow("to a dead end") << "dead end";
    }

    // The checks hold for every shape: the parts have equal lane counts, their lengths add up to
    // the old length, and each connection fits its junction.
    void unusualEdges()
    {
        QFETCH(QString, shape);
        Network net;
        Node *s = RoadTest::addNode(&net, QPointF(0, 0));
        Node *f = shape == "loop"
                      ? s
                      : RoadTest::addNode(&net, QPointF(100, 0),
                                          shape == "dead end" ? Node::DeadEnd : Node::Junction);
        Node *w = RoadTest::addNode(&net, QPointF(-100, 0), Node::DeadEnd);
        Edge *in = RoadTest::addEdge(&net, w, s, 1);
        Edge *edge = RoadTest::addEdge(&net, s, f, shape == "no lanes" ? 0 : 1);
        // Start and end are the same point, so the skeleton has to give the loop its extent. Its
        // four sides of about 70.7 m make about 282.8 m, and the cut at half of that falls on
        // (100, 0).
        if (shape == "loop") {
            edge->setSkeleton(
                GeoPolyline(QVector<QPointF>{{0, 0}, {50, 50}, {100, 0}, {50, -50}, {0, 0}}));
            RoadTest::addConnection(&net, in->lane(0), edge->lane(0));
            // Leads from the end of the loop back onto its start. After the cut it must start on
            // the second part and still end on the first.
            RoadTest::addConnection(&net, edge->lane(0), edge->lane(0));
        } else if (shape == "dead end") {
            // The cut is at 50 m, so a detector at 80 m belongs on the second part.
            ControlTest::addDetector(&net, edge->lane(0), 80);
        }
        // Read before the cut, which shortens this edge.
        const double length = edge->length();

        Node *node = net.insertNode(edge, length / 2);
        QVERIFY(node);
        Edge *second = edgeBetween(node, f);
        QVERIFY(second);
        QCOMPARE(second->lanesCount(), edge->lanesCount());
        QVERIFY(qAbs(edge->length() + second->length() - length) < 0.01);
        // A connection must start on a lane that ends at its junction and end on a lane that
        // starts there. In the loop, a connection left on the first part would fail, since that
        // part now ends at the new node.
        for (Connection *c : net.findChildren<Connection *>()) {
            QVERIFY(c->startLane() && c->endLane());
            QCOMPARE(c->startLane()->endNode(), c->junction());
            QCOMPARE(c->endLane()->startNode(), c->junction());
        }
        if (shape == "dead end")
            QCOMPARE(second->lane(0)->findChildren<Detector *>().size(), 1);
    }

    void groupWithoutEdgeOverThePoint()
    {
        // The edges end at M (60 m) short of the cut at 150 m: nothing is
        // split, the group is still cut and the new part has no edges.
        Network net;
        Node *a = RoadTest::addNode(&net, QPointF(0, 0));
        Node *m = RoadTest::addNode(&net, QPointF(60, 0));
        Node *b = RoadTest::addNode(&net, QPointF(200, 0));
        Edge *am = RoadTest::addEdge(&net, a, m, 1);
        Edge *ma = RoadTest::addEdge(&net, m, a, 1);
        // The group spans 200 m from A to B while its edges cover only the first 60 m, so 150 m is
        // a valid distance on the group with no edge under it.
        EdgeGroup *group = RoadTest::addGroup(&net, a, b, {am, ma});
        const int edges = RoadTest::topLevel<Edge>(&net).size();

        Node *node = net.insertNode(group, 150);
        QVERIFY(node);
        QCOMPARE(RoadTest::topLevel<Edge>(&net).size(), edges);
        QCOMPARE(am->end(), m);
        QCOMPARE(group->end(), node);
        QCOMPARE(sorted(group->edges()), sorted({am, ma}));
        const QList<EdgeGroup *> groups = RoadTest::topLevel<EdgeGroup>(&net);
        QCOMPARE(groups.size(), 2);
        // The order of the groups is not relied on: the new group is the one that is not the
        // original.
        EdgeGroup *second = groups.at(0) == group ? groups.at(1) : groups.at(0);
        QCOMPARE(second->start(), node);
        QCOMPARE(second->end(), b);
        QCOMPARE(second->edgeCount(), 0);
    }

    void splitGroup_data()
    {
        QTest::addColumn<bool>("manualSkeleton");
        QTest::newRow("automatic group skeleton") << false;
        QTest::newRow("manual group skeleton") << true;
    }

    void splitGroup()
    {
        // A road of two forward and two reverse edges through the middle
        // junction M, cut at 150 m on the stretch M-B.
        QFETCH(bool, manualSkeleton);
        Network net;
        Node *a = RoadTest::addNode(&net, QPointF(0, 0));
        Node *m = RoadTest::addNode(&net, QPointF(100, 0));
        Node *b = RoadTest::addNode(&net, QPointF(200, 0));
        Edge *am = RoadTest::addEdge(&net, a, m, 1);
        Edge *mb = RoadTest::addEdge(&net, m, b, 1);
        Edge *bm = RoadTest::addEdge(&net, b, m, 1);
        Edge *ma = RoadTest::addEdge(&net, m, a, 1);
        EdgeGroup *group = RoadTest::addGroup(&net, a, b, {am, mb, bm, ma});
        // Set so that the check on the second group can see the value carried over.
        group->setSplitLaneWidth(2);
        if (manualSkeleton)
            group->setSkeleton(GeoPolyline(QVector<QPointF>{{0, 0}, {100, 0}, {200, 0}}));
        RoadTest::addConnection(&net, am->lane(0), mb->lane(0));
        RoadTest::addConnection(&net, bm->lane(0), ma->lane(0));
        // One route ends on each edge that will be cut, B-M and M-B, and a third on A-M, which
        // stays whole.
        Route *west = addRoute(&net, {bm});
        Route *east = addRoute(&net, {am, mb});
        Route *over = addRoute(&net, {am});
        QCOMPARE(group->forwardEdges(), (QList<Edge *>{am, mb}));
        // Reverse edges are listed in their own direction of travel, from B through M to A.
        QCOMPARE(group->reverseEdges(), (QList<Edge *>{bm, ma}));
        const double bmLength = bm->length();
        QVERIFY(qAbs(group->length() - 200) < 0.01);

        Node *node = net.insertNode(group, 150);
        QVERIFY(node);
        QCOMPARE(node->type(), Node::Junction);
        QVERIFY(qAbs(node->pos().x() - 150) < 0.01);
        // The new edges. nb is the rest of M-B beyond the cut; nm is the rest of B-M, which from
        // B's side lies towards M.
        Edge *nb = edgeBetween(node, b);
        Edge *nm = edgeBetween(node, m);
        QVERIFY(nb && nm);
        QCOMPARE(mb->end(), node);
        // A reverse edge also keeps its start, so the old object bm remains on the side of B, away
        // from the first group.
        QCOMPARE(bm->start(), b);
        QCOMPARE(bm->end(), node);

        const QList<EdgeGroup *> groups = RoadTest::topLevel<EdgeGroup>(&net);
        QCOMPARE(groups.size(), 2);
        EdgeGroup *second = groups.at(0) == group ? groups.at(1) : groups.at(0);
        QCOMPARE(group->start(), a);
        QCOMPARE(group->end(), node);
        QCOMPARE(second->start(), node);
        QCOMPARE(second->end(), b);
        QCOMPARE(second->splitLaneWidth(), 2.0);
        // The edges are shared out by position, not by age: the new edge nm joins the old group,
        // while the old edge bm moves to the new one.
        QCOMPARE(sorted(group->edges()), sorted({am, mb, nm, ma}));
        QCOMPARE(sorted(second->edges()), sorted({nb, bm}));
        QCOMPARE(second->forwardEdges(), QList<Edge *>{nb});
        QCOMPARE(second->reverseEdges(), QList<Edge *>{bm});
        // The 200 m group cut at 150 m leaves 150 and 50.
        QVERIFY(qAbs(group->length() - 150) < 0.01);
        QVERIFY(qAbs(second->length() - 50) < 0.01);
        QCOMPARE(group->autoSkeleton(), !manualSkeleton);
        QCOMPARE(second->autoSkeleton(), !manualSkeleton);
        QVERIFY(qAbs(bm->length() + nm->length() - bmLength) < 0.5);

        // The route that ended on the split reverse edge ends on its part
        // towards M; the others over the kept edges are searched again.
        QCOMPARE(west->controlEdges(), (QList<Edge *>{bm, nm}));
        QCOMPARE(east->controlEdges(), (QList<Edge *>{am, mb, nb}));
        QVERIFY(over->changesFlags() & Route::dfRecalculate);
        QCOMPARE(west->routeEdges(), (QList<Edge *>{bm, nm}));
        QCOMPARE(east->routeEdges(), (QList<Edge *>{am, mb, nb}));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in a source file, so its
// meta-object code has to be compiled together with it.
KAV_TEST(TestInsertNode)
#include "tst_insertnode.moc"
