// The node-edge graph of a network in the DOT language.
#include "network.h"
#include "network_p.h"

#include "road/edge.h"
#include "road/node.h"

#include "geometry/kernel/dotgraph.h"

namespace Kavrela {

bool Network::exportToDOT(const QString &fileName)
{
    Q_D(Network);
    d->errorString.clear();
    KavKernel::DotGraphWriter out(fileName);
    if (!out.isOpen()) {
        d->errorString = tr("Error saving file %1: %2").arg(fileName, out.fileError());
        return false;
    }
    out.begin(objectName());

    QPointF origin(0, 0);
    const QList<Node *> nodes = findChildren<Node *>();
    for (Node *node : nodes) {
        const QPointF p = node->pos();
        if (origin == QPointF(0, 0))
            origin = p;
        out.vertex(node->id(), node->printableName(), p.x() - origin.x(), -(p.y() - origin.y()));
    }
    const QList<Edge *> edges = findChildren<Edge *>();
    for (Edge *edge : edges) {
        // An edge that lost one of its nodes has no arc to draw.
        if (!edge->start() || !edge->end())
            continue;
        out.arc(edge->start()->id(), edge->end()->id());
    }
    if (!out.end()) {
        d->errorString = tr("Error saving file %1: %2").arg(fileName, out.fileError());
        return false;
    }
    return true;
}

} // namespace Kavrela
