// The node-edge graph of a network in the DOT language.
#include "network.h"
#include "network_p.h"

#include "road/edge.h"
#include "road/node.h"

#include "geometry/kernel/dotgraph.h"

#include <QFile>

namespace Kavrela {

bool Network::exportToDOT(const QString &fileName)
{
    Q_D(Network);
    d->errorString.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        d->errorString = tr("Error saving file %1: %2").arg(fileName, file.errorString());
        return false;
    }
    KavKernel::DotGraphWriter out(&file);
    out.begin(objectName().isEmpty() ? QStringLiteral("kavrel") : objectName());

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
    if (!out.end() || file.error() != QFile::NoError) {
        d->errorString = tr("Error saving file %1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

} // namespace Kavrela
