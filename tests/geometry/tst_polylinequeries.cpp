// Metric queries and join of GeoPolyline.
#include "testregistry.h"

#include "pointlisttest.h"

#include "geometry/geopolyline.h"

#include <QTransform>
#include <QtTest>

#include <cmath>
#include <limits>

using Kavrela::GeoPolyline;
using Pts = QVector<QPointF>;

namespace {
// Shared inputs with easily checked lengths: kStraight is 10 long, kElbow and kThree are 20 each.
// Changing a coordinate shifts the hand-computed distances in the tables below.
const Pts kStraight{{0, 0}, {10, 0}};
const Pts kElbow{{0, 0}, {10, 0}, {10, 10}}; // a left turn
const Pts kThree{{0, 0}, {10, 0}, {20, 0}};
} // namespace

// Qt Test runs the private slots and calls a slot named X_data first to fill the table for X,
// which then runs once per row. QFETCH looks a column up by name and type, so the string in
// addColumn and the variable in the test must stay in step. Inputs and expected values are plain
// point lists, so a row can be checked by hand without building a GeoPolyline.
class TestPolylineQueries : public QObject
{
    Q_OBJECT
private slots:
    void join_data()
    {
        QTest::addColumn<Pts>("a");
        QTest::addColumn<Pts>("b");
        QTest::addColumn<Pts>("expected");
        QTest::newRow("other empty") << kStraight << Pts() << kStraight;
        QTest::newRow("this empty") << Pts() << kElbow << kElbow;
        QTest::newRow("other one point") << kStraight << Pts{{20, 5}}
                                         << Pts{{0, 0}, {10, 0}, {20, 5}};
        // The gap is 0.05, so the lone point gives way to the other polyline's start. In the next
        // row the gap is 5 and both points stay.
        QTest::newRow("this one point, other starts close")
            << Pts{{0, 0}} << Pts{{0.05, 0}, {10, 0}} << Pts{{0.05, 0}, {10, 0}};
        QTest::newRow("this one point, other apart")
            << Pts{{0, 0}} << Pts{{5, 0}, {10, 0}} << Pts{{0, 0}, {5, 0}, {10, 0}};
        // The last segment of a and the first of b cross at (8, 0). That point replaces both the
        // tail (10, 0) and the head (8, -2), so neither overhanging end survives.
        QTest::newRow("crossing segments meet")
            << kStraight << Pts{{8, -2}, {8, 5}, {8, 10}} << Pts{{0, 0}, {8, 0}, {8, 5}, {8, 10}};
        // The gap from (10, 0) to (10.5, 0.5) is about 0.71. The ends are merged by dropping the
        // last point of a and keeping the start of b, not by averaging. The gap of 2 in the next
        // row leaves both points in place.
        QTest::newRow("start closer than 1")
            << kStraight << Pts{{10.5, 0.5}, {20, 0}} << Pts{{0, 0}, {10.5, 0.5}, {20, 0}};
        QTest::newRow("apart") << kStraight << Pts{{12, 0}, {20, 0}}
                               << Pts{{0, 0}, {10, 0}, {12, 0}, {20, 0}};
    }
    void join()
    {
        QFETCH(Pts, a);
        QFETCH(Pts, b);
        QFETCH(Pts, expected);
        GeoPolyline p(a);
        p.join(GeoPolyline(b));
        KAV_COMPARE_NEAR(p.points(), expected, 1e-12);
        // The bound has to follow the changed points, so it is compared with that of a polyline
        // built afresh from the expected ones.
        QCOMPARE(p.boundingRect(), GeoPolyline(expected).boundingRect());
    }

    void joinWithItself()
    {
        GeoPolyline p(kElbow);
        // The argument is the object being changed, so join must not lose the argument's points
        // while it edits its own. The expected (10, 0) appears three times: the own middle vertex,
        // the meeting point that replaces (10, 10), and the argument's second point.
        p.join(p);
        // The last segment (10,0)-(10,10) and the first (0,0)-(10,0) touch
        // at (10, 0).
        KAV_COMPARE_NEAR(p.points(), (Pts{{0, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 10}}), 1e-12);
    }

    void lineAtDistance_data()
    {
        QTest::addColumn<Pts>("points");
        QTest::addColumn<double>("d");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QLineF>("line");
        QTest::addColumn<QPointF>("point");
        // A distance outside the polyline is extrapolated along the end segment, not clamped. Here
        // -5 gives (-5, 0); in the next row 25 on a length of 20 runs 5 past (10, 10) to (10, 15).
        QTest::newRow("before the start") << kStraight << -5.0 << true << QLineF(0, 0, 10, 0)
                                          << QPointF(-5, 0);
        QTest::newRow("beyond the end") << kElbow << 25.0 << true << QLineF(10, 0, 10, 10)
                                        << QPointF(10, 15);
        // A distance that falls exactly on a vertex selects the segment that starts there, not the
        // one that ends there.
        QTest::newRow("at a vertex") << kElbow << 10.0 << true << QLineF(10, 0, 10, 10)
                                     << QPointF(10, 0);
        // Backward measures from the last point and also reverses the returned segment: 2 back
        // from (10, 10) is (10, 8).
        QTest::newRow("backward") << kElbow << 2.0 << false << QLineF(10, 10, 10, 0)
                                  << QPointF(10, 8);
        // The last segment has no direction to extrapolate along, so the 2 units beyond the length
        // of 5 are ignored and the point stays at (5, 0).
        QTest::newRow("zero-length last segment")
            << Pts{{0, 0}, {5, 0}, {5, 0}} << 7.0 << true << QLineF(5, 0, 5, 0) << QPointF(5, 0);
        // One point and no points differ: with one point the output is overwritten with (0, 0),
        // with none it keeps the caller's value.
        QTest::newRow("one point") << Pts{{3, 3}} << 1.0 << true << QLineF(0, 0, 0, 0)
                                   << QPointF(0, 0);
        QTest::newRow("empty: point untouched") << Pts() << 1.0 << true << QLineF(0, 0, 0, 0)
                                                << QPointF(7, 7);
    }
    void lineAtDistance()
    {
        QFETCH(Pts, points);
        QFETCH(double, d);
        QFETCH(bool, forward);
        QFETCH(QLineF, line);
        QFETCH(QPointF, point);
        // The start value (7, 7) is what the empty row expects back, which proves that the output
        // was not written.
        QPointF p(7, 7);
        KAV_COMPARE_NEAR(GeoPolyline(points).lineAtDistance(d, forward, &p), line, 1e-12);
        KAV_COMPARE_NEAR(p, point, 1e-12);
    }

    void lineAtPoint_data()
    {
        QTest::addColumn<Pts>("points");
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<QLineF>("line");
        // The perpendicular distance is 1 / sqrt(2), about 0.71, and so within the tolerance of 1.
        QTest::newRow("oblique") << Pts{{0, 0}, {10, 10}} << QPointF(5, 6) << 1.0
                                 << QLineF(0, 0, 10, 10);
        // The bound of a straight horizontal or vertical polyline has no
        // height or width; the hit must still be found.
        QTest::newRow("horizontal") << kStraight << QPointF(5, 0.5) << 1.0
                                    << QLineF(0, 0, 10, 0);
        QTest::newRow("vertical") << Pts{{0, 0}, {0, 10}} << QPointF(0.3, 4) << 0.5
                                  << QLineF(0, 0, 0, 10);
        QTest::newRow("too far") << kStraight << QPointF(5, 2) << 1.0 << QLineF();
        // The end point is only about 0.54 away, yet there is no hit: the foot of the
        // perpendicular has to fall within the segment.
        QTest::newRow("past the end") << kStraight << QPointF(10.5, 0.2) << 1.0 << QLineF();
        // Both segments are within tolerance, the first at 0.8 and the second at 0.5. The smaller
        // distance decides, not the order of the segments.
        QTest::newRow("nearer segment wins") << kElbow << QPointF(9.5, 0.8) << 1.0
                                             << QLineF(10, 0, 10, 10);
        QTest::newRow("one point") << Pts{{5, 0}} << QPointF(5, 0) << 1.0 << QLineF();
    }
    void lineAtPoint()
    {
        QFETCH(Pts, points);
        QFETCH(QPointF, p);
        QFETCH(double, tolerance);
        QFETCH(QLineF, line);
        QCOMPARE(GeoPolyline(points).lineAtPoint(p, tolerance), line);
    }

    void pointOn_data()
    {
        QTest::addColumn<Pts>("points");
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QPointF>("result");
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("offset");
        QTest::addColumn<bool>("onSegment");
        QTest::newRow("left of the line") << kStraight << QPointF(5, 3) << true << QPointF(5, 0)
                                          << 5.0 << 3.0 << true;
        QTest::newRow("right of the line") << kStraight << QPointF(5, -3) << true
                                           << QPointF(5, 0) << 5.0 << -3.0 << true;
        // With a lateral distance of 30 the foot (5, 0) is not used and a vertex is returned. Both
        // ends are equally far, so the first is kept, with distance 0. The offset is still the 30
        // measured from the segment, and onSegment stays true.
        QTest::newRow("lateral 20 or more: nearest vertex")
            << kStraight << QPointF(5, 30) << true << QPointF(0, 0) << 0.0 << 30.0 << true;
        // The foot may overshoot the end by up to 0.1 and is not clamped, so the returned distance
        // 10.05 can exceed the length of 10.
        QTest::newRow("overshoot within 0.1") << kStraight << QPointF(10.05, 1) << true
                                              << QPointF(10.05, 0) << 10.05 << 1.0 << true;
        // An overshoot of 2 falls back to the last vertex and clears onSegment. The offset remains
        // the lateral 1, not the distance of about 2.24 to that vertex.
        QTest::newRow("beyond the end: last vertex") << kStraight << QPointF(12, 1) << true
                                                     << QPointF(10, 0) << 10.0 << 1.0 << false;
        // Reversing the direction changes both values: the distance runs from the end, 10 - 3 = 7,
        // and the left side becomes the right, so the offset turns negative.
        QTest::newRow("backward") << kStraight << QPointF(3, 2) << false << QPointF(3, 0) << 7.0
                                  << -2.0 << true;
        QTest::newRow("second segment") << kElbow << QPointF(12, 5) << true << QPointF(10, 5)
                                        << 15.0 << -2.0 << true;
        // The feet (9, 0) and (10, 1) are both at distance 1. A later segment has to be strictly
        // nearer to replace an earlier one.
        QTest::newRow("corner: first nearest foot kept")
            << kElbow << QPointF(9, 1) << true << QPointF(9, 0) << 9.0 << 1.0 << true;
    }
    void pointOn()
    {
        QFETCH(Pts, points);
        QFETCH(QPointF, p);
        QFETCH(bool, forward);
        QFETCH(QPointF, result);
        QFETCH(double, distance);
        QFETCH(double, offset);
        QFETCH(bool, onSegment);
        // No row expects -1 for the distance or the offset, and the flag starts as the opposite of
        // the expected value, so an output that pointOn leaves unset fails the test.
        double dist = -1;
        double off = -1;
        bool on = !onSegment;
        KAV_COMPARE_NEAR(GeoPolyline(points).pointOn(p, &dist, forward, &off, &on), result,
                         1e-12);
        QVERIFY(std::fabs(dist - distance) < 1e-12);
        QVERIFY(std::fabs(off - offset) < 1e-12);
        QCOMPARE(on, onSegment);
    }

    // With fewer than two points there is no segment to project on: the query point comes back
    // unchanged and the outputs keep the caller's values.
    void pointOnFewPoints()
    {
        for (const Pts &pts : {Pts(), Pts{{1, 1}}}) {
            double dist = -1;
            double off = -1;
            bool on = true;
            QCOMPARE(GeoPolyline(pts).pointOn(QPointF(4, 5), &dist, true, &off, &on),
                     QPointF(4, 5));
            QCOMPARE(dist, -1.0);
            QCOMPARE(off, -1.0);
            QCOMPARE(on, true);
        }
    }

    // The segment frame agrees with QTransform's frame of the segment.
    void pointOnMatchesTransform_data()
    {
        QTest::addColumn<QPointF>("p");
        QTest::newRow("left") << QPointF(2, 3);
        QTest::newRow("right") << QPointF(3, -2);
        QTest::newRow("near the end") << QPointF(7.2, -2.5);
    }
    void pointOnMatchesTransform()
    {
        QFETCH(QPointF, p);
        const QPointF a(1, 2);
        const QPointF b(7, -3);
        const QLineF seg(a, b);
        // QLineF::angle() counts counter-clockwise for y pointing down, hence the minus sign.
        // QTransform applies the call made last first, so a local point is rotated and then moved
        // to a; local x runs along the segment and local y is the signed offset.
        const QTransform toPlane = QTransform().translate(a.x(), a.y()).rotate(-seg.angle());
        const QPointF local = toPlane.inverted().map(p);
        // Precondition for the comparison: the foot must lie within the segment, otherwise pointOn
        // may answer with a vertex instead of the projection.
        QVERIFY(local.x() >= 0 && local.x() <= seg.length());

        double dist = 0;
        double off = 0;
        const QPointF foot = GeoPolyline(seg).pointOn(p, &dist, true, &off);
        KAV_COMPARE_NEAR(foot, toPlane.map(QPointF(local.x(), 0)), 1e-12);
        QVERIFY(std::fabs(dist - local.x()) < 1e-12);
        QVERIFY(std::fabs(off - local.y()) < 1e-12);
        // Positive offsets lie to the left with y pointing north.
        const double cross = (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
        QCOMPARE(off > 0, cross > 0);
    }

    void pointOn1_data()
    {
        QTest::addColumn<Pts>("points");
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<QPointF>("result");
        QTest::addColumn<int>("index");
        // A miss gives (0, 0) and index -1. The point alone cannot be told from a hit at the
        // origin, so the index is what decides.
        QTest::newRow("before the start") << kStraight << QPointF(-5, 1) << QPointF(0, 0) << -1;
        QTest::newRow("on the segment") << kStraight << QPointF(4, -2) << QPointF(4, 0) << 1;
        // Unlike pointOn, no overshoot is tolerated here: the same point (10.05, 1) counts as a
        // miss.
        QTest::newRow("no overshoot") << kStraight << QPointF(10.05, 1) << QPointF(0, 0) << -1;
        // The index is that of the vertex ending the hit segment, so the first segment gives 1 and
        // the second gives 2.
        QTest::newRow("second segment") << kElbow << QPointF(11, 5) << QPointF(10, 5) << 2;
        QTest::newRow("one point") << Pts{{1, 1}} << QPointF(3, 4) << QPointF(3, 4) << -1;
    }
    void pointOn1()
    {
        QFETCH(Pts, points);
        QFETCH(QPointF, p);
        QFETCH(QPointF, result);
        QFETCH(int, index);
        int i = 99;
        KAV_COMPARE_NEAR(GeoPolyline(points).pointOn1(p, &i), result, 1e-12);
        QCOMPARE(i, index);
    }

    void pointToDistance_data()
    {
        QTest::addColumn<Pts>("points");
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<double>("maxOffset");
        QTest::addColumn<bool>("bounded");
        QTest::addColumn<QList<double>>("expected");
        QTest::newRow("truncated to one decimal")
            << kStraight << QPointF(3.47, 0.5) << 1.0 << true << QList<double>{3.4};
        QTest::newRow("too far") << kStraight << QPointF(3.47, 2) << 1.0 << true
                                 << QList<double>();
        // A foot just before the start is still accepted when bounded. Truncation makes -0.05 into
        // 0, where rounding down would give -0.1.
        QTest::newRow("truncated toward zero")
            << kStraight << QPointF(-0.05, 0) << 1.0 << true << QList<double>{0};
        // The first leg is hit at 5 and the third at 10 + 4 + 5 = 19, both with offset 2. The
        // short leg between them is 5 away, beyond the maximum of 2.5.
        QTest::newRow("u-turn passes twice")
            << Pts{{0, 0}, {10, 0}, {10, 4}, {0, 4}} << QPointF(5, 2) << 2.5 << true
            << QList<double>{5, 19};
        // The second segment also matches, at 10.5 with offset 0.5, but that is exactly 1 after
        // the 9.5 already found, so the limit is inclusive.
        QTest::newRow("within 1 of the last: dropped")
            << kElbow << QPointF(9.5, 0.5) << 1.0 << true << QList<double>{9.5};
        QTest::newRow("unbounded") << kStraight << QPointF(12, 0.5) << 1.0 << false
                                   << QList<double>{12};
        QTest::newRow("bounded") << kStraight << QPointF(12, 0.5) << 1.0 << true
                                 << QList<double>();
    }
    void pointToDistance()
    {
        QFETCH(Pts, points);
        QFETCH(QPointF, p);
        QFETCH(double, maxOffset);
        QFETCH(bool, bounded);
        QFETCH(QList<double>, expected);
        const GeoPolyline line(points);
        const QList<double> got = line.pointToDistance2(p, maxOffset, bounded);
        // A failed QCOMPARE returns from the test, which keeps the loop below from reading past
        // the end of expected.
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(std::fabs(got.at(i) - expected.at(i)) < 1e-9,
                     qPrintable(QString::number(got.at(i))));
        // pointToDistance has no bounded parameter and must agree with the bounded form of
        // pointToDistance2.
        if (bounded)
            QCOMPARE(line.pointToDistance(p, maxOffset), got);
    }

    void part_data()
    {
        QTest::addColumn<Pts>("points");
        QTest::addColumn<double>("d1");
        QTest::addColumn<double>("d2");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<Pts>("expected");
        QTest::newRow("swapped") << kStraight << 7.0 << 3.0 << true << Pts{{3, 0}, {7, 0}};
        // A negative start is clamped to 0, and an end beyond the length is clamped to the last
        // point. A start beyond the length leaves nothing and gives an empty result.
        QTest::newRow("negative start") << kStraight << -2.0 << 4.0 << true
                                        << Pts{{0, 0}, {4, 0}};
        QTest::newRow("beyond the length") << kStraight << 12.0 << 15.0 << true << Pts();
        QTest::newRow("backward") << kStraight << 2.0 << 4.0 << false << Pts{{8, 0}, {6, 0}};
        QTest::newRow("across a vertex") << kElbow << 5.0 << 15.0 << true
                                         << Pts{{5, 0}, {10, 0}, {10, 5}};
        // Both distances count from the end of the 20 long elbow: 5 back is (10, 5) and 15 back is
        // (5, 0). The corner is kept and the points come out in reverse order.
        QTest::newRow("across a vertex backward")
            << kElbow << 5.0 << 15.0 << false << Pts{{10, 5}, {10, 0}, {5, 0}};
        QTest::newRow("end beyond the length")
            << kElbow << 5.0 << 100.0 << true << Pts{{5, 0}, {10, 0}, {10, 10}};
        QTest::newRow("one point") << Pts{{1, 1}} << 0.0 << 1.0 << true << Pts();
    }
    void part()
    {
        QFETCH(Pts, points);
        QFETCH(double, d1);
        QFETCH(double, d2);
        QFETCH(bool, forward);
        QFETCH(Pts, expected);
        const GeoPolyline r = GeoPolyline(points).part(d1, d2, forward);
        KAV_COMPARE_NEAR(r.points(), expected, 1e-12);
        QCOMPARE(r.boundingRect(), GeoPolyline(expected).boundingRect());
    }

    void partByPoints()
    {
        const GeoPolyline line(kElbow);
        // (3, 1) projects to distance 3, (11, 6) to 16.
        KAV_COMPARE_NEAR(line.part(QPointF(3, 1), QPointF(11, 6)).points(),
                         (Pts{{3, 0}, {10, 0}, {10, 6}}), 1e-12);
        // Swapping the two points gives the same part, since the result follows the polyline's
        // direction and not the order of the arguments.
        KAV_COMPARE_NEAR(line.part(QPointF(11, 6), QPointF(3, 1)).points(),
                         (Pts{{3, 0}, {10, 0}, {10, 6}}), 1e-12);
        QVERIFY(GeoPolyline(Pts{{1, 1}}).part(QPointF(0, 0), QPointF(1, 1)).isEmpty());
    }

    void trim_data()
    {
        QTest::addColumn<Pts>("points");
        QTest::addColumn<double>("d1");
        QTest::addColumn<double>("d2");
        QTest::addColumn<Pts>("expected");
        QTest::newRow("both ends") << kThree << 2.0 << 3.0 << Pts{{2, 0}, {10, 0}, {17, 0}};
        // A cut longer than the polyline, here 25 of 20, leaves it unchanged instead of emptying
        // it.
        QTest::newRow("start beyond the length") << kThree << 25.0 << 0.0 << kThree;
        QTest::newRow("end beyond the length") << kThree << 0.0 << 25.0 << kThree;
        QTest::newRow("start past a vertex") << kThree << 12.0 << 0.0 << Pts{{12, 0}, {20, 0}};
        QTest::newRow("end past a vertex") << kThree << 0.0 << 15.0 << Pts{{0, 0}, {5, 0}};
        // The start cut removes the vertex at 10 and the end cut lands at 20 - 5 = 15, so both new
        // ends lie on the same original segment.
        QTest::newRow("both past the middle vertex")
            << kThree << 12.0 << 5.0 << Pts{{12, 0}, {15, 0}};
        // The cut of 12 uses up the whole second leg of 10 and takes 2 more from the first, ending
        // at (8, 0).
        QTest::newRow("end cut around a corner") << kElbow << 0.0 << 12.0
                                                 << Pts{{0, 0}, {8, 0}};
    }
    void trim()
    {
        QFETCH(Pts, points);
        QFETCH(double, d1);
        QFETCH(double, d2);
        QFETCH(Pts, expected);
        GeoPolyline p(points);
        // Asking for the bound before trimming gives a cached value the chance to go stale; the
        // comparison after the trim would then fail.
        p.boundingRect();
        p.trim(d1, d2);
        KAV_COMPARE_NEAR(p.points(), expected, 1e-12);
        QCOMPARE(p.boundingRect(), GeoPolyline(expected).boundingRect());
    }

    void bisectAtNode_data()
    {
        QTest::addColumn<Pts>("points");
        QTest::addColumn<int>("index");
        QTest::addColumn<QLineF>("line");
        // Each component of a diagonal of length 10. At the left turn the bisector starts in the
        // node and points to the outer side of the corner, here right and down.
        const double h = 10 / std::sqrt(2.0);
        QTest::newRow("left turn") << kElbow << 1 << QLineF(10, 0, 10 + h, -h);
        // With no turn there is no outer side, so the line is the perpendicular to the left, again
        // 10 long.
        QTest::newRow("straight: points left") << kThree << 1 << QLineF(10, 0, 10, 10);
        // The first and last points have only one neighbour and so no angle to bisect; the result
        // is a null line.
        QTest::newRow("first point") << kThree << 0 << QLineF();
        QTest::newRow("last point") << kThree << 2 << QLineF();
    }
    void bisectAtNode()
    {
        QFETCH(Pts, points);
        QFETCH(int, index);
        QFETCH(QLineF, line);
        GeoPolyline p(points);
        KAV_COMPARE_NEAR(p.bisectAtNode(index), line, 1e-9);
    }
};

// Q_OBJECT is used in a source file, so the generated moc code has to be included below, after the
// class definition it refers to.
KAV_TEST(TestPolylineQueries)
#include "tst_polylinequeries.moc"
