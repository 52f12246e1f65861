#include KAV_EDITOR_GENERATION_HEADER
#include "genericgraphicsitem.h"

KAV_EDITOR_BEGIN

#if KAV_EDITOR_LEGACY
GenericGraphicsItem::GenericGraphicsItem(QGraphicsItem *parent) : QGraphicsItem(parent) {}
#else
bool isProjected(const Kavrela::GeoUtil *geo)
{
    return geo && geo->isInit();
}

GenericGraphicsItem::GenericGraphicsItem(QGraphicsItem *parent, Kavrela::GeoUtil *geoUtil)
    : QGraphicsItem(parent), m_geoUtil(geoUtil)
{
}
#endif

GenericGraphicsItem::~GenericGraphicsItem() = default;

int GenericGraphicsItem::type() const
{
    return Type;
}

void GenericGraphicsItem::setWireframe(bool on)
{
    setVisible(!on);
}

NetObject *GenericGraphicsItem::networkObject()
{
    return nullptr;
}

void GenericGraphicsItem::setEdit(bool) {}

bool GenericGraphicsItem::isChanged()
{
    return false;
}

void GenericGraphicsItem::setColor(QColor) {}

void GenericGraphicsItem::resetColor() {}

void GenericGraphicsItem::addEditPoint(const QPointF &) {}

void GenericGraphicsItem::addNewPoint(const QPointF &) {}

#if !KAV_EDITOR_LEGACY
QPointF GenericGraphicsItem::geoPos(const QPointF &modelPoint) const
{
    return isProjected(m_geoUtil) ? m_geoUtil->xyToGeo(modelPoint) : modelPoint;
}

QPointF GenericGraphicsItem::netPos(const QPointF &scenePoint) const
{
    return isProjected(m_geoUtil) ? m_geoUtil->geoToXY(scenePoint) : scenePoint;
}
#endif

QRectF GenericGraphicsItem::sceneBoundingRect() const
{
    if (flags() & ItemIgnoresTransformations)
        return scenePointRect(pos());
    return QGraphicsItem::sceneBoundingRect();
}

void GenericGraphicsItem::updateTooltip()
{
    NetObject *obj = networkObject();
    if (!obj)
        return;
    setToolTip(itemClassName(obj) + QLatin1Char(' ') + obj->printableName());
}

KAV_EDITOR_END
