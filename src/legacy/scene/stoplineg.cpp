/*
 * Shows a stop line or start line as a thin closed polygon across its lane, stored as bare points
 * that shape() turns into a path on demand. objectChanged() decides whether the item is visible
 * before it builds anything, so a hidden item holds no outline. Dragging projects the mouse onto
 * the lane's full skeleton and stores the distance found in the line.
 */
#include "legacy/scene/stoplineg.h"

#include "legacy/scene/itemcursors.h"
#include "legacy/scene/itemgeometry_p.h"

#include "legacy/road/lane.h"
#include "legacy/road/stopline.h"

#include <QPainter>

Stoplineg::Stoplineg(Stopline *line, QGraphicsItem *parent)
    : GenericGraphicsItem(parent), m_line(line), m_lane(qobject_cast<Lane *>(line->parent()))
{
    setFlags(ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges
             | (isReadOnly() ? GraphicsItemFlags() : GraphicsItemFlags(ItemIsMovable)));
    updateTooltip();
    setCursor(stoplineCursor);
}

Stoplineg::~Stoplineg() = default;

int Stoplineg::type() const
{
    return Type;
}

QRectF Stoplineg::boundingRect() const
{
    return m_rect;
}

QPainterPath Stoplineg::shape() const
{
    // The outline's elements as they were built (the polygon ends on the
    // closing point, so closing adds none).
    QPainterPath path;
    if (m_outline.isEmpty())
        return path;
    path = QPainterPath(m_outline.constFirst());
    path.reserve(m_outline.size());
    path.addPolygon(m_outline);
    path.closeSubpath();
    return path;
}

NetObject *Stoplineg::networkObject()
{
    return m_line;
}

bool Stoplineg::lineMissing() const
{
    if (!m_lane)
        return true;
    // Each kind is checked against its own counterpart: a lane with only a start line still counts
    // as missing its stop line.
    return m_line->isStopline() ? !m_lane->hasStopline(nullptr) : !m_lane->hasStartline(nullptr);
}

void Stoplineg::objectChanged()
{
    prepareGeometryChange();
    m_outline.clear();
    m_rect = QRectF();
    // Read again before lineMissing(), which depends on m_lane.
    m_lane = qobject_cast<Lane *>(m_line->parent());
    const bool hidden = lineMissing() || m_wireframe;
    // Notes that wireframe mode held back the outline, so that setWireframe(false) knows it has to
    // rebuild it.
    m_hiddenByWireframe = m_wireframe;
    setVisible(!hidden);
    if (hidden)
        return;
    setFlag(ItemIsMovable, !isReadOnly());
    const QLineF line = m_line->line();
    // Keeps itemChange() from storing this placement as a drag.
    m_guard = true;
    setPos(line.center());
    m_guard = false;
    QPainterPath outline;
    addStroke(&outline, GeoPolyline({line.p1(), line.p2()}), 0.5);
    // The outline is built in scene coordinates, so the position has to be set before this shift
    // to item coordinates.
    outline.translate(-pos());
    m_rect = outline.boundingRect();
    // Kept as its points (a stroked line is one closed polygon): a network
    // has many stop lines, and a path costs several times the memory.
    const int n = outline.elementCount();
    m_outline.reserve(n);
    for (int i = 0; i < n; ++i)
        m_outline.append(outline.elementAt(i));
}

void Stoplineg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(isSelected() ? QColor(Qt::yellow) : QColor(Qt::white));
    painter->drawPath(shape());
}

void Stoplineg::setWireframe(bool on)
{
    if (on == m_wireframe)
        return;
    m_wireframe = on;
    if (on) {
        m_hiddenByWireframe = true;
        setVisible(false);
    } else if (m_hiddenByWireframe) {
        // objectChanged() decides on visibility anew, so the item stays hidden if the lane has
        // lost its line in the meantime.
        m_hiddenByWireframe = false;
        objectChanged();
    }
}

QVariant Stoplineg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && !m_guard && m_lane) {
        const GeoPolyline full = m_lane->fullSkeleton();
        double distance = 0;
        const QPointF point = full.pointOn(value.toPointF(), &distance, true);
        // A stop line's distance counts back from the lane's end, a start line's from its
        // beginning. On a 100 m lane, a drop at 98 m stores 2 for a stop line and 98 for a start
        // line.
        if (m_line->isStopline())
            distance = m_lane->fullLength() - distance;
        m_line->setDistance(distance);
        m_line->emitDirty();
        return point;
    }
    // Refuses to show the item while the lane has no such line, even when the request comes from
    // elsewhere.
    if (change == ItemVisibleChange && value.toBool() && lineMissing())
        return false;
    return GenericGraphicsItem::itemChange(change, value);
}
