// Item of a legacy lane split: a bar across the lane where the split begins
// and its direction arrow; dragging it moves the split along the lane. The
// first split of a lane (at its end) has no visible item.
#pragma once

#include "legacy/scene/genericgraphicsitem.h"

#include <QLineF>
#include <QPainterPath>
#include <QPolygonF>

class Lane;
class Split;

class KAVRELG_EXPORT Splitg : public GenericGraphicsItem
{
public:
    enum { Type = SplitType };

    Splitg(Split *split, QGraphicsItem *parent);
    ~Splitg() override;

    int type() const override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void objectChanged() override;
    NetObject *networkObject() override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    bool isFirst() const;

    Split *m_split;
    Lane *m_lane;
    QRectF m_rect;
    QPainterPath m_shape;
    QPolygonF m_arrow;
    QLineF m_direction;
    bool m_guard = false;
};
