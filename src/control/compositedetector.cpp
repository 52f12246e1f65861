/*
 * Keeps the road section between two detector groups and works out its path, length, edges and
 * validity only when they are asked for. A new group, a destroyed edge or an outside call of
 * setChanged merely sets the dfRecalculate bit; the next reader that passes through updateGeometry
 * clears it and rebuilds the section. Each rebuild drops the old edge links and makes new ones,
 * always on both sides, so that either object can find the other when it goes. Loading sets the
 * same bit by hand to keep its own steps silent, and either lets the stored path stand or asks for
 * a rebuild at the end.
 */
#include "compositedetector.h"
#include "model/elementwriters_p.h"

#include "detector.h"
#include "detectorgroup.h"

#include "geometry/geopolyline.h"
#include "model/netobjecttype.h"
#include "model/network.h"
#include "model/snapshottext_p.h"
#include "model/xmlnames.h"
#include "model/xmlreaders.h"
#include "road/connection.h"
#include "road/edge.h"
#include "road/lane.h"
#include "road/road_p.h"
#include "road/stopline.h"
#include "geometry/kernel/attributewriter.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <limits>

namespace Kavrela {

namespace {

// Both are in seconds and hold until a setter or load stores other values.
const int defaultMaxPresentTime = 180;
const int defaultMaxUnconnectedTime = 30;

// The lane that carries the first member of the group, or null.
Lane *firstMemberLane(DetectorGroup *group)
{
    // constFirst must not be called on an empty list, hence the test. The lane is the detector's
    // parent object; a parent of another type gives null.
    const QList<Detector *> members = group->detectors();
    return members.isEmpty() ? nullptr : qobject_cast<Lane *>(members.constFirst()->parent());
}

// The lane of the only member of the group, or null.
Lane *onlyMemberLane(DetectorGroup *group)
{
    // With a single detector the path can follow that detector's own lane. With several there is
    // no one lane to follow, and updateGeometry stays with the edge's line.
    const QList<Detector *> members = group->detectors();
    return members.size() == 1 ? qobject_cast<Lane *>(members.constFirst()->parent()) : nullptr;
}

// The distance along line of the foot of p, 0 when there is none.
double distanceAlong(const GeoPolyline &line, const QPointF &p)
{
    // NaN stands for no foot found, which cannot be mistaken for a real distance of 0. The caller
    // then cuts at the beginning of the line.
    double distance = qQNaN();
    line.pointOn(p, &distance, true);
    return qIsNaN(distance) ? 0 : distance;
}

// Zero and negative numbers become an invalid QVariant, so an unset number appears in the variant
// map as null and not as 0.
QVariant positiveOrNull(int value)
{
    return value > 0 ? QVariant(value) : QVariant();
}

} // namespace

class CompositeDetectorPrivate
{
public:
    // Pending ChangesFlag bits. While dfRecalculate is set, the skeleton, length, edges and
    // validity below may be out of date.
    int dirty = 0;
    DetectorGroup *start = nullptr;
    DetectorGroup *end = nullptr;
    QList<Edge *> edges;
    GeoPolyline skeleton;
    double length = 0;
    int tl = 0;
    int prog = 0;
    int phase = 0;
    int maxPresentTime = defaultMaxPresentTime;
    int maxUnconnectedTime = defaultMaxUnconnectedTime;
    int vorlexWI = 0;
    int vorlexWO = 0;
    // The last result. It outlives a recalculation that stops because an end has no members, and
    // validChanged is emitted only when a new result differs from it.
    bool valid = true;
};

CompositeDetector::CompositeDetector(QObject *parent)
    : NetObject(parent), d(new CompositeDetectorPrivate)
{
}

CompositeDetector::~CompositeDetector()
{
    // The loop walks its own list, because unlinkEdge takes entries out of the detector's link
    // list while it runs.
    const QList<NetObject *> linked = linkedObjects();
    for (NetObject *obj : linked) {
        if (auto *edge = qobject_cast<Edge *>(obj))
            unlinkEdge(edge);
    }
    // The groups hold a pointer to this detector, which would dangle if it stayed in their link
    // lists.
    for (DetectorGroup *group : {d->start, d->end}) {
        if (group)
            group->unlinkObject(this);
    }
    // Runs while d still exists, so getters called from here can still read their fields.
    callBeforeDestroyed();
    delete d;
    d = nullptr;
}

const QString &CompositeDetector::tag()
{
    static const QString name = QStringLiteral("CompositeDetector");
    return name;
}

NetObject *CompositeDetector::fromStream(QXmlStreamReader &reader, Network *network, bool fullData)
{
    return netObjectFromStream<CompositeDetector>(reader, network, fullData);
}

QString CompositeDetector::jsonTag() const
{
    static const QString name = QStringLiteral("composite_detector");
    return name;
}

QString CompositeDetector::className() const
{
    return tr("Composite detector");
}

DetectorGroup *CompositeDetector::start() const
{
    return d->start;
}

DetectorGroup *CompositeDetector::end() const
{
    return d->end;
}

void CompositeDetector::setStart(DetectorGroup *group)
{
    setGroup(d->start, d->end, group);
}

void CompositeDetector::setEnd(DetectorGroup *group)
{
    setGroup(d->end, d->start, group);
}

// held refers to d->start or d->end itself, so the assignment changes the field. If A is at both
// ends and setStart(B) is called, A keeps its link because it is still the end, and B is linked as
// well.
void CompositeDetector::setGroup(DetectorGroup *&held, DetectorGroup *other, DetectorGroup *group)
{
    if (group == held)
        return;
    // A group at both ends keeps the link while it holds the other end.
    if (held && held != other)
        held->unlinkObject(this);
    held = group;
    if (group)
        group->linkObject(this);
    setChanged(nullptr, dfRecalculate);
}

const QList<Edge *> &CompositeDetector::edges() const
{
    return d->edges;
}

// Both sides are linked: the edge needs the detector to report its destruction, and the detector's
// own list is what the later clean-up walks.
void CompositeDetector::linkEdge(Edge *edge)
{
    edge->linkObject(this);
    linkObject(edge);
}

void CompositeDetector::unlinkEdge(Edge *edge)
{
    unlinkObject(edge);
    edge->unlinkObject(this);
}

// The reference points at the stored path, which the next recalculation rewrites in place. Copy it
// to keep it across changes.
const GeoPolyline &CompositeDetector::skeleton()
{
    updateGeometry();
    return d->skeleton;
}

double CompositeDetector::length()
{
    updateGeometry();
    return d->length;
}

// Reading can emit validChanged, because a pending recalculation runs here.
bool CompositeDetector::isValid()
{
    updateGeometry();
    return d->valid;
}

int CompositeDetector::tl() const
{
    return d->tl;
}

// Only stores the number. The controller settings have no part in the path, so no recalculation is
// requested.
void CompositeDetector::setTl(int tl)
{
    d->tl = qMax(tl, 0);
}

int CompositeDetector::prog() const
{
    return d->prog;
}

void CompositeDetector::setProg(int prog)
{
    d->prog = prog;
}

int CompositeDetector::phase() const
{
    return d->phase;
}

void CompositeDetector::setPhase(int phase)
{
    d->phase = phase;
}

int CompositeDetector::max_present_time() const
{
    return d->maxPresentTime;
}

void CompositeDetector::setMax_present_time(int seconds)
{
    d->maxPresentTime = seconds;
}

int CompositeDetector::max_unconnected_time() const
{
    return d->maxUnconnectedTime;
}

void CompositeDetector::setMax_unconnected_time(int seconds)
{
    d->maxUnconnectedTime = seconds;
}

int CompositeDetector::vorlexWI() const
{
    return d->vorlexWI;
}

void CompositeDetector::setVorlexWI(int direction)
{
    d->vorlexWI = direction;
}

int CompositeDetector::vorlexWO() const
{
    return d->vorlexWO;
}

void CompositeDetector::setVorlexWO(int direction)
{
    d->vorlexWO = direction;
}

int CompositeDetector::changesFlags() const
{
    return d->dirty;
}

void CompositeDetector::setChanged(NetObject *root, ChangesFlags flags)
{
    // Only bits that are not yet pending are announced. With dirty at 0, dfRecalculate gives 1 and
    // is passed on; a second call gives 1 & ~1 = 0 and returns, until updateGeometry has cleared
    // the bit.
    const int newBits = int(flags) & ~d->dirty;
    if (!newBits)
        return;
    // Stored before the notification, so that a call coming back from it finds no new bits and
    // ends the recursion.
    d->dirty |= int(flags);
    NetObject *target = startSetChanged(root, newBits);
    endSetChanged(target);
}

void CompositeDetector::linkedObjectDestroyed(NetObject *obj)
{
    // The cast works only while the Edge part of the object still exists, so this has to be called
    // no later than from the edge's own destructor. Other objects are ignored.
    auto *edge = qobject_cast<Edge *>(obj);
    if (!edge)
        return;
    unlinkEdge(edge);
    d->edges.removeOne(edge);
    setChanged(nullptr, dfRecalculate);
}

void CompositeDetector::updateGeometry()
{
    if (!(d->dirty & dfRecalculate))
        return;
    // Cleared before the work, so that a slot of validChanged which calls a getter returns at the
    // test above, and a change raised meanwhile sets the bit again.
    d->dirty &= ~dfRecalculate;
    // Starts from the last result, since only the single-edge case and the route search below
    // write a new one.
    bool valid = d->valid;
    d->skeleton.clear();
    d->length = 0;
    // Without members at both ends there is no section; the edges and the
    // validity of the last one stay.
    if (!d->start || !d->end || d->start->isEmpty() || d->end->isEmpty())
        return;

    // The first member stands for its whole group when the edge is chosen.
    Lane *startLane = firstMemberLane(d->start);
    Lane *endLane = firstMemberLane(d->end);
    Edge *startEdge = startLane ? startLane->edge() : nullptr;
    Edge *endEdge = endLane ? endLane->edge() : nullptr;
    const QPointF startPos = d->start->pos();
    const QPointF endPos = d->end->pos();

    // The links go by the link list: node insertion may have moved one from
    // an edge of the list to another edge (and the former one may be gone).
    const QList<NetObject *> linked = linkedObjects();
    for (NetObject *obj : linked) {
        if (auto *edge = qobject_cast<Edge *>(obj))
            unlinkEdge(edge);
    }
    d->edges.clear();

    // Without an edge at both ends the path is the straight line between the group positions, and
    // no edge is linked.
    if (!startEdge || !endEdge) {
        d->skeleton = GeoPolyline(QVector<QPointF>{startPos, endPos});
    } else if (startEdge == endEdge) {
        const GeoPolyline &line = startEdge->skeleton();
        // A skeleton of two points is straight, so joining the positions directly is enough. With
        // a bend, the stretch between the two positions is cut out and shifted sideways by the
        // start group's distance from the skeleton.
        if (line.count() >= 3) {
            double offset = 0;
            line.pointOn(startPos, nullptr, true, &offset);
            if (qIsNaN(offset))
                offset = 0;
            // The shift fits the start group only, so the last point is then set to the end
            // position. A start 2 beside the skeleton and an end 5 beside it give a line at 2
            // whose last point moves out to 5.
            d->skeleton = line.part(startPos, endPos, true).parallel(offset, true);
            if (d->skeleton.isEmpty())
                d->skeleton.append(endPos);
            else
                d->skeleton.setPoint(d->skeleton.count() - 1, endPos);
        } else {
            d->skeleton = GeoPolyline(QVector<QPointF>{startPos, endPos});
        }
        linkEdge(startEdge);
        d->edges.append(startEdge);
        valid = true;
    } else {
        Network *network = nullptr;
        // Climbs the parents to the network. Without one there is no route, the skeleton stays
        // empty and the section ends up invalid.
        for (QObject *obj = parent(); obj && !network; obj = obj->parent())
            network = qobject_cast<Network *>(obj);
        const Lane::VehicleClasses classes = d->start->allowed();
        if (network) {
            const QList<Edge *> route =
                network->findRoute2(QList<Edge *>{startEdge, endEdge}, classes, &valid);
            for (Edge *control : {startEdge, endEdge}) {
                if (!route.contains(control))
                    unlinkEdge(control);
            }
            for (Edge *edge : route)
                linkEdge(edge);
            const int n = route.size();
            // The first edge counts from the start position, the last up to the end position,
            // those between in full. With lengths of 100, 50 and 80, a start at 70 and an end at
            // 20, the pieces are 30, 50 and 20, before any change the joining makes.
            for (int i = 0; i < n; ++i) {
                Edge *edge = route.at(i);
                d->edges.append(edge);
                GeoPolyline line = edge->routeSkeleton(classes);
                if (i == 0) {
                    if (Lane *lane = onlyMemberLane(d->start))
                        line = lane->skeleton();
                    // Infinity as the upper bound takes the rest of the line without asking for
                    // its length.
                    d->skeleton = line.part(distanceAlong(line, startPos),
                                            std::numeric_limits<double>::infinity(), true);
                } else if (i == n - 1) {
                    if (Lane *lane = onlyMemberLane(d->end))
                        line = lane->skeleton();
                    d->skeleton.aestheticJoin(line.part(0, distanceAlong(line, endPos), true));
                } else {
                    d->skeleton.aestheticJoin(line);
                }
            }
        }
    }

    // A route alone is not enough: an empty path makes the section invalid too.
    valid = valid && !d->skeleton.isEmpty();
    if (valid != d->valid) {
        d->valid = valid;
        emit validChanged(QVariant(valid));
    }
    d->length = d->skeleton.length();
    // If load found no stored path, the snapshot still waits for one. The first computed path
    // fills it in the text form load uses.
    if (propertyIsWaitingForSnapshot(x_skeleton))
        updateWaitingPropertySnapshot(x_skeleton, SnapshotText::polyline(d->skeleton));
}

QSet<NetObject *> CompositeDetector::neededToplevelObjects()
{
    QSet<NetObject *> needed;
    for (DetectorGroup *group : {d->start, d->end}) {
        if (!group)
            continue;
        needed.insert(group);
        needed.unite(group->neededToplevelObjects());
    }
    // These are the edges of the last recalculation; nothing is brought up to date here.
    for (Edge *edge : qAsConst(d->edges)) {
        needed.insert(edge);
        needed.unite(edge->neededToplevelObjects());
    }
    // Looks at each pair of neighbours: edges A, B, C give A to B and B to C, while an empty list
    // or a single edge gives none. A connection is needed when it leaves a stop line of the first
    // edge and ends on a lane of the second.
    for (int i = 1; i < d->edges.size(); ++i) {
        Edge *from = d->edges.at(i - 1);
        Edge *to = d->edges.at(i);
        if (from == to)
            continue;
        for (Lane *lane : from->lanes()) {
            if (!lane->hasStopline(nullptr))
                continue;
            const QList<Connection *> connections = lane->stopline()->connections();
            for (Connection *connection : connections) {
                if (to->laneIndex(connection->endLane()) >= 0)
                    needed.insert(connection);
            }
        }
    }
    return needed;
}

void CompositeDetector::save(QXmlStreamWriter &writer, bool fullData)
{
    KavKernel::startElement(writer, tag(), this);
    saveDynamicProperties(writer);
    if (d->start)
        KavKernel::writeAttribute(writer, x_start, QString::number(d->start->id()));
    if (d->end)
        KavKernel::writeAttribute(writer, x_end, QString::number(d->end->id()));
    ControllerNumbers numbers;
    numbers.tl = d->tl;
    numbers.phase = d->phase;
    numbers.prog = d->prog;
    numbers.vorlexWI = d->vorlexWI;
    numbers.vorlexWO = d->vorlexWO;
    numbers.maxPresentTime = d->maxPresentTime;
    numbers.maxUnconnectedTime = d->maxUnconnectedTime;
    writeControllerNumbers(writer, numbers);
    // Derived values are written only with full data, after a recalculation. An invalid section
    // leaves out its path but still writes the flag.
    if (fullData) {
        updateGeometry();
        if (!d->skeleton.isEmpty() && d->valid)
            KavKernel::writeAttribute(writer, x_skeleton, d->skeleton.toString(false));
        KavKernel::writeAttribute(writer, x_valid, d->valid ? QStringLiteral("true") : QStringLiteral("false"));
    }
    // The base class comes after the attributes above, because QXmlStreamWriter accepts attributes
    // only directly after the start element, before any content.
    NetObject::save(writer, fullData);
    writer.writeEndElement();
}

void CompositeDetector::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    // With the bit already set, the setChanged calls made by setStart and setEnd find nothing new,
    // so loading sends no early notifications.
    d->dirty = dfRecalculate;
    NetObject::load(reader, network, fullData);
    // The section of an earlier read is forgotten with its links: a fresh
    // read knows no edges until the next recalculation.
    d->edges.clear();
    const QList<NetObject *> linked = linkedObjects();
    for (NetObject *obj : linked) {
        if (auto *edge = qobject_cast<Edge *>(obj))
            unlinkEdge(edge);
    }

    GeoUtil *converter = Road::coordinateConverter(network);
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;

    // The id 0 counts as a missing attribute. An id that is unknown or belongs to another kind of
    // object throws as well, so both groups must be in the network before their detector is read.
    auto readGroup = [&](const QString &name) {
        const int id = readIntAttribute(reader, attributes, known, name, false, 0);
        if (id == 0)
            throw QString(xmlPositionPrefix(reader) + msgAttributeNotDefined.arg(name));
        auto *group = network ? qobject_cast<DetectorGroup *>(network->findObject(id)) : nullptr;
        if (!group)
            throw QString(xmlPositionPrefix(reader) + msgAttributeInvalid.arg(name));
        keepProperty(name, id);
        return group;
    };
    setStart(readGroup(x_start));
    setEnd(readGroup(x_end));

    d->tl = qMax(readIntAttribute(reader, attributes, known, x_tl, false, 0), 0);
    // Only positive numbers go into the snapshot, which matches toVariantMap, where positiveOrNull
    // reports the others as null. The two times are kept whatever their value.
    if (d->tl > 0)
        keepProperty(x_tl, d->tl);
    d->prog = readIntAttribute(reader, attributes, known, x_prog, false, 0);
    if (d->prog > 0)
        keepProperty(x_prog, d->prog);
    d->phase = readIntAttribute(reader, attributes, known, x_phase, false, 0);
    if (d->phase > 0)
        keepProperty(x_phase, d->phase);
    d->maxPresentTime = readIntAttribute(reader, attributes, known, x_max_present_time, false, 0);
    keepProperty(x_max_present_time, d->maxPresentTime);
    d->maxUnconnectedTime =
        readIntAttribute(reader, attributes, known, x_max_unconnected_time, false, 0);
    keepProperty(x_max_unconnected_time, d->maxUnconnectedTime);
    d->vorlexWI = readIntAttribute(reader, attributes, known, x_vorlexWI, false, 0);
    // The XML attribute and the map key have different names here; the snapshot takes the key that
    // toVariantMap uses.
    if (d->vorlexWI > 0)
        keepProperty(x_vorlex_wi, d->vorlexWI);
    d->vorlexWO = readIntAttribute(reader, attributes, known, x_vorlexWO, false, 0);
    if (d->vorlexWO > 0)
        keepProperty(x_vorlex_wo, d->vorlexWO);

    d->skeleton = GeoPolyline::fromGeoString(
        readStringAttribute(reader, attributes, known, x_skeleton, false, QString()), converter);
    if (d->skeleton.isEmpty())
        waitSnapshotForProperty(x_skeleton);
    else
        keepProperty(x_skeleton, SnapshotText::polyline(d->skeleton));
    if (fullData)
        d->valid = readBoolAttribute(reader, attributes, known, x_valid, true);
    keepProperty(x_valid, d->valid);

    loadCustomobjects(reader, network);
    // Must follow the last read: known has collected the names read so far, and the rest are
    // treated as unknown.
    loadUnknownAttributes(attributes, known);

    // Cleared so that setChanged below sees a new bit and announces it. After a full read the bit
    // stays clear and the stored path stands, so the signal is emitted directly.
    d->dirty = 0;
    if (fullData)
        emit changed(this, dfRecalculate);
    else
        setChanged(nullptr, dfRecalculate);
    keepProperty(x_props, dynamicPropertiesToVariantMap());
    endPropertiesSnapshot();
}

QMap<QString, QVariant> CompositeDetector::toVariantMap(bool onlyChanged, bool updateSnapshot)
{
    QMap<QString, QVariant> map = NetObject::toVariantMap(onlyChanged, updateSnapshot);
    if (d->start)
        updateMapIfPropertyChanged(x_start, d->start->id(), onlyChanged, &map, updateSnapshot);
    if (d->end)
        updateMapIfPropertyChanged(x_end, d->end->id(), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_tl, positiveOrNull(d->tl), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_prog, positiveOrNull(d->prog), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_phase, positiveOrNull(d->phase), onlyChanged, &map,
                               updateSnapshot);
    updateMapIfPropertyChanged(x_max_present_time, d->maxPresentTime, onlyChanged, &map,
                               updateSnapshot);
    updateMapIfPropertyChanged(x_max_unconnected_time, d->maxUnconnectedTime, onlyChanged, &map,
                               updateSnapshot);
    updateMapIfPropertyChanged(x_vorlex_wi, positiveOrNull(d->vorlexWI), onlyChanged, &map,
                               updateSnapshot);
    updateMapIfPropertyChanged(x_vorlex_wo, positiveOrNull(d->vorlexWO), onlyChanged, &map,
                               updateSnapshot);
    // skeleton() runs any pending recalculation, so it has to come before the next line reads
    // d->valid.
    updateMapIfPropertyChanged(x_skeleton, skeleton().toWKT2(2), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_valid, d->valid, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_props, dynamicPropertiesToVariantMap(), onlyChanged, &map,
                               updateSnapshot);
    // With onlyChanged, an empty map means that nothing changed, so the id is added only beside
    // other entries.
    if (!onlyChanged || !map.isEmpty())
        map.insert(x_id, id());
    if (updateSnapshot)
        endPropertiesSnapshot();
    return map;
}

} // namespace Kavrela
