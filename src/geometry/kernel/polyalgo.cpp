// Plane algorithms over point sequences.
#include "polyalgo.h"

#include "boostgeometry.h"
#include "ringalgo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace KavKernel {
namespace PolyAlgo {

namespace {

constexpr double kDegToRad = 0.017453292519943295;
// Twice the WGS84 equatorial radius in metres.
constexpr double kEarthDiameter = 12756274;
// Flags of intersectLines.
constexpr int kT1AtMostOne = 2;
// The flag values follow the order of tests[] in intersectLines: the test at index i sets bit 1 <<
// i, so "na > 1" at index 3 gives 8 and "nb > 0" at index 6 gives 64. Reordering that array means
// changing these constants too.
constexpr int kT1AboveOne = 8;
constexpr int kT2AtMostZero = 16;
constexpr int kT2AboveZero = 64;

// Segment k of the walk: forward (p(k), p(k+1)), backward (p(n-1-k), p(n-2-k)).
inline void walkSegment(const QVector<QPointF> &pts, int k, bool forward, QPointF *a, QPointF *b)
{
    // k must lie in 0..n-2. With four points, k = 0 gives (p0, p1) forward and (p3, p2) backward,
    // so a caller can add up lengths in walk order without caring about the direction.
    if (forward) {
        *a = pts.at(k);
        *b = pts.at(k + 1);
    } else {
        const int n = pts.size();
        *a = pts.at(n - 1 - k);
        *b = pts.at(n - 2 - k);
    }
}

// The point at distance dist from a toward b (QLineF::setLength semantics:
// a null segment yields b).
inline QPointF pointAlong(const QPointF &a, const QPointF &b, double dist)
{
    // dist is not limited to the segment: a value above its length gives a point beyond b, a
    // negative one a point behind a.
    QLineF l(a, b);
    l.setLength(dist);
    return l.p2();
}

// True when the two segments meet within their ends, end points included. Use x only after true:
// QLineF::intersects also writes it when just the extended lines cross.
inline bool bounded(const QLineF &s, const QLineF &t, QPointF *x)
{
    return s.intersects(t, x) == QLineF::BoundedIntersection;
}

// The box of points, for passing over segments that cannot meet before the
// exact test. Its margin keeps every meeting the exact test finds, rounding
// included.
struct SegmentBox
{
    static constexpr double margin = 1e-6;
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;

    SegmentBox(const QPointF &a, const QPointF &b)
        : left(qMin(a.x(), b.x())), right(qMax(a.x(), b.x())), top(qMin(a.y(), b.y())),
          bottom(qMax(a.y(), b.y()))
    {
    }
    // Of a point sequence with at least one point.
    explicit SegmentBox(const QVector<QPointF> &pts) : SegmentBox(pts.constFirst(), pts.constFirst())
    {
        for (const QPointF &p : pts) {
            left = qMin(left, p.x());
            right = qMax(right, p.x());
            top = qMin(top, p.y());
            bottom = qMax(bottom, p.y());
        }
    }
    // The segment from a to b lies wholly beyond one side of the box.
    bool apart(const QPointF &a, const QPointF &b) const
    {
        // False does not mean that the segment meets the box. One that passes a corner diagonally
        // is beyond no single side and goes on to the exact test, so this may skip work but not
        // decide a meeting.
        return (a.x() < left - margin && b.x() < left - margin)
               || (a.x() > right + margin && b.x() > right + margin)
               || (a.y() < top - margin && b.y() < top - margin)
               || (a.y() > bottom + margin && b.y() > bottom + margin);
    }
};

} // namespace

// The frame has its origin at a and its x axis along the segment, so b lies at (length, 0), x
// measures along the segment and y is the signed distance from its line. A null segment has angle
// 0 and length 0, which makes the frame a plain shift to a.
SegmentFrame::SegmentFrame(const QPointF &a, const QPointF &b)
{
    const QLineF line(a, b);
    m_length = line.length();
    m_toPlane = Affine().translate(a).rotate(-line.angle());
    m_toFrame = m_toPlane.inverted();
}

// Dropping y in the frame projects p onto the endless line through the segment, so the foot may
// lie outside its two ends.
QPointF SegmentFrame::foot(const QPointF &p) const
{
    return toPlane(QPointF(toFrame(p).x(), 0));
}

double distance(const QPointF &a, const QPointF &b)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    return std::sqrt(dx * dx + dy * dy);
}

// Haversine distance in metres, with x as longitude and y as latitude in degrees. Two points on
// the equator one degree apart give asin(sin 0.5°) = 0.0087266 rad, times the diameter about
// 111319 m.
double geoDistance(const QPointF &a, const QPointF &b)
{
    const double latA = a.y() * kDegToRad;
    const double latB = b.y() * kDegToRad;
    const double sinLat = std::sin((latA - latB) / 2);
    const double sinLon = std::sin((a.x() - b.x()) * kDegToRad / 2);
    const double h = sinLat * sinLat + std::cos(latB) * std::cos(latA) * sinLon * sinLon;
    // Rounding may push h just above 1 for antipodal points.
    return std::asin(std::min(1.0, std::sqrt(h))) * kEarthDiameter;
}

double length(const QVector<QPointF> &pts)
{
    double sum = 0;
    for (int i = 1; i < pts.size(); ++i)
        sum += distance(pts.at(i - 1), pts.at(i));
    return sum;
}

// ---------------------------------------------------------------------------
// Metric queries

QLineF lineAtDistance(const QVector<QPointF> &pts, double d, bool forward, QPointF *point)
{
    const int n = pts.size();
    if (n == 0)
        return QLineF(0, 0, 0, 0);
    if (n == 1) {
        if (point)
            *point = QPointF(0, 0);
        return QLineF(0, 0, 0, 0);
    }
    QPointF a, b;
    double sum = 0;
    double len = 0;
    // The walk stops at the first segment whose end lies beyond d; a d exactly at a vertex
    // therefore belongs to the segment after it. When d reaches or passes the total length, the
    // loop runs out and a, b, len and sum keep the values of the last segment.
    for (int k = 0; k < n - 1; ++k) {
        walkSegment(pts, k, forward, &a, &b);
        len = distance(a, b);
        sum += len;
        if (d < sum)
            break;
    }
    // sum - len is the distance at which the segment starts. With segments of 10 and 5 and d = 12,
    // this is the point 12 - (15 - 5) = 2 into the second. A d outside the polyline extends its
    // first or last segment.
    if (point)
        *point = pointAlong(a, b, d - (sum - len));
    return QLineF(a, b);
}

// The segment ending at the vertex nearest to p; the first segment when that
// is the first vertex.
static QLineF segmentAtNearestVertex(const QVector<QPointF> &pts, const QPointF &p)
{
    // Needs at least two points, which lineAtPoint has checked before it calls this. Of equally
    // near vertices the first one counts.
    int nearest = 0;
    double best = distance(p, pts.at(0));
    for (int i = 1; i < pts.size(); ++i) {
        const double gap = distance(p, pts.at(i));
        if (gap < best) {
            best = gap;
            nearest = i;
        }
    }
    if (nearest == 0)
        nearest = 1;
    return QLineF(pts.at(nearest - 1), pts.at(nearest));
}

QLineF lineAtPoint(const QVector<QPointF> &pts, const QRectF &bound, const QPointF &p,
                   double tolerance, bool vertexFallback)
{
    if (pts.size() < 2)
        return QLineF();
    // The exact search runs first, and its null line stands for "nothing within tolerance". A
    // point outside a bend needs the fallback: for (0,0), (10,0), (10,10) the point (10.5,-0.5)
    // projects past the end of the first segment and before the start of the second, so neither
    // matches although the corner is near.
    if (vertexFallback) {
        const QLineF line = lineAtPoint(pts, bound, p, tolerance, false);
        return line.isNull() ? segmentAtNearestVertex(pts, p) : line;
    }
    const QRectF r(p.x() - tolerance, p.y() - tolerance, 2 * tolerance, 2 * tolerance);
    // Closed overlap test: QRectF::intersects never reports a rectangle of zero
    // width or height as intersecting, and that is the bound of every straight
    // horizontal or vertical polyline.
    if (bound.right() < r.left() || bound.left() > r.right() || bound.bottom() < r.top()
        || bound.top() > r.bottom())
        return QLineF();
    // best starts at the tolerance and shrinks with each hit, and the comparison is strict: a
    // segment exactly tolerance away is not taken, and of equally near segments the first wins.
    double best = tolerance;
    QLineF result;
    for (int i = 1; i < pts.size(); ++i) {
        const QPointF &a = pts.at(i - 1);
        const QPointF &b = pts.at(i);
        if ((a.x() > r.right() && b.x() > r.right()) || (a.x() < r.left() && b.x() < r.left())
            || (a.y() < r.top() && b.y() < r.top())
            || (a.y() > r.bottom() && b.y() > r.bottom()))
            continue;
        const SegmentFrame f(a, b);
        const QPointF l = f.toFrame(p);
        if (l.x() >= 0 && l.x() <= f.length() && std::fabs(l.y()) < best) {
            result = QLineF(a, b);
            best = std::fabs(l.y());
        }
    }
    return result;
}

// The result is the nearest perpendicular foot less than 20 from p or, when there is none, the
// nearest vertex. The distance and offset outputs always belong to the point returned. With fewer
// than two points p itself comes back and the outputs are not written.
QPointF pointOn(const QVector<QPointF> &pts, const QPointF &p, double *distanceOut, bool forward,
                double *offset, bool *onSegment)
{
    const int n = pts.size();
    if (n < 2)
        return p;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (distanceOut)
        *distanceOut = nan;
    if (offset)
        *offset = nan;
    if (onSegment)
        *onSegment = false;

    // Upper bound for the offset of a foot, lowered to the best one found so far. A foot within it
    // takes precedence over a vertex even if that vertex lies nearer to p.
    double limit = 20;
    double sum = 0;
    bool haveFoot = false;
    QPointF result;
    double footDistance = 0;
    double footOffset = 0;
    QPointF vertex;
    double vertexGap = 0;
    double vertexAlong = 0;
    double vertexOffset = 0;

    for (int k = 0; k < n - 1; ++k) {
        QPointF a, b;
        walkSegment(pts, k, forward, &a, &b);
        const SegmentFrame f(a, b);
        const double len = f.length();
        const QPointF l = f.toFrame(p);
        // The loop below compares the end point of each segment only, so the start of the walk has
        // to be entered here as the first candidate.
        if (k == 0) {
            vertex = a;
            vertexGap = distance(p, a);
            vertexAlong = 0;
            vertexOffset = l.y();
        }
        sum += len;
        const double gapB = distance(p, b);
        // The offset kept for a vertex is measured from the line of the segment that ends there.
        // As frames follow the walk, its sign changes when the polyline is walked backward.
        if (gapB < vertexGap) {
            vertex = b;
            vertexGap = gapB;
            vertexAlong = sum;
            vertexOffset = l.y();
        }
        // The foot may overshoot the segment's end by 0.1.
        if (l.x() >= 0 && l.x() - len <= 0.1) {
            // Set even when the foot is too far away to be used, so *onSegment may be true while
            // the point returned is a vertex.
            if (onSegment)
                *onSegment = true;
            if (std::fabs(l.y()) < limit) {
                result = f.toPlane(QPointF(l.x(), 0));
                footOffset = l.y();
                // sum already includes this segment, so sum - len is its start. A foot 3 into a
                // segment that follows 10 of length lies at 13.
                footDistance = sum - len + l.x();
                limit = std::fabs(l.y());
                haveFoot = true;
            }
        }
    }
    if (!haveFoot) {
        result = vertex;
        footDistance = vertexAlong;
        footOffset = vertexOffset;
    }
    if (distanceOut)
        *distanceOut = footDistance;
    if (offset)
        *offset = footOffset;
    return result;
}

// Unlike pointOn, this has no distance limit, no overshoot and no vertex fallback. When no segment
// has a foot within its ends, the result is (0, 0) and *index stays -1, so index is what tells a
// miss from a real point. Otherwise *index is the vertex at which the matched segment ends.
QPointF pointOn1(const QVector<QPointF> &pts, const QPointF &p, int *index)
{
    if (index)
        *index = -1;
    if (pts.size() < 2)
        return p;
    double best = std::numeric_limits<double>::infinity();
    QPointF result(0, 0);
    for (int i = 1; i < pts.size(); ++i) {
        const SegmentFrame f(pts.at(i - 1), pts.at(i));
        const QPointF l = f.toFrame(p);
        if (l.x() >= 0 && l.x() <= f.length() && std::fabs(l.y()) < best) {
            best = std::fabs(l.y());
            result = f.toPlane(QPointF(l.x(), 0));
            if (index)
                *index = i;
        }
    }
    return result;
}

// Collects the distances along the polyline at which p projects onto a segment no further than
// maxOffset away, in the order of the segments. Without bounded, feet on the extension of a
// segment count too. The parameter hides the helper function of the same name in here.
QList<double> pointToDistance(const QVector<QPointF> &pts, const QPointF &p, double maxOffset,
                              bool bounded)
{
    QList<double> result;
    double sum = 0;
    for (int i = 1; i < pts.size(); ++i) {
        const SegmentFrame f(pts.at(i - 1), pts.at(i));
        const double len = f.length();
        sum += len;
        const QPointF l = f.toFrame(p);
        // Along truncated toward zero to one decimal.
        const double a = std::trunc(l.x() * 10) / 10;
        if (bounded && !(a >= 0 && a <= len))
            continue;
        if (std::fabs(l.y()) > maxOffset)
            continue;
        const double v = sum - len + a;
        // A value is kept when it exceeds the last one kept by more than 1, so the two feet found
        // around a shared vertex give a single entry. After 11.5, a value of 12.3 is dropped.
        if (result.isEmpty() || v - result.constLast() > 1)
            result.append(v);
    }
    return result;
}

// With segments of 10 and 10, d1 = 4 and d2 = 13 give the point at 4, the vertex at 10 and the
// point 10 - 20 + 13 = 3 into the second segment. A start beyond the total length gives an empty
// result; an end beyond it stops at the last vertex walked.
QVector<QPointF> part(const QVector<QPointF> &pts, double d1, double d2, bool forward)
{
    QVector<QPointF> result;
    const int n = pts.size();
    if (n < 2)
        return result;
    // The limits may come in either order, which the overload taking two points relies on.
    if (d1 > d2)
        std::swap(d1, d2);
    const double s = std::max(0.0, d1);
    bool started = false;
    double sum = 0;
    for (int k = 0; k < n - 1; ++k) {
        QPointF a, b;
        walkSegment(pts, k, forward, &a, &b);
        const double len = distance(a, b);
        sum += len;
        if (!started) {
            if (sum < s)
                continue;
            started = true;
            const double at = len - sum + s;
            // A start exactly at a is taken as the vertex itself, without the rounding of
            // pointAlong.
            result.append(at == 0 ? a : pointAlong(a, b, at));
        }
        if (sum >= d2) {
            result.append(pointAlong(a, b, len - sum + d2));
            break;
        }
        result.append(b);
    }
    return result;
}

QVector<QPointF> part(const QVector<QPointF> &pts, const QPointF &p1, const QPointF &p2,
                      bool forward)
{
    double d1 = 0;
    double d2 = 0;
    if (pts.size() >= 2) {
        pointOn(pts, p1, &d1, true, nullptr, nullptr);
        pointOn(pts, p2, &d2, true, nullptr, nullptr);
    }
    return part(pts, d1, d2, forward);
}

// Cuts d1 off the front, then d2 off the back of what is left. A cut that is not shorter than the
// remaining line is left out, so with a length of 20, d1 = 12 leaves 8 and a d2 of 9 then changes
// nothing. The result tells whether either cut was made.
bool trim(QVector<QPointF> &pts, double d1, double d2)
{
    bool changed = false;
    if (d1 > 0) {
        double sum = 0;
        for (int i = 1; i < pts.size(); ++i) {
            // Copies, not references, as pts is changed below while the cut point comes from them.
            const QPointF a = pts.at(i - 1);
            const QPointF b = pts.at(i);
            const double len = distance(a, b);
            sum += len;
            if (d1 < sum) {
                // For segments of 10 and 10 and d1 = 12 the second segment is hit with sum = 20,
                // and 1 - (20 - 12) / 10 = 0.2 is the position on it. len cannot be 0 here: a null
                // segment leaves sum as it was, and the test would have succeeded one step
                // earlier.
                const QPointF start = QLineF(a, b).pointAt(1 - (sum - d1) / len);
                pts.remove(0, i - 1);
                pts[0] = start;
                changed = true;
                break;
            }
        }
    }
    if (d2 > 0) {
        const int n = pts.size();
        double sum = 0;
        for (int k = n - 1; k >= 1; --k) {
            const QPointF b = pts.at(k);
            const QPointF a = pts.at(k - 1);
            const double len = distance(a, b);
            sum += len;
            if (d2 < sum) {
                const QPointF end = QLineF(b, a).pointAt(1 - (sum - d2) / len);
                // Removes the vertices from k up to the one before the last; the last slot is then
                // overwritten with the cut point.
                pts.remove(k, n - 1 - k);
                pts.last() = end;
                changed = true;
                break;
            }
        }
    }
    return changed;
}

// The line starts at vertex i, is as long as the segment arriving there and points at the mean of
// both segment angles less 90 degrees. Angles of 0 and 90 give 45 - 90 = -45. The first and last
// vertex have no second segment and give a null line.
QLineF bisectAtNode(const QVector<QPointF> &pts, int i)
{
    if (i <= 0 || i >= pts.size() - 1)
        return QLineF();
    const double a1 = QLineF(pts.at(i - 1), pts.at(i)).angle();
    const double a2 = QLineF(pts.at(i), pts.at(i + 1)).angle();
    QLineF l(pts.at(i - 1), pts.at(i));
    l.setAngle(a1 + (a2 - a1) * 0.5 - 90);
    // setAngle turns the line about its start, which is still the previous vertex, so it has to be
    // moved to vertex i afterwards.
    l.translate(pts.at(i) - l.p1());
    return l;
}

// When the ends are closer than 0.1, in the unit that gap measures, the last point of pts gives
// way to the first of other, so the joint is not stored twice.
void appendLine(QVector<QPointF> &pts, const QVector<QPointF> &other, DistanceFunction gap)
{
    if (other.isEmpty())
        return;
    const QVector<QPointF> o = other; // other may be pts
    if (!pts.isEmpty() && gap(o.constFirst(), pts.constLast()) < 0.1)
        pts.removeLast();
    pts += o;
}

// Cuts both lines back to the crossing of the last segment of pts and the first of other: x
// replaces the end of the one and the start of the other. When they do not cross, pts stays
// unchanged and join can go on with its other ways.
bool joinAtCrossing(QVector<QPointF> &pts, const QVector<QPointF> &other)
{
    const int n = pts.size();
    if (n < 2 || other.size() < 2)
        return false;
    const QVector<QPointF> o = other; // other may be pts
    QPointF x;
    if (!bounded(QLineF(pts.at(n - 2), pts.at(n - 1)), QLineF(o.at(0), o.at(1)), &x))
        return false;
    pts.last() = x;
    pts += o.mid(1);
    return true;
}

void join(QVector<QPointF> &pts, const QVector<QPointF> &other)
{
    if (other.isEmpty())
        return;
    const QVector<QPointF> o = other; // other may be pts
    if (pts.isEmpty()) {
        pts = o;
        return;
    }
    if (o.size() == 1) {
        pts.append(o.constFirst());
        return;
    }
    if (pts.size() == 1) {
        // No last segment to meet the other's first one.
        appendLine(pts, o);
        return;
    }
    if (joinAtCrossing(pts, o))
        return;
    // Ends closer than 1.0 are merged into the first point of o. pts has at least two points here,
    // so it does not become empty before appendLine makes its own, tighter test against the new
    // last point.
    if (distance(o.constFirst(), pts.constLast()) < 1.0)
        pts.removeLast();
    appendLine(pts, o);
}

// ---------------------------------------------------------------------------
// Construction algorithms

QVector<QPointF> parallel(const QVector<QPointF> &pts, double d, bool forward, bool crossingsOnly)
{
    const int n = pts.size();
    if (n < 2)
        return QVector<QPointF>();
    if (std::fabs(d) <= 1e-12) {
        if (forward)
            return pts;
        QVector<QPointF> r = pts;
        std::reverse(r.begin(), r.end());
        return r;
    }

    // Shifted segments in walk order, all to the left of the forward
    // direction for positive d.
    QVector<QLineF> segs;
    segs.reserve(n - 1);
    for (int k = 0; k < n - 1; ++k) {
        QPointF a, b;
        walkSegment(pts, k, forward, &a, &b);
        const QLineF seg(a, b);
        QLineF normal = seg.normalVector(); // to the right of seg
        // Walking backward turns the normal to the other side, so it is turned around once more to
        // keep the shift on the same side of the line.
        if (!forward)
            normal.setAngle(normal.angle() + 180);
        normal.setLength(-d); // a null segment keeps a null normal: no shift
        segs.append(seg.translated(normal.p2() - normal.p1()));
    }

    QVector<QPointF> result;
    result.append(segs.constFirst().p1());
    for (int i = 0; i + 1 < segs.size(); ++i) {
        const QPointF e = segs.at(i).p2();
        const QPointF s = segs.at(i + 1).p1();
        QPointF x;
        const QLineF::IntersectType type = segs.at(i).intersects(segs.at(i + 1), &x);
        // On the inside of a bend the shifted segments cross, and the single crossing replaces
        // both of their ends.
        if (type == QLineF::BoundedIntersection) {
            result.append(x);
        } else if (crossingsOnly || type == QLineF::NoIntersection || std::fabs(s.x() - e.x()) >= 0.01
                   || std::fabs(s.y() - e.y()) >= 0.01) {
            // On the outside the segments end apart and both ends are kept, which cuts the corner
            // off. A right-angled bend shifted by 2 leaves its ends 2 apart in x and in y, far
            // above the 0.01 limit.
            result.append(e);
            result.append(s);
        } else if (distance(x, e) <= std::fabs(d)) {
            result.append(x);
        } else {
            result.append(e);
            result.append(s);
        }
    }
    result.append(segs.constLast().p2());
    return result;
}

// Runs along the left side forward and returns along the right side, then repeats the first point
// to close the ring. A line from (0,0) to (10,0) with w = 4 gives (0,2), (10,2), (10,-2), (0,-2),
// (0,2).
QVector<QPointF> stroke(const QVector<QPointF> &pts, double w)
{
    if (pts.size() < 2 || w == 0)
        return QVector<QPointF>();
    QVector<QPointF> ring = parallel(pts, w / 2, true);
    ring += parallel(pts, -w / 2, false);
    ring.append(ring.constFirst());
    return ring;
}

void aestheticJoin(QVector<QPointF> &pts, const QVector<QPointF> &other)
{
    if (other.isEmpty())
        return;
    const QVector<QPointF> o = other; // other may be pts
    if (pts.isEmpty()) {
        pts = o;
        return;
    }
    const int n = pts.size();
    if (n >= 2 && o.size() == 1) {
        pts.append(o.constFirst());
        return;
    }
    // The joining curve is appended before o, and appendLine drops the repeated point where the
    // pieces touch. With a single point in pts there is no direction to leave in, so o follows
    // directly.
    if (n >= 2) {
        const QVector<QPointF> j = aestheticJoinLines(QLineF(pts.at(n - 2), pts.at(n - 1)),
                                                      QLineF(o.at(0), o.at(1)), false, nullptr);
        appendLine(pts, j);
    }
    appendLine(pts, o);
}

// Appends points of an elliptic arc; the angles are in degrees and x uses the cosine, y the sine.
// The start point is appended as well, without looking at the last point already in pts.
void arcTo(QVector<QPointF> &pts, double cx, double cy, double rx, double ry, double startAngle,
           double sweep)
{
    if (sweep == 0)
        return;
    // Whole turns are taken off: 450 becomes 90 and 720 becomes 0, which is why sweep is tested
    // for 0 a second time. Exactly 360 stays a full turn.
    if (std::fabs(sweep) > 360)
        sweep -= std::trunc(sweep / 360) * 360;
    if (std::fabs(startAngle) > 360)
        startAngle -= std::trunc(startAngle / 360) * 360;
    if (sweep == 0)
        return;

    // The step depends on the ratio of the radii, not on their size: a circle gets atan(0.25),
    // about 14 degrees. A sweep shorter than one step is divided into quarters below, so a small
    // arc still gets several points.
    double step = std::atan2(std::min(rx, ry) * 0.25, std::max(rx, ry));
    if (sweep < 0)
        step = -step;
    const double start = startAngle * kDegToRad;
    sweep *= kDegToRad;
    if (std::fabs(step) > std::fabs(sweep))
        step = sweep * 0.25;
    const double end = start + sweep;
    const double steps = std::trunc(std::fabs(sweep / step) + 1);
    // A zero step (a radius of 0) makes the count infinite: no points.
    if (!(steps >= 1 && steps < double(std::numeric_limits<int>::max())))
        return;
    int n = int(steps);
    bool extra = sweep > 0 ? std::fabs(end) > std::fabs(start + n * step)
                           : std::fabs(start + n * step) > std::fabs(end);
    // Room for every point at once (the arc grew point by point before).
    pts.reserve(pts.size() + n + (extra ? 1 : 0));

    double a = start;
    QPointF prev(0, 0);
    for (int j = 0; j < n; ++j) {
        if (sweep > 0 ? a > end : a < end)
            break;
        const QPointF p(cx + rx * std::cos(a), cy + ry * std::sin(a));
        // A point within 1e-5 of the one computed before it is left out in order not to store near
        // duplicates. prev moves on even when its point was left out.
        if (j == 0 || std::fabs(p.x() - prev.x()) >= 1e-5 || std::fabs(p.y() - prev.y()) >= 1e-5)
            pts.append(p);
        prev = p;
        a += step;
        if (extra && j == n - 1) {
            // One more point exactly at the end angle.
            ++n;
            extra = false;
            a = end;
        }
    }
}

// The curve starts at the last point of pts, which is not repeated; with no such point nothing is
// drawn. Adding 0.1 ten times ends just below 1, so ten points are appended and the last one meets
// end up to rounding.
void cubicTo(QVector<QPointF> &pts, const QPointF &c1, const QPointF &c2, const QPointF &end)
{
    if (pts.isEmpty())
        return;
    const QPointF p0 = pts.constLast();
    for (double t = 0.1; t <= 1; t += 0.1) {
        const double u = 1 - t;
        pts.append(u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * end);
    }
}

// "First" is meant along other: its earliest segment that meets pts decides, and on that segment
// the meeting nearest to its start. The order of the segments in pts matters only between equal
// distances.
bool firstIntersection(const QVector<QPointF> &pts, const QVector<QPointF> &other, bool *side,
                       QPointF *point)
{
    const bool details = side || point;
    if (pts.size() < 2)
        return false;
    const SegmentBox all(pts);
    for (int i = 1; i < other.size(); ++i) {
        if (all.apart(other.at(i - 1), other.at(i)))
            continue;
        const QLineF so(other.at(i - 1), other.at(i));
        const SegmentBox box(so.p1(), so.p2());
        bool found = false;
        double best = std::numeric_limits<double>::infinity();
        QPointF bestPoint;
        QLineF bestSegment;
        for (int j = 1; j < pts.size(); ++j) {
            if (box.apart(pts.at(j - 1), pts.at(j)))
                continue;
            const QLineF s(pts.at(j - 1), pts.at(j));
            QPointF x;
            if (!bounded(s, so, &x))
                continue;
            // When neither side nor point is wanted, one meeting settles the answer and the
            // nearest need not be found.
            if (!details)
                return true;
            const double gap = distance(x, so.p1());
            if (gap < best) {
                best = gap;
                bestPoint = x;
                bestSegment = s;
                found = true;
            }
        }
        if (found) {
            // True when the segment of other starts on the crossed segment's line or on the side
            // of negative y in its frame, its right.
            if (side)
                *side = SegmentFrame(bestSegment.p1(), bestSegment.p2()).toFrame(so.p1()).y() <= 0;
            if (point)
                *point = bestPoint;
            return true;
        }
    }
    return false;
}

// The points come in the order of the segments of pts, and for one segment in the order of other.
// A crossing at a vertex can be listed twice, once for each segment that touches it.
QVector<QPointF> intersections(const QVector<QPointF> &pts, const QVector<QPointF> &other)
{
    QVector<QPointF> result;
    if (pts.size() < 2 || other.size() < 2)
        return result;
    const SegmentBox all(other);
    for (int j = 1; j < pts.size(); ++j) {
        const QPointF &a = pts.at(j - 1);
        const QPointF &b = pts.at(j);
        if (all.apart(a, b))
            continue;
        const SegmentBox box(a, b);
        const QLineF s(a, b);
        for (int i = 1; i < other.size(); ++i) {
            if (box.apart(other.at(i - 1), other.at(i)))
                continue;
            QPointF x;
            if (bounded(s, QLineF(other.at(i - 1), other.at(i)), &x))
                result.append(x);
        }
    }
    return result;
}

// line counts as a segment: crossings beyond its ends are not reported.
QVector<QPointF> intersections(const QVector<QPointF> &pts, const QLineF &line)
{
    QVector<QPointF> result;
    for (int j = 1; j < pts.size(); ++j) {
        QPointF x;
        if (bounded(QLineF(pts.at(j - 1), pts.at(j)), line, &x))
            result.append(x);
    }
    return result;
}

QVector<QPointF> circleIntersections(const QVector<QPointF> &pts, const QPointF &centre,
                                     double r, QVector<double> *distances)
{
    QVector<QPointF> result;
    const double left = centre.x() - r;
    const double right = centre.x() + r;
    const double bottom = centre.y() - r;
    const double top = centre.y() + r;
    double run = 0;
    for (int i = 1; i < pts.size(); ++i) {
        const QPointF a = pts.at(i - 1);
        const QPointF b = pts.at(i);
        // The length is added before the segment can be skipped, so distances stay measured along
        // the whole line.
        const double before = run;
        run += distance(a, b);
        if ((a.x() < left && b.x() < left) || (a.x() > right && b.x() > right)
            || (a.y() < bottom && b.y() < bottom) || (a.y() > top && b.y() > top))
            continue;

        // a + t (b - a) on the circle: qa t^2 + qb t + qc = 0.
        const double dx = b.x() - a.x();
        const double dy = b.y() - a.y();
        const double fx = a.x() - centre.x();
        const double fy = a.y() - centre.y();
        const double qa = dx * dx + dy * dy;
        if (qa == 0)
            continue;
        const double qb = 2 * (dx * fx + dy * fy);
        const double qc = fx * fx + fy * fy - r * r;
        const double disc = qb * qb - 4 * qa * qc;
        // Written as a negation so that a NaN is skipped together with the negative values of a
        // segment whose line misses the circle.
        if (!(disc >= 0))
            continue;
        const double root = std::sqrt(disc);
        const double tHigh = (-qb + root) / (2 * qa);
        const double tLow = (-qb - root) / (2 * qa);
        // The crossing with the larger y is tried first; on a horizontal
        // segment the one with the larger x.
        const bool highFirst = dy > 0 || (dy == 0 && dx > 0);
        const double ts[2] = {highFirst ? tHigh : tLow, highFirst ? tLow : tHigh};
        for (double t : ts) {
            if (!(t > 0 && t < 1))
                continue;
            const QPointF x(a.x() + t * dx, a.y() + t * dy);
            result.append(x);
            if (distances)
                distances->append(before + distance(a, x));
            // One crossing per segment is reported. For r = 5 around (0,0), the segment (-10,3) to
            // (10,3) has t = 0.7 and 0.3; 0.7 is tried first, so (4,3) is added with distance 14
            // and (-4,3) is not.
            break;
        }
    }
    return result;
}

QVector<QPointF> simplified(const QVector<QPointF> &pts, double tolerance)
{
    // Two points have no inner vertex to drop, and a negative tolerance turns the simplification
    // off.
    if (pts.size() <= 2 || tolerance < 0)
        return pts;
    QVector<QPointF> out;
    boost::geometry::simplify(pts, out, tolerance);
    return out;
}

// Keeps what lies outside shape, deciding by the ends of each segment. With a square from x = 5 to
// 15 around the x axis, the segment (0,0) to (10,0) starts outside and ends inside, giving (0,0)
// and the crossing (5,0). Outside stretches are not separated in the result.
QVector<QPointF> trimmed(const QVector<QPointF> &pts, const QVector<QPointF> &shape)
{
    if (pts.size() < 2 || shape.size() < 2)
        return pts;
    const auto contains = [&shape](const QPointF &p) {
        return ringContainsPoint(shape.constData(), shape.size(), p);
    };
    // First stored ring edge crossed by s; an open ring is taken as closed.
    const auto crossing = [&shape](const QLineF &s, QPointF *x) {
        for (int k = 1; k < shape.size(); ++k)
            if (bounded(s, QLineF(shape.at(k - 1), shape.at(k)), x))
                return true;
        return shape.constLast() != shape.constFirst()
            && bounded(s, QLineF(shape.constLast(), shape.constFirst()), x);
    };
    QVector<QPointF> result;
    for (int i = 1; i < pts.size(); ++i) {
        const QPointF a = pts.at(i - 1);
        const QPointF b = pts.at(i);
        const bool inA = contains(a);
        const bool inB = contains(b);
        // A segment with both ends inside is dropped without looking for crossings between them.
        if (inA && inB)
            continue;
        QPointF x;
        if (inA) {
            if (crossing(QLineF(a, b), &x))
                result.append(x);
            result.append(b);
        } else {
            result.append(a);
            if (!inB)
                result.append(b);
            else if (crossing(QLineF(a, b), &x))
                result.append(x);
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// Joins of two lines

QVector<QPointF> bezier(const QPointF &p0, const QPointF &p1, const QPointF &p2,
                        const QPointF &p3, const QPointF &p4)
{
    QVector<QPointF> result;
    // Yields eleven points weighted by 1, 4, 6, 4, 1. The first is p0 exactly; the last has t just
    // below 1 through the repeated addition and meets p4 up to rounding.
    for (double t = 0; t <= 1; t += 0.1) {
        const double u = 1 - t;
        result.append(u * u * u * u * p0 + 4 * u * u * u * t * p1 + 6 * u * u * t * t * p2
                      + 4 * u * t * t * t * p3 + t * t * t * t * p4);
    }
    return result;
}

// na and nb are the positions of the crossing on l1 and l2, 0 at the start and 1 at the end. For
// (0,0)-(10,0) and (20,-5)-(20,5) they are about 2 and 0.5, which sets 4 + 8 + 32 + 64 = 108. A
// crossing sets at least one flag, so 0 is free to mean parallel.
int intersectLines(const QLineF &l1, const QLineF &l2, QPointF *x)
{
    const QPointF a = l1.p2() - l1.p1();
    const QPointF b = l2.p1() - l2.p2();
    const QPointF c = l1.p1() - l2.p1();

    // The determinant and its reciprocal are taken in single precision.
    const float det = float(a.y() * b.x() - a.x() * b.y());
    // The determinant grows with both lengths, so very short lines can count as parallel too. An
    // infinite one has overflowed the single precision.
    if (std::fabs(det) <= 1e-5f || std::isinf(det))
        return 0;
    const double r = double(1.0f / det);
    const double na = (b.y() * c.x() - b.x() * c.y()) * r;
    if (x)
        *x = l1.p1() + a * na;
    const double nb = (a.x() * c.y() - a.y() * c.x()) * r;

    const bool tests[8] = {na <= 0, na <= 1, na > 0, na > 1, nb <= 0, nb <= 1, nb > 0, nb > 1};
    int flags = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (tests[bit])
            flags |= 1 << bit;
    }
    return flags;
}

// Returns the join from the end of l1 to the start of l2 in one of three shapes: a circular arc
// with straight ends, a quartic curve or a plain segment. radius receives the arc's radius, or
// half the gap for the other two.
QVector<QPointF> aestheticJoinLines(QLineF l1, QLineF l2, bool shortForm, double *radius,
                                    const JoinOptions &options)
{
    const QPointF p2 = l1.p2();
    const QPointF q1 = l2.p1();
    const double gap = distance(p2, q1);
    if (radius)
        *radius = gap * 0.5;
    const QVector<QPointF> straight{p2, q1};
    if (l1.isNull() || l2.isNull())
        return straight;

    double c = l1.angleTo(l2);
    if (c < 0)
        c += 360;
    const double e = l1.angle();
    const double tol = options.parallelTolerance;
    // With parallelAtZeroOnly an angle slightly below 360 is not collinear, although it differs
    // from 0 as little as one slightly above it.
    const bool collinear = options.parallelAtZeroOnly
                               ? c <= tol
                               : c < tol || std::fabs(c - 360) < tol;
    QPointF x = p2;
    int hits = intersectLines(l1, l2, &x);
    // One arc can follow both directions when the lines cross ahead of l1's end and not past l2's
    // start, or the other way round. In the remaining cases the join has to swing to both sides,
    // which is left to the quartic curve.
    bool arcForm = !(collinear || ((hits & kT1AboveOne) && (hits & kT2AboveZero))
                     || ((hits & kT1AtMostOne) && (hits & kT2AtMostZero)));
    // Frame at the end of l1, x axis along l1.
    const Affine toFrame = Affine().translate(p2).rotate(-e).inverted();
    const QPointF local = toFrame.map(q1);
    if (options.noArcOnLine && std::fabs(local.y()) <= 1e-12)
        arcForm = false;
    if (!arcForm && gap < options.straightGap)
        shortForm = true;

    if (arcForm) {
        if (std::fabs(c - 180) < options.oppositeTolerance)
            hits = 0; // opposite directions: treated as parallel
        const double m = local.x();
        const double o = local.y();
        const bool side = o > 0; // q1 left of l1's line
        // Set when the arc has to turn by more than half a circle, or when there is no crossing to
        // work with.
        const bool flip = hits == 0 || (side && 0 < c && c < 180) || (!side && 180 < c && c < 360);

        QPointF centre;
        double a = 0;
        double b = 0;
        bool insertStart = false;
        if (hits == 0) {
            // For opposite directions the arc is a half circle between the two lines. With l1
            // ending at (10,0) and l2 running from (20,8) to (10,8), o is 8, the radius 4 and the
            // centre (20,4). The arc starts at (20,0), so p2 is put in front of it.
            a = std::fabs(o) * 0.5;
            if (m >= 0) {
                QLineF n = l2.normalVector();
                n.setLength(side ? -a : a);
                centre = n.p2();
                b = -n.angle();
                insertStart = toFrame.map(centre).x() > 0;
            } else {
                // q1 lies behind the end of l1, so the arc begins at p2 itself and the straight
                // piece comes after it.
                QLineF n = l1.normalVector();
                n.translate(p2 - n.p1());
                n.setLength(side ? -a : a);
                centre = n.p2();
                b = 180 - n.angle();
                insertStart = false;
            }
        } else {
            QLineF u = l1;
            u.setAngle(c * 0.5 + e + 90);
            u.translate(x - u.p1()); // bisector of the corner at x
            QLineF n1 = l1.normalVector();
            n1.translate(p2 - n1.p1());
            const QLineF n2 = l2.normalVector();
            QPointF x1 = p2;
            QPointF x2 = q1;
            u.intersects(n1, &x1);
            u.intersects(n2, &x2);
            // x1 is the centre of a circle touching l1 at p2, x2 of one touching l2 at q1. If l1
            // ends at (10,0) and l2 goes from (20,10) to (20,20), both are (10,10) with radius 10,
            // b is -90 and the sweep 360 - 270 = 90.
            const double a1 = distance(p2, x1);
            const double a2 = distance(q1, x2);
            // The direction from the centre back to the start of the arc. The sign is reversed
            // because QLineF angles grow against the sense in which arcTo runs.
            b = 180 - QLineF(p2, x1).angle();
            // The smaller circle is taken for a turn below half a circle and the larger one for a
            // longer turn; a straight piece then covers the distance left at the other end.
            if ((a2 > a1 && !flip) || (a1 > a2 && flip)) {
                centre = x1;
                a = a1;
                insertStart = false;
            } else {
                centre = x2;
                a = a2;
                insertStart = toFrame.map(x2).x() > 0;
            }
        }
        const double sweep = side ? std::fabs(360 - c) : -c;
        if (radius)
            *radius = a;

        QVector<QPointF> r;
        arcTo(r, centre.x(), centre.y(), a, a, b, sweep);
        if (r.isEmpty()) {
            // A radius of 0 (q1 on l1's line): join straight.
            if (radius)
                *radius = gap * 0.5;
            return straight;
        }
        // p2 has to be in place before the next step, which measures the first gap from it.
        if (insertStart && distance(r.constFirst(), p2) > 0.1)
            r.prepend(p2);
        {
            const double first = r.size() >= 2 ? distance(r.at(0), r.at(1)) : 0;
            QLineF l = l1;
            l.setLength(first / 2);
            l.translate(p2 - l.p1());
            // An extra point straight on from p2, half the first gap away, makes the join leave in
            // the direction of l1. The block at the end does the same before q1 for l2.
            r.insert(1, l.p2());
        }
        if (distance(r.constLast(), q1) > 0.1)
            r.append(q1);
        {
            const int n = r.size();
            const double last = distance(r.at(n - 2), r.at(n - 1));
            QLineF l = l2;
            l.setLength(-last / 2);
            r.insert(n - 1, l.p2());
        }
        return r;
    }

    if (shortForm)
        return straight;

    // Quartic curve leaving along l1 and arriving along l2.
    const double v = std::min(gap / 2, 5.0);
    // The outer control points lie v beyond l1's end and v before l2's start. A gap of 8 gives v =
    // 4, so for l1 of length 10 the position is 1.4; gaps above 10 stay at v = 5. Neither length
    // is 0, as null lines have returned above.
    const QPointF c1 = l1.pointAt(v / l1.length() + 1);
    const QPointF c2 = (p2 + q1) / 2;
    const QPointF c3 = l2.pointAt(-v / l2.length());
    return bezier(p2, c1, c2, c3, q1);
}

} // namespace PolyAlgo
} // namespace KavKernel
