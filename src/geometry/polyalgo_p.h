// Plane algorithms over point sequences (library-internal).
//
// The polyline value types of the library keep their points in a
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

#include "matrix.h"

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QVector>

namespace Kavrela {

class GeoShape;

namespace PolyAlgo {

// Local frame of the segment (a, b): Matrix().translate(a).rotate(-angle),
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
    Matrix m_toPlane;
    Matrix m_toFrame;
};

double distance(const QPointF &a, const QPointF &b);
double length(const QVector<QPointF> &pts);

// Metric queries
QLineF lineAtDistance(const QVector<QPointF> &pts, double d, bool forward, QPointF *point);
// bound: the bounding rectangle of pts.
QLineF lineAtPoint(const QVector<QPointF> &pts, const QRectF &bound, const QPointF &p,
                   double tolerance);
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
// the last point of pts, that last point is dropped first.
void appendLine(QVector<QPointF> &pts, const QVector<QPointF> &other);
// Appends other, meeting at the intersection of the adjoining segments when
// they cross.
void join(QVector<QPointF> &pts, const QVector<QPointF> &other);

// Construction algorithms
QVector<QPointF> parallel(const QVector<QPointF> &pts, double d, bool forward);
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
QVector<QPointF> trimmed(const QVector<QPointF> &pts, const GeoShape &shape);

// Join of the end of l1 with the start of l2 (arc, quartic curve or straight).
QVector<QPointF> aestheticJoinLines(QLineF l1, QLineF l2, bool shortForm, double *radius);
// 11 points of the quartic Bezier curve of the five control points.
QVector<QPointF> bezier(const QPointF &p0, const QPointF &p1, const QPointF &p2,
                        const QPointF &p3, const QPointF &p4);

} // namespace PolyAlgo
} // namespace Kavrela
