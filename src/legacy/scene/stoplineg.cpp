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
    return m_shape;
}

NetObject *Stoplineg::networkObject()
{
    return m_line;
}

bool Stoplineg::lineMissing() const
{
    if (!m_lane)
        return true;
    return m_line->isStopline() ? !m_lane->hasStopline(nullptr) : !m_lane->hasStartline(nullptr);
}

void Stoplineg::objectChanged()
{
    prepareGeometryChange();
    m_shape = QPainterPath();
    m_rect = QRectF();
    m_lane = qobject_cast<Lane *>(m_line->parent());
    const bool hidden = lineMissing() || m_wireframe;
    m_hiddenByWireframe = m_wireframe;
    setVisible(!hidden);
    if (hidden)
        return;
    setFlag(ItemIsMovable, !isReadOnly());
    const QLineF line = m_line->line();
    m_guard = true;
    setPos(line.center());
    m_guard = false;
    addStroke(&m_shape, GeoPolyline({line.p1(), line.p2()}), 0.5);
    m_shape.translate(-pos());
    m_rect = m_shape.boundingRect();
}

void Stoplineg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(isSelected() ? QColor(Qt::yellow) : QColor(Qt::white));
    painter->drawPath(m_shape);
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
        if (m_line->isStopline())
            distance = m_lane->fullLength() - distance;
        m_line->setDistance(distance);
        m_line->emitDirty();
        return point;
    }
    if (change == ItemVisibleChange && value.toBool() && lineMissing())
        return false;
    return GenericGraphicsItem::itemChange(change, value);
}
