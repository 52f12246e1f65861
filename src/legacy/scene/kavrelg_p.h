// Private state of the legacy scene network. The members that the scene
// network's shared definitions (scene/common/scenenetwork.cpp) read carry
// the current scene network's names: scene, layers, itemToObject (the model
// object of each item) and objectToItem (the item of each model object,
// which owns the items).
#pragma once

#include <QBasicTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>

class GenericGraphicsItem;
class Layer;
class NetObject;
class QGraphicsItem;
class QGraphicsScene;

class KavrelgPrivate
{
public:
    explicit KavrelgPrivate(QGraphicsScene *s) : scene(s) {}

    QPointer<QGraphicsScene> scene;
    bool readOnly = false;
    QRectF bound;
    bool boundDirty = true;
    bool wireframe = false;
    QHash<QGraphicsItem *, NetObject *> itemToObject;
    QHash<NetObject *, GenericGraphicsItem *> objectToItem;
    // In z order; the network owns them.
    QList<Layer *> layers;
    QBasicTimer geometryTimer;
};
