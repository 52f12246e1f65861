// Networks built through the API for the SUMO export, and the SUMO model of a
// network written element by element the way the network file holds it.
#pragma once

#include "../road/roadfixtures.h"
#include "sumotestitems.h"

#include "control/detector.h"
#include "control/compositedetector.h"
#include "control/detectorgroup.h"
#include "control/granule.h"
#include "control/ptstop.h"
#include "control/route.h"
#include "control/signalgroup.h"
#include "sumo/sumobusstop.h"
#include "sumo/sumoconnection.h"
#include "sumo/sumodetector.h"
#include "sumo/sumoedge.h"
#include "sumo/sumojunction.h"
#include "sumo/sumolane.h"
#include "sumo/sumonet_p.h"

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QXmlStreamWriter>

namespace SumoFixture {

using namespace Kavrela;
using RoadTest::addConnection;
using RoadTest::addCrossWalk;
using RoadTest::addEdge;
using RoadTest::addNode;

// Lane classes of the fixtures.
const Lane::VehicleClasses tramOnly(Lane::vcTram);

inline Detector *addDetector(Network *net, NetObject *carrier, double distance, double length = 2)
{
    auto *detector = new Detector(carrier);
    detector->setLength(length);
    detector->setDistance(distance);
    net->addItem(detector, 0);
    return detector;
}

inline PtStop *addStop(Network *net, Lane *lane, const QString &name, double distance,
                       double length = 12)
{
    auto *stop = new PtStop(lane);
    stop->setObjectName(name);
    stop->setDistance(distance);
    stop->setLength(length);
    net->addItem(stop, 0);
    return stop;
}

inline Route *addRoute(Network *net, const QList<Edge *> &controlEdges)
{
    auto *route = new Route(net);
    net->addItem(route, 0);
    for (Edge *edge : controlEdges)
        route->addControlEdge(edge);
    return route;
}

// A one-way edge between two nodes whose lanes keep to the right of the
// line between them.
inline Edge *addRoad(Network *net, Node *from, Node *to, int lanes = 1, double width = 3.5)
{
    Edge *edge = addEdge(net, from, to, lanes, width);
    edge->setLanesOffset(lanes * width * 0.5);
    return edge;
}

// The lane connection from lane fromLane of in to lane toLane of out, or null.
inline Connection *connectionBetween(Edge *in, Edge *out, int fromLane = 0, int toLane = 0)
{
    Lane *from = in->lane(fromLane);
    Lane *to = out->lane(toLane);
    if (!from || !to)
        return nullptr;
    for (Connection *connection : from->stopline()->connections()) {
        if (connection->endLane() == to)
            return connection;
    }
    return nullptr;
}

// A straight road between two dead ends 200 m apart: two lanes eastbound,
// one westbound, a bus stop and a detector on the eastbound lanes and a
// route along it.
struct StraightRoad
{
    Node *west = nullptr;
    Node *east = nullptr;
    Edge *eastbound = nullptr;
    Edge *westbound = nullptr;
    PtStop *stop = nullptr;
    Detector *detector = nullptr;
    Route *route = nullptr;
};

inline StraightRoad buildStraightRoad(Network *net)
{
    StraightRoad r;
    r.west = addNode(net, QPointF(0, 0), Node::DeadEnd);
    r.east = addNode(net, QPointF(200, 0), Node::DeadEnd);
    r.eastbound = addRoad(net, r.west, r.east, 2);
    r.westbound = addRoad(net, r.east, r.west, 1);
    r.stop = addStop(net, r.eastbound->lane(0), QStringLiteral("Halt"), 150);
    r.detector = addDetector(net, r.eastbound->lane(1), 80);
    r.route = addRoute(net, {r.eastbound});
    return r;
}

// A priority junction of three arms (west, east, south), 100 m each to dead
// ends, one lane each way, with lane connections from every arm into every
// other, and a route from west to east.
struct TJunction
{
    Node *centre = nullptr;
    QHash<QString, Node *> arms;
    QHash<QString, Edge *> in;
    QHash<QString, Edge *> out;
    Route *route = nullptr;
};

inline TJunction buildTJunction(Network *net)
{
    TJunction t;
    t.centre = addNode(net, QPointF(0, 0), Node::Junction);
    const QList<QPair<QString, QPointF>> arms = {{QStringLiteral("west"), QPointF(-100, 0)},
                                                 {QStringLiteral("east"), QPointF(100, 0)},
                                                 {QStringLiteral("south"), QPointF(0, -100)}};
    for (const auto &arm : arms) {
        Node *node = addNode(net, arm.second, Node::DeadEnd);
        t.arms.insert(arm.first, node);
        t.in.insert(arm.first, addRoad(net, node, t.centre));
        t.out.insert(arm.first, addRoad(net, t.centre, node));
    }
    for (const auto &from : arms) {
        for (const auto &to : arms) {
            if (from.first != to.first)
                addConnection(net, t.in.value(from.first)->lane(0), t.out.value(to.first)->lane(0));
        }
    }
    t.route =
        addRoute(net, {t.in.value(QStringLiteral("west")), t.out.value(QStringLiteral("east"))});
    return t;
}

// A signalised junction of four arms (west, east, south, north), 100 m each
// to dead ends. Every arm has one lane each way but west-east, which carries
// a tram lane beside the car lane (lane 1 in and out). Lane connections lead
// from every car lane into every other arm, the tram goes straight on.
// Crosswalks span the north and the south arm, 4 m from the junction's
// centre. Walking areas:
//   - north-west: the north crosswalk's first end and the west arm's
//     outgoing start line;
//   - north-east: the north crosswalk's second end and the east arm's
//     incoming stop line;
//   - one with the south crosswalk's first end alone, which the export
//     skips, so that no walking area enters the south crosswalk.
// Detectors lie on the incoming lanes (on both lanes of the west arm), on
// the west-to-north left turn and on a route; detector groups on the west
// arm's car lane and the east arm's outgoing car lane; a granule with two
// signal groups controls the junction.
struct FourArmJunction
{
    Node *centre = nullptr;
    QHash<QString, Node *> arms;
    QHash<QString, Edge *> in;
    QHash<QString, Edge *> out;
    CrossWalk *northCrosswalk = nullptr;
    CrossWalk *southCrosswalk = nullptr;
    WalkingArea *northWest = nullptr;
    WalkingArea *northEast = nullptr;
    WalkingArea *single = nullptr;
    Granule *granule = nullptr;
    Detector *westCar = nullptr;
    Detector *westTram = nullptr;
    Detector *southLoop = nullptr;
    Detector *onLeftTurn = nullptr;
    Detector *onRoute = nullptr;
    DetectorGroup *westGroup = nullptr;
    DetectorGroup *eastGroup = nullptr;
    CompositeDetector *composite = nullptr;
    Route *route = nullptr;
};

inline FourArmJunction buildFourArmJunction(Network *net)
{
    FourArmJunction f;
    f.centre = addNode(net, QPointF(0, 0), Node::Controlled);
    const QList<QPair<QString, QPointF>> arms = {{QStringLiteral("west"), QPointF(-100, 0)},
                                                 {QStringLiteral("east"), QPointF(100, 0)},
                                                 {QStringLiteral("south"), QPointF(0, -100)},
                                                 {QStringLiteral("north"), QPointF(0, 100)}};
    for (const auto &arm : arms) {
        Node *node = addNode(net, arm.second, Node::DeadEnd);
        f.arms.insert(arm.first, node);
        const bool tram = arm.first == QLatin1String("west");
        f.in.insert(arm.first, addRoad(net, node, f.centre, tram ? 2 : 1));
        const bool tramOut = arm.first == QLatin1String("east");
        f.out.insert(arm.first, addRoad(net, f.centre, node, tramOut ? 2 : 1));
    }
    Edge *westIn = f.in.value(QStringLiteral("west"));
    Edge *eastOut = f.out.value(QStringLiteral("east"));
    westIn->lane(1)->setAllowed(tramOnly);
    eastOut->lane(1)->setAllowed(tramOnly);
    for (const auto &from : arms) {
        for (const auto &to : arms) {
            if (from.first != to.first)
                addConnection(net, f.in.value(from.first)->lane(0), f.out.value(to.first)->lane(0));
        }
    }
    addConnection(net, westIn->lane(1), eastOut->lane(1));

    Edge *northIn = f.in.value(QStringLiteral("north"));
    Edge *northOut = f.out.value(QStringLiteral("north"));
    Edge *southIn = f.in.value(QStringLiteral("south"));
    Edge *southOut = f.out.value(QStringLiteral("south"));
    f.northCrosswalk = addCrossWalk(net, f.centre, northIn->lane(0), 4, northOut->lane(0), 4);
    f.southCrosswalk = addCrossWalk(net, f.centre, southIn->lane(0), 4, southOut->lane(0), 4);

    f.northWest = new WalkingArea(net);
    f.northWest->addCrossWalk(f.northCrosswalk, northIn->lane(0), true);
    f.northWest->addStopline(f.out.value(QStringLiteral("west"))->lane(0)->startline());
    net->addItem(f.northWest, 0);
    f.northEast = new WalkingArea(net);
    f.northEast->addCrossWalk(f.northCrosswalk, northOut->lane(0), false);
    f.northEast->addStopline(f.in.value(QStringLiteral("east"))->lane(0)->stopline());
    net->addItem(f.northEast, 0);
    f.single = new WalkingArea(net);
    f.single->addCrossWalk(f.southCrosswalk, southIn->lane(0), true);
    net->addItem(f.single, 0);

    f.granule = new Granule(QList<Node *>{f.centre}, net);
    f.granule->setTlId(5);
    net->addItem(f.granule, 0);
    auto *westEast = new SignalGroup(f.granule);
    westEast->setTlId(1);
    westEast->addConnection(connectionBetween(westIn, eastOut));
    westEast->addConnection(connectionBetween(westIn, eastOut, 1, 1));
    net->addItem(westEast, 0);
    auto *southNorth = new SignalGroup(f.granule);
    southNorth->setTlId(2);
    southNorth->addConnection(connectionBetween(southIn, northOut));
    net->addItem(southNorth, 0);

    f.westCar = addDetector(net, westIn->lane(0), 50);
    f.westTram = addDetector(net, westIn->lane(1), 50);
    f.southLoop = addDetector(net, southIn->lane(0), 60);
    f.onLeftTurn = addDetector(net, connectionBetween(westIn, northOut), 2, 1);
    f.westGroup = new DetectorGroup(westIn);
    f.westGroup->addDetector(f.westCar);
    net->addItem(f.westGroup, 0);
    f.eastGroup = new DetectorGroup(eastOut);
    f.eastGroup->addDetector(addDetector(net, eastOut->lane(0), 40));
    net->addItem(f.eastGroup, 0);
    // A section from the west group to the east group straight across.
    f.composite = new CompositeDetector(net);
    f.composite->setStart(f.westGroup);
    f.composite->setEnd(f.eastGroup);
    net->addItem(f.composite, 0);

    f.route = addRoute(net, {westIn, eastOut});
    f.onRoute = addDetector(net, f.route, 30);
    return f;
}

inline QString idOf(const NetObject *object)
{
    return QString::number(object->id());
}

// The model's edge of that id, normal edges first; null when none.
inline SUMOEdge *edgeOf(const SUMONetPrivate &model, const QString &id)
{
    for (const QList<SUMOEdge *> *list : {&model.edges, &model.internalEdges}) {
        for (SUMOEdge *edge : *list) {
            if (edge->id() == id)
                return edge;
        }
    }
    return nullptr;
}

// The model's links, those from normal lanes first.
inline QList<SUMOConnection *> allLinks(const SUMONetPrivate &model)
{
    return model.connections + model.internalConnections;
}

// The model's links from lanes of the edge of that id into lanes of the
// edge named to (any edge when to is empty), in list order.
inline QList<SUMOConnection *> linksBetween(const SUMONetPrivate &model, const QString &from,
                                            const QString &to = QString())
{
    QList<SUMOConnection *> list;
    for (SUMOConnection *link : allLinks(model)) {
        if (link->fromEdge() && link->fromEdge()->id() == from
            && (to.isEmpty() || link->toEdge() == to))
            list.append(link);
    }
    return list;
}

// What a link writes for itself.
inline SumoTest::Element linkElement(SUMOConnection *link)
{
    return SumoTest::writtenOne([link](QXmlStreamWriter &w) { link->save(w); });
}

inline QString stateOf(SUMOConnection *link)
{
    return linkElement(link).value(QStringLiteral("state"));
}

// What a junction writes for itself, with its requests as children.
inline SumoTest::Element junctionElement(SUMOJunction *junction)
{
    return SumoTest::writtenOne([junction](QXmlStreamWriter &w) { junction->save(w); });
}

// The model's edges of a function ("internal", "crossing", "walkingarea").
inline QList<SUMOEdge *> edgesWithFunction(const SUMONetPrivate &model, const QString &function)
{
    QList<SUMOEdge *> list;
    for (SUMOEdge *edge : model.internalEdges) {
        if (edge->function() == function)
            list.append(edge);
    }
    return list;
}

inline QStringList idsOf(const QList<SUMOEdge *> &edges)
{
    QStringList ids;
    for (SUMOEdge *edge : edges)
        ids << edge->id();
    return ids;
}

inline QStringList idsOf(const QList<SUMOJunction *> &junctions)
{
    QStringList ids;
    for (SUMOJunction *junction : junctions)
        ids << junction->id();
    return ids;
}

inline QStringList idsOf(const QList<QSharedPointer<SUMOLane>> &lanes)
{
    QStringList ids;
    for (const QSharedPointer<SUMOLane> &lane : lanes)
        ids << (lane ? lane->id() : QStringLiteral("null"));
    return ids;
}

// The model's items in the order of the network file: internal edges,
// edges, junctions (each traffic light's program first), internal
// junctions, links, then detectors and bus stops.
inline void writeModel(SUMONetPrivate &model, QXmlStreamWriter &writer, bool withAdditionals = true)
{
    for (SUMOEdge *edge : qAsConst(model.internalEdges))
        edge->save(writer);
    for (SUMOEdge *edge : qAsConst(model.edges))
        edge->save(writer);
    for (SUMOJunction *junction : qAsConst(model.junctions)) {
        junction->saveTlLogic(writer);
        junction->save(writer);
    }
    for (SUMOJunction *junction : qAsConst(model.internalJunctions))
        junction->save(writer);
    for (SUMOConnection *link : qAsConst(model.connections))
        link->save(writer);
    for (SUMOConnection *link : qAsConst(model.internalConnections))
        link->save(writer);
    if (!withAdditionals)
        return;
    for (SUMODetector *detector : qAsConst(model.detectors))
        detector->save(writer);
    for (SUMOBusStop *stop : qAsConst(model.busStops))
        stop->save(writer);
}

// The whole model as text, one element per line.
inline QByteArray modelText(SUMONetPrivate &model)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    writer.writeStartElement(QStringLiteral("model"));
    writeModel(model, writer);
    writer.writeEndElement();
    return data;
}

} // namespace SumoFixture
