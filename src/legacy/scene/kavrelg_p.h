// Private state of the legacy scene network. The members that the scene
// network's shared definitions (scene/common/scenenetwork.cpp) read carry
// the current scene network's names: scene, layers, itemToObject (the model
// object of each item) and objectToItem (the item of each model object,
// which owns the items).
//
// itemToObject keeps no table of its own: an item knows its object, and it is
// this network's item when the network maps that object to it. A large
// network saves a table entry per item that way.
#pragma once

#include "scene/common/pointertable_p.h"

#include <QBasicTimer>
#include <QList>
#include <QPointer>
#include <QRectF>

class GenericGraphicsItem;
class Layer;
class NetObject;
class QGraphicsItem;
class QGraphicsScene;

// The item of each model object.
using ObjectItemTable = PointerTable<NetObject, GenericGraphicsItem *>;

// The model object of each item of the network, answered from objectToItem.
class KavrelgItemObjects
{
public:
    explicit KavrelgItemObjects(const ObjectItemTable &objectToItem)
        : m_objectToItem(objectToItem)
    {
    }

    // The object of item when item is one of the network's items, else
    // fallback.
    NetObject *value(QGraphicsItem *item, NetObject *fallback) const;
    bool contains(QGraphicsItem *item) const { return value(item, nullptr) != nullptr; }

private:
    const ObjectItemTable &m_objectToItem;
};

class KavrelgPrivate
{
public:
    explicit KavrelgPrivate(QGraphicsScene *s) : scene(s), itemToObject(objectToItem) {}

    QPointer<QGraphicsScene> scene;
    bool readOnly = false;
    QRectF bound;
    bool boundDirty = true;
    // Counts the items made and deleted one by one (outside a load's own
    // making of its items).
    quint64 itemChanges = 0;
    bool wireframe = false;
    ObjectItemTable objectToItem;
    KavrelgItemObjects itemToObject;
    // In z order; the network owns them.
    QList<Layer *> layers;
    QBasicTimer geometryTimer;

    // Takes the network's layers that stand in the scene out of it, with
    // their items; attachLayers puts back those of them the network still
    // has.
    QList<Layer *> detachLayers();
    void attachLayers(const QList<Layer *> &detached);
};
