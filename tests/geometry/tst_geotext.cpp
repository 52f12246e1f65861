// Text forms of polylines, polygon rings, points and rectangles.
#include "testregistry.h"
#include "warninglog.h"

#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geotext.h"
#include "geometry/geoutil.h"

#include <QLocale>
#include <QTransform>
#include <QtTest>

#include <clocale>
#include <cmath>
#include <limits>

using namespace Kavrela;

namespace {

// Frame for a line without a name. The arrowhead test puts the geometry between the two, so a name
// element would have to go in after the head.
const QString kLineKmlHead = QStringLiteral("<Placemark>");
const QString kLineKmlTail = QStringLiteral("</coordinates></LineString></Placemark>");

// Builds the line through append(), one point at a time, whereas the reader tests hand a whole
// vector to the constructor.
GeoPolyline polyline(const QVector<QPointF> &points)
{
    GeoPolyline p;
    for (const QPointF &pt : points)
        p.append(pt);
    return p;
}

// Gives the points (i, -i) as WKT: n = 3 makes "LINESTRING(0 0,1 -1,2 -2)". It has to stay in step
// with diagonal(), which supplies the expected values for the same n.
QString longWktLine(int n)
{
    QStringList parts;
    for (int i = 0; i < n; ++i)
        parts << QStringLiteral("%1 %2").arg(i).arg(-i);
    return QStringLiteral("LINESTRING(") + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

QVector<QPointF> diagonal(int n)
{
    QVector<QPointF> pts;
    for (int i = 0; i < n; ++i)
        pts << QPointF(i, -i);
    return pts;
}

// NaN never compares equal to itself, so points meant to be invalid need their own rule: both x
// must be NaN and the y must agree on being NaN. A point with NaN in y alone goes to the plain ==
// and does not match even itself.
bool samePoint(const QPointF &a, const QPointF &b)
{
    if (std::isnan(a.x()) || std::isnan(b.x()))
        return std::isnan(a.x()) && std::isnan(b.x()) && std::isnan(a.y()) == std::isnan(b.y());
    return a == b;
}

} // namespace

// Table test for the value-to-text direction. The data functions build inputs and expected text,
// and the slots of the same name compare them.
class TestGeoTextWriters : public QObject
{
    Q_OBJECT
private slots:
    // Every writer against its exact text.
    void writers_data()
    {
        // The texts are produced while the table is built, so the writers run here and not in
        // writers(), which just compares two finished strings.
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");

        // 3.456 tells the precisions apart: it becomes 3 with no decimals, 3.5 with one, 3.46 with
        // two and 3.456 with three. The value -4 adds a sign.
        const GeoPolyline line = polyline({{1, 2}, {3.456, -4}});
        const GeoPolyline empty;
        QTest::newRow("line toString") << line.toString() << "1.00,2.00 3.46,-4.00";
        QTest::newRow("line toString z") << line.toString(true) << "1.00,2.00,0 3.46,-4.00,0";
        QTest::newRow("line toString2 3") << line.toString2(3) << "1.000,2.000 3.456,-4.000";
        // With no decimals the decimal point goes as well, and the height is a bare 0 at whatever
        // precision is asked for.
        QTest::newRow("line toString2 0 z") << line.toString2(0, true) << "1,2,0 3,-4,0";
        // No points means no text at all, even with the height switched on.
        QTest::newRow("line toString empty") << empty.toString(true) << "";
        QTest::newRow("line toWKT") << line.toWKT() << "LINESTRING(1.00 2.00,3.46 -4.00)";
        QTest::newRow("line toWKT2 3") << line.toWKT2(3) << "LINESTRING(1.000 2.000,3.456 -4.000)";
        // An empty line gives an empty string, not a keyword with empty brackets.
        QTest::newRow("line toWKT empty") << empty.toWKT2(3) << "";
        QTest::newRow("line toGeoJson")
            << line.toGeoJson()
            << "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":"
               "[[1.00,2.00],[3.46,-4.00]]},\"properties\":{}}";
        QTest::newRow("line kml")
            << line.toKmlPlacemark("road 7")
            << "<Placemark><name>road 7</name><LineString><coordinates>1.00,2.00,0 3.46,-4.00,0"
               "</coordinates></LineString></Placemark>";
        // A null name leaves out the whole name element instead of writing an empty one.
        QTest::newRow("line kml2 no name")
            << line.toKmlPlacemark2(1, QString())
            << "<Placemark><LineString><coordinates>1.0,2.0,0 3.5,-4.0,0"
               "</coordinates></LineString></Placemark>";
        // Arrow size 2 with the tip at (10,0): the base lies 2 behind, at x = 8, and reaches 0.3 *
        // 2 = 0.6 to each side. The path continues from the tip to one base corner, back to the
        // tip, to the other corner and along the base to the first.
        QTest::newRow("line kml arrow east")
            << polyline({{0, 0}, {10, 0}}).toKmlPlacemark(QString(), 2)
            << "<Placemark><LineString><coordinates>0.00,0.00,0 10.00,0.00,0 "
               "8.00,-0.60,0 10.00,0.00,0 8.00,0.60,0 8.00,-0.60,0"
               "</coordinates></LineString></Placemark>";
        // The last segment, (0,0) to (0,10), alone sets the direction; the one coming from (5,5)
        // has no influence. Turned by 90 degrees, the corner offset (-2,-0.6) becomes (0.6,-2),
        // which gives (0.6,8) at the tip (0,10).
        QTest::newRow("line kml arrow north")
            << polyline({{5, 5}, {0, 0}, {0, 10}}).toKmlPlacemark2(1, "n", 2)
            << "<Placemark><name>n</name><LineString><coordinates>5.0,5.0,0 0.0,0.0,0 0.0,10.0,0 "
               "0.6,8.0,0 0.0,10.0,0 -0.6,8.0,0 0.6,8.0,0"
               "</coordinates></LineString></Placemark>";
        // One point has no segment and so no direction: the arrow is left out although a size is
        // given.
        QTest::newRow("line kml arrow one point")
            << polyline({{1, 1}}).toKmlPlacemark(QString(), 2)
            << "<Placemark><LineString><coordinates>1.00,1.00,0"
               "</coordinates></LineString></Placemark>";

        const GeoShape ring(QVector<QPointF>{{0, 0}, {1, 0}, {1, 1}});
        QTest::newRow("ring toString") << ring.toString() << "0.00,0.00 1.00,0.00 1.00,1.00";
        QTest::newRow("ring toString 0 z") << ring.toString(0, true) << "0,0,0 1,0,0 1,1,0";
        QTest::newRow("ring toWKT") << ring.toWKT() << "POLYGON((0.00 0.00,1.00 0.00,1.00 1.00))";
        QTest::newRow("ring toWKT2 1") << ring.toWKT2(1) << "POLYGON((0.0 0.0,1.0 0.0,1.0 1.0))";
        QTest::newRow("ring toWKT empty") << GeoShape().toWKT() << "";
        QTest::newRow("ring toGeoJson")
            << ring.toGeoJson()
            << "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Polygon\",\"coordinates\":"
               "[[[0.00,0.00],[1.00,0.00],[1.00,1.00]]]},\"properties\":{}}";
        // A single point still gets the three bracket levels of a polygon: rings, points,
        // coordinates.
        QTest::newRow("ring toGeoJson2 3")
            << GeoShape(QVector<QPointF>{{-0.5, 2}}).toGeoJson2(3)
            << "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Polygon\",\"coordinates\":"
               "[[[-0.500,2.000]]]},\"properties\":{}}";
        QTest::newRow("ring kml")
            << ring.toKmlPlacemark("zone")
            << "<Placemark><name>zone</name><Polygon><outerBoundaryIs><LinearRing><coordinates>"
               "0.00,0.00,0 1.00,0.00,0 1.00,1.00,0"
               "</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>";
        QTest::newRow("ring kml2 no name")
            << ring.toKmlPlacemark2(0, QString())
            << "<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>"
               "0,0,0 1,0,0 1,1,0"
               "</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>";

        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("pointToWkt") << pointToWkt(QPointF(1.5, -2), 3) << "POINT(1.500 -2.000)";
        // A point with NaN has no text form; the writer returns an empty string, not "nan".
        QTest::newRow("pointToWkt nan") << pointToWkt(QPointF(nan, 1), 2) << "";
        // Without a precision argument, points are written with eight decimals, not the two used
        // for lines and rings.
        QTest::newRow("pointToGeoJson")
            << pointToGeoJson(QPointF(1, 2))
            << "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":"
               "[1.00000000,2.00000000]},\"properties\":{}}";
        QTest::newRow("pointToKml2")
            << pointToKml2(3, QPointF(13.4, 52.5), "stop")
            << "<Placemark><name>stop</name><Point><coordinates>13.400,52.500,0"
               "</coordinates></Point></Placemark>";
        QTest::newRow("pointToKml2 no name")
            << pointToKml2(0, QPointF(-1, 2), QString())
            << "<Placemark><Point><coordinates>-1,2,0</coordinates></Point></Placemark>";
        // QRectF takes x, y, width and height, so the corners run from (1,2) to (4,6). The ring
        // has five points because the first corner is repeated to close it, and it carries no
        // height.
        QTest::newRow("rectToKml")
            << rectToKml(QRectF(1, 2, 3, 4), "area")
            << "<Placemark><name>area</name><Polygon><outerBoundaryIs><LinearRing><coordinates>"
               "1.00000000,2.00000000 4.00000000,2.00000000 4.00000000,6.00000000 "
               "1.00000000,6.00000000 1.00000000,2.00000000"
               "</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>";
        // The second pair is the opposite corner, 1 + 3 and 2 + 4, not the width and height.
        QTest::newRow("rectToString")
            << rectToString(QRectF(1, 2, 3, 4)) << "1.00000000,2.00000000 4.00000000,6.00000000";
    }
    void writers()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // The arrowhead follows the last segment in any direction: compared with
    // QTransform doing the same translate-and-rotate.
    void kmlArrowFollowsLastSegment_data()
    {
        // Slanted segments in opposite quadrants catch swapped sines or signs that the
        // axis-parallel rows in writers_data() could let through.
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::newRow("north-east") << QPointF(1, 1) << QPointF(4, 5);
        QTest::newRow("south-west") << QPointF(3, 2) << QPointF(-7, -11);
        QTest::newRow("west") << QPointF(0, 0) << QPointF(-10, 0);
    }
    // Worked example for (1,1) to (4,5) with a = 3: the direction is (0.6,0.8), so the base
    // corners are (2.92,2.06) and (1.48,3.14). Their middle, (2.2,2.6), is 3 away from the tip.
    void kmlArrowFollowsLastSegment()
    {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        const double a = 3;
        QTransform t;
        // QTransform applies the last operation first: a point is turned about the origin and then
        // moved to the tip. With the two calls swapped, the tip position would be turned as well.
        t.translate(to.x(), to.y());
        // QLineF::angle() counts counter-clockwise for a y axis pointing down, while a positive
        // rotate() turns x towards y. The minus sign brings the two together.
        t.rotate(-QLineF(from, to).angle());
        const QPointF base1 = t.map(QPointF(-a, -0.3 * a));
        const QPointF base2 = t.map(QPointF(-a, 0.3 * a));
        // Four decimals match the precision passed to toKmlPlacemark2() below. A plain %1 is not
        // localised, so the default locale has no effect on the expected text.
        auto fmt = [](const QPointF &p) {
            return QStringLiteral("%1,%2,0").arg(p.x(), 0, 'f', 4).arg(p.y(), 0, 'f', 4);
        };
        // Tip and first base corner both appear twice, because the arrowhead is drawn as a
        // continuation of the same line string.
        const QString coords = QStringList{fmt(from), fmt(to), fmt(base1), fmt(to), fmt(base2),
                                           fmt(base1)}
                                   .join(QLatin1Char(' '));
        QCOMPARE(polyline({from, to}).toKmlPlacemark2(4, QString(), a),
                 kLineKmlHead + "<LineString><coordinates>" + coords + kLineKmlTail);
        // The base lies a behind the tip.
        QCOMPARE(QLineF(to, (base1 + base2) / 2).length(), a);
    }

    // Names are XML character data; plain names are written as given.
    void kmlNameEscaped_data()
    {
        // In the control character row the literal is split after \x01 because a hex escape
        // swallows all hex digits that follow, and the b would become part of it. The tab in that
        // row stays, as XML allows it.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("element");
        QTest::newRow("plain") << "Main St. 5 \"north\" > 'x'" << "<name>Main St. 5 \"north\" > 'x'</name>";
        QTest::newRow("umlaut") << QString::fromUtf8("Straße ä") << QString::fromUtf8("<name>Straße ä</name>");
        // Of the markup characters, < and & are replaced; a > stays as it is unless it ends "]]>".
        QTest::newRow("markup") << "<b>A&B</b>" << "<name>&lt;b>A&amp;B&lt;/b></name>";
        // The name counts as plain text, so an entity already in it is escaped once more and a
        // reader shows the name exactly as given.
        QTest::newRow("entity") << "a &amp; b" << "<name>a &amp;amp; b</name>";
        // XML forbids "]]>" in character data, which is why the > is replaced here but not in the
        // plain row.
        QTest::newRow("cdata end") << "x]]>y" << "<name>x]]&gt;y</name>";
        // XML 1.0 has no form for these: the file would not read.
        QTest::newRow("control characters")
            << QString::fromUtf8("a\x01" "b\x1f" "\tc\x0b") << QString::fromUtf8("<name>ab\tc</name>");
        QTest::newRow("lone surrogate")
            << (QString("x") + QChar(0xd800) + "y" + QChar(0xffff))
            << "<name>xy</name>";
        // This character lies outside the 16-bit range, so QString holds it as two surrogates. A
        // filter that judged each unit alone would drop both.
        QTest::newRow("pair kept") << QString::fromUtf8("\xf0\x9f\x9a\x97")
                                   << QString::fromUtf8("<name>\xf0\x9f\x9a\x97</name>");
        QTest::newRow("only control") << QString::fromUtf8("\x02") << QString();
    }
    void kmlNameEscaped()
    {
        QFETCH(QString, name);
        QFETCH(QString, element);
        // Only the beginning is compared, because the geometry after the name differs between the
        // four writers. One expected prefix thus checks that they share the same name rules.
        const QString head = QStringLiteral("<Placemark>") + element;
        QVERIFY(polyline({{0, 0}, {1, 1}}).toKmlPlacemark(name).startsWith(head));
        QVERIFY(GeoShape(QVector<QPointF>{{0, 0}}).toKmlPlacemark(name).startsWith(head));
        QVERIFY(pointToKml2(2, QPointF(0, 0), name).startsWith(head));
        QVERIFY(rectToKml(QRectF(0, 0, 1, 1), name).startsWith(head));
    }
};

// Text-to-value direction. For lines and rings, malformed text gives an empty value and one
// warning quoting the input; points answer with NaN and rectangles with a null QRectF.
class TestGeoTextReaders : public QObject
{
    Q_OBJECT
private slots:
    void polylineFromString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<QString>("warning");
        const QVector<QPointF> none;
        // Spaces separate points, while comma and semicolon both separate the numbers within a
        // point. "3;4" is therefore the single point (3,4).
        QTest::newRow("two spaces, semicolon") << "1,2  3;4" << QVector<QPointF>{{1, 2}, {3, 4}} << "";
        QTest::newRow("empty") << "" << none << "";
        QTest::newRow("spaces only") << "   " << none << "";
        QTest::newRow("third item ignored") << "1,2,7 3,4" << QVector<QPointF>{{1, 2}, {3, 4}} << "";
        // The empty item between the commas is dropped before counting, which leaves 1 and 2 as a
        // valid pair.
        QTest::newRow("empty item skipped") << "1,,2" << QVector<QPointF>{{1, 2}} << "";
        QTest::newRow("exponent, sign") << " -1.5,2e3 " << QVector<QPointF>{{-1.5, 2000}} << "";
        // The space cuts the text after "1,", leaving a point with one number. The whole text is
        // then rejected, including the good pair at its end.
        QTest::newRow("space after comma")
            << "1, 2 3,4" << none << "GeoPolyline::fromString(): 1, 2 3,4 has invalid format";
        // The good first pair is discarded too: there are no partial results after an error.
        QTest::newRow("bad number")
            << "1,2 3,x" << none << "GeoPolyline::fromString(): 1,2 3,x has invalid coordinat format";
        // Not a decimal comma to the reader: it sees the three numbers 1, 5 and 2 in one point,
        // takes the first two and ignores the third without a warning.
        QTest::newRow("decimal comma")
            << "1,5;2" << QVector<QPointF>{{1, 5}} << "";
    }
    void polylineFromString()
    {
        QFETCH(QString, text);
        QFETCH(QVector<QPointF>, points);
        QFETCH(QString, warning);
        WarningLog log;
        const GeoPolyline p = GeoPolyline::fromString(text);
        QCOMPARE(p.points(), points);
        // Comparing with an empty list where no warning is expected makes an unexpected one fail
        // the row as well.
        QCOMPARE(log.take(), warning.isEmpty() ? QStringList() : QStringList{warning});
        // The bound follows the points read.
        QCOMPARE(p.boundingRect(), GeoPolyline(points).boundingRect());
    }

    void shapeFromString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<QString>("warning");
        const QVector<QPointF> none;
        QTest::newRow("points") << "1,2  3,4 5,6,0" << QVector<QPointF>{{1, 2}, {3, 4}, {5, 6}} << "";
        QTest::newRow("empty") << "" << none << "";
        // Unlike the polyline reader, this one splits numbers at commas only, so "3;4" counts as
        // one item and the text is rejected.
        QTest::newRow("semicolon is no separator")
            << "1,2 3;4" << none << "GeoShape::fromString(): 1,2 3;4 has invalid format";
        QTest::newRow("bad number")
            << "a,1" << none << "GeoShape::fromString(): a,1 has invalid coordinat format";
    }
    void shapeFromString()
    {
        QFETCH(QString, text);
        QFETCH(QVector<QPointF>, points);
        QFETCH(QString, warning);
        WarningLog log;
        const GeoShape s = GeoShape::fromString(text);
        // The shape is compared as its plain vector, so that both sides of QCOMPARE have the same
        // type.
        QCOMPARE(static_cast<const QVector<QPointF> &>(s), points);
        QCOMPARE(log.take(), warning.isEmpty() ? QStringList() : QStringList{warning});
    }

    // With a projection service every pair is converted before it is stored.
    void fromGeoStringConverts()
    {
        // Gets its base point explicitly, equal to the first point of the text. The unset service
        // below must arrive at the same coordinates by itself.
        GeoUtil reference;
        reference.setProjectionBasePoint(13.4, 52.5);
        const QPointF a = reference.geoToXY(QPointF(13.4, 52.5));
        const QPointF b = reference.geoToXY(QPointF(13.41, 52.49));

        // A fresh service takes the first point as its base point.
        GeoUtil util;
        const GeoPolyline line = GeoPolyline::fromGeoString("13.4,52.5 13.41;52.49", &util);
        QVERIFY(util.isInit());
        QCOMPARE(line.count(), 2);
        QVERIFY(QLineF(line.at(0), a).length() < 1e-4);
        QVERIFY(QLineF(line.at(1), b).length() < 1e-4);
        // Unconverted degrees would lie only about 54 from the origin, so a distance above 600
        // shows that the pair was really projected.
        QVERIFY(QLineF(b, QPointF(0, 0)).length() > 600);
        QCOMPARE(line.boundingRect(), GeoPolyline(line.points()).boundingRect());

        // Uses the service that already has its base point; taking the first point as base is
        // tested for the polyline alone.
        const GeoShape ring = GeoShape::fromGeoString("13.4,52.5 13.41,52.49", &reference);
        QCOMPARE(ring.size(), 2);
        QVERIFY(QLineF(ring.at(0), a).length() < 1e-4);
        QVERIFY(QLineF(ring.at(1), b).length() < 1e-4);
    }

    void polylineFromWKT_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<QString>("warning");
        const QVector<QPointF> none;
        const QVector<QPointF> two{{1, 2}, {3, 4}};
        QTest::newRow("plain") << "LINESTRING(1 2,3 4)" << two << "";
        // Keyword case, a space before the bracket and spaces after commas do not matter here. The
        // polygon reader accepts only the last of these.
        QTest::newRow("lower case, spaces") << "linestring (1 2, 3 4)" << two << "";
        QTest::newRow("z ignored") << "LINESTRING(1 2 9,3 4 9)" << two << "";
        // Text that does not begin with the keyword is taken as some other type: empty result, no
        // warning. Warnings start once the keyword has matched.
        QTest::newRow("leading space") << " LINESTRING(1 2)" << none << "";
        QTest::newRow("other type") << "POINT(1 2)" << none << "";
        QTest::newRow("empty text") << "" << none << "";
        QTest::newRow("one item")
            << "LINESTRING(1,3 4)" << none << "GeoPolyline::fromWKT(): LINESTRING(1,3 4) has invalid format";
        // Begins with the keyword, so it is parsed and reported as malformed, not accepted as an
        // empty line.
        QTest::newRow("keyword EMPTY")
            << "LINESTRING EMPTY" << none << "GeoPolyline::fromWKT(): LINESTRING EMPTY has invalid format";
        QTest::newRow("bad number")
            << "LINESTRING(1 2,3 x)" << none
            << "GeoPolyline::fromWKT(): LINESTRING(1 2,3 x) has invalid coordinat format";
        QTest::newRow("100 points") << longWktLine(100) << diagonal(100) << "";
        // Too many points are not an error that empties the result: the first 100 are kept and the
        // warning gives the total. The row before sits exactly on the limit and must stay silent.
        QTest::newRow("150 points")
            << longWktLine(150) << diagonal(100)
            << "GeoPolyline::fromWKT(): only the first 100 of 150 points are read";
    }
    void polylineFromWKT()
    {
        QFETCH(QString, text);
        QFETCH(QVector<QPointF>, points);
        QFETCH(QString, warning);
        WarningLog log;
        const GeoPolyline p = GeoPolyline::fromWKT(text);
        QCOMPARE(p.points(), points);
        QCOMPARE(log.take(), warning.isEmpty() ? QStringList() : QStringList{warning});
        QCOMPARE(p.boundingRect(), GeoPolyline(points).boundingRect());
    }

    void shapeFromWKT_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<QString>("warning");
        const QVector<QPointF> none;
        QTest::newRow("plain")
            << "POLYGON((0 0,1 0,1 1))" << QVector<QPointF>{{0, 0}, {1, 0}, {1, 1}} << "";
        QTest::newRow("spaces after commas")
            << "POLYGON((0 0, 1 0 5, 1 1))" << QVector<QPointF>{{0, 0}, {1, 0}, {1, 1}} << "";
        // The opening must match exactly, "POLYGON((" in capitals and without a space. Otherwise
        // the text is passed over silently, as in the next row.
        QTest::newRow("space before brackets") << "POLYGON ((0 0, 1 0, 1 1))" << none << "";
        QTest::newRow("lower case") << "polygon((0 0,1 0,1 1))" << none << "";
        // Holes are not read as separate rings; the whole polygon is refused, and with the
        // bad-number message, not the one for a wrong item count.
        QTest::newRow("inner ring")
            << "POLYGON((0 0,9 0,9 9),(1 1,2 1,2 2))" << none
            << "GeoShape::fromWKT(): POLYGON((0 0,9 0,9 9),(1 1,2 1,2 2)) has invalid coordinat format";
        QTest::newRow("one item")
            << "POLYGON((0 0,1))" << none << "GeoShape::fromWKT(): POLYGON((0 0,1)) has invalid format";
        // Turns the line text into a polygon by exchanging the opening and adding the second
        // closing bracket. All 150 points must come back, as the limit of the polyline reader does
        // not apply.
        QString many = longWktLine(150);
        many.replace(QStringLiteral("LINESTRING("), QStringLiteral("POLYGON(("));
        many += QLatin1Char(')');
        QTest::newRow("no limit") << many << diagonal(150) << "";
    }
    void shapeFromWKT()
    {
        QFETCH(QString, text);
        QFETCH(QVector<QPointF>, points);
        QFETCH(QString, warning);
        WarningLog log;
        const GeoShape s = GeoShape::fromWKT(text);
        QCOMPARE(static_cast<const QVector<QPointF> &>(s), points);
        QCOMPARE(log.take(), warning.isEmpty() ? QStringList() : QStringList{warning});
    }

    void pointFromString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QPointF>("point");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("pair") << "1,2" << QPointF(1, 2);
        QTest::newRow("signs") << "-1.5,2e1" << QPointF(-1.5, 20);
        // Failure is shown by NaN in both coordinates, even though x could be read here.
        QTest::newRow("missing y") << "1," << QPointF(nan, nan);
        QTest::newRow("empty") << "" << QPointF(nan, nan);
        // A third number is an error for a single point, whereas the list readers ignore it.
        QTest::newRow("three") << "1,2,3" << QPointF(nan, nan);
        QTest::newRow("bad") << "a,2" << QPointF(nan, nan);
        QTest::newRow("semicolon") << "1;2" << QPointF(nan, nan);
    }
    void pointFromString()
    {
        QFETCH(QString, text);
        QFETCH(QPointF, point);
        WarningLog log;
        // The qualification is needed: inside this class the test slot of the same name hides the
        // namespace function. rectFromString() below has the same clash.
        const QPointF p = Kavrela::pointFromString(text);
        // QCOMPARE would fail on NaN, so samePoint() decides and the message supplies the values
        // that QCOMPARE would otherwise print.
        QVERIFY2(samePoint(p, point), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        QCOMPARE(pointIsValid(p), !std::isnan(point.x()));
        QCOMPARE(log.take(), QStringList());
    }

    void pointIsValidNeedsBoth()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QVERIFY(pointIsValid(QPointF(0, 0)));
        QVERIFY(!pointIsValid(QPointF(nan, 0)));
        QVERIFY(!pointIsValid(QPointF(0, nan)));
    }

    void rectFromString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRectF>("rect");
        QTest::newRow("written form")
            << "1.00000000,2.00000000 4.00000000,6.00000000" << QRectF(1, 2, 3, 4);
        // The second pair is the opposite corner, so the width is 1 - 5 = -4 and the height 2 - 6
        // = -4. The negative size is kept and the corners are not swapped.
        QTest::newRow("not normalised") << "5,6 1,2" << QRectF(5, 6, -4, -4);
        QTest::newRow("three in first") << "1,2,3 4,5" << QRectF();
        QTest::newRow("one in second") << "1,2 4" << QRectF();
        QTest::newRow("three parts") << "1,2 4,6 7" << QRectF();
        // Exactly one space is allowed between the corners; the list readers accept several.
        QTest::newRow("two spaces") << "1,2  4,6" << QRectF();
        QTest::newRow("bad number") << "1,2 4,y" << QRectF();
        QTest::newRow("empty") << "" << QRectF();
    }
    void rectFromString()
    {
        QFETCH(QString, text);
        QFETCH(QRectF, rect);
        const QRectF r = Kavrela::rectFromString(text);
        QCOMPARE(r.isNull(), rect.isNull());
        QCOMPARE(r.left(), rect.left());
        QCOMPARE(r.top(), rect.top());
        QCOMPARE(r.width(), rect.width());
        QCOMPARE(r.height(), rect.height());
    }
};

// Checks that writers and readers fit together, with each row run between init() and cleanup()
// because the locale is global to the process.
class TestGeoTextRoundTrip : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_locale = QLocale();
        // With a null pointer setlocale() only reports the current setting. A later call may
        // overwrite the returned text, hence the copy into a QByteArray.
        m_cLocale = std::setlocale(LC_ALL, nullptr);
    }
    void cleanup()
    {
        // QtTest calls cleanup() after a failed row too, so a German locale cannot leak into the
        // tests that follow.
        QLocale::setDefault(m_locale);
        std::setlocale(LC_ALL, m_cLocale.constData());
    }

    // text -> value -> text gives the text back, also under a locale with a
    // decimal comma and group separators.
    void textValueText_data()
    {
        QTest::addColumn<bool>("german");
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<QString>("list");
        // The numbers survive three decimals without loss, so points can be compared as well as
        // text. The large ones would show group separators if a writer followed the locale, as in
        // 1.234.567,125.
        const QVector<QPointF> pts{{1234567.125, -0.5}, {-3.25, 98765.75}, {0, 1e-3}};
        const QString text = QStringLiteral("1234567.125,-0.500 -3.250,98765.750 0.000,0.001");
        QTest::newRow("C") << false << pts << text;
        QTest::newRow("German") << true << pts << text;
        QTest::newRow("German one point")
            << true << QVector<QPointF>{{-1000.5, 2000.25}} << "-1000.500,2000.250";
    }
    void textValueText()
    {
        QFETCH(bool, german);
        QFETCH(QVector<QPointF>, points);
        QFETCH(QString, list);
        if (german) {
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
            // Only takes effect where the locale is installed; the C-level
            // case is covered by the locale test that generates it.
            std::setlocale(LC_ALL, "de_DE.UTF-8");
        }
        const GeoPolyline line(points);
        const GeoShape ring(points);

        QCOMPARE(line.toString2(3), list);
        QCOMPARE(ring.toString(3, false), list);
        QCOMPARE(GeoPolyline::fromString(list).toString2(3), list);
        // Checks the values themselves, since rounding to three decimals could make slightly
        // different points look alike as text.
        QCOMPARE(GeoPolyline::fromString(list).points(), points);
        QCOMPARE(GeoShape::fromString(list).toString(3, false), list);
        const QString wkt = line.toWKT2(3);
        QCOMPARE(GeoPolyline::fromWKT(wkt).toWKT2(3), wkt);
        QCOMPARE(GeoPolyline::fromWKT(wkt).points(), points);
        QCOMPARE(GeoShape::fromWKT(ring.toWKT2(3)).toWKT2(3), ring.toWKT2(3));
        QCOMPARE(static_cast<const QVector<QPointF> &>(GeoShape::fromWKT(ring.toWKT2(3))), points);

        // Built from two corners that need not be in order: the three-point rows give a negative
        // width, the one-point row a rectangle of zero size. Both must survive the round trip.
        const QRectF r(points.first(), points.last());
        QCOMPARE(rectToString(rectFromString(rectToString(r))), rectToString(r));
        QCOMPARE(rectFromString(rectToString(r)), r);
        const QPointF p = points.first();
        QCOMPARE(pointFromString(QStringLiteral("%1,%2").arg(p.x(), 0, 'f', 3).arg(p.y(), 0, 'f', 3)), p);
        // Takes the first point from the list text and swaps its comma for the space of WKT:
        // "1234567.125,-0.500" becomes "1234567.125 -0.500".
        QString firstPoint = list.section(QLatin1Char(' '), 0, 0);
        firstPoint.replace(QLatin1Char(','), QLatin1Char(' '));
        QCOMPARE(pointToWkt(p, 3), QStringLiteral("POINT(%1)").arg(firstPoint));
    }

private:
    QLocale m_locale;
    QByteArray m_cLocale;
};

// The classes carry Q_OBJECT inside a .cpp file, so the generated tst_geotext.moc has to be
// included after their definitions.
KAV_TEST(TestGeoTextWriters)
KAV_TEST(TestGeoTextReaders)
KAV_TEST(TestGeoTextRoundTrip)
#include "tst_geotext.moc"
