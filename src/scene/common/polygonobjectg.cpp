/*
 * Two scene items that paint from cached paths and bounds. The polygon item knows two kinds of
 * change, kept apart by m_editable: a mouse drag, noted in m_moving, and vertex editing, which
 * setEdit starts from the model's shape and hands to GeometryEditor. The stop item has no vertex
 * editing.
 */
#include KAV_EDITOR_GENERATION_HEADER

#include "polygonobjectg.h"

#include "itemcursors.h"
#include "pathfunctions.h"

#include <QApplication>
#include <QPainter>

KAV_EDITOR_BEGIN

#if KAV_EDITOR_LEGACY
PolygonObjectg::PolygonObjectg(PolygonObject *polygon, QGraphicsItem *parent)
    : GenericGraphicsItem(parent), GeometryEditor(this), m_polygon(polygon)
#else
PolygonObjectg::PolygonObjectg(PolygonObject *polygon, Kavrela::GeoUtil *geo,
                               QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), GeometryEditor(this), m_polygon(polygon)
#endif
{
    // Without ItemSendsGeometryChanges Qt would not report position changes to itemChange, and
    // drags would go unnoticed.
    setFlags(ItemIsSelectable | ItemSendsGeometryChanges);
    setFlag(ItemIsMovable, !isReadOnly());
    updateTooltip();
}

PolygonObjectg::~PolygonObjectg()
{
    endEdit();
}

QRectF PolygonObjectg::boundingRect() const
{
    return m_bounds;
}

QPainterPath PolygonObjectg::shape() const
{
    return m_path;
}

int PolygonObjectg::type() const
{
    return Type;
}

NetObject *PolygonObjectg::networkObject()
{
    return m_polygon;
}

void PolygonObjectg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    pen.setColor(QColor(m_polygon->borderColor()));
    painter->setPen(pen);
    QColor fill(m_polygon->backgroundColor());
    if (isSelected())
        fill = fill.lighter(200);
    painter->setBrush(fill);
    drawKeptPath(painter, m_path);
}

// The button test keeps a position set by code from counting as a drag. The move has already
// happened when it is reported, so the returned value cannot alter it.
QVariant PolygonObjectg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // A move by the mouse is written to the model when the button is released.
    if (change == ItemPositionHasChanged && m_editable && !m_moving &&
        (QApplication::mouseButtons() & Qt::LeftButton))
        m_moving = true;
    return value;
}

void PolygonObjectg::setEdit(bool on)
{
    // Asking for the current state does nothing, so a repeated start cannot replace an edit under
    // way with the model's shape.
    if (isReadOnly() || edited() == on)
        return;
    prepareGeometryChange();
    if (on) {
        startEdit(m_polygon->shape());
        m_editable = false;
    } else {
        endEdit();
        // isChanged() answers false from here, so a caller has to ask before it ends the edit.
        m_changed = false;
        m_editable = true;
    }
}

bool PolygonObjectg::isChanged()
{
    return m_changed;
}

void PolygonObjectg::addEditPoint(const QPointF &p)
{
    if (edited())
        GeometryEditor::addEditPoint(p);
}

void PolygonObjectg::addNewPoint(const QPointF &p)
{
    if (edited())
        GeometryEditor::addNewPoint(p);
}

// --- stop --------------------------------------------------------------------

QColor PtStopg::color = QColor::fromRgba(0x7F59B7ED);
// Opaque, unlike the normal colour, whose alpha is 0x7F of 0xFF.
QColor PtStopg::selectedColor = QColor(0xFF, 0xF3, 0x08);

#if KAV_EDITOR_LEGACY
// The stop must not be null, as its parent is read here; m_lane is null when that parent is not a
// Lane.
PtStopg::PtStopg(PtStop *stop, QGraphicsItem *parent)
    : GenericGraphicsItem(parent), m_stop(stop), m_lane(qobject_cast<Lane *>(stop->parent()))
#else
PtStopg::PtStopg(PtStop *stop, Kavrela::GeoUtil *geo, QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), m_stop(stop)
#endif
{
    setFlags(ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setFlag(ItemIsMovable, !isReadOnly());
    setCursor(ptStopCursor);
    updateTooltip();
}

PtStopg::~PtStopg() = default;

QRectF PtStopg::boundingRect() const
{
    return m_bounds;
}

QPainterPath PtStopg::shape() const
{
    return m_body;
}

int PtStopg::type() const
{
    return Type;
}

NetObject *PtStopg::networkObject()
{
    return m_stop;
}

void PtStopg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(isSelected() ? selectedColor : color);
    drawKeptPath(painter, m_body);
    // Drawn last to lie on top of the body; shape() leaves it out, so the dot takes no clicks of
    // its own.
    drawKeptPath(painter, m_dot);
}

KAV_EDITOR_END
