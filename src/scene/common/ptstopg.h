// Item of a public-transport stop: its outline beside the lane and a circle
// on it; dragging slides the stop along the lane's side.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include "genericgraphicsitem.h"

#include <QPainterPath>

KAV_EDITOR_BEGIN

class KAV_EDITOR_EXPORT PtStopg : public GenericGraphicsItem
{
public:
    enum { Type = PtStopType };

    static QColor color;
    static QColor selectedColor;

#if KAV_EDITOR_LEGACY
    PtStopg(PtStop *stop, QGraphicsItem *parent);
#else
    PtStopg(PtStop *stop, Kavrela::GeoUtil *geo, QGraphicsItem *parent);
#endif
    ~PtStopg() override;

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

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    PtStop *m_stop;
    Lane *m_lane = nullptr;
    // The outline, and the circle on the stop.
    QPainterPath m_body;
    QPainterPath m_dot;
    QRectF m_bounds;
    bool m_repositioning = false;
};

KAV_EDITOR_END
