// Version 0.9 network documents: reading (plain and joining), the whole,
// partial and granule writers, joining a file and id replacement.
#include "kavrel.h"
#include "kavrel_p.h"

#include "legacy/control/compositedetector.h"
#include "legacy/geometry/projection_p.h"
#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "customobject.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/road/edge.h"
#include "legacy/control/granule.h"
#include "legacy/road/lane.h"
#include "netobject.h"
#include "legacy/road/node.h"
#include "legacy/road/stopline.h"
#include "polygonobject.h"
#include "legacy/control/route.h"
#include "legacy/control/signalgroup.h"
#include "legacy/road/walkingarea.h"
#include "xmlnames_p.h"
#include "xmlreaders.h"

#include "geometry/kernel/attributewriter.h"
#include "geometry/kernel/documentcopy.h"
#include "geometry/kernel/documentfile.h"
#include "geometry/kernel/documentorder.h"
#include "geometry/kernel/xmlcontent.h"

#include <QFile>
#include <QPointer>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <memory>

namespace {

const QString documentVersion = QStringLiteral("0.9");

QString documentTypeRefusal()
{
    return Kavrel::tr("a network document has no document type declaration (DTD)");
}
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
    KavKernel::startElement(writer, x_Network, network);
    KavKernel::writeAttribute(writer, x_version, documentVersion);
    if (!KavKernel::isNameText(network->objectName()))
        throw Kavrel::tr("The network's name holds a control character and cannot be written");
    if (network->objectName().size() > KavKernel::maxNameLength)
        throw Kavrel::tr("The network's name is longer than %1 characters and cannot be written")
            .arg(KavKernel::maxNameLength);
    if (!network->objectName().isEmpty())
        KavKernel::writeAttribute(writer, x_name, network->objectName());
    KavKernel::writeAttribute(writer, x_new_item_id, QString::number(nextNewId));
}

// What the writers refuse, in this generation's words: an object is named
// by its class and its name or id ("Edge 12"), the network by its name.
KavKernel::WriterRefusals legacyWriterRefusals()
{
    KavKernel::WriterRefusals refusals;
    refusals.name = [](const QObject *obj) {
        if (auto *network = qobject_cast<const Kavrel *>(obj))
            return network->objectName().isEmpty() ? x_Network : network->objectName();
        auto *netObject = qobject_cast<const NetObject *>(obj);
        if (!netObject)
            return QString();
        return QString::fromLatin1(obj->metaObject()->className()) + QLatin1Char(' ') +
               netObject->printableName();
    };
    refusals.notFinite =
        Kavrel::tr("%1: attribute '%2' cannot be written, it holds %3, which is no finite number");
    refusals.beyondBound = Kavrel::tr("%1: attribute '%2' cannot be written, it holds %3, which "
                                      "lies beyond the largest number a document holds (%4)");
    refusals.twice = Kavrel::tr("%1: attribute '%2' cannot be written twice in one element");
    refusals.ofElement = Kavrel::tr("%1, element %2");
    return refusals;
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

// The next new id of a joining load: below the network's own and below
// every id an element of the document carries. Elements without an id are
// numbered as they are read; numbers below the document's ids cannot take
// the id of an element further on, whose references would then name the
// wrong object.
int joiningNextNewId(const KavKernel::DocumentCopy &document, int nextNewId)
{
    KavKernel::DocumentCopy::Reader copy(document);
    QXmlStreamReader &reader = copy.reader();
    int lowest = nextNewId + 1;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        bool ok = false;
        const int id = reader.attributes().value(QLatin1String("id")).toInt(&ok);
        if (ok && id < lowest && id >= lowestObjectId)
            lowest = id;
    }
    return lowest - 1;
}

// Appends to ids every integer that makes up a whole blank- or
// comma-separated part of an attribute value or a text the reader goes
// over, each once: the ids the document names (and some numbers that name
// nothing).
void collectNamedIds(QXmlStreamReader &reader, QSet<int> *seen, QList<int> *ids)
{
    const auto take = [seen, ids](const QStringRef &text) {
        const int n = text.size();
        int start = 0;
        for (int i = 0; i <= n; ++i) {
            if (i < n && !text.at(i).isSpace() && text.at(i) != QLatin1Char(','))
                continue;
            if (i > start) {
                bool ok = false;
                const int id = text.mid(start, i - start).toInt(&ok);
                if (ok && id != 0 && !seen->contains(id)) {
                    seen->insert(id);
                    ids->append(id);
                }
            }
            start = i + 1;
        }
    };
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute &attribute : attributes)
                take(attribute.value());
        } else if (token == QXmlStreamReader::Characters && !reader.isWhitespace()) {
            take(reader.text());
        }
    }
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

bool Kavrel::loadAside(const QString &file_name, const std::function<void(qlonglong)> &progress)
{
    const ProjectionPlaneKeeper plane;
    d->loadProgress = progress;
    const bool loaded = load(file_name, false);
    d->loadProgress = nullptr;
    return loaded;
}

bool Kavrel::load(QXmlStreamReader &reader, bool join)
{
    d->errorString.clear();
    return join ? d->joinDocument(reader) : d->readDocument(reader, false);
}

// A joining load is first tried on a copy of the network: undo, paste and
// import join into the network the user works on, and a document that
// cannot be read, or that would leave a network whose document cannot be
// read again, must leave every object of it as it was. Only a document that
// passed on the copy is read into the network itself. The copy holds what
// the document names of the network and what that names in turn (an undo
// step reads back a few objects of a large network): what the document
// reads into, refers to, or needs to be read; the whole network only when
// that part cannot be copied.
bool KavrelPrivate::joinDocument(QXmlStreamReader &reader)
{
    const KavKernel::DocumentCopy document(reader, Kavrel::tr("Error xml row %1, column %2: %3"),
                                           documentTypeRefusal());
    if (document.documentTypeRefused()) {
        errorString = document.syntaxError();
        return false;
    }
    QList<int> named;
    {
        QSet<int> seen;
        KavKernel::DocumentCopy::Reader copy(document);
        collectNamedIds(copy.reader(), &seen, &named);
    }
    // The trial on a copy: true when the document passed (or the network
    // could not be copied), false with the reason in errorString.
    bool uncopied = false;
    const auto passes = [&](bool whole) {
        // The copy and the test of what it gives define planes of their own.
        const ProjectionPlaneKeeper plane;
        Kavrel trial;
        QList<NetObject *> part;
        bool copied = !whole && namedObjects(named, &part) && copyPartInto(&trial, part);
        if (!copied) {
            trial.clear();
            copied = copyInto(&trial);
        }
        if (!copied) {
            uncopied = true;
            return true;
        }
        bool joined = false;
        {
            trial.d->nextNewId = joiningNextNewId(document, trial.d->nextNewId);
            KavKernel::DocumentCopy::Reader copy(document);
            joined = trial.d->readDocument(copy.reader(), true);
        }
        if (!joined) {
            errorString = trial.d->errorString;
            return false;
        }
        QString problem;
        if (!trial.d->readsBack(&problem)) {
            errorString = Kavrel::tr("Joining the document would leave a network that cannot "
                                     "be read again: %1")
                              .arg(problem);
            return false;
        }
        return true;
    };
    // A document refused on the part is tried on the whole network, which
    // decides (and names the place of a problem in the whole document).
    if (!passes(false) && !passes(true))
        return false;
    errorString.clear();
    if (!document.syntaxError().isEmpty()) {
        errorString = document.syntaxError();
        return false;
    }
    const int formerNextNewId = nextNewId;
    nextNewId = joiningNextNewId(document, nextNewId);
    KavKernel::DocumentCopy::Reader copy(document);
    // Untried, the read may fail half-way through objects it has made and
    // not yet registered: a failure then takes back whatever is new.
    if (readDocument(copy.reader(), true, uncopied ? nullptr : &named))
        return true;
    nextNewId = formerNextNewId;
    return false;
}

bool KavrelPrivate::namedObjects(QList<int> ids, QList<NetObject *> *objects)
{
    objects->clear();
    QSet<int> seen(ids.cbegin(), ids.cend());
    // Only nodes the document itself names are read again; a node the part
    // takes in because an object of it names the node stays as it is.
    const QSet<int> readAgain = seen;
    QSet<NetObject *> listed;
    int next = 0;
    const QString error = errorString;
    while (next < ids.size()) {
        QList<NetObject *> found;
        for (; next < ids.size(); ++next) {
            NetObject *obj = registry.value(ids.at(next));
            NetObject *top = obj ? obj->topLevelObject() : nullptr;
            if (!top || top->parent() != q || listed.contains(top))
                continue;
            listed.insert(top);
            found.append(top);
        }
        if (found.isEmpty())
            break;
        objects->append(found);
        // A node read again may change everything at it (one read without
        // its type becomes a dead end and lets go of its connections): its
        // edges, the connections and crosswalks at it and its granule go
        // into the part too.
        const auto name = [&](NetObject *obj) {
            if (obj && !seen.contains(obj->id())) {
                seen.insert(obj->id());
                ids.append(obj->id());
            }
        };
        for (NetObject *obj : qAsConst(found)) {
            auto *node = qobject_cast<Node *>(obj);
            if (!node || !readAgain.contains(node->id()))
                continue;
            name(node->granule());
            for (Edge *edge : node->edges()) {
                name(edge);
                for (Lane *lane : edge->lanes()) {
                    if (lane->endNode() == node && lane->hasStopline(nullptr)) {
                        for (Connection *connection : lane->stopline()->connections())
                            name(connection);
                    }
                    if (lane->startNode() == node && lane->hasStartline(nullptr)) {
                        for (Connection *connection : lane->startline()->connections())
                            name(connection);
                    }
                }
            }
            // A crosswalk at the node lies over lanes of its edges.
            for (Edge *edge : node->edges()) {
                for (Lane *lane : edge->lanes()) {
                    for (CrossWalk *crosswalk : lane->crosswalks()) {
                        if (crosswalk->junction() == node)
                            name(crosswalk);
                    }
                }
            }
        }
        // What the objects found name in turn.
        QByteArray text;
        QXmlStreamWriter writer(&text);
        if (!q->save(writer, found, false) || writer.hasError()) {
            errorString = error;
            return false;
        }
        QXmlStreamReader names(text);
        collectNamedIds(names, &seen, &ids);
    }
    errorString = error;
    // The connections between the edges found: a route reads back only
    // where its edges join up through them.
    QSet<Edge *> edges;
    for (NetObject *obj : qAsConst(*objects)) {
        if (auto *edge = qobject_cast<Edge *>(obj))
            edges.insert(edge);
    }
    const QList<NetObject *> found = *objects;
    for (NetObject *obj : found) {
        auto *edge = qobject_cast<Edge *>(obj);
        if (!edge)
            continue;
        const QList<Lane *> lanes = edge->lanes();
        for (Lane *lane : lanes) {
            if (!lane->hasStopline(nullptr))
                continue;
            const QList<Connection *> leaving = lane->stopline()->connections();
            for (Connection *connection : leaving) {
                Lane *to = connection->endLane();
                if (connection->parent() == q && to && edges.contains(to->edge())
                    && !listed.contains(connection)) {
                    listed.insert(connection);
                    objects->append(connection);
                }
            }
        }
    }
    return true;
}

bool KavrelPrivate::copyPartInto(Kavrel *copy, const QList<NetObject *> &objects)
{
    QByteArray text;
    {
        QXmlStreamWriter writer(&text);
        const QString error = errorString;
        const bool saved = q->save(writer, objects, false);
        errorString = error;
        if (!saved || writer.hasError())
            return false;
    }
    QXmlStreamReader reader(text);
    if (!copy->d->readDocument(reader, false))
        return false;
    // Every object must be there under its id and of its class. Routes with
    // fewer than two steps are not written; the copy gets empty ones.
    QMap<int, NetObject *> &copied = copy->d->registry;
    int count = 0;
    for (NetObject *top : objects) {
        QList<NetObject *> held{top};
        held += top->findChildren<NetObject *>();
        for (NetObject *obj : qAsConst(held)) {
            if (registry.value(obj->id()) != obj)
                continue;
            ++count;
            NetObject *other = copied.value(obj->id());
            if (!other && obj == top && qobject_cast<Route *>(obj) && obj->children().isEmpty()) {
                other = new Route(copy);
                copy->addItem(other, obj->id());
            }
            if (!other || qstrcmp(other->metaObject()->className(), obj->metaObject()->className()) != 0)
                return false;
        }
    }
    return copied.size() == count;
}

QByteArray KavrelPrivate::documentText()
{
    QByteArray text;
    QXmlStreamWriter writer(&text);
    // Indented as files are, so that a message about it names a row.
    writer.setAutoFormatting(true);
    // Objects that go while the network writes itself are no removals.
    const bool track = trackRemovedObjects;
    trackRemovedObjects = false;
    const bool saved = q->save(writer, false, false);
    trackRemovedObjects = track;
    if (!saved || writer.hasError())
        return QByteArray();
    return text;
}

bool KavrelPrivate::copyInto(Kavrel *copy)
{
    const QString error = errorString;
    const QByteArray text = documentText();
    errorString = error;
    if (text.isEmpty())
        return false;
    QXmlStreamReader reader(text);
    if (!copy->d->readDocument(reader, false))
        return false;
    // Every object must be there under its id and of its class. Routes with
    // fewer than two steps are not written; the copy gets empty ones.
    QMap<int, NetObject *> &copied = copy->d->registry;
    for (auto it = registry.constBegin(); it != registry.constEnd(); ++it) {
        NetObject *obj = it.value();
        NetObject *other = copied.value(it.key());
        if (!other && qobject_cast<Route *>(obj) && obj->parent() == q && obj->children().isEmpty()) {
            other = new Route(copy);
            copy->addItem(other, it.key());
        }
        if (!other || qstrcmp(other->metaObject()->className(), obj->metaObject()->className()) != 0)
            return false;
    }
    return copied.size() == registry.size();
}

bool KavrelPrivate::readsBack(QString *problem)
{
    const QByteArray text = documentText();
    if (text.isEmpty()) {
        *problem = errorString;
        return false;
    }
    Kavrel check;
    QXmlStreamReader reader(text);
    if (check.d->readDocument(reader, false))
        return true;
    *problem = check.d->errorString;
    return false;
}

bool KavrelPrivate::readDocument(QXmlStreamReader &reader, bool join, const QList<int> *named)
{
    errorString.clear();
    // What a failed joining load gives back: the objects that were there, in
    // their places, and the id counter.
    QList<QPair<QPointer<NetObject>, QPointer<QObject>>> before;
    QVector<QPointer<NetObject>> created;
    QVector<QPointer<NetObject>> *const outerLog = createdLog;
    const bool wasChanged = changed;
    const int formerNextNewId = nextNewId;
    if (join && named) {
        for (int id : *named) {
            if (NetObject *obj = registry.value(id))
                before.append(qMakePair(QPointer<NetObject>(obj), QPointer<QObject>(obj->parent())));
        }
        createdLog = &created;
    } else if (join) {
        const QList<NetObject *> objects = q->findChildren<NetObject *>();
        before.reserve(objects.size());
        for (NetObject *obj : objects)
            before.append(qMakePair(QPointer<NetObject>(obj), QPointer<QObject>(obj->parent())));
    } else {
        version = legacyVersion;
        q->clear();
        loading = true;
    }

    bool removedIdText = false;
    const QString error = KavKernel::readTokens(
        reader, breakRequested,
        [&] {
            if (reader.isStartElement()) {
                if (reader.name() == x_Network) {
                    if (!join)
                        readRootAttributes(reader);
                } else if (reader.name() == x_RemovedObjects) {
                    removedIdText = true;
                } else {
                    return readObjectElement(reader);
                }
            } else if (removedIdText && reader.isCharacters()) {
                readRemovedIds(reader.text());
                removedIdText = false;
            } else if (reader.isEndElement()) {
                // An empty removed-id element ends with no text.
                removedIdText = false;
            }
            if (loadProgress)
                loadProgress(reader.characterOffset());
            return true;
        },
        Kavrel::tr("Error xml row %1, column %2: %3"), Kavrel::tr("Loading breaked"),
        documentTypeRefusal());
    if (error.isEmpty()) {
        // An element may read into an object outside the one it registers (a
        // lane of another edge, reached through a repeated id): what it made
        // there (a line, a split, a custom object, of id 0 or of an id the
        // registry gives another object) is registered as any new object, so
        // that the next load reads the ids that the save writes.
        // A read into named objects of a large network looks only at what it
        // read into and what it made.
        QList<NetObject *> objects;
        if (join && named) {
            QSet<NetObject *> tops;
            const auto take = [&](NetObject *obj) {
                NetObject *top = obj ? obj->topLevelObject() : nullptr;
                if (!top || top->parent() != q || tops.contains(top))
                    return;
                tops.insert(top);
                objects.append(top);
                objects += top->findChildren<NetObject *>();
            };
            for (int id : *named)
                take(registry.value(id));
            for (const QPointer<NetObject> &obj : qAsConst(created))
                take(obj.data());
        } else {
            objects = q->findChildren<NetObject *>();
        }
        for (NetObject *obj : qAsConst(objects)) {
            if (registry.value(obj->id()) != obj)
                q->addItem(obj, 0);
        }
    }
    loading = false;
    createdLog = outerLog;
    // Routes between the objects of the last read are built anew.
    routesStale();

    if (!error.isEmpty()) {
        if (join) {
            // Reached only when the network could not be copied, or when it
            // failed on a document its copy read in full. The objects that
            // were there go back to their places, and what this load created
            // goes; what it read into objects that were there stays.
            const bool track = trackRemovedObjects;
            trackRemovedObjects = false;
            QSet<NetObject *> kept;
            for (const auto &entry : qAsConst(before)) {
                NetObject *obj = entry.first.data();
                if (!obj)
                    continue;
                kept.insert(obj);
                QObject *parent = entry.second.data();
                if (parent && obj->parent() != parent)
                    obj->setParent(parent);
            }
            if (!named) {
                const QList<NetObject *> objects = q->findChildren<NetObject *>();
                for (NetObject *obj : objects) {
                    if (!kept.contains(obj))
                        created.append(obj);
                }
            }
            for (const QPointer<NetObject> &obj : qAsConst(created)) {
                if (obj)
                    delete obj.data();
            }
            trackRemovedObjects = track;
            nextNewId = formerNextNewId;
            q->setChanged(wasChanged);
        } else {
            q->clear();
        }
        errorString = error;
        return false;
    }

    const bool removeEmpty = removeEmptyEdges;
    removeEmptyEdges = false;
    if (join) {
        q->updateGeometry();
    } else {
        q->afterLoad();
        q->connectDirty(q);
        q->setChanged(false);
    }
    removeEmptyEdges = removeEmpty;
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
    refuseUnwritableNames(reader, attributes);
    for (const QXmlStreamAttribute &attr : attributes) {
        const QString name = attr.name().toString();
        const QString text = attr.value().toString();
        if (text.isEmpty())
            continue;
        if (name == x_version) {
            // A negative major part packs to a negative value: a version of
            // the right form, but not one this reader knows.
            int packed = 0;
            if (!KavKernel::packedVersion(text, &packed))
                throw Kavrel::tr("%1 - invalid version").arg(text);
            version = packed;
            if (packed != legacyVersion)
                throw Kavrel::tr("%1 - unsupported network version").arg(text);
        } else if (name == x_name) {
            if (text.size() > KavKernel::maxNameLength)
                throw QString(xmlPositionPrefix(reader)
                              + Kavrel::tr("'%1' attribute is longer than %2 characters")
                                    .arg(QString(x_name))
                                    .arg(KavKernel::maxNameLength));
            if (!KavKernel::isNameText(text))
                throw QString(xmlPositionPrefix(reader) + msgAttributeInvalid.arg(QString(x_name)));
            q->setObjectName(text);
        } else if (name == x_new_item_id) {
            // One below an object of the lowest id is the next new id.
            const int id = text.toInt();
            if (id < lowestObjectId - 1) {
                throw QString(xmlPositionPrefix(reader) +
                              msgAttributeInvalid.arg(QString(x_new_item_id)));
            }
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
    const LegacyObjectType *type = rowForElement(reader.name());
    NetObject *obj = id != 0 ? registry.value(id) : nullptr;
    // Only an object of the element's own class is read again in place; for
    // any other the id counts as taken, and the element makes a new object.
    if (obj && !obj->inherits(type ? type->className : CustomObject::staticMetaObject.className()))
        obj = nullptr;
    // A custom object that a load (not a join) finds under the id was read
    // from an earlier element of the same document: this element is another
    // one, which makes an object of its own under a new id.
    if (obj && !type && loading)
        obj = nullptr;
    if (obj) {
        obj->load(reader, q);
    } else if (type) {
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
    const KavKernel::WriterRefusals refusals = legacyWriterRefusals();
    const bool written = KavKernel::writeNetworkDocument(
        writer,
        [&] {
            writeRootStart(writer, this, d->nextNewId);
            const QString shown = objectName().isEmpty() ? x_Network : objectName();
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
            if (d->trackRemovedObjects) {
                const QString removed = removedIdText(d->removedIds);
                if (!removed.isEmpty())
                    writer.writeTextElement(x_RemovedObjects, removed);
            }

            KavKernel::writeChildrenInRowOrder<NetObject, CustomObject>(
                writer, children(), legacyObjectTypes, legacyObjectTypeCount, full);
        },
        refusals, &d->errorString);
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
    const KavKernel::WriterRefusals refusals = legacyWriterRefusals();
    return KavKernel::writeNetworkDocument(
        writer,
        [&] {
            writeRootStart(writer, this, d->nextNewId);
            KavKernel::writeListedInRowOrder<NetObject, CustomObject>(
                writer, objects, legacyObjectTypes, legacyObjectTypeCount, full);
        },
        refusals, &d->errorString);
}

bool Kavrel::save(const QString &fileName, QList<NetObject *> objects, bool full,
                  const QString &fileError)
{
    d->errorString.clear();
    return d->writeFile(
        fileName, [&](QXmlStreamWriter &writer) { return save(writer, objects, full); }, fileError);
}

bool KavrelPrivate::writeFile(const QString &fileName, const KavKernel::WriteDocument &write,
                              const QString &fileError)
{
    return KavKernel::writeDocumentFile(
        fileName, write, fileError.isEmpty() ? Kavrel::tr("Error saving file %1: %2") : fileError,
        &errorString);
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
        // The detector names every edge of its section: an edge between
        // nodes of no granule (a section edge cut by an inserted node, or
        // joined from two dead ends) comes with its nodes, so that the file
        // reads back.
        const QList<Edge *> edges = composite->edges();
        for (Edge *edge : edges) {
            if (edge && !contains(edge))
                addEdgeWithNodes(edge);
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
            for (CrossWalk *crosswalk : members) {
                // A crosswalk at a junction outside the granule comes with
                // the edges it stands on, so that the file reads back.
                if (!nodes.contains(crosswalk->junction())) {
                    for (Lane *lane : {crosswalk->lane1(), crosswalk->lane2()}) {
                        Edge *edge = lane ? lane->edge() : nullptr;
                        if (edge && !contains(edge))
                            addEdgeWithNodes(edge);
                    }
                }
                add(crosswalk);
            }
        }
        const QList<Edge *> edges = granule->edges();
        for (Edge *edge : edges) {
            if (edge && !contains(edge))
                addEdgeWithNodes(edge);
        }
        // A crosswalk at a member junction stands on the granule's edges,
        // unless a joining load moved its edge away from the junction: that
        // edge comes too, so that the file reads back.
        QList<CrossWalk *> written = crosswalks;
        for (SignalGroup *group : groups)
            written += group->crossWalks();
        for (CrossWalk *crosswalk : qAsConst(written)) {
            if (!crosswalk || !nodes.contains(crosswalk->junction()))
                continue;
            for (Lane *lane : {crosswalk->lane1(), crosswalk->lane2()}) {
                Edge *edge = lane ? lane->edge() : nullptr;
                if (edge && !contains(edge))
                    addEdgeWithNodes(edge);
            }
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

// Empty when every top-level object that the listed objects (or objects
// written inside them) need is listed too, so that their document reads on
// its own; else what is missing. A granule whose node list lacks the
// junction of its signal groups' connections, say, leaves those
// connections out, and its groups name connections the file does not hold.
QString missingFromGranuleFile(Kavrel *network, const QList<NetObject *> &objects)
{
    const QSet<NetObject *> listed(objects.cbegin(), objects.cend());
    for (NetObject *obj : objects) {
        QList<NetObject *> written = obj->findChildren<NetObject *>();
        written.prepend(obj);
        for (NetObject *part : qAsConst(written)) {
            const QSet<NetObject *> needed = part->neededToplevelObjects();
            // The first missing one in id order, so that the message is the
            // same on every run.
            NetObject *missing = nullptr;
            for (NetObject *other : needed) {
                if (other && other->parent() == network && !listed.contains(other) &&
                    (!missing || other->id() < missing->id()))
                    missing = other;
            }
            if (missing) {
                return Kavrel::tr("%1 %2 needs %3 %4, which the granule file does not hold")
                    .arg(QString::fromLatin1(part->metaObject()->className()),
                         part->printableName(),
                         QString::fromLatin1(missing->metaObject()->className()),
                         missing->printableName());
            }
        }
    }
    return QString();
}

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
    const QString missing = missingFromGranuleFile(this, objects);
    if (!missing.isEmpty()) {
        d->errorString = missing;
        return false;
    }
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
    // The network read from the file clears and defines the projection's
    // plane; this network's objects are in the plane it had.
    std::unique_ptr<ProjectionPlaneKeeper> plane(new ProjectionPlaneKeeper);
    return KavKernel::joinDocumentFile<Kavrel, NetObject>(
        this, fileName, QStringLiteral("kavrel-join-XXXXXX.kvl"), d->nextNewId, lowestObjectId,
        d->freeIds, d->registry, [](NetObject *obj, int id) { obj->m_id = id; }, &d->errorString,
        [&plane] { plane.reset(); });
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
    const bool updated = KavKernel::updateRegistryIds<NetObject>(
        ids, d->registry, lowestObjectId, [](NetObject *obj, int id) { obj->m_id = id; }, refused,
        &d->errorString);
    // The ids let go of are looked for again.
    if (updated)
        d->freeIds.reset();
    return updated;
}
