#include "nodeg.h"

#include "toolcursors.h"

#include "geometry/geoshape.h"
#include "geometry/geoutil.h"

#include <QPainter>

namespace Kavrelga {

QColor Nodeg::junctionColor = QColor::fromRgba(0x7FA0A0A4);
QColor Nodeg::junctionSelectedColor = QColor::fromRgba(0x7F00FF00);
QColor Nodeg::markerColor = QColor::fromRgba(0xFFFF0000);
QColor Nodeg::nodeColor = QColor::fromRgba(0xFFA0A0A4);
QColor Nodeg::nodeSelectedColor = QColor::fromRgba(0xFF00FF00);

Nodeg::Nodeg(Kavrela::Node *node, Kavrela::GeoUtil *geo, QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), GeometryEditor(this), m_node(node), m_type(node->type())
{
    setFlags(ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setFlag(ItemIsMovable, !isReadOnly());
    setFlag(ItemIgnoresTransformations, true);
    setCursorByType();
    updateTooltip();
    m_suppress = true;
    setPos(geoPos(m_node->pos()));
    m_suppress = false;
}

Nodeg::~Nodeg()
{
    endEdit();
}

void Nodeg::setCursorByType()
{
    setCursor(m_type == Kavrela::Node::DeadEnd ? nodeCursor : junctionCursor);
}

QRectF Nodeg::boundingRect() const
{
    return m_markerMode ? QRectF(-5, -5, 10, 10) : m_rect;
}

QPainterPath Nodeg::shape() const
{
    return m_markerMode ? QGraphicsItem::shape() : m_outline;
}

int Nodeg::type() const
{
    return Type;
}

Kavrela::NetObject *Nodeg::networkObject()
{
    return m_node;
}

void Nodeg::objectChanged(int)
{
    prepareGeometryChange();
    if (bool(flags() & ItemIsMovable) == isReadOnly())
        setFlag(ItemIsMovable, !isReadOnly());
    QPointF p = m_node->pos();
    if (isProjected(geoUtil()))
        geoUtil()->xyToGeo(&p);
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
        m_outline.translate(-p);
        m_rect.translate(-p);
    } else {
        markerMode = true;
        m_builtInWireframe = m_wireframe;
        m_rect = QRectF(-5, -5, 10, 10);
    }
    if (nodeType == m_type && markerMode == m_markerMode) {
        m_suppress = false;
        return;
    }
    m_markerMode = markerMode;
    m_type = nodeType;
    setCursorByType();
    setFlag(ItemIgnoresTransformations, m_markerMode);
    m_suppress = false;
}

void Nodeg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QColor colour;
    if (m_markerMode)
        colour = isSelected() ? nodeSelectedColor : nodeColor;
    else
        colour = isSelected() ? junctionSelectedColor : junctionColor;
    painter->setBrush(colour);
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    painter->setPen(pen);
    if (!m_wireframe && !m_outline.isEmpty())
        painter->drawPath(m_outline);
    if (m_markerVisible) {
        QRectF r(0, 0, 10, 10);
        const QPoint centre = painter->transform().map(QPointF(0, 0)).toPoint();
        r.moveCenter(centre);
        painter->resetTransform();
        if (m_type == Kavrela::Node::DeadEnd)
            painter->drawRect(r);
        else
            painter->drawEllipse(r);
    }
}

QVariant Nodeg::itemChange(GraphicsItemChange change, const QVariant &value)
{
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

bool Nodeg::isChanged()
{
    return m_changed;
}

void Nodeg::addEditPoint(const QPointF &p)
{
    if (edited())
        GeometryEditor::addEditPoint(p);
}

void Nodeg::addNewPoint(const QPointF &p)
{
    if (edited())
        GeometryEditor::addNewPoint(p);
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
    if (m_builtInWireframe && !on) {
        objectChanged(15);
        m_builtInWireframe = false;
        setFlag(ItemIgnoresTransformations, m_markerMode);
        return;
    }
    prepareGeometryChange();
    m_markerMode = on || m_node->type() == Kavrela::Node::DeadEnd || m_node->shape().isEmpty();
    setFlag(ItemIgnoresTransformations, m_markerMode);
}

void Nodeg::setMarkerVisible(bool visible)
{
    if (visible == m_markerVisible)
        return;
    m_markerVisible = visible;
    update();
}

} // namespace Kavrelga
