// Thin polyline with an arrow head at its end: the rubber band of edge and
// connection drawing, and the connector lines of zones.
#pragma once

#include "kavrelga_export.h"

#include <QGraphicsItem>
#include <QPolygonF>

namespace Kavrela {
class GeoUtil;
}

namespace Kavrelga {

class KAVRELGA_EXPORT ConnectionLine : public QGraphicsItem
{
public:
    ConnectionLine(const QPointF &start, Kavrela::GeoUtil *geoUtil, QGraphicsItem *parent);
    ConnectionLine(const QPointF &start, const QPointF &end, Kavrela::GeoUtil *geoUtil,
                   QGraphicsItem *parent);

    void setStart(const QPointF &p);
    // Replaces the last point (appends it to a single point) and turns the
    // arrow head, 3 model metres long, along the last segment.
    void setEnd(const QPointF &p);
    void setLine(const QPointF &start, const QPointF &end);

    QPolygonF points() const { return m_points; }
    QPolygonF arrow() const { return m_arrow; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;

private:
    QRectF m_bounds;
    QPolygonF m_points;
    QPolygonF m_arrow;
    Kavrela::GeoUtil *m_geoUtil;
};

} // namespace Kavrelga
