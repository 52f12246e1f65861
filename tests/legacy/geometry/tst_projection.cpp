// The process-wide projection: where the plane comes from, its definition,
// the conversions' overloads, the failure paths and the free line functions.
#include "messagelog.h"
#include "testregistry.h"

#include "legacy/geometry/geofunctions.h"
#include "legacy/geometry/projection_p.h"

#include <QtTest>

#include <cmath>
#include <cstring>

namespace {

// Checks one global projection from outside: a test converts points, then looks at the results,
// the plane's definition string, PROJ's call counter or the logged messages. The plane is shared
// state that the first geographic conversion may define as a side effect, so init() drops it
// before each test function and data row, and the order of calls inside a test matters. Points
// hold longitude in x and latitude in y in degrees, or metres east and north once converted.
// Expected values are mostly plane offsets from the base point, which itself must convert to the
// origin.
const QPointF kBase(30.5, 50.4);

bool near(const QPointF &a, const QPointF &b, double tolerance)
{
    // Each axis is compared on its own, so this is a square and not a distance. A NaN coordinate
    // makes the comparison false: near() fails on it, while a negated near() would pass.
    return std::fabs(a.x() - b.x()) <= tolerance && std::fabs(a.y() - b.y()) <= tolerance;
}

QString definition()
{
    // With no plane the result must equal QString(); QCOMPARE treats a null and an empty QString
    // as equal, so either form of "none" will do.
    return QString::fromLatin1(projectionStr());
}

} // namespace

class TestLegacyProjection : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Both steps are needed: the source definition outlives a test that replaced it, and a
        // plane left over would keep a conversion from taking its own point as the base.
        setProjectionSourceDefinition(nullptr);
        clearProjection();
    }
    // init() cleans up only before a test, so the last one would otherwise leave its plane and
    // source definition to whatever runs later in the same process.
    void cleanupTestCase()
    {
        setProjectionSourceDefinition(nullptr);
        clearProjection();
    }

    void firstPointIsTheBase()
    {
        QCOMPARE(definition(), QString());
        const QPointF xy = geoToXY(kBase);
        QVERIFY2(near(xy, QPointF(0, 0), 1e-4), qPrintable(QStringLiteral("%1 %2").arg(xy.x()).arg(xy.y())));
        const QString def = definition();
        // The base goes into the definition with four decimals, latitude first, although the point
        // holds longitude first: (30.5, 50.4) gives lat_0=50.4000 and lon_0=30.5000.
        QVERIFY(def.startsWith(QLatin1String("+proj=tmerc +lat_0=50.4000 +lon_0=30.5000 +k=1 +x_0=")));
        QVERIFY(def.endsWith(QLatin1String(" +ellps=WGS84 +units=m +no_defs")));
        QVERIFY(!def.contains(QLatin1String("type=crs")));
        // Further conversions keep the plane; a round trip returns the point.
        const QPointF east = geoToXY(QPointF(30.6, 50.4));
        // At latitude 50.4 one degree of longitude is about 71.1 km, so 0.1 degree east of the
        // base is about 7110 m.
        QVERIFY(east.x() > 7000 && east.x() < 7200);
        QCOMPARE(definition(), def);
        QVERIFY(near(xyToGeo(east), QPointF(30.6, 50.4), 1e-9));
    }

    void clearingDropsThePlane()
    {
        geoToXY(kBase);
        clearProjection();
        QCOMPARE(definition(), QString());
        QVERIFY(near(geoToXY(QPointF(13.4, 52.5)), QPointF(0, 0), 1e-4));
        QVERIFY(definition().contains(QLatin1String("+lat_0=52.5000 +lon_0=13.4000")));
        // Replaces the plane based at (13.4, 52.5) without a clearProjection() in between; the
        // arguments are longitude, then latitude.
        initProjection(30.5, 50.4);
        QVERIFY(definition().contains(QLatin1String("+lat_0=50.4000 +lon_0=30.5000")));
        QVERIFY(near(geoToXY(kBase), QPointF(0, 0), 1e-4));
    }

    // A point converted again costs no second PROJ call while the plane
    // stays and gives exactly the first result; another plane converts it
    // afresh, both ways.
    void repeatedConversionsFollowThePlane()
    {
        const QPointF east(30.6, 50.4);
        initProjection(kBase.x(), kBase.y());
        // Read after initProjection(), so that only the conversions below are counted.
        const quint64 calls = projectionCallCount();
        const QPointF first = geoToXY(east);
        const QPointF again = geoToXY(east);
        QVERIFY(again.x() == first.x() && again.y() == first.y());
        const QPointF back = xyToGeo(first);
        const QPointF backAgain = xyToGeo(first);
        QVERIFY(backAgain.x() == back.x() && backAgain.y() == back.y());
        // Four conversions but two distinct inputs, one in each direction, hence two calls.
        QCOMPARE(projectionCallCount(), calls + 2);

        initProjection(east.x(), east.y());
        QVERIFY(near(geoToXY(east), QPointF(0, 0), 1e-4));
        // The same metres now start from another base. A result kept from the old plane would be
        // 30.6 degrees east again, while the right one lies a further 7110 m east of that.
        QVERIFY(near(xyToGeo(first), translatePoint(east, first.x(), first.y()), 1e-6));
        clearProjection();
        QVERIFY(near(geoToXY(east), QPointF(0, 0), 1e-4));
        // The mirror image is only approximate. A point 0.1 degree to either side on the same
        // parallel lies about 5 m north of the base in the plane, so negating y is wrong by about
        // 10 m; 50 m leaves room for that.
        QVERIFY(near(geoToXY(kBase), QPointF(-first.x(), -first.y()), 50));
        // The plane must still be the one based at east: had kBase become the base, it would
        // convert to the origin instead of about 7 km west of it.
        QVERIFY(!near(geoToXY(kBase), QPointF(0, 0), 1000));
    }

    // Many more points than the conversions have room for (a large
    // network): converted again, each gets the bits PROJ gave the first time,
    // whether it was still kept or not. A point that is no number is handed
    // to PROJ, never answered from an unused place of the table.
    void manyPointsConvertedAgain()
    {
        initProjection(kBase.x(), kBase.y());
        const int count = 100000;
        QVector<QPointF> plane(count);
        QVector<QPointF> geo(count);
        const quint64 calls = projectionCallCount();
        for (int i = 0; i < count; ++i) {
            // Gives 400 columns and 250 rows of distinct points, for example i = 401 gives (0.5,
            // 0.75). They must not repeat, or the call count below would fall short of the number
            // of points.
            plane[i] = QPointF(0.5 * (i % 400), 0.75 * (i / 400));
            geo[i] = xyToGeo(plane.at(i));
        }
        QCOMPARE(projectionCallCount() - calls, quint64(count));
        // Going backwards asks for the latest points first, so the pass meets results still kept
        // as well as ones since replaced.
        for (int i = count - 1; i >= 0; --i) {
            const QPointF again = xyToGeo(plane.at(i));
            QVERIFY(again.x() == geo.at(i).x() && again.y() == geo.at(i).y());
        }

        MessageLog log;
        const QPointF none = xyToGeo(QPointF(qQNaN(), 0.0));
        // A NaN compares unequal to zero, so a NaN or infinite answer passes; just an exact (0, 0)
        // fails.
        QVERIFY(!(none.x() == 0 && none.y() == 0));
        const QPointF noneToPlane = geoToXY(QPointF(qQNaN(), 0.0));
        QVERIFY(!(noneToPlane.x() == 0 && noneToPlane.y() == 0));
    }

    // Conversions straight to the plane's projection give PROJ's operation's
    // results bit for bit, both ways, near the base and far from it; a plane
    // of another source system goes through the operation.
    void directConversionsMatchTheOperation_data()
    {
        QTest::addColumn<QPointF>("base");
        QTest::newRow("grid base") << kBase;
        QTest::newRow("south-west") << QPointF(-70.65, -33.45);
        // Longitudes run 60 * 0.0417 = 2.502 degrees to each side, up to 182.452, so this row
        // crosses 180 degrees. Its latitudes cross the equator too.
        QTest::newRow("date line") << QPointF(179.95, 0.02);
        QTest::newRow("far north") << QPointF(12.5, 78.2);
    }
    void directConversionsMatchTheOperation()
    {
        QFETCH(QPointF, base);
        QVector<QPointF> plane;
        QVector<QPointF> geo;
        for (int i = -60; i <= 60; ++i) {
            for (int j = -60; j <= 60; ++j) {
                // The small cross terms skew the grid so that points of one column do not share an
                // x: i = 1 gives 733.37 for j = 0 and 733.383 for j = 1. The 121 * 121 points
                // reach about 44 km and 55 km from the base.
                plane.append(QPointF(i * 733.37 + j * 0.013, j * 911.71 - i * 0.021));
                geo.append(base + QPointF(i * 0.0417, j * 0.0123));
            }
        }
        const auto convertAll = [&](bool direct, QVector<QPointF> *toGeo, QVector<QPointF> *toPlane) {
            // The mode is chosen before the plane is defined, and the check below confirms that
            // this plane uses it; otherwise both passes could take the same route and agree
            // trivially.
            setDirectPlaneConversions(direct);
            initProjection(base.x(), base.y());
            QCOMPARE(directPlaneConversions(), direct);
            for (const QPointF &p : qAsConst(plane))
                toGeo->append(xyToGeo(p));
            for (const QPointF &p : qAsConst(geo))
                toPlane->append(geoToXY(p));
        };
        QVector<QPointF> viaOperationGeo, viaOperationPlane, directGeo, directPlane;
        convertAll(false, &viaOperationGeo, &viaOperationPlane);
        // Runs last, so the direct mode stays requested for the check at the end of this test.
        // init() does not reset this switch.
        convertAll(true, &directGeo, &directPlane);
        // A QCOMPARE that fails inside the lambda returns from the lambda only. If the direct pass
        // stopped there its lists are empty, and this check stops the test before the loop indexes
        // them.
        QCOMPARE(directGeo.size(), viaOperationGeo.size());
        const auto sameBits = [](const QPointF &a, const QPointF &b) {
            // Stricter than QPointF's operator==, which is fuzzy: the bytes must match, so 0.0 and
            // -0.0 differ, while identical NaNs agree.
            return std::memcmp(&a, &b, sizeof a) == 0;
        };
        for (int i = 0; i < plane.size(); ++i) {
            QVERIFY2(sameBits(directGeo.at(i), viaOperationGeo.at(i)),
                     qPrintable(QStringLiteral("to geographic, point %1").arg(i)));
            QVERIFY2(sameBits(directPlane.at(i), viaOperationPlane.at(i)),
                     qPrintable(QStringLiteral("to the plane, point %1").arg(i)));
        }

        setProjectionSourceDefinition("+proj=latlong +ellps=GRS80");
        initProjection(base.x(), base.y());
        // Direct mode is still requested from the second pass, so the getter reports what the
        // current plane really uses and not just the setting.
        QVERIFY(!directPlaneConversions());
    }

    // A conversion PROJ refuses is reported every time it is asked for.
    void refusedConversionsAreNotKept()
    {
        // The plane has to exist first; otherwise the refused point itself would be taken as the
        // base.
        initProjection(kBase.x(), kBase.y());
        MessageLog log;
        const QPointF beyond(30.5, 95.0);
        geoToXY(beyond);
        const int first = log.texts(QtWarningMsg).size();
        QVERIFY(first > 0);
        geoToXY(beyond);
        // A refusal may log more than one warning, so the first call sets the measure. Had the
        // failed result been kept, the count would stay at first.
        QCOMPARE(log.texts(QtWarningMsg).size(), 2 * first);
    }

    // Which point of a value defines the plane on a fresh library.
    void basePointOfEachOverload_data()
    {
        // The number selects the case in the test's switch, and the points a and b there must stay
        // the same as these.
        QTest::addColumn<int>("overload");
        QTest::addColumn<QPointF>("base");
        const QPointF a(30.5, 50.4), b(31.25, 51.75);
        QTest::newRow("line value: end point") << 0 << b;
        QTest::newRow("line in place: start point") << 1 << a;
        QTest::newRow("rect value: bottom-right") << 2 << b;
        QTest::newRow("rect in place: top-left") << 3 << a;
        QTest::newRow("polyline: first point") << 4 << a;
        QTest::newRow("makeFlat: last point") << 5 << b;
        QTest::newRow("coordinate pair") << 6 << a;
    }
    void basePointOfEachOverload()
    {
        QFETCH(int, overload);
        QFETCH(QPointF, base);
        const QPointF a(30.5, 50.4), b(31.25, 51.75);
        switch (overload) {
        case 0:
            geoToXY(QLineF(a, b));
            break;
        case 1: {
            QLineF line(a, b);
            geoToXY(&line);
            break;
        }
        case 2:
            geoToXY(QRectF(a, b));
            break;
        case 3: {
            QRectF r(a, b);
            geoToXY(&r);
            break;
        }
        case 4:
            geoToXY(GeoPolyline({a, b}));
            break;
        case 5: {
            GeoPolyline line({a, b});
            line.makeFlat();
            break;
        }
        case 6: {
            double x = a.x(), y = a.y();
            geoToXY(&x, &y);
            break;
        }
        }
        // The point that defined the plane converts to the origin. Had the other one done so, base
        // would land more than 150 km away, so the two cannot be confused.
        QVERIFY(near(geoToXY(base), QPointF(0, 0), 1e-4));
    }

    void shortValuesComeBackUnconverted()
    {
        const GeoPolyline one({kBase});
        const GeoPolyline converted = geoToXY(one);
        QCOMPARE(converted.points(), one.points());
        QVERIFY(!converted.isFlat());
        // The single-point polyline must not define a plane either, which leaves the next call to
        // take its own first point as the base.
        QCOMPARE(definition(), QString());
        const GeoPolyline two = geoToXY(GeoPolyline({kBase, QPointF(30.6, 50.4)}));
        QVERIFY(two.isFlat());
        QVERIFY(near(two.at(0), QPointF(0, 0), 1e-4));
        // The in-place polyline form keeps the flag.
        GeoPolyline back = two;
        xyToGeo(&back);
        QVERIFY(back.isFlat());
        QVERIFY(near(back.at(1), QPointF(30.6, 50.4), 1e-9));
        // Null pointers are ignored.
        geoToXY(static_cast<QPointF *>(nullptr));
        // The casts choose the overload.
        geoToXY(nullptr, static_cast<double *>(nullptr));
        xyToGeo(static_cast<QRectF *>(nullptr));
    }

    // Metres cannot define a plane: without one the input comes back.
    void fromThePlaneWithoutAPlane()
    {
        MessageLog log;
        QCOMPARE(xyToGeo(QPointF(100, 200)), QPointF(100, 200));
        QCOMPARE(xyToGeo(QLineF(1, 2, 3, 4)), QLineF(1, 2, 3, 4));
        QCOMPARE(definition(), QString());
        QCOMPARE(log.count(), 0);
    }

    // PROJ refusing the geographic system ends nothing: the message is
    // logged as critical, no plane is defined and the input comes back.
    void sourceSystemRejected()
    {
        setProjectionSourceDefinition("+proj=nosuchprojection +ellps=WGS84");
        MessageLog log;
        QCOMPARE(geoToXY(kBase), kBase);
        QCOMPARE(definition(), QString());
        const QStringList critical = log.texts(QtCriticalMsg);
        QVERIFY(!critical.isEmpty());
        QVERIFY2(critical.first().startsWith(
                     QLatin1String("pj_init_plus(+proj=nosuchprojection +ellps=WGS84) error:")),
                 qPrintable(critical.first()));
        // Text must follow the prefix, so the message also carries a reason.
        QVERIFY(critical.first().size() > QStringLiteral("pj_init_plus(+proj=nosuchprojection +ellps=WGS84) error:").size());
        // Defining the plane explicitly fails in the same way as doing so through a conversion,
        // and leaves none behind.
        initProjection(30.5, 50.4);
        QCOMPARE(definition(), QString());
        QCOMPARE(xyToGeo(QPointF(1, 2)), QPointF(1, 2));
        // The usual system works again.
        setProjectionSourceDefinition(nullptr);
        QVERIFY(near(geoToXY(kBase), QPointF(0, 0), 1e-4));
    }

    void planeDefinitionRejected()
    {
        MessageLog log;
        // The NaN is printed into the definition and PROJ refuses it. Here the geographic system
        // is fine and the plane is at fault, so one warning is expected and no critical message.
        initProjection(qQNaN(), qQNaN());
        QCOMPARE(definition(), QString());
        const QStringList warnings = log.texts(QtWarningMsg);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().startsWith(QLatin1String("pj_init_plus(+proj=tmerc +lat_0=nan")),
                 qPrintable(warnings.first()));
        QVERIFY(log.texts(QtCriticalMsg).isEmpty());
        // The next geographic conversion tries again with its own point.
        QVERIFY(near(geoToXY(kBase), QPointF(0, 0), 1e-4));
    }

    void translatePointMovesByMetres()
    {
        const QPointF moved = translatePoint(kBase, 100, -50);
        // No plane exists beforehand, so translatePoint() must have based one at kBase. Otherwise
        // moved would become the base here and convert to (0, 0) instead of (100, -50).
        QVERIFY(near(geoToXY(moved), QPointF(100, -50), 1e-6));
    }

    void geoParallel_data()
    {
        QTest::addColumn<double>("d");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<double>("side"); // expected plane offset in y
        // Read only for d = 0, where a backward parallel is the same line with its ends swapped.
        // With a real offset the direction is kept both ways.
        QTest::addColumn<bool>("reversed");
        QTest::newRow("zero forward") << 0.0 << true << 0.0 << false;
        QTest::newRow("zero backward") << 0.0 << false << 0.0 << true;
        // Forward is to the right of the line's direction: for an eastward line that is south,
        // hence the negative y.
        QTest::newRow("2 forward") << 2.0 << true << -2.0 << false;
        QTest::newRow("2 backward") << 2.0 << false << 2.0 << false;
    }
    void geoParallel()
    {
        QFETCH(double, d);
        QFETCH(bool, forward);
        QFETCH(double, side);
        QFETCH(bool, reversed);
        initProjection(30.5, 50.4);
        // An eastward line of 100 m through the base point.
        const QLineF line(kBase, translatePoint(kBase, 100, 0));
        // The scope operator is needed because the test method of the same name hides the free
        // function.
        const QLineF result = ::geoParallel(line, d, forward);
        if (d == 0) {
            QCOMPARE(result, reversed ? QLineF(line.p2(), line.p1()) : line);
            return;
        }
        // The result is geographic; the plane set above is still current, so the offsets can be
        // read in metres from kBase.
        const QLineF plane = geoToXY(result);
        QVERIFY2(near(plane.p1(), QPointF(0, side), 1e-6),
                 qPrintable(QStringLiteral("%1 %2").arg(plane.x1()).arg(plane.y1())));
        QVERIFY(near(plane.p2(), QPointF(100, side), 1e-6));
    }

    void textForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The texts are built while the table is filled, which Qt Test does before init() runs for
        // the rows. They must therefore not depend on the current plane.
        QTest::newRow("wkt point") << pointToWkt(QPointF(1.5, 2))
                                   << QStringLiteral("POINT (1.50000000,2.00000000)");
        QTest::newRow("kml point without name")
            << pointToKml(QPointF(30.5, 50.25), QString())
            << QStringLiteral("<Placemark><Point><coordinates>30.50000000,50.25000000,0"
                              "</coordinates></Point></Placemark>");
        // The ampersand in the name must come out escaped, or the placemark would not be valid
        // XML.
        QTest::newRow("kml point with name")
            << pointToKml(QPointF(-1, 0.125), QStringLiteral("a&b"))
            << QStringLiteral("<Placemark><name>a&amp;b</name><Point><coordinates>"
                              "-1.00000000,0.12500000,0</coordinates></Point></Placemark>");
        // A last argument of 0 gives no arrowhead; kmlLineArrow() covers the other case.
        QTest::newRow("kml line")
            << lineToKml(QLineF(30.5, 50.4, 30.6, 50.5), QStringLiteral("l"), 0)
            << QStringLiteral("<Placemark><name>l</name><LineString><coordinates>"
                              "30.50000000,50.40000000,0 30.60000000,50.50000000,0"
                              "</coordinates></LineString></Placemark>");
        // The ring goes round from the top-left corner and repeats it at the end, so four corners
        // give five pairs.
        QTest::newRow("kml rectangle")
            << rectToKml(QRectF(QPointF(1, 2), QPointF(3, 4)), QString())
            << QStringLiteral("<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>"
                              "1.00000000,2.00000000 3.00000000,2.00000000 3.00000000,4.00000000 "
                              "1.00000000,4.00000000 1.00000000,2.00000000</coordinates>"
                              "</LinearRing></outerBoundaryIs></Polygon></Placemark>");
    }
    void textForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    // The arrowhead of a line placemark: three points around the line's end,
    // closed by the first again.
    void kmlLineArrow()
    {
        initProjection(30.5, 50.4);
        const QLineF line(kBase, translatePoint(kBase, 100, 0));
        const QString text = lineToKml(line, QString(), 10);
        // Takes what lies between the first opening tag and the next closing one.
        const QString coords = text.section(QLatin1String("<coordinates>"), 1)
                                   .section(QLatin1String("</coordinates>"), 0, 0);
        const QStringList groups = coords.split(QLatin1Char(' '));
        // Two groups come before the arrowhead, which takes indexes 2 to 5 with its first point
        // repeated.
        QCOMPARE(groups.size(), 6);
        QCOMPARE(groups.at(2), groups.at(5));
        const auto planePoint = [](const QString &group) {
            const QStringList f = group.split(QLatin1Char(','));
            // The height, the third field, is left out. The conversion relies on the plane defined
            // at the start of the test.
            return geoToXY(QPointF(f.at(0).toDouble(), f.at(1).toDouble()));
        };
        // An arrow size of 10 starts 10 m back from the end at x = 100 and 3 m to the side. The
        // text has eight decimals of a degree, so rounding moves a point by up to about 0.6 mm,
        // which the tolerance of 1 mm allows.
        QVERIFY(near(planePoint(groups.at(2)), QPointF(90, -3), 1e-3));
        QVERIFY(near(planePoint(groups.at(3)), QPointF(100, 0), 1e-3));
        QVERIFY(near(planePoint(groups.at(4)), QPointF(90, 3), 1e-3));
    }
};

KAV_TEST(TestLegacyProjection)
#include "tst_projection.moc"
