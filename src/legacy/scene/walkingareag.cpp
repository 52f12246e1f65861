#include "legacy/scene/walkingareag.h"

#include "legacy/geometry/geofunctions.h"
#include "legacy/geometry/geoshape.h"

void WalkingAreag::objectChanged()
{
    prepareGeometryChange();
    const QPointF p = m_area->pos();
    setPos(p);
    m_path = QPainterPath();
    m_path.addPolygon(QPolygonF(m_area->shape().points()));
    m_path.closeSubpath();
    m_rect = m_path.boundingRect();
    m_path.translate(-p);
    m_rect.translate(-p);
    placeConnectors(p);
}

void WalkingAreag::shapeChanged(const GeoShape &shape)
{
    // The setter's result is not looked at, and no change is recorded.
    m_area->setShape(documentPoints(shape));
    m_area->emitDirty();
}
