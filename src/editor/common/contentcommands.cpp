/*
 * Holds two undo commands, one that replaces what a signal group contains and one that swaps an
 * item of a walking area. Both store object ids and look the objects up again at each step, so a
 * step whose group or area can't be found does nothing. The signal group command writes a snapshot
 * of the groups it is about to touch before it changes them, and undo restores that snapshot. The
 * walking area command keeps no snapshot: redo and undo run the same routine, which ends by
 * exchanging its own item to remove and item to add.
 */
#include KAV_EDITOR_GENERATION_HEADER
#include "contentcommands.h"
#include "undocommands.h"
#include "undosnapshot_p.h"

#include <QMetaObject>

#include <limits>

KAV_EDITOR_BEGIN

// --- ChangeSgContentCommand -------------------------------------------------

ChangeSgContentCommand::ChangeSgContentCommand(ModelNetwork *network, SignalGroup *group,
                                               QList<Connection *> connections,
                                               QList<CrossWalk *> crosswalks,
                                               QUndoCommand *parent)
    : QUndoCommand(parent), m_network(network), m_groups(new Snapshot)
{
    // The snapshot already exists here, so the destructor works even after this early return; the
    // group id stays 0 and the id lists stay empty.
    if (!network || !group)
        return;
    m_signalGroupId = group->id();
    // The old content is read now, while the group still holds it; undo needs it when the snapshot
    // is empty.
    for (Connection *connection : group->connections())
        m_oldConnectionIds.append(connection->id());
    for (CrossWalk *crosswalk : group->crossWalks())
        m_oldCrosswalkIds.append(crosswalk->id());
    for (Connection *connection : qAsConst(connections)) {
        if (connection)
            m_newConnectionIds.append(connection->id());
    }
    for (CrossWalk *crosswalk : qAsConst(crosswalks)) {
        if (crosswalk)
            m_newCrosswalkIds.append(crosswalk->id());
    }
    setText(QStringLiteral("Change content of signal group %1").arg(group->printableName()));
}

// Replaces the whole content instead of working out differences. The order of the ids becomes the
// order of adding, and an id that no longer resolves is skipped while the others are still added.
void ChangeSgContentCommand::apply(const QList<int> &connectionIds,
                                   const QList<int> &crosswalkIds)
{
    SignalGroup *group = findAs<SignalGroup>(m_network, m_signalGroupId);
    if (!group)
        return;
    group->clearContent();
    for (int id : connectionIds) {
        if (Connection *connection = findAs<Connection>(m_network, id))
            group->addConnection(connection);
    }
    for (int id : crosswalkIds) {
        if (CrossWalk *crosswalk = findAs<CrossWalk>(m_network, id))
            group->addCrossWalk(crosswalk);
    }
}

ChangeSgContentCommand::~ChangeSgContentCommand()
{
    delete m_groups;
}

void ChangeSgContentCommand::redo()
{
    SignalGroup *group = findAs<SignalGroup>(m_network, m_signalGroupId);
    if (!group)
        return;
    // Collects this group and the groups that now hold the new connections or crosswalks, since
    // moving those here can change their former groups as well.
    LinkedObjects touched;
    touched.append(group);
    for (int id : qAsConst(m_newConnectionIds)) {
        if (Connection *connection = findAs<Connection>(m_network, id)) {
            for (SignalGroup *other : connection->signalGroups())
                touched.append(other);
        }
    }
    for (int id : qAsConst(m_newCrosswalkIds)) {
        if (CrossWalk *crosswalk = findAs<CrossWalk>(m_network, id))
            touched.append(crosswalk->signalGroup());
    }
    // Must come before apply(), which clears the group. If the write fails, the step is reported
    // and the content is left as it was.
    if (!m_groups->write(m_network, touched.list())) {
        failStep(m_network, this, StepAction::Redo);
        return;
    }
    apply(m_newConnectionIds, m_newCrosswalkIds);
}

void ChangeSgContentCommand::undo()
{
    // The id lists describe this group alone, whereas a filled snapshot also brings back the other
    // groups that the redo touched.
    if (m_groups->isEmpty()) {
        apply(m_oldConnectionIds, m_oldCrosswalkIds);
        return;
    }
    if (!m_groups->restore(m_network))
        failStep(m_network, this, StepAction::Undo);
}

// --- ChangeWaItemCommand ----------------------------------------------------

namespace {

using ItemIds = ChangeWaItemCommand::ItemIds;

// A null item, or one that is neither a stop line nor a crosswalk, gives a record whose isValid()
// is false.
ItemIds idsOf(const WalkingArea::Item *item)
{
    ItemIds ids;
    if (!item)
        return ids;
    if (Stopline *line = waItemStopline(item)) {
        ids.stoplineId = line->id();
    } else if (CrossWalk *crosswalk = waItemCrosswalk(item)) {
        ids.crosswalkId = crosswalk->id();
        ids.laneId = waItemLane(item) ? waItemLane(item)->id() : 0;
        ids.cwStart = waItemCwStart(item);
    }
    return ids;
}

// A stop line is matched by its id alone. A crosswalk needs the lane and the end to match too,
// because items with the same crosswalk can differ in just these.
bool sameItem(const WalkingArea::Item *item, const ItemIds &ids)
{
    const ItemIds other = idsOf(item);
    if (ids.stoplineId != 0)
        return other.stoplineId == ids.stoplineId;
    return other.stoplineId == 0 && other.crosswalkId == ids.crosswalkId &&
           other.laneId == ids.laneId && other.cwStart == ids.cwStart;
}

// Returns null when an object named by the ids can't be found; callers then add nothing for that
// record.
WalkingArea::Item *makeItem(ModelNetwork *network, const ItemIds &ids)
{
    if (ids.stoplineId != 0) {
        Stopline *line = findAs<Stopline>(network, ids.stoplineId);
        return line ? new WalkingArea::Item(line) : nullptr;
    }
    CrossWalk *crosswalk = findAs<CrossWalk>(network, ids.crosswalkId);
    Lane *lane = findAs<Lane>(network, ids.laneId);
    if (!crosswalk || !lane)
        return nullptr;
    return new WalkingArea::Item(crosswalk, lane, ids.cwStart);
}

} // namespace

ChangeWaItemCommand::ChangeWaItemCommand(ModelNetwork *network, WalkingArea *area,
                                         WalkingArea::Item *itemToRemove, NetObject *target,
                                         const QPointF &point, QUndoCommand *parent)
    : QUndoCommand(parent), m_network(network)
{
    m_walkingAreaId = area ? area->id() : 0;
    m_itemToRemove = idsOf(itemToRemove);

    // A target that is null or neither a lane nor a crosswalk leaves the item to add invalid, so
    // the command only removes.
    if (auto *lane = qobject_cast<Lane *>(target)) {
        const double infinity = std::numeric_limits<double>::infinity();
        double dStart = infinity;
        double dStop = infinity;
        if (lane->hasStartline(nullptr))
            dStart = modelDistance(point, lane->startline()->line().center());
        if (lane->hasStopline(nullptr))
            dStop = modelDistance(point, lane->stopline()->line().center());
        Stopline *line = nullptr;
        if (dStart != infinity && dStop > dStart)
            line = lane->startline();
        else if (dStop != infinity && dStart > dStop)
            line = lane->stopline();
        // If the nearest line is the very item being removed, nothing is added and the step is a
        // plain removal.
        if (line && line->id() != m_itemToRemove.stoplineId)
            m_itemToAdd.stoplineId = line->id();
    } else if (auto *crosswalk = qobject_cast<CrossWalk *>(target)) {
        const GeoPolyline skeleton = crosswalk->skeleton();
        if (skeleton.count() >= 2) {
            const double dFirst = modelDistance(point, skeleton.constFirst());
            const double dLast = modelDistance(point, skeleton.constLast());
            // The nearer end decides both the lane and the end flag: distances of 2 to the first
            // point and 7 to the last give lane1 and true. A tie goes to the last point and lane2.
            const bool firstPoint = dLast > dFirst;
            Lane *lane = firstPoint ? crosswalk->lane1() : crosswalk->lane2();
            if (lane &&
                !(m_itemToRemove.crosswalkId == crosswalk->id() &&
                  m_itemToRemove.laneId == lane->id() && m_itemToRemove.cwStart == firstPoint)) {
                m_itemToAdd.crosswalkId = crosswalk->id();
                m_itemToAdd.laneId = lane->id();
                m_itemToAdd.cwStart = firstPoint;
            }
        }
    }
    setText(target ? QStringLiteral("Change walking area items")
                   : QStringLiteral("Remove walking area items"));
}

// Does one step and prepares its inverse, so calls must alternate as the undo stack makes them.
// Replacing B by X in A, B, C gives A, C, X and stores index 1; the next call removes X, puts B
// back at 1 and yields A, B, C.
void ChangeWaItemCommand::toggle()
{
    WalkingArea *area = findAs<WalkingArea>(m_network, m_walkingAreaId);
    if (!area)
        return;
    // An item taken out and put back links the area again at the end of
    // its crosswalk's or line's list: the lists go back into the order of a
    // read of the document.
    LinkOrderKept linkOrder(m_network);
    int removedAt = -1;
    if (m_itemToRemove.isValid()) {
        const QList<WalkingArea::Item *> &items = area->items();
        // Searches from the end, so of several equal items the last one goes. The loop stops right
        // after the removal, since the list may have changed by then.
        for (int i = items.size() - 1; i >= 0; --i) {
            if (sameItem(items.at(i), m_itemToRemove)) {
                removedAt = i;
                area->removeItem(items.at(i));
                break;
            }
        }
    }
    if (m_itemToAdd.isValid()) {
        if (WalkingArea::Item *item = makeItem(m_network, m_itemToAdd)) {
            // Back in its former place: the items behind it leave and come
            // again after it.
            const QList<WalkingArea::Item *> items = area->items();
            QList<ItemIds> tail;
            if (m_addIndex >= 0 && m_addIndex < items.size()) {
                // The ids are noted before the items leave, because the tail is rebuilt from ids
                // and not from the old pointers.
                for (int i = m_addIndex; i < items.size(); ++i)
                    tail.append(idsOf(items.at(i)));
                for (int i = items.size() - 1; i >= m_addIndex; --i)
                    area->removeItem(items.at(i));
            }
            area->addItem(item);
            for (const ItemIds &ids : qAsConst(tail)) {
                if (WalkingArea::Item *again = makeItem(m_network, ids))
                    area->addItem(again);
            }
        }
    }
    // The next step takes back what this one did: only an item that was
    // really removed comes back.
    const ItemIds added = m_itemToAdd;
    // If nothing was removed, the item to add becomes invalid and the next step only takes out
    // what was added here.
    m_itemToAdd = removedAt >= 0 ? m_itemToRemove : ItemIds();
    m_itemToRemove = added;
    // Stays -1 when no item was removed; otherwise it is the index at which the next step puts the
    // item back.
    m_addIndex = removedAt;
    linkOrder.finish();
#if KAV_EDITOR_LEGACY
    // The legacy area only marks itself stale: its item and the drag markers
    // of its items follow now, so that no marker names an item gone.
    QMetaObject::invokeMethod(m_network, "updateGeometry", Qt::DirectConnection);
#endif
}

void ChangeWaItemCommand::redo()
{
    toggle();
}

void ChangeWaItemCommand::undo()
{
    toggle();
}

KAV_EDITOR_END
