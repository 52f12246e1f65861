// Private block of GeoPolyline (library-internal).
#pragma once

#include <QPointF>
#include <QRectF>
#include <QVector>

namespace Kavrela {

struct GeoPolylinePrivate
{
    bool stale = false;
    QVector<QPointF> points;
    QRectF bound{0, 0, 0, 0};
};

} // namespace Kavrela
