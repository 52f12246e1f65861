// GeoPolyline metric queries, join and construction algorithms. The work is
// done by the point-sequence algorithms of polyalgo.cpp; the methods here keep
// the cached bound in step.
#include "geopolyline.h"
#include "geopolyline_p.h"
#include "geoshape.h"
#include "kernel/polyalgo.h"

#include <limits>

namespace Kavrela {

namespace PolyAlgo = KavKernel::PolyAlgo;

// Grows this line in place. An empty other changes nothing, an empty line takes over other whole,
// a single point goes in through append(), and longer lines are handed to the kernel, which works
// straight on d->points.
GeoPolyline &GeoPolyline::join(const GeoPolyline &other)
{
    if (other.isEmpty())
        return *this;
    if (isEmpty()) {
        *this = other;
        return *this;
    }
    if (other.count() == 1) {
        append(other.constFirst());
        return *this;
    }
    PolyAlgo::join(d->points, other.points());
    // The kernel changed d->points directly, so the bound cached for the old points no longer fits
    // and has to be flagged here.
    d->stale = true;
    return *this;
}

QLineF GeoPolyline::lineAtDistance(double dist, bool forward, QPointF *point) const
{
    return PolyAlgo::lineAtDistance(d->points, dist, forward, point);
}

QLineF GeoPolyline::lineAtPoint(const QPointF &p, double tolerance) const
{
    // A line of fewer than two points has no segment to find, so a null QLineF comes back before
    // the bound is asked for.
    if (d->points.size() < 2)
        return QLineF();
    return PolyAlgo::lineAtPoint(d->points, boundingRect(), p, tolerance);
}

QPointF GeoPolyline::pointOn(const QPointF &p, double *distance, bool forward, double *offset,
                             bool *onSegment) const
{
    return PolyAlgo::pointOn(d->points, p, distance, forward, offset, onSegment);
}

QPointF GeoPolyline::pointOn1(const QPointF &p, int *index) const
{
    return PolyAlgo::pointOn1(d->points, p, index);
}

// Same search as pointToDistance2(), with bounded fixed to true.
QList<double> GeoPolyline::pointToDistance(const QPointF &p, double maxOffset) const
{
    return PolyAlgo::pointToDistance(d->points, p, maxOffset, true);
}

QList<double> GeoPolyline::pointToDistance2(const QPointF &p, double maxOffset,
                                            bool bounded) const
{
    return PolyAlgo::pointToDistance(d->points, p, maxOffset, bounded);
}

// Builds a new line from the points the kernel returns; this line and its cached bound stay as
// they are, unlike with trim().
GeoPolyline GeoPolyline::part(double d1, double d2, bool forward) const
{
    return GeoPolyline(PolyAlgo::part(d->points, d1, d2, forward));
}

GeoPolyline GeoPolyline::part(const QPointF &p1, const QPointF &p2, bool forward) const
{
    return GeoPolyline(PolyAlgo::part(d->points, p1, p2, forward));
}

void GeoPolyline::trim(double d1, double d2)
{
    // The kernel cuts d->points in place. The bound is marked stale when it returns true; on false
    // the cached bound is kept.
    if (PolyAlgo::trim(d->points, d1, d2))
        d->stale = true;
}

QLineF GeoPolyline::bisectAtNode(int i)
{
    return PolyAlgo::bisectAtNode(d->points, i);
}

GeoPolyline GeoPolyline::parallel(double dist, bool forward) const
{
    return GeoPolyline(PolyAlgo::parallel(d->points, dist, forward));
}

// The result is a polygon ring, not a line, hence the other return type.
GeoShape GeoPolyline::stroke(double w) const
{
    return GeoShape(PolyAlgo::stroke(d->points, w));
}

// Differs from join() in the kernel routine used and in the one-point case.
GeoPolyline &GeoPolyline::aestheticJoin(const GeoPolyline &other)
{
    if (other.isEmpty())
        return *this;
    if (isEmpty()) {
        *this = other;
        return *this;
    }
    // The shortcut needs at least two points here. One point meeting one point (count() 1,
    // other.count() 1) goes on to the kernel, whereas join() would append it.
    if (count() >= 2 && other.count() == 1) {
        append(other.constFirst());
        return *this;
    }
    PolyAlgo::aestheticJoin(d->points, other.points());
    d->stale = true;
    return *this;
}

// The arc is computed in a list of its own, which starts empty, so the kernel does not see the
// current end of the line. The points then go in one by one through append(), and this method does
// not set the stale flag itself.
void GeoPolyline::arcTo(double cx, double cy, double rx, double ry, double startAngle,
                        double sweep)
{
    QVector<QPointF> arc;
    PolyAlgo::arcTo(arc, cx, cy, rx, ry, startAngle, sweep);
    for (const QPointF &p : arc)
        append(p);
}

void GeoPolyline::cubicTo(const QPointF &c1, const QPointF &c2, const QPointF &end)
{
    // The curve starts at the last point of the line; without one there is nothing to start from,
    // and the call does nothing.
    if (isEmpty())
        return;
    // Seeds the list with the start point, which cubicTo() has no parameter for.
    QVector<QPointF> curve{constLast()};
    PolyAlgo::cubicTo(curve, c1, c2, end);
    // Index 0 is the seed, already the last point of this line. Starting at 1 keeps it from being
    // stored twice: a curve list of 5 points adds 4.
    for (int i = 1; i < curve.size(); ++i)
        append(curve.at(i));
}

bool GeoPolyline::intersecs(const GeoPolyline &other, bool *side) const
{
    return PolyAlgo::firstIntersection(d->points, other.points(), side, nullptr);
}

// The kernel's yes or no is dropped here. Without an intersection the NaN pair set below is meant
// to come back, so test the result with pointIsValid(); NaN does not compare equal to itself.
QPointF GeoPolyline::intersection(const GeoPolyline &other, bool *side) const
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QPointF x(nan, nan);
    PolyAlgo::firstIntersection(d->points, other.points(), side, &x);
    return x;
}

QVector<QPointF> GeoPolyline::intersection(const GeoPolyline &other) const
{
    return PolyAlgo::intersections(d->points, other.points());
}

QVector<QPointF> GeoPolyline::intersection(const QLineF &line) const
{
    return PolyAlgo::intersections(d->points, line);
}

// Circle query without the distances: the null pointer tells the kernel that no list of them is
// wanted.
QVector<QPointF> GeoPolyline::intersection(const QPointF &centre, double r) const
{
    return intersection2(centre, r, nullptr);
}

QVector<QPointF> GeoPolyline::intersection2(const QPointF &centre, double r,
                                            QVector<double> *distances) const
{
    return PolyAlgo::circleIntersections(d->points, centre, r, distances);
}

GeoPolyline GeoPolyline::simplified(double tolerance) const
{
    return GeoPolyline(PolyAlgo::simplified(d->points, tolerance));
}

GeoPolyline GeoPolyline::trimmed(const GeoShape &shape) const
{
    return GeoPolyline(PolyAlgo::trimmed(d->points, shape));
}

} // namespace Kavrela
