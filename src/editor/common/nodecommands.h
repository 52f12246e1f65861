// Undo commands on nodes that both editor generations have: joining two
// nodes by an edge and building the connections of junctions. Each keeps the
// state before and after its step as snapshots.
#pragma once

#include "kavrelga_export.h"

#include <QList>
#include <QUndoCommand>

namespace Kavrela {
class Edge;
class Network;
class Node;
} // namespace Kavrela

namespace Kavrelga {

class Snapshot;

// Built before the join; the editor hands it the joined edge after the push.
class KAVRELGA_EXPORT JoinNodesCommand : public QUndoCommand
{
public:
    JoinNodesCommand(Kavrela::Network *network, Kavrela::Node *a, Kavrela::Node *b,
                     QUndoCommand *parent = nullptr);
    ~JoinNodesCommand() override;

    void setJoinedEdge(Kavrela::Edge *edge);

    void undo() override;
    void redo() override;
    int id() const override { return 5; }

private:
    Kavrela::Network *m_network;
    Snapshot *m_before;
    QList<int> m_createdIds;
    Snapshot *m_after;
    QList<int> m_replacedIds;
    bool m_undone = false;
};

// Built before the connections of the nodes are made; saveState with the
// same nodes and false after that.
class KAVRELGA_EXPORT MakeConnectionsCommand : public QUndoCommand
{
public:
    MakeConnectionsCommand(Kavrela::Network *network, QList<Kavrela::Node *> nodes,
                           QUndoCommand *parent = nullptr);
    ~MakeConnectionsCommand() override;

    void saveState(const QList<Kavrela::Node *> &nodes, bool before);

    void undo() override;
    void redo() override;
    int id() const override { return 4; }

private:
    Kavrela::Network *m_network;
    Snapshot *m_before;
    QList<int> m_createdIds;
    Snapshot *m_after;
    QList<int> m_replacedIds;
    bool m_undone = false;
};

} // namespace Kavrelga
