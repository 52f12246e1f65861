// Extension point through which a host supplies graphics items for network
// classes that the library does not draw itself.
#pragma once

#include "kavrelga_export.h"

#include <QString>

class QGraphicsItem;

namespace Kavrela {
class GeoUtil;
class NetObject;
} // namespace Kavrela

namespace Kavrelga {

class GenericGraphicsItem;

// The scene network keeps the pointer and never deletes the factory: it must
// live as long as objects can be added.
class KAVRELGA_EXPORT NetObjectFactory
{
public:
    NetObjectFactory() {}
    NetObjectFactory(const NetObjectFactory &) {}
    NetObjectFactory(NetObjectFactory &&) {}
    NetObjectFactory &operator=(const NetObjectFactory &) { return *this; }
    NetObjectFactory &operator=(NetObjectFactory &&) { return *this; }

    // The meta-object class name of the model class, namespace included.
    virtual QString className() = 0;
    // The layer that receives the items.
    virtual QString layerName() = 0;
    // A new item for obj, or null.
    virtual GenericGraphicsItem *createItem(Kavrela::NetObject *obj, QGraphicsItem *parent,
                                            Kavrela::GeoUtil *geoUtil) = 0;
};

} // namespace Kavrelga
