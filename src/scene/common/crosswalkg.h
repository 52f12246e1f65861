// Item of a crosswalk: its outline with zebra stripes and the handles of its
// two ends. Dragging the item moves the crosswalk along its first lane,
// dragging a handle moves that end along its lane, and two drag markers
// re-assign its lanes.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include "genericgraphicsitem.h"

#include <QList>
#include <QPainterPath>

KAV_EDITOR_BEGIN

class DragDropMarker;
class Layer;

class KAV_EDITOR_EXPORT CrossWalkg : public GenericGraphicsItem
{
public:
    enum { Type = CrossWalkType };

    static QColor color;

#if KAV_EDITOR_LEGACY
    CrossWalkg(CrossWalk *crosswalk, QGraphicsItem *parent);
#else
    CrossWalkg(CrossWalk *crosswalk, Kavrela::GeoUtil *geo, QGraphicsItem *parent);
#endif
    ~CrossWalkg() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;

#if KAV_EDITOR_LEGACY
    void objectChanged() override;
#else
    void objectChanged(int flags) override;
#endif
    NetObject *networkObject() override;
    void setColor(QColor color) override;
    void resetColor() override;

    // Shows or removes the two drag markers that re-assign the crosswalk's
    // lanes.
    void setLanesEdit(bool on);
    QPainterPath stripes() const { return m_stripes; }
#if KAV_EDITOR_LEGACY
    QList<DragDropMarker *> markers() const { return m_markers; }
    // The handles of the two ends, relative to the item.
    QRectF handle1() const { return m_handle1; }
    QRectF handle2() const { return m_handle2; }
#else
    QList<DragDropMarker *> laneMarkers() const { return m_markers; }
    QPointF handlePoint(int end) const { return end == 1 ? m_handle1Point : m_handle2Point; }
#endif

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
#if KAV_EDITOR_LEGACY
    // The distance of p along the lane's full skeleton, from the end when the
    // lane ends at the crosswalk's junction; the point it lands on.
    QPointF onLane(Lane *lane, const QPointF &p, double *distance) const;
    QPointF atOffset(Lane *lane, double offset) const;
#else
    double distanceOn(Lane *lane, const QPointF &modelPoint, QPointF *foot) const;
    QPointF pointAt(Lane *lane, double offset) const;
#endif
    bool handlesShown() const;

    CrossWalk *m_crosswalk;
    QRectF m_rect;
    QPainterPath m_polygon;
    QPainterPath m_stripes;
    bool m_suppress = false;
    QRectF m_handle1;
    QRectF m_handle2;
    bool m_draggedEnd = false;
    Lane *m_dragLane = nullptr;
    QColor m_colour;
    Layer *m_markersLayer = nullptr;
    QPointF m_handle1Point;
    QPointF m_handle2Point;
    // Marker 1 and marker 2, while the lanes are edited.
    QList<DragDropMarker *> m_markers;
};

KAV_EDITOR_END
