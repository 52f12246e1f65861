// GeoShape: containment, ellipse, nearest point, closing and the boolean
// operations.
#include "testregistry.h"

#include "geometry/boostgeometry_p.h"
#include "geometry/geoshape.h"
#include "geometry/ringalgo_p.h"

#include <QPolygonF>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <exception>
#include <limits>
#include <vector>

// GCC 12 takes Boost.Geometry's rescaling factor, which Boost sets on every
// path it reads, for maybe uninitialised once the overlay that the tests
// compare with is inlined here (as in src/geometry/kernel/overlay.cpp).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

using Kavrela::GeoShape;

namespace {

GeoShape ring(const QVector<QPointF> &points)
{
    return GeoShape(points);
}

// Axis-parallel square, counter-clockwise with y up, not closed.
GeoShape square(double x, double y, double size)
{
    return ring({{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}});
}

GeoShape reversed(const GeoShape &s)
{
    GeoShape r;
    for (int i = s.size() - 1; i >= 0; --i)
        r.append(s.at(i));
    return r;
}

// Appends an exact copy of the first point, so s must have at least one. The parameter is a copy,
// and the caller's ring stays open.
GeoShape closed(GeoShape s)
{
    s.append(s.constFirst());
    return s;
}

// Shoelace area of the closed ring, positive for clockwise order with y up.
double signedArea(const GeoShape &s)
{
    // For (0, 0), (0, 10), (10, 10), (10, 0), (0, 0) only the edge from (10, 10) to (10, 0)
    // contributes, 20 * 10 = 200, and half of that is +100. The loop adds no edge from the last
    // point back to the first, so the ring has to repeat its first point.
    double sum = 0;
    for (int i = 0; i + 1 < s.size(); ++i)
        sum += (s.at(i).x() + s.at(i + 1).x()) * (s.at(i).y() - s.at(i + 1).y());
    return sum / 2;
}

// Compares the coordinates exactly, because QPointF's operator== lets small rounding differences
// pass and GeoShape's is coarser still. The negated form makes a NaN coordinate count as
// different.
bool identical(const QVector<QPointF> &a, const QVector<QPointF> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (!(a.at(i).x() == b.at(i).x() && a.at(i).y() == b.at(i).y()))
            return false;
    }
    return true;
}

// Seventeen significant digits are enough to tell any two finite doubles apart, so a mismatch
// found by identical() shows in the message.
QString describe(const QVector<QPointF> &points)
{
    QStringList parts;
    for (const QPointF &p : points)
        parts << QStringLiteral("(%1, %2)").arg(p.x(), 0, 'g', 17).arg(p.y(), 0, 'g', 17);
    return parts.join(QLatin1Char(' '));
}

bool near(const QPointF &a, const QPointF &b, double tolerance = 1e-9)
{
    return std::fabs(a.x() - b.x()) <= tolerance && std::fabs(a.y() - b.y()) <= tolerance;
}

double randomIn(QRandomGenerator &rng, double lo, double hi)
{
    return lo + rng.generateDouble() * (hi - lo);
}

} // namespace

// Three kinds of expectation are used: tables worked out by hand, the results of Qt's QPolygonF
// and of Boost.Geometry for the same points, and copies taken before an operation that must leave
// its ring alone. Rings travel through the tables as QVector<QPointF>, the declared column type,
// and become a GeoShape in the test. Where the stored points matter they are compared with
// identical(), since GeoShape's operator== accepts deviations of 0.009.
class TestGeoShape : public QObject
{
    Q_OBJECT
private slots:
    // Points on the border follow a half-open rule: the left and bottom edges belong to the
    // square, the right and top edges do not, so of two squares sharing an edge just one contains
    // a point on it. Neither a stored closing point nor the orientation may change the answer,
    // hence three variants of each probe.
    void containsPoint_data()
    {
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<bool>("inside");
        const GeoShape sq = square(0, 0, 10);
        const struct
        {
            const char *name;
            QPointF p;
            bool inside;
        } probes[] = {{"centre", {5, 5}, true},       {"left edge", {0, 5}, true},
                      {"right edge", {10, 5}, false}, {"top edge", {5, 10}, false},
                      {"bottom edge", {5, 0}, true},  {"outside", {15, 5}, false}};
        for (const auto &probe : probes) {
            QTest::newRow(qPrintable(QStringLiteral("open square, %1").arg(probe.name)))
                << QVector<QPointF>(sq) << probe.p << probe.inside;
            QTest::newRow(qPrintable(QStringLiteral("closed square, %1").arg(probe.name)))
                << QVector<QPointF>(closed(sq)) << probe.p << probe.inside;
            QTest::newRow(qPrintable(QStringLiteral("clockwise square, %1").arg(probe.name)))
                << QVector<QPointF>(reversed(sq)) << probe.p << probe.inside;
        }
        QTest::newRow("empty ring") << QVector<QPointF>() << QPointF(0, 0) << false;
        // Wound twice around the centre: winding 2 counts as inside.
        QTest::newRow("wound twice") << QVector<QPointF>{{0, 0}, {10, 0}, {10, 10}, {0, 10},
                                                         {0, 0}, {10, 0}, {10, 10}, {0, 10}}
                                     << QPointF(5, 5) << true;
        // Both lobes of a figure eight, wound in opposite senses.
        const QVector<QPointF> eight{{0, 0}, {10, 10}, {10, 0}, {0, 10}};
        // The edges cross in (5, 5), and the lobes have winding numbers of opposite sign; a value
        // other than zero counts as inside. At y = 8 the left lobe ends at x = 2 and the right one
        // begins at x = 8, so (5, 8) lies between them.
        QTest::newRow("figure eight, left lobe") << eight << QPointF(2, 5) << true;
        QTest::newRow("figure eight, right lobe") << eight << QPointF(8, 5) << true;
        QTest::newRow("figure eight, above crossing") << eight << QPointF(5, 8) << false;
    }
    void containsPoint()
    {
        QFETCH(QVector<QPointF>, points);
        QFETCH(QPointF, p);
        QFETCH(bool, inside);
        QCOMPARE(ring(points).containsPoint(p), inside);
    }

    void containsPointAgreesWithQt_data()
    {
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<QVector<QPointF>>("probes");
        // The fixed seed gives the same rings in each run, so the number in a row's name keeps
        // pointing to the same case.
        QRandomGenerator rng(0x73686170);
        for (int row = 0; row < 240; ++row) {
            const int kind = row % 4;
            const int n = 1 + rng.bounded(9);
            QVector<QPointF> points;
            for (int i = 0; i < n; ++i) {
                if (kind < 2) // integer grid: many self-intersections and horizontal edges
                    points << QPointF(rng.bounded(-5, 6), rng.bounded(-5, 6));
                else
                    points << QPointF(randomIn(rng, -5, 5), randomIn(rng, -5, 5));
            }
            if (kind == 1 || kind == 3)
                points << points.constFirst(); // stored closed
            if (row % 16 == 5) {
                // Last point next to the first: fuzzily equal, so no closing edge.
                points << points.constFirst() + QPointF(1e-13, -1e-13);
            }
            // Rows 9, 25 and so on are grid rings that were closed above. With n equal to 1,
            // points[1] would be the closing point, so those rings are skipped. A first y of 5
            // gives about 5.00000000000005 for the second point; a y of 0 stays 0 and leaves the
            // edge exactly horizontal.
            if (row % 16 == 9 && n > 1) {
                // An edge whose ends differ in y by rounding only.
                points[1].setY(points.at(0).y() * (1 + 1e-14));
            }

            QVector<QPointF> probes;
            // Whole and half steps, over a range one unit wider than the rings, hit corners and
            // horizontal edges of the grid rings exactly, where the border rule decides.
            for (int x = -6; x <= 6; ++x) {
                for (int y = -6; y <= 6; ++y)
                    probes << QPointF(x, y) << QPointF(x + 0.5, y);
            }
            // The modulo makes the last edge run back to the first point. The probe one unit left
            // of a corner has the corner's y, so a horizontal line through it meets a vertex; the
            // probes 1e-12 to either side test how sharply the border is drawn.
            for (int i = 0; i < points.size(); ++i) {
                const QPointF &a = points.at(i);
                const QPointF &b = points.at((i + 1) % points.size());
                probes << a << (a + b) / 2 << a + (b - a) * 0.25 << QPointF(a.x() - 1, a.y())
                       << QPointF(a.x() + 1e-12, a.y()) << QPointF(a.x() - 1e-12, a.y());
            }
            for (int i = 0; i < 40; ++i)
                probes << QPointF(randomIn(rng, -6, 6), randomIn(rng, -6, 6));
            QTest::newRow(qPrintable(QStringLiteral("random %1").arg(row))) << points << probes;
        }
    }
    void containsPointAgreesWithQt()
    {
        QFETCH(QVector<QPointF>, points);
        QFETCH(QVector<QPointF>, probes);
        const GeoShape shape(points);
        const QPolygonF polygon(points);
        for (const QPointF &p : probes) {
            // QPolygonF closes the polygon implicitly, so open rings can be compared as well. No
            // tolerance is allowed: the answers have to agree on edges, on corners and for nearly
            // equal points.
            QVERIFY2(shape.containsPoint(p) == polygon.containsPoint(p, Qt::WindingFill),
                     qPrintable(QStringLiteral("(%1, %2) in %3")
                                    .arg(p.x(), 0, 'g', 17)
                                    .arg(p.y(), 0, 'g', 17)
                                    .arg(describe(points))));
        }
    }

    void addEllipse()
    {
        GeoShape e;
        e.addEllipse(QPointF(0, 0), 2, 1);
        // Steps of 10 degrees from 0 to 360 inclusive make 37 points, so index 9 is at 90 degrees,
        // 18 at 180 and 27 at 270.
        QCOMPARE(e.size(), 37);
        QVERIFY(e.at(0).x() == 2 && e.at(0).y() == 0);
        QVERIFY(near(e.at(9), QPointF(0, 1), 1e-15));
        QVERIFY(near(e.at(18), QPointF(-2, 0), 1e-14));
        QVERIFY(near(e.at(27), QPointF(0, -1), 1e-14));
        // The last point lies next to the first one without repeating it.
        QVERIFY(near(e.constLast(), QPointF(2, 0), 1e-13));
        QVERIFY(e.constLast().y() < 0);

        // Points already in the ring stay in front; centre and radii apply.
        GeoShape f;
        f.append(9, 9);
        f.addEllipse(QPointF(10, 20), 3, 5);
        // One point was there before, so the indices shift by one: the point at 90 degrees, (10,
        // 20 + 5), is at index 10 and the one at 180 degrees, (10 - 3, 20), at 19.
        QCOMPARE(f.size(), 38);
        QCOMPARE(f.at(0), QPointF(9, 9));
        QCOMPARE(f.at(1), QPointF(13, 20));
        QVERIFY(near(f.at(10), QPointF(10, 25), 1e-13));
        QVERIFY(near(f.at(19), QPointF(7, 20), 1e-13));
        for (int i = 1; i < f.size(); ++i) {
            const double u = (f.at(i).x() - 10) / 3;
            const double v = (f.at(i).y() - 20) / 5;
            QVERIFY(std::fabs(u * u + v * v - 1) < 1e-12);
        }
    }

    void pointOn_data()
    {
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<QPointF>("expected");
        QTest::addColumn<int>("index");
        const QVector<QPointF> open{{0, 0}, {10, 0}, {10, 10}};
        // The index is that of the end point of the edge found. An edge is considered only if the
        // perpendicular from p meets it between its ends: for (-5, 5) in the next row the first
        // edge drops out, as the foot would be at x = -5, and the second is taken although it is
        // 15 away.
        QTest::newRow("first edge") << open << QPointF(5, -2) << QPointF(5, 0) << 1;
        QTest::newRow("second edge") << open << QPointF(-5, 5) << QPointF(10, 5) << 2;
        QTest::newRow("beyond every edge") << open << QPointF(-5, -5) << QPointF(0, 0) << -1;
        // The diagonal from (10, 10) to (0, 0) would be nearer, at about 2.83 against 6, but it is
        // not stored. The next row stores it and gets (4, 4).
        QTest::newRow("open: no closing edge") << open << QPointF(2, 6) << QPointF(2, 0) << 1;
        QTest::newRow("closed: stored closing edge")
            << QVector<QPointF>{{0, 0}, {10, 0}, {10, 10}, {0, 0}} << QPointF(2, 6) << QPointF(4, 4)
            << 3;
        // Both edges are 5 away, so a later edge has to be strictly nearer to replace an earlier
        // one.
        QTest::newRow("tie keeps the first edge") << open << QPointF(5, 5) << QPointF(5, 0) << 1;
        // On the first edge x = 12 is past the end. The foot on the second edge is its start (10,
        // 0), which counts as within the span.
        QTest::newRow("edge end is in span") << open << QPointF(12, 0) << QPointF(10, 0) << 2;
        QTest::newRow("oblique edge")
            << QVector<QPointF>{{0, 0}, {10, 10}} << QPointF(0, 10) << QPointF(5, 5) << 1;
        // An edge without length counts as reached in its single point. The edge after it has its
        // foot in (0, 0) as well, so the tie goes to index 1.
        QTest::newRow("zero-length edge")
            << QVector<QPointF>{{0, 0}, {0, 0}, {10, 0}} << QPointF(0, 3) << QPointF(0, 0) << 1;
        // With fewer than two points there is no edge: p itself comes back, with index -1.
        QTest::newRow("one point")
            << QVector<QPointF>{{1, 1}} << QPointF(4, 5) << QPointF(4, 5) << -1;
        QTest::newRow("empty") << QVector<QPointF>() << QPointF(4, 5) << QPointF(4, 5) << -1;
    }
    void pointOn()
    {
        QFETCH(QVector<QPointF>, points);
        QFETCH(QPointF, p);
        QFETCH(QPointF, expected);
        QFETCH(int, index);
        const GeoShape shape(points);
        // No row expects 42, so the index has to be written even if no edge is found.
        int i = 42;
        const QPointF foot = shape.pointOn(p, &i);
        QVERIFY2(near(foot, expected),
                 qPrintable(QStringLiteral("got (%1, %2)").arg(foot.x()).arg(foot.y())));
        QCOMPARE(i, index);
        QVERIFY(near(shape.pointOn(p), expected));
    }

    void close_data()
    {
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<QVector<QPointF>>("expected");
        QTest::newRow("empty") << QVector<QPointF>() << QVector<QPointF>();
        QTest::newRow("one point") << QVector<QPointF>{{1, 2}} << QVector<QPointF>{{1, 2}};
        QTest::newRow("two points")
            << QVector<QPointF>{{0, 0}, {1, 1}} << QVector<QPointF>{{0, 0}, {1, 1}, {0, 0}};
        QTest::newRow("open") << QVector<QPointF>{{0, 0}, {1, 0}, {1, 1}}
                              << QVector<QPointF>{{0, 0}, {1, 0}, {1, 1}, {0, 0}};
        QTest::newRow("already closed")
            << QVector<QPointF>{{0, 0}, {1, 0}, {0, 0}} << QVector<QPointF>{{0, 0}, {1, 0}, {0, 0}};
        // The last point is 1e-13 away from the first and already passes as the closing point;
        // appending another would add an edge of almost no length.
        QTest::newRow("closed up to rounding") << QVector<QPointF>{{5, 5}, {6, 5}, {5 + 1e-13, 5}}
                                               << QVector<QPointF>{{5, 5}, {6, 5}, {5 + 1e-13, 5}};
    }
    void close()
    {
        QFETCH(QVector<QPointF>, points);
        QFETCH(QVector<QPointF>, expected);
        GeoShape shape(points);
        shape.close();
        // A tolerant comparison would accept 5 for 5 + 1e-13 and miss a rewritten closing point.
        QVERIFY2(identical(shape, expected), qPrintable(describe(shape)));
    }

    void equalityAndBound()
    {
        const GeoShape base = ring({{0, 0}, {1, 1}});
        // A deviation of 0.009 in a coordinate still counts as equal, 0.0091 no longer does. Rings
        // with different numbers of points differ, even if the extra point only closes the ring.
        QVERIFY(base == ring({{0.009, 0}, {1, 1.009}}));
        QVERIFY(base != ring({{0.0091, 0}, {1, 1}}));
        QVERIFY(base != ring({{0, 0}, {1, 1}, {0, 0}}));
        QCOMPARE(GeoShape().boundingRect(), QRectF());
        QCOMPARE(ring({{3, 4}, {-1, 7}, {5, -2}}).boundingRect(), QRectF(-1, -2, 6, 9));
        GeoShape moved = ring({{3, 4}, {-1, 7}});
        moved.translate(QPointF(1, -1));
        QVERIFY(identical(moved, {{4, 3}, {0, 6}}));
    }

    void unitRect_data()
    {
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<QRectF>("rect");
        QTest::newRow("(5, 5)") << QPointF(5, 5) << QRectF(4.5, 4.5, 1, 1);
        // The square has side 1 with p in the middle: -2 - 0.5 = -2.5 and 0.25 - 0.5 = -0.25.
        QTest::newRow("(-2, 0.25)") << QPointF(-2, 0.25) << QRectF(-2.5, -0.25, 1, 1);
    }
    void unitRect()
    {
        QFETCH(QPointF, p);
        QFETCH(QRectF, rect);
        QCOMPARE(GeoShape::unitRect(p), rect);
        QCOMPARE(GeoShape::unitRect(p).center(), p);
    }

    // The correction of the boolean operations' inputs matches
    // Boost.Geometry's correct() for the clockwise closed ring type.
    void correctionMatchesBoost_data()
    {
        QTest::addColumn<QVector<QPointF>>("points");
        QRandomGenerator rng(0x636f7272);
        for (int row = 0; row < 200; ++row) {
            const int n = rng.bounded(7);
            QVector<QPointF> points;
            for (int i = 0; i < n; ++i) {
                points << QPointF(randomIn(rng, -1000, 1000), randomIn(rng, -1000, 1000));
                // Dividing by 100 and rounding leaves whole numbers from -10 to 10, which makes
                // repeated points and rings without area more likely.
                if (row % 3 == 0)
                    points.last() = QPointF(std::round(points.last().x() / 100),
                                            std::round(points.last().y() / 100));
            }
            if (n > 0) {
                const QPointF first = points.constFirst();
                switch (row % 5) {
                case 1: // closed
                    points << first;
                    break;
                case 2: // within Boost's tolerance of the first point
                    // The addend is around half the spacing of doubles at first.x(), so the sum is
                    // first.x() itself or its neighbour.
                    points << QPointF(first.x() + first.x() * 1e-16, first.y());
                    break;
                case 3: // just outside it
                    // The constant 1e-15 keeps a gap even when first.x() is 0.
                    points << QPointF(first.x() + std::fabs(first.x()) * 1e-15 + 1e-15, first.y());
                    break;
                default:
                    break;
                }
            }
            QTest::newRow(qPrintable(QStringLiteral("random %1").arg(row))) << points;
        }
        QTest::newRow("counter-clockwise square") << QVector<QPointF>(square(0, 0, 1));
        QTest::newRow("clockwise square") << QVector<QPointF>(reversed(square(0, 0, 1)));
        QTest::newRow("three points, closed") << QVector<QPointF>{{0, 0}, {1, 0}, {0, 0}};
        QTest::newRow("two points") << QVector<QPointF>{{0, 0}, {1, 0}};
    }
    void correctionMatchesBoost()
    {
        QFETCH(QVector<QPointF>, points);
        QVector<QPointF> ours = points;
        Kavrela::ringCorrectClockwiseClosed(ours);
        GeoShape boost(points);
        boost::geometry::correct(boost);
        // The exact comparison covers the starting point and the order of the points, not just the
        // outline.
        QVERIFY2(identical(ours, boost),
                 qPrintable(describe(ours) + QStringLiteral(" vs ") + describe(boost)));
    }

    void booleans_data()
    {
        QTest::addColumn<QVector<QPointF>>("a");
        QTest::addColumn<QVector<QPointF>>("b");
        QTest::addColumn<QString>("op");
        QTest::addColumn<double>("area");
        QTest::addColumn<QVector<QPointF>>("inside");
        QTest::addColumn<QVector<QPointF>>("outside");
        const GeoShape a = square(0, 0, 10);
        const GeoShape overlapping = square(5, 5, 10);
        const GeoShape disjoint = square(20, 20, 10);
        const auto v = [](const GeoShape &s) { return QVector<QPointF>(s); };

        // The area is 100 + 100 - 25, as the squares share the one from (5, 5) to (10, 10).
        QTest::newRow("union of overlapping squares")
            << v(a) << v(overlapping) << "united" << 175.0
            << QVector<QPointF>{{2, 2}, {12, 12}, {7, 7}} << QVector<QPointF>{{2, 12}, {12, 2}};
        QTest::newRow("union, closed input of both orientations")
            << v(closed(a)) << v(reversed(closed(overlapping))) << "united" << 175.0
            << QVector<QPointF>{{2, 2}, {12, 12}} << QVector<QPointF>{{2, 12}};
        // The common edge at x = 10 has to disappear, since the test expects a single ring.
        QTest::newRow("union of squares sharing an edge")
            << v(a) << v(square(10, 0, 10)) << "united" << 200.0
            << QVector<QPointF>{{5, 5}, {15, 5}} << QVector<QPointF>{{25, 5}};
        QTest::newRow("|= of overlapping squares")
            << v(a) << v(overlapping) << "|=" << 175.0 << QVector<QPointF>{{2, 2}, {12, 12}}
            << QVector<QPointF>{{2, 12}};
        QTest::newRow("union with an empty ring")
            << v(a) << QVector<QPointF>() << "united" << 100.0 << QVector<QPointF>{{5, 5}}
            << QVector<QPointF>{{15, 5}};
        QTest::newRow("intersection of overlapping squares")
            << v(a) << v(overlapping) << "intersected" << 25.0 << QVector<QPointF>{{7, 7}}
            << QVector<QPointF>{{2, 2}, {12, 12}};
        QTest::newRow("intersection, clockwise input")
            << v(reversed(a)) << v(reversed(overlapping)) << "intersected" << 25.0
            << QVector<QPointF>{{7, 7}} << QVector<QPointF>{{2, 2}};
        // An area of 0 tells the test to expect a ring without points.
        QTest::newRow("intersection of disjoint squares")
            << v(a) << v(disjoint) << "intersected" << 0.0 << QVector<QPointF>()
            << QVector<QPointF>{{5, 5}, {25, 25}};
        QTest::newRow("intersection with an empty ring")
            << v(a) << QVector<QPointF>() << "intersected" << 0.0 << QVector<QPointF>()
            << QVector<QPointF>{{5, 5}};
        // 100 - 25 leaves an L-shaped ring, which contains (7, 2) but not (7, 7).
        QTest::newRow("difference of overlapping squares")
            << v(a) << v(overlapping) << "-=" << 75.0 << QVector<QPointF>{{2, 2}, {7, 2}}
            << QVector<QPointF>{{7, 7}, {12, 12}};
        QTest::newRow("difference by an empty ring")
            << v(a) << QVector<QPointF>() << "-=" << 100.0 << QVector<QPointF>{{5, 5}}
            << QVector<QPointF>();
        QTest::newRow("difference, clockwise input")
            << v(reversed(a)) << v(reversed(overlapping)) << "-=" << 75.0
            << QVector<QPointF>{{2, 2}} << QVector<QPointF>{{7, 7}};
    }
    void booleans()
    {
        QFETCH(QVector<QPointF>, a);
        QFETCH(QVector<QPointF>, b);
        QFETCH(QString, op);
        QFETCH(double, area);
        QFETCH(QVector<QPointF>, inside);
        QFETCH(QVector<QPointF>, outside);
        GeoShape result;
        // united() and intersected() return a new ring, while |= and -= change their left operand,
        // so for these the result starts out as a copy of a. The last branch stands for -=.
        if (op == QLatin1String("united")) {
            result = GeoShape(a).united(b);
        } else if (op == QLatin1String("intersected")) {
            result = GeoShape(a).intersected(b);
        } else if (op == QLatin1String("|=")) {
            result = a;
            result |= b;
        } else {
            result = a;
            result -= b;
        }
        if (area == 0) {
            QVERIFY2(result.isEmpty(), qPrintable(describe(result)));
        } else {
            // One ring, closed and clockwise.
            QVERIFY(result.size() >= 4);
            // Compared by coordinate, since QPointF's operator== would let a nearly closed ring
            // pass.
            QVERIFY2(result.constFirst().x() == result.constLast().x() &&
                         result.constFirst().y() == result.constLast().y(),
                     qPrintable(describe(result)));
            // signedArea() is positive for clockwise order, so one check covers size and
            // orientation: a counter-clockwise union would give -175 instead of 175.
            QVERIFY2(std::fabs(signedArea(result) - area) < 1e-9, qPrintable(describe(result)));
        }
        for (const QPointF &p : inside)
            QVERIFY2(result.containsPoint(p), qPrintable(describe(result)));
        for (const QPointF &p : outside)
            QVERIFY2(!result.containsPoint(p), qPrintable(describe(result)));
    }

    // A result in several pieces keeps only the overlay's first ring.
    void firstRingOnly_data()
    {
        QTest::addColumn<QVector<QPointF>>("a");
        QTest::addColumn<QVector<QPointF>>("b");
        QTest::addColumn<QString>("op");
        const QVector<QPointF> sq = square(0, 0, 10);
        const QVector<QPointF> far = square(20, 20, 10);
        // Runs through the square from below to above, so the difference is two strips, from x = 0
        // to 4 and from 6 to 10.
        const QVector<QPointF> band{{4, -5}, {6, -5}, {6, 15}, {4, 15}};
        QTest::newRow("union of disjoint squares") << sq << far << "united";
        QTest::newRow("union of disjoint squares, swapped") << far << sq << "united";
        QTest::newRow("|= of disjoint squares") << far << sq << "|=";
        QTest::newRow("difference by a band") << sq << band << "-=";
        // The first ring is a U with arms from x = 0 to 2 and from 8 to 10; the band from y = 5 to
        // 6 cuts one rectangle out of each arm.
        QTest::newRow("intersection with a band")
            << QVector<QPointF>{{0, 0}, {10, 0}, {10, 10}, {8, 10},
                                {8, 2}, {2, 2},  {2, 10},  {0, 10}}
            << QVector<QPointF>{{-1, 5}, {11, 5}, {11, 6}, {-1, 6}} << "intersected";
    }
    void firstRingOnly()
    {
        QFETCH(QVector<QPointF>, a);
        QFETCH(QVector<QPointF>, b);
        QFETCH(QString, op);
        GeoShape ringA(a);
        GeoShape ringB(b);
        // Boost's overlay expects its operands closed and clockwise for this ring type, so the
        // reference rings are corrected first. GeoShape gets the points as given and has to arrive
        // at the same result.
        boost::geometry::correct(ringA);
        boost::geometry::correct(ringB);
        std::vector<GeoShape> pieces;
        GeoShape result(a);
        if (op == QLatin1String("united")) {
            boost::geometry::union_(ringA, ringB, pieces);
            result = GeoShape(a).united(b);
        } else if (op == QLatin1String("|=")) {
            boost::geometry::union_(ringA, ringB, pieces);
            result |= b;
        } else if (op == QLatin1String("-=")) {
            boost::geometry::difference(ringA, ringB, pieces);
            result -= b;
        } else {
            boost::geometry::intersection(ringA, ringB, pieces);
            result = GeoShape(a).intersected(b);
        }
        // If the overlay gave a single piece, the comparison below would not tell which ring is
        // kept.
        QCOMPARE(int(pieces.size()), 2);
        QVERIFY2(identical(result, pieces.front()), qPrintable(describe(result)));
    }

    void emptyDifferenceLeavesRingUnchanged_data()
    {
        QTest::addColumn<QVector<QPointF>>("subtrahend");
        // The subtrahend covers the whole square, so nothing of it remains. In that case -= keeps
        // the old points instead of emptying the ring.
        QTest::newRow("containing square") << QVector<QPointF>(square(-5, -5, 30));
        QTest::newRow("the same square") << QVector<QPointF>(square(0, 0, 10));
    }
    void emptyDifferenceLeavesRingUnchanged()
    {
        QFETCH(QVector<QPointF>, subtrahend);
        // Open and counter-clockwise: any correction would show.
        const GeoShape original = square(0, 0, 10);
        GeoShape s = original;
        s -= subtrahend;
        QVERIFY2(identical(s, original), qPrintable(describe(s)));
    }

    // An exception of the overlay reaches the caller, and the assigning
    // operators leave their ring as it was.
    void failedOverlayLeavesRingUnchanged_data()
    {
        QTest::addColumn<QVector<QPointF>>("other");
        QTest::addColumn<QString>("message");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("NaN coordinate") << QVector<QPointF>{{0, 0}, {nan, 1}, {10, 10}, {0, 10}}
                                        << "Boost.Geometry Overlay invalid input exception";
        QTest::newRow("infinite coordinate") << QVector<QPointF>{{0, 0}, {inf, 0}, {10, 10}}
                                             << "Boost.Geometry Overlay invalid input exception";
        // Too large for the overlay's integer rescaling; Boost reports it.
        QTest::newRow("huge coordinates")
            << QVector<QPointF>(square(-1e307, -1e307, 1e308)) << QString();
    }
    void failedOverlayLeavesRingUnchanged()
    {
        QFETCH(QVector<QPointF>, other);
        QFETCH(QString, message);
        const GeoShape original = square(0, 0, 10);
        // Operation 3 has the bad ring on the left, the others have it on the right. In 2 and 3
        // the exception leaves the call before the assignment is reached.
        for (int op = 0; op < 4; ++op) {
            GeoShape s = original;
            bool thrown = false;
            try {
                switch (op) {
                case 0:
                    s -= other;
                    break;
                case 1:
                    s |= other;
                    break;
                case 2:
                    s = s.united(other);
                    break;
                case 3:
                    s = GeoShape(other).intersected(s);
                    break;
                }
            } catch (const std::exception &e) {
                thrown = true;
                if (!message.isEmpty())
                    QCOMPARE(QString::fromLatin1(e.what()), message);
            }
            QVERIFY2(thrown, qPrintable(QStringLiteral("operation %1").arg(op)));
            QVERIFY(identical(s, original));
        }
        // A second pass checks the exception's type. The specific handler has to stand first,
        // since its type also derives from std::exception and the general handler would take it.
        // That -= throws at all was already shown by operation 0.
        try {
            GeoShape s = original;
            s -= other;
        } catch (const boost::geometry::overlay_invalid_input_exception &) {
            QVERIFY(!message.isEmpty());
        } catch (const std::exception &) {
            QVERIFY(message.isEmpty());
        }
    }

    // Self-intersecting input: Boost.Geometry 1.74 never runs its
    // self-intersection check during the traversal (the check's state starts
    // out as done), so bow-ties give some result instead of the overlay's
    // invalid-input exception. Whatever happens, nothing breaks and a failed
    // assignment leaves the ring as it was.
    void bowTies_data()
    {
        QTest::addColumn<QVector<QPointF>>("bowTie");
        QTest::addColumn<QVector<QPointF>>("other");
        // The first two ties cross in (5, 5), with lobes left and right, then above and below. The
        // third is stored closed, is twice as wide and crosses in (10, 5).
        const QVector<QVector<QPointF>> ties{{{0, 0}, {10, 10}, {10, 0}, {0, 10}},
                                             {{0, 0}, {10, 10}, {0, 10}, {10, 0}},
                                             {{0, 0}, {20, 10}, {20, 0}, {0, 10}, {0, 0}}};
        // The third square lies below the ties without touching them, the fourth has the same four
        // corners as the first two ties, and the fifth stands on y = 0, where the second tie has
        // an edge.
        const QVector<GeoShape> others{square(2, 2, 5), square(-5, 3, 30), square(4, -5, 2),
                                       square(0, 0, 10), square(3, 0, 4)};
        for (int t = 0; t < ties.size(); ++t) {
            for (int o = 0; o < others.size(); ++o)
                QTest::newRow(qPrintable(QStringLiteral("tie %1, other %2").arg(t).arg(o)))
                    << ties.at(t) << QVector<QPointF>(others.at(o));
        }
    }
    void bowTies()
    {
        QFETCH(QVector<QPointF>, bowTie);
        QFETCH(QVector<QPointF>, other);
        const GeoShape tie(bowTie);
        const GeoShape sq(other);
        for (int op = 0; op < 4; ++op) {
            // Operations 0 and 1 change the bow-tie, 2 and 3 the square; even numbers subtract,
            // odd ones unite.
            GeoShape s = op < 2 ? tie : sq;
            const GeoShape operand = op < 2 ? sq : tie;
            const GeoShape before = s;
            // If the call returns, its result is not checked. Only the overlay's invalid-input
            // exception is tolerated; another type would escape from the test function.
            try {
                if (op % 2 == 0)
                    s -= operand;
                else
                    s |= operand;
            } catch (const boost::geometry::overlay_invalid_input_exception &e) {
                QCOMPARE(QString::fromLatin1(e.what()),
                         QStringLiteral("Boost.Geometry Overlay invalid input exception"));
                QVERIFY(identical(s, before));
            }
        }
        try {
            // The returned rings are not looked at: the calls just have to return or throw this
            // exception, and the first throw skips the calls after it.
            tie.united(sq);
            tie.intersected(sq);
            sq.intersected(tie);
        } catch (const boost::geometry::overlay_invalid_input_exception &) {
        }
    }
};

KAV_TEST(TestGeoShape)
#include "tst_geoshape.moc"
