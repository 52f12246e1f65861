#include "legacy/scene/ptstopg.h"

#include "legacy/scene/itemcursors.h"
#include "legacy/scene/pathfunctions.h"

#include "legacy/control/ptstop.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/geometry/geoshape.h"
#include "legacy/road/lane.h"

#include <QPainter>

QColor PtStopg::color = QColor::fromRgba(0x7F59B7ED);
QColor PtStopg::selectedColor = QColor(QRgb(0xFFF308));

PtStopg::PtStopg(PtStop *stop, QGraphicsItem *parent)
    : GenericGraphicsItem(parent), m_stop(stop), m_lane(qobject_cast<Lane *>(stop->parent()))
{
    setFlags(ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setFlag(ItemIsMovable, !isReadOnly());
    updateTooltip();
    setCursor(ptStopCursor);
}

PtStopg::~PtStopg() = default;

int PtStopg::type() const
{
    return Type;
}

QRectF PtStopg::boundingRect() const
{
    return m_rect;
}

QPainterPath PtStopg::shape() const
{
    return m_shape;
}

NetObject *PtStopg::networkObject()
{
    return m_stop;
}

void PtStopg::objectChanged()
{
    prepareGeometryChange();
    setFlag(ItemIsMovable, !isReadOnly());
    m_shape = QPainterPath();
    m_circle = QPainterPath();
    m_lane = qobject_cast<Lane *>(m_stop->parent());
    const QPointF p = m_stop->pos();
    m_guard = true;
    setPos(p);
    m_guard = false;
    m_shape.addPolygon(QPolygonF(m_stop->shape().points()));
    m_shape.closeSubpath();
    m_shape.translate(-p);
    // A circle of 0.7 times the stop's width, in metres.
    const double r = 0.35 * m_stop->width();
    m_circle.addEllipse(geoToXY(p), r, r);
    xyPathToGeo(m_circle);
    m_circle.translate(-p);
    m_rect = m_shape.boundingRect();
}

QVariant PtStopg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && !m_guard && m_lane) {
        const GeoPolyline edge = m_lane->fullSkeleton().parallel(-m_lane->width() * 0.5, true);
        double distance = 0;
        const QPointF point = edge.pointOn(value.toPointF(), &distance, true);
        m_stop->setDistance(distance);
        m_stop->emitDirty();
        return point;
    }
    return GenericGraphicsItem::itemChange(change, value);
}

void PtStopg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(isSelected() ? selectedColor : color);
    painter->drawPath(m_shape);
    painter->drawPath(m_circle);
}
