// Algorithms on polygon rings given as plain point sequences (kernel-internal).
//
// A ring is a sequence of points, open or closed (first point repeated at the
// end), in either orientation. These functions do not depend on GeoShape so
// that other ring types built on QVector<QPointF> can share them.
#pragma once

#include <QPointF>
#include <QVector>

namespace KavKernel {

// Non-zero winding test with the arithmetic of
// QPolygonF::containsPoint(p, Qt::WindingFill): edges whose end y-coordinates
// compare fuzzily equal are skipped, an open ring is closed implicitly.
bool ringContainsPoint(const QPointF *points, int count, const QPointF &p);

// Nearest foot point of p on the stored edges (points[i-1], points[i]), taken
// in the edge's segment frame; only feet within the span of an edge count.
// index receives the end index of the chosen edge, -1 when none qualifies
// (the result is then (0, 0)). With at most one point p itself is returned.
QPointF ringPointOn(const QPointF *points, int count, const QPointF &p, int *index);

// Appends 37 points of the ellipse around centre with radii rx and ry, one
// every 10 degrees starting at angle 0; the ring is not closed.
void ringAppendEllipse(QVector<QPointF> &ring, const QPointF &centre, double rx, double ry);

// Makes the ring a closed clockwise ring (y pointing up) the way
// Boost.Geometry's correct() does for such rings: a ring of at least three
// points whose last point differs from the first is closed; a closed ring of
// at least four points with a negative signed area is reversed.
void ringCorrectClockwiseClosed(QVector<QPointF> &ring);

} // namespace KavKernel
