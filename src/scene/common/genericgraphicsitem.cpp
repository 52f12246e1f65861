#include "genericgraphicsitem.h"

#include "geometry/geoutil.h"
#include "model/netobject.h"

#include <QMetaProperty>

namespace Kavrelga {

bool isProjected(const Kavrela::GeoUtil *geo)
{
    return geo && geo->isInit();
}

GenericGraphicsItem::GenericGraphicsItem(QGraphicsItem *parent, Kavrela::GeoUtil *geoUtil)
    : QGraphicsItem(parent), m_geoUtil(geoUtil)
{
}

GenericGraphicsItem::~GenericGraphicsItem() = default;

int GenericGraphicsItem::type() const
{
    return Type;
}

void GenericGraphicsItem::setWireframe(bool on)
{
    setVisible(!on);
}

Kavrela::NetObject *GenericGraphicsItem::networkObject()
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

QPointF GenericGraphicsItem::geoPos(const QPointF &modelPoint) const
{
    return isProjected(m_geoUtil) ? m_geoUtil->xyToGeo(modelPoint) : modelPoint;
}

QPointF GenericGraphicsItem::netPos(const QPointF &scenePoint) const
{
    return isProjected(m_geoUtil) ? m_geoUtil->geoToXY(scenePoint) : scenePoint;
}

QRectF GenericGraphicsItem::sceneBoundingRect() const
{
    if (flags() & ItemIgnoresTransformations) {
        const QPointF p = pos();
        return QRectF(p.x() - 0.000005, p.y() - 0.000005, 0.00001, 0.00001);
    }
    return QGraphicsItem::sceneBoundingRect();
}

void GenericGraphicsItem::updateTooltip()
{
    Kavrela::NetObject *obj = networkObject();
    if (!obj)
        return;
    const QMetaProperty user = obj->metaObject()->userProperty();
    const QString className = user.isValid() ? user.read(obj).toString() : QString();
    setToolTip(className + QLatin1Char(' ') + obj->printableName());
}

} // namespace Kavrelga
