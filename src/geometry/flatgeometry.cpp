// Free functions on plain points and lines in the model plane.
#include "flatgeometry.h"

#include "kernel/polyalgo.h"

namespace Kavrela {

namespace PolyAlgo = KavKernel::PolyAlgo;

double flatDistance(QPointF a, QPointF b)
{
    return PolyAlgo::distance(a, b);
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
