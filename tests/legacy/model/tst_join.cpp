// Joining two dead ends into one edge between their far junctions.
#include "testregistry.h"

#include "routefixture.h"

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

    void routeNamesNewEdgeTwice()
    {
        Gap g;
        auto *route = new Route(&g.net);
        route->addEdge(g.in, true);
        route->addEdge(g.e1, true);
        route->addEdge(g.e2, true);
        route->addEdge(g.out, true);
        g.net.addItem(route);
        Edge *joined = g.net.joinNodes(g.d1, g.d2);
        QVERIFY(joined);
        QCOMPARE(RouteFixture::edgesOf(route), (QList<Edge *>{g.in, joined, joined, g.out}));
    }
};

KAV_TEST(TestLegacyJoinNodes)
#include "tst_join.moc"
