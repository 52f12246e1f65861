// Joining two dead-end stubs into one edge: the checks with their messages,
// the new edge and what moves onto it.
#include "testregistry.h"

#include "demandfixtures.h"
#include "signalfixtures.h"

#include "road/walkingarea.h"

#include <QPointer>
#include <QtTest>

using namespace Kavrela;

namespace {

// The far junctions F1 (0, 0) and F2 (110, 0), each with a road of an
// edge in and an edge out to a dead end (W in the west, X in the east), and
// the stubs F1-N1 (N1 at 50, 0) and N2-F2 (N2 at 60, 0) in the directions
// asked for. Every stub lane is connected at its junction with the road
// there.
struct Stubs
{
    Node *f1 = nullptr;
    Node *f2 = nullptr;
    Node *n1 = nullptr;
    Node *n2 = nullptr;
    Edge *e1 = nullptr;
    Edge *e2 = nullptr;
    Edge *inF1 = nullptr;
    Edge *outF1 = nullptr;
    Edge *inF2 = nullptr;
    Edge *outF2 = nullptr;
    QList<Connection *> atF1;
    QList<Connection *> atF2;
};

Stubs buildStubs(Network *net, bool e1TowardN1, bool e2AwayFromN2, int lanes1 = 2, int lanes2 = 2)
{
    using RoadTest::addConnection;
    using RoadTest::addEdge;
    using RoadTest::addNode;
    Stubs s;
    s.f1 = addNode(net, QPointF(0, 0));
    s.f2 = addNode(net, QPointF(110, 0));
    s.n1 = addNode(net, QPointF(50, 0), Node::DeadEnd);
    s.n2 = addNode(net, QPointF(60, 0), Node::DeadEnd);
    Node *w = addNode(net, QPointF(-100, 0), Node::DeadEnd);
    Node *x = addNode(net, QPointF(210, 0), Node::DeadEnd);
    s.inF1 = addEdge(net, w, s.f1, 2);
    s.outF1 = addEdge(net, s.f1, w, 2);
    s.inF2 = addEdge(net, x, s.f2, 2);
    s.outF2 = addEdge(net, s.f2, x, 2);
    s.e1 = e1TowardN1 ? addEdge(net, s.f1, s.n1, lanes1) : addEdge(net, s.n1, s.f1, lanes1);
    s.e2 = e2AwayFromN2 ? addEdge(net, s.n2, s.f2, lanes2) : addEdge(net, s.f2, s.n2, lanes2);
    auto connect = [&](Edge *stub, Node *far, Edge *in, Edge *out, QList<Connection *> *list) {
        for (int i = 0; i < stub->lanesCount() && i < 2; ++i) {
            if (stub->end() == far)
                list->append(addConnection(net, stub->lane(i), out->lane(i)));
            else
                list->append(addConnection(net, in->lane(i), stub->lane(i)));
        }
    };
    connect(s.e1, s.f1, s.inF1, s.outF1, &s.atF1);
    connect(s.e2, s.f2, s.inF2, s.outF2, &s.atF2);
    return s;
}

// Every lane connection joins a lane that ends at its junction to one that
// starts there.
bool connectionsSound(Network *net)
{
    for (Connection *c : net->findChildren<Connection *>()) {
        if (!c->startLane() || !c->endLane())
            return false;
        if (c->startLane()->endNode() != c->junction() ||
            c->endLane()->startNode() != c->junction())
            return false;
    }
    return true;
}

} // namespace

class TestJoinNodes : public QObject
{
    Q_OBJECT
private slots:
    void checks_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("first node is a junction")
            << "junction"
            << "both nodes in connection must be 'DeadEnd' type";
        QTest::newRow("no node") << "null"
                                 << "both nodes in connection must be 'DeadEnd' type";
        QTest::newRow("dead end with two edges")
            << "two edges"
            << "both nodes in connection must be included only in one edge";
        QTest::newRow("far end is a dead end")
            << "dead far end"
            << "both edges included in nodes must end with junction";
        QTest::newRow("stubs of one edge") << "one edge"
                                           << "both edges included in nodes must end with junction";
        QTest::newRow("lane counts differ") << "lanes"
                                            << "Edges %1 and %2 must have same count of lanes";
        QTest::newRow("a node with itself") << "itself"
                                            << "both nodes in connection must be different";
    }

    void checks()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        Network net;
        Stubs s = buildStubs(&net, true, true, 2, setup == "lanes" ? 3 : 2);
        Node *n1 = s.n1;
        Node *n2 = s.n2;
        if (setup == "junction") {
            n1->setType(Node::Junction);
        } else if (setup == "null") {
            n1 = nullptr;
        } else if (setup == "two edges") {
            RoadTest::addEdge(&net, n2, RoadTest::addNode(&net, QPointF(60, 50)), 1);
        } else if (setup == "dead far end") {
            s.f2->setType(Node::DeadEnd);
        } else if (setup == "one edge") {
            n1 = RoadTest::addNode(&net, QPointF(0, 80), Node::DeadEnd);
            n2 = RoadTest::addNode(&net, QPointF(0, 90), Node::DeadEnd);
            RoadTest::addEdge(&net, n1, n2, 2);
        } else if (setup == "lanes") {
            message = message.arg(s.e1->printableName(), s.e2->printableName());
        } else if (setup == "itself") {
            n2 = n1;
        }
        const QByteArray before = DemandTest::saveNetwork(net);
        const int objects = net.findChildren<NetObject *>().size();

        QCOMPARE(net.joinNodes(n1, n2), static_cast<Edge *>(nullptr));
        QCOMPARE(net.errorString(), QStringLiteral("Unable to create connection: ") + message);
        QCOMPARE(net.findChildren<NetObject *>().size(), objects);
        QCOMPARE(DemandTest::saveNetwork(net), before);
    }

    void lanesMessageNamesFirstEdgeFirst()
    {
        Network net;
        Stubs s = buildStubs(&net, true, true, 2, 3);
        s.e1->setObjectName(QStringLiteral("west stub"));
        s.e2->setObjectName(QStringLiteral("east stub"));
        QVERIFY(!net.joinNodes(s.n1, s.n2));
        QCOMPARE(net.errorString(),
                 QStringLiteral("Unable to create connection: Edges west stub and east stub must "
                                "have same count of lanes"));
        QVERIFY(!net.joinNodes(s.n2, s.n1));
        QCOMPARE(net.errorString(),
                 QStringLiteral("Unable to create connection: Edges east stub and west stub must "
                                "have same count of lanes"));
    }

    void stubsTowardEachOther()
    {
        Network net;
        Stubs s = buildStubs(&net, true, true);
        s.e1->lane(1)->setWidth(3.0);
        s.e2->lane(1)->setWidth(3.0);
        s.e2->lane(0)->setMaxSpeed(50);
        s.e2->lane(1)->setAllowed(Lane::VehicleClasses(Lane::vcBus));
        // Manual lines at the far junctions survive on the new lanes.
        s.e1->lane(0)->startline()->setDistance(4);
        s.e2->lane(0)->stopline()->setDistance(6);
        Detector *onFirst = ControlTest::addDetector(&net, s.e1->lane(0), 10);
        Detector *onSecond = ControlTest::addDetector(&net, s.e2->lane(1), 20);
        auto *group = new DetectorGroup(s.e2);
        group->addDetector(onSecond);
        net.addItem(group, 0);
        const QPointF firstPos = onFirst->pos();
        const QPointF secondPos = onSecond->pos();
        CrossWalk *crosswalk =
            RoadTest::addCrossWalk(&net, s.f2, s.e2->lane(0), 2, s.e2->lane(1), 2);
        QPointer<PtStop> stop = new PtStop(s.e2->lane(0));
        net.addItem(stop, 0);
        auto *zone = new Taz(&net);
        zone->addEdge(s.e1, 10, true);
        net.addItem(zone, 0);
        QPointer<Taz> zoneGuard(zone);
        QPointer<Edge> e1(s.e1);
        QPointer<Edge> e2(s.e2);
        QPointer<Node> n1(s.n1);
        QPointer<Node> n2(s.n2);
        const int e1Id = s.e1->id();
        const int n2Id = s.n2->id();

        Edge *edge = net.joinNodes(s.n1, s.n2);
        QVERIFY(edge);
        QVERIFY(net.errorString().isEmpty());
        QCOMPARE(edge->parent(), &net);
        QCOMPARE(net.findObject(edge->id()), edge);
        QCOMPARE(edge->start(), s.f1);
        QCOMPARE(edge->end(), s.f2);
        QCOMPARE(edge->skeleton().points(), (QVector<QPointF>{{0, 0}, {50, 0}, {60, 0}, {110, 0}}));
        QVERIFY(!edge->autoSkeleton());

        // Old stubs and dead ends are gone.
        QVERIFY(!e1 && !e2 && !n1 && !n2);
        QCOMPARE(net.findObject(e1Id), static_cast<NetObject *>(nullptr));
        QCOMPARE(net.findObject(n2Id), static_cast<NetObject *>(nullptr));
        QVERIFY(!stop);
        QCOMPARE(s.f1->edgesCount(), 3);
        QCOMPARE(s.f2->edgesCount(), 3);

        // One lane per pair, in the order of the second stub's lanes.
        QCOMPARE(edge->lanesCount(), 2);
        QCOMPARE(edge->lane(0)->width(), 3.75);
        QCOMPARE(edge->lane(1)->width(), 3.0);
        QCOMPARE(edge->lane(0)->maxSpeed(), 50.0);
        QCOMPARE(edge->lane(1)->allowed(), Lane::VehicleClasses(Lane::vcBus));
        for (Lane *lane : edge->lanes())
            QCOMPARE(net.findObject(lane->id()), lane);
        QCOMPARE(edge->lane(0)->startline()->distance(), 4.0);
        QCOMPARE(edge->lane(0)->stopline()->distance(), 6.0);
        QVERIFY(edge->lane(1)->startline()->autoDistance());

        // The connection into the first stub at F1 now enters the new lane;
        // the one out of the second stub at F2 leaves it.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(s.atF1.at(i)->endLane(), edge->lane(i));
            QCOMPARE(s.atF1.at(i)->junction(), s.f1);
            QCOMPARE(s.atF2.at(i)->startLane(), edge->lane(i));
            QCOMPARE(s.atF2.at(i)->junction(), s.f2);
            QVERIFY(edge->lane(i)->startline()->connections().contains(s.atF1.at(i)));
            QVERIFY(edge->lane(i)->stopline()->connections().contains(s.atF2.at(i)));
        }
        QVERIFY(connectionsSound(&net));

        QCOMPARE(crosswalk->lane1(), edge->lane(0));
        QCOMPARE(crosswalk->lane2(), edge->lane(1));
        QVERIFY(edge->lane(0)->crosswalks().contains(crosswalk));

        QCOMPARE(onFirst->parent(), edge->lane(0));
        QCOMPARE(onSecond->parent(), edge->lane(1));
        QVERIFY(qAbs(onFirst->distance() - firstPos.x()) < 0.01);
        QVERIFY(qAbs(onSecond->distance() - secondPos.x()) < 0.01);
        QCOMPARE(group->parent(), edge);
        QCOMPARE(group->detectors(), QList<Detector *>{onSecond});

        // A zone that only knew the first stub goes later.
        DemandTest::runDeferredDeletes();
        QVERIFY(!zoneGuard);
    }

    void stubsRunningBack()
    {
        // The road runs from F2 to F1: the new edge does too.
        Network net;
        Stubs s = buildStubs(&net, false, false);
        Edge *edge = net.joinNodes(s.n1, s.n2);
        QVERIFY(edge);
        QCOMPARE(edge->start(), s.f2);
        QCOMPARE(edge->end(), s.f1);
        QCOMPARE(edge->skeleton().points(), (QVector<QPointF>{{110, 0}, {60, 0}, {50, 0}, {0, 0}}));
        QCOMPARE(edge->lanesCount(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(s.atF2.at(i)->endLane(), edge->lane(i));
            QCOMPARE(s.atF1.at(i)->startLane(), edge->lane(i));
        }
        QVERIFY(connectionsSound(&net));
    }

    void stubsInOppositeDirections_data()
    {
        QTest::addColumn<bool>("towardDeadEnds");
        QTest::newRow("both away from their dead ends") << false;
        QTest::newRow("both toward their dead ends") << true;
    }

    void stubsInOppositeDirections()
    {
        // Lanes of both stubs end at their junctions (or start there): none
        // finds a partner, and no connection ends up at a wrong junction.
        QFETCH(bool, towardDeadEnds);
        Network net;
        Stubs s = buildStubs(&net, towardDeadEnds, !towardDeadEnds, 1, 1);
        Edge *edge = net.joinNodes(s.n1, s.n2);
        QVERIFY(edge);
        QCOMPARE(edge->start(), s.f1);
        QCOMPARE(edge->end(), s.f2);
        QCOMPARE(edge->lanesCount(), towardDeadEnds ? 0 : 2);
        QVERIFY(connectionsSound(&net));
    }

    // Two stubs of one junction would join into an edge from the junction
    // back to itself: refused whichever way the stubs run, and nothing
    // changes. The node given twice keeps its own message.
    void stubsOfOneJunctionRefused_data()
    {
        QTest::addColumn<bool>("firstOut");  // the first stub runs J -> N1
        QTest::addColumn<bool>("secondOut"); // the second stub runs J -> N2
        QTest::addColumn<bool>("sameNode");  // N1 given twice
        QTest::addColumn<QString>("message");
        const QString sameJunction =
            QStringLiteral("both edges included in nodes end with the same junction J");
        QTest::newRow("out and in") << true << false << false << sameJunction;
        QTest::newRow("in and out") << false << true << false << sameJunction;
        QTest::newRow("both out") << true << true << false << sameJunction;
        QTest::newRow("both in") << false << false << false << sameJunction;
        QTest::newRow("one dead end twice")
            << true << false << true << QStringLiteral("both nodes in connection must be different");
    }

    void stubsOfOneJunctionRefused()
    {
        QFETCH(bool, firstOut);
        QFETCH(bool, secondOut);
        QFETCH(bool, sameNode);
        QFETCH(QString, message);
        Network net;
        Node *j = RoadTest::addNode(&net, QPointF(0, 0));
        j->setObjectName(QStringLiteral("J"));
        Node *w = RoadTest::addNode(&net, QPointF(-100, 0), Node::DeadEnd);
        Node *n1 = RoadTest::addNode(&net, QPointF(50, 10), Node::DeadEnd);
        Node *n2 = RoadTest::addNode(&net, QPointF(50, -10), Node::DeadEnd);
        RoadTest::addEdge(&net, w, j, 1);
        Edge *e1 = firstOut ? RoadTest::addEdge(&net, j, n1, 1) : RoadTest::addEdge(&net, n1, j, 1);
        Edge *e2 = secondOut ? RoadTest::addEdge(&net, j, n2, 1) : RoadTest::addEdge(&net, n2, j, 1);
        // A turn from one stub into the other where they allow it.
        if (firstOut != secondOut)
            RoadTest::addConnection(&net, firstOut ? e2->lane(0) : e1->lane(0),
                                    firstOut ? e1->lane(0) : e2->lane(0));
        const QByteArray before = DemandTest::saveNetwork(net);
        const int objects = net.findChildren<NetObject *>().size();

        QCOMPARE(net.joinNodes(n1, sameNode ? n1 : n2), static_cast<Edge *>(nullptr));
        QCOMPARE(net.errorString(), QStringLiteral("Unable to create connection: ") + message);
        QCOMPARE(net.findChildren<NetObject *>().size(), objects);
        QCOMPARE(DemandTest::saveNetwork(net), before);
        QCOMPARE(j->edgesCount(), 3);
        for (Edge *edge : net.findChildren<Edge *>())
            QVERIFY(edge->start() != edge->end());
        QVERIFY(connectionsSound(&net));
    }

    // With a junction in the first stub, the stubs end at two junctions and
    // are joined.
    void stubsOfOneJunctionWithJunctionBetween()
    {
        Network net;
        Node *j = RoadTest::addNode(&net, QPointF(0, 0));
        Node *m = RoadTest::addNode(&net, QPointF(30, 30));
        Node *n1 = RoadTest::addNode(&net, QPointF(50, 10), Node::DeadEnd);
        Node *n2 = RoadTest::addNode(&net, QPointF(50, -10), Node::DeadEnd);
        RoadTest::addEdge(&net, j, m, 1);
        RoadTest::addEdge(&net, m, n1, 1);
        RoadTest::addEdge(&net, n2, j, 1);
        Edge *edge = net.joinNodes(n1, n2);
        QVERIFY2(edge, qPrintable(net.errorString()));
        QCOMPARE(edge->start(), m);
        QCOMPARE(edge->end(), j);
        QCOMPARE(j->edgesCount(), 2);
        QVERIFY(connectionsSound(&net));
    }

    // Walking areas at the far junctions that joined a stub's line there
    // join the new edge's line at that junction, in the item's place; the
    // line of a stub lane that the new edge runs the other way is the new
    // lane's other line there.
    void walkingAreasFollowTheStubLines_data()
    {
        QTest::addColumn<bool>("e1TowardN1");
        QTest::addColumn<bool>("e2AwayFromN2");
        QTest::newRow("stubs toward each other") << true << true;
        QTest::newRow("road running back") << false << false;
        QTest::newRow("both away from their dead ends") << false << true;
    }

    void walkingAreasFollowTheStubLines()
    {
        QFETCH(bool, e1TowardN1);
        QFETCH(bool, e2AwayFromN2);
        Network net;
        Stubs s = buildStubs(&net, e1TowardN1, e2AwayFromN2);
        // The stub's lines at the junction, first and last, around a line
        // of the road there.
        auto area = [&](Edge *stub, Node *far, Edge *road) {
            auto *wa = new WalkingArea(&net);
            auto lineAt = [far](Lane *lane) {
                return lane->endNode() == far ? lane->stopline() : lane->startline();
            };
            wa->addStopline(lineAt(stub->lane(0)));
            wa->addStopline(lineAt(road->lane(0)));
            wa->addStopline(lineAt(stub->lane(1)));
            net.addItem(wa, 0);
            return wa;
        };
        WalkingArea *atF1 = area(s.e1, s.f1, s.inF1);
        WalkingArea *atF2 = area(s.e2, s.f2, s.outF2);
        const Stopline *roadLines[] = {atF1->items().at(1)->stopline(), atF2->items().at(1)->stopline()};

        Edge *edge = net.joinNodes(s.n1, s.n2);
        QVERIFY(edge);
        const WalkingArea *areas[] = {atF1, atF2};
        const Node *junctions[] = {s.f1, s.f2};
        for (int a = 0; a < 2; ++a) {
            const QList<WalkingArea::Item *> &items = areas[a]->items();
            QCOMPARE(items.size(), 3);
            QCOMPARE(items.at(1)->stopline(), roadLines[a]);
            for (int i : {0, 2}) {
                Stopline *line = items.at(i)->stopline();
                QVERIFY(line);
                QCOMPARE(line->lane()->edge(), edge);
                QCOMPARE(line->isStopline() ? line->lane()->endNode() : line->lane()->startNode(),
                         junctions[a]);
                QVERIFY(line->walkingAreas().contains(const_cast<WalkingArea *>(areas[a])));
            }
            QVERIFY(items.at(0)->stopline() != items.at(2)->stopline());
        }
    }

    void walkingAreaAtOneJunction()
    {
        // Both stubs hang at J: the join is refused, and the walking area
        // there keeps the stub lines it joins.
        Network net;
        Node *j = RoadTest::addNode(&net, QPointF(0, 0));
        Node *n1 = RoadTest::addNode(&net, QPointF(50, 10), Node::DeadEnd);
        Node *n2 = RoadTest::addNode(&net, QPointF(50, -10), Node::DeadEnd);
        Edge *e1 = RoadTest::addEdge(&net, j, n1, 1);
        Edge *e2 = RoadTest::addEdge(&net, n2, j, 1);
        auto *wa = new WalkingArea(&net);
        wa->addStopline(e2->lane(0)->stopline());
        wa->addStopline(e1->lane(0)->startline());
        net.addItem(wa, 0);
        QVERIFY(!net.joinNodes(n1, n2));
        QCOMPARE(wa->items().size(), 2);
        QCOMPARE(wa->items().at(0)->stopline(), e2->lane(0)->stopline());
        QCOMPARE(wa->items().at(1)->stopline(), e1->lane(0)->startline());
    }

    // The granules of the far junctions list the new edge in place of the
    // stubs, and the edge links them back.
    void granulesListTheNewEdge()
    {
        Network net;
        Stubs s = buildStubs(&net, true, true);
        auto *g1 = new Granule(QList<Node *>{s.f1}, &net);
        net.addItem(g1, 0);
        auto *g2 = new Granule(QList<Node *>{s.f2}, &net);
        net.addItem(g2, 0);
        Edge *edge = net.joinNodes(s.n1, s.n2);
        QVERIFY(edge);
        for (Granule *granule : {g1, g2}) {
            const QList<Edge *> listed = granule->edges();
            const QList<Edge *> atFar = (granule == g1 ? s.f1 : s.f2)->edges();
            QCOMPARE(listed.size(), atFar.size());
            QCOMPARE(QSet<Edge *>(listed.cbegin(), listed.cend()),
                     QSet<Edge *>(atFar.cbegin(), atFar.cend()));
            QVERIFY(granule->edges().contains(edge));
            QVERIFY(edge->linkedObjects().contains(granule));
        }
    }

    void resultReadsBack()
    {
        Network net;
        Stubs s = buildStubs(&net, true, true);
        ControlTest::addDetector(&net, s.e2->lane(1), 20);
        QVERIFY(net.joinNodes(s.n1, s.n2));
        const QByteArray saved = DemandTest::saveNetwork(net);
        Network copy;
        QVERIFY2(DemandTest::loadNetwork(copy, saved), qPrintable(copy.errorString()));
        KAV_COMPARE_DOCUMENTS(DemandTest::saveNetwork(copy), saved);
    }
};

KAV_TEST(TestJoinNodes)
#include "tst_joinnodes.moc"
