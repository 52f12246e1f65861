// The node-edge graph of a legacy network in the DOT language, written by the
// same code as the current network's graph.
#include "kavrel.h"
#include "kavrel_p.h"

#include "legacy/road/edge.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/road/node.h"

#include "geometry/kernel/dotgraph.h"

bool Kavrel::exportToDOT(const QString &fileName)
{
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
        if (origin == QPointF(0, 0))
            origin = node->pos();
        const QPointF p = geoToXY(node->pos());
        const QPointF o = geoToXY(origin);
        out.vertex(node->id(), node->printableName(), p.x() - o.x(), -(p.y() - o.y()));
    }
    const QList<Edge *> edges = findChildren<Edge *>();
    for (Edge *edge : edges) {
        // An edge that lost one of its nodes has no arc to draw.
        if (!edge->start() || !edge->end())
            continue;
        if (edge->forwardLanes() > 0)
            out.arc(edge->start()->id(), edge->end()->id());
        if (edge->backwardLanes() > 0)
            out.arc(edge->end()->id(), edge->start()->id());
    }
    if (!out.end()) {
        d->errorString = tr("Error saving file %1: %2").arg(fileName, out.fileError());
        return false;
    }
    return true;
}
