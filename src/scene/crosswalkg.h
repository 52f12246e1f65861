// Item of a crosswalk: the crossing polygon with zebra stripes, moved along
// its first lane, its ends dragged through two handles, its lanes re-assigned
// through two drag markers.
#pragma once

#include "genericgraphicsitem.h"

#include <QPainterPath>

namespace Kavrela {
class CrossWalk;
class Lane;
} // namespace Kavrela

namespace Kavrelga {

class DragDropMarker;
class Layer;

class KAVRELGA_EXPORT CrossWalkg : public GenericGraphicsItem
{
public:
    // qgraphicsitem_cast compares this constant with the result of type(), so the two must stay
    // equal for casts to this class to work.
    enum { Type = CrossWalkType };

    // Shared by the whole class, whereas m_colour below belongs to a single item.
    static QColor color;

    CrossWalkg(Kavrela::CrossWalk *crosswalk, Kavrela::GeoUtil *geo, QGraphicsItem *parent);
    ~CrossWalkg() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;

    void objectChanged(int flags) override;
    Kavrela::NetObject *networkObject() override;
    void setColor(QColor color) override;
    void resetColor() override;

    void setLanesEdit(bool on);
    // Hands out a copy of the list, but the pointers in it are the item's own markers, so a caller
    // must not delete them or keep them beyond the lane edit.
    QList<DragDropMarker *> laneMarkers() const { return m_markers; }
    QPainterPath stripes() const { return m_stripes; }
    // Only end 1 selects the first handle. Any other number, 0 as well as 2, gives the second.
    QPointF handlePoint(int end) const { return end == 1 ? m_handle1Point : m_handle2Point; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    double distanceOn(Kavrela::Lane *lane, const QPointF &modelPoint, QPointF *foot) const;
    QPointF pointAt(Kavrela::Lane *lane, double offset) const;
    bool handlesShown() const;

    Kavrela::CrossWalk *m_crosswalk;
    QRectF m_rect;
    QPainterPath m_polygon;
    QPainterPath m_stripes;
    bool m_suppress = false;
    QRectF m_handle1;
    QRectF m_handle2;
    bool m_draggedEnd = false;
    Kavrela::Lane *m_dragLane = nullptr;
    // A default QColor is invalid, so a new item starts without a colour of its own until one is
    // assigned.
    QColor m_colour;
    Layer *m_markersLayer = nullptr;
    QPointF m_handle1Point;
    QPointF m_handle2Point;
    // Marker 1 and marker 2, while the lanes are edited.
    QList<DragDropMarker *> m_markers;
};

} // namespace Kavrelga
