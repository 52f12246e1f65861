// Items of a free polygon (moved as a whole or edited vertex by vertex) and
// of a public-transport stop (slid along its lane's side).
#pragma once

#include "genericgraphicsitem.h"
#include "geometryeditor.h"

#include <QPainterPath>

namespace Kavrela {
class Lane;
class PolygonObject;
class PtStop;
} // namespace Kavrela

namespace Kavrelga {

// The polygon has no position of its own in the network, only a shape. The item's position is
// derived from the centre of that shape, so moving the item means writing back every vertex.
class KAVRELGA_EXPORT PolygonObjectg : public GenericGraphicsItem, public GeometryEditor
{
public:
    // Lets qgraphicsitem_cast recognise the item, together with type().
    enum { Type = PolygonObjectType };

    PolygonObjectg(Kavrela::PolygonObject *polygon, Kavrela::GeoUtil *geo,
                   QGraphicsItem *parent);
    ~PolygonObjectg() override;

    bool isEditable() const { return true; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;
    void objectChanged(int flags) override;
    Kavrela::NetObject *networkObject() override;
    void setEdit(bool on) override;
    bool isChanged() override;
    void addEditPoint(const QPointF &p) override;
    void addNewPoint(const QPointF &p) override;
    void shapeChanged(const Kavrela::GeoShape &shape) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    Kavrela::PolygonObject *m_polygon;
    // Bounds of m_path, also relative to the centre.
    QRectF m_bounds;
    // Outline in scene units, relative to the item's position; mouseReleaseEvent() rebuilds the
    // network shape from it.
    QPainterPath m_path;
    // Marks a move still to be written to the polygon; cleared on release before the shape is set.
    bool m_moving = false;
    bool m_editable = true;
    // Set once an edit has altered the shape.
    bool m_changed = false;
};

// The stop's place is a distance along its lane, so a drag changes that distance rather than a
// free position. Body and dot are rebuilt from the stop whenever it changes.
class KAVRELGA_EXPORT PtStopg : public GenericGraphicsItem
{
public:
    enum { Type = PtStopType };

    static QColor color;
    static QColor selectedColor;

    PtStopg(Kavrela::PtStop *stop, Kavrela::GeoUtil *geo, QGraphicsItem *parent);
    ~PtStopg() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;
    void objectChanged(int flags) override;
    Kavrela::NetObject *networkObject() override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    Kavrela::PtStop *m_stop;
    // Looked up again at each objectChanged(), as the stop's parent; null if that is not a lane.
    Kavrela::Lane *m_lane = nullptr;
    QPainterPath m_body;
    // Ellipse around the stop's position, 0.7 of the stop's width across: 2.1 for a width of 3.
    QPainterPath m_dot;
    QRectF m_bounds;
    // True while objectChanged() places the item, so that itemChange() does not treat it as a
    // drag.
    bool m_repositioning = false;
};

} // namespace Kavrelga
