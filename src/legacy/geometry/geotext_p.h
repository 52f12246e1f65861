// Library-internal helpers of the legacy text forms.
#pragma once

#include "matrix.h"

#include <QLineF>
#include <QVector>

// The closed arrowhead at the end of a plane line: (-arrow, -0.3 arrow),
// (0, 0), (-arrow, 0.3 arrow) of the frame at the line's end, and the first
// again.
QVector<QPointF> arrowHead(const QLineF &planeLine, double arrow);

#include <QString>
#include <QStringList>

#include <functional>

// "%1 %2" per point with 8 decimals, separated by ','.
QString wktPointList(const QVector<QPointF> &points);

// Reads one point from each part: fields splits a part into its fields, of
// which the first two must be numbers. On a failure logs "<who>: <text> has
// invalid format" (fewer than two fields) or "... has invalid coordinat
// format" and returns no points with *ok false.
QVector<QPointF> parsePoints(const QStringList &parts, const QString &text, const char *who,
                             const std::function<QStringList(const QString &)> &fields, bool *ok);
