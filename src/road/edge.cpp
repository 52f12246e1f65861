/*
 * Models a one-way road section between two nodes and derives its path, length, width, lane paths
 * and carriageway when they are asked for. Setters record a change in a set of dirty bits through
 * setChanged, which passes it on to lanes, nodes, group, zones and routes; the getters call
 * updateGeometry, which works off the bits in a fixed order. The path comes from the edge group,
 * from the straight line between the nodes or from the user, and the lanes are laid out side by
 * side along it. Lanes are kept in an ordered list that is separate from object ownership, so a
 * lane can be listed by an edge that is not its parent. load holds all bits set while it reads and
 * reports the finished edge once.
 */
#include "edge.h"

#include "connection.h"
#include "edgegroup.h"
#include "lane.h"
#include "node.h"
#include "road_p.h"
#include "stopline.h"
#include "turntargets_p.h"

#include "control/control_p.h"
#include "control/detectorgroup.h"
#include "control/granule.h"
#include "control/route.h"
#include "control/taz.h"

#include "geometry/geopolyline.h"
#include "geometry/geoutil.h"
#include "model/network.h"
#include "model/network_p.h"
#include "model/snapshottext_p.h"
#include "model/xmlnames.h"
#include "model/xmlreaders.h"
#include "geometry/kernel/numbertext.h"
#include "geometry/kernel/attributewriter.h"

#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <limits>

namespace Kavrela {

// State behind Edge. The derived fields (skeleton, laneSkeletons, length, width, carriageway) may
// be out of date while bits are set in dirty.
class EdgePrivate
{
public:
    // ChangesFlag bits still to be worked off. updateGeometry clears the geometry bits; dfNodes is
    // cleared as soon as setChanged has passed it on.
    int dirty = 0;
    double lanesOffset = 0;
    Node *start = nullptr;
    Node *end = nullptr;
    // Ordered from the right, lane 0 being the rightmost. Being listed does not mean being owned:
    // see insertLane and the destructor.
    QList<Lane *> lanes;
    // Path of each listed lane, keyed by its pointer. An entry has to go when its lane leaves the
    // list, or the key would outlive the lane.
    QHash<Lane *, GeoPolyline> laneSkeletons;
    GeoPolyline skeleton;
    int slope = 0;
    double length = 0;
    double width = 0;
    GeoPolyline carriageway;
    // Lets the ends of a user's path follow the nodes, each at its stored offset.
    bool allowSkeletonEndpointsOffset = true;
    // Path end minus node position. For a node at (100, 50) and a path that begins at (102, 50) it
    // is (2, 0).
    QPointF startOffset;
    QPointF endOffset;
    bool autoSkeleton = true;
};

namespace {

// The most edges, and lanes of them, that a document joins at one node: the
// node's automatic connections pair the edges and lanes that reach it with
// those that leave it.
const int maxNodeEdges = 64;
const int maxNodeLanes = 256;

// Starts at the parent, so an object is not its own descendant; a null object gives false.
bool isDescendant(const QObject *obj, const QObject *ancestor)
{
    for (const QObject *o = obj ? obj->parent() : nullptr; o; o = o->parent()) {
        if (o == ancestor)
            return true;
    }
    return false;
}

} // namespace

Edge::Edge(QObject *parent) : NetObject(parent), d(new EdgePrivate)
{
    // The network saw this edge come as a bare object; it learns of the edge
    // now that it is one.
    if (auto *network = qobject_cast<Network *>(parent))
        NetworkPrivate::enrolNewEdge(network, this);
}

// Takes the edge apart from the inside out: detector groups, listed lanes owned elsewhere, its own
// lanes, then the links to the nodes. The private data goes last because each of these steps reads
// it or may lead back to the edge.
Edge::~Edge()
{
    callBeforeDestroyed();
    // The detector groups go first, with the composite detectors that use
    // them, while the edge and its lanes are whole.
    const QList<DetectorGroup *> groups =
        findChildren<DetectorGroup *>(QString(), Qt::FindDirectChildrenOnly);
    // Guarded pointers, because deleting one object can take another on the list with it; its
    // entry then turns null.
    QList<QPointer<QObject>> doomedGroups;
    for (DetectorGroup *group : groups)
        doomedGroups.append(group);
    Road::deleteObjects(doomedGroups);
    // Lanes that insertLane brought here from another edge stay with their
    // own edge; they no longer are on this list.
    for (Lane *lane : qAsConst(d->lanes)) {
        // Such a lane is released, not deleted, since its own edge still owns it.
        if (lane->listEdge() == this && !isDescendant(lane, this))
            lane->setListEdge(nullptr);
    }
    // Found by ownership and not by the list, so lanes of this edge that another edge has listed
    // are deleted as well.
    const QList<Lane *> own = findChildren<Lane *>();
    QList<QPointer<QObject>> doomed;
    for (Lane *lane : own)
        doomed.append(lane);
    Road::deleteObjects(doomed);
    d->laneSkeletons.clear();
    for (Node *node : {d->start, d->end}) {
        if (!node)
            continue;
        node->unlinkObject(this);
        // The node has lost an edge, so its own geometry has to be worked out again.
        node->setChanged(nullptr, Node::dfOwnGeometry);
    }
    delete d;
    d = nullptr;
}

const QString &Edge::tag()
{
    static const QString name = QStringLiteral("Edge");
    return name;
}

// Returns nullptr if the current element has another name. An exception from load deletes the
// half-read edge and is passed on.
NetObject *Edge::fromStream(QXmlStreamReader &reader, Network *network, bool fullData)
{
    if (reader.name() != tag())
        return nullptr;
    auto *edge = new Edge(network);
    try {
        edge->load(reader, network, fullData);
    } catch (...) {
        delete edge;
        throw;
    }
    return edge;
}

QString Edge::jsonTag() const
{
    static const QString name = QStringLiteral("edge");
    return name;
}

QString Edge::className() const
{
    return tr("Edge");
}

// An edge cannot exist without its nodes, so it deletes itself when either goes. It must not be
// touched after this call. The test for null matters: a null object would otherwise match an end
// that is not set.
void Edge::linkedObjectDestroyed(NetObject *obj)
{
    if (obj && (obj == d->start || obj == d->end))
        delete this;
}

// Group membership is not part of the edge's own element, so load leaves it waiting and the values
// are filled in here when the group links itself. A group whose id is still 0 is skipped;
// updateGeometry tries again later.
void Edge::linkObject(NetObject *obj)
{
    NetObject::linkObject(obj);
    auto *group = qobject_cast<EdgeGroup *>(obj);
    if (group && group->id() != 0) {
        if (propertyIsWaitingForSnapshot(x_group))
            updateWaitingPropertySnapshot(x_group, group->id());
        if (propertyIsWaitingForSnapshot(x_num))
            updateWaitingPropertySnapshot(x_num, group->edges().indexOf(this));
    }
}

QSet<NetObject *> Edge::neededToplevelObjects()
{
    QSet<NetObject *> needed;
    needed.reserve(8);
    addNeededToplevelObjects(needed);
    return needed;
}

// Adds the end nodes, the group and the other edges of the group in both directions. The edge
// itself is left out, as it is the one asking.
void Edge::addNeededToplevelObjects(QSet<NetObject *> &needed) const
{
    if (d->start)
        needed.insert(d->start);
    if (d->end)
        needed.insert(d->end);
    if (EdgeGroup *group = this->group()) {
        needed.insert(group);
        for (const QList<Edge *> *side : {&group->forwardEdges(), &group->reverseEdges()}) {
            for (Edge *edge : *side) {
                if (edge != this)
                    needed.insert(edge);
            }
        }
    }
}

int Edge::changesFlags() const
{
    return d->dirty;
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
    setEndNode(node, true);
}

void Edge::setEnd(Node *node)
{
    setEndNode(node, false);
}

// Shared body of setStart and setEnd. The order is: leave the group, let go of the old node, link
// the new one and fix the path's end, join the group again, then report. A null node is allowed
// and leaves that end open.
void Edge::setEndNode(Node *node, bool atStart)
{
    Node *&current = atStart ? d->start : d->end;
    QPointF &offset = atStart ? d->startOffset : d->endOffset;
    if (node == current)
        return;
    // The group places the edge again by its new node.
    EdgeGroup *group = this->group();
    // The pointer is fetched beforehand because group() searches the links, which no longer hold
    // the group once the edge is removed.
    if (group)
        group->removeEdge(this);
    if (Node *old = current) {
        // A node that stays the other end keeps its link.
        if (old != (atStart ? d->end : d->start))
            old->unlinkObject(this);
        // Dead ends are left out of these notices throughout the edge code.
        if (old->type() != Node::DeadEnd)
            old->setChanged(nullptr, Node::dfOwnGeometry);
        offset = QPointF(0, 0);
        // A user's path stays where it is when the node is replaced, and the offset takes up the
        // difference: a path that begins at (10, 0) gets the offset (3, 0) for a new node at (7,
        // 0).
        if (!d->autoSkeleton && !d->skeleton.isEmpty() && node) {
            const QPointF end = atStart ? d->skeleton.constFirst() : d->skeleton.constLast();
            offset = end - node->pos();
        }
    }
    current = node;
    if (node) {
        node->linkObject(this);
        // Keeps the automatic path usable right away. On a new edge setStart adds the first point
        // and setEnd the second; later calls move the point at their end. If the path does not
        // have exactly two points, updateSkeleton builds it afresh for an edge without a group.
        if (d->autoSkeleton) {
            if (atStart) {
                if (d->skeleton.isEmpty())
                    d->skeleton.append(node->pos());
                else
                    d->skeleton.setPoint(0, node->pos());
            } else {
                if (d->skeleton.count() >= 2)
                    d->skeleton.setPoint(d->skeleton.count() - 1, node->pos());
                else
                    d->skeleton.append(node->pos());
            }
        }
    }
    // Done after the new node is in place, so that the group sees the edge with its final ends.
    if (group)
        group->addEdge(this);
    if (node) {
        if (node->type() != Node::DeadEnd)
            node->setChanged(nullptr, Node::dfDefaultStoplineOffset);
    }
    // dfLanes is added just when there are lanes, since it sets off the notices to lanes, group
    // and routes.
    ChangesFlags bits = dfOwnGeometry;
    if (!d->lanes.isEmpty())
        bits |= dfLanes;
    setChanged(nullptr, bits);
}

const QList<Lane *> &Edge::lanes() const
{
    return d->lanes;
}

int Edge::lanesCount() const
{
    return d->lanes.size();
}

// An index out of range gives nullptr, not an assertion.
Lane *Edge::lane(int i) const
{
    return d->lanes.value(i, nullptr);
}

Lane *Edge::lane(const QString &name) const
{
    for (Lane *lane : qAsConst(d->lanes)) {
        if (lane->printableName() == name)
            return lane;
    }
    return nullptr;
}

// Gives -1 for a lane that is not on the list; weight relies on this.
int Edge::laneIndex(Lane *lane) const
{
    return d->lanes.indexOf(lane);
}

// Moves or adds a lane in the list, taking it off another edge's list if needed; the lane's owner
// does not change. The index counts after the lane has been taken out: with A, B, C, insertLane(2,
// A) first leaves B, C and then gives B, C, A.
void Edge::insertLane(int i, Lane *lane)
{
    if (!lane)
        return;
    const int current = d->lanes.indexOf(lane);
    if (current >= 0) {
        if (current == i)
            return;
        d->lanes.removeAt(current);
    } else if (Edge *other = lane->listEdge()) {
        if (other != this && other->d->lanes.removeOne(lane)) {
            // The other edge must drop its cached path for the lane along with the list entry.
            other->d->laneSkeletons.remove(lane);
            other->setChanged(nullptr, dfLanes);
        }
    }
    // An index below 0 puts the lane first, one past the end puts it last.
    d->lanes.insert(qBound(0, i, d->lanes.size()), lane);
    lane->setListEdge(this);
    // If dfLanes were still set from an earlier change, setChanged would not count it as new, and
    // the lane just added would not be told.
    d->dirty &= ~dfLanes;
    setChanged(nullptr, dfOwnGeometry | dfLanes | dfNodes);
}

// Takes the lane off the list without deleting it. The back pointer is cleared only if it still
// names this edge, because insertLane on another edge may already have redirected it.
void Edge::removeLane(Lane *lane)
{
    if (d->lanes.removeOne(lane)) {
        d->laneSkeletons.remove(lane);
        if (lane->listEdge() == this)
            lane->setListEdge(nullptr);
    }
    setChanged(nullptr, dfLanes);
}

// Shrinks or grows the list at its end, that is, on the left side of the road. A negative or
// unchanged count is ignored, and one above maxLanesCount is refused as a whole, not cut to the
// limit.
void Edge::setLanesCount(int count)
{
    if (count < 0 || count == d->lanes.size())
        return;
    if (count > maxLanesCount) {
        qWarning("Edge::setLanesCount: %d lanes refused, an edge has at most %d", count,
                 maxLanesCount);
        return;
    }
    if (count < d->lanes.size()) {
        while (d->lanes.size() > count) {
            // The lane leaves the list, the path cache and its back pointer before it is deleted,
            // so that nothing here refers to it while its destructor runs.
            Lane *lane = d->lanes.takeLast();
            d->laneSkeletons.remove(lane);
            lane->setListEdge(nullptr);
            delete lane;
        }
    } else {
        // New lanes take the manual line distances of the last lane.
        double startDistance = qQNaN();
        // NaN stands for an automatic distance, so new lanes get automatic lines unless the last
        // lane's were set by hand. Both values are read before the loop, because after the first
        // pass the last lane is a new one.
        double stopDistance = qQNaN();
        if (Lane *last = d->lanes.isEmpty() ? nullptr : d->lanes.constLast()) {
            if (last->startline() && !last->startline()->autoDistance())
                startDistance = last->startline()->distance();
            if (last->stopline() && !last->stopline()->autoDistance())
                stopDistance = last->stopline()->distance();
        }
        auto *network = qobject_cast<Network *>(parent());
        while (d->lanes.size() < count) {
            auto *lane = new Lane(this);
            insertLane(d->lanes.size(), lane);
            if (network)
                network->addItem(lane, 0);
            lane->startline()->setDistance(startDistance);
            lane->stopline()->setDistance(stopDistance);
            lane->setChanged(nullptr, Lane::dfOwnGeometry);
        }
    }
    emit lanesCountChanged(QVariant(count));
    // When the count grows, insertLane has already reported the lanes; when it shrinks, this is
    // the notice that reports it.
    setChanged(nullptr, dfLanes);
}

// Called with false because a lane's path does not depend on the carriageway; the carriageway is
// worked out from the lanes' paths, not the other way round. A lane that is not listed gives an
// empty path.
GeoPolyline Edge::laneSkeleton(Lane *lane)
{
    if (d->dirty & (dfOwnGeometry | dfLanes))
        updateGeometry(false);
    return d->laneSkeletons.value(lane);
}

// Ignores lanes that are not listed, so the cache gets no key that removeLane would not clear. The
// next updateLaneSkeletons replaces the path stored here.
void Edge::setLaneSkeleton(Lane *lane, const GeoPolyline &skeleton)
{
    if (d->lanes.contains(lane))
        d->laneSkeletons.insert(lane, skeleton);
}

// Middle line of the first unbroken run of lanes open to the given classes; a further run beyond a
// closed lane is not looked at. Empty if no lane is open to them.
GeoPolyline Edge::routeSkeleton(Lane::VehicleClasses classes)
{
    int first = -1;
    int last = -1;
    for (int i = 0; i < d->lanes.size(); ++i) {
        if (d->lanes.at(i)->allowed() & classes) {
            if (first < 0)
                first = i;
            last = i;
        } else if (first >= 0) {
            break;
        }
    }
    if (first < 0)
        return GeoPolyline();
    // Adds up the widths from the first lane of the run up to, but not including, the last. For
    // three lanes of 3.5 this gives 7, and half of it shifts the first lane's path by 3.5 to the
    // left, onto the middle lane.
    double shift = 0;
    for (int i = first; i < last; ++i)
        shift += d->lanes.at(i)->width();
    return d->lanes.at(first)->skeleton().parallel(shift * 0.5, true);
}

// The reference points at the cached path, so it shows later changes; copy it to keep the present
// state.
const GeoPolyline &Edge::skeleton()
{
    updateGeometry(true);
    return d->skeleton;
}

double Edge::length()
{
    updateGeometry(true);
    return d->length;
}

// Works out the width without the path. The other bits are set aside so that updateGeometry sees
// dfLanes alone, then put back. The lane paths laid out on the way use the old skeleton, which
// does no harm if dfOwnGeometry is pending, as that bit is restored and lays them out again.
double Edge::width()
{
    if (d->dirty & dfLanes) {
        const int pending = d->dirty & ~dfLanes;
        d->dirty = dfLanes;
        updateGeometry(false);
        d->dirty |= pending;
    }
    return d->width;
}

const GeoPolyline &Edge::carriagewaySkeleton()
{
    if (d->dirty & dfCarriageWay)
        updateGeometry(true);
    return d->carriageway;
}

// Works off the dirty bits in the order the results depend on each other: width from the lanes,
// the path, lane paths from both, and the carriageway from the lane paths. Each bit is cleared
// before its step, so a call that leads back to the edge during the step does not start it again.
void Edge::updateGeometry(bool carriageway)
{
    bool lanesDue = false;
    if (d->dirty & dfLanes) {
        d->dirty &= ~dfLanes;
        double width = 0;
        for (Lane *lane : qAsConst(d->lanes))
            width += lane->width();
        d->width = width;
        // Both a change of lanes and a change of the path call for new lane paths; the flag makes
        // sure they are laid out once, after both are current.
        lanesDue = true;
    }
    if (d->dirty & dfOwnGeometry) {
        d->dirty &= ~dfOwnGeometry;
        updateSkeleton();
        lanesDue = true;
    }
    if (lanesDue)
        updateLaneSkeletons();
    if (carriageway && (d->dirty & dfCarriageWay)) {
        d->dirty &= ~dfCarriageWay;
        updateCarriageway();
    }
    // Second chance for a group that had no id yet when it was linked.
    if (propertyIsWaitingForSnapshot(x_group)) {
        EdgeGroup *group = this->group();
        if (group && group->id() != 0) {
            updateWaitingPropertySnapshot(x_group, group->id());
            if (propertyIsWaitingForSnapshot(x_num))
                updateWaitingPropertySnapshot(x_num, group->edges().indexOf(this));
        }
    }
}

// Settles the path, in this order: none without both nodes, the group's course, the straight line
// between the nodes, or the user's path with its ends following the nodes. Length and pending
// snapshots come after.
void Edge::updateSkeleton()
{
    if (!d->start || !d->end) {
        qWarning("Edge::updateGeometry: edge %s lacks its %s node", qPrintable(printableName()),
                 d->start ? "end" : "start");
        d->skeleton.clear();
    } else if (d->autoSkeleton && group()) {
        // An edge of a group takes its course from the group.
        d->skeleton = group()->edgeSkeleton(this, true);
        // The group may place the ends away from the nodes. Their offsets are recorded so that
        // they fit the path in use.
        if (!d->skeleton.isEmpty()) {
            d->startOffset = d->skeleton.constFirst() - d->start->pos();
            d->endOffset = d->skeleton.constLast() - d->end->pos();
        }
    } else if (d->autoSkeleton) {
        // The usual two-point path is moved in place; any other path is thrown away and rebuilt.
        if (d->skeleton.count() == 2) {
            d->skeleton.setPoint(0, d->start->pos());
            d->skeleton.setPoint(1, d->end->pos());
        } else {
            d->skeleton.clear();
            d->skeleton.append(d->start->pos());
            d->skeleton.append(d->end->pos());
        }
    } else if (d->allowSkeletonEndpointsOffset && d->skeleton.count() >= 2) {
        // An end moves just when its node has changes pending, and inner points stay put. With an
        // offset of (2, 0), a node moved to (5, 0) takes the end of the path to (7, 0).
        if (d->start->changesFlags() != 0)
            d->skeleton.setPoint(0, d->start->pos() + d->startOffset);
        if (d->end->changesFlags() != 0)
            d->skeleton.setPoint(d->skeleton.count() - 1, d->end->pos() + d->endOffset);
    }

    const double length = d->skeleton.length();
    // A relative comparison, so rounding noise does not set off the signal.
    if (!qFuzzyCompare(length, d->length)) {
        d->length = length;
        emit lengthChanged(QVariant(d->length));
    }
    if (propertyIsWaitingForSnapshot(x_length))
        updateWaitingPropertySnapshot(x_length, d->length);

    if (d->skeleton.count() < 2 && d->start && d->end) {
        d->skeleton.clear();
        d->skeleton.append(d->start->pos());
        d->skeleton.append(d->end->pos());
    }
    // The first path worked out after load becomes the value later changes are compared with.
    if (propertyIsWaitingForSnapshot(x_skeleton))
        updateWaitingPropertySnapshot(x_skeleton, SnapshotText::polyline(d->skeleton));
}

// Lays the lanes side by side along the skeleton, from right to left. It relies on d->width being
// current, which is why updateGeometry adds up the widths first.
void Edge::updateLaneSkeletons()
{
    if (d->lanes.isEmpty())
        return;
    // The lane block is centred on the skeleton, lane 0 on the right; a
    // positive offset moves the block to the right.
    double shift = (d->width - d->lanes.constFirst()->width()) * 0.5 + d->lanesOffset;
    // shift is the distance of a lane's middle to the right of the skeleton. It drops by half of
    // the lane just placed and half of the next: for widths 3, 4, 3 and no offset it starts at (10
    // - 3) / 2 = 3.5 and goes on to 0 and -3.5.
    for (int i = 0; i < d->lanes.size(); ++i) {
        Lane *lane = d->lanes.at(i);
        const double half = lane->width() * 0.5;
        if (i > 0)
            shift -= half;
        d->laneSkeletons.insert(lane, d->skeleton.parallel(-shift, true));
        shift -= half;
    }
}

// The carriageway is the part of the skeleton that the lanes cover together. The ends of each
// lane's path are projected onto the skeleton, and the smallest start and largest end are kept:
// lanes covering 4 to 90 and 6 to 95 give 4 to 95.
void Edge::updateCarriageway()
{
    d->carriageway.clear();
    // The infinite starting values make the first lane with a path set both limits.
    double from = std::numeric_limits<double>::infinity();
    double to = -std::numeric_limits<double>::infinity();
    bool found = false;
    const QList<Lane *> lanes = d->lanes;
    for (Lane *lane : lanes) {
        const GeoPolyline laneSkeleton = lane->skeleton();
        if (laneSkeleton.isEmpty())
            continue;
        double a = 0;
        double b = 0;
        d->skeleton.pointOn(laneSkeleton.constFirst(), &a, true);
        d->skeleton.pointOn(laneSkeleton.constLast(), &b, true);
        from = std::min(from, a);
        to = std::max(to, b);
        found = true;
    }
    if (found)
        d->carriageway = d->skeleton.part(from, to, true);
    // Without any lane path, or if the part comes out empty, the whole skeleton serves as the
    // carriageway.
    if (d->carriageway.isEmpty() && !d->skeleton.isEmpty())
        d->carriageway = d->skeleton;
    if (propertyIsWaitingForSnapshot(x_carriageway_skeleton))
        updateWaitingPropertySnapshot(x_carriageway_skeleton, SnapshotText::polyline(d->carriageway));
}

// Stores a path of the user's and turns the automatic one off, even if the points are the same.
// Change notices go out just when the path differs. A path of fewer than two points leaves the end
// offsets as they are.
bool Edge::setSkeleton(const GeoPolyline &skeleton)
{
    const bool differs = skeleton != d->skeleton;
    if (differs) {
        // If no value to compare with exists yet, the old path is worked out and kept now, before
        // it is overwritten; otherwise the new path would pass for the original one.
        if (propertyIsWaitingForSnapshot(x_skeleton))
            updateWaitingPropertySnapshot(x_skeleton, SnapshotText::polyline(this->skeleton()));
        d->skeleton = skeleton;
    }
    setAutoSkeleton(false);
    if (skeleton.count() >= 2) {
        // An end without node keeps its offset.
        if (d->start)
            d->startOffset = skeleton.constFirst() - d->start->pos();
        if (d->end)
            d->endOffset = skeleton.constLast() - d->end->pos();
    }
    if (differs) {
        ChangesFlags bits = dfOwnGeometry;
        if (!d->lanes.isEmpty())
            bits |= dfLanes;
        setChanged(nullptr, bits);
    }
    return true;
}

bool Edge::autoSkeleton() const
{
    return d->autoSkeleton;
}

// Turning the automatic path off keeps the present path as the user's, so there is nothing to work
// out. Turning it on makes the path due again.
void Edge::setAutoSkeleton(bool on)
{
    if (on == d->autoSkeleton)
        return;
    d->autoSkeleton = on;
    emit autoSkeletonChanged(QVariant(on));
    if (on) {
        ChangesFlags bits = dfOwnGeometry;
        if (!d->lanes.isEmpty())
            bits |= dfLanes;
        setChanged(nullptr, bits);
    }
}

bool Edge::allowSkeletonEndpointsOffset() const
{
    return d->allowSkeletonEndpointsOffset;
}

// Marks nothing as changed; the setting takes effect when the path is next worked out.
void Edge::setAllowSkeletonEndpointsOffset(bool allow)
{
    d->allowSkeletonEndpointsOffset = allow;
}

double Edge::lanesOffset() const
{
    return d->lanesOffset;
}

void Edge::setLanesOffset(double offset)
{
    // NaN stands for an offset not worked out; any other number is one a
    // document can hold.
    if (!qIsNaN(offset) && !KavKernel::takesDocumentNumber("Edge::setLanesOffset", offset))
        return;
    if (Road::sameValue(offset, d->lanesOffset))
        return;
    d->lanesOffset = offset;
    emit lanesOffsetChanged(QVariant(offset));
    // The offset moves the lanes but not the skeleton, so dfOwnGeometry is not set. The nodes are
    // told because the lanes now meet them elsewhere.
    ChangesFlags bits = dfNodes;
    if (!d->lanes.isEmpty())
        bits |= dfLanes;
    setChanged(nullptr, bits);
}

int Edge::slope() const
{
    return d->slope;
}

// No geometry depends on the slope, so the signal is all that is sent.
void Edge::setSlope(int slope)
{
    if (slope == d->slope)
        return;
    d->slope = slope;
    emit slopeChanged(QVariant(slope));
}

// Moves the stored path and makes it the user's, since an automatic path would go back to the
// nodes. The end offsets are not adjusted: at a node with changes pending, the next update puts
// the end at the node's position plus the old offset.
void Edge::translate(const QPointF &delta)
{
    if (d->skeleton.isEmpty())
        return;
    d->skeleton.translate(delta);
    setAutoSkeleton(false);
    setChanged(nullptr, dfOwnGeometry);
}

// The edge holds no pointer to its group; the first group among the linked objects is taken,
// nullptr if there is none.
EdgeGroup *Edge::group() const
{
    const QList<NetObject *> linked = linkedObjects();
    for (NetObject *obj : linked) {
        if (auto *group = qobject_cast<EdgeGroup *>(obj))
            return group;
    }
    return nullptr;
}

QObject *Edge::groupObject() const
{
    return group();
}

// Empty for an edge without a group, as the opposite direction is known to the group alone.
QList<Edge *> Edge::opposite() const
{
    EdgeGroup *group = this->group();
    return group ? group->opposite(const_cast<Edge *>(this)) : QList<Edge *>();
}

QList<Granule *> Edge::granules() const
{
    QList<Granule *> list;
    const QList<NetObject *> linked = linkedObjects();
    for (NetObject *obj : linked) {
        if (auto *granule = qobject_cast<Granule *>(obj))
            list.append(granule);
    }
    return list;
}

// Cost of going from this edge to next: the length of this edge if some lane leads into a lane of
// next for the given classes, otherwise infinity. The length of next is not included, so the costs
// along a chain of edges can be added up.
double Edge::weight(Edge *next, Lane::VehicleClasses classes)
{
    const double none = std::numeric_limits<double>::infinity();
    if (!next || !d->end || next->start() != d->end)
        return none;
    const QList<Lane *> lanes = d->lanes;
    const bool turns = Road::visitTurnTargets(lanes, d->end, classes, [next](Lane *target) {
        return next->laneIndex(target) >= 0;
    });
    return turns ? length() : none;
}

// Records a change and tells the objects that depend on it. Bits already pending are not passed on
// again: with dfLanes and dfCarriageWay set, another dfLanes leaves newBits at 0 and ends the
// call. That limits the traffic and also ends round trips through lanes, groups and nodes that
// report back to the edge.
void Edge::setChanged(NetObject *sender, ChangesFlags flags)
{
    int bits = int(flags);
    // The carriageway is worked out from the lanes' paths, so it goes out of date with them.
    if (bits & dfLanes)
        bits |= dfCarriageWay;
    const int newBits = bits & ~d->dirty;
    if (!newBits)
        return;
    // Set before the notices go out, so that calls coming back find the bits already there.
    d->dirty |= bits;
    NetObject *target = startSetChanged(sender, newBits);
    if (newBits & dfOwnGeometry) {
        const QList<NetObject *> linked = linkedObjects();
        for (NetObject *obj : linked) {
            if (auto *zone = qobject_cast<Taz *>(obj))
                zone->setChanged(target, Taz::dfEdgeLinks);
        }
    }
    if (newBits & dfLanes) {
        // A copy, so the loop does not depend on the list staying as it is while the lanes are
        // told.
        const QList<Lane *> lanes = d->lanes;
        for (int i = lanes.size() - 1; i >= 0; --i)
            lanes.at(i)->setChanged(target, Lane::dfOwnGeometry);
        if (EdgeGroup *group = this->group())
            group->setChanged(target, EdgeGroup::dfEdges);
        for (Node *node : {d->start, d->end}) {
            if (node && node->type() != Node::DeadEnd)
                node->setChanged(target, Node::dfDefaultStoplineOffset);
        }
        const QList<NetObject *> linked = linkedObjects();
        for (NetObject *obj : linked) {
            if (auto *route = qobject_cast<Route *>(obj))
                route->setChanged(target, Route::dfOwnGeometry);
        }
    }
    if (newBits & dfNodes) {
        for (Node *node : {d->start, d->end}) {
            if (node && node->type() != Node::DeadEnd)
                node->setChanged(target, Node::dfOwnGeometry);
        }
        // dfNodes stands for a message and not for work left to do. Kept set, it would hold back
        // the next notice to the nodes.
        d->dirty &= ~dfNodes;
    }
    endSetChanged(target);
}

// Writes the edge with its lanes and detector groups nested in it. With fullData the derived
// width, length and carriageway are added.
void Edge::save(QXmlStreamWriter &writer, bool fullData)
{
    KavKernel::startElement(writer, tag(), this);
    saveDynamicProperties(writer);
    // The fields below are read directly, so they have to be brought up to date first.
    if (fullData)
        updateGeometry(true);
    if (d->start)
        KavKernel::writeAttribute(writer, x_from, KavKernel::integerText(d->start->id()));
    if (d->end)
        KavKernel::writeAttribute(writer, x_to, KavKernel::integerText(d->end->id()));
    // An automatic path is left out without fullData, because load can start from the line between
    // the nodes. The flag goes with the path, since a path read without it would count as
    // automatic.
    if (!d->autoSkeleton || fullData) {
        KavKernel::writeAttribute(writer, x_skeleton, d->skeleton.toString(false));
        KavKernel::writeAttribute(writer, x_auto_skeleton,
                              d->autoSkeleton ? QStringLiteral("true") : QStringLiteral("false"));
    }
    // An offset that rounds to no offset is left out, as it reads back.
    const QString lanesOffset = Road::fixed(d->lanesOffset, 3);
    if (lanesOffset.toDouble() != 0)
        KavKernel::writeNumberAttribute(writer, x_lanes_offset, lanesOffset);
    if (d->slope != 0)
        KavKernel::writeNumberAttribute(writer, x_slope, QString::number(d->slope));
    if (fullData) {
        KavKernel::writeNumberAttribute(writer, x_width, Road::fixed(d->width, 2));
        KavKernel::writeNumberAttribute(writer, x_length, Road::fixed(d->length, 2));
        KavKernel::writeAttribute(writer, x_carriageway_skeleton, d->carriageway.toString(false));
    }
    // All attributes must be written by now: once a nested element has begun, the XML writer takes
    // no more for this one.
    const QList<Lane *> lanes = d->lanes;
    for (Lane *lane : lanes)
        lane->save(writer, fullData);
    const QList<DetectorGroup *> groups = findChildren<DetectorGroup *>();
    for (DetectorGroup *group : groups)
        group->save(writer, fullData);
    NetObject::save(writer, fullData);
    writer.writeEndElement();
}

// Reads the element into this edge, new or already in use. Both nodes must be in the network
// beforehand. Lanes known from before are reused by id, and children the element no longer names
// are deleted. Errors are thrown as a QString with the position in the document.
void Edge::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    // Keeps the edge's own setChanged silent while the setters below run, since no bit is new to
    // it.
    d->dirty = dfAll;
    NetObject::load(reader, network, fullData);
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;

    // name is the attribute in the document, key the name used in the snapshot; the two differ for
    // the nodes. An id of 0 means that the attribute is missing.
    auto readNode = [&](const QString &name, const QString &key) {
        const int nodeId = readIntAttribute(reader, attributes, known, name, false, 0);
        if (nodeId == 0)
            throw QString(xmlPositionPrefix(reader) + msgAttributeNotDefined.arg(name));
        keepProperty(key, nodeId);
        Node *node = network ? qobject_cast<Node *>(network->findObject(nodeId)) : nullptr;
        if (!node)
            throw QString(xmlPositionPrefix(reader) + tr("node '%1' not exist").arg(name));
        return node;
    };
    // A lane count in the element (set as a property below) within the bound.
    const QString lanesCount = QStringLiteral("lanesCount");
    if (attributes.hasAttribute(lanesCount)) {
        bool ok = false;
        const int count = attributes.value(lanesCount).toInt(&ok);
        if (!ok || count < 0 || count > maxLanesCount)
            throw QString(xmlPositionPrefix(reader) + msgAttributeInvalid.arg(lanesCount));
    }
    setStart(readNode(x_from, x_start_node));
    setEnd(readNode(x_to, x_end_node));

    const double offset = readDoubleAttribute(reader, attributes, known, x_lanes_offset, false);
    // A missing attribute means no offset, also on an edge that had one before it was read again.
    if (qIsNaN(offset))
        d->lanesOffset = 0;
    else
        setLanesOffset(offset);
    keepProperty(x_lanes_offset, d->lanesOffset);

    GeoUtil *converter = Road::coordinateConverter(network);
    const GeoPolyline skeleton = GeoPolyline::fromGeoString(
        readStringAttribute(reader, attributes, known, x_skeleton, false, QString()), converter);
    if (!skeleton.isEmpty()) {
        setSkeleton(skeleton);
        keepProperty(x_skeleton, SnapshotText::polyline(skeleton));
    } else {
        // As a new edge has it: the line between its nodes.
        d->skeleton.clear();
        d->skeleton.append(d->start->pos());
        d->skeleton.append(d->end->pos());
        d->startOffset = QPointF(0, 0);
        d->endOffset = QPointF(0, 0);
        waitSnapshotForProperty(x_skeleton);
    }
    // Has to come after setSkeleton, which turns the automatic path off. A stored path without the
    // attribute is therefore automatic again.
    setAutoSkeleton(readBoolAttribute(reader, attributes, known, x_auto_skeleton, true));
    keepProperty(x_auto_skeleton, d->autoSkeleton);

    d->carriageway = GeoPolyline::fromGeoString(
        readStringAttribute(reader, attributes, known, x_carriageway_skeleton, false, QString()),
        converter);
    if (!d->carriageway.isEmpty())
        keepProperty(x_carriageway_skeleton, SnapshotText::polyline(d->carriageway));
    else
        waitSnapshotForProperty(x_carriageway_skeleton);

    // All children present before the read. Those the element names again are taken off the list
    // while reading; what remains is deleted afterwards. On a new edge the list starts out empty.
    QList<QPointer<QObject>> former = Road::guardedChildren(this);
    QList<QPointer<QObject>> groups;
    int insertAt = 0;
    Road::readNestedElements(reader, network, this, &former, [&](QXmlStreamReader &r) {
        if (r.name() == DetectorGroup::tag()) {
            Control::readOwnChild<DetectorGroup>(r, network, this, fullData, &former, &groups);
            return true;
        }
        if (r.name() != Lane::tag())
            return false;
        // As many lane elements as the lane count may hold, and not one
        // more: each builds a lane before the next is read.
        if (insertAt >= maxLanesCount)
            throw QString(xmlPositionPrefix(r) +
                          tr("an edge has at most %1 lanes").arg(maxLanesCount));
        // A lane is reused if its id is known and it belongs to this edge. An id that belongs to
        // another edge's lane does not take that lane away; a new one is built.
        Lane *lane =
            network ? qobject_cast<Lane *>(network->findObject(readIdAttribute(r))) : nullptr;
        if (lane && lane->edge() != this)
            lane = nullptr;
        if (lane)
            former.removeAll(lane);
        else
            lane = new Lane(this);
        // The lanes take the order of the element. They are placed without
        // marking the others: the edge reports its lanes once it is read.
        Edge *listed = lane->listEdge();
        // A lane owned here may be listed by another edge after insertLane; it comes back to this
        // one.
        if (listed && listed != this) {
            listed->d->lanes.removeOne(lane);
            listed->d->laneSkeletons.remove(lane);
            listed->setChanged(nullptr, dfLanes);
        }
        // Removing before inserting puts a reused lane in its place in the document. With A, B, C
        // listed and C, A in the element, the list goes to C, A, B, and B stays in former to be
        // deleted.
        d->lanes.removeOne(lane);
        d->lanes.insert(qMin(insertAt++, d->lanes.size()), lane);
        lane->setListEdge(this);
        lane->load(r, network, fullData);
        return true;
    });
    Road::deleteObjects(former);
    Control::keepDocumentOrder(this, groups);

    const double width = readDoubleAttribute(reader, attributes, known, x_width, false);
    // Without a stored width the sum of the lane widths is used, as updateGeometry would work it
    // out.
    if (qIsNaN(width)) {
        d->width = 0;
        for (Lane *lane : qAsConst(d->lanes))
            d->width += lane->width();
    } else {
        d->width = width;
    }
    keepProperty(x_width, d->width);
    d->length = readDoubleAttribute(reader, attributes, known, x_length, false);
    if (qIsNaN(d->length))
        waitSnapshotForProperty(x_length);
    else
        keepProperty(x_length, d->length);
    d->slope = readIntAttribute(reader, attributes, known, x_slope, false, 0);
    keepProperty(x_slope, d->slope);
    loadUnknownAttributes(attributes, known);
    // An edge read again (a joining load, an element twice) may now end at
    // a dead end, where its lanes have no lines: connections at those lines
    // would be written and not read back, so the reader refuses them as the
    // connection's reader does.
    for (Lane *lane : qAsConst(d->lanes)) {
        if (!lane->hasStopline(nullptr) && lane->stopline()->connectionCount() > 0)
            throw QString(xmlPositionPrefix(reader) +
                          Kavrela::Connection::tr("lane '%1' has no stopline").arg(lane->id()));
        if (!lane->hasStartline(nullptr) && lane->startline()->connectionCount() > 0)
            throw QString(xmlPositionPrefix(reader) +
                          Kavrela::Connection::tr("lane '%1' has no startline").arg(lane->id()));
    }
    // Checked after the edge is linked to its nodes, so it counts itself. 64 edges and 256 lanes
    // at a node still pass; one more of either is refused.
    for (Node *node : {d->start, d->end}) {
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
    for (Lane *lane : qAsConst(d->lanes))
        lane->edgeIdKnown();

    // Ends the silence from the start of load, so that the notice below counts as new and gets
    // through.
    d->dirty = 0;
    // An edge whose length the element does not give works its geometry
    // out, as without full data.
    if (fullData && !qIsNaN(d->length))
        emit changed(this, dfAll);
    else
        setChanged(nullptr, dfAll);

    // The group is not named in the edge's element. These two are filled in by linkObject or
    // updateGeometry once a group with an id is there.
    waitSnapshotForProperty(x_group);
    waitSnapshotForProperty(x_num);
    keepProperty(x_props, dynamicPropertiesToVariantMap());
    endPropertiesSnapshot();
}

// Collects the properties, or just those that differ from the snapshot. Path, carriageway, width
// and length come through their getters, so pending geometry is worked out before it is compared.
QMap<QString, QVariant> Edge::toVariantMap(bool onlyChanged, bool updateSnapshot)
{
    QMap<QString, QVariant> map = NetObject::toVariantMap(onlyChanged, updateSnapshot);
    if (d->start)
        updateMapIfPropertyChanged(x_start_node, d->start->id(), onlyChanged, &map, updateSnapshot);
    if (d->end)
        updateMapIfPropertyChanged(x_end_node, d->end->id(), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_lanes_offset, d->lanesOffset, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_skeleton, skeleton().toWKT2(2), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_carriageway_skeleton, carriagewaySkeleton().toWKT2(2), onlyChanged,
                               &map, updateSnapshot);
    updateMapIfPropertyChanged(x_auto_skeleton, d->autoSkeleton, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_width, width(), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_length, length(), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_slope, d->slope, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_props, dynamicPropertiesToVariantMap(), onlyChanged, &map,
                               updateSnapshot);
    // An edge without a group has neither entry; x_num is its position among the group's edges.
    if (EdgeGroup *group = this->group()) {
        updateMapIfPropertyChanged(x_group, group->id(), onlyChanged, &map, updateSnapshot);
        updateMapIfPropertyChanged(x_num, group->edges().indexOf(this), onlyChanged, &map,
                                   updateSnapshot);
    }
    // The id is added last, so that an empty map can still stand for no changes.
    if (!onlyChanged || !map.isEmpty())
        map.insert(x_id, id());
    if (updateSnapshot)
        endPropertiesSnapshot();
    return map;
}

} // namespace Kavrela
