// Undo commands of the legacy editor that change the road graph and behave
// otherwise than the current editor's: a node inserted into an edge and
// nodes united into one.
#pragma once

#include "kavrelg_export.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QUndoCommand>

class Edge;
class Kavrel;
class Node;
class Snapshot;

// Built before the node is inserted, so that it records the edge as it was;
// the editor hands it the inserted node and pushes it. The first redo
// changes nothing: the insertion is already done.
class KAVRELG_EXPORT InsertNondeCommand : public QUndoCommand
{
public:
    InsertNondeCommand(Kavrel *network, Edge *edge, QUndoCommand *parent = nullptr);
    ~InsertNondeCommand() override;

    void setInsertedNode(Node *node);

    void undo() override;
    void redo() override;
    int id() const override { return 6; }

    const QList<int> &idsBefore() const { return m_idsBefore; }
    const QList<int> &idsAfter() const { return m_idsAfter; }
    // The snapshots; an empty one failed to write and is never read back.
    QByteArray xmlBefore() const;
    QByteArray xmlAfter() const;

private:
    Kavrel *m_network;
    Snapshot *m_before;
    QList<int> m_idsAfter;
    Snapshot *m_after;
    QList<int> m_idsBefore;
    bool m_undone = false;
};

// Unites nodes into the first one: the others' edge ends move to it; the
// emptied nodes stay in the network.
class KAVRELG_EXPORT UniteNodesCommand : public QUndoCommand
{
public:
    UniteNodesCommand(Kavrel *network, QList<Node *> nodes);
    ~UniteNodesCommand() override;

    void undo() override;
    void redo() override;
    int id() const override { return 9; }

    // The nodes that an edge's ends left (0 for an end that stayed).
    struct MovedEnds
    {
        int startNodeId = 0;
        int endNodeId = 0;
    };
    const QMap<int, MovedEnds> &movedEdgeEnds() const { return m_movedEdgeEnds; }

private:
    Kavrel *m_network;
    QList<int> m_nodeIds;
    // By edge id, in ascending order.
    QMap<int, MovedEnds> m_movedEdgeEnds;
    // The edges that moved, with what they hold, as they were before.
    Snapshot *m_edges;
};
