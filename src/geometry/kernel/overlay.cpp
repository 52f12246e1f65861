// Boolean operations, hull and centroid with Boost.Geometry.
#include "overlay.h"

#include "boostgeometry.h"
#include "ringalgo.h"

#include <QList>

#include <cmath>

// GCC 12 takes Boost.Geometry's rescaling factor, which Boost sets on every
// path it reads, for maybe uninitialised once the overlay is inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace KavKernel {

namespace {

// A single NaN or infinite coordinate rejects the whole ring, while an empty ring passes.
bool hasFiniteCoordinates(const QVector<QPointF> &ring)
{
    for (const QPointF &p : ring) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return false;
    }
    return true;
}

} // namespace

QVector<QPointF> firstOverlayRing(const QVector<QPointF> &a, const QVector<QPointF> &b,
                                  Overlay op)
{
    if (!hasFiniteCoordinates(a) || !hasFiniteCoordinates(b))
        BOOST_THROW_EXCEPTION(boost::geometry::overlay_invalid_input_exception());
    // The rings are copied because the correction below changes them in place; the caller's
    // vectors keep their own winding and closure.
    Ring ringA(a);
    Ring ringB(b);
    ringCorrectClockwiseClosed(ringA);
    ringCorrectClockwiseClosed(ringB);
    QList<Ring> rings;
    switch (op) {
    case Overlay::Union:
        boost::geometry::union_(ringA, ringB, rings);
        break;
    case Overlay::Intersection:
        boost::geometry::intersection(ringA, ringB, rings);
        break;
    case Overlay::Difference:
        // Here the order of the arguments counts: the result is what is left of a outside b.
        boost::geometry::difference(ringA, ringB, rings);
        break;
    }
    if (rings.isEmpty())
        return QVector<QPointF>();
    // When a difference cuts a into several pieces, the pieces after the first are dropped.
    return rings.constFirst();
}

QVector<QPointF> convexHull(const QVector<QPointF> &points)
{
    boost::geometry::model::polygon<QPointF> polygon;
    // The points need no order or closing, since the hull depends on their positions alone.
    polygon.outer().assign(points.constBegin(), points.constEnd());
    Ring hull;
    boost::geometry::convex_hull(polygon, hull);
    return hull;
}

QPointF ringCentroid(const QVector<QPointF> &ring)
{
    boost::geometry::model::polygon<QPointF> outline;
    outline.outer().assign(ring.constBegin(), ring.constEnd());
    // Points on one line enclose no area to weigh. The area is signed, so a ring of the opposite
    // winding gives a negative value and still goes on to the centroid.
    if (boost::geometry::area(outline) == 0)
        return ring.constFirst();
    QPointF centroid;
    boost::geometry::centroid(outline, centroid);
    return centroid;
}

} // namespace KavKernel
