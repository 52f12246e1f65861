// Thin polyline with an arrow head at its end: the rubber band of edge and
// connection drawing, and the connector lines of zones.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QGraphicsItem>
#include <QPolygonF>

KAV_EDITOR_BEGIN

class KAV_EDITOR_EXPORT ConnectionLine : public QGraphicsItem
{
public:
#if KAV_EDITOR_LEGACY
    ConnectionLine(const QPointF &start, QGraphicsItem *parent);
#else
    ConnectionLine(const QPointF &start, Kavrela::GeoUtil *geoUtil, QGraphicsItem *parent);
    ConnectionLine(const QPointF &start, const QPointF &end, Kavrela::GeoUtil *geoUtil,
                   QGraphicsItem *parent);
#endif

    void setStart(const QPointF &p);
    // Replaces the last point (appends it to a single point) and turns the
    // arrow head, 3 model metres long, along the last segment.
    void setEnd(const QPointF &p);
#if !KAV_EDITOR_LEGACY
    void setLine(const QPointF &start, const QPointF &end);
#endif

    QPolygonF points() const { return m_points; }
    QPolygonF arrow() const { return m_arrow; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;

private:
    QRectF m_bounds;
    QPolygonF m_points;
    QPolygonF m_arrow;
#if !KAV_EDITOR_LEGACY
    Kavrela::GeoUtil *m_geoUtil;
#endif
};

KAV_EDITOR_END
