// Plane algorithms over point sequences (kernel-internal).
//
// The polyline value types of both model libraries keep their points in a
// QVector<QPointF> and delegate their metric queries and construction
// algorithms to these functions. Nothing here knows about a value type's
// bound cache: functions that change a sequence leave it to the caller to
// bring its cached bound up to date.
//
// Conventions: a segment is a pair (A, B) of consecutive points. Its frame has
// the origin A and the x axis along A->B; a point maps into it as (along,
// lateral), a positive lateral value lying to the left of A->B with y pointing
// north. Forward walk order is (p0, p1), (p1, p2), ...; backward walk order is
// (p(n-1), p(n-2)), ..., (p1, p0), and distances then count from the last
// point.
#pragma once

#include "affine.h"

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QVector>

namespace KavKernel {
namespace PolyAlgo {

// Local frame of the segment (a, b): Affine().translate(a).rotate(-angle),
// with angle = QLineF(a, b).angle(). A zero-length segment gets the axis frame
// translated to a.
class SegmentFrame
{
public:
    SegmentFrame(const QPointF &a, const QPointF &b);

    double length() const { return m_length; }
    // (along, lateral) of a plane point.
    QPointF toFrame(const QPointF &p) const { return m_toFrame.map(p); }
    // Plane point of the frame coordinates (along, lateral).
    QPointF toPlane(const QPointF &local) const { return m_toPlane.map(local); }
    // The point of the segment's line nearest to p.
    QPointF foot(const QPointF &p) const;

private:
    double m_length;
    Affine m_toPlane;
    Affine m_toFrame;
};

double distance(const QPointF &a, const QPointF &b);
// Great-circle distance in metres of two (longitude, latitude) points in degrees.
double geoDistance(const QPointF &a, const QPointF &b);
using DistanceFunction = double (*)(const QPointF &, const QPointF &);
double length(const QVector<QPointF> &pts);

// Metric queries
QLineF lineAtDistance(const QVector<QPointF> &pts, double d, bool forward, QPointF *point);
// bound: the bounding rectangle of pts. With vertexFallback, a point that no
// segment passes near enough gives the segment ending at the vertex nearest
// to it (the first segment for the first vertex) instead of a null line.
QLineF lineAtPoint(const QVector<QPointF> &pts, const QRectF &bound, const QPointF &p,
                   double tolerance, bool vertexFallback = false);
QPointF pointOn(const QVector<QPointF> &pts, const QPointF &p, double *distance, bool forward,
                double *offset, bool *onSegment);
QPointF pointOn1(const QVector<QPointF> &pts, const QPointF &p, int *index);
QList<double> pointToDistance(const QVector<QPointF> &pts, const QPointF &p, double maxOffset,
                              bool bounded);
QVector<QPointF> part(const QVector<QPointF> &pts, double d1, double d2, bool forward);
QVector<QPointF> part(const QVector<QPointF> &pts, const QPointF &p1, const QPointF &p2,
                      bool forward);
// Cuts d1 from the start and d2 from the end; returns true when pts changed.
bool trim(QVector<QPointF> &pts, double d1, double d2);
QLineF bisectAtNode(const QVector<QPointF> &pts, int i);

// Appends other; when pts is not empty and other starts closer than 0.1 to
// the last point of pts (measured by gap), that last point is dropped first.
void appendLine(QVector<QPointF> &pts, const QVector<QPointF> &other,
                DistanceFunction gap = distance);
// When the last segment of pts and the first one of other (both of at least
// two points) cross within both, the crossing replaces the last point of pts
// and the rest of other is appended; returns whether that happened.
bool joinAtCrossing(QVector<QPointF> &pts, const QVector<QPointF> &other);
// Appends other, meeting at the intersection of the adjoining segments when
// they cross.
void join(QVector<QPointF> &pts, const QVector<QPointF> &other);

// Construction algorithms
// Offsets to the left of the forward direction for positive d. With
// crossingsOnly, neighbouring offset segments meet only where they cross
// within both; otherwise near-touching ends are mitred too.
QVector<QPointF> parallel(const QVector<QPointF> &pts, double d, bool forward,
                          bool crossingsOnly = false);
QVector<QPointF> stroke(const QVector<QPointF> &pts, double w);
void aestheticJoin(QVector<QPointF> &pts, const QVector<QPointF> &other);
void arcTo(QVector<QPointF> &pts, double cx, double cy, double rx, double ry, double startAngle,
           double sweep);
// Nothing happens on an empty sequence: the curve has no start point.
void cubicTo(QVector<QPointF> &pts, const QPointF &c1, const QPointF &c2, const QPointF &end);

// Searches the segments of other in order for the first one that crosses pts.
// Returns false when none does. Otherwise point receives the crossing nearest
// to that segment's start and side whether the segment starts on the right of
// pts or on it. With neither requested, the search stops at the first crossing.
bool firstIntersection(const QVector<QPointF> &pts, const QVector<QPointF> &other, bool *side,
                       QPointF *point);
QVector<QPointF> intersections(const QVector<QPointF> &pts, const QVector<QPointF> &other);
QVector<QPointF> intersections(const QVector<QPointF> &pts, const QLineF &line);
// At most one crossing per segment with the circle; distances receives the
// distance along pts of each point.
QVector<QPointF> circleIntersections(const QVector<QPointF> &pts, const QPointF &centre,
                                     double r, QVector<double> *distances);

QVector<QPointF> simplified(const QVector<QPointF> &pts, double tolerance);
// ring: a polygon ring, open or closed.
QVector<QPointF> trimmed(const QVector<QPointF> &pts, const QVector<QPointF> &ring);

// Limits of aestheticJoinLines.
struct JoinOptions
{
    // Angles from l1 to l2 (in [0, 360)) below this, or this close to 360,
    // make the lines parallel; with parallelAtZeroOnly only the first test.
    double parallelTolerance = 0.01;
    bool parallelAtZeroOnly = false;
    // Lines whose angle lies this close to 180 are taken as not meeting.
    double oppositeTolerance = 0.01;
    // Without an arc, gaps shorter than this are joined straight.
    double straightGap = 6;
    // The start of l2 on l1's line: no arc (else the arc gives no points and
    // the join is straight).
    bool noArcOnLine = false;
};

// Intersection of the two infinite lines: 0 when they are parallel (the
// determinant is taken in single precision), else flags on the parameters t1
// along l1 and t2 along l2 (0 at the start, 1 at the end), and x receives the
// point: bit 0 t1 <= 0, bit 1 t1 <= 1, bit 2 t1 > 0, bit 3 t1 > 1, bits 4 to 7
// the same for t2.
int intersectLines(const QLineF &l1, const QLineF &l2, QPointF *x);

// Join of the end of l1 with the start of l2 (arc, quartic curve or straight).
QVector<QPointF> aestheticJoinLines(QLineF l1, QLineF l2, bool shortForm, double *radius,
                                    const JoinOptions &options = JoinOptions());
// 11 points of the quartic Bezier curve of the five control points.
QVector<QPointF> bezier(const QPointF &p0, const QPointF &p1, const QPointF &p2,
                        const QPointF &p3, const QPointF &p4);

} // namespace PolyAlgo
} // namespace KavKernel
