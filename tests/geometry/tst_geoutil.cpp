// Projection service: base points, definitions, overloads and error texts.
#include "testregistry.h"
#include "warninglog.h"

#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geoutil.h"

#include <QLocale>
#include <QtTest>

#include <clocale>
#include <cmath>

using Kavrela::GeoPolyline;
using Kavrela::GeoShape;
using Kavrela::GeoUtil;

namespace {

// The origin lies at 13.4 east, 52.5 north with no false offsets, so that geographic point must
// come out as (0, 0). "+type=crs" makes PROJ read the text as a coordinate system instead of a
// bare transformation.
const char kTmerc[] = "+proj=tmerc +lat_0=52.5 +lon_0=13.4 +k=1 +x_0=0 +y_0=0 +ellps=WGS84 "
                      "+units=m +no_defs +type=crs";
// A second plane 20 km away, with false easting and northing.
const char kTmercOther[] = "+proj=tmerc +lat_0=52.6 +lon_0=13.6 +k=1 +x_0=5000 +y_0=-3000 "
                           "+ellps=WGS84 +units=m +no_defs +type=crs";
const char kDefaultSource[] = "+proj=longlat +ellps=WGS84 +type=crs";

double dist(const QPointF &a, const QPointF &b)
{
    return QLineF(a, b).length();
}

// The bound holds for each axis separately, in the unit of the points: 1e-9 means about 0.1 mm
// when they are degrees, 1e-6 a thousandth of a millimetre when they are metres. A NaN coordinate
// makes the comparison false, so it counts as not near.
bool near(const QPointF &a, const QPointF &b, double tolerance)
{
    return std::fabs(a.x() - b.x()) <= tolerance && std::fabs(a.y() - b.y()) <= tolerance;
}

// 12 characters of prefix and 588 of filler make 600, well above the 511 that
// failedDefinitionDropsFormerPlane() shows to be accepted. Callers pass constData() of the
// temporary, which lives until the end of their statement.
QByteArray tooLong()
{
    return "+proj=tmerc " + QByteArray(600 - 12, 'x');
}

} // namespace

// Each test builds its own GeoUtil, so planes, sources and errors do not carry over from one to
// the next. A slot ending in _data fills the rows that Qt Test feeds to the slot of the same name.
class TestGeoUtil : public QObject
{
    Q_OBJECT
private slots:
    void freshService()
    {
        GeoUtil util;
        QVERIFY(!util.isInit());
        // Wrapping the result in a QByteArray lets a null pointer and an empty string both pass as
        // "no definition".
        QCOMPARE(QByteArray(util.projectionStr()), QByteArray());
        QVERIFY(!util.hasError());
        QVERIFY(util.lastError().isEmpty());
    }

    // The base point maps to (0, 0) exactly, also when it carries more
    // decimals than the printed definition.
    void basePoint_data()
    {
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("lat");
        QTest::newRow("round") << 13.4 << 52.5;
        // With four decimals this prints as 13.4050 and 52.5200. A plane placed at the printed
        // position alone would be about 3 m off in x and 0.9 m in y, far beyond the tolerance of
        // the test.
        QTest::newRow("many decimals") << 13.404954 << 52.520008;
        QTest::newRow("south west") << -58.381559 << -34.603684;
        // The latitude prints as 90.0000, so the printed origin is the pole itself while the base
        // point lies about 1.1 m away from it.
        QTest::newRow("near pole") << 13.4 << 89.99999;
    }
    void basePoint()
    {
        QFETCH(double, lon);
        QFETCH(double, lat);
        GeoUtil util;
        util.setProjectionBasePoint(lon, lat);
        QVERIFY(util.isInit());
        QVERIFY(!util.hasError());
        const QByteArray def = util.projectionStr();
        // The comparison stops at "+x_0=" because the offsets that follow depend on how far the
        // base point is from its rounded position. The %1 and %2 places of QString::arg ignore the
        // locale and give a decimal point.
        QVERIFY2(def.startsWith(QStringLiteral("+proj=tmerc +lat_0=%1 +lon_0=%2 +k=1 +x_0=")
                                    .arg(lat, 0, 'f', 4)
                                    .arg(lon, 0, 'f', 4)
                                    .toLatin1()),
                 def.constData());
        QVERIFY(def.endsWith(" +ellps=WGS84 +units=m +no_defs +type=crs"));
        // The error texts below show offsets printed with four decimals, so rounding can shift the
        // origin by up to 0.00005 m. That stays inside 1e-4 here, and in the next check it is
        // about 4.5e-10 degrees of latitude, inside 1e-9.
        QVERIFY(near(util.geoToXY(QPointF(lon, lat)), QPointF(0, 0), 1e-4));
        QVERIFY(near(util.xyToGeo(QPointF(0, 0)), QPointF(lon, lat), 1e-9));
        QVERIFY(!util.hasError());
    }

    // The first point a fresh service converts becomes its base point.
    void automaticBasePoint()
    {
        GeoUtil util;
        const QPointF first = util.geoToXY(QPointF(13.404954, 52.520008));
        QVERIFY(util.isInit());
        QVERIFY(!util.hasError());
        QVERIFY(near(first, QPointF(0, 0), 1e-4));
        QVERIFY(QByteArray(util.projectionStr()).startsWith("+proj=tmerc +lat_0=52.5200 +lon_0=13.4050 "));

        GeoUtil reference;
        reference.setProjectionBasePoint(13.404954, 52.520008);
        QCOMPARE(QByteArray(util.projectionStr()), QByteArray(reference.projectionStr()));
        // This is the second point the service converts, so it must be measured from the base
        // point already chosen and must not replace it.
        const QPointF p(13.43, 52.50);
        QCOMPARE(util.geoToXY(p), reference.geoToXY(p));
        // 0.025 degrees east at this latitude is about 1.7 km.
        QVERIFY(std::fabs(util.geoToXY(p).x() - 1700) < 20);
    }

    // A projection text from a document, with or without "+type=crs", and
    // EPSG codes with their own axis order: longitude always comes first.
    void definitionTexts_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QPointF>("geo");
        QTest::addColumn<QPointF>("xy");
        QTest::newRow("tmerc") << QByteArray(kTmerc) << QByteArray() << QPointF(13.4, 52.5)
                               << QPointF(0, 0);
        QTest::newRow("tmerc without type")
            << QByteArray("+proj=tmerc +lat_0=52.5 +lon_0=13.4 +ellps=WGS84 +units=m")
            << QByteArray() << QPointF(13.4, 52.5) << QPointF(0, 0);
        QTest::newRow("false origin") << QByteArray(kTmercOther) << QByteArray()
                                      << QPointF(13.6, 52.6) << QPointF(5000, -3000);
        // 15 degrees east is the central meridian of zone 33, where UTM gives an easting of 500000
        // m, and the equator has northing 0 on the northern half.
        QTest::newRow("UTM 33N") << QByteArray("EPSG:32633") << QByteArray() << QPointF(15, 0)
                                 << QPointF(500000, 0);
        // EPSG:4326 is defined with latitude first. If that order got through, (15, 0) would be
        // read as 15 north, 0 east and would miss (500000, 0) by a wide margin.
        QTest::newRow("UTM from EPSG:4326") << QByteArray("EPSG:32633") << QByteArray("EPSG:4326")
                                            << QPointF(15, 0) << QPointF(500000, 0);
        QTest::newRow("longlat source without type")
            << QByteArray(kTmerc) << QByteArray("+proj=longlat +ellps=WGS84")
            << QPointF(13.4, 52.5) << QPointF(0, 0);
    }
    void definitionTexts()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, source);
        QFETCH(QPointF, geo);
        QFETCH(QPointF, xy);
        WarningLog log;
        GeoUtil util;
        // The target has to be set first, because setProjectionStr() drops a source that was set
        // before it.
        util.setProjectionStr(target.constData());
        // Rows without a source hand over an empty string here, which changes nothing, so the
        // service keeps its own longitude and latitude source.
        util.setSourceProjectionStr(source.constData());
        QVERIFY2(util.isInit(), qPrintable(util.lastError()));
        // The text comes back exactly as it was given, also for an EPSG code; it is not expanded
        // into PROJ parameters.
        QCOMPARE(QByteArray(util.projectionStr()), target);
        QVERIFY2(near(util.geoToXY(geo), xy, 1e-6), qPrintable(util.lastError()));
        QVERIFY(near(util.xyToGeo(xy), geo, 1e-9));
        QVERIFY(!util.hasError());
        QCOMPARE(log.take(), QStringList());
    }

    // Joining a document of another plane: its plane is the source.
    void projectedSource()
    {
        GeoUtil other;
        other.setProjectionStr(kTmercOther);
        const QPointF geo(13.45, 52.55);
        const QPointF inOther = other.geoToXY(geo);

        GeoUtil util;
        util.setProjectionStr(kTmerc);
        // The expected value is taken while the source is still geographic. After the next line
        // the same call reads its input as metres in the other plane.
        const QPointF expected = util.geoToXY(geo);
        util.setSourceProjectionStr(kTmercOther);
        QVERIFY(near(util.geoToXY(inOther), expected, 1e-6));
        // With a projected source the "geo" side holds metres too, so the tolerance here is in
        // metres, not degrees.
        QVERIFY(near(util.xyToGeo(expected), inOther, 1e-6));
        QVERIFY(!util.hasError());
    }

    // An uninitialised service with a projected source takes the geographic
    // position of the first point as its base point.
    void automaticBasePointFromProjectedSource()
    {
        GeoUtil util;
        util.setSourceProjectionStr(kTmercOther);
        // The origin at 13.6, 52.6 has the coordinates (5000, -3000) in that plane, so this point
        // lies 4000 m west and 5000 m north of it.
        const QPointF first(1000, 2000);
        QVERIFY(near(util.geoToXY(first), QPointF(0, 0), 1e-4));
        QVERIFY2(util.isInit(), qPrintable(util.lastError()));
        QVERIFY(near(util.xyToGeo(QPointF(0, 0)), first, 1e-4));
        // 1000 m east and 2000 m north of the other plane's false origin.
        GeoUtil other;
        other.setProjectionStr(kTmercOther);
        // A separate service turns the first point into degrees, which gives the expected origin
        // without relying on the base point chosen by the service under test.
        const QPointF geo = other.xyToGeo(first);
        const QByteArray def = util.projectionStr();
        QVERIFY2(def.startsWith(QStringLiteral("+proj=tmerc +lat_0=%1 +lon_0=%2 ")
                                    .arg(geo.y(), 0, 'f', 4)
                                    .arg(geo.x(), 0, 'f', 4)
                                    .toLatin1()),
                 def.constData());
    }

    // setProjectionStr starts from scratch: a source set before it is lost.
    void setProjectionStrResetsSource()
    {
        GeoUtil util;
        util.setSourceProjectionStr(kTmercOther);
        util.setProjectionStr(kTmerc);
        // Had the source survived, 13.4 and 52.5 would be taken as metres in the other plane and
        // the result would lie kilometres away from (0, 0).
        QVERIFY(near(util.geoToXY(QPointF(13.4, 52.5)), QPointF(0, 0), 1e-6));
        // Null and empty definitions change nothing.
        util.setProjectionStr(nullptr);
        util.setProjectionStr("");
        util.setSourceProjectionStr(nullptr);
        util.setSourceProjectionStr("");
        QCOMPARE(QByteArray(util.projectionStr()), QByteArray(kTmerc));
        QVERIFY(near(util.geoToXY(QPointF(13.4, 52.5)), QPointF(0, 0), 1e-6));
    }

    void clearKeepsSourceAndError()
    {
        GeoUtil util;
        util.setProjectionStr(kTmerc);
        util.setSourceProjectionStr(kTmercOther);
        // This conversion is meant to fail: it leaves an error behind, so the check after clear()
        // has something to find.
        util.xyToGeo(QPointF(1e30, 1e30));
        const QString error = util.lastError();
        QVERIFY(!error.isEmpty());
        util.clear();
        QVERIFY(!util.isInit());
        QCOMPARE(QByteArray(util.projectionStr()), QByteArray());
        QCOMPARE(util.lastError(), error);
        // The source definition survived: the next point (in the other plane)
        // becomes the new base point.
        const QPointF inOther(5000, -3000);
        // (5000, -3000) is where the other plane puts 13.6 east, 52.6 north, so the new definition
        // must name these two numbers. With a geographic source the pair would not be a usable
        // position at all.
        QVERIFY(near(util.geoToXY(inOther), QPointF(0, 0), 1e-4));
        QVERIFY(QByteArray(util.projectionStr()).startsWith("+proj=tmerc +lat_0=52.6000 +lon_0=13.6000 "));
    }

    // Every overload converts like the point form and respects its guards.
    void overloadsAgree()
    {
        GeoUtil util;
        util.setProjectionBasePoint(13.4, 52.5);
        const QPointF g1(13.41, 52.51), g2(13.38, 52.49);
        const QPointF x1 = util.geoToXY(g1), x2 = util.geoToXY(g2);
        // Both points must move by hundreds of metres or more, in opposite directions. An overload
        // that leaves its argument alone or mixes up the two points then fails the comparisons
        // below.
        QVERIFY(x1.x() > 600 && x1.y() > 1000 && x2.x() < -1300 && x2.y() < -1000);

        QPointF p = g1;
        util.geoToXY(&p);
        QCOMPARE(p, x1);
        double x = g2.x(), y = g2.y();
        util.geoToXY(&x, &y);
        QCOMPARE(QPointF(x, y), x2);
        QCOMPARE(util.geoToXY(QLineF(g1, g2)), QLineF(x1, x2));
        QLineF l(g1, g2);
        util.geoToXY(&l);
        QCOMPARE(l, QLineF(x1, x2));
        // g2 lies south-west of g1, so this rectangle has negative width and height. It is
        // converted corner by corner and stays that way round; a negative size does not count as
        // null.
        QCOMPARE(util.geoToXY(QRectF(g1, g2)), QRectF(x1, x2));
        QRectF r(g1, g2);
        util.geoToXY(&r);
        QCOMPARE(r, QRectF(x1, x2));
        GeoPolyline line(QVector<QPointF>{g1, g2});
        // Asking for the rectangle before the conversion means that a value remembered from the
        // old points would show up as stale in the comparison after it.
        line.boundingRect();
        util.geoToXY(&line);
        QCOMPARE(line.points(), (QVector<QPointF>{x1, x2}));
        QCOMPARE(line.boundingRect(), QRectF(x1, x2).normalized());
        GeoShape ring(QVector<QPointF>{g1, g2});
        util.geoToXY(&ring);
        QCOMPARE(static_cast<const QVector<QPointF> &>(ring), (QVector<QPointF>{x1, x2}));

        // The inverse overloads are measured against these results and not against g1 and g2,
        // since a round trip may differ from the start in the last bits.
        const QPointF b1 = util.xyToGeo(x1), b2 = util.xyToGeo(x2);
        QVERIFY(near(b1, g1, 1e-9) && near(b2, g2, 1e-9));
        p = x1;
        util.xyToGeo(&p);
        QCOMPARE(p, b1);
        x = x2.x();
        y = x2.y();
        util.xyToGeo(&x, &y);
        QCOMPARE(QPointF(x, y), b2);
        QCOMPARE(util.xyToGeo(QLineF(x1, x2)), QLineF(b1, b2));
        l = QLineF(x1, x2);
        util.xyToGeo(&l);
        QCOMPARE(l, QLineF(b1, b2));
        // A rectangle's bottom-right corner is rebuilt from its width, so it
        // may differ from the point in the last bits.
        const QRectF rg = util.xyToGeo(QRectF(x1, x2));
        QVERIFY(near(rg.topLeft(), b1, 1e-12) && near(rg.bottomRight(), b2, 1e-12));
        r = QRectF(x1, x2);
        util.xyToGeo(&r);
        QVERIFY(near(r.topLeft(), b1, 1e-12) && near(r.bottomRight(), b2, 1e-12));
        line = GeoPolyline(QVector<QPointF>{x1, x2});
        line.boundingRect();
        util.xyToGeo(&line);
        QCOMPARE(line.points(), (QVector<QPointF>{b1, b2}));
        QCOMPARE(line.boundingRect(), QRectF(b1, b2).normalized());
        ring = GeoShape(QVector<QPointF>{x1, x2});
        util.xyToGeo(&ring);
        QCOMPARE(static_cast<const QVector<QPointF> &>(ring), (QVector<QPointF>{b1, b2}));
    }

    void overloadGuards()
    {
        GeoUtil util;
        util.setProjectionBasePoint(13.4, 52.5);
        // One-point rings stay as they are.
        GeoShape one(QVector<QPointF>{{13.41, 52.51}});
        util.geoToXY(&one);
        QCOMPARE(one.at(0), QPointF(13.41, 52.51));
        util.xyToGeo(&one);
        QCOMPARE(one.at(0), QPointF(13.41, 52.51));
        // A null rectangle is kept by geo -> XY but converted by XY -> geo.
        QCOMPARE(util.geoToXY(QRectF()), QRectF());
        QRectF nullRect;
        util.geoToXY(&nullRect);
        QCOMPARE(nullRect, QRectF());
        // QRectF() sits at (0, 0) with no size. Read as plane coordinates that is the origin, so
        // its corner becomes the base point.
        QVERIFY(near(util.xyToGeo(QRectF()).topLeft(), QPointF(13.4, 52.5), 1e-9));
        // Null pointers are ignored.
        double x = 1;
        // The casts pick the overload; a bare nullptr would fit several of them and not compile.
        util.geoToXY(static_cast<QPointF *>(nullptr));
        util.geoToXY(static_cast<QLineF *>(nullptr));
        util.geoToXY(static_cast<QRectF *>(nullptr));
        util.geoToXY(static_cast<GeoPolyline *>(nullptr));
        util.geoToXY(static_cast<GeoShape *>(nullptr));
        // With one pointer of the pair missing, the other value must stay as it is, which the
        // check of x at the end confirms.
        util.geoToXY(&x, nullptr);
        util.geoToXY(nullptr, &x);
        util.xyToGeo(static_cast<QPointF *>(nullptr));
        util.xyToGeo(static_cast<QLineF *>(nullptr));
        util.xyToGeo(static_cast<QRectF *>(nullptr));
        util.xyToGeo(static_cast<GeoPolyline *>(nullptr));
        util.xyToGeo(static_cast<GeoShape *>(nullptr));
        util.xyToGeo(&x, nullptr);
        util.xyToGeo(nullptr, &x);
        QCOMPARE(x, 1.0);
    }

    void translatePoint()
    {
        GeoUtil util;
        util.setProjectionBasePoint(13.4, 52.5);
        const QPointF start(13.41, 52.51);
        const QPointF moved = util.translatePoint(start, 100, -50);
        // The shift is given in metres of the plane, here 100 east and 50 south, while the points
        // are in degrees. The difference is therefore taken after projecting both.
        QVERIFY(near(util.geoToXY(moved) - util.geoToXY(start), QPointF(100, -50), 1e-6));
    }

    void geoParallel()
    {
        GeoUtil util;
        util.setProjectionBasePoint(13.4, 52.5);
        const QLineF north(13.4, 52.5, 13.4, 52.51);
        QCOMPARE(util.geoParallel(north, 0, true), north);
        // For a distance of practically zero, forward = false returns the line with its ends
        // swapped. At 10 m, below, both directions keep the order of the ends.
        QCOMPARE(util.geoParallel(north, 1e-13, false), QLineF(north.p2(), north.p1()));

        // forward: to the right of the direction (east for a line going north).
        const QLineF right = util.geoParallel(north, 10, true);
        const QLineF left = util.geoParallel(north, 10, false);
        const QLineF xy = util.geoToXY(north);
        const QLineF xyRight = util.geoToXY(right);
        const QLineF xyLeft = util.geoToXY(left);
        QVERIFY(near(xyRight.p1() - xy.p1(), QPointF(10, 0), 1e-6));
        QVERIFY(near(xyRight.p2() - xy.p2(), QPointF(10, 0), 1e-6));
        QVERIFY(near(xyLeft.p1() - xy.p1(), QPointF(-10, 0), 1e-6));
        QVERIFY(near(xyLeft.p2() - xy.p2(), QPointF(-10, 0), 1e-6));
        QVERIFY(right.p1().x() > north.p1().x());
        // Both ends move by the same vector, so the parallel must be as long as the original in
        // the plane.
        QVERIFY(std::fabs(dist(xyRight.p1(), xyRight.p2()) - xy.length()) < 1e-6);
    }

    // The error texts and when they are logged.
    void errors_data()
    {
        QTest::addColumn<int>("scenario");
        QTest::addColumn<QString>("errorStart");
        // Rejected definitions are logged as warnings; failed conversions and the use of a service
        // without a plane are only recorded in lastError().
        QTest::addColumn<bool>("logged");
        // A target that is refused leaves the service without a plane. A refused source or a
        // failed conversion leaves the existing plane in place.
        QTest::addColumn<bool>("initAfter");
        const QString tmercFail =
            QStringLiteral("pj_init_plus(+proj=tmerc +lat_0=95.0000 +lon_0=13.4000 +k=1 +x_0=0.0000 "
                           "+y_0=0.0000 +ellps=WGS84 +units=m +no_defs +type=crs) error:");
        QTest::newRow("target too long") << 0 << "setProjString: pj_str is too long" << true << false;
        QTest::newRow("target unknown") << 1 << "pj_init_plus(+proj=foo +type=crs) error:" << true << false;
        // PROJ can build this pipeline, but it is an operation that swaps axes and not a
        // coordinate system, so it cannot serve as a target.
        QTest::newRow("target not a system")
            << 2 << "pj_init_plus(+proj=pipeline +step +proj=axisswap +order=2,1) error:" << true << false;
        QTest::newRow("base point rejected") << 3 << tmercFail << true << false;
        QTest::newRow("automatic base point rejected") << 4 << tmercFail << true << false;
        // Here the definition itself is accepted and the failure comes from converting the base
        // point, so the service ends up initialised and with an error at the same time.
        QTest::newRow("base point not transformable")
            << 5 << "latlon -> gauss pj_transform error:" << false << true;
        QTest::newRow("source rejected") << 6 << "pj_init_plus(+proj=bar) error:" << true << true;
        QTest::newRow("forward fails") << 7 << "latlon -> gauss pj_transform error:" << false << true;
        QTest::newRow("inverse uninitialised") << 8 << "geoutil not initialized" << false << false;
        QTest::newRow("inverse fails") << 9 << "gauss -> latlon pj_transform error:" << false << true;
    }
    void errors()
    {
        QFETCH(int, scenario);
        QFETCH(QString, errorStart);
        QFETCH(bool, logged);
        QFETCH(bool, initAfter);
        GeoUtil util;
        // Scenarios 6, 7 and 9 need a working plane to begin with; the others start from a service
        // that has none.
        if (scenario >= 6 && scenario != 8)
            util.setProjectionStr(kTmerc);
        WarningLog log;
        QPointF in, out;
        switch (scenario) {
        case 0:
            util.setProjectionStr(tooLong().constData());
            break;
        case 1:
            util.setProjectionStr("+proj=foo +type=crs");
            break;
        case 2:
            util.setProjectionStr("+proj=pipeline +step +proj=axisswap +order=2,1");
            break;
        case 3:
            util.setProjectionBasePoint(13.4, 95);
            break;
        case 4:
            in = QPointF(13.4, 95);
            out = util.geoToXY(in);
            // A conversion that fails hands back its input unchanged, so callers have to look at
            // hasError() to notice it.
            QCOMPARE(out, in);
            break;
        case 5:
            util.setProjectionBasePoint(1e6, 52.5);
            break;
        case 6:
            util.setSourceProjectionStr("+proj=bar");
            // The source is tried again at the next conversion.
            QCOMPARE(log.take().size(), 1);
            in = QPointF(13.4, 52.5);
            QCOMPARE(util.geoToXY(in), in);
            QCOMPARE(util.xyToGeo(in), in);
            // take() also empties the log. Scenario 6 logs once when the source is set and once
            // for each of these two conversions; the conversion after this line adds the one entry
            // that the common check at the end expects.
            QCOMPARE(log.take().size(), 2);
            out = util.geoToXY(in);
            QCOMPARE(out, in);
            break;
        case 7:
            in = QPointF(13.4, 100);
            util.geoToXY(&in);
            break;
        case 8:
        case 9: {
            in = QPointF(scenario == 8 ? 5 : 1e30, scenario == 8 ? 5 : 1e30);
            QCOMPARE(util.xyToGeo(in), in);
            double x = in.x(), y = in.y();
            // The pair of pointers must behave like the point form on failure and leave both
            // values untouched.
            util.xyToGeo(&x, &y);
            QCOMPARE(QPointF(x, y), in);
            break;
        }
        }
        const QString error = util.lastError();
        // Only the start is compared, because the rest of the text is PROJ's own wording.
        QVERIFY2(error.startsWith(errorStart), qPrintable(error));
        QVERIFY(util.hasError());
        if (errorStart.endsWith(QLatin1Char(':')))
            QVERIFY2(error.size() > errorStart.size(), "PROJ's own text follows");
        QCOMPARE(log.take(), logged ? QStringList{error} : QStringList());
        QCOMPARE(util.isInit(), initAfter);
        if (!initAfter)
            QCOMPARE(QByteArray(util.projectionStr()), QByteArray());

        // A successful conversion clears the error.
        if (scenario == 7 || scenario == 9) {
            util.geoToXY(QPointF(13.4, 52.5));
            QVERIFY(!util.hasError());
        }
    }

    // A too-long source is rejected and the service carries on unchanged.
    void sourceTooLong()
    {
        GeoUtil util;
        util.setProjectionStr(kTmerc);
        util.setSourceProjectionStr(kTmercOther);
        WarningLog log;
        // The length test comes before the old source is given up, so kTmercOther stays in force.
        // A source that PROJ refuses, as in scenario 6 of errors(), is kept instead and tried
        // again at each conversion.
        util.setSourceProjectionStr(tooLong().constData());
        QCOMPARE(util.lastError(), QStringLiteral("setProjString: pj_str is too long"));
        QCOMPARE(log.take(), QStringList{QStringLiteral("setProjString: pj_str is too long")});
        QVERIFY(util.isInit());
        GeoUtil other;
        other.setProjectionStr(kTmercOther);
        const QPointF inOther = other.geoToXY(QPointF(13.4, 52.5));
        QVERIFY(near(util.geoToXY(inOther), QPointF(0, 0), 1e-6));
        QVERIFY(!util.hasError());
    }

    // A failed setProjectionStr leaves no trace of the former plane.
    void failedDefinitionDropsFormerPlane()
    {
        GeoUtil util;
        util.setProjectionStr(kTmerc);
        WarningLog log;
        util.setProjectionStr(tooLong().constData());
        QVERIFY(!util.isInit());
        // The former plane would have turned (0, 0) into (13.4, 52.5); getting the input back
        // shows that it is gone.
        QCOMPARE(util.xyToGeo(QPointF(0, 0)), QPointF(0, 0));
        QCOMPARE(util.lastError(), QStringLiteral("geoutil not initialized"));
        // The exact limit is accepted by the length test (PROJ then decides).
        QByteArray limit(kTmerc);
        // Trailing spaces bring the valid definition to exactly 511 characters without changing
        // its meaning to PROJ.
        limit += QByteArray(511 - limit.size(), ' ');
        util.setProjectionStr(limit.constData());
        QVERIFY2(util.isInit(), qPrintable(util.lastError()));
        // One entry, for the text that was too long: the "not initialized" error is not logged and
        // the definition at the limit gives no warning.
        QCOMPARE(log.take().size(), 1);
    }

    // Definitions and numbers do not depend on the locale of the process.
    void decimalCommaLocale()
    {
        const QLocale saved;
        // Called with nullptr, setlocale() just reports the current setting. Its buffer may be
        // overwritten by the next call, so the text is copied before the locale changes.
        const QByteArray savedC = std::setlocale(LC_ALL, nullptr);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const bool cLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        GeoUtil util;
        util.setProjectionBasePoint(13.404954, 52.520008);
        const QPointF far = util.geoToXY(QPointF(13.45, 52.49));
        const QByteArray def = util.projectionStr();
        // Both locales are restored before the first check. A failing QVERIFY returns from the
        // function at once and would otherwise leave the tests that follow running in German.
        std::setlocale(LC_ALL, savedC.constData());
        QLocale::setDefault(saved);
        QVERIFY2(util.isInit(), qPrintable(util.lastError()));
        QVERIFY2(!def.contains(','), def.constData());
        GeoUtil reference;
        reference.setProjectionBasePoint(13.404954, 52.520008);
        // The reference is built after the locale is restored, so equal texts and points show that
        // the German setting had no influence.
        QCOMPARE(def, QByteArray(reference.projectionStr()));
        QCOMPARE(far, reference.geoToXY(QPointF(13.45, 52.49)));
        if (!cLocale)
            qInfo("de_DE.UTF-8 is not installed: only Qt's default locale was German");
    }
};

KAV_TEST(TestGeoUtil)
#include "tst_geoutil.moc"
