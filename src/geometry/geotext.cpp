// Text forms of the geometry types: point lists, WKT, GeoJSON and KML
// placemarks of polylines, polygon rings, points and rectangles.
//
// Numbers are written with QString::arg(double, 0, 'f', precision) and read
// with QString::toDouble; both ignore the process and Qt default locale.
#include "geotext.h"

#include "kernel/numbertext.h"
#include "kernel/kmlname.h"

#include "geopolyline.h"
#include "geoshape.h"
#include "geoutil.h"
#include "matrix.h"

#include <QLineF>
#include <QRegularExpression>
#include <QStringList>
#include <QtGlobal>

#include <limits>

namespace Kavrela {

namespace {

// Limit for GeoPolyline::fromWKT(); GeoShape::fromWKT() reads its points without one.
const int kWktLineMaxPoints = 100;

// Room for the text of n points: sign, six integer digits, point and
// decimals per number, separators.
int pointListRoom(int n, int precision)
{
    // With precision 2 this is 2 * (2 + 8) + 3 = 23 bytes per point. The clamp keeps a negative or
    // huge precision from distorting the estimate. It is used for reserve() alone, so longer text
    // merely makes the array grow.
    return n * (2 * (qBound(0, precision, 17) + 8) + 3);
}

// "x,y" or "x,y,0" per point, separated by one space. A value that rounds to
// zero is written without the sign of a small negative value, as it is
// written again after being read.
QString pointList(const QVector<QPointF> &points, int precision, bool z)
{
    if (points.isEmpty())
        return QString();
    QByteArray out;
    out.reserve(pointListRoom(points.size(), precision));
    for (int i = 0; i < points.size(); ++i) {
        const QPointF &p = points.at(i);
        if (i > 0)
            out += ' ';
        KavKernel::appendFixed(out, p.x(), precision);
        out += ',';
        KavKernel::appendFixed(out, p.y(), precision);
        if (z)
            out += ",0";
    }
    // The text is made of digits, signs and separators, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(out);
}

// "x y" per point, separated by ",".
QString wktPointList(const QVector<QPointF> &points, int precision)
{
    // The separators swap roles compared with pointList(): a space inside the point, a comma
    // between points.
    if (points.isEmpty())
        return QString();
    QByteArray out;
    out.reserve(pointListRoom(points.size(), precision));
    for (int i = 0; i < points.size(); ++i) {
        const QPointF &p = points.at(i);
        if (i > 0)
            out += ',';
        KavKernel::appendFixed(out, p.x(), precision);
        out += ' ';
        KavKernel::appendFixed(out, p.y(), precision);
    }
    return QString::fromLatin1(out);
}

// "[x,y]" per point, separated by ",".
QString jsonPointList(const QVector<QPointF> &points, int precision)
{
    // No points give an empty string, which leaves the callers with an empty coordinate array.
    QString out;
    for (int i = 0; i < points.size(); ++i) {
        const QPointF &p = points.at(i);
        if (i > 0)
            out += QLatin1Char(',');
        out += QStringLiteral("[%1,%2]").arg(p.x(), 0, 'f', precision).arg(p.y(), 0, 'f', precision);
    }
    return out;
}

using KavKernel::kmlName;

// The failure value of pointFromString(); pointIsValid() recognises it.
QPointF nanPoint()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return QPointF(nan, nan);
}

// Shared body of the point-list readers. Returns false (after the warning)
// when the text is malformed.
bool readPointList(const QString &text, const QRegularExpression &separator, GeoUtil *util,
                   const char *who, QVector<QPointF> *out)
{
    // Empty parts are skipped, so repeated spaces do no harm. Empty text has no parts at all and
    // is accepted as a list without points, with no warning.
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QStringList items = part.split(separator, Qt::SkipEmptyParts);
        // Items after the second are ignored, so "1,2,0" as written with z reads back as (1,2),
        // while "12" alone is refused.
        if (items.size() < 2) {
            qWarning("%s::fromString(): %s has invalid format", who, qPrintable(text));
            return false;
        }
        bool okX = false, okY = false;
        double x = items.at(0).toDouble(&okX);
        double y = items.at(1).toDouble(&okY);
        // "nan", "inf" and numbers beyond any map are no coordinates, nor
        // is what the projection cannot place.
        okX = okX && KavKernel::isDocumentNumber(x);
        okY = okY && KavKernel::isDocumentNumber(y);
        // A null util means the text is already in plane coordinates. The conversion waits until
        // both numbers have passed, and its result is tested again because geoToXY() returns
        // nothing that would tell of a failure.
        if (okX && okY && util) {
            util->geoToXY(&x, &y);
            okX = KavKernel::isDocumentNumber(x);
            okY = KavKernel::isDocumentNumber(y);
        }
        if (!okX || !okY) {
            qWarning("%s::fromString(): %s has invalid coordinat format", who, qPrintable(text));
            return false;
        }
        // Points are stored as they are accepted, so after a later bad point *out still holds the
        // earlier ones. Callers must drop it when false is returned.
        out->append(QPointF(x, y));
    }
    return true;
}

} // namespace

// --- free functions ------------------------------------------------------

bool pointIsValid(const QPointF &p)
{
    // Tests for NaN alone; an infinite coordinate passes.
    return !qIsNaN(p.x()) && !qIsNaN(p.y());
}

QString pointToWkt(const QPointF &p, int precision)
{
    // An invalid point yields an empty string instead of text with "nan" in it.
    if (!pointIsValid(p))
        return QString();
    return QStringLiteral("POINT(%1 %2)").arg(p.x(), 0, 'f', precision).arg(p.y(), 0, 'f', precision);
}

QString pointToGeoJson(const QPointF &p)
{
    return QStringLiteral("{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":"
                          "[%1,%2]},\"properties\":{}}")
        .arg(p.x(), 0, 'f', 8)
        .arg(p.y(), 0, 'f', 8);
}

QString pointToKml2(int precision, const QPointF &p, const QString &name)
{
    // The name is joined with +, and arg() works on the coordinate pattern alone. A name
    // containing "%1" is therefore not taken for a placeholder.
    return QLatin1String("<Placemark>") + kmlName(name) + QLatin1String("<Point><coordinates>")
           + QStringLiteral("%1,%2,0").arg(p.x(), 0, 'f', precision).arg(p.y(), 0, 'f', precision)
           + QLatin1String("</coordinates></Point></Placemark>");
}

// Writes two corners, not corner and size: QRectF(1, 2, 3, 4) has right 4 and bottom 6 and begins
// "1.00000000,2.00000000 4.00000000,6.00000000".
QString rectToString(const QRectF &r)
{
    return QStringLiteral("%1,%2 %3,%4")
        .arg(r.left(), 0, 'f', 8)
        .arg(r.top(), 0, 'f', 8)
        .arg(r.right(), 0, 'f', 8)
        .arg(r.bottom(), 0, 'f', 8);
}

// Reads what rectToString() writes and returns a null rectangle for anything else. Empty parts are
// kept here, so two spaces between the corners make three parts and the text is refused.
QRectF rectFromString(const QString &text)
{
    const QStringList corners = text.split(QLatin1Char(' '));
    if (corners.size() != 2)
        return QRectF();
    double v[4];
    for (int c = 0; c < 2; ++c) {
        const QStringList items = corners.at(c).split(QLatin1Char(','));
        if (items.size() != 2)
            return QRectF();
        for (int i = 0; i < 2; ++i) {
            bool ok = false;
            // Corner 0 fills v[0] and v[1], corner 1 fills v[2] and v[3], which gives left, top,
            // right, bottom.
            v[c * 2 + i] = items.at(i).toDouble(&ok);
            if (!ok || !KavKernel::isDocumentNumber(v[c * 2 + i]))
                return QRectF();
        }
    }
    // Each setter moves one edge and leaves the opposite one alone, so the four values stand as
    // given: "1,2 4,6" gives width 3 and height 4. Nothing is swapped, so a right edge smaller
    // than the left gives a negative width.
    QRectF r;
    r.setLeft(v[0]);
    r.setTop(v[1]);
    r.setRight(v[2]);
    r.setBottom(v[3]);
    return r;
}

// Needs exactly two items, so text with a height such as "1,2,0" gives the NaN point, unlike in
// the list readers.
QPointF pointFromString(const QString &text)
{
    const QStringList items = text.split(QLatin1Char(','));
    if (items.size() != 2)
        return nanPoint();
    bool okX = false, okY = false;
    const double x = items.at(0).toDouble(&okX);
    const double y = items.at(1).toDouble(&okY);
    if (!okX || !okY)
        return nanPoint();
    return QPointF(x, y);
}

// --- GeoPolyline ---------------------------------------------------------

QString GeoPolyline::toString(bool z) const
{
    return toString2(2, z);
}

QString GeoPolyline::toString2(int precision, bool z) const
{
    return pointList(points(), precision, z);
}

GeoPolyline GeoPolyline::fromString(const QString &text)
{
    return fromGeoString(text, nullptr);
}

// With a util each pair is converted to plane coordinates while it is read; fromString() passes
// null and keeps the numbers as written. One malformed pair empties the whole result.
GeoPolyline GeoPolyline::fromGeoString(const QString &text, GeoUtil *util)
{
    // Accepts ";" as well as ","; GeoShape reads "," alone. The expression is static so that it is
    // compiled once, not per call.
    static const QRegularExpression separator(QStringLiteral("[,;]"));
    QVector<QPointF> pts;
    if (!readPointList(text, separator, util, "GeoPolyline", &pts))
        return GeoPolyline();
    GeoPolyline result;
    for (const QPointF &p : qAsConst(pts))
        result.append(p);
    return result;
}

QString GeoPolyline::toWKT() const
{
    return toWKT2(2);
}

QString GeoPolyline::toWKT2(int precision) const
{
    // An empty line gives an empty string, not "LINESTRING()".
    if (isEmpty())
        return QString();
    return QLatin1String("LINESTRING(") + wktPointList(points(), precision) + QLatin1Char(')');
}

// Case does not matter in the keyword, but the text must begin with it; a leading space gives an
// empty line without a warning.
GeoPolyline GeoPolyline::fromWKT(const QString &text)
{
    if (!text.startsWith(QLatin1String("LINESTRING"), Qt::CaseInsensitive))
        return GeoPolyline();
    // Removed from each part, so "LINESTRING(1 2" and "3 4)" become "1 2" and "3 4".
    static const QRegularExpression decoration(QStringLiteral("(LINESTRING)|[\\(\\)]"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    GeoPolyline result;
    // Points past the limit are not parsed, so an error among them goes unnoticed; the warning
    // after the loop reports the cut.
    const int n = qMin(parts.size(), kWktLineMaxPoints);
    for (int i = 0; i < n; ++i) {
        QString part = parts.at(i);
        part.remove(decoration);
        const QStringList items = part.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A third number is ignored, but one bad point discards the points read before it as well.
        if (items.size() < 2) {
            qWarning("GeoPolyline::fromWKT(): %s has invalid format", qPrintable(text));
            return GeoPolyline();
        }
        bool okX = false, okY = false;
        const double x = items.at(0).toDouble(&okX);
        const double y = items.at(1).toDouble(&okY);
        if (!okX || !okY) {
            qWarning("GeoPolyline::fromWKT(): %s has invalid coordinat format", qPrintable(text));
            return GeoPolyline();
        }
        result.append(QPointF(x, y));
    }
    if (parts.size() > kWktLineMaxPoints)
        qWarning("GeoPolyline::fromWKT(): only the first %d of %d points are read",
                 kWktLineMaxPoints, int(parts.size()));
    return result;
}

QString GeoPolyline::toGeoJson() const
{
    return QLatin1String("{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[")
           + jsonPointList(points(), 2) + QLatin1String("]},\"properties\":{}}");
}

QString GeoPolyline::toKmlPlacemark(const QString &name, double arrowSize) const
{
    return toKmlPlacemark2(2, name, arrowSize);
}

QString GeoPolyline::toKmlPlacemark2(int precision, const QString &name, double arrowSize) const
{
    // The height is written for each point here, whatever the caller uses elsewhere.
    QString coords = toString2(precision, true);
    const int n = count();
    // Size 0 means no arrow, and the direction comes from the last segment, so two points are
    // needed.
    if (arrowSize != 0 && n >= 2) {
        // Closed triangle in the frame of the last segment: tip at the last
        // point, base arrowSize behind it and 0.3 * arrowSize to each side.
        const QLineF last(at(n - 2), at(n - 1));
        // QLineF::angle() counts anticlockwise with y pointing down: a segment from (0,0) to (0,5)
        // has angle 270. Negated, that is the same turn as 90, which lays the local x axis along
        // the segment.
        const Matrix m = Matrix().translate(at(n - 1)).rotate(-last.angle());
        const double a = arrowSize;
        // The line (0,0) to (10,0) with arrowSize 2 gives (8,-0.6), (10,0), (8,0.6) and again
        // (8,-0.6) to close the triangle.
        const QVector<QPointF> arrow{m.map(QPointF(-a, -0.3 * a)), m.map(QPointF(0, 0)),
                                     m.map(QPointF(-a, 0.3 * a)), m.map(QPointF(-a, -0.3 * a))};
        // The arrow continues the same coordinate list, so it is drawn as part of the one
        // LineString, which then has n + 4 points.
        coords += QLatin1Char(' ');
        coords += pointList(arrow, precision, true);
    }
    return QLatin1String("<Placemark>") + kmlName(name) + QLatin1String("<LineString><coordinates>")
           + coords + QLatin1String("</coordinates></LineString></Placemark>");
}

// --- GeoShape ------------------------------------------------------------

QString GeoShape::toString(bool z) const
{
    return toString(2, z);
}

QString GeoShape::toString(int precision, bool z) const
{
    return pointList(*this, precision, z);
}

GeoShape GeoShape::fromString(const QString &text)
{
    return fromGeoString(text, nullptr);
}

GeoShape GeoShape::fromGeoString(const QString &text, GeoUtil *util)
{
    static const QRegularExpression separator(QStringLiteral(","));
    GeoShape result;
    // A GeoShape is itself a QVector of points, so the reader fills it directly. On failure it may
    // hold some points already, hence the new empty shape.
    if (!readPointList(text, separator, util, "GeoShape", &result))
        return GeoShape();
    return result;
}

QString GeoShape::toWKT() const
{
    return toWKT2(2);
}

// The points are written as stored and the ring is not closed here; call close() first where the
// repeated first point is wanted.
QString GeoShape::toWKT2(int precision) const
{
    if (isEmpty())
        return QString();
    return QLatin1String("POLYGON((") + wktPointList(*this, precision) + QLatin1String("))");
}

// Stricter than the polyline reader: the head must match exactly, so "polygon((" or "POLYGON (("
// gives an empty shape without a warning.
GeoShape GeoShape::fromWKT(const QString &text)
{
    const QString head = QStringLiteral("POLYGON((");
    if (!text.startsWith(head))
        return GeoShape();
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    GeoShape result;
    for (QString part : parts) {
        part.remove(head);
        // Removes the double bracket at the end of the text. A single one stays: in a polygon with
        // a second ring the first ring ends in something like "0 0)", the number fails to convert,
        // and the whole text is refused with a warning.
        part.remove(QStringLiteral("))"));
        const QStringList items = part.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (items.size() < 2) {
            qWarning("GeoShape::fromWKT(): %s has invalid format", qPrintable(text));
            return GeoShape();
        }
        bool okX = false, okY = false;
        const double x = items.at(0).toDouble(&okX);
        const double y = items.at(1).toDouble(&okY);
        if (!okX || !okY) {
            qWarning("GeoShape::fromWKT(): %s has invalid coordinat format", qPrintable(text));
            return GeoShape();
        }
        result.append(x, y);
    }
    return result;
}

QString GeoShape::toGeoJson() const
{
    return toGeoJson2(2);
}

QString GeoShape::toGeoJson2(int precision) const
{
    // The outer pair of brackets is the list of rings, which holds this one ring.
    return QLatin1String("{\"type\":\"Feature\",\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[")
           + jsonPointList(*this, precision) + QLatin1String("]]},\"properties\":{}}");
}

QString GeoShape::toKmlPlacemark(const QString &name) const
{
    return toKmlPlacemark2(2, name);
}

QString GeoShape::toKmlPlacemark2(int precision, const QString &name) const
{
    return QLatin1String("<Placemark>") + kmlName(name)
           + QLatin1String("<Polygon><outerBoundaryIs><LinearRing><coordinates>")
           + toString(precision, true)
           + QLatin1String("</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>");
}

} // namespace Kavrela
