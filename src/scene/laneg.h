// Item of a lane: its area filled in the colour of the classes it allows, a
// tram lane as a track, direction arrows while selected.
#pragma once

#include "genericgraphicsitem.h"

#include <QPainterPath>

namespace Kavrela {
class GeoPolyline;
class Lane;
} // namespace Kavrela

namespace Kavrelga {

class KAVRELGA_EXPORT Laneg : public GenericGraphicsItem
{
public:
    enum { Type = LaneType };

    static QColor markerColor;
    static QColor roadColor;
    static QColor sidewalkColor;
    static QColor splitlaneColor;

    Laneg(Kavrela::Lane *lane, Kavrela::GeoUtil *geo, QGraphicsItem *parent);
    ~Laneg() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;

    void objectChanged(int flags) override;
    Kavrela::NetObject *networkObject() override;
    bool isChanged() override;
    void setColor(QColor color) override;
    void resetColor() override;

    // The direction arrows drawn on the selected lane, made when first needed
    // after a change (a selection of thousands of lanes makes none).
    QPainterPath arrows() const;
    QPainterPath drawnOutline() const { return m_outline; }

    // Fill colour by the classes the lane allows.
    static QColor laneColor(Kavrela::Lane *lane);
    // The drawn outline of the lane, or of a band as wide as the lane along
    // skeleton when it has points; scene coordinates.
    static QPainterPath laneShape(Kavrela::Lane *lane, Kavrela::GeoUtil *geo,
                                  const Kavrela::GeoPolyline &skeleton);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    Kavrela::Lane *m_lane;
    QRectF m_rect;
    bool m_changed = false;
    bool m_noClasses = false;
    QPainterPath m_shape;
    QPainterPath m_outline;
    mutable QPainterPath m_arrows;
    mutable bool m_arrowsOutdated = false;
    QColor m_colour;
};

} // namespace Kavrelga
