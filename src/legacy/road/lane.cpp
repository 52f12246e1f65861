/*
 * Keeps the state of one lane: its direction, width, offset and skeleton, the sections (splits)
 * sorted by distance from the stop end, the two lines at its ends and the crosswalks on it.
 * Setters store a value and call setDirty, which passes the staleness on to the edge, sections,
 * lines, detectors and stops. Geometry getters emit dirty() while flags are set and read the
 * result afterwards. Direction decides much of the rest: it swaps the end nodes, turns a custom
 * skeleton round and reverses what left and right mean in the edge's list. Loading works on a new
 * lane as well as on one that already has children, which it reuses where it can.
 */
#include "lane.h"

#include "legacy/model/geometrypass_p.h"
#include "connection.h"
#include "crosswalk.h"
#include "legacy/model/customobject.h"
#include "legacy/control/detector.h"
#include "legacy/control/ptstop.h"
#include "road_p.h"
#include "walkingarea.h"
#include "legacy/model/xmlreaders.h"
#include "geometry/kernel/numbertext.h"
#include "geometry/kernel/attributewriter.h"

#include <QPointer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

// A new lane starts with both lines and one section, so allowed() and maxSpeed() have a section to
// read from the beginning. The section goes straight into the list, without addSplit and the dirty
// marking that comes with it.
Lane::Lane(Edge *edge) : NetObject(edge), d(new LanePrivate)
{
    d->edge = edge;
    for (const bool stop : {true, false}) {
        auto *line = new Stopline(this);
        line->setStopline(stop);
        (stop ? d->stopline : d->startline) = line;
    }
    d->splits.append(new Split(this));
}

Lane::~Lane()
{
    // Runs first, while the sections, crosswalks and lines are still in place.
    callBeforeDestroyed();
    deleteEach(d->splits);
    d->splits.clear();
    deleteEach(d->crosswalks);
    d->crosswalks.clear();
    for (Stopline **line : {&d->startline, &d->stopline}) {
        // The field is cleared before anything is deleted, so code called back meanwhile finds no
        // line instead of one half gone. The connections go before the line they are attached to.
        Stopline *gone = *line;
        *line = nullptr;
        if (gone) {
            deleteEach(gone->connections());
            delete gone;
        }
    }
    // The other children (splits and lines off the lists, detectors, stops,
    // custom objects) go while the lane is whole: splits and lines call back
    // into their lane when they go.
    deleteEach(findChildren<NetObject *>(QString(), Qt::FindDirectChildrenOnly));
    // A lane whose edge field was cleared may still be a child of the edge, so the parent serves
    // as the fallback for leaving the lane list.
    Edge *edge = d->edge ? d->edge : qobject_cast<Edge *>(parent());
    if (edge)
        edge->removeLane(this);
    d->dirty = 0;
    delete d;
}

QString Lane::tag()
{
    return QStringLiteral("Lane");
}

Edge *Lane::edge() const
{
    return d->edge;
}

void Lane::setEdge(Edge *edge)
{
    d->edge = edge;
}

bool Lane::forward() const
{
    return d->forward;
}

// Turns the lane round. A custom skeleton is reversed so that its points still run in the
// direction of travel: A, B, C becomes C, B, A. An automatic one needs no reversal, as dfAll has
// it worked out again.
void Lane::setFroward(bool forward)
{
    if (d->forward == forward)
        return;
    d->forward = forward;
    if (!d->autoSkeleton)
        d->fullSkeleton.invert();
    // The lane's connections ran from and to its former ends: turned round,
    // it leaves the node it entered, so they go (a network that kept them
    // would not read back). The walking-area items that name its lines stood
    // at those ends too and go with them: the lines now lie at the other
    // ends of the edge.
    for (Stopline *line : {d->stopline, d->startline}) {
        if (!line)
            continue;
        deleteEach(line->connections());
        // Held in a local list, because removeStopline may change the line's own list during the
        // loop.
        const QList<WalkingArea *> areas = line->walkingAreas();
        for (WalkingArea *area : areas)
            area->removeStopline(line);
    }
    emit forwardChanged(forward);
    setDirty(dfAll);
}

double Lane::width() const
{
    return d->width;
}

void Lane::setWidth(double width)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative widths.
    if (!(width > 0) || d->width == width)
        return;
    d->width = width;
    emit widthChanged(width);
    setDirty(dfAll);
}

double Lane::offset() const
{
    return d->offset;
}

void Lane::setOffset(double offset)
{
    if (!KavKernel::takesDocumentNumber("Lane::setOffset", offset))
        return;
    if (d->offset == offset)
        return;
    d->offset = offset;
    setDirty(dfAll);
    emit offsetChanged(offset);
}

bool Lane::autoSkeleton() const
{
    return d->autoSkeleton;
}

// Switching off marks nothing stale: the points worked out last simply become the custom skeleton.
// Switching on needs a rebuild, since the custom points no longer count.
void Lane::setAutoSkeleton(bool on)
{
    if (d->autoSkeleton == on)
        return;
    d->autoSkeleton = on;
    emit autoSkeletonChanged(on);
    if (on)
        setDirty(dfAll);
}

bool Lane::giveWay() const
{
    return d->giveWay;
}

void Lane::setGiveWay(bool on)
{
    if (d->giveWay == on)
        return;
    d->giveWay = on;
    emit giveWayChanged(on);
}

// Speaks for the section at the stop end only; sections further back may allow other classes.
// Without sections the default classes are given.
Split::VehicleClasses Lane::allowed() const
{
    if (d->splits.isEmpty())
        return Split::VehicleClasses(Split::defaultClasses);
    return d->splits.constFirst()->allowed();
}

// Gives all sections the same classes, wiping out differences between them. Allowed and disallowed
// are two views of one stored set, so both signals are sent.
void Lane::setAllowed(Split::VehicleClasses classes)
{
    const QList<Split *> splits = d->splits;
    for (Split *split : splits)
        split->setAllowed(classes);
    emit allowedChanged(QVariant::fromValue(classes));
    const int first = d->splits.isEmpty() ? Split::defaultClasses : int(d->splits.constFirst()->allowed());
    // The complement is cut to vcAll, as inverting an int also sets bits that stand for no class.
    // With a four-bit vcAll of 1111, allowed 0101 gives disallowed 1010.
    emit disallowedChanged(QVariant::fromValue(Split::VehicleClasses(~first & Split::vcAll)));
}

Split::VehicleClasses Lane::disallowed() const
{
    return Split::VehicleClasses(~int(allowed()) & Split::vcAll);
}

// Nothing is stored for the disallowed set itself; it is turned into the allowed one.
void Lane::setDisallowed(Split::VehicleClasses classes)
{
    setAllowed(Split::VehicleClasses(~int(classes) & Split::vcAll));
}

// Like allowed(), this reads the section at the stop end, with 60 as the value for a lane without
// sections.
double Lane::maxSpeed() const
{
    return d->splits.isEmpty() ? 60.0 : d->splits.constFirst()->maxSpeed();
}

void Lane::setMaxSpeed(double speed)
{
    if (!KavKernel::takesSpeedLimit("Lane::setMaxSpeed", speed))
        return;
    const QList<Split *> splits = d->splits;
    for (Split *split : splits)
        split->setMaxSpeed(speed);
    emit maxSpeedChanged(speed);
}

// The signal is sent before the field is read, so a directly connected receiver can refresh the
// geometry in time. The returned reference points into the lane's own data and changes with the
// next recalculation. The other geometry getters work the same way.
const GeoPolyline &Lane::fullSkeleton()
{
    if (d->dirty)
        emit dirty();
    return d->fullSkeleton;
}

const GeoPolyline &Lane::skeleton()
{
    if (d->dirty)
        emit dirty();
    return d->skeleton;
}

double Lane::fullLength()
{
    if (d->dirty)
        emit dirty();
    return d->fullLength;
}

double Lane::length()
{
    if (d->dirty)
        emit dirty();
    return d->length;
}

double Lane::startDistance()
{
    if (d->dirty)
        emit dirty();
    return d->startDistance;
}

double Lane::stopDistance()
{
    if (d->dirty)
        emit dirty();
    return d->stopDistance;
}

// Takes over the points but keeps the lane's own flat setting, whatever the given polyline has.
// Returns false, with nothing changed, when the points are the same.
bool Lane::setFullSkeleton(const GeoPolyline &skeleton)
{
    if (skeleton.points() == d->fullSkeleton.points())
        return false;
    d->fullSkeleton = GeoPolyline(skeleton.points(), d->fullSkeleton.isFlat());
    setAutoSkeleton(false);
    // Needed in its own right: setAutoSkeleton(false) marks nothing stale.
    setDirty(dfAll);
    return true;
}

// Moving a single point makes the skeleton custom, otherwise the next recalculation would
// overwrite the move. An index out of range is ignored.
void Lane::changeFullSkeletonPoint(int index, const QPointF &p)
{
    if (index < 0 || index >= d->fullSkeleton.size())
        return;
    setAutoSkeleton(false);
    d->fullSkeleton.setPoint(index, p);
    setDirty(dfAll);
}

Stopline *Lane::stopline() const
{
    return d->stopline;
}

Stopline *Lane::startline() const
{
    return d->startline;
}

void Lane::setStopline(Stopline *line)
{
    if (!line || line == d->stopline)
        return;
    Stopline *old = d->stopline;
    // The new line is in place before the old one is deleted, so lineDestroyed() for the old line
    // matches nothing and leaves the new one alone.
    d->stopline = line;
    if (old) {
        const QList<Connection *> connections = old->connections();
        // Moved over before the deletion, so they hang on the new line when the old one goes. At
        // the stop line the lane is the connection's origin, hence setFrom; setStartline uses
        // setTo.
        for (Connection *connection : connections)
            connection->setFrom(line);
        delete old;
    }
}

void Lane::setStartline(Stopline *line)
{
    if (!line || line == d->startline)
        return;
    Stopline *old = d->startline;
    d->startline = line;
    if (old) {
        const QList<Connection *> connections = old->connections();
        for (Connection *connection : connections)
            connection->setTo(line);
        delete old;
    }
}

namespace {

// Whether a line at the node, with the section of the given split at it,
// can be named by a connection.
bool lineUsable(const Lane *lane, const Node *node, const Split *split)
{
    return lane->edge() && node && node->type() != Node::DeadEnd && split &&
           allowsSome(split->allowed());
}

} // namespace

// Deletes the connections at a lane end that can no longer carry any: no edge or node there, a
// dead end, or a section that allows no class. Each end is judged separately.
void dropStrandedConnections(Lane *lane)
{
    if (!lane)
        return;
    QList<Split *> splits = lane->splits();
    // Sorts a copy, so the result does not depend on the list being in order. Distances count from
    // the stop end: with sections at 0 and 40, the one at 0 decides for the stop line and the one
    // at 40 for the start line. A single section decides for both.
    std::stable_sort(splits.begin(), splits.end(),
                     [](Split *a, Split *b) { return a->distance() < b->distance(); });
    Split *atEnd = splits.isEmpty() ? nullptr : splits.constFirst();
    Split *atStart = splits.isEmpty() ? nullptr : splits.constLast();
    if (Stopline *line = lane->stopline()) {
        if (!lineUsable(lane, lane->endNode(), atEnd))
            deleteEach(line->connections());
    }
    if (Stopline *line = lane->startline()) {
        if (!lineUsable(lane, lane->startNode(), atStart))
            deleteEach(line->connections());
    }
}

void dropStrandedConnections(const QList<Lane *> &lanes)
{
    for (Lane *lane : lanes)
        dropStrandedConnections(lane);
}

// A null node asks about the line in general; otherwise the node must be the one the lane runs
// into. Relies on the section list being sorted, with the first section at the stop end.
bool Lane::hasStopline(Node *node) const
{
    if (!d->edge || !d->stopline || d->splits.isEmpty())
        return false;
    Node *end = endNode();
    if (!end || end->type() == Node::DeadEnd || (node && node != end))
        return false;
    return allowsSome(d->splits.constFirst()->allowed());
}

bool Lane::hasStartline(Node *node) const
{
    if (!d->edge || !d->startline || d->splits.isEmpty())
        return false;
    Node *start = startNode();
    if (!start || start->type() == Node::DeadEnd || (node && node != start))
        return false;
    // The last section is the one farthest from the stop line, so it lies at the start node.
    return allowsSome(d->splits.constLast()->allowed());
}

// A backward lane starts at the edge's end node. Worked out on each call, so it follows a change
// of direction or of the edge's nodes at once.
Node *Lane::startNode() const
{
    if (!d->edge)
        return nullptr;
    return d->forward ? d->edge->start() : d->edge->end();
}

Node *Lane::endNode() const
{
    if (!d->edge)
        return nullptr;
    return d->forward ? d->edge->end() : d->edge->start();
}

namespace {

// The neighbour candidate of lane at index step away in the edge's list, or
// null (steps 2 to 4 of the neighbour search).
Lane *neighbour(const Lane *lane, Edge *edge, int step, bool anyClasses)
{
    const QList<Lane *> lanes = edge->lanes();
    if (lanes.isEmpty())
        return nullptr;
    const int k = lanes.indexOf(const_cast<Lane *>(lane));
    if (k < 0)
        return nullptr;
    const int index = k + step;
    if (index < 0 || index >= lanes.size())
        return nullptr;
    Lane *candidate = lanes.at(index);
    // Forward and backward lanes share one list, so the step can cross the middle of the road.
    // With two lanes each way, one step up from index 1 reaches index 2, a backward lane, which is
    // no neighbour.
    if (candidate->forward() != lane->forward())
        return nullptr;
    // The candidate must allow at least all classes of this lane: own 011 and other 111 pass, own
    // 111 and other 011 do not. Lanes with several sections are not compared, as their classes may
    // vary along the way.
    if (!anyClasses && lane->splitCount() == 1 && candidate->splitCount() == 1) {
        const int own = int(lane->split(0)->allowed()) & Split::vcAll;
        const int other = int(candidate->split(0)->allowed()) & Split::vcAll;
        if ((other & own) != own)
            return nullptr;
    }
    return candidate;
}

} // namespace

// A non-zero offset on the lane at index k separates it from the lane at k - 1, in either
// direction of travel. A forward lane has its right neighbour at k - 1, so its own offset counts;
// a backward lane has it at k + 1, so the candidate's does. With forward lanes 0, 1, 2 and an
// offset on 1, right() of 1 and left() of 0 are null, while left() of 1 is 2.
Lane *Lane::right(bool anyClasses) const
{
    // The comparison of the offset with itself is true for NaN only; such a lane gets no
    // neighbour.
    if (!d->edge || (d->forward && d->offset != 0) || d->offset != d->offset)
        return nullptr;
    Lane *candidate = neighbour(this, d->edge, d->forward ? -1 : 1, anyClasses);
    if (candidate && !d->forward && candidate->offset() != 0)
        return nullptr;
    return candidate;
}

Lane *Lane::left(bool anyClasses) const
{
    if (!d->edge || (!d->forward && d->offset != 0) || d->offset != d->offset)
        return nullptr;
    Lane *candidate = neighbour(this, d->edge, d->forward ? 1 : -1, anyClasses);
    if (candidate && d->forward && candidate->offset() != 0)
        return nullptr;
    return candidate;
}

// Compares places in the edge's list, so it is meaningful for two lanes of the same direction; the
// direction of the other lane is not checked.
bool Lane::isRightFrom(Lane *other) const
{
    if (!d->edge)
        return false;
    const int own = d->edge->laneIndex(const_cast<Lane *>(this));
    const int theirs = d->edge->laneIndex(other);
    return d->forward ? own < theirs : own > theirs;
}

QList<Split *> Lane::splits() const
{
    return d->splits;
}

int Lane::splitCount() const
{
    return d->splits.size();
}

Split *Lane::split(int index) const
{
    return d->splits.value(index);
}

int Lane::splitIndex(Split *split) const
{
    return d->splits.indexOf(split);
}

Split *Lane::lastSplit() const
{
    return d->splits.isEmpty() ? nullptr : d->splits.constLast();
}

// Finds the section covering a distance from the stop end by walking back from the farthest one.
// With sections at 0, 50 and 120, a distance of 70 gives the one at 50 and 120 gives the one at
// 120 itself. Negative distances count as 0; NaN, or a distance before the first section, gives
// null. The list must be sorted.
Split *Lane::splitAtDistance(double distance) const
{
    if (qIsNaN(distance))
        return nullptr;
    if (distance < 0)
        distance = 0;
    for (int i = d->splits.size() - 1; i >= 0; --i) {
        if (!(d->splits.at(i)->distance() > distance))
            return d->splits.at(i);
    }
    return nullptr;
}

// Files a section by its distance and makes the lane its parent. A section already listed is left
// where it is, even if its distance has changed since.
void Lane::addSplit(Split *split)
{
    if (!split || d->splits.contains(split))
        return;
    if (split->parent() != this) {
        // A split taken from another lane leaves that lane's list.
        if (Lane *old = split->lane())
            old->removeSplit(split);
        split->setParent(this);
        split->d->lane = this;
    }
    // A section at the same distance is replaced; it goes once the new one
    // is listed, so that the lines are judged with the new section.
    Split *replaced = nullptr;
    int i = 0;
    // Stops at the first section farther out, which keeps the list ascending. With 0 and 50
    // listed, 30 goes in at index 1; another 50 takes the place of the old one, also at index 1.
    while (i < d->splits.size()) {
        Split *existing = d->splits.at(i);
        if (existing->distance() == split->distance()) {
            replaced = existing;
            d->splits.removeAt(i);
            break;
        }
        if (existing->distance() > split->distance())
            break;
        ++i;
    }
    d->splits.insert(qMin(i, d->splits.size()), split);
    setDirty(DirtyFlags(dfOwnGeometry | dfSplits));
    delete replaced;
}

// Takes the section off the list without deleting it or marking anything stale; both are left to
// the caller.
void Lane::removeSplit(Split *split)
{
    d->splits.removeAll(split);
}

QList<CrossWalk *> Lane::crosswalks() const
{
    return d->crosswalks;
}

int Lane::crosswalkCount() const
{
    return d->crosswalks.size();
}

CrossWalk *Lane::crosswalk(int index) const
{
    return d->crosswalks.value(index);
}

void Lane::addCrosswalk(CrossWalk *crosswalk)
{
    if (crosswalk && !d->crosswalks.contains(crosswalk))
        d->crosswalks.append(crosswalk);
}

void Lane::removeCrosswalk(CrossWalk *crosswalk)
{
    d->crosswalks.removeAll(crosswalk);
}

// Clears the pointer to a line that is going, so it does not dangle. A line already replaced
// matches neither field.
void Lane::lineDestroyed(Stopline *line)
{
    if (d->stopline == line)
        d->stopline = nullptr;
    if (d->startline == line)
        d->startline = nullptr;
}

QList<NetObject *> Lane::linkedObjects() const
{
    QList<NetObject *> objects;
    for (Split *split : qAsConst(d->splits))
        objects.append(split);
    for (CrossWalk *crosswalk : qAsConst(d->crosswalks))
        objects.append(crosswalk);
    if (d->startline)
        objects.append(d->startline);
    if (d->stopline)
        objects.append(d->stopline);
    return objects;
}

void Lane::setDirty(DirtyFlags flags)
{
    // The edge's route skeletons read the lane, also when it is stale already.
    if (d->edge)
        markPending(d->edge);
    const int old = d->dirty;
    const int requested = int(flags);
    // Nothing new is asked for, so the dependents are not told again.
    if ((old & requested) == requested)
        return;
    const int change = old ^ requested;
    // Stored before the dependents are told: if one of them calls back with flags already set, the
    // check above ends the round.
    d->dirty = old | requested;
    // On a lane that was up to date, a request for its own geometry alone ends here, without
    // marking the edge or any dependents.
    if (change == dfOwnGeometry)
        return;
    if (d->edge)
        d->edge->setDirty(Edge::dfOwnGeometry);
    if (change & dfCrosswalks) {
        // Works on a copy, so a change to the lane's list during the calls does not disturb the
        // loop.
        const QList<CrossWalk *> crosswalks = d->crosswalks;
        for (int i = crosswalks.size() - 1; i >= 0; --i)
            crosswalks.at(i)->markStale();
    }
    if (change & dfSplits) {
        const QList<Split *> splits = d->splits;
        for (int i = splits.size() - 1; i >= 0; --i)
            splits.at(i)->setDirty();
    }
    if (change & dfDetectors) {
        const QList<Detector *> detectors = findChildren<Detector *>();
        for (Detector *detector : detectors)
            detector->setDirty();
        const QList<PtStop *> stops = findChildren<PtStop *>();
        for (PtStop *stop : stops)
            stop->setDirty();
    }
    if ((change & dfStartline) && d->startline)
        d->startline->setDirty(Stopline::dfAll);
    if ((change & dfStopline) && d->stopline)
        d->stopline->setDirty(Stopline::dfAll);
}

// A short document leaves out what load() fills in by itself: a width of 3.75, a zero offset, an
// automatic skeleton and a give-way that is off. Of these settings, a plain lane writes just its
// direction.
void Lane::save(QXmlStreamWriter &writer, bool full)
{
    KavKernel::startElement(writer, tag(), this);
    saveDynamicProperties(writer);
    if (d->width != 3.75 || full)
        KavKernel::writeNumberAttribute(writer, QStringLiteral("width"), KavKernel::keptFixedText(d->width, 3));
    KavKernel::writeAttribute(writer, QStringLiteral("forward"),
                          d->forward ? QStringLiteral("true") : QStringLiteral("false"));
    if (d->offset != 0)
        KavKernel::writeNumberAttribute(writer, QStringLiteral("offset"), KavKernel::keptFixedText(d->offset, 3));
    // Worked-out geometry that the reader would refuse (beyond the
    // projection's reach) is left out of a full document.
    if (!d->autoSkeleton || (full && d->fullSkeleton.isFinite()))
        KavKernel::writeNumberAttribute(writer, QStringLiteral("skeleton"), d->fullSkeleton.toString(false));
    if (d->giveWay)
        KavKernel::writeAttribute(writer, QStringLiteral("give_way"), QStringLiteral("true"));
    else if (full)
        KavKernel::writeAttribute(writer, QStringLiteral("give_way"), QStringLiteral("false"));
    // Child elements come after all attributes, since the stream writer accepts attributes only
    // directly after the start of an element.
    saveEach(writer, d->splits, full);
    for (Stopline *line : {d->stopline, d->startline}) {
        if (line)
            line->save(writer, full);
    }
    saveEach(writer, findChildren<Detector *>(), full);
    saveEach(writer, findChildren<PtStop *>(), full);
    NetObject::save(writer, full);
    writer.writeEndElement();
}

// Applies the element to the lane as it stands. Attributes that are missing go back to their
// defaults instead of keeping the former value: forward, width 3.75, offset 0, automatic skeleton,
// no give-way.
void Lane::load(QXmlStreamReader &reader, Kavrel *network)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    // Gathers the attribute names handled here, so that loadUnknownAttributes can tell the
    // remaining ones apart.
    QStringList known;

    const bool forward = readStringAttribute(attributes, known, QStringLiteral("forward")) !=
                         QLatin1String("false");
    // Set directly instead of through setFroward, which would delete the connections and
    // walking-area entries. It comes before the skeleton is read, because the document's points
    // already run in the lane's direction and must not be reversed.
    if (forward != d->forward) {
        d->forward = forward;
        if (!d->autoSkeleton)
            d->fullSkeleton.invert();
        emit forwardChanged(forward);
        setDirty(dfAll);
    }
    double width = readDoubleAttribute(attributes, known, QStringLiteral("width"));
    if (qIsNaN(width)) {
        // A width that is given is a number of a map, or the lane is refused.
        if (attributes.hasAttribute(QLatin1String("width")))
            throw QString(xmlPositionPrefix(reader) + msgAttributeInvalid.arg(QStringLiteral("width")));
        width = 3.75;
    }
    if (width > 0 && width != d->width) {
        d->width = width;
        emit widthChanged(width);
        setDirty(dfAll);
    }
    double offset = readDoubleAttribute(attributes, known, QStringLiteral("offset"));
    if (qIsNaN(offset))
        offset = 0;
    if (offset != d->offset) {
        d->offset = offset;
        setDirty(dfAll);
        emit offsetChanged(offset);
    }
    const GeoPolyline skeleton =
        readGeometryAttribute<GeoPolyline>(reader, attributes, known, QStringLiteral("skeleton"));
    // A lane of its own runs between two points at least: one point gives
    // no direction to cut, offset or export.
    if (skeleton.size() == 1)
        throw QString(xmlPositionPrefix(reader) + msgAttributeInvalid.arg(QStringLiteral("skeleton")));
    if (!skeleton.isEmpty())
        setFullSkeleton(skeleton);
    else
        setAutoSkeleton(true);
    setGiveWay(readStringAttribute(attributes, known, QStringLiteral("give_way")) ==
               QLatin1String("true"));

    // The section the lane already has, in a new lane the one from the constructor, takes the
    // first section read if no other object is found for it. It stays out of the reuse list, so a
    // document without sections still leaves the lane with one.
    Split *formerFirst = d->splits.value(0);
    // Guarded pointers, as reading may delete a listed child, for instance when addSplit replaces
    // a section.
    QList<QPointer<QObject>> reuse;
    const QObjectList kids = children();
    for (QObject *child : kids) {
        if (child != d->stopline && child != d->startline && child != formerFirst)
            reuse.append(child);
    }
    bool firstSplit = true;
    // Detectors and stops in the document's order, one made again (an undo)
    // among them.
    QList<QPointer<NetObject>> read;
    readContent(reader, network, reuse, [&](int id) {
        const QStringRef name = reader.name();
        if (name == Split::tag()) {
            Split *split = takeReusable<Split>(network, id, reuse);
            if (!split && firstSplit && formerFirst)
                split = formerFirst;
            if (!split)
                split = new Split(this);
            firstSplit = false;
            // Noted before the section is loaded and added, because addSplit makes this lane its
            // owner.
            Lane *former = split->lane();
            split->load(reader, network);
            // Comes after load, since the place in the list depends on the distance just read.
            addSplit(split);
            // A section that the document moves here from another lane
            // leaves that lane at least the section every lane has.
            if (former && former != this && former->d->splits.isEmpty() &&
                !former->isBeingDestroyed()) {
                auto *kept = new Split(former);
                former->d->splits.append(kept);
                if (network)
                    network->addItem(kept, 0);
                former->setDirty(dfAll);
            }
            return true;
        }
        if (name == QLatin1String("Stopline") || name == QLatin1String("Startline")) {
            const bool stop = name == QLatin1String("Stopline");
            Stopline *&line = stop ? d->stopline : d->startline;
            auto *found = qobject_cast<Stopline *>(network ? network->findObject(id) : nullptr);
            // The id belongs to a line other than this lane's own, so the own line is replaced by
            // a fresh one before loading. In the other cases the present line is loaded in place
            // and stays the same object.
            if (found && found != line) {
                Stopline *old = line;
                line = nullptr;
                delete old;
                line = new Stopline(this);
                line->setStopline(stop);
            }
            line->load(reader, network);
            return true;
        }
        if (name == Detector::tag()) {
            Detector *detector = takeReusable<Detector>(network, id, reuse);
            if (!detector)
                detector = new Detector(this);
            read.append(detector);
            detector->load(reader, network);
            return true;
        }
        if (name == PtStop::tag()) {
            PtStop *stop = takeReusable<PtStop>(network, id, reuse);
            if (!stop)
                stop = new PtStop(this);
            read.append(stop);
            stop->load(reader, network);
            return true;
        }
        return false;
    });
    loadUnknownAttributes(reader, attributes, known);
    // Sections that were listed already may have been given new distances, and addSplit does not
    // move those.
    std::stable_sort(d->splits.begin(), d->splits.end(),
                     [](Split *a, Split *b) { return a->distance() < b->distance(); });
    deleteUnused(reuse);
    // Saving goes through findChildren, which follows the order of the children, so this order
    // decides how detectors and stops are written again.
    placeChildren(read);
    // Flags set during loading would make setDirty return early, and children added since would
    // not be told. Starting from zero makes the full round run.
    d->dirty = 0;
    setDirty(dfAll);
}
