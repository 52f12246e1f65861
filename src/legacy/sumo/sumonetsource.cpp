// The input of SUMO's network converter (netconvert) from a legacy network:
// nodes, edges with their lanes, connections with crossings and custom
// shapes, and the rereading of the network the converter made from them.
#include "sumonet.h"
#include "sumonet_p.h"

#include "legacy/geometry/geofunctions.h"
#include "legacy/road/split.h"
#include "sumoitems.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QVector>
#include <QXmlStreamWriter>

#include "sumo/common/sumosource_impl_p.h"

using SUMOSource::LanePtr;

bool SUMONet::saveAsSource(const QString &directory)
{
    d->errorString.clear();
    const QDir dir(directory);
    const SUMOSource::Paths paths(*this, dir);

    const bool written =
        SUMOSource::saveNodes(*d, paths.node) &&
        SUMOSource::saveEdges(
            *d, paths.edge,
            [](int allowed) {
                return Split::VehicleClasses2String(Split::VehicleClasses(QFlag(allowed)));
            },
            [](QXmlStreamWriter &, SUMOEdge *, const QList<LanePtr> &) {},
            [](QXmlStreamWriter &writer, SUMOEdge *, const LanePtr &lane) {
                // Lane shapes run in driving direction already, on backward
                // edges too (the model lanes' skeletons follow their
                // direction): the converter takes them as they are.
                const GeoPolyline shape = lane->shape();
                if (!shape.isEmpty())
                    SUMOSource::writeShape(writer, shape);
            })
        // The connection file reports its failures with the edge file's
        // text; the file name tells them apart.
        && SUMOSource::saveConnections(*d, paths.connection,
                                       QT_TRANSLATE_NOOP("SUMONet", "Error save edge file %1: %2"),
                                       d->laneConnections);
    if (!written)
        return false;

    writeOutput(paths.route, d->errorString, [&] { d->saveRoutes(paths.route); });
    if (!d->errorString.isEmpty())
        return false;
    writeOutput(paths.detector, d->errorString, [&] { d->saveDetectors(paths.detector); });
    if (!d->errorString.isEmpty())
        return false;
    writeOutput(paths.busStop, d->errorString, [&] { d->saveBusStops(paths.busStop); });
    return d->errorString.isEmpty();
}

bool SUMONet::reprocessSource(const QString &directory)
{
    d->errorString.clear();
    // The whole file is read before the model changes, so that a file the
    // converter left broken changes nothing.
    SUMOSource::ConvertedNetwork converted;
    if (!SUMOSource::readConvertedNetwork(QDir(directory).absoluteFilePath(netFileName()),
                                          converted, d->errorString))
        return false;

    // The links as findConnection() finds them, looked up once.
    const QHash<QString, SUMOConnection *> links =
        SUMOSource::connectionsByLanes(d->edges, d->internalEdges, d->laneConnections);
    SUMOSource::applyConverted(*d, converted, links);

    // Detectors go onto the converter's lanes: those on internal lanes onto
    // its internal lanes of the same movements, those on normal lanes as
    // far from where the converter's lane begins as the model has them from
    // the spot where the converter cut the lane's start off at its junction.
    QHash<QString, SUMOSource::Placement> placements =
        SUMOSource::internalLanePlacements(converted, links);
    for (const SUMODetector *detector : qAsConst(d->detectors)) {
        const LanePtr lane = detector->lane();
        if (!lane || placements.contains(lane->id()) || !lane->edge()
            || !lane->edge()->function().isEmpty())
            continue;
        const QVector<QPointF> shape = SUMOSource::convertedShape(converted, lane->id());
        if (shape.isEmpty())
            continue;
        double start = 0;
        lane->shape().pointOn(xyToGeo(shape.constFirst()), &start, true, nullptr, nullptr);
        placements.insert(lane->id(), qMakePair(lane->id(), -start));
    }
    SUMOSource::placeDetectors(d->detectors, placements, converted);
    return saveAsSource(directory);
}

SUMOConnection *SUMONetPrivate::findConnection(const QString &fromEdgeId, const QString &toEdgeId,
                                               int fromLane, int toLane) const
{
    return SUMOSource::findConnection(edges, internalEdges, laneConnections, fromEdgeId, toEdgeId,
                                      fromLane, toLane);
}
