// The input of SUMO's network converter (netconvert): nodes, edges and
// connections with crossings and custom shapes, and the rereading of the
// network the converter made from them.
#include "sumonet.h"
#include "sumonet_p.h"
#include "sumodocument_p.h"

#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "road/lane.h"
#include "sumoconnection.h"
#include "sumocustomshape.h"
#include "sumodetector.h"
#include "sumoedge.h"
#include "sumoitems_p.h"
#include "sumojunction.h"
#include "sumolane.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

#include "sumo/common/sumosource_impl_p.h"

namespace Kavrela {

using SUMOSource::LanePtr;

bool SUMONet::saveAsSource(const QString &directory, const char *projection)
{
    d->errorString.clear();
    const QDir dir(directory);
    const SUMOSource::Paths paths(*this, dir);
    const QString turnPath = SUMONetPrivate::outputFilePath(dir, turnsFileName());
    const QString tlDefPath = SUMONetPrivate::outputFilePath(dir, tlDefFileName());

    if (!SUMOSource::saveNodes(*d, paths.node))
        return false;
    // The converter takes the edge's speed for every lane; a lane of another
    // speed names its own. Speeds are kept in km/h.
    double speed = 0;
    const bool edgesSaved = SUMOSource::saveEdges(
        *d, paths.edge,
        [](int allowed) {
            return Lane::VehicleClasses2String(Lane::VehicleClasses(QFlag(allowed)));
        },
        [&speed](QXmlStreamWriter &writer, SUMOEdge *, const QList<LanePtr> &lanes) {
            speed = 0;
            for (const LanePtr &lane : lanes)
                speed = qMax(speed, lane->maxSpeed());
            if (speed > 0)
                writer.writeAttribute(QStringLiteral("speed"), sumoNumber(speed / 3.6));
        },
        [&speed](QXmlStreamWriter &writer, SUMOEdge *, const LanePtr &lane) {
            if (lane->maxSpeed() > 0 && lane->maxSpeed() != speed)
                writer.writeAttribute(QStringLiteral("speed"), sumoNumber(lane->maxSpeed() / 3.6));
            const GeoPolyline laneShape = lane->shape();
            if (!laneShape.isEmpty())
                SUMOSource::writeShape(writer, laneShape);
        });
    if (!edgesSaved
        || !SUMOSource::saveConnections(
            *d, paths.connection, QT_TRANSLATE_NOOP("SUMONet", "Error save connection file %1: %2"),
            d->connections))
        return false;

    return d->writeInOrder({
        [&] { writeOutput(paths.route, d->errorString, [&] { d->saveRoutes(paths.route); }); },
        [&] {
            writeOutput(paths.detector, d->errorString, [&] { d->saveDetectors(paths.detector); });
        },
        [&] {
            writeOutput(paths.busStop, d->errorString, [&] { d->saveBusStops(paths.busStop); });
        },
        [&] { writeOutput(turnPath, d->errorString, [&] { d->saveTurns(turnPath); }); },
        [&] {
            writeOutput(tlDefPath, d->errorString, [&] { d->saveTlDef(tlDefPath, projection); });
        },
    });
}

bool SUMONet::reprocessSource(const QString &directory, const char *projection)
{
    d->errorString.clear();
    // The whole file is read before the model changes, so that a file the
    // converter left broken changes nothing.
    SUMOSource::ConvertedNetwork converted;
    if (!SUMOSource::readConvertedNetwork(QDir(directory).absoluteFilePath(netFileName()),
                                          converted, d->errorString))
        return false;

    // Looked up once, so that a city's network is read back in linear time:
    // the links as findConnection() finds them.
    const QHash<QString, SUMOConnection *> links = d->connectionsByLanes();
    SUMOSource::applyConverted(*d, converted, links);

    // Detectors on the internal lanes of movements go onto the converter's
    // internal lanes of the same movements.
    SUMOSource::placeDetectors(d->detectors, SUMOSource::internalLanePlacements(converted, links),
                               converted);
    return saveAsSource(directory, projection);
}

SUMOConnection *SUMONetPrivate::findConnection(const QString &fromEdgeId, const QString &toEdgeId,
                                               int fromLane, int toLane) const
{
    return SUMOSource::findConnection(edges, internalEdges, connections, fromEdgeId, toEdgeId,
                                      fromLane, toLane);
}

QString SUMONetPrivate::connectionKey(const QString &fromEdgeId, const QString &toEdgeId,
                                      int fromLane, int toLane)
{
    return SUMOSource::connectionKey(fromEdgeId, toEdgeId, fromLane, toLane);
}

QHash<QString, SUMOConnection *> SUMONetPrivate::connectionsByLanes() const
{
    return SUMOSource::connectionsByLanes(edges, internalEdges, connections);
}

} // namespace Kavrela
