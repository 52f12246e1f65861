/*
 * Links the stop line of one lane to the start line of another and keeps the path driven between
 * them, along with its length, angle, turn class and speed limit. Changes go through setChanged,
 * which records dirty bits and passes on only the new ones; the path is recomputed later, when a
 * getter such as skeleton() or length() calls updateGeometry. The path is either computed from the
 * two lanes and the offsets or set by hand, and the auto flag decides which. Loading fills the
 * fields while notifications are held back, then either derives the remaining values from stored
 * geometry or marks everything stale.
 */
#include "connection.h"

#include "edge.h"
#include "lane.h"
#include "node.h"
#include "road_p.h"
#include "stopline.h"

#include "control/control_p.h"
#include "control/detector.h"
#include "control/granule.h"
#include "control/signalgroup.h"
#include "geometry/flatgeometry.h"
#include "geometry/geopolyline.h"
#include "model/network.h"
#include "model/snapshottext_p.h"
#include "model/xmlnames.h"
#include "model/xmlreaders.h"
#include "geometry/kernel/numbertext.h"
#include "geometry/kernel/attributewriter.h"

#include <QPointer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Kavrela {

namespace {

// Short documents leave out a speed equal to this and load puts it back, so another value here
// would change what stored documents mean.
const double defaultMaxSpeed = 60;

bool hasOffset(double offset)
{
    return qAbs(offset) > 1e-12;
}

// The automatic path from the last segment of the start lane to the first
// segment of the end lane, with the straight run-out and run-in of the
// offsets.
GeoPolyline turnPath(QLineF last, QLineF first, double startOffset, double endOffset,
                     const QPointF &endLaneStart, double *radius)
{
    GeoPolyline path;
    // The lane's real end goes into the path first, then the line is lengthened so that the curve
    // starts further on. A line from (0,0) to (10,0) with offset 2 gives the point (10,0) and a
    // curve leaving from (12,0).
    if (hasOffset(startOffset)) {
        path.append(last.p2());
        last.setLength(last.length() + startOffset);
    }
    if (hasOffset(endOffset)) {
        // setLength moves the far end, so the line is shifted back to keep that end in place and
        // move the near one. For (0,0) to (10,0) with offset 2, it becomes (0,0) to (12,0), then
        // (-2,0) to (10,0).
        const QPointF end = first.p2();
        first.setLength(first.length() + endOffset);
        first.translate(end - first.p2());
    }
    const GeoPolyline join = flatAestheticJoinLines(last, first, false, radius);
    for (const QPointF &p : join.points())
        path.append(p);
    // With a run-in the curve stops short of the lane, so the lane's own first point closes the
    // path.
    if (hasOffset(endOffset))
        path.append(endLaneStart);
    return path;
}

} // namespace

class ConnectionPrivate
{
public:
    // Bits of changes already announced but not yet worked off. While a bit is set, setChanged
    // does not announce it again.
    int dirty = 0;
    // Follows the start lane only: setFrom takes it from that lane's end node, and setTo leaves it
    // alone.
    Node *junction = nullptr;
    // Guarded: a line taken off its list by hand does not tell the
    // connection when it goes.
    QPointer<Stopline> from;
    QPointer<Stopline> to;
    GeoPolyline skeleton;
    double length = qQNaN();
    // NaN means not known; deriveStoredGeometry relies on that to tell a stored angle from a
    // missing one.
    double lanesAngle = qQNaN();
    double turnRadius = 0;
    double startOffset = 0;
    double endOffset = 0;
    double maxSpeed = defaultMaxSpeed;
    Connection::Direction direction = Connection::straight;
    bool autoSkeleton = true;
};

Connection::Connection(QObject *parent) : NetObject(parent), d(new ConnectionPrivate) {}

Connection::~Connection()
{
    // Must run while d still exists, as must the unlinking below: the lines and signal groups hold
    // this connection and have to let go of it first.
    callBeforeDestroyed();
    if (d->from)
        d->from->removeConnection(this);
    if (d->to)
        d->to->removeConnection(this);
    const QList<SignalGroup *> groups = signalGroups();
    for (SignalGroup *group : groups)
        group->removeConnection(this);
    delete d;
    // The base destructors run after this, so nothing they set off may still call the accessors,
    // which all read d.
    d = nullptr;
}

const QString &Connection::tag()
{
    static const QString name = QStringLiteral("Connection");
    return name;
}

QString Road::lanesDoNotMeet(Lane *from, Lane *to)
{
    return Connection::tr("lane '%1' does not end where lane '%2' starts")
        .arg(from->id())
        .arg(to->id());
}

NetObject *Connection::fromStream(QXmlStreamReader &reader, Network *network, bool fullData)
{
    // Another element gives null without moving the reader, so the caller can still read it as
    // something else.
    if (reader.name() != tag())
        return nullptr;
    auto *connection = new Connection(network);
    try {
        connection->load(reader, network, fullData);
    } catch (...) {
        // load may throw after setFrom has already linked the start line. Deleting the connection
        // undoes that link and takes it out of the network, which is its parent.
        delete connection;
        throw;
    }
    return connection;
}

QString Connection::jsonTag() const
{
    static const QString name = QStringLiteral("connection");
    return name;
}

QString Connection::className() const
{
    return tr("Connection");
}

Stopline *Connection::from() const
{
    return d->from;
}

Stopline *Connection::to() const
{
    return d->to;
}

Node *Connection::junction() const
{
    return d->junction;
}

Lane *Connection::startLane() const
{
    return d->from ? d->from->lane() : nullptr;
}

Lane *Connection::endLane() const
{
    return d->to ? d->to->lane() : nullptr;
}

// The old line is released before the new one is linked, so the connection is registered with one
// start line at a time. A null line detaches the connection and clears the junction.
void Connection::setFrom(Stopline *line)
{
    if (line == d->from)
        return;
    if (d->from)
        d->from->removeConnection(this);
    d->from = line;
    d->junction = line && line->lane() ? line->lane()->endNode() : nullptr;
    if (line)
        line->addConnection(this);
    setChanged(nullptr, dfOwnGeometry);
}

void Connection::setTo(Stopline *line)
{
    if (line == d->to)
        return;
    if (d->to)
        d->to->removeConnection(this);
    d->to = line;
    if (line)
        line->addConnection(this);
    setChanged(nullptr, dfOwnGeometry);
}

// Reading may compute: the getters of derived values refresh the geometry first, at almost no cost
// when nothing is dirty. The reference shows later changes of the path too.
const GeoPolyline &Connection::skeleton()
{
    updateGeometry();
    return d->skeleton;
}

double Connection::length()
{
    updateGeometry();
    return d->length;
}

double Connection::lanesAngle()
{
    updateGeometry();
    return d->lanesAngle;
}

Connection::Direction Connection::direction()
{
    updateGeometry();
    return d->direction;
}

// Being const, this does not refresh the geometry; it gives the radius of the last computed curve.
// After a change, call skeleton() first.
double Connection::turnRadius() const
{
    return d->turnRadius;
}

bool Connection::autoSkeleton() const
{
    return d->autoSkeleton;
}

void Connection::setAutoSkeleton(bool on)
{
    if (on == d->autoSkeleton)
        return;
    d->autoSkeleton = on;
    emit autoSkeletonChanged(QVariant(on));
    // Switching on makes the next update replace a hand-made path. Switching off keeps the present
    // path as it is, so nothing becomes stale.
    if (on)
        setChanged(nullptr, dfOwnGeometry);
}

bool Connection::setSkeleton(const GeoPolyline &path)
{
    if (path == d->skeleton)
        return false;
    d->skeleton = path;
    // The flag has to go off, or the next update would overwrite the given path. A path equal to
    // the stored one returns earlier and leaves the flag unchanged.
    if (d->autoSkeleton) {
        d->autoSkeleton = false;
        emit autoSkeletonChanged(QVariant(false));
    }
    setChanged(nullptr, dfOwnGeometry);
    return true;
}

// Changes the stored points directly, with no dirty bit and no signal; a later update of an
// automatic path starts from the lanes again and discards this.
void Connection::offsetSkeleton(const QPointF &vector)
{
    d->skeleton.offset(vector);
}

double Connection::startOffset() const
{
    return d->startOffset;
}

void Connection::setStartOffset(double offset)
{
    // A refused number leaves the offset, the signal and the dirty bits untouched. An accepted one
    // matters to the path only while it is automatic.
    if (!KavKernel::takesDocumentNumber("Connection::setStartOffset", offset))
        return;
    if (Road::sameValue(offset, d->startOffset))
        return;
    d->startOffset = offset;
    emit startOffsetChanged(offset);
    setChanged(nullptr, dfOwnGeometry);
}

double Connection::endOffset() const
{
    return d->endOffset;
}

void Connection::setEndOffset(double offset)
{
    if (!KavKernel::takesDocumentNumber("Connection::setEndOffset", offset))
        return;
    if (Road::sameValue(offset, d->endOffset))
        return;
    d->endOffset = offset;
    emit endOffsetChanged(offset);
    setChanged(nullptr, dfOwnGeometry);
}

double Connection::maxSpeed() const
{
    return d->maxSpeed;
}

// Sets no dirty bit, because neither the path nor any value derived from it depends on the speed.
void Connection::setMaxSpeed(double speed)
{
    if (Road::sameValue(speed, d->maxSpeed))
        return;
    d->maxSpeed = speed;
    emit maxSpeedChanged(speed);
}

// Built from the linked objects on each call, so the result is a separate list; the destructor can
// walk it while it removes the links.
QList<SignalGroup *> Connection::signalGroups() const
{
    QList<SignalGroup *> list;
    const QList<NetObject *> linked = linkedObjects();
    for (NetObject *obj : linked) {
        if (auto *group = qobject_cast<SignalGroup *>(obj))
            list.append(group);
    }
    return list;
}

QStringList Connection::signalGroupsNames() const
{
    QStringList names;
    const QList<SignalGroup *> groups = signalGroups();
    for (SignalGroup *group : groups)
        names.append(group->printableName());
    return names;
}

QStringList Connection::signalGroupsTlId() const
{
    QStringList ids;
    const QList<SignalGroup *> groups = signalGroups();
    for (SignalGroup *group : groups)
        ids.append(QString::number(group->tlId()));
    return ids;
}

Granule *Connection::granule() const
{
    Lane *start = startLane();
    // The node where the start lane ends is asked first. The start node of the end lane serves
    // when the start side is missing or has no granule, as on a half-linked connection.
    if (Node *node = start ? start->endNode() : nullptr) {
        if (Granule *granule = node->granule())
            return granule;
    }
    Lane *end = endLane();
    if (Node *node = end ? end->startNode() : nullptr)
        return node->granule();
    return nullptr;
}

QObject *Connection::granuleObject() const
{
    return granule();
}

int Connection::changesFlags() const
{
    return d->dirty;
}

QSet<NetObject *> Connection::neededToplevelObjects()
{
    // Gathered into one set: a removal of many junctions asks this of each
    // of their connections.
    QSet<NetObject *> needed;
    needed.reserve(16);
    for (Stopline *line : {d->from, d->to}) {
        if (!line)
            continue;
        NetObject *top = line->topLevelObject();
        needed.insert(top);
        needed.unite(line->neededToplevelObjects());
        // An edge adds to the shared set itself, which saves building and merging a set for each
        // line.
        if (auto *edge = qobject_cast<Edge *>(top))
            edge->addNeededToplevelObjects(needed);
        else
            needed.unite(top->neededToplevelObjects());
    }
    return needed;
}

void Connection::updateGeometry()
{
    if (!(d->dirty & dfOwnGeometry))
        return;
    // Cleared before the work, so the early return below warns once per change and not on each
    // read. The values from before then stay in place.
    d->dirty &= ~dfOwnGeometry;
    Lane *startLane = this->startLane();
    Lane *endLane = this->endLane();
    const GeoPolyline incoming = startLane ? startLane->skeleton() : GeoPolyline();
    const GeoPolyline outgoing = endLane ? endLane->skeleton() : GeoPolyline();
    if (incoming.count() < 2 || outgoing.count() < 2) {
        qWarning("Connection::updateGeometry(): %s - lane skeletons has less two points",
                 printableName().toLocal8Bit().constData());
        return;
    }
    const QLineF last = incoming.lastLine();
    const QLineF first = outgoing.firstLine();
    // angleTo gives degrees from 0 up to 360: from a heading of 90 to one of 0 it is 270, not -90.
    // Angle and class follow the lanes, so they are renewed for a hand-made path as well.
    d->lanesAngle = last.angleTo(first);
    d->direction = Road::turnClass(d->lanesAngle);
    if (d->autoSkeleton) {
        d->skeleton = turnPath(last, first, d->startOffset, d->endOffset, outgoing.constFirst(),
                               &d->turnRadius);
        // After loading a document without a path the snapshot has a gap here, and the first
        // computed path fills it.
        if (propertyIsWaitingForSnapshot(x_skeleton))
            updateWaitingPropertySnapshot(x_skeleton, SnapshotText::polyline(d->skeleton));
    }
    const double length = d->skeleton.length();
    // Small rounding differences neither replace the length nor send the signal.
    if (!Road::fuzzyEqual(length, d->length)) {
        d->length = length;
        emit lengthChanged(length);
    }
}

void Connection::deriveStoredGeometry()
{
    // A document with full data carries the path and the lanes angle; the
    // rest follows from them and from the lanes as the update would give it.
    Lane *startLane = this->startLane();
    Lane *endLane = this->endLane();
    const GeoPolyline incoming = startLane ? startLane->skeleton() : GeoPolyline();
    const GeoPolyline outgoing = endLane ? endLane->skeleton() : GeoPolyline();
    const bool lanesKnown = incoming.count() >= 2 && outgoing.count() >= 2;
    // A stored angle wins; it is worked out from the lanes only when the document gave none.
    if (qIsNaN(d->lanesAngle) && lanesKnown)
        d->lanesAngle = incoming.lastLine().angleTo(outgoing.firstLine());
    d->direction = Road::turnClass(d->lanesAngle);
    if (d->skeleton.count() < 2) {
        // No stored path: it is computed on first use.
        d->dirty |= dfOwnGeometry;
        return;
    }
    // Set without lengthChanged; load announces the whole object once afterwards.
    d->length = d->skeleton.length();
    // Run for the radius alone: the returned path is dropped and the stored one stays.
    if (d->autoSkeleton && lanesKnown)
        turnPath(incoming.lastLine(), outgoing.firstLine(), d->startOffset, d->endOffset,
                 outgoing.constFirst(), &d->turnRadius);
}

void Connection::setChanged(NetObject *sender, ChangesFlags flags)
{
    // Keeps only bits not yet pending: with dirty 1 and flags 3, newBits is 2 and dirty becomes 3.
    // If none are new the call ends here, before startSetChanged, so each start has its matching
    // end.
    const int newBits = int(flags) & ~d->dirty;
    if (!newBits)
        return;
    d->dirty |= int(flags);
    NetObject *target = startSetChanged(sender, newBits);
    // Detectors are the connection's children and are told only when its geometry turns stale, not
    // on other changes.
    if (newBits & dfOwnGeometry) {
        const QList<Detector *> detectors = findChildren<Detector *>();
        for (Detector *detector : detectors)
            detector->setChanged(target, Detector::dfOwnGeometry);
    }
    // No update works this bit off, so it is cleared at once; left set, it would silence the next
    // change of this kind.
    if (newBits & dfLaneVehClass)
        d->dirty &= ~dfLaneVehClass;
    endSetChanged(target);
}

void Connection::save(QXmlStreamWriter &writer, bool fullData)
{
    KavKernel::startElement(writer, tag(), this);
    saveDynamicProperties(writer);
    // Full data writes the path and the angle straight from the fields, so they must be current. A
    // short document stores only a hand-made path, which no update alters.
    if (fullData)
        updateGeometry();
    if (Lane *lane = startLane())
        KavKernel::writeAttribute(writer, x_from, KavKernel::integerText(lane->id()));
    if (Lane *lane = endLane())
        KavKernel::writeAttribute(writer, x_to, KavKernel::integerText(lane->id()));
    if (hasOffset(d->startOffset))
        KavKernel::writeNumberAttribute(writer, x_start_offset, Road::fixed(d->startOffset, 2));
    if (hasOffset(d->endOffset))
        KavKernel::writeNumberAttribute(writer, x_end_offset, Road::fixed(d->endOffset, 2));
    // A short document omits an automatic path, since load has it computed again from the lanes.
    if (!d->autoSkeleton || fullData) {
        KavKernel::writeAttribute(writer, x_skeleton, d->skeleton.toString(false));
        KavKernel::writeAttribute(writer, x_auto_skeleton,
                              d->autoSkeleton ? QStringLiteral("true") : QStringLiteral("false"));
    }
    if (!Road::sameValue(d->maxSpeed, defaultMaxSpeed) || fullData) {
        KavKernel::writeNumberAttribute(writer, x_max_speed, Road::keptFixed(d->maxSpeed, 2));
        // Nested here without loss, because full data always enters the outer branch.
        if (fullData)
            KavKernel::writeNumberAttribute(writer, x_lanes_angle, Road::fixed(d->lanesAngle, 2));
    }
    // Nested elements come after the attributes above; QXmlStreamWriter takes no more attributes
    // for an element once a child has begun.
    const QList<Detector *> detectors = findChildren<Detector *>();
    for (Detector *detector : detectors)
        detector->save(writer, fullData);
    NetObject::save(writer, fullData);
    writer.writeEndElement();
}

void Connection::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    // With all bits pending, the setters called below find nothing new to announce, so no listener
    // sees a half-read connection. The bits are reset near the end.
    d->dirty = dfAll;
    NetObject::load(reader, network, fullData);
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;

    auto readLane = [&](const QString &name) {
        // Zero stands for a missing attribute, so a lane with id 0 cannot be named. The lanes must
        // already be in the network when a connection is read.
        const int laneId = readIntAttribute(reader, attributes, known, name, false, 0);
        if (laneId == 0)
            throw QString(xmlPositionPrefix(reader) + msgAttributeNotDefined.arg(name));
        auto *lane = network ? qobject_cast<Lane *>(network->findObject(laneId)) : nullptr;
        if (!lane)
            throw QString(xmlPositionPrefix(reader) + tr("lane '%1' not exist").arg(laneId));
        return lane;
    };
    // A lane at a node whose type the document named wrongly (read as a
    // dead end) has no line: the message names the type.
    const auto unknownType = [](Node *node) {
        return node && !node->unknownTypeText().isEmpty()
                   ? tr(": its node %1 has the unknown type '%2'")
                         .arg(node->id())
                         .arg(node->unknownTypeText())
                   : QString();
    };
    Lane *startLane = readLane(x_from);
    // Tested before stopline() is asked for the line; the end lane gets the same test for its
    // start line.
    if (!startLane->hasStopline(nullptr))
        throw QString(xmlPositionPrefix(reader) +
                      tr("lane '%1' has no stopline").arg(startLane->id())
                      + unknownType(startLane->endNode()));
    setFrom(startLane->stopline());
    Lane *endLane = readLane(x_to);
    if (!endLane->hasStartline(nullptr))
        throw QString(xmlPositionPrefix(reader) +
                      tr("lane '%1' has no startline").arg(endLane->id())
                      + unknownType(endLane->startNode()));
    // The two lanes meet at the junction: the start lane ends where the end
    // lane starts (a lane connected to itself only on a loop edge).
    if (startLane->endNode() != endLane->startNode())
        throw QString(xmlPositionPrefix(reader) + Road::lanesDoNotMeet(startLane, endLane));
    setTo(endLane->startline());

    double maxSpeed = readDoubleAttribute(reader, attributes, known, x_max_speed, false);
    if (qIsNaN(maxSpeed))
        maxSpeed = defaultMaxSpeed;
    if (!Road::sameValue(maxSpeed, d->maxSpeed)) {
        d->maxSpeed = maxSpeed;
        emit maxSpeedChanged(maxSpeed);
    }
    // Assigned directly, because setSkeleton would switch the automatic path off before the
    // document's own flag is read.
    d->skeleton = GeoPolyline::fromGeoString(
        readStringAttribute(reader, attributes, known, x_skeleton, false, QString()),
        Road::coordinateConverter(network));
    setAutoSkeleton(readBoolAttribute(reader, attributes, known, x_auto_skeleton, true));
    const double startOffset =
        readDoubleAttribute(reader, attributes, known, x_start_offset, false);
    d->startOffset = qIsNaN(startOffset) ? 0 : startOffset;
    const double endOffset = readDoubleAttribute(reader, attributes, known, x_end_offset, false);
    d->endOffset = qIsNaN(endOffset) ? 0 : endOffset;
    // Left as NaN when absent, unlike the offsets, which fall back to 0.
    d->lanesAngle = readDoubleAttribute(reader, attributes, known, x_lanes_angle, false);
    // Derived values start over as on a new connection.
    d->length = qQNaN();
    d->direction = straight;
    d->turnRadius = 0;

    keepProperty(x_start_lane, startLane->id());
    keepProperty(x_end_lane, endLane->id());
    keepProperty(x_max_speed, d->maxSpeed);
    // An absent path cannot be recorded yet, so its place is held until updateGeometry supplies
    // one.
    if (d->skeleton.isEmpty())
        waitSnapshotForProperty(x_skeleton);
    else
        keepProperty(x_skeleton, SnapshotText::polyline(d->skeleton));
    keepProperty(x_auto_skeleton, d->autoSkeleton);
    keepProperty(x_start_offset, d->startOffset);
    keepProperty(x_end_offset, d->endOffset);

    // Nested elements: detectors and custom objects.
    QList<QPointer<QObject>> former = Road::guardedChildren(this);
    QList<QPointer<QObject>> detectors;
    // Returning false leaves an element that is not a detector to the helper. Children present
    // before the load start in former, and those still there after reading are deleted below.
    Road::readNestedElements(reader, network, this, &former, [&](QXmlStreamReader &r) {
        if (r.name() != Detector::tag())
            return false;
        Control::readOwnChild<Detector>(r, network, this, fullData, &former, &detectors);
        return true;
    });
    Control::keepDocumentOrder(this, detectors);
    loadUnknownAttributes(attributes, known);
    Road::deleteObjects(former);

    // Must come before the branches: setChanged passes on only new bits, so with the bits still
    // set its call would do nothing.
    d->dirty = 0;
    // Full data keeps its stored geometry and sends one signal by hand; otherwise everything is
    // marked stale and computed on first use.
    if (fullData) {
        deriveStoredGeometry();
        emit changed(this, dfAll);
    } else {
        setChanged(nullptr, dfAll);
    }
    keepProperty(x_props, dynamicPropertiesToVariantMap());
    endPropertiesSnapshot();
}

QMap<QString, QVariant> Connection::toVariantMap(bool onlyChanged, bool updateSnapshot)
{
    QMap<QString, QVariant> map = NetObject::toVariantMap(onlyChanged, updateSnapshot);
    if (Lane *lane = startLane())
        updateMapIfPropertyChanged(x_start_lane, lane->id(), onlyChanged, &map, updateSnapshot);
    if (Lane *lane = endLane())
        updateMapIfPropertyChanged(x_end_lane, lane->id(), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_max_speed, d->maxSpeed, onlyChanged, &map, updateSnapshot);
    // Calling skeleton() instead of reading the field brings the path up to date and fills a
    // waiting snapshot before the comparison.
    updateMapIfPropertyChanged(x_skeleton, skeleton().toWKT2(2), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_auto_skeleton, d->autoSkeleton, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_start_offset, d->startOffset, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_end_offset, d->endOffset, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_props, dynamicPropertiesToVariantMap(), onlyChanged, &map,
                               updateSnapshot);
    // The id alone is no change: with onlyChanged, an empty map tells the caller that nothing
    // differs.
    if (!onlyChanged || !map.isEmpty())
        map.insert(x_id, id());
    if (updateSnapshot)
        endPropertiesSnapshot();
    return map;
}

} // namespace Kavrela
