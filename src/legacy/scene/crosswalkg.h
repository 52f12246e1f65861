// Item of a legacy crosswalk: its outline with zebra stripes and the handles
// of its two ends. Dragging the item moves the crosswalk along its first
// lane; dragging a handle moves that end along its lane.
#pragma once

#include "legacy/scene/genericgraphicsitem.h"

#include <QList>
#include <QPainterPath>

class CrossWalk;
class DragDropMarker;
class Lane;

class KAVRELG_EXPORT CrossWalkg : public GenericGraphicsItem
{
public:
    enum { Type = CrossWalkType };

    static QColor color;

    CrossWalkg(CrossWalk *crosswalk, QGraphicsItem *parent);
    ~CrossWalkg() override;

    int type() const override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void objectChanged() override;
    NetObject *networkObject() override;
    void setColor(QColor color) override;
    void resetColor() override;

    // Shows or removes the two drag markers that re-assign the crosswalk's
    // lanes.
    void setLanesEdit(bool on);
    QList<DragDropMarker *> markers() const { return m_markers; }
    QPainterPath stripes() const { return m_stripes; }
    // The handles of the two ends, relative to the item.
    QRectF handle1() const { return m_handle1; }
    QRectF handle2() const { return m_handle2; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    bool handlesShown() const;
    // The distance of p along the lane's full skeleton, from the end when the
    // lane ends at the crosswalk's junction; the point it lands on.
    QPointF onLane(Lane *lane, const QPointF &p, double *distance) const;
    QPointF atOffset(Lane *lane, double offset) const;

    CrossWalk *m_crosswalk;
    QRectF m_rect;
    QPainterPath m_shape;
    QPainterPath m_stripes;
    bool m_guard = false;
    QRectF m_handle1;
    QRectF m_handle2;
    bool m_dragFirst = false;
    Lane *m_dragLane = nullptr;
    QColor m_color;
    QGraphicsItem *m_markersLayer = nullptr;
    QPointF m_handle1Point;
    QPointF m_handle2Point;
    QList<DragDropMarker *> m_markers;
};
