// Item of a node: the junction polygon, and a marker of 10 x 10 device
// pixels at the node (a circle for junctions, a square for dead ends).
#pragma once

#include "genericgraphicsitem.h"
#include "geometryeditor.h"

#include "road/node.h"

#include <QPainterPath>

namespace Kavrelga {

// The item sits at the node's position and holds its geometry relative to that point. The network
// node remains the source of the data: a change there arrives through objectChanged(), while moves
// and shape edits made in the scene are written to it.
class KAVRELGA_EXPORT Nodeg : public GenericGraphicsItem, public GeometryEditor
{
public:
    enum { Type = NodeType };

    static QColor junctionColor;
    static QColor junctionSelectedColor;
    static QColor markerColor;
    static QColor nodeColor;
    static QColor nodeSelectedColor;

    Nodeg(Kavrela::Node *node, Kavrela::GeoUtil *geo, QGraphicsItem *parent);
    ~Nodeg() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;

    void objectChanged(int flags) override;
    void setWireframe(bool on) override;
    Kavrela::NetObject *networkObject() override;
    void setEdit(bool on) override;
    bool isChanged() override;
    void addEditPoint(const QPointF &p) override;
    void addNewPoint(const QPointF &p) override;
    void shapeChanged(const Kavrela::GeoShape &shape) override;

    void setMarkerVisible(bool visible);
    bool markerMode() const { return m_markerMode; }
    // In item coordinates; empty if the last rebuild chose the marker.
    QPainterPath outline() const { return m_outline; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void setCursorByType();

    Kavrela::Node *m_node;
    QRectF m_rect;
    QPainterPath m_outline;
    // Type at the last full rebuild; objectChanged() compares it to skip renewing the cursor and
    // flags.
    Kavrela::Node::Type m_type;
    bool m_wireframe = false;
    // While true, itemChange() lets position changes through without touching the node.
    bool m_suppress = false;
    bool m_markerMode = true;
    bool m_changed = false;
    // True if the last rebuild ran in wireframe, so no polygon is stored.
    bool m_builtInWireframe = false;
    bool m_markerVisible = true;
};

} // namespace Kavrelga
