// Varied road networks built through the API for driving them in SUMO:
// junctions of three to five arms at odd angles, one to four lanes per
// direction, give-way side roads, one-way streets, junctions a short edge
// apart, pedestrian arms with crosswalks and signalised junctions. Every arm
// ends at a dead end with a zone that feeds it and takes traffic out of it.
#pragma once

#include "sumofixtures.h"

#include "control/granule.h"
#include "control/signalgroup.h"
#include "control/taz.h"

#include <QLineF>
#include <QSet>
#include <QtMath>

namespace DriveNet {

using namespace Kavrela;
using namespace SumoFixture;

// The point at a distance and angle (degrees, counter-clockwise from east).
inline QPointF polar(const QPointF &from, double angle, double distance)
{
    const double a = qDegreesToRadians(angle);
    return from + QPointF(std::cos(a) * distance, std::sin(a) * distance);
}

// The heading of the line from the edge's start to its end, in degrees
// counter-clockwise from east.
inline double heading(Edge *edge)
{
    const QPointF d = edge->end()->pos() - edge->start()->pos();
    return qRadiansToDegrees(std::atan2(d.y(), d.x()));
}

// Lane connections at a node from every incoming to every outgoing edge but
// the way back: right turns from the rightmost lane into the rightmost one,
// left turns from the leftmost into the leftmost, straight on lane by lane
// as far as both edges have lanes. Lanes that carry no car are left out.
inline void connectNode(Network *net, Node *node)
{
    const QList<Edge *> edges = node->edges();
    for (Edge *in : edges) {
        if (in->end() != node)
            continue;
        QList<Lane *> from;
        for (Lane *lane : in->lanes()) {
            if (lane->allowed() & Lane::vcPassenger)
                from << lane;
        }
        for (Edge *out : edges) {
            if (out->start() != node || out->end() == in->start())
                continue;
            QList<Lane *> to;
            for (Lane *lane : out->lanes()) {
                if (lane->allowed() & Lane::vcPassenger)
                    to << lane;
            }
            if (from.isEmpty() || to.isEmpty())
                continue;
            // Turn angle, positive to the left.
            double turn = heading(out) - heading(in);
            while (turn > 180)
                turn -= 360;
            while (turn <= -180)
                turn += 360;
            if (turn < -40) {
                addConnection(net, from.constFirst(), to.constFirst());
            } else if (turn > 40) {
                addConnection(net, from.constLast(), to.constLast());
            } else {
                for (int i = 0; i < qMin(from.size(), to.size()); ++i)
                    addConnection(net, from.at(i), to.at(i));
            }
        }
    }
}

// One arm of a junction: its direction, the lanes towards the junction and
// away from it, whether the lanes towards it give way, and its length.
struct Arm
{
    double angle = 0;
    int in = 1;
    int out = 1;
    bool giveWay = false;
    double length = 100;
};

struct Junction
{
    Node *centre = nullptr;
    QList<Node *> ends;
    QList<Edge *> in;  // null where the arm is one-way outward
    QList<Edge *> out; // null where the arm is one-way inward
};

// A road of two one-way edges (either may have no lanes, then it is left
// out) between two nodes.
inline QPair<Edge *, Edge *> addTwoWay(Network *net, Node *a, Node *b, int ab, int ba,
                                       double width = 3.25)
{
    Edge *forward = ab > 0 ? addRoad(net, a, b, ab, width) : nullptr;
    Edge *backward = ba > 0 ? addRoad(net, b, a, ba, width) : nullptr;
    return qMakePair(forward, backward);
}

inline Junction addJunction(Network *net, const QPointF &pos, const QList<Arm> &arms,
                            Node::Type type = Node::Junction)
{
    Junction j;
    j.centre = addNode(net, pos, type);
    for (const Arm &arm : arms) {
        Node *end = addNode(net, polar(pos, arm.angle, arm.length), Node::DeadEnd);
        j.ends << end;
        const auto road = addTwoWay(net, end, j.centre, arm.in, arm.out);
        j.in << road.first;
        j.out << road.second;
        if (road.first && arm.giveWay) {
            for (Lane *lane : road.first->lanes())
                lane->setGiveWay(true);
        }
    }
    return j;
}

// A zone at every dead end: edges leaving it are its sources, edges
// reaching it its sinks.
inline QList<Taz *> addZones(Network *net)
{
    QList<Taz *> zones;
    const QList<Node *> nodes = net->findChildren<Node *>();
    const QList<Edge *> edges = net->findChildren<Edge *>();
    for (Node *node : nodes) {
        if (node->type() != Node::DeadEnd)
            continue;
        auto *zone = new Taz(net);
        zone->setPos(node->pos());
        net->addItem(zone, 0);
        for (Edge *edge : edges) {
            if (edge->start() == node)
                zone->addEdge(edge, 5, true);
            if (edge->end() == node)
                zone->addEdge(edge, 5, false);
        }
        zones << zone;
    }
    return zones;
}

// Whether cars get from a source of zone a to a sink of zone b along lane
// connections.
inline bool reaches(Taz *a, Taz *b)
{
    QSet<Edge *> sinks;
    for (Edge *edge : b->sinkEdges())
        sinks << edge;
    QList<Edge *> open = a->sourceEdges();
    QSet<Edge *> seen(open.cbegin(), open.cend());
    while (!open.isEmpty()) {
        Edge *edge = open.takeFirst();
        if (sinks.contains(edge))
            return true;
        for (Lane *lane : edge->lanes()) {
            if (!lane->hasStopline(nullptr) || !lane->stopline())
                continue;
            for (Connection *connection : lane->stopline()->connections()) {
                Lane *to = connection->endLane();
                Edge *next = to ? to->edge() : nullptr;
                if (next && !seen.contains(next)) {
                    seen << next;
                    open << next;
                }
            }
        }
    }
    return false;
}

// The networks of the table.
enum Kind {
    ThreeArmPriority,
    FourArmPriority,
    FiveArmPriority,
    TwoJunctionsClose,
    OneWayGrid,
    PedestrianArm,
    SignalisedOverlap,
};

inline void build(Network *net, Kind kind)
{
    switch (kind) {
    case ThreeArmPriority: {
        // A main road with two lanes each way bending slightly, a side road
        // meeting it at 70 degrees that gives way.
        const Junction j = addJunction(net, QPointF(0, 0),
                                       {{185, 2, 2, false}, {5, 2, 2, false}, {-70, 1, 1, true}});
        connectNode(net, j.centre);
        break;
    }
    case FourArmPriority: {
        // Arms at odd angles; the main road has two lanes towards the
        // junction and one away from it, the side roads give way, one of
        // them with three lanes.
        const Junction j = addJunction(net, QPointF(0, 0),
                                       {{10, 2, 1, false},
                                        {97, 3, 1, true},
                                        {175, 2, 2, false},
                                        {290, 1, 1, true}});
        connectNode(net, j.centre);
        break;
    }
    case FiveArmPriority: {
        const Junction j = addJunction(net, QPointF(0, 0),
                                       {{0, 2, 2, false},
                                        {75, 1, 1, true},
                                        {140, 1, 1, true},
                                        {180, 2, 2, false},
                                        {260, 1, 2, true}});
        connectNode(net, j.centre);
        break;
    }
    case TwoJunctionsClose: {
        // Two junctions 14 m apart on a main road, a give-way side road at
        // each, on opposite sides.
        Node *a = addNode(net, QPointF(0, 0));
        Node *b = addNode(net, QPointF(14, 0));
        addTwoWay(net, a, b, 2, 2);
        for (const auto &arm : {qMakePair(a, 180.0), qMakePair(b, 0.0)}) {
            Node *end = addNode(net, polar(arm.first->pos(), arm.second, 100), Node::DeadEnd);
            addTwoWay(net, end, arm.first, 2, 2);
        }
        const QList<QPair<Node *, double>> sides = {qMakePair(a, 80.0), qMakePair(b, -95.0)};
        for (const auto &side : sides) {
            Node *end = addNode(net, polar(side.first->pos(), side.second, 100), Node::DeadEnd);
            const auto road = addTwoWay(net, end, side.first, 1, 1);
            for (Lane *lane : road.first->lanes())
                lane->setGiveWay(true);
        }
        connectNode(net, a);
        connectNode(net, b);
        break;
    }
    case OneWayGrid: {
        // Three one-way streets crossing a four-lane one-way arterial; the
        // streets give way, alternating in direction.
        const double xs[] = {0, 90, 180};
        QList<Node *> row;
        Node *west = addNode(net, QPointF(-100, 0), Node::DeadEnd);
        Node *previous = west;
        for (double x : xs) {
            Node *node = addNode(net, QPointF(x, 0));
            addRoad(net, previous, node, 4, 3.25);
            previous = node;
            row << node;
        }
        addRoad(net, previous, addNode(net, QPointF(280, 0), Node::DeadEnd), 4, 3.25);
        for (int i = 0; i < row.size(); ++i) {
            Node *node = row.at(i);
            Node *south = addNode(net, node->pos() + QPointF(i == 1 ? 8 : 0, -100), Node::DeadEnd);
            Node *north = addNode(net, node->pos() + QPointF(0, 100), Node::DeadEnd);
            Edge *into = i % 2 ? addRoad(net, north, node, 2, 3.25) : addRoad(net, south, node, 1);
            i % 2 ? addRoad(net, node, south, 2, 3.25) : addRoad(net, node, north, 1);
            for (Lane *lane : into->lanes())
                lane->setGiveWay(true);
        }
        for (Node *node : row)
            connectNode(net, node);
        break;
    }
    case PedestrianArm: {
        // A priority junction of three car arms and a footpath, with a
        // crosswalk over the side road and one over the main road.
        const Junction j = addJunction(net, QPointF(0, 0),
                                       {{0, 1, 1, false}, {180, 1, 1, false}, {265, 1, 1, true}});
        Node *path = addNode(net, polar(QPointF(0, 0), 80, 60), Node::DeadEnd);
        const auto foot = addTwoWay(net, path, j.centre, 1, 1, 2.5);
        foot.first->lane(0)->setAllowed(Lane::VehicleClasses(Lane::vcPedestrian));
        foot.second->lane(0)->setAllowed(Lane::VehicleClasses(Lane::vcPedestrian));
        connectNode(net, j.centre);
        addCrossWalk(net, j.centre, j.in.at(2)->lane(0), 5, j.out.at(2)->lane(0), 5);
        addCrossWalk(net, j.centre, j.in.at(0)->lane(0), 5, j.out.at(0)->lane(0), 5);
        break;
    }
    case SignalisedOverlap: {
        // A signalised junction whose two signal groups share the straight
        // movement of the west arm, so that their greens overlap.
        const Junction j = addJunction(net, QPointF(0, 0),
                                       {{0, 2, 2, false},
                                        {88, 1, 1, false},
                                        {180, 2, 2, false},
                                        {272, 1, 1, false}},
                                       Node::Controlled);
        connectNode(net, j.centre);
        auto *granule = new Granule(QList<Node *>{j.centre}, net);
        granule->setTlId(3);
        net->addItem(granule, 0);
        auto *first = new SignalGroup(granule);
        first->setTlId(1);
        auto *second = new SignalGroup(granule);
        second->setTlId(2);
        for (int arm = 0; arm < 4; ++arm) {
            for (Lane *lane : j.in.at(arm)->lanes()) {
                for (Connection *connection : lane->stopline()->connections())
                    (arm % 2 ? second : first)->addConnection(connection);
            }
        }
        second->addConnection(connectionBetween(j.in.at(2), j.out.at(0)));
        net->addItem(first, 0);
        net->addItem(second, 0);
        break;
    }
    }
}

} // namespace DriveNet
