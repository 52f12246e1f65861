// Legacy signal group and its membership bookkeeping.
#include "signalgroup.h"

#include "legacy/model/geometrypass_p.h"
#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/model/elementwriters_p.h"
#include "legacy/model/kavrel.h"
#include "legacy/model/xmlreaders.h"

#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// State of one SignalGroup, allocated in its constructor and freed in its destructor. The two
// lists hold bare pointers and own nothing, so a connection or crosswalk must be taken out of them
// before it is deleted: later walks over the lists call straight into the members. Their order
// matters too, since save() writes the ids in it and load() restores it.
class SignalGroupPrivate
{
public:
    QList<Connection *> connections;
    QList<CrossWalk *> crosswalks;
    // -1 stands for no number; load() returns to it when the attribute is absent.
    int tlId = -1;
    // load() repeats this default and the 4.0 below as literals for absent attributes, so a change
    // here has to be made there as well.
    double midVehicleLength = 8.0;
    double maxDeceleration = 4.0;
    // A new group starts stale, so setDirty() returns early until updateGeometry() has cleared the
    // mark for the first time.
    bool stale = true;
};

SignalGroup::SignalGroup(QObject *parent) : NetObject(parent), d(new SignalGroupPrivate)
{
}

SignalGroup::~SignalGroup()
{
    // Runs first, while d and both member lists are still intact.
    callBeforeDestroyed();
    // The list is walked in place, so removeSignalGroup() must not lead back to a change of
    // d->connections during this loop.
    for (Connection *connection : qAsConst(d->connections))
        connection->removeSignalGroup(this);
    for (CrossWalk *crosswalk : qAsConst(d->crosswalks)) {
        // The back reference is cleared just when it still names this group; one that already
        // points to another group stays.
        if (crosswalk->signalGroup() == this)
            crosswalk->setSignalGroup(nullptr);
    }
    delete d;
}

QString SignalGroup::tag()
{
    return QStringLiteral("SignalGroup");
}

// Merges a burst of changes into one notification. The first change sets the mark and queues
// emitDirty; later ones return at the check until updateGeometry() clears it. Removing five
// members in clearContent() thus queues at most one call.
void SignalGroup::setDirty()
{
    if (d->stale)
        return;
    d->stale = true;
    markPending(this);
    // The queued call runs once control is back in the event loop, after the current batch of
    // changes. The method is looked up by its name at run time, so renaming emitDirty would not be
    // caught when compiling.
    QMetaObject::invokeMethod(this, "emitDirty", Qt::QueuedConnection);
}

int SignalGroup::tlId() const
{
    return d->tlId;
}

void SignalGroup::setTlId(int id)
{
    if (id == d->tlId)
        return;
    d->tlId = id;
    emit tlIdChanged(id);
}

double SignalGroup::midVehicleLength() const
{
    return d->midVehicleLength;
}

// Unlike setTlId(), this does not compare with the old value: setting the same length again still
// marks the group stale.
void SignalGroup::setMidVehicleLength(double length)
{
    d->midVehicleLength = length;
    setDirty();
}

double SignalGroup::maxDeceleration() const
{
    return d->maxDeceleration;
}

void SignalGroup::setMaxDeceleration(double deceleration)
{
    d->maxDeceleration = deceleration;
    setDirty();
}

void SignalGroup::addConnection(Connection *connection)
{
    // Null and existing members are ignored, which keeps the list free of duplicates.
    if (!connection || d->connections.contains(connection))
        return;
    // Appended before the connection is told, so a call back into addConnection() would end at the
    // check above.
    d->connections.append(connection);
    connection->addSignalGroup(this);
    setDirty();
}

void SignalGroup::removeConnection(Connection *connection)
{
    // Nothing is removed for a connection that is not a member, and then neither it nor the
    // staleness mark is touched. Taking it out first also ends a repeated call here.
    if (!d->connections.removeAll(connection))
        return;
    connection->removeSignalGroup(this);
    setDirty();
}

int SignalGroup::connectionCount() const
{
    return d->connections.size();
}

Connection *SignalGroup::connection(int index) const
{
    // Any index outside 0 to size - 1 gives null, so with two members 2 and -1 are both answered
    // safely.
    return index >= 0 && index < d->connections.size() ? d->connections.at(index) : nullptr;
}

QList<Connection *> SignalGroup::connections() const
{
    return d->connections;
}

void SignalGroup::addCrossWalk(CrossWalk *crosswalk)
{
    if (!crosswalk || d->crosswalks.contains(crosswalk))
        return;
    d->crosswalks.append(crosswalk);
    // Read before setSignalGroup() below overwrites it; otherwise the old group would keep the
    // crosswalk in its list.
    SignalGroup *previous = crosswalk->signalGroup();
    // Without notification, so that the crosswalk does not announce an empty name and -1 just
    // before the values of its new group.
    if (previous && previous != this)
        previous->takeCrossWalk(crosswalk, false);
    emit crosswalk->signalGroupNameChanged(QVariant(printableName()));
    emit crosswalk->signalGroupTlIdChanged(QVariant(d->tlId));
    crosswalk->setSignalGroup(this);
    setDirty();
}

// Shared by removal and by the move to another group. The crosswalk leaves this list in both
// cases; notify decides whether it also announces that it has no group.
void SignalGroup::takeCrossWalk(CrossWalk *crosswalk, bool notify)
{
    if (!d->crosswalks.removeAll(crosswalk))
        return;
    // A crosswalk that already refers to another group keeps that reference and sends no signals.
    if (crosswalk->signalGroup() == this) {
        crosswalk->setSignalGroup(nullptr);
        if (notify) {
            emit crosswalk->signalGroupNameChanged(QVariant(QString()));
            emit crosswalk->signalGroupTlIdChanged(QVariant(-1));
        }
    }
    setDirty();
}

void SignalGroup::removeCrossWalk(CrossWalk *crosswalk)
{
    takeCrossWalk(crosswalk, true);
}

int SignalGroup::crossWalkCount() const
{
    return d->crosswalks.size();
}

CrossWalk *SignalGroup::crossWalk(int index) const
{
    return index >= 0 && index < d->crosswalks.size() ? d->crosswalks.at(index) : nullptr;
}

QList<CrossWalk *> SignalGroup::crossWalks() const
{
    return d->crosswalks;
}

QVariantList SignalGroup::items() const
{
    QVariantList list;
    for (Connection *connection : qAsConst(d->connections))
        list.append(QVariant::fromValue<QObject *>(connection));
    for (CrossWalk *crosswalk : qAsConst(d->crosswalks))
        list.append(QVariant::fromValue<QObject *>(crosswalk));
    return list;
}

void SignalGroup::clearContent()
{
    // Each member leaves the list before it is told, so the loop holds no iterator that a call
    // back into this group could invalidate.
    while (!d->connections.isEmpty()) {
        Connection *connection = d->connections.takeFirst();
        connection->removeSignalGroup(this);
        setDirty();
    }
    while (!d->crosswalks.isEmpty()) {
        CrossWalk *crosswalk = d->crosswalks.takeFirst();
        crosswalk->setSignalGroup(nullptr);
        emit crosswalk->signalGroupNameChanged(QVariant(QString()));
        emit crosswalk->signalGroupTlIdChanged(QVariant(-1));
        setDirty();
    }
}

// Collects the top-level object of each member, what that object needs in turn, and what the
// member itself needs. The set drops duplicates when several members share a top-level object.
QSet<NetObject *> SignalGroup::neededToplevelObjects()
{
    QSet<NetObject *> needed;
    const auto add = [&needed](NetObject *item) {
        NetObject *top = item->topLevelObject();
        // A member without a top-level object still contributes its own needs below.
        if (top) {
            needed.insert(top);
            needed.unite(top->neededToplevelObjects());
        }
        needed.unite(item->neededToplevelObjects());
    };
    for (CrossWalk *crosswalk : qAsConst(d->crosswalks))
        add(crosswalk);
    for (Connection *connection : qAsConst(d->connections))
        add(connection);
    return needed;
}

void SignalGroup::save(QXmlStreamWriter &writer, bool full)
{
    SignalGroupElement element;
    element.tlId = d->tlId;
    for (Connection *connection : qAsConst(d->connections))
        element.connectionIds.append(connection->id());
    element.hasCrosswalks = !d->crosswalks.isEmpty();
    for (CrossWalk *crosswalk : qAsConst(d->crosswalks))
        element.crosswalkIds.append(crosswalk->id());
    element.midVehicleLength = d->midVehicleLength;
    element.maxDeceleration = d->maxDeceleration;
    writeSignalGroupElement(writer, legacyElementParts(this, writer, full), element, full);
}

namespace {

// Puts the members in the order of listed (each once) when both hold the
// same members in another order; true when the order changed.
template <class T>
bool takeListedOrder(QList<T *> *members, const QList<T *> &listed)
{
    // Duplicates in listed count once: members A B C with listed C A A B become C A B, and the
    // result is true.
    QList<T *> order;
    for (T *member : listed) {
        if (!order.contains(member))
            order.append(member);
    }
    // A different size means that the two do not hold the same members; the current order then
    // stays.
    if (order.size() != members->size() || order == *members)
        return false;
    *members = order;
    return true;
}

} // namespace

// Resolves all listed ids before it changes the membership, so an invalid id throws with the old
// members still in place. Then it drops the members not listed, adds the missing ones, restores
// the listed order and reads the values.
void SignalGroup::load(QXmlStreamReader &reader, Kavrel *network)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    // Passed to each attribute read and finally to loadUnknownAttributes(), so that call has to
    // stay after the reads.
    QStringList known;
    QList<Connection *> connections;
    const QStringList connectionIds =
        readStringAttribute(attributes, known, QStringLiteral("connections"))
            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &text : connectionIds) {
        bool ok = false;
        const int id = text.toInt(&ok);
        // A text that is no integer, a missing network, an unknown id and an object of another
        // type all end as null and throw below.
        auto *connection = ok && network ? qobject_cast<Connection *>(network->findObject(id)) : nullptr;
        if (!connection)
            throw xmlPositionPrefix(reader) + tr("Invalid connection %1").arg(text);
        connections.append(connection);
    }
    QList<CrossWalk *> crosswalks;
    const QStringList crosswalkIds =
        readStringAttribute(attributes, known, QStringLiteral("crosswalks"))
            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &text : crosswalkIds) {
        bool ok = false;
        const int id = text.toInt(&ok);
        auto *crosswalk = ok && network ? qobject_cast<CrossWalk *>(network->findObject(id)) : nullptr;
        if (!crosswalk)
            throw xmlPositionPrefix(reader) + tr("Invalid crosswalk %1").arg(text);
        crosswalks.append(crosswalk);
    }
    // A reload keeps exactly the listed members.
    const QList<Connection *> oldConnections = d->connections;
    // Walks a copy, because removeConnection() changes d->connections.
    for (Connection *connection : oldConnections) {
        if (!connections.contains(connection))
            removeConnection(connection);
    }
    const QList<CrossWalk *> oldCrosswalks = d->crosswalks;
    for (CrossWalk *crosswalk : oldCrosswalks) {
        if (!crosswalks.contains(crosswalk))
            removeCrossWalk(crosswalk);
    }
    // Members already present are skipped and new ones go to the end: with B present and A B
    // listed, the list becomes B A. The reordering below turns that into A B.
    for (Connection *connection : qAsConst(connections))
        addConnection(connection);
    for (CrossWalk *crosswalk : qAsConst(crosswalks))
        addCrossWalk(crosswalk);
    // In the listed order, also for members that came back after the others
    // (an undo re-creates a deleted lane's connections).
    if (takeListedOrder(&d->connections, connections))
        setDirty();
    if (takeListedOrder(&d->crosswalks, crosswalks))
        setDirty();
    // The writer leaves out a missing tl number and the values at their
    // defaults: an absent attribute reads as that, also when a group that
    // has other values reads its element again (an undo).
    d->tlId = attributes.hasAttribute(QStringLiteral("tl_id"))
                  ? readIntAttribute(attributes, known, QStringLiteral("tl_id"))
                  : -1;
    const double length = readDoubleAttribute(attributes, known, QStringLiteral("mid_vehicle_length"));
    const double deceleration = readDoubleAttribute(attributes, known, QStringLiteral("max_deceleration"));
    // NaN marks an absent attribute here, which is why it is replaced before the comparison below:
    // NaN differs from every number, itself included.
    const double newLength = qIsNaN(length) ? 8.0 : length;
    const double newDeceleration = qIsNaN(deceleration) ? 4.0 : deceleration;
    // An attribute that is present marks the group stale even with an unchanged value; absent ones
    // do so when falling back to a default changes a value.
    if (!qIsNaN(length) || !qIsNaN(deceleration) || newLength != d->midVehicleLength
        || newDeceleration != d->maxDeceleration) {
        d->midVehicleLength = newLength;
        d->maxDeceleration = newDeceleration;
        setDirty();
    }
    loadCustomobjects(reader, network);
    loadUnknownAttributes(reader, attributes, known);
}

// Consumes the staleness mark: true once after a change, then false until setDirty() sets it
// again. Clearing the mark is also what lets the next change queue a notification.
bool SignalGroup::updateGeometry()
{
    if (!d->stale)
        return false;
    d->stale = false;
    return true;
}

bool SignalGroup::isStale() const
{
    return d->stale;
}
