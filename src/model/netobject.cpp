#include "netobject.h"

#include "customobject.h"
#include "network.h"
#include "network_p.h"
#include "snapshottext_p.h"
#include "xmlnames.h"
#include "xmlreaders.h"

#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/kernel/attributewriter.h"
#include "geometry/kernel/numbertext.h"
#include "geometry/kernel/xmlcontent.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QSignalBlocker>
#include <QVarLengthArray>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtNumeric>

#include <utility>

namespace Kavrela {

namespace {

const char textProperty[] = "#text";

// Depth-first pre-order over the descendants, children in child order.
NetObject *findDescendant(const QObject *obj, int id)
{
    for (QObject *child : obj->children()) {
        auto *netObj = qobject_cast<NetObject *>(child);
        if (netObj && netObj->id() == id)
            return netObj;
        if (NetObject *found = findDescendant(child, id))
            return found;
    }
    return nullptr;
}

using KavKernel::ContentRead;
using KavKernel::isBlank;
using KavKernel::mayReloadInPlace;

} // namespace

// The property snapshot of an object holds its entries in one block, under
// one key of the snapshot map: a map node per property costs more than most
// properties. Nothing iterates the snapshot; it is read and written by key
// only, through snapshotValue() and snapshotInsert().
namespace SnapshotStore {

struct Block
{
    QVector<QPair<QString, QVariant>> entries;
};

// The value of an entry that stands for a property waiting for its snapshot
// (one entry per wait, as a property may be waited for more than once).
struct Waiting
{
};

} // namespace SnapshotStore

} // namespace Kavrela

Q_DECLARE_METATYPE(Kavrela::SnapshotStore::Block)
Q_DECLARE_TYPEINFO(Kavrela::SnapshotStore::Block, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(Kavrela::SnapshotStore::Waiting)
Q_DECLARE_TYPEINFO(Kavrela::SnapshotStore::Waiting, Q_PRIMITIVE_TYPE);

namespace Kavrela {

namespace {

const QString &snapshotBlockKey()
{
    static const QString key = QStringLiteral("#block");
    return key;
}

bool isWaiting(const QVariant &value)
{
    return value.userType() == qMetaTypeId<SnapshotStore::Waiting>();
}

// Keys are mostly the same shared name constants: equal data is equal text.
bool sameKey(const QString &a, const QString &b)
{
    return a.constData() == b.constData() ? a.size() == b.size() : a == b;
}

const SnapshotStore::Block *snapshotBlock(const QMap<QString, QVariant> &snapshot)
{
    const auto it = snapshot.constFind(snapshotBlockKey());
    if (it == snapshot.constEnd())
        return nullptr;
    return static_cast<const SnapshotStore::Block *>(it->constData());
}

SnapshotStore::Block *snapshotBlock(QMap<QString, QVariant> *snapshot)
{
    QVariant &holder = (*snapshot)[snapshotBlockKey()];
    if (holder.userType() != qMetaTypeId<SnapshotStore::Block>()) {
        SnapshotStore::Block block;
        // Room for the properties most classes keep.
        block.entries.reserve(8);
        holder = QVariant::fromValue(block);
    }
    return static_cast<SnapshotStore::Block *>(holder.data());
}

QVariant snapshotValue(const QMap<QString, QVariant> &snapshot, const QString &key)
{
    if (const SnapshotStore::Block *block = snapshotBlock(snapshot)) {
        for (const QPair<QString, QVariant> &entry : block->entries) {
            if (sameKey(entry.first, key) && !isWaiting(entry.second))
                return entry.second;
        }
    }
    return QVariant();
}

void appendEntry(SnapshotStore::Block *block, const QString &key, const QVariant &value)
{
    QVector<QPair<QString, QVariant>> &entries = block->entries;
    // Grown a few entries at a time: the block stays about as large as
    // what it holds.
    if (entries.size() == entries.capacity())
        entries.reserve(entries.size() + 4);
    entries.append(qMakePair(key, value));
}

void snapshotInsert(QMap<QString, QVariant> *snapshot, const QString &key, const QVariant &value)
{
    SnapshotStore::Block *block = snapshotBlock(snapshot);
    for (QPair<QString, QVariant> &entry : block->entries) {
        if (sameKey(entry.first, key) && !isWaiting(entry.second)) {
            entry.second = value;
            return;
        }
    }
    appendEntry(block, key, value);
}

void snapshotWait(QMap<QString, QVariant> *snapshot, const QString &key)
{
    appendEntry(snapshotBlock(snapshot), key, QVariant::fromValue(SnapshotStore::Waiting()));
}

bool snapshotIsWaiting(const QMap<QString, QVariant> &snapshot, const QString &key)
{
    if (const SnapshotStore::Block *block = snapshotBlock(snapshot)) {
        for (const QPair<QString, QVariant> &entry : block->entries) {
            if (sameKey(entry.first, key) && isWaiting(entry.second))
                return true;
        }
    }
    return false;
}

// Ends one wait for the property; false when it was not waited for.
bool snapshotEndWait(QMap<QString, QVariant> *snapshot, const QString &key)
{
    if (!snapshotIsWaiting(*snapshot, key))
        return false;
    QVector<QPair<QString, QVariant>> &entries = snapshotBlock(snapshot)->entries;
    for (int i = 0; i < entries.size(); ++i) {
        if (sameKey(entries.at(i).first, key) && isWaiting(entries.at(i).second)) {
            entries.remove(i);
            return true;
        }
    }
    return false;
}

} // namespace

bool isXmlName(const QString &name)
{
    return KavKernel::isXmlName(name);
}

void throwNotXmlName(const NetObject *obj, const QString &name)
{
    throw NetObject::tr("%1: property '%2' cannot be written, its name is no XML name")
        .arg(obj->printableName(), name);
}

void throwValueNotWritable(const NetObject *obj, const QString &name)
{
    throw NetObject::tr("%1: property '%2' cannot be written, its value holds a control character")
        .arg(obj->printableName(), name);
}

NetObject::NetObject(QObject *parent) : QObject(parent)
{
    CreationLog::record(this);
    // Every path that renames the object (also QObject::setObjectName through a
    // base pointer) emits the objectNameChanged(QString) signals of the class.
    connect(this, &QObject::objectNameChanged, this, &NetObject::relayObjectNameChanged);
}

NetObject::~NetObject()
{
    callBeforeDestroyed();
    NetworkPrivate::prepareLeaving(this);
}

void NetObject::save(QXmlStreamWriter &writer, bool fullData)
{
    KavKernel::writeCustomChildrenAndText<CustomObject>(
        writer, this, fullData, [this](const QString &name) { throwValueNotWritable(this, name); });
}

void NetObject::load(QXmlStreamReader &reader, Network *, bool)
{
    refuseNamesNotXml(reader);
    // A name that could not be written again is refused where it is read,
    // and so is one far longer than any a user gives (every place that
    // shows it would take a copy).
    const QStringRef name = reader.attributes().value(x_name);
    if (name.size() > KavKernel::maxNameLength)
        throw QString(xmlPositionPrefix(reader)
                      + tr("'%1' attribute is longer than %2 characters").arg(x_name).arg(KavKernel::maxNameLength));
    if (!KavKernel::isNameText(name.toString()))
        throw QString(xmlPositionPrefix(reader) + msgAttributeInvalid.arg(x_name));
    // An object that never had a name keeps no name storage.
    if (!objectName().isEmpty()) {
        const QSignalBlocker blocker(this);
        QObject::setObjectName(QString());
    }
    // The element alone decides which attributes the object keeps, so that an
    // object read again in place ends as a freshly read one.
    const QList<QByteArray> names = dynamicPropertyNames();
    for (const QByteArray &name : names) {
        if (!name.startsWith("_q_"))
            setProperty(name.constData(), QVariant());
    }
}

QList<NetObject *> NetObject::linkedObjects() const
{
    return m_links;
}

void NetObject::linkObject(NetObject *obj)
{
    if (!obj || m_links.contains(obj))
        return;
    m_links.append(obj);
    NetworkPrivate::noteLinkAdded(this);
}

void NetObject::unlinkObject(NetObject *obj)
{
    m_links.removeOne(obj);
}

void NetObject::linkedObjectDestroyed(NetObject *) {}

QSet<NetObject *> NetObject::neededToplevelObjects()
{
    return {};
}

const GeoPolyline &NetObject::skeleton()
{
    static const GeoPolyline empty;
    return empty;
}

const GeoShape &NetObject::shape()
{
    static const GeoShape empty;
    return empty;
}

const QPointF &NetObject::pos()
{
    static const QPointF none(qQNaN(), qQNaN());
    return none;
}

int NetObject::changesFlags() const
{
    return 0;
}

bool NetObject::temporary() const
{
    return false;
}

QMap<QString, QVariant> NetObject::toVariantMap(bool onlyChanged, bool updateSnapshot)
{
    QMap<QString, QVariant> map;
    const QString name = property("name").toString();
    if (name.isEmpty() && !onlyChanged)
        return map;
    const bool differs = snapshotValue(m_snapshot, x_name).toString() != name;
    if (!onlyChanged || differs) {
        if (differs && updateSnapshot)
            snapshotInsert(&m_snapshot, x_name, name);
        map.insert(x_name, name.isEmpty() ? QVariant() : QVariant(name));
    }
    if (updateSnapshot)
        m_new = false;
    return map;
}

QString NetObject::printableName() const
{
    const QString name = objectName();
    return name.isEmpty() ? QString::number(m_id) : name;
}

NetObject *NetObject::topLevelObject()
{
    NetObject *current = this;
    for (;;) {
        QObject *parent = current->parent();
        if (!parent || parent->inherits("Kavrela::Network"))
            return current;
        auto *up = qobject_cast<NetObject *>(parent);
        if (!up)
            return current;
        current = up;
    }
}

NetObject *NetObject::findObject(int id) const
{
    return findDescendant(this, id);
}

void NetObject::setObjectName(const QString &name)
{
    // A name with a control character could not be saved: it is refused,
    // and the object keeps its name.
    if (!KavKernel::isNameText(name)) {
        qWarning("NetObject::setObjectName: object %d: a name with a control character is "
                 "refused",
                 m_id);
        return;
    }
    if (name.size() > KavKernel::maxNameLength) {
        qWarning("NetObject::setObjectName: object %d: a name longer than %d characters is "
                 "refused",
                 m_id, KavKernel::maxNameLength);
        return;
    }
    QObject::setObjectName(name);
}

QString NetObject::extended() const
{
    return property(textProperty).toString();
}

void NetObject::setExtended(const QString &text)
{
    // The element's text: one that no document can hold is refused, and the
    // object keeps its text.
    if (!KavKernel::isDocumentText(text)) {
        qWarning("NetObject::setExtended: object %d: a text with a control character is refused",
                 m_id);
        return;
    }
    setProperty(textProperty, text);
}

void NetObject::relayObjectNameChanged(const QString &name)
{
    KavKernel::relayObjectNameChanged(this, name);
}

void NetObject::setAttributeProperty(const QString &name, const QString &value)
{
    // Property names are kept in UTF-8, as they are written back.
    const QByteArray key = name.toUtf8();
    const QMetaObject *mo = metaObject();
    const int index = mo->indexOfProperty(key.constData());
    if (index >= 0) {
        const QMetaProperty prop = mo->property(index);
        if (prop.isWritable())
            prop.write(this, value);
        return;
    }
    setProperty(key.constData(), value);
}

void NetObject::loadUnknownAttributes(const QXmlStreamAttributes &attributes,
                                      const QStringList &known)
{
    for (const QXmlStreamAttribute &attr : attributes) {
        const QString name = attr.name().toString();
        if (name == QLatin1String(textProperty) || known.contains(name))
            continue;
        if (name == x_id) {
            // An id the network could not hand out ids below counts as none.
            m_id = attr.value().toInt();
            if (m_id < lowestObjectId)
                m_id = 0;
        } else if (name == x_name) {
            setObjectName(attr.value().toString());
            keepProperty(x_name, objectName());
        } else {
            setAttributeProperty(name, attr.value().toString());
        }
    }
}

void NetObject::loadCustomobjects(QXmlStreamReader &reader, Network *network)
{
    QList<QPointer<QObject>> former;
    const QObjectList kids = children();
    for (QObject *child : kids)
        former.append(child);

    // Children read from this element, in document order.
    QList<QPointer<QObject>> read;
    const ContentRead reading(this);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const int id = readIdAttribute(reader);
            CustomObject *custom = nullptr;
            // A load that is not a join reads every element anew: a custom
            // object found under the id came from another element.
            if (network && !NetworkPrivate::readingAnew(network)) {
                custom = qobject_cast<CustomObject *>(network->findObject(id));
                if (custom && !mayReloadInPlace(custom))
                    custom = nullptr;
            }
            if (custom)
                former.removeAll(custom);
            else
                custom = new CustomObject(this);
            if (custom->parent() == this)
                read.append(custom);
            custom->load(reader, network, false);
        } else if (reader.isCharacters()) {
            if (!isBlank(reader.text()))
                setExtended(reader.text().toString());
        } else if (reader.isEndElement()) {
            break;
        }
    }
    if (reader.hasError())
        throw QString(xmlPositionPrefix(reader) + reader.errorString());

    for (const QPointer<QObject> &child : qAsConst(former)) {
        if (child)
            delete child.data();
    }

    // Children read again in place keep their former place among the
    // children; put them into document order, as a fresh read has them.
    read.removeAll(nullptr);
    const QObjectList now = children();
    bool inOrder = now.size() == read.size();
    for (int i = 0; inOrder && i < now.size(); ++i)
        inOrder = now.at(i) == read.at(i);
    if (!inOrder) {
        for (const QPointer<QObject> &child : qAsConst(read)) {
            if (child && child->parent() == this) {
                child->setParent(nullptr);
                child->setParent(this);
            }
        }
    }
}

void NetObject::saveDynamicProperties(QXmlStreamWriter &writer)
{
    const QString name = objectName();
    if (!KavKernel::isNameText(name)) {
        throw tr("%1 %2: its name holds a control character and cannot be written")
            .arg(QString::fromLatin1(metaObject()->className()).section(QLatin1String("::"), -1))
            .arg(m_id);
    }
    if (name.size() > KavKernel::maxNameLength) {
        throw tr("%1 %2: its name is longer than %3 characters and cannot be written")
            .arg(QString::fromLatin1(metaObject()->className()).section(QLatin1String("::"), -1))
            .arg(m_id)
            .arg(KavKernel::maxNameLength);
    }
    KavKernel::beginObjectAttributes(writer, this);
    if (!name.isEmpty())
        KavKernel::writeAttribute(writer, x_name, name);
    KavKernel::writeAttribute(writer, x_id, KavKernel::integerText(m_id));
    KavKernel::writeDynamicAttributes(
        writer, this, true, [this](const QString &attribute) { throwNotXmlName(this, attribute); },
        [this](const QString &attribute) { throwValueNotWritable(this, attribute); });
}

void NetObject::callBeforeDestroyed()
{
    if (m_destroying)
        return;
    m_destroying = true;
    emit beforeDestroyed(this);
    // A linked object may take others with it when it reacts; those are
    // skipped once they are gone.
    // Kept beside the stack for the few links most objects have (a list
    // of guarded pointers would be a block of the heap for each).
    QVarLengthArray<QPointer<NetObject>, 8> linked;
    linked.reserve(m_links.size());
    for (NetObject *obj : qAsConst(m_links))
        linked.append(obj);
    for (const QPointer<NetObject> &obj : qAsConst(linked)) {
        if (obj)
            obj->linkedObjectDestroyed(this);
    }
}

void NetObject::recordChange(NetObject *sender, int bits)
{
    const auto it = m_changeIndex.constFind(sender);
    if (it != m_changeIndex.constEnd() && m_changeRecord.at(*it).sender == sender) {
        m_changeRecord[*it].bits |= bits;
        return;
    }
    m_changeIndex.insert(sender, m_changeRecord.size());
    m_changeRecord.append({sender, bits});
}

NetObject *NetObject::startSetChanged(NetObject *root, int bits)
{
    NetObject *r = root ? root : this;
    r->recordChange(this, bits);
    ++r->m_batchDepth;
    return r;
}

void NetObject::endSetChanged(NetObject *root)
{
    if (root) {
        if (root->m_batchDepth > 0)
            --root->m_batchDepth;
        if (root->m_batchDepth > 0 || root != this)
            return;
    }
    if (m_emitting) {
        qWarning("sndr %s %d endSetChanged - recursive call", metaObject()->className(), m_id);
        return;
    }
    emitRecordedChanges();
}

void NetObject::emitRecordedChanges()
{
    m_emitting = true;
    const QPointer<NetObject> self(this);
    // Changes recorded by the receivers while this runs go out in the same
    // emission.
    while (!m_changeRecord.isEmpty()) {
        const QVector<PendingChange> pending = std::exchange(m_changeRecord, {});
        m_changeIndex.clear();
        for (const PendingChange &change : pending) {
            if (change.sender)
                emit changed(change.sender.data(), change.bits);
            if (!self)
                return;
        }
    }
    m_emitting = false;
}

void NetObject::endPropertiesSnapshot()
{
    m_new = false;
}

void NetObject::resetPropertiesSnapshot()
{
    m_new = true;
    m_snapshot.clear();
    m_waiting.clear();
    for (QObject *child : children()) {
        if (auto *obj = qobject_cast<NetObject *>(child))
            obj->resetPropertiesSnapshot();
    }
}

void NetObject::keepProperty(const QString &key, const QVariant &value)
{
    if (m_new)
        snapshotInsert(&m_snapshot, key, value);
}

void NetObject::waitSnapshotForProperty(const QString &key)
{
    if (m_new)
        snapshotWait(&m_snapshot, key);
}

bool NetObject::propertyIsWaitingForSnapshot(const QString &key) const
{
    return snapshotIsWaiting(m_snapshot, key);
}

void NetObject::updateWaitingPropertySnapshot(const QString &key, const QVariant &value)
{
    if (snapshotEndWait(&m_snapshot, key))
        snapshotInsert(&m_snapshot, key, value);
}

bool NetObject::propertyChanged(const QString &key, const QVariant &value) const
{
    return SnapshotText::resolved(snapshotValue(m_snapshot, key)) != value;
}

void NetObject::updateMapIfPropertyChanged(const QString &key, const QVariant &value,
                                           bool onlyChanged, QMap<QString, QVariant> *map,
                                           bool updateSnapshot)
{
    if (!map)
        return;
    QVariant kept = snapshotValue(m_snapshot, key);
    if (SnapshotText::isGeometry(kept)) {
        // Written once: the next change set compares with the text.
        kept = SnapshotText::resolved(kept);
        snapshotInsert(&m_snapshot, key, kept);
    }
    const bool equal = kept == value;
    if (onlyChanged && equal)
        return;
    if (value.type() == QVariant::Map) {
        const QVariantMap inner = value.toMap();
        if (!inner.isEmpty() || onlyChanged)
            map->insert(key, inner);
    } else if (value.type() == QVariant::String) {
        const QString text = value.toString();
        map->insert(key, text.isEmpty() ? QVariant() : QVariant(text));
    } else {
        map->insert(key, value);
    }
    if (!equal && updateSnapshot)
        snapshotInsert(&m_snapshot, key, value);
}

QMap<QString, QVariant> NetObject::dynamicPropertiesToVariantMap() const
{
    QMap<QString, QVariant> map;
    const QList<QByteArray> names = dynamicPropertyNames();
    for (const QByteArray &name : names)
        map.insert(QString::fromUtf8(name), property(name.constData()));
    return map;
}

} // namespace Kavrela
