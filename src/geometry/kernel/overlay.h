// Boost.Geometry overlay, hull and centroid on rings given as plain point
// sequences (kernel-internal).
#pragma once

#include <QPointF>
#include <QVector>

namespace KavKernel {

enum class Overlay { Union, Intersection, Difference };

// Runs the overlay on corrected copies of both rings and returns its first
// result ring; empty when the result has none. Exceptions of the overlay
// (invalid input) pass through. The overlay's integer rescaling has no
// defined result for NaN or infinite coordinates, so such rings are refused
// with the overlay's own invalid-input exception.
QVector<QPointF> firstOverlayRing(const QVector<QPointF> &a, const QVector<QPointF> &b,
                                  Overlay op);

// The convex hull of the points as a clockwise closed ring.
QVector<QPointF> convexHull(const QVector<QPointF> &points);

// The centroid of a ring; its first point when its area is 0 (the ring must
// not be empty).
QPointF ringCentroid(const QVector<QPointF> &ring);

} // namespace KavKernel
