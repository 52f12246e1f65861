// The whole-network geometry update of the legacy network.
//
// A pass visits what can have changed: the objects that set a stale mark
// since their last visit (markPending) and every object that entered the
// network's tree (the child events). Each step takes those of its classes in
// the order of a recursive child search from the network, so the objects
// with work are visited in the order, and with the results, of a pass over
// every object; an object marked while a step runs joins the step when its
// place lies ahead, as it would in a list taken when the step began. Route
// skeletons are computed for the edges whose inputs may have changed only.
//
// Without child events (no application object) every pass visits the whole
// tree.
#include "kavrel.h"

#include "geometrypass_p.h"
#include "kavrel_p.h"
#include "polygonobject.h"
#include "routematrix_p.h"
#include "legacy/control/compositedetector.h"
#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/control/emergencydetector.h"
#include "legacy/control/granule.h"
#include "legacy/control/prioritydetector.h"
#include "legacy/control/ptstop.h"
#include "legacy/control/route.h"
#include "legacy/control/signalgroup.h"
#include "legacy/geometry/projection_p.h"
#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/road_p.h"
#include "legacy/road/walkingarea.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QVarLengthArray>

#include <algorithm>
#include <map>

namespace {

// Width of the edge's lane set: the lanes' widths and the offsets of all
// lanes but the last.
double crossSection(const QList<Lane *> &lanes)
{
    double width = 0;
    for (int i = 0; i < lanes.size(); ++i) {
        width += lanes.at(i)->width();
        if (i + 1 < lanes.size())
            width += lanes.at(i)->offset();
    }
    return width;
}

bool closed(Split *split)
{
    return split && !allowsSome(int(split->allowed()));
}

// The classes that recompute themselves, in the order of the pass.
enum PassClass {
    pcPtStop,
    pcStopline,
    pcSplit,
    pcCrossWalk,
    pcNode,
    pcConnection,
    pcRoute,
    pcDetector,
    pcDetectorGroup,
    pcCompositeDetector,
    pcPriorityDetector,
    pcPolygonObject,
    pcWalkingArea,
    pcGranule,
    pcEmergencyDetector,
    pcSignalGroup,
    passClassCount
};

const char *const updateOrder[passClassCount] = {
    "PtStop",        "Stopline",         "Split",          "CrossWalk",
    "Node",          "Connection",       "Route",          "Detector",
    "DetectorGroup", "CompositeDetector", "PriorityDetector", "PolygonObject",
    "WalkingArea",   "Granule",          "EmergencyDetector", "SignalGroup"};

// The class of the pass an object belongs to: the nearest one of its class
// chain; -1 for none.
int updateClass(const QObject *obj)
{
    static QHash<const QMetaObject *, int> known;
    const QMetaObject *type = obj->metaObject();
    const auto found = known.constFind(type);
    if (found != known.constEnd())
        return *found;
    int result = -1;
    for (const QMetaObject *mo = type; mo && result < 0; mo = mo->superClass()) {
        for (int i = 0; i < passClassCount; ++i) {
            if (qstrcmp(mo->className(), updateOrder[i]) == 0) {
                result = i;
                break;
            }
        }
    }
    known.insert(type, result);
    return result;
}

// The pass's view of an object's class: its step (updateClass + 1, 0 for
// none) in the low bits, and whether it is a node, an edge or a route.
enum PassKindBits : quint8 {
    pkClassMask = 0x1f,
    pkNode = 0x20,
    pkEdge = 0x40,
    pkRoute = 0x80
};

} // namespace

quint8 KavrelPrivate::passKind(NetObject *obj)
{
    if (obj->m_passKind)
        return obj->m_passKind;
    static_assert(passClassCount + 1 <= pkClassMask, "the step fits the class bits");
    int kind = updateClass(obj) + 1;
    if (qobject_cast<Node *>(obj))
        kind |= pkNode;
    if (qobject_cast<Edge *>(obj))
        kind |= pkEdge;
    if (qobject_cast<Route *>(obj))
        kind |= pkRoute;
    // Never 0 once noted (the class bits all set stand for none). An object
    // still in NetObject's constructor does not show its class yet: not
    // noted then.
    const quint8 noted = quint8(kind) ? quint8(kind) : quint8(pkClassMask);
    if (obj->metaObject() != &NetObject::staticMetaObject)
        obj->m_passKind = noted;
    return noted;
}

int KavrelPrivate::passClassOf(NetObject *obj)
{
    const int c = int(passKind(obj) & pkClassMask) - 1;
    return c < passClassCount ? c : -1;
}

bool KavrelPrivate::isNodeObject(NetObject *obj)
{
    return passKind(obj) & pkNode;
}

bool KavrelPrivate::isEdgeObject(NetObject *obj)
{
    return passKind(obj) & pkEdge;
}

// Lane geometry of one edge: full skeletons, lengths, start and stop
// distances, skeletons and split order of its stale lanes.
class LaneGeometry
{
public:
    static void update(Edge *edge, QVector<QPointer<NetObject>> *updated)
    {
        const QList<Lane *> lanes = edge->d->lanes;
        double p = (crossSection(lanes) - lanes.constFirst()->d->width) * 0.5 + edge->d->lanesOffset;
        for (int k = 0; k < lanes.size(); ++k) {
            Lane *lane = lanes.at(k);
            LanePrivate *l = lane->d;
            if (l->splits.isEmpty()) {
                l->dirty = 0;
                continue;
            }
            if (k > 0)
                p -= l->width / 2;
            if (l->dirty) {
                compute(edge, lane, p);
                updated->append(lane);
            }
            p -= l->width / 2;
            if (k + 1 < lanes.size())
                p -= lanes.at(k + 1)->d->offset;
        }
    }

private:
    static void compute(Edge *edge, Lane *lane, double p)
    {
        LanePrivate *l = lane->d;
        if (l->dirty & Lane::dfSplits) {
            std::stable_sort(l->splits.begin(), l->splits.end(),
                             [](Split *a, Split *b) { return a->distance() < b->distance(); });
        }
        if (l->autoSkeleton)
            l->fullSkeleton = edge->d->skeleton.parallel(-p, l->forward);
        l->fullLength = l->fullSkeleton.length();
        const QList<Split *> &splits = l->splits;

        l->startDistance = l->startline ? l->startline->distance() : 0;
        if (!lane->hasStartline(nullptr)) {
            Node *start = lane->startNode();
            if (closed(splits.constLast()))
                l->startDistance = l->fullLength - splits.constLast()->distance();
            else if (start && start->type() == Node::DeadEnd)
                l->startDistance = 0;
        }
        l->stopDistance = l->fullLength - (l->stopline ? l->stopline->distance() : 0);
        if (!lane->hasStopline(nullptr)) {
            Node *end = lane->endNode();
            if (splits.size() > 1 && closed(splits.constFirst()))
                l->stopDistance = l->fullLength - splits.at(1)->distance();
            else if (end && end->type() == Node::DeadEnd)
                l->stopDistance = l->fullLength;
        }

        const bool allClosed = std::all_of(splits.begin(), splits.end(), closed);
        if (allClosed) {
            l->skeleton = GeoPolyline();
            l->startDistance = 0;
            l->stopDistance = 0;
            l->length = 0;
        } else {
            l->skeleton = l->fullSkeleton.part(l->startDistance, l->stopDistance, true);
            l->length = l->skeleton.length();
        }
        l->dirty = 0;
    }
};

// --- bookkeeping ------------------------------------------------------------

KavrelPrivate *KavrelPrivate::networkOf(const QObject *obj)
{
    for (const QObject *o = obj; o; o = o->parent()) {
        if (auto *net = qobject_cast<const NetObject *>(o)) {
            // An object on its way out takes its subtree with it.
            if (net->isBeingDestroyed())
                return nullptr;
            continue;
        }
        if (auto *network = qobject_cast<const Kavrel *>(o))
            return network->d;
    }
    return nullptr;
}

void markPending(NetObject *obj)
{
    KavrelPrivate *d = obj ? KavrelPrivate::networkOf(obj) : nullptr;
    if (d && d->tracking)
        d->addPending(obj, true);
}

void noteChildEvent(NetObject *parent, QChildEvent *event)
{
    if (!event->added() && !event->removed())
        return;
    if (KavrelPrivate *d = KavrelPrivate::networkOf(parent))
        d->childEvent(parent, event);
}

void prepareLeavingNetwork(NetObject *obj)
{
    KavrelPrivate::prepareLeaving(obj);
}

void KavrelPrivate::prepareLeaving(NetObject *obj)
{
    QObject *parent = obj->parent();
    if (!parent)
        return;
    // QObject hands out its own list: entries move within it, so that
    // QObject's removal finds this one first. Nothing else runs before that
    // removal but the object's destroyed() signal.
    auto &kids = const_cast<QObjectList &>(parent->children());
    if (obj->m_teardownIndex >= 0) {
        // The network (no longer a Kavrel to qobject_cast) deletes its
        // children front to back: QObject empties the entry of each child
        // that goes and keeps the others in place, so the entry takes the
        // emptied first place.
        const int index = obj->m_teardownIndex;
        if (index > 0 && index < kids.size() && kids.at(index) == obj && !kids.at(0)) {
            kids[0] = obj;
            kids[index] = nullptr;
        }
        return;
    }
    auto *network = qobject_cast<Kavrel *>(parent);
    if (!network || !network->d)
        return;
    network->d->lastTop = nullptr;
    network->d->childOrder.moveFirst(parent, obj);
}

void setWholeGeometryPasses(Kavrel *network, bool on)
{
    KavrelPrivate *d = network ? KavrelPrivate::networkOf(network) : nullptr;
    if (!d)
        return;
    d->wholePasses = on;
    // Back from whole passes, the next pass starts from the whole tree.
    d->resync = true;
}

void Kavrel::childEvent(QChildEvent *event)
{
    if (d && (event->added() || event->removed()))
        d->childEvent(this, event);
    QObject::childEvent(event);
}

bool Kavrel::moveChildren(const QObjectList &block, const QObject *after)
{
    if (block.isEmpty())
        return true;
    if (d->childOrder.removing())
        return false;
    // QObject hands out its own list, whose entries only change places here.
    auto &kids = const_cast<QObjectList &>(children());
    // The indices of the moved children and of after, from the numbers.
    QVector<int> at;
    at.reserve(block.size());
    for (const QObject *child : block) {
        const int i = child && child->parent() == this ? d->childOrder.indexOf(kids, child) : -1;
        if (i < 0)
            return false;
        at.append(i);
    }
    int behind = 0;
    if (after) {
        const int i = after->parent() == this ? d->childOrder.indexOf(kids, after) : -1;
        if (i < 0)
            return false;
        behind = i + 1;
    }
    std::sort(at.begin(), at.end());
    for (int i = 0; i < at.size(); ++i) {
        if ((i > 0 && at.at(i) == at.at(i - 1)) || at.at(i) == behind - 1)
            return false;
    }
    // The list from the first place that changes on, made again.
    const int from = std::min(at.constFirst(), behind);
    QObjectList tail;
    tail.reserve(kids.size() - from);
    int place = -1;
    int next = 0;
    for (int i = from; i <= kids.size(); ++i) {
        if (i == behind) {
            place = from + tail.size();
            tail.append(block);
        }
        if (i == kids.size())
            break;
        if (next < at.size() && at.at(next) == i) {
            ++next;
            continue;
        }
        tail.append(kids.at(i));
    }
    kids.erase(kids.begin() + from, kids.end());
    kids.append(tail);
    d->lastTop = nullptr;
    d->childOrder.placed(kids, place, block.size());
    return true;
}

void KavrelPrivate::childEvent(QObject *parent, QChildEvent *event)
{
    edgeCount = -1;
    QObject *child = event->child();
    if (parent == q) {
        lastTop = nullptr;
        if (event->added())
            childOrder.added(child);
        else
            childOrder.removed(child);
    }
    // The child may still be under construction: its subtree is taken in by
    // the next pass.
    if (event->added() && tracking)
        arrivals.append(QPointer<QObject>(child));
}

void KavrelPrivate::addPending(NetObject *obj, bool marked)
{
    if (!obj->m_pending) {
        obj->m_pending = true;
        pending.append(QPointer<NetObject>(obj));
    }
    if (marked && collecting)
        markedInPass.append(QPointer<NetObject>(obj));
}

void KavrelPrivate::sweepPending(const std::function<bool(NetObject *)> &drop)
{
    int kept = 0;
    for (int i = 0; i < pending.size(); ++i) {
        NetObject *obj = pending.at(i).data();
        // Gone, or taken off the list without its entry.
        if (!obj || !obj->m_pending)
            continue;
        if (drop(obj)) {
            obj->m_pending = false;
            continue;
        }
        if (kept != i)
            pending[kept] = pending.at(i);
        ++kept;
    }
    pending.resize(kept);
}

void KavrelPrivate::resetPassState()
{
    for (const QPointer<NetObject> &obj : qAsConst(pending)) {
        if (obj)
            obj->m_pending = false;
    }
    pending.clear();
    arrivals.clear();
    markedInPass.clear();
    routeSkeletonEdges.clear();
    knownRoutes.clear();
    routeSkeletonsKnown = false;
    edgeCount = -1;
    lastTop = nullptr;
}

void KavrelPrivate::renumberChildren()
{
    lastTop = nullptr;
    childOrder.renumber(q->children());
}

bool KavrelPrivate::orderKey(const QObject *obj, OrderKey *key)
{
    key->clear();
    QVarLengthArray<const QObject *, 8> chain;
    const QObject *top = obj;
    while (top && top->parent() != q) {
        chain.append(top);
        top = top->parent();
    }
    if (!top)
        return false;
    quint64 order = lastTopOrder;
    if (top != lastTop) {
        if (!childOrder.number(top, &order)) {
            renumberChildren();
            if (!childOrder.number(top, &order))
                return false;
        }
        lastTop = top;
        lastTopOrder = order;
    }
    key->append(order);
    for (int i = chain.size() - 1; i >= 0; --i) {
        QObject *child = const_cast<QObject *>(chain.at(i));
        key->append(quint64(child->parent()->children().indexOf(child)));
    }
    return true;
}

void KavrelPrivate::takeIn(NetObject *obj)
{
    // Listed again even when the mark says it is listed: the mark may stem
    // from the list of another network the object left.
    obj->m_pending = true;
    pending.append(QPointer<NetObject>(obj));
    if (passKind(obj) & pkRoute)
        knownRoutes.append(QPointer<Route>(static_cast<Route *>(obj)));
}

void KavrelPrivate::reservePending(int more)
{
    // Room for a whole subtree at once (a document's load lists every
    // object), still growing geometrically when many small ones arrive.
    const int needed = pending.size() + more;
    if (needed > pending.capacity())
        pending.reserve(std::max(needed, 2 * pending.capacity()));
}

void KavrelPrivate::absorbArrivals()
{
    while (!arrivals.isEmpty()) {
        const QVector<QPointer<QObject>> batch = arrivals;
        arrivals.clear();
        for (const QPointer<QObject> &arrived : batch) {
            QObject *obj = arrived.data();
            if (!obj || networkOf(obj) != this)
                continue;
            const QList<NetObject *> below = obj->findChildren<NetObject *>();
            reservePending(below.size() + 1);
            if (auto *net = qobject_cast<NetObject *>(obj))
                takeIn(net);
            for (NetObject *net : below)
                takeIn(net);
        }
    }
}

void KavrelPrivate::takeInWholeTree()
{
    resetPassState();
    renumberChildren();
    const QList<NetObject *> all = q->findChildren<NetObject *>();
    reservePending(all.size());
    for (NetObject *obj : all)
        takeIn(obj);
}

int KavrelPrivate::edgeTotal()
{
    if (edgeCount < 0)
        edgeCount = q->findChildren<Edge *>().size();
    return edgeCount;
}

QList<Route *> KavrelPrivate::routesInTree()
{
    QList<Route *> routes;
    QSet<Route *> seen;
    QVector<QPointer<Route>> kept;
    for (const QPointer<Route> &known : qAsConst(knownRoutes)) {
        Route *route = known.data();
        if (!route || seen.contains(route) || networkOf(route) != this)
            continue;
        seen.insert(route);
        kept.append(known);
        routes.append(route);
    }
    knownRoutes = kept;
    return routes;
}

// --- the pass ---------------------------------------------------------------

void Kavrel::updateGeometry()
{
    if (d->updating) {
        emit warning(QStringLiteral("Kavrel::updateGeometry() recursive call"));
        return;
    }
    d->updating = true;
    struct Running
    {
        KavrelPrivate *d;
        ~Running()
        {
            d->updating = false;
            d->collecting = false;
            d->markedInPass.clear();
        }
    } running{d};

    if (!QCoreApplication::instance())
        d->tracking = false;
    if (d->wholePasses || !d->tracking) {
        d->wholePass();
        // Whatever stays stale is found by a pass over the whole tree.
        d->resetPassState();
        d->resync = true;
    } else {
        try {
            d->pendingPass();
        } catch (...) {
            // The objects the pass had taken off the list may still be stale.
            d->resync = true;
            throw;
        }
    }
}

bool KavrelPrivate::broken()
{
    // A break request stops the pass; the objects not reached stay stale for
    // the next pass, which the request no longer stops.
    if (!breakRequested)
        return false;
    breakRequested = false;
    return true;
}

void KavrelPrivate::setLineDistances(Node *node)
{
    double w = 0;
    for (Edge *edge : qAsConst(node->d->edges))
        w = qMax(w, crossSection(edge->d->lanes));
    for (Edge *edge : qAsConst(node->d->edges)) {
        for (Lane *lane : qAsConst(edge->d->lanes)) {
            Stopline *stop = lane->d->stopline;
            if (stop && stop->autoDistance() && lane->hasStopline(node))
                stop->setAutoDistanceValue(w);
            Stopline *start = lane->d->startline;
            if (start && start->autoDistance() && lane->hasStartline(node))
                start->setAutoDistanceValue(w);
        }
    }
}

void KavrelPrivate::RoutesThrough::setRoutes(const QList<Route *> &routes)
{
    m_routes = routes;
    m_known = true;
    m_built = false;
    m_byEdge.clear();
}

const QVector<Route *> &KavrelPrivate::RoutesThrough::of(Edge *edge)
{
    if (!m_built) {
        m_built = true;
        for (Route *route : qAsConst(m_routes)) {
            const int count = route->edgeCount();
            for (int i = 0; i < count; ++i) {
                QVector<Route *> &through = m_byEdge[route->edge(i)];
                if (through.isEmpty() || through.constLast() != route)
                    through.append(route);
            }
        }
    }
    const auto found = m_byEdge.constFind(edge);
    return found == m_byEdge.constEnd() ? m_none : *found;
}

void KavrelPrivate::updateEdge(Edge *edge, RoutesThrough *routes,
                               QVector<QPointer<NetObject>> *updated)
{
    EdgePrivate *e = edge->d;
    if (e->dirty & Edge::dfOwnGeometry)
        routesStale();
    GeoPolyline &s = e->skeleton;
    if (e->autoSkeleton) {
        if (e->start && e->end) {
            if (s.size() == 2) {
                s.setPoint(0, e->start->pos());
                s.setPoint(1, e->end->pos());
            } else {
                s = GeoPolyline(QVector<QPointF>{e->start->pos(), e->end->pos()}, s.isFlat());
            }
        }
    } else if (s.size() >= 2) {
        if (e->start && e->start->d->dirty)
            s.setPoint(0, e->start->pos() + e->startOffset);
        if (e->end && e->end->d->dirty)
            s.setPoint(s.size() - 1, e->end->pos() + e->endOffset);
    }
    e->length = s.length();
    // The route skeletons wait for the pass's own step for them, which
    // visits every edge updated here once its lanes are done.
    e->dirty &= ~int(Edge::dfRouteSkeletons);
    if (edge->updateGeometry()) {
        updated->append(edge);
        for (Route *route : routes->of(edge)) {
            if (route->contain(edge))
                route->setDirty();
        }
    }
    if (e->lanes.isEmpty()) {
        if (removeEmptyEdges)
            edge->deleteLater();
        return;
    }
    const bool staleLanes = std::any_of(e->lanes.begin(), e->lanes.end(),
                                        [](Lane *lane) { return lane->d->dirty != 0; });
    if (!staleLanes)
        return;
    LaneGeometry::update(edge, updated);
}

void KavrelPrivate::updateRouteSkeletons(Edge *edge, bool routesInNetwork)
{
    edge->d->dirty = Edge::dfRouteSkeletons;
    // Only routes read them: without any, they are built when first asked
    // for.
    edge->d->deferRouteSkeletons = !routesInNetwork;
    edge->updateGeometry();
}

bool KavrelPrivate::updateObject(NetObject *obj, int cls, QVector<QPointer<NetObject>> *updated)
{
    if (obj->updateGeometry())
        updated->append(obj);
    switch (cls) {
    case pcPtStop:
        return static_cast<PtStop *>(obj)->isStale();
    case pcStopline:
        return static_cast<Stopline *>(obj)->d->dirty != 0;
    case pcSplit:
        return static_cast<Split *>(obj)->d->stale;
    case pcCrossWalk:
        return static_cast<CrossWalk *>(obj)->isStale();
    case pcNode:
        return static_cast<Node *>(obj)->d->dirty != 0;
    case pcConnection:
        return static_cast<Connection *>(obj)->d->dirty;
    case pcRoute:
        return static_cast<Route *>(obj)->isStale();
    case pcDetector:
        return static_cast<Detector *>(obj)->isStale();
    case pcDetectorGroup: {
        auto *group = static_cast<DetectorGroup *>(obj);
        if (group->isEmpty())
            group->deleteLater();
        return group->isStale();
    }
    case pcCompositeDetector:
        return static_cast<CompositeDetector *>(obj)->isStale();
    case pcPriorityDetector:
        return static_cast<PriorityDetector *>(obj)->isStale();
    case pcPolygonObject:
        return static_cast<PolygonObject *>(obj)->isStale();
    case pcWalkingArea:
        return static_cast<WalkingArea *>(obj)->isStale();
    case pcGranule:
        return static_cast<Granule *>(obj)->isStale();
    case pcEmergencyDetector:
        return static_cast<EmergencyDetector *>(obj)->isStale();
    case pcSignalGroup:
        return static_cast<SignalGroup *>(obj)->isStale();
    default:
        return false;
    }
}

void KavrelPrivate::finishPass(const QVector<QPointer<NetObject>> &updated)
{
    if (!updated.isEmpty())
        q->setChanged(true);
    for (int i = updated.size() - 1; i >= 0; --i) {
        if (updated.at(i))
            q->objectChanged(updated.at(i));
    }
}

// The pass over every object of the tree, each step over the list of a
// recursive child search taken when the step begins.
void KavrelPrivate::wholePass()
{
    QVector<QPointer<NetObject>> updated;
    RoutesThrough routes;
    const QList<Route *> routeList = q->findChildren<Route *>();
    routes.setRoutes(routeList);
    if (broken())
        return;

    const QList<Node *> nodes = q->findChildren<Node *>();
    for (Node *node : nodes) {
        if (broken())
            return;
        if (node->d->dirty && node->type() != Node::DeadEnd)
            setLineDistances(node);
    }
    if (broken())
        return;

    const QList<Edge *> edgeList = q->findChildren<Edge *>();
    QVector<QPointer<Edge>> edges;
    edges.reserve(edgeList.size());
    for (Edge *edge : edgeList)
        edges.append(edge);
    for (const QPointer<Edge> &edge : qAsConst(edges)) {
        if (broken())
            return;
        if (edge && edge->d->dirty)
            updateEdge(edge, &routes, &updated);
    }
    for (const QPointer<Edge> &edge : qAsConst(edges)) {
        if (edge)
            updateRouteSkeletons(edge, !routeList.isEmpty());
    }
    routesCountCheck(edgeList.size());

    const QList<NetObject *> all = q->findChildren<NetObject *>();
    QVector<QVector<QPointer<NetObject>>> byClass(passClassCount);
    for (NetObject *obj : all) {
        const int c = passClassOf(obj);
        if (c >= 0)
            byClass[c].append(obj);
    }
    for (int c = 0; c < passClassCount; ++c) {
        if (broken())
            return;
        for (const QPointer<NetObject> &obj : qAsConst(byClass.at(c))) {
            if (broken())
                return;
            if (obj)
                updateObject(obj, c, &updated);
        }
    }
    finishPass(updated);
}

// The pass over the pending objects: the same steps, each over the pending
// objects of its classes in the order of the child search. Objects marked
// while a step runs join it when their place lies ahead of the current one
// (and a later class of the last step when they belong to one); the others
// stay pending for the next pass. An object that keeps its stale mark
// through its update stays pending too.
void KavrelPrivate::pendingPass()
{
    if (resync) {
        resync = false;
        takeInWholeTree();
    }
    absorbArrivals();
    QVector<QPointer<NetObject>> updated;
    if (broken())
        return;
    collecting = true;

    // The objects marked since the last call that pass accept, placed after
    // current, join the queue (taken off the pending list when pull is set).
    const auto takeMarked = [this](Queue *queue, const OrderKey &current,
                                   bool (*accept)(NetObject *), bool pull) {
        const QVector<QPointer<NetObject>> marked = markedInPass;
        markedInPass.clear();
        for (const QPointer<NetObject> &m : marked) {
            NetObject *obj = m.data();
            OrderKey key;
            if (!obj || !accept(obj) || !orderKey(obj, &key) || !(current < key))
                continue;
            queue->emplace(std::move(key), m);
            // Off the list: its entry goes at the next sweep.
            if (pull)
                obj->m_pending = false;
        }
    };
    // The pending objects that accept takes, in order (taken off the pending
    // list when pull is set; those outside the tree are dropped).
    const auto pendingOf = [this](bool (*accept)(NetObject *), bool pull) {
        Queue queue;
        sweepPending([&](NetObject *obj) {
            if (!accept(obj))
                return false;
            OrderKey key;
            if (!orderKey(obj, &key))
                return true;
            queue.emplace(std::move(key), QPointer<NetObject>(obj));
            return pull;
        });
        return queue;
    };
    const auto isNode = [](NetObject *obj) { return isNodeObject(obj); };
    const auto isEdge = [](NetObject *obj) { return isEdgeObject(obj); };

    // Stop and start lines at the stale junctions; the nodes stay pending for
    // their own update.
    {
        Queue queue = pendingOf(isNode, false);
        while (!queue.empty()) {
            const Queue::Entry first = queue.take();
            const OrderKey &current = first.first;
            auto *node = static_cast<Node *>(first.second.data());
            if (broken())
                return;
            if (!node || !node->d->dirty || node->type() == Node::DeadEnd)
                continue;
            setLineDistances(node);
            takeMarked(&queue, current, isNode, false);
        }
        markedInPass.clear();
    }
    if (broken())
        return;

    // Edges: skeleton ends, lengths and the lanes of the stale ones. Every
    // edge taken here has its route skeletons computed below.
    absorbArrivals();
    {
        Queue queue = pendingOf(isEdge, true);
        RoutesThrough routes;
        while (!queue.empty()) {
            const Queue::Entry first = queue.take();
            const OrderKey &current = first.first;
            const QPointer<NetObject> &obj = first.second;
            if (broken()) {
                if (obj)
                    addPending(obj, false);
                queue.forEach([this](const QPointer<NetObject> &left) { addPending(left, false); });
                return;
            }
            auto *edge = static_cast<Edge *>(obj.data());
            if (!edge)
                continue;
            routeSkeletonEdges.append(QPointer<Edge>(edge));
            if (edge->d->dirty) {
                if (!routes.known())
                    routes.setRoutes(routesInTree());
                updateEdge(edge, &routes, &updated);
            }
            takeMarked(&queue, current, isEdge, true);
        }
        markedInPass.clear();
    }

    // Route skeletons: of the edges above and of those marked meanwhile; of
    // every edge when the projection changed since they were computed.
    pendingOf(isEdge, true).forEach([this](const QPointer<NetObject> &obj) {
        routeSkeletonEdges.append(QPointer<Edge>(static_cast<Edge *>(obj.data())));
    });
    // Whether a route is in the network, looked up once an edge needs it.
    int routesFound = -1;
    const auto routesInNetwork = [this, &routesFound]() {
        if (routesFound < 0)
            routesFound = routesInTree().isEmpty() ? 0 : 1;
        return routesFound == 1;
    };
    if (!routeSkeletonsKnown || routeSkeletonProjection != projectionGeneration()) {
        const QList<Edge *> all = q->findChildren<Edge *>();
        for (Edge *edge : all)
            updateRouteSkeletons(edge, routesInNetwork());
    } else {
        Queue queue;
        for (const QPointer<Edge> &edge : qAsConst(routeSkeletonEdges)) {
            OrderKey key;
            if (edge && orderKey(edge, &key))
                queue.emplace(std::move(key), QPointer<NetObject>(edge.data()));
        }
        queue.forEach([this, &routesInNetwork](const QPointer<NetObject> &edge) {
            updateRouteSkeletons(static_cast<Edge *>(edge.data()), routesInNetwork());
        });
    }
    routeSkeletonEdges.clear();
    routeSkeletonsKnown = true;
    routeSkeletonProjection = projectionGeneration();
    markedInPass.clear();
    if (routeMatrix && !routeMatrix->stale)
        routesCountCheck(edgeTotal());

    // Every other class, one after the other. Only edges keep a place on the
    // pending list past this point (marked after their step).
    absorbArrivals();
    std::vector<Queue> byClass(passClassCount);
    sweepPending([&](NetObject *obj) {
        const int c = passClassOf(obj);
        OrderKey key;
        if (c >= 0 && orderKey(obj, &key)) {
            byClass[std::size_t(c)].emplace(std::move(key), QPointer<NetObject>(obj));
            return true;
        }
        return !isEdge(obj) || networkOf(obj) != this;
    });
    for (Queue &queue : byClass)
        queue.seal();
    const auto putBack = [this, &byClass]() {
        for (Queue &queue : byClass)
            queue.forEach([this](const QPointer<NetObject> &left) { addPending(left, false); });
    };
    for (int c = 0; c < passClassCount; ++c) {
        Queue &queue = byClass[std::size_t(c)];
        if (broken()) {
            putBack();
            return;
        }
        while (!queue.empty()) {
            const Queue::Entry first = queue.take();
            const OrderKey &current = first.first;
            const QPointer<NetObject> &obj = first.second;
            if (broken()) {
                if (obj)
                    addPending(obj, false);
                putBack();
                return;
            }
            if (!obj)
                continue;
            if (updateObject(obj, c, &updated))
                addPending(obj, false);
            // Marked meanwhile: an object later in this class, or of a later
            // class, is still visited by this pass.
            const QVector<QPointer<NetObject>> marked = markedInPass;
            markedInPass.clear();
            for (const QPointer<NetObject> &m : marked) {
                NetObject *o = m.data();
                const int mc = o ? passClassOf(o) : -1;
                OrderKey key;
                if (mc < c || !orderKey(o, &key) || (mc == c && !(current < key)))
                    continue;
                byClass[std::size_t(mc)].emplace(std::move(key), m);
                o->m_pending = false;
            }
        }
    }
    collecting = false;
    finishPass(updated);
}
