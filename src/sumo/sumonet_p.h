// State of a SUMONet: the SUMO model of one network and the export settings.
// Private to the library.
#pragma once

#include "kavrela_export.h"

#include <QDir>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiHash>
#include <QRectF>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <initializer_list>
#include <memory>

namespace Kavrela {

class Connection;
class CrossWalk;
class Edge;
class GeoPolyline;
class Lane;
class Network;
class Node;
class Stopline;
class Taz;
class SUMOBusStop;
class SUMOConnection;
class SUMOCustomShape;
class SUMODetector;
class SUMOEdge;
class SUMOJunction;
class SUMOLane;
class WalkingArea;

// The constructor builds the whole model from the network in one pass; the
// writers only read it afterwards. The model is a snapshot: later changes of
// the network do not reach it, and the build changes no network object.
// Exported for the tests of the model.
class KAVRELA_EXPORT SUMONetPrivate
{
public:
    explicit SUMONetPrivate(Network *network);
    ~SUMONetPrivate();

    // The base name of every export file: the network's name made one file
    // name, or "net" when it is empty.
    QString netName() const;

    // The SUMO edge and lanes of one network edge; nothing for an edge
    // without lanes. Its bus stops follow once the junctions have taken
    // what they need of its lanes (makeBusStops).
    void createEdges(Edge *edge);
    // The internal lane or lanes, the links and, for a movement split at a
    // conflict, the internal junction of one lane connection of node, built
    // with the direction letter dir ("s", "l" or "r").
    void createInternalEdges(Node *node, Connection *connection, const QString &dir);
    // How far along path a left turn of node may drive before it waits for
    // the first movement it yields to, standing across those that yield to
    // it; infinite when it yields to none it meets, less than shortestWait
    // when the way there is not clear of the others.
    double waitBeforePriorFoes(Node *node, Connection *connection, const GeoPolyline &path);

    // The junction with that id, the last of that id among the junctions
    // made from nodes, else among the internal junctions; null when none.
    SUMOJunction *findJunction(const QString &id) const;
    // The last link of `connections` from lane fromLane of the edge named
    // fromEdgeId (a normal edge before an internal one) to lane toLane of
    // the edge named toEdgeId; null when none.
    SUMOConnection *findConnection(const QString &fromEdgeId, const QString &toEdgeId, int fromLane,
                                   int toLane) const;
    // Every link findConnection() can find, under connectionKey() of its
    // from-edge id, to-edge id and lane positions.
    QHash<QString, SUMOConnection *> connectionsByLanes() const;
    static QString connectionKey(const QString &fromEdgeId, const QString &toEdgeId, int fromLane,
                                 int toLane);
    // Renames edges of `edges` whose id an earlier edge has: a last digit
    // after "_" counts up, any other id gets "_1"; the lane ids follow.
    void makeUniqueEdgeIds();
    // Renames bus stops whose id (the stop's name) an earlier stop of
    // `busStops` has, by the same rule.
    void makeUniqueBusStopIds();
    // Writers of the companion files of an export, each to the absolute path
    // given. A writer with nothing to write leaves the path alone (the
    // signal definitions are always written); one that cannot open its file
    // sets errorString. Each clears errorString first.
    void saveRoutes(const QString &path);
    // The normal edges that the links lead to from each normal edge, over
    // lanes (and internal lanes) that admit a vehicle of the class.
    static QHash<SUMOEdge *, QList<SUMOEdge *>> successors(const QList<SUMOConnection *> &links,
                                                           int vehicleClass);
    void saveDetectors(const QString &path);
    void saveTaz(const QString &path);
    void saveTurns(const QString &path);
    void saveBusStops(const QString &path);
    void saveTlDef(const QString &path, const char *projection);

    // Calls the writers in order until one of them sets errorString;
    // whether none did.
    bool writeInOrder(std::initializer_list<std::function<void()>> writers);

    // A property that users add to objects by name, such as "sumo_signal":
    // what QObject::property() gives for a name no class declares, without
    // searching the class's own properties first.
    static QVariant dynamicProperty(const QObject *object, const char *name);

    // The GUI shape of a vehicle of one class flag; "unknown" for
    // trolleybuses, for combinations and for other values.
    static QString vClassName(int flag);

    // The absolute path of fileName in dir. What stands there stays until a
    // writer puts its new file in its place (writeOutput()).
    static QString outputFilePath(const QDir &dir, const QString &fileName);
    // The registered node with that id; null when the id names no node.
    static Node *findNodeById(Network *network, int id);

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
    // The SUMO edges of each route, by route id text.
    QMap<QString, QList<SUMOEdge *>> routeEdges;
    // Zone of a lane, by model lane.
    QMap<Lane *, QString> laneTazNames;

    // Lookups from the network's objects to the model's items.
    // The SUMO lane of every stop and start line of a lane with a SUMO lane.
    QHash<Stopline *, QSharedPointer<SUMOLane>> stoplineLanes;
    QHash<Edge *, SUMOEdge *> edgeMap;
    // The internal lanes of each lane connection; values() gives the lane
    // made last first.
    QMultiHash<Connection *, QSharedPointer<SUMOLane>> connectionLanes;
    // The first internal edge of a movement split at a conflict.
    QHash<Connection *, SUMOEdge *> splitEdges;
    QHash<CrossWalk *, SUMOEdge *> crossingMap;
    QHash<WalkingArea *, SUMOEdge *> walkingAreaMap;
    // Network-wide numbers of internal edges, crossings and walking areas.
    unsigned int internalEdgeCounter = 0;
    unsigned int crossingCounter = 0;
    unsigned int walkingAreaCounter = 0;
    // Links that junctions made but no longer list after putting their links
    // in order; kept, so that nothing refers to a freed link, and freed with
    // the model.
    QList<SUMOConnection *> unlistedConnections;

    // Demand added by the facade (addFlow, addRoutes) for the route file.
    struct VehicleTypeRecord
    {
        QString id;
        // The SUMO vehicle class.
        QString className;
    };
    struct FlowRecord
    {
        int vehicleClass = 0;
        int vehiclesPerHour = 0;
        QString fromTaz;
        QString toTaz;
    };
    // One vehicle type per vehicle-class value.
    QMap<int, VehicleTypeRecord> vehicleTypes;
    // By begin time in seconds; of one begin time, the flow added last
    // comes first.
    QMultiMap<int, FlowRecord> flows;

    // Export settings.
    int traciPort = -1;
    int experimentTime = 3600;
    QString guiScheme;
    int guiDelay = 20;
    QRectF viewport;
    QString userRouteFiles;
    QStringList userAdditionalFiles;
    bool saveMesDataToRoute = false;
    // What the last route file left out of the measured counts: all of
    // them, as the model has routes; the pairs of edges no route joins.
    bool countsHeldBack = false;
    QStringList unroutedCounts;
    QStringList offBorderCounts;
    bool createMultiDetector = false;
    bool multidetectorsForGranules = false;
    // Bounds of the last network file written.
    QRectF netBounds;

private:
    // Lookups made once per build, so that the build grows linearly with the
    // network.
    struct BuildIndex;
    BuildIndex &lookup();

    void build();
    // Moves the ends of a junction's arms back where their lanes overlap
    // another arm's lanes, and widens the junction over what they gave up.
    void makeJunctionAreas();
    void makeBusStops(SUMOEdge *edge);
    void junctionPass();
    void makeMovementBuckets(Node *node);
    void makeCrossings(Node *node, SUMOJunction *junction);
    void makeTurnarounds(SUMOJunction *junction, const QVector<QSharedPointer<SUMOLane>> &inLanes,
                         SUMOEdge *out);
    void makeRoutes();
    void makeWalkingAreas();
    void makeMovements();
    void placeDetectors();
    void makeRequests(SUMOJunction *junction);
    void appendInternalEdge(SUMOEdge *edge);
    void appendInternalJunction(SUMOJunction *junction);

    std::unique_ptr<BuildIndex> m_index;

    Q_DISABLE_COPY(SUMONetPrivate)
};

} // namespace Kavrela
