// Network documents: reading (plain and joining), whole and partial writing,
// joining networks, change sets and id replacement.
#include "network.h"
#include "network_p.h"

#include "customobject.h"
#include "netobject.h"
#include "netobjecttype.h"
#include "xmlnames.h"
#include "xmlreaders.h"

#include "control/detectorgroup.h"
#include "road/walkingarea.h"

#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geoutil.h"
#include "geometry/kernel/attributewriter.h"
#include "geometry/kernel/documentfile.h"
#include "geometry/kernel/documentorder.h"
#include "geometry/kernel/documenttype.h"
#include "geometry/kernel/xmlcontent.h"

#include <QFile>
#include <QHash>
#include <QPointer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtNumeric>

#include <algorithm>
#include <optional>
#include <utility>

namespace Kavrela {

namespace {

const char geographicSource[] = "+proj=longlat +ellps=WGS84";
const QString documentVersion = QStringLiteral("0.11");

// The row whose class reads elements of this name; rows whose class is not
// part of the library yet count as none.
const NetObjectType *rowForElement(const QStringRef &name)
{
    for (const NetObjectType &row : netObjectTypes) {
        if (row.tag == name)
            return row.fromStream ? &row : nullptr;
    }
    return nullptr;
}

// The network's name on the root element; one that a document cannot hold
// stops the writing with a message that says so.
void writeNetworkName(QXmlStreamWriter &writer, const Network *network)
{
    if (!KavKernel::isNameText(network->objectName()))
        throw Network::tr("The network's name holds a control character and cannot be written");
    if (network->objectName().size() > KavKernel::maxNameLength)
        throw Network::tr("The network's name is longer than %1 characters and cannot be written")
            .arg(KavKernel::maxNameLength);
    KavKernel::writeAttribute(writer, x_name, network->objectName());
}

// What the writers refuse, in this generation's words: an object is named
// by its class and its name or id ("Edge 12"), the network by its name.
KavKernel::WriterRefusals writerRefusals()
{
    KavKernel::WriterRefusals refusals;
    refusals.name = [](const QObject *obj) {
        if (auto *network = qobject_cast<const Network *>(obj))
            return network->objectName().isEmpty() ? x_Network : network->objectName();
        auto *netObject = qobject_cast<const NetObject *>(obj);
        if (!netObject)
            return QString();
        QString shown = netObject->property("className").toString();
        if (shown.isEmpty())
            shown = QString::fromLatin1(obj->metaObject()->className()).section(QLatin1String("::"), -1);
        return shown + QLatin1Char(' ') + netObject->printableName();
    };
    refusals.notFinite =
        Network::tr("%1: attribute '%2' cannot be written, it holds %3, which is no finite number");
    refusals.beyondBound = Network::tr("%1: attribute '%2' cannot be written, it holds %3, which "
                                       "lies beyond the largest number a document holds (%4)");
    refusals.twice = Network::tr("%1: attribute '%2' cannot be written twice in one element");
    refusals.ofElement = Network::tr("%1, element %2");
    return refusals;
}

// Starts the root element, whose attributes follow.
void startRoot(QXmlStreamWriter &writer, const Network *network)
{
    KavKernel::startElement(writer, x_Network, network);
}

QList<QPointer<QObject>> guardedChildren(const QObjectList &objects)
{
    QList<QPointer<QObject>> list;
    list.reserve(objects.size());
    for (QObject *obj : objects)
        list.append(obj);
    return list;
}

// The box of one object in a partial document: its outline, else its centre
// line, else the unit square around its anchor point.
QRectF objectBox(NetObject *obj)
{
    const GeoShape &shape = obj->shape();
    if (!shape.isEmpty())
        return shape.boundingRect();
    const GeoPolyline &skeleton = obj->skeleton();
    if (!skeleton.isEmpty())
        return skeleton.boundingRect();
    const QPointF &pos = obj->pos();
    if (!qIsNaN(pos.x()))
        return GeoShape::unitRect(pos);
    return QRectF();
}

QString documentTypeRefusal()
{
    return Network::tr("a network document has no document type declaration (DTD)");
}

thread_local CreationLog *currentCreationLog = nullptr;

// A walking area of fewer than two items joins nothing, and its reading
// gives it up (it deletes itself at the next pass of the event loop). A
// document opened whole goes without it before anything is worked out from
// the network, such as the extent that a host fits its view to; nothing of
// the document has changed by that.
void dropAreasOfFewItems(Network *network, bool *trackRemovedObjects)
{
    const bool track = *trackRemovedObjects;
    *trackRemovedObjects = false;
    const QList<WalkingArea *> areas =
        network->findChildren<WalkingArea *>(QString(), Qt::FindDirectChildrenOnly);
    for (WalkingArea *area : areas) {
        if (area->items().size() < 2)
            delete area;
    }
    *trackRemovedObjects = track;
}

} // namespace

DocumentCopy::DocumentCopy(QXmlStreamReader &original)
    : KavKernel::DocumentCopy(original, Network::tr("Error xml row %1, column %2: %3"),
                              documentTypeRefusal())
{
}

CreationLog::CreationLog() : m_outer(currentCreationLog)
{
    currentCreationLog = this;
}

CreationLog::~CreationLog()
{
    currentCreationLog = m_outer;
    if (m_outer)
        m_outer->created += created;
}

void CreationLog::record(NetObject *obj)
{
    if (currentCreationLog)
        currentCreationLog->created.append(obj);
}

// --- reading ---------------------------------------------------------------

namespace {

QString documentTypeError(bool declared, const KavKernel::DocumentTypePlace &place)
{
    if (!declared)
        return QString();
    return Network::tr("Error xml row %1, column %2: %3")
        .arg(place.line)
        .arg(place.column)
        .arg(KavKernel::refusalText(place, documentTypeRefusal()));
}

} // namespace

QString documentTypeError(const QByteArray &document)
{
    KavKernel::DocumentTypePlace place;
    return documentTypeError(KavKernel::findDocumentType(document, &place), place);
}

QString documentTypeError(QIODevice *device)
{
    KavKernel::DocumentTypePlace place;
    return documentTypeError(KavKernel::findDocumentType(device, &place), place);
}

bool Network::load(const QString &file_name, bool join)
{
    Q_D(Network);
    d->errorString.clear();
    return KavKernel::readDocumentFile(
        file_name, [&](QXmlStreamReader &reader) { return load(reader, join); },
        tr("Error open file %1: %2"), &d->errorString);
}

bool Network::load(QXmlStreamReader &reader, bool join)
{
    return join ? joinDocument(reader) : readDocument(reader, false);
}

namespace {

// The ids that elements of the document carry and no object of the
// registry holds: a joining load hands none of them to an object as a fresh
// id, so that the element further on that names one gets it. A top-level
// element of no listed class is a custom object, which takes a fresh id
// whatever its elements carry.
QSet<int> idsNamedBy(const DocumentCopy &document, const KavKernel::IdTable<NetObject> &registry)
{
    QSet<int> ids;
    DocumentCopy::Reader copy(document);
    QXmlStreamReader &reader = copy.reader();
    int depth = 0;
    int customDepth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (depth == customDepth)
                customDepth = 0;
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        if (depth == 2 && !rowForElement(reader.name()))
            customDepth = depth;
        if (customDepth != 0)
            continue;
        bool ok = false;
        const int id = reader.attributes().value(QLatin1String("id")).toInt(&ok);
        if (ok && id != 0 && id >= lowestObjectId && !registry.contains(id))
            ids.insert(id);
    }
    return ids;
}

// Keeps the ids of a document free while a network reads it.
class ReservedIds
{
public:
    ReservedIds(NetworkPrivate *d, const QSet<int> *ids)
        : m_d(d), m_outer(std::exchange(d->reservedIds, ids))
    {
    }
    ~ReservedIds() { m_d->reservedIds = m_outer; }
    ReservedIds(const ReservedIds &) = delete;
    ReservedIds &operator=(const ReservedIds &) = delete;

private:
    NetworkPrivate *m_d;
    const QSet<int> *m_outer;
};

} // namespace

bool NetworkPrivate::joinOwnDocument(Network *network, QXmlStreamReader &reader)
{
    NetworkPrivate *d = network->d_func();
    d->errorString.clear();
    // Ids handed out counting down lie below every id the network handed
    // out before; once the count has passed the lowest id, a fresh id is
    // the free one nearest the lowest, which the document may name further
    // on.
    if (d->newItemId >= lowestObjectId)
        return network->readDocument(reader, true);
    const DocumentCopy document(reader);
    if (document.documentTypeRefused() || !document.syntaxError().isEmpty()) {
        d->errorString = document.syntaxError();
        return false;
    }
    const QSet<int> named = idsNamedBy(document, d->registry);
    const ReservedIds reserved(d, &named);
    DocumentCopy::Reader copy(document);
    return network->readDocument(copy.reader(), true);
}

bool NetworkPrivate::loadOwnDocument(Network *network, const QString &fileName)
{
    NetworkPrivate *d = network->d_func();
    const bool keep = std::exchange(d->keepAreasOfFewItems, true);
    const bool read = network->load(fileName, false);
    d->keepAreasOfFewItems = keep;
    return read;
}

// A joining load is first tried on a copy of the network: paste, undo and
// import join into a network the user works on, and a document that cannot
// be read must leave every object of it as it was. Only a document that the
// copy read in full is read into the network itself.
bool Network::joinDocument(QXmlStreamReader &reader)
{
    Q_D(Network);
    d->errorString.clear();
    const DocumentCopy document(reader);
    if (document.documentTypeRefused()) {
        d->errorString = document.syntaxError();
        return false;
    }

    const QSet<int> named = idsNamedBy(document, d->registry);
    {
        Network trial;
        if (copyInto(&trial)) {
            const ReservedIds reserved(trial.d_func(), &named);
            DocumentCopy::Reader copy(document);
            if (!trial.readDocument(copy.reader(), true)) {
                d->errorString = trial.errorString();
                return false;
            }
        }
    }
    if (!document.syntaxError().isEmpty()) {
        d->errorString = document.syntaxError();
        return false;
    }
    const ReservedIds reserved(d, &named);
    DocumentCopy::Reader copy(document);
    return readDocument(copy.reader(), true);
}

// Makes the other network, which must be empty, a copy of this one read from
// its document. False when the copy does not hold the same objects.
bool Network::copyInto(Network *copy)
{
    Q_D(Network);
    QByteArray text;
    {
        QXmlStreamWriter writer(&text);
        // Objects that go while the network writes itself are no removals.
        const bool track = d->trackRemovedObjects;
        d->trackRemovedObjects = false;
        const bool saved = save(writer, false, false);
        d->trackRemovedObjects = track;
        d->errorString.clear();
        if (!saved || writer.hasError())
            return false;
    }
    // The copy holds what this network holds, also the areas that an opened
    // document would go without.
    QXmlStreamReader reader(text);
    const bool keep = std::exchange(copy->d_func()->keepAreasOfFewItems, true);
    const bool read = copy->readDocument(reader, false);
    copy->d_func()->keepAreasOfFewItems = keep;
    if (!read)
        return false;
    // A custom object takes a fresh id when it is read where another object
    // has its id; every other object must be there under its id.
    const auto classes = [](const KavKernel::IdTable<NetObject> &registry) {
        QMap<int, QByteArray> byId;
        registry.forEach([&byId](int id, NetObject *obj) {
            if (qobject_cast<CustomObject *>(obj))
                byId.insert(id, QByteArrayLiteral("custom"));
            else
                byId.insert(id, obj->metaObject()->className());
        });
        return byId;
    };
    const QMap<int, QByteArray> mine = classes(d->registry);
    const QMap<int, QByteArray> copied = classes(copy->d_func()->registry);
    if (mine.size() != copied.size())
        return false;
    int customs = 0;
    for (auto it = mine.constBegin(); it != mine.constEnd(); ++it) {
        if (it.value() == "custom")
            ++customs;
        else if (copied.value(it.key()) != it.value())
            return false;
    }
    return customs == copied.values().count(QByteArrayLiteral("custom"));
}

bool Network::readDocument(QXmlStreamReader &reader, bool join)
{
    Q_D(Network);
    if (!join) {
        d->version = 11;
        clear();
        d->loading = true;
    }
    d->errorString.clear();

    // What a failed joining load must give back: the objects it created and
    // the projection it may have adopted.
    std::optional<CreationLog> created;
    if (join)
        created.emplace();
    const bool hadProjection = d->geoUtil->isInit();
    const QByteArray keptProjection = d->keptProjection;

    // The objects of a plain load that take a fresh id get it when the
    // whole document is read (a joining load keeps the ids its document
    // names free instead, see joinDocument).
    QList<QPointer<NetObject>> freshIdObjects;
    QList<QPointer<NetObject>> *const outerFreshIdObjects =
        std::exchange(d->freshIdObjects, join ? nullptr : &freshIdObjects);
    const int formerNewItemId = d->newItemId;
    const KavKernel::FreeIdSearch formerFreeIds = d->freeIds;

    bool fullData = false;
    QString error = KavKernel::readTokens(
        reader, d->breakRequested,
        [&] {
            if (reader.isStartElement()) {
                if (reader.name() == x_Network)
                    readRootElement(reader, join, &fullData);
                else
                    readObjectElement(reader, join, fullData);
            }
            emit loadProgress(reader.characterOffset(), 0, 0);
            return true;
        },
        tr("Error xml row %1, column %2: %3"), tr("Loading breaked"), documentTypeRefusal());
    d->freshIdObjects = outerFreshIdObjects;
    // An object listed more than once has its id from the first time.
    for (const QPointer<NetObject> &obj : qAsConst(freshIdObjects)) {
        if (obj)
            addItem(obj.data(), 0);
    }
    d->loading = false;
    if (join && d->sourceProjectionDiffers) {
        d->geoUtil->setSourceProjectionStr(geographicSource);
        d->sourceProjectionDiffers = false;
    }

    if (!error.isEmpty()) {
        if (join) {
            // Reached only when the network read a document that its copy
            // read in full, or when it could not be copied. What this load
            // placed in the network goes, whole; what it created inside
            // objects that were there stays, as those objects may hold it.
            const bool track = d->trackRemovedObjects;
            d->trackRemovedObjects = false;
            const QList<QPointer<NetObject>> objects = created->created;
            for (int i = objects.size() - 1; i >= 0; --i) {
                const QPointer<NetObject> &obj = objects.at(i);
                if (obj && obj->parent() == this)
                    delete obj.data();
            }
            d->trackRemovedObjects = track;
            if (!hadProjection && d->geoUtil->isInit())
                d->geoUtil->clear();
            d->keptProjection = keptProjection;
            d->newItemId = formerNewItemId;
            d->freeIds = formerFreeIds;
        } else {
            clear();
        }
        d->version = 11;
        d->errorString = error;
        return false;
    }

    // A detector group puts its members into lane order as it reads them;
    // a later element of the document may have moved the lanes since.
    const QList<DetectorGroup *> groups = findChildren<DetectorGroup *>();
    for (DetectorGroup *group : groups)
        group->sortMembers();

    if (!join && !d->keepAreasOfFewItems)
        dropAreasOfFewItems(this, &d->trackRemovedObjects);

    if (!join) {
        afterLoad();
        connectChanges(this);
        setChanged(false);
    }
    if (d->version == 10)
        d->version = 11;
    return true;
}

void Network::readRootElement(QXmlStreamReader &reader, bool join, bool *fullData)
{
    Q_D(Network);
    const QXmlStreamAttributes attributes = reader.attributes();
    if (join) {
        const QByteArray projection = attributes.value(x_proj_str).toString().toLocal8Bit();
        if (d->geoUtil->isInit()) {
            if (QByteArray(d->geoUtil->projectionStr()) != projection) {
                if (!projection.isEmpty()) {
                    // Coordinates in a projection that cannot be set up cannot
                    // be placed in this network's: the join fails, before the
                    // projection service is asked again for each of them.
                    GeoUtil probe;
                    probe.setProjectionStr(projection.constData());
                    if (!probe.isInit())
                        throw QString(xmlPositionPrefix(reader) + probe.lastError());
                    d->geoUtil->setSourceProjectionStr(projection.constData());
                }
                d->sourceProjectionDiffers = true;
            }
        } else {
            d->setDocumentProjection(projection);
        }
        *fullData = attributes.value(x_full_data).toString().toLower() == QLatin1String("true");
        return;
    }

    *fullData = false;
    refuseNamesNotXml(reader);
    for (const QXmlStreamAttribute &attr : attributes) {
        const QString name = attr.name().toString();
        // A name past the bound is refused before it is copied.
        if (name == x_name && attr.value().size() > KavKernel::maxNameLength)
            throw QString(xmlPositionPrefix(reader)
                          + tr("'%1' attribute is longer than %2 characters")
                                .arg(x_name)
                                .arg(KavKernel::maxNameLength));
        const QString text = attr.value().toString();
        if (name == x_version) {
            if (text.isEmpty())
                continue;
            const int version = KavKernel::packedVersion(text);
            if (version < 0)
                throw QString(tr("%1 - invalid version").arg(text));
            if (version != 10 && version != 11)
                throw QString(tr("%1 - unsupported network version").arg(text));
            d->version = version;
        } else if (name == x_proj_str) {
            d->setDocumentProjection(text.toLocal8Bit());
        } else if (name == x_name) {
            if (!KavKernel::isNameText(text))
                throw QString(xmlPositionPrefix(reader) + msgAttributeInvalid.arg(x_name));
            setObjectName(text);
        } else if (name == x_new_item_id) {
            // One below the lowest id is what a network whose new ids have
            // all been handed out writes.
            const int id = text.toInt();
            if (id < lowestObjectId - 1) {
                throw QString(xmlPositionPrefix(reader) +
                              msgAttributeInvalid.arg(QString(x_new_item_id)));
            }
            if (id < d->newItemId)
                d->newItemId = id;
        } else if (name == x_full_data) {
            *fullData = text.toLower() == QLatin1String("true");
        } else if (!text.isEmpty()) {
            setProperty(name.toUtf8().constData(), text);
        }
    }
}

void Network::readObjectElement(QXmlStreamReader &reader, bool join, bool fullData)
{
    Q_D(Network);
    const int id = readIdAttribute(reader);
    const NetObjectType *row = rowForElement(reader.name());
    NetObject *existing = id != 0 ? d->registry.value(id) : nullptr;
    // Only an object of the element's own class is read again in place; for
    // any other the id counts as taken, and the element makes a new object.
    if (existing && !existing->inherits(row ? row->className : "Kavrela::CustomObject"))
        existing = nullptr;
    // A custom object that a load (not a join) finds under the id was read
    // from an earlier element of the same document: the element is another
    // one, which makes an object of its own.
    if (existing && !row && d->loading)
        existing = nullptr;

    NetObject *obj = nullptr;
    if (existing) {
        // An object of a listed class that is still new is read as it would
        // be read anew, and stays new.
        const bool wasNew = row && existing->m_new;
        if (wasNew)
            existing->m_new = false;
        try {
            existing->load(reader, this, fullData);
        } catch (...) {
            if (wasNew)
                existing->resetPropertiesSnapshot();
            throw;
        }
        if (wasNew)
            existing->resetPropertiesSnapshot();
        obj = existing;
    } else if (row) {
        obj = row->fromStream(reader, this, fullData);
        if (obj && join)
            obj->resetPropertiesSnapshot();
    }
    if (!obj) {
        auto *custom = new CustomObject(this);
        custom->load(reader, this, fullData);
        obj = custom;
    }
    addItem(obj, 0);
}

// --- writing ---------------------------------------------------------------

bool Network::save(QXmlStreamWriter &writer, bool resetChanged, bool fullData)
{
    Q_D(Network);
    d->errorString.clear();
    const KavKernel::WriterRefusals refusals = writerRefusals();
    const bool written = KavKernel::writeNetworkDocument(
        writer,
        [&] {
            startRoot(writer, this);
            KavKernel::writeAttribute(writer, x_version, documentVersion);
            const QByteArray projection = d->projectionText();
            if (!projection.isEmpty())
                KavKernel::writeAttribute(writer, x_proj_str, QString::fromLocal8Bit(projection));
            if (!objectName().isEmpty())
                writeNetworkName(writer, this);
            KavKernel::writeAttribute(writer, x_new_item_id, QString::number(d->newItemId));
            if (fullData)
                KavKernel::writeAttribute(writer, x_full_data, QStringLiteral("true"));
            const QString shown =
                objectName().isEmpty() ? QStringLiteral("Network") : objectName();
            KavKernel::writeRootProperties(
                writer, this,
                [&shown](const QString &attribute) {
                    throw tr("%1: property '%2' cannot be written, its name is no XML name")
                        .arg(shown, attribute);
                },
                [&shown](const QString &attribute) {
                    throw tr("%1: property '%2' cannot be written, its value holds a control "
                             "character")
                        .arg(shown, attribute);
                });

            KavKernel::writeChildrenInRowOrder<NetObject, CustomObject>(
                writer, children(), netObjectTypes, netObjectTypeCount, fullData);
        },
        refusals, &d->errorString);
    if (!written)
        return false;
    if (resetChanged)
        setChanged(false);
    return true;
}

bool Network::save(QXmlStreamWriter &writer, QList<NetObject *> objects, bool fullData)
{
    Q_D(Network);
    d->errorString.clear();
    const KavKernel::WriterRefusals refusals = writerRefusals();
    return KavKernel::writeNetworkDocument(
        writer,
        [&] {
            QRectF bound;
            for (NetObject *obj : qAsConst(objects)) {
                if (obj)
                    bound |= objectBox(obj);
            }

            startRoot(writer, this);
            KavKernel::writeAttribute(writer, x_version, documentVersion);
            KavKernel::writeAttribute(writer, x_proj_str, QString::fromLocal8Bit(d->projectionText()));
            if (!objectName().isEmpty())
                writeNetworkName(writer, this);
            if (fullData)
                KavKernel::writeAttribute(writer, x_full_data, QStringLiteral("true"));
            KavKernel::writeAttribute(writer, x_new_item_id, QString::number(d->newItemId));
            KavKernel::writeAttribute(writer, x_bound, QStringLiteral("%1,%2 %3,%4")
                                               .arg(bound.left(), 0, 'f', 8)
                                               .arg(bound.top(), 0, 'f', 8)
                                               .arg(bound.right(), 0, 'f', 8)
                                               .arg(bound.bottom(), 0, 'f', 8));

            KavKernel::writeListedInRowOrder<NetObject, CustomObject>(
                writer, objects, netObjectTypes, netObjectTypeCount, fullData);
        },
        refusals, &d->errorString);
}

namespace {

// Writes a document through a save file: the target is replaced only when
// the whole document was written, and keeps its old content otherwise.
bool saveToFile(const QString &fileName, QString *errorString, const KavKernel::WriteDocument &write)
{
    return KavKernel::writeDocumentFile(
        fileName, write, Network::tr("Error saving file %1: %2"), errorString);
}

} // namespace

bool Network::save(const QString &fileName, bool resetChanged, bool fullData)
{
    Q_D(Network);
    d->errorString.clear();
    // Objects that go while the network writes itself are no removals.
    const bool track = d->trackRemovedObjects;
    d->trackRemovedObjects = false;
    const bool saved = saveToFile(fileName, &d->errorString, [&](QXmlStreamWriter &writer) {
        return save(writer, false, fullData);
    });
    d->trackRemovedObjects = track;
    if (!saved)
        return false;
    if (resetChanged)
        setChanged(false);
    return true;
}

bool Network::save(const QString &fileName, QList<NetObject *> objects, bool fullData)
{
    Q_D(Network);
    d->errorString.clear();
    return saveToFile(fileName, &d->errorString,
                      [&](QXmlStreamWriter &writer) { return save(writer, objects, fullData); });
}

// --- joining ---------------------------------------------------------------

bool Network::join(const QString &fileName)
{
    Q_D(Network);
    d->errorString.clear();
    return KavKernel::joinDocumentFile<Network, NetObject>(
        this, fileName, QStringLiteral("kavrela-join-XXXXXX.xml"), d->newItemId, lowestObjectId,
        d->freeIds, d->registry, [](NetObject *obj, int id) { obj->m_id = id; }, &d->errorString);
}

bool Network::join(Network *other)
{
    Q_D(Network);
    d->errorString.clear();
    if (!other) {
        d->errorString = tr("'other' is NULL");
        return false;
    }
    if (other == this) {
        d->errorString = tr("joining with self");
        return false;
    }
    const bool warn = d->warnDuplicateIds;
    d->warnDuplicateIds = false;
    QList<QPointer<QObject>> rest = guardedChildren(other->children());
    for (const NetObjectType &row : netObjectTypes) {
        for (int i = 0; i < rest.size();) {
            QObject *child = rest.at(i);
            if (child && child->inherits(row.className)) {
                rest.removeAt(i);
                addItem(static_cast<NetObject *>(child), 0);
            } else {
                ++i;
            }
        }
    }
    d->warnDuplicateIds = warn;
    return true;
}

// --- change sets -----------------------------------------------------------

QMap<QString, QVariant> Network::toDiff(bool commit)
{
    Q_D(Network);
    QMap<QString, QVariantMap> entries;
    const QList<QPointer<QObject>> kids = guardedChildren(children());
    for (const QPointer<QObject> &child : kids) {
        if (auto *obj = qobject_cast<NetObject *>(child.data()))
            collectDiff(obj, commit, &entries);
    }
    for (auto it = d->removedIds.constBegin(); it != d->removedIds.constEnd(); ++it) {
        QVariantList ids;
        for (int id : it.value())
            ids.append(id);
        entries[it.key()].insert(QStringLiteral("remove"), ids);
    }
    QMap<QString, QVariant> diff;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        diff.insert(it.key(), it.value());
    return diff;
}

void Network::collectDiff(NetObject *obj, bool commit, QMap<QString, QVariantMap> *entries)
{
    const QString tag = obj->jsonTag();
    const bool added = obj->isNew();
    const QMap<QString, QVariant> map = obj->toVariantMap(!added, commit);
    if (!map.isEmpty()) {
        const QString key = added ? QStringLiteral("add") : QStringLiteral("change");
        QVariantMap &entry = (*entries)[tag];
        QVariantList list = entry.value(key).toList();
        list.append(QVariant(map));
        entry.insert(key, list);
    }
    const QList<QPointer<QObject>> kids = guardedChildren(obj->children());
    for (const QPointer<QObject> &child : kids) {
        if (auto *netObj = qobject_cast<NetObject *>(child.data()))
            collectDiff(netObj, commit, entries);
    }
}

bool Network::updateIds(const QMap<QString, QVariant> &ids)
{
    Q_D(Network);
    d->errorString.clear();
    // The entries are checked in key order against the registry as the
    // entries before them leave it; nothing changes unless all of them can
    // be applied.
    const bool updated = KavKernel::updateRegistryIds<NetObject>(
        ids, d->registry, lowestObjectId, [](NetObject *obj, int id) { obj->m_id = id; },
        [](const KavKernel::IdMoveRefusal &refusal) {
            if (refusal.reason == KavKernel::IdMoveRefusal::Taken)
                return tr("Object with id=%1 already exist").arg(refusal.newId);
            return tr("Invalid new id '%1' for object with id=%2")
                .arg(refusal.value)
                .arg(refusal.oldId);
        },
        &d->errorString);
    // The ids let go of are looked for again.
    if (updated)
        d->freeIds.reset();
    return updated;
}

} // namespace Kavrela
