// Undo commands that change the road graph: joining two nodes by an edge,
// building junction connections, inserting a junction, uniting nodes and
// removing junctions by joining their roads.
#pragma once

#include "kavrelga_export.h"
#include "nodecommands.h"

#include "geometry/geopolyline.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QUndoCommand>

namespace Kavrela {
class Edge;
class EdgeGroup;
class Network;
class Node;
} // namespace Kavrela

namespace Kavrelga {

class RemoveCommand;
class Snapshot;

// Inserts a junction into an edge or an edge group at a distance along it.
class KAVRELGA_EXPORT InsertJunctionCommand : public QUndoCommand
{
public:
    InsertJunctionCommand(Kavrela::Network *network, Kavrela::Edge *edge, double distance,
                          QUndoCommand *parent = nullptr);
    InsertJunctionCommand(Kavrela::Network *network, Kavrela::EdgeGroup *group,
                          double distance, QUndoCommand *parent = nullptr);
    ~InsertJunctionCommand() override;

    void undo() override;
    void redo() override;
    int id() const override { return 17; }

    int nodeId() const { return m_nodeId; }

private:
    Kavrela::Network *m_network;
    int m_edgeGroupId = 0;
    int m_edgeId = 0;
    int m_nodeId = 0;
    double m_distance;
    Snapshot *m_snapshot;
    // Ids of the objects made by the first insertion, in the order it made
    // them; later insertions give their objects these ids again.
    QList<int> m_createdIds;
};

// Unites nodes into the first one: the others' edge ends move to it and
// they are removed.
class KAVRELGA_EXPORT UniteNodesCommand : public QUndoCommand
{
public:
    UniteNodesCommand(Kavrela::Network *network, QList<Kavrela::Node *> nodes);
    ~UniteNodesCommand() override;

    void undo() override;
    void redo() override;
    int id() const override { return 9; }

    // Where the ends of an edge or a group were before they moved: the node
    // of each end that moved (0 for an end that stayed) and the skeleton.
    struct EndRecord
    {
        int startNodeId = 0;
        int endNodeId = 0;
        bool autoSkeleton = true;
        Kavrela::GeoPolyline skeleton;
    };

private:
    Kavrela::Network *m_network;
    QList<int> m_nodeIds;
    QMap<int, EndRecord> m_edgeRecords;
    QMap<int, EndRecord> m_groupRecords;
    RemoveCommand *m_removal = nullptr;
    // The zones linked to the edges that move, as they were before: their
    // link distances follow the edges' new lengths.
    Snapshot *m_zones;
};

// Removes junctions that join two roads, joining the roads through them.
class KAVRELGA_EXPORT RemoveJuncWithJoinCommand : public QUndoCommand
{
public:
    RemoveJuncWithJoinCommand(Kavrela::Network *network, QList<Kavrela::Node *> nodes,
                              QUndoCommand *parent = nullptr);
    ~RemoveJuncWithJoinCommand() override;

    void undo() override;
    void redo() override;
    int id() const override { return 12; }

private:
    Kavrela::Network *m_network;
    QList<int> m_nodeIds;
    QList<QPointF> m_positions;
    Snapshot *m_snapshot;
};

} // namespace Kavrelga
