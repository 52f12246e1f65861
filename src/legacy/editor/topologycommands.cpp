#include "legacy/editor/topologycommands.h"

#include "legacy/editor/undocommands.h"
#include "editor/common/undosnapshot_p.h"

#include "legacy/model/kavrel.h"
#include "legacy/road/edge.h"
#include "legacy/road/node.h"

#include <QMetaObject>

namespace {

// The network's whole recomputation, as its own objects' dirty() ask for.
void updateNetwork(Kavrel *network)
{
    if (network)
        QMetaObject::invokeMethod(network, "updateGeometry", Qt::DirectConnection);
}

void deleteByIds(Kavrel *network, const QList<int> &ids)
{
    for (int id : ids)
        delete findAs<NetObject>(network, id);
}

} // namespace

// --- InsertNondeCommand -----------------------------------------------------

InsertNondeCommand::InsertNondeCommand(Kavrel *network, Edge *edge, QUndoCommand *parent)
    : QUndoCommand(QObject::tr("Insert node"), parent),
      m_network(network),
      m_before(new Snapshot),
      m_after(new Snapshot)
{
    if (!edge)
        return;
    QList<NetObject *> objects;
    collectLinkedObjects(objects, edge);
    // A snapshot that did not write stays empty and is never read back.
    m_before->write(network, objects);
    m_idsBefore.append(edge->id());
}

InsertNondeCommand::~InsertNondeCommand()
{
    delete m_before;
    delete m_after;
}

QByteArray InsertNondeCommand::xmlBefore() const
{
    return m_before->data();
}

QByteArray InsertNondeCommand::xmlAfter() const
{
    return m_after->data();
}

void InsertNondeCommand::setInsertedNode(Node *node)
{
    if (!node)
        return;
    m_idsAfter.append(node->id());
    QList<NetObject *> objects;
    collectLinkedObjects(objects, node);
    m_after->write(m_network, objects);
}

void InsertNondeCommand::undo()
{
    if (!m_before->isEmpty()) {
        deleteByIds(m_network, m_idsAfter);
        if (m_before->restore(m_network))
            m_before->placeAll(m_network);
        else
            failStep(m_network, this, StepAction::Undo);
    }
    m_undone = true;
}

void InsertNondeCommand::redo()
{
    if (!m_undone)
        return;
    if (!m_after->isEmpty()) {
        deleteByIds(m_network, m_idsBefore);
        if (m_after->restore(m_network))
            m_after->placeAll(m_network);
        else
            failStep(m_network, this, StepAction::Redo);
    }
    m_undone = false;
}

// --- UniteNodesCommand ------------------------------------------------------

UniteNodesCommand::UniteNodesCommand(Kavrel *network, QList<Node *> nodes)
    : m_network(network), m_edges(new Snapshot)
{
    for (Node *node : qAsConst(nodes))
        m_nodeIds.append(node ? node->id() : 0);
    setText(QObject::tr("Unite %1 nodes").arg(nodes.size()));
}

UniteNodesCommand::~UniteNodesCommand()
{
    delete m_edges;
}

void UniteNodesCommand::redo()
{
    m_movedEdgeEnds.clear();
    Node *kept = m_nodeIds.size() < 2 ? nullptr : findAs<Node>(m_network, m_nodeIds.first());
    if (!kept)
        return;
    // The edges that move as they are: an edge that shrinks to nothing
    // between united nodes clamps what lies on it.
    LinkedObjects moving;
    for (int id : qAsConst(m_nodeIds)) {
        Node *node = findAs<Node>(m_network, id);
        if (node && node != kept) {
            for (Edge *edge : node->edges())
                moving.add(edge);
        }
    }
    m_edges->write(m_network, moving.list());
    for (int id : qAsConst(m_nodeIds)) {
        Node *node = findAs<Node>(m_network, id);
        if (!node || node == kept)
            continue;
        const QList<Edge *> edges = node->edges();
        for (Edge *edge : edges) {
            // Both ends of an edge between two united nodes move, each
            // recorded with the node it left.
            MovedEnds &ends = m_movedEdgeEnds[edge->id()];
            if (edge->start() == node) {
                edge->setStart(kept);
                ends.startNodeId = id;
            } else if (edge->end() == node) {
                edge->setEnd(kept);
                ends.endNodeId = id;
            }
        }
    }
    updateNetwork(m_network);
}

void UniteNodesCommand::undo()
{
    Node *kept = m_nodeIds.size() < 2 ? nullptr : findAs<Node>(m_network, m_nodeIds.first());
    if (!kept)
        return;
    for (auto it = m_movedEdgeEnds.cbegin(); it != m_movedEdgeEnds.cend(); ++it) {
        Edge *edge = findAs<Edge>(m_network, it.key());
        if (!edge)
            continue;
        if (Node *node = findAs<Node>(m_network, it->startNodeId))
            edge->setStart(node);
        if (Node *node = findAs<Node>(m_network, it->endNodeId))
            edge->setEnd(node);
    }
    updateNetwork(m_network);
    // What lies on the edges comes back as it was.
    if (!m_edges->restore(m_network))
        failStep(m_network, this, StepAction::Undo);
}
