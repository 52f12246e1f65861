/*
 * Draws a stop as its outline with a dot, both relative to the stop's position, and lets it be
 * dragged only along the side of its lane. A drag is turned into a distance on that side and
 * stored in the stop.
 */
#include "legacy/scene/ptstopg.h"

#include "legacy/scene/itemcursors.h"
#include "legacy/scene/pathfunctions.h"

#include "legacy/control/ptstop.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/geometry/geoshape.h"
#include "legacy/road/lane.h"

#include <QPainter>

void PtStopg::objectChanged()
{
    prepareGeometryChange();
    setFlag(ItemIsMovable, !isReadOnly());
    m_body = QPainterPath();
    m_dot = QPainterPath();
    m_lane = qobject_cast<Lane *>(m_stop->parent());
    const QPointF p = m_stop->pos();
    // Keeps itemChange() from taking this placement for a drag and storing a new distance.
    m_repositioning = true;
    setPos(p);
    m_repositioning = false;
    m_body.addPolygon(QPolygonF(m_stop->shape().points()));
    m_body.closeSubpath();
    m_body.translate(-p);
    // A circle of 0.7 times the stop's width, in metres.
    const double r = 0.35 * m_stop->width();
    m_dot.addEllipse(geoToXY(p), r, r);
    xyPathToGeo(m_dot);
    m_dot.translate(-p);
    m_bounds = m_body.boundingRect();
}

QVariant PtStopg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && !m_repositioning && m_lane) {
        // The side line lies half a lane width off the skeleton: an offset of -1.75 for a 3.5 m
        // lane.
        const GeoPolyline edge = m_lane->fullSkeleton().parallel(-m_lane->width() * 0.5, true);
        double distance = 0;
        const QPointF point = edge.pointOn(value.toPointF(), &distance, true);
        m_stop->setDistance(distance);
        m_stop->emitDirty();
        // Returning the projected point makes Qt place the item there instead of under the mouse.
        return point;
    }
    return GenericGraphicsItem::itemChange(change, value);
}

