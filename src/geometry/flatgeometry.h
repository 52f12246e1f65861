// Free functions on plain points and lines in the model plane.
#pragma once

#include "kavrela_export.h"
#include "geopolyline.h"

#include <QLineF>
#include <QPointF>

namespace Kavrela {

KAVRELA_EXPORT double flatDistance(QPointF a, QPointF b);
// Great-circle distance in metres of two (longitude, latitude) points in degrees.
KAVRELA_EXPORT double geoDistance(QPointF a, QPointF b);
KAVRELA_EXPORT QLineF flatParallel(const QLineF &line, double d, bool forward);

// Flags of intersectLines.
enum IntersectFlags {
    ilBeforeOrAtStart1 = 1,   // na <= 0
    ilNotBeyondEnd1 = 2,      // na <= 1
    ilAfterStart1 = 4,        // na > 0
    ilBeyondEnd1 = 8,         // na > 1
    ilBeforeOrAtStart2 = 16,  // nb <= 0
    ilNotBeyondEnd2 = 32,     // nb <= 1
    ilAfterStart2 = 64,       // nb > 0
    ilBeyondEnd2 = 128        // nb > 1
};
KAVRELA_EXPORT int intersectLines(const QLineF &l1, const QLineF &l2, QPointF *x);

KAVRELA_EXPORT GeoPolyline flatAestheticJoinLines(QLineF l1, QLineF l2, bool shortForm,
                                                  double *radius);
KAVRELA_EXPORT GeoPolyline flatCreateBezier(const QPointF &p0, const QPointF &p1,
                                            const QPointF &p2, const QPointF &p3,
                                            const QPointF &p4);

} // namespace Kavrela
