/*
 * Keeps the connections and crosswalks one signal releases, together with its numbers, and reads,
 * writes and snapshots them. Membership has two sides: the add and remove methods change the list
 * here and the link on the member together, and the destructor drops the links that remain. load()
 * reconciles both lists with the ids in the element and records the values with keepProperty(), so
 * that toVariantMap() can later compare against them. The granule is worked out from the members
 * on request; its id may be unknown during reading, so its snapshot can wait until granule() or
 * toVariantMap() settles it.
 */
#include "signalgroup.h"
#include "model/elementwriters_p.h"

#include "control_p.h"
#include "granule.h"

#include "model/network.h"
#include "model/xmlnames.h"
#include "model/xmlreaders.h"
#include "road/connection.h"
#include "road/node.h"
#include "road/road_p.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Kavrela {

namespace {

// Used both for a new group and by load() when the attribute yields NaN, so the two cases agree.
const double defaultMidVehicleLength = 8.0;
const double defaultMaxDeceleration = 4.0;

// Empty parts are dropped, so "12  15" gives two ids despite the double space, and a blank text
// gives none, which reads as a group without members instead of an error.
QStringList idParts(const QString &text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// The member pointers are borrowed, never deleted here. A crosswalk is reached as a NetObject
// through CrossWalkAccess::object(), which may give null, so its links and ids are used only after
// that check.
class SignalGroupPrivate
{
public:
    QList<Connection *> connections;
    QList<CrossWalk *> crosswalks;
    double midVehicleLength = defaultMidVehicleLength;
    double maxDeceleration = defaultMaxDeceleration;
    int tlId = -1;
    // Starts set, so the first granule() call already looks for a waiting snapshot.
    int dirty = SignalGroup::dfContent;
};

SignalGroup::SignalGroup(QObject *parent) : NetObject(parent), d(new SignalGroupPrivate) {}

// The lists are only read. Going through the add methods drops null and repeated entries, sets the
// links, and takes the crosswalks out of other groups.
SignalGroup::SignalGroup(QList<Connection *> &connections, QList<CrossWalk *> &crosswalks,
                         QObject *parent)
    : NetObject(parent), d(new SignalGroupPrivate)
{
    for (Connection *connection : qAsConst(connections))
        addConnection(connection);
    for (CrossWalk *crosswalk : qAsConst(crosswalks))
        addCrossWalk(crosswalk);
    d->tlId = -1;
    d->dirty = dfContent;
}

SignalGroup::~SignalGroup()
{
    // Must come first, while the private data and the member lists are still intact.
    callBeforeDestroyed();
    // Unlinks directly instead of calling removeConnection(), which would shorten the list under
    // the loop and mark a dying group as changed.
    for (Connection *connection : qAsConst(d->connections))
        connection->unlinkObject(this);
    const QList<CrossWalk *> crosswalks = d->crosswalks;
    for (CrossWalk *crosswalk : crosswalks) {
        if (NetObject *obj = CrossWalkAccess::object(crosswalk))
            obj->unlinkObject(this);
    }
    delete d;
    d = nullptr;
}

const QString &SignalGroup::tag()
{
    static const QString name = QStringLiteral("SignalGroup");
    return name;
}

QString SignalGroup::jsonTag() const
{
    static const QString name = QStringLiteral("signal_group");
    return name;
}

QString SignalGroup::className() const
{
    return tr("Signal group");
}

void SignalGroup::addConnection(Connection *connection)
{
    // The duplicate check keeps one list entry and one link per connection, so a single
    // removeOne() and unlinkObject() undo an addition completely.
    if (!connection || d->connections.contains(connection))
        return;
    d->connections.append(connection);
    connection->linkObject(this);
    setChanged(nullptr, dfContent);
}

void SignalGroup::addCrossWalk(CrossWalk *crosswalk)
{
    NetObject *obj = CrossWalkAccess::object(crosswalk);
    if (!obj || d->crosswalks.contains(crosswalk))
        return;
    d->crosswalks.append(crosswalk);
    // The links are copied before the loop because removeCrossWalk() on another group unlinks that
    // group from this same object. This group links itself only afterwards, when the former holder
    // has let go.
    const QList<NetObject *> linked = obj->linkedObjects();
    for (NetObject *other : linked) {
        auto *group = qobject_cast<SignalGroup *>(other);
        if (group && group != this)
            group->removeCrossWalk(crosswalk);
    }
    obj->linkObject(this);
    setChanged(nullptr, dfContent);
}

void SignalGroup::removeConnection(Connection *connection)
{
    // Someone who is not a member is left alone: no link is touched and the group is not marked as
    // changed.
    if (!d->connections.removeOne(connection))
        return;
    connection->unlinkObject(this);
    setChanged(nullptr, dfContent);
}

void SignalGroup::removeCrossWalk(CrossWalk *crosswalk)
{
    if (!d->crosswalks.removeOne(crosswalk))
        return;
    if (NetObject *obj = CrossWalkAccess::object(crosswalk))
        obj->unlinkObject(this);
    setChanged(nullptr, dfContent);
}

void SignalGroup::clearContent()
{
    // Removing through removeConnection() releases the link as well as the entry. The pointer is
    // passed by value, so it stays usable after its list slot is gone, and each pass shortens the
    // list by one, which ends the loop.
    while (!d->connections.isEmpty())
        removeConnection(d->connections.constFirst());
    while (!d->crosswalks.isEmpty())
        removeCrossWalk(d->crosswalks.constFirst());
}

const QList<Connection *> &SignalGroup::connections() const
{
    return d->connections;
}

const QList<CrossWalk *> &SignalGroup::crossWalks() const
{
    return d->crosswalks;
}

Connection *SignalGroup::connection(int i) const
{
    // An index out of range, negative ones included, gives null instead of failing.
    return d->connections.value(i, nullptr);
}

CrossWalk *SignalGroup::crossWalk(int i) const
{
    return d->crosswalks.value(i, nullptr);
}

int SignalGroup::connectionCount() const
{
    return d->connections.size();
}

int SignalGroup::crossWalkCount() const
{
    return d->crosswalks.size();
}

QVariantList SignalGroup::items() const
{
    QVariantList list;
    for (Connection *connection : qAsConst(d->connections))
        list.append(connection->printableName());
    for (CrossWalk *crosswalk : qAsConst(d->crosswalks)) {
        // A crosswalk without an object is skipped, so the result can be shorter than the two
        // counts added up. itemsId() skips the same ones in the same order, which keeps names and
        // ids matched by index.
        if (NetObject *obj = CrossWalkAccess::object(crosswalk))
            list.append(obj->printableName());
    }
    return list;
}

QList<int> SignalGroup::itemsId() const
{
    QList<int> ids;
    for (Connection *connection : qAsConst(d->connections))
        ids.append(connection->id());
    for (CrossWalk *crosswalk : qAsConst(d->crosswalks)) {
        if (NetObject *obj = CrossWalkAccess::object(crosswalk))
            ids.append(obj->id());
    }
    return ids;
}

int SignalGroup::tlId() const
{
    return d->tlId;
}

void SignalGroup::setTlId(int tlId)
{
    if (tlId == d->tlId)
        return;
    d->tlId = tlId;
    // Handlers of this signal already read the new number, but the dirty bit may not be set until
    // they return.
    emit tlIdChanged(tlId);
    setChanged(nullptr, dfContent);
}

double SignalGroup::midVehicleLength() const
{
    return d->midVehicleLength;
}

void SignalGroup::setMidVehicleLength(double length)
{
    // Stored without a range check or a comparison, so setting the same value again still marks
    // the group as changed. No signal is emitted.
    d->midVehicleLength = length;
    setChanged(nullptr, dfContent);
}

double SignalGroup::maxDeceleration() const
{
    return d->maxDeceleration;
}

void SignalGroup::setMaxDeceleration(double deceleration)
{
    d->maxDeceleration = deceleration;
    setChanged(nullptr, dfContent);
}

// Only the first member of each kind is asked. If the first connection has no granule, the second
// is not tried and the search goes on to the first crosswalk. The result is null when the parent
// is no granule either.
Granule *SignalGroup::memberGranule() const
{
    if (Connection *first = d->connections.value(0, nullptr)) {
        if (Granule *granule = first->granule())
            return granule;
    }
    if (CrossWalk *first = d->crosswalks.value(0, nullptr)) {
        Node *node = CrossWalkAccess::junction(first);
        if (Granule *granule = node ? node->granule() : nullptr)
            return granule;
    }
    return qobject_cast<Granule *>(parent());
}

Granule *SignalGroup::granule()
{
    if (d->dirty & dfContent) {
        // The bit is cleared even if no id can be recorded yet, so reading the granule is enough
        // to make changesFlags() lose dfContent. A later change sets it again and gives the
        // waiting snapshot another try.
        d->dirty &= ~dfContent;
        if (propertyIsWaitingForSnapshot(x_granule)) {
            Granule *granule = memberGranule();
            // Id 0 means the granule has not been given its id yet; recording it would later make
            // the real id look like a change.
            if (granule && granule->id() != 0)
                updateWaitingPropertySnapshot(x_granule, granule->id());
        }
    }
    return memberGranule();
}

void SignalGroup::setChanged(NetObject *, ChangesFlags flags)
{
    // Nothing to do when the requested bits are set already. The root argument is unused because
    // no notification is passed on.
    if ((d->dirty & int(flags)) == int(flags))
        return;
    d->dirty |= int(flags);
}

int SignalGroup::changesFlags() const
{
    return d->dirty;
}

QSet<NetObject *> SignalGroup::neededToplevelObjects()
{
    QSet<NetObject *> needed;
    // The loops run over copies, so a member list that changed during the nested calls would not
    // disturb them. The result holds the members themselves plus whatever they need in turn.
    const QList<CrossWalk *> crosswalks = d->crosswalks;
    for (CrossWalk *crosswalk : crosswalks) {
        if (NetObject *obj = CrossWalkAccess::object(crosswalk)) {
            needed.insert(obj);
            needed.unite(obj->neededToplevelObjects());
        }
    }
    const QList<Connection *> connections = d->connections;
    for (Connection *connection : connections) {
        needed.insert(connection);
        needed.unite(connection->neededToplevelObjects());
    }
    return needed;
}

void SignalGroup::save(QXmlStreamWriter &writer, bool fullData)
{
    ElementParts parts;
    // These callbacks let writeSignalGroupElement() place the dynamic properties and the base part
    // within the element. They capture locals by reference and so are valid only during this call.
    parts.dynamicProperties = [&] { saveDynamicProperties(writer); };
    parts.base = [&] { NetObject::save(writer, fullData); };
    parts.object = this;
    SignalGroupElement element;
    element.tlId = d->tlId;
    for (Connection *connection : qAsConst(d->connections))
        element.connectionIds.append(connection->id());
    element.hasCrosswalks = !d->crosswalks.isEmpty();
    for (CrossWalk *crosswalk : qAsConst(d->crosswalks)) {
        if (NetObject *obj = CrossWalkAccess::object(crosswalk))
            element.crosswalkIds.append(obj->id());
    }
    element.midVehicleLength = d->midVehicleLength;
    element.maxDeceleration = d->maxDeceleration;
    writeSignalGroupElement(writer, parts, element, fullData);
}

// The element names the members exactly: connections it lists that the
// group holds already stay linked as they are, new ones are added, and the
// former members it no longer lists leave the group at the end. When a part
// fails, the former members not read yet stay members.
void SignalGroup::readConnections(QXmlStreamReader &reader, Network *network, const QString &text)
{
    // With former members 4 and 7 and the text "7 9", 7 moves over with its link untouched, 9 is
    // added and linked, and 4 remains in this list to be unlinked at the end.
    QList<Connection *> former = d->connections;
    d->connections.clear();
    QVariantList ids;
    try {
        for (const QString &part : idParts(text)) {
            bool ok = false;
            const int id = part.toInt(&ok);
            // A part that is no number, an unknown id, an object of another type and a null
            // network all end as null here and are rejected by the same error.
            Connection *connection =
                ok && network ? qobject_cast<Connection *>(network->findObject(id)) : nullptr;
            if (!connection)
                throw QString(xmlPositionPrefix(reader) + tr("Invalid connection %1").arg(part));
            ids.append(id);
            if (d->connections.contains(connection))
                continue;
            // A former member is still linked, so it is only put back in the list; addConnection()
            // would link it a second time.
            if (former.removeOne(connection))
                d->connections.append(connection);
            else
                addConnection(connection);
        }
    } catch (...) {
        // Whatever is left in former still carries its link, so putting it back keeps list and
        // links in step before the error goes on. Members read before the failure stay too.
        d->connections.append(former);
        throw;
    }
    for (Connection *connection : qAsConst(former)) {
        connection->unlinkObject(this);
        setChanged(nullptr, dfContent);
    }
    keepProperty(x_connections, ids);
}

// Works as readConnections() does, with one difference: a crosswalk new to this group goes through
// addCrossWalk() and so leaves the group that held it. If a later id fails, that move is not
// undone.
void SignalGroup::readCrossWalks(QXmlStreamReader &reader, Network *network, const QString &text)
{
    QList<CrossWalk *> former = d->crosswalks;
    d->crosswalks.clear();
    QVariantList ids;
    try {
        for (const QString &part : idParts(text)) {
            bool ok = false;
            const int id = part.toInt(&ok);
            CrossWalk *crosswalk =
                ok && network ? CrossWalkAccess::cast(network->findObject(id)) : nullptr;
            if (!crosswalk)
                throw QString(xmlPositionPrefix(reader) + tr("Invalid crosswalk %1").arg(part));
            ids.append(id);
            if (d->crosswalks.contains(crosswalk))
                continue;
            if (former.removeOne(crosswalk))
                d->crosswalks.append(crosswalk);
            else
                addCrossWalk(crosswalk);
        }
    } catch (...) {
        d->crosswalks.append(former);
        throw;
    }
    for (CrossWalk *crosswalk : qAsConst(former)) {
        if (NetObject *obj = CrossWalkAccess::object(crosswalk))
            obj->unlinkObject(this);
        setChanged(nullptr, dfContent);
    }
    keepProperty(x_crosswalks, ids);
}

void SignalGroup::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    // With the bit set from the start, the setChanged() calls made while reading return at once,
    // and the granule() call below enters its snapshot branch.
    d->dirty = dfContent;
    NetObject::load(reader, network, fullData);
    const QXmlStreamAttributes attributes = reader.attributes();
    // Passed through the attribute reads and then to loadUnknownAttributes(), so a new attribute
    // has to be read before that call.
    QStringList known;

    readConnections(
        reader, network,
        readStringAttribute(reader, attributes, known, x_connections, false, QString()));
    readCrossWalks(reader, network,
                   readStringAttribute(reader, attributes, known, x_crosswalks, false, QString()));

    // A group without a controller number is written without "tl_id" and
    // reads back without one.
    d->tlId = readIntAttribute(reader, attributes, known, x_tl_id, false, -1);
    if (d->tlId > 0)
        keepProperty(x_tl_id, d->tlId);

    const double length =
        readDoubleAttribute(reader, attributes, known, x_mid_vehicle_length, false);
    // NaN stands for a value that was not given, so reading a group again resets it to the default
    // instead of keeping the previous one.
    d->midVehicleLength = qIsNaN(length) ? defaultMidVehicleLength : length;
    keepProperty(x_mid_vehicle_length, d->midVehicleLength);
    const double deceleration =
        readDoubleAttribute(reader, attributes, known, x_max_deceleration, false);
    d->maxDeceleration = qIsNaN(deceleration) ? defaultMaxDeceleration : deceleration;
    keepProperty(x_max_deceleration, d->maxDeceleration);

    loadCustomobjects(reader, network);
    loadUnknownAttributes(attributes, known);

    // Asked only after both member lists are read, since the members come before the parent in the
    // search.
    Granule *granule = this->granule();
    if (granule && granule->id() != 0)
        keepProperty(x_granule, granule->id());
    else
        waitSnapshotForProperty(x_granule);
    keepProperty(x_props, dynamicPropertiesToVariantMap());

    // Drops the bit raised by the reading. With full data the group ends clean and reports itself
    // once; otherwise it stays dirty, so the next granule() call tries again to settle a waiting
    // snapshot.
    d->dirty = 0;
    if (fullData)
        emit changed(this, dfContent);
    else
        d->dirty = dfContent;
    endPropertiesSnapshot();
}

QMap<QString, QVariant> SignalGroup::toVariantMap(bool onlyChanged, bool updateSnapshot)
{
    QMap<QString, QVariant> map = NetObject::toVariantMap(onlyChanged, updateSnapshot);
    // A number of zero or below is left out, matching load(), which records a snapshot only for
    // positive ones.
    if (d->tlId > 0)
        updateMapIfPropertyChanged(x_tl_id, d->tlId, onlyChanged, &map, updateSnapshot);
    QVariantList connectionIds;
    for (Connection *connection : qAsConst(d->connections))
        connectionIds.append(connection->id());
    updateMapIfPropertyChanged(x_connections, connectionIds, onlyChanged, &map, updateSnapshot);
    QVariantList crosswalkIds;
    for (CrossWalk *crosswalk : qAsConst(d->crosswalks)) {
        if (NetObject *obj = CrossWalkAccess::object(crosswalk))
            crosswalkIds.append(obj->id());
    }
    updateMapIfPropertyChanged(x_crosswalks, crosswalkIds, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_mid_vehicle_length, d->midVehicleLength, onlyChanged, &map,
                               updateSnapshot);
    updateMapIfPropertyChanged(x_max_deceleration, d->maxDeceleration, onlyChanged, &map,
                               updateSnapshot);
    updateMapIfPropertyChanged(x_props, dynamicPropertiesToVariantMap(), onlyChanged, &map,
                               updateSnapshot);
    // This call clears dfContent as a side effect, so the dirty bit does not survive building a
    // map.
    Granule *granule = this->granule();
    if (granule && granule->id() != 0) {
        // A granule read with its groups has no id yet while they are read;
        // a clean full-data read computes nothing that would take it in.
        if (propertyIsWaitingForSnapshot(x_granule))
            updateWaitingPropertySnapshot(x_granule, granule->id());
        updateMapIfPropertyChanged(x_granule, granule->id(), onlyChanged, &map, updateSnapshot);
    }
    // The id is added last so that a map of changes with nothing in it stays empty and the caller
    // can tell that nothing changed.
    if (!onlyChanged || !map.isEmpty())
        map.insert(x_id, id());
    if (updateSnapshot)
        endPropertiesSnapshot();
    return map;
}

} // namespace Kavrela
