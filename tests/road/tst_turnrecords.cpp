// Edge-to-edge turn records and the split of a flow over them.
#include "testregistry.h"

#include "roadfixtures.h"

#include "control/turnpercentage.h"
#include "geometry/flatgeometry.h"

#include <QtTest>

using namespace Kavrela;
using namespace RoadTest;

using Direction = Kavrela::Connection::Direction;
using Turn = Edge::Connection;

Q_DECLARE_METATYPE(QList<int>)

namespace {

TurnPercentage percentages(int turnaround, int left, int straight, int right)
{
    TurnPercentage tp;
    tp.percent[0] = quint8(turnaround);
    tp.percent[1] = quint8(left);
    tp.percent[2] = quint8(straight);
    tp.percent[3] = quint8(right);
    return tp;
}

// A junction at the origin: an edge from the west ends there, one edge
// leaves at each given angle (QLineF::angle degrees).
struct Fork
{
    Network net;
    Node *centre = nullptr;
    Edge *in = nullptr;
    QList<Edge *> out;

    explicit Fork(const QList<double> &angles, int lanes = 2)
    {
        centre = addNode(&net, QPointF(0, 0));
        in = addEdge(&net, addNode(&net, QPointF(-100, 0), Node::DeadEnd), centre, lanes);
        for (double angle : angles) {
            QLineF direction(0, 0, 100, 0);
            direction.setAngle(angle);
            out.append(addEdge(&net, centre, addNode(&net, direction.p2(), Node::DeadEnd), lanes));
        }
    }
};

} // namespace

class TestTurnRecords : public QObject
{
    Q_OBJECT
private slots:
    void makeFlow_data()
    {
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QList<int>>("split");
        QTest::addColumn<QList<int>>("flows");
        const QList<int> usual = {1, 9, 70, 20};
        // Missing turnaround and left hand 1/2 = 0 and 9/2 = 4 to each
        // present class; the remainder 2 goes to straight.
        QTest::newRow("straight and right") << QList<int>{2, 3} << usual << QList<int>{76, 24};
        // n = 3: left gives 3 to each present class, the remainder 4 goes
        // to straight, the two right records share 23.
        QTest::newRow("two right, one straight")
            << QList<int>{3, 2, 3} << usual << QList<int>{11, 77, 11};
        QTest::newRow("turnarounds only") << QList<int>{0, 0} << usual << QList<int>{50, 50};
        QTest::newRow("every class") << QList<int>{3, 2, 1, 0} << usual << QList<int>{20, 70, 9, 1};
        QTest::newRow("remainder to the first present class")
            << QList<int>{1, 3} << QList<int>{0, 30, 33, 37} << QList<int>{47, 53};
        QTest::newRow("empty list") << QList<int>{} << usual << QList<int>{};
        // Percentages that add up to more than 100 share the flow in their
        // proportions (1/90/70/20 is 0, 49, 38 and 11 of 100, the remainder
        // 2 to the turnaround); none takes more than all of it.
        QTest::newRow("every class, 181 in all")
            << QList<int>{0, 1, 2, 3} << QList<int>{1, 90, 70, 20} << QList<int>{2, 49, 38, 11};
        // Straight 70 + 45 and right 20 + 45 of 180: 63 and 36, the
        // remainder 1 to straight.
        QTest::newRow("straight and right, 180 in all")
            << QList<int>{2, 3} << QList<int>{1, 90, 70, 20} << QList<int>{64, 36};
        QTest::newRow("bytes at their largest")
            << QList<int>{1, 3} << QList<int>{255, 255, 255, 255} << QList<int>{50, 50};
    }
    void makeFlow()
    {
        QFETCH(QList<int>, types);
        QFETCH(QList<int>, split);
        QFETCH(QList<int>, flows);
        QList<Turn *> records;
        for (int type : types) {
            records.append(new Turn(nullptr, nullptr));
            records.constLast()->setType(Direction(type));
        }
        Turn::makeFlow(records, percentages(split.at(0), split.at(1), split.at(2), split.at(3)));
        QList<int> actual;
        for (Turn *record : records)
            actual.append(record->flowPercent());
        qDeleteAll(records);
        QCOMPARE(actual, flows);
    }

    void recordType_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<int>("type");
        QTest::newRow("straight") << 0.0 << int(Direction::straight);
        QTest::newRow("59.9") << 59.9 << int(Direction::straight);
        QTest::newRow("60.1") << 60.1 << int(Direction::right);
        QTest::newRow("178.9") << 178.9 << int(Direction::right);
        QTest::newRow("179.1") << 179.1 << int(Direction::turnaround);
        QTest::newRow("185.9") << 185.9 << int(Direction::turnaround);
        QTest::newRow("186.1") << 186.1 << int(Direction::left);
        QTest::newRow("299.9") << 299.9 << int(Direction::left);
        QTest::newRow("300.1") << 300.1 << int(Direction::straight);
    }
    void recordType()
    {
        QFETCH(double, angle);
        QFETCH(int, type);
        Fork fork({angle});
        const Turn record(fork.in, fork.out.first());
        QCOMPARE(int(record.type()), type);
        QCOMPARE(record.from(), fork.in);
        QCOMPARE(record.to(), fork.out.first());
        QCOMPARE(record.flowPercent(), 0);
        // The path runs from the end of the incoming carriageway to the
        // start of the outgoing one (an arc ends within 0.1 of them).
        QVERIFY(flatDistance(record.skeleton().constFirst(),
                             fork.in->carriagewaySkeleton().constLast()) <= 0.1);
        QVERIFY(flatDistance(record.skeleton().constLast(),
                             fork.out.first()->carriagewaySkeleton().constFirst()) <= 0.1);
        QVERIFY(record.connections().isEmpty());
    }

    void oneRecordPerFollowingEdge()
    {
        // Right onto the first edge, straight onto the second.
        Fork fork({90, 0});
        Edge *right = fork.out.at(0);
        Edge *ahead = fork.out.at(1);
        Connection *toRight = addConnection(&fork.net, fork.in->lane(0), right->lane(0));
        Connection *ahead0 = addConnection(&fork.net, fork.in->lane(0), ahead->lane(0));
        Connection *ahead1 = addConnection(&fork.net, fork.in->lane(1), ahead->lane(1));

        const QList<Turn *> records = fork.in->connections();
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(0)->to(), right);
        QCOMPARE(records.at(0)->type(), Direction::right);
        QCOMPARE(records.at(0)->connections(), QList<Connection *>{toRight});
        QCOMPARE(records.at(1)->to(), ahead);
        QCOMPARE(records.at(1)->type(), Direction::straight);
        QCOMPARE(records.at(1)->connections(), (QList<Connection *>{ahead0, ahead1}));
        qDeleteAll(records);

        // Without lane connections, or without a skeleton, there are none.
        QVERIFY(right->connections().isEmpty());
        Edge loose;
        QVERIFY(loose.connections().isEmpty());
    }

    void copiesShareMovesHandOver()
    {
        Fork fork({0});
        Connection *lane = addConnection(&fork.net, fork.in->lane(0), fork.out.first()->lane(0));
        Turn record(fork.in, fork.out.first());
        record.setType(Direction::left);

        Turn copy(record);
        QCOMPARE(copy.connections(), QList<Connection *>{lane});
        QCOMPARE(record.connections(), QList<Connection *>{lane});
        QCOMPARE(copy.type(), Direction::left);
        QCOMPARE(copy.skeleton(), record.skeleton());

        Turn moved(std::move(copy));
        QCOMPARE(moved.connections(), QList<Connection *>{lane});
        QVERIFY(copy.connections().isEmpty());
        QCOMPARE(moved.skeleton(), record.skeleton());

        Turn assigned(nullptr, nullptr);
        assigned = std::move(moved);
        QCOMPARE(assigned.connections(), QList<Connection *>{lane});
        QCOMPARE(assigned.to(), fork.out.first());
        QVERIFY(moved.connections().isEmpty());
    }
};

KAV_TEST(TestTurnRecords)
#include "tst_turnrecords.moc"
