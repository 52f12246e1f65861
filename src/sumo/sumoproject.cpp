// The SUMO project: the network file written from the model, the GUI
// settings and the configuration, and the demand that the export adds
// before the route file is written.
#include "sumonet.h"
#include "sumonet_p.h"
#include "sumodocument_p.h"

#include "control/route.h"
#include "control/taz.h"
#include "model/network.h"
#include "road/lane.h"
#include "sumoconnection.h"
#include "sumoedge.h"
#include "sumoitems_p.h"
#include "sumojunction.h"
#include "sumo/common/sumoproject_impl_p.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamWriter>

namespace Kavrela {

// Exports a SUMO project into a directory and collects the demand for its route file. The network
// file goes first, then the other outputs one by one, and the project file last, with the first
// failure ending the export. Success is judged by the shared errorString, which the export methods
// clear before they write. addFlow() and addRoutes() write nothing themselves: they fill
// vehicleTypes, flows and routeEdges, which saveRoutes() reads, so they have to run before the
// route file is saved.
bool SUMONet::saveAsProject(const QString &directory, const char *projection)
{
    d->errorString.clear();
    const QDir dir(directory);
    const QString netPath = SUMONetPrivate::outputFilePath(dir, netFileName());
    const QString routePath = SUMONetPrivate::outputFilePath(dir, routeFileName());
    const QString detectorPath = SUMONetPrivate::outputFilePath(dir, detectorFileName());
    const QString tazPath = SUMONetPrivate::outputFilePath(dir, tazFileName());
    const QString tlDefPath = SUMONetPrivate::outputFilePath(dir, tlDefFileName());
    const QString busStopsPath = SUMONetPrivate::outputFilePath(dir, busStopsFileName());
    const QString turnsPath = SUMONetPrivate::outputFilePath(dir, turnsFileName());

    if (!writeNetworkFile(*d, netPath, d->connections, d->netBounds))
        return false;

    const bool written = d->writeInOrder({
        [&] { writeOutput(routePath, d->errorString, [&] { d->saveRoutes(routePath); }); },
        [&] { writeOutput(detectorPath, d->errorString, [&] { d->saveDetectors(detectorPath); }); },
        [&] { writeOutput(tazPath, d->errorString, [&] { d->saveTaz(tazPath); }); },
        [&] {
            writeOutput(tlDefPath, d->errorString, [&] { d->saveTlDef(tlDefPath, projection); });
        },
        [&] { writeOutput(busStopsPath, d->errorString, [&] { d->saveBusStops(busStopsPath); }); },
        [&] { writeOutput(turnsPath, d->errorString, [&] { d->saveTurns(turnsPath); }); },
    });
    // The short circuit leaves the message of a failed writer in place and makes no project file
    // for an incomplete set of outputs.
    return written && saveProjectFile(directory);
}

// The writers return nothing, so errorString is checked after each one. It must be empty on entry:
// an older message would stop the sequence after the first writer, even if that one succeeded.
bool SUMONetPrivate::writeInOrder(std::initializer_list<std::function<void()>> writers)
{
    for (const std::function<void()> &write : writers) {
        write();
        if (!errorString.isEmpty())
            return false;
    }
    return true;
}

// Does not clear errorString, unlike the other save methods; the result is that of
// writeProjectFiles().
bool SUMONet::saveProjectFile(const QString &directory)
{
    const QString scheme = d->guiScheme.isEmpty() ? QStringLiteral("real world") : d->guiScheme;
    const ProjectSettings settings{d->guiDelay,      scheme,
                                   d->viewport,      d->netBounds,
                                   d->userRouteFiles, d->userAdditionalFiles,
                                   d->experimentTime, d->traciPort};
    return writeProjectFiles(*this, directory, settings, d->errorString);
}

bool SUMONet::saveRouteFile(const QString &directory)
{
    d->errorString.clear();
    const QString path = SUMONetPrivate::outputFilePath(QDir(directory), routeFileName());
    // saveRoutes() has no return value, so a failure shows only as text in errorString; without
    // the clearing above, an earlier error would count as this one's.
    writeOutput(path, d->errorString, [&] { d->saveRoutes(path); });
    return d->errorString.isEmpty();
}

bool SUMONet::saveTazFile(const QString &directory)
{
    d->errorString.clear();
    const QString path = SUMONetPrivate::outputFilePath(QDir(directory), tazFileName());
    writeOutput(path, d->errorString, [&] { d->saveTaz(path); });
    return d->errorString.isEmpty();
}

bool SUMONet::saveTurnFile(const QString &directory)
{
    d->errorString.clear();
    const QString path = SUMONetPrivate::outputFilePath(QDir(directory), turnsFileName());
    writeOutput(path, d->errorString, [&] { d->saveTurns(path); });
    return d->errorString.isEmpty();
}

void SUMONet::addFlow(Taz *from, Taz *to, int begin, int vehiclesPerHour, int vehicleClass)
{
    if (!from)
        return;
    // One type is made per combination of classes, and later flows with the same value share it.
    if (!d->vehicleTypes.contains(vehicleClass)) {
        const QString name = Lane::VehicleClasses2String(Lane::VehicleClasses(vehicleClass))
                                 .remove(QStringLiteral("vc"))
                                 .toLower();
        // SUMO takes one class per vehicle type and no blanks in ids: the
        // type of several classes is of the first of them, as lanes name it.
        QString className = QStringLiteral("ignoring");
        // Tries the lowest bit first: for 12 (binary 1100) bit 2 asks for the name of 4, and 8 is
        // tried only if 4 has none. An unset bit asks for the name of 0, which has to be empty for
        // the search to go on.
        for (int bit = 0; bit < 31; ++bit) {
            const QString sumoName = sumoClassName(vehicleClass & (1 << bit));
            if (!sumoName.isEmpty()) {
                className = sumoName;
                break;
            }
        }
        d->vehicleTypes.insert(vehicleClass,
                               {QStringLiteral("t_") + name.split(QLatin1Char(' ')).join(QLatin1Char('_')),
                                className});
    }
    SUMONetPrivate::FlowRecord flow;
    flow.vehicleClass = vehicleClass;
    flow.vehiclesPerHour = vehiclesPerHour;
    flow.fromTaz = QString::number(from->id());
    // Without a destination toTaz stays empty, and saveRoutes() then passes on only the fromTaz
    // zone.
    if (to)
        flow.toTaz = QString::number(to->id());
    d->flows.insert(begin, flow);
}

// Names follow the position in the list, so skipped routes leave gaps: with an empty second route
// of three, r1 and r3 result. Each call starts again at r1.
void SUMONet::addRoutes(const QList<Route *> &routes)
{
    for (int i = 0; i < routes.size(); ++i) {
        Route *route = routes.at(i);
        if (!route || route->routeEdgeCount() == 0)
            continue;
        QList<SUMOEdge *> list;
        const int count = route->routeEdgeCount();
        // An edge missing from edgeMap is kept as a null entry, by which saveRoutes() recognises
        // the gap and leaves the route out.
        for (int j = 0; j < count; ++j)
            list.append(d->edgeMap.value(route->routeEdge(j)));
        const QString name = QStringLiteral("r%1").arg(i + 1);
        route->setObjectName(name);
        d->routeEdges.insert(name, list);
    }
}

} // namespace Kavrela
