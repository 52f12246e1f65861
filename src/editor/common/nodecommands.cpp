/*
 * Undoes and redoes node changes by swapping stored states: the objects of one side are deleted by
 * id, then the snapshot of the other side is read back. The editor makes the change itself, so the
 * constructor must run before it and setJoinedEdge or saveState(false) after it. Ids are kept
 * instead of pointers because a restore makes deleted objects anew. The m_undone flag lets the
 * redo that QUndoStack::push calls pass without effect.
 */
#include KAV_EDITOR_GENERATION_HEADER
#include "nodecommands.h"
#include "undocommands.h"
#include "undosnapshot_p.h"

KAV_EDITOR_BEGIN

namespace {

void deleteObjects(ModelNetwork *network, const QList<int> &ids)
{
    for (int id : ids) {
        // Looked up by id at its turn, since an earlier deletion may have taken this object along;
        // an id that finds nothing is passed over.
        if (NetObject *obj = findAs<NetObject>(network, id))
            delete obj;
    }
}

} // namespace

// --- JoinNodesCommand -------------------------------------------------------

JoinNodesCommand::JoinNodesCommand(ModelNetwork *network, Node *a, Node *b, QUndoCommand *parent)
    : QUndoCommand(parent), m_network(network), m_before(new Snapshot), m_after(new Snapshot)
{
    LinkedObjects closure;
    closure.add(a);
    closure.add(b);
    if (!m_before->write(network, closure.list()))
        setObsolete(true);
    // Redo takes them away in the order the join does, the edges before
    // their dead ends, so that the network's list of removed objects comes
    // out as after the join.
    for (Node *node : {a, b}) {
        // A node with exactly one edge is a dead end. With only edge 7 on node 3 as a and three
        // edges on node 4 as b, the list becomes 7, 3, 4.
        if (node && node->edgesCount() == 1)
            m_replacedIds.append(node->edge(0)->id());
    }
    for (Node *node : {a, b}) {
        if (node)
            m_replacedIds.append(node->id());
    }
    setText(QStringLiteral("Join nodes"));
}

JoinNodesCommand::~JoinNodesCommand()
{
    delete m_before;
    delete m_after;
}

void JoinNodesCommand::setJoinedEdge(Edge *edge)
{
    if (!edge)
        return;
    m_createdIds.append(edge->id());
    LinkedObjects closure;
    closure.add(edge->start());
    closure.add(edge->end());
    if (!m_after->write(m_network, closure.list()))
        setObsolete(true);
}

void JoinNodesCommand::undo()
{
    // An empty snapshot would put nothing back, so the joined edge is then left in place rather
    // than deleted without a replacement.
    if (!m_before->isEmpty()) {
        deleteObjects(m_network, m_createdIds);
        if (!m_before->restore(m_network))
            failStep(m_network, this, StepAction::Undo);
    }
    m_undone = true;
}

void JoinNodesCommand::redo()
{
    if (!m_undone)
        return;
    if (!m_after->isEmpty()) {
        deleteObjects(m_network, m_replacedIds);
        if (!m_after->restore(m_network))
            failStep(m_network, this, StepAction::Redo);
    }
    m_undone = false;
}

// --- MakeConnectionsCommand -------------------------------------------------

MakeConnectionsCommand::MakeConnectionsCommand(ModelNetwork *network, QList<Node *> nodes,
                                               QUndoCommand *parent)
    : QUndoCommand(parent), m_network(network), m_before(new Snapshot), m_after(new Snapshot)
{
    saveState(nodes, true);
    setText(QStringLiteral("Make connections"));
}

MakeConnectionsCommand::~MakeConnectionsCommand()
{
    delete m_before;
    delete m_after;
}

void MakeConnectionsCommand::saveState(const QList<Node *> &nodes, bool before)
{
    LinkedObjects list;
    QList<int> &ids = before ? m_replacedIds : m_createdIds;
    for (Node *node : nodes) {
        if (!node)
            continue;
        // The node goes in without the closure that add would gather, which keeps the snapshot
        // small.
        list.append(node);
        for (int i = node->edgesCount() - 1; i >= 0; --i) {
            Edge *edge = node->edge(i);
            for (int j = edge->lanesCount() - 1; j >= 0; --j) {
                Lane *lane = edge->lane(j);
                if (!lane->hasStopline(nullptr))
                    continue;
                Stopline *line = lane->stopline();
                for (int k = line->connectionCount() - 1; k >= 0; --k) {
                    Connection *connection = line->connection(k);
                    // An edge between two listed nodes is visited from both ends; this test leaves
                    // a connection to the visit of its own junction, so its id is not listed for
                    // the other.
                    if (connection->junction() != node)
                        continue;
                    // With what refers to it (signal groups), so that a
                    // connection that goes comes back with its memberships.
                    list.add(connection);
                    ids.append(connection->id());
                }
            }
        }
    }
    if (!(before ? m_before : m_after)->write(m_network, list.list()))
        setObsolete(true);
}

void MakeConnectionsCommand::undo()
{
    if (!m_before->isEmpty()) {
        deleteObjects(m_network, m_createdIds);
        if (!m_before->restore(m_network))
            failStep(m_network, this, StepAction::Undo);
    }
    m_undone = true;
}

void MakeConnectionsCommand::redo()
{
    if (!m_undone)
        return;
    // The after state stays empty until saveState has run with false; deleting the old connections
    // before that would leave nothing to replace them.
    if (!m_after->isEmpty()) {
        deleteObjects(m_network, m_replacedIds);
        if (!m_after->restore(m_network))
            failStep(m_network, this, StepAction::Redo);
    }
    m_undone = false;
}

KAV_EDITOR_END
