// Item of a legacy node: a point marker of fixed pixel size (dead ends, and
// every node in wireframe mode) or the junction's outline, with vertex editing
// of the outline.
#pragma once

#include "legacy/scene/genericgraphicsitem.h"
#include "legacy/scene/geometryeditor.h"

#include <QPainterPath>

class Node;

class KAVRELG_EXPORT Nodeg : public GenericGraphicsItem, public GeometryEditor
{
public:
    enum { Type = NodeType };

    static QColor nodeColor;
    static QColor nodeSelectedColor;
    static QColor junctionColor;
    static QColor junctionSelectedColor;
    static QColor markerColor;

    Nodeg(Node *node, QGraphicsItem *parent);
    ~Nodeg() override;

    int type() const override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void objectChanged() override;
    NetObject *networkObject() override;
    void setEdit(bool on) override;
    bool isChanged() override;
    void setWireframe(bool on) override;
    void addEditPoint(const QPointF &scenePoint) override;
    void addNewPoint(const QPointF &scenePoint) override;
    void setMarkerVisible(bool visible);
    // Drawn as a point marker that ignores the view's zoom.
    bool isSimple() const { return m_simple; }

    void shapeChanged(const GeoShape &shape) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void setCursorByType();

    QRectF m_rect;
    QPainterPath m_path;
    Node *m_node;
    int m_type;
    bool m_wireframe = false;
    bool m_guard = false;
    bool m_simple = true;
    bool m_changed = false;
    bool m_pending = false;
    bool m_markerVisible = true;
};
