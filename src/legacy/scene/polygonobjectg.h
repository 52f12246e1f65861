// Item of a legacy polygon object (a background geometry): its outline in
// the object's colours, moved as a whole or edited vertex by vertex.
#pragma once

#include "legacy/scene/genericgraphicsitem.h"
#include "legacy/scene/geometryeditor.h"

#include <QPainterPath>

class PolygonObject;

class KAVRELG_EXPORT PolygonObjectg : public GenericGraphicsItem, public GeometryEditor
{
public:
    enum { Type = PolygonObjectType };

    PolygonObjectg(PolygonObject *polygon, QGraphicsItem *parent);
    ~PolygonObjectg() override;

    int type() const override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void objectChanged() override;
    NetObject *networkObject() override;
    void setEdit(bool on) override;
    bool isChanged() override;
    void addEditPoint(const QPointF &scenePoint) override;
    void addNewPoint(const QPointF &scenePoint) override;

    void shapeChanged(const GeoShape &shape) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    PolygonObject *m_polygon;
    QRectF m_rect;
    QPainterPath m_path;
    bool m_changed = false;
    bool m_editable = true;
    bool m_moving = false;
};
