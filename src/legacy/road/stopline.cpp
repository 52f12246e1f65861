/*
 * Places a line across a lane, either where it stops before its end node or where it begins after
 * its start node, and records the connections and walking areas attached there. The distance is
 * automatic until setDistance() is called with a new value; setAutoDistanceValue() moves the line
 * only while it is automatic. Each move goes through setDirty(), which passes the change on to the
 * lane, the connections, the walking areas with automatic shape and the node. updateGeometry()
 * later computes the line from the lane's stored skeleton. Connections are deleted together with
 * the line, whereas walking areas only lose their reference to it.
 */
#include "stopline.h"

#include "legacy/model/geometrypass_p.h"
#include "connection.h"
#include "legacy/geometry/geofunctions.h"
#include "road_p.h"
#include "walkingarea.h"
#include "legacy/model/xmlreaders.h"
#include "geometry/kernel/numbertext.h"
#include "geometry/kernel/attributewriter.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

Stopline::Stopline(Lane *lane) : NetObject(lane), d(new StoplinePrivate)
{
    d->lane = lane;
}

Stopline::~Stopline()
{
    callBeforeDestroyed();
    deleteEach(d->connections);
    d->connections.clear();
    // A copy, so that the loop stays valid if an area answers by calling removeWalkingArea().
    const QList<WalkingArea *> areas = d->walkingAreas;
    for (WalkingArea *area : areas)
        area->removeStopline(this);
    if (d->lane)
        d->lane->lineDestroyed(this);
    delete d;
}

bool Stopline::isStopline() const
{
    return d->isStopline;
}

// A stop line belongs to the node its lane runs into, a start line to the node the lane comes
// from.
Node *Stopline::junction() const
{
    if (!d->lane)
        return nullptr;
    return d->isStopline ? d->lane->endNode() : d->lane->startNode();
}

Lane *Stopline::lane() const
{
    return d->lane;
}

void Stopline::setStopline(bool stopline)
{
    d->isStopline = stopline;
}

double Stopline::distance() const
{
    return d->distance;
}

// A new value also ends the automatic distance. A value equal to the present one returns early and
// leaves the automatic mode as it is, which load() has to work around.
void Stopline::setDistance(double distance)
{
    if (!KavKernel::takesDocumentNumber("Stopline::setDistance", distance))
        return;
    if (d->distance == distance)
        return;
    d->distance = distance;
    if (d->autoDistance) {
        d->autoDistance = false;
        emit autoDistanceChanged(false);
    }
    emit distanceChanged(distance);
    setDirty(dfAll);
}

// Counterpart of setDistance() for the computed value: it keeps the automatic mode on and does
// nothing to a distance set by hand.
void Stopline::setAutoDistanceValue(double distance)
{
    if (!d->autoDistance || d->distance == distance)
        return;
    d->distance = distance;
    emit distanceChanged(distance);
    setDirty(dfAll);
}

bool Stopline::autoDistance() const
{
    return d->autoDistance;
}

void Stopline::setAutoDistance(bool on)
{
    if (d->autoDistance == on)
        return;
    d->autoDistance = on;
    // Switching on keeps the old distance until the update of the node supplies a new one, so the
    // node is marked. Switching off just freezes the present value.
    if (on) {
        if (Node *node = junction())
            node->setDirty(Node::dfAll);
    }
    emit autoDistanceChanged(on);
}

bool Stopline::excludeFromNodeShape() const
{
    return d->excludeFromNodeShape;
}

void Stopline::setExcludeFromNodeShape(bool on)
{
    if (d->excludeFromNodeShape == on)
        return;
    d->excludeFromNodeShape = on;
    emit excludeFromNodeShapeChanged(on);
    // The line itself stays where it is, so only the outline of the node is marked.
    setDirty(dfNodeShape);
}

QLineF Stopline::line()
{
    if (d->dirty)
        emit dirty();
    return d->line;
}

QList<Connection *> Stopline::connections() const
{
    return d->connections;
}

int Stopline::connectionCount() const
{
    return d->connections.size();
}

// An index out of range gives null.
Connection *Stopline::connection(int index) const
{
    return d->connections.value(index);
}

// Takes only a connection that already names this line as one of its ends, so its ends must be set
// before the call. Adding it twice has no effect.
void Stopline::addConnection(Connection *connection)
{
    const bool endsHere = connection && (connection->from() == this || connection->to() == this);
    if (endsHere && !d->connections.contains(connection))
        d->connections.append(connection);
}

void Stopline::removeConnection(Connection *connection)
{
    d->connections.removeAll(connection);
}

QList<WalkingArea *> Stopline::walkingAreas() const
{
    return d->walkingAreas;
}

void Stopline::addWalkingArea(WalkingArea *area)
{
    if (area && !d->walkingAreas.contains(area))
        d->walkingAreas.append(area);
}

void Stopline::removeWalkingArea(WalkingArea *area)
{
    d->walkingAreas.removeAll(area);
}

// Passes on only the flags that were not set before. A new line starts with all of them set, so
// calls return at once until the first updateGeometry() clears them.
void Stopline::setDirty(DirtyFlags flags)
{
    const int old = d->dirty;
    const int requested = int(flags);
    if ((old & requested) == requested)
        return;
    // Stored before the others are told, so that a call coming back from the lane or a connection
    // finds the flags set and ends there.
    d->dirty = old | requested;
    markPending(this);
    const int added = requested & ~old;
    if (added & dfLine) {
        const QList<WalkingArea *> areas = d->walkingAreas;
        for (WalkingArea *area : areas) {
            if (area->autoShape())
                area->setDirty();
        }
        if (d->lane)
            d->lane->setDirty(Lane::DirtyFlags(Lane::dfOwnGeometry | Lane::dfSplits));
        const QList<Connection *> connections = d->connections;
        for (int i = connections.size() - 1; i >= 0; --i)
            connections.at(i)->setDirty();
    }
    if (added & dfNodeShape) {
        if (Node *node = junction())
            node->setDirty(Node::dfOwnGeometry);
    }
}

// Compares the connections of two lines on the same edge and deletes one of a crossing pair. The
// result counts the crossings found, including those where the tram rule keeps both connections.
int Stopline::removeConflictConnections(Stopline *other)
{
    if (!other || !d->lane || !other->d->lane || !d->lane->edge() ||
        d->lane->edge() != other->d->lane->edge()) {
        return 0;
    }
    const auto allowsTrams = [](Lane *lane) {
        return (int(lane->allowed()) & Split::vcTram) != 0;
    };
    const bool t1 = allowsTrams(d->lane);
    const bool t2 = allowsTrams(other->d->lane);
    int count = 0;
    // Deleting a connection can shorten both lists while they are walked. Going backwards with
    // value() copes with that, since an index past the end gives null.
    for (int i = d->connections.size() - 1; i >= 0; --i) {
        Connection *c1 = d->connections.value(i);
        if (!c1)
            continue;
        for (int j = other->d->connections.size() - 1; j >= 0; --j) {
            Connection *c2 = other->d->connections.value(j);
            if (!c2 || c2 == c1)
                continue;
            if (!c1->skeleton().intersecs(c2->skeleton()))
                continue;
            ++count;
            // The connection whose angle is nearer to 180 has to go. With 170 against 90 the
            // differences are 10 and 90, so c1 is deleted; on a tie it is c2. If the losing side's
            // lane allows trams and the other does not, both stay and the next pair is tried.
            const double d1 = std::fabs(180 - c1->lanesAngle());
            const double d2 = std::fabs(180 - c2->lanesAngle());
            if (d2 > d1) {
                if (t1 && !t2)
                    continue;
                delete c1;
            } else {
                if (t2 && !t1)
                    continue;
                delete c2;
            }
            break;
        }
    }
    return count;
}

bool Stopline::updateGeometry()
{
    if (!d->dirty)
        return false;
    // The lane's stored skeleton and length are used directly, so the lane has to be updated
    // before its lines. With fewer than two points the previous line is kept.
    Lane *lane = d->lane;
    const GeoPolyline full = lane ? lane->d->fullSkeleton : GeoPolyline();
    if (full.size() >= 2) {
        // A stop line is measured back from the lane's end, a start line forward from its
        // beginning: at a length of 100 and a distance of 5 they lie at 95 and 5.
        const double at = d->isStopline ? lane->d->fullLength - d->distance : d->distance;
        QPointF p;
        QLineF segment = full.lineAtDistance(at, true, &p);
        // Right angles and the lane's width only make sense in plane coordinates, so the line is
        // built there and converted back at the end.
        geoToXY(&segment);
        geoToXY(&p);
        QLineF line = segment.normalVector();
        if (!d->isStopline)
            line.setAngle(line.angle() + 180);
        // The line is first made to begin on the skeleton and given the lane's width, then moved
        // back by half of it. For a width of 3.75 it ends 1.875 to either side. The length must be
        // set before the last shift, which depends on it.
        line.translate(p - line.p1());
        line.setLength(lane->d->width);
        line.translate(-(line.p2() - line.p1()) / 2);
        xyToGeo(&line);
        d->line = line;
    }
    d->dirty = 0;
    return true;
}

void Stopline::save(QXmlStreamWriter &writer, bool full)
{
    KavKernel::startElement(writer,
                            d->isStopline ? QStringLiteral("Stopline") : QStringLiteral("Startline"),
                            this);
    saveDynamicProperties(writer);
    // A short document leaves out an automatic distance, because load() takes an offset that is
    // present as one set by hand.
    if (full || !d->autoDistance)
        KavKernel::writeNumberAttribute(writer, QStringLiteral("offset"), KavKernel::keptFixedText(d->distance, 3));
    if (d->excludeFromNodeShape)
        KavKernel::writeAttribute(writer, QStringLiteral("exclude_from_node_shape"), QStringLiteral("true"));
    if (full) {
        const QPointF middle = line().center();
        KavKernel::writeAttribute(writer, QStringLiteral("pos"), QStringLiteral("%1,%2")
                                                         .arg(middle.x(), 0, 'f', 8)
                                                         .arg(middle.y(), 0, 'f', 8));
    }
    NetObject::save(writer, full);
    writer.writeEndElement();
}

void Stopline::load(QXmlStreamReader &reader, Kavrel *network)
{
    d->isStopline = reader.name() != QLatin1String("Startline");
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    const double offset = readDoubleAttribute(attributes, known, QStringLiteral("offset"));
    if (!qIsNaN(offset)) {
        // NaN equals nothing, so setDistance() cannot return early. Otherwise a line placed
        // automatically at 5 would stay automatic after reading an offset of 5.
        d->distance = qQNaN();
        setDistance(offset);
    } else if (!d->autoDistance) {
        // The distance goes back to that of a line read afresh (0 until
        // the geometry update sets the automatic one), not the one the
        // line had (an undo reads the element into the line).
        d->autoDistance = true;
        if (d->distance != 0) {
            d->distance = 0;
            emit distanceChanged(0.0);
            setDirty(dfAll);
        }
        if (Node *node = junction())
            node->setDirty(Node::dfAll);
        emit autoDistanceChanged(true);
    }
    // Written only when set: absent clears it.
    setExcludeFromNodeShape(
        readBoolAttribute(attributes, known, QStringLiteral("exclude_from_node_shape"), false));
    // The position follows from the lane and the distance; it is listed as known but not read.
    known << QStringLiteral("pos");
    loadCustomobjects(reader, network);
    loadUnknownAttributes(reader, attributes, known);
}
