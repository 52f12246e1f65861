// State of a legacy network. Private to the library.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

class Kavrel;
class NetObject;
class RouteMatrix;

class KavrelPrivate
{
public:
    explicit KavrelPrivate(Kavrel *network) : q(network) {}

    Kavrel *q;
    QString errorString;
    bool breakRequested = false;
    int version = 0;
    int nextNewId = -1;
    bool removeEmptyEdges = true;
    bool trackRemovedObjects = true;
    bool loading = false;
    bool changed = false;
    bool updating = false;
    QMap<int, NetObject *> registry;
    QList<int> removedIds;

    // Routing, joining and the graph
    ~KavrelPrivate();
    // The cached next-hop matrix of the edge graph (created on first use).
    RouteMatrix *routeMatrix = nullptr;
    // Marks the matrix stale, when it exists.
    void routesStale();
    // Marks the matrix stale when it was built for another edge count.
    void routesCountCheck(int edgeCount);
};
