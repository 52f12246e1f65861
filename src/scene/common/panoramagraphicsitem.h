// Marker of the street-level panorama: a dot at the viewer's position with a
// 60-degree view cone. Dragging the dot moves the viewer, dragging inside the
// cone turns it.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QGraphicsObject>
#include <QGraphicsPathItem>
#include <QPainterPath>

KAV_EDITOR_BEGIN

class PanoramaGraphicsItem;

// The cone of the panorama marker; turning it turns the marker.
class KAV_EDITOR_EXPORT ViewAreaItem : public QGraphicsPathItem
{
public:
#if KAV_EDITOR_LEGACY
    explicit ViewAreaItem(PanoramaGraphicsItem *marker);
#else
    ViewAreaItem(PanoramaGraphicsItem *marker, Kavrela::GeoUtil *geoUtil);
#endif

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    PanoramaGraphicsItem *m_marker;
    bool m_pressed = false;
#if !KAV_EDITOR_LEGACY
    Kavrela::GeoUtil *m_geoUtil;
#endif
};

class KAV_EDITOR_EXPORT PanoramaGraphicsItem : public QGraphicsObject
{
    Q_OBJECT

public:
#if KAV_EDITOR_LEGACY
    PanoramaGraphicsItem(const QPointF &scenePos, double angle, QGraphicsItem *parent);
#else
    PanoramaGraphicsItem(const QPointF &scenePos, Kavrela::GeoUtil *geoUtil, double angle,
                         QGraphicsItem *parent);
#endif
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
#if !KAV_EDITOR_LEGACY
    Kavrela::GeoUtil *m_geoUtil;
#endif
};

KAV_EDITOR_END
