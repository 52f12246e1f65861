// Legacy crosswalk: geometry, element reader and writer.
#include "crosswalk.h"

#include "legacy/model/geometrypass_p.h"
#include "edge.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/model/kavrel.h"
#include "legacy/model/removalwatch_p.h"
#include "lane.h"
#include "node.h"
#include "legacy/control/signalgroup.h"
#include "walkingarea.h"
#include "legacy/model/xmlreaders.h"
#include "geometry/kernel/numbertext.h"
#include "geometry/kernel/attributewriter.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// State behind CrossWalk. shape, skeleton, line1 and line2 are results of updateGeometry and match
// the inputs only while stale is false. The pointers are links and not ownership: the destructor
// unregisters the crosswalk from its lanes, signal group and walking areas but deletes none of
// them.
class CrossWalkPrivate
{
public:
    // A crosswalk at a junction that goes goes with it, as it does with its
    // lanes.
    explicit CrossWalkPrivate(CrossWalk *crosswalk)
        : junctionWatch(crosswalk,
                        [crosswalk](NetObject *node) {
                            // The watch may act only for the junction the crosswalk has now, not
                            // for one that has since been replaced, hence the comparison.
                            if (crosswalk->junction() == node)
                                delete crosswalk;
                        })
    {
    }

    RemovalWatch junctionWatch;
    // True from the start, so setDirty returns early on a new crosswalk and does not queue it;
    // load therefore calls markPending itself.
    bool stale = true;
    Node *junction = nullptr;
    Lane *lane1 = nullptr;
    Lane *lane2 = nullptr;
    // Distances from the junction end of each lane. On a lane that ends at the junction they count
    // backwards: with a full length of 50 and an offset of 5 the crosswalk lies at 45 along the
    // lane.
    double offset1 = 0;
    double offset2 = 0;
    double width = 4.0;
    GeoShape shape;
    QLineF line1;
    QLineF line2;
    GeoPolyline skeleton;
    SignalGroup *signalGroup = nullptr;
    double maxSpeed = 1.3;
    // A negative number stands for no button; save writes only numbers from 0 up.
    int button1 = -1;
    int button2 = -1;
    QList<WalkingArea *> walkingAreas;
};

namespace {

QString fixed3(double value)
{
    return KavKernel::keptFixedText(value, 3);
}

QString midpointText(const QLineF &line)
{
    const QPointF p = line.center();
    // Fixed notation keeps the digits of a coordinate: the default format of QString::number has
    // six significant ones and would turn 37.12345678 into 37.1235.
    return QString::number(p.x(), 'f', 8) + QLatin1Char(',') + QString::number(p.y(), 'f', 8);
}

// Crossing of two infinite lines; false for parallel lines.
bool crossing(const QLineF &a, const QLineF &b, QPointF *p)
{
    return a.intersects(b, p) != QLineF::NoIntersection;
}

} // namespace

CrossWalk::CrossWalk(QObject *parent) : NetObject(parent), d(new CrossWalkPrivate(this))
{
}

CrossWalk::~CrossWalk()
{
    // Has to come first, while the lanes, the group and the walking areas are still linked.
    callBeforeDestroyed();
    if (d->lane1)
        d->lane1->removeCrosswalk(this);
    // A crosswalk across one lane has that lane in both slots but is registered there once, so it
    // is taken off once.
    if (d->lane2 && d->lane2 != d->lane1)
        d->lane2->removeCrosswalk(this);
    if (d->signalGroup)
        d->signalGroup->removeCrossWalk(this);
    // Each walking area takes the crosswalk off this list.
    while (!d->walkingAreas.isEmpty()) {
        WalkingArea *area = d->walkingAreas.constFirst();
        area->removeCrosswalk(this, nullptr);
        // Taken off here as well, so that the loop ends whatever removeCrosswalk leaves in the
        // list.
        d->walkingAreas.removeAll(area);
    }
    delete d;
}

QString CrossWalk::tag()
{
    return QStringLiteral("CrossWalk");
}

CrossWalk *CrossWalk::fromStream(QXmlStreamReader &reader, Kavrel *network)
{
    // On another element the result is null and the reader has not moved, so the caller can still
    // offer the element to another type.
    if (reader.name() != tag())
        return nullptr;
    auto *crosswalk = new CrossWalk(network);
    crosswalk->load(reader, network);
    return crosswalk;
}

void CrossWalk::setDirty()
{
    // Only the first change after an update does any work. Later ones find the mark set and tell
    // neither the walking areas nor the pending list again.
    if (d->stale)
        return;
    for (WalkingArea *area : qAsConst(d->walkingAreas)) {
        if (area->autoShape())
            area->setDirty();
    }
    d->stale = true;
    markPending(this);
}

Node *CrossWalk::junction() const
{
    return d->junction;
}

void CrossWalk::setJunction(Node *node)
{
    if (node == d->junction)
        return;
    // The watch and the pointer have to change together: the watch's callback deletes the
    // crosswalk only for the node stored in junction.
    d->junctionWatch.watch(node);
    d->junction = node;
    setDirty();
}

Lane *CrossWalk::lane1() const
{
    return d->lane1;
}

Lane *CrossWalk::lane2() const
{
    return d->lane2;
}

void CrossWalk::replaceLane(Lane *&slot, Lane *lane)
{
    if (lane == slot)
        return;
    // slot refers to d->lane1 or d->lane2 itself, so the new lane has to be stored before old is
    // compared with both ends. With both ends on lane A, setLane1(B) leaves A in lane2, and A
    // keeps the crosswalk.
    Lane *old = slot;
    slot = lane;
    // A lane keeps the crosswalk while either end lies on it.
    if (old && old != d->lane1 && old != d->lane2)
        old->removeCrosswalk(this);
    // The lane may already hold the crosswalk through the other end; it must not be registered
    // twice.
    if (lane && !lane->crosswalks().contains(this))
        lane->addCrosswalk(this);
    setDirty();
}

void CrossWalk::setLane1(Lane *lane)
{
    replaceLane(d->lane1, lane);
}

void CrossWalk::setLane2(Lane *lane)
{
    replaceLane(d->lane2, lane);
}

QString CrossWalk::lane1name() const
{
    return d->lane1 ? d->lane1->printableName() : QString();
}

QString CrossWalk::lane2name() const
{
    return d->lane2 ? d->lane2->printableName() : QString();
}

double CrossWalk::offset1()
{
    if (d->stale)
        emit dirty();
    return d->offset1;
}

double CrossWalk::offset2()
{
    if (d->stale)
        emit dirty();
    return d->offset2;
}

void CrossWalk::setOffset1(double offset)
{
    if (offset == d->offset1)
        return;
    d->offset1 = offset;
    // Marked stale before the signal, so that a listener that reads the shape in response asks for
    // an update instead of getting the old shape.
    setDirty();
    emit offset1Changed(QVariant(offset));
}

void CrossWalk::setOffset2(double offset)
{
    if (offset == d->offset2)
        return;
    d->offset2 = offset;
    setDirty();
    emit offset2Changed(QVariant(offset));
}

double CrossWalk::width() const
{
    return d->width;
}

void CrossWalk::setWidth(double width)
{
    if (!KavKernel::takesDocumentNumber("CrossWalk::setWidth", width))
        return;
    // A negative width becomes 0 and is not refused, so the half width used by updateGeometry
    // never turns the sides round.
    if (width < 0)
        width = 0;
    // Relative comparison. From 4.0 to 4.0000001 the left side is about 100000 against 4, which is
    // a change; a difference of 1e-12 gives about 1 and is ignored. When either width is 0 the
    // right side is 0, so only two equal widths count as the same.
    if (qAbs(d->width - width) * 1e12 <= qMin(qAbs(d->width), qAbs(width)))
        return;
    d->width = width;
    setDirty();
    emit widthChanged(QVariant(width));
}

double CrossWalk::maxSpeed() const
{
    return d->maxSpeed;
}

void CrossWalk::setMaxSpeed(double speed)
{
    // The speed takes no part in the geometry, so nothing is marked stale.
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

// While the crosswalk is stale, dirty() asks for the update, which has to run within the emit for
// the result to be current. The reference is to the member itself, which the next updateGeometry
// overwrites. skeleton, line1 and line2 work the same way.
const GeoShape &CrossWalk::shape()
{
    if (d->stale)
        emit dirty();
    return d->shape;
}

const GeoPolyline &CrossWalk::skeleton()
{
    if (d->stale)
        emit dirty();
    return d->skeleton;
}

QLineF CrossWalk::line1()
{
    if (d->stale)
        emit dirty();
    return d->line1;
}

QLineF CrossWalk::line2()
{
    if (d->stale)
        emit dirty();
    return d->line2;
}

double CrossWalk::length()
{
    return skeleton().length();
}

SignalGroup *CrossWalk::signalGroup() const
{
    return d->signalGroup;
}

void CrossWalk::setSignalGroup(SignalGroup *group)
{
    // Stores the crosswalk's side of the link only. SignalGroup calls it as a friend, and the
    // destructor uses the pointer to take the crosswalk off the group.
    d->signalGroup = group;
}

QString CrossWalk::signalGroupName() const
{
    return d->signalGroup ? d->signalGroup->printableName() : QString();
}

int CrossWalk::signalGroupTlId() const
{
    return d->signalGroup ? d->signalGroup->tlId() : -1;
}

QList<WalkingArea *> CrossWalk::walkingAreas() const
{
    return d->walkingAreas;
}

void CrossWalk::fitItemEnds()
{
    // Both lists are held as copies, because addCrossWalk works on the area whose items are being
    // walked.
    const QList<WalkingArea *> areas = d->walkingAreas;
    for (WalkingArea *area : areas) {
        const QList<WalkingArea::Item *> items = area->items();
        for (const WalkingArea::Item *item : items) {
            if (item->crosswalk == this && item->lane)
                area->addCrossWalk(this, item->lane, item->cwStart);
        }
    }
}

void CrossWalk::save(QXmlStreamWriter &writer, bool full)
{
    KavKernel::startElement(writer, tag(), this);
    saveDynamicProperties(writer);
    if (d->junction)
        KavKernel::writeAttribute(writer, QStringLiteral("junc"), QString::number(d->junction->id()));
    if (d->lane1)
        KavKernel::writeAttribute(writer, QStringLiteral("lane1"), QString::number(d->lane1->id()));
    KavKernel::writeNumberAttribute(writer, QStringLiteral("dist1"), fixed3(d->offset1));
    if (d->lane2)
        KavKernel::writeAttribute(writer, QStringLiteral("lane2"), QString::number(d->lane2->id()));
    KavKernel::writeNumberAttribute(writer, QStringLiteral("dist2"), fixed3(d->offset2));
    KavKernel::writeNumberAttribute(writer, QStringLiteral("width"), fixed3(d->width));
    if (full) {
        // Read through the getters and not from d, so that a stale crosswalk is updated before its
        // derived values are written.
        KavKernel::writeAttribute(writer, QStringLiteral("pos1"), midpointText(line1()));
        KavKernel::writeAttribute(writer, QStringLiteral("pos2"), midpointText(line2()));
    }
    if (d->button1 >= 0)
        KavKernel::writeAttribute(writer, QStringLiteral("button1"), QString::number(d->button1));
    if (d->button2 >= 0)
        KavKernel::writeAttribute(writer, QStringLiteral("button2"), QString::number(d->button2));
    // load puts back 1.3 when the attribute is missing, so the default here and the one there have
    // to stay equal.
    if (d->maxSpeed != 1.3 || full)
        KavKernel::writeNumberAttribute(writer, QStringLiteral("max_speed"), fixed3(d->maxSpeed));
    // Left out where it lies beyond the projection's reach: the reader
    // refuses such a shape.
    if (full && shape().isFinite())
        KavKernel::writeAttribute(writer, QStringLiteral("shape"), shape().toString(false));
    NetObject::save(writer, full);
    writer.writeEndElement();
}

void CrossWalk::load(QXmlStreamReader &reader, Kavrel *network)
{
    // Set by hand, because setDirty would return at once on a crosswalk that is stale already and
    // leave it out of the pending list.
    d->stale = true;
    markPending(this);
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    const int junctionId = readIntAttribute(attributes, known, QStringLiteral("junc"));
    if (junctionId == 0)
        throw xmlPositionPrefix(reader) + msgAttributeNotDefined.arg(QStringLiteral("junc"));
    // The junction, like the lanes below, has to be in the network before its crosswalk is read;
    // without a network the lookup counts as failed.
    auto *node = network ? qobject_cast<Node *>(network->findObject(junctionId)) : nullptr;
    if (!node)
        throw xmlPositionPrefix(reader) + tr("junction '%1' not exist").arg(junctionId);
    if (node != d->junction) {
        d->junctionWatch.watch(node);
        d->junction = node;
        d->stale = true;
        markPending(this);
    }
    for (const QString &name : {QStringLiteral("lane1"), QStringLiteral("lane2")}) {
        const int id = readIntAttribute(attributes, known, name);
        if (id == 0)
            throw xmlPositionPrefix(reader) + msgAttributeNotDefined.arg(name);
        auto *lane = network ? qobject_cast<Lane *>(network->findObject(id)) : nullptr;
        if (!lane)
            throw xmlPositionPrefix(reader) + tr("lane '%1' not exist").arg(id);
        if (name == QLatin1String("lane1"))
            setLane1(lane);
        else
            setLane2(lane);
    }
    // An element read again may move the crosswalk under the items of an
    // area that is not read again, and an item kept at its old end would be
    // written as one that reads back at the other.
    fitItemEnds();
    const double dist1 = readDoubleAttribute(attributes, known, QStringLiteral("dist1"));
    // Unlike the width and the speed, the offsets have no default: a missing or unreadable one
    // ends the read.
    if (qIsNaN(dist1))
        throw xmlPositionPrefix(reader) + msgAttributeNotDefinedOrInvalid.arg(QStringLiteral("dist1"));
    setOffset1(dist1);
    const double dist2 = readDoubleAttribute(attributes, known, QStringLiteral("dist2"));
    if (qIsNaN(dist2))
        throw xmlPositionPrefix(reader)
            + tr("'%1' attribute not defined or has invalid format").arg(QStringLiteral("dist2"));
    setOffset2(dist2);
    // A value the element does not carry is the default, also when a
    // crosswalk with other values reads its element again (an undo): the
    // writer leaves out the speed at 1.3 and the buttons that are not there.
    const double width = readDoubleAttribute(attributes, known, QStringLiteral("width"));
    setWidth(qIsNaN(width) ? 4.0 : width);
    const double speed = readDoubleAttribute(attributes, known, QStringLiteral("max_speed"));
    d->maxSpeed = qIsNaN(speed) ? 1.3 : speed;
    for (const QString &name : {QStringLiteral("button1"), QStringLiteral("button2")}) {
        // A missing number reads as 0, as the checks of the ids above show, and 0 would pass for a
        // button. Absence is therefore tested first and becomes -1.
        const int button = attributes.hasAttribute(name) ? readIntAttribute(attributes, known, name) : -1;
        (name == QLatin1String("button1") ? d->button1 : d->button2) = button;
    }
    // Derived on every update; never read back.
    known << QStringLiteral("pos1") << QStringLiteral("pos2") << QStringLiteral("shape");
    loadCustomobjects(reader, network);
    // Comes after the other reads, since known has to hold the names they have dealt with; a name
    // not in it is treated as unknown.
    loadUnknownAttributes(reader, attributes, known);
}

// Builds the outline from four lines: the outer borders S1 and S2 of the two lanes, and the centre
// line between the lanes shifted by half the width to either side. The corners are the crossings
// of these lines. Returns false only when there was nothing to update.
bool CrossWalk::updateGeometry()
{
    if (!d->stale)
        return false;
    if (!d->lane1 || !d->lane2) {
        d->stale = false;
        return true;
    }
    Lane *f = d->lane1;
    Lane *s = d->lane2;
    double dF = d->offset1;
    double dS = d->offset2;
    bool swapped = false;
    // Two lanes of one edge are worked on in index order, whichever of them is lane1. The results
    // are turned back at the end, so that line1 and the start of the skeleton still belong to
    // lane1.
    if (f->edge() && f->edge() == s->edge() && f->edge()->laneIndex(f) > f->edge()->laneIndex(s)) {
        std::swap(f, s);
        std::swap(dF, dS);
        swapped = true;
    }
    d->skeleton = GeoPolyline();
    d->shape = GeoShape();
    d->line1 = QLineF();
    d->line2 = QLineF();
    const double h = d->width * 0.5;

    const GeoPolyline fFull = f->fullSkeleton();
    if (f->endNode() == d->junction)
        dF = f->fullLength() - dF;
    QPointF c1;
    fFull.lineAtDistance(dF, true, &c1);
    // The direction of the borders is taken half a crosswalk width beyond C1, and for S half a
    // width before C2. At a distance of 45 and a width of 4 that is the segment at 47, which
    // matters where the lane bends.
    const QLineF fSegment = fFull.lineAtDistance(dF + h, true);
    const QLineF e1a = geoParallel(fSegment, f->width() / 2, true);
    const QLineF e1b = geoParallel(fSegment, -f->width() / 2, true);

    const GeoPolyline sFull = s->fullSkeleton();
    if (s->endNode() == d->junction)
        dS = s->fullLength() - dS;

    QLineF cl;
    // With one lane there is no second centre to aim at, so the centre line is the lane's normal
    // through C1, as long as the lane is wide and centred on C1. It is built in the plane, where
    // right angles and lengths hold.
    if (f == s) {
        QLineF normal = geoToXY(fSegment).normalVector();
        const QPointF c1xy = geoToXY(c1);
        normal.translate(c1xy - normal.p1());
        normal.setLength(f->width());
        normal.setAngle(normal.angle() + 180);
        normal.translate(c1xy - normal.center());
        cl = xyToGeo(normal);
    } else {
        QPointF c2;
        sFull.lineAtDistance(dS, true, &c2);
        cl = QLineF(c1, c2);
    }
    const QLineF sSegment = sFull.lineAtDistance(dS - h, true);
    const QLineF e2a = geoParallel(sSegment, s->width() / 2, true);
    const QLineF e2b = geoParallel(sSegment, -s->width() / 2, true);

    // The border farther from the other end is the outer one, so the crosswalk spans both lanes
    // entirely. For straight lanes 3 wide with centres 3 apart, F's borders are 4.5 and 1.5 from
    // C2 across the road, and the one at 4.5 is taken.
    const QLineF s1 = geoDistance(e1b.p1(), cl.p2()) > geoDistance(e1a.p1(), cl.p2()) ? e1b : e1a;
    // Across a single straight lane both borders of S are equally far from
    // C1: S2 is then the border on the other side than S1.
    const double toA = geoDistance(e2a.p1(), c1);
    const double toB = geoDistance(e2b.p1(), c1);
    QLineF s2 = toB > toA ? e2b : e2a;
    if (qAbs(toA - toB) <= 1e-6)
        s2 = geoDistance(e2b.p1(), s1.p1()) > geoDistance(e2a.p1(), s1.p1()) ? e2b : e2a;
    const QLineF k1 = geoParallel(cl, h, true);
    const QLineF k2 = geoParallel(cl, -h, true);

    QPointF p;
    // The lines count as infinite here, since a border is known only by one segment and the
    // crossing may lie beyond its ends.
    bool ok = crossing(cl, s1, &p);
    if (ok)
        d->skeleton.append(p);
    if (ok && (ok = crossing(cl, s2, &p))) {
        if (swapped)
            d->skeleton.prepend(p);
        else
            d->skeleton.append(p);
    }
    QPointF corners[4];
    // Neighbouring corners share a line, so the outline runs round without crossing itself. The
    // first two lie on S1 and form line1, the last two lie on S2 and form line2.
    const QLineF sides[4][2] = {{k2, s1}, {k1, s1}, {k1, s2}, {k2, s2}};
    for (int i = 0; i < 4 && ok; ++i) {
        ok = crossing(sides[i][0], sides[i][1], &corners[i]);
        if (!ok)
            break;
        d->shape.append(corners[i]);
        if (i == 0)
            d->line1.setP1(corners[i]);
        else if (i == 1)
            d->line1.setP2(corners[i]);
        else if (i == 2)
            d->line2.setP1(corners[i]);
        else
            d->line2.setP2(corners[i]);
    }
    if (ok) {
        d->shape.close();
        if (swapped)
            std::swap(d->line1, d->line2);
    } else {
        d->skeleton = GeoPolyline();
        d->shape = GeoShape();
    }
    // Cleared also when no shape could be built, so the same inputs are not tried again until
    // something marks the crosswalk stale.
    d->stale = false;
    return true;
}

bool CrossWalk::isStale() const
{
    return d->stale;
}

void CrossWalk::markStale()
{
    setDirty();
}

void CrossWalk::addWalkingArea(WalkingArea *area)
{
    // An area is listed once however often it registers, so setDirty tells it once and one removal
    // is enough.
    if (!d->walkingAreas.contains(area))
        d->walkingAreas.append(area);
}

void CrossWalk::removeWalkingArea(WalkingArea *area)
{
    d->walkingAreas.removeAll(area);
}
