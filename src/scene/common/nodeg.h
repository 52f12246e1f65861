// Item of a node: a marker of 10 x 10 device pixels at the node (a square for
// dead ends, a circle otherwise) that ignores the view's zoom, or the
// junction's outline, with vertex editing of the outline.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include "genericgraphicsitem.h"
#include "geometryeditor.h"

#include KAV_EDITOR_NODE_HEADER

#include <QPainterPath>

KAV_EDITOR_BEGIN

class KAV_EDITOR_EXPORT Nodeg : public GenericGraphicsItem, public GeometryEditor
{
public:
    enum { Type = NodeType };

    static QColor junctionColor;
    static QColor junctionSelectedColor;
    static QColor markerColor;
    static QColor nodeColor;
    static QColor nodeSelectedColor;

#if KAV_EDITOR_LEGACY
    Nodeg(Node *node, QGraphicsItem *parent);
#else
    Nodeg(Node *node, Kavrela::GeoUtil *geo, QGraphicsItem *parent);
#endif
    ~Nodeg() override;

    QRectF boundingRect() const override;
    // The outline, without the marker's reach in device pixels.
    QRectF outlineRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;

#if KAV_EDITOR_LEGACY
    void objectChanged() override;
#else
    void objectChanged(int flags) override;
#endif
    void setWireframe(bool on) override;
    NetObject *networkObject() override;
    void setEdit(bool on) override;
    bool isChanged() override;
    void addEditPoint(const QPointF &p) override;
    void addNewPoint(const QPointF &p) override;
    void shapeChanged(const GeoShape &shape) override;

    void setMarkerVisible(bool visible);
#if KAV_EDITOR_LEGACY
    // Drawn as a point marker that ignores the view's zoom.
    bool isSimple() const { return m_markerMode; }
#else
    bool markerMode() const { return m_markerMode; }
    QPainterPath outline() const { return m_outline; }
#endif

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void setCursorByType();

    Node *m_node;
    QRectF m_rect;
    QPainterPath m_outline;
    Node::Type m_type;
    bool m_wireframe = false;
    bool m_suppress = false;
    // Drawn as the point marker.
    bool m_markerMode = false;
    bool m_changed = false;
#if KAV_EDITOR_LEGACY
    // A rebuild was left to the end of wireframe mode.
    bool m_pending = false;
#else
    bool m_builtInWireframe = false;
#endif
    bool m_markerVisible = true;
};

KAV_EDITOR_END
