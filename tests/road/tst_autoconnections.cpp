// The automatic lane connections of a junction.
#include "testregistry.h"

#include "roadfixtures.h"

#include <QtTest>

#include <cmath>

using namespace Kavrela;
using namespace RoadTest;

namespace {

// A junction at the origin with roads to far dead ends.
struct Junction
{
    // Declared before centre, so it is already constructed when the constructor creates the node
    // in it. Nodes and edges are created with this network as their parent, so the struct deletes
    // nothing itself.
    Network net;
    Node *centre = nullptr;

    Junction() { centre = addNode(&net, QPointF(0, 0)); }

    // An edge between the centre and a dead end at the given direction
    // (degrees of QLineF::angle, so clockwise with y north) and distance.
    Edge *arm(const QString &name, double angle, bool incoming, int lanes, double length = 100)
    {
        QLineF direction(QPointF(0, 0), QPointF(length, 0));
        // Turning the line keeps its length and moves only its far end: angle 90 with length 100
        // puts the node at (0, -100), which is south with y north.
        direction.setAngle(angle);
        Node *far = addNode(&net, direction.p2(), Node::DeadEnd);
        Edge *edge = incoming ? addEdge(&net, far, centre, lanes, 3.5)
                              : addEdge(&net, centre, far, lanes, 3.5);
        // The name is how table() labels the edge and how tJunction finds it again, so it must be
        // unique within one junction.
        edge->setObjectName(name);
        return edge;
    }

    // Two one-way edges towards a direction, each kept to its right.
    void road(const QString &name, double angle, int lanes)
    {
        for (bool incoming : {true, false}) {
            Edge *edge = arm(name + (incoming ? "in" : "out"), angle, incoming, lanes);
            // Half the total lane width, 3.5 for two lanes and 1.75 for one, moves each direction
            // off the axis the two edges share.
            edge->setLanesOffset(lanes * 3.5 * 0.5);
        }
    }

    // "from edge:lane > to edge:lane class", sorted.
    QStringList table() const
    {
        // Indexed by the numeric value of Connection::direction(), so the order must follow that
        // enumeration; a value above 3 would read past the array.
        static const char *const names[] = {"turnaround", "left", "straight", "right"};
        QStringList rows;
        for (Connection *connection : centre->connections()) {
            Lane *from = connection->startLane();
            Lane *to = connection->endLane();
            rows.append(QStringLiteral("%1:%2 > %3:%4 %5")
                            .arg(from->edge()->objectName())
                            .arg(from->edge()->laneIndex(from))
                            .arg(to->edge()->objectName())
                            .arg(to->edge()->laneIndex(to))
                            .arg(QLatin1String(names[connection->direction()])));
        }
        // Makes the result independent of the order in which the node lists its connections.
        // Expected lists must therefore be in sorted order too.
        rows.sort();
        return rows;
    }
};

} // namespace

// Each test builds a small junction, runs Node::makeConnections on its centre and compares the
// resulting connections as text rows from table(). The cases cover lane choice by turn class,
// repeated runs over existing connections, and the conditions under which a connection is left
// out.
class TestAutoConnections : public QObject
{
    Q_OBJECT
private slots:
    void fourArmJunction()
    {
        Junction j;
        j.road("E", 0, 2);
        j.road("S", 90, 2);
        j.road("W", 180, 2);
        j.road("N", 270, 2);
        j.centre->makeConnections();
        QStringList expected;
        // From each road: right from lane 0 onto lane 0, straight lane by
        // lane, left from lane 1 onto lane 0, the U-turn from lane 1 onto
        // lane 1.
        const QStringList order = {"E", "S", "W", "N"};
        // The arms are listed in steps of 90 degrees, so neighbours follow from the index. Traffic
        // from E (0) heads west: its right is N (3), ahead is W (2) and left is S (1). Five rows
        // for each of four arms give 20.
        for (int i = 0; i < 4; ++i) {
            const QString in = order.at(i) + "in";
            const QString back = order.at(i) + "out";
            const QString right = order.at((i + 3) % 4) + "out";
            const QString ahead = order.at((i + 2) % 4) + "out";
            const QString left = order.at((i + 1) % 4) + "out";
            expected << in + ":0 > " + right + ":0 right" << in + ":0 > " + ahead + ":0 straight"
                     << in + ":1 > " + ahead + ":1 straight" << in + ":1 > " + left + ":0 left"
                     << in + ":1 > " + back + ":1 turnaround";
        }
        expected.sort();
        QCOMPARE(j.table(), expected);

        // A second run keeps every connection object and makes none.
        const QList<Connection *> before = j.centre->connections();
        // Counts objects in the whole network, so a surplus one is noticed even if the centre does
        // not list it.
        const int objects = allObjects(&j.net).size();
        j.centre->makeConnections();
        // Compares pointers, so connections deleted and rebuilt with equal lanes would fail here
        // although table() would look the same.
        QCOMPARE(j.centre->connections(), before);
        QCOMPARE(allObjects(&j.net).size(), objects);
    }

    void tJunction()
    {
        // A main road of two lanes each way with a one-lane stem from the
        // south; a connection of the rules made beforehand stays, one the
        // rules do not give goes.
        Junction j;
        j.road("E", 0, 2);
        j.road("W", 180, 2);
        j.road("S", 90, 1);
        // Found by the object names that road() assigned; Win arrives from the west and Eout
        // leaves eastwards, so together they form the straight path.
        Edge *west = j.net.findChildren<Edge *>("Win").value(0);
        Edge *east = j.net.findChildren<Edge *>("Eout").value(0);
        // QPointer turns null when its object is destroyed, which lets the checks below tell a
        // kept connection from a deleted one.
        QPointer<Connection> kept = addConnection(&j.net, west->lane(0), east->lane(0));
        // A setting made by hand, to show that the kept connection also keeps its properties.
        kept->setMaxSpeed(30);
        // Straight traffic pairs equal lane numbers here, so lane 0 onto lane 1 matches no rule.
        QPointer<Connection> wrong = addConnection(&j.net, west->lane(0), east->lane(1));

        j.centre->makeConnections();
        // Already in sorted order, as table() returns it. The single stem lane serves right, left
        // and turnaround alike, and Win has no left row because there is no northern arm.
        const QStringList expected = {
            "Ein:0 > Wout:0 straight", "Ein:1 > Eout:1 turnaround", "Ein:1 > Sout:0 left",
            "Ein:1 > Wout:1 straight", "Sin:0 > Eout:0 right",      "Sin:0 > Sout:0 turnaround",
            "Sin:0 > Wout:0 left",     "Win:0 > Eout:0 straight",   "Win:0 > Sout:0 right",
            "Win:1 > Eout:1 straight", "Win:1 > Wout:1 turnaround"};
        QCOMPARE(j.table(), expected);
        QVERIFY(kept);
        QCOMPARE(kept->maxSpeed(), 30.0);
        // No event loop runs in between, so the connection must be gone by the time
        // makeConnections returns; a deferred deletion would fail.
        QVERIFY(!wrong);

        const QList<Connection *> before = j.centre->connections();
        j.centre->makeConnections();
        QCOMPARE(j.centre->connections(), before);
    }

    // The rows sit 0.1 degree either side of each class bound: 60, 179, 186 and 300. Angles grow
    // clockwise, so 90 is a right turn, and the straight class wraps around 0.
    void turnClassBounds_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<QStringList>("expected");
        // Two lanes in and out: each class pairs its own lanes.
        const QStringList right = {"in:0 > out:0 right"};
        const QStringList straight = {"in:0 > out:0 straight", "in:1 > out:1 straight"};
        const QStringList uTurn = {"in:1 > out:1 turnaround"};
        const QStringList left = {"in:1 > out:0 left"};
        QTest::newRow("0") << 0.0 << straight;
        QTest::newRow("59.9") << 59.9 << straight;
        QTest::newRow("60.1") << 60.1 << right;
        QTest::newRow("90") << 90.0 << right;
        QTest::newRow("178.9") << 178.9 << right;
        QTest::newRow("179.1") << 179.1 << uTurn;
        QTest::newRow("185.9") << 185.9 << uTurn;
        QTest::newRow("186.1") << 186.1 << left;
        QTest::newRow("299.9") << 299.9 << left;
        QTest::newRow("300.1") << 300.1 << straight;
    }
    void turnClassBounds()
    {
        QFETCH(double, angle);
        QFETCH(QStringList, expected);
        Junction j;
        // Direction 180 places the dead end in the west, so traffic enters heading east, at angle
        // 0.
        j.arm("in", 180, true, 2);
        // The outgoing edge leaves at the angle relative to the incoming
        // direction (0).
        j.arm("out", angle, false, 2);
        j.centre->makeConnections();
        QCOMPARE(j.table(), expected);
    }

    void uTurnsNeedRoomAndNoTrams_data()
    {
        QTest::addColumn<int>("classes");
        QTest::addColumn<double>("length");
        QTest::addColumn<int>("made");
        QTest::newRow("long lane") << int(Lane::defaultAllowed) << 100.0 << 1;
        // 12 m minus the start line 3.5 back from the junction.
        QTest::newRow("short lane") << int(Lane::defaultAllowed) << 12.0 << 0;
        QTest::newRow("tram only") << int(Lane::vcTram) << 100.0 << 0;
        QTest::newRow("tram and bus") << int(Lane::vcTram | Lane::vcBus) << 100.0 << 1;
    }
    void uTurnsNeedRoomAndNoTrams()
    {
        QFETCH(int, classes);
        QFETCH(double, length);
        QFETCH(int, made);
        Junction j;
        // Both edges lie in the same direction, so turning back is the only possible connection
        // and the count is 0 or 1. The length applies to the outgoing edge alone; the incoming one
        // stays at 100.
        Edge *in = j.arm("in", 0, true, 1);
        Edge *out = j.arm("out", 0, false, 1, length);
        in->lane(0)->setAllowed(Lane::VehicleClasses(classes));
        out->lane(0)->setAllowed(Lane::VehicleClasses(classes));
        j.centre->makeConnections();
        QCOMPARE(j.centre->connections().size(), made);
    }

    void straightPairsFromTheLeft_data()
    {
        QTest::addColumn<int>("inLanes");
        QTest::addColumn<int>("outLanes");
        // Index of the incoming lane to close, or -1 for none.
        QTest::addColumn<int>("closedLane");
        QTest::addColumn<QStringList>("expected");
        // Pairing starts at the highest lane numbers, 2 onto 1 and then 1 onto 0, which leaves
        // incoming lane 0 without a straight connection.
        QTest::newRow("three onto two")
            << 3 << 2 << -1 << QStringList{"in:1 > out:0 straight", "in:2 > out:1 straight"};
        // The leftmost incoming lane takes no traffic: the outgoing lane
        // beside it stays free.
        QTest::newRow("leftmost closed")
            << 3 << 3 << 2 << QStringList{"in:0 > out:0 straight", "in:1 > out:1 straight"};
    }
    void straightPairsFromTheLeft()
    {
        QFETCH(int, inLanes);
        QFETCH(int, outLanes);
        QFETCH(int, closedLane);
        QFETCH(QStringList, expected);
        Junction j;
        Edge *in = j.arm("in", 180, true, inLanes);
        j.arm("out", 0, false, outLanes);
        if (closedLane >= 0)
            in->lane(closedLane)->setAllowed(Lane::VehicleClasses());
        j.centre->makeConnections();
        QCOMPARE(j.table(), expected);
    }

    void pedestrianPathsMustNotCrossTraffic_data()
    {
        QTest::addColumn<bool>("crossingIsPedestrian");
        QTest::newRow("crossing traffic") << false;
        QTest::newRow("crossing pedestrians") << true;
    }
    void pedestrianPathsMustNotCrossTraffic()
    {
        QFETCH(bool, crossingIsPedestrian);
        // A footway from west to east crosses a road from south to north.
        Junction j;
        const QList<Edge *> footway = {j.arm("in", 180, true, 1), j.arm("out", 0, false, 1)};
        const QList<Edge *> road = {j.arm("S", 90, true, 1), j.arm("N", 270, false, 1)};
        for (Edge *edge : footway)
            edge->lane(0)->setAllowed(Lane::vcPedestrian);
        if (crossingIsPedestrian) {
            for (Edge *edge : road)
                edge->lane(0)->setAllowed(Lane::vcPedestrian);
        }
        j.centre->makeConnections();
        const QStringList table = j.table();
        // The footway's row must be present exactly when the crossing road is pedestrian too. Only
        // the two straight rows are looked up, so other turns do not affect the result.
        QCOMPARE(table.contains("in:0 > out:0 straight"), crossingIsPedestrian);
        QVERIFY(table.contains("S:0 > N:0 straight"));
    }

    void loopEdgeIsNeverPairedWithItself()
    {
        Junction j;
        j.arm("in", 180, true, 1);
        j.arm("out", 0, false, 1);
        // Starting and ending at the centre makes this edge both incoming and outgoing there, so
        // it could be matched with itself.
        auto *loop = new Edge(&j.net);
        loop->setStart(j.centre);
        loop->setEnd(j.centre);
        loop->setObjectName("loop");
        j.net.addItem(loop, 0);
        loop->setLanesCount(1);
        // A closed diamond gives the edge a real course: it leaves towards (30, 30) and returns
        // from (-30, 30), though both ends share one point.
        loop->setSkeleton(
            GeoPolyline(QVector<QPointF>{{0, 0}, {30, 30}, {0, 60}, {-30, 30}, {0, 0}}));
        j.centre->makeConnections();
        const QStringList table = j.table();
        // The loop must not lead into itself, yet it still has to connect with the other arms both
        // as a source and as a target.
        QVERIFY(table.filter(QRegularExpression("^loop:.*> loop:")).isEmpty());
        QVERIFY(!table.filter(QRegularExpression("^loop:")).isEmpty());
        QVERIFY(!table.filter(QRegularExpression("> loop:")).isEmpty());
    }

    void deadEndAndLooseNodeMakeNothing()
    {
        Junction j;
        j.arm("in", 180, true, 1);
        j.arm("out", 0, false, 1);
        // These arms would give a straight connection at a junction, so the node type alone
        // accounts for the empty result.
        j.centre->setType(Node::DeadEnd);
        j.centre->makeConnections();
        QCOMPARE(j.net.findChildren<Connection *>().size(), 0);

        // Has no parent network, but is typed as a junction so that the dead-end rule is not what
        // stops it.
        Node loose(QPointF(0, 0));
        loose.setType(Node::Junction);
        // Must precede the call. QtTest also fails the test if the announced warning never
        // arrives, so this line checks the message as well.
        QTest::ignoreMessage(QtWarningMsg, "Node::makeConnections: can't find parent net");
        loose.makeConnections();
    }
};

KAV_TEST(TestAutoConnections)
#include "tst_autoconnections.moc"
