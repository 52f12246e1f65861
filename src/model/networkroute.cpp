// Route search: the edges a vehicle drives over between control edges.
#include "network.h"
#include "network_p.h"

#include "road/edge.h"
#include "road/node.h"
#include "road/turntargets_p.h"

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

// Pointer -> int, open addressing over a power-of-two table made for at
// most a given number of keys, each inserted once.
template <typename T>
class PointerTable
{
public:
    explicit PointerTable(size_t keys)
    {
        size_t capacity = 16;
        while (capacity < keys * 2)
            capacity *= 2;
        m_mask = capacity - 1;
        m_slots.assign(capacity, Slot{nullptr, -1});
    }

    void insert(const T *key, int value)
    {
        size_t at = hash(key);
        while (m_slots[at].key)
            at = (at + 1) & m_mask;
        m_slots[at] = Slot{key, value};
    }

    int value(const T *key) const
    {
        for (size_t at = hash(key);; at = (at + 1) & m_mask) {
            const Slot &slot = m_slots[at];
            if (slot.key == key)
                return slot.value;
            if (!slot.key)
                return -1;
        }
    }

    void clear()
    {
        std::fill(m_slots.begin(), m_slots.end(), Slot{nullptr, -1});
    }

private:
    struct Slot
    {
        const T *key;
        int value;
    };

    size_t hash(const T *key) const
    {
        const quint64 bits = quint64(reinterpret_cast<quintptr>(key)) * 0x9E3779B97F4A7C15ull;
        return size_t(bits >> 32) & m_mask;
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
};

// Edge -> candidate index, looked up by the network object, so that a node's
// linked objects can be looked up without being touched.
class EdgeIndex : public PointerTable<NetObject>
{
public:
    explicit EdgeIndex(const std::vector<Edge *> &edges) : PointerTable<NetObject>(edges.size())
    {
        for (size_t i = 0; i < edges.size(); ++i)
            insert(edges[i], int(i));
    }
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
        : m_candidates(liveEdges(roster)), m_index(m_candidates), m_nodes(m_candidates.size() + 1)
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
        // The candidates that leave each end node, in the order node->edges()
        // lists them: a range of m_following per node.
        m_nodes.clear();
        m_following.clear();
        m_ranges.clear();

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
            int range = m_nodes.value(node);
            if (range < 0) {
                range = int(m_ranges.size());
                const int begin = int(m_following.size());
                // node->edges() is the node's linked objects that are edges:
                // the candidates among them are found by address alone.
                const QList<NetObject *> linked = node->linkedObjects();
                for (NetObject *obj : linked) {
                    const int index = m_index.value(obj);
                    if (index >= 0 && m_candidates[size_t(index)]->start() == node)
                        m_following.push_back(index);
                }
                m_ranges.push_back({begin, int(m_following.size())});
                m_nodes.insert(node, range);
            }
            // Edge::weight of the edge to each unvisited candidate, with the
            // turns out of the edge gathered once instead of once per
            // candidate.
            bool turnsKnown = false;
            bool lengthKnown = false;
            double length = 0;
            const std::pair<int, int> following = m_ranges[size_t(range)];
            for (int at = following.first; at < following.second; ++at) {
                const int index = m_following[size_t(at)];
                if (m_visited[index])
                    continue;
                Edge *candidate = m_candidates[index];
                if (!turnsKnown) {
                    m_turns.clear();
                    Road::visitTurnTargets(edge->lanes(), node, classes, [this](Lane *target) {
                        m_turns.push_back(target);
                        return false;
                    });
                    turnsKnown = true;
                }
                const bool turns = std::any_of(m_turns.begin(), m_turns.end(), [candidate](Lane *target) {
                    return candidate->laneIndex(target) >= 0;
                });
                if (!turns)
                    continue;
                if (!lengthKnown) {
                    length = edge->length();
                    lengthKnown = true;
                }
                const double weight = length;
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
    std::vector<Lane *> m_turns;
    // Each end node reached is the end of a settled candidate, so there are
    // at most as many as candidates.
    PointerTable<Node> m_nodes;
    std::vector<int> m_following;
    std::vector<std::pair<int, int>> m_ranges;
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
