// Construction of the legacy SUMO model: junctions, runs of lanes, pieces cut
// at splits, line lanes, bus stops, crossings and walking areas.
#include "messagelog.h"
#include "sumofixture.h"
#include "legacy/sumo/sumonet.h"
#include "testregistry.h"

#include "legacy/control/compositedetector.h"
#include "legacy/road/connection.h"
#include "legacy/model/customobject.h"
#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/control/route.h"

#include <QtTest>

namespace {

QStringList junctionIds(const SUMONetPrivate &m)
{
    QStringList ids;
    for (const SUMOJunction *j : m.junctions)
        ids << j->id() + QLatin1Char(':') + j->type();
    return ids;
}

QStringList laneCounts(const SUMONetPrivate &m)
{
    QStringList counts;
    for (const SUMOEdge *edge : m.edges)
        counts << QStringLiteral("%1:%2").arg(edge->id()).arg(edge->lanes().size());
    return counts;
}

// West (2) and east (3) dead ends 200 m apart with one edge of the given
// numbers of lanes.
Edge *road(SumoFixture &f, int forward, int backward, Node::Type ends = Node::DeadEnd)
{
    f.west = f.node(2, QPointF(-100, 0), ends);
    f.east = f.node(3, QPointF(100, 0), ends);
    f.westEdge = f.edge(f.west, f.east, forward, backward);
    return f.westEdge;
}

} // namespace

class TestLegacySumoBuild : public QObject
{
    Q_OBJECT

private slots:
    void emptyNetwork()
    {
        Kavrel net;
        SUMONetPrivate m(&net);
        QVERIFY(m.junctions.isEmpty());
        QVERIFY(m.edges.isEmpty());
        QVERIFY(m.internalEdges.isEmpty());
        QVERIFY(m.detectors.isEmpty());
        QVERIFY(m.busStops.isEmpty());
        QCOMPARE(m.traciPort, -1);
        QCOMPARE(m.experimentTime, 3600);
        QCOMPARE(m.splitJunctionCount, 0);
        QVERIFY(!m.saveMesDataToRoute);
        QVERIFY(m.viewport.isNull());
        QVERIFY(m.bound.isNull());
        QCOMPARE(m.errorString, QString());
        QSharedPointer<SUMONet> exporter = net.toSUMO();
        QVERIFY(exporter);
        QCOMPARE(exporter->junctionCount(), 0);
    }

    void nodes_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("junction") << int(Node::Junction);
        QTest::newRow("controlled") << int(Node::Controlled);
        QTest::newRow("dead end") << int(Node::DeadEnd);
    }

    // A node without edges makes no junction; one with one edge is a dead end
    // whatever its type.
    void nodes()
    {
        QFETCH(int, type);
        SumoFixture f;
        f.node(5, QPointF(0, 50), Node::Type(type));
        Node *a = f.node(6, QPointF(0, 0), Node::Type(type));
        Node *b = f.node(7, QPointF(50, 0), Node::DeadEnd);
        f.edge(a, b);
        SUMONetPrivate m(&f.net);
        QCOMPARE(junctionIds(m), (QStringList{"6:dead_end", "7:dead_end"}));
        QCOMPARE(m.junctions.at(0)->pos(), a->pos());
        QVERIFY(m.junctions.at(0)->shape().isEmpty());
    }

    void alternatingLanesMakeThreeRuns()
    {
        SumoFixture f;
        Edge *e = road(f, 3, 0);
        e->lane(1)->setFroward(false);
        SUMONetPrivate m(&f.net);
        QCOMPARE(edgeIds(m.edges), (QStringList{"2-3", "3-2", "2-3"}));
        QCOMPARE(laneCounts(m), (QStringList{"2-3:1", "3-2:1", "2-3:1"}));
        QCOMPARE(m.edges.at(2)->lanes().at(0)->lane(), e->lane(2));
    }

    void laneWithoutSplits()
    {
        SumoFixture f;
        Edge *e = road(f, 2, 0);
        Lane *lane = e->lane(1);
        // The lane's geometry, which a lane gets only while it has splits
        // (one that never had it is left out, see partsSumoRefuses).
        QVERIFY(lane->skeleton().length() > 100);
        while (lane->splitCount() > 0)
            delete lane->split(0);
        QCOMPARE(lane->splitCount(), 0);
        SUMONetPrivate m(&f.net);
        QCOMPARE(laneCounts(m), (QStringList{"2-3:2"}));
        const QSharedPointer<SUMOLane> sumoLane = m.edges.at(0)->lanes().at(1);
        QCOMPARE(sumoLane->lane(), lane);
        QCOMPARE(sumoLane->maxSpeed(), 60.0);
        QCOMPARE(sumoLane->allowed(), 9046307);
    }

    void cuts_data()
    {
        QTest::addColumn<QList<double>>("lane0");
        QTest::addColumn<QList<double>>("lane1");
        QTest::addColumn<QStringList>("edges");
        QTest::addColumn<QStringList>("junctions");
        // Split distances count from the lanes' ends (x = 100 - distance).
        QTest::newRow("splits at 0 only") << QList<double>{} << QList<double>{}
                                          << QStringList{"2-3:2"}
                                          << QStringList{"2:dead_end", "3:dead_end"};
        QTest::newRow("4 m apart merge") << QList<double>{80} << QList<double>{84}
                                         << QStringList{"2s0:2", "s03:2"}
                                         << QStringList{"2:dead_end", "3:dead_end", "s0:unregulated"};
        QTest::newRow("6 m apart do not") << QList<double>{80} << QList<double>{86}
                                          << QStringList{"2s0:2", "s0s1:2", "s13:2"}
                                          << QStringList{"2:dead_end", "3:dead_end", "s0:unregulated",
                                                         "s1:unregulated"};
        QTest::newRow("4 + 4 m: the first stays")
            << QList<double>{80, 88} << QList<double>{84}
            << QStringList{"2s0:2", "s0s1:2", "s13:2"}
            << QStringList{"2:dead_end", "3:dead_end", "s0:unregulated", "s1:unregulated"};
    }

    void cuts()
    {
        QFETCH(QList<double>, lane0);
        QFETCH(QList<double>, lane1);
        QFETCH(QStringList, edges);
        QFETCH(QStringList, junctions);
        SumoFixture f;
        Edge *e = road(f, 2, 0);
        for (double d : lane0)
            f.split(e->lane(0), d);
        for (double d : lane1)
            f.split(e->lane(1), d);
        SUMONetPrivate m(&f.net);
        QCOMPARE(laneCounts(m), edges);
        QCOMPARE(junctionIds(m), junctions);
        if (m.junctions.size() > 2) {
            // At the cut nearest the start (the split farthest from the end).
            double farthest = 0;
            for (double d : lane0 + lane1)
                farthest = std::max(farthest, d);
            const double expected = 100 - farthest;
            QCOMPARE(qRound(SumoFixture::metres(m.junctions.at(2)->pos()).x()), qRound(expected));
            // Pieces keep no dead-end flag; their lanes are cut 3 m short of
            // a split junction.
            QVERIFY(!m.edges.at(0)->isDeadEnd());
            const GeoPolyline first = m.edges.at(0)->lanes().at(0)->shape();
            QCOMPARE(qRound(SumoFixture::metres(first.constLast()).x()), qRound(expected - 3));
        }
    }

    void closedSplits_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QStringList>("edges");
        QTest::newRow("uncut run") << false << QStringList{"2-3:1"};
        QTest::newRow("cut run") << true << QStringList{"2s0:2", "s03:1"};
    }

    // Lane 1's end section (its first split) allows nothing; on the cut run
    // its section before the cut allows the default classes.
    void closedSplits()
    {
        QFETCH(bool, cut);
        QFETCH(QStringList, edges);
        SumoFixture f;
        Edge *e = road(f, 2, 0, Node::Junction);
        f.node(4, QPointF(-100, 50), Node::DeadEnd);
        f.edge(f.node(8, QPointF(100, 50), Node::DeadEnd), f.east);
        f.edge(f.west, f.node(9, QPointF(-100, -50), Node::DeadEnd));
        e->lane(1)->split(0)->setAllowed(Split::VehicleClasses());
        if (cut)
            f.split(e->lane(1), 100);
        SUMONetPrivate m(&f.net);
        QStringList ours;
        const QList<SUMOEdge *> made = m.edgeMap.values(e);
        for (auto it = made.crbegin(); it != made.crend(); ++it)
            ours << QStringLiteral("%1:%2").arg((*it)->id()).arg((*it)->lanes().size());
        QCOMPARE(ours, edges);
        // The closed lane's lines have no SUMO lane; lane 0 keeps its own.
        QVERIFY(!m.lineLanes.contains(e->lane(1)->stopline()));
        QVERIFY(m.lineLanes.contains(e->lane(0)->stopline()));
        QCOMPARE(m.lineLanes.contains(e->lane(1)->startline()), cut);
        QVERIFY(m.lineLanes.contains(e->lane(0)->startline()));
    }

    void pieceLaneCounts()
    {
        SumoFixture f;
        Edge *e = road(f, 2, 0);
        // Lane 1 opens 50 m before the end: before that it is closed.
        f.split(e->lane(1), 50, 0);
        f.split(e->lane(0), 120, Split::defaultClasses, 40);
        SUMONetPrivate m(&f.net);
        QCOMPARE(laneCounts(m), (QStringList{"2s0:1", "s0s1:1", "s13:2"}));
        QCOMPARE(m.edges.at(0)->lanes().at(0)->maxSpeed(), 40.0);
        QCOMPARE(m.edges.at(1)->lanes().at(0)->maxSpeed(), 60.0);
    }

    // SUMO takes no edge without lanes and no lane without shape: a part of
    // an edge where no lane is open, or a lane part that its cuts leave
    // without shape, is left out with a warning naming the edge.
    void partsSumoRefuses_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QStringList>("edges");
        QTest::addColumn<QString>("warning");
        const QString part = QStringLiteral("SUMONet: edge %1: its part from %2 to %3 has no lane "
                                            "that is open to any class and has a shape: left out");
        QTest::newRow("one lane closed before a section")
            << 0 << QStringList{"s03:1"} << part.arg(-1).arg(2).arg(QStringLiteral("s0"));
        QTest::newRow("first section of the lane not at its start")
            << 1 << QStringList{"2s0:1"} << part.arg(-1).arg(QStringLiteral("s0")).arg(3);
        QTest::newRow("only lane closed")
            << 2 << QStringList{}
            << QStringLiteral("SUMONet: edge -1 has no lane that is open to any class and has a "
                              "shape: left out");
        QTest::newRow("thirty lanes, each cut by a section")
            << 3 << QStringList{} << QStringLiteral("SUMONet: edge -1: lane ");
        QTest::newRow("lane without splits and so without geometry")
            << 4 << QStringList{"2-3:1"}
            << QStringLiteral("SUMONet: edge -1: lane -6 has no shape from 2 to 3: left out");
    }
    void partsSumoRefuses()
    {
        QFETCH(int, which);
        QFETCH(QStringList, edges);
        QFETCH(QString, warning);
        SumoFixture f;
        if (which == 3) {
            Node *west = f.node(2, QPointF(-100, 0), Node::DeadEnd);
            Node *east = f.node(3, QPointF(100, 30), Node::DeadEnd);
            for (Lane *lane : f.edge(west, east, 30, 0)->lanes())
                f.split(lane, 80, Split::defaultClasses, 30);
        } else if (which == 4) {
            Lane *lane = road(f, 2, 0)->lane(1);
            while (lane->splitCount() > 0)
                delete lane->split(0);
        } else {
            Lane *lane = road(f, 1, 0)->lane(0);
            if (which == 0)
                f.split(lane, 80, 0);
            else if (which == 1)
                lane->split(0)->setDistance(50);
            else
                lane->setAllowed(Split::VehicleClasses());
        }
        MessageLog log;
        SUMONetPrivate m(&f.net);
        const QStringList warnings = log.texts(QtWarningMsg);
        QVERIFY2(!warnings.isEmpty() && warnings.constFirst().startsWith(warning),
                 qPrintable(warnings.join(QLatin1Char('\n'))));
        if (which != 3)
            QCOMPARE(laneCounts(m), edges);
        // Whatever is written has lanes, and every lane a shape.
        QVERIFY(which != 3 || m.edges.size() > 1);
        for (const SUMOEdge *edge : m.edges) {
            QVERIFY2(!edge->lanes().isEmpty(), qPrintable(edge->id()));
            for (const QSharedPointer<SUMOLane> &lane : edge->lanes())
                QVERIFY2(!lane->shape().isEmpty(), qPrintable(lane->id()));
        }
    }

    void lastPieceAtDeadEnd_data()
    {
        QTest::addColumn<int>("endType");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("stopEntered");
        QTest::newRow("cut, dead end") << int(Node::DeadEnd) << true << false;
        QTest::newRow("cut, junction") << int(Node::Junction) << true << true;
        QTest::newRow("uncut, junction") << int(Node::Junction) << false << true;
    }

    void lastPieceAtDeadEnd()
    {
        QFETCH(int, endType);
        QFETCH(bool, cut);
        QFETCH(bool, stopEntered);
        SumoFixture f;
        f.west = f.node(2, QPointF(-100, 0), Node::DeadEnd);
        // A junction node with one edge still makes a dead-end junction.
        f.east = f.node(3, QPointF(100, 0), Node::Type(endType));
        Edge *e = f.edge(f.west, f.east);
        if (endType != Node::DeadEnd)
            f.edge(f.east, f.node(4, QPointF(100, 100), Node::DeadEnd));
        if (cut)
            f.split(e->lane(0), 50);
        SUMONetPrivate m(&f.net);
        QCOMPARE(m.lineLanes.contains(e->lane(0)->stopline()), stopEntered);
        if (stopEntered)
            QCOMPARE(m.lineLanes.value(e->lane(0)->stopline())->edge(), m.edgeMap.values(e).first());
    }

    void stopsOnPieces()
    {
        SumoFixture f;
        Edge *e = road(f, 1, 0);
        f.split(e->lane(0), 100);
        // Distances of stops count from the lane's start: pieces -100..0 and 0..100.
        f.stop(e->lane(0), 50, 10, QStringLiteral("first"));
        f.stop(e->lane(0), 150, 10, QStringLiteral("second"));
        f.stop(e->lane(0), 100, 4, QStringLiteral("in the gap"));
        SUMONetPrivate m(&f.net);
        QCOMPARE(m.busStops.size(), 2);
        QCOMPARE(m.busStops.at(0)->id(), QStringLiteral("first"));
        QCOMPARE(m.busStops.at(0)->lane()->edge()->id(), QStringLiteral("2s0"));
        QCOMPARE(m.busStops.at(1)->id(), QStringLiteral("second"));
        QCOMPARE(m.busStops.at(1)->lane()->edge()->id(), QStringLiteral("s03"));
        QCOMPARE(m.busStops.at(1)->lane()->busStops(), QList<SUMOBusStop *>{m.busStops.at(1)});
        // The second piece's lane starts 3 m after the cut.
        QCOMPARE(qRound(m.busStops.at(1)->lanePos()), 47);
    }

    void stopPositions_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::newRow("10 at 50") << 50.0 << 10.0 << 45.0 << 55.0;
        // A stop reaching beyond the lane's start lies on the lane with its
        // length (SUMO counts a negative position from the lane's end).
        QTest::newRow("20 at 5") << 5.0 << 20.0 << 0.0 << 20.0;
    }

    void stopPositions()
    {
        QFETCH(double, distance);
        QFETCH(double, length);
        QFETCH(double, start);
        QFETCH(double, end);
        SumoFixture f;
        Edge *e = road(f, 1, 0);
        PtStop *stop = f.stop(e->lane(0), distance, length);
        SUMONetPrivate m(&f.net);
        QCOMPARE(m.busStops.size(), 1);
        const SUMOBusStop *s = m.busStops.constFirst();
        QCOMPARE(s->id(), QString::number(stop->id()));
        QCOMPARE(qRound(s->startPos() * 100), qRound(start * 100));
        QCOMPARE(qRound(s->endPos() * 100), qRound(end * 100));
    }

    // Crossings take stop or start lines by the lanes' directions; numbers,
    // walking-area ids and entry areas run on across junctions.
    void crossingsAcrossJunctions()
    {
        SumoFixture f;
        Node *a = f.node(1, QPointF(0, 0), Node::Junction);
        Node *b = f.node(2, QPointF(100, 0), Node::Junction);
        Node *w = f.node(3, QPointF(-60, 0), Node::DeadEnd);
        Node *e = f.node(4, QPointF(160, 0), Node::DeadEnd);
        Node *n = f.node(5, QPointF(0, 60), Node::DeadEnd);
        Edge *west = f.edge(w, a, 1, 1);
        Edge *middle = f.edge(a, b, 1, 1);
        Edge *east = f.edge(b, e, 1, 1);
        f.edge(n, a, 1, 1);
        for (Node *node : {a, b})
            node->makeConnections();
        // Lane 1 of `west` ends at a (stop line), lane 0 of `middle` starts
        // there (start line).
        CrossWalk *cw1 = f.crosswalk(west->lane(0), west->lane(1), 2, a);
        CrossWalk *cw2 = f.crosswalk(middle->lane(0), middle->lane(1), 2, a);
        CrossWalk *cw3 = f.crosswalk(east->lane(0), east->lane(1), 2, b);
        WalkingArea *byLine = f.walkingArea();
        byLine->addStopline(middle->lane(1)->stopline());
        byLine->addCrossWalk(cw2, middle->lane(0), true);
        SUMONetPrivate m(&f.net);
        QCOMPARE(m.crossings.value(cw1)->id(), QStringLiteral(":1_c0"));
        QCOMPARE(m.crossings.value(cw1)->crossingEdges(), QStringLiteral("3-1 1-3"));
        QCOMPARE(m.crossings.value(cw2)->id(), QStringLiteral(":1_c1"));
        QCOMPARE(m.crossings.value(cw2)->crossingEdges(), QStringLiteral("1-2 2-1"));
        QCOMPARE(m.crossings.value(cw3)->id(), QStringLiteral(":2_c2"));
        QCOMPARE(m.crossings.value(cw3)->crossingEdges(), QStringLiteral("2-4 4-2"));
        // The walking area takes its number first, from its stop line's node
        // (the stop line of middle's lane 1 lies at a); the entry areas follow
        // in crosswalk order.
        QCOMPARE(m.walkingAreas.value(byLine)->id(), QStringLiteral(":1_w0"));
        QStringList areas;
        for (const SUMOEdge *edge : m.internalEdges) {
            if (edge->isWalkingArea())
                areas << edge->id() + QLatin1Char('=') + QString::number(edge->firstLane()->width())
                             + QLatin1Char('/') + QString::number(edge->firstLane()->maxSpeed());
        }
        // The entry areas come first; then every crossing that no walking
        // area receives gets one more that receives it at its far end, also
        // a crossing that an entry area enters.
        QCOMPARE(areas, (QStringList{":1_w0=6/1.6", ":1_w1=6/1.6", ":2_w2=6/1.6", ":1_w3=6/1.6",
                                     ":1_w4=6/1.6", ":2_w5=6/1.6"}));
        // One link into each crossing, from its feeding or entry area.
        QList<SUMOConnection *> entries;
        const SUMOJunction *ja = m.findJunction(QStringLiteral("1"));
        for (int i = 0; i < ja->connectionsCount(); ++i) {
            if (ja->connection(i)->to()->edge()->isCrossing())
                entries << ja->connection(i);
        }
        QStringList entryTexts;
        for (const SUMOConnection *c : entries) {
            entryTexts << QStringLiteral("%1>%2 %3 '%4'")
                              .arg(c->from()->id(), c->to()->id())
                              .arg(c->netConnectionId())
                              .arg(c->tl());
        }
        entryTexts.sort();
        QCOMPARE(entryTexts, (QStringList{QStringLiteral(":1_w0_0>:1_c1_0 %1 ''").arg(cw2->id()),
                                          QStringLiteral(":1_w1_0>:1_c0_0 %1 ''").arg(cw1->id())}));
        // The entry area lies on the crosswalk's skeleton.
        QCOMPARE(m.internalEdges.at(4)->firstLane()->shape().points(), cw1->skeleton().points());
        // The stop line feeds the walking area; every crossing leads into an
        // area.
        QStringList intoArea;
        for (const SUMOConnection *c : m.internalConnections) {
            if (c->to()->edge()->isWalkingArea())
                intoArea << c->from()->id() + QLatin1Char('>') + c->to()->id();
        }
        QCOMPARE(intoArea, (QStringList{QStringLiteral("2-1_0>:1_w0_0"), QStringLiteral(":1_c0_0>:1_w3_0"),
                                        QStringLiteral(":1_c1_0>:1_w4_0"), QStringLiteral(":2_c2_0>:2_w5_0")}));
        QCOMPARE(m.internalEdges.at(7)->firstLane()->shape().points(), cw2->skeleton().points());
    }

    // Pedestrians reach a crossing from the sidewalks at its ends: a
    // walking area joins the sidewalk that its crosswalk end names (once,
    // also when the area lists that sidewalk's stop or start line too); a
    // crossing without walking areas enters from an area on its first
    // lane's sidewalk and leads into another on its second lane's.
    void crosswalkEndsJoinTheirSidewalks_data()
    {
        QTest::addColumn<bool>("areas");
        QTest::addColumn<QStringList>("links");
        QTest::newRow("no walking areas")
            << false
            << QStringList{"4-1_0>:1_w1_0", "5-1_0>:1_w0_0", ":1_c0_0>:1_w2_0", ":1_c1_0>:1_w3_0",
                           ":1_w0_0>:1_c0_0", ":1_w1_0>:1_c1_0", ":1_w2_0>1-5_0", ":1_w3_0>1-4_0"};
        QTest::newRow("walking areas at the north crossing's ends")
            << true
            << QStringList{"4-1_0>:1_w2_0", "5-1_0>:1_w0_0", ":1_c0_0>:1_w1_0", ":1_c1_0>:1_w3_0",
                           ":1_w0_0>:1_c0_0", ":1_w1_0>1-5_0", ":1_w2_0>:1_c1_0", ":1_w3_0>1-4_0"};
    }

    void crosswalkEndsJoinTheirSidewalks()
    {
        QFETCH(bool, areas);
        QFETCH(QStringList, links);
        SumoFixture f;
        f.buildSidewalkCross();
        if (areas) {
            WalkingArea *in = f.walkingArea();
            in->addCrossWalk(f.cwNorth, f.northEdge->lane(0), true);
            in->addStopline(f.northEdge->lane(0)->stopline());
            WalkingArea *out = f.walkingArea();
            out->addStopline(f.northEdge->lane(3)->startline());
            out->addCrossWalk(f.cwNorth, f.northEdge->lane(3), false);
        }
        SUMONetPrivate m(&f.net);
        QCOMPARE(m.crossings.value(f.cwNorth)->id(), QStringLiteral(":1_c0"));
        QCOMPARE(m.crossings.value(f.cwSouth)->id(), QStringLiteral(":1_c1"));
        QStringList pedestrianLinks;
        for (const SUMOConnection *c : m.internalConnections) {
            if (c->from()->edge()->isWalkingArea() || c->to()->edge()->isWalkingArea())
                pedestrianLinks << c->from()->id() + QLatin1Char('>') + c->to()->id();
        }
        pedestrianLinks.sort();
        QCOMPARE(pedestrianLinks, links);
    }

    void walkingAreaIds_data()
    {
        QTest::addColumn<bool>("lineFirst");
        QTest::addColumn<QString>("id");
        QTest::newRow("start line first: its start node") << true << ":2_w0";
        QTest::newRow("crosswalk first: the crossing's junction") << false << ":1_w0";
    }

    void walkingAreaIds()
    {
        QFETCH(bool, lineFirst);
        QFETCH(QString, id);
        SumoFixture f;
        Node *a = f.node(1, QPointF(0, 0), Node::Junction);
        Node *b = f.node(2, QPointF(100, 0), Node::Junction);
        Edge *west = f.edge(f.node(3, QPointF(-60, 0), Node::DeadEnd), a, 1, 1);
        Edge *middle = f.edge(a, b, 1, 1);
        f.edge(b, f.node(4, QPointF(160, 0), Node::DeadEnd), 1, 1);
        a->makeConnections();
        b->makeConnections();
        CrossWalk *cw = f.crosswalk(west->lane(0), west->lane(1), 2, a);
        WalkingArea *area = f.walkingArea();
        // middle's lane 1 runs from b to a: its start line lies at b.
        Stopline *line = middle->lane(1)->startline();
        if (lineFirst)
            area->addStopline(line);
        area->addCrossWalk(cw, west->lane(1), false);
        if (!lineFirst)
            area->addStopline(line);
        SUMONetPrivate m(&f.net);
        QCOMPARE(m.walkingAreas.value(area)->id(), id);
        // The crossing's end leads into the area, the area into the start line.
        QStringList links;
        for (const SUMOConnection *c : m.internalConnections) {
            if ((c->from()->edge()->isWalkingArea() || c->to()->edge()->isWalkingArea())
                && !c->to()->edge()->isCrossing())
                links << c->from()->id() + QStringLiteral(">") + c->to()->id();
        }
        const QString crossingOut = QStringLiteral(":1_c0_0>") + id + QStringLiteral("_0");
        const QString intoLine = id + QStringLiteral("_0>2-1_0");
        QCOMPARE(links, lineFirst ? (QStringList{intoLine, crossingOut}) : (QStringList{crossingOut, intoLine}));
        // Not fed: the crossing gets its entry area.
        const SUMOJunction *ja = m.findJunction(QStringLiteral("1"));
        int entries = 0;
        for (int i = 0; i < ja->connectionsCount(); ++i)
            entries += ja->connection(i)->to()->edge()->isCrossing() ? 1 : 0;
        QCOMPARE(entries, 1);
    }

    void invalidWalkingArea()
    {
        SumoFixture f;
        f.buildFourArms();
        WalkingArea *single = f.walkingArea();
        single->addStopline(f.eastEdge->lane(1)->stopline());
        MessageLog log;
        SUMONetPrivate m(&f.net);
        QCOMPARE(log.texts(QtWarningMsg),
                 QStringList{QStringLiteral("Invalid WalkingArea %1: items count < 2").arg(single->id())});
        QVERIFY(!m.walkingAreas.contains(single));
        QVERIFY(m.walkingAreas.contains(f.cornerArea));
    }

    void crosswalkWithoutLineLane()
    {
        SumoFixture f;
        f.buildFourArms();
        // North's lane 1 closed: no SUMO lane at that side, no crossing.
        f.northEdge->lane(1)->split(0)->setAllowed(Split::VehicleClasses());
        SUMONetPrivate m(&f.net);
        QVERIFY(!m.crossings.contains(f.cwNorth));
        QVERIFY(m.crossings.contains(f.cwWest));
        QCOMPARE(m.crossingCount, 1);
    }

    void routeOverPieces()
    {
        SumoFixture f;
        Edge *e = road(f, 1, 1);
        f.split(e->lane(0), 60);
        f.split(e->lane(0), 140);
        auto *forward = new Route(&f.net);
        forward->addEdge(e, true);
        f.net.addItem(forward);
        auto *backward = new Route(&f.net);
        backward->addEdge(e, false);
        f.net.addItem(backward);
        SUMONetPrivate m(&f.net);
        QCOMPARE(edgeIds(*m.routeEdges.value(QString::number(forward->id()))),
                 (QStringList{"2s0", "s0s1", "s13"}));
        QCOMPARE(edgeIds(*m.routeEdges.value(QString::number(backward->id()))), QStringList{"3-2"});
    }

    void deadEndZones_data()
    {
        QTest::addColumn<int>("deadEnds");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QStringList>("zones");
        QTest::newRow("one dead end") << 1 << false << QStringList{};
        QTest::newRow("two dead ends") << 2 << false << QStringList{"T1 2-3>3-2", "T2 3-2>2-3"};
        // The forward run is cut: each zone takes the piece that touches its
        // dead end, leaving it as source and entering it as sink.
        QTest::newRow("two dead ends, cut road")
            << 2 << true << QStringList{"T1 2s0>3-2", "T2 3-2>s03"};
    }

    void deadEndZones()
    {
        QFETCH(int, deadEnds);
        QFETCH(bool, cut);
        QFETCH(QStringList, zones);
        SumoFixture f;
        Edge *e = road(f, 1, 1, Node::DeadEnd);
        if (cut)
            f.split(e->lane(0), 80);
        if (deadEnds == 1)
            f.east->setType(Node::Junction);
        SUMONetPrivate m(&f.net);
        QStringList texts;
        for (const SUMONetPrivate::TazRecord *r : m.tazRecords) {
            texts << QStringLiteral("%1 %2>%3").arg(r->id, r->source ? r->source->id() : QString(),
                                                     r->sink ? r->sink->id() : QString());
            QCOMPARE(r->sourceWeight, 1);
            QCOMPARE(r->sinkWeight, 1);
        }
        QCOMPARE(texts, zones);
    }

    // A loop on a lane's centre line becomes an induction loop on the SUMO
    // lane, measured along lane 0 of its edge and at most the lane's length.
    void detectorOnLane_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("expected");
        QTest::newRow("inside") << 50.0 << 50.0;
        QTest::newRow("at the end") << 200.0 << 200.0;
    }

    void detectorOnLane()
    {
        QFETCH(double, distance);
        QFETCH(double, expected);
        SumoFixture f;
        Edge *e = road(f, 1, 0);
        auto *detector = new Detector(e->lane(0));
        detector->setDistance(distance);
        f.net.addItem(detector, 0);
        SUMONetPrivate m(&f.net);
        QCOMPARE(m.detectors.size(), 1);
        const SUMODetector *loop = m.detectors.constFirst();
        QCOMPARE(loop->id(), QString::number(detector->id()));
        QCOMPARE(loop->lane()->id(), QStringLiteral("2-3_0"));
        QCOMPARE(qRound(loop->pos() * 10), qRound(expected * 10));
        QVERIFY(loop->pos() <= loop->lane()->length());
    }

    // A loop on a connection lies on the connection's nearest internal lane
    // (the left turn of the T junction has a first and a second part).
    void detectorOnConnection_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<QString>("lane");
        QTest::newRow("first part") << 1.0 << ":1_2_0";
        QTest::newRow("second part") << 8.0 << ":1_3_0";
    }

    void detectorOnConnection()
    {
        QFETCH(double, distance);
        QFETCH(QString, lane);
        SumoFixture f;
        f.buildTJunction();
        Connection *left = nullptr;
        for (Connection *c : f.net.findChildren<Connection *>()) {
            if (c->startLane() == f.southEdge->lane(0) && c->endLane() == f.westEdge->lane(1))
                left = c;
        }
        QVERIFY(left);
        auto *detector = new Detector(left);
        detector->setDistance(distance);
        f.net.addItem(detector, 0);
        SUMONetPrivate m(&f.net);
        QCOMPARE(m.detectors.size(), 1);
        const SUMODetector *loop = m.detectors.constFirst();
        QCOMPARE(loop->lane()->id(), lane);
        QVERIFY(loop->pos() >= 0);
        QVERIFY(loop->pos() <= loop->lane()->length());
    }

    // A composite detector listing an edge is skipped with a warning; without
    // one it becomes a lane-area detector from the start group's lane to the
    // end group's lane.
    void compositeDetectors_data()
    {
        QTest::addColumn<bool>("listEdge");
        QTest::addColumn<QStringList>("lanes");
        QTest::newRow("no edge listed") << false << QStringList{"2-1_0", "1-3_0"};
        QTest::newRow("one edge listed") << true << QStringList{};
    }

    void compositeDetectors()
    {
        QFETCH(bool, listEdge);
        QFETCH(QStringList, lanes);
        SumoFixture f;
        f.buildTJunction();
        auto *start = new DetectorGroup(f.westEdge);
        auto *end = new DetectorGroup(f.eastEdge);
        auto *first = new Detector(f.westEdge->lane(0));
        first->setDistance(20);
        f.net.addItem(first, 0);
        auto *last = new Detector(f.eastEdge->lane(0));
        last->setDistance(30);
        f.net.addItem(last, 0);
        start->addDetector(first);
        end->addDetector(last);
        f.net.addItem(start);
        f.net.addItem(end);
        auto *composite = new CompositeDetector(&f.net);
        composite->setStart(start);
        composite->setEnd(end);
        if (listEdge)
            composite->insertEdge(f.westEdge);
        f.net.addItem(composite);
        if (listEdge)
            QTest::ignoreMessage(QtWarningMsg, "composite detectors with edges count > 1 not supported");
        SUMONetPrivate m(&f.net);
        QStringList ids;
        for (const SUMODetector *d : m.detectors) {
            if (d->id() != QString::number(composite->id()))
                continue;
            for (const QSharedPointer<SUMOLane> &lane : d->lanes())
                ids << lane->id();
            QVERIFY(d->pos() > 0 && d->pos() < d->lanes().constFirst()->length());
            QVERIFY(d->endPos() > 0 && d->endPos() < d->lanes().constLast()->length());
        }
        QCOMPARE(ids, lanes);
    }

    // Zones of "TAZ" custom objects: the record keeps the last source and the
    // last sink met; NaN weights share what the others leave of 1 and the
    // weight is cut to an integer.
    void zoneObjects_data()
    {
        QTest::addColumn<QString>("westWeight");
        QTest::addColumn<QString>("eastWeight");
        QTest::addColumn<bool>("badEdge");
        QTest::addColumn<bool>("badNode");
        QTest::addColumn<QString>("zone");
        QTest::newRow("0.5 and NaN") << "0.5" << "x" << false << false << "z 3-1:0>1-3:0";
        QTest::newRow("0 and 1") << "0" << "1" << false << false << "z 3-1:1>1-3:0";
        QTest::newRow("invalid edge") << "1" << "1" << true << false << "z 1-2:1>2-1:1";
        QTest::newRow("invalid node") << "1" << "1" << false << true << "z 1-2:1>2-1:1";
    }

    void zoneObjects()
    {
        QFETCH(QString, westWeight);
        QFETCH(QString, eastWeight);
        QFETCH(bool, badEdge);
        QFETCH(bool, badNode);
        QFETCH(QString, zone);
        SumoFixture f;
        f.buildTJunction();
        f.south->setType(Node::Junction);
        f.east->setType(Node::Junction);
        auto *taz = new CustomObject(&f.net);
        taz->setObjectName(QStringLiteral("TAZ"));
        taz->setProperty("taz_name", QStringLiteral("z"));
        auto addEdge = [&](const QString &edgeText, const QString &nodeText, const QString &weight) {
            auto *item = new CustomObject(taz);
            item->setObjectName(QStringLiteral("Edge"));
            item->setProperty("#text", edgeText);
            item->setProperty("end_node", nodeText);
            item->setProperty("src_weight", weight);
        };
        // West edge leaves the zone at the centre: its backward run is a source.
        addEdge(QString::number(f.westEdge->id()), QString::number(f.centre->id()), westWeight);
        // East edge leaves the zone at the east end: its backward run is a source.
        addEdge(badEdge ? QStringLiteral("99999") : QString::number(f.eastEdge->id()),
                badNode ? QStringLiteral("node") : QString::number(f.east->id()), eastWeight);
        if (badEdge)
            QTest::ignoreMessage(QtWarningMsg, "invalid edge in taz");
        if (badNode)
            QTest::ignoreMessage(QtWarningMsg, "invalid node in taz");
        SUMONetPrivate m(&f.net);
        QStringList texts;
        for (const SUMONetPrivate::TazRecord *r : m.tazRecords) {
            texts << QStringLiteral("%1 %2:%3>%4:%5")
                         .arg(r->id, r->source ? r->source->id() : QString())
                         .arg(r->sourceWeight)
                         .arg(r->sink ? r->sink->id() : QString())
                         .arg(r->sinkWeight);
        }
        QCOMPARE(texts, QStringList{zone});
    }

    // SUMO takes at most 256 links at a junction, and the junction's
    // requests grow with the square of its links: a network with a larger
    // junction has no SUMO model, and says why.
    void junctionLinksBound_data()
    {
        QTest::addColumn<int>("lanes");
        QTest::addColumn<bool>("refused");
        QTest::newRow("256 links") << 16 << false;
        QTest::newRow("289 links") << 17 << true;
    }

    void junctionLinksBound()
    {
        QFETCH(int, lanes);
        QFETCH(bool, refused);
        SumoFixture f;
        f.centre = f.node(1, QPointF(0, 0), Node::Junction);
        f.west = f.node(2, QPointF(-300, 0), Node::DeadEnd);
        f.east = f.node(3, QPointF(300, 0), Node::DeadEnd);
        f.westEdge = f.edge(f.west, f.centre, lanes, 0);
        f.eastEdge = f.edge(f.centre, f.east, lanes, 0);
        for (Lane *from : f.westEdge->lanes()) {
            for (Lane *to : f.eastEdge->lanes())
                f.connect(from, to);
        }
        const QSharedPointer<SUMONet> model = f.net.toSUMO();
        if (refused) {
            QVERIFY(model.isNull());
            QCOMPARE(f.net.errorString(),
                     QStringLiteral("Junction 1 has %1 links, more than the 256 SUMO takes at "
                                    "one junction")
                         .arg(lanes * lanes));
        } else {
            QVERIFY(!model.isNull());
            SUMONetPrivate m(&f.net);
            const SUMOJunction *junction = m.findJunction(QStringLiteral("1"));
            QVERIFY(junction);
            QCOMPARE(junction->requestCount(), lanes * lanes);
        }
    }
};

KAV_TEST(TestLegacySumoBuild)
#include "tst_build.moc"
