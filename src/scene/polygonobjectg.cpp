/*
 * Builds the items of free polygons and stops from their network objects and writes moves back to
 * them. Both convert to scene coordinates where the geometry is projected and store their paths
 * relative to the item's position. They differ in when a move is written: the polygon hands over
 * its whole shape when the mouse is released, the stop a new distance along its lane at each
 * position change.
 */
#include "polygonobjectg.h"

#include "pathfunctions.h"
#include "toolcursors.h"

#include "control/ptstop.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geoutil.h"
#include "model/polygonobject.h"
#include "road/lane.h"

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace Kavrelga {

void PolygonObjectg::objectChanged(int)
{
    prepareGeometryChange();
    if (bool(flags() & ItemIsMovable) == isReadOnly())
        setFlag(ItemIsMovable, !isReadOnly());
    m_path = QPainterPath();
    m_path.addPolygon(QPolygonF(m_polygon->shape()));
    xyPathToGeo(m_path, geoUtil());
    m_bounds = m_path.boundingRect();
    // The item's origin is the centre of its bounds: bounds from (10, 20) to (30, 60) put it at
    // (20, 40), and the stored bounds then run from (-10, -20) to (10, 20).
    const QPointF c = m_bounds.center();
    setPos(c);
    m_path.translate(-c);
    m_bounds.translate(-c);
}

void PolygonObjectg::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_moving) {
        m_moving = false;
        // Adding pos() undoes the centring done in objectChanged(), which gives the moved outline;
        // it is then converted back to network coordinates.
        QPolygonF polygon = m_path.toFillPolygon();
        polygon.translate(pos());
        Kavrela::GeoShape s{QVector<QPointF>(polygon)};
        if (isProjected(geoUtil()))
            geoUtil()->geoToXY(&s);
        m_polygon->setShape(s);
    }
    GenericGraphicsItem::mouseReleaseEvent(event);
}

void PolygonObjectg::shapeChanged(const Kavrela::GeoShape &shape)
{
    Kavrela::GeoShape s = shape;
    if (isProjected(geoUtil()))
        geoUtil()->geoToXY(&s);
    // Only a shape that the polygon accepts during an edit counts as a change.
    if (m_polygon->setShape(s) && !m_changed && edited())
        m_changed = true;
}

// --- stop ---------------------------------------------------------------------

void PtStopg::objectChanged(int)
{
    prepareGeometryChange();
    if (bool(flags() & ItemIsMovable) == isReadOnly())
        setFlag(ItemIsMovable, !isReadOnly());
    m_body = QPainterPath();
    m_dot = QPainterPath();
    // Null when the stop's parent is not a lane; itemChange() then leaves positions unconstrained.
    m_lane = qobject_cast<Kavrela::Lane *>(m_stop->parent());
    const QPointF p = m_stop->pos();
    // Without this guard, setPos() could enter itemChange() and set the stop's distance again from
    // its own position.
    m_repositioning = true;
    setPos(geoPos(p));
    m_repositioning = false;
    m_body.addPolygon(QPolygonF(m_stop->shape()));
    const double side = 0.7 * m_stop->width();
    QRectF square(p.x() - side / 2, p.y() - side / 2, side, side);
    // Conversion can swap top and bottom, so the rectangle is normalized to keep its width and
    // height positive.
    if (isProjected(geoUtil()))
        square = QRectF(geoPos(square.topLeft()), geoPos(square.bottomRight())).normalized();
    m_dot.addEllipse(square);
    xyPathToGeo(m_body, geoUtil());
    // pos() is the new position only because setPos() ran above; both paths become relative to it.
    m_body.translate(-pos());
    m_dot.translate(-pos());
    m_bounds = m_body.boundingRect();
}

QVariant PtStopg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Slides the stop along a line parallel to the lane's skeleton, half a lane width to one side:
    // a width of 3.2 gives an offset of -1.6. The distance found goes to the stop, and the
    // matching point is returned so that the item stays on that line.
    if (change == ItemPositionChange && !m_repositioning && m_lane) {
        const Kavrela::GeoPolyline side =
            m_lane->fullSkeleton().parallel(-m_lane->width() / 2, true);
        double d = 0;
        const QPointF q = side.pointOn(netPos(value.toPointF()), &d, true);
        m_stop->setDistance(d);
        return geoPos(q);
    }
    return value;
}

} // namespace Kavrelga
