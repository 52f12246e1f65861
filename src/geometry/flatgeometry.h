// Free functions on plain points and lines in the model plane.
#pragma once

#include "generation.h"
#include "geopolyline.h"

#include "common/flatfunctions.h"

#include <QLineF>
#include <QPointF>

namespace Kavrela {

KAVRELA_EXPORT double flatDistance(QPointF a, QPointF b);
KAVRELA_EXPORT GeoPolyline flatAestheticJoinLines(QLineF l1, QLineF l2, bool shortForm,
                                                  double *radius);
KAVRELA_EXPORT GeoPolyline flatCreateBezier(const QPointF &p0, const QPointF &p1,
                                            const QPointF &p2, const QPointF &p3,
                                            const QPointF &p4);

} // namespace Kavrela
