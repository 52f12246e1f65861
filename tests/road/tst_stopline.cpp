// Stop and start lines: position at automatic and manual distances, changes
// and the line elements.
#include "testregistry.h"

#include "roadfixtures.h"

#include <QtTest>

using namespace Kavrela;
using namespace RoadTest;

namespace {

// Checks stop and start lines on a straight lane that runs along the x axis from (0, 0) to (100,
// 0). The tests set distances and the exclude flag, then compare the computed geometry, the
// signals and change flags, and the XML written and read back. This helper builds the lane; its
// width of 3.75 is also the automatic distance at a junction, which puts the automatic stop line
// at 100 - 3.75 = 96.25.
Lane *straightLane(Network *net, Node::Type startType = Node::Junction,
                   Node::Type endType = Node::Junction)
{
    return addEdge(net, addNode(net, QPointF(0, 0), startType),
                   addNode(net, QPointF(100, 0), endType))
        ->lane(0);
}

} // namespace

// Each test builds its own network, so flags and signals left by one case can't reach another. Qt
// Test runs a slot once for each row supplied by the slot of the same name ending in _data.
class TestStopline : public QObject
{
    Q_OBJECT
private slots:
    void position_data()
    {
        QTest::addColumn<int>("endType");
        QTest::addColumn<double>("stopDistance");
        QTest::addColumn<double>("startDistance");
        QTest::addColumn<QLineF>("stopLine");
        QTest::addColumn<QLineF>("startLine");
        // Half the lane width of 3.75. The lane is centred on the x axis, so both lines span from
        // -h to h.
        const double h = 1.875;
        // The stop distance is measured back from the lane's end, 100 - 5 = 95, and the start
        // distance forward from its beginning. The two lines cross the lane in opposite
        // directions, so the order of their end points matters in the comparison.
        QTest::newRow("manual") << int(Node::Junction) << 5.0 << 2.0 << QLineF(95, h, 95, -h)
                                << QLineF(2, -h, 2, h);
        // Automatic: the width of the widest road at the node.
        QTest::newRow("automatic") << int(Node::Junction) << qQNaN() << qQNaN()
                                   << QLineF(96.25, h, 96.25, -h) << QLineF(3.75, -h, 3.75, h);
        // At a dead end the automatic distance is 0, so the stop line lies at the very end of the
        // lane, x = 100. The start node is still a junction, and its line keeps 3.75.
        QTest::newRow("automatic at a dead end")
            << int(Node::DeadEnd) << qQNaN() << qQNaN() << QLineF(100, h, 100, -h)
            << QLineF(3.75, -h, 3.75, h);
    }
    void position()
    {
        QFETCH(int, endType);
        QFETCH(double, stopDistance);
        QFETCH(double, startDistance);
        QFETCH(QLineF, stopLine);
        QFETCH(QLineF, startLine);
        Network net;
        Lane *lane = straightLane(&net, Node::Junction, Node::Type(endType));
        // NaN asks for the automatic distance, while a number makes the line manual.
        lane->stopline()->setDistance(stopDistance);
        lane->startline()->setDistance(startDistance);
        QCOMPARE(lane->stopline()->autoDistance(), qIsNaN(stopDistance));
        QCOMPARE(lane->stopline()->line(), stopLine);
        QCOMPARE(lane->stopline()->pos(), stopLine.center());
        QCOMPARE(lane->startline()->line(), startLine);
        QCOMPARE(lane->startline()->pos(), startLine.center());
        QCOMPARE(lane->stopline()->line().length(), 3.75);
    }

    void setDistanceSignals()
    {
        Network net;
        Stopline *line = straightLane(&net)->stopline();
        QCOMPARE(line->distance(), 3.75);
        QStringList log;
        connect(line, &Stopline::autoDistanceChanged,
                [&log](const QVariant &v) { log << "auto " + v.toString(); });
        connect(line, &Stopline::distanceChanged,
                [&log](const QVariant &v) { log << "distance " + v.toString(); });
        // The line is already automatic, so NaN changes nothing. The next value differs from the
        // current 3.75 by only 1e-13, which counts as equal: it emits no signal and doesn't make
        // the line manual.
        line->setDistance(qQNaN());
        line->setDistance(3.7500000000001);
        QVERIFY(log.isEmpty());
        QVERIFY(line->autoDistance());
        // A real change leaves automatic mode first and then reports the new distance; the log
        // fixes this order of signals.
        line->setDistance(3);
        QCOMPARE(log, QStringList({"auto false", "distance 3"}));
    }

    void autoDistanceSwitch()
    {
        Network net;
        Stopline *line = straightLane(&net)->stopline();
        line->setDistance(8);
        // Brings the network up to date first, so that the flag checked below comes from the
        // switch and not from setting the 8.
        refreshAll(&net);
        line->setAutoDistance(true);
        QCOMPARE(line->changesFlags(), int(Stopline::dfPosition));
        QCOMPARE(line->distance(), 3.75);
        // Switching to manual keeps the current 3.75 instead of bringing back the earlier 8. The
        // line doesn't move, so no flag is raised.
        line->setAutoDistance(false);
        QCOMPARE(line->changesFlags(), 0);
        QCOMPARE(line->distance(), 3.75);
    }

    void excludingMarksTheJunction_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("stop line") << true;
        QTest::newRow("start line") << false;
    }
    void excludingMarksTheJunction()
    {
        QFETCH(bool, stop);
        Network net;
        Lane *lane = straightLane(&net);
        refreshAll(&net);
        Stopline *line = stop ? lane->stopline() : lane->startline();
        // A stop line affects the node where its lane ends, a start line the node where its lane
        // begins.
        Node *junction = stop ? lane->endNode() : lane->startNode();
        Node *other = stop ? lane->startNode() : lane->endNode();
        line->setExcludeFromNodeShape(true);
        QCOMPARE(line->changesFlags(), int(Stopline::dfPosition));
        QVERIFY(junction->changesFlags() & Node::dfOwnGeometry);
        // Asking for the shapes and the line brings them up to date, so that the last check sees a
        // flag raised by switching back and not one left over from the first change.
        junction->shape();
        other->shape();
        line->line();
        line->setExcludeFromNodeShape(false);
        QVERIFY(junction->changesFlags() & Node::dfOwnGeometry);
    }

    void elementAttributes_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::addColumn<double>("distance");
        QTest::addColumn<bool>("exclude");
        QTest::addColumn<bool>("fullData");
        QTest::addColumn<QString>("attributes");
        // Values at their defaults are left out, so an untouched line is written with its id
        // alone.
        QTest::newRow("automatic") << true << qQNaN() << false << false << "";
        QTest::newRow("manual") << true << 12.0 << false << false
                                << R"( offset="12.00" auto_distance="false")";
        QTest::newRow("excluded start")
            << false << qQNaN() << true << false << R"( exclude_from_node_shape="true")";
        // Full data writes defaults and computed values as well. Numbers get two decimals, so the
        // half width 1.875 appears as 1.88.
        QTest::newRow("full data") << true << qQNaN() << false << true
                                   << R"( offset="3.75" auto_distance="true" )"
                                      R"(exclude_from_node_shape="false" pos="96.25,0.00" )"
                                      R"(line="96.25,1.88 96.25,-1.88")";
    }
    void elementAttributes()
    {
        QFETCH(bool, stop);
        QFETCH(double, distance);
        QFETCH(bool, exclude);
        QFETCH(bool, fullData);
        QFETCH(QString, attributes);
        Network net;
        Lane *lane = straightLane(&net);
        Stopline *line = stop ? lane->stopline() : lane->startline();
        line->setDistance(distance);
        line->setExcludeFromNodeShape(exclude);
        // Each non-empty attributes string begins with its own space, because %3 directly follows
        // the closing quote of the id.
        const QString expected = QStringLiteral(R"(<%1 id="%2"%3/>)")
                                     .arg(stop ? "Stopline" : "Startline")
                                     .arg(line->id())
                                     .arg(attributes);
        QCOMPARE(QString(elementText(line, fullData)), expected);
    }

    void offsetAttribute_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("error");
        QTest::addColumn<double>("distance");
        QTest::newRow("manual") << R"(offset="4.5" auto_distance="false")" << QString() << 4.5;
        // Without "auto_distance" the distance is automatic again.
        QTest::newRow("offset alone") << R"(offset="4.5")" << QString() << 9.0;
        // The distance in this row is a filler: the test returns once the error text matches.
        QTest::newRow("not a number") << R"(offset="far")"
                                      << "'offset' attribute is invalid" << 0.0;
    }
    void offsetAttribute()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, error);
        QFETCH(double, distance);
        const QString document =
            R"(<Network><Node id="1" pos="0,0" type="Junction"/>)"
            R"(<Node id="2" pos="50,0" type="Junction"/>)"
            R"(<Edge id="3" from="1" to="2"><Lane id="4" width="9"><Stopline id="5" )" +
            attributes + "/></Lane></Edge></Network>";
        Network net;
        const QString result = readRoadDocument(&net, document.toUtf8());
        if (!error.isEmpty()) {
            QCOMPARE(result, positionPrefix(document, "Stopline") + error);
            return;
        }
        QCOMPARE(result, QString());
        auto *line = qobject_cast<Stopline *>(net.findObject(5));
        QVERIFY(line);
        QVERIFY(line->isStopline());
        QCOMPARE(line->distance(), distance);
    }

    void connectionsList()
    {
        Network net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(100, 0));
        Lane *in = addEdge(&net, a, b)->lane(0);
        Lane *out = addEdge(&net, b, a)->lane(0);
        Connection *connection = addConnection(&net, in, out);
        // The connection is listed at both its ends: by the stop line of the lane it leaves and by
        // the start line of the lane it enters.
        QCOMPARE(in->stopline()->connections(), QList<Connection *>{connection});
        QCOMPARE(out->startline()->connections(), QList<Connection *>{connection});
        QCOMPARE(in->stopline()->linkedObjects(), QList<NetObject *>{connection});
        // A line that is neither end of the connection does not take it.
        in->startline()->addConnection(connection);
        // The stop line already lists this connection, so adding it again must leave the count at
        // 1. Index 1 is then past the end and gives null.
        in->stopline()->addConnection(connection);
        QCOMPARE(in->startline()->connectionCount(), 0);
        QCOMPARE(in->stopline()->connectionCount(), 1);
        QCOMPARE(in->stopline()->connection(1), nullptr);
        in->stopline()->removeConnection(connection);
        // Removing a connection that is no longer listed must do nothing.
        in->stopline()->removeConnection(connection);
        QCOMPARE(in->stopline()->connectionCount(), 0);
    }

    void freshReadReportsNoChanges()
    {
        Network net;
        Lane *lane = straightLane(&net);
        // One line gets a manual distance and the other the exclude flag, so the document holds
        // values other than the defaults.
        lane->stopline()->setDistance(12);
        lane->startline()->setExcludeFromNodeShape(true);
        for (bool fullData : {false, true}) {
            Network second;
            QCOMPARE(readRoadDocument(&second, writeRoadDocument(&net, fullData)), QString());
            for (Stopline *line : second.findChildren<Stopline *>()) {
                // With true as the first argument the map lists only changes. Values that come
                // from the document must not count as changes, in the short form or with full
                // data.
                QCOMPARE(line->toVariantMap(true, false), QVariantMap());
                const QVariantMap all = line->toVariantMap(false, false);
                QCOMPARE(all.value(x_lane).toInt(), line->lane()->id());
                QCOMPARE(all.value(x_id).toInt(), line->id());
            }
        }
    }

    void inPlaceReloadEqualsFreshRead()
    {
        Network net;
        Lane *lane = straightLane(&net);
        Stopline *line = lane->stopline();
        line->setObjectName("Old");
        line->setProperty("paint", "yellow");
        line->setDistance(12);
        line->setExcludeFromNodeShape(true);
        new CustomObject(line);
        // The element carries nothing but the id, so whatever was set above must fall back to its
        // default instead of surviving the reload.
        const QByteArray element =
            QStringLiteral(R"(<Stopline id="%1"/>)").arg(line->id()).toUtf8();
        QCOMPARE(reloadElement(line, &net, element), QString());
        QVERIFY(line->autoDistance());
        QVERIFY(!line->excludeFromNodeShape());
        QCOMPARE(line->objectName(), QString());
        QVERIFY(line->dynamicPropertyNames().isEmpty());
        QVERIFY(line->children().isEmpty());
        QCOMPARE(line->distance(), 3.75);
        QCOMPARE(line->line(), QLineF(96.25, 1.875, 96.25, -1.875));
        // The full text shows that the written position and line also follow the distance back
        // from 12 to 3.75.
        QCOMPARE(QString(elementText(line, true)),
                 QStringLiteral(R"(<Stopline id="%1" offset="3.75" auto_distance="true" )"
                                R"(exclude_from_node_shape="false" pos="96.25,0.00" )"
                                R"(line="96.25,1.88 96.25,-1.88"/>)")
                     .arg(line->id()));
    }
};

KAV_TEST(TestStopline)
#include "tst_stopline.moc"
