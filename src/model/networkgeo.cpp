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
}

void Network::setProjectionBasePoint(double lon, double lat)
{
    Q_D(Network);
    d->geoUtil->setProjectionBasePoint(lon, lat);
}

} // namespace Kavrela
