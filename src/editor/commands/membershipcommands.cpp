/*
 * Changes which objects belong to or refer to each other, without keeping pointers to them. The
 * constructors only record ids and values; redo looks the objects up again and makes the change,
 * so the commands still work when an object was deleted and came back under its id. An id of 0
 * stands for none. Undo takes one of three ways: the opposite call for edge groups, the former
 * ends noted by redo for connections and crosswalks, and a stored earlier state for zones and
 * detector groups.
 */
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
        // Edges that already have a group are left out. Undo takes every listed edge out of the
        // group, so a former member in the list would lose a membership this command did not give
        // it.
        if (!edge || edge->group())
            continue;
        m_edgeIds.append(edge->id());
        // Redo switches the edge to an automatic skeleton, so a fixed one has to be kept here. An
        // edge without an entry was automatic before.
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
            // The edge leaves the group first and only then gets its own fixed skeleton back, so
            // the shape is set on an edge that no longer belongs to the group.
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
        // The group id is stored with each edge, because the edges may come from different groups.
        // Edges without a group have nothing to undo and are dropped.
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
        // Leaving here keeps m_tazId at 0, so a command built for an edge that is not linked to
        // the zone stays without effect.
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
        // The link counts as a source when the point lies in the first half of the edge. On a
        // length of 100, a distance of 30 gives true and 70 gives false; exactly 50 gives false
        // too.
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
    // An old edge that was named but cannot be found stops the step before anything is stored or
    // changed. With id 0 there was none, and the step only adds a link.
    if (m_oldEdgeId != 0) {
        oldEdge = findAs<Edge>(m_network, m_oldEdgeId);
        if (!oldEdge)
            return;
    }
    Edge *newEdge = findAs<Edge>(m_network, m_newEdgeId);
    QList<NetObject *> list;
    collectLinkedObjects(list, taz);
    // The state is written anew in each redo and before the first change, since undo relies on it
    // alone. If writing fails, the zone stays untouched.
    if (!m_zone->write(m_network, list)) {
        failStep(m_network, this, StepAction::Redo);
        return;
    }
    // The new link first: a zone without links is deleted by the model.
    if (newEdge)
        taz->addEdge(newEdge, m_newDistance, m_newSource);
    // When both edges are the same, the link only moves along its edge. Removing it then would
    // drop the link that was just set.
    if (oldEdge && oldEdge != newEdge)
        taz->removeEdge(oldEdge);
}

void ChangeTazItemCommand::undo()
{
    // Without a zone, or with nothing stored by a redo, there is no state to go back to.
    if (m_tazId == 0 || m_zone->isEmpty())
        return;
    // The zone as it was, with the order of its links and their flow parts.
    if (!m_zone->restore(m_network))
        failStep(m_network, this, StepAction::Undo);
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
    // A connection runs from the stop line of its start lane to the start line of its end lane. If
    // the lane is the present one or lacks that line, the id stays 0 and this end is not changed.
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
        // The former line is noted only for an end that is about to be replaced, and before the
        // setter overwrites it. Undo therefore leaves the other end alone.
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
    // As with connections, an id is kept only for a lane that differs from the present one, so
    // either side can change alone.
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
        // Must be read before setLane1, after which the crosswalk no longer knows its former lane.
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
    : QUndoCommand(parent), m_network(network)
{
    m_move.groupId = group ? group->id() : 0;
    m_move.targetLaneId = targetLane ? targetLane->id() : 0;
    m_move.point = point;
    if (group)
        setText(QStringLiteral("Move detector group %1").arg(group->printableName()));
}

void MoveDtGroupCommand::redo()
{
    Lane *target = nullptr;
    // replaceGroupDetectors reports the lane it used through target, which is read only when a
    // group is returned. The group is then placed under the road of that lane.
    if (DetectorGroup *group = replaceGroupDetectors(m_network, m_move, &target))
        group->setParent(target->edge());
}

void MoveDtGroupCommand::undo()
{
    // Works from the same record that redo handed over, so m_move has to live as long as the
    // command.
    restoreGroupDetectors(m_network, m_move);
}

} // namespace Kavrelga
