#include "membershipcommands.h"
#include "undocommands.h"
#include "undosnapshot_p.h"

#include "control/detector.h"
#include "control/detectorgroup.h"
#include "control/signalgroup.h"
#include "control/taz.h"
#include "geometry/flatgeometry.h"
#include "model/netobject.h"
#include "model/network.h"
#include "road/connection.h"
#include "road/crosswalk.h"
#include "road/edge.h"
#include "road/edgegroup.h"
#include "road/lane.h"
#include "road/stopline.h"
#include "road/walkingarea.h"

#include <limits>

using namespace Kavrela;

namespace Kavrelga {

// --- AddEdgeToGroupCommand --------------------------------------------------

AddEdgeToGroupCommand::AddEdgeToGroupCommand(Network *network, EdgeGroup *group,
                                             QList<Edge *> edges, QUndoCommand *parent)
    : QUndoCommand(parent), m_network(network)
{
    if (!group)
        return;
    m_edgeGroupId = group->id();
    for (Edge *edge : qAsConst(edges)) {
        if (!edge || edge->group())
            continue;
        m_edgeIds.append(edge->id());
        if (!edge->autoSkeleton())
            m_skeletons.insert(edge->id(), edge->skeleton());
    }
    if (m_edgeIds.size() == 1)
        setText(QStringLiteral("Add edge '%1' to group '%2'").arg(m_edgeIds.at(0)).arg(group->id()));
    else
        setText(QStringLiteral("Add %1 edges to group '%2'").arg(m_edgeIds.size()).arg(group->id()));
}

void AddEdgeToGroupCommand::redo()
{
    EdgeGroup *group = findAs<EdgeGroup>(m_network, m_edgeGroupId);
    if (!group)
        return;
    for (int id : qAsConst(m_edgeIds)) {
        if (Edge *edge = findAs<Edge>(m_network, id)) {
            if (!edge->autoSkeleton())
                edge->setAutoSkeleton(true);
            group->addEdge(edge);
        }
    }
}

void AddEdgeToGroupCommand::undo()
{
    EdgeGroup *group = findAs<EdgeGroup>(m_network, m_edgeGroupId);
    if (!group)
        return;
    for (int id : qAsConst(m_edgeIds)) {
        if (Edge *edge = findAs<Edge>(m_network, id)) {
            group->removeEdge(edge);
            const auto it = m_skeletons.constFind(id);
            if (it != m_skeletons.constEnd())
                edge->setSkeleton(it.value());
        }
    }
}

// --- RemoveEdgeFromGroupCommand ---------------------------------------------

RemoveEdgeFromGroupCommand::RemoveEdgeFromGroupCommand(Network *network, QList<Edge *> edges,
                                                       QUndoCommand *parent)
    : QUndoCommand(parent), m_network(network)
{
    for (Edge *edge : qAsConst(edges)) {
        if (edge && edge->group())
            m_memberships.append(qMakePair(edge->id(), edge->group()->id()));
    }
    if (m_memberships.size() == 1)
        setText(QStringLiteral("Remove edge '%1' from group '%2'")
                    .arg(m_memberships.at(0).first)
                    .arg(m_memberships.at(0).second));
    else
        setText(QStringLiteral("Remove %1 edges from group").arg(m_memberships.size()));
}

void RemoveEdgeFromGroupCommand::redo()
{
    for (const auto &membership : qAsConst(m_memberships)) {
        Edge *edge = findAs<Edge>(m_network, membership.first);
        EdgeGroup *group = findAs<EdgeGroup>(m_network, membership.second);
        if (edge && group)
            group->removeEdge(edge);
    }
}

void RemoveEdgeFromGroupCommand::undo()
{
    for (const auto &membership : qAsConst(m_memberships)) {
        Edge *edge = findAs<Edge>(m_network, membership.first);
        EdgeGroup *group = findAs<EdgeGroup>(m_network, membership.second);
        if (edge && group)
            group->addEdge(edge);
    }
}

// --- ChangeSgContentCommand -------------------------------------------------

ChangeSgContentCommand::ChangeSgContentCommand(Network *network, SignalGroup *group,
                                               QList<Connection *> connections,
                                               QList<CrossWalk *> crosswalks,
                                               QUndoCommand *parent)
    : QUndoCommand(parent), m_network(network), m_groups(new Snapshot)
{
    if (!network || !group)
        return;
    m_signalGroupId = group->id();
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
    if (!m_groups->write(m_network, touched.list())) {
        failStep(m_network, this, StepAction::Redo);
        return;
    }
    apply(m_newConnectionIds, m_newCrosswalkIds);
}

void ChangeSgContentCommand::undo()
{
    if (m_groups->isEmpty()) {
        apply(m_oldConnectionIds, m_oldCrosswalkIds);
        return;
    }
    if (!m_groups->restore(m_network))
        failStep(m_network, this, StepAction::Undo);
}

// --- ChangeTazItemCommand ---------------------------------------------------

ChangeTazItemCommand::ChangeTazItemCommand(Network *network, Taz *taz, Edge *oldEdge,
                                           Edge *newEdge, const QPointF &point,
                                           QUndoCommand *parent)
    : QUndoCommand(parent), m_network(network), m_zone(new Snapshot)
{
    if (!taz)
        return;
    if (oldEdge) {
        const Taz::EdgeData *data = taz->edgeData(oldEdge);
        if (!data)
            return;
        m_oldEdgeId = oldEdge->id();
        m_oldDistance = data->linkDist;
        m_oldSource = data->source;
    }
    m_tazId = taz->id();
    if (newEdge) {
        m_newEdgeId = newEdge->id();
        const GeoPolyline skeleton = newEdge->skeleton();
        double distance = 0;
        skeleton.pointOn(point, &distance);
        m_newDistance = distance;
        m_newSource = skeleton.length() / 2 > m_newDistance;
    }
    if (oldEdge && newEdge)
        setText(QStringLiteral("Change TAZ %1 connections").arg(m_tazId));
    else if (newEdge)
        setText(QStringLiteral("Add new connection to TAZ %1").arg(m_tazId));
    else
        setText(QStringLiteral("Remove connection from TAZ %1").arg(m_tazId));
}

ChangeTazItemCommand::~ChangeTazItemCommand()
{
    delete m_zone;
}

void ChangeTazItemCommand::redo()
{
    Taz *taz = findAs<Taz>(m_network, m_tazId);
    if (!taz)
        return;
    Edge *oldEdge = nullptr;
    if (m_oldEdgeId != 0) {
        oldEdge = findAs<Edge>(m_network, m_oldEdgeId);
        if (!oldEdge)
            return;
    }
    Edge *newEdge = findAs<Edge>(m_network, m_newEdgeId);
    QList<NetObject *> list;
    collectLinkedObjects(list, taz);
    if (!m_zone->write(m_network, list)) {
        failStep(m_network, this, StepAction::Redo);
        return;
    }
    // The new link first: a zone without links is deleted by the model.
    if (newEdge)
        taz->addEdge(newEdge, m_newDistance, m_newSource);
    if (oldEdge && oldEdge != newEdge)
        taz->removeEdge(oldEdge);
}

void ChangeTazItemCommand::undo()
{
    if (m_tazId == 0 || m_zone->isEmpty())
        return;
    // The zone as it was, with the order of its links and their flow parts.
    if (!m_zone->restore(m_network))
        failStep(m_network, this, StepAction::Undo);
}

// --- ChangeWaItemCommand ----------------------------------------------------

namespace {

using ItemIds = ChangeWaItemCommand::ItemIds;

ItemIds idsOf(const WalkingArea::Item *item)
{
    ItemIds ids;
    if (!item)
        return ids;
    if (item->stopline()) {
        ids.stoplineId = item->stopline()->id();
    } else if (item->crosswalk()) {
        ids.crosswalkId = item->crosswalk()->id();
        ids.laneId = item->lane() ? item->lane()->id() : 0;
        ids.cwStart = item->cwStart();
    }
    return ids;
}

bool sameItem(const WalkingArea::Item *item, const ItemIds &ids)
{
    const ItemIds other = idsOf(item);
    if (ids.stoplineId != 0)
        return other.stoplineId == ids.stoplineId;
    return other.stoplineId == 0 && other.crosswalkId == ids.crosswalkId &&
           other.laneId == ids.laneId && other.cwStart == ids.cwStart;
}

WalkingArea::Item *makeItem(Network *network, const ItemIds &ids)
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

ChangeWaItemCommand::ChangeWaItemCommand(Network *network, WalkingArea *area,
                                         WalkingArea::Item *itemToRemove, NetObject *target,
                                         const QPointF &point, QUndoCommand *parent)
    : QUndoCommand(parent), m_network(network)
{
    m_walkingAreaId = area ? area->id() : 0;
    m_itemToRemove = idsOf(itemToRemove);

    if (auto *lane = qobject_cast<Lane *>(target)) {
        const double infinity = std::numeric_limits<double>::infinity();
        double dStart = infinity;
        double dStop = infinity;
        if (lane->hasStartline(nullptr))
            dStart = flatDistance(point, lane->startline()->line().center());
        if (lane->hasStopline(nullptr))
            dStop = flatDistance(point, lane->stopline()->line().center());
        Stopline *line = nullptr;
        if (dStart != infinity && dStop > dStart)
            line = lane->startline();
        else if (dStop != infinity && dStart > dStop)
            line = lane->stopline();
        if (line && line->id() != m_itemToRemove.stoplineId)
            m_itemToAdd.stoplineId = line->id();
    } else if (auto *crosswalk = qobject_cast<CrossWalk *>(target)) {
        const GeoPolyline skeleton = crosswalk->skeleton();
        if (skeleton.count() >= 2) {
            const double dFirst = flatDistance(point, skeleton.constFirst());
            const double dLast = flatDistance(point, skeleton.constLast());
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

void ChangeWaItemCommand::toggle()
{
    WalkingArea *area = findAs<WalkingArea>(m_network, m_walkingAreaId);
    if (!area)
        return;
    int removedAt = -1;
    if (m_itemToRemove.isValid()) {
        const QList<WalkingArea::Item *> &items = area->items();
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
    m_itemToAdd = removedAt >= 0 ? m_itemToRemove : ItemIds();
    m_itemToRemove = added;
    m_addIndex = removedAt;
}

void ChangeWaItemCommand::redo()
{
    toggle();
}

void ChangeWaItemCommand::undo()
{
    toggle();
}

// --- ChangeConnectionCommand ------------------------------------------------

ChangeConnectionCommand::ChangeConnectionCommand(Network *network, Connection *connection,
                                                 Lane *startLane, Lane *endLane,
                                                 QUndoCommand *parent)
    : QUndoCommand(parent), m_network(network)
{
    if (!network || !connection)
        return;
    m_connectionId = connection->id();
    if (startLane && startLane != connection->startLane() && startLane->hasStopline(nullptr))
        m_newFromId = startLane->stopline()->id();
    if (endLane && endLane != connection->endLane() && endLane->hasStartline(nullptr))
        m_newToId = endLane->startline()->id();
    setText(QStringLiteral("Change connection %1").arg(connection->printableName()));
}

void ChangeConnectionCommand::redo()
{
    Connection *connection = findAs<Connection>(m_network, m_connectionId);
    if (!connection)
        return;
    if (Stopline *from = findAs<Stopline>(m_network, m_newFromId)) {
        if (connection->from())
            m_oldFromId = connection->from()->id();
        connection->setFrom(from);
    }
    if (Stopline *to = findAs<Stopline>(m_network, m_newToId)) {
        if (connection->to())
            m_oldToId = connection->to()->id();
        connection->setTo(to);
    }
}

void ChangeConnectionCommand::undo()
{
    Connection *connection = findAs<Connection>(m_network, m_connectionId);
    if (!connection)
        return;
    if (Stopline *from = findAs<Stopline>(m_network, m_oldFromId))
        connection->setFrom(from);
    if (Stopline *to = findAs<Stopline>(m_network, m_oldToId))
        connection->setTo(to);
}

// --- ChangeCrosswalkCommand -------------------------------------------------

ChangeCrosswalkCommand::ChangeCrosswalkCommand(Network *network, CrossWalk *crosswalk,
                                               Lane *lane1, Lane *lane2, QUndoCommand *parent)
    : QUndoCommand(parent), m_network(network)
{
    if (!network || !crosswalk)
        return;
    m_crosswalkId = crosswalk->id();
    if (lane1 && lane1 != crosswalk->lane1())
        m_newLane1Id = lane1->id();
    if (lane2 && lane2 != crosswalk->lane2())
        m_newLane2Id = lane2->id();
    setText(QStringLiteral("Change crosswalk %1").arg(crosswalk->printableName()));
}

void ChangeCrosswalkCommand::redo()
{
    CrossWalk *crosswalk = findAs<CrossWalk>(m_network, m_crosswalkId);
    if (!crosswalk)
        return;
    if (Lane *lane = findAs<Lane>(m_network, m_newLane1Id)) {
        if (crosswalk->lane1())
            m_oldLane1Id = crosswalk->lane1()->id();
        crosswalk->setLane1(lane);
    }
    if (Lane *lane = findAs<Lane>(m_network, m_newLane2Id)) {
        if (crosswalk->lane2())
            m_oldLane2Id = crosswalk->lane2()->id();
        crosswalk->setLane2(lane);
    }
}

void ChangeCrosswalkCommand::undo()
{
    CrossWalk *crosswalk = findAs<CrossWalk>(m_network, m_crosswalkId);
    if (!crosswalk)
        return;
    if (Lane *lane = findAs<Lane>(m_network, m_oldLane1Id))
        crosswalk->setLane1(lane);
    if (Lane *lane = findAs<Lane>(m_network, m_oldLane2Id))
        crosswalk->setLane2(lane);
}

// --- MoveDtGroupCommand -----------------------------------------------------

MoveDtGroupCommand::MoveDtGroupCommand(Network *network, DetectorGroup *group, Lane *targetLane,
                                       QPointF point, QUndoCommand *parent)
    : QUndoCommand(parent), m_network(network), m_point(point)
{
    m_detectorGroupId = group ? group->id() : 0;
    m_targetLaneId = targetLane ? targetLane->id() : 0;
    if (group)
        setText(QStringLiteral("Move detector group %1").arg(group->printableName()));
}

void MoveDtGroupCommand::redo()
{
    if (m_targetLaneId == 0)
        return;
    m_oldDetectorIds.clear();
    DetectorGroup *group = findAs<DetectorGroup>(m_network, m_detectorGroupId);
    if (!group)
        return;
    Lane *target = findAs<Lane>(m_network, m_targetLaneId);
    const QList<Detector *> detectors = group->detectors();
    Lane *oldLane = detectors.isEmpty() ? nullptr : qobject_cast<Lane *>(detectors.first()->parent());
    if (!target || !oldLane || target->edge() == oldLane->edge()) {
        m_targetLaneId = 0;
        return;
    }

    QList<Lane *> lanes{target};
    for (Lane *lane = target->left(false); lane; lane = lane->left(false))
        lanes.append(lane);
    for (Lane *lane = target->right(false); lane; lane = lane->right(false))
        lanes.append(lane);

    QList<Detector *> made;
    for (Lane *lane : qAsConst(lanes)) {
        auto *detector = new Detector(lane);
        double distance = 0;
        lane->skeleton().pointOn(m_point, &distance);
        detector->setDistance(distance);
        // A later redo gives the detectors the ids of the first one, so that
        // later steps that name them find them again.
        const int id = made.size() < m_newDetectorIds.size() ? m_newDetectorIds.at(made.size()) : 0;
        m_network->addItem(detector, id);
        made.append(detector);
    }
    if (made.isEmpty())
        return;
    if (m_newDetectorIds.isEmpty()) {
        for (Detector *detector : qAsConst(made))
            m_newDetectorIds.append(detector->id());
    }
    for (Detector *detector : detectors) {
        group->removeDetector(detector);
        m_oldDetectorIds.append(detector->id());
    }
    for (Detector *detector : qAsConst(made))
        group->addDetector(detector);
    if (auto *edge = qobject_cast<NetObject *>(group->parent())) {
        m_oldEdgeId = edge->id();
        m_oldIndex = edge->children().indexOf(group);
    }
    group->setParent(target->edge());
}

void MoveDtGroupCommand::undo()
{
    if (m_targetLaneId == 0)
        return;
    DetectorGroup *group = findAs<DetectorGroup>(m_network, m_detectorGroupId);
    if (!group)
        return;
    const QList<Detector *> current = group->detectors();
    for (Detector *detector : current)
        delete detector;
    for (int id : qAsConst(m_oldDetectorIds)) {
        if (Detector *detector = findAs<Detector>(m_network, id))
            group->addDetector(detector);
    }
    if (NetObject *edge = findAs<NetObject>(m_network, m_oldEdgeId)) {
        group->setParent(edge);
        moveChildToIndex(edge, group, m_oldIndex);
    }
}

} // namespace Kavrelga
