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
        [&] { d->saveRoutes(paths.route); },
        [&] { d->saveDetectors(paths.detector); },
        [&] { d->saveBusStops(paths.busStop); },
        [&] { d->saveTurns(turnPath); },
        [&] { d->saveTlDef(tlDefPath, projection); },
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
    // internal lanes of the same movements: the first part of a split
    // movement onto its first lane, the second onto the next one when the
    // converter split the movement too, else further along the first one.
    QHash<QString, QPair<QString, double>> placedLanes;
    for (auto it = links.cbegin(); it != links.cend(); ++it) {
        const LanePtr via = it.value()->via();
        const QString first = converted.via.value(it.key());
        if (!via || first.isEmpty())
            continue;
        placedLanes.insert(via->id(), qMakePair(first, 0.0));
        if (const LanePtr second = via->linkedLane()) {
            const QString onward = converted.onward.value(first);
            placedLanes.insert(second->id(), onward.isEmpty()
                                                 ? qMakePair(first, via->length())
                                                 : qMakePair(onward, 0.0));
        }
    }
    for (SUMODetector *detector : qAsConst(d->detectors)) {
        const LanePtr lane = detector->lane();
        const auto placed =
            lane ? placedLanes.value(lane->id()) : QPair<QString, double>(QString(), 0.0);
        if (placed.first.isEmpty())
            continue;
        QString laneId = placed.first;
        double pos = placed.second + detector->pos();
        // Where the converter split a movement that is one lane here, a
        // position beyond its first lane lies on the next one.
        for (int step = 0; step < 2; ++step) {
            const double first = converted.length.value(laneId, -1);
            const QString onward = converted.onward.value(laneId);
            if (first < 0 || pos <= first || onward.isEmpty())
                break;
            pos -= first;
            laneId = onward;
        }
        // Positions are written to a tenth of a metre: one rounded up could
        // lie beyond the lane's end.
        const double length = converted.length.value(laneId, -1);
        if (length >= 0)
            pos = qMin(pos, std::floor(length * 10) / 10);
        detector->placeOnLane(laneId, pos);
    }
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
