/*
 * Mirrors the model network as graphics items sorted into layers. An object added singly gets its
 * item at once in afterObjectAdded, while its geometry waits in a queue that a timer works off; a
 * load makes its items in afterLoad, class by class, and refreshes them together at the end. Later
 * changes go straight to the item, or into the queue while the timer runs. The maps between items
 * and objects and the item list must change together, which enter and take see to, and a removed
 * object leaves them before its item is deleted.
 */
#include "networkg.h"

#include "genericgraphicsitem.h"
#include "layer.h"
#include "netobjectfactory.h"
#include "networkg_p.h"
#include "connectiong.h"
#include "crosswalkg.h"
#include "detectorsg.h"
#include "polygonobjectg.h"
#include "routeg.h"
#include "tazg.h"
#include "walkingareag.h"
#include "edgeg.h"
#include "laneg.h"
#include "nodeg.h"
#include "stoplineg.h"
#include "toolcursors.h"

#include "control/compositedetector.h"
#include "control/detector.h"
#include "control/detectorgroup.h"
#include "control/emergencydetector.h"
#include "control/granule.h"
#include "control/odmatrix.h"
#include "control/ptstop.h"
#include "control/route.h"
#include "control/signalgroup.h"
#include "control/taz.h"
#include "control/trafficstate.h"
#include "model/customobject.h"
#include "model/polygonobject.h"
#include "road/connection.h"
#include "road/crosswalk.h"
#include "road/edge.h"
#include "road/edgegroup.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/stopline.h"
#include "road/walkingarea.h"

#include <QGraphicsScene>
#include <QGuiApplication>
#include <QTimerEvent>
#include <QVector>

#include <functional>

namespace Kavrelga {

// These texts are the names given to insertLayer in the constructor and to layer() when an item
// needs its parent; a factory's layerName() goes through the same lookup.
const QString Networkg::layerGeometries = QStringLiteral("Geometries");
const QString Networkg::layerEdgeGroups = QStringLiteral("EdgeGroups");
const QString Networkg::layerEdges = QStringLiteral("Edges");
const QString Networkg::layerLanes = QStringLiteral("Lanes");
const QString Networkg::layerPtStops = QStringLiteral("PtStops");
const QString Networkg::layerMarking = QStringLiteral("Marking");
const QString Networkg::layerNodes = QStringLiteral("Nodes");
const QString Networkg::layerConnections = QStringLiteral("Connections");
const QString Networkg::layerCrosswalks = QStringLiteral("Crosswalks");
const QString Networkg::layerStoplines = QStringLiteral("Stoplines");
const QString Networkg::layerRoutes = QStringLiteral("Routes");
const QString Networkg::layerEmergencyDetectors = QStringLiteral("EmergencyDetectors");
const QString Networkg::layerDetectors = QStringLiteral("Detectors");
const QString Networkg::layerDetectorGroups = QStringLiteral("DetectorGroups");
const QString Networkg::layerCompostiteDetectors = QStringLiteral("CompositeDetectors");
const QString Networkg::layerTaz = QStringLiteral("Tazs");
const QString Networkg::layerMarkers = QStringLiteral("Markers");
const QString Networkg::layerSelection = QStringLiteral("Selection");

namespace {

// Milliseconds between the last addition and the refresh of the queued items.
const int refreshInterval = 100;

// Items per group in the layers that hold many items (see LayerGroup): a
// change then costs a visit to each group of the layer and to the items of
// the groups that hold a changed item.
const int layerGroupSize = 256;

using ItemMaker = GenericGraphicsItem *(*)(Kavrela::NetObject *, Kavrela::GeoUtil *,
                                           QGraphicsItem *);

// Gives the different item constructors one function type, so that a table row can hold them. The
// cast is unchecked: Model has to be the class of the row's meta object, and the caller must have
// matched the object against it.
template <class Item, class Model>
GenericGraphicsItem *makeItem(Kavrela::NetObject *obj, Kavrela::GeoUtil *geoUtil,
                              QGraphicsItem *parent)
{
    return new Item(static_cast<Model *>(obj), geoUtil, parent);
}

// One class the scene network draws itself (or, without maker, one that gets
// no item).
struct ItemClass
{
    const QMetaObject *meta;
    // Null in the rows without make, so make has to be tested before this is dereferenced.
    const QString *layer;
    ItemMaker make;
};

// The classes in the order in which registration tests them.
const QVector<ItemClass> &dispatchTable()
{
    // A row without maker still has a use: it marks the class as known, so that its objects reach
    // neither the factories nor the warning in afterObjectAdded.
    static const QVector<ItemClass> table = {
        {&Kavrela::Node::staticMetaObject, &Networkg::layerNodes, (makeItem<Nodeg, Kavrela::Node>)},
        {&Kavrela::Edge::staticMetaObject, &Networkg::layerEdges, (makeItem<Edgeg, Kavrela::Edge>)},
        {&Kavrela::EdgeGroup::staticMetaObject, &Networkg::layerEdgeGroups, (makeItem<EdgeGroupg, Kavrela::EdgeGroup>)},
        {&Kavrela::PtStop::staticMetaObject, &Networkg::layerPtStops, (makeItem<PtStopg, Kavrela::PtStop>)},
        {&Kavrela::Lane::staticMetaObject, &Networkg::layerLanes, (makeItem<Laneg, Kavrela::Lane>)},
        {&Kavrela::Stopline::staticMetaObject, &Networkg::layerStoplines, (makeItem<Stoplineg, Kavrela::Stopline>)},
        {&Kavrela::CrossWalk::staticMetaObject, &Networkg::layerCrosswalks, (makeItem<CrossWalkg, Kavrela::CrossWalk>)},
        {&Kavrela::Connection::staticMetaObject, &Networkg::layerConnections, (makeItem<Connectiong, Kavrela::Connection>)},
        {&Kavrela::Detector::staticMetaObject, &Networkg::layerDetectors, (makeItem<Detectorg, Kavrela::Detector>)},
        {&Kavrela::EmergencyDetector::staticMetaObject, &Networkg::layerEmergencyDetectors, (makeItem<EmergencyDetectorg, Kavrela::EmergencyDetector>)},
        {&Kavrela::DetectorGroup::staticMetaObject, &Networkg::layerDetectorGroups, (makeItem<DetectorGroupg, Kavrela::DetectorGroup>)},
        {&Kavrela::CompositeDetector::staticMetaObject, &Networkg::layerCompostiteDetectors, (makeItem<CompositeDetectorg, Kavrela::CompositeDetector>)},
        {&Kavrela::PolygonObject::staticMetaObject, &Networkg::layerGeometries, (makeItem<PolygonObjectg, Kavrela::PolygonObject>)},
        {&Kavrela::Taz::staticMetaObject, &Networkg::layerTaz, (makeItem<Tazg, Kavrela::Taz>)},
        {&Kavrela::WalkingArea::staticMetaObject, &Networkg::layerCrosswalks, (makeItem<WalkingAreag, Kavrela::WalkingArea>)},
        {&Kavrela::SignalGroup::staticMetaObject, nullptr, nullptr},
        {&Kavrela::Network::staticMetaObject, nullptr, nullptr},
        {&Kavrela::Granule::staticMetaObject, nullptr, nullptr},
        {&Kavrela::CustomObject::staticMetaObject, nullptr, nullptr},
        {&Kavrela::OdMatrix::staticMetaObject, nullptr, nullptr},
        {&Kavrela::TrafficState::staticMetaObject, nullptr, nullptr},
        {&Kavrela::Route::staticMetaObject, &Networkg::layerRoutes, (makeItem<Routeg, Kavrela::Route>)},
    };
    return table;
}

// The classes in the order in which the items are made after a load.
const QVector<ItemClass> &loadTable()
{
    // Holds the same classes as the rows with a maker in dispatchTable. A new drawn class needs a
    // row in both: missing here, its objects would get no item after a load; missing there, none
    // when added singly.
    static const QVector<ItemClass> table = {
        {&Kavrela::Taz::staticMetaObject, &Networkg::layerTaz, (makeItem<Tazg, Kavrela::Taz>)},
        {&Kavrela::Node::staticMetaObject, &Networkg::layerNodes, (makeItem<Nodeg, Kavrela::Node>)},
        {&Kavrela::Edge::staticMetaObject, &Networkg::layerEdges, (makeItem<Edgeg, Kavrela::Edge>)},
        {&Kavrela::EdgeGroup::staticMetaObject, &Networkg::layerEdgeGroups, (makeItem<EdgeGroupg, Kavrela::EdgeGroup>)},
        {&Kavrela::PtStop::staticMetaObject, &Networkg::layerPtStops, (makeItem<PtStopg, Kavrela::PtStop>)},
        {&Kavrela::Lane::staticMetaObject, &Networkg::layerLanes, (makeItem<Laneg, Kavrela::Lane>)},
        {&Kavrela::Detector::staticMetaObject, &Networkg::layerDetectors, (makeItem<Detectorg, Kavrela::Detector>)},
        {&Kavrela::EmergencyDetector::staticMetaObject, &Networkg::layerEmergencyDetectors, (makeItem<EmergencyDetectorg, Kavrela::EmergencyDetector>)},
        {&Kavrela::DetectorGroup::staticMetaObject, &Networkg::layerDetectorGroups, (makeItem<DetectorGroupg, Kavrela::DetectorGroup>)},
        {&Kavrela::CompositeDetector::staticMetaObject, &Networkg::layerCompostiteDetectors, (makeItem<CompositeDetectorg, Kavrela::CompositeDetector>)},
        {&Kavrela::Stopline::staticMetaObject, &Networkg::layerStoplines, (makeItem<Stoplineg, Kavrela::Stopline>)},
        {&Kavrela::CrossWalk::staticMetaObject, &Networkg::layerCrosswalks, (makeItem<CrossWalkg, Kavrela::CrossWalk>)},
        {&Kavrela::Connection::staticMetaObject, &Networkg::layerConnections, (makeItem<Connectiong, Kavrela::Connection>)},
        {&Kavrela::Route::staticMetaObject, &Networkg::layerRoutes, (makeItem<Routeg, Kavrela::Route>)},
        {&Kavrela::PolygonObject::staticMetaObject, &Networkg::layerGeometries, (makeItem<PolygonObjectg, Kavrela::PolygonObject>)},
        {&Kavrela::WalkingArea::staticMetaObject, &Networkg::layerCrosswalks, (makeItem<WalkingAreag, Kavrela::WalkingArea>)},
    };
    return table;
}

// Depth first, each object ahead of its own children. The result holds plain QObjects of whatever
// class, so the reader has to test the class before casting.
void collectDescendants(const QObject *parent, QVector<QObject *> *out)
{
    for (QObject *child : parent->children()) {
        out->append(child);
        collectDescendants(child, out);
    }
}

} // namespace

// ---------------------------------------------------------------------------

void NetworkgPrivate::enter(GenericGraphicsItem *item, Kavrela::NetObject *obj)
{
    // Expects an object without an item: a second insert would redirect objectToItem to the new
    // item while the old one stayed in the other two containers.
    itemToObject.insert(item, obj);
    objectToItem.insert(obj, item);
    items.append(item);
}

// Takes the pair out of the three containers without deleting the item, which is left to the
// caller. Returns null for an object that has no item, such as a signal group.
GenericGraphicsItem *NetworkgPrivate::take(Kavrela::NetObject *obj)
{
    GenericGraphicsItem *item = objectToItem.take(obj);
    if (item) {
        itemToObject.remove(item);
        items.remove(item);
    }
    return item;
}

void NetworkgPrivate::deleteAllItems()
{
    // The items are deleted from a copy after the containers are emptied, so that a lookup made
    // while an item is being destroyed finds nothing instead of a dangling pointer.
    const std::list<GenericGraphicsItem *> all = items.toList();
    items.clear();
    objectToItem.clear();
    itemToObject.clear();
    for (GenericGraphicsItem *item : all)
        delete item;
}

void NetworkgPrivate::queue(Kavrela::NetObject *obj)
{
    // Starts no timer: the object waits for the next run, whoever starts it.
    pending.append(obj);
}

// ---------------------------------------------------------------------------

Networkg::Networkg(QGraphicsScene *scene) : Kavrela::Network(nullptr), p(new NetworkgPrivate(scene))
{
    // Cursor pixmaps need a GUI application; under a plain core application
    // they stay arrows.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        loadToolCursors();
    const QString names[] = {layerGeometries,  layerEdgeGroups,         layerEdges,
                             layerLanes,       layerPtStops,            layerMarking,
                             layerNodes,       layerConnections,        layerCrosswalks,
                             layerStoplines,   layerRoutes,             layerEmergencyDetectors,
                             layerDetectors,   layerDetectorGroups,     layerCompostiteDetectors,
                             layerTaz,         layerMarkers,            layerSelection};
    for (const QString &name : names)
        insertLayer(name, QString());
    // The kinds of which a network holds one or more per junction; the
    // other layers stay flat (their items order themselves among all
    // siblings).
    const QString grouped[] = {layerEdgeGroups,  layerEdges,       layerLanes,
                               layerMarking,     layerNodes,       layerConnections,
                               layerCrosswalks,  layerStoplines,   layerDetectors};
    // The result of layer() is used unchecked, so each name here must also stand in the list
    // above, and this loop must follow the insertions.
    for (const QString &name : grouped)
        layer(name)->setGroupSize(layerGroupSize);
}

Networkg::~Networkg()
{
    // The order matters. A stopped timer can no longer reach p, and the items go before the
    // layers, because a layer deletes its child items with itself and the maps would then hold
    // dead pointers.
    p->timer.stop();
    p->deleteAllItems();
    const QList<Layer *> layers = p->layers;
    p->layers.clear();
    for (Layer *layer : layers) {
        // Cleared so that the layer's destructor does not call layerDestroyed on a network that is
        // itself being taken down.
        layer->m_network = nullptr;
        delete layer;
    }
    delete p;
}

Layer *Networkg::layerOf(const QGraphicsItem *item)
{
    return item ? Layer::fromParent(item->parentItem()) : nullptr;
}

void Networkg::registerNetObject(NetObjectFactory *factory)
{
    if (!factory)
        return;
    // The key is compared with the exact meta-object class name. Factories are asked only for
    // classes that dispatchTable lacks, so one registered for a class listed there has no effect.
    p->factories.insert(factory->className(), factory);
}

void Networkg::setReadOnly(bool readOnly)
{
    if (readOnly == p->readOnly)
        return;
    p->readOnly = readOnly;
    const std::list<GenericGraphicsItem *> all = p->items.toList();
    for (GenericGraphicsItem *item : all) {
        Kavrela::NetObject *obj = p->itemToObject.value(item);
        item->setReadOnly(readOnly);
        // Goes through the network's own objectChanged, so that the refresh is queued while the
        // timer runs and the bounding rectangle is marked as outdated.
        objectChanged(obj, 0xFFFF);
    }
}

bool Networkg::isReadOnly() const
{
    return p->readOnly;
}

void Networkg::setWireframe(bool wireframe)
{
    if (wireframe == p->wireframe)
        return;
    // Items made later take the flag from p when they are created, so just the existing ones need
    // telling here.
    p->wireframe = wireframe;
    const std::list<GenericGraphicsItem *> all = p->items.toList();
    for (GenericGraphicsItem *item : all)
        item->setWireframe(wireframe);
}

QRectF Networkg::boundingRect()
{
    // A running timer means that some items may still lack their geometry, as a newly added one
    // does. A rectangle taken now would miss them, so the refresh is brought forward for the whole
    // network and the timer stopped.
    if (p->boundingRectDirty && p->timer.isActive()) {
        p->timer.stop();
        updateGeometry();
        fitIndexDepth();
    }
    if (p->boundingRectDirty) {
        // Starts as a null rectangle, which leaves the other side unchanged when united, so the
        // origin is not drawn in. Hidden items do not count, and without a visible item the result
        // stays null.
        QRectF r;
        for (GenericGraphicsItem *item : p->items) {
            if (item->isVisible())
                r |= item->sceneOutlineRect();
        }
        p->boundingRect = r;
        p->boundingRectDirty = false;
    }
    return p->boundingRect;
}

void Networkg::updateGeometry()
{
    // The count is taken once, so the progress total stays fixed during the run. With three items
    // the signal carries 0, 1 and 2 of 3; the total itself is not reported as a step, and an empty
    // network emits nothing.
    const int n = p->items.size();
    if (n == 0)
        return;
    const std::list<GenericGraphicsItem *> all = p->items.toList();
    int k = 0;
    for (GenericGraphicsItem *item : all) {
        item->objectChanged(0xFFFF);
        emit loadProgress(0, k, n);
        ++k;
    }
}

void Networkg::clear()
{
    p->timer.stop();
    // The items go before the model objects they point to. An onRemoveObject call that the base
    // class makes later then finds no item and returns early, without queueing further refreshes.
    p->deleteAllItems();
    for (Layer *layer : qAsConst(p->layers))
        layer->removeEmptyGroups();
    p->boundingRect = QRectF();
    p->boundingRectDirty = true;
    // Every load that replaces the content starts here and every failed one
    // ends here: a cancel request of an earlier load must not reach the next.
    p->loadCancelled = false;
    Kavrela::Network::clear();
}

void Networkg::breakLoad()
{
    // Sets a flag that afterLoad tests between its steps; nothing is undone here. The base class
    // is told as well, for the part of the load that it runs itself.
    p->loadCancelled = true;
    Kavrela::Network::breakLoad();
}

void Networkg::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != p->timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // The timer would repeat, so it is stopped for a single run. Stopping it before the refresh
    // also matters to objectChanged, which passes a change directly to the item only while the
    // timer is inactive.
    p->timer.stop();
    // The queue can be empty although the timer ran, for example when the one queued object was
    // removed again in the meantime. The whole network is then refreshed.
    if (p->pending.isEmpty()) {
        updateGeometry();
        fitIndexDepth();
        QObject::timerEvent(event);
        return;
    }
    // A copy is walked because refreshing an item may change the queue; the check against the live
    // queue below keeps the copy from leading to a removed object.
    const std::list<Kavrela::NetObject *> objects = p->pending.toList();
    for (Kavrela::NetObject *obj : objects) {
        // An object removed by an earlier rebuild has left the list.
        if (!p->pending.contains(obj))
            continue;
        // Objects of classes without an item are queued on addition too, so the lookup may give
        // null.
        if (GenericGraphicsItem *item = p->objectToItem.value(obj, nullptr))
            item->objectChanged(0xFFFF);
    }
    p->pending.clear();
    fitIndexDepth();
    QObject::timerEvent(event);
}

void Networkg::afterObjectAdded(Kavrela::NetObject *obj)
{
    if (!obj)
        return;
    const char *className = obj->metaObject()->className();
    bool matched = false;
    for (const ItemClass &row : dispatchTable()) {
        // Compares addresses, not text: className() points into the static data of the class's
        // meta object, so the same class gives the same pointer. A derived class with its own meta
        // object does not match its base's row and goes on to the factories.
        if (row.meta->className() != className)
            continue;
        matched = true;
        // The second test keeps an object that is announced twice from getting two items.
        if (row.make && !p->objectToItem.value(obj, nullptr)) {
            Layer *target = layer(*row.layer);
            // Without a layer the item is made with no parent. With one, itemParent() chooses the
            // parent, which may be a group inside the layer rather than the layer itself.
            QGraphicsItem *parent = target ? target->itemParent() : nullptr;
            GenericGraphicsItem *item = row.make(obj, geoUtil(), parent);
            item->setWireframe(p->wireframe);
            item->setReadOnly(p->readOnly);
            p->enter(item, obj);
        }
        break;
    }
    if (!matched) {
        NetObjectFactory *factory = p->factories.value(QString::fromLatin1(className), nullptr);
        if (!factory) {
            // The object gets no item but is still queued below, together with the objects it
            // needs.
            qWarning("Kavrelg::afterObjectAdded: invalid object type %s", className);
        } else if (!p->objectToItem.value(obj, nullptr)) {
            Layer *target = layer(factory->layerName());
            QGraphicsItem *parent = target ? target->itemParent() : nullptr;
            if (GenericGraphicsItem *item = factory->createItem(obj, parent, geoUtil())) {
                item->setWireframe(p->wireframe);
                item->setReadOnly(p->readOnly);
                p->enter(item, obj);
            }
        }
    }

    if (!p->pending.contains(obj)) {
        p->pending.append(obj);
        // The objects that the new one names as needed are queued with it, so that their items are
        // refreshed in the same run and can take account of it.
        const QSet<Kavrela::NetObject *> needed = obj->neededToplevelObjects();
        for (Kavrela::NetObject *other : needed) {
            if (other)
                p->pending.append(other);
        }
    }
    // Restarts a running timer, so that a burst of additions costs one refresh: objects added at
    // 0, 40 and 80 ms are refreshed together at 180 ms.
    p->timer.start(refreshInterval, this);
    p->boundingRectDirty = true;
}

void Networkg::afterLoad()
{
    p->boundingRect = QRectF();
    p->boundingRectDirty = true;

    if (!p->loadCancelled) {
        QVector<QObject *> descendants;
        // Collected once and then scanned for each table row, so that the items come into being
        // class by class in the table's order, whatever order the objects have in the tree.
        collectDescendants(this, &descendants);
        Kavrela::GeoUtil *projection = geoUtil();
        for (const ItemClass &row : loadTable()) {
            if (p->loadCancelled)
                break;
            if (!row.make)
                continue;
            Layer *target = layer(*row.layer);
            for (QObject *o : qAsConst(descendants)) {
                if (p->loadCancelled)
                    break;
                // Unlike the name comparison in afterObjectAdded, cast also accepts classes
                // derived from the row's class.
                if (!row.meta->cast(o))
                    continue;
                auto *obj = static_cast<Kavrela::NetObject *>(o);
                QGraphicsItem *parent = target ? target->itemParent() : nullptr;
                GenericGraphicsItem *item = row.make(obj, projection, parent);
                item->setReadOnly(p->readOnly);
                item->setWireframe(p->wireframe);
                p->enter(item, obj);
            }
        }
    }
    if (!p->loadCancelled) {
        // Geometry is computed after the last item has been made, so that a refresh can rely on
        // the items of other objects being there.
        updateGeometry();
        // Tested again because a slot connected to loadProgress may have called breakLoad during
        // the refresh. Otherwise the rectangle is computed now and kept for later callers.
        if (!p->loadCancelled)
            boundingRect();
    }
    // A cancelled load leaves an empty network, not one with part of its items.
    if (p->loadCancelled) {
        clear();
        p->loadCancelled = false;
    }
}

void Networkg::objectChanged(Kavrela::NetObject *obj, int flags)
{
    GenericGraphicsItem *item = p->objectToItem.value(obj, nullptr);
    if (!item)
        return;
    if (p->timer.isActive()) {
        // The flags are dropped here: the timer run refreshes the item with 0xFFFF instead. An
        // object without an item has already returned above and is not queued.
        p->pending.append(obj);
    } else {
        item->objectChanged(flags);
    }
    p->boundingRectDirty = true;
}

void Networkg::onRemoveObject(Kavrela::NetObject *obj)
{
    // A network among the removed objects is emptied first, before its own entry is looked up.
    if (obj && obj->inherits("Kavrela::Network"))
        static_cast<Kavrela::Network *>(static_cast<QObject *>(obj))->clear();
    // Done before the early return below, so that the timer run cannot meet the pointer of a
    // deleted object even when it had no item.
    p->pending.remove(obj);
    GenericGraphicsItem *item = p->take(obj);
    if (!item)
        return;
    delete item;
    // An object deleted with its parent (a stop with its lane) comes here after
    // the parent's own parts are gone: the parent is then a bare QObject, and
    // what it needed was queued by its own removal.
    QObject *parent = obj->parent();
    // The cast fails once the parent's destructor has come down to QObject, since the meta object
    // is then QObject's. The network itself is excluded by address, so its direct children still
    // queue what they needed.
    const bool parentGoing =
        parent && parent != this && !qobject_cast<Kavrela::NetObject *>(parent);
    const QSet<Kavrela::NetObject *> needed =
        parentGoing ? QSet<Kavrela::NetObject *>() : obj->neededToplevelObjects();
    for (Kavrela::NetObject *other : needed) {
        if (other)
            p->pending.append(other);
    }
    // Also restarts the timer for objects queued earlier; with an empty queue it is left as it is.
    if (!p->pending.isEmpty())
        p->timer.start(refreshInterval, this);
}

void Networkg::layerDestroyed(Layer *layer)
{
    // Called from the layer's destructor, while its child items still exist. Leaving the list here
    // keeps the network's destructor from deleting the layer a second time.
    p->layers.removeAll(layer);
    const QList<QGraphicsItem *> children = layer->items();
    for (QGraphicsItem *child : children) {
        // The items are only taken out of the maps, because the layer's base class deletes its
        // children itself. A child that stands for no network object is passed over.
        if (Kavrela::NetObject *obj = p->itemToObject.value(child))
            p->take(obj);
    }
}

} // namespace Kavrelga
