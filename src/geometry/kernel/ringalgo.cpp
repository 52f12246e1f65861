// Ring algorithms shared by the polygon types.
#include "ringalgo.h"

#include "affine.h"

#include <QLineF>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>

namespace KavKernel {

// One edge of the winding count; horizontal edges (fuzzy comparison) are
// ignored as in Qt's scan conversion.
static void windingEdge(const QPointF &p1, const QPointF &p2, const QPointF &pt, int *winding)
{
    double x1 = p1.x(), y1 = p1.y();
    double x2 = p2.x(), y2 = p2.y();
    if (qFuzzyCompare(y1, y2))
        return;
    int dir = 1;
    if (y2 < y1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        dir = -1;
    }
    if (pt.y() >= y1 && pt.y() < y2) {
        const double x = x1 + ((x2 - x1) / (y2 - y1)) * (pt.y() - y1);
        if (x <= pt.x())
            *winding += dir;
    }
}

bool ringContainsPoint(const QPointF *points, int count, const QPointF &p)
{
    if (count <= 0)
        return false;
    int winding = 0;
    QPointF last = points[0];
    for (int i = 1; i < count; ++i) {
        windingEdge(last, points[i], p, &winding);
        last = points[i];
    }
    if (last != points[0])
        windingEdge(last, points[0], p, &winding);
    return winding != 0;
}

QPointF ringPointOn(const QPointF *points, int count, const QPointF &p, int *index)
{
    if (index)
        *index = -1;
    if (count <= 1)
        return p;
    QPointF result(0, 0);
    double best = std::numeric_limits<double>::infinity();
    for (int i = 1; i < count; ++i) {
        const QLineF edge(points[i - 1], points[i]);
        // Segment frame: x along the edge, y to its left.
        const Affine frame = Affine().translate(edge.p1()).rotate(-edge.angle());
        const QPointF local = frame.inverted().map(p);
        const double along = local.x();
        const double lateral = std::fabs(local.y());
        if (along >= 0 && along <= edge.length() && lateral < best) {
            best = lateral;
            result = frame.map(QPointF(along, 0));
            if (index)
                *index = i;
        }
    }
    return result;
}

void ringAppendEllipse(QVector<QPointF> &ring, const QPointF &centre, double rx, double ry)
{
    // The angle is accumulated by repeated addition; after 36 steps it stays
    // just below 2*pi, which gives a 37th point next to the first one.
    const double step = 0.17453292519943295; // 10 degrees
    const double full = 6.283185307179586;
    for (double a = 0; a < full; a += step)
        ring.append(QPointF(centre.x() + rx * std::cos(a), centre.y() + ry * std::sin(a)));
}

// Coordinate equality of Boost.Geometry's math::equals for doubles.
static bool coordinatesEqual(double a, double b)
{
    if (a == b)
        return true;
    if (!std::isfinite(a) || !std::isfinite(b))
        return false;
    const double scale = std::max({std::fabs(a), std::fabs(b), 1.0});
    return std::fabs(a - b) <= std::numeric_limits<double>::epsilon() * scale;
}

void ringCorrectClockwiseClosed(QVector<QPointF> &ring)
{
    if (ring.size() > 2) {
        const QPointF &first = ring.constFirst();
        const QPointF &last = ring.constLast();
        if (!coordinatesEqual(first.x(), last.x()) || !coordinatesEqual(first.y(), last.y()))
            ring.append(QPointF(first));
    }
    if (ring.size() < 4)
        return;
    // Signed area of the closed ring, positive for clockwise order with y up.
    double sum = 0;
    for (int i = 0; i + 1 < ring.size(); ++i) {
        const QPointF &a = ring.at(i);
        const QPointF &b = ring.at(i + 1);
        sum += (a.x() + b.x()) * (a.y() - b.y());
    }
    const double area = sum / 2;
    if (area < 0)
        std::reverse(ring.begin(), ring.end());
}

} // namespace KavKernel
