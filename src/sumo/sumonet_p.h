// State of a SUMONet: the SUMO model of one network and the export settings.
// Private to the library.
#pragma once

#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace Kavrela {

class Lane;
class Network;
class SUMOBusStop;
class SUMOConnection;
class SUMOCustomShape;
class SUMODetector;
class SUMOEdge;
class SUMOJunction;

class SUMONetPrivate
{
public:
    explicit SUMONetPrivate(Network *network);
    ~SUMONetPrivate();

    // The base name of every export file: the network's name made one file
    // name, or "net" when it is empty.
    QString netName() const;

    QString errorString;

    Network *network;

    // The model; every item in these lists is owned here.
    QList<SUMOJunction *> junctions;
    QList<SUMOJunction *> internalJunctions;
    QList<SUMOEdge *> edges;
    QList<SUMOEdge *> internalEdges;
    QList<SUMOConnection *> connections;
    QList<SUMOConnection *> internalConnections;
    QList<SUMODetector *> detectors;
    QList<SUMOCustomShape *> customShapes;
    QList<SUMOBusStop *> busStops;
    // Zone of a lane, by model lane.
    QMap<Lane *, QString> laneTazNames;

    // Export settings.
    int traciPort = -1;
    int experimentTime = 3600;
    QString guiScheme;
    int guiDelay = 20;
    QRectF viewport;
    QString userRouteFiles;
    QStringList userAdditionalFiles;
    bool saveMesDataToRoute = false;
    bool createMultiDetector = false;
    bool multidetectorsForGranules = false;
    // Bounds of the last network file written.
    QRectF netBounds;

private:
    Q_DISABLE_COPY(SUMONetPrivate)
};

} // namespace Kavrela
