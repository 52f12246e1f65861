// The whole-network geometry update of the legacy network.
#include "kavrel.h"

#include "legacy/road/connection.h"
#include "legacy/control/detectorgroup.h"
#include "kavrel_p.h"
#include "legacy/road/road_p.h"
#include "legacy/control/route.h"

#include <QPointer>

#include <algorithm>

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
const char *const updateOrder[] = {
    "PtStop",        "Stopline",         "Split",          "CrossWalk",
    "Node",          "Connection",       "Route",          "Detector",
    "DetectorGroup", "CompositeDetector", "PriorityDetector", "PolygonObject",
    "WalkingArea",   "Granule",          "EmergencyDetector", "SignalGroup"};

// The class of the pass an object belongs to: the nearest one of its class
// chain; -1 for none.
int updateClass(const QObject *obj)
{
    for (const QMetaObject *mo = obj->metaObject(); mo; mo = mo->superClass()) {
        for (int i = 0; i < int(sizeof(updateOrder) / sizeof(updateOrder[0])); ++i) {
            if (qstrcmp(mo->className(), updateOrder[i]) == 0)
                return i;
        }
    }
    return -1;
}

} // namespace

// Lane geometry of one edge: full skeletons, lengths, start and stop
// distances, skeletons and split order of its stale lanes.
class LaneGeometry
{
public:
    static void update(Edge *edge, QList<QPointer<NetObject>> *updated)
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
        ~Running() { d->updating = false; }
    } running{d};

    // A break request stops the pass; the objects not reached stay stale
    // for the next pass, which the request no longer stops.
    const auto broken = [this]() {
        if (!d->breakRequested)
            return false;
        d->breakRequested = false;
        return true;
    };

    QList<QPointer<NetObject>> updated;
    const QList<Route *> routes = findChildren<Route *>();
    if (broken())
        return;

    const QList<Node *> nodes = findChildren<Node *>();
    for (Node *node : nodes) {
        if (broken())
            return;
        if (!node->d->dirty || node->type() == Node::DeadEnd)
            continue;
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
    if (broken())
        return;

    const QList<Edge *> edgeList = findChildren<Edge *>();
    QList<QPointer<Edge>> edges;
    for (Edge *edge : edgeList)
        edges.append(edge);
    for (const QPointer<Edge> &edge : qAsConst(edges)) {
        if (broken())
            return;
        if (!edge || !edge->d->dirty)
            continue;
        EdgePrivate *e = edge->d;
        if (e->dirty & Edge::dfOwnGeometry)
            d->routesStale();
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
        const bool routeSkeletons = e->dirty & Edge::dfRouteSkeletons;
        e->dirty &= ~int(Edge::dfRouteSkeletons);
        if (edge->updateGeometry()) {
            updated.append(edge.data());
            for (Route *route : routes) {
                if (route->contain(edge))
                    route->setDirty();
            }
        }
        if (e->lanes.isEmpty()) {
            if (d->removeEmptyEdges)
                edge->deleteLater();
            continue;
        }
        const bool staleLanes = std::any_of(e->lanes.begin(), e->lanes.end(),
                                            [](Lane *lane) { return lane->d->dirty != 0; });
        if (!staleLanes)
            continue;
        LaneGeometry::update(edge, &updated);
        if (routeSkeletons) {
            e->dirty |= Edge::dfRouteSkeletons;
            edge->updateGeometry();
        }
    }
    for (const QPointer<Edge> &edge : qAsConst(edges)) {
        if (!edge)
            continue;
        edge->d->dirty = Edge::dfRouteSkeletons;
        edge->updateGeometry();
    }
    d->routesCountCheck(edgeList.size());

    const int classCount = int(sizeof(updateOrder) / sizeof(updateOrder[0]));
    const QList<NetObject *> all = findChildren<NetObject *>();
    QVector<QList<QPointer<NetObject>>> byClass(classCount);
    for (NetObject *obj : all) {
        const int c = updateClass(obj);
        if (c >= 0)
            byClass[c].append(obj);
    }
    for (int c = 0; c < classCount; ++c) {
        if (broken())
            return;
        const bool groups = qstrcmp(updateOrder[c], "DetectorGroup") == 0;
        for (const QPointer<NetObject> &obj : qAsConst(byClass.at(c))) {
            if (broken())
                return;
            if (!obj)
                continue;
            if (obj->updateGeometry())
                updated.append(obj);
            if (groups) {
                auto *group = static_cast<DetectorGroup *>(obj.data());
                if (group->isEmpty())
                    group->deleteLater();
            }
        }
    }

    if (!updated.isEmpty())
        setChanged(true);
    for (int i = updated.size() - 1; i >= 0; --i) {
        if (updated.at(i))
            objectChanged(updated.at(i));
    }
}
