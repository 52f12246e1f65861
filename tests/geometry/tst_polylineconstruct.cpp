// Construction algorithms of GeoPolyline: offsets, outlines, joins, arcs,
// curves, intersections, simplification and trimming.
#include "testregistry.h"

#include "pointlisttest.h"

#include "geometry/flatgeometry.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"

#include <QPolygonF>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>

using Kavrela::GeoPolyline;
using Kavrela::GeoShape;
using Pts = QVector<QPointF>;

namespace {

const double kPi = 3.14159265358979323846;
const Pts kStraight{{0, 0}, {10, 0}};
const Pts kElbow{{0, 0}, {10, 0}, {10, 10}}; // a left turn
// The first point is repeated at the end to close the ring; trimmed_data cuts it off again to get
// an open one.
const Pts kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};

// Twice the signed area; negative for a clockwise ring with y pointing north.
double signedArea2(const Pts &ring)
{
    // Sums only over listed neighbours, so the ring must repeat its first point. kSquare gives 100
    // + 100 = 200, positive because it runs counterclockwise.
    double s = 0;
    for (int i = 0; i + 1 < ring.size(); ++i)
        s += ring.at(i).x() * ring.at(i + 1).y() - ring.at(i + 1).x() * ring.at(i).y();
    return s;
}

// Distance of p to the nearest segment of pts.
double distanceToLine(const QPointF &p, const Pts &pts)
{
    // Stays infinite for fewer than two points, as there is no segment to measure.
    double best = std::numeric_limits<double>::infinity();
    for (int i = 1; i < pts.size(); ++i) {
        const QPointF a = pts.at(i - 1);
        const QPointF v = pts.at(i) - a;
        // Limits the foot of the perpendicular to the segment, so that beyond an end the distance
        // to the end point counts. Neighbouring points must differ, because a zero-length segment
        // would give 0 / 0.
        const double t = std::clamp(QPointF::dotProduct(p - a, v) / QPointF::dotProduct(v, v),
                                    0.0, 1.0);
        best = std::min(best, Kavrela::flatDistance(p, a + t * v));
    }
    return best;
}

} // namespace

// Many tests compare boundingRect() with that of a polyline newly built from the same points. This
// catches a construction that changes the points but leaves an old rectangle behind.
class TestPolylineConstruct : public QObject
{
    Q_OBJECT
private slots:
    // A positive d shifts to the left of the direction of travel and a negative one to the right.
    // With forward false the same line is expected in reverse order, not on the other side.
    void parallel_data()
    {
        QTest::addColumn<Pts>("points");
        QTest::addColumn<double>("d");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<Pts>("expected");
        QTest::newRow("left") << kStraight << 1.0 << true << Pts{{0, 1}, {10, 1}};
        QTest::newRow("left, backward") << kStraight << 1.0 << false << Pts{{10, 1}, {0, 1}};
        QTest::newRow("right") << kStraight << -1.0 << true << Pts{{0, -1}, {10, -1}};
        // The offset is far below the tolerance of the comparison, so this row checks the reversed
        // order for a nearly vanishing d.
        QTest::newRow("tiny offset, backward")
            << kStraight << 1e-13 << false << Pts{{10, 0}, {0, 0}};
        // The shifted lines y = 1 and x = 9 cross at (9, 1), and that single point replaces both
        // of their ends.
        QTest::newRow("inner corner meets") << kElbow << 1.0 << true
                                            << Pts{{0, 1}, {9, 1}, {9, 10}};
        QTest::newRow("inner corner, backward") << kElbow << 1.0 << false
                                                << Pts{{9, 10}, {9, 1}, {0, 1}};
        // On the outer side the shifted ends (10, -1) and (11, 0) do not meet. Both are kept, and
        // the line between them cuts the corner.
        QTest::newRow("outer corner bevelled")
            << kElbow << -1.0 << true << Pts{{0, -1}, {10, -1}, {11, 0}, {11, 10}};
        // The segment from (5, 0) to itself has no direction to shift along, so its two points
        // stay on the original line between the shifted neighbours.
        QTest::newRow("zero-length segment unshifted")
            << Pts{{0, 0}, {5, 0}, {5, 0}, {10, 0}} << 1.0 << true
            << Pts{{0, 1}, {5, 1}, {5, 0}, {5, 0}, {5, 1}, {10, 1}};
        // The slope changes by only 0.001 / 10 = 0.0001, which puts the shifted ends about 0.0001
        // apart. One corner point is expected in place of two.
        QTest::newRow("nearly straight outer corner mitred")
            << Pts{{0, 0}, {10, 0}, {20, 0.001}} << -1.0 << true
            << Pts{{0, -1}, {10.0001, -1}, {20.0001, -0.999}};
        QTest::newRow("one point") << Pts{{1, 1}} << 1.0 << true << Pts();
    }
    void parallel()
    {
        QFETCH(Pts, points);
        QFETCH(double, d);
        QFETCH(bool, forward);
        QFETCH(Pts, expected);
        const GeoPolyline r = GeoPolyline(points).parallel(d, forward);
        // The wide tolerance is for the mitred row, whose coordinates are given to four decimals
        // only.
        KAV_COMPARE_NEAR(r.points(), expected, 1e-4);
        QCOMPARE(r.boundingRect(), GeoPolyline(r.points()).boundingRect());
    }

    void parallelBackwardIsForwardReversed()
    {
        const GeoPolyline zigzag(Pts{{0, 0}, {7, 3}, {12, -4}, {20, -1}, {21, 9}});
        // With both signs, each bend of the zigzag is the inner side of the corner once and the
        // outer side once.
        for (double d : {2.5, -1.5}) {
            const GeoPolyline fw = zigzag.parallel(d, true);
            KAV_COMPARE_NEAR(zigzag.parallel(d, false).points(), fw.inverted().points(), 1e-9);
            // Every shifted point lies |d| from the line.
            for (const QPointF &p : fw.points())
                QVERIFY2(std::fabs(distanceToLine(p, zigzag.points()) - std::fabs(d)) < 1e-9,
                         qPrintable(KavTest::text(p)));
        }
    }

    // The width is shared by both sides, so w = 2 puts the edges at 1 and -1. The ring follows the
    // left edge forward and the right edge back, and ends on its first point.
    void stroke_data()
    {
        QTest::addColumn<Pts>("points");
        QTest::addColumn<double>("w");
        QTest::addColumn<Pts>("expected");
        QTest::newRow("straight") << kStraight << 2.0
                                  << Pts{{0, 1}, {10, 1}, {10, -1}, {0, -1}, {0, 1}};
        // The right edge is read backwards here, so the cut corner appears as (11, 0) and then
        // (10, -1).
        QTest::newRow("elbow") << kElbow << 2.0
                               << Pts{{0, 1}, {9, 1}, {9, 10}, {11, 10}, {11, 0}, {10, -1},
                                      {0, -1}, {0, 1}};
        QTest::newRow("zero width") << kStraight << 0.0 << Pts();
        QTest::newRow("one point") << Pts{{1, 1}} << 2.0 << Pts();
    }
    void stroke()
    {
        QFETCH(Pts, points);
        QFETCH(double, w);
        QFETCH(Pts, expected);
        const GeoShape ring = GeoPolyline(points).stroke(w);
        // The cast presents the shape as a plain list of points, the type of the expected value.
        KAV_COMPARE_NEAR(static_cast<const Pts &>(ring), expected, 1e-12);
        if (!ring.isEmpty()) {
            // The straight row gives -40: twice the area of a 10 by 2 strip, negative for
            // clockwise. An empty result has neither a direction nor a closing point, hence the
            // condition around it.
            QVERIFY(signedArea2(ring) < 0); // clockwise
            QVERIFY(QPolygonF(ring).isClosed());
        }
    }

    // The rows cover joins without a curve: an empty side, a side of one point and a short gap.
    // aestheticJoinThroughCurve covers a longer gap.
    void aestheticJoin_data()
    {
        QTest::addColumn<Pts>("a");
        QTest::addColumn<Pts>("b");
        QTest::addColumn<Pts>("expected");
        QTest::newRow("other empty") << kStraight << Pts() << kStraight;
        QTest::newRow("this empty") << Pts() << kElbow << kElbow;
        QTest::newRow("other one point") << kStraight << Pts{{20, 5}}
                                         << Pts{{0, 0}, {10, 0}, {20, 5}};
        // The lone point lies 0.05 from the start of the other line and is expected to give way to
        // it, which avoids a tiny first segment.
        QTest::newRow("this one point") << Pts{{0, 0}} << Pts{{0.05, 0}, {10, 0}}
                                        << Pts{{0.05, 0}, {10, 0}};
        // A gap of 3 is bridged by the direct segment, with no points added; the gap of 10 in the
        // next test gets a curve.
        QTest::newRow("short gap: straight") << kStraight << Pts{{13, 0}, {20, 0}}
                                             << Pts{{0, 0}, {10, 0}, {13, 0}, {20, 0}};
    }
    void aestheticJoin()
    {
        QFETCH(Pts, a);
        QFETCH(Pts, b);
        QFETCH(Pts, expected);
        GeoPolyline p(a);
        p.aestheticJoin(GeoPolyline(b));
        KAV_COMPARE_NEAR(p.points(), expected, 1e-12);
        QCOMPARE(p.boundingRect(), GeoPolyline(expected).boundingRect());
    }

    void aestheticJoinThroughCurve()
    {
        GeoPolyline p(kStraight);
        const GeoPolyline other(Pts{{20, 0}, {30, 0}});
        // The expected curve is taken from the same function, so this test fixes how the curve is
        // spliced in and its number of points, not its shape.
        const GeoPolyline join =
            Kavrela::flatAestheticJoinLines(p.lastLine(), other.firstLine(), false, nullptr);
        QCOMPARE(join.count(), 11);
        p.aestheticJoin(other);
        // The join's end points replace the touching end points.
        Pts expected{{0, 0}};
        expected += join.points();
        // Without this the point where the curve meets the other line would appear twice. The
        // result has 1 + 11 - 1 + 2 = 13 points.
        expected.removeLast();
        expected += other.points();
        KAV_COMPARE_NEAR(p.points(), expected, 1e-12);
    }

    void arcTo_data()
    {
        QTest::addColumn<double>("rx");
        QTest::addColumn<double>("ry");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("sweep");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("lastAngle"); // degrees; NaN: not checked
        // The expected step for radius 1 is about 14.04 degrees; the rows below derive their
        // counts and last angles from it.
        const double step = std::atan2(0.25, 1.0) * 180 / kPi;
        // 90 / 14.04 is about 6.4, so steps 0 to 6 give 7 points. The last lies near 84.2 degrees
        // and no point is added at 90.
        QTest::newRow("quarter: last step not beyond the end")
            << 1.0 << 1.0 << 0.0 << 90.0 << 7 << 6 * step;
        // Steps 0 to 2 reach about -71.9, and the fourth point is the end itself.
        QTest::newRow("ends exactly at -70") << 1.0 << 1.0 << -100.0 << 30.0 << 4 << -70.0;
        QTest::newRow("negative sweep ends exactly") << 1.0 << 1.0 << 90.0 << -90.0 << 8 << 0.0;
        // 360 / 14.04 is about 25.6, so steps 0 to 25 give 26 points, and the start is not
        // repeated.
        QTest::newRow("360 is a full turn") << 1.0 << 1.0 << 0.0 << 360.0 << 26 << 25 * step;
        // Two full turns are expected to count as no sweep, unlike the single turn above.
        QTest::newRow("720 reduces to nothing") << 1.0 << 1.0 << 0.0 << 720.0 << 0 << qQNaN();
        QTest::newRow("no sweep") << 1.0 << 1.0 << 0.0 << 0.0 << 0 << qQNaN();
        QTest::newRow("radius 0: no points") << 0.0 << 0.0 << 0.0 << 90.0 << 0 << qQNaN();
        // The count fits a step of atan(0.25 / 2), about 7.1 degrees: 90 / 7.1 is about 12.6,
        // which gives 13 points.
        QTest::newRow("ellipse") << 2.0 << 1.0 << 0.0 << 90.0 << 13 << qQNaN();
    }
    void arcTo()
    {
        QFETCH(double, rx);
        QFETCH(double, ry);
        QFETCH(double, start);
        QFETCH(double, sweep);
        QFETCH(int, count);
        QFETCH(double, lastAngle);
        // The point already there stays at index 0 without any link to the ellipse, so the arc is
        // checked from index 1 on.
        GeoPolyline p(Pts{{5, 5}});
        // Asks for the rectangle before the change, so that a value remembered from this call
        // would show up as wrong afterwards.
        p.boundingRect();
        p.arcTo(1, 2, rx, ry, start, sweep);
        QCOMPARE(p.count(), 1 + count);
        QCOMPARE(p.boundingRect(), GeoPolyline(p.points()).boundingRect());
        // Rows without arc points stop here, also because a radius of 0 would be a divisor below.
        if (count == 0)
            return;
        const double a0 = start * kPi / 180;
        KAV_COMPARE_NEAR(p.at(1), QPointF(1 + rx * std::cos(a0), 2 + ry * std::sin(a0)), 1e-12);
        for (int i = 1; i < p.count(); ++i) {
            const QPointF v = p.at(i) - QPointF(1, 2);
            // Puts the point into the equation of the ellipse, whose left side is 1 on the curve
            // whatever the angle.
            const double e = v.x() * v.x() / (rx * rx) + v.y() * v.y() / (ry * ry);
            QVERIFY2(std::fabs(e - 1) < 1e-12, qPrintable(KavTest::text(p.at(i))));
        }
        if (!std::isnan(lastAngle)) {
            const double a = lastAngle * kPi / 180;
            KAV_COMPARE_NEAR(p.constLast(), QPointF(1 + rx * std::cos(a), 2 + ry * std::sin(a)),
                             1e-12);
        }
    }

    void cubicTo()
    {
        GeoPolyline p(Pts{{0, 0}});
        // The curve starts at the last point of the line, with two control points and an end point
        // given. The fifth added point is the middle of the curve: x = 10 * 3/8 + 10 * 1/8 = 5 and
        // y = 10 * 3/8 + 10 * 3/8 = 7.5.
        p.cubicTo(QPointF(0, 10), QPointF(10, 10), QPointF(10, 0));
        QCOMPARE(p.count(), 11);
        KAV_COMPARE_NEAR(p.at(5), QPointF(5, 7.5), 1e-12);
        KAV_COMPARE_NEAR(p.constLast(), QPointF(10, 0), 1e-12);
        QCOMPARE(p.boundingRect(), GeoPolyline(p.points()).boundingRect());

        // An empty line has no point for the curve to start from, so nothing is expected to be
        // added, not even the end point.
        GeoPolyline empty;
        empty.cubicTo(QPointF(0, 10), QPointF(10, 10), QPointF(10, 0));
        QVERIFY(empty.isEmpty());
    }

    // The side tells where the other line's segment starts, seen along the segment of this line
    // that it meets: true for the right or on the line, false for the left.
    void firstIntersection_data()
    {
        QTest::addColumn<Pts>("a");
        QTest::addColumn<Pts>("b");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("side");
        QTest::addColumn<QPointF>("point");
        QTest::newRow("other starts on the right")
            << kStraight << Pts{{5, -5}, {5, 5}} << true << true << QPointF(5, 0);
        QTest::newRow("other starts on the left")
            << kStraight << Pts{{5, 5}, {5, -5}} << true << false << QPointF(5, 0);
        QTest::newRow("first segment of this")
            << Pts{{0, 0}, {10, 0}, {20, 5}} << Pts{{5, -5}, {5, 5}} << true << true
            << QPointF(5, 0);
        // The other line meets y = 10 after 5 and y = 0 after 15, so the first of these wins
        // although its segment comes later in a. That segment runs west, which puts (5, 15) on its
        // right.
        QTest::newRow("nearest to the other's segment start")
            << Pts{{0, 0}, {10, 0}, {10, 10}, {0, 10}} << Pts{{5, 15}, {5, -5}} << true << true
            << QPointF(5, 10);
        QTest::newRow("touching end point: on the line")
            << kStraight << Pts{{10, 0}, {10, 5}} << true << true << QPointF(10, 0);
        QTest::newRow("none") << kStraight << Pts{{0, 5}, {10, 5}} << false << false
                              << QPointF(qQNaN(), qQNaN());
    }
    void firstIntersection()
    {
        QFETCH(Pts, a);
        QFETCH(Pts, b);
        QFETCH(bool, found);
        QFETCH(bool, side);
        QFETCH(QPointF, point);
        const GeoPolyline pa(a);
        const GeoPolyline pb(b);
        QCOMPARE(pa.intersecs(pb), found);
        // Starts as the opposite of the expected side, which shows a missing write when a meeting
        // is found and an unwanted one when none is.
        bool s1 = !side;
        QCOMPARE(pa.intersecs(pb, &s1), found);
        bool s2 = !side;
        const QPointF x = pa.intersection(pb, &s2);
        if (found) {
            QCOMPARE(s1, side);
            QCOMPARE(s2, side);
            KAV_COMPARE_NEAR(x, point, 1e-12);
        } else {
            QCOMPARE(s1, !side); // not written
            QCOMPARE(s2, !side);
            QVERIFY(std::isnan(x.x()) && std::isnan(x.y()));
        }
    }

    void allIntersections_data()
    {
        QTest::addColumn<Pts>("a");
        QTest::addColumn<Pts>("b");
        QTest::addColumn<Pts>("expected");
        // The points come in the order of this line's segments: y = 0 is met at (5, 0), then x =
        // 10 at (10, 5).
        QTest::newRow("two crossings") << kElbow << Pts{{5, -5}, {5, 5}, {15, 5}}
                                       << Pts{{5, 0}, {10, 5}};
        // Both segments of a touch the other line at their common vertex and each reports it;
        // duplicates are not merged.
        QTest::newRow("shared vertex twice") << Pts{{0, 0}, {10, 0}, {20, 0}}
                                             << Pts{{10, -5}, {10, 5}} << Pts{{10, 0}, {10, 0}};
        QTest::newRow("none") << kStraight << Pts{{0, 1}, {10, 1}} << Pts();
    }
    void allIntersections()
    {
        QFETCH(Pts, a);
        QFETCH(Pts, b);
        QFETCH(Pts, expected);
        KAV_COMPARE_NEAR(GeoPolyline(a).intersection(GeoPolyline(b)), expected, 1e-12);
        // A line of two points can also be passed as a QLineF, and that overload has to give the
        // same list.
        if (b.size() == 2)
            KAV_COMPARE_NEAR(GeoPolyline(a).intersection(QLineF(b.at(0), b.at(1))), expected,
                             1e-12);
    }

    // The meetings of two polylines are those of every pair of their
    // segments, in order, also where segments only touch at their ends.
    void intersectionsOfEverySegmentPair()
    {
        // The fixed seed repeats the 2000 rounds from run to run. The lambda takes the generator
        // by reference, so successive calls go on in one sequence.
        QRandomGenerator random(7);
        auto polyline = [&](int count, bool onGrid) {
            Pts points;
            for (int i = 0; i < count; ++i) {
                // A grid of 6 by 6 points makes shared vertices, touching ends, overlaps and
                // zero-length segments common, while real coordinates hardly ever produce them.
                if (onGrid)
                    points << QPointF(random.bounded(6), random.bounded(6));
                else
                    points << QPointF(random.bounded(100.0), random.bounded(100.0));
            }
            return points;
        };
        for (int round = 0; round < 2000; ++round) {
            const bool onGrid = round % 2 == 1;
            // Gives 1 to 8 points. A single point has no segment, so its round expects no
            // meetings.
            const Pts a = polyline(1 + random.bounded(8), onGrid);
            const Pts b = polyline(1 + random.bounded(8), onGrid);
            Pts expected;
            // The order of the two loops is part of the expectation: segments of a outside, those
            // of b inside.
            for (int j = 1; j < a.size(); ++j) {
                for (int i = 1; i < b.size(); ++i) {
                    QPointF x;
                    if (QLineF(a.at(j - 1), a.at(j)).intersects(QLineF(b.at(i - 1), b.at(i)), &x)
                        == QLineF::BoundedIntersection)
                        expected << x;
                }
            }
            QCOMPARE(GeoPolyline(a).intersection(GeoPolyline(b)), expected);

            // The first meeting along b: on its first segment that meets a,
            // the meeting nearest that segment's start (the earlier of
            // equals), and the side of a's segment b's segment starts on.
            bool found = false;
            QPointF first;
            QLineF firstOnA;
            // Stops after the first segment of b that meets a; a nearer meeting on a later segment
            // does not count.
            for (int i = 1; i < b.size() && !found; ++i) {
                const QLineF so(b.at(i - 1), b.at(i));
                double best = std::numeric_limits<double>::infinity();
                for (int j = 1; j < a.size(); ++j) {
                    const QLineF s(a.at(j - 1), a.at(j));
                    QPointF x;
                    // The strict comparison keeps the earlier of two equally distant meetings.
                    if (s.intersects(so, &x) == QLineF::BoundedIntersection
                        && QLineF(x, so.p1()).length() < best) {
                        best = QLineF(x, so.p1()).length();
                        first = x;
                        firstOnA = s;
                        found = true;
                    }
                }
                if (found) {
                    bool side = false;
                    QCOMPARE(GeoPolyline(a).intersection(GeoPolyline(b), &side), first);
                    const QLineF toStart(firstOnA.p1(), so.p1());
                    // Positive when the start lies to the left of a's segment. Eastward along (10,
                    // 0) with the start at (5, 5) this is 10 * 5 - 0 = 50, so the side is false.
                    const double cross = (firstOnA.dx() * toStart.dy() - firstOnA.dy() * toStart.dx());
                    // Close to zero the sign is a matter of rounding, so the side is not compared.
                    // The row with the touching end point in firstIntersection_data covers a start
                    // on the line.
                    if (qAbs(cross) > 1e-9)
                        QCOMPARE(side, cross <= 0);
                }
            }
            QCOMPARE(GeoPolyline(a).intersecs(GeoPolyline(b)), found);
        }
    }

    void lineIntersections()
    {
        // The line rises by 1 for each unit of x, so it passes y = 0 at x = 3 and x = 10 at y = 7.
        // The parentheses around the list keep the macro from splitting it at its commas.
        KAV_COMPARE_NEAR(GeoPolyline(kElbow).intersection(QLineF(2, -1, 12, 9)),
                         (Pts{{3, 0}, {10, 7}}), 1e-12);
    }

    // A segment gives at most one crossing in these rows, even where it cuts the circle twice: the
    // one with the larger y or, on a horizontal segment, the larger x. Distances are measured
    // along the whole line from its first point.
    void circle_data()
    {
        QTest::addColumn<Pts>("points");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<double>("r");
        QTest::addColumn<Pts>("expected");
        QTest::addColumn<QVector<double>>("distances");
        QTest::addColumn<double>("eps");
        // The segment also cuts the circle near (-4.84, 1.26), which is not reported. The expected
        // values are rounded to two decimals, hence the wide tolerance.
        QTest::newRow("oblique: larger y only")
            << Pts{{-10, 1}, {10, 2}} << QPointF(0, 0) << 5.0 << Pts{{4.69, 1.73}}
            << QVector<double>{14.71} << 0.01;
        // Of the two crossings at (-3.54, 3.54) and (3.54, -3.54) the first has the larger y. It
        // is sqrt(200) - 5, about 9.14, from the start.
        QTest::newRow("oblique downward: larger y only")
            << Pts{{-10, 10}, {10, -10}} << QPointF(0, 0) << 5.0
            << Pts{{-5 / std::sqrt(2.0), 5 / std::sqrt(2.0)}}
            << QVector<double>{std::sqrt(200.0) - 5} << 1e-12;
        QTest::newRow("horizontal eastward: larger x")
            << Pts{{-10, 0}, {10, 0}} << QPointF(0, 0) << 5.0 << Pts{{5, 0}}
            << QVector<double>{15} << 1e-12;
        // Turning the segment round keeps the reported point and changes only its distance, from
        // 15 to 5.
        QTest::newRow("horizontal westward: larger x")
            << Pts{{10, 0}, {-10, 0}} << QPointF(0, 0) << 5.0 << Pts{{5, 0}}
            << QVector<double>{5} << 1e-12;
        // At y = 3 the circle has x = -4 and 4; the larger one is 20 + 4 = 24 from the start.
        QTest::newRow("horizontal off centre")
            << Pts{{-20, 3}, {20, 3}} << QPointF(0, 0) << 5.0 << Pts{{4, 3}}
            << QVector<double>{24} << 1e-12;
        QTest::newRow("vertical northward: larger y")
            << Pts{{0, -10}, {0, 10}} << QPointF(0, 0) << 5.0 << Pts{{0, 5}}
            << QVector<double>{15} << 1e-12;
        QTest::newRow("vertical southward: larger y")
            << Pts{{0, 10}, {0, -10}} << QPointF(0, 0) << 5.0 << Pts{{0, 5}}
            << QVector<double>{5} << 1e-12;
        QTest::newRow("starts at the centre")
            << Pts{{0, 0}, {10, 0}} << QPointF(0, 0) << 5.0 << Pts{{5, 0}}
            << QVector<double>{5} << 1e-12;
        QTest::newRow("tangent") << Pts{{-10, 5}, {10, 5}} << QPointF(0, 0) << 5.0
                                 << Pts{{0, 5}} << QVector<double>{10} << 1e-12;
        QTest::newRow("miss") << Pts{{-10, 6}, {10, 6}} << QPointF(0, 0) << 5.0 << Pts()
                              << QVector<double>() << 1e-12;
        QTest::newRow("end point on the circle is not a crossing")
            << Pts{{5, 0}, {10, 0}} << QPointF(0, 0) << 5.0 << Pts() << QVector<double>()
            << 1e-12;
        // The segment stays at x = 6 or more, outside the square of half side 5 around the circle.
        QTest::newRow("outside the square") << Pts{{6, -10}, {7, 10}} << QPointF(0, 0) << 5.0
                                            << Pts() << QVector<double>() << 1e-12;
        // The first segment misses the circle, but its length of 10 still counts: 10 + 5 = 15.
        QTest::newRow("skipped segment still counts")
            << Pts{{20, 0}, {10, 0}, {-10, 0}} << QPointF(0, 0) << 5.0 << Pts{{5, 0}}
            << QVector<double>{15} << 1e-12;
        // Edge centre lines of a grid node at (100, 50): one crossing each.
        QTest::newRow("grid node")
            << Pts{{100, 50}, {130, 50}, {130, 80}, {100, 80}, {100, 50}} << QPointF(100, 50)
            << 10.0 << Pts{{110, 50}, {100, 60}} << QVector<double>{10, 110} << 1e-12;
    }
    void circle()
    {
        QFETCH(Pts, points);
        QFETCH(QPointF, centre);
        QFETCH(double, r);
        QFETCH(Pts, expected);
        QFETCH(QVector<double>, distances);
        QFETCH(double, eps);
        const GeoPolyline line(points);
        QVector<double> dist;
        const Pts got = line.intersection2(centre, r, &dist);
        KAV_COMPARE_NEAR(got, expected, eps);
        // The sizes are compared first, as the loop reads both lists by the same index.
        QCOMPARE(dist.size(), distances.size());
        for (int i = 0; i < dist.size(); ++i) {
            QVERIFY(std::fabs(dist.at(i) - distances.at(i)) <= eps);
            // Each point lies on the circle, at its distance along the line.
            QVERIFY(std::fabs(Kavrela::flatDistance(got.at(i), centre) - r) < 1e-9);
            // Walking the reported distance along the line has to lead back to the reported point,
            // which ties the two outputs together.
            QPointF at;
            line.lineAtDistance(dist.at(i), true, &at);
            KAV_COMPARE_NEAR(at, got.at(i), 1e-9);
        }
        QCOMPARE(line.intersection(centre, r), got);
    }

    void simplified_data()
    {
        QTest::addColumn<Pts>("points");
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<Pts>("expected");
        // The middle point lies 0.4 from the chord, so a tolerance of 0.5 drops it and 0.3 keeps
        // it.
        const Pts bump{{0, 0}, {5, 0.4}, {10, 0}};
        QTest::newRow("within tolerance") << bump << 0.5 << Pts{{0, 0}, {10, 0}};
        QTest::newRow("beyond tolerance") << bump << 0.3 << bump;
        QTest::newRow("negative tolerance") << bump << -1.0 << bump;
        // The inner point and the equal end points collapse into one, while a line of just two
        // equal points is left as it is.
        QTest::newRow("equal points collapse") << Pts{{1, 1}, {1, 1}, {1, 1}} << 1.0
                                               << Pts{{1, 1}};
        QTest::newRow("two equal points stay") << Pts{{1, 1}, {1, 1}} << 1.0
                                               << Pts{{1, 1}, {1, 1}};
        // (4, 3) is farthest from the chord and is kept. From the new chord to it (2, 1.4) is only
        // 0.4 / 5 = 0.08 away and goes, as does (6, 1.4) on the other side.
        QTest::newRow("farthest point splits")
            << Pts{{0, 0}, {2, 1.4}, {4, 3}, {6, 1.4}, {8, 0}} << 0.5
            << Pts{{0, 0}, {4, 3}, {8, 0}};
        QTest::newRow("empty") << Pts() << 1.0 << Pts();
    }
    void simplified()
    {
        QFETCH(Pts, points);
        QFETCH(double, tolerance);
        QFETCH(Pts, expected);
        const GeoPolyline r = GeoPolyline(points).simplified(tolerance);
        // Compared without a tolerance of its own, since the expected points are all taken
        // unchanged from the input.
        QCOMPARE(r.points(), expected);
        QCOMPARE(r.boundingRect(), GeoPolyline(expected).boundingRect());
    }

    // Trimming removes what lies inside the ring and keeps the rest, with new points where the
    // line crosses the ring.
    void trimmed_data()
    {
        QTest::addColumn<Pts>("points");
        QTest::addColumn<Pts>("ring");
        QTest::addColumn<Pts>("expected");
        QTest::newRow("inside") << Pts{{2, 2}, {8, 8}} << kSquare << Pts();
        // Nothing is cut, but the vertex (30, 0) appears as the end of one segment and again as
        // the start of the next.
        QTest::newRow("outside: shared vertex twice")
            << Pts{{20, 0}, {30, 0}, {30, 10}} << kSquare
            << Pts{{20, 0}, {30, 0}, {30, 0}, {30, 10}};
        QTest::newRow("leaving") << Pts{{5, 5}, {15, 5}} << kSquare << Pts{{10, 5}, {15, 5}};
        QTest::newRow("entering") << Pts{{-5, 5}, {5, 5}} << kSquare << Pts{{-5, 5}, {0, 5}};
        // The inner vertex (5, 5) goes, and the crossings (0, 5) and (5, 10) become neighbours in
        // one line, so the result joins them straight across the ring.
        QTest::newRow("entering and leaving")
            << Pts{{-5, 5}, {5, 5}, {5, 15}} << kSquare << Pts{{-5, 5}, {0, 5}, {5, 10}, {5, 15}};
        // Without its last point the ring lacks the edge from (0, 10) to (0, 0). The line is still
        // cut at (0, 5) on that edge, so the ring counts as closed.
        QTest::newRow("open ring, missing edge crossed")
            << Pts{{-5, 5}, {5, 5}} << kSquare.mid(0, 4) << Pts{{-5, 5}, {0, 5}};
        // A ring of one point encloses nothing, so the line passes through it unchanged.
        QTest::newRow("ring of one point") << kStraight << Pts{{5, 0}} << kStraight;
        // The point lies inside the square but is kept, as a line without segments has nothing to
        // trim.
        QTest::newRow("one point") << Pts{{5, 5}} << kSquare << Pts{{5, 5}};
    }
    void trimmed()
    {
        QFETCH(Pts, points);
        QFETCH(Pts, ring);
        QFETCH(Pts, expected);
        const GeoPolyline r = GeoPolyline(points).trimmed(GeoShape(ring));
        KAV_COMPARE_NEAR(r.points(), expected, 1e-12);
        QCOMPARE(r.boundingRect(), GeoPolyline(expected).boundingRect());
    }
};

KAV_TEST(TestPolylineConstruct)
#include "tst_polylineconstruct.moc"
