/*
 * Keeps the item and its node in step in both directions. objectChanged() draws either the node's
 * outline, relative to its position, or a small marker that ignores the view's scale; dragging and
 * shape edits write to the node and then call emitDirty(). Wireframe mode forces the marker, and
 * leaving it rebuilds the item through objectChanged().
 */
#include "legacy/scene/nodeg.h"

#include "legacy/geometry/geofunctions.h"
#include "legacy/scene/itemcursors.h"
#include "legacy/scene/layer.h"

#include "legacy/geometry/geoshape.h"
#include "legacy/road/node.h"

#include <QPainter>

void Nodeg::objectChanged()
{
    prepareGeometryChange();
    setFlag(ItemIsMovable, !isReadOnly());
    // Without this, setPos() below would reach itemChange() and write the position back to the
    // node as if the user had dragged it. Every way out of the method has to clear it again.
    m_suppress = true;
    const QPointF p = m_node->pos();
    setPos(p);
    m_outline = QPainterPath();
    const Node::Type nodeType = m_node->type();
    bool simple;
    const GeoShape &outline = m_node->shape();
    if (!m_wireframe && nodeType != Node::DeadEnd && !outline.isEmpty()) {
        simple = false;
        m_rect = outline.boundingRect();
        m_outline.addPolygon(QPolygonF(outline.points()));
        m_outline.translate(-p);
        m_rect.translate(-p);
    } else {
        simple = true;
        m_rect = QRectF(-5, -5, 10, 10);
    }
    m_pending = m_wireframe;
    // The cursor and the transformation flag depend only on the type and the marker mode, so they
    // are left alone when neither changed; regrouping happens either way.
    if (nodeType == m_type && simple == m_markerMode) {
        Layer::regroup(this);
        m_suppress = false;
        return;
    }
    m_type = nodeType;
    m_markerMode = simple;
    setCursorByType();
    setFlag(ItemIgnoresTransformations, m_markerMode);
    Layer::regroup(this);
    m_suppress = false;
}

QVariant Nodeg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && !m_suppress) {
        m_node->setPos(documentPoint(value.toPointF()));
        m_node->emitDirty();
    }
    return GenericGraphicsItem::itemChange(change, value);
}

void Nodeg::setEdit(bool on)
{
    if (isReadOnly() || on == edited())
        return;
    prepareGeometryChange();
    if (on) {
        startEdit(m_node->shape());
    } else {
        endEdit();
        m_changed = false;
    }
}

void Nodeg::shapeChanged(const GeoShape &shape)
{
    if (!m_node->setCustomShape(shape))
        return;
    if (edited())
        m_changed = true;
    m_node->emitDirty();
}

void Nodeg::setWireframe(bool on)
{
    if (on == m_wireframe)
        return;
    m_wireframe = on;
    if (on) {
        // Point-like until wireframe mode ends; the outline is rebuilt then.
        prepareGeometryChange();
        m_markerMode = true;
        m_outline = QPainterPath();
        m_rect = QRectF(-5, -5, 10, 10);
        m_pending = true;
        setFlag(ItemIgnoresTransformations, true);
        Layer::regroup(this);
    } else if (m_pending) {
        // Cleared first; objectChanged() then sets it anew from m_wireframe, which is already
        // false here.
        m_pending = false;
        objectChanged();
    }
}

