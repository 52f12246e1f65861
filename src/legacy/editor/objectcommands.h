// Undo commands of the legacy editor on detector groups, connections and
// crosswalks. They name the objects by id and recompute the network's
// geometry themselves.
#pragma once

#include "kavrelg_export.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QUndoCommand>

class Connection;
class CrossWalk;
class DetectorGroup;
class Kavrel;
class Lane;

// Moves a detector group to the lanes of another edge: new detectors across
// the target lane's driving direction at the point nearest the target
// point. A drop on the group's own edge makes the command void.
class KAVRELG_EXPORT MoveDtGroupCommand : public QUndoCommand
{
public:
    MoveDtGroupCommand(Kavrel *network, DetectorGroup *group, Lane *target, const QPointF &point,
                       QUndoCommand *parent = nullptr);
    ~MoveDtGroupCommand() override;

    void undo() override;
    void redo() override;

    bool isVoid() const { return m_targetLaneId == 0; }
    const QList<int> &removedDetectorIds() const { return m_removedDetectorIds; }
    const QList<int> &createdDetectorIds() const { return m_createdDetectorIds; }

private:
    // Sets the edge lists of the group's composite detectors from routes
    // between their groups' edges.
    void rerouteCompositeDetectors(DetectorGroup *group);

    Kavrel *m_network;
    int m_groupId;
    int m_targetLaneId;
    QPointF m_targetPoint;
    QList<int> m_removedDetectorIds;
    int m_oldParentId = 0;
    // The group's place among its old parent's children.
    int m_oldChildIndex = -1;
    // The detectors made by the first redo; later redos make them again
    // under the same ids, so that later commands find them.
    QList<int> m_createdDetectorIds;
    // The edge ids of each composite detector before the first redo.
    QMap<int, QList<int>> m_oldCompositeEdges;
};

// Moves a connection's start to the stop line of another lane and/or its
// end to the start line of another lane.
class KAVRELG_EXPORT ChangeConnectionCommand : public QUndoCommand
{
public:
    ChangeConnectionCommand(Kavrel *network, Connection *connection, Lane *from, Lane *to,
                            QUndoCommand *parent = nullptr);
    ~ChangeConnectionCommand() override;

    void undo() override;
    void redo() override;

    int newFromId() const { return m_newFromId; }
    int newToId() const { return m_newToId; }

private:
    Kavrel *m_network;
    int m_connectionId = 0;
    int m_newFromId = 0;
    int m_newToId = 0;
    int m_oldFromId = 0;
    int m_oldToId = 0;
};

// Moves a crosswalk's ends to other lanes.
class KAVRELG_EXPORT ChangeCrosswalkCommand : public QUndoCommand
{
public:
    ChangeCrosswalkCommand(Kavrel *network, CrossWalk *crosswalk, Lane *lane1, Lane *lane2,
                           QUndoCommand *parent = nullptr);
    ~ChangeCrosswalkCommand() override;

    void undo() override;
    void redo() override;

    int newLane1Id() const { return m_newLane1Id; }
    int newLane2Id() const { return m_newLane2Id; }

private:
    Kavrel *m_network;
    int m_crosswalkId = 0;
    int m_newLane1Id = 0;
    int m_newLane2Id = 0;
    int m_oldLane1Id = 0;
    int m_oldLane2Id = 0;
};
