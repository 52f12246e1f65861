// Turn flows: the input flows of a traffic state spread over the network.
#include "network.h"

#include "control/taz.h"
#include "control/trafficstate.h"
#include "control/turnpercentage.h"
#include "geometry/geopolyline.h"
#include "road/connection.h"
#include "road/edge.h"
#include "road/lane.h"
#include "road/road_p.h"
#include "road/stopline.h"

#include <QSet>
#include <QVector>

namespace Kavrela {

namespace {

// A turn at the end of an edge: the edge turned into and the share of the
// edge's traffic that takes it, in percent.
struct Turn
{
    Edge *to;
    int percent;
};

// Turn records: one turn per edge that a lane connection at the end of the
// edge leads onto, with its turn class; the default split of the state is
// spread over the records by turn class, and the state's own percentage for
// a pair of edges replaces the share. This is the job of the edge's turn
// records (Edge::connections() and Edge::Connection::makeFlow) once they are
// part of the library; until then it is done here the same way.
QList<Turn> turnsAt(Edge *edge, TrafficState *state)
{
    QList<Turn> turns;
    if (edge->skeleton().isEmpty())
        return turns;
    QList<Edge *> targets;
    QList<Connection::Direction> types;
    QSet<Edge *> seen;
    const QList<Lane *> lanes = edge->lanes();
    for (Lane *lane : lanes) {
        if (!lane->hasStopline(nullptr) || lane->endNode() != edge->end())
            continue;
        const QList<Connection *> connections = lane->stopline()->connections();
        for (Connection *connection : connections) {
            Lane *endLane = connection->endLane();
            Edge *to = endLane ? endLane->edge() : nullptr;
            if (!to || to == edge || seen.contains(to))
                continue;
            seen.insert(to);
            if (to->carriagewaySkeleton().isEmpty())
                continue;
            const GeoPolyline &in = edge->carriagewaySkeleton();
            Connection::Direction type = Connection::turnaround;
            if (!in.isEmpty()) {
                double angle =
                    to->carriagewaySkeleton().firstLine().angle() - in.lastLine().angle();
                if (angle < 0)
                    angle += 360;
                type = Road::turnClass(angle);
            }
            targets.append(to);
            types.append(type);
        }
    }

    // The default split over the turn classes present: the share of a
    // missing class goes in equal parts (of the number of turns) to the
    // classes present, the rest of 100 to the first class present.
    const TurnPercentage split = state->defaultTurnPercentage();
    int count[4] = {0, 0, 0, 0};
    for (Connection::Direction type : qAsConst(types))
        ++count[type];
    const int n = count[0] + count[1] + count[2] + count[3];
    int share[4] = {0, 0, 0, 0};
    if (n > 0) {
        for (int t = 0; t < 4; ++t)
            share[t] = split.percent[t];
        for (int j = 0; j < 4; ++j) {
            if (count[j] > 0)
                continue;
            share[j] = 0;
            for (int k = 0; k < 4; ++k) {
                if (k != j && count[k] > 0)
                    share[k] += split.percent[j] / n;
            }
        }
        const int rest = 100 - (share[0] + share[1] + share[2] + share[3]);
        for (int t = 0; t < 4 && rest != 0; ++t) {
            if (count[t] > 0) {
                share[t] += rest;
                break;
            }
        }
    }
    for (int i = 0; i < targets.size(); ++i) {
        const int type = types.at(i);
        const int percent = share[type] / count[type];
        turns.append({targets.at(i), state->turnPercentage(edge, targets.at(i), percent)});
    }
    return turns;
}

} // namespace

QHash<Edge *, int> Network::makeFlow(TrafficState *state)
{
    QHash<Edge *, int> flows;
    if (!state)
        return flows;

    // A contribution that has passed more edges than the network has runs
    // round a cycle of turns that keeps all of it; it stops there.
    const int limit = findChildren<Edge *>().size();
    struct Contribution
    {
        Edge *edge;
        int flow;
        int passed; // edges entered, this one included
    };
    QHash<Edge *, QList<Turn>> turnCache;
    QVector<Contribution> work;

    const TrafficState::InputFlows &inputs = state->inputFlowData();
    for (auto zone = inputs.constBegin(); zone != inputs.constEnd(); ++zone) {
        const qint64 input = zone.value();
        const Taz::EdgesData &links = zone.key()->edgesData();
        for (auto link = links.constBegin(); link != links.constEnd(); ++link) {
            if (!link.value()->source)
                continue;
            work.append({link.key(), int(link.value()->flowPart * input / 100), 1});
            // Depth first, each edge's turns in their order.
            while (!work.isEmpty()) {
                const Contribution c = work.takeLast();
                if (c.flow == 0 || c.passed > limit)
                    continue;
                flows[c.edge] += c.flow;
                auto cached = turnCache.find(c.edge);
                if (cached == turnCache.end())
                    cached = turnCache.insert(c.edge, turnsAt(c.edge, state));
                const QList<Turn> &turns = cached.value();
                for (int i = turns.size() - 1; i >= 0; --i) {
                    const int passedOn = int(qint64(turns.at(i).percent) * c.flow / 100);
                    if (passedOn != 0)
                        work.append({turns.at(i).to, passedOn, c.passed + 1});
                }
            }
        }
    }
    return flows;
}

} // namespace Kavrela
