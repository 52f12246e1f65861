// Item of a polygon object (a background geometry): its outline in the
// object's colours, moved as a whole or edited vertex by vertex. The stop
// item (ptstopg.h) comes with it.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include "genericgraphicsitem.h"
#include "geometryeditor.h"
#include "ptstopg.h"

#include <QPainterPath>

// Declares one item with two roles: as a graphics item it shows a PolygonObject and can be dragged
// whole, and as a GeometryEditor it takes vertex edits, which arrive through shapeChanged(). The
// model reports its changes through objectChanged(), whose signature depends on the generation, as
// does the GeoUtil argument of the constructor. Callers that go through the base classes reach
// both roles by the virtual methods overridden here.
KAV_EDITOR_BEGIN

class KAV_EDITOR_EXPORT PolygonObjectg : public GenericGraphicsItem, public GeometryEditor
{
public:
    // qgraphicsitem_cast compares this constant with type(), so the two have to agree for a cast
    // to this class to succeed.
    enum { Type = PolygonObjectType };

#if KAV_EDITOR_LEGACY
    PolygonObjectg(PolygonObject *polygon, QGraphicsItem *parent);
#else
    PolygonObjectg(PolygonObject *polygon, Kavrela::GeoUtil *geo, QGraphicsItem *parent);
#endif
    ~PolygonObjectg() override;

#if !KAV_EDITOR_LEGACY
    bool isEditable() const { return true; }
#endif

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
    void setEdit(bool on) override;
    bool isChanged() override;
    void addEditPoint(const QPointF &p) override;
    void addNewPoint(const QPointF &p) override;
    void shapeChanged(const GeoShape &shape) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    PolygonObject *m_polygon;
    QRectF m_bounds;
    QPainterPath m_path;
    bool m_moving = false;
    bool m_editable = true;
    bool m_changed = false;
};

KAV_EDITOR_END
