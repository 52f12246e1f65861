/*
 * Keeps the detector items in step with the model and writes moves made in the scene back to it.
 * Each objectChanged rebuilds the outline in model metres and then converts it to scene
 * coordinates. For the single detector, the group and the emergency sector, place() also positions
 * the item, and m_repositioning tells that move from a drag. Their itemChange turns a drag into a
 * new distance or position in the model. The composite detector follows its skeleton without being
 * placed, and its itemChange deals with stacking instead.
 */
#include "detectorsg.h"

#include "dragdropmarker.h"
#include "pathfunctions.h"
#include "toolcursors.h"

#include "control/compositedetector.h"
#include "control/detector.h"
#include "control/detectorgroup.h"
#include "control/emergencydetector.h"
#include "control/route.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geoutil.h"
#include "road/connection.h"
#include "road/lane.h"

#include <QPainter>
#include <QTransform>

namespace Kavrelga {

namespace {

// The point of the carrier nearest to p (model metres) and its distance
// along the carrier from the start.
QPointF onCarrier(const Kavrela::GeoPolyline &skeleton, const QPointF &p, double *distance)
{
    return skeleton.pointOn(p, distance, true);
}

// Places a positioned item at the model position and makes its path and
// bounds relative to it.
void place(GenericGraphicsItem *item, const QPointF &modelPos, QPainterPath *path,
           QRectF *bounds, bool *repositioning)
{
    // The conversion comes first because the bounds and the position subtracted below are both in
    // scene units.
    xyPathToGeo(*path, item->geoUtil());
    *bounds = path->boundingRect();
    *repositioning = true;
    // setPos calls itemChange before it returns. The flag marks this move as a refresh, so that it
    // is not written back to the model as a drag.
    item->setPos(item->geoPos(modelPos));
    *repositioning = false;
    // The position is read back from the item, so path plus position gives the outline again. With
    // the item at (100, 40), an outline point at (105, 40) is stored as (5, 0).
    path->translate(-item->pos());
    bounds->translate(-item->pos());
}

void syncMovable(GenericGraphicsItem *item)
{
    // Movable and read-only being equal means that the flag is wrong: both true must become fixed,
    // both false must become movable. When they differ, nothing is set.
    if (bool(item->flags() & QGraphicsItem::ItemIsMovable) == item->isReadOnly())
        item->setFlag(QGraphicsItem::ItemIsMovable, !item->isReadOnly());
}

} // namespace

// --- detector ----------------------------------------------------------------

void Detectorg::objectChanged(int)
{
    // Must precede the change of m_bounds, or the scene would keep looking for the item within its
    // old bounds.
    prepareGeometryChange();
    syncMovable(this);
    // The parent is looked up on each refresh, since it decides which skeleton a later drag
    // follows.
    QObject *carrier = m_detector->parent();
    m_lane = qobject_cast<Kavrela::Lane *>(carrier);
    m_connection = qobject_cast<Kavrela::Connection *>(carrier);
    m_route = qobject_cast<Kavrela::Route *>(carrier);
    Kavrela::GeoShape s = m_detector->shape();
    s.close();
    m_path = QPainterPath();
    m_path.addPolygon(QPolygonF(s));
    place(this, m_detector->pos(), &m_path, &m_bounds, &m_repositioning);
}

QVariant Detectorg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The value returned for ItemPositionChange replaces the proposed position, which is how a
    // drag is held on the carrier. On a straight carrier along the x axis, a drag to (12, 3) sets
    // distance 12 and puts the item at (12, 0).
    if (change == ItemPositionChange && !m_repositioning) {
        // The casts give the branches one common type. With no lane, connection or route the
        // result is null, and the move is accepted without touching the model.
        Kavrela::NetObject *carrier = m_lane ? static_cast<Kavrela::NetObject *>(m_lane)
                                    : m_connection ? static_cast<Kavrela::NetObject *>(m_connection)
                                                   : static_cast<Kavrela::NetObject *>(m_route);
        if (!carrier)
            return value;
        double d = 0;
        const QPointF q = onCarrier(carrier->skeleton(), netPos(value.toPointF()), &d);
        m_detector->setDistance(d);
        return geoPos(q);
    }
    return value;
}

// --- detector group --------------------------------------------------------------

void DetectorGroupg::objectChanged(int)
{
    prepareGeometryChange();
    syncMovable(this);
    m_path = QPainterPath();
    Kavrela::GeoPolyline line;
    Kavrela::GeoShape circle;
    QPointF previous;
    const QList<Kavrela::Detector *> detectors = m_group->detectors();
    for (Kavrela::Detector *detector : detectors) {
        const QPointF p = detector->pos();
        // The circle is built once, at the first detector, and then shifted by the step to the
        // next one. For detectors at x = 0, 3 and 6 it moves by 3 each time, so previous has to be
        // updated after the shift.
        if (circle.isEmpty())
            circle.addEllipse(p, 1, 1);
        else
            circle.translate(p - previous);
        previous = p;
        m_path.addPolygon(QPolygonF(circle));
        line.append(p);
    }
    // A band along the line through the detectors joins the separate circles into one outline.
    QPainterPath band;
    band.addPolygon(QPolygonF(line.stroke(1.0)));
    m_path = m_path.united(band);
    place(this, m_group->pos(), &m_path, &m_bounds, &m_repositioning);
    // Comes after place(), which has just set the position that the marker copies.
    if (!m_markers.isEmpty())
        m_markers.first()->setPos(scenePos());
}

QVariant DetectorGroupg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && !m_repositioning) {
        // The detectors and their carrier as they are now: a detector or lane
        // deleted since the last refresh must not be written through.
        const QList<Kavrela::Detector *> detectors = m_group->detectors();
        // first() below needs at least one detector.
        if (detectors.isEmpty())
            return value;
        QObject *carrierObject = detectors.first()->parent();
        auto *lane = qobject_cast<Kavrela::Lane *>(carrierObject);
        auto *connection = qobject_cast<Kavrela::Connection *>(carrierObject);
        // Groups are moved along a lane or a connection. On any other carrier the item takes the
        // new position and the detectors keep their distances.
        if (!lane && !connection)
            return value;
        const Kavrela::GeoPolyline skeleton = lane ? lane->skeleton() : connection->skeleton();
        // Both positions are measured along the same skeleton, and each detector moves by the
        // difference, which keeps their spacing. With the group at 20 and the drag at 26,
        // detectors at 20 and 20.5 go to 26 and 26.5.
        double dc = 0;
        double dp = 0;
        onCarrier(skeleton, m_group->pos(), &dc);
        onCarrier(skeleton, netPos(value.toPointF()), &dp);
        for (Kavrela::Detector *detector : detectors)
            detector->setDistance(detector->distance() + dp - dc);
        // Asked again after the shift, so the item lands where the moved detectors put the group,
        // not under the cursor.
        return geoPos(m_group->pos());
    }
    return value;
}

// --- composite detector -------------------------------------------------------------

void CompositeDetectorg::objectChanged(int)
{
    prepareGeometryChange();
    m_body = QPainterPath();
    m_head = QPainterPath();
    m_start = QPainterPath();
    m_bounds = QRectF();
    const Kavrela::GeoPolyline s = m_detector->skeleton();
    // The paths and bounds are already cleared, so an empty skeleton leaves nothing to draw. Going
    // on would read its first point.
    if (s.isEmpty())
        return;
    // The body stops 2 m before the end to leave room for the arrowhead: on a 50 m skeleton it
    // covers 0 to 48 and the head 48 to 50.
    const Kavrela::GeoPolyline b = s.part(0, s.length() - 2, true);
    // The head takes its direction from the last segment of the body, so a body with fewer than
    // two points gets none.
    if (b.count() >= 2) {
        const QLineF last = b.lastLine();
        QTransform frame;
        frame.translate(last.p2().x(), last.p2().y());
        // QLineF measures angles against the sense of QTransform::rotate, hence the minus. A
        // segment pointing along (0, 1) has angle 270, and rotating by -270 takes the tip (2, 0)
        // to (0, 2).
        frame.rotate(-last.angle());
        const QPolygonF head(QVector<QPointF>{frame.map(QPointF(0, -0.8)), frame.map(QPointF(2, 0)),
                                              frame.map(QPointF(0, 0.8)),
                                              frame.map(QPointF(0, -0.8))});
        m_head.addPolygon(head);
    }
    m_body.addPolygon(QPolygonF(b.stroke(1.0)));
    Kavrela::GeoShape circle;
    circle.addEllipse(s.constFirst(), 1, 1);
    m_start.addPolygon(QPolygonF(circle));
    xyPathToGeo(m_body, geoUtil());
    xyPathToGeo(m_head, geoUtil());
    xyPathToGeo(m_start, geoUtil());
    m_bounds = m_body.boundingRect() | m_head.boundingRect() | m_start.boundingRect();
}

QVariant CompositeDetectorg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSelectedHasChanged) {
        // A selected item is lifted slightly above its unselected siblings. With a parent at 5 it
        // gets 5.1, and deselecting returns it to 5.
        const double base = parentItem() ? parentItem()->zValue() : 0;
        setZValue(value.toBool() ? base + 0.1 : base);
    }
    return QGraphicsItem::itemChange(change, value);
}

// --- emergency detector -------------------------------------------------------------

void EmergencyDetectorg::objectChanged(int)
{
    prepareGeometryChange();
    syncMovable(this);
    const QPointF p = m_detector->pos();
    const double r = m_detector->radius();
    // The dot and the sector merged into one outline, whatever their
    // orientations.
    QPainterPath dot;
    dot.addEllipse(p, 2, 2);
    QPainterPath sector;
    sector.moveTo(p);
    // The sector is centred on the direction: direction 90 with sweep 60 runs from 60 to 120.
    // Starting at the centre lets arcTo draw the first radius and closeSubpath the second.
    sector.arcTo(QRectF(p.x() - r, p.y() - r, 2 * r, 2 * r),
                 m_detector->directionAngle() - m_detector->sweepAngle() / 2,
                 m_detector->sweepAngle());
    sector.closeSubpath();
    m_path = dot.united(sector).simplified();
    place(this, p, &m_path, &m_bounds, &m_repositioning);
}

QVariant EmergencyDetectorg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Unlike the other detectors, this one is not tied to a carrier, so the proposed position goes
    // to the model and is returned unchanged.
    if (change == ItemPositionChange && !m_repositioning)
        m_detector->setPos(netPos(value.toPointF()));
    return value;
}

} // namespace Kavrelga
