/*
 * Shows a polygon with its bounding box centre as the item's origin, and writes moves and shape
 * edits back to the model. A drag is stored once, when the mouse is released, not at each step.
 */
#include "legacy/scene/polygonobjectg.h"

#include "legacy/geometry/geofunctions.h"
#include "legacy/geometry/geoshape.h"
#include "legacy/model/polygonobject.h"

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

void PolygonObjectg::objectChanged()
{
    prepareGeometryChange();
    setFlag(ItemIsMovable, !isReadOnly());
    // The shape as stored, in scene coordinates (the getter reports a stale
    // cache first).
    m_path = QPainterPath();
    m_path.addPolygon(QPolygonF(m_polygon->shape().points()));
    m_bounds = m_path.boundingRect();
    // Bounds from 10 to 20 put the item at 15, and its path then runs from -5 to 5.
    const QPointF c = m_bounds.center();
    setPos(c);
    m_path.translate(-c);
    m_bounds.translate(-c);
}

void PolygonObjectg::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_moving) {
        m_moving = false;
        QPolygonF polygon = m_path.toFillPolygon();
        // Adds back the offset that objectChanged() took off, giving scene coordinates again
        // before the shape is stored.
        polygon.translate(pos());
        if (m_polygon->setShape(documentPoints(GeoShape(QVector<QPointF>(polygon)))))
            m_polygon->emitDirty();
    }
    GenericGraphicsItem::mouseReleaseEvent(event);
}

void PolygonObjectg::shapeChanged(const GeoShape &shape)
{
    if (!m_polygon->setShape(documentPoints(shape)))
        return;
    if (edited())
        m_changed = true;
    m_polygon->emitDirty();
}
