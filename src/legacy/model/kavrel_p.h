// State of a legacy network. Private to the library.
#pragma once

#include KAV_GENERATION_HEADER
#include "geometry/kernel/documentfile.h"
#include "model/common/childorder_p.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>
#include <map>

class Edge;
class Kavrel;
class NetObject;
class Node;
class QChildEvent;
class QStringRef;
class QXmlStreamReader;
class Route;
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
    // The ids on removedIds, so that registering looks the list up quickly.
    QSet<int> removedIdSet;

    // Routing, joining and the graph
    ~KavrelPrivate();
    // The cached next-hop matrix of the edge graph (created on first use).
    RouteMatrix *routeMatrix = nullptr;
    // Marks the matrix stale, when it exists.
    void routesStale();
    // Marks the matrix stale when it was built for another edge count.
    void routesCountCheck(int edgeCount);

    // Documents
    // Reads a document into the network (join: adds to what is there).
    bool readDocument(QXmlStreamReader &reader, bool join);
    // A joining load tried on a copy of the network first.
    bool joinDocument(QXmlStreamReader &reader);
    // The whole network written into a stream (without removed ids); empty
    // when it cannot be written.
    QByteArray documentText();
    // Makes the other network, which must be empty, a copy of this one read
    // from its document. False when the copy does not hold the same objects.
    bool copyInto(Kavrel *copy);
    // Whether the network's document reads into an empty network; the
    // reason in *problem when not.
    bool readsBack(QString *problem);
    // The root's attributes of a plain load; throws the version errors.
    void readRootAttributes(QXmlStreamReader &reader);
    void readRemovedIds(const QStringRef &text);
    // One top-level element; false when its class reader made no object.
    bool readObjectElement(QXmlStreamReader &reader);
    bool writeFile(const QString &fileName, const KavKernel::WriteDocument &write);
    Route *clippedRoute(Route *source, const QSet<NetObject *> &collected);

    // Geometry pass (kavrelupdate.cpp). A pass visits the pending objects:
    // those that set a stale mark since their last visit and those that
    // entered the tree; each step takes its classes' pending objects in the
    // order of a recursive child search from the network.
    // The place of an object in that order: the order number of its
    // top-level ancestor among the network's children, then its and its
    // ancestors' indices among their siblings.
    using OrderKey = QVector<quint64>;
    using Queue = std::map<OrderKey, QPointer<NetObject>>;

    // The network obj belongs to (obj itself, or its nearest ancestor that
    // is a network); null when there is none or an ancestor is being
    // destroyed.
    static KavrelPrivate *networkOf(const QObject *obj);
    // A child of parent (the network or one of its objects) came or went.
    void childEvent(QObject *parent, QChildEvent *event);
    static void prepareLeaving(NetObject *obj);
    // Puts the object on the pending list once; marked: by a stale mark
    // (taken up by a running step).
    void addPending(NetObject *obj, bool marked);
    void resetPassState();
    void wholePass();
    void pendingPass();

    // Objects the next pass visits (NetObject::m_pending tells whether an
    // object is on the list; an object may be on it more than once).
    QVector<QPointer<NetObject>> pending;
    // Objects that entered the tree since the last pass (their subtrees are
    // taken in whole).
    QVector<QPointer<QObject>> arrivals;
    // Objects marked while a step runs, for the step to take up.
    QVector<QPointer<NetObject>> markedInPass;
    bool collecting = false;
    // Edges whose route skeletons the next pass computes.
    QVector<QPointer<Edge>> routeSkeletonEdges;
    // Every edge's route skeletons were computed under this projection
    // generation (false: not yet, the next pass computes all of them).
    bool routeSkeletonsKnown = false;
    quint64 routeSkeletonProjection = 0;
    // Routes taken into the tree (some may have left it or be listed twice).
    QVector<QPointer<Route>> knownRoutes;
    // Order numbers of the network's children, ascending in child order.
    ChildOrder childOrder;
    // Edges in the tree; -1 when the tree changed since they were counted.
    int edgeCount = -1;
    // Child events reach the network (false without an application object:
    // every pass then goes over the whole tree).
    bool tracking = true;
    bool wholePasses = false;
    // The next pending pass takes in the whole tree first.
    bool resync = false;

private:
    void renumberChildren();
    // Drops the pending objects for which drop returns true, and those that
    // are gone.
    void sweepPending(const std::function<bool(NetObject *)> &drop);
    bool orderKey(const QObject *obj, OrderKey *key);
    void takeIn(NetObject *obj);
    void absorbArrivals();
    void takeInWholeTree();
    int edgeTotal();
    QList<Route *> routesInTree();
    bool broken();
    void setLineDistances(Node *node);
    void updateEdge(Edge *edge, const QList<Route *> &routes, QList<QPointer<NetObject>> *updated);
    void updateRouteSkeletons(Edge *edge);
    // Runs the object's update; true when it keeps its stale mark.
    bool updateObject(NetObject *obj, int cls, QList<QPointer<NetObject>> *updated);
    void finishPass(const QList<QPointer<NetObject>> &updated);
};
