// The SUMO model of a legacy network, built in one pass by the constructor.
// Private to the library; exported for the tests of the model.
#pragma once

#include "sumoitems.h"
#include "sumonet.h"

#include <QDir>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QPair>
#include <QRectF>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class Connection;
class CrossWalk;
class Edge;
class Kavrel;
class Lane;
class Node;
class Route;
class Stopline;
class WalkingArea;

class KAVREL_EXPORT SUMONetPrivate
{
public:
    // A traffic assignment zone.
    struct TazRecord
    {
        QString id;
        SUMOEdge *source = nullptr;
        int sourceWeight = 0;
        SUMOEdge *sink = nullptr;
        int sinkWeight = 0;
    };
    struct VehicleType
    {
        QString id;
        QString vClass;
    };
    struct Flow
    {
        QList<SUMOEdge *> *route = nullptr;
        int vehicleClass = 0;
        int vehsPerHour = 0;
        QString fromTaz;
        QString toTaz;
    };

    explicit SUMONetPrivate(Kavrel *net);
    ~SUMONetPrivate();

    // The model and demand of an exporter.
    static SUMONetPrivate *of(SUMONet *exporter) { return exporter->d; }

    // The SUMO edges of the lanes first..last of edge, which run in one
    // direction: one edge, or a chain of pieces joined by split junctions
    // where splits begin inside the edge.
    void createEdges(Edge *edge, int first, int last);
    // The internal lane or lanes of a connection of node, with the links
    // through them; dir is the class letter "s", "l" or "r". A connection
    // that crosses another (left turns) or a crossing is cut in two parts
    // with an internal junction at the cut.
    void createInternalEdges(Node *node, Connection *connection, const QString &dir);
    // The junction of that id among the junctions, else among the internal
    // junctions, the last of that id first; null when none.
    SUMOJunction *findJunction(const QString &id) const;
    // The network's name made one file-name component; "net" when empty.
    QString netName() const;
    // The SUMO edges of the route's steps in driving order: per step the
    // chain of SUMO edges of its edge that ends at the step's end node.
    // A step without end node adds nothing (logged when logMissingEnd).
    QList<SUMOEdge *> *routeEdgeList(Route *route, bool logMissingEnd) const;
    // The vehicle type of the class, made when missing.
    void ensureVehicleType(int vehicleClass);
    // Whether a chain of links whose lanes (and internal lanes) admit the
    // vehicle class leads from the normal edge source to the normal edge
    // sink: without one, SUMO finds no route for a vehicle between them.
    bool joins(SUMOEdge *source, SUMOEdge *sink, int vehicleClass);
    // Whether a walk leads from the normal edge source to the normal edge
    // sink, in either direction along each pedestrian lane, as SUMO's
    // pedestrian router builds its graph: the links of each edge's sidewalk
    // (its pedestrian-only lane, else its first lane admitting pedestrians)
    // to the sidewalks of other edges, only those into walking areas where
    // there are any; or, in a network without walking areas, every sidewalk
    // at a junction to every other there.
    bool walkJoins(SUMOEdge *source, SUMOEdge *sink);

    // Writers of the additional files, each to the full path given. Each
    // clears errorString first and sets it when its file cannot be written;
    // one with nothing to write creates no file.
    void saveDetectors(const QString &path);
    void saveTazs(const QString &path);
    void saveRoutes(const QString &path);
    void saveTlDefs(const QString &path);
    void saveBusStops(const QString &path);

    // The path of fileName inside dir. What stands there stays until a
    // writer puts its new file in its place (writeOutput()).
    static QString outputFilePath(const QDir &dir, const QString &fileName);
    // Gives every SUMO edge an id no earlier edge of the list has.
    void makeUniqueEdgeIds();
    // Gives every bus stop an id no earlier stop of the list has.
    void makeUniqueBusStopIds();

    // The converter's input: the last link of laneConnections from lane
    // fromLane of the edge named fromEdgeId (a normal edge before an
    // internal one) to lane toLane of the edge named toEdgeId; null when none.
    SUMOConnection *findConnection(const QString &fromEdgeId, const QString &toEdgeId,
                                   int fromLane, int toLane) const;

    Kavrel *net;
    int traciPort = -1;
    int experimentTime = 3600;
    int splitJunctionCount = 0;
    QString errorString;
    bool saveMesDataToRoute = false;
    // What the last route file left out of the measured counts: all of
    // them, as the model has routes; the pairs of edges no route joins.
    bool countsHeldBack = false;
    QStringList unroutedCounts;
    QStringList offBorderCounts;
    // The model; the lists own their items.
    QList<SUMOEdge *> internalEdges;
    QList<SUMOEdge *> edges;
    QList<SUMOJunction *> junctions;
    QList<SUMOJunction *> internalJunctions;
    QList<SUMOConnection *> laneConnections;
    QList<SUMOConnection *> internalConnections;
    QList<TazRecord *> tazRecords;
    QMap<QString, QList<SUMOEdge *> *> routeEdges;
    QList<SUMODetector *> detectors;
    QList<SUMOCustomShape *> customShapes;
    QMap<int, VehicleType *> vehicleTypes;
    QMultiMap<int, Flow *> flows;
    QList<SUMOBusStop *> busStops;
    QString userRouteFiles;
    QString userAdditionalFiles;
    QRectF viewport;
    QRectF bound;
    // Stop line -> the SUMO lane ending there; start line -> the SUMO lane
    // starting there.
    QMap<Stopline *, QSharedPointer<SUMOLane>> lineLanes;
    // Every SUMO edge of a network edge; values() answers the last made first.
    QMultiMap<Edge *, SUMOEdge *> edgeMap;
    QMap<Lane *, QString> laneTaz;
    QMultiMap<Connection *, QSharedPointer<SUMOLane>> connectionLanes;
    QMap<Connection *, SUMOEdge *> firstParts;
    QMap<CrossWalk *, SUMOEdge *> crossings;
    QMap<WalkingArea *, SUMOEdge *> walkingAreas;
    int internalEdgeCount = 0;
    int crossingCount = 0;
    int walkingAreaCount = 0;
    // Route lists that addRoutes replaced under their keys: flows may still
    // point at them, so they are freed with the model.
    QList<QList<SUMOEdge *> *> replacedRoutes;

    // Route file
    // The GUI shape of a vehicle of one class flag; "unknown" for
    // trolleybuses, for combinations and for other values.
    static QString vClassName(int flag);

private:
    // Lookups made once per build.
    struct Index
    {
        // Junctions by id, the last appended of an id winning.
        QHash<QString, SUMOJunction *> junctions;
        QHash<QString, SUMOJunction *> internalJunctions;
        // Crosswalks by junction node, in collection order.
        QHash<Node *, QList<CrossWalk *>> crosswalksByNode;
        QList<CrossWalk *> crosswalks;
        // Crosswalk -> the junction of its crossing, until a walking area
        // feeds the crossing.
        QHash<CrossWalk *, SUMOJunction *> entries;
        // Crosswalks whose crossing a walking area receives at its far end.
        QSet<CrossWalk *> received;
        // The pedestrian links made so far, from lane -> to lane.
        QSet<QPair<SUMOLane *, SUMOLane *>> pedestrianLinks;
        // The first normal edge leaving each junction, by junction id.
        QHash<QString, SUMOEdge *> firstEdgeFrom;
    };

    void appendJunction(SUMOJunction *junction);
    // The node a junction was made from; null for split and internal junctions.
    Node *junctionNode(const SUMOJunction *junction) const;
    // A link of the junction, kept for freeing.
    SUMOConnection *addJunctionConnection(SUMOJunction *junction, QSharedPointer<SUMOLane> from,
                                          QSharedPointer<SUMOLane> to, const QString &dir,
                                          const QString &state, int netConnectionId,
                                          QSharedPointer<SUMOLane> via);
    // The link from a walking area into a crossing ("s", "M", no via).
    void addPedestrianEntry(SUMOJunction *junction, QSharedPointer<SUMOLane> from,
                            QSharedPointer<SUMOLane> to, int crosswalkId);
    // A pedestrian link outside the junctions' link lists; once per pair of
    // lanes.
    void appendPedestrianLink(QSharedPointer<SUMOLane> from, QSharedPointer<SUMOLane> to);
    // Links the walking-area lane area with the SUMO lane of the model lane
    // at node when that lane admits pedestrians: from the lane ending there,
    // to the lane starting there.
    void linkSidewalk(QSharedPointer<SUMOLane> area, Lane *lane, Node *node);
    // Connections of the nodes by class, per node in junction-list order.
    using ClassSet = QList<QPair<Node *, QList<Connection *>>>;

    void collectJunctionLanes();
    void linkSplitJunction(SUMOJunction *junction, const QList<SUMOEdge *> &incoming);
    void classifyConnections(Node *node);
    void makeInternalLanes();
    // Whether SUMO takes the junction with so many links; when a node's
    // junction has more, sets errorString and returns false.
    bool junctionFitsSumo(const SUMOJunction *junction, int links);
    void makeRequests();
    void makeRoutes();
    void placeDetectors();
    void makeZones();
    void makeRequests(SUMOJunction *junction);
    SUMOEdge *newInternalEdge(const QString &junctionId);
    void appendLink(QSharedPointer<SUMOLane> from, QSharedPointer<SUMOLane> to, const QString &dir,
                    const QString &state, QSharedPointer<SUMOLane> via, bool keepClear);
    void makeCrossings(SUMOJunction *junction, Node *node);
    SUMOEdge *newWalkingAreaEdge(const QString &junctionId, const GeoPolyline &shape);
    void makeWalkingAreas();
    void makeEntryWalkingAreas();

    Index m_index;
    ClassSet m_straight;
    ClassSet m_left;
    ClassSet m_right;
    // Every link a junction made for the model: a junction's link list does
    // not own its links, and sorting may drop some of them.
    QList<SUMOConnection *> m_junctionConnections;
    // The internal junction at the end of each split movement's first part.
    QHash<SUMOLane *, SUMOJunction *> m_internalJunctionAfter;
    // For joins(), made on first use per vehicle class: the normal edges
    // each normal edge leads to, and the edges reached from each source.
    QHash<int, QHash<SUMOEdge *, QList<SUMOEdge *>>> m_successors;
    QHash<QPair<int, SUMOEdge *>, QSet<SUMOEdge *>> m_reached;
    // For walkJoins(), made on first use: the places of the walking graph
    // (each pedestrian edge once per direction, a walking area once, the
    // junctions where no walking areas exist) and the places reached from
    // each source edge.
    QHash<QPair<const void *, int>, QList<QPair<const void *, int>>> m_walkSteps;
    bool m_walkGraphMade = false;
    QHash<SUMOEdge *, QSet<QPair<const void *, int>>> m_walked;

    Q_DISABLE_COPY(SUMONetPrivate)
};
