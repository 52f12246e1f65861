/*
 * Carries out and takes back three edits: moving a detector group to another lane, and giving a
 * connection or a crosswalk new ends. The commands hold ids, not pointers, and look the objects up
 * on each run, so they do not depend on an object staying at the same address; if the main object
 * is not found, the run does nothing. The constructors note the wanted state, redo notes the old
 * state just before it changes anything, and undo works from those notes, so it needs a redo
 * before it. An id of 0 stands for nothing to change.
 */
#include "legacy/editor/objectcommands.h"

#include "legacy/scene/editorgeneration.h"
#include "editor/common/undosnapshot_p.h"

#include "legacy/control/compositedetector.h"
#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/control/route.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/edge.h"
#include "legacy/road/lane.h"
#include "legacy/road/stopline.h"
#include "legacy/road/walkingarea.h"

#include <QMetaObject>

namespace {

// The direct connection makes the update run before this function returns, so the geometry is
// already recomputed when redo or undo ends. The method is looked up by name at run time.
void updateNetwork(Kavrel *network)
{
    if (network)
        QMetaObject::invokeMethod(network, "updateGeometry", Qt::DirectConnection);
}

int idOf(const NetObject *obj)
{
    return obj ? obj->id() : 0;
}

} // namespace

// --- MoveDtGroupCommand -----------------------------------------------------

MoveDtGroupCommand::MoveDtGroupCommand(Kavrel *network, DetectorGroup *group, Lane *target,
                                       const QPointF &point, QUndoCommand *parent)
    : QUndoCommand(parent), m_network(network)
{
    // A null target leaves targetLaneId at 0, which is what isVoid() tests.
    m_move.groupId = idOf(group);
    m_move.targetLaneId = idOf(target);
    m_move.point = point;
    setText(QObject::tr("Move detector group %1").arg(group ? group->printableName() : QString()));
}

MoveDtGroupCommand::~MoveDtGroupCommand() = default;

void MoveDtGroupCommand::redo()
{
    Lane *target = nullptr;
    // The helper exchanges the detectors and hands back both the group and the target lane;
    // without a group nothing further is touched.
    DetectorGroup *group = replaceGroupDetectors(m_network, m_move, &target);
    if (!group)
        return;
    // The edge lists as they were, for undo.
    m_oldCompositeEdges.clear();
    for (CompositeDetector *composite : group->compositeDetectors()) {
        // The subscript makes an entry even for a composite detector without edges, so undo can
        // give it back an empty list. This must come before the rerouting, which overwrites the
        // lists.
        QList<int> &ids = m_oldCompositeEdges[composite->id()];
        for (Edge *edge : composite->edges())
            ids.append(idOf(edge));
    }
    // The group changes its parent before the rerouting, because that reads the start and end
    // edges from the parents of the groups.
    group->setParent(target->edge());
    rerouteCompositeDetectors(group);
    emit group->dirty();
}

void MoveDtGroupCommand::undo()
{
    DetectorGroup *group = restoreGroupDetectors(m_network, m_move);
    if (!group)
        return;
    // Each composite detector gets back the edge list it had; those of which
    // an edge has gone are routed again.
    for (CompositeDetector *composite : group->compositeDetectors()) {
        const auto it = m_oldCompositeEdges.constFind(composite->id());
        if (it == m_oldCompositeEdges.cend())
            continue;
        QList<Edge *> edges;
        for (int id : *it) {
            if (Edge *edge = findAs<Edge>(m_network, id))
                edges.append(edge);
        }
        // The list is set whole or not at all: with ids 4, 5 and 6 noted and edge 5 not found, two
        // edges stand against three ids and setEdges is skipped.
        if (edges.size() != it->size())
            continue;
        composite->setEdges(edges);
        emit composite->dirty();
    }
    emit group->dirty();
}

// Routes each composite detector from the edge of its start group to the edge of its end group.
// One that lacks an edge, a start detector, a lane or a route keeps the edge list it has.
void MoveDtGroupCommand::rerouteCompositeDetectors(DetectorGroup *group)
{
    for (CompositeDetector *composite : group->compositeDetectors()) {
        DetectorGroup *start = composite->start();
        DetectorGroup *end = composite->end();
        auto *startEdge = start ? qobject_cast<Edge *>(start->parent()) : nullptr;
        auto *endEdge = end ? qobject_cast<Edge *>(end->parent()) : nullptr;
        if (!startEdge || !endEdge || start->detectors().isEmpty())
            continue;
        // The lane of the start group's first detector gives the node from which the route is
        // searched.
        auto *lane = qobject_cast<Lane *>(start->detectors().first()->parent());
        if (!lane)
            continue;
        Route *route = m_network->findRoute(startEdge, lane->endNode(), endEdge);
        if (!route)
            continue;
        composite->clearEdges();
        // The first and last edges of the route are left out: a route of five edges gives those at
        // 1, 2 and 3, and a route of two gives an empty list.
        for (int i = 1; i < route->edgeCount() - 1; ++i)
            composite->insertEdge(route->edge(i), -1);
        emit composite->dirty();
        // The route belongs to this function once findRoute returns it, so an exit added after
        // that call has to delete it too.
        delete route;
    }
}

// --- ChangeConnectionCommand ------------------------------------------------

ChangeConnectionCommand::ChangeConnectionCommand(Kavrel *network, Connection *connection,
                                                 Lane *from, Lane *to, QUndoCommand *parent)
    : QUndoCommand(parent), m_network(network)
{
    setText(QObject::tr("Change connection %1")
                .arg(connection ? connection->printableName() : QString()));
    if (!network || !connection)
        return;
    m_connectionId = connection->id();
    // An end is noted only if a lane was given, it differs from the present one and it has the
    // line to attach to. Otherwise the id stays 0 and redo leaves that end alone.
    if (from && from != connection->startLane() && from->hasStopline())
        m_newFromId = idOf(from->stopline());
    if (to && to != connection->endLane() && to->hasStartline())
        m_newToId = idOf(to->startline());
}

ChangeConnectionCommand::~ChangeConnectionCommand() = default;

void ChangeConnectionCommand::redo()
{
    auto *connection = m_connectionId ? findAs<Connection>(m_network, m_connectionId) : nullptr;
    if (!connection)
        return;
    auto *from = findAs<Stopline>(m_network, m_newFromId);
    auto *to = findAs<Stopline>(m_network, m_newToId);
    if (from) {
        m_oldFromId = idOf(connection->from());
        connection->setFrom(from);
    }
    if (to) {
        m_oldToId = idOf(connection->to());
        connection->setTo(to);
    }
    // One update after both ends are set spares the network a pass with only one of them moved.
    if (from || to)
        updateNetwork(m_network);
}

void ChangeConnectionCommand::undo()
{
    auto *connection = findAs<Connection>(m_network, m_connectionId);
    if (!connection)
        return;
    auto *from = findAs<Stopline>(m_network, m_oldFromId);
    auto *to = findAs<Stopline>(m_network, m_oldToId);
    if (from)
        connection->setFrom(from);
    if (to)
        connection->setTo(to);
    if (from || to)
        updateNetwork(m_network);
}

// --- ChangeCrosswalkCommand -------------------------------------------------

ChangeCrosswalkCommand::ChangeCrosswalkCommand(Kavrel *network, CrossWalk *crosswalk, Lane *lane1,
                                               Lane *lane2, QUndoCommand *parent)
    : QUndoCommand(parent), m_network(network)
{
    setText(QObject::tr("Change crosswalk %1")
                .arg(crosswalk ? crosswalk->printableName() : QString()));
    if (!network || !crosswalk)
        return;
    m_crosswalkId = crosswalk->id();
    if (lane1 && lane1 != crosswalk->lane1())
        m_newLane1Id = lane1->id();
    if (lane2 && lane2 != crosswalk->lane2())
        m_newLane2Id = lane2->id();
}

ChangeCrosswalkCommand::~ChangeCrosswalkCommand() = default;

void ChangeCrosswalkCommand::redo()
{
    auto *crosswalk = m_crosswalkId ? findAs<CrossWalk>(m_network, m_crosswalkId) : nullptr;
    if (!crosswalk)
        return;
    auto *lane1 = findAs<Lane>(m_network, m_newLane1Id);
    auto *lane2 = findAs<Lane>(m_network, m_newLane2Id);
    // The item ends are gathered once, before the lanes change and fitItemEnds runs. The flag
    // keeps a later redo from appending the same items again.
    if ((lane1 || lane2) && !m_itemEndsKept) {
        m_itemEndsKept = true;
        const QList<WalkingArea *> areas = crosswalk->walkingAreas();
        for (WalkingArea *area : areas) {
            const QList<WalkingArea::Item *> items = area->items();
            for (const WalkingArea::Item *item : items) {
                if (item->crosswalk == crosswalk && item->lane)
                    m_itemEnds.append({area->id(), item->lane->id(), item->cwStart});
            }
        }
    }
    if (lane1) {
        m_oldLane1Id = idOf(crosswalk->lane1());
        crosswalk->setLane1(lane1);
    }
    if (lane2) {
        m_oldLane2Id = idOf(crosswalk->lane2());
        crosswalk->setLane2(lane2);
    }
    // With neither lane found nothing has changed, so the items and the geometry are left as they
    // are.
    if (!lane1 && !lane2)
        return;
    // The items take the ends that the next read of the document gives them.
    crosswalk->fitItemEnds();
    updateNetwork(m_network);
}

void ChangeCrosswalkCommand::undo()
{
    auto *crosswalk = findAs<CrossWalk>(m_network, m_crosswalkId);
    if (!crosswalk)
        return;
    auto *lane1 = findAs<Lane>(m_network, m_oldLane1Id);
    auto *lane2 = findAs<Lane>(m_network, m_oldLane2Id);
    if (lane1)
        crosswalk->setLane1(lane1);
    if (lane2)
        crosswalk->setLane2(lane2);
    // The noted values are written back directly, not worked out again by fitItemEnds. An item is
    // matched by area, crosswalk and lane, which is why the lane id is noted with it, and an area
    // is marked dirty only if one of its items really changes.
    for (const ItemEnd &end : qAsConst(m_itemEnds)) {
        auto *area = findAs<WalkingArea>(m_network, end.areaId);
        Lane *lane = findAs<Lane>(m_network, end.laneId);
        if (!area || !lane)
            continue;
        const QList<WalkingArea::Item *> items = area->items();
        for (WalkingArea::Item *item : items) {
            if (item->crosswalk == crosswalk && item->lane == lane && item->cwStart != end.cwStart) {
                item->cwStart = end.cwStart;
                area->setDirty();
            }
        }
    }
    if (lane1 || lane2)
        updateNetwork(m_network);
}
