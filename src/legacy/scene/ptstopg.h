// Item of a legacy public-transport stop: its outline beside the lane and a
// circle on it; dragging moves the stop along the lane's edge.
#pragma once

#include "legacy/scene/genericgraphicsitem.h"

#include <QPainterPath>

class Lane;
class PtStop;

class KAVRELG_EXPORT PtStopg : public GenericGraphicsItem
{
public:
    enum { Type = PtStopType };

    static QColor color;
    static QColor selectedColor;

    PtStopg(PtStop *stop, QGraphicsItem *parent);
    ~PtStopg() override;

    int type() const override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void objectChanged() override;
    NetObject *networkObject() override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    PtStop *m_stop;
    Lane *m_lane;
    QPainterPath m_shape;
    QPainterPath m_circle;
    QRectF m_rect;
    bool m_guard = false;
};
