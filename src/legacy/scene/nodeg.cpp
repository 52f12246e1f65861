#include "legacy/scene/nodeg.h"

#include "legacy/scene/itemcursors.h"

#include "legacy/geometry/geoshape.h"
#include "legacy/road/node.h"

#include <QPainter>

QColor Nodeg::nodeColor = QColor::fromRgba(0xFFA0A0A4);
QColor Nodeg::nodeSelectedColor = QColor::fromRgba(0xFF00FF00);
QColor Nodeg::junctionColor = QColor::fromRgba(0x7FA0A0A4);
QColor Nodeg::junctionSelectedColor = QColor::fromRgba(0x7F00FF00);
QColor Nodeg::markerColor = QColor::fromRgba(0xFFFF0000);

Nodeg::Nodeg(Node *node, QGraphicsItem *parent)
    : GenericGraphicsItem(parent), GeometryEditor(this), m_node(node), m_type(node->type())
{
    setFlags(ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setFlag(ItemIsMovable, !isReadOnly());
    setFlag(ItemIgnoresTransformations, m_simple);
    setCursorByType();
    updateTooltip();
    m_guard = true;
    setPos(m_node->pos());
    m_guard = false;
}

Nodeg::~Nodeg()
{
    endEdit();
}

void Nodeg::setCursorByType()
{
    const bool junction = m_type == Node::Junction || m_type == Node::Controlled;
    setCursor(junction ? junctionCursor : nodeCursor);
}

int Nodeg::type() const
{
    return Type;
}

QRectF Nodeg::boundingRect() const
{
    return m_simple ? QRectF(-5, -5, 10, 10) : m_rect;
}

QPainterPath Nodeg::shape() const
{
    return m_simple ? QGraphicsItem::shape() : m_path;
}

NetObject *Nodeg::networkObject()
{
    return m_node;
}

void Nodeg::objectChanged()
{
    prepareGeometryChange();
    setFlag(ItemIsMovable, !isReadOnly());
    m_guard = true;
    const QPointF p = m_node->pos();
    setPos(p);
    m_path = QPainterPath();
    const int nodeType = m_node->type();
    bool simple;
    const GeoShape &outline = m_node->shape();
    if (!m_wireframe && nodeType != Node::DeadEnd && !outline.isEmpty()) {
        simple = false;
        m_rect = outline.boundingRect();
        m_path.addPolygon(QPolygonF(outline.points()));
        m_path.translate(-p);
        m_rect.translate(-p);
    } else {
        simple = true;
        m_rect = QRectF(-5, -5, 10, 10);
    }
    m_pending = m_wireframe;
    if (nodeType == m_type && simple == m_simple) {
        m_guard = false;
        return;
    }
    m_type = nodeType;
    m_simple = simple;
    setCursorByType();
    setFlag(ItemIgnoresTransformations, m_simple);
    m_guard = false;
}

void Nodeg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QColor colour;
    if (m_simple)
        colour = isSelected() ? nodeSelectedColor : nodeColor;
    else
        colour = isSelected() ? junctionSelectedColor : junctionColor;
    painter->setBrush(colour);
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    painter->setPen(pen);
    if (!m_path.isEmpty())
        painter->drawPath(m_path);
    if (m_markerVisible) {
        QRectF r(0, 0, 10, 10);
        r.moveCenter(painter->transform().map(QPointF(0, 0)));
        painter->resetTransform();
        if (m_type == Node::DeadEnd)
            painter->drawRect(r);
        else
            painter->drawEllipse(r);
    }
}

QVariant Nodeg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && !m_guard) {
        m_node->setPos(value.toPointF());
        m_node->emitDirty();
    }
    return value;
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
        m_simple = true;
        m_path = QPainterPath();
        m_rect = QRectF(-5, -5, 10, 10);
        m_pending = true;
        setFlag(ItemIgnoresTransformations, true);
    } else if (m_pending) {
        m_pending = false;
        objectChanged();
    }
}

void Nodeg::setMarkerVisible(bool visible)
{
    if (visible == m_markerVisible)
        return;
    m_markerVisible = visible;
    update();
}
