// Free functions on plain points and lines in the model plane.
#include "flatgeometry.h"

#include "polyalgo_p.h"

#include <algorithm>
#include <cmath>

namespace Kavrela {

namespace {
constexpr double kDegToRad = 0.017453292519943295;
// Twice the WGS84 equatorial radius in metres.
constexpr double kEarthDiameter = 12756274;
} // namespace

double flatDistance(QPointF a, QPointF b)
{
    return PolyAlgo::distance(a, b);
}

double geoDistance(QPointF a, QPointF b)
{
    const double latA = a.y() * kDegToRad;
    const double latB = b.y() * kDegToRad;
    const double sinLat = std::sin((latA - latB) / 2);
    const double sinLon = std::sin((a.x() - b.x()) * kDegToRad / 2);
    const double h = sinLat * sinLat + std::cos(latB) * std::cos(latA) * sinLon * sinLon;
    // Rounding may push h just above 1 for antipodal points.
    return std::asin(std::min(1.0, std::sqrt(h))) * kEarthDiameter;
}

QLineF flatParallel(const QLineF &line, double d, bool forward)
{
    if (std::fabs(d) <= 1e-12)
        return forward ? line : QLineF(line.p2(), line.p1());
    QLineF normal = line.normalVector();
    normal.setLength(d);
    if (!forward)
        normal.setAngle(normal.angle() + 180);
    return line.translated(normal.p2() - normal.p1());
}

int intersectLines(const QLineF &l1, const QLineF &l2, QPointF *x)
{
    const QPointF a = l1.p2() - l1.p1();
    const QPointF b = l2.p1() - l2.p2();
    const QPointF c = l1.p1() - l2.p1();

    // The determinant and its reciprocal are taken in single precision.
    const float det = float(a.y() * b.x() - a.x() * b.y());
    if (std::fabs(det) <= 1e-5f || std::isinf(det))
        return 0;
    const double r = double(1.0f / det);
    const double na = (b.y() * c.x() - b.x() * c.y()) * r;
    if (x)
        *x = l1.p1() + a * na;
    const double nb = (a.x() * c.y() - a.y() * c.x()) * r;

    int flags = 0;
    if (na <= 0)
        flags |= ilBeforeOrAtStart1;
    if (na <= 1)
        flags |= ilNotBeyondEnd1;
    if (na > 0)
        flags |= ilAfterStart1;
    if (na > 1)
        flags |= ilBeyondEnd1;
    if (nb <= 0)
        flags |= ilBeforeOrAtStart2;
    if (nb <= 1)
        flags |= ilNotBeyondEnd2;
    if (nb > 0)
        flags |= ilAfterStart2;
    if (nb > 1)
        flags |= ilBeyondEnd2;
    return flags;
}

GeoPolyline flatAestheticJoinLines(QLineF l1, QLineF l2, bool shortForm, double *radius)
{
    return GeoPolyline(PolyAlgo::aestheticJoinLines(l1, l2, shortForm, radius));
}

GeoPolyline flatCreateBezier(const QPointF &p0, const QPointF &p1, const QPointF &p2,
                             const QPointF &p3, const QPointF &p4)
{
    return GeoPolyline(PolyAlgo::bezier(p0, p1, p2, p3, p4));
}

} // namespace Kavrela
