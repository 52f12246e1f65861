#include "legacy/scene/layer.h"

#include "legacy/scene/connectiong.h"
#include "legacy/scene/crosswalkg.h"
#include "legacy/scene/detectorsg.h"
#include "legacy/scene/edgeg.h"
#include "legacy/scene/itemcursors.h"
#include "legacy/scene/kavrelg.h"
#include "legacy/scene/kavrelg_p.h"
#include "legacy/scene/laneg.h"
#include "legacy/scene/layer.h"
#include "legacy/scene/nodeg.h"
#include "legacy/scene/polygonobjectg.h"
#include "legacy/scene/ptstopg.h"
#include "legacy/scene/routeg.h"
#include "legacy/scene/splitg.h"
#include "legacy/scene/stoplineg.h"
#include "legacy/scene/walkingareag.h"

#include "legacy/control/compositedetector.h"
#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/control/emergencydetector.h"
#include "legacy/control/granule.h"
#include "legacy/control/ptstop.h"
#include "legacy/control/route.h"
#include "legacy/control/signalgroup.h"
#include "legacy/model/customobject.h"
#include "legacy/model/polygonobject.h"
#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/edge.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/road/split.h"
#include "legacy/road/stopline.h"
#include "legacy/road/walkingarea.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QTimerEvent>

const QString Kavrelg::layerGeometries = QStringLiteral("Geometries");
const QString Kavrelg::layerEdges = QStringLiteral("Edges");
const QString Kavrelg::layerLanes = QStringLiteral("Lanes");
const QString Kavrelg::layerPtStops = QStringLiteral("PtStops");
const QString Kavrelg::layerMarking = QStringLiteral("Marking");
const QString Kavrelg::layerNodes = QStringLiteral("Nodes");
const QString Kavrelg::layerConnections = QStringLiteral("Connections");
const QString Kavrelg::layerCrosswalks = QStringLiteral("Crosswalks");
const QString Kavrelg::layerStoplines = QStringLiteral("Stoplines");
const QString Kavrelg::layerSplits = QStringLiteral("Splits");
const QString Kavrelg::layerRoutes = QStringLiteral("Routes");
const QString Kavrelg::layerEmergencyDetectors = QStringLiteral("EmergencyDetectors");
const QString Kavrelg::layerDetectors = QStringLiteral("Detectors");
const QString Kavrelg::layerDetectorGroups = QStringLiteral("DetectorGroups");
const QString Kavrelg::layerCompostiteDetectors = QStringLiteral("CompositeDetectors");
const QString Kavrelg::layerMarkers = QStringLiteral("Markers");

namespace {

// The geometry of the whole network is recomputed this long after the last
// addition or removal (a precise timer: a coarse one may fire up to 5 %
// early).
const int geometryDelay = 100;
// Items per layer group on the layers that hold several items per junction
// (see Layer::setGroupSize). Their items report their changes, so the groups
// are stacked as deep as their number needs and a look-up or a drag step
// visits only the items of the few groups where it happens: small groups
// keep that short.
const int layerGroupSize = 64;

using MakeItem = GenericGraphicsItem *(*)(NetObject *, QGraphicsItem *);

template <class Item, class Model>
GenericGraphicsItem *makeItem(NetObject *obj, QGraphicsItem *parent)
{
    return new Item(static_cast<Model *>(obj), parent);
}

// One model class: the layer of its items and how an item is made (null: the
// class has no item).
struct ItemClass
{
    const QMetaObject *meta;
    const QString *layer;
    MakeItem make;
};

// The classes an added object is looked up in, in this order; the first
// whose class name is the object's decides.
const QVector<ItemClass> &addTable()
{
    static const QVector<ItemClass> table = {
        {&Node::staticMetaObject, &Kavrelg::layerNodes, makeItem<Nodeg, Node>},
        {&Edge::staticMetaObject, &Kavrelg::layerEdges, makeItem<Edgeg, Edge>},
        {&PtStop::staticMetaObject, &Kavrelg::layerPtStops, makeItem<PtStopg, PtStop>},
        {&Lane::staticMetaObject, &Kavrelg::layerLanes, makeItem<Laneg, Lane>},
        {&Stopline::staticMetaObject, &Kavrelg::layerStoplines, makeItem<Stoplineg, Stopline>},
        {&CrossWalk::staticMetaObject, &Kavrelg::layerCrosswalks, makeItem<CrossWalkg, CrossWalk>},
        {&Connection::staticMetaObject, &Kavrelg::layerConnections,
         makeItem<Connectiong, Connection>},
        {&Detector::staticMetaObject, &Kavrelg::layerDetectors, makeItem<Detectorg, Detector>},
        {&EmergencyDetector::staticMetaObject, &Kavrelg::layerEmergencyDetectors,
         makeItem<EmergencyDetectorg, EmergencyDetector>},
        {&DetectorGroup::staticMetaObject, &Kavrelg::layerDetectorGroups,
         makeItem<DetectorGroupg, DetectorGroup>},
        {&CompositeDetector::staticMetaObject, &Kavrelg::layerCompostiteDetectors,
         makeItem<CompositeDetectorg, CompositeDetector>},
        {&Split::staticMetaObject, &Kavrelg::layerSplits, makeItem<Splitg, Split>},
        {&PolygonObject::staticMetaObject, &Kavrelg::layerGeometries,
         makeItem<PolygonObjectg, PolygonObject>},
        {&WalkingArea::staticMetaObject, &Kavrelg::layerCrosswalks,
         makeItem<WalkingAreag, WalkingArea>},
        {&SignalGroup::staticMetaObject, nullptr, nullptr},
        {&Kavrel::staticMetaObject, nullptr, nullptr},
        {&Granule::staticMetaObject, nullptr, nullptr},
        {&CustomObject::staticMetaObject, nullptr, nullptr},
        {&Route::staticMetaObject, &Kavrelg::layerRoutes, makeItem<Routeg, Route>},
    };
    return table;
}

// The classes whose items a document load makes, in this order.
const QVector<ItemClass> &loadTable()
{
    static const QVector<ItemClass> table = {
        {&Node::staticMetaObject, &Kavrelg::layerNodes, makeItem<Nodeg, Node>},
        {&Edge::staticMetaObject, &Kavrelg::layerEdges, makeItem<Edgeg, Edge>},
        {&PtStop::staticMetaObject, &Kavrelg::layerPtStops, makeItem<PtStopg, PtStop>},
        {&Lane::staticMetaObject, &Kavrelg::layerLanes, makeItem<Laneg, Lane>},
        {&Split::staticMetaObject, &Kavrelg::layerSplits, makeItem<Splitg, Split>},
        {&Detector::staticMetaObject, &Kavrelg::layerDetectors, makeItem<Detectorg, Detector>},
        {&EmergencyDetector::staticMetaObject, &Kavrelg::layerEmergencyDetectors,
         makeItem<EmergencyDetectorg, EmergencyDetector>},
        {&DetectorGroup::staticMetaObject, &Kavrelg::layerDetectorGroups,
         makeItem<DetectorGroupg, DetectorGroup>},
        {&CompositeDetector::staticMetaObject, &Kavrelg::layerCompostiteDetectors,
         makeItem<CompositeDetectorg, CompositeDetector>},
        {&Stopline::staticMetaObject, &Kavrelg::layerStoplines, makeItem<Stoplineg, Stopline>},
        {&CrossWalk::staticMetaObject, &Kavrelg::layerCrosswalks, makeItem<CrossWalkg, CrossWalk>},
        {&Connection::staticMetaObject, &Kavrelg::layerConnections,
         makeItem<Connectiong, Connection>},
        {&Route::staticMetaObject, &Kavrelg::layerRoutes, makeItem<Routeg, Route>},
        {&PolygonObject::staticMetaObject, &Kavrelg::layerGeometries,
         makeItem<PolygonObjectg, PolygonObject>},
        {&WalkingArea::staticMetaObject, &Kavrelg::layerCrosswalks,
         makeItem<WalkingAreag, WalkingArea>},
    };
    return table;
}

// Every descendant of root, depth first in child order, under the row of the
// table its class has (the first row whose class it derives from when its own
// class has none; left out when none).
void classifyDescendants(QObject *root, const QVector<ItemClass> &table,
                         const QHash<const char *, int> &rows,
                         QVector<QVector<NetObject *>> *byClass)
{
    for (QObject *child : root->children()) {
        int row = rows.value(child->metaObject()->className(), -1);
        for (int i = 0; row < 0 && i < table.size(); ++i) {
            if (table.at(i).meta->cast(child))
                row = i;
        }
        if (row >= 0)
            (*byClass)[row].append(static_cast<NetObject *>(child));
        classifyDescendants(child, table, rows, byClass);
    }
}

// Widens bound by the outline of item when it is shown (not by its
// repaint area, which depends on the zoom of the views).
void uniteShown(QRectF *bound, GenericGraphicsItem *item)
{
    if (item->isVisible())
        *bound |= item->sceneOutlineRect();
}

// The rectangle of the shown items among items.
QRectF shownBound(const QVector<GenericGraphicsItem *> &items)
{
    QRectF bound;
    for (GenericGraphicsItem *item : items)
        uniteShown(&bound, item);
    return bound;
}

QRectF shownBound(const ObjectItemTable &items)
{
    QRectF bound;
    items.forEach([&bound](NetObject *, GenericGraphicsItem *item) { uniteShown(&bound, item); });
    return bound;
}

} // namespace

QList<Layer *> KavrelgPrivate::detachLayers()
{
    QList<Layer *> detached;
    if (scene) {
        for (Layer *layer : qAsConst(layers)) {
            if (layer->scene() == scene) {
                scene->removeItem(layer);
                detached.append(layer);
            }
        }
    }
    return detached;
}

void KavrelgPrivate::attachLayers(const QList<Layer *> &detached)
{
    if (!scene)
        return;
    for (Layer *layer : detached) {
        if (layers.contains(layer))
            scene->addItem(layer);
    }
}

NetObject *KavrelgItemObjects::value(QGraphicsItem *item, NetObject *fallback) const
{
    auto *generic = dynamic_cast<GenericGraphicsItem *>(item);
    if (!generic)
        return fallback;
    NetObject *obj = generic->networkObject();
    if (!obj || m_objectToItem.value(obj, nullptr) != generic)
        return fallback;
    return obj;
}

Kavrelg::Kavrelg(QGraphicsScene *scene) : Kavrel(nullptr), p(new KavrelgPrivate(scene))
{
    // Cursor pixmaps need a GUI application; under a plain core application
    // the cursors keep their shape.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        loadItemCursors();
    const QString *names[] = {&layerGeometries,  &layerEdges,          &layerLanes,
                              &layerPtStops,     &layerMarking,        &layerNodes,
                              &layerConnections, &layerCrosswalks,     &layerStoplines,
                              &layerSplits,      &layerRoutes,         &layerEmergencyDetectors,
                              &layerDetectors,   &layerDetectorGroups, &layerCompostiteDetectors,
                              &layerMarkers};
    for (const QString *name : names)
        insertLayer(*name, QString());
    // The kinds of which a network holds several per junction; the other
    // layers stay flat.
    const QString *grouped[] = {&layerEdges,     &layerLanes,       &layerMarking,
                                &layerNodes,     &layerConnections, &layerCrosswalks,
                                &layerStoplines, &layerSplits,      &layerDetectors};
    for (const QString *name : grouped) {
        layer(*name)->setGroupSize(layerGroupSize);
        // Every item class of these layers reports where it moves and grows.
        layer(*name)->setReportsChanges(true);
    }
    // Node markers (drawn in pixels) grouped by squares of about a kilometre.
    layer(layerNodes)->setPixelCellSize(0.01);
}

Kavrelg::~Kavrelg()
{
    p->geometryTimer.stop();
    deleteItems();
    const QList<Layer *> layers = p->layers;
    p->layers.clear();
    for (Layer *layer : layers) {
        layer->m_network = nullptr;
        delete layer;
    }
    delete p;
}

void Kavrelg::deleteItems()
{
    // The scene indexes new items some time after they came (or when first
    // asked where items are); until then each item that leaves it is
    // searched for in its list of unindexed items from the front. Deleted one
    // by one in no particular order, the items of a load that was never
    // shown would take time growing with the square of their number. Taken
    // out of the scene with their layers first, they leave that list in the
    // order they entered it, and the emptied layers come back afterwards.
    const QList<Layer *> detached = p->detachLayers();
    // One entry at a time, out of the tables before the item goes: an item's
    // destructor may reach the network.
    NetObject *obj = nullptr;
    GenericGraphicsItem *item = nullptr;
    while (p->objectToItem.takeAny(&obj, &item)) {
        ++p->itemChanges;
        delete item;
    }
    p->attachLayers(detached);
}

void Kavrelg::setReadOnly(bool readOnly)
{
    if (p->readOnly == readOnly)
        return;
    p->readOnly = readOnly;
    const QList<NetObject *> objects = p->objectToItem.keys();
    p->objectToItem.forEach(
        [readOnly](NetObject *, GenericGraphicsItem *item) { item->setReadOnly(readOnly); });
    for (NetObject *obj : objects)
        objectChanged(obj);
}

bool Kavrelg::isReadOnly() const
{
    return p->readOnly;
}

void Kavrelg::setWireframe(bool wireframe)
{
    if (p->wireframe == wireframe)
        return;
    p->wireframe = wireframe;
    const QList<GenericGraphicsItem *> items = p->objectToItem.values();
    for (GenericGraphicsItem *item : items)
        item->setWireframe(wireframe);
    p->boundDirty = true;
}

QRectF Kavrelg::boundingRect()
{
    if (p->boundDirty) {
        p->bound = shownBound(p->objectToItem);
        p->boundDirty = false;
    }
    return p->bound;
}

void Kavrelg::forceUpdateGeometry()
{
    Kavrel::updateGeometry();
}

void Kavrelg::clear()
{
    p->geometryTimer.stop();
    deleteItems();
    p->bound = QRectF();
    p->boundDirty = true;
    Kavrel::clear();
}

void Kavrelg::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == p->geometryTimer.timerId()) {
        p->geometryTimer.stop();
        Kavrel::updateGeometry();
        fitIndexDepth();
    }
    QObject::timerEvent(event);
}

GenericGraphicsItem *Kavrelg::createItem(NetObject *obj, const QString &layerName,
                                         GenericGraphicsItem *(*make)(NetObject *, QGraphicsItem *))
{
    if (GenericGraphicsItem *existing = p->objectToItem.value(obj, nullptr))
        return existing;
    Layer *target = layer(layerName);
    GenericGraphicsItem *item = make(obj, target ? target->itemParent() : nullptr);
    item->setWireframe(p->wireframe);
    item->setReadOnly(p->readOnly);
    p->objectToItem.insert(obj, item);
    ++p->itemChanges;
    p->bound |= item->sceneOutlineRect();
    return item;
}

void Kavrelg::afterObjectAdded(NetObject *obj)
{
    if (!obj)
        return;
    const char *className = obj->metaObject()->className();
    bool matched = false;
    for (const ItemClass &row : addTable()) {
        if (row.meta->className() != className)
            continue;
        matched = true;
        if (row.make)
            createItem(obj, *row.layer, row.make);
        break;
    }
    if (!matched)
        qWarning("Kavrelg::afterObjectAdded: invalid object type %s", className);
    p->geometryTimer.start(geometryDelay, Qt::PreciseTimer, this);
}

void Kavrelg::afterLoad()
{
    p->bound = QRectF();
    // While an item is in a scene, many of its changes (flags, visibility,
    // geometry) have the scene's index search the items it has not indexed
    // yet, which after a load are all of them. The layers leave the scene
    // while the load's items are made and refreshed, and come back with all
    // their items at once.
    const QList<Layer *> detached = p->detachLayers();
    // The network's descendants by class (child order within a class), then
    // the items class by class in the order of the table.
    const QVector<ItemClass> &table = loadTable();
    QHash<const char *, int> rows;
    for (int i = 0; i < table.size(); ++i)
        rows.insert(table.at(i).meta->className(), i);
    QVector<QVector<NetObject *>> byClass(table.size());
    classifyDescendants(this, table, rows, &byClass);
    const int before = p->objectToItem.size();
    int made = 0;
    for (int i = 0; i < table.size(); ++i)
        made += table.at(i).make ? byClass.at(i).size() : 0;
    p->objectToItem.reserve(before + made);
    // The items in the order they were made, which is mostly their order in
    // memory: the bounding rectangle below reads them in that order rather
    // than in the hash's.
    QVector<GenericGraphicsItem *> items;
    items.reserve(made);
    for (int i = 0; i < table.size(); ++i) {
        const ItemClass &row = table.at(i);
        if (!row.make)
            continue;
        Layer *target = layer(*row.layer);
        for (NetObject *obj : qAsConst(byClass.at(i))) {
            GenericGraphicsItem *item = row.make(obj, target ? target->itemParent() : nullptr);
            item->setReadOnly(p->readOnly);
            item->setWireframe(p->wireframe);
            p->objectToItem.insert(obj, item);
            items.append(item);
        }
    }
    const quint64 changesBefore = p->itemChanges;
    Kavrel::updateGeometry();
    p->attachLayers(detached);
    p->boundDirty = true;
    // Every item is one of the load's when there were none before and the
    // pass made or deleted none.
    if (before == 0 && p->itemChanges == changesBefore) {
        p->bound = shownBound(items);
        p->boundDirty = false;
    }
    boundingRect();
}

void Kavrelg::objectChanged(NetObject *obj)
{
    GenericGraphicsItem *item = p->objectToItem.value(obj, nullptr);
    if (!item)
        return;
    item->objectChanged();
    p->boundDirty = true;
}

void Kavrelg::onRemoveObject(NetObject *obj)
{
    if (auto *network = qobject_cast<Kavrel *>(obj))
        network->clear();
    GenericGraphicsItem *item = p->objectToItem.value(obj, nullptr);
    if (!item)
        return;
    p->objectToItem.remove(obj);
    ++p->itemChanges;
    delete item;
    p->boundDirty = true;
    p->geometryTimer.start(geometryDelay, Qt::PreciseTimer, this);
}

void Kavrelg::layerDestroyed(Layer *layer)
{
    ++p->itemChanges;
    p->layers.removeAll(layer);
    const QList<QGraphicsItem *> children = layer->items();
    for (QGraphicsItem *child : children) {
        if (NetObject *obj = p->itemToObject.value(child, nullptr))
            p->objectToItem.remove(obj);
    }
}
