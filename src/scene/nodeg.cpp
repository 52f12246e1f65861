/*
 * Keeps a node's item and its network node in step, in both directions. objectChanged() takes
 * position, shape and type from the node, converts them to scene coordinates if the geometry is
 * projected, and chooses between polygon and marker. itemChange() carries a move of the item back
 * to the node, and m_suppress keeps the item's own repositioning out of that path. Edited shapes
 * come back through shapeChanged().
 */
#include "nodeg.h"

#include "layer.h"
#include "toolcursors.h"

#include "geometry/geoshape.h"
#include "geometry/geoutil.h"

#include <QPainter>

namespace Kavrelga {

void Nodeg::objectChanged(int)
{
    prepareGeometryChange();
    // Movable must be the opposite of read-only, so equal values mean the flag is out of date.
    if (bool(flags() & ItemIsMovable) == isReadOnly())
        setFlag(ItemIsMovable, !isReadOnly());
    QPointF p = m_node->pos();
    if (isProjected(geoUtil()))
        geoUtil()->xyToGeo(&p);
    // setPos() can reach itemChange(), which would write the position just read back into the
    // node.
    m_suppress = true;
    setPos(p);
    m_outline = QPainterPath();
    Kavrela::GeoShape s = m_node->shape();
    if (isProjected(geoUtil()))
        geoUtil()->xyToGeo(&s);
    const Kavrela::Node::Type nodeType = m_node->type();
    bool markerMode;
    if (!m_wireframe && nodeType != Kavrela::Node::DeadEnd && !s.isEmpty()) {
        markerMode = false;
        m_builtInWireframe = false;
        m_rect = s.boundingRect();
        m_outline.addPolygon(QPolygonF(s));
        // The outline is kept relative to the item's position: with the node at (100, 50), a
        // corner at (104, 53) is stored as (4, 3).
        m_outline.translate(-p);
        m_rect.translate(-p);
    } else {
        markerMode = true;
        // Remembers that wireframe left the outline empty, so that setWireframe() knows it must
        // rebuild when the mode is turned off.
        m_builtInWireframe = m_wireframe;
        m_rect = QRectF(-5, -5, 10, 10);
    }
    if (nodeType == m_type && markerMode == m_markerMode) {
        Layer::regroup(this);
        m_suppress = false;
        return;
    }
    m_markerMode = markerMode;
    m_type = nodeType;
    setCursorByType();
    setFlag(ItemIgnoresTransformations, m_markerMode);
    Layer::regroup(this);
    m_suppress = false;
}

QVariant Nodeg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The returned value replaces the requested position. With an attached edge group the item
    // therefore lands where the node ended up, not where it was dragged.
    if (change == ItemPositionChange && !m_suppress) {
        m_node->setPos(netPos(value.toPointF()));
        if (m_node->attachedEdgeGroup())
            return geoPos(m_node->pos());
    }
    return value;
}

void Nodeg::setEdit(bool on)
{
    if (isReadOnly())
        return;
    if (on && !edited()) {
        prepareGeometryChange();
        startEdit(m_node->shape());
        m_suppress = true;
    } else if (!on && edited()) {
        prepareGeometryChange();
        endEdit();
        m_changed = false;
        m_suppress = false;
    }
}

void Nodeg::shapeChanged(const Kavrela::GeoShape &shape)
{
    Kavrela::GeoShape s = shape;
    if (isProjected(geoUtil()))
        geoUtil()->geoToXY(&s);
    if (m_node->setCustomShape(s) && edited())
        m_changed = true;
}

void Nodeg::setWireframe(bool on)
{
    if (on == m_wireframe)
        return;
    m_wireframe = on;
    // The last rebuild skipped the polygon, so it has to be made now. m_wireframe is already false
    // here, which objectChanged() relies on; it ignores the 15.
    if (m_builtInWireframe && !on) {
        objectChanged(15);
        m_builtInWireframe = false;
        setFlag(ItemIgnoresTransformations, m_markerMode);
        Layer::regroup(this);
        return;
    }
    // Here the outline of the last rebuild is still usable, so only the display mode changes. Dead
    // ends and nodes without a shape remain markers when wireframe goes off.
    prepareGeometryChange();
    m_markerMode = on || m_node->type() == Kavrela::Node::DeadEnd || m_node->shape().isEmpty();
    setFlag(ItemIgnoresTransformations, m_markerMode);
    Layer::regroup(this);
}

} // namespace Kavrelga
