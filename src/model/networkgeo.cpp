// The projection service owned by a network: the only place that creates,
// clears and frees it, and that forwards the network's base point to it.
#include "network.h"
#include "network_p.h"

#include "geometry/geoutil.h"

namespace Kavrela {

GeoUtil *NetworkPrivate::createGeoUtil()
{
    return new GeoUtil;
}

void NetworkPrivate::destroyGeoUtil(GeoUtil *util)
{
    delete util;
}

void NetworkPrivate::clearGeoUtil()
{
    geoUtil->clear();
    keptProjection.clear();
}

void NetworkPrivate::setDocumentProjection(const QByteArray &text)
{
    if (text.isEmpty())
        return;
    geoUtil->setProjectionStr(text.constData());
    if (geoUtil->isInit()) {
        keptProjection.clear();
        return;
    }
    keptProjection = text;
    qWarning("Network::load: projection \"%s\" is not usable; it is kept for saving",
             text.constData());
}

QByteArray NetworkPrivate::projectionText() const
{
    const QByteArray text(geoUtil->projectionStr());
    return text.isEmpty() ? keptProjection : text;
}

void Network::setProjectionBasePoint(double lon, double lat)
{
    Q_D(Network);
    d->geoUtil->setProjectionBasePoint(lon, lat);
}

} // namespace Kavrela
