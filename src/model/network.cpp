#include "network.h"
#include "network_p.h"
#include "networkremoval.h"

#include "customobject.h"
#include "netobject.h"
#include "road/edge.h"
#include "sumo/sumonet.h"

#include "geometry/kernel/xmlcontent.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMetaMethod>
#include <QPointer>
#include <QSet>
#include <QTranslator>
#include <QVector>

#include <algorithm>
#include <memory>
#include <utility>

namespace Kavrela {

namespace {

// Descendants of obj that inherit className, depth-first pre-order.
void collectDescendants(const QObject *obj, const char *className, QVector<QPointer<QObject>> *found)
{
    for (QObject *child : obj->children()) {
        if (child->inherits(className))
            found->append(child);
        collectDescendants(child, className, found);
    }
}

QVector<QPointer<QObject>> guarded(const QObjectList &objects)
{
    QVector<QPointer<QObject>> list;
    list.reserve(objects.size());
    for (QObject *obj : objects)
        list.append(obj);
    return list;
}

// Registers the NetObject children of obj with network, in child order; a
// hook that deletes obj ends the walk.
void addChildItems(Network *network, NetObject *obj)
{
    const QPointer<NetObject> self(obj);
    const QVector<QPointer<QObject>> kids = guarded(obj->children());
    for (const QPointer<QObject> &child : kids) {
        if (!self)
            break;
        if (child && child->parent() == obj)
            network->addItem(qobject_cast<NetObject *>(child.data()), 0);
    }
}

// Deleting one object may take others of the list with it.
void deleteAll(const QVector<QPointer<QObject>> &objects)
{
    for (const QPointer<QObject> &obj : objects) {
        if (obj)
            delete obj.data();
    }
}

// Takes every child off obj, first child first, and returns them in their
// order. Qt looks an object up in its parent's child list from the front:
// taken from the front, each is found at once, while an object deleted
// as a child of a large network - an edge that its node takes along, a
// connection that its lane takes along - costs a search through the whole
// list.
// The network objects among them are marked as discarded.
QVector<QPointer<QObject>> takeChildren(QObject *obj)
{
    const QVector<QPointer<QObject>> list = guarded(obj->children());
    while (!obj->children().isEmpty()) {
        QObject *child = obj->children().constFirst();
        NetworkPrivate::discard(qobject_cast<NetObject *>(child));
        child->setParent(nullptr);
    }
    return list;
}

// A slot of the network by its normalised signature. The network connects
// every object through methods looked up once: a connection by signature text
// normalises and searches the texts each time.
QMetaMethod networkSlot(const char *signature)
{
    return Network::staticMetaObject.method(Network::staticMetaObject.indexOfSlot(signature));
}

} // namespace

void NetworkPrivate::discard(NetObject *obj)
{
    if (obj)
        obj->m_discarded = true;
}

NetworkPrivate::NetworkPrivate(Network *network) : q_ptr(network), geoUtil(createGeoUtil()) {}

NetworkPrivate::~NetworkPrivate()
{
    destroyGeoUtil(geoUtil);
}

void NetworkPrivate::forgetRemovedId(const QString &tag, int id)
{
    const auto it = removedIds.find(tag);
    if (it == removedIds.end())
        return;
    it->removeAll(id);
    if (it->isEmpty())
        removedIds.erase(it);
}

void NetworkPrivate::enrolEdge(Edge *edge)
{
    withdrawChild(edge);
    edgePlaces.insert(edge, quint64(edgeRoster.size()));
    edgeRoster.append(edge);
}

void NetworkPrivate::enrolNewEdge(Network *network, Edge *edge)
{
    network->d_func()->enrolEdge(edge);
}

void NetworkPrivate::prepareLeaving(NetObject *obj)
{
    // A network being destroyed takes its children off from the front
    // before it deletes them.
    auto *network = qobject_cast<Network *>(obj->parent());
    if (!network || network->d_func()->destroying)
        return;
    network->d_func()->childOrder.moveFirst(network, obj);
}

void NetworkPrivate::withdrawChild(const QObject *child)
{
    quint64 place = 0;
    if (!edgePlaces.value(child, &place))
        return;
    edgeRoster[int(place)] = nullptr;
    edgePlaces.remove(child);
    ++edgeGaps;
}

const QVector<Edge *> &NetworkPrivate::edges()
{
    // Closed up once the gaps are many, so that the roster stays within
    // twice the number of edges.
    if (edgeGaps > 0 && edgeGaps * 2 >= edgeRoster.size()) {
        int n = 0;
        for (Edge *edge : qAsConst(edgeRoster)) {
            if (!edge)
                continue;
            edgePlaces.insert(edge, quint64(n));
            edgeRoster[n++] = edge;
        }
        edgeRoster.resize(n);
        edgeGaps = 0;
    }
    return edgeRoster;
}

Network::Network(QObject *parent) : QObject(parent), d_ptr(new NetworkPrivate(this)) {}

Network::~Network()
{
    Q_D(Network);
    // The objects go in the order of the QObject children, taken off the
    // network first; no hook or signal runs for them.
    d->destroying = true;
    d->edgeRoster.clear();
    d->edgePlaces.clear();
    deleteAll(takeChildren(this));
    delete d_ptr;
}

void Network::clear()
{
    Q_D(Network);
    QVector<QPointer<QObject>> groups;
    collectDescendants(this, "Kavrela::SignalGroup", &groups);
    QVector<QPointer<QObject>> nodes;
    collectDescendants(this, "Kavrela::Node", &nodes);
    QVector<QPointer<QObject>> granules;
    collectDescendants(this, "Kavrela::Granule", &granules);
    const QVector<QPointer<QObject>> objects = takeChildren(this);
    deleteAll(groups);
    deleteAll(nodes);
    deleteAll(granules);
    deleteAll(objects);

    if (d->changed) {
        d->changed = false;
        emit changed(false);
    }
    d->registry.clear();
    d->freeIds.reset();
    d->removedIds.clear();
    d->newItemId = -1;
    setObjectName(QString());
    d->clearGeoUtil();
    // An empty network reads local metres; attributes of an earlier document
    // must not reach the next one.
    d->version = 11;
    const QList<QByteArray> names = dynamicPropertyNames();
    for (const QByteArray &name : names) {
        if (!name.startsWith("_q_"))
            setProperty(name.constData(), QVariant());
    }
}

bool NetworkPrivate::beginRemoval(Network *network, const QList<NetObject *> &going)
{
    if (!network)
        return false;
    NetworkPrivate *d = network->d_func();
    if (d->destroying)
        return false;
    QObjectList list;
    list.reserve(going.size());
    for (NetObject *obj : going)
        list.append(obj);
    if (!d->childOrder.beginRemoval(network, list))
        return false;
    d->removing = true;
    return true;
}

void NetworkPrivate::endRemoval(Network *network)
{
    if (!network)
        return;
    NetworkPrivate *d = network->d_func();
    // What the removal left without purpose goes while the removed objects'
    // closure still stands first on the child list: each one leaves from
    // there instead of being moved up over the whole list later. Their
    // removal may leave further ones.
    while (!d->discarded.isEmpty()) {
        const QList<QPointer<NetObject>> doomed = std::exchange(d->discarded, {});
        for (const QPointer<NetObject> &obj : doomed)
            delete obj.data();
    }
    d->removing = false;
    d->childOrder.endRemoval();
}

void NetworkPrivate::discardLater(NetObject *obj)
{
    if (!obj)
        return;
    // Within a removal the end of the removal deletes the object. It posts
    // no deferred deletion then: an object deleted with one still posted
    // looks for it through every event posted to the thread, and a large
    // removal posts one for each object it leaves without purpose.
    auto *network = qobject_cast<Network *>(obj->parent());
    if (network && network->d_func()->removing && !network->d_func()->destroying)
        network->d_func()->discarded.append(obj);
    else
        obj->deleteLater();
}

namespace {

// The link lists noted while a link order is open; null while none is.
struct LinkLog
{
    QList<QPointer<NetObject>> targets;
    QSet<const NetObject *> seen;
};
thread_local LinkLog *openLinkLog = nullptr;

// Where an object stands in the network's document: the order number of its
// top-level object, then its index at each level below. Objects outside the
// network come last.
struct DocumentPlace
{
    bool outside = true;
    quint64 top = 0;
    QVector<int> path;

    bool operator<(const DocumentPlace &other) const
    {
        if (outside != other.outside)
            return !outside;
        if (outside)
            return false;
        if (top != other.top)
            return top < other.top;
        return path < other.path;
    }
};

} // namespace

bool NetworkPrivate::beginLinkOrder()
{
    if (openLinkLog)
        return false;
    openLinkLog = new LinkLog;
    return true;
}

void NetworkPrivate::noteLinkAdded(NetObject *target)
{
    if (!openLinkLog || openLinkLog->seen.contains(target))
        return;
    openLinkLog->seen.insert(target);
    openLinkLog->targets.append(target);
}

void NetworkPrivate::endLinkOrder(Network *network)
{
    std::unique_ptr<LinkLog> log(openLinkLog);
    openLinkLog = nullptr;
    if (!log || !network)
        return;
    NetworkPrivate *d = network->d_func();
    QHash<const QObject *, DocumentPlace> places;
    const auto placeOf = [&](const QObject *obj) {
        const auto found = places.constFind(obj);
        if (found != places.constEnd())
            return found.value();
        DocumentPlace place;
        QVector<int> path;
        const QObject *child = obj;
        while (child && child->parent() && child->parent() != network) {
            path.prepend(child->parent()->children().indexOf(const_cast<QObject *>(child)));
            child = child->parent();
        }
        quint64 number = 0;
        if (child && child->parent() == network && d->childOrder.number(child, &number)) {
            place.outside = false;
            place.top = number;
            place.path = path;
        }
        places.insert(obj, place);
        return place;
    };
    for (const QPointer<NetObject> &target : qAsConst(log->targets)) {
        if (!target || target->m_links.size() < 2)
            continue;
        QList<NetObject *> &links = target->m_links;
        std::stable_sort(links.begin(), links.end(), [&](NetObject *a, NetObject *b) {
            return placeOf(a) < placeOf(b);
        });
    }
}

bool beginRemoval(Network *network, const QList<NetObject *> &going)
{
    return NetworkPrivate::beginRemoval(network, going);
}

void endRemoval(Network *network)
{
    NetworkPrivate::endRemoval(network);
}

void Network::breakLoad()
{
    Q_D(Network);
    if (d->loading)
        d->breakRequested = true;
}

bool NetworkPrivate::readingAnew(const Network *network)
{
    return network && network->d_func()->loading;
}

void Network::addItem(NetObject *obj, int id)
{
    Q_D(Network);
    if (!obj)
        return;

    QObject *parent = obj->parent();
    if (!parent) {
        obj->setParent(this);
    } else if (parent != this && parent->inherits(metaObject()->className())) {
        disconnect(obj, SIGNAL(beforeDestroyed(Kavrela::NetObject *)), parent,
                   SLOT(beforeObjectRemovedSlot(Kavrela::NetObject *)));
        obj->setParent(this);
    }

    const int previousId = obj->m_id;
    if (id != 0)
        obj->m_id = id;
    // Below the lowest id the network could hand out none below it.
    if (obj->m_id < lowestObjectId)
        obj->m_id = 0;
    // A fresh id: one that no object holds and the document being read
    // does not name.
    const auto newId = [d]() {
        int id = 0;
        do {
            id = KavKernel::takeNewId(d->newItemId, lowestObjectId, d->registry, d->freeIds);
        } while (d->registry.contains(id) || (d->reservedIds && d->reservedIds->contains(id)));
        return id;
    };
    // While a document is read, an object that needs a fresh id gets it once
    // every id the document names is registered: a fresh id taken earlier
    // may be the id of an object further on, which would then be renumbered
    // away from the references to it. Its children are registered meanwhile.
    if (d->freshIdObjects) {
        NetObject *holder = obj->m_id != 0 ? d->registry.value(obj->m_id) : nullptr;
        // An object of a listed class takes its id from a custom object read
        // before it, which waits for a fresh one with the others.
        if (holder && holder != obj && !qobject_cast<CustomObject *>(obj)
            && qobject_cast<CustomObject *>(holder)) {
            d->registry.remove(holder->m_id, holder);
            d->freshIdObjects->append(holder);
            holder = nullptr;
        }
        if (obj->m_id == 0 || (holder && holder != obj)) {
            d->freshIdObjects->append(obj);
            addChildItems(this, obj);
            return;
        }
    }
    if (obj->m_id == 0) {
        obj->m_id = newId();
    } else if (obj->m_id <= d->newItemId) {
        d->newItemId = obj->m_id - 1;
    }
    // An object registered again under another id leaves its former entry.
    if (previousId != obj->m_id && d->registry.remove(previousId, obj))
        d->freeIds.released(previousId);

    NetObject *holder = d->registry.value(obj->m_id);
    if (holder != obj) {
        // A custom object keeps the id of its element only while no other
        // object of the document has it: in a load, an object of a listed
        // class takes the id from a custom object read before it, which
        // takes a fresh one; a custom object whose id is taken takes a fresh
        // one. Neither is a duplicate to warn about.
        const bool custom = qobject_cast<CustomObject *>(obj) != nullptr;
        if (holder && !custom && d->loading && qobject_cast<CustomObject *>(holder)) {
            d->registry.remove(holder->m_id, holder);
            do {
                holder->m_id = newId();
            } while (d->registry.contains(holder->m_id));
            d->registry.insert(holder->m_id, holder);
            holder = nullptr;
        }
        if (holder) {
            if (d->warnDuplicateIds && !(custom && id == 0))
                emit warning(tr("item with id %1 already exist in network").arg(obj->m_id));
            obj->m_id = newId();
        }
        d->registry.insert(obj->m_id, obj);
        static const QMetaMethod destroyedSignal = QMetaMethod::fromSignal(&NetObject::beforeDestroyed);
        static const QMetaMethod removedSlot =
            networkSlot("beforeObjectRemovedSlot(Kavrela::NetObject*)");
        connect(obj, destroyedSignal, this, removedSlot, Qt::UniqueConnection);
        if (!d->loading) {
            connectOwnChanges(obj);
            if (d->trackRemovedObjects)
                d->forgetRemovedId(obj->jsonTag(), obj->m_id);
            afterObjectAdded(obj);
            emit objectAdded(obj);
        }
    }

    addChildItems(this, obj);
}

void Network::connectChanges(QObject *obj)
{
    static const QMetaMethod changedSignal = QMetaMethod::fromSignal(&NetObject::changed);
    static const QMetaMethod changedSlot = networkSlot("onObjectChanged(NetObject*,int)");
    if (qobject_cast<NetObject *>(obj)) {
        connect(obj, changedSignal, this, changedSlot, Qt::UniqueConnection);
    } else if (obj->metaObject()->indexOfSignal("changed(NetObject*,int)") >= 0) {
        connect(obj, SIGNAL(changed(NetObject *, int)), this,
                SLOT(onObjectChanged(NetObject *, int)), Qt::UniqueConnection);
    }
    for (QObject *child : obj->children())
        connectChanges(child);
}

// The object and its descendants that the registering of its children does
// not reach: a NetObject child is connected when it is registered itself, so
// that a deep tree is connected once, not again at every level.
void Network::connectOwnChanges(QObject *obj)
{
    static const QMetaMethod changedSignal = QMetaMethod::fromSignal(&NetObject::changed);
    static const QMetaMethod changedSlot = networkSlot("onObjectChanged(NetObject*,int)");
    if (qobject_cast<NetObject *>(obj)) {
        connect(obj, changedSignal, this, changedSlot, Qt::UniqueConnection);
    } else if (obj->metaObject()->indexOfSignal("changed(NetObject*,int)") >= 0) {
        connect(obj, SIGNAL(changed(NetObject *, int)), this,
                SLOT(onObjectChanged(NetObject *, int)), Qt::UniqueConnection);
    }
    for (QObject *child : obj->children()) {
        if (!qobject_cast<NetObject *>(child))
            connectChanges(child);
    }
}

NetObject *Network::findObject(int id) const
{
    Q_D(const Network);
    return d->registry.value(id);
}

void Network::setObjectName(const QString &name)
{
    // A name that no document can hold is refused where it is set, as an
    // object's is; the network keeps its name.
    if (!KavKernel::isNameText(name)) {
        qWarning("Network::setObjectName: a name with a control character is refused");
        return;
    }
    if (name.size() > KavKernel::maxNameLength) {
        qWarning("Network::setObjectName: a name longer than %d characters is refused",
                 KavKernel::maxNameLength);
        return;
    }
    QObject::setObjectName(name);
}

QString Network::errorString() const
{
    Q_D(const Network);
    return d->errorString;
}

bool Network::isChanged() const
{
    Q_D(const Network);
    return d->changed;
}

void Network::setChanged(bool value)
{
    Q_D(Network);
    if (d->changed == value)
        return;
    d->changed = value;
    emit changed(value);
}

int Network::version() const
{
    Q_D(const Network);
    return d->version;
}

bool Network::needCoordTransform() const
{
    Q_D(const Network);
    return d->sourceProjectionDiffers || d->version == 10;
}

GeoUtil *Network::geoUtil() const
{
    Q_D(const Network);
    return d->geoUtil;
}

void Network::setTrackRemovedObjects(bool track)
{
    Q_D(Network);
    d->trackRemovedObjects = track;
}

void Network::setRemoveEmptyEdges(bool remove)
{
    Q_D(Network);
    d->removeEmptyEdges = remove;
}

void Network::allowSaveIncompleteData(bool allow)
{
    Q_D(Network);
    d->allowSaveIncompleteData = allow;
}

QSharedPointer<SUMONet> Network::toSUMO()
{
    Q_D(Network);
    QSharedPointer<SUMONet> model(new SUMONet(this));
    d->errorString = model->errorString();
    if (!d->errorString.isEmpty())
        return {};
    return model;
}

void Network::loadTranslations(const QString &path)
{
    const bool isDirectory = !path.isEmpty() && QFileInfo(path).isDir();
    auto *translator = new QTranslator(QCoreApplication::instance());
    bool loaded = false;
    if (!path.isEmpty() && !isDirectory) {
        loaded = translator->load(path);
    } else {
        const QString directory = isDirectory ? path : QCoreApplication::applicationDirPath();
        loaded = translator->load(QLocale::system(), QStringLiteral("qt5qkavrela"),
                                  QStringLiteral("_"), directory);
    }
    if (!loaded || !QCoreApplication::installTranslator(translator))
        delete translator;
}

void Network::afterObjectAdded(NetObject *) {}

void Network::afterLoad() {}

void Network::objectChanged(NetObject *, int) {}

void Network::onRemoveObject(NetObject *) {}

void Network::childEvent(QChildEvent *event)
{
    Q_D(Network);
    // A child just made is not whole yet: an edge enrols itself at the end
    // of its construction.
    if (event->type() == QEvent::ChildAdded) {
        d->childOrder.added(event->child());
        if (auto *edge = qobject_cast<Edge *>(event->child()))
            d->enrolEdge(edge);
    } else if (event->type() == QEvent::ChildRemoved) {
        d->childOrder.removed(event->child());
        if (!d->destroying)
            d->withdrawChild(event->child());
    }
    QObject::childEvent(event);
}

void Network::onObjectChanged(NetObject *obj, int flags)
{
    Q_D(Network);
    if (d->destroying)
        return;
    objectChanged(obj, flags);
    if (!d->changed) {
        d->changed = true;
        emit changed(true);
    }
}

void Network::beforeObjectRemovedSlot(NetObject *obj)
{
    Q_D(Network);
    if (d->destroying)
        return;
    const int id = obj->id();
    if (d->registry.remove(id, obj))
        d->freeIds.released(id);
    emit objectRemoved(obj);
    if (!d->changed) {
        d->changed = true;
        emit changed(true);
    }
    // An object whose class did not announce its destruction itself is down to
    // the base class here and has no tag to record it under.
    if (d->trackRemovedObjects && obj->metaObject() != &NetObject::staticMetaObject)
        d->removedIds[obj->jsonTag()].append(id);
    onRemoveObject(obj);
}

} // namespace Kavrela
