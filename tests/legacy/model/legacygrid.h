// The generated legacy grid of the tests: junctions in rows and columns with
// dead-end stubs and one object of most kinds on it (see build()). Nodes
// stand at metre offsets from a base point.
#pragma once

#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/control/emergencydetector.h"
#include "legacy/control/granule.h"
#include "legacy/control/ptstop.h"
#include "legacy/control/route.h"
#include "legacy/control/signalgroup.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/model/kavrel.h"
#include "legacy/model/polygonobject.h"
#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/edge.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/road/split.h"
#include "legacy/road/walkingarea.h"

#include <QVector>
#include <QXmlStreamReader>

namespace LegacyGrid {

// The geographic point x metres east and y metres north of the base.
inline QPointF at(double x, double y)
{
    return translatePoint(QPointF(30.5, 50.4), x, y);
}

inline Node *addNode(Kavrel &net, double x, double y, Node::Type type)
{
    auto *node = new Node(&net);
    node->setPos(at(x, y));
    node->setType(type);
    net.addItem(node);
    return node;
}

inline Edge *addEdge(Kavrel &net, Node *a, Node *b, int forward, int backward)
{
    auto *edge = new Edge(&net);
    edge->setStart(a);
    edge->setEnd(b);
    net.addItem(edge);
    edge->setforwardLanes(forward);
    edge->setBackwardLanes(backward);
    return edge;
}

// A grid of cols x rows junctions 60 m apart with dead-end stubs west and
// east, automatic connections, and one object of most kinds: a custom edge
// skeleton, splits, a crosswalk in a walking area and a signal group, a
// detector group, a public-transport stop, a route with a detector, a
// polygon and an emergency detector.
inline void build(Kavrel &net, int cols, int rows)
{
    QVector<Node *> grid;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            grid << addNode(net, c * 60.0, r * 60.0, Node::Junction);
    }
    QList<Edge *> edges;
    QList<Edge *> stubs;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            Node *here = grid.at(r * cols + c);
            if (c + 1 < cols)
                edges << addEdge(net, here, grid.at(r * cols + c + 1), 1 + (r + c) % 2, 1);
            if (r + 1 < rows)
                edges << addEdge(net, here, grid.at((r + 1) * cols + c), 1, 1 + c % 2);
        }
        stubs << addEdge(net, addNode(net, -40, r * 60.0, Node::DeadEnd), grid.at(r * cols), 1, 1);
        stubs << addEdge(net, grid.at(r * cols + cols - 1),
                         addNode(net, (cols - 1) * 60.0 + 40, r * 60.0, Node::DeadEnd), 2, 1);
    }
    grid.first()->setType(Node::Controlled);
    for (Node *node : qAsConst(grid))
        node->makeConnections();

    Edge *bent = edges.first();
    bent->setSkeleton(GeoPolyline(QVector<QPointF>{bent->start()->pos(), at(30, 6),
                                                   bent->end()->pos()},
                                  false),
                      true);
    Lane *lane = edges.at(1)->lane(0);
    for (const auto &split : {qMakePair(20.0, int(Split::vcPedestrian)), qMakePair(35.0, 0)}) {
        auto *s = new Split(lane);
        s->setDistance(split.first);
        s->setAllowed(Split::VehicleClasses(split.second));
        lane->addSplit(s);
        net.addItem(s);
    }

    Node *junction = grid.at(cols + 1 < grid.size() ? cols + 1 : 0);
    Edge *across = junction->edge(0);
    auto *walk = new CrossWalk(&net);
    walk->setJunction(junction);
    walk->setLane1(across->lane(0));
    walk->setLane2(across->lane(across->lanesCount() - 1));
    walk->setOffset1(6);
    walk->setOffset2(6);
    net.addItem(walk);
    auto *area = new WalkingArea(&net);
    area->addCrossWalk(walk, across->lane(0), true);
    area->addStopline(across->lane(0)->stopline());
    net.addItem(area);

    auto *granule = new Granule(&net);
    granule->addNode(grid.first());
    granule->addNode(junction);
    auto *group = new SignalGroup(granule);
    const QList<Connection *> connections = grid.first()->connections();
    for (int i = 0; i < connections.size(); i += 2)
        group->addConnection(connections.at(i));
    group->addCrossWalk(walk);
    net.addItem(granule);

    Edge *detected = edges.at(2);
    auto *detectors = new DetectorGroup(detected);
    for (Lane *l : detected->lanes()) {
        auto *detector = new Detector(l);
        detector->setDistance(12);
        detectors->addDetector(detector);
        net.addItem(detector);
    }
    net.addItem(detectors);
    auto *stop = new PtStop(edges.last()->lane(0));
    stop->setDistance(15);
    net.addItem(stop);

    // Across the grid, from the first west stub to the last east stub.
    if (Route *route = net.findRoute(stubs.first(), stubs.first()->end(), stubs.last())) {
        net.addItem(route);
        auto *detector = new Detector(route);
        detector->setDistance(30);
        net.addItem(detector);
    }

    // A partial route keeps its stored skeleton and stays stale: every pass
    // reports it.
    auto *partial = new Route(&net);
    const QString element =
        QStringLiteral("<Route edges=\"%1 %2\" edges_dir=\"true true\" partial=\"true\" "
                       "skeleton=\"%3\"/>")
            .arg(edges.at(0)->id())
            .arg(edges.at(1)->id())
            .arg(GeoPolyline(QVector<QPointF>{at(0, 0), at(60, 0), at(60, 60)}, false).toString(false));
    QXmlStreamReader reader(element);
    reader.readNextStartElement();
    partial->load(reader, &net);
    net.addItem(partial);

    auto *polygon = new PolygonObject();
    polygon->setShape(GeoShape(QVector<QPointF>{at(0, -20), at(30, -25), at(15, -40), at(0, -20)}, false));
    net.addItem(polygon);
    auto *emergency = new EmergencyDetector(grid.last());
    emergency->setPos(at(5, 5));
    net.addItem(emergency);
}

} // namespace LegacyGrid
