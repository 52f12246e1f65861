// Free line and distance functions of both model generations.
#include KAV_GENERATION_HEADER
#include "flatfunctions.h"

#include "geometry/kernel/polyalgo.h"

#include <cmath>

// Wraps the kernel's distance and intersection routines for either generation's namespace and
// computes shifted parallels of a line itself.
KAV_GENERATION_BEGIN

double geoDistance(QPointF a, QPointF b)
{
    return KavKernel::PolyAlgo::geoDistance(a, b);
}

// Shifts the line along its normal: (0,0)-(10,0) with d = 2 and forward set becomes
// (0,-2)-(10,-2).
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
    return KavKernel::PolyAlgo::intersectLines(l1, l2, x);
}

KAV_GENERATION_END
