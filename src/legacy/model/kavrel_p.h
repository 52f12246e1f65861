// State of a legacy network. Private to the library.
#pragma once

#include KAV_GENERATION_HEADER
#include "geometry/kernel/documentfile.h"
#include "geometry/kernel/idtable.h"
#include "model/common/childorder_p.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVarLengthArray>
#include <QVector>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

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
    // Told the reader's offset after each token of a document being read.
    std::function<void(qlonglong)> loadProgress;
    int version = 0;
    int nextNewId = -1;
    // Where new ids come from once nextNewId has passed the lowest id.
    KavKernel::FreeIdSearch freeIds;
    bool removeEmptyEdges = true;
    bool trackRemovedObjects = true;
    bool loading = false;
    bool changed = false;
    bool updating = false;
    QMap<int, NetObject *> registry;
    QList<int> removedIds;
    // The ids on removedIds, so that registering looks the list up quickly.
    QSet<int> removedIdSet;
    // The registered routes and composite detectors, the objects that list
    // edges without owning them, in the order they were registered.
    QVector<QPointer<NetObject>> edgeUsers;

    // Routing, joining and the graph
    ~KavrelPrivate();
    // The cached next-hop matrix of the edge graph (created on first use).
    RouteMatrix *routeMatrix = nullptr;
    // Marks the matrix stale, when it exists.
    void routesStale();
    // Marks the matrix stale when it was built for another edge count.
    void routesCountCheck(int edgeCount);

    // Documents
    // Reads a document into the network (join: adds to what is there). A
    // joining load that fails takes out what it created and puts the
    // objects back under their former parents: every object of the network
    // without named, only those of the named ids with it.
    bool readDocument(QXmlStreamReader &reader, bool join, const QList<int> *named = nullptr);
    // A joining load tried on a copy of the part of the network that the
    // document names first.
    bool joinDocument(QXmlStreamReader &reader);
    // The top-level objects that hold an object of one of the ids, then
    // those that hold an object their elements name, and so on: what a
    // document naming those ids needs of the network to be read. False when
    // an object cannot be written.
    bool namedObjects(QList<int> ids, QList<NetObject *> *objects);
    // Makes the other network, which must be empty, a copy of the listed
    // top-level objects read from their document. False when the copy does
    // not hold the same objects.
    bool copyPartInto(Kavrel *copy, const QList<NetObject *> &objects);
    // While set, the objects registered for the first time are appended.
    QVector<QPointer<NetObject>> *createdLog = nullptr;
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
    bool writeFile(const QString &fileName, const KavKernel::WriteDocument &write,
                   const QString &fileError = QString());
    Route *clippedRoute(Route *source, const QSet<NetObject *> &collected);

    // Geometry pass (kavrelupdate.cpp). A pass visits the pending objects:
    // those that set a stale mark since their last visit and those that
    // entered the tree; each step takes its classes' pending objects in the
    // order of a recursive child search from the network.
    // The place of an object in that order: the order number of its
    // top-level ancestor among the network's children, then its and its
    // ancestors' indices among their siblings.
    // Held in place for the usual depths, so that ordering the objects of
    // a whole network allocates nothing per object.
    using OrderKey = QVarLengthArray<quint64, 4>;
    class Queue;

    // The network obj belongs to (obj itself, or its nearest ancestor that
    // is a network); null when there is none or an ancestor is being
    // destroyed.
    static KavrelPrivate *networkOf(const QObject *obj);
    // The object's class as the pass sees it, noted in the object the first
    // time: its kind bits, its step (-1: none), whether it is a node or an
    // edge.
    static quint8 passKind(NetObject *obj);
    static int passClassOf(NetObject *obj);
    static bool isNodeObject(NetObject *obj);
    static bool isEdgeObject(NetObject *obj);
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
    // Room on the pending list for more objects.
    void reservePending(int more);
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
    // The order number last looked up (objects in tree order mostly share
    // their top-level ancestor); forgotten whenever the numbers change.
    const QObject *lastTop = nullptr;
    quint64 lastTopOrder = 0;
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
    // The routes of a pass through each edge, each route once, in the order
    // of the pass's routes. Made from the routes' steps when an edge first
    // asks, so that an edge's update looks up its routes instead of going
    // over every route; made again by every pass, so never out of date.
    class RoutesThrough
    {
    public:
        bool known() const { return m_known; }
        void setRoutes(const QList<Route *> &routes);
        const QVector<Route *> &of(Edge *edge);

    private:
        bool m_known = false;
        bool m_built = false;
        QList<Route *> m_routes;
        QHash<Edge *, QVector<Route *>> m_byEdge;
        QVector<Route *> m_none;
    };
    void updateEdge(Edge *edge, RoutesThrough *routes, QVector<QPointer<NetObject>> *updated);
    // The edge's route skeletons; built when first asked for when no route
    // is in the network.
    void updateRouteSkeletons(Edge *edge, bool routesInNetwork);
    // Runs the object's update; true when it keeps its stale mark.
    bool updateObject(NetObject *obj, int cls, QVector<QPointer<NetObject>> *updated);
    void finishPass(const QVector<QPointer<NetObject>> &updated);
};

// The objects a step of the pass visits, by order key, each key once. The
// step's objects are added in bulk and sorted once (seal); objects that join
// while the step runs are inserted one by one, and a key already waiting is
// not taken twice (the first entry for a key stays).
class KavrelPrivate::Queue
{
public:
    using Entry = std::pair<OrderKey, QPointer<NetObject>>;

    void emplace(OrderKey &&key, const QPointer<NetObject> &obj)
    {
        if (!m_sealed) {
            m_bulk.emplace_back(std::move(key), obj);
            return;
        }
        const auto rest = m_order.begin() + std::ptrdiff_t(m_next);
        const auto found = std::lower_bound(rest, m_order.end(), key,
                                            [this](quint32 i, const OrderKey &k) {
                                                return m_bulk[i].first < k;
                                            });
        if (found != m_order.end() && m_bulk[*found].first == key)
            return;
        m_later.emplace(std::move(key), obj);
    }
    // Sorts what was added (the entries stay in place; their order is
    // sorted).
    void seal()
    {
        if (m_sealed)
            return;
        m_sealed = true;
        m_order.resize(m_bulk.size());
        for (std::size_t i = 0; i < m_order.size(); ++i)
            m_order[i] = quint32(i);
        // Equal keys are one place in the tree, so one object listed twice:
        // the first entry stays. The pending list mostly follows the tree,
        // so the entries mostly come in order already: then there is nothing
        // to sort.
        const auto before = [this](quint32 a, quint32 b) {
            return m_bulk[a].first < m_bulk[b].first;
        };
        if (!std::is_sorted(m_order.begin(), m_order.end(), before))
            std::stable_sort(m_order.begin(), m_order.end(), before);
        m_order.erase(std::unique(m_order.begin(), m_order.end(),
                                  [this](quint32 a, quint32 b) {
                                      return m_bulk[a].first == m_bulk[b].first;
                                  }),
                      m_order.end());
    }
    bool empty() const
    {
        return (m_sealed ? m_next == m_order.size() : m_bulk.empty()) && m_later.empty();
    }
    // The first entry, taken off.
    Entry take()
    {
        seal();
        if (m_next < m_order.size()
            && (m_later.empty() || m_bulk[m_order[m_next]].first < m_later.begin()->first))
            return std::move(m_bulk[m_order[m_next++]]);
        Entry entry(m_later.begin()->first, m_later.begin()->second);
        m_later.erase(m_later.begin());
        return entry;
    }
    // Every waiting object, in key order.
    template <class Visit>
    void forEach(Visit visit)
    {
        seal();
        std::size_t i = m_next;
        auto later = m_later.cbegin();
        while (i < m_order.size() || later != m_later.cend()) {
            if (i < m_order.size()
                && (later == m_later.cend() || m_bulk[m_order[i]].first < later->first))
                visit(m_bulk[m_order[i++]].second);
            else
                visit((later++)->second);
        }
    }

private:
    std::vector<Entry> m_bulk;
    // Indices into m_bulk in key order once sealed; those before m_next are
    // taken.
    std::vector<quint32> m_order;
    std::size_t m_next = 0;
    bool m_sealed = false;
    std::map<OrderKey, QPointer<NetObject>> m_later;
};
