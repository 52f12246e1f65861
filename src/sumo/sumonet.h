// SUMO model of one network, shared by reference count for one export, with
// the export settings, the file names of the SUMO file set and the lookup of
// SUMO's programs.
#pragma once

#include "kavrela_export.h"

#include <QChar>
#include <QCoreApplication>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace Kavrela {

class Lane;
class Network;
class Route;
class Taz;
class SUMODetector;
class SUMOJunction;
class SUMONetPrivate;

// Created only by Network::toSUMO(), which builds the whole model at once.
class KAVRELA_EXPORT SUMONet
{
    Q_DECLARE_TR_FUNCTIONS(SUMONet)

public:
    ~SUMONet();

    // The error text of the last failed write; empty while none failed.
    QString errorString() const;

    // Export settings; the setters only store their value.
    // Port of SUMO's remote control (TraCI); negative: none.
    void setTRACIPort(int port);
    int TRACIPort() const;
    // Simulated time in seconds.
    void setExperimentTime(int seconds);
    // Colour scheme of SUMO's GUI (empty: "real world") and its delay in ms,
    // kept within 0..1000.
    void setGuiSettings(const QString &scheme, int delay);
    // The part of the network SUMO's GUI shows first, in network coordinates.
    void setViewport(const QRectF &viewport);
    // Route files of the user, added to the configuration's route files.
    void setUserRouteFiles(const QString &files);
    QString userRouteFiles() const;
    // An additional file of the user, added once.
    void addUserAdditionalFile(const QString &file);
    QStringList userAdditionalFiles() const;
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
    void allowCreateMultiDetector(bool allow);
    void setMultidetectorsForGranules(bool value);

    // Names of the export's files: the network's name with the file's
    // extension, without directory. The name is made one file name (see
    // Platform::fileNameComponent); "net" stands for one that leaves nothing.
    QString netFileName() const;
    QString nodeFileName() const;
    QString edgeFileName() const;
    QString connectionFileName() const;
    QString routeFileName() const;
    QString detectorFileName() const;
    QString tazFileName() const;
    QString tlDefFileName() const;
    QString busStopsFileName() const;
    QString turnsFileName() const;
    QString projectFileName() const;
    QString settingsFileName() const;
    QString nodeGraphFileName() const;
    // Separator of file lists in SUMO's configuration: ',' from SUMO 1 on,
    // ' ' before. Runs the version probe.
    static QChar fileNameDelim();

    // Writers of the SUMO file set. Each takes the target directory, clears
    // the error text first, replaces files of the names it writes, and
    // answers false with the error text set when a file cannot be written.
    //
    // The network file, then the routes, detectors, zones, signal
    // definitions, bus stops and turn ratios, then the GUI settings and the
    // configuration. projection is the network's projection definition text
    // for the signal definitions (null when none). Makes the edge ids unique.
    bool saveAsProject(const QString &directory, const char *projection);
    // The GUI settings file, then the configuration naming the network file
    // and the companion files present in the directory.
    bool saveProjectFile(const QString &directory);
    bool saveRouteFile(const QString &directory);
    bool saveTazFile(const QString &directory);
    bool saveTurnFile(const QString &directory);
    // The input of SUMO's network converter (nodes, edges, connections with
    // crossings and custom shapes) with the routes, detectors, bus stops,
    // turn ratios and signal definitions.
    bool saveAsSource(const QString &directory, const char *projection);
    // Reads the network the converter made in the directory from the source
    // files, takes over its link indices and the shapes of its crossings and
    // internal lanes, then writes the source files again. False with an
    // empty error text when the directory holds no converted network.
    bool reprocessSource(const QString &directory, const char *projection);

    // Demand for the route file. A flow of vehiclesPerHour vehicles of the
    // vehicle classes (Lane::VehicleClasses flags) from zone from (nothing
    // when null) to zone to (any destination when null) from begin on, in
    // seconds.
    void addFlow(Taz *from, Taz *to, int begin, int vehiclesPerHour, int vehicleClass);
    // The routes that pass at least one edge, named "r1", "r2", ... after
    // their position in the list (the model routes take that name too).
    void addRoutes(const QList<Route *> &routes);

    // The junctions made from nodes, in build order; the index must be valid.
    int junctionCount() const;
    SUMOJunction *junction(int index) const;
    const QList<SUMODetector *> &detectors() const;
    // The zone recorded for a lane; empty when none.
    QString lane2tazName(Lane *lane) const;

    // Path of SUMO's simulator or of its GUI, looked up in SUMO_HOME (and its
    // bin directory), then in the absolute directories of PATH (and their bin
    // directories); the bare program name when not found.
    static QString sumo_exe(bool gui);
    // Path of a SUMO tool beside the simulator or in SUMO's tools directory;
    // the bare name when not found.
    static QString sumo_tool_path(const QString &tool);
    // Path of the companion simulator build, looked up in the application's
    // directory, then in the absolute directories of PATH; the bare program
    // name when not found.
    static QString dorudedave_exe();
    // Whether the installed SUMO is of version 1 or later: runs the simulator
    // and reads the version at the end of its first output line. False when
    // it is not found, does not start within 10 s or does not end 1 s later.
    static bool isSumoVersionV1();

private:
    friend class Network;

    explicit SUMONet(Network *network);
    Q_DISABLE_COPY(SUMONet)

    SUMONetPrivate *d;
};

} // namespace Kavrela
