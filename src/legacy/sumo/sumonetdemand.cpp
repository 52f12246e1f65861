// The demand of a legacy SUMO export: vehicle types, flows and routes.
#include "sumonet.h"
#include "sumonet_p.h"

#include "legacy/road/edge.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/node.h"
#include "legacy/control/route.h"
#include "legacy/road/split.h"
#include "sumo/common/platform.h"
#include "sumoitems.h"

#include <QDebug>

namespace {

// The node at which a boundary edge meets the outside: its start when that
// is a dead end, else its end.
Node *boundaryNode(Edge *edge)
{
    Node *start = edge->start();
    // A missing start falls through to the end node, which can be null as well, so callers have to
    // check the result.
    if (start && start->type() == Node::DeadEnd)
        return start;
    return edge->end();
}

// "vcPrivate" -> "private".
QString vehicleClassText(int vehicleClass)
{
    return Split::VehicleClasses2String(Split::VehicleClasses(vehicleClass))
        .replace(QLatin1String("vc"), QString())
        .toLower();
}

} // namespace

QString SUMONetPrivate::netName() const
{
    // The network's name comes from its document; as one file-name
    // component the files made from it (which replace files of that name)
    // stay in the directory they are written to.
    // A name that leaves nothing (none, or blanks only) gives "net".
    return Platform::fileNameComponent(net ? net->objectName() : QString());
}

// Returns a new list that the caller takes over. Each route edge may be made of several SUMO
// edges, and its chain is built backwards from the route's end node. With end node 9 and pieces
// 5->8 and 8->9, the piece 8->9 matches first, the target becomes "8", and 5->8 then goes in ahead
// of it. A route edge without an end node contributes nothing.
QList<SUMOEdge *> *SUMONetPrivate::routeEdgeList(Route *route, bool logMissingEnd) const
{
    auto *list = new QList<SUMOEdge *>;
    for (int i = 0; i < route->edgeCount(); ++i) {
        Node *end = route->endNode(i);
        if (!end) {
            if (logMissingEnd)
                qDebug() << "no end node!!!";
            continue;
        }
        // Walk the edge's SUMO edges from the one made first, taking the one
        // that ends where the chain so far begins, until none does.
        QList<SUMOEdge *> candidates = edgeMap.values(route->edge(i));
        QString target = QString::number(end->id());
        // This position stays fixed while one route edge is walked. Each piece found is upstream
        // of the one before, so inserting it here pushes the later pieces back and leaves the
        // pieces of earlier route edges in front.
        const int insertAt = list->size();
        // -1 means no direction is chosen yet; the first match sets it. Without it the walk could
        // turn back on the opposite side: after taking 8->9 the target is "8", and the reverse
        // piece 9->8 ends there just as 5->8 does.
        int direction = -1;
        int k = candidates.size() - 1;
        while (k >= 0) {
            SUMOEdge *candidate = candidates.at(k);
            if (direction >= 0 && int(candidate->forward()) != direction) {
                candidates.removeAt(k);
                // The entries that moved down into slot k were already looked at, so the scan goes
                // on with the next lower index.
                k = qMin(k, candidates.size()) - 1;
                continue;
            }
            if (candidate->to() == target) {
                candidates.removeAt(k);
                list->insert(insertAt, candidate);
                target = candidate->from();
                if (direction < 0)
                    direction = int(candidate->forward());
                // The target has changed, so pieces passed over before may fit now and the scan
                // starts again from the top. Each match has left the candidates, so the loop ends
                // even if the pieces form a ring.
                k = candidates.size() - 1;
                continue;
            }
            --k;
        }
    }
    return list;
}

// Can be called before every flow: a class that already has its type is left alone. vcPrivate gets
// the vClass "private" and the id "t_private".
void SUMONetPrivate::ensureVehicleType(int vehicleClass)
{
    if (vehicleTypes.contains(vehicleClass))
        return;
    auto *type = new VehicleType;
    type->vClass = vehicleClassText(vehicleClass);
    type->id = QStringLiteral("t_") + type->vClass;
    vehicleTypes.insert(vehicleClass, type);
}

void SUMONet::setUserAdditionalFiles(const QString &files)
{
    d->userAdditionalFiles = files;
}

QString SUMONet::userAdditionalFiles() const
{
    return d->userAdditionalFiles;
}

// Tells whether a vehicle of the class can drive from source to sink over the links. The successor
// lists are built once per class and the reached set once per class and source, so later questions
// are plain lookups. Nothing here refreshes either, so links and lane permissions must be complete
// before the first call.
bool SUMONetPrivate::joins(SUMOEdge *source, SUMOEdge *sink, int vehicleClass)
{
    // The permissions are a bit mask, and one bit shared with the class is enough. A null lane
    // admits nobody.
    const auto admits = [vehicleClass](const QSharedPointer<SUMOLane> &lane) {
        return lane && (lane->allowed() & vehicleClass) != 0;
    };
    // Only edges with an empty function become nodes of the graph. The way across a junction
    // counts through the link's via lane, which must admit the class too.
    const auto normal = [](const SUMOEdge *edge) { return edge && edge->function().isEmpty(); };
    if (!m_successors.contains(vehicleClass)) {
        // Taking the reference creates the entry at once, so a class without a single usable link
        // also counts as built and is not gathered again.
        QHash<SUMOEdge *, QList<SUMOEdge *>> &next = m_successors[vehicleClass];
        const auto addLink = [&](const SUMOConnection *link) {
            if (!link || !admits(link->from()) || !admits(link->to())
                || (link->via() && !admits(link->via())))
                return;
            SUMOEdge *from = link->from()->edge();
            SUMOEdge *to = link->to()->edge();
            // The same link can turn up in a junction and in the lists below, and parallel lanes
            // give several links between the same two edges; each successor is still stored once.
            if (normal(from) && normal(to) && !next.value(from).contains(to))
                next[from].append(to);
        };
        for (const QList<SUMOJunction *> *list : {&junctions, &internalJunctions}) {
            for (SUMOJunction *junction : *list) {
                for (int i = 0; i < junction->connectionsCount(); ++i)
                    addLink(junction->connection(i));
            }
        }
        // Split junctions link their pieces outside the junctions' lists.
        for (const QList<SUMOConnection *> *list : {&laneConnections, &internalConnections}) {
            for (const SUMOConnection *link : *list)
                addLink(link);
        }
    }
    const QPair<int, SUMOEdge *> key(vehicleClass, source);
    if (!m_reached.contains(key)) {
        const QHash<SUMOEdge *, QList<SUMOEdge *>> &next = m_successors[vehicleClass];
        QSet<SUMOEdge *> &seen = m_reached[key];
        QList<SUMOEdge *> queue{source};
        // The source counts as reached from the start, so an edge joins itself even without links.
        // Marking edges when they are queued, not when they are taken out, keeps rings from
        // running forever.
        seen.insert(source);
        while (!queue.isEmpty()) {
            SUMOEdge *edge = queue.takeFirst();
            for (SUMOEdge *onward : next.value(edge)) {
                if (!seen.contains(onward)) {
                    seen.insert(onward);
                    queue.append(onward);
                }
            }
        }
    }
    return m_reached.value(key).contains(sink);
}

namespace {

// The lane SUMO's pedestrian router walks on along an edge: the first lane
// for pedestrians only, else the first admitting pedestrians.
QSharedPointer<SUMOLane> sidewalkOf(const SUMOEdge *edge)
{
    if (!edge)
        return {};
    const QList<QSharedPointer<SUMOLane>> lanes = edge->lanes();
    for (const QSharedPointer<SUMOLane> &lane : lanes) {
        // Equality asks for pedestrians and no other class, whereas the second loop tests just the
        // bit. Of a mixed first lane and a pedestrian-only second lane, the second is therefore
        // chosen.
        if (lane->allowed() == Split::vcPedestrian)
            return lane;
    }
    for (const QSharedPointer<SUMOLane> &lane : lanes) {
        if (lane->allowed() & Split::vcPedestrian)
            return lane;
    }
    return {};
}

} // namespace

// Tells whether a pedestrian can get from source to sink. The walking graph is built on the first
// call that gets past the early returns, and the places reached are kept per source, so the net's
// edges, lanes and links must be complete by then.
bool SUMONetPrivate::walkJoins(SUMOEdge *source, SUMOEdge *sink)
{
    using Place = QPair<const void *, int>;
    // A place of the walking graph: a pedestrian edge walked along (1) or
    // against (0) its direction; a walking area, walked one way only (1);
    // a junction without walking areas (2).
    const auto along = [](const SUMOEdge *edge, bool forward) {
        // A walking area yields 1 whatever direction is asked for, so both directions of a walk
        // pass through one and the same place.
        return Place(edge, edge->isWalkingArea() || forward ? 1 : 0);
    };
    const auto walkable = [](const SUMOEdge *edge) {
        return edge && edge->function() != QLatin1String("internal") && sidewalkOf(edge);
    };
    if (!source || !sink || !walkable(source) || !walkable(sink))
        return false;
    if (source == sink)
        return true;
    if (!m_walkGraphMade) {
        // Set apart from the graph itself, so that a net which yields no steps is not searched
        // again at each call.
        m_walkGraphMade = true;
        bool haveAreas = false;
        for (const SUMOEdge *edge : qAsConst(internalEdges))
            haveAreas = haveAreas || (edge->isWalkingArea() && sidewalkOf(edge));
        const auto step = [this](const Place &from, const Place &to) {
            QList<Place> &next = m_walkSteps[from];
            if (!next.contains(to))
                next.append(to);
        };
        if (haveAreas) {
            // The links of the model, each once, grouped by the lane they
            // leave, in the order of the lists.
            QList<SUMOLane *> fromLanes;
            // The hash has no dependable order, so fromLanes keeps the order in which the lanes
            // first appear.
            QHash<SUMOLane *, QList<const SUMOConnection *>> outgoing;
            QSet<const SUMOConnection *> seen;
            for (const QList<SUMOConnection *> *list : {&laneConnections, &internalConnections}) {
                for (const SUMOConnection *link : *list) {
                    if (!link || !link->from() || !link->to() || seen.contains(link))
                        continue;
                    seen.insert(link);
                    SUMOLane *from = link->from().data();
                    if (!outgoing.contains(from))
                        fromLanes.append(from);
                    outgoing[from].append(link);
                }
            }
            for (SUMOLane *from : qAsConst(fromLanes)) {
                const SUMOEdge *fromEdge = from->edge();
                // Links leaving any other lane of the edge are ignored, since the walk follows one
                // lane per edge.
                if (!walkable(fromEdge) || sidewalkOf(fromEdge).data() != from)
                    continue;
                const QList<const SUMOConnection *> &links = outgoing[from];
                // A sidewalk leading into a walking area is walked on only
                // through its walking areas.
                bool intoArea = false;
                for (const SUMOConnection *link : links)
                    intoArea = intoArea || (link->to()->edge() && link->to()->edge()->isWalkingArea());
                for (const SUMOConnection *link : links) {
                    const SUMOEdge *toEdge = link->to()->edge();
                    if (!walkable(toEdge) || sidewalkOf(toEdge) != link->to()
                        || (intoArea && !toEdge->isWalkingArea()))
                        continue;
                    // Each link is entered for both ways of walking. With sidewalk A leading into
                    // area W and W into sidewalk B, the steps are A1 to W1 to B1, and back B0 to
                    // W1 to A0.
                    step(along(fromEdge, true), along(toEdge, true));
                    step(along(toEdge, false), along(fromEdge, false));
                }
            }
        } else {
            // Every sidewalk meets every other at the junctions at its ends.
            QHash<QString, const SUMOJunction *> byId;
            for (const QList<SUMOJunction *> *list : {&junctions, &internalJunctions}) {
                for (const SUMOJunction *junction : *list)
                    byId.insert(junction->id(), junction);
            }
            for (const QList<SUMOEdge *> *list : {&edges, &internalEdges}) {
                for (const SUMOEdge *edge : *list) {
                    if (!walkable(edge))
                        continue;
                    const SUMOJunction *to = byId.value(edge->to());
                    const SUMOJunction *from = byId.value(edge->from());
                    if (to) {
                        // For an edge from J1 to J2, walking along it arrives at J2, and from J2
                        // it can be entered again against its direction; at J1 it is the other way
                        // round. The junction place thus links all sidewalks that meet there
                        // without a step for every pair.
                        step(along(edge, true), Place(to, 2));
                        step(Place(to, 2), along(edge, false));
                    }
                    if (from) {
                        step(along(edge, false), Place(from, 2));
                        step(Place(from, 2), along(edge, true));
                    }
                }
            }
        }
    }
    if (!m_walked.contains(source)) {
        QSet<Place> &reached = m_walked[source];
        // A pedestrian may set out either way along the source, so both directions are starting
        // places. For a walking area the two are the same place, queued twice without effect on
        // the result.
        QList<Place> queue{along(source, true), along(source, false)};
        for (const Place &place : qAsConst(queue))
            reached.insert(place);
        while (!queue.isEmpty()) {
            const Place place = queue.takeFirst();
            for (const Place &onward : m_walkSteps.value(place)) {
                if (!reached.contains(onward)) {
                    reached.insert(onward);
                    queue.append(onward);
                }
            }
        }
    }
    const QSet<Place> &reached = m_walked[source];
    // Arriving on the sink in either direction is enough.
    return reached.contains(along(sink, true)) || reached.contains(along(sink, false));
}

// Translates lanes to zones and zones to edges: the walk starts at the source edge of the first
// lane's zone and ends at the sink edge of the second's. A null lane, a lane without a zone or an
// id without a record gives a null edge, which the private walkJoins answers with false.
bool SUMONet::walkJoins(Lane *from, Lane *to)
{
    const auto zoneEdge = [this](Lane *lane, bool sink) -> SUMOEdge * {
        const QString id = lane ? d->laneTaz.value(lane) : QString();
        if (id.isEmpty())
            return nullptr;
        for (const SUMONetPrivate::TazRecord *taz : qAsConst(d->tazRecords)) {
            if (taz->id == id)
                return sink ? taz->sink : taz->source;
        }
        return nullptr;
    };
    return d->walkJoins(zoneEdge(from, false), zoneEdge(to, true));
}

// Adds a flow between two zones, or returns false and adds none when a boundary node, a SUMO edge,
// a zone or a drivable connection is missing. The vehicle type and the flow are created only after
// all these checks have passed.
bool SUMONet::addFlow(Edge *from, Edge *to, int begin, int vehsPerHour)
{
    if (!from || !to)
        return false;
    Node *fromNode = boundaryNode(from);
    Node *toNode = boundaryNode(to);
    if (!fromNode || !toNode)
        return false;
    const QString fromId = QString::number(fromNode->id());
    const QString toId = QString::number(toNode->id());
    SUMOEdge *source = nullptr;
    // Of a split edge only the piece touching the boundary will do. With boundary node 4 and
    // pieces 4->8 and 8->9, the source is 4->8; for a sink the piece has to end at the node, as
    // 8->4 does.
    for (SUMOEdge *edge : d->edgeMap.values(from)) {
        if (edge->from() == fromId) {
            source = edge;
            break;
        }
    }
    if (!source)
        return false;
    SUMOEdge *sink = nullptr;
    for (SUMOEdge *edge : d->edgeMap.values(to)) {
        if (edge->to() == toId) {
            sink = edge;
            break;
        }
    }
    if (!sink)
        return false;
    const SUMONetPrivate::TazRecord *fromTaz = nullptr;
    const SUMONetPrivate::TazRecord *toTaz = nullptr;
    for (const SUMONetPrivate::TazRecord *taz : qAsConst(d->tazRecords)) {
        // The two zones may come from different records, so each keeps its first match and the
        // search stops once both are found.
        if (!fromTaz && taz->source == source)
            fromTaz = taz;
        if (!toTaz && taz->sink == sink)
            toTaz = taz;
        if (fromTaz && toTaz)
            break;
    }
    // The search through the net comes last, so it runs only when both zones exist.
    if (!fromTaz || !toTaz || !d->joins(source, sink, Split::vcPrivate))
        return false;
    d->ensureVehicleType(Split::vcPrivate);
    auto *flow = new SUMONetPrivate::Flow;
    flow->vehicleClass = Split::vcPrivate;
    flow->vehsPerHour = vehsPerHour;
    flow->fromTaz = fromTaz->id;
    flow->toTaz = toTaz->id;
    // The begin value is kept only as the key; the flow itself does not carry it.
    d->flows.insert(begin, flow);
    return true;
}

// Needs a key already stored by addRoutes; an unknown one is dropped without a message. The flow
// points at the stored list instead of copying it, so that list has to outlive the flow.
void SUMONet::addFlow(const QString &routeKey, int begin, int vehsPerHour)
{
    QList<SUMOEdge *> *route = d->routeEdges.value(routeKey);
    if (!route)
        return;
    d->ensureVehicleType(Split::vcPrivate);
    auto *flow = new SUMONetPrivate::Flow;
    flow->route = route;
    flow->vehicleClass = Split::vcPrivate;
    flow->vehsPerHour = vehsPerHour;
    d->flows.insert(begin, flow);
}

void SUMONet::addRoutes(const QList<Route *> &routes)
{
    for (int i = 0; i < routes.size(); ++i) {
        Route *route = routes.at(i);
        if (!route || route->edgeCount() == 0)
            continue;
        QList<SUMOEdge *> *list = d->routeEdgeList(route, true);
        // The number is the position in the given list, so skipped entries leave gaps: a route, a
        // null and another route give r1 and r3. Each call counts from r1 again and can meet keys
        // already in use. The key also becomes the route's object name, from which it can be read
        // back for addFlow.
        const QString key = QStringLiteral("r%1").arg(i + 1);
        route->setObjectName(key);
        // A flow added earlier may run over the list stored under the key.
        if (QList<SUMOEdge *> *old = d->routeEdges.value(key))
            d->replacedRoutes.append(old);
        // Flows added from now on under this key get the new list, while earlier ones keep
        // pointing at the list set aside above.
        d->routeEdges.insert(key, list);
    }
}
