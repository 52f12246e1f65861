// Version 0.9 network documents: reading (plain and joining), the whole,
// partial and granule writers, joining a file and id replacement.
#include "kavrel.h"
#include "kavrel_p.h"

#include "legacy/control/compositedetector.h"
#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "customobject.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/road/edge.h"
#include "legacy/control/granule.h"
#include "legacy/road/lane.h"
#include "netobject.h"
#include "legacy/road/node.h"
#include "polygonobject.h"
#include "legacy/control/route.h"
#include "legacy/control/signalgroup.h"
#include "legacy/road/walkingarea.h"
#include "xmlnames_p.h"
#include "xmlreaders.h"

#include "geometry/kernel/documentfile.h"
#include "geometry/kernel/documentorder.h"
#include "geometry/kernel/xmlcontent.h"

#include <QFile>
#include <QPointer>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <limits>

namespace {

const QString documentVersion = QStringLiteral("0.9");
constexpr int legacyVersion = 9; // 0 << 16 | 9

// One row of the object-type table: the element tag, the class name for
// QObject::inherits and the class's reader.
struct LegacyObjectType
{
    QString tag;
    const char *className;
    NetObject *(*fromStream)(QXmlStreamReader &reader, Kavrel *network);
};

template <class T> NetObject *readObject(QXmlStreamReader &reader, Kavrel *network)
{
    return T::fromStream(reader, network);
}

template <class T> LegacyObjectType row()
{
    return LegacyObjectType{T::tag(), T::staticMetaObject.className(), &readObject<T>};
}

// The loadable top-level classes; the order is the order of writing.
const LegacyObjectType legacyObjectTypes[] = {
    row<Node>(),    row<Edge>(),  row<Connection>(),        row<CrossWalk>(),     row<Granule>(),
    row<Route>(),   row<CompositeDetector>(), row<PolygonObject>(), row<WalkingArea>(),
};

constexpr int legacyObjectTypeCount = int(sizeof(legacyObjectTypes) / sizeof(legacyObjectTypes[0]));

const LegacyObjectType *rowForElement(const QStringRef &name)
{
    for (const LegacyObjectType &type : legacyObjectTypes) {
        if (type.tag == name)
            return &type;
    }
    return nullptr;
}

void writeRootStart(QXmlStreamWriter &writer, const Kavrel *network, int nextNewId)
{
    writer.writeStartElement(x_Network);
    writer.writeAttribute(x_version, documentVersion);
    if (!network->objectName().isEmpty())
        writer.writeAttribute(x_name, network->objectName());
    writer.writeAttribute(x_new_item_id, QString::number(nextNewId));
}

// The removed-id text: the ids in order, separated by blanks; a negative id
// adds its separator only.
QString removedIdText(const QList<int> &ids)
{
    QString text;
    for (int id : ids) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        if (id >= 0)
            text += QString::number(id);
    }
    return text;
}

} // namespace

// --- reading ---------------------------------------------------------------

bool Kavrel::load(const QString &file_name, bool join)
{
    d->errorString.clear();
    return KavKernel::readDocumentFile(
        file_name, [&](QXmlStreamReader &reader) { return load(reader, join); },
        tr("Error open file %1: %2"), &d->errorString);
}

bool Kavrel::load(QXmlStreamReader &reader, bool join)
{
    d->errorString.clear();
    // What a failed joining load must leave: the objects that were there.
    QList<QPointer<QObject>> before;
    const bool wasChanged = d->changed;
    if (join) {
        const QObjectList &kids = children();
        for (QObject *child : kids)
            before.append(child);
    } else {
        d->version = legacyVersion;
        clear();
        d->loading = true;
    }

    bool removedIds = false;
    const QString error = KavKernel::readTokens(
        reader, d->breakRequested,
        [&] {
            if (reader.isStartElement()) {
                if (reader.name() == x_Network) {
                    if (!join)
                        d->readRootAttributes(reader);
                } else if (reader.name() == x_RemovedObjects) {
                    removedIds = true;
                } else {
                    return d->readObjectElement(reader);
                }
            } else if (removedIds && reader.isCharacters()) {
                d->readRemovedIds(reader.text());
                removedIds = false;
            } else if (reader.isEndElement()) {
                // An empty removed-id element ends with no text.
                removedIds = false;
            }
            return true;
        },
        tr("Error xml row %1, column %2: %3"), tr("Loading breaked"),
        tr("a network document has no document type declaration (DTD)"));
    d->loading = false;
    // Routes between the objects of the last read are built anew.
    d->routesStale();

    if (!error.isEmpty()) {
        if (join) {
            // The objects this load placed in the network go; what it read
            // into objects that were there stays.
            const bool track = d->trackRemovedObjects;
            d->trackRemovedObjects = false;
            QSet<QObject *> kept;
            for (const QPointer<QObject> &child : qAsConst(before)) {
                if (child)
                    kept.insert(child.data());
            }
            QList<QPointer<QObject>> created;
            const QObjectList &kids = children();
            for (QObject *child : kids) {
                if (!kept.contains(child))
                    created.append(child);
            }
            for (int i = created.size() - 1; i >= 0; --i)
                delete created.at(i).data();
            d->trackRemovedObjects = track;
            setChanged(wasChanged);
        } else {
            clear();
        }
        d->errorString = error;
        return false;
    }

    const bool removeEmpty = d->removeEmptyEdges;
    d->removeEmptyEdges = false;
    if (join) {
        updateGeometry();
    } else {
        afterLoad();
        connectDirty(this);
        setChanged(false);
    }
    d->removeEmptyEdges = removeEmpty;
    return true;
}

void KavrelPrivate::readRemovedIds(const QStringRef &text)
{
    removedIds.clear();
    removedIdSet.clear();
    if (!trackRemovedObjects)
        return;
    const QVector<QStringRef> parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QStringRef &part : parts) {
        removedIds.append(part.toInt());
        removedIdSet.insert(removedIds.constLast());
    }
}

void KavrelPrivate::readRootAttributes(QXmlStreamReader &reader)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    for (const QXmlStreamAttribute &attr : attributes) {
        const QString name = attr.name().toString();
        const QString text = attr.value().toString();
        if (text.isEmpty())
            continue;
        if (name == x_version) {
            const int packed = KavKernel::packedVersion(text);
            if (packed < 0)
                throw Kavrel::tr("%1 - invalid version").arg(text);
            version = packed;
            if (packed != legacyVersion)
                throw Kavrel::tr("%1 - unsupported network version").arg(text);
        } else if (name == x_name) {
            q->setObjectName(text);
        } else if (name == x_new_item_id) {
            const int id = text.toInt();
            if (id < nextNewId)
                nextNewId = id;
        } else {
            q->setProperty(name.toUtf8().constData(), text);
        }
    }
}

bool KavrelPrivate::readObjectElement(QXmlStreamReader &reader)
{
    const int id = readIdAttribute(reader);
    NetObject *obj = id != 0 ? registry.value(id) : nullptr;
    if (obj) {
        obj->load(reader, q);
    } else if (const LegacyObjectType *type = rowForElement(reader.name())) {
        obj = type->fromStream(reader, q);
        if (!obj)
            return false;
    } else {
        auto *custom = new CustomObject(q);
        custom->load(reader, q);
        obj = custom;
    }
    q->addItem(obj, 0);
    return true;
}

// --- writing ---------------------------------------------------------------

bool Kavrel::save(QXmlStreamWriter &writer, bool markSaved, bool full)
{
    d->errorString.clear();
    const bool written = KavKernel::writeNetworkDocument(
        writer,
        [&] {
            writeRootStart(writer, this, d->nextNewId);
            KavKernel::writeRootProperties(writer, this, [this](const QString &attribute) {
                throw tr("%1: property '%2' cannot be written, its name is no XML name")
                    .arg(objectName().isEmpty() ? x_Network : objectName(), attribute);
            });
            if (d->trackRemovedObjects) {
                const QString removed = removedIdText(d->removedIds);
                if (!removed.isEmpty())
                    writer.writeTextElement(x_RemovedObjects, removed);
            }

            KavKernel::writeChildrenInRowOrder<NetObject, CustomObject>(
                writer, children(), legacyObjectTypes, legacyObjectTypeCount, full);
        },
        &d->errorString);
    if (!written)
        return false;
    if (markSaved)
        setChanged(false);
    return true;
}

bool Kavrel::save(const QString &fileName, bool markSaved, bool full)
{
    d->errorString.clear();
    // Objects that go while the network writes itself are no removals, and
    // files hold no removed ids.
    const bool track = d->trackRemovedObjects;
    d->trackRemovedObjects = false;
    bool saved = false;
    try {
        saved = d->writeFile(fileName, [&](QXmlStreamWriter &writer) {
            return save(writer, false, full);
        });
    } catch (...) {
        d->trackRemovedObjects = track;
        throw;
    }
    d->trackRemovedObjects = track;
    if (!saved)
        return false;
    if (markSaved)
        setChanged(false);
    return true;
}

bool Kavrel::save(QXmlStreamWriter &writer, QList<NetObject *> objects, bool full)
{
    d->errorString.clear();
    return KavKernel::writeNetworkDocument(
        writer,
        [&] {
            writeRootStart(writer, this, d->nextNewId);
            KavKernel::writeListedInRowOrder<NetObject, CustomObject>(
                writer, objects, legacyObjectTypes, legacyObjectTypeCount, full);
        },
        &d->errorString);
}

bool KavrelPrivate::writeFile(const QString &fileName, const KavKernel::WriteDocument &write)
{
    return KavKernel::writeDocumentFile(
        fileName, write, Kavrel::tr("Error saving file %1: %2"), &errorString);
}

// --- granule files ---------------------------------------------------------

namespace {

// The ordered collection of a granule file.
class GranuleCollection : public KavKernel::OrderedCollection<NetObject>
{
public:
    void addDetectorGroups(QObject *obj) { addFound<DetectorGroup>(obj); }

    // An edge not yet collected with its nodes and detector groups; false
    // when it lacks a node.
    bool addEdgeWithNodes(Edge *edge)
    {
        if (!edge->start() || !edge->end())
            return false;
        add(edge->start());
        add(edge->end());
        append(edge);
        addDetectorGroups(edge);
        return true;
    }

    // The groups and section of a composite detector, then the detector.
    void addComposite(CompositeDetector *composite)
    {
        for (DetectorGroup *group : {composite->start(), composite->end()}) {
            if (!group)
                continue;
            add(group);
            auto *edge = qobject_cast<Edge *>(group->parent());
            if (edge && !contains(edge))
                addEdgeWithNodes(edge);
        }
        const QList<Edge *> edges = composite->edges();
        for (Edge *edge : edges) {
            if (!edge || contains(edge))
                continue;
            if (contains(edge->start()) && contains(edge->end())) {
                append(edge);
                addDetectorGroups(edge);
            }
        }
        append(composite);
    }

    void addGranule(Granule *granule)
    {
        const QList<Node *> nodes = granule->nodes();
        for (Node *node : nodes)
            append(node);
        const QList<CrossWalk *> crosswalks = granule->crosswalks();
        for (CrossWalk *crosswalk : crosswalks)
            add(crosswalk);
        const QList<SignalGroup *> groups = granule->findChildren<SignalGroup *>();
        for (SignalGroup *group : groups) {
            const QList<CrossWalk *> members = group->crossWalks();
            for (CrossWalk *crosswalk : members)
                add(crosswalk);
        }
        const QList<Edge *> edges = granule->edges();
        for (Edge *edge : edges) {
            if (edge && !contains(edge))
                addEdgeWithNodes(edge);
        }
        // The composite detectors of this controller that start or end at a
        // collected detector group, with their sections.
        eachBackwards<DetectorGroup>([&](DetectorGroup *group) {
            const QList<CompositeDetector *> composites = group->compositeDetectors();
            for (CompositeDetector *composite : composites) {
                if (!contains(composite) && composite->tl() == granule->tlId())
                    addComposite(composite);
            }
        });
        append(granule);
    }

    // The connections whose junction has more than one edge and whose
    // junction and both lanes' edges are collected, last found first.
    void addConnections(const QList<Connection *> &connections)
    {
        for (int i = connections.size() - 1; i >= 0; --i) {
            Connection *connection = connections.at(i);
            Node *junction = connection->junction();
            Lane *from = connection->startLane();
            Lane *to = connection->endLane();
            if (junction && junction->edgesCount() > 1 && contains(junction) && from &&
                contains(from->edge()) && to && contains(to->edge()))
                append(connection);
        }
    }

};

} // namespace

// The part of a route that runs on the collected edges, as a parentless
// partial route (the caller gives it the route's id); null when none is
// collected or the kept edges do not join up.
Route *KavrelPrivate::clippedRoute(Route *source, const QSet<NetObject *> &collected)
{
    Route *copy = nullptr;
    const int count = source->edgeCount();
    for (int i = 0; i < count; ++i) {
        Edge *edge = source->edge(i);
        if (!edge || !collected.contains(edge))
            continue;
        if (!copy) {
            copy = new Route();
            copy->setIgnoreTurnaroundConnection(true);
            copy->setAllowedVehicles(source->allowedVehicles());
            const QList<QByteArray> names = source->dynamicPropertyNames();
            for (const QByteArray &name : names)
                copy->setProperty(name.constData(), source->property(name.constData()));
        }
        if (!copy->addEdge(edge, static_cast<Node *>(nullptr))) {
            delete copy;
            return nullptr;
        }
    }
    if (!copy)
        return nullptr;
    copy->setObjectName(source->objectName());
    copy->allowPartialSave(true);
    copy->setSkelton(source->skeleton());
    return copy;
}

bool Kavrel::saveGranules(QXmlStreamWriter &writer, QList<Granule *> granules, bool full,
                          bool routes)
{
    d->errorString.clear();
    GranuleCollection collection;
    for (Granule *granule : qAsConst(granules)) {
        if (granule)
            collection.addGranule(granule);
    }
    collection.addConnections(findChildren<Connection *>());

    QList<NetObject *> objects = collection.list();
    QList<Route *> copies;
    if (routes) {
        const QSet<NetObject *> collected(objects.cbegin(), objects.cend());
        const QList<Route *> found = findChildren<Route *>();
        for (Route *route : found) {
            if (Route *copy = d->clippedRoute(route, collected)) {
                copy->m_id = route->id();
                copies.append(copy);
                objects.append(copy);
            }
        }
    }
    bool saved = false;
    try {
        saved = save(writer, objects, full);
    } catch (...) {
        qDeleteAll(copies);
        throw;
    }
    qDeleteAll(copies);
    return saved;
}

bool Kavrel::saveGranules(const QString &fileName, QList<Granule *> granules, bool full,
                          bool routes)
{
    d->errorString.clear();
    return d->writeFile(fileName, [&](QXmlStreamWriter &writer) {
        return saveGranules(writer, granules, full, routes);
    });
}

// --- joining and id replacement --------------------------------------------

bool Kavrel::join(const QString &fileName)
{
    d->errorString.clear();
    return KavKernel::joinDocumentFile<Kavrel, NetObject>(
        this, fileName, QStringLiteral("kavrel-join-XXXXXX.kvl"), d->nextNewId, d->registry,
        [](NetObject *obj, int id) { obj->m_id = id; }, &d->errorString);
}

bool Kavrel::updateIds(const QMap<QString, QVariant> &ids)
{
    d->errorString.clear();
    // All or nothing; any integer is an id here.
    const auto refused = [](const KavKernel::IdMoveRefusal &refusal) {
        return refusal.reason == KavKernel::IdMoveRefusal::Taken
                   ? tr("Object with id=%1 already exist").arg(refusal.newId)
                   : tr("Invalid new id '%1' for object with id=%2").arg(refusal.value).arg(refusal.oldId);
    };
    return KavKernel::updateRegistryIds<NetObject>(ids, d->registry, std::numeric_limits<int>::min(),
                                                   [](NetObject *obj, int id) { obj->m_id = id; },
                                                   refused, &d->errorString);
}
