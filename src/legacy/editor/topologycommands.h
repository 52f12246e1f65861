// Undo commands of the legacy editor that change the road graph and behave
// otherwise than the current editor's.
#pragma once

#include "kavrelg_export.h"

#include <QList>
#include <QMap>
#include <QUndoCommand>

class Kavrel;
class Node;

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

private:
    Kavrel *m_network;
    QList<int> m_nodeIds;
    // Edge id, node id whose end moved.
    QMap<int, int> m_movedEdgeEnds;
};
