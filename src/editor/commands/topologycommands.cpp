/*
 * Changes the structure of the road network: a new node splits a road, several nodes merge into
 * the first of them, or a node between two roads disappears and the roads become one. Inserting
 * and joining store the affected objects in a snapshot before the first change, and undo restores
 * it. Uniting instead records the ends it moves, and leaves the deleted nodes to a RemoveCommand
 * and the zones to a snapshot. The commands remember ids, so undo must bring objects back before
 * it can look them up.
 */
#include "topologycommands.h"
#include "undocommands.h"
#include "undosnapshot_p.h"

#include "control/taz.h"
#include "model/netobject.h"
#include "model/network.h"
#include "road/connection.h"
#include "road/edge.h"
#include "road/edgegroup.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/stopline.h"

#include <QDebug>
#include <QPointer>
#include <QVariant>
#include <QSet>

using namespace Kavrela;

namespace Kavrelga {

namespace {

// The connections at the far node of `from` that start on its lanes start
// from the lanes of `to` with the same index instead.
void moveConnectionStarts(Node *far, Edge *from, Edge *to)
{
    if (!far || !from || !to)
        return;
    // The loop runs over its own copy of the list, so changing the start of a connection cannot
    // disturb it.
    const QList<Connection *> connections = far->connections();
    for (Connection *connection : connections) {
        Lane *lane = connection->startLane();
        if (!lane || lane->edge() != from || !lane->hasStopline(nullptr))
            continue;
        // A connection from lane 2 moves to lane 2 of the other edge. If there is no such lane, or
        // it has no stop line, the connection keeps its start.
        Lane *counterpart = to->lane(from->laneIndex(lane));
        if (counterpart && counterpart->hasStopline(nullptr))
            connection->setFrom(counterpart->stopline());
    }
}

// A junction that joins two roads: two edge groups, or an edge running in
// (e1) and one running out (e2).
struct JoinPlan
{
    // Only one pair is filled, the groups or the edges; redo tests g1 to tell which.
    EdgeGroup *g1 = nullptr;
    EdgeGroup *g2 = nullptr;
    Edge *e1 = nullptr;
    Edge *e2 = nullptr;
};

// Fills the plan only when it returns true. A null node is refused here, so callers can pass the
// result of a lookup directly.
bool qualifies(Node *node, JoinPlan *plan)
{
    if (!node || node->type() == Node::DeadEnd)
        return false;
    const QList<EdgeGroup *> groups = node->edgeGroups();
    // Two groups take precedence over single edges. Their directions are not checked here; the
    // join sorts out the four possible cases.
    if (groups.size() == 2) {
        *plan = JoinPlan{groups.at(0), groups.at(1), nullptr, nullptr};
        return true;
    }
    if (node->edgesCount() != 2)
        return false;
    Edge *e1 = node->edge(0);
    Edge *e2 = node->edge(1);
    // The order of the node's edges says nothing about direction, so the pair is swapped when the
    // first runs out and the second runs in. Two edges that both run in, or both run out, are
    // refused below.
    if (e1->start() == node && e2->end() == node)
        std::swap(e1, e2);
    if (e1->end() != node || e2->start() != node)
        return false;
    *plan = JoinPlan{nullptr, nullptr, e1, e2};
    return true;
}

} // namespace

// --- InsertJunctionCommand --------------------------------------------------

InsertJunctionCommand::InsertJunctionCommand(Network *network, Edge *edge, double distance,
                                             QUndoCommand *parent)
    : QUndoCommand(parent), m_network(network), m_edgeId(edge ? edge->id() : 0),
      m_distance(distance), m_snapshot(new Snapshot)
{
    setText(QStringLiteral("Insert junction on edge"));
}

InsertJunctionCommand::InsertJunctionCommand(Network *network, EdgeGroup *group,
                                             double distance, QUndoCommand *parent)
    : QUndoCommand(parent), m_network(network), m_edgeGroupId(group ? group->id() : 0),
      m_distance(distance), m_snapshot(new Snapshot)
{
    setText(QStringLiteral("Insert junction on group of edges"));
}

InsertJunctionCommand::~InsertJunctionCommand()
{
    delete m_snapshot;
}

void InsertJunctionCommand::redo()
{
    // The group id alone decides the kind of target. A group that cannot be found ends the step
    // and does not fall back to an edge.
    EdgeGroup *group = m_edgeGroupId != 0 ? findAs<EdgeGroup>(m_network, m_edgeGroupId) : nullptr;
    Edge *edge = m_edgeGroupId == 0 ? findAs<Edge>(m_network, m_edgeId) : nullptr;
    NetObject *target = group ? static_cast<NetObject *>(group) : edge;
    if (!target)
        return;
    QList<NetObject *> list;
    collectLinkedObjects(list, target);
    if (!m_snapshot->write(m_network, list)) {
        // Without the former state the insertion could not be undone.
        failStep(m_network, this, StepAction::Redo);
        return;
    }

    // The objects the insertion registers, in the order it makes them.
    QList<QPointer<NetObject>> created;
    // The handler writes to a local list and must be disconnected before the function returns. It
    // is connected only around the insertion, so other additions are not recorded. An object
    // deleted in the meantime leaves a null entry.
    const QMetaObject::Connection watch =
        QObject::connect(m_network, &Network::objectAdded,
                         [&created](NetObject *obj) { created.append(obj); });
    Node *node = group ? m_network->insertNode(group, m_distance)
                       : m_network->insertNode(edge, m_distance);
    QObject::disconnect(watch);
    if (!node) {
        qWarning().noquote() << m_network->errorString();
        return;
    }

    if (m_createdIds.isEmpty()) {
        for (const QPointer<NetObject> &obj : qAsConst(created)) {
            if (obj)
                m_createdIds.append(obj->id());
        }
    } else if (created.size() == m_createdIds.size()) {
        // The same insertion again: its objects take the ids of the first
        // one, so that later steps that name them find them.
        QMap<QString, QVariant> ids;
        // Objects are matched by their place in the creation order. If the first run made 41 and
        // 42 and this one made 57 and 58, the map holds 57 to 41 and 58 to 42; ids that agree
        // already are left out.
        for (int i = 0; i < created.size(); ++i) {
            if (created.at(i) && created.at(i)->id() != m_createdIds.at(i))
                ids.insert(QString::number(created.at(i)->id()), m_createdIds.at(i));
        }
        if (!ids.isEmpty() && !m_network->updateIds(ids))
            qWarning().noquote() << m_network->errorString();
    }
    // Read after the renumbering, so that undo looks for the id the node finally has.
    m_nodeId = node->id();
}

void InsertJunctionCommand::undo()
{
    if (m_snapshot->isEmpty())
        return;
    // The inserted node goes before the restore, so the former road does not come back beside the
    // junction that split it.
    if (Node *node = findAs<Node>(m_network, m_nodeId))
        delete node;
    m_nodeId = 0;
    if (!m_snapshot->restore(m_network))
        failStep(m_network, this, StepAction::Undo);
}

// --- UniteNodesCommand ------------------------------------------------------

UniteNodesCommand::UniteNodesCommand(Network *network, QList<Node *> nodes)
    : m_network(network), m_zones(new Snapshot)
{
    // A null node keeps its place as 0. The first id is the one of the surviving node, and
    // dropping an entry would make another node the survivor.
    for (Node *node : qAsConst(nodes))
        m_nodeIds.append(node ? node->id() : 0);
    setText(QStringLiteral("Unite %1 nodes").arg(nodes.size()));
}

UniteNodesCommand::~UniteNodesCommand()
{
    delete m_removal;
    delete m_zones;
}

void UniteNodesCommand::redo()
{
    // The records describe one redo only and are built again from the state found now.
    m_edgeRecords.clear();
    m_groupRecords.clear();
    if (m_nodeIds.size() < 2)
        return;
    Node *survivor = findAs<Node>(m_network, m_nodeIds.at(0));
    if (!survivor)
        return;

    // A zone linked to an edge that moves clamps its link distance to the
    // edge's new length: the undo gives back the distances as they were.
    LinkedObjects zones;
    for (int id : qAsConst(m_nodeIds)) {
        Node *node = findAs<Node>(m_network, id);
        if (!node || node == survivor)
            continue;
        const QList<Edge *> edges = node->edges();
        for (Edge *edge : edges) {
            const QList<NetObject *> linked = edge->linkedObjects();
            for (NetObject *obj : linked) {
                if (qobject_cast<Taz *>(obj))
                    zones.append(obj);
            }
        }
    }
    // Cleared even when no zone is affected, because undo would otherwise restore zones stored by
    // an earlier redo.
    m_zones->clear();
    if (!zones.list().isEmpty() && !m_zones->write(m_network, zones.list()))
        failStep(m_network, this, StepAction::Redo);

    QList<NetObject *> removed;
    QSet<Node *> removedSet;
    for (int id : qAsConst(m_nodeIds)) {
        Node *node = findAs<Node>(m_network, id);
        if (!node || node == survivor)
            continue;
        const QList<EdgeGroup *> groups = node->edgeGroups();
        for (EdgeGroup *group : groups) {
            // An end already moved at an earlier node keeps the record made
            // then, with the state from before any move.
            auto it = m_groupRecords.find(group->id());
            if (it == m_groupRecords.end()) {
                EndRecord record;
                record.autoSkeleton = group->autoSkeleton();
                if (!record.autoSkeleton)
                    record.skeleton = group->skeleton();
                it = m_groupRecords.insert(group->id(), record);
            }
            // Both ends are compared before either is moved, because setStart and setEnd change
            // what the comparison would see.
            const bool atStart = group->start() == node;
            const bool atEnd = group->end() == node;
            if (atStart) {
                it->startNodeId = node->id();
                group->setStart(survivor);
            }
            // This is false only for a group that starts at the node and does not end there.
            if (atEnd || !atStart) {
                it->endNodeId = node->id();
                group->setEnd(survivor);
            }
            // Set again after the ends have moved, so that a fixed shape stays as it was recorded.
            if (!it->autoSkeleton)
                group->setSkeleton(it->skeleton);
        }
        const QList<Edge *> edges = node->edges();
        for (Edge *edge : edges) {
            // An edge from node 2 to node 3 is met twice when both merge into node 1. The first
            // visit makes the record and notes start 2, the second adds end 3 to the same record.
            auto it = m_edgeRecords.find(edge->id());
            if (it == m_edgeRecords.end()) {
                EndRecord record;
                record.autoSkeleton = edge->autoSkeleton();
                // An edge inside a group gets no skeleton record, as its shape is not set on its
                // own here or in undo.
                if (!record.autoSkeleton && !edge->group())
                    record.skeleton = edge->skeleton();
                it = m_edgeRecords.insert(edge->id(), record);
            }
            // A loop at the node moves with both ends.
            const bool atStart = edge->start() == node;
            const bool atEnd = edge->end() == node;
            if (atStart) {
                it->startNodeId = node->id();
                edge->setStart(survivor);
            }
            if (atEnd || !atStart) {
                it->endNodeId = node->id();
                edge->setEnd(survivor);
            }
            if (!it->autoSkeleton && !edge->group())
                edge->setSkeleton(it->skeleton);
        }
        // The same node may be listed twice, and without this check it would be deleted twice.
        if (!removedSet.contains(node)) {
            removedSet.insert(node);
            removed.append(node);
        }
    }
    if (!removed.isEmpty()) {
        delete m_removal;
        // Has to be built while the nodes still exist, and after their roads have moved to the
        // survivor. Only its undo is used; the deletion itself is done here.
        m_removal = new RemoveCommand(m_network, removed);
        for (NetObject *node : qAsConst(removed))
            delete node;
    }
}

void UniteNodesCommand::undo()
{
    if (m_nodeIds.size() < 2 || !findAs<Node>(m_network, m_nodeIds.at(0)))
        return;
    if (m_removal) {
        {
            // Reports are held back only while the inner command runs. Its failure is read from
            // its obsolete flag instead and reported as a failure of this command.
            const StepReportsHeld held;
            m_removal->undo();
        }
        if (m_removal->isObsolete())
            failStep(m_network, this, StepAction::Undo);
        delete m_removal;
        m_removal = nullptr;
    }
    // The nodes are back by now, which the lookups below depend on. An end that was not moved has
    // no node id in the record and is left as it is.
    for (auto it = m_groupRecords.cbegin(); it != m_groupRecords.cend(); ++it) {
        EdgeGroup *group = findAs<EdgeGroup>(m_network, it.key());
        Node *start = findAs<Node>(m_network, it->startNodeId);
        Node *end = findAs<Node>(m_network, it->endNodeId);
        if (!group || (!start && !end))
            continue;
        if (start)
            group->setStart(start);
        if (end)
            group->setEnd(end);
        group->setAutoSkeleton(it->autoSkeleton);
        if (!it->autoSkeleton)
            group->setSkeleton(it->skeleton);
    }
    for (auto it = m_edgeRecords.cbegin(); it != m_edgeRecords.cend(); ++it) {
        Edge *edge = findAs<Edge>(m_network, it.key());
        Node *start = findAs<Node>(m_network, it->startNodeId);
        Node *end = findAs<Node>(m_network, it->endNodeId);
        if (!edge || (!start && !end))
            continue;
        if (start)
            edge->setStart(start);
        if (end)
            edge->setEnd(end);
        // Follows the ends, so the recorded mode and shape are the last things set on the edge.
        edge->setAutoSkeleton(it->autoSkeleton);
        if (!it->autoSkeleton && !edge->group())
            edge->setSkeleton(it->skeleton);
    }
    // Zones come last: the edges have their former ends again, so the stored link distances fit
    // their lengths.
    if (!m_zones->isEmpty() && !m_zones->restore(m_network))
        failStep(m_network, this, StepAction::Undo);
}

// --- RemoveJuncWithJoinCommand ----------------------------------------------

RemoveJuncWithJoinCommand::RemoveJuncWithJoinCommand(Network *network, QList<Node *> nodes,
                                                     QUndoCommand *parent)
    : QUndoCommand(parent), m_network(network), m_snapshot(new Snapshot)
{
    for (Node *node : qAsConst(nodes)) {
        if (!node)
            continue;
        // Id and position are added together, so the same index in both lists means the same node.
        m_nodeIds.append(node->id());
        m_positions.append(node->pos());
    }
    if (nodes.size() == 1 && nodes.at(0))
        setText(QStringLiteral("Remove junction %1 with join").arg(nodes.at(0)->printableName()));
    else if (nodes.size() >= 2)
        setText(QStringLiteral("Remove %1 junctions with join").arg(nodes.size()));
}

RemoveJuncWithJoinCommand::~RemoveJuncWithJoinCommand()
{
    delete m_snapshot;
}

void RemoveJuncWithJoinCommand::redo()
{
    if (!m_network)
        return;
    // The snapshot holds each object with what refers to it (routes, zones,
    // signal groups), so that everything the join touches comes back.
    LinkedObjects save;
    QList<Node *> joinList;
    for (int id : qAsConst(m_nodeIds)) {
        Node *node = findAs<Node>(m_network, id);
        JoinPlan plan;
        if (!qualifies(node, &plan))
            continue;
        joinList.append(node);
        save.add(node);
        if (plan.g1) {
            save.add(plan.g1);
            save.add(plan.g2);
            for (Edge *edge : plan.g1->edges())
                save.add(edge);
            for (Edge *edge : plan.g2->edges())
                save.add(edge);
            for (Connection *connection : node->connections())
                save.add(connection);
            // The far nodes matter too, because the join gives connections that start there a
            // different lane to start from.
            if (plan.g1->start())
                for (Connection *connection : plan.g1->start()->connections())
                    save.add(connection);
            if (plan.g2->end())
                for (Connection *connection : plan.g2->end()->connections())
                    save.add(connection);
        } else {
            save.add(plan.e1);
            save.add(plan.e2);
            // A group shared by both edges loses e2 in the join and has to be saved with them.
            if (plan.e1->group() && plan.e1->group() == plan.e2->group())
                save.add(plan.e1->group());
            for (Connection *connection : node->connections())
                save.add(connection);
            if (plan.e2->end())
                for (Connection *connection : plan.e2->end()->connections())
                    save.add(connection);
        }
    }
    // One snapshot covers all nodes and is written before the first join, so a failure leaves the
    // network unchanged.
    if (!m_snapshot->write(m_network, save.list())) {
        failStep(m_network, this, StepAction::Redo);
        return;
    }

    QList<int> deleteList;
    for (Node *node : qAsConst(joinList)) {
        // Checked again: joining an earlier node may have changed this one's
        // roads (two adjacent junctions); such a node stays as it is.
        JoinPlan plan;
        if (!qualifies(node, &plan))
            continue;
        if (plan.g1) {
            EdgeGroup *g1 = plan.g1;
            EdgeGroup *g2 = plan.g2;
            // Both shapes are copied before an end of g1 moves, since the joined line is made of
            // the former ones.
            const GeoPolyline s1 = g1->skeleton();
            const GeoPolyline s2 = g2->skeleton();
            GeoPolyline joined;
            bool matched = true;
            // g1 survives and takes over the far end of g2. The joined line has to run from the
            // new start of g1 to its new end, so the parts are ordered and turned to suit.
            if (g1->end() == node && g2->start() == node) {
                g1->setEnd(g2->end());
                joined = s1;
                joined += s2;
            } else if (g1->end() == node && g2->end() == node) {
                g1->setEnd(g2->start());
                joined = s1;
                joined += s2.inverted();
            } else if (g1->start() == node && g2->start() == node) {
                // With g1 from N to A and g2 from N to B, g1 now starts at B. The line is g2
                // reversed, B to N, followed by g1, N to A.
                g1->setStart(g2->end());
                joined = s2.inverted();
                joined += s1;
            } else if (g1->start() == node && g2->end() == node) {
                g1->setStart(g2->start());
                joined = s2;
                joined += s1;
            } else {
                matched = false;
            }
            if (matched)
                g1->setSkeleton(joined);
            const QList<Edge *> edgesA = g1->edges();
            for (Edge *a : edgesA) {
                // Fetched again for each edge of g1, so an edge already taken out of g2 is not
                // paired a second time.
                const QList<Edge *> edgesB = g2->edges();
                for (Edge *b : edgesB) {
                    // Of each pair the edge that enters the node survives: a from A to N and b
                    // from N to B become a from A to B. Its end then lies elsewhere, so it matches
                    // no further edge here.
                    if (a->end() == node && b->start() == node) {
                        moveConnectionStarts(b->end(), b, a);
                        g2->removeEdge(b);
                        a->setEnd(b->end());
                    }
                    if (b->end() == node && a->start() == node) {
                        // Here b is the entering edge and survives. It changes over to g1, and a
                        // leaves that group.
                        moveConnectionStarts(a->end(), a, b);
                        g2->removeEdge(b);
                        b->setEnd(a->end());
                        g1->addEdge(b);
                        g1->removeEdge(a);
                    }
                }
            }
            deleteList.append(node->id());
        } else {
            Edge *e1 = plan.e1;
            Edge *e2 = plan.e2;
            EdgeGroup *group = e1->group() && e1->group() == e2->group() ? e1->group() : nullptr;
            moveConnectionStarts(e2->end(), e2, e1);
            // Two automatic edges in one group need no shape of their own. In any other case e1
            // gets its own points followed by those of e2, read before its end moves.
            if (!(group && e1->autoSkeleton() && e2->autoSkeleton())) {
                GeoPolyline joined = e1->skeleton();
                joined += e2->skeleton();
                e1->setSkeleton(joined);
            }
            e1->setEnd(e2->end());
            if (group)
                group->removeEdge(e2);
            deleteList.append(node->id());
            deleteList.append(e2->id());
        }
    }
    // Deletion waits for the event loop, so the pointers used by the joins above stayed valid
    // throughout. Looking up by id passes over an object that is already gone.
    for (int id : qAsConst(deleteList)) {
        if (NetObject *obj = findAs<NetObject>(m_network, id))
            obj->deleteLater();
    }
}

void RemoveJuncWithJoinCommand::undo()
{
    if (!m_network || m_snapshot->isEmpty())
        return;
    if (!m_snapshot->restore(m_network)) {
        failStep(m_network, this, StepAction::Undo);
        return;
    }
    // Runs after the restore, so the positions noted at construction are the ones that remain.
    for (int i = 0; i < m_nodeIds.size() && i < m_positions.size(); ++i) {
        if (Node *node = findAs<Node>(m_network, m_nodeIds.at(i)))
            node->setPos(m_positions.at(i));
    }
}

} // namespace Kavrelga
