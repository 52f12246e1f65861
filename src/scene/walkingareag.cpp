/*
 * Moves a walking area's polygon between the network and the scene: objectChanged() rebuilds the
 * item from the model, and shapeChanged() writes an edited shape back.
 */
#include "walkingareag.h"

#include "pathfunctions.h"

#include "geometry/geoshape.h"
#include "geometry/geoutil.h"

#include <QtMath>

namespace Kavrelga {

namespace {

bool validPoint(const QPointF &p)
{
    return !qIsNaN(p.x()) && !qIsNaN(p.y());
}

} // namespace

void WalkingAreag::objectChanged(int)
{
    prepareGeometryChange();
    const QPointF modelPos = m_area->pos();
    // A NaN position leaves the previous position, path and bounds in place.
    if (!validPoint(modelPos))
        return;
    const QPointF p = geoPos(modelPos);
    setPos(p);
    m_path = QPainterPath();
    m_path.addPolygon(QPolygonF(m_area->shape()));
    xyPathToGeo(m_path, geoUtil());
    m_rect = m_path.boundingRect();
    // Path and bounds become relative to p, which setPos() already applies.
    m_path.translate(-p);
    m_rect.translate(-p);
    placeConnectors(p);
}

void WalkingAreag::shapeChanged(const Kavrela::GeoShape &shape)
{
    Kavrela::GeoShape s = shape;
    if (isProjected(geoUtil()))
        geoUtil()->geoToXY(&s);
    m_area->setShape(s);
    if (edited())
        m_changed = true;
}

} // namespace Kavrelga
