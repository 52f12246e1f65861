// Turn flows of a traffic state: the zones' input flows spread over the
// edges through the turns at the edge ends.
#include "testregistry.h"

#include "demandfixtures.h"

using namespace Kavrela;
using namespace DemandTest;

Q_DECLARE_METATYPE(QList<int>)

namespace {

Taz *addZone(Network *net, Edge *edge, bool source = true)
{
    auto *zone = new Taz(net);
    net->addItem(zone, 0);
    zone->addEdge(edge, 10, source);
    return zone;
}

TrafficState *addState(Network *net)
{
    auto *state = new TrafficState(net);
    net->addItem(state, 0);
    return state;
}

} // namespace

class TestTurnFlows : public QObject
{
    Q_OBJECT
private slots:
    void noState()
    {
        Network net;
        buildChain(&net, 2);
        QVERIFY(net.makeFlow(nullptr).isEmpty());
        QVERIFY(net.makeFlow(addState(&net)).isEmpty());
    }

    void straightOn()
    {
        // A turns into B only, B has no turns: all of it goes on.
        Network net;
        Chain chain = buildChain(&net, 2);
        TrafficState *state = addState(&net);
        state->setInputFlow(addZone(&net, chain.edges.at(0)), 1000);
        const QHash<Edge *, int> flows = net.makeFlow(state);
        QCOMPARE(flows.size(), 2);
        QCOMPARE(flows.value(chain.edges.at(0)), 1000);
        QCOMPARE(flows.value(chain.edges.at(1)), 1000);
    }

    void split_data()
    {
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("toB");
        QTest::addColumn<int>("toC");
        QTest::addColumn<QList<int>>("flows"); // A, B, C; -1 for no entry
        QTest::newRow("70/30 of 10") << 10 << 70 << 30 << QList<int>{10, 7, 3};
        QTest::newRow("70/30 of 1 fades at once") << 1 << 70 << 30 << QList<int>{1, -1, -1};
        QTest::newRow("truncated toward zero") << 999 << 33 << 67 << QList<int>{999, 329, 669};
        QTest::newRow("a turn at 0 %") << 500 << 0 << 100 << QList<int>{500, -1, 500};
        QTest::newRow("negative input") << -10 << 70 << 30 << QList<int>{-10, -7, -3};
        // Percentages of one approach that add up to more than 100 share
        // its flow in their proportions.
        QTest::newRow("140 % in all") << 1000 << 80 << 60 << QList<int>{1000, 571, 428};
        QTest::newRow("200 % in all") << 10 << 100 << 100 << QList<int>{10, 5, 5};
        QTest::newRow("101 % in all") << 1010 << 100 << 1 << QList<int>{1010, 1000, 10};
    }

    void split()
    {
        QFETCH(int, input);
        QFETCH(int, toB);
        QFETCH(int, toC);
        QFETCH(QList<int>, flows);
        Network net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *junction = addNode(&net, QPointF(100, 0));
        Edge *edgeA = addEdge(&net, a, junction);
        Edge *edgeB = addEdge(&net, junction, addNode(&net, QPointF(200, 0)));
        Edge *edgeC = addEdge(&net, junction, addNode(&net, QPointF(100, -100)));
        addConnection(&net, edgeA->lane(0), edgeB->lane(0));
        addConnection(&net, edgeA->lane(0), edgeC->lane(0));
        TrafficState *state = addState(&net);
        state->setTurnPercentage(edgeA, edgeB, toB);
        state->setTurnPercentage(edgeA, edgeC, toC);
        state->setInputFlow(addZone(&net, edgeA), input);
        const QHash<Edge *, int> result = net.makeFlow(state);
        const QList<Edge *> edges{edgeA, edgeB, edgeC};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(result.value(edges.at(i), -1), flows.at(i));
    }

    void defaultSplitOverTheTurnClasses()
    {
        // y north. The flow comes from the west into a cross: left (north)
        // 10 %, straight (east) 70 %, right (south) 20 % of the 1/9/70/20
        // split; at the next junction east only left and right remain:
        // 9 + 70/2 + the rest 1, and 20 + 70/2.
        Network net;
        Node *centre = addNode(&net, QPointF(100, 0));
        Node *east = addNode(&net, QPointF(200, 0));
        Edge *in = addEdge(&net, addNode(&net, QPointF(0, 0)), centre);
        Edge *north = addEdge(&net, centre, addNode(&net, QPointF(100, 100)));
        Edge *straight = addEdge(&net, centre, east);
        Edge *south = addEdge(&net, centre, addNode(&net, QPointF(100, -100)));
        Edge *eastNorth = addEdge(&net, east, addNode(&net, QPointF(200, 100)));
        Edge *eastSouth = addEdge(&net, east, addNode(&net, QPointF(200, -100)));
        for (Edge *out : {north, straight, south})
            addConnection(&net, in->lane(0), out->lane(0));
        for (Edge *out : {eastNorth, eastSouth})
            addConnection(&net, straight->lane(0), out->lane(0));
        TrafficState *state = addState(&net);
        state->setInputFlow(addZone(&net, in), 1000);
        const QHash<Edge *, int> flows = net.makeFlow(state);
        QCOMPARE(flows.value(in), 1000);
        QCOMPARE(flows.value(north), 100);
        QCOMPARE(flows.value(straight), 700);
        QCOMPARE(flows.value(south), 200);
        QCOMPARE(flows.value(eastNorth), 315);
        QCOMPARE(flows.value(eastSouth), 385);
        QCOMPARE(flows.size(), 6);
        // The state's own percentage replaces the share of that turn only.
        state->setTurnPercentage(in, straight, 0);
        const QHash<Edge *, int> changed = net.makeFlow(state);
        QVERIFY(!changed.contains(straight));
        QVERIFY(!changed.contains(eastNorth));
        QCOMPARE(changed.value(north), 100);
        QCOMPARE(changed.value(south), 200);
    }

    void contributionsAccumulate()
    {
        // A splits 50/50 into B and C, both lead into D: D carries both.
        Network net;
        Node *n0 = addNode(&net, QPointF(0, 0));
        Node *n1 = addNode(&net, QPointF(100, 0));
        Node *n2 = addNode(&net, QPointF(200, 0));
        Node *n3 = addNode(&net, QPointF(300, 0));
        Edge *a = addEdge(&net, n0, n1);
        Edge *b = addEdge(&net, n1, n2);
        Edge *c = addEdge(&net, n1, n2);
        Edge *d = addEdge(&net, n2, n3);
        for (Edge *middle : {b, c}) {
            addConnection(&net, a->lane(0), middle->lane(0));
            addConnection(&net, middle->lane(0), d->lane(0));
        }
        TrafficState *state = addState(&net);
        state->setTurnPercentage(a, b, 50);
        state->setTurnPercentage(a, c, 50);
        state->setTurnPercentage(b, d, 100);
        state->setTurnPercentage(c, d, 90);
        Taz *zone = addZone(&net, a);
        state->setInputFlow(zone, 1001);
        // A sink link adds nothing.
        Taz *sink = addZone(&net, d, false);
        state->setInputFlow(sink, 5000);
        const QHash<Edge *, int> flows = net.makeFlow(state);
        QCOMPARE(flows.value(a), 1001);
        QCOMPARE(flows.value(b), 500);
        QCOMPARE(flows.value(c), 500);
        QCOMPARE(flows.value(d), 500 + 450);
        QCOMPARE(flows.size(), 4);
    }

    void flowPartsOfTheZoneLinks()
    {
        Network net;
        Chain chain = buildChain(&net, 3);
        Taz *zone = addZone(&net, chain.edges.at(0));
        zone->addEdge(chain.edges.at(2), 10, true);
        zone->addEdge(chain.edges.at(1), 90, false);
        TrafficState *state = addState(&net);
        state->setInputFlow(zone, 999);
        const QHash<Edge *, int> flows = net.makeFlow(state);
        // 499 on each source; the first one's passes on over the second
        // edge into the third.
        QCOMPARE(flows.value(chain.edges.at(0)), 499);
        QCOMPARE(flows.value(chain.edges.at(1)), 499);
        QCOMPARE(flows.value(chain.edges.at(2)), 499 + 499);
    }

    void cycleAtFullShareEnds_data()
    {
        QTest::addColumn<int>("feeders");
        QTest::addColumn<int>("others"); // edges elsewhere in the network
        QTest::newRow("ring alone") << 0 << 0;
        QTest::newRow("ring with a feeder edge") << 1 << 0;
        QTest::newRow("ring with three feeder edges") << 3 << 0;
        QTest::newRow("round the ring more than once") << 0 << 6;
        QTest::newRow("feeders and more rounds") << 2 << 9;
    }

    void cycleAtFullShareEnds()
    {
        // A one-way ring of four edges, each turning only into the next: the
        // default split gives every turn 100 %. The flow enters the ring
        // through a road of feeder edges.
        QFETCH(int, feeders);
        QFETCH(int, others);
        Network net;
        for (int i = 0; i < others; ++i)
            addEdge(&net, addNode(&net, QPointF(500, 100.0 * i)),
                    addNode(&net, QPointF(600, 100.0 * i)));
        QList<Node *> corners;
        for (const QPointF &p :
             {QPointF(0, 0), QPointF(100, 0), QPointF(100, 100), QPointF(0, 100)})
            corners.append(addNode(&net, p));
        QList<Edge *> ring;
        for (int i = 0; i < 4; ++i)
            ring.append(addEdge(&net, corners.at(i), corners.at((i + 1) % 4)));
        for (int i = 0; i < 4; ++i)
            addConnection(&net, ring.at(i)->lane(0), ring.at((i + 1) % 4)->lane(0));
        Edge *entry = ring.at(0);
        Node *from = corners.at(0);
        QList<Edge *> road;
        for (int i = 0; i < feeders; ++i) {
            Node *start = addNode(&net, QPointF(-100.0 * (i + 1), -50.0 * (i + 1)));
            Edge *edge = addEdge(&net, start, from);
            addConnection(&net, edge->lane(0), entry->lane(0));
            road.prepend(edge);
            from = start;
            entry = edge;
        }
        TrafficState *state = addState(&net);
        state->setInputFlow(addZone(&net, entry), 1000);
        const QHash<Edge *, int> flows = net.makeFlow(state);
        // Every contribution ends after as many edges as the network has:
        // the feeders once, the ring edges as often as the rest allows.
        const int edgeCount = 4 + feeders + others;
        for (Edge *edge : road)
            QCOMPARE(flows.value(edge), 1000);
        int total = 0;
        for (Edge *edge : ring) {
            QVERIFY(flows.value(edge) >= 1000);
            total += flows.value(edge);
        }
        QCOMPARE(total, 1000 * (edgeCount - feeders));
        QCOMPARE(flows.value(ring.at(0)), 1000 * ((edgeCount - feeders + 3) / 4));
    }
};

KAV_TEST(TestTurnFlows)
#include "tst_turnflows.moc"
