/*
 * Holds the edges of both directions between two end nodes and derives the course of each edge
 * from one shared skeleton. A change is not computed at once: setChanged() collects bits in
 * d->dirty and tells edges and nodes, and updateGeometry() works the bits off when a getter such
 * as skeleton() or edgeSkeleton() next needs the result. An intermediate node moves along a line
 * taken from one of the edges, and its distance on that line decides where edgeSkeleton() cuts.
 * End nodes and skeleton have to be set before edges are added, because addEdge() sorts by the end
 * nodes and measures on the skeleton.
 */
#include "edgegroup.h"

#include "edge.h"
#include "node.h"
#include "road_p.h"

#include "geometry/geopolyline.h"
#include "geometry/geoutil.h"
#include "model/network.h"
#include "model/snapshottext_p.h"
#include "model/xmlnames.h"
#include "model/xmlreaders.h"
#include "geometry/kernel/numbertext.h"
#include "geometry/kernel/attributewriter.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Kavrela {

namespace {

// The line along which an intermediate node moves, and its place on it.
struct NodeTrajectory
{
    Node *node = nullptr;
    GeoPolyline polyline;
    // The edge whose offset line the polyline is; null for the group
    // skeleton.
    Edge *edge = nullptr;
    double distance = 0;
};

} // namespace

// Owns the trajectories and deletes them; nodes and edges are plain pointers that the group links
// to and unlinks from but does not delete.
class EdgeGroupPrivate
{
public:
    ~EdgeGroupPrivate() { qDeleteAll(trajectories); }

    // Gives null for a node without a trajectory, and for a null node too, since addEdge() stores
    // no trajectory for one.
    NodeTrajectory *trajectory(const Node *node) const
    {
        for (NodeTrajectory *t : trajectories) {
            if (t->node == node)
                return t;
        }
        return nullptr;
    }

    Node *start = nullptr;
    Node *end = nullptr;
    QList<Edge *> forward;
    QList<Edge *> reverse;
    // One per intermediate node, in the order the nodes joined.
    QList<NodeTrajectory *> trajectories;
    bool autoSkeleton = true;
    GeoPolyline skeleton;
    // NaN after a calculation in which the start or the end node was missing.
    double length = 0;
    double splitLaneWidth = 0;
    bool allowSkeletonEndpointsOffset = true;
    // Vectors from the end nodes to the ends of a skeleton set by hand. setSkeleton() records them
    // and updateGeometry() applies them again after a node has changed.
    QPointF startOffset;
    QPointF endOffset;
    // ChangesFlag bits of the values still to be computed; 0 means that skeleton and trajectories
    // are up to date.
    int dirty = 0;
};

EdgeGroup::EdgeGroup(QObject *parent) : NetObject(parent), d(new EdgeGroupPrivate) {}

EdgeGroup::~EdgeGroup()
{
    callBeforeDestroyed();
    for (Node *node : {d->start, d->end}) {
        if (node)
            node->unlinkObject(this);
    }
    // Works on the lists and trajectories in d, so it has to run before d is deleted.
    detachAll();
    delete d;
    d = nullptr;
}

const QString &EdgeGroup::tag()
{
    static const QString name = QStringLiteral("EdgeGroup");
    return name;
}

// Returns null when the reader stands on another element. load() reports errors by throwing, so
// the half-read group is deleted here before the exception goes on to the caller.
NetObject *EdgeGroup::fromStream(QXmlStreamReader &reader, Network *network, bool fullData)
{
    if (reader.name() != tag())
        return nullptr;
    auto *group = new EdgeGroup(network);
    try {
        group->load(reader, network, fullData);
    } catch (...) {
        delete group;
        throw;
    }
    return group;
}

QString EdgeGroup::jsonTag() const
{
    static const QString name = QStringLiteral("edge_group");
    return name;
}

QString EdgeGroup::className() const
{
    return tr("Group of edges");
}

Node *EdgeGroup::start() const
{
    return d->start;
}

Node *EdgeGroup::end() const
{
    return d->end;
}

void EdgeGroup::setStart(Node *node)
{
    setEndNode(node, true);
}

void EdgeGroup::setEnd(Node *node)
{
    setEndNode(node, false);
}

void EdgeGroup::setEndNode(Node *node, bool atStart)
{
    // A reference into d, so the assignment below stores the node in the right member and one body
    // serves both ends. A null node clears that end.
    Node *&current = atStart ? d->start : d->end;
    Node *other = atStart ? d->end : d->start;
    if (node == current)
        return;
    // A node that stays the other end keeps its link.
    if (current && current != other)
        current->unlinkObject(this);
    current = node;
    if (node) {
        // A node that was an intermediate one of this group first gives up that link, and is then
        // linked once more as an end.
        if (node->attachedEdgeGroup() == this)
            node->unlinkObject(this);
        // An end node moves with the group's ends, not along a trajectory.
        if (NodeTrajectory *t = d->trajectory(node)) {
            d->trajectories.removeOne(t);
            delete t;
        }
        node->linkObject(this);
        if (d->autoSkeleton) {
            if (atStart) {
                // A new group given its start and then its end gets one point and then two. If the
                // ends come in the other order the line is incomplete for a while, but
                // updateGeometry() builds it again whenever an automatic skeleton does not have
                // exactly two points.
                if (d->skeleton.isEmpty())
                    d->skeleton.append(node->pos());
                else
                    d->skeleton.setPoint(0, node->pos());
            } else {
                if (d->skeleton.count() > 1)
                    d->skeleton.setPoint(d->skeleton.count() - 1, node->pos());
                else
                    d->skeleton.append(node->pos());
            }
        }
    }
    setChanged(nullptr, dfOwnGeometry);
}

QList<Node *> EdgeGroup::nodes() const
{
    QList<Node *> list;
    for (NodeTrajectory *t : qAsConst(d->trajectories))
        list.append(t->node);
    return list;
}

const QList<Edge *> &EdgeGroup::forwardEdges() const
{
    return d->forward;
}

const QList<Edge *> &EdgeGroup::reverseEdges() const
{
    return d->reverse;
}

QList<Edge *> EdgeGroup::edges() const
{
    return d->forward + d->reverse;
}

int EdgeGroup::edgeCount() const
{
    return d->forward.size() + d->reverse.size();
}

// Sorts the edge into a list by the end node it touches: leaving the end node or reaching the
// start node makes it a reverse edge, the mirrored cases a forward edge. Edges that leave the
// first node of their direction gather at the front of the list, those that reach the last node go
// to the back. A null edge or one already in the group is ignored, so no edge stands in the lists
// twice.
void EdgeGroup::addEdge(Edge *edge)
{
    if (!edge || d->forward.contains(edge) || d->reverse.contains(edge))
        return;
    Node *s = edge->start();
    Node *t = edge->end();
    // Insertion after the leading run of edges of a list that start at node.
    auto afterRunFrom = [](const QList<Edge *> &list, Node *node) {
        // With the forward list A-M, M-B and start node A, a second edge from A gets index 1 and
        // lands between the two.
        int i = 0;
        while (i < list.size() && list.at(i)->start() == node)
            ++i;
        return i;
    };
    QList<Edge *> *list = nullptr;
    if (s && s == d->end) {
        d->reverse.insert(afterRunFrom(d->reverse, d->end), edge);
        list = &d->reverse;
    } else if (t && t == d->start) {
        d->reverse.append(edge);
        list = &d->reverse;
    } else if (s && s == d->start) {
        d->forward.insert(afterRunFrom(d->forward, d->start), edge);
        list = &d->forward;
    } else if (t && t == d->end) {
        d->forward.append(edge);
        list = &d->forward;
    } else {
        // An edge between intermediate nodes continues an edge of a list.
        for (QList<Edge *> *candidate : {&d->forward, &d->reverse}) {
            for (int i = 0; i < candidate->size(); ++i) {
                Edge *x = candidate->at(i);
                // Goes behind the edges that end where the new one starts. In the list A-M, N-B
                // the edge M-N meets A-M at index 0, j becomes 1, and the result is A-M, M-N, N-B.
                // The loop must stop after the insertion, because the indexes have shifted.
                if (s && x->end() == s) {
                    int j = i + 1;
                    while (j < candidate->size() && candidate->at(j)->end() == s)
                        ++j;
                    candidate->insert(j, edge);
                    list = candidate;
                    break;
                }
                if (t && x->start() == t) {
                    candidate->insert(i, edge);
                    list = candidate;
                    break;
                }
            }
            if (list)
                break;
        }
        // Up to here nothing has been linked or changed, so a rejected edge leaves the group as it
        // was.
        if (!list) {
            qWarning("Invalid edge %d for group %d", edge->id(), id());
            return;
        }
    }

    // Each new intermediate node gets one trajectory and one link. The check for an existing
    // trajectory keeps a second edge at the same node from linking it again.
    for (Node *node : {s, t}) {
        if (!node || node == d->start || node == d->end || d->trajectory(node))
            continue;
        auto *trajectory = new NodeTrajectory;
        trajectory->node = node;
        const QList<Edge *> nodeEdges = node->edges();
        for (Edge *x : nodeEdges) {
            if (list->contains(x)) {
                trajectory->polyline = edgeSkeleton(x, false);
                trajectory->edge = x;
                break;
            }
        }
        if (trajectory->polyline.isEmpty()) {
            trajectory->edge = nullptr;
            updateGeometry();
            trajectory->polyline = d->skeleton;
        }
        // Measures where the node lies on its line now; edgeSkeleton() later cuts the edges at
        // this distance.
        trajectory->polyline.pointOn(node->pos(), &trajectory->distance, true, nullptr, nullptr);
        d->trajectories.append(trajectory);
        node->linkObject(this);
    }
    edge->linkObject(this);
    // Sent after the insertion, so that the new edge is in edges() and receives the notice as
    // well.
    setChanged(nullptr, dfEdges);
    emit edgeCountChanged(edgeCount());
}

void EdgeGroup::removeEdge(Edge *edge)
{
    takeEdge(edge, true);
}

// removeEdge() asks for the edge to be marked; linkedObjectDestroyed() does not, so an edge that
// is being destroyed is sent no change notice from here.
void EdgeGroup::takeEdge(Edge *edge, bool markEdge)
{
    if (!edge)
        return;
    QList<Edge *> *list = nullptr;
    if (d->forward.contains(edge))
        list = &d->forward;
    else if (d->reverse.contains(edge))
        list = &d->reverse;
    else
        return;
    // The edge leaves the list first, so the search for a substitute below cannot find it again.
    list->removeOne(edge);
    edge->unlinkObject(this);
    // Its course no longer comes from the group.
    if (markEdge) {
        Edge::ChangesFlags bits = Edge::dfOwnGeometry;
        if (edge->lanesCount() > 0)
            bits |= Edge::dfLanes;
        edge->setChanged(nullptr, bits);
    }

    for (Node *node : {edge->start(), edge->end()}) {
        NodeTrajectory *trajectory = node ? d->trajectory(node) : nullptr;
        if (!trajectory)
            continue;
        bool keep = false;
        if (node->edgesCount() > 0) {
            // The trajectory ran along the removed edge. It moves to a remaining edge of the same
            // list that touches the node, and the distance is measured anew because a distance on
            // the old line says nothing about the new one.
            if (trajectory->edge == edge) {
                const QList<Edge *> candidates = *list;
                for (Edge *x : candidates) {
                    if (x->start() != node && x->end() != node)
                        continue;
                    trajectory->edge = x;
                    trajectory->polyline = edgeSkeleton(x, false);
                    trajectory->polyline.pointOn(node->pos(), &trajectory->distance, true, nullptr,
                                                 nullptr);
                    keep = true;
                }
            } else {
                const QList<Edge *> nodeEdges = node->edges();
                for (Edge *x : *list) {
                    if (nodeEdges.contains(x)) {
                        keep = true;
                        break;
                    }
                }
            }
        }
        if (!keep) {
            d->trajectories.removeOne(trajectory);
            node->unlinkObject(this);
            delete trajectory;
        }
    }
    setChanged(nullptr, dfEdges);
}

void EdgeGroup::detachAll()
{
    for (QList<Edge *> *list : {&d->forward, &d->reverse}) {
        // Each removal shortens the list by one, so the loop ends. Trajectories that are left
        // after the last edge are cleared below.
        while (!list->isEmpty())
            removeEdge(list->constLast());
    }
    while (!d->trajectories.isEmpty()) {
        NodeTrajectory *trajectory = d->trajectories.takeLast();
        trajectory->node->unlinkObject(this);
        delete trajectory;
    }
}

QList<Edge *> EdgeGroup::opposite(Edge *edge) const
{
    if (!edge)
        return {};
    if (d->forward.contains(edge))
        return d->reverse;
    if (d->reverse.contains(edge))
        return d->forward;
    return {};
}

const GeoPolyline &EdgeGroup::skeleton()
{
    updateGeometry();
    return d->skeleton;
}

double EdgeGroup::length()
{
    updateGeometry();
    return d->length;
}

bool EdgeGroup::autoSkeleton() const
{
    return d->autoSkeleton;
}

// Switching off keeps the present line as the manual one. Switching on marks the geometry, and the
// next updateGeometry() replaces a manual course of more than two points by the straight line
// between the end nodes.
void EdgeGroup::setAutoSkeleton(bool on)
{
    if (on == d->autoSkeleton)
        return;
    d->autoSkeleton = on;
    emit autoSkeletonChanged(QVariant(on));
    if (on)
        setChanged(nullptr, dfOwnGeometry);
}

// A line set by hand ends the automatic mode; otherwise the next updateGeometry() would pull it
// back to the end nodes.
bool EdgeGroup::setSkeleton(const GeoPolyline &skeleton)
{
    const bool differs = skeleton != d->skeleton;
    if (differs)
        d->skeleton = skeleton;
    if (d->autoSkeleton) {
        d->autoSkeleton = false;
        emit autoSkeletonChanged(QVariant(false));
    }
    if (skeleton.count() > 1) {
        // With the start node at (10, 0) and a first point of (10, 3) the offset is (0, 3). If the
        // node moves to (20, 0), updateGeometry() puts the first point at (20, 3). The offsets are
        // taken before setChanged() below, whose notices may lead to a calculation that reads
        // them.
        if (d->start)
            d->startOffset = skeleton.constFirst() - d->start->pos();
        if (d->end)
            d->endOffset = skeleton.constLast() - d->end->pos();
    }
    if (differs)
        setChanged(nullptr, dfOwnGeometry);
    return true;
}

bool EdgeGroup::allowSkeletonEndpointsOffset() const
{
    return d->allowSkeletonEndpointsOffset;
}

void EdgeGroup::setAllowSkeletonEndpointsOffset(bool allow)
{
    d->allowSkeletonEndpointsOffset = allow;
}

double EdgeGroup::splitLaneWidth() const
{
    return d->splitLaneWidth;
}

void EdgeGroup::setSplitLaneWidth(double width)
{
    if (!KavKernel::takesDocumentNumber("EdgeGroup::setSplitLaneWidth", width))
        return;
    if (Road::fuzzyEqual(width, d->splitLaneWidth))
        return;
    d->splitLaneWidth = width;
    emit splitLaneWidthChanged(width);
    // The group skeleton does not depend on the median, but the distance of every edge from it
    // does, hence dfEdges alone.
    setChanged(this, dfEdges);
}

double EdgeGroup::width()
{
    double sum = 0;
    for (Edge *edge : edges())
        sum += edge->width();
    // No edges, no median. Edges of 7 and 3.5 with a median of 2 give 12.5.
    if (qAbs(sum) <= 1e-12)
        return sum;
    return sum + d->splitLaneWidth;
}

GeoPolyline EdgeGroup::edgeSkeleton(Edge *edge, bool cut)
{
    updateGeometry();
    if (!edge)
        return GeoPolyline();
    // Adds up the distance from the group skeleton to the middle of the edge: half the median, the
    // full width of the edges before it, and half its own. With a median of 2 and edges of 7 and
    // 3.5 from the same node, the first lies at 1 + 3.5 = 4.5 and the second at 4.5 + 3.5 + 1.75 =
    // 9.75. The order in the list is therefore the order from the median outwards.
    double a = d->splitLaneWidth * 0.5;
    double b = 0;
    bool found = false;
    // Only edges of the same direction stack: an edge of the other direction
    // that starts at the same intermediate node lies on the other side.
    const QList<Edge *> &sameDirection = d->forward.contains(edge) ? d->forward : d->reverse;
    for (Edge *x : sameDirection) {
        if (x->start() == edge->start()) {
            const double w = x->width() * 0.5;
            a += b + w;
            b = w;
        }
        if (x == edge) {
            found = true;
            break;
        }
    }
    // An edge that is not in the group keeps its own course.
    if (!found)
        return edge->skeleton();
    // The opposite signs put the two directions on opposite sides of the skeleton.
    const bool forward = d->forward.contains(edge);
    const GeoPolyline course =
        forward ? d->skeleton.parallel(-a, true) : d->skeleton.parallel(a, false);
    // An edge that joins the two end nodes directly runs the whole length, so there is nothing to
    // cut.
    if (!cut || (edge->start() == d->start && edge->end() == d->end) ||
        (edge->start() == d->end && edge->end() == d->start))
        return course;
    // A trajectory counts its distance along its own line, which runs the
    // other way for an edge of the other direction: the node's place on it
    // is measured again along this course.
    auto along = [&course](const NodeTrajectory *trajectory, double none) {
        if (!trajectory)
            return none;
        if (trajectory->polyline.count() < 2)
            return trajectory->distance;
        QPointF place;
        trajectory->polyline.lineAtDistance(trajectory->distance, true, &place);
        double distance = trajectory->distance;
        course.pointOn(place, &distance, true, nullptr, nullptr);
        return distance;
    };
    // The group's end nodes have no trajectory and fall back to 0 or the full length. A forward
    // edge from the start node to an intermediate node at 40 on a course of 100 keeps the stretch
    // from 0 to 40.
    return course.part(along(d->trajectory(edge->start()), 0),
                       along(d->trajectory(edge->end()), course.length()), true);
}

// The reference points into the trajectory and is valid only while the node keeps it. A node
// without one gets a shared empty line.
const GeoPolyline &EdgeGroup::nodeTrajectory(Node *node)
{
    static const GeoPolyline none;
    updateGeometry();
    const NodeTrajectory *trajectory = node ? d->trajectory(node) : nullptr;
    return trajectory ? trajectory->polyline : none;
}

// Leaves the node itself alone: it stores the new distance and returns the point, and the caller
// has to place the node. The update comes first so that p is projected onto the current line.
QPointF EdgeGroup::moveNode(Node *node, const QPointF &p)
{
    if (!node)
        return QPointF(0, 0);
    updateGeometry();
    NodeTrajectory *trajectory = d->trajectory(node);
    // Without a line to move along the node stays where it is put.
    if (!trajectory || trajectory->polyline.isEmpty())
        return p;
    return trajectory->polyline.pointOn(p, &trajectory->distance, true, nullptr, nullptr);
}

void EdgeGroup::translate(const QPointF &vector)
{
    if (d->skeleton.isEmpty())
        return;
    d->skeleton.offset(vector);
    // The lines shift without changing shape, so the stored distances still hold.
    for (NodeTrajectory *trajectory : qAsConst(d->trajectories))
        trajectory->polyline.offset(vector);
    d->dirty = 0;
    // In automatic mode the next calculation would draw the line between the end nodes again and
    // undo the shift.
    if (d->autoSkeleton) {
        d->autoSkeleton = false;
        emit autoSkeletonChanged(QVariant(false));
    }
    setChanged(nullptr, dfOwnGeometry);
}

// Works off the dirty bits, the skeleton before the trajectories, because a trajectory is a
// parallel of the skeleton.
void EdgeGroup::updateGeometry()
{
    if (d->dirty & dfOwnGeometry) {
        d->dirty &= ~dfOwnGeometry;
        d->length = qQNaN();
        if (d->start && d->end) {
            if (d->autoSkeleton) {
                if (d->skeleton.count() == 2) {
                    d->skeleton.setPoint(0, d->start->pos());
                    d->skeleton.setPoint(1, d->end->pos());
                } else {
                    d->skeleton.clear();
                    d->skeleton.append(d->start->pos());
                    d->skeleton.append(d->end->pos());
                }
            } else if (d->skeleton.count() > 1 && d->allowSkeletonEndpointsOffset) {
                // A changes flag that is not 0 marks an end node with changes still pending; only
                // then is the end of a manual line placed again. The points between keep their
                // place.
                if (d->start->changesFlags() != 0)
                    d->skeleton.setPoint(0, d->start->pos() + d->startOffset);
                if (d->end->changesFlags() != 0)
                    d->skeleton.setPoint(d->skeleton.count() - 1, d->end->pos() + d->endOffset);
            }
            d->length = d->skeleton.length();
            // load() leaves the length open when the document has none, and the first calculation
            // fills it in.
            if (propertyIsWaitingForSnapshot(x_length))
                updateWaitingPropertySnapshot(x_length, d->length);
        } else {
            qWarning("Invalid edge group %d: start==null or end==null", id());
            d->skeleton.clear();
        }
        if (propertyIsWaitingForSnapshot(x_skeleton))
            updateWaitingPropertySnapshot(x_skeleton, SnapshotText::polyline(d->skeleton));
    }
    if (d->dirty & dfEdges) {
        // Has to be cleared before the loop: edgeSkeleton() calls updateGeometry() again, and with
        // the bit still set the two would call each other without end.
        d->dirty &= ~dfEdges;
        for (NodeTrajectory *trajectory : qAsConst(d->trajectories))
            trajectory->polyline =
                trajectory->edge ? edgeSkeleton(trajectory->edge, false) : GeoPolyline();
    }
}

int EdgeGroup::changesFlags() const
{
    return d->dirty;
}

void EdgeGroup::setChanged(NetObject *sender, ChangesFlags flags)
{
    // Only bits not yet pending are passed on: with dirty 1 and flags 3 the new bits are 2, with
    // flags 1 there are none. This also ends the circle when an edge or node answers a notice by
    // notifying the group.
    const int newBits = int(flags) & ~d->dirty;
    if (!newBits)
        return;
    d->dirty |= int(flags);
    NetObject *target = startSetChanged(sender, newBits);
    if (newBits & (dfOwnGeometry | dfEdges)) {
        // A copy, so a notice that alters the group's lists does not disturb the loop.
        const QList<Edge *> list = edges();
        for (Edge *edge : list) {
            Edge::ChangesFlags bits = Edge::dfOwnGeometry;
            if (edge->lanesCount() > 0)
                bits |= Edge::dfLanes;
            edge->setChanged(target, bits);
        }
        for (Node *node : {d->start, d->end}) {
            if (node && node->type() != Node::DeadEnd)
                node->setChanged(target, Node::dfOwnGeometry);
        }
        // The intermediate nodes go onto their trajectories at their next
        // position query.
        const QList<Node *> intermediate = nodes();
        for (Node *node : intermediate)
            node->setChanged(this, Node::dfPos);
    }
    endSetChanged(target);
}

QList<NetObject *> EdgeGroup::linkedObjects() const
{
    QList<NetObject *> list = NetObject::linkedObjects();
    for (Edge *edge : qAsConst(d->forward))
        list.append(edge);
    for (Edge *edge : qAsConst(d->reverse))
        list.append(edge);
    return list;
}

void EdgeGroup::linkedObjectDestroyed(NetObject *obj)
{
    if (auto *edge = qobject_cast<Edge *>(obj)) {
        takeEdge(edge, false);
    } else if (obj && (obj == d->start || obj == d->end)) {
        // A group does not outlive either of its end nodes. No member may be touched after this
        // line.
        delete this;
    } else if (NodeTrajectory *trajectory = d->trajectory(qobject_cast<Node *>(obj))) {
        // A node that goes while it still has a trajectory leaves no trace.
        d->trajectories.removeOne(trajectory);
        delete trajectory;
    }
}

// load() looks the end nodes up by id and throws if one is absent, so they and whatever they need
// are reported here.
QSet<NetObject *> EdgeGroup::neededToplevelObjects()
{
    QSet<NetObject *> needed;
    for (Node *node : {d->start, d->end}) {
        if (!node)
            continue;
        needed.insert(node);
        needed.unite(node->neededToplevelObjects());
    }
    return needed;
}

void EdgeGroup::save(QXmlStreamWriter &writer, bool fullData)
{
    KavKernel::startElement(writer, tag(), this);
    saveDynamicProperties(writer);
    // A document with full data carries the values as computed now.
    if (fullData)
        updateGeometry();
    if (d->start)
        KavKernel::writeAttribute(writer, x_from, KavKernel::integerText(d->start->id()));
    if (d->end)
        KavKernel::writeAttribute(writer, x_to, KavKernel::integerText(d->end->id()));
    // An automatic line can be rebuilt from the end nodes, so it is written only with full data.
    if (!d->autoSkeleton || fullData) {
        KavKernel::writeAttribute(writer, x_skeleton, d->skeleton.toString(false));
        KavKernel::writeAttribute(writer, x_auto_skeleton,
                              d->autoSkeleton ? QStringLiteral("true") : QStringLiteral("false"));
    }
    if (qAbs(d->splitLaneWidth) > 1e-12)
        KavKernel::writeNumberAttribute(writer, x_split_lane_width, Road::fixed(d->splitLaneWidth, 3));
    // A group without a skeleton has no length (NaN), which no document holds.
    if (fullData && !qIsNaN(d->length))
        KavKernel::writeNumberAttribute(writer, x_length, Road::fixed(d->length, 2));
    // The order of the ids matters on reading: addEdge() can place an edge between two
    // intermediate nodes only next to one that is already in a list.
    if (edgeCount() > 0) {
        QStringList ids;
        for (Edge *edge : edges())
            ids.append(KavKernel::integerText(edge->id()));
        KavKernel::writeAttribute(writer, x_edges, ids.join(QLatin1Char(',')));
    }
    NetObject::save(writer, fullData);
    writer.writeEndElement();
}

void EdgeGroup::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    // With all bits pending setChanged() finds nothing new, so setting the nodes and the skeleton
    // below sends no notices. The bits hold only until a calculation clears them.
    d->dirty = dfAll;
    NetObject::load(reader, network, fullData);
    detachAll();
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;

    // Throws for a missing id as well as for an id that names no node, so both ends are set once
    // the two calls are through, and the code below uses them without a test.
    auto readNode = [&](const QString &name) {
        const int nodeId = readIntAttribute(reader, attributes, known, name, false, 0);
        if (nodeId == 0)
            throw QString(xmlPositionPrefix(reader) + msgAttributeNotDefined.arg(name));
        Node *node = network ? qobject_cast<Node *>(network->findObject(nodeId)) : nullptr;
        if (!node)
            throw QString(xmlPositionPrefix(reader) + tr("node '%1' not exist").arg(name));
        return node;
    };
    setStart(readNode(x_from));
    setEnd(readNode(x_to));

    const GeoPolyline skeleton = GeoPolyline::fromGeoString(
        readStringAttribute(reader, attributes, known, x_skeleton, false, QString()),
        Road::coordinateConverter(network));
    if (!skeleton.isEmpty())
        setSkeleton(skeleton);
    // Must follow setSkeleton(), which switches the automatic mode off; here the document's value,
    // or true if it has none, takes effect.
    setAutoSkeleton(readBoolAttribute(reader, attributes, known, x_auto_skeleton, true));
    d->length = readDoubleAttribute(reader, attributes, known, x_length, false);
    // A full document carries the computed values, and nothing computes
    // them again after its read: a length it lacks is the skeleton's.
    if (qIsNaN(d->length) && fullData && d->skeleton.count() > 1)
        d->length = d->skeleton.length();
    // Remembered now, because addEdge() below can start a calculation that sets d->length anew.
    const bool lengthRead = !qIsNaN(d->length);
    const double splitLaneWidth =
        readDoubleAttribute(reader, attributes, known, x_split_lane_width, false);
    d->splitLaneWidth = qIsNaN(splitLaneWidth) ? 0 : splitLaneWidth;

    // This attribute is read directly, so its name is entered by hand; otherwise
    // loadUnknownAttributes() would take it for an unknown one.
    known.append(x_edges);
    const QStringList parts =
        attributes.value(x_edges).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const int edgeId = part.toInt();
        auto *edge = network ? qobject_cast<Edge *>(network->findObject(edgeId)) : nullptr;
        if (!edge)
            throw QString(xmlPositionPrefix(reader) +
                          tr("Invalid edge %1 in edge group").arg(edgeId));
        addEdge(edge);
    }

    // Nested elements are custom objects, as the writer's base part writes
    // them.
    loadCustomobjects(reader, network);
    loadUnknownAttributes(attributes, known);
    // The edges learn the group's id, which is known only now.
    for (Edge *edge : edges())
        edge->linkObject(this);

    // With full data the values count as computed and nothing stays pending. Otherwise the cleared
    // bits let setChanged() see all flags as new and tell every edge and node.
    d->dirty = 0;
    if (fullData)
        emit changed(this, dfAll);
    else
        setChanged(nullptr, dfAll);

    keepProperty(x_start_node, d->start->id());
    keepProperty(x_end_node, d->end->id());
    if (d->skeleton.isEmpty())
        waitSnapshotForProperty(x_skeleton);
    else
        keepProperty(x_skeleton, SnapshotText::polyline(d->skeleton));
    keepProperty(x_auto_skeleton, d->autoSkeleton);
    if (lengthRead)
        keepProperty(x_length, d->length);
    else
        waitSnapshotForProperty(x_length);
    keepProperty(x_split_lane_width, d->splitLaneWidth);
    keepProperty(x_props, dynamicPropertiesToVariantMap());
    endPropertiesSnapshot();
}

QMap<QString, QVariant> EdgeGroup::toVariantMap(bool onlyChanged, bool updateSnapshot)
{
    QMap<QString, QVariant> map = NetObject::toVariantMap(onlyChanged, updateSnapshot);
    if (d->start)
        updateMapIfPropertyChanged(x_start_node, d->start->id(), onlyChanged, &map, updateSnapshot);
    if (d->end)
        updateMapIfPropertyChanged(x_end_node, d->end->id(), onlyChanged, &map, updateSnapshot);
    // skeleton() and length() compute pending changes first, so the map does not carry outdated
    // geometry.
    updateMapIfPropertyChanged(x_skeleton, skeleton().toWKT2(2), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_auto_skeleton, d->autoSkeleton, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_length, length(), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_split_lane_width, d->splitLaneWidth, onlyChanged, &map,
                               updateSnapshot);
    updateMapIfPropertyChanged(x_props, dynamicPropertiesToVariantMap(), onlyChanged, &map,
                               updateSnapshot);
    // When only changes are asked for, the id is added only if there are some, so an empty map
    // means that nothing has changed.
    if (!onlyChanged || !map.isEmpty())
        map.insert(x_id, id());
    if (updateSnapshot)
        endPropertiesSnapshot();
    return map;
}

} // namespace Kavrela
