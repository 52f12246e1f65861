// The route file of an export: vehicle types, routes with the bus stops they
// serve, the flows the export added between zones and the flows of measured
// traffic counts.
#include "sumonet_p.h"

#include "control/route.h"
#include "model/customobject.h"
#include "model/network.h"
#include "road/edge.h"
#include "road/lane.h"
#include "road/node.h"
#include "sumobusstop.h"
#include "sumoconnection.h"
#include "sumoedge.h"
#include "sumolane.h"

#include "sumo/common/sumoroutes_impl_p.h"

#include <QSet>

namespace Kavrela {

QHash<SUMOEdge *, QList<SUMOEdge *>> SUMONetPrivate::successors(
    const QList<SUMOConnection *> &links, int vehicleClass)
{
    const auto admits = [vehicleClass](const QSharedPointer<SUMOLane> &lane) {
        return lane && (lane->allowed() & vehicleClass) != 0;
    };
    const auto normal = [](const SUMOEdge *edge) { return edge && edge->function().isEmpty(); };
    QHash<SUMOEdge *, QList<SUMOEdge *>> next;
    for (const SUMOConnection *link : links) {
        if (!link)
            continue;
        const QSharedPointer<SUMOLane> fromLane = link->from();
        const QSharedPointer<SUMOLane> toLane = link->to();
        if (!admits(fromLane) || !admits(toLane))
            continue;
        const QSharedPointer<SUMOLane> via = link->via();
        if (via && !admits(via))
            continue;
        SUMOEdge *from = fromLane->edge();
        SUMOEdge *to = toLane->edge();
        if (!normal(from) || !normal(to))
            continue;
        QList<SUMOEdge *> &onward = next[from];
        if (!onward.contains(to))
            onward.append(to);
    }
    return next;
}

QString SUMONetPrivate::vClassName(int flag)
{
    return sumoGuiShape<Lane>(flag);
}

void SUMONetPrivate::saveRoutes(const QString &path)
{
    SUMORouteFile file;
    file.modelHasRoutes = !routeEdges.isEmpty();
    for (auto it = vehicleTypes.cbegin(); it != vehicleTypes.cend(); ++it) {
        // SUMO knows no shape called "unknown": such a type keeps SUMO's own.
        const QString shape = vClassName(it.key());
        file.vehicleTypes.append({it.value().id, it.value().className,
                                  shape == QLatin1String("unknown") ? QString() : shape});
    }
    for (auto it = routeEdges.cbegin(); it != routeEdges.cend(); ++it) {
        const QList<SUMOEdge *> &list = it.value();
        // SUMO refuses a route without edges or with a gap, and with it the
        // whole simulation: such a route is left out.
        if (list.isEmpty() || list.contains(nullptr)) {
            qWarning("SUMONetPrivate::saveRoutes: route %s has %s and is not written",
                     qPrintable(it.key()),
                     list.isEmpty() ? "no edges" : "edges without SUMO edge");
            continue;
        }
        file.routes.append({it.key(), list});
    }
    const QList<int> begins = flows.uniqueKeys();
    for (int begin : begins) {
        const QList<FlowRecord> records = flows.values(begin);
        QList<SUMORouteFile::Flow> &span = file.flows[begin];
        for (const FlowRecord &flow : records) {
            QList<QPair<QString, QString>> zones = {{QStringLiteral("fromTaz"), flow.fromTaz}};
            if (!flow.toTaz.isEmpty())
                zones.append({QStringLiteral("toTaz"), flow.toTaz});
            span.append({flow.vehiclesPerHour, vehicleTypes.value(flow.vehicleClass).id, zones});
        }
    }
    // Counted vehicles are private cars: a count is written only where links
    // that admit them lead from its from-edge to its to-edge. The links are
    // gone through at the first count asked about, not for a network
    // without counts.
    QHash<SUMOEdge *, QList<SUMOEdge *>> next;
    bool nextMade = false;
    QHash<SUMOEdge *, QSet<SUMOEdge *>> reached;
    file.joins = [this, &next, &nextMade, &reached](SUMOEdge *from, SUMOEdge *to) {
        if (!nextMade) {
            next = successors(connections + internalConnections, Lane::vcPrivate);
            nextMade = true;
        }
        auto found = reached.find(from);
        if (found == reached.end()) {
            QSet<SUMOEdge *> seen{from};
            QList<SUMOEdge *> queue{from};
            while (!queue.isEmpty()) {
                const QList<SUMOEdge *> onward = next.value(queue.takeFirst());
                for (SUMOEdge *edge : onward) {
                    if (!seen.contains(edge)) {
                        seen.insert(edge);
                        queue.append(edge);
                    }
                }
            }
            found = reached.insert(from, seen);
        }
        return found->contains(to);
    };
    SUMORouteFile::CountsLeftOut leftOut;
    file.write(path, network, edgeMap, saveMesDataToRoute, experimentTime, errorString, leftOut);
    countsHeldBack = leftOut.forRoutes;
    unroutedCounts = leftOut.unrouted;
    offBorderCounts = leftOut.offBorder;
}

} // namespace Kavrela
