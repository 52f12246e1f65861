// Legacy composite (section) detector.
#include "compositedetector.h"

#include "legacy/model/geometrypass_p.h"
#include "legacy/road/connection.h"
#include "detector.h"
#include "detectorgroup.h"
#include "legacy/road/edge.h"
#include "legacy/model/elementwriters_p.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/model/kavrel.h"
#include "legacy/model/removalwatch_p.h"
#include "legacy/road/lane.h"
#include "legacy/road/stopline.h"
#include "legacy/model/xmlreaders.h"
#include "geometry/kernel/attributewriter.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

// State of a composite detector: its two detector groups, the edges between them keyed by
// position, the controller numbers and the cached line. Whatever changes the groups or edges sets
// stale and calls markPending(); the line itself is rebuilt only in updateGeometry().
class CompositeDetectorPrivate
{
public:
    explicit CompositeDetectorPrivate(CompositeDetector *composite)
        : q(composite), edgeWatch(composite, [this](NetObject *edge) { dropEdge(edge); })
    {
    }

    // An edge of the list is going: every entry of it goes, and the entries
    // after it move up, so that the keys stay the positions in the list.
    void dropEdge(NetObject *edge)
    {
        // The edge is going away, so its pointer is only compared here, never followed.
        const QList<Edge *> before = edges.values();
        if (!before.contains(static_cast<Edge *>(edge)))
            return;
        // The list is rebuilt with new keys from 0: for A, B, A, dropping A leaves B alone under
        // key 0.
        edges.clear();
        for (Edge *kept : before) {
            if (kept != edge)
                edges.insert(edges.size(), kept);
        }
        stale = true;
        markPending(q);
    }

    CompositeDetector *q;
    // Follows the removal of the listed edges.
    RemovalWatch edgeWatch;
    bool stale = true;
    DetectorGroup *start = nullptr;
    DetectorGroup *end = nullptr;
    QMap<int, Edge *> edges;
    GeoPolyline skeleton;
    int tl = 0;
    int prog = 0;
    int phase = 0;
    int maxPresentTime = 180;
    int maxUnconnectedTime = 30;
    int vorlexWI = 0;
    int vorlexWO = 0;
};

namespace {

Lane *firstMemberLane(DetectorGroup *group)
{
    const QList<Detector *> members = group->detectors();
    return members.isEmpty() ? nullptr : qobject_cast<Lane *>(members.constFirst()->parent());
}

// Lateral offset of p from the lane's edge skeleton, measured in the lane's
// direction.
double laneOffset(Lane *lane, const GeoPolyline &edgeSkeleton, const QPointF &p)
{
    double offset = 0;
    edgeSkeleton.pointOn(p, nullptr, true, &offset, nullptr);
    return lane->forward() ? offset : -offset;
}

} // namespace

CompositeDetector::CompositeDetector(QObject *parent)
    : NetObject(parent), d(new CompositeDetectorPrivate(this))
{
}

CompositeDetector::~CompositeDetector()
{
    if (d->start)
        d->start->removeCompositeDetector(this);
    if (d->end)
        d->end->removeCompositeDetector(this);
    callBeforeDestroyed();
    delete d;
}

QString CompositeDetector::tag()
{
    return QStringLiteral("CompositeDetector");
}

// Returns null for any other element and leaves the reader where it is. The new detector has no
// parent, so it belongs to the caller; when load() throws, it is deleted here and the exception
// goes on.
CompositeDetector *CompositeDetector::fromStream(QXmlStreamReader &reader, Kavrel *network)
{
    if (reader.name() != tag())
        return nullptr;
    auto *composite = new CompositeDetector(nullptr);
    try {
        composite->load(reader, network);
    } catch (...) {
        delete composite;
        throw;
    }
    return composite;
}

void CompositeDetector::setDirty()
{
    d->stale = true;
    markPending(this);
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
    // A null group is ignored, so a start once set can be replaced but not cleared through this
    // method.
    if (!group || group == d->start)
        return;
    DetectorGroup *previous = d->start;
    d->start = group;
    // One registration with a group serves both ends: the previous start stays registered while it
    // is still the end. setEnd() keeps the same rule the other way round.
    if (previous && previous != d->end)
        previous->removeCompositeDetector(this);
    group->addCompositeDetector(this);
    setDirty();
}

void CompositeDetector::setEnd(DetectorGroup *group)
{
    if (!group || group == d->end)
        return;
    DetectorGroup *previous = d->end;
    d->end = group;
    if (previous && previous != d->start)
        previous->removeCompositeDetector(this);
    group->addCompositeDetector(this);
    setDirty();
}

QList<Edge *> CompositeDetector::edges() const
{
    return d->edges.values();
}

void CompositeDetector::insertEdge(Edge *edge, int index)
{
    // A negative index becomes the number of entries. A position already in use gets its edge
    // replaced, since the edges are a map and nothing moves up.
    if (index < 0)
        index = d->edges.size();
    d->edgeWatch.watch(edge);
    d->edges.insert(index, edge);
    setDirty();
}

void CompositeDetector::removeEdge(int index)
{
    d->edges.remove(index);
    setDirty();
}

void CompositeDetector::setEdges(const QList<Edge *> &edges)
{
    d->edges.clear();
    for (int i = 0; i < edges.size(); ++i) {
        d->edgeWatch.watch(edges.at(i));
        d->edges.insert(i, edges.at(i));
    }
    setDirty();
}

void CompositeDetector::clearEdges()
{
    d->edges.clear();
    setDirty();
}

int CompositeDetector::tl() const { return d->tl; }
void CompositeDetector::setTl(int tl) { d->tl = qMax(0, tl); }
int CompositeDetector::prog() const { return d->prog; }
void CompositeDetector::setProg(int prog) { d->prog = prog; }
int CompositeDetector::phase() const { return d->phase; }
void CompositeDetector::setPhase(int phase) { d->phase = phase; }
int CompositeDetector::max_present_time() const { return d->maxPresentTime; }
void CompositeDetector::setMax_present_time(int seconds) { d->maxPresentTime = seconds; }
int CompositeDetector::max_unconnected_time() const { return d->maxUnconnectedTime; }
void CompositeDetector::setMax_unconnected_time(int seconds) { d->maxUnconnectedTime = seconds; }
int CompositeDetector::vorlexWI() const { return d->vorlexWI; }
void CompositeDetector::setVorlexWI(int value) { d->vorlexWI = value; }
int CompositeDetector::vorlexWO() const { return d->vorlexWO; }
void CompositeDetector::setVorlexWO(int value) { d->vorlexWO = value; }

const GeoPolyline &CompositeDetector::skeleton()
{
    // Nothing is computed here: the signal gives a directly connected receiver the chance to run
    // updateGeometry() before the cached line is returned. The reference points to that cache, so
    // its content changes with the next rebuild.
    if (d->stale)
        emit dirty();
    return d->skeleton;
}

double CompositeDetector::length()
{
    return skeleton().length();
}

void CompositeDetector::save(QXmlStreamWriter &writer, bool full)
{
    KavKernel::startElement(writer, tag(), this);
    saveDynamicProperties(writer);
    if (d->start)
        KavKernel::writeAttribute(writer, QStringLiteral("start"), QString::number(d->start->id()));
    if (d->end)
        KavKernel::writeAttribute(writer, QStringLiteral("end"), QString::number(d->end->id()));
    ControllerNumbers numbers;
    numbers.tl = d->tl;
    numbers.phase = d->phase;
    numbers.prog = d->prog;
    numbers.vorlexWI = d->vorlexWI;
    numbers.vorlexWO = d->vorlexWO;
    numbers.maxPresentTime = d->maxPresentTime;
    numbers.maxUnconnectedTime = d->maxUnconnectedTime;
    writeControllerNumbers(writer, numbers);
    if (!d->edges.isEmpty()) {
        QStringList ids;
        for (Edge *edge : qAsConst(d->edges))
            ids.append(QString::number(edge ? edge->id() : 0));
        KavKernel::writeAttribute(writer, QStringLiteral("edges"), ids.join(QLatin1Char(' ')));
    }
    NetObject::save(writer, full);
    writer.writeEndElement();
}

// Both groups are required, and an id of 0 counts as a missing attribute. The groups and edges are
// looked up at once, so the network must already hold them when this element is read.
void CompositeDetector::load(QXmlStreamReader &reader, Kavrel *network)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    for (const QString &name : {QStringLiteral("start"), QStringLiteral("end")}) {
        const int id = readIntAttribute(attributes, known, name);
        if (id == 0)
            throw xmlPositionPrefix(reader) + msgAttributeNotDefined.arg(name);
        auto *group = network ? qobject_cast<DetectorGroup *>(network->findObject(id)) : nullptr;
        if (!group)
            throw xmlPositionPrefix(reader) + msgAttributeInvalid.arg(name);
        if (name == QLatin1String("start"))
            setStart(group);
        else
            setEnd(group);
    }
    // Goes through the setter for its lower limit of 0; the other numbers are stored as read.
    setTl(readIntAttribute(attributes, known, QStringLiteral("tl")));
    d->prog = readIntAttribute(attributes, known, QStringLiteral("prog"));
    d->phase = readIntAttribute(attributes, known, QStringLiteral("phase"));
    d->maxPresentTime = readIntAttribute(attributes, known, QStringLiteral("max_present_time"));
    d->maxUnconnectedTime =
        readIntAttribute(attributes, known, QStringLiteral("max_unconnected_time"));
    d->vorlexWI = readIntAttribute(attributes, known, QStringLiteral("vorlexWI"));
    d->vorlexWO = readIntAttribute(attributes, known, QStringLiteral("vorlexWO"));
    d->edges.clear();
    const QStringList ids = readStringAttribute(attributes, known, QStringLiteral("edges"))
                                .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The position in the text becomes the key. One entry that is no number or names no edge ends
    // the whole load with an exception.
    for (int k = 0; k < ids.size(); ++k) {
        bool ok = false;
        const int id = ids.at(k).toInt(&ok);
        auto *edge = ok && network ? qobject_cast<Edge *>(network->findObject(id)) : nullptr;
        if (!edge)
            throw xmlPositionPrefix(reader) + tr("Invalid edge %1 in composite detecor").arg(ids.at(k));
        insertEdge(edge, k);
    }
    loadCustomobjects(reader, network);
    loadUnknownAttributes(reader, attributes, known);
    setDirty();
}

// Rebuilds the line from the start group to the end group and returns whether it did so. The full
// way has three parts: along the start lane to its end, over the listed edges through connected
// lanes, and along the end lane to the end group. Two simpler cases return earlier: lanes without
// an edge give a straight line, and groups on the same edge and direction need only a stretch of
// that edge.
bool CompositeDetector::updateGeometry()
{
    if (!d->stale)
        return false;
    d->skeleton = GeoPolyline();
    // Cleared before the checks, so that a missing or empty group also counts as done: the line
    // then stays empty until stale is set again.
    d->stale = false;
    if (!d->start || !d->end || d->start->isEmpty() || d->end->isEmpty())
        return true;
    Lane *startLane = firstMemberLane(d->start);
    Lane *endLane = firstMemberLane(d->end);
    const QPointF pS = d->start->pos();
    const QPointF pE = d->end->pos();
    if (!startLane || !endLane || !startLane->edge() || !endLane->edge()) {
        d->skeleton = GeoPolyline({pS, pE}, false);
        return true;
    }
    if (startLane->edge() == endLane->edge() && startLane->forward() == endLane->forward()) {
        const GeoPolyline k = startLane->edge()->skeleton();
        if (k.count() < 3) {
            d->skeleton = GeoPolyline({pS, pE}, false);
        } else {
            double offset = 0;
            // The offset is measured in the edge's direction, and parallel() is applied in that
            // direction too, so the sign change of laneOffset() is not needed.
            k.pointOn(pS, nullptr, true, &offset, nullptr);
            d->skeleton = k.part(pS, pE, true).parallel(offset, true);
            if (!startLane->forward())
                d->skeleton.invert();
            // The whole stretch keeps the offset of pS. If pE lies at another one, say 5 instead
            // of 2, the line would end 3 beside it, so its last point is put on pE.
            if (!d->skeleton.isEmpty())
                d->skeleton.setPoint(d->skeleton.count() - 1, pE);
        }
        return true;
    }
    // From the start group along its lane to the lane's end.
    {
        const GeoPolyline k = startLane->edge()->skeleton();
        d->skeleton = k.parallel(laneOffset(startLane, k, pS), startLane->forward());
        const GeoPolyline laneLine = startLane->skeleton();
        if (!laneLine.isEmpty())
            d->skeleton = d->skeleton.part(pS, laneLine.constLast(), true);
    }
    // Along the listed edges over the lanes reachable by connections.
    QList<Lane *> reachable;
    for (Detector *member : d->start->detectors()) {
        if (auto *lane = qobject_cast<Lane *>(member->parent()))
            reachable.append(lane);
    }
    for (Edge *edge : qAsConst(d->edges)) {
        if (!edge)
            continue;
        QList<Lane *> next;
        bool hasEntry = false;
        QPointF entry;
        bool forward = true;
        const QList<Lane *> edgeLanes = edge->lanes();
        for (Lane *lane : qAsConst(reachable)) {
            if (!lane->hasStopline(nullptr))
                continue;
            const QList<Connection *> connections = lane->stopline()->connections();
            for (Connection *connection : connections) {
                Stopline *to = connection->to();
                Lane *target = to ? to->lane() : nullptr;
                if (!target || !edgeLanes.contains(target) || next.contains(target))
                    continue;
                forward = target->forward();
                if (!hasEntry && !target->skeleton().isEmpty()) {
                    // Despite its name, entry is the last point of the first reached lane that has
                    // a skeleton, and the piece for this edge ends there.
                    entry = target->skeleton().constLast();
                    hasEntry = true;
                }
                next.append(target);
                // The neighbours of a reached lane count as reachable too, so the next edge may be
                // entered from any of them. Each walk stops when there is no further lane or at
                // one already listed.
                for (Lane *l = target->left(false); l && !next.contains(l); l = l->left(false))
                    next.append(l);
                for (Lane *r = target->right(false); r && !next.contains(r); r = r->right(false))
                    next.append(r);
                break;
            }
        }
        // Puts the lanes in their order on the edge, so that the first points collected below form
        // a line across them rather than a zigzag.
        std::stable_sort(next.begin(), next.end(), [edge](Lane *a, Lane *b) {
            return edge->laneIndex(a) < edge->laneIndex(b);
        });
        // Replaced even if next is empty: no later edge can then be reached, and the line goes on
        // with the end lane.
        reachable = next;
        if (!hasEntry)
            continue;
        GeoPolyline firstPoints;
        for (Lane *lane : qAsConst(reachable)) {
            if (!lane->skeleton().isEmpty())
                firstPoints.append(lane->skeleton().constFirst());
        }
        QPointF middle = firstPoints.isEmpty() ? entry : firstPoints.constFirst();
        // Half the length of the line across is the middle of the lanes: for lane starts at 0, 3
        // and 6 across the edge it lies at 3.
        if (firstPoints.count() > 1)
            firstPoints.lineAtDistance(firstPoints.length() / 2, true, &middle);
        const GeoPolyline k = edge->skeleton();
        if (k.isEmpty())
            continue;
        double offset = 0;
        k.pointOn(middle, nullptr, true, &offset, nullptr);
        // Against the edge's direction the two sides change places: an offset of 4 from the
        // skeleton counts as -4 along the reversed one.
        if (!forward)
            offset = -offset;
        GeoPolyline piece;
        const QPointF last = d->skeleton.isEmpty() ? middle : d->skeleton.constLast();
        // The piece should begin at the end of the skeleton nearer to the line so far: if last is
        // 50 from its first point and 2 from its last one, the skeleton is reversed.
        if (geoDistance(last, k.constFirst()) > geoDistance(last, k.constLast()))
            piece = k.inverted().parallel(offset, true).part(middle, entry, true);
        else
            piece = k.parallel(offset, true).part(middle, entry, true);
        d->skeleton.aestheticJoin(piece);
    }
    // Along the end lane to the end group.
    {
        const GeoPolyline k = endLane->edge()->skeleton();
        const GeoPolyline laneLine = endLane->skeleton();
        // Takes the offset of pE, not that of the lane's start, so that the line arrives at the
        // end group's lateral position.
        const GeoPolyline shifted = k.parallel(laneOffset(endLane, k, pE), endLane->forward());
        if (!laneLine.isEmpty())
            d->skeleton.aestheticJoin(shifted.part(laneLine.constFirst(), pE, true));
    }
    return true;
}

bool CompositeDetector::isStale() const
{
    return d->stale;
}
