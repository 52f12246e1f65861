/*
 * Works out the stretch of a lane between its two lines and keeps it in step with its
 * surroundings. The edge supplies the full centre line, and updateGeometry() cuts it and gives the
 * rest a width. Setters store a value and emit its signal; those that touch geometry or classes
 * also call setChanged(), which marks shared dirty bits and tells lines, detectors, stops,
 * crosswalks, connections and the edge. Geometry is worked out later, when a getter such as
 * skeleton() or length() asks. load() keeps the bits set while it reads, so that the setters
 * spread nothing until the end.
 */
#include "lane.h"

#include "connection.h"
#include "crosswalk.h"
#include "edge.h"
#include "node.h"
#include "road_p.h"
#include "stopline.h"

#include "control/control_p.h"
#include "control/detector.h"
#include "control/ptstop.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/kernel/xmlcontent.h"
#include "model/network.h"
#include "model/snapshottext_p.h"
#include "model/xmlnames.h"
#include "model/xmlreaders.h"
#include "geometry/kernel/numbertext.h"
#include "geometry/kernel/attributewriter.h"

#include <QMetaEnum>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace Kavrela {

namespace {

const double defaultWidth = 3.75;
const double defaultMaxSpeed = 60;
const QString stoplineTag = QStringLiteral("Stopline");
const QString startlineTag = QStringLiteral("Startline");

// The flag type is found by the name that Q_FLAG registers, so a renamed VehicleClasses needs the
// string changed here too. If the lookup fails, the result is a default-constructed QMetaEnum,
// which Qt treats as invalid.
QMetaEnum vehicleClassesEnum(bool *found)
{
    const QMetaObject &mo = Lane::staticMetaObject;
    const int index = mo.indexOfEnumerator("VehicleClasses");
    *found = index >= 0;
    return *found ? mo.enumerator(index) : QMetaEnum();
}

} // namespace

// The skeleton, the shape and both lengths are a cache that is current only while dfOwnGeometry is
// clear in dirty; the getters of Lane refresh it first.
class LanePrivate
{
public:
    // Bits of Lane::ChangesFlag still to be dealt with. A bit that is set also keeps setChanged()
    // from reporting the same change again.
    int dirty = 0;
    GeoPolyline skeleton;
    GeoShape shape;
    double width = defaultWidth;
    double fullLength = 0;
    double length = 0;
    Lane::VehicleClasses allowed = Lane::VehicleClasses(Lane::defaultAllowed);
    double maxSpeed = defaultMaxSpeed;
    // Both lines are children of the lane and exist from the constructor on. They are null only in
    // the destructor and for a moment in load() while a line is replaced.
    Stopline *stopline = nullptr;
    Stopline *startline = nullptr;
    Edge *edge = nullptr;
    // Null until setListEdge() is called, by which setChanged() tells a lane that has not joined a
    // list yet.
    Edge *listEdge = nullptr;
    bool giveWay = false;

    // Where the lane's own skeleton starts and ends along a full skeleton
    // of length full: at the start line and at the stop line, each only
    // where the edge meets a node that is no dead end.
    void span(double full, double *from, double *to) const
    {
        *from = 0;
        Node *start = edge->start();
        if (start && start->type() != Node::DeadEnd)
            *from = startline->distance();
        *to = full;
        Node *end = edge->end();
        if (end && end->type() != Node::DeadEnd)
            *to = full - stopline->distance();
    }
};

// The edge becomes the QObject parent, but the lane is not entered in the edge's lane list here.
// The two lines are of one type and are told apart by setStopline().
Lane::Lane(Edge *edge) : NetObject(edge), d(new LanePrivate)
{
    d->edge = edge;
    d->stopline = new Stopline(this);
    d->stopline->setStopline(true);
    d->startline = new Stopline(this);
    d->startline->setStopline(false);
}

Lane::~Lane()
{
    // Runs while d and both lines are still whole, so that whatever reacts to the coming end can
    // still use the lane.
    callBeforeDestroyed();
    // Linked crosswalks go with the lane. A guarded pointer turns null if deleting one crosswalk
    // takes another along, and delete on null does nothing.
    QList<QPointer<CrossWalk>> crosswalks;
    for (CrossWalk *crosswalk : this->crosswalks())
        crosswalks.append(crosswalk);
    for (const QPointer<CrossWalk> &crosswalk : qAsConst(crosswalks))
        delete crosswalk.data();
    for (Stopline **line : {&d->startline, &d->stopline}) {
        Stopline *doomed = *line;
        if (!doomed)
            continue;
        // The connections go while the line can still list them. The member is nulled before the
        // line is deleted, so that a call coming back into the lane, such as setChanged() or
        // linkedObjects(), skips it.
        deleteLineConnections(doomed);
        *line = nullptr;
        delete doomed;
    }
    Edge *edge = d->edge ? d->edge : qobject_cast<Edge *>(parent());
    // The lane may stand in the list of another edge than the one it was made for, so both edges
    // are asked to drop it.
    if (d->listEdge && d->listEdge != edge)
        d->listEdge->removeLane(this);
    if (edge)
        edge->removeLane(this);
    d->dirty = 0;
    delete d;
    d = nullptr;
}

const QString &Lane::tag()
{
    static const QString name = QStringLiteral("Lane");
    return name;
}

QString Lane::jsonTag() const
{
    static const QString name = QStringLiteral("lane");
    return name;
}

QString Lane::className() const
{
    return tr("Lane");
}

QString Lane::VehicleClasses2String(VehicleClasses classes)
{
    bool found = false;
    const QMetaEnum meta = vehicleClassesEnum(&found);
    return KavKernel::flagsToText(meta, int(classes), vcAll);
}

Lane::VehicleClasses Lane::String2VehicleClasses(const QString &text)
{
    bool found = false;
    const QMetaEnum meta = vehicleClassesEnum(&found);
    return VehicleClasses(KavKernel::textToFlags(meta, text, "Lane::String2VehicleClasses"));
}

QStringList Lane::VehicleClassesStringList()
{
    bool found = false;
    const QMetaEnum meta = vehicleClassesEnum(&found);
    return KavKernel::flagKeys(meta, vcAll);
}

Edge *Lane::edge() const
{
    return d->edge;
}

Edge *Lane::listEdge() const
{
    return d->listEdge;
}

void Lane::setListEdge(Edge *edge)
{
    d->listEdge = edge;
}

void Lane::edgeIdKnown()
{
    // Completes the x_edge entry that load() leaves open while the edge's id is still 0; an entry
    // already filled is not touched.
    if (d->edge && d->edge->id() != 0 && propertyIsWaitingForSnapshot(x_edge))
        updateWaitingPropertySnapshot(x_edge, d->edge->id());
}

Node *Lane::startNode() const
{
    return d->edge ? d->edge->start() : nullptr;
}

Node *Lane::endNode() const
{
    return d->edge ? d->edge->end() : nullptr;
}

Stopline *Lane::stopline() const
{
    return d->stopline;
}

Stopline *Lane::startline() const
{
    return d->startline;
}

bool Lane::hasStopline(Node *node) const
{
    Node *end = endNode();
    return end && end->type() != Node::DeadEnd && (!node || node == end);
}

bool Lane::hasStartline(Node *node) const
{
    Node *start = startNode();
    return start && start->type() != Node::DeadEnd && (!node || node == start);
}

Lane *Lane::left(bool any) const
{
    if (!d->edge)
        return nullptr;
    const int index = d->edge->laneIndex(const_cast<Lane *>(this));
    // A lane that is not in the list has a negative index. Without the check, -1 + 1 would make
    // lane 0 its neighbour.
    Lane *other = index >= 0 ? d->edge->lane(index + 1) : nullptr;
    if (!other || any)
        return other;
    // No class may be left that this lane allows and the other does not. A lane for passenger cars
    // and buses (0x120) beside one for passenger cars only (0x20) leaves 0x100, so the neighbour
    // is refused; the other way round nothing is left and it is accepted. Bits outside vcAll do
    // not count.
    return (int(d->allowed) & ~int(other->allowed()) & vcAll) == 0 ? other : nullptr;
}

Lane *Lane::right(bool any) const
{
    if (!d->edge)
        return nullptr;
    const int index = d->edge->laneIndex(const_cast<Lane *>(this));
    // The test covers two cases at once: the rightmost lane has index 0, and a lane missing from
    // the list has a negative one.
    Lane *other = index > 0 ? d->edge->lane(index - 1) : nullptr;
    if (!other || any)
        return other;
    return (int(d->allowed) & ~int(other->allowed()) & vcAll) == 0 ? other : nullptr;
}

bool Lane::isRightFrom(Lane *other) const
{
    if (!d->edge)
        return false;
    // Positions are compared in this lane's own edge, where a lower index lies further right. For
    // the lane itself the answer is false.
    return d->edge->laneIndex(const_cast<Lane *>(this)) < d->edge->laneIndex(other);
}

QList<CrossWalk *> Lane::crosswalks() const
{
    QList<CrossWalk *> list;
    // The base class's list is enough here, as the override in this class only puts the two lines
    // in front of it.
    const QList<NetObject *> linked = NetObject::linkedObjects();
    for (NetObject *obj : linked) {
        if (auto *crosswalk = qobject_cast<CrossWalk *>(obj))
            list.append(crosswalk);
    }
    return list;
}

int Lane::crosswalkCount() const
{
    return crosswalks().size();
}

CrossWalk *Lane::crosswalk(int i) const
{
    // An index out of range gives null. The list is built anew at each call, so a loop over many
    // indexes is better served by one call of crosswalks().
    return crosswalks().value(i, nullptr);
}

double Lane::width() const
{
    return d->width;
}

void Lane::setWidth(double width)
{
    if (!KavKernel::takesDocumentNumber("Lane::setWidth", width))
        return;
    // Written this way the test also turns away NaN, for which every comparison is false; width <=
    // 0 would let it through.
    if (!(width > 0) || Road::fuzzyEqual(width, d->width))
        return;
    d->width = width;
    emit widthChanged(QVariant(width));
    setChanged(nullptr, dfOwnGeometry);
}

double Lane::maxSpeed() const
{
    return d->maxSpeed;
}

void Lane::setMaxSpeed(double speed)
{
    if (!KavKernel::takesSpeedLimit("Lane::setMaxSpeed", speed))
        return;
    if (Road::sameValue(speed, d->maxSpeed))
        return;
    // The limit takes no part in the lane's geometry, so the signal is the whole report and
    // setChanged() is not called.
    d->maxSpeed = speed;
    emit maxSpeedChanged(speed);
}

bool Lane::giveWay() const
{
    return d->giveWay;
}

void Lane::setGiveWay(bool giveWay)
{
    if (giveWay == d->giveWay)
        return;
    d->giveWay = giveWay;
    emit giveWayChanged(QVariant(giveWay));
}

Lane::VehicleClasses Lane::allowed() const
{
    return d->allowed;
}

void Lane::setAllowed(VehicleClasses classes)
{
    if (classes == d->allowed)
        return;
    d->allowed = classes;
    emit allowedChanged(QVariant(int(classes)));
    // One change sends both signals because the two sets are complements within vcAll: allowing
    // only passenger cars (0x20) leaves 0x9A2903 disallowed.
    emit disallowedChanged(QVariant(~int(classes) & vcAll));
    // A line out of a junction keeps no connections.
    if (!hasStopline(nullptr) && d->stopline)
        deleteLineConnections(d->stopline);
    if (!hasStartline(nullptr) && d->startline)
        deleteLineConnections(d->startline);
    // Comes after the deletions above, so that only connections that stay are told about the new
    // classes.
    setChanged(nullptr, dfVehClass);
}

Lane::VehicleClasses Lane::disallowed() const
{
    // For a new lane, 0x9A2923 without 0x8A0923 leaves 0x102000, which is trams (0x2000) and
    // pedestrians (0x100000).
    return VehicleClasses(~int(d->allowed) & vcAll);
}

void Lane::setDisallowed(VehicleClasses classes)
{
    // The complement is cut to vcAll, so stray bits in the argument do not reach the stored set;
    // setAllowed() itself stores what it is given.
    setAllowed(VehicleClasses(~int(classes) & vcAll));
}

void Lane::deleteLineConnections(Stopline *line)
{
    // The first connection is fetched anew each round, since removing one shifts the rest, and the
    // loop ends when the line gives null. Each connection is taken off the line before it is
    // deleted, so that the line is not left holding it.
    while (Connection *connection = line->connection(0)) {
        line->removeConnection(connection);
        delete connection;
    }
}

QList<NetObject *> Lane::linkedObjects() const
{
    // The null checks matter while the destructor takes the lines down one after the other.
    QList<NetObject *> list;
    if (d->startline)
        list.append(d->startline);
    if (d->stopline)
        list.append(d->stopline);
    list.append(NetObject::linkedObjects());
    return list;
}

QSet<NetObject *> Lane::neededToplevelObjects()
{
    QSet<NetObject *> needed;
    if (!d->edge)
        return needed;
    needed.reserve(8);
    addNeededToplevelObjects(needed);
    return needed;
}

void Lane::addNeededToplevelObjects(QSet<NetObject *> &needed) const
{
    if (!d->edge)
        return;
    needed.insert(d->edge);
    d->edge->addNeededToplevelObjects(needed);
}

int Lane::changesFlags() const
{
    return d->dirty;
}

GeoPolyline Lane::fullSkeleton() const
{
    // Without an edge there is no full line to trim, so the lane's own skeleton stands in for it.
    return d->edge ? d->edge->laneSkeleton(const_cast<Lane *>(this)) : d->skeleton;
}

// Not const, because the geometry may have to be worked out first, and that can even move the
// start and stop lines.
double Lane::fullLength()
{
    updateGeometry();
    return d->fullLength;
}

double Lane::length()
{
    updateGeometry();
    return d->length;
}

const GeoPolyline &Lane::skeleton()
{
    updateGeometry();
    return d->skeleton;
}

const GeoShape &Lane::shape()
{
    updateGeometry();
    return d->shape;
}

// Works the geometry out anew if it is marked as outdated, else returns at once. On the way it
// fills the snapshot entries that load() left waiting, so that values worked out for the first
// time serve as the base for later comparisons.
void Lane::updateGeometry()
{
    if (!(d->dirty & dfOwnGeometry))
        return;
    // Cleared before the work: the calls below reach the edge and the lines, and if one of them
    // asks the lane for its geometry, it gets the present values instead of starting all this
    // again.
    d->dirty &= ~dfOwnGeometry;
    Edge *edge = d->edge;
    if (!edge)
        return;
    if (propertyIsWaitingForSnapshot(x_edge) && edge->id() != 0)
        updateWaitingPropertySnapshot(x_edge, edge->id());
    if (propertyIsWaitingForSnapshot(x_num))
        updateWaitingPropertySnapshot(x_num, edge->laneIndex(this));

    const GeoPolyline full = edge->laneSkeleton(this);
    if (propertyIsWaitingForSnapshot(x_full_skeleton))
        updateWaitingPropertySnapshot(x_full_skeleton, SnapshotText::polyline(full));
    // Without a line from the edge the values from before stay as they are.
    if (full.isEmpty())
        return;
    d->fullLength = full.length();
    if (propertyIsWaitingForSnapshot(x_full_length))
        updateWaitingPropertySnapshot(x_full_length, d->fullLength);

    double from = 0;
    double to = 0;
    d->span(d->fullLength, &from, &to);
    if (from > to) {
        // The lines overlap on a short lane: both go to the middle. The
        // middle is kept on the lane, so that the lines then lie in order and
        // the next update keeps them where they are; a middle off the lane
        // (a stop line further back than the lane is long) moved them again
        // at every update. An automatic line stays automatic: it is fitted
        // again whenever the lane is worked out, so that the document does
        // not depend on whether the geometry was worked out before a save.
        const double middle = qBound(0.0, (from + to) * 0.5, d->fullLength);
        from = std::max(0.0, middle - 1);
        to = std::min(d->fullLength, middle + 1);
        const auto setLine = [](Stopline *line, double distance) {
            if (line->autoDistance())
                line->fitAutomaticDistance(distance);
            else
                line->setDistance(distance);
        };
        setLine(d->startline, from);
        // The stop line counts its distance back from the end: a stretch of 5 to 7 on a length of
        // 10 sets it to 3.
        setLine(d->stopline, d->fullLength - to);
    }

    d->skeleton = full.part(from, to, true);
    if (propertyIsWaitingForSnapshot(x_skeleton))
        updateWaitingPropertySnapshot(x_skeleton, SnapshotText::polyline(d->skeleton));
    d->length = d->skeleton.length();
    if (propertyIsWaitingForSnapshot(x_length))
        updateWaitingPropertySnapshot(x_length, d->length);
    // Fewer than two points make no segment that could be given a width.
    if (d->skeleton.count() > 1) {
        d->shape = d->skeleton.stroke(d->width);
        if (propertyIsWaitingForSnapshot(x_shape))
            updateWaitingPropertySnapshot(x_shape, SnapshotText::shape(d->shape));
    }
}

// Only bits not yet set count as news. While the geometry is still outdated, a second change of
// width ends at the first test, since everyone concerned has been told already. The bits are set
// before anyone is told, so the same test also ends the circle when a line or the edge reports
// back to the lane.
void Lane::setChanged(NetObject *sender, ChangesFlags flags)
{
    const int newBits = int(flags) & ~d->dirty;
    if (!newBits)
        return;
    d->dirty |= int(flags);
    NetObject *target = startSetChanged(sender, newBits);
    if (newBits & dfOwnGeometry) {
        if (d->stopline)
            d->stopline->setChanged(target, Stopline::dfPosition);
        if (d->startline)
            d->startline->setChanged(target, Stopline::dfPosition);
        // Detectors and stops are children of the lane, while crosswalks are only linked to it,
        // hence the two ways of finding them.
        const QList<Detector *> detectors = findChildren<Detector *>();
        for (Detector *detector : detectors)
            detector->setChanged(target, Detector::dfOwnGeometry);
        const QList<PtStop *> stops = findChildren<PtStop *>();
        for (PtStop *stop : stops)
            stop->setChanged(target, PtStop::dfOwnGeometry);
        const QList<CrossWalk *> crosswalks = this->crosswalks();
        for (CrossWalk *crosswalk : crosswalks)
            crosswalk->setChanged(target, CrossWalk::dfOwnGeometry);
        // Only a lane in its edge's list shapes the edge: a new lane given
        // its values before it joins the list changes nothing there yet.
        // (Its report, which no network hears before the lane is
        // registered, would leave the edge's lanes marked as changed
        // unheard, and their next change unreported.)
        if (d->edge && d->listEdge)
            d->edge->setChanged(target, Edge::dfLanes | Edge::dfNodes);
    }
    if (newBits & dfVehClass) {
        // No getter would ever clear this bit, so it is dropped at once; if it stayed, the next
        // change of classes would go unreported.
        d->dirty &= ~dfVehClass;
        for (Stopline *line : {d->stopline, d->startline}) {
            if (!line)
                continue;
            const QList<Connection *> connections = line->connections();
            for (Connection *connection : connections)
                connection->setChanged(target, Connection::dfLaneVehClass);
        }
    }
    endSetChanged(target);
}

// Without fullData, values equal to their defaults are left out, and load() puts the same defaults
// back. All attributes have to come before the first nested element, because QXmlStreamWriter
// accepts them only right after the start tag.
void Lane::save(QXmlStreamWriter &writer, bool fullData)
{
    KavKernel::startElement(writer, tag(), this);
    saveDynamicProperties(writer);
    if (!Road::sameValue(d->width, defaultWidth) || fullData)
        KavKernel::writeNumberAttribute(writer, x_width, Road::keptFixed(d->width, 3));
    if (fullData) {
        // Needed before the lengths and the shape further down, which are read straight from the
        // cache.
        updateGeometry();
        KavKernel::writeAttribute(writer, x_skeleton, d->skeleton.toString(false));
        KavKernel::writeAttribute(writer, x_full_skeleton, fullSkeleton().toString(false));
    }
    if (d->giveWay || fullData)
        KavKernel::writeAttribute(writer, x_give_way,
                              d->giveWay ? QStringLiteral("true") : QStringLiteral("false"));
    if (fullData) {
        KavKernel::writeNumberAttribute(writer, x_length, Road::fixed(d->length, 2));
        KavKernel::writeNumberAttribute(writer, x_full_length, Road::fixed(d->fullLength, 2));
        KavKernel::writeAttribute(writer, x_shape, d->shape.toString(false));
    }
    if (!Road::sameValue(d->maxSpeed, defaultMaxSpeed) || fullData)
        KavKernel::writeNumberAttribute(writer, x_max_speed, Road::keptFixed(d->maxSpeed, 3));
    if (int(d->allowed) != defaultAllowed || fullData)
        KavKernel::writeAttribute(writer, x_allowed, QString::number(int(d->allowed)));
    d->stopline->save(writer, fullData);
    d->startline->save(writer, fullData);
    const QList<Detector *> detectors = findChildren<Detector *>();
    for (Detector *detector : detectors)
        detector->save(writer, fullData);
    const QList<PtStop *> stops = findChildren<PtStop *>();
    for (PtStop *stop : stops)
        stop->save(writer, fullData);
    NetObject::save(writer, fullData);
    writer.writeEndElement();
}

void Lane::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    // With every bit set, setChanged() finds nothing new, so the setters below store and signal
    // but send nothing around while the lane is half read.
    d->dirty = dfAll;
    NetObject::load(reader, network, fullData);
    // Copied now, because the reader's own attributes change once it moves on to the nested
    // elements. The list known gathers the names handled here, so that loadUnknownAttributes() can
    // tell the rest apart.
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    GeoUtil *converter = Road::coordinateConverter(network);

    const double width = readDoubleAttribute(reader, attributes, known, x_width, false);
    // NaN, zero and negative widths all fail the test and give the default.
    setWidth(width > 0 ? width : defaultWidth);

    d->skeleton = GeoPolyline::fromGeoString(
        readStringAttribute(reader, attributes, known, x_skeleton, false, QString()), converter);
    const GeoPolyline full = GeoPolyline::fromGeoString(
        readStringAttribute(reader, attributes, known, x_full_skeleton, false, QString()),
        converter);
    // The full line is kept by the edge, not by the lane, so it is handed over; fullSkeleton()
    // fetches it from there.
    if (d->edge && !full.isEmpty())
        d->edge->setLaneSkeleton(this, full);
    d->shape = GeoShape::fromGeoString(
        readStringAttribute(reader, attributes, known, x_shape, false, QString()), converter);

    const bool giveWay = readBoolAttribute(reader, attributes, known, x_give_way, false);
    if (giveWay != d->giveWay) {
        d->giveWay = giveWay;
        emit giveWayChanged(QVariant(giveWay));
    }
    double maxSpeed = readDoubleAttribute(reader, attributes, known, x_max_speed, false);
    // The default replaces whatever limit the lane held before, so reading a lane again keeps no
    // old value.
    if (qIsNaN(maxSpeed))
        maxSpeed = defaultMaxSpeed;
    if (!Road::sameValue(maxSpeed, d->maxSpeed)) {
        d->maxSpeed = maxSpeed;
        emit maxSpeedChanged(maxSpeed);
    }
    const QString allowedText =
        readStringAttribute(reader, attributes, known, x_allowed, false, QString());
    int allowed = defaultAllowed;
    if (!allowedText.isEmpty()) {
        bool ok = false;
        // The attribute is a decimal number: 288 is 0x120, passenger cars and buses. Text that is
        // no number ends the read with an exception that starts with the position in the document.
        allowed = allowedText.toInt(&ok);
        if (!ok)
            throw QString(xmlPositionPrefix(reader) + msgAttributeInvalid.arg(x_allowed));
    }
    setAllowed(VehicleClasses(allowed));
    d->length = readDoubleAttribute(reader, attributes, known, x_length, false);
    d->fullLength = readDoubleAttribute(reader, attributes, known, x_full_length, false);

    // These are the children from before the read. The two lines are taken out because they are
    // reused; what is still in the list after the nested elements is deleted below.
    QList<QPointer<QObject>> former = Road::guardedChildren(this);
    former.removeAll(d->stopline);
    former.removeAll(d->startline);
    QList<QPointer<QObject>> placed;
    Road::readNestedElements(reader, network, this, &former, [&](QXmlStreamReader &r) {
        if (r.name() == Detector::tag()) {
            Control::readOwnChild<Detector>(r, network, this, fullData, &former, &placed);
            return true;
        }
        if (r.name() == PtStop::tag()) {
            Control::readOwnChild<PtStop>(r, network, this, fullData, &former, &placed);
            return true;
        }
        const bool stop = r.name() == stoplineTag;
        if (!stop && r.name() != startlineTag)
            return false;
        // A reference to the member itself, so that replacing the line below changes the lane and
        // not a local copy.
        Stopline *&line = stop ? d->stopline : d->startline;
        auto *found =
            network ? qobject_cast<Stopline *>(network->findObject(readIdAttribute(r))) : nullptr;
        if (found && found != line) {
            Stopline *doomed = line;
            line = nullptr;
            delete doomed;
            line = new Stopline(this);
        }
        line->load(r, network, fullData);
        return true;
    });
    loadUnknownAttributes(attributes, known);
    Road::deleteObjects(former);
    Control::keepDocumentOrder(this, placed);

    // Has to come before setChanged(), which would find every bit set and report nothing.
    d->dirty = 0;
    // With full data the geometry stays as read; a lane whose lengths the
    // element does not give works it out, as without full data.
    const bool geometryRead = fullData && !qIsNaN(d->length) && !qIsNaN(d->fullLength);
    if (geometryRead)
        emit changed(this, dfAll);
    else
        setChanged(nullptr, dfAll);
    // With full data the geometry stays as read, but lines that overlap on
    // the lane are settled now, as a read without full data settles them:
    // otherwise the next save would write them as read and the read after
    // it move them.
    if (geometryRead && d->edge) {
        double from = 0;
        double to = 0;
        d->span(d->fullLength, &from, &to);
        if (from > to) {
            // updateGeometry() does nothing unless this bit is set, and the read has just cleared
            // it.
            d->dirty |= dfOwnGeometry;
            updateGeometry();
        }
    }

    // A length that is missing or practically zero gives no base for comparison, so its entry
    // waits until updateGeometry() supplies one.
    auto keepLength = [this](const QString &key, double value) {
        if (qIsNaN(value) || qAbs(value) <= 1e-12)
            waitSnapshotForProperty(key);
        else
            keepProperty(key, value);
    };
    keepProperty(x_width, d->width);
    if (d->edge && d->edge->id() != 0)
        keepProperty(x_edge, d->edge->id());
    else
        waitSnapshotForProperty(x_edge);
    if (d->skeleton.isEmpty())
        waitSnapshotForProperty(x_skeleton);
    else
        keepProperty(x_skeleton, SnapshotText::polyline(d->skeleton));
    if (!d->edge || full.isEmpty())
        waitSnapshotForProperty(x_full_skeleton);
    else
        keepProperty(x_full_skeleton, SnapshotText::polyline(full));
    if (d->shape.isEmpty())
        waitSnapshotForProperty(x_shape);
    else
        keepProperty(x_shape, SnapshotText::shape(d->shape));
    keepProperty(x_give_way, d->giveWay);
    keepProperty(x_max_speed, d->maxSpeed);
    keepProperty(x_allowed, int(d->allowed));
    keepLength(x_length, d->length);
    keepLength(x_full_length, d->fullLength);
    // A lane that is not in its edge's list yet has no index to keep, and the entry is filled
    // later by updateGeometry().
    const int index = d->edge ? d->edge->laneIndex(this) : -1;
    if (index >= 0)
        keepProperty(x_num, index);
    else
        waitSnapshotForProperty(x_num);
    keepProperty(x_props, dynamicPropertiesToVariantMap());
    endPropertiesSnapshot();
}

QMap<QString, QVariant> Lane::toVariantMap(bool onlyChanged, bool updateSnapshot)
{
    QMap<QString, QVariant> map = NetObject::toVariantMap(onlyChanged, updateSnapshot);
    updateMapIfPropertyChanged(x_width, d->width, onlyChanged, &map, updateSnapshot);
    // skeleton() brings the whole cache up to date, on which the plain reads of d->length and
    // d->fullLength further down rely.
    updateMapIfPropertyChanged(x_skeleton, skeleton().toWKT2(2), onlyChanged, &map, updateSnapshot);
    if (d->edge) {
        updateMapIfPropertyChanged(x_edge, d->edge->id(), onlyChanged, &map, updateSnapshot);
        const int index = d->edge->laneIndex(this);
        if (index >= 0)
            updateMapIfPropertyChanged(x_num, index, onlyChanged, &map, updateSnapshot);
    }
    updateMapIfPropertyChanged(x_full_skeleton, fullSkeleton().toWKT2(2), onlyChanged, &map,
                               updateSnapshot);
    updateMapIfPropertyChanged(x_shape, shape().toWKT2(2), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_give_way, d->giveWay, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_max_speed, d->maxSpeed, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_allowed, int(d->allowed), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_length, d->length, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_full_length, d->fullLength, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_props, dynamicPropertiesToVariantMap(), onlyChanged, &map,
                               updateSnapshot);
    // With onlyChanged an empty map means that nothing changed, so the id is never the only entry
    // there.
    if (!onlyChanged || !map.isEmpty())
        map.insert(x_id, id());
    if (updateSnapshot)
        endPropertiesSnapshot();
    return map;
}

} // namespace Kavrela
