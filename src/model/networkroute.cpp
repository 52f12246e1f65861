// Route search: the edges a vehicle drives over between control edges.
#include "network.h"

#include "road/edge.h"
#include "road/node.h"

#include <QVector>
#include <QtNumeric>

#include <algorithm>
#include <limits>
#include <optional>
#include <queue>
#include <vector>

namespace Kavrela {

namespace {

// Shortest chains between edges, with the edges as vertices and the step cost
// Edge::weight. The candidates are the edges of the network in depth-first
// child order, without an edge that is being destroyed (objects that hear of
// its destruction may search again while it still stands between its
// nodes). Among unvisited candidates of equal cost the one that comes last in
// that order is settled first, and a cost is only replaced by a strictly
// smaller one; so the chain found is the one that a search scanning every
// candidate for the cheapest one finds, at the cost of only the edges that
// leave each settled edge's end node.
class LegSearch
{
public:
    explicit LegSearch(Network *network) : m_candidates(liveEdges(network))
    {
        m_index.reserve(m_candidates.size());
        for (int i = 0; i < m_candidates.size(); ++i)
            m_index.insert(m_candidates.at(i), i);
        m_cost.resize(m_candidates.size());
        m_visited.resize(m_candidates.size());
        m_predecessor.resize(m_candidates.size());
    }

    // The inner edges of the cheapest chain from one edge to another, in
    // driving order; false when there is no chain with inner edges.
    bool find(Edge *from, Edge *to, Lane::VehicleClasses classes, QList<Edge *> *chain)
    {
        const int start = m_index.value(from, -1);
        const int target = m_index.value(to, -1);
        if (start < 0 || target < 0)
            return false;
        m_cost.fill(std::numeric_limits<double>::infinity());
        m_visited.fill(false);
        m_predecessor.fill(-1);

        std::priority_queue<Entry, std::vector<Entry>, SettledLater> queue;
        m_cost[start] = 0;
        queue.push({0, start});
        while (!queue.empty()) {
            const Entry entry = queue.top();
            queue.pop();
            if (m_visited.at(entry.index) || entry.cost != m_cost.at(entry.index))
                continue;
            m_visited[entry.index] = true;
            if (entry.index == target)
                return collect(start, target, chain);

            Edge *edge = m_candidates.at(entry.index);
            Node *node = edge->end();
            if (!node)
                continue;
            const QList<Edge *> next = node->edges();
            for (Edge *candidate : next) {
                const int index = m_index.value(candidate, -1);
                if (index < 0 || m_visited.at(index))
                    continue;
                const double weight = edge->weight(candidate, classes);
                if (!qIsFinite(weight))
                    continue;
                const double cost = m_cost.at(entry.index) + weight;
                if (cost < m_cost.at(index)) {
                    m_cost[index] = cost;
                    m_predecessor[index] = entry.index;
                    queue.push({cost, index});
                }
            }
        }
        return false;
    }

private:
    static QList<Edge *> liveEdges(Network *network)
    {
        QList<Edge *> edges = network->findChildren<Edge *>();
        edges.erase(std::remove_if(edges.begin(), edges.end(),
                                   [](Edge *edge) { return edge->isBeingDestroyed(); }),
                    edges.end());
        return edges;
    }

    struct Entry
    {
        double cost;
        int index;
    };

    // Orders the queue so that its top is the cheapest entry, of equal costs
    // the one with the highest candidate index.
    struct SettledLater
    {
        bool operator()(const Entry &a, const Entry &b) const
        {
            return a.cost > b.cost || (a.cost == b.cost && a.index < b.index);
        }
    };

    bool collect(int start, int target, QList<Edge *> *chain) const
    {
        chain->clear();
        for (int i = m_predecessor.at(target); i >= 0; i = m_predecessor.at(i)) {
            if (i != start && i != target)
                chain->prepend(m_candidates.at(i));
        }
        return !chain->isEmpty();
    }

    const QList<Edge *> m_candidates;
    QHash<Edge *, int> m_index;
    QVector<double> m_cost;
    QVector<bool> m_visited;
    QVector<int> m_predecessor;
};

} // namespace

QList<Edge *> Network::findRoute2(const QList<Edge *> &controlEdges, Lane::VehicleClasses classes,
                                  bool *found)
{
    if (found)
        *found = true;
    if (controlEdges.size() < 2)
        return controlEdges;

    QList<Edge *> route;
    Edge *current = controlEdges.constFirst();
    route.append(current);
    // Built once per call, for the first leg that needs a search.
    std::optional<LegSearch> search;
    for (int i = 1; i < controlEdges.size(); ++i) {
        Edge *target = controlEdges.at(i);
        if (current && qIsFinite(current->weight(target, classes))) {
            route.append(target);
            current = target;
            continue;
        }
        if (current && target) {
            if (!search)
                search.emplace(this);
            QList<Edge *> chain;
            if (search->find(current, target, classes, &chain)) {
                route += chain;
                route.append(target);
                current = target;
                continue;
            }
        }
        qWarning("no route from %d to %d", current ? current->id() : 0, target ? target->id() : 0);
        if (found)
            *found = false;
        break;
    }
    return route;
}

QList<Edge *> Network::findRoute(const QList<Edge *> &controlEdges, Lane::VehicleClasses classes)
{
    return findRoute2(controlEdges, classes, nullptr);
}

} // namespace Kavrela
