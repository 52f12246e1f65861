// The SUMO exporter of a legacy network: the SUMO model built once from the
// network, handed out by Kavrel::toSUMO().
#pragma once

#include "legacy/geometry/generation.h"

#include <QCoreApplication>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class Edge;
class Kavrel;
class Lane;
class Route;
class SUMODetector;
class SUMOEdge;
class SUMOJunction;
class SUMONetPrivate;

// No Qt object; owns its model and frees it with itself.
class KAVREL_EXPORT SUMONet
{
    Q_DECLARE_TR_FUNCTIONS(SUMONet)

public:
    ~SUMONet();

    // The text left by the last failed operation; empty after success.
    QString errorString() const;

    // Settings of the files written. A negative port writes no TRACI
    // server entry.
    void setExperimentTime(int seconds);
    void setTRACIPort(int port);
    int TRACIPort() const;
    // Measured counts of the network written into the route file.
    void allowSaveMesDataToRoute(bool allow);
    // What the last route file written left out of the measured counts it
    // was allowed to write: whether it left out all of them because the
    // model has routes (counts are written only for a network without
    // routes), and the pairs of counted edges that no chain of links joins,
    // as "from -> to" with the edges' printable names (SUMO would find no
    // route for their vehicles and stop).
    bool measuredCountsHeldBack() const;
    QStringList unroutedMeasuredCounts() const;
    // The counted pairs left out because their from-edge does not start, or
    // their to-edge does not end, at a node of one edge (counts are taken
    // at the network's border), named as above.
    QStringList offBorderMeasuredCounts() const;
    void setUserRouteFiles(const QString &files);
    QString userRouteFiles() const;
    void setUserAdditionalFiles(const QString &files);
    QString userAdditionalFiles() const;
    // In the network's geographic coordinates.
    void setViewport(const QRectF &viewport);

    // Demand. A flow of private vehicles between the zones of the boundary
    // nodes of two edges; nothing when an edge, its boundary edge or a zone
    // is missing, or when no chain of links lets private vehicles drive from
    // the one zone's edge to the other's (SUMO would find no route). False
    // when no flow was added.
    bool addFlow(Edge *from, Edge *to, int begin, int vehsPerHour);
    // A flow of private vehicles over the route stored under key; nothing
    // when no such route is stored.
    void addFlow(const QString &routeKey, int begin, int vehsPerHour);
    // The routes as SUMO edge lists under the keys "r1", "r2", ... by their
    // position in the list; each route is renamed after its key. Routes
    // without steps are passed over.
    void addRoutes(const QList<Route *> &routes);

    // The input of SUMO's network converter: node, edge and connection
    // files with the route, detector and bus-stop files, written into
    // directory; false at the first file that cannot be written.
    bool saveAsSource(const QString &directory);
    // Reads the network the converter wrote into directory from that input,
    // takes its link indices and pins its crossings and internal lanes to
    // the model's shapes, then writes the input again. False, with an empty
    // error text, when there is no such network.
    bool reprocessSource(const QString &directory);

    // The names of the files written: the network's name made one file-name
    // component ("net" when nothing is left), with an extension.
    QString netFileName() const;
    QString nodeFileName() const;
    QString edgeFileName() const;
    QString connectionFileName() const;
    QString routeFileName() const;
    QString detectorFileName() const;
    QString tazFileName() const;
    QString tlDefFileName() const;
    QString busStopsFileName() const;
    QString projectFileName() const;
    QString settingsFileName() const;
    QString nodeGraphFileName() const;

    // The SUMO simulator (sumo-gui for gui) and the companion simulator.
    static QString sumo_exe(bool gui);
    static QString dorudedave_exe();
    // Whether the installed SUMO is of version 1 or later; false when it
    // cannot be run.
    static bool isSumoVersionV1();

    // The project: the network file written from the model, the additional
    // files and the two project files, into directory. False at the first
    // file that cannot be written, with errorString set.
    bool saveAsProject(const QString &directory);
    // The GUI view settings and the simulation configuration naming the
    // files of the set that are in directory.
    bool saveProjectFile(const QString &directory);

    // The SUMO edges made from a network edge, the one made last first.
    QList<SUMOEdge *> edge2sumoedge(Edge *edge) const;
    QList<SUMODetector *> &detectors();
    // The junction at index of the junction list (nodes first, then split
    // junctions); null out of range.
    SUMOJunction *junction(int index) const;
    int junctionCount() const;
    // The pedestrian zone made for the lane; empty when none.
    QString lane2tazName(Lane *lane) const;
    // Whether a person can walk on the exported network from the pedestrian
    // zone of the lane from to that of the lane to, over the links SUMO's
    // pedestrian router follows; false when a lane has no zone. Without
    // such a walk SUMO refuses a trip between the two zones.
    bool walkJoins(Lane *from, Lane *to);

private:
    friend class Kavrel;
    friend class SUMONetPrivate;
    explicit SUMONet(Kavrel *net);
    Q_DISABLE_COPY(SUMONet)

    SUMONetPrivate *d;
};
