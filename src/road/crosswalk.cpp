/*
 * Derives a crosswalk's centre line, four-corner outline, side lines and length from two lanes, an
 * offset along each and a width, and reads and writes it as an XML element or a variant map. The
 * setters store a value and mark the geometry as out of date through setChanged, which also tells
 * linked walking areas; the geometry getters call updateGeometry, which works everything out in
 * one pass if the mark is set. Signal groups and walking areas are not stored here but found among
 * the linked objects. While load runs, the mark is held set so that its own setters stay quiet,
 * and one notice goes out at the end.
 */
#include "crosswalk.h"

#include "control/signalgroup.h"

#include "edge.h"
#include "lane.h"
#include "node.h"
#include "road_p.h"
#include "walkingarea.h"

#include "geometry/flatgeometry.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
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

const double defaultWidth = 4;
const double defaultMaxSpeed = 1.3;

} // namespace

// Inputs and the geometry cached from them. The shape, both side lines, the skeleton and the
// length are current when dfOwnGeometry is clear in dirty; code that reads them directly must call
// updateGeometry first.
class CrossWalkPrivate
{
public:
    // ChangesFlag bits still to be worked off. A set bit also silences further notices of the same
    // kind, see setChanged.
    int dirty = 0;
    // Guarded: the junction holds no link to the crosswalk.
    QPointer<Node> junction;
    // Not owned. The link made in setLane is undone in setLane or the destructor; both lanes may
    // be the same one.
    Lane *lane1 = nullptr;
    double offset1 = 0;
    Lane *lane2 = nullptr;
    double offset2 = 0;
    double width = defaultWidth;
    GeoShape shape;
    QLineF line1 = QLineF(0, 0, 0, 0);
    QLineF line2 = QLineF(0, 0, 0, 0);
    GeoPolyline skeleton;
    // NaN until the geometry is worked out or a stored centre line is read; 0 when it could not be
    // worked out.
    double length = qQNaN();
    double maxSpeed = defaultMaxSpeed;
    // Any negative number means no button, and save leaves it out.
    int button1 = -1;
    int button2 = -1;
};

CrossWalk::CrossWalk(QObject *parent) : NetObject(parent), d(new CrossWalkPrivate) {}

CrossWalk::~CrossWalk()
{
    // Runs first, while the private data and all links are still in place.
    callBeforeDestroyed();
    for (Lane *lane : {d->lane1, d->lane2}) {
        if (lane)
            lane->unlinkObject(this);
    }
    // The loop runs over a list of its own, so links that drop out as the groups let go of the
    // crosswalk do not disturb it.
    const QList<NetObject *> linked = linkedObjects();
    for (NetObject *obj : linked) {
        if (auto *group = qobject_cast<SignalGroup *>(obj))
            group->removeCrossWalk(this);
    }
    const QList<WalkingArea *> areas = walkingAreas();
    for (WalkingArea *area : areas)
        area->removeCrosswalk(this, nullptr);
    delete d;
    d = nullptr;
}

const QString &CrossWalk::tag()
{
    static const QString name = QStringLiteral("CrossWalk");
    return name;
}

// Returns nullptr, with the reader untouched, if the current element has another name. If load
// throws, the half-read crosswalk is deleted before the exception goes on, so the network does not
// keep it as a child.
NetObject *CrossWalk::fromStream(QXmlStreamReader &reader, Network *network, bool fullData)
{
    if (reader.name() != tag())
        return nullptr;
    auto *crosswalk = new CrossWalk(network);
    try {
        crosswalk->load(reader, network, fullData);
    } catch (...) {
        delete crosswalk;
        throw;
    }
    return crosswalk;
}

QString CrossWalk::jsonTag() const
{
    static const QString name = QStringLiteral("crosswalk");
    return name;
}

QString CrossWalk::className() const
{
    return tr("Crosswalk");
}

Node *CrossWalk::junction() const
{
    return d->junction;
}

// The junction decides from which end of a lane its offset counts, so a new one moves the
// crosswalk even if the lanes and offsets stay.
void CrossWalk::setJunction(Node *node)
{
    if (node == d->junction)
        return;
    d->junction = node;
    setChanged(nullptr, dfOwnGeometry);
}

Lane *CrossWalk::lane1() const
{
    return d->lane1;
}

Lane *CrossWalk::lane2() const
{
    return d->lane2;
}

void CrossWalk::setLane1(Lane *lane)
{
    setLane(lane, true);
}

void CrossWalk::setLane2(Lane *lane)
{
    setLane(lane, false);
}

// Shared body of setLane1 and setLane2; first picks the field to change. A null lane is allowed
// and leaves the crosswalk without geometry.
void CrossWalk::setLane(Lane *lane, bool first)
{
    Lane *&current = first ? d->lane1 : d->lane2;
    if (lane == current)
        return;
    Lane *old = current;
    // The field is changed before the links are compared. With lane L on both sides, setLane1(M)
    // finds L still in lane2 and leaves its link; a later setLane2(M) finds L on neither side and
    // unlinks it.
    current = lane;
    // A lane that is still the other lane of the crosswalk keeps its link.
    if (old && old != (first ? d->lane2 : d->lane1))
        old->unlinkObject(this);
    if (lane)
        lane->linkObject(this);
    setChanged(nullptr, dfOwnGeometry);
}

QString CrossWalk::lane1name() const
{
    return d->lane1 ? d->lane1->printableName() : QString();
}

QString CrossWalk::lane2name() const
{
    return d->lane2 ? d->lane2->printableName() : QString();
}

double CrossWalk::offset1() const
{
    return d->offset1;
}

double CrossWalk::offset2() const
{
    return d->offset2;
}

void CrossWalk::setOffset1(double offset)
{
    if (Road::sameValue(offset, d->offset1))
        return;
    d->offset1 = offset;
    // Marked before the signal goes out, so a listener that asks for the geometry gets it for the
    // new offset.
    setChanged(nullptr, dfOwnGeometry);
    emit offset1Changed(QVariant(offset));
}

void CrossWalk::setOffset2(double offset)
{
    if (Road::sameValue(offset, d->offset2))
        return;
    d->offset2 = offset;
    setChanged(nullptr, dfOwnGeometry);
    emit offset2Changed(QVariant(offset));
}

// Bringing the geometry up to date does not alter the width, but it clears the change mark, so the
// next setWidth is passed on again.
double CrossWalk::width()
{
    updateGeometry();
    return d->width;
}

// A number that takesDocumentNumber refuses leaves the width as it was and sends no signal.
// Negative widths become 0.
void CrossWalk::setWidth(double width)
{
    if (!KavKernel::takesDocumentNumber("CrossWalk::setWidth", width))
        return;
    if (width < 0)
        width = 0;
    if (Road::fuzzyEqual(width, d->width))
        return;
    d->width = width;
    // With a bit already set, the geometry is due anyway and will pick up the new width when it is
    // worked out.
    if (d->dirty == 0)
        setChanged(nullptr, dfOwnGeometry);
    emit widthChanged(QVariant(width));
}

double CrossWalk::maxSpeed() const
{
    return d->maxSpeed;
}

// No geometry depends on the speed, so nothing is marked and no signal is sent; toVariantMap finds
// the difference by comparing values.
void CrossWalk::setMaxSpeed(double speed)
{
    if (!Road::sameValue(speed, d->maxSpeed))
        d->maxSpeed = speed;
}

int CrossWalk::button1() const
{
    return d->button1;
}

int CrossWalk::button2() const
{
    return d->button2;
}

void CrossWalk::setButton1(int button)
{
    d->button1 = button;
}

void CrossWalk::setButton2(int button)
{
    d->button2 = button;
}

const GeoPolyline &CrossWalk::skeleton()
{
    updateGeometry();
    return d->skeleton;
}

const GeoShape &CrossWalk::shape()
{
    updateGeometry();
    return d->shape;
}

double CrossWalk::length()
{
    updateGeometry();
    return d->length;
}

QLineF CrossWalk::line1()
{
    updateGeometry();
    return d->line1;
}

QLineF CrossWalk::line2()
{
    updateGeometry();
    return d->line2;
}

// Returns the first signal group among the linked objects, or nullptr if there is none.
SignalGroup *CrossWalk::signalGroup() const
{
    const QList<NetObject *> linked = linkedObjects();
    for (NetObject *obj : linked) {
        if (auto *group = qobject_cast<SignalGroup *>(obj))
            return group;
    }
    return nullptr;
}

QString CrossWalk::signalGroupName() const
{
    SignalGroup *group = signalGroup();
    return group ? group->printableName() : QString();
}

// Gives -1 when no signal group is linked, the same value unlinkObject sends out.
int CrossWalk::signalGroupTlId() const
{
    SignalGroup *group = signalGroup();
    return group ? group->tlId() : -1;
}

QList<WalkingArea *> CrossWalk::walkingAreas() const
{
    QList<WalkingArea *> list;
    const QList<NetObject *> linked = linkedObjects();
    for (NetObject *obj : linked) {
        if (auto *area = qobject_cast<WalkingArea *>(obj))
            list.append(area);
    }
    return list;
}

// The base class takes the link first, so a listener that calls signalGroup() in answer to the
// signals works on the updated links.
void CrossWalk::linkObject(NetObject *obj)
{
    NetObject::linkObject(obj);
    if (auto *group = qobject_cast<SignalGroup *>(obj)) {
        emit signalGroupNameChanged(group->printableName());
        emit signalGroupTlIdChanged(group->tlId());
    }
}

void CrossWalk::unlinkObject(NetObject *obj)
{
    NetObject::unlinkObject(obj);
    if (qobject_cast<SignalGroup *>(obj)) {
        emit signalGroupNameChanged(QString());
        emit signalGroupTlIdChanged(-1);
    }
}

// Collects what must be there before this crosswalk can be read: load looks up the junction and
// both lanes by id and fails without them. Each lane then adds what it needs itself.
QSet<NetObject *> CrossWalk::neededToplevelObjects()
{
    QSet<NetObject *> needed;
    needed.reserve(16);
    if (d->junction)
        needed.insert(d->junction);
    for (Lane *lane : {d->lane1, d->lane2}) {
        if (!lane)
            continue;
        needed.insert(lane);
        lane->addNeededToplevelObjects(needed);
    }
    return needed;
}

int CrossWalk::changesFlags() const
{
    return d->dirty;
}

// Marks the geometry as out of date and passes the news on. Flags already set in dirty are
// dropped: with dirty 1 and flags 1, newBits is 0 and the call ends. Dependants therefore hear
// once until a getter has worked the geometry out again, and a notice that comes back round
// through other objects stops here.
void CrossWalk::setChanged(NetObject *sender, ChangesFlags flags)
{
    const int newBits = int(flags) & ~d->dirty;
    if (!newBits)
        return;
    // Set before anything is notified, which is what ends such a round trip.
    d->dirty |= int(flags);
    NetObject *target = startSetChanged(sender, newBits);
    if (newBits & dfOwnGeometry) {
        const QList<WalkingArea *> areas = walkingAreas();
        for (WalkingArea *area : areas) {
            // A walking area with a shape of its own does not follow the crosswalk, so it is left
            // alone.
            if (area->autoShape())
                area->setChanged(target, WalkingArea::dfOwnGeometry);
        }
    }
    endSetChanged(target);
}

// Works out all derived geometry in one go. It finds a point on each lane, joins the points to a
// centre line, picks the outer border of each lane, and intersects the centre line and its two
// parallels with those borders. The first two intersections become the skeleton, the next four the
// outline.
void CrossWalk::updateGeometry()
{
    if (!(d->dirty & dfOwnGeometry))
        return;
    // Cleared up front, so a derivation that fails is not tried again on each getter call but
    // waits for the next change.
    d->dirty &= ~dfOwnGeometry;
    // Old results go first, so that a return without lanes cannot leave the geometry of earlier
    // lanes behind.
    d->skeleton.clear();
    d->shape.clear();
    d->line1 = QLineF(0, 0, 0, 0);
    d->line2 = QLineF(0, 0, 0, 0);
    if (!d->lane1 || !d->lane2) {
        d->length = 0;
        return;
    }

    // From here on a and b are the lanes in working order, which may be the reverse of lane1 and
    // lane2. Whatever is stored must be put back in the caller's order, as is done for the
    // skeleton and the side lines below.
    Lane *a = d->lane1;
    Lane *b = d->lane2;
    double distA = d->offset1;
    double distB = d->offset2;
    Edge *edge = a->edge();
    // Two lanes of one edge are taken from right to left, so that both
    // orders give the same crosswalk.
    const bool reversed = edge && edge == b->edge() && edge->laneIndex(a) > edge->laneIndex(b);
    if (reversed) {
        std::swap(a, b);
        std::swap(distA, distB);
    }
    // Half the crosswalk's extent along the road: 2 for the default width of 4.
    const double h = d->width * 0.5;

    // Offsets count from the junction end of a lane.
    const GeoPolyline fullA = a->fullSkeleton();
    // Turns the offset into a distance from the lane's start. On a lane of length 100 with offset
    // 5, the point is at 95 if the lane ends at the junction and at 5 if it does not.
    const double atA = a->endNode() == d->junction ? a->fullLength() - distA : distA;
    QPointF pointA;
    fullA.lineAtDistance(atA, true, &pointA);
    const QLineF segmentA = fullA.lineAtDistance(atA + h, true);
    const double halfA = a->width() * 0.5;
    // Both borders of the lane, half its width to either side. Which one is the outer border is
    // not known until the centre line exists.
    const QLineF bordersA[2] = {flatParallel(segmentA, halfA, true),
                                flatParallel(segmentA, -halfA, true)};

    const GeoPolyline fullB = b->fullSkeleton();
    const double atB = b->endNode() == d->junction ? b->fullLength() - distB : distB;
    QLineF centre;
    // One lane on both sides gives no second point to draw to, so the centre line is built square
    // to the lane. In this case offset1 alone places it.
    if (a == b) {
        // Across the one lane, as wide as the lane, centred on the point.
        centre = segmentA.normalVector();
        // The line is moved to start at the point, cut to the lane's width, turned round and then
        // pulled back by half its length. For a lane 3 wide it ends up reaching 1.5 to each side
        // of the point.
        centre.translate(pointA - centre.p1());
        centre.setLength(a->width());
        centre.setAngle(centre.angle() + 180);
        centre.translate((centre.p1() - centre.p2()) * 0.5);
    } else {
        QPointF pointB;
        fullB.lineAtDistance(atB, true, &pointB);
        centre = QLineF(pointA, pointB);
    }
    const QLineF segmentB = fullB.lineAtDistance(atB - h, true);
    const double halfB = b->width() * 0.5;
    const QLineF bordersB[2] = {flatParallel(segmentB, halfB, true),
                                flatParallel(segmentB, -halfB, true)};

    // The outer borders: the candidates farther from the other end.
    const QLineF side1 =
        flatDistance(bordersA[0].p1(), centre.p2()) >= flatDistance(bordersA[1].p1(), centre.p2())
            ? bordersA[0]
            : bordersA[1];
    // If the borders of lane b lie 10 and 13 from the start of the centre line, the one at 13 is
    // the outer border. On a tie the first candidate wins.
    const QLineF side2 =
        flatDistance(bordersB[0].p1(), centre.p1()) >= flatDistance(bordersB[1].p1(), centre.p1())
            ? bordersB[0]
            : bordersB[1];
    // The centre line shifted half the width to either side.
    const QLineF shiftedT = flatParallel(centre, h, true);
    const QLineF shiftedU = flatParallel(centre, -h, true);

    // Intersections beyond the ends of the lines count too, because the centre line as drawn ends
    // in the middle of the lanes and has to be prolonged to reach the outer borders. What is left
    // as a failure is chiefly parallel lines.
    auto cross = [](const QLineF &l1, const QLineF &l2, QPointF *x) {
        return l1.intersects(l2, x) != QLineF::NoIntersection;
    };
    // Leaves an empty skeleton and shape and a length of 0, so that callers do not get an outline
    // with corners missing.
    auto fail = [this]() {
        d->skeleton.clear();
        d->shape.clear();
        d->length = 0;
    };
    QPointF x;
    if (!cross(centre, side1, &x))
        return fail();
    d->skeleton.append(x);
    if (!cross(centre, side2, &x))
        return fail();
    // When the lanes were swapped, side2 belongs to lane 1. Its point then goes in front, which
    // keeps the skeleton running from lane 1's side to lane 2's.
    if (reversed)
        d->skeleton.prepend(x);
    else
        d->skeleton.append(x);
    d->length = d->skeleton.length();
    // Corners from lane 1's side round to lane 2's side; the side lines run
    // along the outer borders.
    const QLineF *corners[4][2] = {
        {&shiftedU, &side1}, {&shiftedT, &side1}, {&shiftedT, &side2}, {&shiftedU, &side2}};
    // Corners 0 and 1 lie on side1 and become the start and end of line1; corners 2 and 3 lie on
    // side2 and fill line2 in the same way. The order U, T, T, U walks round the outline without
    // crossing it.
    for (int i = 0; i < 4; ++i) {
        if (!cross(*corners[i][0], *corners[i][1], &x))
            return fail();
        d->shape.append(x);
        QLineF &side = i < 2 ? d->line1 : d->line2;
        if (i % 2 == 0)
            side.setP1(x);
        else
            side.setP2(x);
    }
    d->shape.close();
    // The loop filled the side lines in working order; this gives line1 back to lane 1.
    if (reversed)
        std::swap(d->line1, d->line2);

    // load leaves these properties waiting if the element did not hold them. The first geometry
    // worked out then serves as the value to compare with, so that it does not count as a change.
    if (propertyIsWaitingForSnapshot(x_skeleton))
        updateWaitingPropertySnapshot(x_skeleton, SnapshotText::polyline(d->skeleton));
    if (propertyIsWaitingForSnapshot(x_shape))
        updateWaitingPropertySnapshot(x_shape, SnapshotText::shape(d->shape));
}

// The inputs are written in any case, the derived geometry just with fullData. Offsets and width
// are rounded to two decimals.
void CrossWalk::save(QXmlStreamWriter &writer, bool fullData)
{
    KavKernel::startElement(writer, tag(), this);
    saveDynamicProperties(writer);
    if (d->junction)
        KavKernel::writeAttribute(writer, x_junc, KavKernel::integerText(d->junction->id()));
    if (d->lane1)
        KavKernel::writeAttribute(writer, x_lane1, KavKernel::integerText(d->lane1->id()));
    KavKernel::writeNumberAttribute(writer, x_dist1, Road::fixed(d->offset1, 2));
    if (d->lane2)
        KavKernel::writeAttribute(writer, x_lane2, KavKernel::integerText(d->lane2->id()));
    KavKernel::writeNumberAttribute(writer, x_dist2, Road::fixed(d->offset2, 2));
    KavKernel::writeNumberAttribute(writer, x_width, Road::fixed(d->width, 2));
    if (fullData) {
        // Needed because the lines below read the stored fields directly and not through the
        // getters.
        updateGeometry();
        KavKernel::writeAttribute(writer, x_skeleton, d->skeleton.toString(false));
        KavKernel::writeAttribute(writer, x_shape, d->shape.toString(false));
        KavKernel::writeAttribute(writer, x_line1, GeoPolyline(d->line1).toString(false));
        KavKernel::writeAttribute(writer, x_line2, GeoPolyline(d->line2).toString(false));
    }
    if (d->button1 >= 0)
        KavKernel::writeAttribute(writer, x_button1, QString::number(d->button1));
    if (d->button2 >= 0)
        KavKernel::writeAttribute(writer, x_button2, QString::number(d->button2));
    // The default speed of 1.3 is left out without fullData, and load puts it back when the
    // attribute is missing.
    if (!Road::sameValue(d->maxSpeed, defaultMaxSpeed) || fullData)
        KavKernel::writeNumberAttribute(writer, x_max_speed, Road::keptFixed(d->maxSpeed, 2));
    // The crosswalk's own attributes are complete by now; QXmlStreamWriter takes attributes only
    // before the content of an element.
    NetObject::save(writer, fullData);
    writer.writeEndElement();
}

// Reads the element into this object, new or already in use. Junction, both lanes and both
// distances are required, and the objects they name must already be in the network; errors are
// thrown as a QString with the position in the document.
void CrossWalk::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    // With the flags already set, setChanged finds nothing new and returns, so the setters used
    // below send no change notices about a half-read crosswalk.
    d->dirty = dfAll;
    NetObject::load(reader, network, fullData);
    // A copy, since the reader moves on when nested elements are read further down.
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;

    auto readId = [&](const QString &name) {
        // 0 is the fallback for a missing attribute, so it cannot serve as an id here.
        const int id = readIntAttribute(reader, attributes, known, name, false, 0);
        if (id == 0)
            throw QString(xmlPositionPrefix(reader) + msgAttributeNotDefined.arg(name));
        return id;
    };
    const int junctionId = readId(x_junc);
    auto *junction = network ? qobject_cast<Node *>(network->findObject(junctionId)) : nullptr;
    if (!junction)
        throw QString(xmlPositionPrefix(reader) + tr("junction '%1' not exist").arg(junctionId));
    setJunction(junction);
    auto readLane = [&](const QString &name) {
        const int laneId = readId(name);
        auto *lane = network ? qobject_cast<Lane *>(network->findObject(laneId)) : nullptr;
        if (!lane)
            throw QString(xmlPositionPrefix(reader) + tr("lane '%1' not exist").arg(laneId));
        return lane;
    };
    setLane1(readLane(x_lane1));
    setLane2(readLane(x_lane2));
    auto readDistance = [&](const QString &name) {
        const double distance = readDoubleAttribute(reader, attributes, known, name, false);
        // NaN is the fallback for a missing distance. Unlike the width, a distance has no default
        // to fall back on.
        if (qIsNaN(distance))
            throw QString(xmlPositionPrefix(reader) + msgAttributeNotDefinedOrInvalid.arg(name));
        return distance;
    };
    setOffset1(readDistance(x_dist1));
    setOffset2(readDistance(x_dist2));

    // Values the element leaves out take their defaults, so that a crosswalk
    // read again in place ends as a freshly read one.
    const double width = readDoubleAttribute(reader, attributes, known, x_width, false);
    setWidth(qIsNaN(width) ? defaultWidth : width);
    const double maxSpeed = readDoubleAttribute(reader, attributes, known, x_max_speed, false);
    d->maxSpeed = qIsNaN(maxSpeed) ? defaultMaxSpeed : maxSpeed;
    d->button1 = readIntAttribute(reader, attributes, known, x_button1, false, -1);
    d->button2 = readIntAttribute(reader, attributes, known, x_button2, false, -1);

    GeoUtil *converter = Road::coordinateConverter(network);
    auto readPolyline = [&](const QString &name) {
        return GeoPolyline::fromGeoString(
            readStringAttribute(reader, attributes, known, name, false, QString()), converter);
    };
    // Attributes that are absent give an empty path or shape. What is read here lasts if fullData
    // is set; without it the geometry is marked as out of date at the end and replaced when first
    // asked for.
    d->skeleton = readPolyline(x_skeleton);
    d->shape = GeoShape::fromGeoString(
        readStringAttribute(reader, attributes, known, x_shape, false, QString()), converter);
    // Each side line is stored as a two-point path, whose last segment is the line itself.
    d->line1 = readPolyline(x_line1).lastLine();
    d->line2 = readPolyline(x_line2).lastLine();
    // The length follows the stored centre line.
    d->length = d->skeleton.isEmpty() ? qQNaN() : d->skeleton.length();

    // The values as read become the state that toVariantMap compares with when asked for changes.
    // The lanes cannot be null here, as readLane has thrown otherwise.
    keepProperty(x_junc, junction->id());
    keepProperty(x_lane1, d->lane1->id());
    keepProperty(x_lane2, d->lane2->id());
    keepProperty(x_dist1, d->offset1);
    keepProperty(x_dist2, d->offset2);
    keepProperty(x_width, d->width);
    keepProperty(x_max_speed, d->maxSpeed);
    keepProperty(x_button1, d->button1);
    keepProperty(x_button2, d->button2);
    if (d->skeleton.isEmpty())
        waitSnapshotForProperty(x_skeleton);
    else
        keepProperty(x_skeleton, SnapshotText::polyline(d->skeleton));
    if (d->shape.isEmpty())
        waitSnapshotForProperty(x_shape);
    else
        keepProperty(x_shape, SnapshotText::shape(d->shape));

    loadCustomobjects(reader, network);
    // The names handled above are in known; the remaining attributes are dealt with here.
    loadUnknownAttributes(attributes, known);

    // Lifts the silence from the start of load. With fullData the stored geometry is taken as
    // current and just the signal goes out; otherwise setChanged(dfAll) marks it for derivation
    // and tells the walking areas.
    d->dirty = 0;
    if (fullData)
        emit changed(this, dfAll);
    else
        setChanged(nullptr, dfAll);

    keepProperty(x_props, dynamicPropertiesToVariantMap());
    endPropertiesSnapshot();
}

// Builds the map of properties, or of just those that differ from the last snapshot. Width,
// skeleton and shape come through their getters, so geometry that is due is worked out before it
// is compared.
QMap<QString, QVariant> CrossWalk::toVariantMap(bool onlyChanged, bool updateSnapshot)
{
    QMap<QString, QVariant> map = NetObject::toVariantMap(onlyChanged, updateSnapshot);
    if (d->junction)
        updateMapIfPropertyChanged(x_junc, d->junction->id(), onlyChanged, &map, updateSnapshot);
    if (d->lane1)
        updateMapIfPropertyChanged(x_lane1, d->lane1->id(), onlyChanged, &map, updateSnapshot);
    if (d->lane2)
        updateMapIfPropertyChanged(x_lane2, d->lane2->id(), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_dist1, d->offset1, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_dist2, d->offset2, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_width, width(), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_max_speed, d->maxSpeed, onlyChanged, &map, updateSnapshot);
    if (d->button1 > 0)
        updateMapIfPropertyChanged(x_button1, d->button1, onlyChanged, &map, updateSnapshot);
    if (d->button2 > 0)
        updateMapIfPropertyChanged(x_button2, d->button2, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_skeleton, skeleton().toWKT2(2), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_shape, shape().toWKT2(2), onlyChanged, &map, updateSnapshot);
    // The id goes in last: if it were there from the start, a map without changes would not be
    // empty.
    if (!onlyChanged || !map.isEmpty())
        map.insert(x_id, id());
    if (updateSnapshot)
        endPropertiesSnapshot();
    return map;
}

} // namespace Kavrela
