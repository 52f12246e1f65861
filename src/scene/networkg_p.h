// Private state of the scene network.
#pragma once

#include "orderedset_p.h"

#include <QBasicTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>

class QGraphicsItem;
class QGraphicsScene;

namespace Kavrela {
class GeoUtil;
class NetObject;
} // namespace Kavrela

namespace Kavrelga {

class GenericGraphicsItem;
class Layer;
class NetObjectFactory;
class Networkg;

class NetworkgPrivate
{
public:
    explicit NetworkgPrivate(QGraphicsScene *s) : scene(s) {}

    // Enters an item in both tables (items are kept in creation order).
    void enter(GenericGraphicsItem *item, Kavrela::NetObject *obj);
    // Removes the object's item from both tables and returns it.
    GenericGraphicsItem *take(Kavrela::NetObject *obj);
    void deleteAllItems();
    void queue(Kavrela::NetObject *obj);

    QPointer<QGraphicsScene> scene;
    bool readOnly = false;
    QRectF boundingRect;
    bool boundingRectDirty = true;
    bool wireframe = false;
    bool loadCancelled = false;
    PointerTable<QGraphicsItem, Kavrela::NetObject *> itemToObject;
    PointerTable<Kavrela::NetObject, GenericGraphicsItem *> objectToItem;
    // The items in creation order.
    OrderedSet<GenericGraphicsItem *> items;
    QHash<QString, NetObjectFactory *> factories;
    OrderedSet<Kavrela::NetObject *> pending;
    QList<Layer *> layers;
    QBasicTimer timer;
};

} // namespace Kavrelga
