// Free functions on points and lines: distances, line offset, line
// intersection flags and the joins of two lines.
#include "testregistry.h"

#include "pointlisttest.h"

#include "geometry/flatgeometry.h"
#include "geometry/geopolyline.h"

#include <QtTest>

#include <cmath>

using Kavrela::GeoPolyline;
using Pts = QVector<QPointF>;

namespace {

const double kPi = 3.14159265358979323846;
// Runs along +x from the origin, so a point's x on it is its distance from the start; the join
// tests leave it at (10, 0).
const QLineF kEast(0, 0, 10, 0);

} // namespace

// QTest runs the private slots in turn. A slot with the suffix _data fills a table, and the slot
// without the suffix runs once for each row, fetching the values by column name. The type of a
// streamed value has to match its column, hence 1.0 rather than 1 for a double.
class TestFlatGeometry : public QObject
{
    Q_OBJECT
private slots:
    void distances()
    {
        QCOMPARE(Kavrela::flatDistance(QPointF(1, 2), QPointF(4, 6)), 5.0);
        // 1/360 of the circumference of a sphere of radius 6378137 m.
        const double degree = kPi * 6378137 / 180;
        // Points are (longitude, latitude) in degrees and the result is in metres. From the
        // origin, one degree north and one degree east both follow a great circle, about 111319.49
        // m long.
        QVERIFY(std::fabs(Kavrela::geoDistance(QPointF(0, 0), QPointF(0, 1)) - degree) < 1e-6);
        QVERIFY(std::fabs(Kavrela::geoDistance(QPointF(0, 0), QPointF(1, 0)) - degree) < 1e-6);
        // Against 0.0 the relative comparison of QCOMPARE accepts only an exact zero, so no
        // rounding residue may remain.
        QCOMPARE(Kavrela::geoDistance(QPointF(13.4, 52.5), QPointF(13.4, 52.5)), 0.0);
        // Antipodes: half the circumference, not NaN.
        QVERIFY(std::fabs(Kavrela::geoDistance(QPointF(0, 0), QPointF(180, 0))
                          - kPi * 6378137)
                < 1e-3);
        // A degree of longitude shrinks with the cosine of the latitude.
        const double at60 = Kavrela::geoDistance(QPointF(10, 60), QPointF(11, 60));
        // cos 60 degrees is 0.5. The great circle is slightly shorter than the way along the
        // parallel, hence the wider tolerance.
        QVERIFY(std::fabs(at60 - degree / 2) < 0.01 * degree);
    }

    void flatParallel_data()
    {
        QTest::addColumn<QLineF>("line");
        QTest::addColumn<double>("d");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QLineF>("expected");
        // With y up, a positive d moves an eastward line to its right, towards negative y. A false
        // forward moves it to the other side and keeps its direction, but at distance zero, where
        // there is no side, it swaps the end points.
        QTest::newRow("right") << kEast << 1.0 << true << QLineF(0, -1, 10, -1);
        QTest::newRow("left, not reversed") << kEast << 1.0 << false << QLineF(0, 1, 10, 1);
        QTest::newRow("negative") << kEast << -1.0 << true << QLineF(0, 1, 10, 1);
        QTest::newRow("zero") << kEast << 0.0 << true << kEast;
        QTest::newRow("zero, reversed") << kEast << 0.0 << false << QLineF(10, 0, 0, 0);
        QTest::newRow("oblique") << QLineF(0, 0, 3, 4) << 5.0 << true << QLineF(4, -3, 7, 1);
    }
    void flatParallel()
    {
        QFETCH(QLineF, line);
        QFETCH(double, d);
        QFETCH(bool, forward);
        QFETCH(QLineF, expected);
        KAV_COMPARE_NEAR(Kavrela::flatParallel(line, d, forward), expected, 1e-12);
    }

    void intersectLines_data()
    {
        QTest::addColumn<QLineF>("l2");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QPointF>("x");
        // In hexadecimal the flags of the five crossing rows are 66, 6C, 33, C6 and 63. Moving the
        // crossing along l1 alone changes the low digit, moving it along l2 alone the high one.
        QTest::newRow("within both") << QLineF(5, -5, 5, 5) << 102 << QPointF(5, 0);
        QTest::newRow("beyond the end of l1") << QLineF(20, -5, 20, 5) << 108 << QPointF(20, 0);
        QTest::newRow("before both starts") << QLineF(-5, 5, -5, 10) << 51 << QPointF(-5, 0);
        QTest::newRow("beyond the end of l2") << QLineF(5, -10, 5, -5) << 198 << QPointF(5, 0);
        QTest::newRow("at the start of l1") << QLineF(0, -5, 0, 5) << 99 << QPointF(0, 0);
        // The test puts (7, 7) into the point beforehand: when the flags are 0, the output has to
        // stay untouched.
        QTest::newRow("parallel") << QLineF(0, 1, 10, 1) << 0 << QPointF(7, 7);
        QTest::newRow("same line") << QLineF(20, 0, 30, 0) << 0 << QPointF(7, 7);
    }
    void intersectLines()
    {
        QFETCH(QLineF, l2);
        QFETCH(int, flags);
        QFETCH(QPointF, x);
        QPointF got(7, 7);
        QCOMPARE(Kavrela::intersectLines(kEast, l2, &got), flags);
        KAV_COMPARE_NEAR(got, x, 1e-5);
        QCOMPARE(Kavrela::intersectLines(kEast, l2, nullptr), flags);
    }

    void intersectLinesSinglePrecision()
    {
        QPointF x;
        // The cross product of the directions is 10 * 10 = 100. With a reciprocal of about
        // 0.00999999978 the position along kEast is 50 times that, and 10 times this position is
        // about 4.9999999 instead of 5.
        Kavrela::intersectLines(kEast, QLineF(5, -5, 5, 5), &x);
        // The single-precision reciprocal of 100 lies just below 0.01.
        QVERIFY(x.x() < 5 && x.x() > 4.9999998);
        // Lines at 1e-7 radians count as parallel, unlike for QLineF.
        const QLineF a(0, 0, 1, 0);
        const QLineF b(0, 1, std::cos(1e-7), 1 + std::sin(1e-7));
        QCOMPARE(Kavrela::intersectLines(a, b, &x), 0);
        QCOMPARE(a.intersects(b, &x), QLineF::UnboundedIntersection);
    }

    void joinStraightAndCurve_data()
    {
        QTest::addColumn<QLineF>("l2");
        QTest::addColumn<bool>("shortForm");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("radius");
        // Without an arc the radius reported is half the distance from l1's end to l2's start, for
        // a curve as well as for a straight join: 10 / 2 = 5, 3 / 2 = 1.5.
        QTest::newRow("collinear, gap 10: curve") << QLineF(20, 0, 30, 0) << false << 11 << 5.0;
        QTest::newRow("collinear, gap 3: straight") << QLineF(13, 0, 23, 0) << false << 2 << 1.5;
        QTest::newRow("short form requested") << QLineF(20, 0, 30, 0) << true << 2 << 5.0;
        QTest::newRow("side by side, gap 10: curve") << QLineF(20, 6, 30, 6) << false << 11
                                                     << std::sqrt(136.0) / 2;
        QTest::newRow("l2 ahead of l1's end and behind l2: straight")
            << QLineF(12, -1, 12, 1) << false << 2 << std::sqrt(5.0) / 2;
    }
    void joinStraightAndCurve()
    {
        QFETCH(QLineF, l2);
        QFETCH(bool, shortForm);
        QFETCH(int, count);
        QFETCH(double, radius);
        double r = -1;
        const GeoPolyline j = Kavrela::flatAestheticJoinLines(kEast, l2, shortForm, &r);
        QCOMPARE(j.count(), count);
        KAV_COMPARE_NEAR(j.constFirst(), kEast.p2(), 1e-12);
        KAV_COMPARE_NEAR(j.constLast(), l2.p1(), 1e-12);
        QVERIFY(std::fabs(r - radius) < 1e-12);
    }

    void joinArc_data()
    {
        QTest::addColumn<QLineF>("l2");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<double>("radius");
        QTest::addColumn<bool>("leadIn"); // p2 inserted before the arc
        // The lines meet in the corner (20, 0), 10 from l1's end and 10 from l2's start. In a
        // right-angled turn the tangents are as long as the radius, so the arc has radius 10
        // around (10, 10).
        QTest::newRow("left turn") << QLineF(20, 10, 20, 20) << QPointF(10, 10) << 10.0 << false;
        QTest::newRow("right turn") << QLineF(20, -10, 20, -20) << QPointF(10, -10) << 10.0
                                    << false;
        // The corner is 10 from l1 but 30 from l2. The shorter length sets the radius, and a
        // straight piece to (20, 30) follows the arc.
        QTest::newRow("left turn, l2 far out")
            << QLineF(20, 30, 20, 40) << QPointF(10, 10) << 10.0 << false;
        // Now l1 has the longer way to the corner, 20 against 10, so the arc starts at (20, 0) and
        // l1's end has to be put in front of it.
        QTest::newRow("left turn, l2 far ahead")
            << QLineF(30, 10, 30, 20) << QPointF(20, 10) << 10.0 << true;
        QTest::newRow("u-turn") << QLineF(10, 4, 0, 4) << QPointF(10, 2) << 2.0 << false;
    }
    void joinArc()
    {
        QFETCH(QLineF, l2);
        QFETCH(QPointF, centre);
        QFETCH(double, radius);
        QFETCH(bool, leadIn);
        // The corner point comes from the single-precision line intersection,
        // so centre and radius are exact to about 1e-6.
        double r = -1;
        const GeoPolyline j = Kavrela::flatAestheticJoinLines(kEast, l2, false, &r);
        QVERIFY2(std::fabs(r - radius) < 1e-5, qPrintable(QString::number(r, 'g', 17)));
        QVERIFY2(j.count() > 5, qPrintable(KavTest::text(j.points())));
        KAV_COMPARE_NEAR(j.constFirst(), kEast.p2(), 1e-5);
        KAV_COMPARE_NEAR(j.constLast(), l2.p1(), 1e-5);

        // After the start, a point on l1's line half the first chord ahead;
        // before the end, one on l2's line half the last chord back.
        const int n = j.count();
        KAV_COMPARE_NEAR(j.at(1),
                         QPointF(10 + Kavrela::flatDistance(j.at(0), j.at(2)) / 2, 0), 1e-9);
        QLineF back = l2;
        // A negative length turns the line around, so p2() lands behind l2's start on the same
        // line.
        back.setLength(-Kavrela::flatDistance(j.at(n - 3), j.at(n - 1)) / 2);
        KAV_COMPARE_NEAR(j.at(n - 2), back.p2(), 1e-9);
        // The points in between lie on the circle; with a lead-in the arc
        // starts at index 2, on l1's line.
        if (leadIn)
            QVERIFY(std::fabs(j.at(2).y()) < 1e-5);
        // Indices 1 and n - 2 are the helper points checked above and lie off the circle. The last
        // point is left out too, as it can be l2's start well beyond the end of the arc.
        for (int i = leadIn ? 2 : 0; i < n - 2; ++i) {
            if (i == 1)
                continue;
            QVERIFY2(std::fabs(Kavrela::flatDistance(j.at(i), centre) - radius) < 1e-5,
                     qPrintable(QString::number(i) + KavTest::text(j.at(i))));
        }
    }

    void uTurnRunsAwayFromTheLines()
    {
        const GeoPolyline j =
            Kavrela::flatAestheticJoinLines(kEast, QLineF(10, 4, 0, 4), false, nullptr);
        for (const QPointF &p : j.points())
            QVERIFY2(p.x() >= 10 - 1e-9, qPrintable(KavTest::text(p)));
        // With centre (10, 2) and radius 2 the arc reaches x = 12; the limit 11.9 leaves room for
        // points that miss the extreme.
        QVERIFY(j.boundingRect().right() > 11.9);
    }

    void joinDegenerate_data()
    {
        QTest::addColumn<QLineF>("l1");
        QTest::addColumn<QLineF>("l2");
        QTest::addColumn<double>("radius");
        // These rows give no arc, so the join is just the two end points and the radius half their
        // distance: from (5, 5) to (10, 0) that is sqrt(50) / 2.
        QTest::newRow("null l1") << QLineF(5, 5, 5, 5) << QLineF(10, 0, 20, 0)
                                 << std::sqrt(50.0) / 2;
        QTest::newRow("null l2") << kEast << QLineF(13, 4, 13, 4) << 2.5;
        // Opposite lines on one line: an arc of radius 0 has no points.
        QTest::newRow("opposite on one line") << kEast << QLineF(15, 0, 5, 0) << 2.5;
    }
    void joinDegenerate()
    {
        QFETCH(QLineF, l1);
        QFETCH(QLineF, l2);
        QFETCH(double, radius);
        double r = -1;
        const GeoPolyline j = Kavrela::flatAestheticJoinLines(l1, l2, false, &r);
        QCOMPARE(j.points(), (Pts{l1.p2(), l2.p1()}));
        QVERIFY(std::fabs(r - radius) < 1e-12);
    }

    void bezier()
    {
        const QPointF c[5] = {{0, 0}, {1, 2}, {2, 4}, {4, 8}, {5, 10}};
        const GeoPolyline b = Kavrela::flatCreateBezier(c[0], c[1], c[2], c[3], c[4]);
        QCOMPARE(b.count(), 11);
        QCOMPARE(b.constFirst(), c[0]);
        KAV_COMPARE_NEAR(b.constLast(), c[4], 1e-12);
        // Control points on a line keep the curve on it.
        for (const QPointF &p : b.points())
            QVERIFY(std::fabs(p.y() - 2 * p.x()) < 1e-12);
        // Index 5 of 11 points is the middle, t = 0.5, where the weights of a fourth-degree curve
        // are 1, 4, 6, 4, 1 over 16. For x this gives (4 + 12 + 16 + 5) / 16 = 2.3125.
        KAV_COMPARE_NEAR(b.at(5), (c[0] + 4 * c[1] + 6 * c[2] + 4 * c[3] + c[4]) / 16, 1e-12);
    }
};

KAV_TEST(TestFlatGeometry)
#include "tst_flatgeometry.moc"
