/*
 * Runs the network's register of objects. addItem settles an object's id, registers it, connects
 * its signals and goes on to its children; beforeObjectRemovedSlot takes the entry out when the
 * object announces its end. Both work on the same id table, free ids, removed ids and list of edge
 * users, so these stay in step only when objects come and go through them. clear deletes
 * everything first and resets that state after.
 */
#include "kavrel.h"

#include "legacy/geometry/geofunctions.h"
#include "legacy/control/compositedetector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/control/granule.h"
#include "kavrel_p.h"
#include "netobject.h"
#include "legacy/road/edge.h"
#include "legacy/road/node.h"
#include "legacy/road/road_p.h"
#include "legacy/control/route.h"
#include "legacy/control/signalgroup.h"
#include "xmlreaders.h"

#include "geometry/kernel/idtable.h"
#include "geometry/kernel/xmlcontent.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMetaMethod>
#include <QPointer>
#include <QTranslator>

#include <unordered_map>

namespace {

// The method of a class by its normalized signature, as a connection by
// name finds it (the most derived one); invalid when the class has none.
// Known per class after the first search.
QMetaMethod methodOf(const QMetaObject *type, QMetaMethod::MethodType kind, const char *signature)
{
    // Compares the signature by address, not by text, so it must outlive the table, as a literal
    // does; an equal text at another address only costs a second search. The kind is not in the
    // key, so one signature has to be asked for with one kind.
    struct Key
    {
        const QMetaObject *type;
        const char *signature;
        bool operator==(const Key &other) const
        {
            return type == other.type && signature == other.signature;
        }
    };
    struct KeyHash
    {
        std::size_t operator()(const Key &key) const
        {
            return std::hash<const void *>()(key.type) * 31 + std::hash<const void *>()(key.signature);
        }
    };
    static std::unordered_map<Key, int, KeyHash> known;
    const Key key{type, signature};
    auto found = known.find(key);
    if (found == known.end()) {
        // A missing method is kept as -1, so a failed search is not repeated either.
        const int index = kind == QMetaMethod::Signal ? type->indexOfSignal(signature)
                                                      : type->indexOfSlot(signature);
        found = known.emplace(key, index).first;
    }
    return found->second < 0 ? QMetaMethod() : type->method(found->second);
}

} // namespace

Kavrel::Kavrel(QObject *parent) : QObject(parent), d(new KavrelPrivate(this))
{
    // Lets queued connections carry the pointer type as an argument.
    qRegisterMetaType<NetObject *>("NetObject*");
    // Child events need the application object.
    d->tracking = QCoreApplication::instance() != nullptr;
}

Kavrel::~Kavrel()
{
    // The children go with QObject's destructor, after every connection to
    // this network is gone: no hook runs and no signal is emitted for them.
    delete d;
    // beforeObjectRemovedSlot tests d and returns when it is null.
    d = nullptr;
    // A child deleted by another one finds its entry by its index.
    const QObjectList &kids = children();
    for (int i = 0; i < kids.size(); ++i) {
        if (auto *obj = qobject_cast<NetObject *>(kids.at(i)))
            obj->m_teardownIndex = i;
    }
}

void Kavrel::clear()
{
    // These three kinds are collected at any depth and go first, in this order; the loop then
    // takes whatever is left. It asks for the first child anew each round because a deletion may
    // take other children with it.
    deleteEach(findChildren<SignalGroup *>());
    deleteEach(findChildren<Node *>());
    deleteEach(findChildren<Granule *>());
    while (!children().isEmpty())
        delete children().constFirst();
    // Comes after the deletions, since each removal reported to beforeObjectRemovedSlot sets the
    // flag again.
    if (d->changed) {
        d->changed = false;
        emit changed(false);
    }
    // The removals above still write to these tables, so they are emptied only now. New ids start
    // again at -1 and go down.
    d->registry.clear();
    d->freeIds.reset();
    d->edgeUsers.clear();
    d->removedIds.clear();
    d->removedIdSet.clear();
    d->nextNewId = -1;
    d->resetPassState();
    setObjectName(QString());
    clearProjection();
}

// An object without a parent becomes the network's child and is then owned by it. An id of 0 keeps
// the one the object has; if that is 0 too, a new one is made.
void Kavrel::addItem(NetObject *obj, int id)
{
    if (!obj)
        return;
    if (!obj->parent())
        obj->setParent(this);
    if (id != 0)
        obj->m_id = id;
    // Below the lowest id the network could hand out none below it.
    if (obj->m_id < lowestObjectId)
        obj->m_id = 0;
    const auto newId = [this]() {
        return KavKernel::takeNewId(d->nextNewId, lowestObjectId, d->registry, d->freeIds);
    };
    if (obj->m_id == 0) {
        obj->m_id = newId();
    } else if (obj->m_id <= d->nextNewId) {
        // Moves the counter below a given id: with nextNewId at -1, an object with id -5 sets it
        // to -6, so the counter does not run into -5 later.
        d->nextNewId = obj->m_id - 1;
    }

    NetObject *known = d->registry.value(obj->m_id);
    // An object already registered under its id skips all this, yet its children are still visited
    // below, so a second call picks up children added since.
    if (known != obj) {
        // On a clash the registered object keeps the id and the newcomer gets a new one.
        if (known) {
            emit warning(tr("item with id %1 already exist in network").arg(obj->m_id));
            obj->m_id = newId();
        }
        d->registry.insert(obj->m_id, obj);
        // Only these two kinds are asked by objectsOverEdge, which so need not search the whole
        // registry.
        if ((qobject_cast<Route *>(obj) || qobject_cast<CompositeDetector *>(obj))
            && !d->edgeUsers.contains(obj))
            d->edgeUsers.append(obj);
        if (d->createdLog)
            d->createdLog->append(obj);
        // An object whose id changed after registration comes here again; the unique connection
        // keeps the slot from running twice for it.
        connect(obj, methodOf(obj->metaObject(), QMetaMethod::Signal, "beforeDestroyed(NetObject*)"),
                this, methodOf(metaObject(), QMetaMethod::Slot, "beforeObjectRemovedSlot(NetObject*)"),
                Qt::UniqueConnection);
        // During a load the object is registered and connected for its removal, but the dirty
        // connections, the hook and objectAdded are left out.
        if (!d->loading) {
            connectDirty(obj);
            // An id that is back in use no longer counts as removed. The set answers quickly, and
            // the list is searched only on a hit.
            if (d->trackRemovedObjects && d->removedIdSet.remove(obj->m_id))
                d->removedIds.removeAll(obj->m_id);
            afterObjectAdded(obj);
            emit objectAdded(obj);
        }
    }

    // A hook or a slot of objectAdded may delete objects of the subtree.
    const QPointer<NetObject> self(obj);
    QList<QPointer<QObject>> kids;
    for (QObject *child : obj->children())
        kids.append(child);
    for (const QPointer<QObject> &child : qAsConst(kids)) {
        if (!self)
            break;
        // A child moved to another parent meanwhile is passed over; one that is no NetObject casts
        // to null, on which addItem returns at once.
        if (child && child->parent() == obj)
            addItem(qobject_cast<NetObject *>(child.data()), 0);
    }
}

// Connects dirty() of the object and all its descendants to updateGeometry, skipping classes
// without that signal. addItem calls this again for each child it registers, so the same object is
// met repeatedly and the connection must be unique.
void Kavrel::connectDirty(QObject *obj)
{
    QList<QObject *> subtree{obj};
    subtree += obj->findChildren<QObject *>();
    const QMetaMethod slot = methodOf(metaObject(), QMetaMethod::Slot, "updateGeometry()");
    for (QObject *o : qAsConst(subtree)) {
        const QMetaMethod signal = methodOf(o->metaObject(), QMetaMethod::Signal, "dirty()");
        if (signal.isValid())
            connect(o, signal, this, slot, Qt::UniqueConnection);
    }
}

NetObject *Kavrel::findObject(int id) const
{
    return d->registry.value(id);
}

QList<NetObject *> Kavrel::objectsOverEdge(Edge *edge) const
{
    QList<NetObject *> users;
    if (!edge)
        return users;
    // An entry whose object is gone reads as null, fails both casts and is skipped.
    for (const QPointer<NetObject> &obj : qAsConst(d->edgeUsers)) {
        if (auto *route = qobject_cast<Route *>(obj.data())) {
            if (route->contain(edge))
                users.append(route);
        } else if (auto *composite = qobject_cast<CompositeDetector *>(obj.data())) {
            if (composite->edges().contains(edge))
                users.append(composite);
        }
    }
    return users;
}

void Kavrel::breakLoad()
{
    d->breakRequested = true;
}

// Hides QObject's setter, which is not virtual: a call through a QObject pointer does not pass
// this check.
void Kavrel::setObjectName(const QString &name)
{
    // A name that no document can hold is refused where it is set, as an
    // object's is; the network keeps its name.
    if (!KavKernel::isNameText(name)) {
        qWarning("Kavrel::setObjectName: a name with a control character is refused");
        return;
    }
    QObject::setObjectName(name);
}

QString Kavrel::errorString() const
{
    return d->errorString;
}

bool Kavrel::isChanged() const
{
    return d->changed;
}

// Signals only a real change, and after the flag is set, so a slot that asks isChanged gets the
// new value.
void Kavrel::setChanged(bool changed)
{
    if (d->changed == changed)
        return;
    d->changed = changed;
    emit this->changed(changed);
}

void Kavrel::setRemoveEmptyEdges(bool on)
{
    d->removeEmptyEdges = on;
}

// Collects first and deletes afterwards, because one deletion can destroy later entries; the
// guarded pointers then read null. The pointers passed in must all be alive. Edges go only with
// the option on, as direct children without lanes; groups go whatever the option says.
void Kavrel::removeEmptiedObjects(const QList<NetObject *> &objects)
{
    QList<QPointer<NetObject>> emptied;
    for (NetObject *obj : objects) {
        if (auto *edge = qobject_cast<Edge *>(obj)) {
            if (d->removeEmptyEdges && edge->parent() == this && edge->lanesCount() == 0)
                emptied.append(edge);
        } else if (auto *group = qobject_cast<DetectorGroup *>(obj)) {
            if (group->isEmpty())
                emptied.append(group);
        }
    }
    // An edge takes its groups with it.
    for (const QPointer<NetObject> &obj : qAsConst(emptied)) {
        if (obj)
            delete obj.data();
    }
}

// Turning it off keeps the ids recorded so far.
void Kavrel::setTrackRemovedObjects(bool on)
{
    d->trackRemovedObjects = on;
}

QList<int> Kavrel::removedObjects() const
{
    return d->removedIds;
}

int Kavrel::version() const
{
    return d->version;
}

// An empty path searches the application's directory and a directory path that directory, both for
// the system locale; any other path is taken as the translation file itself.
void Kavrel::loadTranslations(const QString &path)
{
    const QFileInfo info(path);
    auto *translator = new QTranslator(QCoreApplication::instance());
    bool loaded = false;
    if (path.isEmpty()) {
        loaded = translator->load(QLocale::system(), QStringLiteral("qt5qkavrel"),
                                  QStringLiteral("_"), QCoreApplication::applicationDirPath(),
                                  QString());
    } else if (info.isDir()) {
        loaded = translator->load(QLocale::system(), QStringLiteral("qt5qkavrel"),
                                  QStringLiteral("_"), path, QString());
    } else {
        loaded = translator->load(path);
    }
    // An installed translator stays with the application as its parent. One that did not load, or
    // has no application to own it, is deleted here.
    if (loaded && QCoreApplication::instance())
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

// Runs while obj is being destroyed: the casts work only as long as the Route or CompositeDetector
// part still stands, so the notice has to come from that class's own destructor.
void Kavrel::beforeObjectRemovedSlot(NetObject *obj)
{
    if (!d || !obj)
        return;
    const int id = obj->m_id;
    if (qobject_cast<Route *>(obj) || qobject_cast<CompositeDetector *>(obj)) {
        d->edgeUsers.removeAll(obj);
        // Also sweeps out entries whose objects vanished without a notice.
        d->edgeUsers.removeAll(nullptr);
    }
    if (d->registry.value(id) == obj) {
        d->registry.remove(id);
        d->freeIds.released(id);
    } else {
        // The id changed after registration: drop the entry by its object.
        for (auto it = d->registry.begin(); it != d->registry.end();) {
            // Releases the key the entry stood under, not the object's present id, which may
            // belong to another object.
            if (it.value() == obj) {
                d->freeIds.released(it.key());
                it = d->registry.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Sent after the entry is dropped, so findObject no longer gives the object to a slot, and
    // before its id joins the removed ones. Slots must not keep the pointer.
    emit objectRemoved(obj);
    setChanged(true);
    if (d->trackRemovedObjects) {
        d->removedIds.append(id);
        d->removedIdSet.insert(id);
    }
    onRemoveObject(obj);
}

// These hooks do nothing here. addItem calls this one before objectAdded goes out, while
// onRemoveObject runs after objectRemoved.
void Kavrel::afterObjectAdded(NetObject *) {}

void Kavrel::afterLoad() {}

void Kavrel::objectChanged(NetObject *) {}

void Kavrel::onRemoveObject(NetObject *) {}
