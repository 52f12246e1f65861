// The spatial index over the objects of a network.
#include "network.h"

#include "geometry/geoindex.h"

namespace Kavrela {

QSharedPointer<GeoIndex> Network::buildIndex()
{
    QSharedPointer<GeoIndex> index(new GeoIndex);
    const QList<NetObject *> objects = findChildren<NetObject *>();
    for (NetObject *obj : objects)
        index->addObject(obj);
    return index;
}

} // namespace Kavrela
