// Joining two dead ends into one edge between their far junctions.
#include "testregistry.h"

#include "documenttest.h"
#include "routefixture.h"

#include "legacy/control/compositedetector.h"
#include "legacy/road/walkingarea.h"

#include <QPointer>
#include <QtTest>

namespace {

// w -> x -> d1 (dead end) ... d2 (dead end) -> y -> z: two one-lane edges
// e1 (x to d1) and e2 (d2 to y) end at the dead ends, with a connection into
// e1 at x and one out of e2 at y.
struct Gap : RouteFixture
{
    Gap(int lanes1 = 1, int lanes2 = 1)
    {
        w = node(QPointF(-100, 0), Node::DeadEnd);
        x = node(QPointF(-50, 0));
        d1 = node(QPointF(-10, 0), Node::DeadEnd);
        d2 = node(QPointF(10, 0), Node::DeadEnd);
        y = node(QPointF(50, 0));
        z = node(QPointF(100, 0), Node::DeadEnd);
        in = edge(w, x);
        e1 = edge(x, d1, lanes1);
        e2 = edge(d2, y, lanes2);
        out = edge(y, z);
        e1->setObjectName(QStringLiteral("e1"));
        e2->setObjectName(QStringLiteral("e2"));
        intoE1 = connect(in->lane(0), e1->lane(0));
        outOfE2 = connect(e2->lane(0), out->lane(0));
    }

    Node *w, *x, *d1, *d2, *y, *z;
    Edge *in, *e1, *e2, *out;
    Connection *intoE1, *outOfE2;
};

int objectCount(Kavrel *net)
{
    return net->findChildren<NetObject *>().size();
}

} // namespace

class TestLegacyJoinNodes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { LegacyFixture::initPlane(); }

    void refusalsInOrder_data()
    {
        QTest::addColumn<int>("breakage");
        QTest::addColumn<QString>("message");
        // Each row breaks one rule more than the row below it, so that the
        // first rule in order is the one reported.
        QTest::newRow("junction, two edges, far dead end, lanes")
            << 4 << "both nodes in connection must be 'DeadEnd' type";
        QTest::newRow("two edges, far dead end, lanes")
            << 3 << "both nodes in connection must be included only in one edge";
        QTest::newRow("far dead end, lanes") << 2 << "both edges included in nodes must end with junction";
        QTest::newRow("lanes") << 1 << "Edges e1 and e2 must have same count of lanes";
    }

    void refusalsInOrder()
    {
        QFETCH(int, breakage);
        QFETCH(QString, message);
        Gap g(2, 3);
        if (breakage >= 2)
            g.x->setType(Node::DeadEnd);
        if (breakage >= 3)
            g.edge(g.d2, g.z);
        if (breakage >= 4)
            g.d1->setType(Node::Junction);
        const int before = objectCount(&g.net);
        QVERIFY(!g.net.joinNodes(g.d1, g.d2));
        QCOMPARE(g.net.errorString(), QStringLiteral("Unable to create connection: ") + message);
        QCOMPARE(objectCount(&g.net), before);
        QCOMPARE(g.e1->end(), g.d1);
        QCOMPARE(g.e2->start(), g.d2);
    }

    // Two arms of one junction would join into an edge from the junction
    // back to itself, folded over its own way: refused, whichever way the
    // arms run, and so is one dead end given twice.
    void armsOfOneJunctionRefused_data()
    {
        QTest::addColumn<bool>("firstOut");  // the first arm runs X -> D1
        QTest::addColumn<bool>("secondOut"); // the second arm runs X -> D2
        QTest::addColumn<bool>("sameNode");  // D1 given twice
        QTest::newRow("in and out") << true << false << false;
        QTest::newRow("out and in") << false << true << false;
        QTest::newRow("both out") << true << true << false;
        QTest::newRow("both in") << false << false << false;
        QTest::newRow("one dead end twice") << true << false << true;
    }

    void armsOfOneJunctionRefused()
    {
        QFETCH(bool, firstOut);
        QFETCH(bool, secondOut);
        QFETCH(bool, sameNode);
        RouteFixture f;
        Node *x = f.node(QPointF(0, 0));
        x->setObjectName(QStringLiteral("X"));
        Node *d1 = f.node(QPointF(0, 120), Node::DeadEnd);
        Node *d2 = f.node(QPointF(120, 0), Node::DeadEnd);
        Node *w = f.node(QPointF(-120, 0), Node::DeadEnd);
        f.edge(w, x);
        Edge *e1 = firstOut ? f.edge(x, d1) : f.edge(d1, x);
        Edge *e2 = secondOut ? f.edge(x, d2) : f.edge(d2, x);
        x->makeConnections();
        const int before = objectCount(&f.net);
        const QList<Edge *> edges = f.net.findChildren<Edge *>();

        QVERIFY(!f.net.joinNodes(d1, sameNode ? d1 : d2));
        QCOMPARE(f.net.errorString(),
                 QStringLiteral("Unable to create connection: both edges included in nodes end "
                                "with the same junction X"));
        QCOMPARE(objectCount(&f.net), before);
        QCOMPARE(f.net.findChildren<Edge *>(), edges);
        QCOMPARE(x->edgesCount(), 3);
        QCOMPARE(e1->start(), firstOut ? x : d1);
        QCOMPARE(e2->end(), secondOut ? d2 : x);
        for (Edge *edge : f.net.findChildren<Edge *>())
            QVERIFY(edge->start() != edge->end());
    }

    void nullNodesRefused()
    {
        Gap g;
        QVERIFY(!g.net.joinNodes(nullptr, g.d2));
        QCOMPARE(g.net.errorString(), QStringLiteral("Unable to create connection: both nodes in "
                                                     "connection must be 'DeadEnd' type"));
    }

    void oneLane()
    {
        Gap g;
        QPointer<Edge> e1 = g.e1;
        QPointer<Edge> e2 = g.e2;
        QPointer<Node> d1 = g.d1;
        QPointer<Node> d2 = g.d2;
        Edge *joined = g.net.joinNodes(g.d1, g.d2);
        QVERIFY2(joined, qPrintable(g.net.errorString()));
        QVERIFY(g.net.errorString().isEmpty());
        QCOMPARE(joined->start(), g.x);
        QCOMPARE(joined->end(), g.y);
        QVERIFY(g.net.findObject(joined->id()) == joined);
        QVERIFY(!e1 && !e2 && !d1 && !d2);
        QVERIFY(g.x->edges().contains(joined));
        QVERIFY(g.y->edges().contains(joined));
        // One forward lane: the connection at x now arrives at its start
        // line, the one at y leaves its stop line.
        QCOMPARE(joined->lanesCount(), 1);
        Lane *lane = joined->lane(0);
        QVERIFY(lane->forward());
        QCOMPARE(g.intoE1->endLane(), lane);
        QCOMPARE(g.outOfE2->startLane(), lane);
        QCOMPARE(g.intoE1->startLane(), g.in->lane(0));
        QCOMPARE(g.outOfE2->endLane(), g.out->lane(0));
        // The skeleton runs from x over the gap to y (the four points of
        // both edges).
        const GeoPolyline s = joined->skeleton();
        QCOMPARE(s.size(), 4);
        QVERIFY(QLineF(LegacyFixture::metres(s.constFirst()), QPointF(-50, 0)).length() < 0.05);
        QVERIFY(QLineF(LegacyFixture::metres(s.constLast()), QPointF(50, 0)).length() < 0.05);
        QVERIFY(qAbs(joined->length() - 100) < 0.1);
        // Routes across the new edge exist now.
        Route *route = g.net.findRoute(g.in, g.x, g.out);
        QVERIFY2(route, qPrintable(g.net.errorString()));
        QCOMPARE(RouteFixture::edgesOf(route), (QList<Edge *>{g.in, joined, g.out}));
    }

    void twoWayLanes()
    {
        // Two-way edges of one lane each way: both directions are kept.
        Gap g;
        g.e1->setBackwardLanes(1);
        g.e2->setBackwardLanes(1);
        Edge *joined = g.net.joinNodes(g.d1, g.d2);
        QVERIFY2(joined, qPrintable(g.net.errorString()));
        QCOMPARE(joined->lanesCount(), 2);
        QCOMPARE(joined->forwardLanes(), 1);
        QCOMPARE(joined->backwardLanes(), 1);
    }

    // A route through the gap drives the new edge once, in the direction
    // that leaves it where it left the old edges, and still joins up: the
    // document reads it back as a complete route.
    void routesDriveJoinedEdgeOnce_data()
    {
        QTest::addColumn<bool>("e1Forward"); // e1 runs x -> d1
        QTest::addColumn<bool>("e2Forward"); // e2 runs d2 -> y
        QTest::newRow("x->d1, d2->y") << true << true;
        QTest::newRow("d1->x, d2->y") << false << true;
        QTest::newRow("x->d1, y->d2") << true << false;
        QTest::newRow("d1->x, y->d2") << false << false;
    }

    void routesDriveJoinedEdgeOnce()
    {
        QFETCH(bool, e1Forward);
        QFETCH(bool, e2Forward);
        RouteFixture f;
        Node *w = f.node(QPointF(-100, 0), Node::DeadEnd);
        Node *x = f.node(QPointF(-50, 0));
        Node *d1 = f.node(QPointF(-10, 0), Node::DeadEnd);
        Node *d2 = f.node(QPointF(10, 0), Node::DeadEnd);
        Node *y = f.node(QPointF(50, 0));
        Node *z = f.node(QPointF(100, 0), Node::DeadEnd);
        Edge *in = f.edge(w, x, 1, 1);
        Edge *e1 = e1Forward ? f.edge(x, d1, 1, 1) : f.edge(d1, x, 1, 1);
        Edge *e2 = e2Forward ? f.edge(d2, y, 1, 1) : f.edge(y, d2, 1, 1);
        Edge *out = f.edge(y, z, 1, 1);
        x->makeConnections();
        y->makeConnections();
        // Eastward: w, x, d1 | d2, y, z; westward the other way round.
        auto *east = new Route(&f.net);
        east->addEdge(in, true);
        east->addEdge(e1, e1Forward);
        east->addEdge(e2, e2Forward);
        east->addEdge(out, true);
        f.net.addItem(east);
        auto *west = new Route(&f.net);
        west->addEdge(out, false);
        west->addEdge(e2, !e2Forward);
        west->addEdge(e1, !e1Forward);
        west->addEdge(in, false);
        f.net.addItem(west);
        // A route that ends in the gap goes on over the new edge.
        auto *into = new Route(&f.net);
        into->addEdge(in, true);
        into->addEdge(e1, e1Forward);
        f.net.addItem(into);

        Edge *joined = f.net.joinNodes(d1, d2);
        QVERIFY2(joined, qPrintable(f.net.errorString()));
        QCOMPARE(joined->start(), x);
        QCOMPARE(joined->end(), y);
        using Steps = QList<QPair<Edge *, bool>>;
        QCOMPARE(RouteFixture::steps(east), (Steps{{in, true}, {joined, true}, {out, true}}));
        QCOMPARE(RouteFixture::steps(west), (Steps{{out, false}, {joined, false}, {in, false}}));
        QCOMPARE(RouteFixture::steps(into), (Steps{{in, true}, {joined, true}}));

        const QByteArray saved = LegacyDocs::saveWhole(f.net);
        QVERIFY(!saved.isEmpty());
        QVERIFY2(!saved.contains("partial"), saved.constData());
        Kavrel again;
        QVERIFY2(LegacyDocs::loadText(again, saved), qPrintable(again.errorString()));
        QCOMPARE(LegacyDocs::saveWhole(again), saved);
    }

    // Two arms of the four-arm fixture are not joined into a loop at the
    // centre. With a junction inserted into the first arm they are; the
    // objects that referred to the old edges and lanes follow the new ones,
    // and the network is written and read back unchanged.
    void referrersFollowJoinedEdge_data()
    {
        QTest::addColumn<int>("d1");
        QTest::addColumn<int>("d2");
        QTest::newRow("north, east") << 2 << 3;
        QTest::newRow("east, north") << 3 << 2;
        QTest::newRow("north, south") << 2 << 4;
        QTest::newRow("south, west") << 4 << 5;
    }

    void referrersFollowJoinedEdge()
    {
        QFETCH(int, d1);
        QFETCH(int, d2);
        Kavrel net;
        QVERIFY(net.load(LegacyDocs::fixturePath(QStringLiteral("four-arms.kvl"))));
        auto *node1 = qobject_cast<Node *>(net.findObject(d1));
        auto *node2 = qobject_cast<Node *>(net.findObject(d2));
        // Two arms of the one junction give no edge from the junction back
        // to itself: the document stays as it was.
        const QByteArray before = LegacyDocs::saveWhole(net);
        QVERIFY(!net.joinNodes(node1, node2));
        QCOMPARE(net.errorString(), QStringLiteral("Unable to create connection: both edges "
                                                   "included in nodes end with the same junction "
                                                   "Centre"));
        QCOMPARE(LegacyDocs::saveWhole(net), before);
        // A junction in the middle of the first arm: the dead ends' edges
        // now end at two junctions.
        Edge *arm = node1->edge(0);
        Node *middle = net.insertNode(arm, arm->length() / 2);
        QVERIFY2(middle, qPrintable(net.errorString()));
        QMetaObject::invokeMethod(&net, "updateGeometry");
        QPointer<Edge> e1 = node1->edge(0);
        QPointer<Edge> e2 = node2->edge(0);
        auto *composite = qobject_cast<CompositeDetector *>(net.findObject(871));
        auto *route = qobject_cast<Route *>(net.findObject(901));
        const bool sectionOnOld = composite->edges().contains(e1) || composite->edges().contains(e2);

        Edge *joined = net.joinNodes(node1, node2);
        QVERIFY2(joined, qPrintable(net.errorString()));
        QVERIFY(!e1 && !e2);
        QCOMPARE(joined->start(), middle);
        QCOMPARE(joined->end(), qobject_cast<Node *>(net.findObject(1)));
        if (!net.findObject(871)) {
            // The section's group went with the old lanes' detectors.
            composite = nullptr;
        } else {
            QCOMPARE(composite->edges().contains(joined), sectionOnOld);
            for (Edge *edge : composite->edges())
                QVERIFY(net.findObject(edge->id()) == edge);
        }
        for (Edge *edge : RouteFixture::edgesOf(route))
            QVERIFY(net.findObject(edge->id()) == edge);
        for (WalkingArea *area : net.findChildren<WalkingArea *>()) {
            for (WalkingArea::Item *item : area->items()) {
                if (item->lane)
                    QVERIFY(net.findObject(item->lane->id()) == item->lane);
                if (item->stopline)
                    QVERIFY(net.findObject(item->stopline->id()) == item->stopline);
            }
        }
        QMetaObject::invokeMethod(&net, "updateGeometry");
        const QByteArray saved = LegacyDocs::saveWhole(net);
        QVERIFY(!saved.isEmpty());
        Kavrel again;
        QVERIFY2(LegacyDocs::loadText(again, saved), qPrintable(again.errorString() + "\n" + saved));
        QCOMPARE(LegacyDocs::saveWhole(again), saved);
    }

    // The walking-area items on the lanes and lines that the new edge takes
    // over name the new lane and its lines.
    void walkingAreaFollowsJoinedLanes()
    {
        Gap g;
        g.e1->setBackwardLanes(1);
        g.e2->setBackwardLanes(1);
        Lane *partner = g.e1->lane(0); // x -> d1, the partner of e2's inbound lane
        Lane *taken = g.e2->lane(0);   // d2 -> y
        auto *area = new WalkingArea(&g.net);
        area->addStopline(taken->stopline());
        area->addStopline(partner->startline());
        area->addStopline(partner->stopline()); // at d1: no counterpart
        g.net.addItem(area);
        Edge *joined = g.net.joinNodes(g.d1, g.d2);
        QVERIFY2(joined, qPrintable(g.net.errorString()));
        Lane *lane = nullptr;
        for (Lane *candidate : joined->lanes()) {
            if (candidate->forward())
                lane = candidate;
        }
        QVERIFY(lane);
        QCOMPARE(area->stoplines(), (QList<Stopline *>{lane->stopline(), lane->startline()}));
        QVERIFY(lane->stopline()->walkingAreas().contains(area));
        QVERIFY(lane->startline()->walkingAreas().contains(area));
    }
};

KAV_TEST(TestLegacyJoinNodes)
#include "tst_join.moc"
