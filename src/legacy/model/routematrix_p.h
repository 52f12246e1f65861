// The next-hop matrix of the legacy edge graph. Private to the library.
#pragma once

#include <QList>

#include <cstdint>
#include <vector>

class Edge;

// All-pairs shortest routes over the edges (vertices) and the weights of
// going from one edge onto another (arcs). Sizes and indices are 64-bit, so
// that large edge counts neither overflow nor write outside the arrays.
class RouteMatrix
{
public:
    // Rebuilds both tables for the edges, in their order. False (tables
    // empty, edge count 0) when they cannot be allocated.
    bool rebuild(const QList<Edge *> &edges);

    std::int64_t index(std::int64_t i, std::int64_t j) const { return i * edgeCount + j; }
    // Bytes held by both tables.
    std::int64_t bytes() const;

    std::int64_t edgeCount = 0;
    std::vector<double> distances;
    std::vector<std::int32_t> next;
    bool stale = true;
};
