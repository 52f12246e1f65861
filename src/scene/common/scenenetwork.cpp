// The members that both scene networks (Networkg, Kavrelg) define alike: the
// scene, the layers and the tables between items and network objects. They
// read the generation's private part (networkg_p.h, legacy/scene/kavrelg_p.h),
// whose scene, layers, objectToItem and itemToObject members they share.

#include KAV_EDITOR_GENERATION_HEADER
#include "layer.h"

#include <QGraphicsScene>

// Holds a network's layers in stacking order and passes them to whichever scene is set. Layers may
// be inserted before or after the scene is known: setScene() adds those already there, and
// insertLayer() adds a new one at once if a scene is set. The two lookups between items and
// network objects read separate tables, and give null for an unknown key.
KAV_EDITOR_BEGIN

QGraphicsScene *SceneNetwork::scene() const
{
    return p->scene.data();
}

void SceneNetwork::setScene(QGraphicsScene *scene)
{
    if (scene == p->scene)
        return;
    p->scene = scene;
    if (scene) {
        // QGraphicsScene::addItem() first takes an item out of the scene it was in, so a switch
        // from one scene to another needs no removal here.
        for (Layer *layer : qAsConst(p->layers))
            scene->addItem(layer);
    }
}

Layer *SceneNetwork::insertLayer(const QString &name, const QString &predecessor)
{
    int position = -1;
    if (!predecessor.isEmpty()) {
        for (int i = 0; i < p->layers.size(); ++i) {
            if (p->layers.at(i)->objectName() == predecessor) {
                position = i;
                break;
            }
        }
    }
    // The z value has to match the list position. Between neighbours at 0.2 and 0.3 the new layer
    // gets 0.25, after a last layer at 0.3 it gets 0.4, and the first layer of all gets 0.
    double z = 0;
    int at = p->layers.size();
    if (position >= 0) {
        at = position + 1;
        if (position + 1 < p->layers.size())
            z = (p->layers.at(position)->zValue() + p->layers.at(position + 1)->zValue()) / 2;
        else
            z = p->layers.at(position)->zValue() + 0.1;
    } else if (!p->layers.isEmpty()) {
        z = p->layers.last()->zValue() + 0.1;
    }
    auto *layer = new Layer(name, this, z);
    p->layers.insert(at, layer);
    if (p->scene)
        p->scene->addItem(layer);
    return layer;
}

Layer *SceneNetwork::layer(const QString &name) const
{
    for (int i = p->layers.size() - 1; i >= 0; --i) {
        if (p->layers.at(i)->objectName() == name)
            return p->layers.at(i);
    }
    return nullptr;
}

QList<Layer *> SceneNetwork::layers() const
{
    return p->layers;
}

void SceneNetwork::fitIndexDepth()
{
    if (p->scene)
        p->scene->setBspTreeDepth(Layer::indexDepth(p->layers));
}

GenericGraphicsItem *SceneNetwork::object2item(NetObject *obj) const
{
    return p->objectToItem.value(obj, nullptr);
}

NetObject *SceneNetwork::item2object(QGraphicsItem *item) const
{
    return p->itemToObject.value(item, nullptr);
}

KAV_EDITOR_END
