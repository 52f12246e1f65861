// Item of a legacy lane: each split of the lane drawn as its own band (road,
// sidewalk or tram track), with the direction marks when selected and vertex
// editing of the full skeleton.
#pragma once

#include "legacy/scene/genericgraphicsitem.h"
#include "legacy/scene/geometryeditor.h"

#include <QList>
#include <QPainterPath>
#include <QPolygonF>

class Lane;
class Split;

class KAVRELG_EXPORT Laneg : public GenericGraphicsItem, public GeometryEditor
{
public:
    enum { Type = LaneType };

    static QColor markerColor;
    static QColor roadColor;
    static QColor sidewalkColor;

    Laneg(Lane *lane, QGraphicsItem *parent);
    ~Laneg() override;

    int type() const override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void objectChanged() override;
    NetObject *networkObject() override;
    void setEdit(bool on) override;
    bool isChanged() override;
    void setColor(QColor color) override;
    void resetColor() override;
    void addEditPoint(const QPointF &scenePoint) override;
    void addNewPoint(const QPointF &scenePoint) override;

    void polylineChanged(const GeoPolyline &polyline) override;

    // The road colour, or the sidewalk colour for a split that allows
    // pedestrians only.
    static QColor splitColor(Split *split);
    // The drawing of one split along skeleton (its own skeleton and shape
    // when skeleton has no points): a band, a tram track, or nothing when it
    // allows no class.
    static QPainterPath splitShape(Split *split, const GeoPolyline &skeleton);

    // The direction marks (drawn while selected; built when first needed
    // after a change).
    QPainterPath chevrons() const;
    QList<QPainterPath *> splitPaths() const { return m_splitPaths; }

private:
    Lane *m_lane;
    QRectF m_rect;
    bool m_changed = false;
    QPainterPath m_shape;
    QList<QPainterPath *> m_splitPaths;
    QPolygonF m_arrow;
    bool m_arrowOutdated = true;
    mutable QPainterPath m_chevrons;
    mutable bool m_chevronsOutdated = true;
    QColor m_color;
};
