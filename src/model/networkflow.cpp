// Turn flows: the input flows of a traffic state spread over the network.
#include "network.h"

#include "control/taz.h"
#include "control/trafficstate.h"
#include "control/turnpercentage.h"
#include "road/edge.h"

#include <QVector>

namespace Kavrela {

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
    // The turn records of each edge reached, made on its first visit, with
    // the state's default split spread over them.
    QHash<Edge *, QList<Edge::Connection *>> turnCache;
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
                if (cached == turnCache.end()) {
                    QList<Edge::Connection *> records = c.edge->connections();
                    Edge::Connection::makeFlow(records, state->defaultTurnPercentage());
                    cached = turnCache.insert(c.edge, records);
                }
                const QList<Edge::Connection *> &turns = cached.value();
                // The turns of an approach that the state gives more than 100
                // percent in all share its flow in their proportions.
                qint64 total = 0;
                for (Edge::Connection *turn : turns)
                    total += qMax(0, state->turnPercentage(turn));
                const qint64 whole = qMax<qint64>(100, total);
                for (int i = turns.size() - 1; i >= 0; --i) {
                    Edge::Connection *turn = turns.at(i);
                    const int percent = state->turnPercentage(turn);
                    const int passedOn = int(qint64(percent) * c.flow / whole);
                    if (passedOn != 0)
                        work.append({turn->to(), passedOn, c.passed + 1});
                }
            }
        }
    }
    for (const QList<Edge::Connection *> &records : qAsConst(turnCache))
        qDeleteAll(records);
    return flows;
}

} // namespace Kavrela
