/*
 * Shows where a split begins as a bar across the lane, and turns a drag into a new distance along
 * the full skeleton. objectChanged() works out bar and arrow in plane metres, converts them to
 * geographic coordinates and then makes them relative to the item's position. The first split, at
 * distance 0, gets an item too, but one that stays hidden and cannot be selected.
 */
#include "legacy/scene/splitg.h"

#include "legacy/scene/itemcursors.h"
#include "legacy/scene/itemgeometry_p.h"
#include "legacy/scene/pathfunctions.h"

#include "legacy/geometry/geofunctions.h"
#include "legacy/road/lane.h"
#include "legacy/road/split.h"

#include <QPainter>

#include <cmath>

Splitg::Splitg(Split *split, QGraphicsItem *parent)
    : GenericGraphicsItem(parent), m_split(split), m_lane(qobject_cast<Lane *>(split->parent()))
{
    // Qt reports position changes to itemChange() only with ItemSendsGeometryChanges set; dragging
    // along the lane depends on it.
    GraphicsItemFlags flags = ItemIsFocusable | ItemSendsGeometryChanges;
    if (!isReadOnly())
        flags |= ItemIsMovable;
    if (!isFirst())
        flags |= ItemIsSelectable;
    setFlags(flags);
    // The first split is never shown (see itemChange), so it needs no pixel
    // size: drawn in device pixels it would be handed by the scene's index
    // to every look-up, one per lane.
    updateTooltip();
    setCursor(splitCursor);
    if (isFirst())
        setVisible(false);
}

Splitg::~Splitg() = default;

bool Splitg::isFirst() const
{
    // The tolerance lets a distance with a tiny rounding error still count as 0.
    return std::fabs(m_split->distance()) <= 1e-12;
}

int Splitg::type() const
{
    return Type;
}

QRectF Splitg::boundingRect() const
{
    return m_rect;
}

QPainterPath Splitg::shape() const
{
    return m_shape;
}

NetObject *Splitg::networkObject()
{
    return m_split;
}

void Splitg::objectChanged()
{
    prepareGeometryChange();
    setFlag(ItemIsMovable, !isReadOnly());
    m_lane = qobject_cast<Lane *>(m_split->parent());
    m_shape = QPainterPath();
    m_arrow.clear();
    m_direction = QLineF();
    m_rect = QRectF();
    // Everything was cleared above, so an item without a lane has an empty shape and empty bounds.
    if (!m_lane)
        return;
    const GeoPolyline full = m_lane->fullSkeleton();
    const double distance = m_split->distance();
    QPointF point;
    full.lineAtDistance(distance, false, &point);
    // The guard marks the move as coming from the model; otherwise itemChange() would store a
    // distance and report the split dirty on each update.
    m_guard = true;
    setPos(point);
    m_guard = false;
    if (std::fabs(distance) <= 1e-12 || full.count() < 2) {
        setVisible(false);
        return;
    }
    const double w = m_lane->width();
    const GeoPolyline plane = geoToXY(full);
    QPointF at;
    QLineF direction = plane.lineAtDistance(distance, false, &at);
    // Starts the direction line at the split's own point, so that the bar built from its normal is
    // centred on the skeleton there.
    direction.translate(at - direction.p1());
    direction.setLength(w);
    QLineF normal = direction.normalVector();
    const GeoPolyline bar({normal.pointAt(-0.5), normal.pointAt(0.5)}, true);
    addStroke(&m_shape, bar, 0.5);
    xyPathToGeo(m_shape);
    // For a lane 3.5 m wide the barbs lie 1.75 m behind the tip and 0.7 m to each side.
    m_arrow = framePolygon(
        direction, {QPointF(-0.5 * w, -0.2 * w), QPointF(0, 0), QPointF(-0.5 * w, 0.2 * w)});
    m_direction = xyToGeo(direction);
    // Valid only after setPos() above: the geometry is still in scene coordinates here, and
    // paint() needs it relative to the item.
    const QPointF offset = -pos();
    m_shape.translate(offset);
    m_arrow.translate(offset);
    m_direction.translate(offset);
    // The direction may run left or up, which gives a rectangle of negative size; normalized()
    // corrects that before the union.
    m_rect = m_shape.boundingRect() | QRectF(m_direction.p1(), m_direction.p2()).normalized();
}

void Splitg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(isSelected() ? QColor(Qt::yellow) : QColor(Qt::lightGray));
    drawKeptPath(painter, m_shape);
    if (isSelected()) {
        QPen red(Qt::red);
        red.setCosmetic(true);
        painter->setPen(red);
        painter->drawLine(m_direction);
        painter->drawPolyline(m_arrow);
    }
}

QVariant Splitg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && !m_guard && m_lane) {
        const GeoPolyline full = m_lane->fullSkeleton();
        double distance = 0;
        const QPointF point = full.pointOn(value.toPointF(), &distance, false);
        m_split->setDistance(distance);
        m_split->emitDirty();
        // The item lands on the skeleton point nearest to the mouse, not on the mouse position
        // itself.
        return point;
    }
    // Refuses any request to show the first split, whoever makes it.
    if (change == ItemVisibleChange && value.toBool() && isFirst())
        return false;
    return GenericGraphicsItem::itemChange(change, value);
}
