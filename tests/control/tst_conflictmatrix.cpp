// Conflict matrix: the three tables, and their computation from the paths
// of the signal groups' connections and crosswalks.
#include "testregistry.h"

#include "signalfixtures.h"

#include <QtTest>

#include <cmath>

#include "road/crosswalk.h"

using namespace Kavrela;
using namespace ControlTest;

namespace {

// Tests the conflict matrix as storage for ordered pairs of signal groups, and the values
// Network::findConflictMatrix() works out for it. The tests of computed values start from a
// Crossing and bundle its turns into groups; several first lay simple paths on the connections, so
// that the crossing points can be read off the coordinates. The off and on distances are then
// compared with figures worked by hand, and the times with clearance(), which states the formula a
// second time. In a query the first group is the one that enters and the second the one that
// leaves. Two further tests cover the empty list and the shared ownership of the matrix.
GeoPolyline path(const QVector<QPointF> &points)
{
    return GeoPolyline(points);
}

// Groups of a granule over the crossing of the road tests, and the turns
// at it by arm names.
struct Crossing
{
    Network net;
    SignalledJunction j;
    Granule *granule = nullptr;

    Crossing()
    {
        j = buildCrossing(&net);
        // The granule covers the centre node alone and has to exist before group() is called,
        // because every signal group is created as its child.
        granule = new Granule(QList<Node *>{j.centre}, &net);
        net.addItem(granule, 0);
    }

    Connection *turn(const char *from, const char *to)
    {
        // An unknown arm name yields a null edge from value(), so the names must be those
        // buildCrossing() uses.
        return connectionBetween(j.in.value(from), j.out.value(to));
    }

    // The defaults of 8 m and 4 m/s² are the figures that reappear as the first and last arguments
    // of clearance() in the expectations below; change them together.
    SignalGroup *group(const QList<Connection *> &connections, double length = 8,
                       double deceleration = 4)
    {
        auto *group = new SignalGroup(granule);
        // The order of the list is kept on purpose: the speed used for a group depends on which of
        // its connections comes last.
        for (Connection *connection : connections)
            group->addConnection(connection);
        group->setMidVehicleLength(length);
        group->setMaxDeceleration(deceleration);
        net.addItem(group, 0);
        return group;
    }
};

// Time for the leaving vehicle to clear the conflict point: its length plus the distance to the
// point at full speed, and half the speed over the deceleration. Speed comes in km/h, hence the
// 3.6. For 6 m, 25 m, 60 km/h and 3 m/s² this is 31 / 16.67 + 8.33 / 3 = 1.86 + 2.78 = 4.64 s.
double clearance(double length, double off, double speed, double deceleration)
{
    const double v = speed / 3.6;
    return (length + off) / v + v * 0.5 / deceleration;
}

} // namespace

// The slots share no state, so they can run alone or in any order.
class TestConflictMatrix : public QObject
{
    Q_OBJECT
private slots:
    void tablesHoldOrderedPairs()
    {
        SignalGroup a;
        SignalGroup b;
        ConflictMatrix matrix;
        // A pair that was never set reads as NaN rather than zero, since zero is a legitimate
        // distance. NaN does not equal itself, hence qIsNaN() here.
        QVERIFY(qIsNaN(matrix.releaf(&a, &b)));
        QVERIFY(qIsNaN(matrix.offDistance(&a, &a)));
        QVERIFY(qIsNaN(matrix.onDistance(&b, &a)));

        matrix.setReleaf(&a, &b, 3.5);
        QCOMPARE(matrix.releaf(&a, &b), 3.5);
        // A value belongs to one direction and one table: neither the swapped pair nor the off
        // distance of the same pair has gained anything.
        QVERIFY(qIsNaN(matrix.releaf(&b, &a)));
        QVERIFY(qIsNaN(matrix.offDistance(&a, &b)));
        matrix.setReleaf(&a, &b, 4.25);
        QCOMPARE(matrix.releaf(&a, &b), 4.25);

        // A group paired with itself is a valid key.
        matrix.setOnDistance(&a, &a, 2);
        QCOMPARE(matrix.onDistance(&a, &a), 2.0);
        // Storing NaN brings a pair back to the unset state, and doing so for a pair that never
        // had a value does no harm.
        matrix.setOnDistance(&a, &a, qQNaN());
        QVERIFY(qIsNaN(matrix.onDistance(&a, &a)));
        matrix.setOnDistance(&b, &b, qQNaN());
        QVERIFY(qIsNaN(matrix.onDistance(&b, &b)));
        matrix.setOffDistance(&b, &a, 7);
        QCOMPARE(matrix.offDistance(&b, &a), 7.0);
        QCOMPARE(matrix.releaf(&a, &b), 4.25);
    }

    void destructionIsAnnounced()
    {
        auto *matrix = new ConflictMatrix;
        // The spy must be connected before the delete; it keeps its count after the sender is
        // gone.
        QSignalSpy gone(matrix, &ConflictMatrix::beforeDestroyed);
        delete matrix;
        QCOMPARE(gone.count(), 1);
    }

    // A left turn of S crosses a through movement of E 25 m along the turn
    // and 8 m along the through path.
    void clearanceOfCrossingPaths()
    {
        Crossing c;
        Connection *left = c.turn("west", "north");
        Connection *through = c.turn("south", "north");
        // This path runs along y = -2 and meets the line x = 0 of the through path at (0, -2): 25
        // m from its own start at x = -25, and 8 m from the start of the other at y = -10.
        QVERIFY(left->setSkeleton(path({{-25, -2}, {5, -2}, {20, 20}})));
        QVERIFY(through->setSkeleton(path({{0, -10}, {0, 20}})));
        SignalGroup *s = c.group({left}, 6, 3);
        SignalGroup *e = c.group({through});

        const QSharedPointer<ConflictMatrix> matrix =
            c.net.findConflictMatrix({s, e}, false, false, {});
        QVERIFY(matrix);
        QCOMPARE(matrix->parent(), &c.net);
        QCOMPARE(c.net.errorString(), QString());
        // With e entering and s leaving, off is measured along the path of s and on along the path
        // of e.
        QCOMPARE(matrix->offDistance(e, s), 25.0);
        QCOMPARE(matrix->onDistance(e, s), 8.0);
        // The literal figure guards the helper: the next check alone would still pass if
        // clearance() and the program shared the same mistake.
        QVERIFY(qAbs(matrix->releaf(e, s) - 4.64) < 0.005);
        QVERIFY(qAbs(matrix->releaf(e, s) - clearance(6, 25, 60, 3)) < 1e-9);
        // The other way round: the through movement ends, the turn enters.
        QCOMPARE(matrix->offDistance(s, e), 8.0);
        QCOMPARE(matrix->onDistance(s, e), 25.0);
        // Length and deceleration are now those of e, the group that leaves: 16 / 16.67 + 8.33 / 4
        // = 3.04 s.
        QVERIFY(qAbs(matrix->releaf(s, e) - clearance(8, 8, 60, 4)) < 1e-9);
        QVERIFY(qIsNaN(matrix->releaf(s, s)));
    }

    // Off accumulates over the connections of S; the last connection with a
    // conflict gives the speed.
    void offAccumulatesOverTheConnectionsOfS()
    {
        Crossing c;
        Connection *first = c.turn("west", "north");
        Connection *second = c.turn("west", "south");
        Connection *through = c.turn("south", "north");
        QVERIFY(first->setSkeleton(path({{-25, -2}, {5, -2}, {20, 20}})));
        // This path meets x = 0 at (0, -5), so it is 10 m along the second connection and 5 m
        // along the through path, against 25 m and 8 m for the first.
        QVERIFY(second->setSkeleton(path({{-10, -5}, {10, -5}})));
        second->setMaxSpeed(30);
        QVERIFY(through->setSkeleton(path({{0, -10}, {0, 20}})));
        SignalGroup *s = c.group({first, second}, 6, 3);
        SignalGroup *e = c.group({through});

        const QSharedPointer<ConflictMatrix> matrix =
            c.net.findConflictMatrix({s, e}, false, false, {});
        // The 25 m of the first connection outlasts the 10 m of the second, while on takes the 5
        // m. Off and speed therefore come from different connections: 31 / 8.33 + 4.17 / 3 = 5.11
        // s.
        QCOMPARE(matrix->offDistance(e, s), 25.0);
        QCOMPARE(matrix->onDistance(e, s), 5.0);
        QVERIFY(qAbs(matrix->releaf(e, s) - clearance(6, 25, 30, 3)) < 1e-9);
    }

    void movementsFromOneEdgeNeverConflict()
    {
        Crossing c;
        Connection *left = c.turn("west", "north");
        Connection *right = c.turn("west", "south");
        // The two paths do cross, at (0, -2), so only the common edge they start from can keep the
        // pair free of a conflict.
        QVERIFY(left->setSkeleton(path({{-10, -2}, {10, -2}})));
        QVERIFY(right->setSkeleton(path({{0, -10}, {0, 10}})));
        SignalGroup *a = c.group({left});
        SignalGroup *b = c.group({right});
        // The same connection in both groups meets itself nowhere either.
        SignalGroup *both = c.group({left});
        const QSharedPointer<ConflictMatrix> matrix =
            c.net.findConflictMatrix({a, b, both}, false, false, {});
        // All nine ordered pairs are checked, including each group with itself.
        for (SignalGroup *x : {a, b, both}) {
            for (SignalGroup *y : {a, b, both}) {
                QVERIFY(qIsNaN(matrix->releaf(x, y)));
                QVERIFY(qIsNaN(matrix->offDistance(x, y)));
            }
        }
    }

    // The automatic paths of the crossing: the through movements cross in
    // the middle, 3.5 + 1.75 m after their stop lines.
    void automaticPathsOfTheCrossing()
    {
        Crossing c;
        SignalGroup *westEast = c.group({c.turn("west", "east"), c.turn("east", "west")});
        SignalGroup *southNorth = c.group({c.turn("south", "north"), c.turn("north", "south")});
        const QSharedPointer<ConflictMatrix> matrix =
            c.net.findConflictMatrix({westEast, southNorth}, true, false, {});
        // Each through path is crossed by both opposing movements, once at 1.75 m and once at 5.25
        // m. Off takes the farther point and on the nearer one, which gives the longest way out
        // and the shortest way in.
        QVERIFY(qAbs(matrix->offDistance(southNorth, westEast) - 5.25) < 1e-9);
        QVERIFY(qAbs(matrix->onDistance(southNorth, westEast) - 1.75) < 1e-9);
        QVERIFY(qAbs(matrix->releaf(southNorth, westEast) - clearance(8, 5.25, 60, 4)) < 1e-9);
        // Both groups have the same lengths, speeds and geometry, so the two directions must
        // agree.
        QCOMPARE(matrix->releaf(westEast, southNorth), matrix->releaf(southNorth, westEast));
    }

    void selectionLimitsThePairs()
    {
        Crossing c;
        SignalGroup *a = c.group({c.turn("west", "east")});
        SignalGroup *b = c.group({c.turn("south", "north")});
        SignalGroup *d = c.group({c.turn("north", "south")});
        const QSharedPointer<ConflictMatrix> all =
            c.net.findConflictMatrix({a, b, d}, true, false, {});
        QVERIFY(!qIsNaN(all->releaf(b, a)));
        QVERIFY(!qIsNaN(all->releaf(a, b)));
        QVERIFY(!qIsNaN(all->releaf(d, a)));

        // A pair is selected by having a value in this matrix. The 1 is a mere marker: the result
        // must hold the computed time, not the marker.
        QSharedPointer<ConflictMatrix> selection(new ConflictMatrix);
        selection->setReleaf(b, a, 1);
        const QSharedPointer<ConflictMatrix> some =
            c.net.findConflictMatrix({a, b, d}, true, false, selection);
        QCOMPARE(some->releaf(b, a), all->releaf(b, a));
        // Selecting (b, a) does not select (a, b), although the unrestricted run found a conflict
        // there too.
        QVERIFY(qIsNaN(some->releaf(a, b)));
        QVERIFY(qIsNaN(some->releaf(d, a)));
        QVERIFY(qIsNaN(some->offDistance(a, d)));
    }

    void emptyListIsAnError()
    {
        Network net;
        QVERIFY(net.findConflictMatrix({}, false, false, {}).isNull());
        QCOMPARE(net.errorString(),
                 QStringLiteral("Signal group list must contain more than two items"));
        SignalGroup alone;
        // One group is enough for a matrix, and the successful call also wipes the error left by
        // the failed one.
        const QSharedPointer<ConflictMatrix> matrix =
            net.findConflictMatrix({&alone}, false, false, {});
        QVERIFY(matrix);
        QCOMPARE(net.errorString(), QString());
    }

    // The network owns the matrix it made; whoever deletes it first, it is
    // deleted once.
    void matrixOutlivedByItsHolderOrItsNetwork()
    {
        QSharedPointer<ConflictMatrix> kept;
        {
            Network net;
            SignalGroup group;
            kept = net.findConflictMatrix({&group}, false, false, {});
            // A QSharedPointer does not notice that its object was deleted elsewhere, so a
            // separate QPointer tells whether clear() took the matrix.
            QPointer<ConflictMatrix> guard(kept.data());
            net.clear();
            QVERIFY(guard.isNull());
            // A second matrix is held across the end of the block, where the network's destructor
            // deletes it instead of clear().
            kept = net.findConflictMatrix({&group}, false, false, {});
        }
        // Releasing the last holder after the network has gone must not delete the matrix again.
        kept.reset();

        Network net;
        SignalGroup group;
        // The returned pointer is a temporary and the only holder, so the matrix dies at the end
        // of this statement while its network lives on.
        QPointer<ConflictMatrix> guard(net.findConflictMatrix({&group}, false, false, {}).data());
        QVERIFY(guard.isNull());
    }

    void crosswalksOfTheGroups()
    {
        Crossing c;
        Edge *northOut = c.j.out.value("north");
        Edge *northIn = c.j.in.value("north");
        auto *walk = new CrossWalk(&c.net);
        walk->setJunction(c.j.centre);
        walk->setLane1(northOut->lane(0));
        walk->setLane2(northIn->lane(0));
        walk->setOffset1(8);
        walk->setOffset2(8);
        c.net.addItem(walk, 0);
        const GeoPolyline walkLine = walk->skeleton();
        QVERIFY(walkLine.count() >= 2);
        // At this speed the whole crosswalk takes 8 s. No 3.6 is involved: a crosswalk's speed
        // counts in metres per second, unlike that of a connection.
        walk->setMaxSpeed(walk->length() / 8);

        // A movement of E across the crosswalk's centre line.
        const QPointF middle = walkLine.lineAtDistance(walkLine.length() / 2, true).pointAt(0.5);
        Connection *across = c.turn("west", "east");
        // The two end points lie symmetrically about the middle, so the path passes exactly
        // through it.
        QVERIFY(across->setSkeleton(path({middle + QPointF(-20, -1), middle + QPointF(20, 1)})));
        auto *pedestrians = new SignalGroup(c.granule);
        pedestrians->addCrossWalk(walk);
        c.net.addItem(pedestrians, 0);
        SignalGroup *vehicles = c.group({across});

        QSharedPointer<ConflictMatrix> matrix =
            c.net.findConflictMatrix({pedestrians, vehicles}, false, false, {});
        // Half the crosswalk at length / 8 per second is 4 s, with no term for vehicle length or
        // braking.
        QVERIFY(qAbs(matrix->releaf(vehicles, pedestrians) - 4.0) < 1e-9);
        matrix = c.net.findConflictMatrix({pedestrians, vehicles}, true, false, {});
        // Setting the second argument leaves crosswalks out, in both directions.
        QVERIFY(qIsNaN(matrix->releaf(vehicles, pedestrians)));
        QVERIFY(qIsNaN(matrix->releaf(pedestrians, vehicles)));

        // Pedestrians entering behind a movement that leaves over the
        // crosswalk's lane: only straight movements with straight-only.
        Connection *straight = c.turn("south", "north");
        Connection *left = c.turn("east", "north");
        SignalGroup *throughGroup = c.group({straight});
        SignalGroup *leftGroup = c.group({left});
        matrix = c.net.findConflictMatrix({throughGroup, leftGroup, pedestrians}, false, true, {});
        QCOMPARE(matrix->onDistance(pedestrians, throughGroup), 0.0);
        // The crosswalk lies on the exit lane beyond the end of the connection, so off is more
        // than the connection's own length.
        QVERIFY(matrix->offDistance(pedestrians, throughGroup) > straight->length());
        // This turn leaves over the same exit lane, so only the third argument keeps it out; the
        // run without it below finds the conflict.
        QVERIFY(qIsNaN(matrix->releaf(pedestrians, leftGroup)));
        matrix = c.net.findConflictMatrix({throughGroup, leftGroup, pedestrians}, false, false, {});
        QCOMPARE(matrix->onDistance(pedestrians, leftGroup), 0.0);
        QVERIFY(matrix->releaf(pedestrians, leftGroup) > 0);
    }
};

KAV_TEST(TestConflictMatrix)
#include "tst_conflictmatrix.moc"
