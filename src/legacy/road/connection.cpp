/*
 * Joins the stop line ending one lane to the start line of another and works out the curve between
 * them, the skeleton. Lines and signal groups refer back to the connection, so both sides are
 * undone on destruction. Changes to geometry go through setDirty(), which also marks the child
 * detectors; updateGeometry() later recomputes the angle and, in automatic mode, the skeleton.
 * skeleton() and lanesAngle() emit dirty() while the flag is set and then return the stored value.
 * load() checks both lanes before it links anything.
 */
#include "connection.h"

#include "legacy/model/geometrypass_p.h"
#include "legacy/model/customobject.h"
#include "legacy/control/detector.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/control/granule.h"
#include "road_p.h"
#include "legacy/control/signalgroup.h"
#include "legacy/model/xmlreaders.h"
#include "geometry/kernel/numbertext.h"
#include "geometry/kernel/attributewriter.h"

#include <QMetaMethod>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

bool inUse(double offset)
{
    // Compared with a tiny tolerance, so rounding residue counts as no offset. NaN also answers
    // false.
    return std::fabs(offset) > 1e-12;
}

} // namespace

Connection::Connection(QObject *parent) : NetObject(parent), d(new ConnectionPrivate) {}

Connection::~Connection()
{
    // Called first, while the lines and signal groups are still attached.
    callBeforeDestroyed();
    for (Stopline *line : {d->from, d->to}) {
        if (line)
            line->removeConnection(this);
    }
    // A copy, because a group may call back removeSignalGroup(), which edits the list.
    const QList<SignalGroup *> groups = d->signalGroups;
    for (SignalGroup *group : groups)
        group->removeConnection(this);
    delete d;
}

QString Connection::tag()
{
    return QStringLiteral("Connection");
}

Connection *Connection::fromStream(QXmlStreamReader &reader, Kavrel *network)
{
    if (reader.name() != tag())
        return nullptr;
    // load() reports errors by throwing, so the half-read connection is deleted here before the
    // error goes on. An element with another name is left unread and gives null.
    auto *connection = new Connection(network);
    try {
        connection->load(reader, network);
    } catch (...) {
        delete connection;
        throw;
    }
    return connection;
}

Stopline *Connection::from() const
{
    return d->from;
}

Stopline *Connection::to() const
{
    return d->to;
}

namespace {

// Points slot at line: the former line forgets the connection, the new one
// lists it. False when nothing changes.
bool relink(Connection *connection, Stopline **slot, Stopline *line)
{
    if (*slot == line)
        return false;
    // The slot is switched before either line is told, so a line calling back setFrom() or setTo()
    // with the new value ends at the check above.
    Stopline *former = *slot;
    *slot = line;
    if (former)
        former->removeConnection(connection);
    if (line)
        line->addConnection(connection);
    return true;
}

} // namespace

void Connection::setFrom(Stopline *line)
{
    if (!relink(this, &d->from, line))
        return;
    setDirty();
}

void Connection::setTo(Stopline *line)
{
    if (relink(this, &d->to, line))
        setDirty();
}

namespace {

Lane *laneOf(const Stopline *line)
{
    return line ? line->lane() : nullptr;
}

} // namespace

Node *Connection::junction() const
{
    // Taken from the from line's lane each time, so that it never outlives
    // the node: the lane's end node may change after the line was set.
    Lane *lane = laneOf(d->from);
    return lane ? lane->endNode() : nullptr;
}

Lane *Connection::startLane() const
{
    return laneOf(d->from);
}

Lane *Connection::endLane() const
{
    return laneOf(d->to);
}

Granule *Connection::granule() const
{
    // The node where the start lane ends is asked first. The node where the end lane starts is the
    // fallback when the first is missing or has no granule.
    Lane *start = startLane();
    if (Node *node = start ? start->endNode() : nullptr) {
        if (node->granule())
            return node->granule();
    }
    Lane *end = endLane();
    Node *node = end ? end->startNode() : nullptr;
    return node ? node->granule() : nullptr;
}

QObject *Connection::granuleObject() const
{
    return granule();
}

const GeoPolyline &Connection::skeleton()
{
    // The stored skeleton is current on return only if a slot connected to dirty() has run
    // updateGeometry() by then.
    if (d->dirty)
        emit dirty();
    return d->skeleton;
}

double Connection::lanesAngle()
{
    if (d->dirty)
        emit dirty();
    return d->lanesAngle;
}

double Connection::length()
{
    // Goes through skeleton(), so a pending update is asked for before measuring.
    return skeleton().length();
}

bool Connection::setSkeleton(const GeoPolyline &skeleton)
{
    // Equal points change nothing, so an automatic skeleton also stays automatic.
    if (skeleton.points() == d->skeleton.points())
        return false;
    d->skeleton = GeoPolyline(skeleton.points(), false);
    // Automatic mode must go off before the next update, or updateGeometry() would overwrite the
    // given points.
    if (d->autoSkeleton) {
        d->autoSkeleton = false;
        emit autoSkeletonChanged(false);
    }
    setDirty();
    return true;
}

void Connection::changeSkeletonPoint(int index, const QPointF &p)
{
    // Checked against the stored skeleton, without asking for a pending update first. An index out
    // of range is ignored and leaves the automatic mode as it is.
    if (index < 0 || index >= d->skeleton.size())
        return;
    if (d->autoSkeleton) {
        d->autoSkeleton = false;
        emit autoSkeletonChanged(false);
    }
    d->skeleton.setPoint(index, p);
    setDirty();
}

bool Connection::autoSkeleton() const
{
    return d->autoSkeleton;
}

void Connection::setAutoSkeleton(bool on)
{
    if (d->autoSkeleton == on)
        return;
    d->autoSkeleton = on;
    emit autoSkeletonChanged(on);
    // Switching off needs no update: the last worked-out skeleton simply becomes the fixed one.
    if (on)
        setDirty();
}

double Connection::startOffset() const
{
    return d->startOffset;
}

void Connection::setStartOffset(double offset)
{
    // A refused number leaves the offset as it was, with no signal and no update.
    if (!KavKernel::takesDocumentNumber("Connection::setStartOffset", offset))
        return;
    if (d->startOffset == offset)
        return;
    d->startOffset = offset;
    emit startOffsetChanged(offset);
    setDirty();
}

double Connection::endOffset() const
{
    return d->endOffset;
}

void Connection::setEndOffset(double offset)
{
    if (!KavKernel::takesDocumentNumber("Connection::setEndOffset", offset))
        return;
    if (d->endOffset == offset)
        return;
    d->endOffset = offset;
    emit endOffsetChanged(offset);
    setDirty();
}

double Connection::maxSpeed() const
{
    return d->maxSpeed;
}

void Connection::setMaxSpeed(double speed)
{
    if (d->maxSpeed == speed)
        return;
    // The speed has no part in the geometry, so the connection is not marked dirty.
    d->maxSpeed = speed;
    emit maxSpeedChanged(speed);
}

QList<SignalGroup *> Connection::signalGroups() const
{
    return d->signalGroups;
}

QStringList Connection::signalGroupsNames() const
{
    // Names and tl ids are both listed in the order of d->signalGroups, so entries at the same
    // index belong to the same group.
    QStringList names;
    for (SignalGroup *group : qAsConst(d->signalGroups))
        names.append(group->printableName());
    return names;
}

QStringList Connection::signalGroupsTlId() const
{
    QStringList ids;
    for (SignalGroup *group : qAsConst(d->signalGroups))
        ids.append(QString::number(group->tlId()));
    return ids;
}

void Connection::addSignalGroup(SignalGroup *group)
{
    // Changes this side only; the group's own list is not touched. Null and repeated groups are
    // ignored.
    if (group && !d->signalGroups.contains(group))
        d->signalGroups.append(group);
}

void Connection::removeSignalGroup(SignalGroup *group)
{
    d->signalGroups.removeAll(group);
}

void Connection::setDirty()
{
    // While the flag is set, further changes neither call markPending() again nor reach the
    // detectors.
    if (d->dirty)
        return;
    d->dirty = true;
    markPending(this);
    const QList<Detector *> detectors = findChildren<Detector *>();
    for (Detector *detector : detectors)
        detector->setDirty();
}

bool Connection::updateGeometry()
{
    if (!d->dirty)
        return false;
    Lane *fromLane = startLane();
    Lane *toLane = endLane();
    // Reads the lanes' stored skeletons directly, without emitting their dirty(), so the lanes
    // have to be up to date before this runs.
    const GeoPolyline a = fromLane ? fromLane->d->skeleton : GeoPolyline();
    const GeoPolyline b = toLane ? toLane->d->skeleton : GeoPolyline();
    if (a.size() < 2 || b.size() < 2) {
        qWarning("Connection::updateGeometry(): %s - lane skeletons has less two points",
                 qPrintable(printableName()));
        // The flag is cleared although nothing could be worked out; the former skeleton and angle
        // stay.
        d->dirty = false;
        return true;
    }
    // The last segment of the start lane and the first of the end lane. The angle from one to the
    // other is kept between 0 and 360: directions of 350 and 10 degrees give 20.
    QLineF l1 = a.planeLine(a.size() - 2, a.size() - 1);
    QLineF l2 = b.planeLine(0, 1);
    double angle = l1.angleTo(l2);
    if (angle < 0)
        angle += 360;
    d->lanesAngle = angle;
    // A fixed skeleton keeps its points; only the angle has been renewed.
    if (!d->autoSkeleton) {
        d->dirty = false;
        return true;
    }
    GeoPolyline skeleton(true);
    // The lane's own end is kept as the first point, then the segment's far end moves along the
    // lane. With a length of 20, an offset of 5 gives 25, so the curve begins 5 past the lane's
    // end; -5 gives 15, 5 before it.
    if (inUse(d->startOffset)) {
        skeleton.append(l1.p2());
        l1.setLength(l1.length() + d->startOffset);
    }
    const bool endInUse = inUse(d->endOffset);
    if (endInUse) {
        // setLength() moves the far end, so the line is shifted back until that end is in place
        // and the near end has moved instead. From (0,0)-(10,0), an offset of 5 gives (0,0)-(15,0)
        // and then (-5,0)-(10,0).
        const QPointF end = l2.p2();
        l2.setLength(l2.length() + d->endOffset);
        l2.translate(end - l2.p2());
    }
    skeleton += aestheticJoinLines(l1, l2, true, false);
    // The points so far lie in the plane. The end lane's first point is already geographic and is
    // therefore appended only after this conversion.
    skeleton.makeGeo();
    if (endInUse)
        skeleton.append(b.at(0));
    // Built point by point: kept without the room it grew with.
    skeleton.squeeze();
    d->skeleton = skeleton;
    // Cleared before lengthChanged() goes out, so a listener that calls length() does not set off
    // another dirty().
    d->dirty = false;
    // The length costs a conversion of every point: measured for listeners
    // only (length() measures on demand).
    static const QMetaMethod lengthSignal = QMetaMethod::fromSignal(&Connection::lengthChanged);
    if (isSignalConnected(lengthSignal))
        emit lengthChanged(d->skeleton.length());
    return true;
}

void Connection::save(QXmlStreamWriter &writer, bool full)
{
    Lane *fromLane = startLane();
    Lane *toLane = endLane();
    // Tested before the element is opened, so nothing of the connection reaches the document.
    if (!fromLane || !toLane) {
        // A connection element without "from" or "to" could not be read back
        // and would fail the whole document.
        qWarning("Connection::save: %s has no %s line, not written", qPrintable(printableName()),
                 fromLane ? "to" : "from");
        return;
    }
    KavKernel::startElement(writer, tag(), this);
    saveDynamicProperties(writer);
    KavKernel::writeAttribute(writer, QStringLiteral("from"), QString::number(fromLane->id()));
    KavKernel::writeAttribute(writer, QStringLiteral("to"), QString::number(toLane->id()));
    // An unused offset is left out, which load() reads back as 0.
    if (inUse(d->startOffset) && !qIsNaN(d->startOffset))
        KavKernel::writeNumberAttribute(writer, QStringLiteral("start_offset"),
                              KavKernel::keptFixedText(d->startOffset, 3));
    if (inUse(d->endOffset) && !qIsNaN(d->endOffset))
        KavKernel::writeNumberAttribute(writer, QStringLiteral("end_offset"), KavKernel::keptFixedText(d->endOffset, 3));
    // Worked-out geometry that the reader would refuse (beyond the
    // projection's reach) is left out of a full document.
    if (!d->autoSkeleton || (full && skeleton().isFinite()))
        KavKernel::writeNumberAttribute(writer, QStringLiteral("skeleton"), skeleton().toString(false));
    // 60 is what load() assumes when the attribute is absent, so it is written only in a full
    // document.
    if (d->maxSpeed != 60 || full)
        KavKernel::writeNumberAttribute(writer, QStringLiteral("max_speed"), KavKernel::keptFixedText(d->maxSpeed, 3));
    saveEach(writer, findChildren<Detector *>(), full);
    NetObject::save(writer, full);
    writer.writeEndElement();
}

QString lanesDoNotMeet(Lane *from, Lane *to)
{
    return Connection::tr("lane '%1' does not end where lane '%2' starts")
        .arg(from->id())
        .arg(to->id());
}

void Connection::load(QXmlStreamReader &reader, Kavrel *network)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    const auto lineOf = [&](const QString &attribute, bool stop) -> Stopline * {
        // An absent or unreadable attribute also reads as 0, so 0 cannot name a lane here. The
        // lanes must already be registered in the network, or the lookup fails with an error.
        const int id = readIntAttribute(attributes, known, attribute);
        if (id == 0)
            throw QString(xmlPositionPrefix(reader) + msgAttributeNotDefined.arg(attribute));
        auto *lane = qobject_cast<Lane *>(network ? network->findObject(id) : nullptr);
        if (!lane)
            throw QString(xmlPositionPrefix(reader) + tr("lane '%1' not exist").arg(id));
        if (stop && !lane->hasStopline(nullptr))
            throw QString(xmlPositionPrefix(reader) + tr("lane '%1' has no stopline").arg(id));
        if (!stop && !lane->hasStartline(nullptr))
            throw QString(xmlPositionPrefix(reader) + tr("lane '%1' has no startline").arg(id));
        return stop ? lane->stopline() : lane->startline();
    };
    // The connection leaves from the stop line of one lane and arrives at the start line of the
    // other. Both are resolved and compared before setFrom(), so an error up to there leaves the
    // present links untouched.
    Stopline *from = lineOf(QStringLiteral("from"), true);
    Stopline *to = lineOf(QStringLiteral("to"), false);
    // The two lanes meet at the junction: the start lane ends where the end
    // lane starts (a lane connected to itself only on a loop).
    if (from->lane()->endNode() != to->lane()->startNode())
        throw QString(xmlPositionPrefix(reader) + lanesDoNotMeet(from->lane(), to->lane()));
    setFrom(from);
    setTo(to);
    double speed = readDoubleAttribute(attributes, known, QStringLiteral("max_speed"));
    if (qIsNaN(speed))
        speed = 60;
    setMaxSpeed(speed);
    const GeoPolyline skeleton =
        readGeometryAttribute<GeoPolyline>(reader, attributes, known, QStringLiteral("skeleton"));
    if (!skeleton.isEmpty())
        setSkeleton(skeleton);
    else
        setAutoSkeleton(true);
    // Offsets go straight into the fields, without the setters' signals; the setDirty() at the end
    // covers the geometry.
    const double startOffset = readDoubleAttribute(attributes, known, QStringLiteral("start_offset"));
    d->startOffset = qIsNaN(startOffset) ? 0 : startOffset;
    const double endOffset = readDoubleAttribute(attributes, known, QStringLiteral("end_offset"));
    d->endOffset = qIsNaN(endOffset) ? 0 : endOffset;

    // Children present before loading are offered for reuse by id, and deleteUnused() gets the
    // list once the content is read. QPointer turns null if a child is deleted in the meantime.
    QList<QPointer<QObject>> reuse;
    const QObjectList kids = children();
    for (QObject *child : kids)
        reuse.append(child);
    readContent(reader, network, reuse, [&](int id) {
        if (reader.name() != Detector::tag())
            return false;
        Detector *detector = takeReusable<Detector>(network, id, reuse);
        if (!detector)
            detector = new Detector(this);
        detector->load(reader, network);
        return true;
    });
    loadUnknownAttributes(reader, attributes, known);
    deleteUnused(reuse);
    // setFrom() or setTo() may have set the flag already, and setDirty() would then return at
    // once. Clearing it makes sure that markPending() is called and that the detectors just read
    // are marked too.
    d->dirty = false;
    setDirty();
}
