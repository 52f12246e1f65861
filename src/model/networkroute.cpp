// Route search: the edges a vehicle drives over between control edges.
#include "network.h"
#include "network_p.h"

#include "road/edge.h"
#include "road/node.h"

#include <QHash>
#include <QVector>
#include <QtNumeric>

#include <algorithm>
#include <limits>
#include <optional>
#include <queue>
#include <vector>

namespace Kavrela {

namespace {

// Edge -> candidate index, open addressing over a power-of-two table.
class EdgeIndex
{
public:
    explicit EdgeIndex(const std::vector<Edge *> &edges)
    {
        size_t capacity = 16;
        while (capacity < edges.size() * 2)
            capacity *= 2;
        m_mask = capacity - 1;
        m_slots.assign(capacity, Slot{nullptr, -1});
        for (size_t i = 0; i < edges.size(); ++i) {
            size_t at = hash(edges[i]);
            while (m_slots[at].edge)
                at = (at + 1) & m_mask;
            m_slots[at] = Slot{edges[i], int(i)};
        }
    }

    int value(const Edge *edge) const
    {
        for (size_t at = hash(edge);; at = (at + 1) & m_mask) {
            const Slot &slot = m_slots[at];
            if (slot.edge == edge)
                return slot.index;
            if (!slot.edge)
                return -1;
        }
    }

private:
    struct Slot
    {
        const Edge *edge;
        int index;
    };

    size_t hash(const Edge *edge) const
    {
        const quint64 bits = quint64(reinterpret_cast<quintptr>(edge)) * 0x9E3779B97F4A7C15ull;
        return size_t(bits >> 32) & m_mask;
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
};

// Shortest chains between edges, with the edges as vertices and the step cost
// Edge::weight. The candidates are the edges among the network's children in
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
    explicit LegSearch(const QVector<Edge *> &roster)
        : m_candidates(liveEdges(roster)), m_index(m_candidates)
    {
        m_cost.resize(m_candidates.size());
        m_visited.resize(m_candidates.size());
        m_predecessor.resize(m_candidates.size());
    }

    // The inner edges of the cheapest chain from one edge to another, in
    // driving order; false when there is no chain with inner edges.
    bool find(Edge *from, Edge *to, Lane::VehicleClasses classes, QList<Edge *> *chain)
    {
        const int start = m_index.value(from);
        const int target = m_index.value(to);
        if (start < 0 || target < 0)
            return false;
        std::fill(m_cost.begin(), m_cost.end(), std::numeric_limits<double>::infinity());
        std::fill(m_visited.begin(), m_visited.end(), false);
        std::fill(m_predecessor.begin(), m_predecessor.end(), -1);
        // The candidates at each end node, as node->edges() lists them.
        QHash<Node *, std::vector<int>> following;

        std::priority_queue<Entry, std::vector<Entry>, SettledLater> queue;
        m_cost[start] = 0;
        queue.push({0, start});
        while (!queue.empty()) {
            const Entry entry = queue.top();
            queue.pop();
            if (m_visited[entry.index] || entry.cost != m_cost[entry.index])
                continue;
            m_visited[entry.index] = true;
            if (entry.index == target)
                return collect(start, target, chain);

            Edge *edge = m_candidates[entry.index];
            Node *node = edge->end();
            if (!node)
                continue;
            auto next = following.find(node);
            if (next == following.end()) {
                std::vector<int> indices;
                const QList<Edge *> edges = node->edges();
                indices.reserve(size_t(edges.size()));
                for (Edge *candidate : edges)
                    indices.push_back(m_index.value(candidate));
                next = following.insert(node, std::move(indices));
            }
            for (const int index : next.value()) {
                if (index < 0 || m_visited[index])
                    continue;
                const double weight = edge->weight(m_candidates[index], classes);
                if (!qIsFinite(weight))
                    continue;
                const double cost = m_cost[entry.index] + weight;
                if (cost < m_cost[index]) {
                    m_cost[index] = cost;
                    m_predecessor[index] = entry.index;
                    queue.push({cost, index});
                }
            }
        }
        return false;
    }

private:
    static std::vector<Edge *> liveEdges(const QVector<Edge *> &roster)
    {
        std::vector<Edge *> edges;
        edges.reserve(size_t(roster.size()));
        for (Edge *edge : roster) {
            if (edge && !edge->isBeingDestroyed())
                edges.push_back(edge);
        }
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
        for (int i = m_predecessor[target]; i >= 0; i = m_predecessor[i]) {
            if (i != start && i != target)
                chain->prepend(m_candidates[i]);
        }
        return !chain->isEmpty();
    }

    const std::vector<Edge *> m_candidates;
    const EdgeIndex m_index;
    std::vector<double> m_cost;
    std::vector<char> m_visited;
    std::vector<int> m_predecessor;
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
                search.emplace(d_func()->edges());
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
