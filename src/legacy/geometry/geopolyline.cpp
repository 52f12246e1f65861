// Legacy polyline value: the kernel's plane algorithms applied in the plane,
// results given back in the polyline's own form.
#include "geopolyline.h"

#include "geofunctions.h"
#include "geoshape.h"
#include "geotext_p.h"

#include "geometry/kernel/kmlname.h"
#include "geometry/kernel/numbertext.h"
#include "geometry/kernel/polyalgo.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace PolyAlgo = KavKernel::PolyAlgo;

namespace {

// Lateral limit of lineAtPoint in metres.
constexpr double kLineAtPointLimit = 20;

// Picks the distance measure that fits the stored form, so that operator+= and join can measure
// gaps on the stored coordinates without converting them first.
PolyAlgo::DistanceFunction gapFunction(bool flat)
{
    return flat ? PolyAlgo::distance : PolyAlgo::geoDistance;
}

} // namespace

// --- flag and conversions ---------------------------------------------------

GeoPolyline GeoPolyline::flatted() const
{
    // geoToXY hands a polyline of fewer than 2 points back as it is, so a single geographic point
    // stays geographic here, whereas makeFlat converts it and sets the flag.
    return m_flat ? *this : geoToXY(*this);
}

GeoPolyline GeoPolyline::geo() const
{
    // The same limit holds the other way: a flat polyline of one point comes back still flat,
    // while makeGeo converts it.
    return m_flat ? xyToGeo(*this) : *this;
}

void GeoPolyline::makeGeo()
{
    // Without this test, degrees would be taken for metres and converted a second time.
    if (!m_flat)
        return;
    m_flat = false;
    // Writing through m_points[i] detaches the vector from the copy held by a kept conversion, so
    // planeKept no longer matches it afterwards.
    for (int i = m_points.size() - 1; i >= 0; --i)
        xyToGeo(&m_points[i]);
}

// Plane points of a point argument and back, by this polyline's flag.
#define KAV_TO_PLANE(p) (m_flat ? (p) : geoToXY(p))
#define KAV_FROM_PLANE(p) (m_flat ? (p) : xyToGeo(p))

// --- joins ------------------------------------------------------------------

GeoPolyline &GeoPolyline::operator+=(const GeoPolyline &other)
{
    // The points of other are taken as stored and its flag is not looked at, so both polylines
    // must be in the same form.
    PolyAlgo::appendLine(m_points, other.m_points, gapFunction(m_flat));
    return *this;
}

// An empty polyline becomes a copy of other, flag included; an other of one
// point or none is appended as it is. Returns whether that settled it.
bool GeoPolyline::joinTrivially(const GeoPolyline &other)
{
    // The empty case comes first, so an empty polyline takes over the flag of other even when
    // other has no points either.
    if (isEmpty())
        *this = other;
    else if (other.count() < 2)
        m_points += other.m_points;
    else
        return false;
    return true;
}

// Tries to join where the two lines cross, which is worked out in the plane; without a crossing,
// other is appended end to start in the stored form.
GeoPolyline &GeoPolyline::join(const GeoPolyline &other)
{
    if (joinTrivially(other))
        return *this;
    // makeFlat overwrites the flag, so the form to return to has to be remembered before it.
    const bool geographic = !m_flat;
    makeFlat();
    // joinTrivially has dealt with an other of fewer than 2 points, so flatted really gives plane
    // points here.
    const bool crossed = PolyAlgo::joinAtCrossing(m_points, other.flatted().points());
    // Has to come before both ways out: the caller expects its own form, and the gap test and +=
    // below work on the stored coordinates of other.
    if (geographic)
        makeGeo();
    if (crossed)
        return *this;
    // When the ends nearly meet, our last point gives way to the first point of other: a gap of
    // 0.4 drops it, a gap of 1.0 does not.
    if (gapFunction(m_flat)(other.constFirst(), constLast()) < 1.0)
        m_points.removeLast();
    return *this += other;
}

// Puts a connecting piece between our last segment and the first segment of other, then appends
// other itself.
GeoPolyline &GeoPolyline::aestheticJoin(const GeoPolyline &other)
{
    // A single point has no last segment to lead the connection out of, so other is simply
    // appended.
    if (count() == 1 && !other.isEmpty())
        return *this += other;
    if (joinTrivially(other))
        return *this;
    const bool geographic = !m_flat;
    // From here on both lines have at least 2 points, so lastLine and firstLine are real segments;
    // both must be in the plane for the connecting piece.
    makeFlat();
    *this += ::aestheticJoinLines(lastLine(), other.flatted().firstLine(), true, false);
    if (geographic)
        makeGeo();
    // other is added in its stored form, which is why the conversion back has to be done by now.
    return *this += other;
}

// --- construction -----------------------------------------------------------

GeoPolyline GeoPolyline::parallel(double d, bool forward) const
{
    if (count() < 2)
        return GeoPolyline();
    // An offset of practically zero needs no geometry, but forward = false still asks for the
    // reversed order of points.
    if (std::fabs(d) <= 1e-12)
        return forward ? *this : inverted();
    // With at least 2 points flatted gives a true plane copy, which is then offset in place and
    // leaves this polyline untouched.
    GeoPolyline offset = flatted();
    flatPolylineOffset(offset, d, forward);
    if (!m_flat)
        offset.makeGeo();
    return offset;
}

GeoShape GeoPolyline::stroke(double w) const
{
    if (count() < 2 || w == 0)
        return GeoShape(m_flat);
    // The outline runs along one side and back along the other: for w = 6 the offset 3 is taken
    // forward, then the offset -3 backward, and repeating the first point closes the ring.
    QVector<QPointF> ring = parallel(w / 2, true).points();
    ring += parallel(-w / 2, false).points();
    ring.append(ring.constFirst());
    return GeoShape(ring, m_flat);
}

GeoPolyline GeoPolyline::inverted() const
{
    GeoPolyline r = *this;
    r.invert();
    return r;
}

void GeoPolyline::invert()
{
    if (m_points.size() >= 2)
        std::reverse(m_points.begin(), m_points.end());
}

// Measured in the plane whatever the flag says; for a geographic polyline plane() keeps the
// conversion, so asking again is cheap until the points or the plane change.
double GeoPolyline::length() const
{
    if (count() < 2)
        return 0;
    // The points are converted first to last, as they always were.
    return PolyAlgo::length(plane());
}

// The centre is given in the polyline's form, the radii in plane units.
void GeoPolyline::arcTo(double cx, double cy, double rx, double ry, double startAngle,
                        double sweep)
{
    const QPointF centre = KAV_TO_PLANE(QPointF(cx, cy));
    // The arc is built apart because m_points may hold degrees. The kernel therefore does not see
    // the polyline's last point, and the arc begins where startAngle puts it.
    QVector<QPointF> arc;
    PolyAlgo::arcTo(arc, centre.x(), centre.y(), rx, ry, startAngle, sweep);
    for (const QPointF &p : qAsConst(arc))
        m_points.append(KAV_FROM_PLANE(p));
}

void GeoPolyline::cubicTo(const QPointF &c1, const QPointF &c2, const QPointF &end)
{
    // The curve starts at the last point, so without one there is nothing to draw from.
    if (isEmpty())
        return;
    QVector<QPointF> curve{KAV_TO_PLANE(constLast())};
    PolyAlgo::cubicTo(curve, KAV_TO_PLANE(c1), KAV_TO_PLANE(c2), KAV_TO_PLANE(end));
    // Index 0 is the starting point, which the polyline already holds; appending it too would
    // double it.
    for (int i = 1; i < curve.size(); ++i)
        m_points.append(KAV_FROM_PLANE(curve.at(i)));
}

// --- metric queries ---------------------------------------------------------

QLineF GeoPolyline::lineAtPoint(const QPointF &p) const
{
    if (count() < 2)
        return QLineF();
    // The points and the bounding rectangle must both be in the plane, since the limit is in
    // metres.
    const GeoPolyline plane = flatted();
    const QLineF line = PolyAlgo::lineAtPoint(plane.m_points, plane.boundingRect(),
                                              KAV_TO_PLANE(p), kLineAtPointLimit, true);
    return KAV_FROM_PLANE(line);
}

QLineF GeoPolyline::lineAtDistance(double d, bool forward, QPointF *point) const
{
    // On this way out *point is left as it was.
    if (isEmpty())
        return QLineF();
    QPointF at;
    const QLineF line = PolyAlgo::lineAtDistance(plane(), d, forward, &at);
    if (point)
        *point = KAV_FROM_PLANE(at);
    return KAV_FROM_PLANE(line);
}

QLineF GeoPolyline::bisectAtNode(int i) const
{
    const QLineF line = PolyAlgo::bisectAtNode(plane(), i);
    // A line without length is not converted: xyToGeo would turn the zeros of an empty QLineF into
    // degrees of some place on the map.
    return line.isNull() ? line : KAV_FROM_PLANE(line);
}

void GeoPolyline::trim(double d1, double d2)
{
    // d1 and d2 are plane distances, so a geographic polyline goes to the plane and back as a
    // whole, not only at its new ends.
    const bool geographic = !m_flat;
    makeFlat();
    PolyAlgo::trim(m_points, d1, d2);
    if (geographic)
        makeGeo();
}

QPointF GeoPolyline::pointOn(const QPointF &p, double *distance, bool forward, double *offset,
                             bool *onSegment) const
{
    // With no segment to search, p itself is the answer and distance, offset and onSegment are not
    // written; a caller that reads them must set them beforehand.
    if (count() < 2)
        return p;
    return KAV_FROM_PLANE(PolyAlgo::pointOn(plane(), KAV_TO_PLANE(p), distance,
                                            forward, offset, onSegment));
}

QPointF GeoPolyline::pointOn1(const QPointF &p, int *index) const
{
    if (count() < 2) {
        // Unlike pointOn, this one reports the missing segment, through index -1.
        if (index)
            *index = -1;
        return p;
    }
    return KAV_FROM_PLANE(PolyAlgo::pointOn1(plane(), KAV_TO_PLANE(p), index));
}

QList<double> GeoPolyline::pointToDistance(const QPointF &p, double maxOffset) const
{
    // maxOffset and the distances returned are in plane units, also for a geographic polyline.
    return PolyAlgo::pointToDistance(plane(), KAV_TO_PLANE(p), maxOffset, true);
}

GeoPolyline GeoPolyline::part(const QPointF &p1, const QPointF &p2, bool forward) const
{
    if (count() < 2)
        return GeoPolyline();
    // Both distances are measured from the end the part is taken from.
    const QVector<QPointF> flat = plane();
    double d1 = 0;
    double d2 = 0;
    // Each point is first turned into its distance along the line. The same forward must go to
    // both calls and to part, or the distances would count from different ends.
    PolyAlgo::pointOn(flat, KAV_TO_PLANE(p1), &d1, forward, nullptr, nullptr);
    PolyAlgo::pointOn(flat, KAV_TO_PLANE(p2), &d2, forward, nullptr, nullptr);
    const GeoPolyline piece(PolyAlgo::part(flat, d1, d2, forward), true);
    return m_flat ? piece : xyToGeo(piece);
}

GeoPolyline GeoPolyline::part(double d1, double d2, bool forward) const
{
    if (count() < 2)
        return GeoPolyline();
    const GeoPolyline piece(PolyAlgo::part(plane(), d1, d2, forward), true);
    return m_flat ? piece : xyToGeo(piece);
}

bool GeoPolyline::intersecs(const GeoPolyline &other, bool *side) const
{
    // A flat polyline takes the points of other as stored, so other must be flat too; a geographic
    // one accepts either form, since plane() converts only what is not flat.
    const QVector<QPointF> &b = m_flat ? other.m_points : other.plane();
    return PolyAlgo::firstIntersection(plane(), b, side, nullptr);
}

QVector<QPointF> GeoPolyline::intersection(const GeoPolyline &other) const
{
    // The same demand on the form of other as in intersecs.
    const QVector<QPointF> &b = m_flat ? other.m_points : other.plane();
    QVector<QPointF> points = PolyAlgo::intersections(plane(), b);
    for (QPointF &p : points)
        p = KAV_FROM_PLANE(p);
    return points;
}

QVector<QPointF> GeoPolyline::intersection(const QLineF &line) const
{
    QVector<QPointF> points = PolyAlgo::intersections(plane(), KAV_TO_PLANE(line));
    for (QPointF &p : points)
        p = KAV_FROM_PLANE(p);
    return points;
}

GeoPolyline GeoPolyline::trimmed(const GeoShape &shape) const
{
    // The shape must have the same form as the polyline: a flat one uses it as stored, and
    // GeoShape::flatted converts without looking at the shape's flag.
    const GeoShape ring = m_flat ? shape : shape.flatted();
    const GeoPolyline cut(PolyAlgo::trimmed(plane(), ring.points()), true);
    return m_flat ? cut : xyToGeo(cut);
}

QLineF GeoPolyline::firstLine() const
{
    // In the stored form, not the plane; aestheticJoin therefore flattens before it asks for
    // segments.
    return count() < 2 ? QLineF() : QLineF(m_points.at(0), m_points.at(1));
}

QLineF GeoPolyline::lastLine() const
{
    const int n = count();
    return n < 2 ? QLineF() : QLineF(m_points.at(n - 2), m_points.at(n - 1));
}

#undef KAV_TO_PLANE
#undef KAV_FROM_PLANE

// --- text forms -------------------------------------------------------------

QString wktPointList(const QVector<QPointF> &points)
{
    QStringList list;
    for (const QPointF &p : points)
        list.append(QStringLiteral("%1 %2").arg(p.x(), 0, 'f', 8).arg(p.y(), 0, 'f', 8));
    return list.join(QLatin1Char(','));
}

// *ok is written only on failure, so the caller must set it to true beforehand. One bad part
// discards the points already read.
QVector<QPointF> parsePoints(const QStringList &parts, const QString &text, const char *who,
                             const std::function<QStringList(const QString &)> &fields, bool *ok)
{
    QVector<QPointF> points;
    for (const QString &part : parts) {
        // Fields after the second are ignored: "30.5,50.4,0" split at commas gives (30.5, 50.4).
        const QStringList f = fields(part);
        if (f.size() < 2) {
            qWarning("%s: %s has invalid format", who, qPrintable(text));
            *ok = false;
            return QVector<QPointF>();
        }
        bool okX = false;
        bool okY = false;
        const double x = f.at(0).toDouble(&okX);
        const double y = f.at(1).toDouble(&okY);
        // "nan", "inf" and numbers beyond any map are no coordinates.
        if (!okX || !okY || !KavKernel::isDocumentNumber(x) || !KavKernel::isDocumentNumber(y)) {
            qWarning("%s: %s has invalid coordinat format", who, qPrintable(text));
            *ok = false;
            return QVector<QPointF>();
        }
        points.append(QPointF(x, y));
    }
    return points;
}

QString GeoPolyline::toWKT() const
{
    return QLatin1String("LINESTRING(") + wktPointList(m_points) + QLatin1Char(')');
}

QString GeoPolyline::toKmlPlacemark(const QString &name, double arrow) const
{
    QString text = QLatin1String("<Placemark>") + KavKernel::kmlName(name)
                   + QLatin1String("<LineString><coordinates>") + toString(true);
    if (arrow != 0 && count() >= 2) {
        // The arrow size is in plane units, so the head is built on the plane form of the last
        // segment and converted back.
        const QLineF last = m_flat ? lastLine() : geoToXY(lastLine());
        GeoPolyline head(arrowHead(last, arrow), true);
        if (!m_flat)
            head = xyToGeo(head);
        // The head goes into the same coordinate list, so the drawn line simply runs on through
        // it.
        text += QLatin1Char(' ') + head.toString(true);
    }
    return text + QLatin1String("</coordinates></LineString></Placemark>");
}

// Blanks separate points, a comma or semicolon the coordinates: "30.5,50.4 30.6;50.5" gives two
// points. Unreadable text gives an empty polyline and a logged warning.
GeoPolyline GeoPolyline::fromString(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    bool ok = true;
    return GeoPolyline(parsePoints(text.split(QLatin1Char(' '), Qt::SkipEmptyParts), text,
                                   "GeoPolyline::fromString()",
                                   [](const QString &part) {
                                       return part.split(separators, Qt::SkipEmptyParts);
                                   },
                                   &ok),
                       false);
}

GeoPolyline GeoPolyline::fromWKT(const QString &text)
{
    // Text of another kind gives an empty polyline without a warning.
    if (!text.startsWith(QLatin1String("LINESTRING"), Qt::CaseInsensitive))
        return GeoPolyline();
    static const QRegularExpression decoration(QStringLiteral("(LINESTRING)|[\\(\\)]"),
                                               QRegularExpression::CaseInsensitiveOption);
    bool ok = true;
    return GeoPolyline(parsePoints(text.split(QLatin1Char(',')), text, "GeoPolyline::fromWKT()",
                                   [](QString part) {
                                       // Splitting "LINESTRING(30.5 50.4,30.6 50.5)" at the comma
                                       // leaves "LINESTRING(30.5 50.4" and "30.6 50.5)"; removing
                                       // keyword and parentheses leaves just the numbers.
                                       part.remove(decoration);
                                       return part.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                                   },
                                   &ok),
                       false);
}
