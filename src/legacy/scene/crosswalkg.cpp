/*
 * Places a crosswalk on its lanes and turns drags back into lane offsets. When the model changes,
 * objectChanged rebuilds the outline, the stripes and two handle squares in scene coordinates,
 * moves the item to its point on lane1 and makes the shapes relative to it. A drag goes the other
 * way: the new point is projected on a lane, the distance is stored as an offset and emitDirty
 * reports it. m_suppress keeps the item's own setPos out of that second path.
 */
#include "legacy/scene/crosswalkg.h"

#include "legacy/scene/dragdropmarker.h"
#include "legacy/scene/geometryeditor.h"
#include "legacy/scene/itemcursors.h"
#include "legacy/scene/kavrelg.h"
#include "legacy/scene/layer.h"
#include "legacy/scene/pathfunctions.h"

#include "legacy/geometry/geofunctions.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/edge.h"
#include "legacy/road/lane.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

// Offsets count from the crosswalk's junction, while the skeleton is measured from the lane's
// start. On a lane that ends at the junction the offset is turned round: 10 on a lane of 50 is
// looked up at 40.
QPointF CrossWalkg::atOffset(Lane *lane, double offset) const
{
    const GeoPolyline &full = lane->fullSkeleton();
    if (lane->endNode() && lane->endNode() == m_crosswalk->junction())
        offset = lane->fullLength() - offset;
    QPointF point;
    full.lineAtDistance(offset, true, &point);
    return point;
}

QPointF CrossWalkg::onLane(Lane *lane, const QPointF &p, double *distance) const
{
    const QPointF point = lane->fullSkeleton().pointOn(p, distance, true);
    // The same reversal as in atOffset, so the distance handed back can be stored as an offset.
    if (lane->endNode() && lane->endNode() == m_crosswalk->junction())
        *distance = lane->fullLength() - *distance;
    return point;
}

void CrossWalkg::objectChanged()
{
    prepareGeometryChange();
    setFlag(ItemIsMovable, !isReadOnly());
    const GeoShape outline = m_crosswalk->shape();
    m_polygon = QPainterPath();
    m_polygon.addPolygon(QPolygonF(outline.points()));
    m_polygon.closeSubpath();
    m_rect = m_polygon.boundingRect();
    m_stripes = QPainterPath();
    Lane *lane1 = m_crosswalk->lane1();
    Lane *lane2 = m_crosswalk->lane2();
    const GeoPolyline skeleton = m_crosswalk->skeleton();
    if (outline.count() > 3 && skeleton.count() >= 2) {
        QLineF axis = geoToXY(QLineF(skeleton.constFirst(), skeleton.constLast()));
        if (lane1 && lane2 && lane1->edge() && lane1->edge() == lane2->edge() &&
            lane1->edge()->laneIndex(lane1) > lane1->edge()->laneIndex(lane2))
            axis = QLineF(axis.p2(), axis.p1());
        m_stripes = crosswalkStripes(QPolygonF(geoToXY(outline).points()), axis);
        xyPathToGeo(m_stripes);
    }
    m_handle1 = QRectF();
    m_handle2 = QRectF();
    if (!skeleton.isEmpty() && lane1 && lane2) {
        const QPointF p = atOffset(lane1, m_crosswalk->offset1());
        // setPos raises ItemPositionChange; without the guard itemChange would write offsets into
        // the model during a mere refresh.
        m_suppress = true;
        setPos(p);
        m_suppress = false;
        QPointF h1 = p;
        QPointF h2;
        if (lane1 == lane2) {
            // With both ends on one lane the handles sit along the crosswalk's own skeleton, at a
            // quarter and three quarters of the lane's width: at 1 and 3 for a width of 4.
            skeleton.lineAtDistance(0.25 * lane1->width(), true, &h1);
            skeleton.lineAtDistance(0.75 * lane1->width(), true, &h2);
        } else {
            h2 = atOffset(lane2, m_crosswalk->offset2());
        }
        m_handle1Point = h1;
        m_handle2Point = h2;
        const QPointF m1 = geoToXY(h1);
        const QPointF m2 = geoToXY(h2);
        m_handle1 = xyToGeo(QRectF(m1.x() - 0.5, m1.y() - 0.5, 1, 1)).normalized();
        m_handle2 = xyToGeo(QRectF(m2.x() - 0.5, m2.y() - 0.5, 1, 1)).normalized();
    }
    // Read after setPos, since the shapes must be shifted by the new position. The two handle
    // points stay in scene coordinates for the markers below.
    const QPointF at = pos();
    m_polygon.translate(-at);
    m_stripes.translate(-at);
    m_rect.translate(-at);
    m_handle1.translate(-at);
    m_handle2.translate(-at);
    if (m_markers.size() == 2) {
        if (lane1) {
            m_markers.at(0)->map.insert(QStringLiteral("lane1"),
                                        QVariant::fromValue<QObject *>(lane1));
            m_markers.at(0)->setPos(m_handle1Point);
        }
        if (lane2) {
            m_markers.at(1)->map.insert(QStringLiteral("lane2"),
                                        QVariant::fromValue<QObject *>(lane2));
            m_markers.at(1)->setPos(m_handle2Point);
        }
    }
}

QVariant CrossWalkg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && !m_suppress) {
        Lane *lane1 = m_crosswalk->lane1();
        if (!lane1)
            return value;
        double distance = 0;
        const QPointF point = onLane(lane1, value.toPointF(), &distance);
        const double before = m_crosswalk->offset1();
        const double second = m_crosswalk->offset2();
        m_crosswalk->setOffset1(distance);
        // The second offset moves by the same amount, which keeps the gap: 10 and 12 dragged to 15
        // become 15 and 17.
        m_crosswalk->setOffset2(second + distance - before);
        m_crosswalk->emitDirty();
        return point;
    }
    return GenericGraphicsItem::itemChange(change, value);
}

void CrossWalkg::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // With m_dragLane set only one end moves, and the early return keeps the base class from
    // dragging the whole item too.
    if (!isReadOnly() && m_dragLane && (event->buttons() & Qt::LeftButton)) {
        double distance = 0;
        onLane(m_dragLane, event->scenePos(), &distance);
        if (m_draggedEnd)
            m_crosswalk->setOffset1(distance);
        else
            m_crosswalk->setOffset2(distance);
        m_crosswalk->emitDirty();
        event->accept();
        return;
    }
    GenericGraphicsItem::mouseMoveEvent(event);
}

