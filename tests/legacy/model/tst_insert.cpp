// Splitting a legacy edge with a new junction node.
#include "testregistry.h"

#include "documenttest.h"
#include "routefixture.h"

#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/road/split.h"

#include <QtTest>

#include <memory>

class TestLegacyInsertNode : public QObject
{
    Q_OBJECT

private:
    static bool near(const QPointF &a, const QPointF &b, double tolerance = 0.05)
    {
        return QLineF(LegacyFixture::metres(a), LegacyFixture::metres(b)).length() < tolerance;
    }

private slots:
    void initTestCase() { LegacyFixture::initPlane(); }

    void distanceRange_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("start") << 0.0 << true;
        QTest::newRow("inside") << 20.0 << true;
        QTest::newRow("negative") << -0.5 << false;
        QTest::newRow("length") << -1.0 << false; // -1: the edge's own length
        QTest::newRow("beyond") << 80.0 << false;
    }

    void distanceRange()
    {
        QFETCH(double, distance);
        QFETCH(bool, accepted);
        RouteFixture f;
        f.buildCross();
        const double length = f.westEdge->length();
        QVERIFY(qAbs(length - 50) < 0.01);
        if (distance < -0.75)
            distance = length;
        const int nodes = f.net.findChildren<Node *>().size();
        const int edges = f.net.findChildren<Edge *>().size();
        Node *n = f.net.insertNode(f.westEdge, distance);
        QCOMPARE(n != nullptr, accepted);
        if (!accepted) {
            QCOMPARE(f.net.errorString(),
                     QStringLiteral("Distance for insertion must be in [0;%1)").arg(length));
            QCOMPARE(f.net.findChildren<Node *>().size(), nodes);
            QCOMPARE(f.net.findChildren<Edge *>().size(), edges);
            QCOMPARE(f.westEdge->end(), f.centre);
            return;
        }
        QVERIFY(f.net.errorString().isEmpty());
        QCOMPARE(n->type(), Node::Junction);
        QVERIFY(f.net.findObject(n->id()) == n);
        QVERIFY(near(n->pos(), LegacyFixture::at(-50 + distance, 0)));
        QCOMPARE(f.westEdge->end(), n);
        QCOMPARE(f.net.findChildren<Edge *>().size(), edges + 1);
    }

    void edgeWithoutNodeRefused()
    {
        RouteFixture f;
        f.buildCross();
        auto *open = new Edge(&f.net);
        open->setStart(f.east);
        f.net.addItem(open);
        open->setforwardLanes(1);
        const int nodes = f.net.findChildren<Node *>().size();
        QVERIFY(!f.net.insertNode(open, 0));
        QVERIFY(!f.net.errorString().isEmpty());
        QCOMPARE(f.net.findChildren<Node *>().size(), nodes);
        QVERIFY(!f.net.insertNode(nullptr, 0));
        QVERIFY(!f.net.errorString().isEmpty());
    }

    void automaticSkeletonAndLines()
    {
        RouteFixture f;
        f.buildCross();
        Node *n = f.net.insertNode(f.westEdge, 20);
        QVERIFY(n);
        Edge *e2 = nullptr;
        for (Edge *e : n->edges()) {
            if (e != f.westEdge)
                e2 = e;
        }
        QVERIFY(e2);
        QCOMPARE(e2->start(), n);
        QCOMPARE(e2->end(), f.centre);
        QVERIFY(!f.centre->edges().contains(f.westEdge));
        QVERIFY(f.centre->edges().contains(e2));
        // The new edge's skeleton: exactly the cut point and the end node.
        const GeoPolyline s2 = e2->skeleton();
        QCOMPARE(s2.size(), 2);
        QVERIFY(near(s2.at(0), n->pos()));
        QVERIFY(near(s2.at(1), f.centre->pos()));
        QVERIFY(qAbs(f.westEdge->length() - 20) < 0.05);
        QVERIFY(qAbs(e2->length() - 30) < 0.05);

        // The connection across the centre now leaves the new lane.
        QCOMPARE(e2->lanesCount(), 1);
        Lane *lane2 = e2->lane(0);
        QCOMPARE(f.connection->startLane(), lane2);
        QCOMPARE(f.connection->endLane(), f.laneOut);
        QVERIFY(!f.laneIn->stopline()->connections().contains(f.connection));
        QVERIFY(lane2->stopline()->connections().contains(f.connection));
        // Lines at the new node: 3 m, no automatic distance.
        QCOMPARE(f.laneIn->stopline()->distance(), 3.0);
        QVERIFY(!f.laneIn->stopline()->autoDistance());
        QCOMPARE(lane2->startline()->distance(), 3.0);
        QVERIFY(!lane2->startline()->autoDistance());
        // The new node connects the two halves.
        bool joined = false;
        for (Connection *c : n->connections())
            joined = joined || (c->startLane() == f.laneIn && c->endLane() == lane2);
        QVERIFY(joined);
    }

    void ownSkeletonCut()
    {
        // A bent edge of its own skeleton, cut on its first segment: the edge
        // ends at the cut point, the new edge takes the bend and the old end
        // node.
        RouteFixture f;
        f.buildCross();
        const GeoPolyline bent(QVector<QPointF>{LegacyFixture::at(-50, 0), LegacyFixture::at(-25, 10),
                                                LegacyFixture::at(0, 0)});
        QVERIFY(f.westEdge->setSkeleton(bent, false));
        QVERIFY(!f.westEdge->autoSkeleton());
        Node *n = f.net.insertNode(f.westEdge, 10);
        QVERIFY2(n, qPrintable(f.net.errorString()));
        const QPointF cut = QPointF(-50, 0) + (QPointF(25, 10) / QLineF(0, 0, 25, 10).length()) * 10;
        QVERIFY(near(n->pos(), LegacyFixture::at(cut)));
        const GeoPolyline s1 = f.westEdge->skeleton();
        QCOMPARE(s1.size(), 2);
        QVERIFY(near(s1.at(0), f.west->pos()));
        QVERIFY(near(s1.at(1), n->pos()));
        Edge *e2 = f.connection->startLane()->edge();
        QVERIFY(e2 != f.westEdge);
        QVERIFY(!e2->autoSkeleton());
        const GeoPolyline s2 = e2->skeleton();
        QCOMPARE(s2.size(), 3);
        QVERIFY(near(s2.at(0), n->pos()));
        QVERIFY(near(s2.at(1), LegacyFixture::at(-25, 10)));
        QVERIFY(near(s2.at(2), f.centre->pos()));
        QVERIFY(qAbs(f.westEdge->length() + e2->length() - bent.length()) < 0.05);
    }

    void crosswalksHandedOver()
    {
        RouteFixture f;
        f.buildCross();
        CrossWalk *cw1 = f.crosswalk(f.laneIn, f.laneOut, 5);
        CrossWalk *cw2 = f.crosswalk(f.laneOut, f.laneIn, 8);
        // Both sides on one lane: both move.
        CrossWalk *cw3 = f.crosswalk(f.laneIn, f.laneIn, 11);
        QVERIFY(f.net.insertNode(f.westEdge, 20));
        Lane *lane2 = f.connection->startLane();
        QVERIFY(lane2 != f.laneIn);
        QCOMPARE(cw1->lane1(), lane2);
        QCOMPARE(cw2->lane2(), lane2);
        QCOMPARE(cw3->lane1(), lane2);
        QCOMPARE(cw3->lane2(), lane2);
        QVERIFY(lane2->crosswalks().contains(cw1));
        QVERIFY(lane2->crosswalks().contains(cw2));
        QVERIFY(lane2->crosswalks().contains(cw3));
        QVERIFY(f.laneIn->crosswalks().isEmpty());
    }

    void routeDirections()
    {
        RouteFixture f;
        f.west = f.node(QPointF(-50, 0), Node::DeadEnd);
        f.centre = f.node(QPointF(0, 0));
        f.east = f.node(QPointF(50, 0), Node::DeadEnd);
        f.westEdge = f.edge(f.west, f.centre, 1, 1);
        f.eastEdge = f.edge(f.centre, f.east, 1, 1);
        f.centre->makeConnections();
        auto *along = new Route(&f.net);
        QVERIFY(along->addEdge(f.westEdge, f.centre));
        QVERIFY(along->addEdge(f.eastEdge, static_cast<Node *>(nullptr)));
        f.net.addItem(along);
        auto *against = new Route(&f.net);
        QVERIFY(against->addEdge(f.eastEdge, f.centre));
        QVERIFY(against->addEdge(f.westEdge, static_cast<Node *>(nullptr)));
        f.net.addItem(against);
        QVERIFY(!against->isForward(1));

        Node *n = f.net.insertNode(f.westEdge, 20);
        QVERIFY(n);
        Edge *e2 = f.westEdge == n->edge(0) ? n->edge(1) : n->edge(0);
        using Steps = QList<QPair<Edge *, bool>>;
        QCOMPARE(RouteFixture::steps(along),
                 (Steps{{f.westEdge, true}, {e2, true}, {f.eastEdge, true}}));
        QCOMPARE(RouteFixture::steps(against),
                 (Steps{{f.eastEdge, false}, {e2, false}, {f.westEdge, false}}));
    }

    void splitsMove()
    {
        // A split 10 m before the lane's end (40 m from its start) lies beyond
        // the cut at 20 m and moves to the new lane; split 0 stays, and takes
        // the classes and speed of the moved split.
        RouteFixture f;
        f.buildCross();
        Split *first = f.laneIn->split(0);
        first->setMaxSpeed(50);
        first->setAllowed(Split::VehicleClasses(Split::defaultClasses));
        auto *split = new Split(f.laneIn);
        split->setDistance(10);
        split->setMaxSpeed(30);
        split->setAllowed(Split::vcBus | Split::vcPrivate);
        f.laneIn->addSplit(split);
        f.net.addItem(split);
        QCOMPARE(f.laneIn->splitCount(), 2);

        QVERIFY(f.net.insertNode(f.westEdge, 20));
        Lane *lane2 = f.connection->startLane();
        QCOMPARE(f.laneIn->splitCount(), 1);
        QCOMPARE(f.laneIn->split(0), first);
        QCOMPARE(first->maxSpeed(), 30.0);
        QCOMPARE(first->allowed(), Split::vcBus | Split::vcPrivate);
        QCOMPARE(lane2->splitCount(), 2);
        QVERIFY(lane2->splits().contains(split));
        Split *first2 = lane2->split(0) == split ? lane2->split(1) : lane2->split(0);
        QCOMPARE(first2->maxSpeed(), 50.0);
        QCOMPARE(first2->allowed(), Split::VehicleClasses(Split::defaultClasses));
        QVERIFY(qAbs(split->distance() - 10) < 0.1);
    }

    // A node inserted into a loop edge: the edge still starts at the loop's
    // node, which keeps it listed, so that deleting that node (or the
    // network) takes both edges. A connection from a lane of the loop into
    // itself then runs from the part that ends at the loop's node into the
    // part that starts there.
    void loopEdge_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<bool>("deleteNode");
        QTest::newRow("middle") << 0.5 << false;
        QTest::newRow("start") << 0.0 << false;
        QTest::newRow("near the end, node deleted") << 0.9 << true;
    }

    void loopEdge()
    {
        QFETCH(double, fraction);
        QFETCH(bool, deleteNode);
        std::unique_ptr<RouteFixture> f(new RouteFixture);
        Node *x = f->node(QPointF(0, 0));
        Edge *loop = f->edge(x, x, 1, 1);
        loop->setSkeleton(GeoPolyline(QVector<QPointF>{LegacyFixture::at(0, 0), LegacyFixture::at(0, 40),
                                                       LegacyFixture::at(40, 40), LegacyFixture::at(0, 0)},
                                      false),
                          true);
        QCOMPARE(x->edgesCount(), 1);
        QList<Connection *> around;
        for (Lane *lane : loop->lanes())
            around.append(f->connect(lane, lane));
        Node *n = f->net.insertNode(loop, fraction * loop->length());
        QVERIFY2(n, qPrintable(f->net.errorString()));
        QCOMPARE(loop->start(), x);
        QCOMPARE(loop->end(), n);
        QCOMPARE(n->edgesCount(), 2);
        Edge *second = n->edge(0) == loop ? n->edge(1) : n->edge(0);
        QCOMPARE(second->end(), x);
        QCOMPARE(x->edges(), (QList<Edge *>{loop, second}));
        for (Connection *connection : qAsConst(around)) {
            QCOMPARE(connection->startLane()->endNode(), x);
            QCOMPARE(connection->endLane()->startNode(), x);
        }

        const QByteArray saved = LegacyDocs::saveWhole(f->net);
        Kavrel again;
        QVERIFY2(LegacyDocs::loadText(again, saved), qPrintable(again.errorString()));
        QCOMPARE(LegacyDocs::saveWhole(again), saved);

        if (deleteNode) {
            QPointer<Edge> first = loop;
            QPointer<Edge> other = second;
            delete x;
            QVERIFY(!first && !other);
            QCOMPARE(n->edgesCount(), 0);
        }
    }

    // After an insertion no lane has two splits that the document writes at
    // its end (the reader keeps one of them): the splits are taken where they
    // lay before the cut, and a split at the cut gives the lane's split 0 its
    // classes. The straight-road fixture's backward lane 4103 is closed to
    // all but private cars from 100 m after its start (edge position 100 m).
    void splitsAtTheCut_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<QString>("cutLane");   // the backward lane on the first edge
        QTest::addColumn<QString>("newLane");   // the backward lane on the new edge
        QTest::newRow("before the closure") << 10.0 << "0:9046307" << "0:9046307 90:1";
        QTest::newRow("in the closure") << 50.0 << "0:9046307" << "0:9046307 50:1";
        QTest::newRow("at the closure") << 100.0 << "0:9046307 100:1" << "0:1";
        QTest::newRow("after the closure") << 150.0 << "0:9046307 100:1" << "0:1";
    }

    void splitsAtTheCut()
    {
        QFETCH(double, distance);
        QFETCH(QString, cutLane);
        QFETCH(QString, newLane);
        Kavrel net;
        QVERIFY(net.load(LegacyDocs::fixturePath(QStringLiteral("straight-road.kvl"))));
        auto *edge = qobject_cast<Edge *>(net.findObject(41));
        Node *n = net.insertNode(edge, distance);
        QVERIFY2(n, qPrintable(net.errorString()));
        Edge *second = n->edge(0) == edge ? n->edge(1) : n->edge(0);
        const auto splitsOf = [](Lane *lane) {
            QStringList list;
            for (Split *split : lane->splits())
                list << QStringLiteral("%1:%2").arg(qRound(split->distance())).arg(int(split->allowed()));
            return list.join(QLatin1Char(' '));
        };
        QCOMPARE(splitsOf(edge->lane(2)), cutLane);
        QCOMPARE(splitsOf(second->lane(2)), newLane);
        for (Edge *e : {edge, second}) {
            for (Lane *lane : e->lanes()) {
                int atEnd = 0;
                for (Split *split : lane->splits())
                    atEnd += QString::number(split->distance(), 'f', 3) == QLatin1String("0.000");
                QCOMPARE(atEnd, 1);
            }
        }
        const QByteArray saved = LegacyDocs::saveWhole(net);
        Kavrel again;
        QVERIFY2(LegacyDocs::loadText(again, saved), qPrintable(again.errorString()));
        QCOMPARE(LegacyDocs::saveWhole(again), saved);
    }

    // A detector group whose detectors the cut parts: each edge keeps a group
    // of the detectors that stand on it, and the saved document reads back.
    void detectorGroupParted()
    {
        Kavrel net;
        QVERIFY(net.load(LegacyDocs::fixturePath(QStringLiteral("straight-road.kvl"))));
        auto *group = qobject_cast<DetectorGroup *>(net.findObject(4151));
        auto *west = qobject_cast<Detector *>(net.findObject(4142));
        QVERIFY(group && west);
        // 60 m from the backward lane's start: 240 m along the edge, beyond
        // the cut, while the group's other detector stays before it.
        west->setDistance(60);
        group->addDetector(west);
        auto *edge = qobject_cast<Edge *>(net.findObject(41));
        Node *n = net.insertNode(edge, 150);
        QVERIFY2(n, qPrintable(net.errorString()));
        const QByteArray saved = LegacyDocs::saveWhole(net);
        Kavrel again;
        QVERIFY2(LegacyDocs::loadText(again, saved), qPrintable(again.errorString()));
        QCOMPARE(LegacyDocs::saveWhole(again), saved);
        QSet<QObject *> groups;
        for (int id : {4141, 4142}) {
            auto *detector = qobject_cast<Detector *>(again.findObject(id));
            QVERIFY(detector && detector->group());
            QCOMPARE(detector->group()->parent(), detector->parent()->parent());
            QCOMPARE(int(detector->group()->allowed()), 9046307);
            groups.insert(detector->group());
        }
        QCOMPARE(groups.size(), 2);
    }
};

KAV_TEST(TestLegacyInsertNode)
#include "tst_insert.moc"
