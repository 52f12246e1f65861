/*
 * Keeps a road edge between two nodes: its skeleton, its ordered lanes of both directions and the
 * route line of each direction. Changes go through setters that store the value and call setDirty,
 * which passes the mark on to the end nodes and lanes concerned. updateGeometry later clears the
 * marks, and the getters of geometry emit dirty() first while a mark is set. The route lines are
 * averaged from the lanes' skeletons, so the lanes have to be up to date before they are built,
 * and building them can wait until a getter asks. load sets the nodes, then the skeleton, then the
 * lanes in document order, and finally marks everything dirty.
 */
#include "edge.h"

#include "legacy/model/geometrypass_p.h"
#include "connection.h"
#include "legacy/model/customobject.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/control/granule.h"
#include "road_p.h"
#include "legacy/model/xmlreaders.h"
#include "geometry/kernel/numbertext.h"
#include "geometry/kernel/attributewriter.h"

#include <QPointer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <limits>

Edge::Edge(QObject *parent) : NetObject(parent), d(new EdgePrivate(this)) {}

Edge::~Edge()
{
    callBeforeDestroyed();
    // The lanes go before the links to granules and nodes are cut, so the edge still has its start
    // and end while they are destroyed.
    deleteEach(findChildren<Lane *>());
    deleteEach(d->lanes);
    d->lanes.clear();
    // Detector groups and custom objects go while the edge is whole.
    deleteEach(findChildren<NetObject *>(QString(), Qt::FindDirectChildrenOnly));
    // Walked as a copy, because removeEdge may come back through removeGranule and change the
    // list.
    const QList<Granule *> granules = d->granules;
    for (Granule *granule : granules)
        granule->removeEdge(this);
    for (Node *node : {d->start, d->end}) {
        if (node) {
            node->removeEdge(this);
            node->setDirty(Node::dfOwnGeometry);
        }
    }
    delete d;
}

QString Edge::tag()
{
    return QStringLiteral("Edge");
}

Edge *Edge::fromStream(QXmlStreamReader &reader, Kavrel *network)
{
    if (reader.name() != tag())
        return nullptr;
    auto *edge = new Edge(network);
    // load throws on a bad element, by which time the edge may already be registered at its nodes.
    // Deleting it takes it off them again before the error goes on.
    try {
        edge->load(reader, network);
    } catch (...) {
        delete edge;
        throw;
    }
    return edge;
}

Node *Edge::start() const
{
    return d->start;
}

Node *Edge::end() const
{
    return d->end;
}

void Edge::setStart(Node *node)
{
    if (d->start == node)
        return;
    Node *old = d->start;
    d->start = node;
    if (old) {
        // On an edge that starts and ends at the same node, that node still holds the other end
        // and keeps the edge.
        if (old != d->end)
            old->removeEdge(this);
        old->setDirty(Node::dfOwnGeometry);
    }
    if (node) {
        node->addEdge(this);
        // The new node's outline and automatic lines take the edge in.
        node->setDirty(Node::dfOwnGeometry);
        // Only an automatic skeleton follows the node; a custom one keeps its points.
        if (d->autoSkeleton) {
            if (d->skeleton.isEmpty())
                d->skeleton.append(node->pos());
            else
                d->skeleton.setPoint(0, node->pos());
        }
    }
    // An end moved to a dead end (or to no node) leaves the lanes there
    // without stop or start lines: the connections that named them go.
    dropStrandedConnections(d->lanes);
    setDirty(dfAll);
}

void Edge::setEnd(Node *node)
{
    if (d->end == node)
        return;
    Node *old = d->end;
    d->end = node;
    if (old) {
        if (old != d->start)
            old->removeEdge(this);
        old->setDirty(Node::dfOwnGeometry);
    }
    if (node) {
        node->addEdge(this);
        node->setDirty(Node::dfOwnGeometry);
        if (d->autoSkeleton) {
            // With two points or more the last one is the old end and is replaced. With fewer
            // there is no end yet, so the point is added: on a new edge setStart gives point 0 and
            // setEnd then adds point 1.
            if (d->skeleton.size() >= 2)
                d->skeleton.setPoint(d->skeleton.size() - 1, node->pos());
            else
                d->skeleton.append(node->pos());
        }
    }
    // An end moved to a dead end (or to no node) leaves the lanes there
    // without stop or start lines: the connections that named them go.
    dropStrandedConnections(d->lanes);
    setDirty(dfAll);
}

const GeoPolyline &Edge::skeleton()
{
    if (d->dirty)
        emit dirty();
    return d->skeleton;
}

double Edge::length()
{
    if (d->dirty)
        emit dirty();
    return d->length;
}

const GeoPolyline &Edge::fwRouteSkeleton()
{
    if (d->dirty)
        emit dirty();
    // The update may have put the route lines off. It has to run first, because they are built
    // from the lanes' skeletons; buildRouteSkeletons then makes both directions, so a following
    // call for the other one builds nothing.
    if (d->routeSkeletonsLater)
        buildRouteSkeletons();
    return d->fwRouteSkeleton;
}

const GeoPolyline &Edge::bwRouteSkeleton()
{
    if (d->dirty)
        emit dirty();
    if (d->routeSkeletonsLater)
        buildRouteSkeletons();
    return d->bwRouteSkeleton;
}

bool Edge::setSkeleton(const GeoPolyline &skeleton, bool keepOffsets)
{
    // Equal points change nothing, not even the automatic mode. load relies on the false result to
    // switch that mode off itself.
    if (skeleton.points() == d->skeleton.points())
        return false;
    d->skeleton = GeoPolyline(skeleton.points(), d->skeleton.isFlat());
    if (d->autoSkeleton) {
        d->autoSkeleton = false;
        emit autoSkeletonChanged(false);
    }
    // Remembers how far the ends lie from their nodes: a first point at (10.5, 20) with the start
    // node at (10, 20) gives a start offset of (0.5, 0). Both nodes have to be set for this.
    if (keepOffsets && d->skeleton.size() >= 2 && d->start && d->end) {
        d->startOffset = d->skeleton.constFirst() - d->start->pos();
        d->endOffset = d->skeleton.constLast() - d->end->pos();
    }
    emit lengthChanged(d->skeleton.length());
    setDirty(dfAll);
    return true;
}

void Edge::changeSkeletonPoint(int index, const QPointF &p)
{
    const int n = d->skeleton.size();
    if (index < 0 || index >= n)
        return;
    d->skeleton.setPoint(index, p);
    setAutoSkeleton(false);
    // A moved end point takes a new offset from its node; a point in between leaves both offsets
    // alone. With a single point both tests hold.
    if (index == 0 && d->start)
        d->startOffset = p - d->start->pos();
    if (index == n - 1 && d->end)
        d->endOffset = p - d->end->pos();
    emit lengthChanged(d->skeleton.length());
    setDirty(dfAll);
}

bool Edge::autoSkeleton() const
{
    return d->autoSkeleton;
}

void Edge::setAutoSkeleton(bool on)
{
    if (d->autoSkeleton == on)
        return;
    d->autoSkeleton = on;
    emit autoSkeletonChanged(on);
    // Switching the mode off keeps the present points, so there is nothing to work out again.
    if (on)
        setDirty(dfAll);
}

double Edge::lanesOffset() const
{
    return d->lanesOffset;
}

void Edge::setLanesOffset(double offset)
{
    if (!KavKernel::takesDocumentNumber("Edge::setLanesOffset", offset))
        return;
    if (d->lanesOffset == offset)
        return;
    d->lanesOffset = offset;
    emit lanesOffsetChanged(offset);
    // The offset shifts the lanes and not the skeleton, so only the lanes are marked.
    setDirty(dfLanes);
}

QList<Lane *> Edge::lanes() const
{
    return d->lanes;
}

int Edge::lanesCount() const
{
    return d->lanes.size();
}

Lane *Edge::lane(int index) const
{
    // An index outside the list gives null.
    return d->lanes.value(index);
}

Lane *Edge::lane(const QString &name) const
{
    // When several lanes share the name, the first in list order is returned.
    const auto named = [&name](Lane *lane) { return lane->printableName() == name; };
    const auto found = std::find_if(d->lanes.cbegin(), d->lanes.cend(), named);
    return found == d->lanes.cend() ? nullptr : *found;
}

int Edge::laneIndex(Lane *lane) const
{
    return d->lanes.indexOf(lane);
}

int Edge::forwardLanes() const
{
    int count = 0;
    for (Lane *lane : qAsConst(d->lanes))
        count += lane->forward() ? 1 : 0;
    return count;
}

int Edge::backwardLanes() const
{
    return d->lanes.size() - forwardLanes();
}

// Brings the lanes of one direction to the given count and returns true only if lanes were added
// or removed. It neither marks the edge for the change of count nor emits the count signal;
// setforwardLanes and setBackwardLanes do both when the result is true.
bool EdgePrivate::setLanesCount(int count, bool forward)
{
    if (count < 0)
        return false;
    if (count > Edge::maxLanes) {
        qWarning("EdgePrivate::setLanesCount: %d lanes refused, an edge has at most %d in one "
                 "direction",
                 count, Edge::maxLanes);
        return false;
    }
    int c = 0;
    int lastIndex = -1;
    for (int i = 0; i < lanes.size(); ++i) {
        if (lanes.at(i)->forward() == forward) {
            ++c;
            lastIndex = i;
        }
    }
    if (c == count)
        return false;

    if (count > c) {
        // New lanes have to be entered in the network, so it is checked before any lane is made.
        auto *network = qobject_cast<Kavrel *>(q->parent());
        if (!network) {
            qWarning("EdgePrivate::setLanesCount: can't get Kavrel object");
            return false;
        }
        // The model for new lanes is the last lane of the same direction. Failing that it is the
        // lane next to the place of insertion: the first one for forward lanes, which go to the
        // front, and the last one for backward lanes, which go to the end.
        Lane *reference = lastIndex >= 0 ? lanes.at(lastIndex) : nullptr;
        if (!reference && !lanes.isEmpty())
            reference = forward ? lanes.constFirst() : lanes.constLast();
        // Only distances set by hand are copied; automatic ones are left for the new lane to have
        // its own.
        const bool copyStart = reference && reference->hasStartline(nullptr) &&
                               !reference->startline()->autoDistance();
        const bool copyStop = reference && reference->hasStopline(nullptr) &&
                              !reference->stopline()->autoDistance();
        // New lanes follow the last one of their direction. In the order forward, forward,
        // backward a third forward lane goes to index 2, ahead of the backward one.
        int index = lastIndex >= 0 ? lastIndex + 1 : (forward ? 0 : lanes.size());
        for (int n = c; n < count; ++n) {
            auto *lane = new Lane(q);
            lane->setFroward(forward);
            q->insertLane(index++, lane);
            network->addItem(lane, 0);
            // A lane of the other direction starts where the model ends, so the two lines change
            // places: the model's start line distance then goes to the new lane's stop line.
            const bool same = reference && reference->forward() == forward;
            if (copyStart) {
                Stopline *target = same ? lane->startline() : lane->stopline();
                target->setDistance(reference->startline()->distance());
            }
            if (copyStop) {
                Stopline *target = same ? lane->stopline() : lane->startline();
                target->setDistance(reference->stopline()->distance());
            }
        }
        return true;
    }

    int toRemove = c - count;
    // Going backwards removes the last lanes of the direction and keeps the indexes still to be
    // visited valid. Of three forward lanes and one backward lane, a forward count of 1 removes
    // indexes 2 and 1.
    for (int i = lanes.size() - 1; i >= 0 && toRemove > 0; --i) {
        Lane *lane = lanes.at(i);
        if (lane->forward() != forward)
            continue;
        // Out of the list before it is deleted, so that a removeLane call from its destructor
        // would find nothing to do.
        lanes.removeAt(i);
        delete lane;
        --toRemove;
    }
    return true;
}

void Edge::setforwardLanes(int count)
{
    if (!d->setLanesCount(count, true))
        return;
    emit forwardLanesChanged(count);
    setDirty(dfAll);
}

void Edge::setBackwardLanes(int count)
{
    if (!d->setLanesCount(count, false))
        return;
    emit backwardLanesChanged(count);
    setDirty(dfAll);
}

void Edge::insertLane(int index, Lane *lane)
{
    if (!lane)
        return;
    if (!lane->edge())
        lane->setEdge(this);
    // The index is clamped: a negative one inserts at the front, one past the end appends.
    d->lanes.insert(qBound(0, index, d->lanes.size()), lane);
    setDirty(DirtyFlags(dfOwnGeometry | dfLanes));
}

void Edge::removeLane(Lane *lane)
{
    if (!d->lanes.contains(lane))
        return;
    // Only unlinks the lane; deleting it is up to the caller.
    d->lanes.removeAll(lane);
    setDirty(dfAll);
}

QList<Granule *> Edge::granules() const
{
    return d->granules;
}

void Edge::addGranule(Granule *granule)
{
    if (granule && !d->granules.contains(granule))
        d->granules.append(granule);
}

void Edge::removeGranule(Granule *granule)
{
    d->granules.removeAll(granule);
}

// Cost of driving from this edge into the other: the sum of both lengths, so 120 and 80 give 200,
// or infinity when no connection leads across. It depends on direction, because only lanes of this
// edge that end at the common node are looked at. One connection is enough, and their number does
// not matter.
double Edge::weight(Edge *other)
{
    const double none = std::numeric_limits<double>::infinity();
    if (!other)
        return none;
    Node *common = nullptr;
    if (d->start && (d->start == other->start() || d->start == other->end()))
        common = d->start;
    else if (d->end && (d->end == other->start() || d->end == other->end()))
        common = d->end;
    if (!common)
        return none;
    const QList<Lane *> otherLanes = other->lanes();
    for (Lane *lane : qAsConst(d->lanes)) {
        if (!lane->hasStopline(nullptr) || lane->endNode() != common)
            continue;
        const QList<Connection *> connections = lane->stopline()->connections();
        for (Connection *connection : connections) {
            if (otherLanes.contains(connection->endLane()))
                return length() + other->length();
        }
    }
    return none;
}

void Edge::setDirty(DirtyFlags flags)
{
    const int old = d->dirty;
    const int requested = int(flags);
    // A request whose marks are all set ends here. This also ends the round when a node or lane
    // that was told marks the edge in return.
    if ((old & requested) == requested)
        return;
    const int change = old ^ requested;
    // Stored before the nodes and lanes are told, so that a call coming back from them meets the
    // test above.
    d->dirty = old | requested;
    markPending(this);
    // On a clean edge, a request for its own geometry alone stays with the edge and reaches
    // neither nodes nor lanes.
    if (change == dfOwnGeometry)
        return;
    if ((change & dfStartNode) && d->start)
        d->start->setDirty(Node::dfOwnGeometry);
    if ((change & dfEndNode) && d->end)
        d->end->setDirty(Node::dfOwnGeometry);
    if (change & dfLanes) {
        const QList<Lane *> lanes = d->lanes;
        for (int i = lanes.size() - 1; i >= 0; --i)
            lanes.at(i)->setDirty(Lane::dfAll);
    }
}

namespace {

// The most edges, and lanes of them, that a document joins at one node: the
// node's automatic connections pair the edges and lanes that reach it with
// those that leave it.
const int maxNodeEdges = 64;
const int maxNodeLanes = 256;

bool pedestrianOnly(Lane *lane)
{
    // Judged by the first split alone; bits outside vcAll are ignored, and a lane without splits
    // is not pedestrian.
    return lane->splitCount() > 0 && (int(lane->split(0)->allowed()) & Split::vcAll) == Split::vcPedestrian;
}

// The probe line of length w across the skeleton at vertex i, centred on it
// (built in the plane, returned geographic).
QLineF probeLine(const GeoPolyline &s, int i, bool forward, double lo, double hi, double w)
{
    const int n = s.size();
    QLineF probe;
    // At the ends the probe stands at distance lo or hi and not at the vertex, because the lanes
    // may begin or stop short of it.
    if (i == 0 || i == n - 1) {
        QPointF p;
        const QLineF segment = geoToXY(s.lineAtDistance(i == 0 ? lo : hi, forward, &p));
        probe = segment.normalVector();
        probe.setLength(w);
        probe.translate(geoToXY(p) - probe.p1());
    } else {
        // Vertices are counted in the direction of travel, so a backward route takes them from the
        // far end: with 5 points, i = 1 is vertex 3.
        probe = geoToXY(s.bisectAtNode(forward ? i : n - 1 - i));
        probe.setLength(w);
    }
    // Moves the line back by half its length, which puts its centre where its start was: a probe
    // of 60 then reaches 30 to either side.
    probe.translate(probe.p1() - probe.center());
    return xyToGeo(probe);
}

} // namespace

// Builds for each direction a line through the middle of its lanes. At each skeleton vertex a
// probe is laid across the road, and the average distance from its start to the lanes it meets
// gives the route point. The lanes' fields are read directly, without asking for an update, so
// they have to be current already.
void Edge::buildRouteSkeletons()
{
    d->routeSkeletonsLater = false;
    double sum = d->lanesOffset;
    for (Lane *lane : qAsConst(d->lanes))
        sum += lane->d->width + lane->d->offset;
    // Ten times the road's width, so that half a probe reaches well beyond the lanes on either
    // side: two lanes of 3 without offsets give 60.
    const double w = 10 * sum;
    const GeoPolyline &s = d->skeleton;
    const int n = s.size();
    for (const bool forward : {true, false}) {
        GeoPolyline &route = forward ? d->fwRouteSkeleton : d->bwRouteSkeleton;
        route = GeoPolyline();
        // lo and hi become the earliest lane start and the latest lane end along the skeleton,
        // measured in the direction of travel. NaN means that no lane of this direction has been
        // found yet.
        double lo = qQNaN();
        double hi = qQNaN();
        for (Lane *lane : qAsConst(d->lanes)) {
            const GeoPolyline &ls = lane->d->skeleton;
            if (lane->d->forward != forward || ls.isEmpty())
                continue;
            double first = qQNaN();
            double last = qQNaN();
            s.pointOn(ls.constFirst(), &first, forward);
            s.pointOn(ls.constLast(), &last, forward);
            lo = qIsNaN(lo) ? first : qMin(lo, first);
            hi = qIsNaN(hi) ? last : qMax(hi, last);
        }
        // The route stays empty here, and the loop at the end gives it a substitute.
        if (qIsNaN(lo) || qIsNaN(hi) || n < 2)
            continue;
        // Moves the end probes inwards, so that they cross the lanes instead of just touching
        // their tips: 12 and 88 become 13 and 87.
        lo += 1.0;
        hi -= 1.0;
        for (int i = 0; i < n; ++i) {
            const QLineF probe = probeLine(s, i, forward, lo, hi, w);
            double total = 0;
            int count = 0;
            for (int k = 0; k < d->lanes.size(); ++k) {
                Lane *lane = d->lanes.at(k);
                if (lane->d->forward != forward)
                    continue;
                // A footway at the edge of the road would pull the average towards it: crossings
                // at 28 and 31 give 29.5, but with a footway at 34 they would give 31.
                if ((k == 0 || k == d->lanes.size() - 1) && pedestrianOnly(lane))
                    continue;
                // A lane may begin later than the earliest one, and its own skeleton would then
                // miss the end probe.
                const GeoPolyline &target =
                    (i == 0 || i == n - 1) ? lane->d->fullSkeleton : lane->d->skeleton;
                const QVector<QPointF> crossings = target.intersection(probe);
                if (crossings.isEmpty())
                    continue;
                total += geoDistance(probe.p1(), crossings.constFirst());
                ++count;
            }
            // A vertex where no lane is met gives no point, so the route may have fewer points
            // than the skeleton.
            if (count == 0)
                continue;
            // Changing the length keeps the start and the direction, so the far end lands at the
            // average distance. This is done in the plane and turned back to geographic.
            QLineF flat = geoToXY(probe);
            flat.setLength(total / count);
            route.append(xyToGeo(flat.p2()));
        }
    }
    for (const bool forward : {true, false}) {
        GeoPolyline &route = forward ? d->fwRouteSkeleton : d->bwRouteSkeleton;
        if (!route.isEmpty() || s.isEmpty())
            continue;
        // Without usable lanes the route runs 2 beside the skeleton. It is shortened by 2 at both
        // ends only when longer than 5, so that more than 1 is left of it.
        route = s.parallel(2.0, forward);
        if (route.length() > 5.0)
            route.trim(2.0, 2.0);
    }
}

bool Edge::updateGeometry()
{
    if (!d->dirty)
        return false;
    // This happens, for example, when setEnd runs before setStart on a new automatic edge: the
    // end's point becomes point 0, and setStart then overwrites it. The straight line between the
    // nodes takes its place.
    if (d->skeleton.size() < 2 && d->start && d->end)
        d->skeleton = GeoPolyline(QVector<QPointF>{d->start->pos(), d->end->pos()}, false);

    if (d->dirty & dfRouteSkeletons) {
        // Postponing holds for one build only: the wish is reset below, and routeSkeletonsLater
        // tells the route getters that the work is still to be done.
        if (d->deferRouteSkeletons) {
            d->routeSkeletonsLater = true;
        } else {
            buildRouteSkeletons();
        }
        d->deferRouteSkeletons = false;
    }
    d->dirty = 0;
    return true;
}

QList<NetObject *> Edge::linkedObjects() const
{
    return QList<NetObject *>();
}

QSet<NetObject *> Edge::neededToplevelObjects()
{
    QSet<NetObject *> needed;
    for (Node *node : {d->start, d->end}) {
        if (!node)
            continue;
        // A node may belong to a larger object, so its top-level object is taken, together with
        // whatever the node itself needs.
        needed.insert(node->topLevelObject());
        needed.unite(node->neededToplevelObjects());
    }
    return needed;
}

void Edge::save(QXmlStreamWriter &writer, bool full)
{
    KavKernel::startElement(writer, tag(), this);
    saveDynamicProperties(writer);
    if (d->start)
        KavKernel::writeAttribute(writer, QStringLiteral("from"), QString::number(d->start->id()));
    if (d->end)
        KavKernel::writeAttribute(writer, QStringLiteral("to"), QString::number(d->end->id()));
    // Worked-out geometry that the reader would refuse (beyond the
    // projection's reach) is left out of a full document.
    if (!d->autoSkeleton || (full && skeleton().isFinite()))
        KavKernel::writeNumberAttribute(writer, QStringLiteral("skeleton"), skeleton().toString(false));
    if (d->lanesOffset != 0)
        KavKernel::writeNumberAttribute(writer, QStringLiteral("lanes_offset"),
                              KavKernel::keptFixedText(d->lanesOffset, 3));
    // The attributes have to be complete before the first child element is written. The lanes go
    // out in list order, which is the order load gives them back.
    saveEach(writer, d->lanes, full);
    saveEach(writer, findChildren<DetectorGroup *>(), full);
    NetObject::save(writer, full);
    writer.writeEndElement();
}

void Edge::load(QXmlStreamReader &reader, Kavrel *network)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    const auto nodeOf = [&](const QString &attribute) {
        const int id = readIntAttribute(attributes, known, attribute);
        if (id == 0)
            throw QString(xmlPositionPrefix(reader) + msgAttributeNotDefined.arg(attribute));
        auto *node = qobject_cast<Node *>(network ? network->findObject(id) : nullptr);
        if (!node)
            throw QString(xmlPositionPrefix(reader) + tr("node '%1' not exist").arg(attribute));
        return node;
    };
    // Lane counts in the element (kept as properties below) within the bound.
    for (const QString &name : {QStringLiteral("forwardLanes"), QStringLiteral("backwardLanes")}) {
        // Checked before setStart and setEnd, so a refused count leaves the nodes of the edge as
        // they were. The names are not added to known, which leaves them to loadUnknownAttributes.
        if (!attributes.hasAttribute(name))
            continue;
        bool ok = false;
        const int count = attributes.value(name).toInt(&ok);
        if (!ok || count < 0 || count > maxLanes)
            throw QString(xmlPositionPrefix(reader) + msgAttributeInvalid.arg(name));
    }
    // Both nodes come before the skeleton, because setSkeleton measures the end offsets from them.
    setStart(nodeOf(QStringLiteral("from")));
    setEnd(nodeOf(QStringLiteral("to")));
    // The writer leaves out an offset of 0: a missing one is 0 also when an
    // edge that has another offset reads its element again (an undo).
    const double lanesOffset = readDoubleAttribute(attributes, known, QStringLiteral("lanes_offset"));
    setLanesOffset(qIsNaN(lanesOffset) ? 0 : lanesOffset);
    const GeoPolyline skeleton =
        readGeometryAttribute<GeoPolyline>(reader, attributes, known, QStringLiteral("skeleton"));
    if (!skeleton.isEmpty()) {
        // A skeleton of the document is the edge's own also where it runs
        // just as the automatic one would (a node inserted at the edge's
        // start leaves one of two equal points).
        if (!setSkeleton(skeleton, true))
            setAutoSkeleton(false);
    } else {
        setAutoSkeleton(true);
    }

    // The present children are candidates for elements with the same id. What no element claims is
    // deleted after the read. The guarded pointers turn null if a child goes while another one is
    // read.
    QList<QPointer<QObject>> reuse;
    const QObjectList kids = children();
    for (QObject *child : kids)
        reuse.append(child);
    int position = 0;
    int forwardRead = 0;
    int backwardRead = 0;
    // The groups in the document's order, one made again (an undo) among
    // them.
    QList<QPointer<NetObject>> groups;
    readContent(reader, network, reuse, [&](int id) {
        const QStringRef name = reader.name();
        if (name == Lane::tag()) {
            // As many lane elements in each direction as its lane count may
            // hold, and not one more: each builds a lane before the next is
            // read. The direction is the element's, as the lane reads it.
            const bool forward =
                reader.attributes().value(QLatin1String("forward")) != QLatin1String("false");
            // Counted before the lane is made, so the lane above the limit is never built. An
            // element without the attribute counts as forward.
            if (++(forward ? forwardRead : backwardRead) > maxLanes)
                throw QString(xmlPositionPrefix(reader) +
                              tr("an edge has at most %1 lanes in one direction").arg(maxLanes));
            // The lanes take the document's order: a lane read again moves
            // to its place, before lanes that the document no longer has
            // (they go at the end), so that a new lane after it lands
            // where the document has it.
            Lane *lane = takeReusable<Lane>(network, id, reuse);
            if (!lane) {
                lane = new Lane(this);
                insertLane(position, lane);
            } else {
                const int index = d->lanes.indexOf(lane);
                // With lanes A, B, C and a document that has C, A, lane C moves from 2 to 0, which
                // gives C, A, B. A is then in place at 1, and B, which no element claimed, goes
                // with deleteUnused.
                if (index > position) {
                    d->lanes.move(index, position);
                    setDirty(DirtyFlags(dfOwnGeometry | dfLanes));
                }
            }
            ++position;
            lane->load(reader, network);
            return true;
        }
        if (name == DetectorGroup::tag()) {
            DetectorGroup *group = takeReusable<DetectorGroup>(network, id, reuse);
            if (!group)
                group = new DetectorGroup(this);
            groups.append(group);
            group->load(reader, network);
            return true;
        }
        // Any other element is handed back to readContent.
        return false;
    });
    loadUnknownAttributes(reader, attributes, known);
    deleteUnused(reuse);
    placeChildren(groups);
    for (Node *node : {start(), end()}) {
        // Checked once this edge and its lanes are in place, so they count towards the limits. An
        // error here still ends the read, and fromStream then deletes the edge.
        const QList<Edge *> edges = node->edges();
        if (edges.size() > maxNodeEdges)
            throw QString(xmlPositionPrefix(reader) + tr("more than %1 edges meet at node %2")
                                                          .arg(maxNodeEdges)
                                                          .arg(node->id()));
        int lanes = 0;
        for (Edge *edge : edges)
            lanes += edge->lanesCount();
        if (lanes > maxNodeLanes)
            throw QString(xmlPositionPrefix(reader) + tr("more than %1 lanes meet at node %2")
                                                          .arg(maxNodeLanes)
                                                          .arg(node->id()));
    }
    // The setters above have set marks already, and setDirty would return at once if they were all
    // there. Starting from 0 makes it tell the nodes and all the lanes, including those added
    // since.
    d->dirty = 0;
    setDirty(dfAll);
}
