/*
 * Keeps a node of the road network: where it lies, whether roads join there, and the polygon that
 * covers the junction. Edges, edge groups and the granule are picked by type from the linked
 * objects. A change goes through setChanged(), which marks dirty bits and tells edges, neighbour
 * nodes and groups; position, polygon and default stop line offset are brought up to date when
 * pos(), shape() or defaultStoplinesOffset() is next called. load() keeps the bits set while it
 * reads, so that the setters it uses spread nothing, and reports at the end.
 */
#include "node.h"

#include "connection.h"
#include "edge.h"
#include "edgegroup.h"
#include "lane.h"
#include "road_p.h"
#include "stopline.h"

#include "control/control_p.h"
#include "control/emergencydetector.h"
#include "control/granule.h"
#include "geometry/flatgeometry.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geotext.h"
#include "geometry/geoutil.h"
#include "model/network.h"
#include "model/snapshottext_p.h"
#include "model/xmlnames.h"
#include "model/xmlreaders.h"
#include "geometry/kernel/numbertext.h"
#include "geometry/kernel/attributewriter.h"

#include <QMetaEnum>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kavrela {

// The position, the polygon and the offset may be out of date while their bits are set in dirty,
// so code that needs current values goes through the getters.
class NodePrivate
{
public:
    QPointF position;
    Node::Type type = Node::DeadEnd;
    // The type text of the last read when it named no type.
    QString unknownType;
    GeoShape shape;
    // True while updateShape() makes the polygon. Setting, editing or shifting the polygon by hand
    // turns it off.
    bool autoShape = true;
    // NaN until first worked out, by which defaultStoplinesOffset() tells a first value from a
    // changed one.
    double defaultStoplineOffset = qQNaN();
    int dirty = 0;
    // The group on whose course the node lies between its ends.
    EdgeGroup *attachedGroup = nullptr;
};

Node::Node(const QPointF &pos, QObject *parent) : NetObject(parent), d(new NodePrivate)
{
    d->position = pos;
}

Node::~Node()
{
    // The linked edges delete themselves here; they still reach this node.
    callBeforeDestroyed();
    delete d;
    d = nullptr;
}

const QString &Node::tag()
{
    static const QString name = QStringLiteral("Node");
    return name;
}

// Gives null when the reader stands at another element. If load() throws, the half-read node is
// deleted and the exception goes on, so the caller gets a node only after a complete read.
NetObject *Node::fromStream(QXmlStreamReader &reader, Network *network, bool fullData)
{
    if (reader.name() != tag())
        return nullptr;
    // NaN equals no point, so setPos() takes the position read by load() as a change whatever it
    // is.
    auto *node = new Node(QPointF(qQNaN(), qQNaN()), nullptr);
    try {
        node->load(reader, network, fullData);
    } catch (...) {
        delete node;
        throw;
    }
    return node;
}

QString Node::type2json(Type type)
{
    switch (type) {
    case DeadEnd:
        return QStringLiteral("dead_end");
    case Junction:
        return QStringLiteral("junction");
    case Controlled:
        return QStringLiteral("controlled");
    }
    // A value without a case of its own falls back to its key in the enum.
    return QString::fromLatin1(QMetaEnum::fromType<Type>().valueToKey(type));
}

QString Node::jsonTag() const
{
    static const QString name = QStringLiteral("node");
    return name;
}

QString Node::className() const
{
    return tr("Node");
}

Node::Type Node::type() const
{
    return d->type;
}

QString Node::unknownTypeText() const
{
    return d->unknownType;
}

void Node::setType(Type type)
{
    if (type == d->type)
        return;
    const bool wasDeadEnd = d->type == DeadEnd;
    d->type = type;
    d->unknownType.clear();
    emit typeChanged(QVariant(int(type)));
    // d->type is already the new one here, so the lanes' hasStopline() and hasStartline() no
    // longer count this node as a junction.
    if (type == DeadEnd && !wasDeadEnd)
        leaveJunction();
    // Only the step between a dead end and the other types moves anything, because lines cut their
    // lanes only at a node that is no dead end. Between junction and controlled the signal is the
    // whole report.
    if (wasDeadEnd != (type == DeadEnd))
        setChanged(nullptr, dfOwnGeometry | dfEdges);
}

// A dead end joins no roads: the lines of its lanes keep no connections (a
// document holds connections only at junctions), and it leaves its granule,
// which holds junctions only.
void Node::leaveJunction()
{
    const QList<Edge *> list = edges();
    for (Edge *edge : list) {
        const QList<Lane *> lanes = edge->lanes();
        for (Lane *lane : lanes) {
            // An edge that both starts and ends here gives two lines per lane, another edge one;
            // the inner loop passes over the null entry.
            Stopline *lines[] = {edge->end() == this ? lane->stopline() : nullptr,
                                 edge->start() == this ? lane->startline() : nullptr};
            for (Stopline *line : lines) {
                while (Connection *connection = line ? line->connection(0) : nullptr) {
                    line->removeConnection(connection);
                    delete connection;
                }
            }
        }
    }
    if (Granule *owner = granule())
        owner->removeNode(this);
}

const QPointF &Node::pos()
{
    if (d->dirty & dfPos) {
        // Cleared first, so that a call back into pos() from the group returns the stored point
        // instead of starting over. An attached node then takes the point that its group gives
        // back.
        d->dirty &= ~dfPos;
        if (d->attachedGroup)
            d->position = d->attachedGroup->moveNode(this, d->position);
    }
    return d->position;
}

void Node::setPos(const QPointF &pos)
{
    if (!KavKernel::takesDocumentPoint("Node::setPos", pos.x(), pos.y()))
        return;
    // For an attached node the argument is only a wish: moveNode() decides the point, and if that
    // is the old one, nothing is reported.
    const QPointF target = d->attachedGroup ? d->attachedGroup->moveNode(this, pos) : pos;
    if (target == d->position)
        return;
    // From (10, 5) to (13, 4) the delta is (3, -1). It has to be taken before d->position is
    // overwritten below.
    const QPointF delta = target - d->position;
    // A custom polygon and custom connection paths move along.
    if (!d->autoShape)
        d->shape.translate(delta);
    const QList<Edge *> list = edges();
    for (Edge *edge : list) {
        const QList<Lane *> &lanes = edge->lanes();
        for (int i = lanes.size() - 1; i >= 0; --i) {
            Lane *lane = lanes.at(i);
            // Only the stop lines of lanes that end here are walked; a connection that a start
            // line lists as well would otherwise be moved twice.
            if (lane->endNode() != this || !lane->hasStopline(nullptr))
                continue;
            const QList<Connection *> connections = lane->stopline()->connections();
            for (int j = connections.size() - 1; j >= 0; --j) {
                if (!connections.at(j)->autoSkeleton())
                    connections.at(j)->offsetSkeleton(delta);
            }
        }
    }
    d->position = target;
    emit posChanged(QVariant(d->position));
    setChanged(nullptr, dfOwnGeometry | dfEdges);
}

bool Node::autoShape() const
{
    return d->autoShape;
}

void Node::setAutoShape(bool on)
{
    if (on == d->autoShape)
        return;
    d->autoShape = on;
    // Switching on marks everything as outdated, so shape() builds the polygon anew. Switching off
    // only reports a change: shape() then clears the bit and keeps the last polygon as the custom
    // one.
    setChanged(nullptr, on ? ChangesFlags(dfAll) : ChangesFlags(dfOwnGeometry));
    emit autoShapeChanged(QVariant(on));
}

bool Node::setCustomShape(const GeoShape &shape)
{
    if (shape == d->shape)
        return false;
    // The waiting entry gets the polygon as it was, worked out if need be, before it is replaced.
    // Otherwise the custom polygon would pass for the starting state and the change would not
    // show.
    if (propertyIsWaitingForSnapshot(x_shape))
        updateWaitingPropertySnapshot(x_shape, SnapshotText::shape(this->shape()));
    // If the polygon stayed automatic, the next call of shape() would compute over the one given
    // here.
    if (d->autoShape) {
        d->autoShape = false;
        emit autoShapeChanged(QVariant(false));
    }
    d->shape = shape;
    setChanged(nullptr, dfOwnGeometry);
    return true;
}

void Node::changeShapePoint(int i, const QPointF &p)
{
    // An index outside the polygon is ignored without a signal.
    if (i < 0 || i >= d->shape.size())
        return;
    if (d->autoShape) {
        d->autoShape = false;
        emit autoShapeChanged(QVariant(false));
    }
    d->shape[i] = p;
    setChanged(nullptr, dfOwnGeometry);
}

void Node::offsetShape(const QPointF &delta)
{
    d->shape.translate(delta);
    if (d->autoShape) {
        d->autoShape = false;
        emit autoShapeChanged(QVariant(false));
    }
    setChanged(nullptr, dfOwnGeometry);
}

const GeoShape &Node::shape()
{
    if (d->dirty & dfOwnGeometry) {
        // Cleared before updateShape(), which calls into edges, lanes and lines; if one of them
        // asks for this polygon, the computation does not start a second time.
        d->dirty &= ~dfOwnGeometry;
        // A custom polygon and that of a dead end are returned as stored.
        if (d->autoShape && d->type != DeadEnd)
            updateShape();
    }
    // Also a polygon read with full data is the computed one.
    if (propertyIsWaitingForSnapshot(x_shape))
        updateWaitingPropertySnapshot(x_shape, SnapshotText::shape(d->shape));
    return d->shape;
}

// Works in three steps: a circle around the node that reaches the farthest road end, the direction
// in which each road leaves that circle, and a ring that takes the road ends in this order with
// joins between them. The ring is closed, its last point repeating the first; with no usable road
// it stays empty.
void Node::updateShape()
{
    d->shape.clear();
    const QPointF c = pos();
    // Lies below every distance, so that the first record sets it. It is used only for edges that
    // have a record.
    double radius = -std::numeric_limits<double>::infinity();

    // Per edge the line along the middle of its lane block that ends at the
    // node; edges without lanes give none.
    const QList<Edge *> list = edges();
    QVector<QLineF> records(list.size());
    QVector<bool> hasRecord(list.size(), false);
    for (int i = 0; i < list.size(); ++i) {
        Edge *edge = list.at(i);
        if (edge->lanesCount() == 0 || edge->skeleton().isEmpty())
            continue;
        // With 3 lanes index 1 is the middle one. With 4 lanes index 2 lies just left of the
        // middle, and the shift by half its width brings the axis to the border between lanes 1
        // and 2.
        Lane *middle = edge->lane(edge->lanesCount() / 2);
        GeoPolyline axis = middle->skeleton();
        if (edge->lanesCount() % 2 == 0)
            axis = axis.parallel(-0.5 * middle->width(), true);
        if (axis.count() < 2)
            continue;
        // A record always points at the node: p2 is the end near it and p1 the one further out.
        // For an edge that starts here the first segment is turned round.
        records[i] = edge->start() == this ? QLineF(axis.at(1), axis.at(0)) : axis.lastLine();
        hasRecord[i] = true;
        radius = std::max(radius, flatDistance(c, records.at(i).p2()));
    }

    // The line ends of each edge at the node, keyed by the direction (counter-
    // clockwise degrees) in which the edge leaves the circle through the
    // farthest record end.
    QMap<double, GeoPolyline> borders;
    for (int i = 0; i < list.size(); ++i) {
        if (!hasRecord.at(i))
            continue;
        Edge *edge = list.at(i);
        const QLineF &record = records.at(i);
        const double x1 = record.x1();
        const double y1 = record.y1();
        const double x2 = record.x2();
        const double y2 = record.y2();
        QPointF a;
        QPointF b;
        // A level line would make q below divide by zero. With the node at (0, 0), a radius of 10
        // and y = 6, s is 8, so the circle is met at (8, 6) and (-8, 6).
        if (qAbs(y2 - y1) <= 1e-12) {
            const double s = std::sqrt(radius * radius - (y1 - c.y()) * (y1 - c.y()));
            a = QPointF(c.x() + s, y2);
            b = QPointF(c.x() - s, y2);
        } else {
            // The line, written as x = (y - y1) * q + x1, is put into the circle's equation, which
            // leaves a quadratic in y with the factors v and sum. For the node at (0, 0), radius 5
            // and a record from (3, 10) to (3, 4), q is 0, r is -3, sum is 0, v is 1 and the
            // discriminant 64, so y is 4 or -4.
            const double q = (x2 - x1) / (y2 - y1);
            const double r = q * y1 - x1 + c.x();
            const double sum = -2 * (r * q + c.y());
            const double v = q * q + 1;
            const double discriminant =
                sum * sum - 4 * v * (r * r + c.y() * c.y() - radius * radius);
            // Without a real root the line misses the circle, and the edge adds no border.
            if (discriminant < 0)
                continue;
            const double ya = (std::sqrt(discriminant) - sum) / (2 * v);
            const double yb = (-sum - std::sqrt(discriminant)) / (2 * v);
            a = QPointF((ya - y1) * q + x1, ya);
            b = QPointF((yb - y1) * q + x1, yb);
        }
        const QPointF far = record.p1();
        // The crossing nearer to the outer end is where the road leaves. In the example (3, 4) is
        // 6 away from (3, 10) and wins over (3, -4), which is 14 away.
        const QPointF chosen = flatDistance(a, far) < flatDistance(b, far) ? a : b;
        // QLineF::angle() counts as if y pointed down, so its mirror image runs counter-clockwise
        // with y pointing up: (3, 4) gives about 306.87 and the key 53.13. Keys lie above 0 and
        // reach 360 for a road along the positive x axis.
        const double key = 360 - QLineF(c, chosen).angle();
        // NaN has no place in an ordering and would upset the map's lookups.
        if (qIsNaN(key))
            continue;

        // The operator enters an empty border for a new key, which is removed again below if no
        // line adds a point. Edges with equal keys fill the same border.
        GeoPolyline &border = borders[key];
        const QList<Lane *> &lanes = edge->lanes();
        const bool fromHere = edge->start() == this;
        for (int k = 0; k < lanes.size(); ++k) {
            // Lane 0 is the rightmost in the direction of its edge, so three lanes are taken as 0,
            // 1, 2 when the edge leaves and as 2, 1, 0 when it arrives. All borders then run round
            // the node in the same sense.
            Lane *lane = lanes.at(fromHere ? k : lanes.size() - 1 - k);
            for (Stopline *line : {lane->stopline(), lane->startline()}) {
                const bool atNode =
                    line == lane->stopline() ? lane->hasStopline(this) : lane->hasStartline(this);
                if (!atNode || line->excludeFromNodeShape())
                    continue;
                const QLineF ends = line->line();
                if (ends.isNull())
                    continue;
                // If the line begins within 0.01 of the last point, as it can with lanes side by
                // side, only its far end is added.
                if (border.isEmpty() || flatDistance(border.constLast(), ends.p1()) > 0.01)
                    border.append(ends.p1());
                border.append(ends.p2());
            }
        }
        if (border.isEmpty())
            borders.remove(key);
    }

    // Points that repeat the one before within rounding noise are left out:
    // they would put zero-length spikes into the ring.
    auto append = [this](const QPointF &p) {
        if (d->shape.isEmpty() || flatDistance(d->shape.constLast(), p) > 1e-6)
            d->shape.append(p);
    };
    // A single road has no neighbour to be joined to, so its line ends and the node itself make up
    // the polygon.
    if (borders.size() == 1) {
        for (const QPointF &p : borders.first().points())
            append(p);
        append(d->position);
    } else if (!borders.isEmpty()) {
        // Around the node in ascending key order, each border joined to the
        // one before by an arc; the first joins the last.
        for (auto it = borders.constBegin(); it != borders.constEnd(); ++it) {
            const GeoPolyline &border = it.value();
            // The last segment added so far; for the first border, the last segment of the final
            // border, so that the ring meets itself.
            const QLineF previous =
                d->shape.size() > 1 ? QLineF(d->shape.at(d->shape.size() - 2), d->shape.constLast())
                                    : borders.last().lastLine();
            const QPointF dp = previous.p2() - previous.p1();
            // Each guide is a border segment turned by a right angle, away from the node. If one
            // border ends with (5, -1) to (5, 1), dp is (0, 2) and guide1 comes in from (7, 1) to
            // (5, 1). If the next begins with (1, 5) to (-1, 5), de is (-2, 0) and guide2 goes out
            // from (1, 5) to (1, 7). The join leads from the one into the other.
            const QLineF guide1(previous.p2() + QPointF(dp.y(), -dp.x()), previous.p2());
            const QLineF first = border.firstLine();
            const QPointF de = first.p2() - first.p1();
            const QLineF guide2(first.p1(), first.p1() + QPointF(de.y(), -de.x()));
            const GeoPolyline join = flatAestheticJoinLines(guide1, guide2, true, nullptr);
            for (const QPointF &p : join.points())
                append(p);
            for (const QPointF &p : border.points())
                append(p);
        }
    }
    // An end that nearly meets the start is dropped before the start is repeated exactly, so the
    // ring closes without a tiny extra segment.
    if (d->shape.size() > 1 && flatDistance(d->shape.constLast(), d->shape.constFirst()) <= 1e-6)
        d->shape.removeLast();
    if (!d->shape.isEmpty())
        d->shape.append(d->shape.constFirst());
}

int Node::changesFlags() const
{
    return d->dirty;
}

EdgeGroup *Node::attachedEdgeGroup() const
{
    return d->attachedGroup;
}

// The order is that of the linked objects and says nothing about direction, for which there is
// sortedEdges(). The list is a fresh copy at each call, so links may change while a caller walks
// it.
QList<Edge *> Node::edges() const
{
    QList<Edge *> list;
    const QList<NetObject *> linked = linkedObjects();
    for (NetObject *obj : linked) {
        if (auto *edge = qobject_cast<Edge *>(obj))
            list.append(edge);
    }
    return list;
}

int Node::edgesCount() const
{
    return edges().size();
}

Edge *Node::edge(int i) const
{
    // An index out of range gives null.
    return edges().value(i, nullptr);
}

QList<EdgeGroup *> Node::edgeGroups() const
{
    QList<EdgeGroup *> list;
    const QList<NetObject *> linked = linkedObjects();
    for (NetObject *obj : linked) {
        auto *group = qobject_cast<EdgeGroup *>(obj);
        // The attached group only passes the node between its ends, so it is left out here and has
        // a getter of its own.
        if (group && group != d->attachedGroup)
            list.append(group);
    }
    return list;
}

// Keys each edge by the angle at which it crosses a circle around the node. Edges without lanes or
// without a skeleton are left out, as are those that do not meet the circle.
QMap<double, Edge *> Node::sortedEdges() const
{
    QMap<double, Edge *> sorted;
    const QPointF c = d->position;
    QList<Edge *> withLanes;
    for (Edge *edge : edges()) {
        if (edge->lanesCount() > 0 && !edge->skeleton().isEmpty())
            withLanes.append(edge);
    }

    double radius = -std::numeric_limits<double>::infinity();
    for (Edge *edge : qAsConst(withLanes)) {
        const GeoPolyline skeleton = edge->skeleton();
        const bool endsHere = edge->end() == this;
        const QPointF nearEnd = endsHere ? skeleton.constLast() : skeleton.constFirst();
        const QPointF farEnd = endsHere ? skeleton.constFirst() : skeleton.constLast();
        // The circle has to reach at least the farthest near end, or that edge might not cross it.
        radius = std::max(radius, flatDistance(c, nearEnd));
        const double farDistance = flatDistance(c, farEnd);
        for (Edge *other : qAsConst(withLanes)) {
            if (other == edge)
                continue;
            const QVector<QPointF> crossings = skeleton.intersection(other->skeleton());
            for (const QPointF &q : crossings) {
                // Where two roads cross near the node, the circle is pushed 1 beyond the crossing,
                // so that the angles show the order in which the roads lead away. With a crossing
                // 20 from the node and a far end at 100 the radius becomes at least 21; a crossing
                // at 99.5 is passed over, as the circle would go beyond the road's far end.
                const double r = flatDistance(c, q) + 1;
                if (r < farDistance)
                    radius = std::max(radius, r);
            }
        }
    }

    for (Edge *edge : qAsConst(withLanes)) {
        QVector<double> distances;
        const QVector<QPointF> points = edge->skeleton().intersection2(c, radius, &distances);
        if (points.isEmpty())
            continue;
        // A winding edge can cross the circle more than once. The greatest distance is taken if
        // the edge ends here, the least if it starts here, which picks the crossing next to the
        // node when distances run from the line's start.
        int chosen = 0;
        const bool endsHere = edge->end() == this;
        for (int i = 1; i < points.size() && i < distances.size(); ++i) {
            if (endsHere ? distances.at(i) > distances.at(chosen)
                         : distances.at(i) < distances.at(chosen))
                chosen = i;
        }
        // The angle is used as QLineF gives it, not mirrored as in updateShape(), so the two maps
        // run in opposite senses: the direction (3, 4) has about 306.87 here and 53.13 there.
        sorted.insert(QLineF(c, points.at(chosen)).angle(), edge);
    }
    return sorted;
}

// Lists each connection once, in the order in which the stop lines of the arriving lanes give
// them.
QList<Connection *> Node::connections() const
{
    QList<Connection *> list;
    for (Edge *edge : edges()) {
        for (Lane *lane : edge->lanes()) {
            if (lane->endNode() != this || !lane->hasStopline(nullptr))
                continue;
            const QList<Connection *> atLine = lane->stopline()->connections();
            for (Connection *connection : atLine) {
                if (!list.contains(connection))
                    list.append(connection);
            }
        }
    }
    return list;
}

// Returns the stored width unless its bit is set. A lone edge 7.5 wide beside a group 20 wide
// gives 20, and a node without edges gives 0.
double Node::defaultStoplinesOffset()
{
    if (d->dirty & dfDefaultStoplineOffset) {
        d->dirty &= ~dfDefaultStoplineOffset;
        // The widest road at the node; an edge group counts once with its
        // whole width.
        double w = 0;
        QList<Edge *> handledEdges;
        QList<EdgeGroup *> handledGroups;
        for (Edge *edge : edges()) {
            if (handledEdges.contains(edge))
                continue;
            const double edgeWidth = edge->width();
            EdgeGroup *group = edge->group();
            if (group && handledGroups.contains(group))
                continue;
            if (group) {
                handledGroups.append(group);
                // The group's other edges are marked as done, so that the outer loop does not
                // measure them again.
                handledEdges.append(group->edges());
                w = std::max(w, group->width());
            } else {
                handledEdges.append(edge);
                w = std::max(w, edgeWidth);
            }
        }
        // While this is still NaN there was no offset for the lines to move away from, so a first
        // result is not reported to them.
        const double previous = d->defaultStoplineOffset;
        d->defaultStoplineOffset = w;
        // The lines here that take the offset, on every road and not only
        // on the one whose width changed, move with it, and with them what
        // is worked out from them; left as they were, they would stand
        // where no read of the document puts them.
        if (!qIsNaN(previous) && !Road::sameValue(previous, w)) {
            for (Edge *edge : edges()) {
                const QList<Lane *> lanes = edge->lanes();
                for (Lane *lane : lanes) {
                    for (Stopline *line : {lane->stopline(), lane->startline()}) {
                        // A stop line goes with the lane's end node and a start line with its
                        // start node, so the lines at the far ends of these roads are left alone.
                        if (line && line->autoDistance()
                            && (line->isStopline() ? lane->endNode() : lane->startNode()) == this)
                            line->setChanged(nullptr, Stopline::dfPosition);
                    }
                }
            }
        }
    }
    return d->defaultStoplineOffset;
}

// The length of the first edge found between the two nodes, whichever way it runs; with parallel
// edges that need not be the shortest. Infinity means that there is no direct edge, and it is also
// the answer for null.
double Node::weight(Node *other) const
{
    if (other) {
        for (Edge *edge : edges()) {
            if (edge->start() == other || edge->end() == other)
                return edge->length();
        }
    }
    return std::numeric_limits<double>::infinity();
}

Granule *Node::granule() const
{
    Granule *found = nullptr;
    const QList<NetObject *> linked = linkedObjects();
    for (NetObject *obj : linked) {
        if ((found = qobject_cast<Granule *>(obj)))
            break;
    }
    // Looking up the granule also completes a snapshot entry that load() left waiting, once the
    // granule has an id; in a const method this takes the const_cast.
    if (found && found->id() != 0 && propertyIsWaitingForSnapshot(x_granule))
        const_cast<Node *>(this)->updateWaitingPropertySnapshot(x_granule, found->id());
    return found;
}

QObject *Node::granuleObject() const
{
    return granule();
}

// The granule lists every edge of its nodes: an edge linked to the node or
// unlinked from it (an edge cut by an inserted node, a joined edge, an edge
// read with a new end) comes to the granule's list or leaves it too.
void Node::linkObject(NetObject *obj)
{
    // Comes first, so that granule() and edges() already see the new object when they are called
    // below.
    NetObject::linkObject(obj);
    if (auto *edge = qobject_cast<Edge *>(obj)) {
        if (Granule *owner = granule())
            owner->takeEdge(edge);
    }
    auto *granule = qobject_cast<Granule *>(obj);
    if (granule && granule->id() != 0 && propertyIsWaitingForSnapshot(x_granule))
        updateWaitingPropertySnapshot(x_granule, granule->id());
    auto *group = qobject_cast<EdgeGroup *>(obj);
    // A group that neither starts nor ends here passes the node, which is then attached to it. The
    // group must therefore know its ends before it is linked. Setting the present position once
    // more lets moveNode() place the node.
    if (group && group != d->attachedGroup && group->start() != this && group->end() != this) {
        d->attachedGroup = group;
        setPos(d->position);
    }
}

void Node::unlinkObject(NetObject *obj)
{
    NetObject::unlinkObject(obj);
    // From here on pos() and setPos() no longer ask the group where the node belongs.
    if (obj && obj == d->attachedGroup)
        d->attachedGroup = nullptr;
    if (auto *edge = qobject_cast<Edge *>(obj)) {
        if (Granule *owner = granule())
            owner->releaseEdge(edge);
    }
}

// Bits already set are no news and end the call, which also keeps nodes, edges and groups from
// reporting to each other without end. They are set before anyone is told, for the same reason.
void Node::setChanged(NetObject *sender, ChangesFlags flags)
{
    const int newBits = int(flags) & ~d->dirty;
    if (!newBits)
        return;
    d->dirty |= int(flags);
    NetObject *target = startSetChanged(sender, newBits);
    if (newBits & dfEdges) {
        // This bit is a message to the edges and not a state that a getter would clear, so it is
        // dropped at once; otherwise the next move of the node would not be passed on.
        d->dirty &= ~dfEdges;
        if (d->type != DeadEnd)
            setChanged(target, dfDefaultStoplineOffset);
        const QList<Edge *> list = edges();
        for (Edge *edge : list) {
            Edge::ChangesFlags bits = Edge::dfOwnGeometry;
            if (edge->lanesCount() > 0)
                bits |= Edge::dfLanes;
            edge->setChanged(target, bits);
            Node *other = nullptr;
            if (edge->start() == this)
                other = edge->end();
            else if (edge->end() == this)
                other = edge->start();
            // The neighbour gets dfOwnGeometry without dfEdges: its polygon takes in the end of
            // the shared road, but it does not tell its own edges in turn, so the change does not
            // run on from node to node.
            if (other)
                other->setChanged(target, dfOwnGeometry);
            if (EdgeGroup *group = edge->group())
                group->setChanged(target, EdgeGroup::dfOwnGeometry);
        }
    }
    const QList<NetObject *> linked = linkedObjects();
    for (NetObject *obj : linked) {
        auto *group = qobject_cast<EdgeGroup *>(obj);
        if (!group)
            continue;
        // The attached group has to deal with a node on its course. A group without edges cannot
        // be reached through the loop over the edges above, so it hears of the change here.
        if (group == d->attachedGroup)
            group->setChanged(target, EdgeGroup::dfEdges);
        else if (group->edgeCount() == 0)
            group->setChanged(target, EdgeGroup::dfOwnGeometry);
    }
    endSetChanged(target);
}

void Node::save(QXmlStreamWriter &writer, bool fullData)
{
    KavKernel::startElement(writer, tag(), this);
    saveDynamicProperties(writer);
    // pos() is used instead of the stored point, so that a pending move along the attached group
    // is settled before it is written.
    KavKernel::writeNumberAttribute(writer, x_pos, Road::pointText(pos()));
    // The enum key is written because load() looks the text up with keyToValue(); the names from
    // type2json() serve the snapshot and the variant map.
    KavKernel::writeAttribute(writer, x_type,
                          QString::fromLatin1(QMetaEnum::fromType<Type>().valueToKey(d->type)));
    // Without fullData an automatic polygon is left out, as it can be worked out again after
    // reading.
    if (d->type != DeadEnd && (!d->autoShape || fullData)) {
        KavKernel::writeAttribute(writer, x_shape, shape().toString(false));
        KavKernel::writeAttribute(writer, x_auto_shape,
                              d->autoShape ? QStringLiteral("true") : QStringLiteral("false"));
    }
    const QList<EmergencyDetector *> detectors = findChildren<EmergencyDetector *>();
    for (EmergencyDetector *detector : detectors)
        detector->save(writer, fullData);
    NetObject::save(writer, fullData);
    writer.writeEndElement();
}

void Node::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    // While all bits are set, the setters called below emit their own signals but pass nothing on
    // to edges, neighbours or groups.
    d->dirty = dfAll;
    NetObject::load(reader, network, fullData);
    // Has to be copied before the nested elements are read, since the reader's attributes change
    // as it moves on.
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    GeoUtil *converter = Road::coordinateConverter(network);

    const QPointF p = convertedPoint(
        reader, converter, readPointAttribute(reader, attributes, known, x_pos, true), x_pos);
    setPos(p);
    keepProperty(x_pos, SnapshotText::point(d->position));

    const QString typeText =
        readStringAttribute(reader, attributes, known, x_type, false, QString());
    int type = DeadEnd;
    // keyToValue() gives -1 for a text that is no key, which the test below relies on. A missing
    // type stays a dead end.
    if (!typeText.isEmpty())
        type = QMetaEnum::fromType<Type>().keyToValue(typeText.toLocal8Bit().constData());
    // A text that names no type reads as the default, which the next save
    // writes back in a form that reads again. The text is kept for the
    // message of a connection that cannot start or end at a dead end.
    const bool unknown = type < 0;
    if (unknown)
        type = DeadEnd;
    setType(Type(type));
    // Follows setType(), which clears the text when the type changes but returns early when it
    // does not; the assignment gives the right text in both cases.
    d->unknownType = unknown ? typeText : QString();
    keepProperty(x_type, type2json(d->type));

    if (d->type != DeadEnd) {
        const QString shapeText =
            readStringAttribute(reader, attributes, known, x_shape, false, QString());
        // The order matters: a polygon that differs from the stored one turns the automatic shape
        // off, and setAutoShape() then restores what the document says, which is true if the
        // attribute is missing.
        setCustomShape(GeoShape::fromGeoString(shapeText, converter));
        setAutoShape(readBoolAttribute(reader, attributes, known, x_auto_shape, true));
    } else {
        // A dead end keeps no polygon of its own.
        d->shape.clear();
        if (!d->autoShape) {
            d->autoShape = true;
            emit autoShapeChanged(QVariant(true));
        }
    }
    keepProperty(x_auto_shape, d->autoShape);
    // An empty polygon is not taken as the starting value; shape() fills the entry when it is next
    // called.
    if (!d->shape.isEmpty())
        keepProperty(x_shape, SnapshotText::shape(d->shape));
    else
        waitSnapshotForProperty(x_shape);

    // Nested elements: emergency detectors and custom objects.
    QList<QPointer<QObject>> former = Road::guardedChildren(this);
    QList<QPointer<QObject>> detectors;
    Road::readNestedElements(reader, network, this, &former, [&](QXmlStreamReader &r) {
        if (r.name() != EmergencyDetector::tag())
            return false;
        Control::readOwnChild<EmergencyDetector>(r, network, this, fullData, &former, &detectors);
        return true;
    });
    Control::keepDocumentOrder(this, detectors);
    loadUnknownAttributes(attributes, known);
    Road::deleteObjects(former);

    // Cleared before the report, because setChanged() finds nothing new while the bits are set.
    // With full data the values count as current, and only the changed() signal is sent.
    d->dirty = 0;
    if (fullData)
        emit changed(this, dfAll);
    else
        setChanged(nullptr, dfAll);

    // The id is not part of this element's attributes; linkObject() or granule() fills the entry
    // once a granule with an id is linked.
    waitSnapshotForProperty(x_granule);
    keepProperty(x_props, dynamicPropertiesToVariantMap());
    endPropertiesSnapshot();
}

QMap<QString, QVariant> Node::toVariantMap(bool onlyChanged, bool updateSnapshot)
{
    QMap<QString, QVariant> map = NetObject::toVariantMap(onlyChanged, updateSnapshot);
    // pos() and, further down, shape() settle pending changes, so the comparison is made with
    // current values.
    updateMapIfPropertyChanged(x_pos, pointToWkt(pos(), 2), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_type, type2json(d->type), onlyChanged, &map, updateSnapshot);
    if (d->type != DeadEnd)
        updateMapIfPropertyChanged(x_shape, shape().toWKT2(2), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_auto_shape, d->autoShape, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_props, dynamicPropertiesToVariantMap(), onlyChanged, &map,
                               updateSnapshot);
    Granule *granule = this->granule();
    // A granule whose id is still 0 cannot be referred to, so the key is left out until it has
    // one.
    if (granule && granule->id() != 0)
        updateMapIfPropertyChanged(x_granule, granule->id(), onlyChanged, &map, updateSnapshot);
    // If only changes are asked for and there are none, the map stays empty, without the id, so a
    // caller can test it with isEmpty().
    if (!onlyChanged || !map.isEmpty())
        map.insert(x_id, id());
    if (updateSnapshot)
        endPropertiesSnapshot();
    return map;
}

} // namespace Kavrela
