// Networks for the tests of the legacy SUMO model, built in code, and a text
// dump of the model (metres from the fixture's base point, one decimal).
#pragma once

#include "legacyfixture.h"

#include "legacy/control/ptstop.h"
#include "legacy/road/split.h"
#include "legacy/sumo/sumoitems.h"
#include "legacy/sumo/sumonet_p.h"
#include "legacy/road/walkingarea.h"

#include <QStringList>

#include <algorithm>

// The ids of the edges, in list order.
inline QStringList edgeIds(const QList<SUMOEdge *> &edges)
{
    QStringList ids;
    for (const SUMOEdge *edge : edges)
        ids << edge->id();
    return ids;
}

class SumoFixture : public LegacyFixture
{
public:
    SumoFixture() { initPlane(); }

    // A node with the given id, metres from the base point.
    Node *node(int id, const QPointF &metresPos, Node::Type type)
    {
        auto *n = new Node(&net);
        n->setPos(at(metresPos));
        n->setType(type);
        net.addItem(n, id);
        return n;
    }

    // A new registered split of the lane at distance (metres from the lane's
    // end) allowing the classes.
    Split *split(Lane *lane, double distance, int allowed = Split::defaultClasses,
                 double maxSpeed = 60.0)
    {
        auto *s = new Split(lane);
        s->setDistance(distance);
        s->setAllowed(Split::VehicleClasses(allowed));
        s->setMaxSpeed(maxSpeed);
        lane->addSplit(s);
        net.addItem(s, 0);
        return s;
    }

    PtStop *stop(Lane *lane, double distance, double length, const QString &name = QString())
    {
        auto *s = new PtStop(lane);
        s->setDistance(distance);
        s->setLength(length);
        s->setObjectName(name);
        net.addItem(s, 0);
        return s;
    }

    WalkingArea *walkingArea()
    {
        auto *area = new WalkingArea(&net);
        net.addItem(area);
        return area;
    }

    // ---- the networks of the dump tests

    // West and east dead ends 200 m apart, one lane each way; a split 80 m
    // before the end of the forward lane lowers its speed and cuts the road.
    void buildStraightRoad()
    {
        west = node(2, QPointF(-100, 0), Node::DeadEnd);
        east = node(3, QPointF(100, 0), Node::DeadEnd);
        westEdge = edge(west, east, 1, 1);
        split(westEdge->lane(0), 80, Split::defaultClasses, 30);
        stop(westEdge->lane(1), 40, 12, QStringLiteral("halt"));
    }

    // A T junction of type Junction: west and east arms with a lane each way,
    // a south arm with one lane towards the junction; all connections made.
    void buildTJunction()
    {
        centre = node(1, QPointF(0, 0), Node::Junction);
        west = node(2, QPointF(-60, 0), Node::DeadEnd);
        east = node(3, QPointF(60, 0), Node::DeadEnd);
        south = node(4, QPointF(0, -60), Node::DeadEnd);
        westEdge = edge(west, centre, 1, 1);
        eastEdge = edge(centre, east, 1, 1);
        southEdge = edge(south, centre, 1, 0);
        centre->makeConnections();
    }

    // A signalised four-arm junction: two lanes each way on the west arm (the
    // inner inbound lane for trams only), one lane each way elsewhere;
    // crosswalks over the west and north arms, a walking area at the north-west
    // corner that feeds the west crossing, and a bus stop on the east arm.
    void buildFourArms()
    {
        centre = node(1, QPointF(0, 0), Node::Controlled);
        west = node(2, QPointF(-80, 0), Node::DeadEnd);
        east = node(3, QPointF(80, 0), Node::DeadEnd);
        south = node(4, QPointF(0, -80), Node::DeadEnd);
        north = node(5, QPointF(0, 80), Node::DeadEnd);
        westEdge = edge(west, centre, 2, 2);
        eastEdge = edge(centre, east, 1, 1);
        southEdge = edge(south, centre, 1, 1);
        northEdge = edge(centre, north, 1, 1);
        westEdge->lane(1)->setAllowed(Split::VehicleClasses(Split::vcTram));
        centre->makeConnections();
        cwWest = crosswalk(westEdge->lane(0), westEdge->lane(3), 2, centre);
        cwNorth = crosswalk(northEdge->lane(0), northEdge->lane(1), 2, centre);
        cornerArea = walkingArea();
        cornerArea->addCrossWalk(cwWest, westEdge->lane(0), true);
        cornerArea->addCrossWalk(cwNorth, northEdge->lane(1), false);
        cornerArea->addStopline(northEdge->lane(1)->stopline());
        stop(eastEdge->lane(0), 30, 15, QStringLiteral("market"));
    }

    // A junction whose east arm ends in a dead end; the east arm has a
    // sidewalk (a pedestrian lane) each way beside its car lanes.
    void buildDeadEndSidewalk()
    {
        centre = node(1, QPointF(0, 0), Node::Junction);
        west = node(2, QPointF(-70, 0), Node::DeadEnd);
        east = node(3, QPointF(70, 0), Node::DeadEnd);
        westEdge = edge(west, centre, 1, 1);
        eastEdge = edge(centre, east, 2, 2);
        eastEdge->lane(0)->setAllowed(Split::VehicleClasses(Split::vcPedestrian));
        eastEdge->lane(3)->setAllowed(Split::VehicleClasses(Split::vcPedestrian));
        centre->makeConnections();
    }

    // A signalised junction of four arms from dead ends (west 2, east 3,
    // south 4, north 5), each with a sidewalk on either side of its car
    // lanes: lane 0 towards the junction, lane 3 away from it. Crosswalks
    // span the north and south arms between their sidewalks, 10 m from the
    // centre, unless crosswalks is false; the junction has no vehicle links,
    // so that pedestrians walk only where walking areas and crossings lead.
    void buildSidewalkCross(bool crosswalks = true)
    {
        centre = node(1, QPointF(0, 0), Node::Controlled);
        west = node(2, QPointF(-70, 0), Node::DeadEnd);
        east = node(3, QPointF(70, 0), Node::DeadEnd);
        south = node(4, QPointF(0, -70), Node::DeadEnd);
        north = node(5, QPointF(0, 70), Node::DeadEnd);
        westEdge = edge(west, centre, 2, 2);
        eastEdge = edge(east, centre, 2, 2);
        southEdge = edge(south, centre, 2, 2);
        northEdge = edge(north, centre, 2, 2);
        for (Edge *arm : {westEdge, eastEdge, southEdge, northEdge}) {
            for (Lane *lane : {arm->lane(0), arm->lane(3)}) {
                lane->setWidth(2.0);
                lane->setAllowed(Split::VehicleClasses(Split::vcPedestrian));
            }
        }
        if (!crosswalks)
            return;
        cwNorth = crosswalk(northEdge->lane(0), northEdge->lane(3), 10, centre);
        cwSouth = crosswalk(southEdge->lane(0), southEdge->lane(3), 10, centre);
    }

    // ---- the dump

    static QString number(double v)
    {
        QString text = QString::number(v, 'f', 1);
        return text == QLatin1String("-0.0") ? QStringLiteral("0.0") : text;
    }

    static QString points(const QVector<QPointF> &geo)
    {
        QStringList list;
        for (const QPointF &p : geo) {
            const QPointF m = metres(p);
            list << number(m.x()) + QLatin1Char(',') + number(m.y());
        }
        return list.join(QLatin1Char(' '));
    }

    static QString laneIds(const QList<QSharedPointer<SUMOLane>> &lanes)
    {
        QStringList ids;
        for (const QSharedPointer<SUMOLane> &lane : lanes)
            ids << (lane ? lane->id() : QStringLiteral("null"));
        return ids.join(QLatin1Char(' '));
    }

    static QString laneLine(const QSharedPointer<SUMOLane> &lane)
    {
        return QStringLiteral("    lane %1 allow %2 speed %3 width %4 length %5 shape %6\n")
            .arg(lane->id())
            .arg(lane->allowed())
            .arg(number(lane->maxSpeed()), number(lane->width()), number(lane->length()),
                 points(lane->shape().points()));
    }

    static QString edgeText(const SUMOEdge *edge)
    {
        QString text = QStringLiteral("  %1 from %2 to %3 forward %4 deadEnd %5")
                           .arg(edge->id(), edge->from(), edge->to())
                           .arg(int(edge->forward()))
                           .arg(int(edge->isDeadEnd()));
        if (!edge->function().isEmpty())
            text += QStringLiteral(" function ") + edge->function();
        if (edge->isCrossing())
            text += QStringLiteral(" crossing '%1'").arg(edge->crossingEdges());
        if (edge->junction())
            text += QStringLiteral(" junction ") + edge->junction()->id();
        text += QLatin1Char('\n');
        if (!edge->shape().isEmpty())
            text += QStringLiteral("    shape %1\n").arg(points(edge->shape().points()));
        for (const QSharedPointer<SUMOLane> &lane : edge->lanes())
            text += laneLine(lane);
        return text;
    }

    static QString connectionText(const SUMOConnection *c)
    {
        return QStringLiteral("%1 -> %2 dir %3 state %4 via %5 index %6 tl '%7' net %8")
            .arg(c->from() ? c->from()->id() : QStringLiteral("null"),
                 c->to() ? c->to()->id() : QStringLiteral("null"), c->dir(), c->state(),
                 c->via() ? c->via()->id() : QStringLiteral("-"))
            .arg(c->tlIndex())
            .arg(c->tl())
            .arg(c->netConnectionId());
    }

    // A stop or start line by the edge id and lane index of its lane.
    static QString lineName(Stopline *line)
    {
        Lane *lane = line->lane();
        return QStringLiteral("edge %1 lane %2 %3")
            .arg(lane->edge()->id())
            .arg(lane->edge()->laneIndex(lane))
            .arg(line->isStopline() ? QStringLiteral("stop") : QStringLiteral("start"));
    }

    static QString dump(const SUMONetPrivate &m)
    {
        QString text = QStringLiteral("junctions\n");
        for (const SUMOJunction *j : m.junctions) {
            text += QStringLiteral("  %1 %2 at %3").arg(j->id(), j->type(), points({j->pos()}));
            if (!j->incomingLanes().isEmpty())
                text += QStringLiteral(" incoming ") + laneIds(j->incomingLanes());
            QList<QSharedPointer<SUMOLane>> internal;
            for (int i = 0; i < j->internalLanesCount(); ++i)
                internal << j->internalLane(i);
            if (!internal.isEmpty())
                text += QStringLiteral(" internal ") + laneIds(internal);
            text += QLatin1Char('\n');
            for (int i = 0; i < j->connectionsCount(); ++i) {
                const SUMOConnection *c = j->connection(i);
                text += QStringLiteral("    link ") + connectionText(c)
                        + (c->forcedCont() ? QStringLiteral(" forced") : QString())
                        + (c->keepClear() ? QString() : QStringLiteral(" not-clear")) + QLatin1Char('\n');
            }
            for (int i = 0; i < j->requestCount(); ++i)
                text += QStringLiteral("    request %1 %2\n").arg(i).arg(j->request(i).join(QLatin1Char(' ')));
        }
        text += QStringLiteral("internal junctions\n");
        for (const SUMOJunction *j : m.internalJunctions) {
            QList<QSharedPointer<SUMOLane>> internal;
            for (int i = 0; i < j->internalLanesCount(); ++i)
                internal << j->internalLane(i);
            text += QStringLiteral("  %1 %2 at %3 incoming %4 internal %5\n")
                        .arg(j->id(), j->type(), points({j->pos()}), laneIds(j->incomingLanes()),
                             laneIds(internal));
        }
        text += QStringLiteral("edges\n");
        for (const SUMOEdge *e : m.edges)
            text += edgeText(e);
        text += QStringLiteral("internal edges\n");
        for (const SUMOEdge *e : m.internalEdges)
            text += edgeText(e);
        text += QStringLiteral("internal connections\n");
        for (const SUMOConnection *c : m.internalConnections)
            text += QStringLiteral("  ") + connectionText(c) + QLatin1Char('\n');
        QStringList lines;
        for (auto it = m.lineLanes.cbegin(); it != m.lineLanes.cend(); ++it)
            lines << QStringLiteral("  %1 -> %2\n").arg(lineName(it.key()), it.value()->id());
        std::sort(lines.begin(), lines.end());
        text += QStringLiteral("line lanes\n") + lines.join(QString());
        text += QStringLiteral("bus stops\n");
        for (const SUMOBusStop *s : m.busStops)
            text += QStringLiteral("  %1 lane %2 from %3 to %4\n")
                        .arg(s->id(), s->lane() ? s->lane()->id() : QStringLiteral("null"),
                             number(s->startPos()), number(s->endPos()));
        text += QStringLiteral("routes\n");
        for (auto it = m.routeEdges.cbegin(); it != m.routeEdges.cend(); ++it) {
            QStringList ids;
            for (const SUMOEdge *e : *it.value())
                ids << e->id();
            text += QStringLiteral("  %1: %2\n").arg(it.key(), ids.join(QLatin1Char(' ')));
        }
        text += QStringLiteral("detectors\n");
        for (const SUMODetector *d : m.detectors) {
            QStringList lanes;
            if (d->lane())
                lanes << d->lane()->id();
            for (const QSharedPointer<SUMOLane> &lane : d->lanes())
                lanes << lane->id();
            text += QStringLiteral("  %1 on %2 at %3 to %4\n")
                        .arg(d->id(), lanes.join(QLatin1Char(' ')), number(d->pos()), number(d->endPos()));
        }
        text += QStringLiteral("zones\n");
        for (const SUMONetPrivate::TazRecord *r : m.tazRecords)
            text += QStringLiteral("  %1 source %2 %3 sink %4 %5\n")
                        .arg(r->id, r->source ? r->source->id() : QStringLiteral("-"))
                        .arg(r->sourceWeight)
                        .arg(r->sink ? r->sink->id() : QStringLiteral("-"))
                        .arg(r->sinkWeight);
        return text;
    }

    Node *south = nullptr;
    Node *north = nullptr;
    Edge *southEdge = nullptr;
    Edge *northEdge = nullptr;
    CrossWalk *cwWest = nullptr;
    CrossWalk *cwNorth = nullptr;
    CrossWalk *cwSouth = nullptr;
    WalkingArea *cornerArea = nullptr;
};
