// Legacy polygon value.
#include "geoshape.h"

#include "geofunctions.h"
#include "geotext_p.h"
#include "matrix.h"

#include "geometry/kernel/kmlname.h"
#include "geometry/kernel/overlay.h"
#include "geometry/kernel/ringalgo.h"

#include <QRegularExpression>
#include <QStringList>

using KavKernel::Overlay;

GeoShape GeoShape::flatted() const
{
    // The flag is not tested, unlike in GeoPolyline::flatted: metres of a flat shape would be
    // converted as if they were degrees, so callers look at isFlat first.
    return geoToXY(*this);
}

GeoShape GeoShape::geo() const
{
    return xyToGeo(*this);
}

void GeoShape::makeGeo(bool force)
{
    // force is for plane coordinates held under a false flag; on real degrees it would convert
    // them wrongly.
    if (!force && !m_flat)
        return;
    for (int i = m_points.size() - 1; i >= 0; --i)
        xyToGeo(&m_points[i]);
    m_flat = false;
}

namespace {

// The overlay on flat copies; empty when it gives no ring, else the first
// ring in the form of a.
GeoShape overlay(const GeoShape &a, const GeoShape &b, Overlay op)
{
    // The test is needed because geoToXY does not look at the flag; it also lets a and b come in
    // different forms.
    const GeoShape flatA = a.isFlat() ? a : geoToXY(a);
    const GeoShape flatB = b.isFlat() ? b : geoToXY(b);
    const QVector<QPointF> ring = KavKernel::firstOverlayRing(flatA.points(), flatB.points(), op);
    if (ring.isEmpty())
        return GeoShape();
    const GeoShape result(ring, true);
    return a.isFlat() ? result : xyToGeo(result);
}

} // namespace

GeoShape &GeoShape::operator-=(const GeoShape &other)
{
    // An empty difference leaves the shape as it was, so subtracting something that covers it
    // whole does not empty it; operator|= takes over even an empty result.
    const GeoShape rest = overlay(*this, other, Overlay::Difference);
    if (!rest.isEmpty())
        *this = rest;
    return *this;
}

GeoShape &GeoShape::operator|=(const GeoShape &other)
{
    *this = united(other);
    return *this;
}

GeoShape GeoShape::intersected(const GeoShape &other) const
{
    return overlay(*this, other, Overlay::Intersection);
}

GeoShape GeoShape::united(const GeoShape &other) const
{
    return overlay(*this, other, Overlay::Union);
}

void GeoShape::addEllipse(const QPointF &centre, double rx, double ry)
{
    if (m_flat) {
        KavKernel::ringAppendEllipse(m_points, centre, rx, ry);
        return;
    }
    // The radii are plane units and m_points holds degrees here, so the ellipse is built apart and
    // converted point by point.
    QVector<QPointF> ellipse;
    KavKernel::ringAppendEllipse(ellipse, geoToXY(centre), rx, ry);
    for (const QPointF &p : qAsConst(ellipse))
        m_points.append(xyToGeo(p));
}

QPointF GeoShape::pointOn(const QPointF &p, int *index) const
{
    if (m_flat)
        return KavKernel::ringPointOn(m_points.constData(), m_points.size(), p, index);
    // The conversion keeps the number and order of points, so index fits the stored ring as well.
    const GeoShape plane = flatted();
    return xyToGeo(KavKernel::ringPointOn(plane.points().constData(), plane.count(), geoToXY(p),
                                          index));
}

QRectF GeoShape::unitRect(const QPointF &p)
{
    const QPointF c = geoToXY(p);
    // For a plane centre of (100, 200) the corners are (99.5, 199.5) and (100.5, 200.5); only
    // these two are converted, not all four.
    QRectF r(c.x() - 0.5, c.y() - 0.5, 1, 1);
    xyToGeo(&r);
    return r;
}

void GeoShape::close()
{
    if (m_points.size() < 2)
        return;
    // QPointF compares with a tolerance, so ends that differ by mere rounding already count as
    // closed, and closing twice adds nothing.
    if (m_points.constLast() != m_points.constFirst())
        m_points.append(m_points.constFirst());
}

// Nothing is converted: p must be in the same form as the ring.
bool GeoShape::containsPoint(const QPointF &p) const
{
    return KavKernel::ringContainsPoint(m_points.constData(), m_points.size(), p);
}

// v is in the units of the stored coordinates, so degrees for a geographic shape.
void GeoShape::translate(const QPointF &v)
{
    for (QPointF &p : m_points)
        p += v;
}

QString GeoShape::toWKT() const
{
    return QLatin1String("POLYGON((") + wktPointList(m_points) + QLatin1String("))");
}

QString GeoShape::toKmlPlacemark(const QString &name) const
{
    // The ring is written as stored; one whose ends differ needs close() first to come out closed.
    return QLatin1String("<Placemark>") + KavKernel::kmlName(name)
           + QLatin1String("<Polygon><outerBoundaryIs><LinearRing><coordinates>") + toString(true)
           + QLatin1String("</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>");
}

GeoShape GeoShape::fromString(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool ok = true;
    // Only the comma separates coordinates here: "30.5;50.4", which GeoPolyline reads, is a single
    // field and gives an empty shape.
    const QVector<QPointF> points = parsePoints(
        parts, text, "GeoShape::fromString()",
        [](const QString &part) { return part.split(QLatin1Char(','), Qt::SkipEmptyParts); }, &ok);
    return GeoShape(points, false);
}

GeoShape GeoShape::fromWKT(const QString &text)
{
    const QString prefix = QStringLiteral("POLYGON((");
    // The match is exact: "polygon((" or "POLYGON ((" gives an empty shape without a warning.
    if (!text.startsWith(prefix))
        return GeoShape();
    bool ok = true;
    const QVector<QPointF> points = parsePoints(
        text.split(QLatin1Char(',')), text, "GeoShape::fromWKT()",
        [&prefix](QString part) {
            // In "POLYGON((30 50,31 50,30 51,30 50))" the first part loses its prefix and the last
            // its "))". With a second ring, a part such as "30 50)" keeps its parenthesis, fails
            // as a number and empties the whole result.
            part.remove(prefix);
            part.remove(QStringLiteral("))"));
            return part.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        },
        &ok);
    return GeoShape(points, false);
}

// The legacy generation's polygon keeps its flat flag under a matrix.
GeoShape Matrix::map(const GeoShape &shape) const
{
    QVector<QPointF> points;
    points.reserve(shape.count());
    for (const QPointF &p : shape)
        points.append(map(p));
    return GeoShape(points, shape.isFlat());
}
