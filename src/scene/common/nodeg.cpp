#include KAV_EDITOR_GENERATION_HEADER

#include "nodeg.h"

#include "itemcursors.h"
#include "layer.h"
#include "pathfunctions.h"

#include <QPainter>

KAV_EDITOR_BEGIN

QColor Nodeg::junctionColor = QColor::fromRgba(0x7FA0A0A4);
QColor Nodeg::junctionSelectedColor = QColor::fromRgba(0x7F00FF00);
QColor Nodeg::markerColor = QColor::fromRgba(0xFFFF0000);
QColor Nodeg::nodeColor = QColor::fromRgba(0xFFA0A0A4);
QColor Nodeg::nodeSelectedColor = QColor::fromRgba(0xFF00FF00);

#if KAV_EDITOR_LEGACY
Nodeg::Nodeg(Node *node, QGraphicsItem *parent)
    : GenericGraphicsItem(parent), GeometryEditor(this), m_node(node), m_type(node->type())
#else
Nodeg::Nodeg(Node *node, Kavrela::GeoUtil *geo, QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), GeometryEditor(this), m_node(node), m_type(node->type())
#endif
{
    setFlags(ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setFlag(ItemIsMovable, !isReadOnly());
    // Until the first refresh (the node's shape is not asked for here: that
    // would start its rebuild), a dead end is already its marker, any other
    // node a point at its position.
    m_markerMode = m_type == Node::DeadEnd;
    if (m_markerMode) {
        m_rect = QRectF(-5, -5, 10, 10);
        setFlag(ItemIgnoresTransformations, true);
    } else {
        m_rect = QRectF(-1e-9, -1e-9, 2e-9, 2e-9);
    }
    setCursorByType();
    updateTooltip();
    m_suppress = true;
    setPos(itemScenePoint(this, m_node->pos()));
    Layer::regroup(this);
    m_suppress = false;
}

Nodeg::~Nodeg()
{
    endEdit();
}

void Nodeg::setCursorByType()
{
    setCursor(m_type == Node::DeadEnd ? nodeCursor : junctionCursor);
}

QRectF Nodeg::boundingRect() const
{
    if (m_markerMode)
        return QRectF(-5, -5, 10, 10);
    if (!m_markerVisible)
        return m_rect;
    // The marker is drawn over the outline in device pixels: the item's area
    // holds it at the zoom of every view, else a repaint of the item (its
    // removal, a move, a change of colour) would leave marker pixels behind
    // wherever the outline is smaller than the marker. Half the marker, half
    // a pixel for its centre on whole pixels and half the cosmetic pen.
    const double reach = 6 * Layer::largestPixelExtent(scene());
    return m_rect | QRectF(-reach, -reach, 2 * reach, 2 * reach);
}

QRectF Nodeg::outlineRect() const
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

NetObject *Nodeg::networkObject()
{
    return m_node;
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
        drawKeptPath(painter, m_outline);
    if (m_markerVisible) {
        // 10 x 10 device pixels around the node.
        QRectF r(0, 0, 10, 10);
        const QPointF centre = painter->transform().map(QPointF(0, 0));
        r.moveCenter(nodeMarkerOnWholePixels ? QPointF(centre.toPoint()) : centre);
        painter->resetTransform();
        if (m_type == Node::DeadEnd)
            painter->drawRect(r);
        else
            painter->drawEllipse(r);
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

void Nodeg::setMarkerVisible(bool visible)
{
    if (visible == m_markerVisible)
        return;
    m_markerVisible = visible;
    update();
}

KAV_EDITOR_END
