/*
 * Places a crosswalk by its offsets on one or two lanes and turns mouse movement back into
 * offsets. pointAt() leads from an offset to a point and distanceOn() back, both counting from the
 * junction. objectChanged() rebuilds outline, stripes and handles from the model, relative to the
 * item's position. Moving the whole item goes through itemChange() and shifts both offsets,
 * whereas mouseMoveEvent() changes the offset of the one end being dragged.
 */
#include "crosswalkg.h"

#include "dragdropmarker.h"
#include "geometryeditor.h"
#include "layer.h"
#include "networkg.h"
#include "pathfunctions.h"
#include "toolcursors.h"

#include "geometry/flatgeometry.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geoutil.h"
#include "road/crosswalk.h"
#include "road/edge.h"
#include "road/lane.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QtMath>

namespace Kavrelga {

QPointF CrossWalkg::pointAt(Kavrela::Lane *lane, double offset) const
{
    // Skeleton distances run from the lane's start, so for a lane that ends at the junction the
    // offset is turned round: offset 5 on a lane of length 50 lies at 45, but at 5 on a lane that
    // leaves the junction.
    const bool fromEnd = lane->endNode() == m_crosswalk->junction();
    QPointF p;
    lane->fullSkeleton().lineAtDistance(fromEnd ? lane->fullLength() - offset : offset, true,
                                        &p);
    return p;
}

// Inverse of pointAt(): projects the point onto the lane and returns its distance from the
// junction. The optional foot receives the projected point in model coordinates.
double CrossWalkg::distanceOn(Kavrela::Lane *lane, const QPointF &modelPoint,
                              QPointF *foot) const
{
    double d = 0;
    const QPointF q = lane->fullSkeleton().pointOn(modelPoint, &d, true);
    if (foot)
        *foot = q;
    if (lane->endNode() == m_crosswalk->junction())
        d = lane->fullLength() - d;
    return d;
}

void CrossWalkg::objectChanged(int)
{
    prepareGeometryChange();
    // Equal values mean that the flag contradicts the read-only state; only then is it touched.
    if (bool(flags() & ItemIsMovable) == isReadOnly())
        setFlag(ItemIsMovable, !isReadOnly());
    const Kavrela::GeoShape s = m_crosswalk->shape();
    m_polygon = QPainterPath();
    m_polygon.addPolygon(QPolygonF(s));
    m_stripes = QPainterPath();
    Kavrela::Lane *lane1 = m_crosswalk->lane1();
    Kavrela::Lane *lane2 = m_crosswalk->lane2();
    const Kavrela::GeoPolyline skeleton = m_crosswalk->skeleton();

    if (s.size() > 3 && !skeleton.isEmpty()) {
        QLineF k(skeleton.constFirst(), skeleton.constLast());
        // For two lanes of one edge the line is made to run from the lower lane index to the
        // higher: with lane1 at index 2 and lane2 at 0 its ends are swapped.
        if (lane1 && lane2 && lane1->edge() && lane1->edge() == lane2->edge() &&
            lane1->edge()->laneIndex(lane1) > lane1->edge()->laneIndex(lane2))
            k = QLineF(k.p2(), k.p1());
        m_stripes = crosswalkStripes(QPolygonF(s), k);
    }

    if (skeleton.isEmpty() || !lane1 || !lane2) {
        // Nothing to place the item by: the polygon is drawn where it lies.
        xyPathToGeo(m_polygon, geoUtil());
        xyPathToGeo(m_stripes, geoUtil());
        m_polygon.translate(-pos());
        m_stripes.translate(-pos());
        m_rect = m_polygon.boundingRect();
        return;
    }

    const QPointF p = pointAt(lane1, m_crosswalk->offset1());
    QPointF h1 = p;
    QPointF h2;
    // With a single lane both offsets would lie on that same lane, so the handles are spread along
    // the crosswalk instead: at 1 and 3 for a lane of width 4. The item's own position p still
    // comes from the first offset.
    if (lane1 == lane2) {
        skeleton.lineAtDistance(0.25 * lane1->width(), true, &h1);
        skeleton.lineAtDistance(0.75 * lane1->width(), true, &h2);
    } else {
        h2 = pointAt(lane2, m_crosswalk->offset2());
    }
    // setPos() can call itemChange(), which would take this placement for a drag and write offsets
    // back into the model.
    m_suppress = true;
    setPos(geoPos(p));
    m_suppress = false;
    m_handle1 = QRectF(h1.x() - 0.5, h1.y() - 0.5, 1, 1);
    m_handle2 = QRectF(h2.x() - 0.5, h2.y() - 0.5, 1, 1);
    if (isProjected(geoUtil())) {
        geoUtil()->xyToGeo(&m_handle1);
        geoUtil()->xyToGeo(&m_handle2);
        geoUtil()->xyToGeo(&h1);
        geoUtil()->xyToGeo(&h2);
    }
    // A conversion that reverses an axis leaves a rectangle with negative width or height, which
    // normalized() puts right.
    m_handle1 = m_handle1.normalized();
    m_handle2 = m_handle2.normalized();
    m_handle1Point = h1;
    m_handle2Point = h2;
    xyPathToGeo(m_polygon, geoUtil());
    xyPathToGeo(m_stripes, geoUtil());
    // Read after setPos(), since the paths and handle rectangles are kept relative to the new
    // position. The two handle points stay in scene coordinates, as the markers below need them.
    const QPointF at = pos();
    m_polygon.translate(-at);
    m_stripes.translate(-at);
    m_handle1.translate(-at);
    m_handle2.translate(-at);
    m_rect = m_polygon.boundingRect();

    if (m_markers.size() == 2) {
        m_markers.at(0)->map.insert(QStringLiteral("lane1"), QVariant::fromValue<QObject *>(lane1));
        m_markers.at(0)->setPos(m_handle1Point);
        m_markers.at(1)->map.insert(QStringLiteral("lane2"), QVariant::fromValue<QObject *>(lane2));
        m_markers.at(1)->setPos(m_handle2Point);
    }
}

QVariant CrossWalkg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Handles a move of the whole item; lane1 guides it, so without that lane the position is
    // accepted as it is.
    if (change == ItemPositionChange && !m_suppress && m_crosswalk->lane1()) {
        QPointF foot;
        const double d = distanceOn(m_crosswalk->lane1(), netPos(value.toPointF()), &foot);
        // Both ends move by the same amount: with offsets 10 and 12, a drag to 13 gives a shift of
        // 3 and the new offsets 13 and 15. The old values are read before either setter runs.
        const double shift = d - m_crosswalk->offset1();
        const double offset2 = m_crosswalk->offset2();
        m_crosswalk->setOffset1(d);
        m_crosswalk->setOffset2(offset2 + shift);
        // The returned point replaces the proposed position, so the item slides along the lane
        // however far the mouse strays from it.
        return geoPos(foot);
    }
    return value;
}

void CrossWalkg::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!isReadOnly() && m_dragLane && (event->buttons() & Qt::LeftButton)) {
        const double d = distanceOn(m_dragLane, netPos(event->scenePos()), nullptr);
        if (m_draggedEnd)
            m_crosswalk->setOffset1(d);
        else
            m_crosswalk->setOffset2(d);
        // Returning here keeps the base class from moving the whole item while one end is dragged.
        return;
    }
    GenericGraphicsItem::mouseMoveEvent(event);
}

} // namespace Kavrelga
