// The route file of a legacy SUMO export.
#include "sumonet_p.h"

#include "legacy/model/customobject.h"
#include "legacy/road/edge.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/node.h"
#include "legacy/control/route.h"
#include "legacy/road/split.h"
#include "sumoitems.h"

#include "sumo/common/sumoroutes_impl_p.h"

// Copies the legacy model's vehicle types, routes and flows into a SUMORouteFile, whose write()
// then produces the file. The copy is filled first, since write() works from it along with the net
// and the edge map. Results come back through the arguments: the counts left out are copied into
// the model's own members afterwards.
QString SUMONetPrivate::vClassName(int flag)
{
    return sumoGuiShape<Split>(flag);
}

void SUMONetPrivate::saveRoutes(const QString &path)
{
    SUMORouteFile file;
    file.modelHasRoutes = !routeEdges.isEmpty();
    for (auto it = vehicleTypes.cbegin(); it != vehicleTypes.cend(); ++it)
        file.vehicleTypes.append({it.value()->id, it.value()->vClass, vClassName(it.key())});
    // A route with a null edge list is kept, as an entry with its name and no edges.
    for (auto it = routeEdges.cbegin(); it != routeEdges.cend(); ++it)
        file.routes.append({it.key(), it.value() ? *it.value() : QList<SUMOEdge *>()});
    // One key for each begin, since values(begin) already returns all its flows: with keys(),
    // three flows at 0 would be appended three times over, as nine entries.
    const QList<int> begins = flows.uniqueKeys();
    for (int begin : begins) {
        // Of one begin, the flow added last comes first.
        const QList<Flow *> records = flows.values(begin);
        QList<SUMORouteFile::Flow> &span = file.flows[begin];
        for (const Flow *flow : records) {
            // A class without a vehicle type gives null here; the flow is still written, with an
            // empty type id.
            const VehicleType *type = vehicleTypes.value(flow->vehicleClass);
            SUMORouteFile::Flow entry{flow->vehsPerHour, type ? type->id : QString(), {}};
            if (flow->route) {
                // The first key, in key order, that holds the flow's list.
                entry.place.append({QStringLiteral("route"), routeEdges.key(flow->route)});
            } else {
                entry.place.append({QStringLiteral("fromTaz"), flow->fromTaz});
                entry.place.append({QStringLiteral("toTaz"), flow->toTaz});
            }
            span.append(entry);
        }
    }
    file.joins = [this](SUMOEdge *from, SUMOEdge *to) {
        return joins(from, to, Split::vcPrivate);
    };
    SUMORouteFile::CountsLeftOut leftOut;
    file.write(path, net, edgeMap, saveMesDataToRoute, experimentTime, errorString, leftOut);
    countsHeldBack = leftOut.forRoutes;
    unroutedCounts = leftOut.unrouted;
    offBorderCounts = leftOut.offBorder;
}
