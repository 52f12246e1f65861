/*
 * Groups junctions with the edges that meet them and keeps both sides of each link in step: the
 * granule lists its nodes and edges, while nodes and edges are told of the granule. addNode brings
 * in a node's edges, removeNode takes them out again, and the destructor undoes every link through
 * the same methods.
 */
#include "granule.h"

#include "edge.h"
#include "node.h"

class GranulePrivate
{
public:
    bool stale = true;
    QList<Node *> nodes;
    QList<Edge *> edges;
};

Granule::Granule(QObject *parent) : NetObject(parent), d(new GranulePrivate) {}

Granule::~Granule()
{
    callBeforeDestroyed();
    // A copy, since removeEdge shrinks the member list during the loop; the nodes below are
    // handled alike.
    const QList<Edge *> edges = d->edges;
    for (Edge *edge : edges)
        removeEdge(edge);
    const QList<Node *> nodes = d->nodes;
    for (Node *node : nodes)
        removeNode(node);
    delete d;
}

QString Granule::tag()
{
    return QStringLiteral("Granule");
}

QList<Node *> Granule::nodes() const
{
    return d->nodes;
}

QList<Edge *> Granule::edges() const
{
    return d->edges;
}

void Granule::addNode(Node *node)
{
    if (node && node->type() != Node::DeadEnd && !d->nodes.contains(node)) {
        node->setGranule(this);
        d->nodes.append(node);
        const QList<Edge *> edges = node->edges();
        for (int i = edges.size() - 1; i >= 0; --i) {
            Edge *edge = edges.at(i);
            // An edge between two member junctions comes up once for each of them but is linked
            // once.
            if (d->edges.contains(edge))
                continue;
            edge->addGranule(this);
            d->edges.append(edge);
        }
    }
    d->stale = true;
}

void Granule::removeNode(Node *node)
{
    if (!node || !d->nodes.contains(node))
        return;
    d->nodes.removeAll(node);
    node->setGranule(nullptr);
    const QList<Edge *> edges = node->edges();
    for (Edge *edge : edges)
        removeEdge(edge);
    d->stale = true;
}

void Granule::removeEdge(Edge *edge)
{
    if (!edge || !d->edges.contains(edge))
        return;
    // Off the list first, so that a call coming back for the same edge ends at the check above.
    d->edges.removeAll(edge);
    edge->removeGranule(this);
}

bool Granule::isStale() const
{
    return d->stale;
}

bool Granule::updateGeometry()
{
    if (!d->stale)
        return false;
    d->stale = false;
    return true;
}
