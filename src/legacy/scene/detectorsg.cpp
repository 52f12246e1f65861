/*
 * Builds the outlines of the detector items and feeds drags back to the model. Each objectChanged
 * reads the model afresh; the group, composite and emergency shapes are laid out in plane metres
 * first and then converted. Detector, group and emergency items go through place, which positions
 * the item and makes its shape relative, while composite and priority items stay in the
 * coordinates they were built in. For the three placed items itemChange carries a drag to the
 * model, and m_repositioning marks moves that came from the model, so that they are not written
 * back.
 */
#include "legacy/scene/detectorsg.h"

#include "legacy/scene/dragdropmarker.h"
#include "legacy/scene/itemcursors.h"
#include "legacy/scene/itemgeometry_p.h"
#include "legacy/scene/layer.h"
#include "legacy/scene/pathfunctions.h"

#include "legacy/control/compositedetector.h"
#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/control/emergencydetector.h"
#include "legacy/control/prioritydetector.h"
#include "legacy/control/route.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/geometry/geoshape.h"
#include "legacy/road/connection.h"
#include "legacy/road/lane.h"

#include <QPainter>

namespace {

// A closed polygon as a path.
QPainterPath polygonPath(const GeoPoints &points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(points.points()));
    path.closeSubpath();
    return path;
}

// Moves the item to pos without writing the model, and makes path and rect
// relative to it.
void place(QGraphicsItem *item, const QPointF &pos, bool *guard, QPainterPath *path, QRectF *rect)
{
    *guard = true;
    // setPos raises ItemPositionChange, which the items' itemChange does not write to the model
    // while the guard is set. The path and the rectangle must still be unshifted here: a second
    // call on the same shapes would shift them twice.
    item->setPos(pos);
    *guard = false;
    path->translate(-pos);
    rect->translate(-pos);
}

} // namespace

// --- detector ------------------------------------------------------------------

void Detectorg::objectChanged()
{
    // Has to come before m_bounds changes, or the scene would go on using the old rectangle for
    // this item.
    prepareGeometryChange();
    setFlag(ItemIsMovable, !isReadOnly());
    QObject *host = m_detector->parent();
    // The host is kept by kind for itemChange, which needs the skeleton the detector slides along.
    // With a host of another kind all three are null and a drag changes only the item.
    m_lane = qobject_cast<Lane *>(host);
    m_connection = qobject_cast<Connection *>(host);
    m_route = qobject_cast<Route *>(host);
    m_path = polygonPath(m_detector->shape());
    m_bounds = m_path.boundingRect();
    place(this, m_detector->pos(), &m_repositioning, &m_path, &m_bounds);
}

QVariant Detectorg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && !m_repositioning) {
        GeoPolyline skeleton;
        if (m_lane)
            skeleton = m_lane->skeleton();
        else if (m_connection)
            skeleton = m_connection->skeleton();
        else if (m_route)
            skeleton = m_route->skeleton();
        else
            return value;
        double distance = 0;
        // The proposed position is projected on the carrier. The distance goes into the model, and
        // the projected point is returned in place of the cursor's, so the item stays on the
        // skeleton.
        const QPointF point = skeleton.pointOn(value.toPointF(), &distance, true);
        m_detector->setDistance(distance);
        m_detector->emitDirty();
        return point;
    }
    return GenericGraphicsItem::itemChange(change, value);
}

// --- detector group ------------------------------------------------------------

void DetectorGroupg::objectChanged()
{
    prepareGeometryChange();
    setFlag(ItemIsMovable, !isReadOnly());
    // A circle of 1 m around every detector, joined by a 1 m band, in
    // metres.
    QPainterPath path;
    GeoPolyline line(true);
    const QList<Detector *> detectors = m_group->detectors();
    for (Detector *detector : detectors) {
        const QPointF p = geoToXY(detector->pos());
        GeoShape circle(true);
        circle.addEllipse(p, 1, 1);
        path.addPolygon(QPolygonF(circle.points()));
        path.closeSubpath();
        line.append(p);
    }
    // The band follows the order of the group's list. A single detector has only its circle.
    if (line.count() >= 2) {
        QPainterPath band;
        band.addPolygon(QPolygonF(line.stroke(1.0).points()));
        path = path.united(band);
    }
    // The conversion has to precede place, which shifts the path by a position in scene
    // coordinates.
    xyPathToGeo(path);
    m_path = path;
    m_bounds = m_path.boundingRect();
    place(this, m_group->pos(), &m_repositioning, &m_path, &m_bounds);
    // Read after place, so that the marker goes to the new position.
    if (!m_markers.isEmpty())
        m_markers.first()->setPos(scenePos());
}

QVariant DetectorGroupg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && !m_repositioning) {
        // The detectors and their carrier as they are now.
        const QList<Detector *> detectors = m_group->detectors();
        if (detectors.isEmpty())
            return value;
        // The first detector's host stands for the whole group, and the shift is measured on its
        // skeleton. If it is neither a lane nor a connection, the item moves and the model stays
        // as it is.
        QObject *host = detectors.first()->parent();
        auto *lane = qobject_cast<Lane *>(host);
        auto *connection = qobject_cast<Connection *>(host);
        if (!lane && !connection)
            return value;
        const GeoPolyline skeleton = lane ? lane->skeleton() : connection->skeleton();
        double before = 0;
        double after = 0;
        // Both the old and the proposed position are projected on the skeleton, and the difference
        // is added to each detector's distance, which keeps their spacing. A group at 40 dragged
        // to 55 takes detectors at 38 and 42 to 53 and 57.
        skeleton.pointOn(m_group->pos(), &before, true);
        skeleton.pointOn(value.toPointF(), &after, true);
        for (Detector *detector : detectors)
            detector->setDistance(detector->distance() + after - before);
        m_group->emitDirty();
        // Asked for again after the shift, so the item goes where the model now puts the group and
        // not where the cursor is.
        return m_group->pos();
    }
    return GenericGraphicsItem::itemChange(change, value);
}

// --- composite detector --------------------------------------------------------

void CompositeDetectorg::objectChanged()
{
    prepareGeometryChange();
    m_body = QPainterPath();
    m_head = QPainterPath();
    m_start = QPainterPath();
    m_bounds = QRectF();
    // An empty skeleton returns with the shapes already cleared, so nothing of an earlier outline
    // remains.
    const GeoPolyline skeleton = m_detector->skeleton();
    if (skeleton.isEmpty())
        return;
    // In metres: the skeleton less its last 2 m as a 1 m band, a 2 m head
    // beyond it and a circle of 1 m at the start.
    const GeoPolyline plane = skeleton.count() < 2
                                  ? GeoPolyline({geoToXY(skeleton.constFirst())}, true)
                                  : geoToXY(skeleton);
    // A straight skeleton of 30 m gives a body from 0 to 28, and the head, built on the body's
    // last segment, reaches on to 30. A single point has no direction and yields just the circle.
    const GeoPolyline body = plane.count() < 2 ? plane : plane.part(0, plane.length() - 2, true);
    if (body.count() >= 2) {
        const QLineF last = body.lastLine();
        m_head.addPolygon(framePolygon(
            last, {QPointF(0, -0.8), QPointF(2, 0), QPointF(0, 0.8), QPointF(0, -0.8)}));
        m_body.addPolygon(QPolygonF(body.stroke(1.0).points()));
        m_body.closeSubpath();
        xyPathToGeo(m_body);
    }
    GeoShape circle(true);
    circle.addEllipse(plane.constFirst(), 1, 1);
    m_start.addPolygon(QPolygonF(circle.points()));
    m_start.closeSubpath();
    xyPathToGeo(m_start);
    m_bounds = m_body.boundingRect() | m_head.boundingRect() | m_start.boundingRect();
}

QVariant CompositeDetectorg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSelectedHasChanged) {
        QGraphicsItem *parent = parentItem();
        Layer *layer = Layer::fromParent(parent);
        // The base is looked up at each change: the layer's z value, else the parent's, else 0.
        // Selection lifts the item 0.1 above it and deselection puts it back, so repeated
        // selecting does not add up.
        const double base = layer ? layer->zValue() : parent ? parent->zValue() : 0;
        setZValue(value.toBool() ? base + 0.1 : base);
    }
    return GenericGraphicsItem::itemChange(change, value);
}

// --- emergency detector --------------------------------------------------------

void EmergencyDetectorg::objectChanged()
{
    prepareGeometryChange();
    setFlag(ItemIsMovable, !isReadOnly());
    const double r = m_detector->radius();
    const QPointF centre = geoToXY(m_detector->pos());
    // In metres: a 2 m circle around the centre and the sector of the
    // square of side 2r, from direction - sweep / 2 over sweep degrees.
    QPainterPath circle;
    circle.addEllipse(centre, 2.0, 2.0);
    const QRectF square(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    const double sweep = m_detector->sweepAngle();
    QPainterPath sector;
    sector.moveTo(centre);
    // arcTo starts with a line from the centre to the beginning of the arc, and closing the
    // subpath draws the other side. A direction of 90 with a sweep of 60 runs from 60 to 120
    // degrees.
    sector.arcTo(square, m_detector->directionAngle() - sweep / 2, sweep);
    sector.closeSubpath();
    // One outline: the union (the overlap is no hole).
    QPainterPath path = circle.united(sector);
    path = path.simplified();
    xyPathToGeo(path);
    m_path = path;
    m_bounds = m_path.boundingRect();
    place(this, m_detector->pos(), &m_repositioning, &m_path, &m_bounds);
}

// The proposed position is stored as it is, with no skeleton to snap to. A move made by place is
// left out, because its position was just read from the model.
QVariant EmergencyDetectorg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The position goes into the model; the detector reports no change
    // itself (no dirty()).
    if (change == ItemPositionChange && !m_repositioning)
        m_detector->setPos(value.toPointF());
    return GenericGraphicsItem::itemChange(change, value);
}

// --- priority detector ---------------------------------------------------------

QColor PriorityDetectorg::color = QColor::fromRgba(0x7F694DE6);
// The top byte is the alpha value: a selected item is opaque, an unselected one about half
// transparent.
QColor PriorityDetectorg::selectedColor = QColor::fromRgba(0xFFF6FB00);

PriorityDetectorg::PriorityDetectorg(PriorityDetector *detector, QGraphicsItem *parent)
    : GenericGraphicsItem(parent), m_detector(detector)
{
    // Without the movable flag the item can be selected but not dragged, so it needs no itemChange
    // of its own.
    setFlags(ItemIsSelectable | ItemIsFocusable);
    updateTooltip();
    setCursor(pdtCursor);
}

PriorityDetectorg::~PriorityDetectorg() = default;

int PriorityDetectorg::type() const
{
    return Type;
}

// Set by objectChanged together with m_path, which is also what paint draws, so the two must
// change together.
QRectF PriorityDetectorg::boundingRect() const
{
    return m_bounds;
}

QPainterPath PriorityDetectorg::shape() const
{
    return m_path;
}

NetObject *PriorityDetectorg::networkObject()
{
    return m_detector;
}

void PriorityDetectorg::objectChanged()
{
    prepareGeometryChange();
    // Cleared ahead of the early return, so a skeleton of fewer than two points leaves nothing to
    // draw or pick.
    m_arrow.clear();
    m_path = QPainterPath();
    m_bounds = QRectF();
    const GeoPolyline skeleton = m_detector->skeleton();
    if (skeleton.count() < 2)
        return;
    const QLineF last = geoToXY(QLineF(skeleton.at(skeleton.count() - 2), skeleton.constLast()));
    // The frame 9 m back from the end.
    QLineF back = last;
    // pointAt takes a fraction of the segment: on 12 m, 1 - 9 / 12 gives 0.25, which is 3 m from
    // its start. On a segment shorter than 9 m the fraction is negative and the point lies behind
    // the start on the same straight line. The length test avoids a division by zero.
    back.setP2(last.pointAt(last.length() > 0 ? 1 - 9.0 / last.length() : 1));
    // Only the end is taken from back; the direction comes from last. For a last segment of less
    // than 9 m back points the other way, and at exactly 9 m it has no length.
    QLineF frame(back.p2() - (last.p2() - last.p1()), back.p2());
    m_arrow = framePolygon(frame, {QPointF(0, -3), QPointF(9, 0), QPointF(0, 3), QPointF(0, -3)});
    GeoPolyline trimmed = skeleton;
    // The band gives up the 9 m that the arrow takes. If fewer than two points are left, the arrow
    // stands alone.
    trimmed.trim(0.0, 9.0);
    if (trimmed.count() >= 2)
        addStroke(&m_path, trimmed, 2.0);
    m_path.addPolygon(m_arrow);
    m_bounds = m_path.boundingRect();
}

void PriorityDetectorg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    // A cosmetic pen keeps its width on the screen at every zoom.
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(isSelected() ? selectedColor : color);
    drawKeptPath(painter, m_path);
}
