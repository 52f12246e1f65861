// Item of a legacy stop line or start line: the line across its lane;
// dragging it moves the line along the lane. Hidden while the lane has no
// such line, and in wireframe mode.
#pragma once

#include "legacy/scene/genericgraphicsitem.h"

#include "legacy/geometry/geopolyline.h"

#include <QPainterPath>
#include <QPolygonF>

class Lane;
class Stopline;

class KAVRELG_EXPORT Stoplineg : public GenericGraphicsItem
{
public:
    enum { Type = StoplineType };

    Stoplineg(Stopline *line, QGraphicsItem *parent);
    ~Stoplineg() override;

    int type() const override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void objectChanged() override;
    NetObject *networkObject() override;
    void setWireframe(bool on) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    // The lane has no line of this item's kind.
    bool lineMissing() const;

    Stopline *m_line;
    Lane *m_lane;
    QRectF m_rect;
    // The outline's points, item coordinates.
    QPolygonF m_outline;
    bool m_wireframe = false;
    bool m_hiddenByWireframe = false;
    bool m_guard = false;
};
