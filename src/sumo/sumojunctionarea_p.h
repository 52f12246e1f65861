// How far the junction of a SUMO model reaches into its arms. Lanes of arms
// that meet at an acute angle run over one another before their stop lines;
// SUMO keeps vehicles apart there only where they share a lane, so vehicles
// on two such lanes drive into each other. The export moves the ends of such
// arms back until no lane of one arm overlaps a lane of another outside the
// junction, as netconvert does, and lets the internal lanes and the
// junction's outline take over what it took off. Plane geometry in metres.
// Private to the library.
#pragma once

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace Kavrela {
namespace SUMOJunctionArea {

using Path = QVector<QPointF>;

// Lanes whose areas overlap less deep than this lie side by side.
const double sideBySide = 0.05;
// The length a lane keeps at least when its ends are moved back.
const double shortestLane = 1.0;

// A lane at a junction: its centre line, running from the junction outward,
// half its width and the bounds of its area (made by strip()).
struct Strip
{
    Path path;
    double halfWidth = 0;
    QRectF bounds;
};

inline double pathLength(const Path &path)
{
    double total = 0;
    for (int k = 1; k < path.size(); ++k)
        total += QLineF(path.at(k - 1), path.at(k)).length();
    return total;
}

// The part of a convex polygon on the side of the line through origin that
// the normal points to.
inline Path clipped(const Path &polygon, const QPointF &origin, const QPointF &normal)
{
    Path out;
    const int n = polygon.size();
    for (int k = 0; k < n; ++k) {
        const QPointF &a = polygon.at(k);
        const QPointF &b = polygon.at((k + 1) % n);
        const double da = QPointF::dotProduct(a - origin, normal);
        const double db = QPointF::dotProduct(b - origin, normal);
        if (da >= 0)
            out.append(a);
        if ((da >= 0) != (db >= 0))
            out.append(a + (b - a) * (da / (da - db)));
    }
    return out;
}

inline double ringArea(const Path &ring)
{
    double twice = 0;
    for (int k = 0; k < ring.size(); ++k) {
        const QPointF &a = ring.at(k);
        const QPointF &b = ring.at((k + 1) % ring.size());
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(twice) * 0.5;
}

// The strip of a lane: its centre line from the junction outward and half
// its width.
inline Strip strip(const Path &path, double halfWidth)
{
    Strip lane;
    lane.path = path;
    lane.halfWidth = halfWidth;
    if (path.isEmpty())
        return lane;
    double x0 = path.constFirst().x();
    double x1 = x0;
    double y0 = path.constFirst().y();
    double y1 = y0;
    for (const QPointF &p : path) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    lane.bounds = QRectF(QPointF(x0 - halfWidth, y0 - halfWidth),
                         QPointF(x1 + halfWidth, y1 + halfWidth));
    return lane;
}

// How far along a, from its junction end, a cross-section of a still meets
// the area of b (both areas narrowed by sideBySide on each side, their ends
// square); negative when the areas do not overlap.
inline double reach(const Strip &a, const Strip &b)
{
    const double ha = a.halfWidth - sideBySide;
    const double hb = b.halfWidth - sideBySide;
    if (a.path.size() < 2 || b.path.size() < 2 || !(ha > 0) || !(hb > 0))
        return -1;
    const QRectF &boxA = a.bounds;
    const QRectF &boxB = b.bounds;
    if (boxA.right() < boxB.left() || boxB.right() < boxA.left() || boxA.bottom() < boxB.top()
        || boxB.bottom() < boxA.top())
        return -1;
    // Rounding noise of two rectangles that only touch.
    const double noArea = 1e-6;
    double best = -1;
    double start = 0;
    for (int i = 1; i < a.path.size(); ++i) {
        const QPointF p = a.path.at(i - 1);
        const QPointF d = a.path.at(i) - p;
        const double length = std::hypot(d.x(), d.y());
        if (!(length > 1e-9))
            continue;
        const QPointF u = d / length;
        const QPointF n(-u.y(), u.x());
        for (int j = 1; j < b.path.size(); ++j) {
            const QPointF q0 = b.path.at(j - 1);
            const QPointF q1 = b.path.at(j);
            const QPointF e = q1 - q0;
            const double el = std::hypot(e.x(), e.y());
            if (!(el > 1e-9))
                continue;
            const QPointF m = QPointF(-e.y(), e.x()) * (hb / el);
            Path piece{q0 + m, q1 + m, q1 - m, q0 - m};
            // The stretch of a's segment between its ends, ha to each side.
            piece = clipped(piece, p, u);
            piece = clipped(piece, p + d, -u);
            piece = clipped(piece, p + n * ha, -n);
            piece = clipped(piece, p - n * ha, n);
            if (piece.size() < 3 || ringArea(piece) < noArea)
                continue;
            for (const QPointF &v : qAsConst(piece))
                best = std::max(best, start + QPointF::dotProduct(v - p, u));
        }
        start += length;
    }
    return best;
}

// How far the junction end of a lane must move back so that the lane meets
// none of the others: the deepest reach into them, leaving out lanes it
// overlaps almost to its far end, which run beside it rather than across it
// and no cut would part.
inline double cutBack(const Strip &lane, const QVector<const Strip *> &others)
{
    const double length = pathLength(lane.path);
    double cut = 0;
    for (const Strip *other : others) {
        const double r = reach(lane, *other);
        if (r > cut && r <= length - shortestLane)
            cut = r;
    }
    return cut;
}

} // namespace SUMOJunctionArea
} // namespace Kavrela
