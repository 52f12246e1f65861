// The networks of the drive table: kinds of junction a traffic engineer
// meets, built through the API, each arm ending at a dead end with a zone
// that feeds it and takes traffic out of it.
#pragma once

#include "drivenets.h"

#include "road/walkingarea.h"

namespace TableNet {

using namespace Kavrela;
using namespace SumoFixture;
using DriveNet::addJunction;
using DriveNet::addTwoWay;
using DriveNet::Arm;
using DriveNet::connectNode;
using DriveNet::polar;

enum Kind {
    OnRamp,
    FiveArmPriority,
    TwoJunctionsClose,
    Corridor,
    SignalisedCrosswalks,
    BusAndTram,
    GridWithPedestrians,
    Roundabout,
    SignalisedOverlap,
    WideSkewed,
    SignalisedBusAndTram,
    Multimodal,
    CorridorWithSpur,
    FiveArmSignalised,
    PriorityCorridor,
    MultimodalPerApproach,
    WideSkewed55,
    WideSkewedTwoLaneSide,
    BusLanes,
};

// Cars per hour from each zone to each other zone a row drives with.
inline int flowOf(Kind kind)
{
    switch (kind) {
    case OnRamp:
        return 600;
    case FiveArmPriority:
    case BusAndTram:
    case SignalisedBusAndTram:
    case Multimodal:
    case MultimodalPerApproach:
        return 80;
    case WideSkewed:
    case WideSkewed55:
    case WideSkewedTwoLaneSide:
        return 80;
    case BusLanes:
        return 30;
    case FiveArmSignalised:
        return 60;
    case TwoJunctionsClose:
        return 150;
    case Corridor:
    case CorridorWithSpur:
        return 20;
    case PriorityCorridor:
        return 40;
    case GridWithPedestrians:
        return 10;
    default:
        return 150;
    }
}

inline void setGiveWay(Edge *edge)
{
    for (Lane *lane : edge->lanes())
        lane->setGiveWay(true);
}

// A one-way edge with a sidewalk as lane 0 on its right, then the lanes of
// the vehicles.
inline Edge *addStreet(Network *net, Node *from, Node *to, int lanes)
{
    Edge *edge = addRoad(net, from, to, lanes + 1, 3.25);
    edge->lane(0)->setWidth(2.5);
    edge->lane(0)->setAllowed(Lane::VehicleClasses(Lane::vcPedestrian));
    edge->setLanesOffset((lanes * 3.25 + 2.5) * 0.5);
    return edge;
}

// Crosswalks over every arm of a junction whose edges have sidewalks
// (lane 0), walking areas at the corners joining them and the sidewalks.
// in and out hold the arms' edges counter-clockwise; null where an arm has
// none.
inline QList<CrossWalk *> addCrosswalks(Network *net, Node *centre, const QList<Edge *> &in,
                                        const QList<Edge *> &out, double offset = 8)
{
    const int n = in.size();
    QList<CrossWalk *> crosswalks;
    for (int k = 0; k < n; ++k) {
        crosswalks << (in.at(k) && out.at(k) ? addCrossWalk(net, centre, in.at(k)->lane(0), offset,
                                                            out.at(k)->lane(0), offset)
                                              : nullptr);
    }
    for (int k = 0; k < n; ++k) {
        const int next = (k + 1) % n;
        if (!crosswalks.at(k) || !crosswalks.at(next))
            continue;
        auto *corner = new WalkingArea(net);
        net->addItem(corner, 0);
        corner->addCrossWalk(crosswalks.at(k), in.at(k)->lane(0), true);
        corner->addCrossWalk(crosswalks.at(next), out.at(next)->lane(0), false);
        corner->addStopline(in.at(k)->lane(0)->stopline());
        corner->addStopline(out.at(next)->lane(0)->startline());
    }
    return crosswalks;
}

// A controller for the junction with a signal group per list of arms: the
// lane connections from those arms' incoming edges (in counter-clockwise
// order of the arms) and the crosswalks over them.
inline void addSignalGroups(Network *net, Node *centre, const QList<Edge *> &in,
                            const QList<QList<int>> &groups,
                            const QList<CrossWalk *> &crosswalks = QList<CrossWalk *>())
{
    auto *granule = new Granule(QList<Node *>{centre}, net);
    granule->setTlId(1);
    net->addItem(granule, 0);
    int id = 1;
    for (const QList<int> &arms : groups) {
        auto *group = new SignalGroup(granule);
        group->setTlId(id++);
        for (int arm : arms) {
            for (Lane *lane : in.at(arm)->lanes()) {
                if (lane->stopline())
                    for (Connection *connection : lane->stopline()->connections())
                        group->addConnection(connection);
            }
            if (arm < crosswalks.size() && crosswalks.at(arm))
                group->addCrossWalk(crosswalks.at(arm));
        }
        net->addItem(group, 0);
    }
}

// The bus-and-tram junction: a main road with a bus lane on the right, a
// car lane and a tram lane in the middle each way, a side road of one lane
// each way; buses and trams straight on in their lanes, cars everywhere.
// The incoming edges of the arms in *in (east, north, west, south).
inline Node *buildBusAndTram(Network *net, Node::Type type, QList<Edge *> *in)
{
    Node *centre = addNode(net, QPointF(0, 0), type);
    QList<Edge *> out;
    for (double angle : {0.0, 90.0, 180.0, 270.0}) {
        const bool main = angle == 0.0 || angle == 180.0;
        Node *end = addNode(net, polar(centre->pos(), angle, 120), Node::DeadEnd);
        const auto road = addTwoWay(net, end, centre, main ? 3 : 1, main ? 3 : 1);
        if (main) {
            for (Edge *edge : {road.first, road.second}) {
                edge->lane(0)->setAllowed(Lane::VehicleClasses(Lane::vcBus));
                edge->lane(2)->setAllowed(Lane::VehicleClasses(Lane::vcTram));
            }
        } else if (type != Node::Controlled) {
            setGiveWay(road.first);
        }
        *in << road.first;
        out << road.second;
    }
    connectNode(net, centre);
    for (int k : {0, 2}) {
        Edge *from = in->at(k);
        Edge *to = out.at((k + 2) % 4);
        addConnection(net, from->lane(0), to->lane(0));
        addConnection(net, from->lane(2), to->lane(2));
    }
    return centre;
}

inline void build(Network *net, Kind kind)
{
    switch (kind) {
    case OnRamp: {
        // Two main lanes and a one-lane ramp that gives way run into a
        // three-lane section, the ramp into its own lane on the right.
        Node *merge = addNode(net, QPointF(0, 0));
        Node *west = addNode(net, QPointF(-300, 0), Node::DeadEnd);
        Node *ramp = addNode(net, QPointF(-250, -45), Node::DeadEnd);
        Node *east = addNode(net, QPointF(300, 0), Node::DeadEnd);
        Edge *main = addRoad(net, west, merge, 2, 3.5);
        Edge *onRamp = addRoad(net, ramp, merge, 1, 3.5);
        onRamp->setLanesOffset(8.75);
        setGiveWay(onRamp);
        Edge *section = addRoad(net, merge, east, 3, 3.5);
        addConnection(net, onRamp->lane(0), section->lane(0));
        addConnection(net, main->lane(0), section->lane(1));
        addConnection(net, main->lane(1), section->lane(2));
        break;
    }
    case FiveArmPriority:
        DriveNet::build(net, DriveNet::FiveArmPriority);
        break;
    case TwoJunctionsClose:
        DriveNet::build(net, DriveNet::TwoJunctionsClose);
        break;
    case SignalisedOverlap:
        DriveNet::build(net, DriveNet::SignalisedOverlap);
        break;
    case Corridor:
    case CorridorWithSpur: {
        // A main road with two lanes each way through a signalised junction,
        // a priority junction and another signalised junction 150 m apart;
        // side roads of one lane each way, those of the priority junction
        // give way. With a spur, the priority junction's north road is a
        // 30 m spur.
        const Node::Type types[3] = {Node::Controlled, Node::Junction, Node::Controlled};
        QList<Node *> row;
        for (int i = 0; i < 3; ++i)
            row << addNode(net, QPointF(i * 150, 0), types[i]);
        Node *west = addNode(net, QPointF(-150, 0), Node::DeadEnd);
        Node *east = addNode(net, QPointF(450, 0), Node::DeadEnd);
        addTwoWay(net, west, row.at(0), 2, 2);
        addTwoWay(net, row.at(0), row.at(1), 2, 2);
        addTwoWay(net, row.at(1), row.at(2), 2, 2);
        addTwoWay(net, row.at(2), east, 2, 2);
        for (int i = 0; i < 3; ++i) {
            for (double angle : {90.0, 270.0}) {
                const bool spur = kind == CorridorWithSpur && i == 1 && angle == 90.0;
                Node *end =
                    addNode(net, polar(row.at(i)->pos(), angle, spur ? 30 : 100), Node::DeadEnd);
                const auto road = addTwoWay(net, end, row.at(i), 1, 1);
                if (types[i] == Node::Junction)
                    setGiveWay(road.first);
            }
        }
        for (Node *node : row)
            connectNode(net, node);
        break;
    }
    case SignalisedCrosswalks: {
        // Four arms of two lanes and a sidewalk each way, crosswalks over
        // every arm, walking areas at the corners.
        Node *centre = addNode(net, QPointF(0, 0), Node::Controlled);
        QList<Edge *> in;
        QList<Edge *> out;
        for (double angle : {0.0, 90.0, 180.0, 270.0}) {
            Node *end = addNode(net, polar(centre->pos(), angle, 120), Node::DeadEnd);
            in << addStreet(net, end, centre, 2);
            out << addStreet(net, centre, end, 2);
        }
        connectNode(net, centre);
        addCrosswalks(net, centre, in, out);
        break;
    }
    case BusAndTram: {
        // The side road gives way.
        QList<Edge *> in;
        buildBusAndTram(net, Node::Junction, &in);
        break;
    }
    case SignalisedBusAndTram: {
        // Signal groups for the main road and the side road; left turns
        // give way to the opposite traffic in their green.
        QList<Edge *> in;
        Node *centre = buildBusAndTram(net, Node::Controlled, &in);
        addSignalGroups(net, centre, in, {{0, 2}, {1, 3}});
        break;
    }
    case WideSkewed:
    case WideSkewed55: {
        // A signalised junction of a main road with four lanes each way
        // and a side road of three lanes each way crossing it at 45 degrees
        // (or 55), 150 m arms; signal groups for the main road and the side
        // road, so that each left turn crosses the opposite straight
        // movement at a shallow angle deep inside the junction.
        const double side = kind == WideSkewed55 ? 55 : 45;
        const DriveNet::Junction j = addJunction(net, QPointF(0, 0),
                                                 {{0, 4, 4, false, 150},
                                                  {side, 3, 3, false, 150},
                                                  {180, 4, 4, false, 150},
                                                  {side + 180, 3, 3, false, 150}},
                                                 Node::Controlled);
        connectNode(net, j.centre);
        addSignalGroups(net, j.centre, j.in, {{0, 2}, {1, 3}});
        break;
    }
    case WideSkewedTwoLaneSide: {
        // A signalised junction of a main road with four lanes each way and
        // a side road of two lanes each way crossing it at 40 degrees: the
        // movements from the main road into the side road's acute arms bear
        // left across the opposite lanes, from the outer lanes too, and
        // cross the side road's movements just past the stop lines.
        const DriveNet::Junction j = addJunction(net, QPointF(0, 0),
                                                 {{0, 4, 4, false, 150},
                                                  {40, 2, 2, false, 150},
                                                  {180, 4, 4, false, 150},
                                                  {220, 2, 2, false, 150}},
                                                 Node::Controlled);
        connectNode(net, j.centre);
        addSignalGroups(net, j.centre, j.in, {{0, 2}, {1, 3}});
        break;
    }
    case BusLanes: {
        // A signalised junction of four equal arms with a bus lane on the
        // right and two car lanes each way, 150 m long; buses straight on
        // in their lanes, cars and buses everywhere on the car lanes. Each
        // arm's outer lanes pass just beyond the stop lines of the arms on
        // either side.
        const DriveNet::Junction j = addJunction(net, QPointF(0, 0),
                                                 {{0, 3, 3, false, 150},
                                                  {90, 3, 3, false, 150},
                                                  {180, 3, 3, false, 150},
                                                  {270, 3, 3, false, 150}},
                                                 Node::Controlled);
        for (Edge *edge : j.in + j.out)
            edge->lane(0)->setAllowed(Lane::VehicleClasses(Lane::vcBus));
        connectNode(net, j.centre);
        for (int k = 0; k < 4; ++k)
            addConnection(net, j.in.at(k)->lane(0), j.out.at((k + 2) % 4)->lane(0));
        addSignalGroups(net, j.centre, j.in, {{0, 2}, {1, 3}});
        break;
    }
    case Multimodal:
    case MultimodalPerApproach: {
        // A signalised junction of a main road with a sidewalk, a bus lane
        // and two car lanes each way and a side road with a sidewalk and
        // one lane each way; crosswalks over every arm, walking areas at
        // the corners; buses straight on in their lanes, cars everywhere.
        // Signal groups: the main road with the crosswalks over the side
        // road, the side road with those over the main road; or one per
        // approach.
        Node *centre = addNode(net, QPointF(0, 0), Node::Controlled);
        QList<Edge *> in;
        QList<Edge *> out;
        for (double angle : {0.0, 90.0, 180.0, 270.0}) {
            const bool main = angle == 0.0 || angle == 180.0;
            Node *end = addNode(net, polar(centre->pos(), angle, 120), Node::DeadEnd);
            in << addStreet(net, end, centre, main ? 3 : 1);
            out << addStreet(net, centre, end, main ? 3 : 1);
            if (main) {
                in.constLast()->lane(1)->setAllowed(Lane::VehicleClasses(Lane::vcBus));
                out.constLast()->lane(1)->setAllowed(Lane::VehicleClasses(Lane::vcBus));
            }
        }
        connectNode(net, centre);
        for (int k : {0, 2})
            addConnection(net, in.at(k)->lane(1), out.at((k + 2) % 4)->lane(1));
        addCrosswalks(net, centre, in, out);
        QList<CrossWalk *> crosswalks;
        for (int k = 0; k < 4; ++k) {
            CrossWalk *over = nullptr;
            for (CrossWalk *crosswalk : net->findChildren<CrossWalk *>()) {
                if (crosswalk->lane1() && crosswalk->lane1()->edge() == in.at(k))
                    over = crosswalk;
            }
            crosswalks << over;
        }
        // The crosswalks over the side road go with the main road; per
        // approach, each approach's group has the crosswalk to its right.
        if (kind == MultimodalPerApproach) {
            addSignalGroups(net, centre, in, {{0}, {1}, {2}, {3}},
                            {crosswalks.at(1), crosswalks.at(2), crosswalks.at(3), crosswalks.at(0)});
            break;
        }
        addSignalGroups(net, centre, in, {{0, 2}, {1, 3}},
                        {crosswalks.at(1), crosswalks.at(0), crosswalks.at(3), crosswalks.at(2)});
        break;
    }
    case FiveArmSignalised: {
        // A signalised junction of five arms at irregular angles about 70
        // degrees apart, one or two car lanes and a sidewalk each way,
        // crosswalks over every arm 9 m out and walking areas at the
        // corners; a signal group per arm and one for all crosswalks.
        Node *centre = addNode(net, QPointF(0, 0), Node::Controlled);
        QList<Edge *> in;
        QList<Edge *> out;
        const QList<QPair<double, int>> arms = {
            {0.0, 1}, {70.0, 2}, {145.0, 1}, {215.0, 2}, {290.0, 1}};
        for (const auto &arm : arms) {
            Node *end = addNode(net, polar(centre->pos(), arm.first, 120), Node::DeadEnd);
            in << addStreet(net, end, centre, arm.second);
            out << addStreet(net, centre, end, arm.second);
        }
        connectNode(net, centre);
        const QList<CrossWalk *> crosswalks = addCrosswalks(net, centre, in, out, 9);
        addSignalGroups(net, centre, in, {{0}, {1}, {2}, {3}, {4}});
        auto *walk = new SignalGroup(net->findChildren<Granule *>().constFirst());
        walk->setTlId(6);
        for (CrossWalk *crosswalk : crosswalks)
            walk->addCrossWalk(crosswalk);
        net->addItem(walk, 0);
        break;
    }
    case PriorityCorridor: {
        // A main road with two lanes each way, the right one shared by the
        // right turns and the straight movement, the left one by the
        // straight movement and the left turns, through three priority
        // junctions 120 m apart; side roads of one lane each way to the
        // north and the south that give way.
        QList<Node *> row;
        for (int i = 0; i < 3; ++i)
            row << addNode(net, QPointF(i * 120, 0));
        addTwoWay(net, addNode(net, QPointF(-120, 0), Node::DeadEnd), row.at(0), 2, 2);
        addTwoWay(net, row.at(0), row.at(1), 2, 2);
        addTwoWay(net, row.at(1), row.at(2), 2, 2);
        addTwoWay(net, row.at(2), addNode(net, QPointF(360, 0), Node::DeadEnd), 2, 2);
        for (Node *node : qAsConst(row)) {
            for (double angle : {90.0, 270.0}) {
                Node *end = addNode(net, polar(node->pos(), angle, 100), Node::DeadEnd);
                setGiveWay(addTwoWay(net, end, node, 1, 1).first);
            }
            connectNode(net, node);
        }
        break;
    }
    case GridWithPedestrians: {
        // Five by five signalised junctions 100 m apart, one lane and a
        // sidewalk each way, crosswalks over every arm and walking areas at
        // every corner; the junctions on the border have an arm out to a
        // dead end.
        const int size = 5;
        QVector<Node *> nodes;
        for (int row = 0; row < size; ++row) {
            for (int column = 0; column < size; ++column)
                nodes << addNode(net, QPointF(column * 100, row * 100), Node::Controlled);
        }
        auto at = [&](int column, int row) { return nodes.at(row * size + column); };
        // Edges of each node towards arm k (east, north, west, south).
        QHash<Node *, QVector<Edge *>> in;
        QHash<Node *, QVector<Edge *>> out;
        for (Node *node : qAsConst(nodes)) {
            in[node] = QVector<Edge *>(4, nullptr);
            out[node] = QVector<Edge *>(4, nullptr);
        }
        const int dx[4] = {1, 0, -1, 0};
        const int dy[4] = {0, 1, 0, -1};
        for (int row = 0; row < size; ++row) {
            for (int column = 0; column < size; ++column) {
                Node *node = at(column, row);
                for (int k = 0; k < 4; ++k) {
                    const int c = column + dx[k];
                    const int r = row + dy[k];
                    const bool inside = c >= 0 && c < size && r >= 0 && r < size;
                    if (inside && k >= 2)
                        continue; // made from the other end
                    const bool border = !inside;
                    if (border && (k % 2 == 0 ? (row % 2) : (column % 2)))
                        continue; // every other border node has an arm out
                    Node *other = inside ? at(c, r)
                                         : addNode(net, node->pos() + QPointF(dx[k], dy[k]) * 80,
                                                   Node::DeadEnd);
                    Edge *there = addStreet(net, node, other, 1);
                    Edge *back = addStreet(net, other, node, 1);
                    out[node][k] = there;
                    in[node][k] = back;
                    if (inside) {
                        in[other][(k + 2) % 4] = there;
                        out[other][(k + 2) % 4] = back;
                    }
                }
            }
        }
        for (Node *node : qAsConst(nodes)) {
            connectNode(net, node);
            addCrosswalks(net, node, in.value(node).toList(), out.value(node).toList());
        }
        break;
    }
    case Roundabout: {
        // Four priority junctions on a one-way ring of one wide lane, each with
        // an arm of one lane each way whose entry gives way.
        QList<Node *> ring;
        for (int k = 0; k < 4; ++k)
            ring << addNode(net, polar(QPointF(0, 0), k * 90.0, 30));
        for (int k = 0; k < 4; ++k)
            addRoad(net, ring.at(k), ring.at((k + 1) % 4), 1, 4.0);
        for (int k = 0; k < 4; ++k) {
            Node *end = addNode(net, polar(QPointF(0, 0), k * 90.0, 130), Node::DeadEnd);
            const auto road = addTwoWay(net, end, ring.at(k), 1, 1);
            setGiveWay(road.first);
        }
        for (Node *node : qAsConst(ring))
            connectNode(net, node);
        break;
    }
    }
}

} // namespace TableNet
