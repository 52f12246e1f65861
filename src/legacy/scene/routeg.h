// Item of a legacy route: its skeleton as a 2 m band with an arrow head 9 m
// beyond its end. A selected or deselected route comes to the front of the
// routes.
#pragma once

#include "legacy/scene/genericgraphicsitem.h"

#include <QPainterPath>
#include <QPolygonF>

class Route;

class KAVRELG_EXPORT Routeg : public GenericGraphicsItem
{
public:
    enum { Type = RouteType };

    static QColor routeColor;
    static QColor selectedRouteColor;

    Routeg(Route *route, QGraphicsItem *parent);
    ~Routeg() override;

    int type() const override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void objectChanged() override;
    NetObject *networkObject() override;
    void setColor(QColor color) override;
    void resetColor() override;

    QPolygonF arrow() const { return m_arrow; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    Route *m_route;
    QRectF m_rect;
    QPainterPath m_shape;
    QPolygonF m_arrow;
    QColor m_color;
};
