// Legacy loop detector.
#include "detector.h"

#include "legacy/model/geometrypass_p.h"
#include "legacy/road/connection.h"
#include "detectorgroup.h"
#include "legacy/road/edge.h"
#include "legacy/model/elementwriters_p.h"
#include "legacy/geometry/geofunctions.h"
#include "granule.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "prioritydetector.h"
#include "route.h"
#include "legacy/road/stopline.h"
#include "legacy/model/xmlreaders.h"
#include "geometry/kernel/numbertext.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// Places a detector on its host and derives its outline and position from the host's skeleton, the
// distance and the length. The setters store a value, emit its signal and call setDirty(), which
// also marks the group and the priority detectors. The geometry is worked out later: pos() and
// shape() emit dirty() while the mark is set, and updateGeometry() clears it. The host is the
// QObject parent, so its type is tested wherever the host matters.
class DetectorPrivate
{
public:
    double distance = 0;
    double length = 5.0;
    GeoShape shape;
    bool stale = true;
    QPointF pos;
    DetectorGroup *group = nullptr;
    QList<PriorityDetector *> priorityDetectors;
    int tlId = -1;
};

Detector::Detector(QObject *parent) : NetObject(parent), d(new DetectorPrivate)
{
}

Detector::~Detector()
{
    // Runs while the private data still exists, so receivers can read the detector.
    callBeforeDestroyed();
    if (d->group)
        d->group->removeDetector(this);
    // Each priority detector takes itself off the list when it goes.
    while (!d->priorityDetectors.isEmpty())
        delete d->priorityDetectors.constFirst();
    // Last, because removeDetector() reads and clears the group pointer kept in here.
    delete d;
}

QString Detector::tag()
{
    return QStringLiteral("Detector");
}

// A detector that is already stale stops here, which keeps a run of setter calls from marking the
// group and the priority detectors again and again.
void Detector::setDirty()
{
    if (d->stale)
        return;
    d->stale = true;
    markPending(this);
    if (d->group)
        d->group->setDirty();
    for (PriorityDetector *priority : qAsConst(d->priorityDetectors))
        priority->setDirty();
}

double Detector::hostLength()
{
    if (auto *lane = qobject_cast<Lane *>(parent()))
        return lane->length();
    if (auto *connection = qobject_cast<Connection *>(parent()))
        return connection->length();
    if (auto *route = qobject_cast<Route *>(parent()))
        return route->skeleton().length();
    return 0;
}

double Detector::distance() const
{
    return d->distance;
}

// Limits the distance at the far end of the host: on a host of length 80, 95 becomes 80. A
// negative value is stored as given, since it counts from the end. A host of length 0 sets no
// limit yet; updateGeometry() applies it once the host has a length.
void Detector::setDistance(double distance)
{
    if (!KavKernel::takesDocumentNumber("Detector::setDistance", distance))
        return;
    if (fuzzyEqual(distance, d->distance))
        return;
    if (qobject_cast<Lane *>(parent()) || qobject_cast<Connection *>(parent())
        || qobject_cast<Route *>(parent())) {
        const double host = hostLength();
        if (host > 0 && distance > host)
            distance = host;
    }
    d->distance = distance;
    emit distanceChanged(distance);
    setDirty();
}

double Detector::length() const
{
    return d->length;
}

// Compared exactly, and not limited by the length of the host.
void Detector::setLength(double length)
{
    if (!KavKernel::takesDocumentNumber("Detector::setLength", length))
        return;
    if (length == d->length)
        return;
    d->length = length;
    emit lengthChanged(length);
    setDirty();
}

int Detector::tlId() const
{
    return d->tlId;
}

// The number has no part in the geometry, so nothing is marked stale.
void Detector::setTlId(int id)
{
    if (id == d->tlId)
        return;
    d->tlId = id;
    emit tlIdChanged(id);
}

DetectorGroup *Detector::group() const
{
    return d->group;
}

QList<PriorityDetector *> Detector::priorityDetectors() const
{
    return d->priorityDetectors;
}

// On a lane whose ends belong to different granules, the nearer one is chosen: on a lane of length
// 100, distance 20 gives the start node's granule, and 50 or 60 the end node's. A connection asks
// the node its start lane ends at, then the node its end lane starts from. A route or no parent
// gives null.
Granule *Detector::granule() const
{
    if (auto *lane = qobject_cast<Lane *>(parent())) {
        Node *end = lane->endNode();
        Granule *granule = end ? end->granule() : nullptr;
        Node *start = lane->startNode();
        if (start && start->granule() && start->granule() != granule
            && d->distance < lane->length() / 2)
            return start->granule();
        return granule;
    }
    if (auto *connection = qobject_cast<Connection *>(parent())) {
        Lane *startLane = connection->startLane();
        if (startLane && startLane->endNode() && startLane->endNode()->granule())
            return startLane->endNode()->granule();
        Lane *endLane = connection->endLane();
        if (endLane && endLane->startNode())
            return endLane->startNode()->granule();
    }
    return nullptr;
}

QObject *Detector::granuleObject() const
{
    return granule();
}

const QPointF &Detector::pos()
{
    // Slots connected directly run before emit returns, so an update made there is already in the
    // value returned below. shape() works the same way.
    if (d->stale)
        emit dirty();
    return d->pos;
}

const GeoShape &Detector::shape()
{
    if (d->stale)
        emit dirty();
    return d->shape;
}

void Detector::save(QXmlStreamWriter &writer, bool full)
{
    DetectorElement element;
    element.length = d->length;
    element.distance = d->distance;
    element.tlId = d->tlId;
    if (full) {
        // Read through shape() and pos() rather than from the fields, so that a stale detector is
        // brought up to date before it is written.
        element.shape = shape().toString(false);
        element.pos = legacyPointText(pos());
    }
    writeDetectorElement(writer, legacyElementParts(this, writer, full), element, full);
}

// Needs a readable dist and throws without one, before anything is stored; a missing length falls
// back to 5. The parent should be set beforehand, as setDistance() limits the value by the host.
// The number goes straight into its field, so tlIdChanged is not emitted.
void Detector::load(QXmlStreamReader &reader, Kavrel *network)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    const double distance = readDoubleAttribute(attributes, known, QStringLiteral("dist"));
    double length = readDoubleAttribute(attributes, known, QStringLiteral("length"));
    if (qIsNaN(length))
        length = 5.0;
    if (qIsNaN(distance))
        throw xmlPositionPrefix(reader) + msgAttributeNotDefinedOrInvalid.arg(QStringLiteral("dist"));
    setDistance(distance);
    setLength(length);
    // Written only when there is one: absent means none, also when a
    // detector with a number reads its element again (an undo).
    d->tlId = attributes.hasAttribute(QStringLiteral("tl_id"))
                  ? readIntAttribute(attributes, known, QStringLiteral("tl_id"))
                  : -1;
    // The outline and position of the full form are derived: computed
    // again, never kept (kept, they would be written twice).
    known << QStringLiteral("shape") << QStringLiteral("pos");
    loadCustomobjects(reader, network);
    loadUnknownAttributes(reader, attributes, known);
    // The setters return early on equal values and then mark nothing, so the mark is set here in
    // any case.
    setDirty();
}

// Returns false when nothing was stale, true after a recomputation.
bool Detector::updateGeometry()
{
    if (!d->stale)
        return false;
    GeoPolyline host;
    bool hasHost = true;
    double width = 1.0;
    bool onRoute = false;
    if (auto *lane = qobject_cast<Lane *>(parent())) {
        host = lane->skeleton();
        width = lane->width();
    } else if (auto *connection = qobject_cast<Connection *>(parent())) {
        host = connection->skeleton();
        // A connection takes its width from the lane of its first stop line, or 1.0 when there is
        // none.
        Stopline *from = connection->from();
        width = from && from->lane() ? from->lane()->width() : 1.0;
    } else if (auto *route = qobject_cast<Route *>(parent())) {
        host = route->skeleton();
        width = d->length;
        onRoute = true;
    } else {
        hasHost = false;
    }
    // Reset first: a detector without a host, or on one with an empty skeleton, ends up with no
    // outline and position (0, 0).
    d->shape.clear();
    d->pos = QPointF(0, 0);
    if (hasHost && !host.isEmpty()) {
        const double hostLength = host.length();
        // Worked on as a copy, so a negative distance stays negative in the field: -10 on a host
        // of length 80 is placed at 70.
        double t = d->distance;
        if (t < 0)
            t += hostLength;
        // The host may have become shorter since the distance was set. The stored value then
        // follows it, and listeners are told.
        if (t > hostLength) {
            d->distance = hostLength;
            emit distanceChanged(hostLength);
            t = hostLength;
        }
        // Gives the piece of skeleton at t for its direction and writes the exact point into pos.
        // The work goes on in plane coordinates so that length can be applied to it.
        QLineF segment = geoToXY(host.lineAtDistance(t, true, &d->pos));
        segment.setLength(d->length);
        // Moves the start of the segment onto the position. The points at -0.5 and 0.5 then lie
        // half a length to either side: 2.5 before and 2.5 behind for a length of 5.
        segment.translate(geoToXY(d->pos) - segment.p1());
        if (onRoute) {
            // A route detector is drawn round, with its length as the diameter.
            d->shape.addEllipse(d->pos, d->length / 2, d->length / 2);
        } else {
            const GeoPolyline outline(
                {xyToGeo(segment.pointAt(-0.5)), xyToGeo(segment.pointAt(0.5))}, false);
            // Narrow hosts keep a strip inside them.
            const double strokeWidth = width >= 1.0 ? width - 0.2 : width * 0.9;
            // A host 3.5 wide gives a strip of 3.3, one 0.8 wide gives 0.72. Taking off a fixed
            // 0.2 would leave nothing of a host that is 0.2 wide.
            d->shape = outline.stroke(strokeWidth);
        }
    }
    d->stale = false;
    return true;
}

bool Detector::isStale() const
{
    return d->stale;
}

// Sets just the back pointer. addDetector() and removeDetector() of the group call it to keep the
// pointer and the member list in step.
void Detector::setGroup(DetectorGroup *group)
{
    d->group = group;
}

void Detector::addPriorityDetector(PriorityDetector *detector)
{
    d->priorityDetectors.append(detector);
}

// The destructor's loop ends only because a priority detector is taken off here when it is
// deleted.
void Detector::removePriorityDetector(PriorityDetector *detector)
{
    d->priorityDetectors.removeAll(detector);
}
