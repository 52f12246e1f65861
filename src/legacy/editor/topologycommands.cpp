// Undo commands of the legacy editor that change the road graph. The uniting
// of nodes is not built yet: the command changes nothing and, being obsolete,
// never stays on an undo stack.
#include "legacy/editor/topologycommands.h"

#include "legacy/model/kavrel.h"
#include "legacy/road/node.h"

UniteNodesCommand::UniteNodesCommand(Kavrel *network, QList<Node *> nodes)
    : m_network(network)
{
    for (Node *node : qAsConst(nodes)) {
        if (node)
            m_nodeIds << node->id();
    }
    setObsolete(true);
}

UniteNodesCommand::~UniteNodesCommand() = default;

void UniteNodesCommand::undo() {}

void UniteNodesCommand::redo() {}
