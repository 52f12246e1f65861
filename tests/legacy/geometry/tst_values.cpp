// The legacy polyline and polygon values: their flag, the plane algorithms
// answered in the value's own form, joins, offsets and the text forms.
#include "messagelog.h"
#include "testregistry.h"

#include "legacy/geometry/geofunctions.h"
#include "legacy/geometry/matrix.h"

#include <QtTest>

#include <cmath>

using Points = QVector<QPointF>;
// QTest::addColumn() and QFETCH store values by metatype, so this lets a point list be a data
// column. The macro specialises a template in the global namespace and therefore stands outside
// the anonymous one.
Q_DECLARE_METATYPE(Points)

namespace {

// Longitude first, latitude second. init() makes this point the origin of the plane, so
// geoToXY(kBase) is (0, 0).
const QPointF kBase(30.5, 50.4);

// The tolerance applies to each axis on its own, not to the distance. A NaN coordinate fails both
// comparisons, so it never counts as near.
bool near(const QPointF &a, const QPointF &b, double tolerance)
{
    return std::fabs(a.x() - b.x()) <= tolerance && std::fabs(a.y() - b.y()) <= tolerance;
}

// Compares in order, so the same outline starting at another corner is not near. Two empty lists
// are.
bool near(const Points &a, const Points &b, double tolerance)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (!near(a.at(i), b.at(i), tolerance))
            return false;
    return true;
}

// Only for failure messages. arg() prints six significant digits by default, so a difference near
// 1e-9 will not show in the text.
QString show(const Points &points)
{
    QStringList list;
    for (const QPointF &p : points)
        list << QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
    return list.join(QLatin1Char(' '));
}

// A geographic point dx, dy metres from the base point.
QPointF at(double dx, double dy)
{
    // The tests rely on geoToXY(at(dx, dy)) giving back (dx, dy) to about 1e-6, which is how a
    // geographic case gets the same expected numbers as its flat twin.
    return translatePoint(kBase, dx, dy);
}

} // namespace

// A value holds either plane metres (flat) or longitude and latitude, and its flag says which.
// Most tests here run an operation on plane points, on the matching at() points, or on both, and
// bring geographic results back through geoToXY() or flatted() to compare them with plane numbers.
// The projection behind those conversions is shared global state, so the results depend on init()
// having centred it on kBase.
class TestLegacyValues : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Qt Test calls init() before each test function and again for each data row, so a
        // projection left by another test, such as sevenKilometreLine(), does not carry over. The
        // _data functions run before init() for their rows and cannot count on this projection.
        clearProjection();
        initProjection(kBase.x(), kBase.y());
    }
    void cleanupTestCase() { clearProjection(); }

    void flatPolylineOffset_data()
    {
        QTest::addColumn<double>("d");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<Points>("expected");
        // The path goes 10 right, then 10 up, so left is above the first segment and left of the
        // second. The shifted lines y = 1 and x = 9 cross at (9, 1), which replaces both inner
        // ends.
        QTest::newRow("left, meeting") << 1.0 << true << Points{{0, 1}, {9, 1}, {9, 10}};
        // A negative distance goes to the right. The shifted segments end at (10, -1) and start at
        // (11, 0) without touching, so both ends stay and the corner is cut.
        QTest::newRow("right, apart")
            << -1.0 << true << Points{{0, -1}, {10, -1}, {11, 0}, {11, 10}};
        // With forward false the same left offset comes out in reverse order; the side is still
        // judged by the original direction.
        QTest::newRow("backward") << 1.0 << false << Points{{9, 10}, {9, 1}, {0, 1}};
    }
    void flatPolylineOffset()
    {
        QFETCH(double, d);
        QFETCH(bool, forward);
        QFETCH(Points, expected);
        // The offset is made in place. The leading :: on the call is needed because this slot has
        // the same name as the free function and would hide it.
        GeoPolyline line({{0, 0}, {10, 0}, {10, 10}}, true);
        ::flatPolylineOffset(line, d, forward);
        QVERIFY2(near(line.points(), expected, 1e-9), qPrintable(show(line.points())));
        QVERIFY(line.isFlat());
    }

    void flatPolylineOffsetOfOnePoint()
    {
        // Has to exist before the call so that it sees the warning. The whole list is compared
        // below, so a second warning would fail the test too.
        MessageLog log;
        GeoPolyline line({{1, 2}}, true);
        ::flatPolylineOffset(line, 1, true);
        QCOMPARE(line.points(), Points({{1, 2}}));
        QCOMPARE(log.texts(QtWarningMsg), QStringList{"flatPolylineOffset points count <2"});
    }

    void aestheticJoinOfCollinearLines()
    {
        // The lines lie on one axis with a gap from x = 10 to x = 20, and the joint covers just
        // that gap. The third argument says the input is flat; the fourth chooses the plain
        // two-point joint over the sampled curve.
        const QLineF a(0, 0, 10, 0), b(20, 0, 30, 0);
        const GeoPolyline straight = aestheticJoinLines(a, b, true, true);
        QCOMPARE(straight.points(), Points({{10, 0}, {20, 0}}));
        QVERIFY(straight.isFlat());
        const GeoPolyline curve = aestheticJoinLines(a, b, true, false);
        QCOMPARE(curve.count(), 11);
        QVERIFY(near(curve.constFirst(), QPointF(10, 0), 1e-12));
        QVERIFY(near(curve.constLast(), QPointF(20, 0), 1e-9));
        for (int i = 0; i < curve.count(); ++i) {
            // QCOMPARE on doubles uses a relative tolerance, which is nothing at zero, so the
            // curve must stay exactly on the axis. The x check below rules out loops and repeated
            // points.
            QCOMPARE(curve.at(i).y(), 0.0);
            if (i > 0)
                QVERIFY(curve.at(i).x() > curve.at(i - 1).x());
        }
    }

    // A right turn gets an arc; geographic lines give a geographic joint.
    void aestheticJoinOfGeographicLines()
    {
        // The first line runs along +x and the second along -y, with their facing ends 10 m apart
        // on both axes, which makes a quarter turn to the right.
        const QLineF a(at(0, 0), at(50, 0)), b(at(60, -10), at(60, -50));
        // The same joint computed from plane input is the reference; the geographic one must match
        // it point by point once projected.
        const GeoPolyline plane =
            aestheticJoinLines(geoToXY(a), geoToXY(b), true, false);
        const GeoPolyline geo = aestheticJoinLines(a, b, false, false);
        QVERIFY(!geo.isFlat());
        QVERIFY(plane.count() > 4);
        QCOMPARE(geo.count(), plane.count());
        QVERIFY(near(geoToXY(geo).points(), plane.points(), 1e-6));
        // The arc only has to end within 0.1 m of the start of the second line, not exactly on it.
        QVERIFY(QLineF(plane.constLast(), QPointF(60, -10)).length() <= 0.1);
    }

    void bezierCurves()
    {
        // Five control points give a quartic and four a cubic. Both are sampled at 11 points, that
        // is ten equal steps with the two ends included.
        const GeoPolyline quartic = geoCreateBezier(QPointF(0, 0), QPointF(1, 1), QPointF(2, 0),
                                                    QPointF(3, 1), QPointF(4, 0), true);
        QCOMPARE(quartic.count(), 11);
        QVERIFY(near(quartic.constLast(), QPointF(4, 0), 1e-9));
        const GeoPolyline cubic =
            geoCreateBezier(at(0, 0), at(10, 10), at(20, 10), at(30, 0), false);
        QCOMPARE(cubic.count(), 11);
        QVERIFY(!cubic.isFlat());
        QVERIFY(near(geoToXY(cubic.constFirst()), QPointF(0, 0), 1e-6));
        // Index 5 is the middle of the curve, where the cubic weights are 1/8, 3/8, 3/8, 1/8: x =
        // (0 + 30 + 60 + 30) / 8 = 15 and y = (0 + 30 + 30 + 0) / 8 = 7.5.
        QVERIFY(near(geoToXY(cubic.at(5)), QPointF(15, 7.5), 1e-6));
    }

    void sevenKilometreLine()
    {
        // With no projection set, the conversions must set one up from the line itself. That is
        // why the first flat point is expected at the origin below.
        clearProjection();
        const GeoPolyline line = GeoPolyline::fromString(QStringLiteral("30.5,50.4 30.6,50.4"));
        QVERIFY(!line.isFlat());
        QCOMPARE(line.count(), 2);
        const double length = line.length();
        // A tenth of a degree of longitude is about 11.13 km on the equator; times cos 50.4°,
        // about 0.637, that is roughly 7.1 km.
        QVERIFY2(length > 7050 && length < 7150, qPrintable(QString::number(length)));
        const GeoPolyline flat = line.flatted();
        QVERIFY(flat.isFlat());
        QCOMPARE(flat.count(), 2);
        QVERIFY(near(flat.at(0), QPointF(0, 0), 1e-4));
        QVERIFY(std::fabs(QLineF(flat.at(0), flat.at(1)).length() - length) < 1e-6);
        QCOMPARE(flat.length(), QLineF(flat.at(0), flat.at(1)).length());
        QVERIFY(near(flat.geo().points(), line.points(), 1e-9));
        // A value that is already geographic comes back from geo() with its points unchanged, not
        // sent through the plane and back.
        QCOMPARE(line.geo().points(), line.points());
    }

    // The flags of converted and derived values.
    void flagTable_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<bool>("flat");
        QTest::addColumn<bool>("resultFlat");
        // The position in this list is the operation number. It has to agree with both flag arrays
        // below and with the case labels in flagTable(), so a new operation goes into all four
        // places and raises the loop limit of 13.
        const char *names[] = {"flatted", "geo", "makeFlat", "makeGeo", "inverted", "part",
                               "stroke", "parallel", "united", "intersected", "difference",
                               "shape makeGeo(false)", "shape makeGeo(true)"};
        // Expected flags for geographic input: only flatted and makeFlat turn it flat.
        const bool fromGeo[] = {true, false, true, false, false, false, false, false, false,
                                false, false, false, false};
        // Expected flags for flat input: the derived values stay flat, while geo and the makeGeo
        // forms clear the flag.
        const bool fromFlat[] = {true, false, true, false, true, true, true, true, true,
                                 true, true, false, false};
        for (int i = 0; i < 13; ++i) {
            QTest::newRow(qPrintable(QStringLiteral("%1 of geographic").arg(names[i])))
                << i << false << fromGeo[i];
            QTest::newRow(qPrintable(QStringLiteral("%1 of flat").arg(names[i])))
                << i << true << fromFlat[i];
        }
    }
    void flagTable()
    {
        QFETCH(int, operation);
        QFETCH(bool, flat);
        QFETCH(bool, resultFlat);
        // An L of 40 m and then 30 m, 70 m long in all, with its geographic twin below.
        const Points plane{{0, 0}, {40, 0}, {40, 30}};
        const Points geo{at(0, 0), at(40, 0), at(40, 30)};
        const GeoPolyline line(flat ? plane : geo, flat);
        const Points square{{10, -10}, {30, -10}, {30, 10}, {10, 10}};
        Points geoSquare;
        for (const QPointF &p : square)
            geoSquare << at(p.x(), p.y());
        // A rectangle with x from 0 to 20 and y from -5 to 5. The other shape spans x from 10 to
        // 30 and y from -10 to 10, so they overlap for x from 10 to 20 over the full height of the
        // first.
        const GeoShape shape(flat ? Points{{0, -5}, {20, -5}, {20, 5}, {0, 5}}
                                  : Points{at(0, -5), at(20, -5), at(20, 5), at(0, 5)},
                             flat);
        const GeoShape other(flat ? square : geoSquare, flat);
        // Starts as the wrong answer, so an operation number without a case fails the final
        // comparison.
        bool result = !resultFlat;
        Points points;
        switch (operation) {
        case 0: {
            const GeoPolyline r = line.flatted();
            result = r.isFlat();
            points = r.points();
            QVERIFY(near(points, plane, 1e-6));
            break;
        }
        case 1: {
            const GeoPolyline r = line.geo();
            result = r.isFlat();
            QVERIFY(near(r.points(), geo, 1e-9));
            break;
        }
        case 2: {
            GeoPolyline r = line;
            r.makeFlat();
            result = r.isFlat();
            QVERIFY(near(r.points(), plane, 1e-6));
            break;
        }
        case 3: {
            GeoPolyline r = line;
            r.makeGeo();
            result = r.isFlat();
            QVERIFY(near(r.points(), geo, 1e-9));
            break;
        }
        case 4:
            result = line.inverted().isFlat();
            QCOMPARE(line.inverted().constFirst(), line.constLast());
            break;
        case 5: {
            // Both arguments are distances from the start. 10 lies on the first leg at (10, 0); 50
            // is the 40 m corner plus 10 m, at (40, 10). The corner between them is kept.
            const GeoPolyline r = line.part(10, 50);
            result = r.isFlat();
            QVERIFY(near(geoToXY(r.flatted()).count() ? r.flatted().points() : Points(),
                         Points{{10, 0}, {40, 0}, {40, 10}}, 1e-6));
            break;
        }
        case 6: {
            const GeoShape r = line.stroke(2);
            result = r.isFlat();
            QCOMPARE(r.count(), 8);
            break;
        }
        case 7: {
            const GeoPolyline r = line.parallel(1);
            result = r.isFlat();
            // One metre to the left of travel, with the inner corner trimmed to the crossing at
            // (39, 1), as in flatPolylineOffset().
            QVERIFY(near(r.flatted().points(), Points{{0, 1}, {39, 1}, {39, 30}}, 1e-6));
            break;
        }
        case 8: {
            const GeoShape r = shape.united(other);
            result = r.isFlat();
            // The joined outline has eight corners, and the ring repeats its first point at the
            // end.
            QCOMPARE(r.count(), 9);
            break;
        }
        case 9: {
            const GeoShape r = shape.intersected(other);
            result = r.isFlat();
            // Four corners plus the repeated first point. The box is checked instead of the
            // points, so the starting corner and direction of the ring are left open.
            QCOMPARE(r.count(), 5);
            const QRectF box = (flat ? r : r.flatted()).boundingRect();
            // QRectF counts y downwards, so topLeft() is the corner with the smallest y.
            QVERIFY(near(box.topLeft(), QPointF(10, -5), 1e-6));
            QVERIFY(near(box.bottomRight(), QPointF(20, 5), 1e-6));
            break;
        }
        case 10: {
            GeoShape r = shape;
            r -= other;
            result = r.isFlat();
            const QRectF box = (flat ? r : r.flatted()).boundingRect();
            // The part of the first rectangle left of x = 10 remains.
            QVERIFY(near(box.topLeft(), QPointF(0, -5), 1e-6));
            QVERIFY(near(box.bottomRight(), QPointF(10, 5), 1e-6));
            break;
        }
        case 11: {
            GeoShape r = shape;
            r.makeGeo(false);
            result = r.isFlat();
            // Geographic points must pass through untouched; for flat input only the flag is
            // checked.
            if (!flat)
                QCOMPARE(r.points(), shape.points());
            break;
        }
        case 12: {
            // In the geographic row the shape carries plane metres although its flag says
            // geographic. makeGeo(true) must convert them regardless of the flag, which the check
            // on the first point proves.
            GeoShape r = flat ? shape : GeoShape(Points{{0, -5}, {20, -5}, {20, 5}}, false);
            r.makeGeo(true);
            result = r.isFlat();
            QVERIFY(near(r.constFirst(), at(0, -5), 1e-9));
            break;
        }
        }
        QCOMPARE(result, resultFlat);
    }

    void overlayWithoutResult()
    {
        const GeoShape a(Points{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
        const GeoShape far(Points{{10, 10}, {11, 10}, {11, 11}, {10, 11}}, true);
        QVERIFY(a.intersected(far).isEmpty());
        // An empty intersection is not flat even though both operands were, so the flag of an
        // overlay result says nothing about its inputs when the result is empty.
        QVERIFY(!a.intersected(far).isFlat());
        GeoShape b = a;
        // Subtracting a shape from itself leaves no area, and in that case -= keeps the old points
        // instead of emptying the shape.
        b -= a;
        QCOMPARE(b.points(), a.points());
    }

    void matrixMapKeepsTheFlag()
    {
        const GeoShape flat(Points{{1, 0}, {0, 1}}, true);
        // The call written last acts on the point first: (1, 0) turns to (0, 1) and then moves to
        // (10, 1). In the other order it would end at (0, 11).
        const GeoShape mapped = Matrix().translate(10, 0).rotate(90).map(flat);
        QVERIFY(mapped.isFlat());
        QVERIFY(near(mapped.points(), Points{{10, 1}, {9, 0}}, 1e-12));
        // A shape built without the second argument is geographic, and mapping keeps that as well.
        QVERIFY(!Matrix().map(GeoShape(Points{{1, 0}, {0, 1}})).isFlat());
    }

    // += drops the last point when the other starts within 0.1 m of it.
    void appendDropsANearLastPoint_data()
    {
        QTest::addColumn<double>("gap");
        QTest::addColumn<bool>("flat");
        QTest::addColumn<int>("count");
        QTest::newRow("geographic 5 cm") << 0.05 << false << 3;
        QTest::newRow("geographic 20 cm") << 0.20 << false << 4;
        QTest::newRow("flat 5 cm") << 0.05 << true << 3;
        QTest::newRow("flat 20 cm") << 0.20 << true << 4;
    }
    void appendDropsANearLastPoint()
    {
        QFETCH(double, gap);
        QFETCH(bool, flat);
        QFETCH(int, count);
        GeoPolyline line = flat ? GeoPolyline({{0, 0}, {10, 0}}, true)
                                : GeoPolyline({at(0, 0), at(10, 0)});
        // The gap is the distance between the end of the first line and the start of this one. Two
        // points plus two make 4, or 3 when the near end point is dropped.
        const GeoPolyline other = flat ? GeoPolyline({{10, gap}, {20, 0}}, true)
                                       : GeoPolyline({at(10, gap), at(20, 0)});
        line += other;
        QCOMPARE(line.count(), count);
        QCOMPARE(line.constLast(), other.constLast());
        // Appending an empty polyline must not drop the last point or change the count.
        line += GeoPolyline();
        QCOMPARE(line.count(), count);
    }

    void joinMeetsAtTheCrossing()
    {
        GeoPolyline line({at(0, 0), at(20, 0)});
        // The other line crosses the first at (15, 0). Both are cut there: the tail up to x = 20
        // and the head at y = 5 go, leaving (0, 0), (15, 0), (15, -5), (15, -20).
        line.join(GeoPolyline({at(15, 5), at(15, -5), at(15, -20)}));
        QCOMPARE(line.count(), 4);
        QVERIFY(!line.isFlat());
        QVERIFY(near(geoToXY(line.at(1)), QPointF(15, 0), 1e-6));
        GeoPolyline apart({{0, 0}, {10, 0}}, true);
        // No crossing, and the ends are about 3.04 apart, so the lines are simply put one after
        // the other.
        apart.join(GeoPolyline({{10.5, 3}, {10.5, 10}}, true));
        QCOMPARE(apart.points(), Points({{0, 0}, {10, 0}, {10.5, 3}, {10.5, 10}}));
        GeoPolyline close({{0, 0}, {10, 0}}, true);
        // Here the ends are only about 0.71 apart, so the start of the second line replaces the
        // end of the first.
        close.join(GeoPolyline({{10.5, 0.5}, {10.5, 10}}, true));
        QCOMPARE(close.points(), Points({{0, 0}, {10.5, 0.5}, {10.5, 10}}));
    }

    void lineAtPoint_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QLineF>("expected");
        QTest::newRow("beside the first") << QPointF(5, 3) << QLineF(0, 0, 10, 0);
        QTest::newRow("beside the second") << QPointF(12, 5) << QLineF(10, 0, 10, 10);
        // The foot of the perpendicular falls outside both segments in the two far rows, so the
        // nearest end of the path decides.
        QTest::newRow("far, nearest the end") << QPointF(10, 60) << QLineF(10, 0, 10, 10);
        QTest::newRow("far, nearest the start") << QPointF(-40, -30) << QLineF(0, 0, 10, 0);
    }
    void lineAtPoint()
    {
        QFETCH(QPointF, point);
        QFETCH(QLineF, expected);
        const GeoPolyline line({{0, 0}, {10, 0}, {10, 10}}, true);
        QCOMPARE(line.lineAtPoint(point), expected);
        // One point makes no segment, and the answer is a null line.
        QVERIFY(GeoPolyline({{0, 0}}, true).lineAtPoint(point).isNull());
    }

    void geographicQueriesAnswerGeographically()
    {
        const GeoPolyline line({at(0, 0), at(100, 0)});
        double distance = 0;
        // The distance handed back is measured along the line to the foot, here 30, not the 5 m
        // from the point to the line.
        const QPointF foot = line.pointOn(at(30, 5), &distance);
        QVERIFY(std::fabs(distance - 30) < 1e-3);
        QVERIFY(near(geoToXY(foot), QPointF(30, 0), 1e-3));
        QPointF point;
        const QLineF segment = line.lineAtDistance(40, true, &point);
        QVERIFY(near(geoToXY(point), QPointF(40, 0), 1e-3));
        QVERIFY(near(segment.p1(), line.at(0), 1e-9));
        const QVector<QPointF> crossings = line.intersection(QLineF(at(50, -5), at(50, 5)));
        QCOMPARE(crossings.size(), 1);
        QVERIFY(near(geoToXY(crossings.first()), QPointF(50, 0), 1e-3));
    }

    void arcsAndCurves()
    {
        // The steps stop at the last one not beyond the sweep.
        GeoPolyline flat({{10, 0}}, true);
        // The arc repeats its own start, so (10, 0) stands twice: the existing point and then
        // seven arc points make 8. The last one falls short of 90 degrees, hence x > 0 and y < 10.
        flat.arcTo(0, 0, 10, 10, 0, 90);
        QCOMPARE(flat.count(), 8);
        QVERIFY(near(flat.at(1), QPointF(10, 0), 1e-12));
        QVERIFY(flat.constLast().x() > 0 && flat.constLast().y() < 10);
        GeoPolyline geo({at(10, 0)});
        // For a geographic value the centre is in degrees, but the radii stay in metres.
        geo.arcTo(kBase.x(), kBase.y(), 10, 10, 0, 90);
        QCOMPARE(geo.count(), flat.count());
        QVERIFY(!geo.isFlat());
        QVERIFY(near(geoToXY(geo).points().mid(1), flat.points().mid(1), 1e-6));
        GeoPolyline curve({at(0, 0)});
        // Unlike arcTo(), the curve starts from the existing last point without repeating it: one
        // point plus ten steps is 11.
        curve.cubicTo(at(10, 10), at(20, 10), at(30, 0));
        QCOMPARE(curve.count(), 11);
        QVERIFY(near(geoToXY(curve.constLast()), QPointF(30, 0), 1e-6));
    }

    void addEllipseAppends37Points()
    {
        GeoShape flat(true);
        flat.addEllipse(QPointF(1, 2), 10, 5);
        // Steps of 10 degrees from 0 to 360 give 36 points plus the closing one. Index 9 is
        // therefore 90 degrees, at (1, 2 + 5).
        QCOMPARE(flat.count(), 37);
        QVERIFY(near(flat.at(0), QPointF(11, 2), 1e-12));
        QVERIFY(near(flat.at(9), QPointF(1, 7), 1e-12));
        QVERIFY(near(flat.at(36), flat.at(0), 1e-9));
        GeoShape geo(Points{at(100, 100), at(110, 100)}, false);
        const Points before = geo.points();
        geo.addEllipse(kBase, 10, 5);
        // The ellipse is appended to what is there: 2 + 37 = 39, with its first point at index 2.
        QCOMPARE(geo.count(), 39);
        QCOMPARE(geo.points().mid(0, 2), before);
        QVERIFY(!geo.isFlat());
        QVERIFY(near(geoToXY(geo.at(2)), QPointF(10, 0), 1e-6));
    }

    void unitRectIsOneMetre()
    {
        const QRectF r = GeoShape::unitRect(at(5, 5));
        // The square is centred on the given point, half a metre to each side: 5 - 0.5 = 4.5 and 5
        // + 0.5 = 5.5.
        QVERIFY(near(geoToXY(r.topLeft()), QPointF(4.5, 4.5), 1e-6));
        QVERIFY(near(geoToXY(r.bottomRight()), QPointF(5.5, 5.5), 1e-6));
    }

    void textForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The texts are built here, before init() runs, so the rows use flat values, whose
        // coordinates are written as they stand with eight decimals.
        const GeoPolyline line({{1, 2}, {3, 4}}, true);
        const GeoShape shape(Points{{1, 2}, {3, 4}, {5, 2}}, true);
        QTest::newRow("polyline wkt")
            << line.toWKT() << QStringLiteral("LINESTRING(1.00000000 2.00000000,3.00000000 4.00000000)");
        QTest::newRow("polyline string") << line.toString()
                                         << QStringLiteral("1.00000000,2.00000000 3.00000000,4.00000000");
        QTest::newRow("polyline string z")
            << line.toString(true) << QStringLiteral("1.00000000,2.00000000,0 3.00000000,4.00000000,0");
        QTest::newRow("polyline kml")
            << line.toKmlPlacemark(QStringLiteral("p"))
            << QStringLiteral("<Placemark><name>p</name><LineString><coordinates>1.00000000,"
                              "2.00000000,0 3.00000000,4.00000000,0</coordinates></LineString>"
                              "</Placemark>");
        // An empty name leaves out the name element. The arrow size of 10 adds a head after the
        // tip (10, 0): its corners lie 10 back and 3 to either side, and the path goes corner,
        // tip, other corner, first corner to close it.
        QTest::newRow("polyline kml arrow")
            << GeoPolyline({{0, 0}, {10, 0}}, true).toKmlPlacemark(QString(), 10)
            << QStringLiteral("<Placemark><LineString><coordinates>0.00000000,0.00000000,0 "
                              "10.00000000,0.00000000,0 0.00000000,-3.00000000,0 10.00000000,"
                              "0.00000000,0 0.00000000,3.00000000,0 0.00000000,-3.00000000,0"
                              "</coordinates></LineString></Placemark>");
        QTest::newRow("shape wkt")
            << shape.toWKT()
            << QStringLiteral("POLYGON((1.00000000 2.00000000,3.00000000 4.00000000,5.00000000 2.00000000))");
        QTest::newRow("shape kml")
            << shape.toKmlPlacemark(QString())
            << QStringLiteral("<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>"
                              "1.00000000,2.00000000,0 3.00000000,4.00000000,0 5.00000000,"
                              "2.00000000,0</coordinates></LinearRing></outerBoundaryIs>"
                              "</Polygon></Placemark>");
    }
    void textForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void parsers_data()
    {
        QTest::addColumn<int>("parser"); // 0 polyline string, 1 shape string, 2 polyline wkt, 3 shape wkt
        QTest::addColumn<QString>("text");
        QTest::addColumn<Points>("points");
        QTest::addColumn<QString>("warning");
        // Spaces at the ends and doubled spaces are ignored, and both comma and semicolon separate
        // the two numbers.
        QTest::newRow("polyline, both separators")
            << 0 << QStringLiteral(" 1,2  3;4 ") << Points{{1, 2}, {3, 4}} << QString();
        QTest::newRow("polyline, empty") << 0 << QString() << Points{} << QString();
        // One bad pair discards the whole text, including the good pairs before it, and the
        // warning quotes the full input.
        QTest::newRow("polyline, one field")
            << 0 << QStringLiteral("1,2 3") << Points{}
            << QStringLiteral("GeoPolyline::fromString(): 1,2 3 has invalid format");
        QTest::newRow("polyline, not a number")
            << 0 << QStringLiteral("1,x") << Points{}
            << QStringLiteral("GeoPolyline::fromString(): 1,x has invalid coordinat format");
        QTest::newRow("shape") << 1 << QStringLiteral("1,2 3,4") << Points{{1, 2}, {3, 4}} << QString();
        // Shapes accept only the comma, unlike polylines.
        QTest::newRow("shape, semicolon")
            << 1 << QStringLiteral("1;2") << Points{}
            << QStringLiteral("GeoShape::fromString(): 1;2 has invalid format");
        QTest::newRow("shape, not a number")
            << 1 << QStringLiteral("1,2 a,4") << Points{}
            << QStringLiteral("GeoShape::fromString(): 1,2 a,4 has invalid coordinat format");
        QTest::newRow("polyline wkt, lower case")
            << 2 << QStringLiteral("linestring (1 2, 3 4)") << Points{{1, 2}, {3, 4}} << QString();
        // Another geometry type gives an empty value without a warning.
        QTest::newRow("polyline wkt, other type") << 2 << QStringLiteral("POINT (1 2)") << Points{} << QString();
        QTest::newRow("polyline wkt, one number")
            << 2 << QStringLiteral("LINESTRING(1 2,3)") << Points{}
            << QStringLiteral("GeoPolyline::fromWKT(): LINESTRING(1 2,3) has invalid format");
        QTest::newRow("polyline wkt, not a number")
            << 2 << QStringLiteral("LINESTRING(1 2,3 y)") << Points{}
            << QStringLiteral("GeoPolyline::fromWKT(): LINESTRING(1 2,3 y) has invalid coordinat format");
        QTest::newRow("shape wkt")
            << 3 << QStringLiteral("POLYGON((1 2,3 4,5 2))") << Points{{1, 2}, {3, 4}, {5, 2}} << QString();
        // The shape keyword is case-sensitive, unlike the polyline one, and a mismatch is silent.
        QTest::newRow("shape wkt, lower case") << 3 << QStringLiteral("polygon((1 2,3 4))") << Points{} << QString();
        QTest::newRow("shape wkt, one number")
            << 3 << QStringLiteral("POLYGON((1 2,3))") << Points{}
            << QStringLiteral("GeoShape::fromWKT(): POLYGON((1 2,3)) has invalid format");
        QTest::newRow("shape wkt, not a number")
            << 3 << QStringLiteral("POLYGON((1 2,z 3))") << Points{}
            << QStringLiteral("GeoShape::fromWKT(): POLYGON((1 2,z 3)) has invalid coordinat format");
    }
    void parsers()
    {
        QFETCH(int, parser);
        QFETCH(QString, text);
        QFETCH(Points, points);
        QFETCH(QString, warning);
        MessageLog log;
        // Takes the points and flag of either type, so one set of checks serves the four parsers.
        GeoPoints value;
        switch (parser) {
        case 0:
            value = GeoPolyline::fromString(text);
            break;
        case 1:
            value = GeoShape::fromString(text);
            break;
        case 2:
            value = GeoPolyline::fromWKT(text);
            break;
        case 3:
            value = GeoShape::fromWKT(text);
            break;
        }
        QCOMPARE(value.points(), points);
        // Parsed values are geographic, and so are the empty ones returned for bad input.
        QVERIFY(!value.isFlat());
        QCOMPARE(log.texts(QtWarningMsg), warning.isEmpty() ? QStringList() : QStringList{warning});
    }
};

KAV_TEST(TestLegacyValues)
#include "tst_values.moc"
