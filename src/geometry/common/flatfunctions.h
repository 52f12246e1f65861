// Free functions on plain lines and on geographic points that both model
// generations offer with the same code; included through the generation's
// own headers.
#pragma once

#include <QLineF>
#include <QPointF>

KAV_GENERATION_BEGIN

// Great-circle distance in metres of two (longitude, latitude) points in degrees.
KAV_GENERATION_EXPORT double geoDistance(QPointF a, QPointF b);
KAV_GENERATION_EXPORT QLineF flatParallel(const QLineF &line, double d, bool forward);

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
KAV_GENERATION_EXPORT int intersectLines(const QLineF &l1, const QLineF &l2, QPointF *x);

KAV_GENERATION_END
