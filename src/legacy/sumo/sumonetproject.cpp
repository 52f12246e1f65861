// The project of a legacy SUMO export: the network file written from the
// model, the additional files, the GUI view settings and the configuration.
#include "sumonet.h"
#include "sumonet_p.h"

#include "legacy/geometry/geofunctions.h"
#include "sumoitems.h"

#include "sumo/common/sumoproject_impl_p.h"

#include <QDir>

bool SUMONet::saveAsProject(const QString &directory)
{
    d->errorString.clear();
    const QDir dir(directory);
    const QString netPath = SUMONetPrivate::outputFilePath(dir, netFileName());
    using Writer = void (SUMONetPrivate::*)(const QString &);
    const struct
    {
        Writer write;
        QString path;
    } writers[] = {
        {&SUMONetPrivate::saveRoutes, SUMONetPrivate::outputFilePath(dir, routeFileName())},
        {&SUMONetPrivate::saveDetectors, SUMONetPrivate::outputFilePath(dir, detectorFileName())},
        {&SUMONetPrivate::saveTazs, SUMONetPrivate::outputFilePath(dir, tazFileName())},
        {&SUMONetPrivate::saveTlDefs, SUMONetPrivate::outputFilePath(dir, tlDefFileName())},
        {&SUMONetPrivate::saveBusStops, SUMONetPrivate::outputFilePath(dir, busStopsFileName())},
    };

    if (!writeNetworkFile(*d, netPath, d->laneConnections, d->bound))
        return false;
    // The route writer may lengthen the experiment to cover measured counts;
    // the configuration written afterwards covers them.
    for (const auto &writer : writers) {
        writeOutput(writer.path, d->errorString, [&] { (d->*writer.write)(writer.path); });
        if (!d->errorString.isEmpty())
            return false;
    }
    return saveProjectFile(directory);
}

bool SUMONet::saveProjectFile(const QString &directory)
{
    ProjectSettings settings;
    settings.guiScheme = QStringLiteral("real world");
    settings.bound = d->bound;
    // The viewport is kept in the network's degrees; the network file is in
    // local metres.
    if (d->viewport.isValid() && d->bound.isValid()) {
        settings.viewport = d->viewport;
        geoToXY(&settings.viewport);
    }
    settings.userRouteFiles = d->userRouteFiles;
    if (!d->userAdditionalFiles.isEmpty())
        settings.userAdditionalFiles << d->userAdditionalFiles;
    settings.end = d->experimentTime;
    settings.traciPort = d->traciPort;
    return writeProjectFiles(*this, directory, settings, d->errorString);
}
