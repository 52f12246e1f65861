// Geometry texts of the property snapshot. Objects keep the text their
// geometry had when the snapshot was taken, to compare against when a change
// set is made; the geometry itself is kept (its points are shared until the
// object changes them) and written as text only when a comparison needs it.
#pragma once

#include <QLineF>
#include <QPointF>
#include <QVariant>

namespace Kavrela {

class GeoPolyline;
class GeoShape;

namespace SnapshotText {

// What GeoPolyline::toWKT2(2) gives.
QVariant polyline(const GeoPolyline &line);
QVariant polyline(const GeoShape &) = delete;
// What GeoShape::toWKT2(2) gives.
QVariant shape(const GeoShape &shape);
// What pointToWkt(point, 2) gives.
QVariant point(const QPointF &point);
// What Road::lineWkt(line) gives.
QVariant line(const QLineF &line);

// True for a kept geometry (a value that resolved() turns into text).
bool isGeometry(const QVariant &value);

// The value to compare with: the text of a kept geometry, any other value as
// it is.
QVariant resolved(const QVariant &value);

} // namespace SnapshotText

} // namespace Kavrela
