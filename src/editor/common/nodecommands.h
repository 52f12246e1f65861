// Undo commands on nodes that both editor generations have: joining two
// nodes by an edge and building the connections of junctions. Each keeps the
// state before and after its step as snapshots.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QList>
#include <QUndoCommand>

KAV_EDITOR_BEGIN

class Snapshot;

// Built before the join; the editor hands it the joined edge after the push.
class KAV_EDITOR_EXPORT JoinNodesCommand : public QUndoCommand
{
public:
    JoinNodesCommand(ModelNetwork *network, Node *a, Node *b,
                     QUndoCommand *parent = nullptr);
    ~JoinNodesCommand() override;

    void setJoinedEdge(Edge *edge);

    void undo() override;
    void redo() override;
    int id() const override { return 5; }

private:
    ModelNetwork *m_network;
    Snapshot *m_before;
    QList<int> m_createdIds;
    Snapshot *m_after;
    QList<int> m_replacedIds;
    bool m_undone = false;
};

// Built before the connections of the nodes are made; saveState with the
// same nodes and false after that.
class KAV_EDITOR_EXPORT MakeConnectionsCommand : public QUndoCommand
{
public:
    MakeConnectionsCommand(ModelNetwork *network, QList<Node *> nodes,
                           QUndoCommand *parent = nullptr);
    ~MakeConnectionsCommand() override;

    void saveState(const QList<Node *> &nodes, bool before);

    void undo() override;
    void redo() override;
    int id() const override { return 4; }

private:
    ModelNetwork *m_network;
    Snapshot *m_before;
    QList<int> m_createdIds;
    Snapshot *m_after;
    QList<int> m_replacedIds;
    bool m_undone = false;
};

KAV_EDITOR_END
