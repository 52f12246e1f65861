// Item of a route: one long arrow along the route's skeleton, chevrons while
// selected, drag markers on its control edges while its markers are edited.
#pragma once

#include "genericgraphicsitem.h"

#include <QPainterPath>

namespace Kavrela {
class Route;
}

namespace Kavrelga {

class DragDropMarker;

class KAVRELGA_EXPORT Routeg : public GenericGraphicsItem
{
public:
    enum { Type = RouteType };

    static QColor routeColor;
    static QColor selectedRouteColor;

    Routeg(Kavrela::Route *route, Kavrela::GeoUtil *geo, QGraphicsItem *parent);
    ~Routeg() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;
    void objectChanged(int flags) override;
    Kavrela::NetObject *networkObject() override;
    void setEdit(bool on) override;
    void setColor(QColor c) override;
    void resetColor() override;

    QPainterPath highlight() const { return m_highlight; }
    QList<DragDropMarker *> controlMarkers() const { return m_controlMarkers; }
    DragDropMarker *endMarker() const { return m_endMarkers.value(0); }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void updateControlMarkers();

    Kavrela::Route *m_route;
    QRectF m_bounds;
    QPainterPath m_path;
    QColor m_colour;
    QPainterPath m_highlight;
    bool m_highlightStale = false;
    QList<DragDropMarker *> m_controlMarkers;
    // The end marker, while the markers are edited.
    QList<DragDropMarker *> m_endMarkers;
};

} // namespace Kavrelga
