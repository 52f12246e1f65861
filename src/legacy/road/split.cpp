/*
 * Keeps one section of a lane: its place, the classes allowed, the speed limit, and the skeleton,
 * outline and position worked out from them. A change of distance or classes is stored and
 * signalled, connections that lost their open section are deleted, and the split goes stale.
 * Reading the geometry of a stale split emits dirty() first; updateGeometry() is what rebuilds the
 * stored values from the lane's full skeleton. It also edits the outline of the downstream
 * neighbour, so the splits of a lane have to be updated from its end upstream. The XML form holds
 * the settings, with geometry added only on a full save.
 */
#include "split.h"

#include "legacy/model/geometrypass_p.h"
#include "connection.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/geometry/matrix.h"
#include "road_p.h"

#include <cmath>
#include "legacy/model/xmlreaders.h"

#include "geometry/kernel/xmlcontent.h"
#include "geometry/kernel/numbertext.h"
#include "geometry/kernel/attributewriter.h"

#include <QLoggingCategory>
#include <QMetaEnum>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <exception>

namespace {

// Relies on the Q_FLAG registration in the class; the text conversions further down share this one
// lookup.
QMetaEnum vehicleClassesEnum()
{
    return QMetaEnum::fromType<Split::VehicleClasses>();
}

// NaN is unequal to itself, so two positions that are both unset need the first test. Without it a
// split that has no lane would look moved on each update and emit posChanged again.
bool samePoint(const QPointF &a, const QPointF &b)
{
    if (qIsNaN(a.x()) && qIsNaN(b.x()) && qIsNaN(a.y()) && qIsNaN(b.y()))
        return true;
    return a == b;
}

} // namespace

Split::Split(Lane *lane) : NetObject(lane), d(new SplitPrivate)
{
    d->lane = lane;
}

Split::~Split()
{
    // The split leaves the lane's list first, so that the connections are judged by the sections
    // that remain.
    if (d->lane) {
        d->lane->removeSplit(this);
        if (Edge *edge = d->lane->edge())
            edge->setDirty(Edge::dfAll);
        // Without this section, a closed one may now lie at a line.
        if (!d->lane->isBeingDestroyed())
            dropStrandedConnections(d->lane);
    }
    // d is deleted last, because the accessors still read it while callBeforeDestroyed() runs.
    callBeforeDestroyed();
    delete d;
}

QString Split::tag()
{
    return QStringLiteral("Split");
}

Lane *Split::lane() const
{
    return d->lane;
}

double Split::distance() const
{
    return d->distance;
}

void Split::setDistance(double distance)
{
    if (!KavKernel::takesDocumentNumber("Split::setDistance", distance))
        return;
    if (d->distance == distance)
        return;
    // Stored before the connections are checked: that check orders the splits by distance itself,
    // so it needs the new value but no re-sorted list.
    d->distance = distance;
    emit distanceChanged(distance);
    // The next geometry pass may put another section at the lane's end or
    // start.
    dropStrandedConnections(d->lane);
    setDirty();
}

Split::VehicleClasses Split::allowed() const
{
    return VehicleClasses(d->allowed);
}

void Split::setAllowed(VehicleClasses classes)
{
    const int value = int(classes);
    if (d->allowed == value)
        return;
    d->allowed = value;
    emit allowedChanged(QVariant::fromValue(classes));
    emit disallowedChanged(QVariant::fromValue(VehicleClasses(~value & vcAll)));
    dropStrandedConnections(d->lane);
    setDirty();
}

// The complement is kept within vcAll. For the default classes it is 10103075 - 9046307 = 1056768,
// which is 1048576 (pedestrians) + 8192 (trams).
Split::VehicleClasses Split::disallowed() const
{
    return VehicleClasses(~d->allowed & vcAll);
}

// Goes through setAllowed(), which emits both signals and does the marking. Bits outside vcAll are
// dropped, and an empty set opens the section to every class.
void Split::setDisallowed(VehicleClasses classes)
{
    setAllowed(VehicleClasses(~int(classes) & vcAll));
}

double Split::maxSpeed() const
{
    return d->maxSpeed;
}

void Split::setMaxSpeed(double speed)
{
    if (!KavKernel::takesSpeedLimit("Split::setMaxSpeed", speed))
        return;
    storeMaxSpeed(speed);
}

// The speed limit takes no part in updateGeometry(), so a change is signalled but makes nothing
// stale.
void Split::storeMaxSpeed(double speed)
{
    if (d->maxSpeed == speed)
        return;
    d->maxSpeed = speed;
    emit maxSpeedChanged(speed);
}

void Split::setDirty()
{
    // The edge's route skeletons read the lane's first split, also when the
    // split is stale already.
    if (d->lane && d->lane->edge())
        markPending(d->lane->edge());
    // A new split starts out stale, so until its first updateGeometry() a change gets no further
    // than marking the edge pending.
    if (d->stale)
        return;
    // Set before the edge is told, so that a call coming back from there stops at the test above.
    d->stale = true;
    markPending(this);
    if (d->lane && d->lane->edge())
        d->lane->edge()->setDirty(Edge::dfAll);
}

// The signal gives a connected receiver the chance to update the geometry before the value is
// read. If nobody does, the last stored position is returned. skeleton() and shape() work the same
// way.
const QPointF &Split::pos()
{
    if (d->stale)
        emit dirty();
    return d->pos;
}

const GeoPolyline &Split::skeleton()
{
    if (d->stale)
        emit dirty();
    return d->skeleton;
}

const GeoShape &Split::shape()
{
    if (d->stale)
        emit dirty();
    return d->shape;
}

double Split::edgeDistance()
{
    if (!d->lane || !d->lane->edge())
        return qQNaN();
    if (d->stale)
        emit dirty();
    double distance = qQNaN();
    d->lane->edge()->skeleton().pointOn(d->pos, &distance);
    return distance;
}

QPointF Split::edgePos()
{
    if (!d->lane || !d->lane->edge())
        return QPointF(qQNaN(), qQNaN());
    if (d->stale)
        emit dirty();
    return d->lane->edge()->skeleton().pointOn(d->pos);
}

// The test for a negative index matters here: for a split the lane does not list, index + 1 would
// be 0 and name the section at the stop line.
Split *Split::next() const
{
    if (!d->lane)
        return nullptr;
    const int index = d->lane->splitIndex(const_cast<Split *>(this));
    return index < 0 ? nullptr : d->lane->split(index + 1);
}

Split *Split::previous() const
{
    if (!d->lane)
        return nullptr;
    const int index = d->lane->splitIndex(const_cast<Split *>(this));
    return index < 0 ? nullptr : d->lane->split(index - 1);
}

namespace {

// The split of neighbour at the place of split on lane.
Split *splitBeside(Lane *lane, Lane *neighbour, double distance)
{
    if (!neighbour)
        return nullptr;
    QPointF p;
    // Distances count from the lane's end but the skeleton is measured from its start, hence the
    // subtraction here and its reverse below. With a lane of 100, a distance of 30 gives the point
    // at 70; if the nearest point of a neighbour of length 104 lies at 72, its split at distance
    // 32 is returned.
    lane->fullSkeleton().lineAtDistance(lane->fullLength() - distance, true, &p);
    double e = qQNaN();
    neighbour->fullSkeleton().pointOn(p, &e, true);
    return neighbour->splitAtDistance(neighbour->fullLength() - e);
}

} // namespace

Split *Split::left() const
{
    if (!d->lane)
        return nullptr;
    return splitBeside(d->lane, d->lane->left(false), d->distance);
}

Split *Split::right() const
{
    if (!d->lane)
        return nullptr;
    return splitBeside(d->lane, d->lane->right(false), d->distance);
}

// Two open sections need a class in common: 288 (passenger and bus) and 256 (bus) share 256, while
// 288 and 8192 (tram) share nothing. A closed section goes only with another closed one or with
// none, so a border between open and closed counts as impassable. For two splits whose bits lie
// within vcAll the answer is the same in either direction.
bool Split::canMoveFromSplit(Split *other) const
{
    if (d->allowed != 0) {
        if (!other || !allowsSome(other->d->allowed))
            return false;
        return (d->allowed & other->d->allowed) != 0;
    }
    return !(other && allowsSome(other->d->allowed));
}

QStringList Split::VehicleClassesStringList()
{
    return KavKernel::flagKeys(vehicleClassesEnum(), vcAll);
}

QString Split::VehicleClasses2String(VehicleClasses classes)
{
    return KavKernel::flagsToText(vehicleClassesEnum(), int(classes), vcAll);
}

Split::VehicleClasses Split::String2VehicleClasses(const QString &text)
{
    return VehicleClasses(
        KavKernel::textToFlags(vehicleClassesEnum(), text, "Split::String2VehicleClasses"));
}

namespace {

// The triangle given in frame metres, closed and mapped to geographic
// coordinates.
GeoShape markerTriangle(const Matrix &frame, const QPointF &a, const QPointF &b, const QPointF &c)
{
    GeoShape triangle(QVector<QPointF>{a, b, c}, true);
    triangle.close();
    return xyToGeo(frame.map(triangle));
}

void appendPoints(GeoShape *shape, const GeoShape &points)
{
    for (const QPointF &p : points)
        shape->append(p);
}

// shape -= triangle; a failing overlay (coordinates that are not numbers)
// keeps the outline.
void subtract(GeoShape *shape, const GeoShape &triangle, const Split *split)
{
    try {
        *shape -= triangle;
    } catch (const std::exception &e) {
        qWarning("Split::updateGeometry: %s: marker not applied: %s",
                 qPrintable(split->printableName()), e.what());
    }
}

} // namespace

// Rebuilds skeleton, outline and position, then draws a marker at the border to the downstream
// split if traffic cannot cross it. The neighbour's stored data is used directly, so it must be up
// to date already; rebuilding it afterwards would replace its outline and lose the marker.
bool Split::updateGeometry()
{
    if (!d->stale)
        return false;
    Lane *lane = d->lane;
    if (!lane) {
        const QPointF none(qQNaN(), qQNaN());
        if (!samePoint(d->pos, none)) {
            d->pos = none;
            emit posChanged(d->pos);
        }
        d->stale = false;
        return true;
    }

    Matrix frame;
    Split *prev = previous();
    bool marker = true;
    const GeoPolyline &full = lane->fullSkeleton();
    const double fullLength = lane->fullLength();
    // A closed section has no skeleton or outline of its own. The frame for the marker is
    // therefore taken from the first two points of the downstream split, whose start is the shared
    // border; without them there is no marker.
    if (!allowsSome(d->allowed)) {
        d->skeleton = GeoPolyline();
        d->shape = GeoShape();
        if (prev && prev->d->skeleton.size() >= 2) {
            const QPointF a = prev->d->skeleton.planeAt(0);
            const QPointF b = prev->d->skeleton.planeAt(1);
            frame.translate(a);
            // The line runs from the second point back to the first, so its angle points upstream,
            // just as in the open case below, where it runs from the last point to the one before.
            frame.rotate(QLineF(b, a).angle());
        } else {
            prev = nullptr;
        }
    } else {
        // The section is cut out in distances from the lane's start. With a full length of 100, a
        // stop line at 5 and the next split at 40, split 0 runs from 60 to 95. The last section
        // upstream starts at the start line, or at 0 if the lane leaves a dead end.
        double end = fullLength - d->distance;
        if (d->distance == 0 && lane->hasStopline(nullptr))
            end = fullLength - lane->stopline()->distance();
        double start = 0;
        if (Split *upstream = next()) {
            start = fullLength - upstream->d->distance;
        } else {
            Node *startNode = lane->startNode();
            if (startNode && startNode->type() == Node::DeadEnd)
                start = 0;
            else if (lane->startline())
                start = lane->startline()->distance();
        }
        d->skeleton = full.part(start, end, true);
        const int n = d->skeleton.size();
        // Fewer than two points give no direction for the frame, so the marker is left out.
        if (n >= 2) {
            d->shape = d->skeleton.stroke(lane->width());
            const QPointF a = d->skeleton.planeAt(n - 1);
            const QPointF b = d->skeleton.planeAt(n - 2);
            frame.translate(a);
            frame.rotate(QLineF(a, b).angle());
        } else {
            marker = false;
        }
    }

    QPointF p(0, 0);
    // The position is taken on the full skeleton and is not cut back to the stop line: split 0 of
    // the example above sits at 100, although its skeleton ends at 95.
    full.lineAtDistance(fullLength - d->distance, true, &p);
    if (!samePoint(p, d->pos) && !(p == d->pos)) {
        d->pos = p;
        emit posChanged(d->pos);
    }

    // The section at distance 0 has no downstream border to mark, and a border that some class can
    // cross needs no marker.
    if (d->distance == 0 || !marker || !prev || canMoveFromSplit(prev)) {
        d->stale = false;
        return true;
    }

    // The triangles are laid out around the middle of the border. For a lane 3.75 wide they reach
    // from -1.875 to 1.875 across and 3.75 along it.
    const double w = lane->width();
    const double h = w * 0.5;
    Split *left = this->left();
    Split *right = this->right();
    const GeoShape t1 = markerTriangle(frame, QPointF(w, h), QPointF(0, h), QPointF(0, -h));
    const GeoShape t2 = markerTriangle(frame, QPointF(-w, h), QPointF(0, h), QPointF(0, -h));
    const GeoShape t3 = markerTriangle(frame, QPointF(0, h), QPointF(w, h), QPointF(0, -h));
    // The marker is a triangle that changes hands between the two outlines. Which section gives it
    // up depends on whether traffic can change to or from the lanes beside it; if neither test
    // holds, the downstream split gives up its part to this one.
    if (left && left->canMoveFromSplit(this)) {
        subtract(&d->shape, t1, this);
        appendPoints(&prev->d->shape, t1);
    } else if ((left && !prev->canMoveFromSplit(left)) ||
               (right && right->canMoveFromSplit(prev))) {
        subtract(&d->shape, t3, this);
        appendPoints(&prev->d->shape, t3);
    } else {
        appendPoints(&d->shape, t2);
        subtract(&prev->d->shape, t2, this);
    }
    d->stale = false;
    return true;
}

void Split::save(QXmlStreamWriter &writer, bool full)
{
    KavKernel::startElement(writer, tag(), this);
    saveDynamicProperties(writer);
    KavKernel::writeNumberAttribute(writer, QStringLiteral("dist"), KavKernel::keptFixedText(d->distance, 3));
    // A speed of 60 and the default classes are left out of a short document. load() puts the same
    // values in when the attributes are absent, so the two methods have to agree on them.
    if (d->maxSpeed != 60 || full)
        KavKernel::writeNumberAttribute(writer, QStringLiteral("max_speed"), KavKernel::keptFixedText(d->maxSpeed, 3));
    if (d->allowed != defaultClasses || full) {
        KavKernel::writeAttribute(writer, QStringLiteral("allowed"), QString::number(d->allowed));
        // Worked-out geometry beyond the projection's reach is left out.
        if (full && shape().isFinite()) {
            KavKernel::writeAttribute(writer, QStringLiteral("shape"), shape().toString(false));
            const QPointF p = pos();
            if (std::isfinite(p.x()) && std::isfinite(p.y())) {
                // Eight decimals of a degree are about a millimetre on the ground.
                KavKernel::writeAttribute(writer, QStringLiteral("pos"), QStringLiteral("%1,%2")
                                                                 .arg(p.x(), 0, 'f', 8)
                                                                 .arg(p.y(), 0, 'f', 8));
            }
        }
    }
    NetObject::save(writer, full);
    writer.writeEndElement();
}

void Split::load(QXmlStreamReader &reader, Kavrel *network)
{
    // Taken before anything reads on, because the reader holds attributes only for its current
    // element.
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    const double distance = readDoubleAttribute(attributes, known, QStringLiteral("dist"));
    // The distance has no default: without it the section has no place in the lane, so reading
    // stops with the position in the document.
    if (qIsNaN(distance)) {
        throw QString(xmlPositionPrefix(reader) +
                      msgAttributeNotDefinedOrInvalid.arg(QStringLiteral("dist")));
    }
    setDistance(distance);
    double speed = readDoubleAttribute(attributes, known, QStringLiteral("max_speed"));
    if (qIsNaN(speed))
        speed = 60;
    // What the document holds is read as it is, so that it is written back
    // and a reload in place gives it back.
    storeMaxSpeed(speed);
    // An absent value means the default classes, while "0" is a valid number and closes the
    // section. Text that is no integer, such as "bus", is reported and also gives the default.
    const QString allowedText = readStringAttribute(attributes, known, QStringLiteral("allowed"));
    int allowed = defaultClasses;
    if (!allowedText.isEmpty()) {
        bool ok = false;
        allowed = allowedText.toInt(&ok);
        if (!ok) {
            qWarning("%s", qPrintable(xmlPositionPrefix(reader) +
                                      msgAttributeInvalid.arg(QStringLiteral("allowed"))));
            allowed = defaultClasses;
        }
    }
    setAllowed(VehicleClasses(allowed));
    // Both are results of the geometry update, so they are not read back, only listed to keep them
    // from being taken for unknown attributes.
    known << QStringLiteral("shape") << QStringLiteral("pos");
    loadCustomobjects(reader, network);
    loadUnknownAttributes(reader, attributes, known);
}
