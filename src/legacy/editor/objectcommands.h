// Undo commands of the legacy editor on detector groups, connections and
// crosswalks. They name the objects by id and recompute the network's
// geometry themselves.
#pragma once

#include "kavrelg_export.h"

#include "legacy/scene/editorgeneration.h"

#include "editor/common/detectorgroupmove.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QUndoCommand>
#include <QVector>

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

    bool isVoid() const { return m_move.targetLaneId == 0; }
    const QList<int> &removedDetectorIds() const { return m_move.oldDetectorIds; }
    const QList<int> &createdDetectorIds() const { return m_move.newDetectorIds; }

private:
    // Sets the edge lists of the group's composite detectors from routes
    // between their groups' edges.
    void rerouteCompositeDetectors(DetectorGroup *group);

    Kavrel *m_network;
    DetectorGroupMove m_move;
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
    // The ends that the walking-area items on the crosswalk held before the
    // first redo, which undo gives back.
    struct ItemEnd
    {
        int areaId;
        int laneId;
        bool cwStart;
    };
    QVector<ItemEnd> m_itemEnds;
    bool m_itemEndsKept = false;
};
