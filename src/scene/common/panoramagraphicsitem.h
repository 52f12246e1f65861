// Marker of the street-level panorama: a dot at the viewer's position with a
// 60-degree view cone. Dragging the dot moves the viewer, dragging inside the
// cone turns it.
#pragma once

#include "kavrelga_export.h"

#include <QGraphicsObject>
#include <QGraphicsPathItem>
#include <QPainterPath>

namespace Kavrela {
class GeoUtil;
}

namespace Kavrelga {

class PanoramaGraphicsItem;

// The cone of the panorama marker; turning it turns the marker.
class KAVRELGA_EXPORT ViewAreaItem : public QGraphicsPathItem
{
public:
    ViewAreaItem(PanoramaGraphicsItem *marker, Kavrela::GeoUtil *geoUtil);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    PanoramaGraphicsItem *m_marker;
    bool m_pressed = false;
    Kavrela::GeoUtil *m_geoUtil;
};

class KAVRELGA_EXPORT PanoramaGraphicsItem : public QGraphicsObject
{
    Q_OBJECT

public:
    PanoramaGraphicsItem(const QPointF &scenePos, Kavrela::GeoUtil *geoUtil, double angle,
                         QGraphicsItem *parent);
    ~PanoramaGraphicsItem() override;

    // Direction of the cone in degrees (0 east, counter-clockwise in the
    // model plane); the compass heading is angle + 90.
    void setAngle(double angle);
    double angle() const { return m_angle; }
    ViewAreaItem *viewArea() const { return m_viewArea; }
    QPainterPath cone() const { return m_cone; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;

signals:
    void posChanged(double lat, double lon);
    void angChanged(double heading);

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    friend class ViewAreaItem;
    void build(double angle);

    bool m_dragging = false;
    QRectF m_bounds;
    QPainterPath m_path;
    QPainterPath m_cone;
    QPainterPath m_dot;
    double m_angle = 0;
    ViewAreaItem *m_viewArea;
    Kavrela::GeoUtil *m_geoUtil;
};

} // namespace Kavrelga
