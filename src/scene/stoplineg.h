// Item of a stop line or a start line: a thin bar over the lane, dragged
// along the lane's full skeleton.
#pragma once

#include "genericgraphicsitem.h"

#include <QPainterPath>

namespace Kavrela {
class Lane;
class Stopline;
} // namespace Kavrela

namespace Kavrelga {

class KAVRELGA_EXPORT Stoplineg : public GenericGraphicsItem
{
public:
    enum { Type = StoplineType };

    Stoplineg(Kavrela::Stopline *line, Kavrela::GeoUtil *geo, QGraphicsItem *parent);
    ~Stoplineg() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;

    void objectChanged(int flags) override;
    void setWireframe(bool on) override;
    Kavrela::NetObject *networkObject() override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    bool laneEndMissing() const;

    Kavrela::Stopline *m_line;
    bool m_wireframe = false;
    bool m_builtInWireframe = false;
    Kavrela::Lane *m_lane;
    QRectF m_rect;
    QPainterPath m_path;
    bool m_suppress = false;
    double m_draggedDistance = 0;
};

} // namespace Kavrelga
