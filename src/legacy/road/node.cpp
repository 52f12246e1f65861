/*
 * Keeps a junction or dead end of the road network: its position, type, outline and the edges that
 * meet there. Setters change the private data and mark it dirty; setDirty queues the node for the
 * geometry update and can pass marks on to its edges, and updateGeometry later rebuilds an
 * automatic outline and clears the marks. Connections are not listed here: they are reached
 * through the stop lines of lanes that end at the node, and makeConnections builds them anew from
 * the lanes' order and vehicle classes. Reading and saving go through the same state, and reading
 * ends by marking everything dirty.
 */
#include "node.h"

#include "legacy/model/geometrypass_p.h"
#include "connection.h"
#include "legacy/model/customobject.h"
#include "legacy/control/emergencydetector.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/control/granule.h"
#include "road_p.h"
#include "legacy/model/xmlreaders.h"

#include "geometry/kernel/numbertext.h"
#include "geometry/kernel/attributewriter.h"

#include <QLocale>
#include <QMap>
#include <QMetaEnum>
#include <QPointer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <limits>

namespace {

QMetaEnum typeEnum()
{
    return QMetaEnum::fromType<Node::Type>();
}

// A position as the document holds it.
QString documentPos(const QPointF &p)
{
    // Eight decimals: 30.123456789 becomes 30.12345679. save writes this text and load compares by
    // it, so both must keep the same precision.
    return QStringLiteral("%1,%2").arg(p.x(), 0, 'f', 8).arg(p.y(), 0, 'f', 8);
}

} // namespace

Node::Node(QObject *parent) : NetObject(parent), d(new NodePrivate) {}

// Deleting a node deletes its edges too, even though each may have another node at its far end.
// The private data goes last, because accessors such as granule() read it while the edges, the
// granule and the children are being dealt with.
Node::~Node()
{
    callBeforeDestroyed();
    while (!d->edges.isEmpty()) {
        // Off the list before it is deleted: the loop advances whether or not the edge's
        // destructor touches the list.
        Edge *edge = d->edges.takeLast();
        d->edges.removeAll(edge);
        delete edge;
    }
    if (d->granule)
        d->granule->removeNode(this);
    // Emergency detectors and custom objects go while the node is whole.
    deleteEach(findChildren<NetObject *>(QString(), Qt::FindDirectChildrenOnly));
    delete d;
}

QString Node::tag()
{
    return QStringLiteral("Node");
}

// Returns null, with the reader left where it was, when the current element is not a node.
// Otherwise the caller gets a node without a parent and has to take it over. If load throws, the
// half-read node is deleted and the same exception goes on to the caller.
Node *Node::fromStream(QXmlStreamReader &reader, Kavrel *network)
{
    if (reader.name() != tag())
        return nullptr;
    auto *node = new Node();
    try {
        node->load(reader, network);
    } catch (...) {
        delete node;
        throw;
    }
    return node;
}

QPointF Node::pos() const
{
    return d->pos;
}

// A refused position leaves the node as it was and only logs a warning. An accepted one also moves
// the geometry that was not worked out automatically: a custom outline and the custom skeletons of
// connections that leave lanes ending here.
void Node::setPos(const QPointF &p)
{
    // A node stands at a geographic position, as the reader takes it: what
    // is set saves into a document that reads back.
    if (!KavKernel::takesDocumentPoint("Node::setPos", p.x(), p.y()))
        return;
    if (!isGeographic(p)) {
        qWarning("Node::setPos: (%s, %s) refused, a node stands at a longitude within 180 and a "
                 "latitude within 90 degrees",
                 QByteArray::number(p.x(), 'g', QLocale::FloatingPointShortest).constData(),
                 QByteArray::number(p.y(), 'g', QLocale::FloatingPointShortest).constData());
        return;
    }
    // Qt compares points approximately, so a move within rounding noise counts as none and emits
    // nothing.
    if (p == d->pos)
        return;
    // Taken before d->pos is overwritten. Moving from (10, 50) to (10.001, 50) gives (0.001, 0),
    // which is added to each custom point.
    const QPointF delta = p - d->pos;
    if (!d->autoShape)
        offsetShape(delta);
    const QList<Edge *> edges = d->edges;
    for (int e = edges.size() - 1; e >= 0; --e) {
        const QList<Lane *> lanes = edges.at(e)->lanes();
        for (int l = lanes.size() - 1; l >= 0; --l) {
            Lane *lane = lanes.at(l);
            if (lane->endNode() != this || !lane->hasStopline(nullptr))
                continue;
            const QList<Connection *> connections = lane->stopline()->connections();
            for (int c = connections.size() - 1; c >= 0; --c) {
                Connection *connection = connections.at(c);
                if (connection->autoSkeleton())
                    continue;
                // A copy, so each new point is computed from the skeleton as it was before the
                // first change.
                const GeoPolyline points = connection->skeleton();
                for (int i = points.size() - 1; i >= 0; --i)
                    connection->changeSkeletonPoint(i, points.at(i) + delta);
            }
        }
    }
    // Stored before the signal, so a receiver that asks for pos() gets the new position.
    d->pos = p;
    emit posChanged(p);
    setDirty(dfAll);
}

Node::Type Node::type() const
{
    return Type(d->type);
}

void Node::setType(Type type)
{
    if (d->type == int(type))
        return;
    d->type = int(type);
    // The type now comes from the enumeration, so the text kept from a document must not linger
    // beside it.
    d->unknownType.clear();
    // A dead end has no stop or start lines: the connections through it go.
    const QList<Edge *> edges = d->edges;
    // Runs after the new type is stored, so that anything asking this node for its type during the
    // check gets the new one.
    for (Edge *edge : edges)
        dropStrandedConnections(edge->lanes());
    emit typeChanged(int(type));
    setDirty(dfAll);
}

bool Node::autoShape() const
{
    return d->autoShape;
}

void Node::setAutoShape(bool on)
{
    if (d->autoShape == on)
        return;
    // Switching to custom keeps the outline at hand as the starting shape, since updateGeometry
    // clears only automatic ones. Switching back to automatic discards the custom points at the
    // next update.
    d->autoShape = on;
    setDirty(on ? DirtyFlags(dfAll) : DirtyFlags(dfOwnGeometry));
    emit autoShapeChanged(on);
}

// The outline is worked out lazily: with marks pending, the dirty signal gives a directly
// connected receiver the chance to update before the return. The reference is to the stored shape,
// so its contents change with later edits and updates.
const GeoShape &Node::shape()
{
    if (d->dirty)
        emit dirty();
    return d->shape;
}

// False means the points were already the same and nothing was touched, the automatic flag
// included.
bool Node::setCustomShape(const GeoShape &shape)
{
    if (shape.points() == d->shape.points())
        return false;
    if (d->autoShape) {
        d->autoShape = false;
        emit autoShapeChanged(false);
    }
    d->shape = shape;
    setDirty(dfOwnGeometry);
    return true;
}

void Node::changeShapePoint(int index, const QPointF &p)
{
    if (index < 0 || index >= d->shape.size())
        return;
    // An edited point makes the outline custom; were it still automatic, the next updateGeometry
    // would throw the edit away.
    if (d->autoShape) {
        d->autoShape = false;
        emit autoShapeChanged(false);
    }
    d->shape.setPoint(index, p);
    setDirty(dfOwnGeometry);
}

// Shifts each point by the same vector and makes the outline custom, for the same reason as in
// changeShapePoint. setPos calls it only when the outline is custom already.
void Node::offsetShape(const QPointF &v)
{
    for (int i = d->shape.size() - 1; i >= 0; --i)
        d->shape.setPoint(i, d->shape.at(i) + v);
    if (d->autoShape) {
        d->autoShape = false;
        emit autoShapeChanged(false);
    }
    setDirty(dfOwnGeometry);
}

QList<Edge *> Node::edges() const
{
    return d->edges;
}

int Node::edgesCount() const
{
    return d->edges.size();
}

Edge *Node::edge(int index) const
{
    // An index out of range gives null, as QList::value does.
    return d->edges.value(index);
}

// The granule lists every edge of its nodes: an edge that comes to the node
// or leaves it (an edge cut by an inserted node, a joined edge, an edge
// read with a new end) comes to the granule's list or leaves it too.
void Node::addEdge(Edge *edge)
{
    // Null and repeated edges are ignored, so the list holds an edge at most once and the granule
    // is not told of it twice.
    if (!edge || d->edges.contains(edge))
        return;
    d->edges.append(edge);
    if (d->granule)
        d->granule->takeEdge(edge);
}

void Node::removeEdge(Edge *edge)
{
    // Only the node's list and the granule's change: the edge is not deleted, nor are its ends
    // altered here.
    d->edges.removeAll(edge);
    if (d->granule)
        d->granule->releaseEdge(edge);
}

Granule *Node::granule() const
{
    return d->granule;
}

QObject *Node::granuleObject() const
{
    return d->granule;
}

void Node::setGranule(Granule *granule)
{
    // Only the pointer is stored; the granule is not notified. The destructor uses it to have the
    // node removed from the granule.
    d->granule = granule;
}

QList<Connection *> Node::connections() const
{
    QList<Connection *> result;
    for (Edge *edge : qAsConst(d->edges)) {
        const QList<Lane *> lanes = edge->lanes();
        for (Lane *lane : lanes) {
            // hasStopline is asked before stopline() is used. Lanes that leave the node are passed
            // over: a connection is found from the lane it comes from.
            if (lane->endNode() != this || !lane->hasStopline(nullptr))
                continue;
            const QList<Connection *> connections = lane->stopline()->connections();
            for (Connection *connection : connections) {
                if (!result.contains(connection))
                    result.append(connection);
            }
        }
    }
    return result;
}

// The length of a direct edge in either direction, or infinity when other is null or not a
// neighbour. The search runs from the end of the list: with parallel edges of 80 and then 120, the
// result is 120.
double Node::weight(Node *other) const
{
    if (other) {
        for (int i = d->edges.size() - 1; i >= 0; --i) {
            Edge *edge = d->edges.at(i);
            const bool joins = (edge->start() == this && edge->end() == other) ||
                               (edge->end() == this && edge->start() == other);
            if (joins)
                return edge->length();
        }
    }
    return std::numeric_limits<double>::infinity();
}

namespace {

// The stop lines (in) or start lines (out) of the edge's lanes at node, in the
// order of the automatic pairing, and the plane segment of the first lane
// with a usable full skeleton (the last segment for in, the first for out).
QList<Stopline *> pairingLines(Edge *edge, Node *node, bool in, QLineF *segment, bool *found)
{
    QList<Stopline *> lines;
    Lane *previous = nullptr;
    *found = false;
    const QList<Lane *> lanes = edge->lanes();
    for (Lane *lane : lanes) {
        if (in ? (lane->endNode() != node || !lane->hasStopline(nullptr))
               : (lane->startNode() != node || !lane->hasStartline(nullptr))) {
            continue;
        }
        // Until a usable segment is found, a lane with fewer than two skeleton points is left out
        // along with its line. Once one is found, later lanes are listed without this check.
        if (!*found) {
            const GeoPolyline &full = lane->fullSkeleton();
            if (full.size() < 2)
                continue;
            *segment = in ? full.planeLine(full.size() - 2, full.size() - 1)
                          : full.planeLine(0, 1);
            *found = true;
        }
        Stopline *line = in ? lane->stopline() : lane->startline();
        // A line goes to the back when the previously listed lane is right from this one,
        // otherwise to the front. The result therefore follows the lanes' side-by-side position,
        // not just their order in the edge.
        if (lines.isEmpty() || (previous && previous->isRightFrom(lane)))
            lines.append(line);
        else
            lines.prepend(line);
        previous = lane;
    }
    return lines;
}

} // namespace

// Replaces the connections through this node, custom ones included. A dead end, or a node whose
// parent is not a network, returns before anything is deleted.
void Node::makeConnections()
{
    if (d->type == DeadEnd)
        return;
    auto *network = qobject_cast<Kavrel *>(parent());
    if (!network) {
        qWarning("Node::makeConnections: can't find parent net");
        return;
    }
    const QList<Edge *> edges = d->edges;
    for (Edge *edge : edges) {
        const QList<Lane *> lanes = edge->lanes();
        for (int l = lanes.size() - 1; l >= 0; --l) {
            Lane *lane = lanes.at(l);
            if (!lane->hasStopline(nullptr))
                continue;
            const QList<Connection *> connections = lane->stopline()->connections();
            for (int c = connections.size() - 1; c >= 0; --c) {
                // A line's connections may belong to another junction, since lanes leaving this
                // node are visited as well; only those through this node go.
                if (connections.at(c)->junction() == this)
                    delete connections.at(c);
            }
        }
    }

    for (Edge *in : edges) {
        for (Edge *out : edges) {
            // No connection leads back into the edge it came from, and an outgoing edge without a
            // usable skeleton is passed over.
            if (in == out || out->skeleton().size() < 2)
                continue;
            QLineF inLine;
            QLineF outLine;
            bool inFound = false;
            bool outFound = false;
            const QList<Stopline *> a = pairingLines(in, this, true, &inLine, &inFound);
            const QList<Stopline *> b = pairingLines(out, this, false, &outLine, &outFound);
            if (!inFound || !outFound)
                continue;
            // The turn from the incoming to the outgoing direction, brought to 0 or more: 80 - 350
            // = -270 becomes 90, and 0 - 90 becomes 270.
            double angle = outLine.angle() - inLine.angle();
            if (angle < 0)
                angle += 360;
            // Decides the side from which lanes are paired: a turn of 270 starts at the front of
            // both lists, a turn of 90 at the back. It matters when the two sides have different
            // lane counts, as the surplus lanes lie at the far side.
            const bool fromFirst = angle > 180 && angle < 330;
            const int nA = a.size();
            const int nB = b.size();
            int k = 0;
            int m = 0;
            int remembered = -1;
            while (k < nA) {
                if (m >= nB) {
                    if (remembered < 0)
                        break;
                    m = remembered;
                    remembered = -1;
                    continue;
                }
                Stopline *from = a.at(fromFirst ? k : nA - 1 - k);
                Stopline *to = b.at(fromFirst ? m : nB - 1 - m);
                // Classes are bits, so sets 3 and 6 share 2 and can be connected. Split 0 is the
                // one at the stop line, the last split the one at the start line.
                const int common = int(from->lane()->split(0)->allowed()) &
                                   int(to->lane()->lastSplit()->allowed()) & Split::vcAll;
                if (common) {
                    auto *connection = new Connection(network);
                    connection->setFrom(from);
                    connection->setTo(to);
                    network->addItem(connection, 0);
                    remembered = -1;
                } else if (remembered < 0) {
                    remembered = m;
                }
                ++k;
                ++m;
            }
        }
    }

    for (Edge *edge : edges) {
        const QList<Lane *> lanes = edge->lanes();
        for (int l = lanes.size() - 1; l >= 0; --l) {
            Lane *lane = lanes.at(l);
            if (lane->endNode() != this || !lane->hasStopline(nullptr))
                continue;
            Stopline *line = lane->stopline();
            const bool pedestrian = int(lane->split(0)->allowed()) & Split::vcPedestrian;
            // Conflicts are looked for only between this lane and the others of the same edge that
            // end here. A pedestrian lane with two or more connections is thinned by turn angle
            // instead.
            if (!pedestrian || line->connectionCount() < 2) {
                for (Lane *other : lanes) {
                    if (other != lane && other->endNode() == this && other->hasStopline(nullptr))
                        line->removeConflictConnections(other->stopline());
                }
            } else {
                const QList<Connection *> connections = line->connections();
                for (Connection *connection : connections) {
                    const double angle = connection->lanesAngle();
                    // Turns from 180 to 329 stay: 270 is kept, 90 is deleted. The loop runs over a
                    // copy of the list, so deleting does not disturb it.
                    if (angle < 180 || angle > 329)
                        delete connection;
                }
            }
        }
    }
}

// Marks add up until updateGeometry clears them. A request whose flags are all set already returns
// at once, without queueing the node or marking edges again, which also ends the round if an edge
// marks its node in return.
void Node::setDirty(DirtyFlags flags)
{
    const int old = d->dirty;
    const int requested = int(flags);
    if ((old & requested) == requested)
        return;
    const int change = old ^ requested;
    d->dirty = old | requested;
    markPending(this);
    if (!(change & dfEdges))
        return;
    const QList<Edge *> edges = d->edges;
    for (int i = edges.size() - 1; i >= 0; --i) {
        Edge *edge = edges.at(i);
        Edge::DirtyFlags mark(Edge::dfOwnGeometry | Edge::dfLanes);
        if (edge->start() == this)
            mark |= Edge::dfEndNode;
        if (edge->end() == this)
            mark |= Edge::dfStartNode;
        edge->setDirty(mark);
    }
}

namespace {

// Appends the line's points to the border (the start point only when it is
// not where the border already ends).
void addBorderLine(GeoPolyline *border, const QLineF &line)
{
    // Zero-length lines add nothing. The first real line adds both its points, so a border is
    // either empty or has at least two points, which updateGeometry relies on when it takes
    // segments.
    if (line.isNull())
        return;
    if (border->isEmpty() || geoDistance(border->constLast(), line.p1()) >= 0.01)
        border->append(line.p1());
    border->append(line.p2());
}

QLineF lastSegment(const GeoPoints &points)
{
    const int n = points.size();
    return QLineF(points.at(n - 2), points.at(n - 1));
}

} // namespace

// True means pending marks were handled, false that there were none. A custom outline is kept as
// it is, while an automatic dead end is left with an empty one.
bool Node::updateGeometry()
{
    if (!d->dirty)
        return false;
    if (d->autoShape)
        d->shape = GeoShape();
    if (!d->autoShape || d->type == DeadEnd) {
        d->dirty = 0;
        return true;
    }

    QMap<double, GeoPolyline> borders;
    // A single edge without lanes leaves the whole automatic outline empty.
    bool laneless = false;
    for (Edge *edge : qAsConst(d->edges))
        laneless = laneless || edge->lanesCount() == 0;
    if (!laneless) {
        const QPointF p = geoToXY(d->pos);
        for (Edge *edge : qAsConst(d->edges)) {
            const GeoPolyline &s = edge->d->skeleton;
            const int n = s.size();
            if (n == 0)
                continue;
            const bool endsHere = edge->end() == this;
            QPointF q;
            if (n < 3)
                q = endsHere ? s.constFirst() : s.constLast();
            else
                q = endsHere ? s.at(n - 2) : s.at(2);
            // The map sorts by key, so borders come in order around the node: edges at angles 90,
            // 0 and 270 get keys 270, 360 and 90 and are visited as 270, 90, 0. Edges with exactly
            // the same key share one border.
            const double key = 360 - QLineF(p, geoToXY(q)).angle();
            GeoPolyline &border = borders[key];
            QList<Lane *> lanes = edge->lanes();
            // Lanes are listed relative to the edge's own direction, so an edge that ends here is
            // read backwards to run the same way round the node as one that starts here.
            if (edge->start() != this)
                std::reverse(lanes.begin(), lanes.end());
            for (Lane *lane : qAsConst(lanes)) {
                if (lane->hasStopline(this) && !lane->stopline()->excludeFromNodeShape())
                    addBorderLine(&border, lane->stopline()->d->line);
                if (lane->hasStartline(this) && !lane->startline()->excludeFromNodeShape())
                    addBorderLine(&border, lane->startline()->d->line);
            }
            // An edge that gives no line must not stay in the map: the joining below reads the
            // first two points of each border.
            if (border.isEmpty())
                borders.remove(key);
        }
    }

    GeoShape outline;
    // With one border there is nothing to join, so the node's position closes the figure: border
    // A, B gives A, B, position, A.
    if (borders.size() == 1) {
        for (const QPointF &point : borders.first())
            outline.append(point);
        outline.append(d->pos);
    } else if (borders.size() > 1) {
        bool first = true;
        for (const GeoPolyline &border : qAsConst(borders)) {
            // The first border is joined to the last one, which closes the ring; each later border
            // is joined to the outline's end, where the previous border was just added.
            QLineF l1 = geoToXY(first ? lastSegment(borders.last()) : lastSegment(outline));
            first = false;
            QLineF n1 = l1.normalVector();
            n1.setAngle(n1.angle() + 180);
            // Puts a perpendicular so that it ends where the previous border ends: for a segment
            // from (0, 0) to (4, 0) it runs from (4, -4) to (4, 0). l2 is made likewise, but
            // starts at the first point of the next border.
            n1.translate(l1.p2() - n1.p2());
            l1 = n1;
            const QLineF b = geoToXY(QLineF(border.at(1), border.at(0)));
            QLineF l2 = b.normalVector();
            l2.setAngle(l2.angle() + 180);
            l2.translate(b.p2() - l2.p1());
            const double turn = l1.angleTo(l2);
            // When the two perpendiculars point nearly opposite ways, l1 is mirrored about its
            // end: (4, -4) to (4, 0) becomes (4, 4) to (4, 0). The joint stays at the same point
            // and is only approached from the other side.
            if (turn > 170 && turn < 190) {
                const QLineF former = l1;
                l1 = QLineF(former.p2(), former.p1());
                l1.translate(former.p2() - former.p1());
            }
            const GeoPolyline join = aestheticJoinLines(xyToGeo(l1), xyToGeo(l2), false, true);
            for (const QPointF &point : join)
                outline.append(point);
            for (const QPointF &point : border)
                outline.append(point);
        }
    }
    // The ring repeats its first point at the end; an empty outline stays empty.
    if (!outline.isEmpty())
        outline.append(outline.constFirst());
    d->shape = outline;
    d->dirty = 0;
    return true;
}

QList<NetObject *> Node::linkedObjects() const
{
    QList<NetObject *> objects;
    for (Edge *edge : qAsConst(d->edges))
        objects.append(edge);
    if (d->granule)
        objects.append(d->granule);
    return objects;
}

void Node::save(QXmlStreamWriter &writer, bool full)
{
    KavKernel::startElement(writer, tag(), this);
    saveDynamicProperties(writer);
    KavKernel::writeNumberAttribute(writer, QStringLiteral("pos"), documentPos(d->pos));
    const char *key = typeEnum().valueToKey(d->type);
    // A type the document named but the enumeration does not know goes back
    // as it was read.
    KavKernel::writeAttribute(writer, QStringLiteral("type"),
                          key ? QString::fromLatin1(key) : d->unknownType);
    // Worked-out geometry that the reader would refuse (beyond the
    // projection's reach) is left out of a full document.
    if (d->type != DeadEnd && (!d->autoShape || (full && shape().isFinite())))
        KavKernel::writeNumberAttribute(writer, QStringLiteral("shape"), shape().toString(false));
    saveEach(writer, findChildren<EmergencyDetector *>(), full);
    NetObject::save(writer, full);
    writer.writeEndElement();
}

void Node::load(QXmlStreamReader &reader, Kavrel *network)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    const QString posText = readStringAttribute(attributes, known, QStringLiteral("pos"));
    if (posText.isEmpty())
        throw QString(xmlPositionPrefix(reader) + msgAttributeNotDefined.arg(QStringLiteral("pos")));
    const QStringList parts = posText.split(QLatin1Char(','));
    bool okX = false;
    bool okY = false;
    // Exactly two parts are needed. With any other count both flags stay false and the position is
    // refused below.
    const double x = parts.size() == 2 ? parts.at(0).toDouble(&okX) : 0;
    const double y = parts.size() == 2 ? parts.at(1).toDouble(&okY) : 0;
    // A node stands at a geographic position: beyond it the projection has
    // no plane point for it.
    if (!okX || !okY || !KavKernel::isDocumentNumber(x) || !KavKernel::isDocumentNumber(y)
        || !isGeographic(QPointF(x, y)))
        throw QString(xmlPositionPrefix(reader) + msgAttributeInvalid.arg(QStringLiteral("pos")));
    // The node's own position read back (an undo) leaves it where it is:
    // the document holds fewer digits, and what is worked out from the
    // position (the skeleton a partial route writes) would shift.
    if (documentPos(QPointF(x, y)) != documentPos(d->pos))
        setPos(QPointF(x, y));

    QString typeText = readStringAttribute(attributes, known, QStringLiteral("type"));
    if (typeText.isEmpty())
        typeText = QStringLiteral("DeadEnd");
    bool ok = false;
    int type = typeEnum().keyToValue(typeText.toLatin1().constData(), &ok);
    if (!ok) {
        // Held as -1, outside the enumeration, while the text is kept for save. A document with an
        // unknown type is thus read with a warning rather than refused.
        type = -1;
        qWarning("%s", qPrintable(xmlPositionPrefix(reader) +
                                  tr("node type '%1' is unknown").arg(typeText)));
    }
    d->unknownType = ok ? QString() : typeText;
    if (type != d->type) {
        // Written directly: setType would clear the unknownType just set and drop connections.
        d->type = type;
        emit typeChanged(type);
        setDirty(dfAll);
    }

    const QString shapeText = readStringAttribute(attributes, known, QStringLiteral("shape"));
    // A shape on a dead end is ignored, and a node without a shape attribute goes back to an
    // automatic outline.
    if (d->type != DeadEnd && !shapeText.isEmpty()) {
        const GeoShape shape = GeoShape::fromString(shapeText);
        refuseUnreadGeometry(reader, QStringLiteral("shape"), shapeText, shape.points());
        setCustomShape(shape);
    } else {
        setAutoShape(true);
    }

    // The children from before the read, offered for reuse by id so that existing detectors can
    // survive an undo. QPointer turns null if a child is deleted meanwhile, so the list never
    // dangles.
    QList<QPointer<QObject>> reuse;
    const QObjectList kids = children();
    for (QObject *child : kids)
        reuse.append(child);
    // The detectors in the document's order, one made again (an undo) among
    // them.
    QList<QPointer<NetObject>> read;
    readContent(reader, network, reuse, [&](int id) {
        // False tells readContent that the element was not handled here.
        if (reader.name() != EmergencyDetector::tag())
            return false;
        EmergencyDetector *detector = takeReusable<EmergencyDetector>(network, id, reuse);
        if (!detector)
            detector = new EmergencyDetector(this);
        read.append(detector);
        detector->load(reader, network);
        return true;
    });
    loadUnknownAttributes(reader, attributes, known);
    // Runs only after the content has been read in full; an exception during reading leaves the
    // old children in place here.
    deleteUnused(reuse);
    placeChildren(read);
    // Cleared first because setPos or a type change above may have set all flags already. setDirty
    // would then return early, and the node would not be queued nor its edges marked after the
    // read.
    d->dirty = 0;
    setDirty(dfAll);
}
