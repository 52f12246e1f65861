/*
 * Builds and stores the records that describe a SUMO network: edges, lanes, links, detectors,
 * custom shapes and bus stops. An edge made from a network edge fixes its direction and id first,
 * then creates its lanes, whose ids are built from the edge id, and last takes its own shape from
 * the longest lane. Lanes point back to their edge without owning it, while edges, links,
 * detectors and stops share ownership of lanes. Coordinates stay geographic until they are written
 * or measured, and each write also widens the bounding rectangle of the item that writes.
 */
#include "sumoitems.h"

#include "edge.h"
#include "geofunctions.h"
#include "lane.h"
#include "node.h"
#include "ptstop.h"
#include "split.h"

#include <QLineF>
#include <QStringList>
#include <QXmlStreamWriter>

namespace {

// Fixed notation never turns into an exponent, and QString::number ignores the locale, so the
// separator stays a point: 7 gives "7.0".
QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

// ---------------------------------------------------------------- SUMOItem

void SUMOItem::updateBound(const QPointF &p)
{
    // The 1 x 1 size makes the rectangle non-null, so later points take the branches below. A
    // first point (10, 20) covers x 10 to 11 and y 20 to 21; a next point (15, 18) stretches that
    // to x 10 to 15 and y 18 to 21.
    if (m_bound.isNull()) {
        m_bound = QRectF(p.x(), p.y(), 1, 1);
        return;
    }
    if (p.x() < m_bound.left())
        m_bound.setLeft(p.x());
    else if (p.x() > m_bound.right())
        m_bound.setRight(p.x());
    if (p.y() < m_bound.top())
        m_bound.setTop(p.y());
    else if (p.y() > m_bound.bottom())
        m_bound.setBottom(p.y());
}

void SUMOItem::saveShape(QXmlStreamWriter &writer, const QVector<QPointF> &points)
{
    QStringList pairs;
    for (const QPointF &geo : points) {
        const QPointF p = geoToXY(geo);
        pairs << QStringLiteral("%1,%2").arg(oneDecimal(p.x()), oneDecimal(p.y()));
        updateBound(p);
    }
    // One point is doubled so that the text still describes a line; an empty list yields an empty
    // attribute.
    if (pairs.size() == 1)
        pairs << pairs.constFirst();
    writer.writeAttribute(QStringLiteral("shape"), pairs.join(QLatin1Char(' ')));
}

void SUMOItem::saveXY(QXmlStreamWriter &writer, const QPointF &geo)
{
    const QPointF p = geoToXY(geo);
    writer.writeAttribute(QStringLiteral("x"), oneDecimal(p.x()));
    writer.writeAttribute(QStringLiteral("y"), oneDecimal(p.y()));
    updateBound(p);
}

// Converts before measuring, as degrees are no unit of length, and adds the straight distance from
// each point to the next. Plane points (0, 0), (3, 4), (3, 10) give 5 + 6 = 11; fewer than two
// points give 0.
double SUMOItem::shapeLength(const QVector<QPointF> &points)
{
    double sum = 0;
    QPointF previous;
    for (int i = 0; i < points.size(); ++i) {
        const QPointF p = geoToXY(points.at(i));
        if (i > 0)
            sum += QLineF(previous, p).length();
        previous = p;
    }
    return sum;
}

// ---------------------------------------------------------------- SUMOLane

class SUMOLanePrivate
{
public:
    QString id;
    int index = 0;
    double maxSpeed = 0;
    double length = 0;
    int allowed = 0;
    GeoPolyline shape;
    // Not owned; the edge must still exist whenever updateIndex reads its id.
    SUMOEdge *edge = nullptr;
    bool giveWay = false;
    double width = 0;
    QSharedPointer<SUMOLane> linkedLane;
    // Bare pointers, as each stop already holds its lane by shared pointer; sharing in both
    // directions would keep both alive for good.
    QList<SUMOBusStop *> busStops;
    Lane *lane = nullptr;
};

SUMOLane::SUMOLane(Lane *lane, SUMOEdge *edge, int index) : d(new SUMOLanePrivate)
{
    d->lane = lane;
    d->edge = edge;
    d->index = index;
    if (lane) {
        // A lane without splits answers the defaults itself (60 km/h and the
        // default classes), so no split is read directly.
        d->maxSpeed = lane->maxSpeed();
        d->allowed = int(lane->allowed());
        d->width = lane->width();
        d->shape = lane->skeleton();
        d->giveWay = lane->giveWay();
    }
    // The edge's length wins here and the lane's own shape is the fallback. While the SUMOEdge
    // constructor makes its lanes, the edge's shape is still empty, so the fallback applies until
    // that constructor calls setLength.
    d->length = edge ? edge->shape().length() : 0.0;
    // The negated comparison also sends a NaN length to the fallback.
    if (!(d->length > 1e-12))
        d->length = d->shape.length();
    updateIndex();
}

SUMOLane::SUMOLane(SUMOEdge *edge, double speed, double width, const GeoPolyline &shape,
                   int allowed, int index, bool giveWay)
    : d(new SUMOLanePrivate)
{
    d->edge = edge;
    d->maxSpeed = speed;
    d->width = width;
    d->shape = shape;
    d->allowed = allowed;
    d->index = index;
    d->giveWay = giveWay;
    d->length = edge ? edge->shape().length() : 0.0;
    // The preference is the reverse of the other constructor: a lane made from values is measured
    // along its own shape, and the edge's length stays only when that shape has practically no
    // length.
    if (shape.length() > 1e-12)
        d->length = shape.length();
    updateIndex();
}

SUMOLane::~SUMOLane()
{
    delete d;
}

QString SUMOLane::id() const { return d->id; }
int SUMOLane::index() const { return d->index; }
SUMOEdge *SUMOLane::edge() const { return d->edge; }
Lane *SUMOLane::lane() const { return d->lane; }
GeoPolyline SUMOLane::shape() const { return d->shape; }
int SUMOLane::allowed() const { return d->allowed; }
double SUMOLane::width() const { return d->width; }
double SUMOLane::maxSpeed() const { return d->maxSpeed; }
double SUMOLane::length() const { return d->length; }
void SUMOLane::setLength(double length) { d->length = length; }
bool SUMOLane::giveWay() const { return d->giveWay; }
QSharedPointer<SUMOLane> SUMOLane::linkedLane() const { return d->linkedLane; }
void SUMOLane::setLinkedLane(QSharedPointer<SUMOLane> lane) { d->linkedLane = lane; }
QList<SUMOBusStop *> SUMOLane::busStops() const { return d->busStops; }

void SUMOLane::addStop(SUMOBusStop *stop)
{
    if (stop && !d->busStops.contains(stop))
        d->busStops.append(stop);
}

// Reads the edge's id at the moment of the call, so an edge needs its id before its lanes are
// made. Edge "3-7" with index 2 gives "3-7_2"; without an edge the id is "_2".
void SUMOLane::updateIndex()
{
    d->id = QStringLiteral("%1_%2").arg(d->edge ? d->edge->id() : QString()).arg(d->index);
}

void SUMOLane::updateIndex(int index)
{
    d->index = index;
    updateIndex();
}

// ---------------------------------------------------------------- SUMOEdge

class SUMOEdgePrivate
{
public:
    QString id;
    QString from;
    QString to;
    QList<QSharedPointer<SUMOLane>> lanes;
    int priority = -1;
    QString function;
    GeoPolyline shape;
    bool forward = false;
    bool deadEnd = false;
    QString crossingEdges;
    SUMOJunction *junction = nullptr;
    QList<SUMOEdge *> conflicts;

    // The one pedestrian lane of a crossing or walking area.
    void addPedestrianLane(SUMOEdge *q, double speed, double width, const GeoPolyline &shape)
    {
        lanes.append(QSharedPointer<SUMOLane>(
            new SUMOLane(q, speed, width, shape, Split::vcPedestrian, 0, false)));
    }
};

// Settles the direction first, since it decides the order of from and to, the id and the order of
// the lanes. A null edge leaves an empty record without lanes.
SUMOEdge::SUMOEdge(Edge *edge, int first, int last) : d(new SUMOEdgePrivate)
{
    if (!edge)
        return;
    Node *start = edge->start();
    Node *end = edge->end();
    d->from = start ? QString::number(start->id()) : QString();
    d->to = end ? QString::number(end->id()) : QString();
    d->deadEnd = (start && start->type() == Node::DeadEnd) || (end && end->type() == Node::DeadEnd);
    d->forward = true;
    Lane *firstLane = edge->lane(first);
    // A backward first lane swaps the two ends: start 3 and end 7 give the id "7-3" instead of
    // "3-7". A missing first lane counts as forward.
    if (firstLane && !firstLane->forward()) {
        d->forward = false;
        qSwap(d->from, d->to);
    }
    d->id = d->from + QLatin1Char('-') + d->to;

    Lane *longest = nullptr;
    // k counts only the lanes found, so the indices have no gaps where edge->lane gives null.
    // Lanes 2 to 4 are visited as 2, 3, 4 when forward and as 4, 3, 2 when backward, and take the
    // indices 0, 1, 2 either way.
    int k = 0;
    for (int i = 0; i <= last - first; ++i) {
        Lane *lane = edge->lane(d->forward ? first + i : last - i);
        if (!lane)
            continue;
        d->lanes.append(QSharedPointer<SUMOLane>(new SUMOLane(lane, this, k++)));
        if (!longest || lane->length() > longest->length())
            longest = lane;
    }
    if (!longest) {
        d->shape = edge->skeleton();
        return;
    }
    const double length = longest->length();
    // SUMO expects one common length for all lanes of an edge, so this overwrites the lengths that
    // the lane constructor worked out.
    for (const QSharedPointer<SUMOLane> &lane : qAsConst(d->lanes))
        lane->setLength(length);
    // The first and last points of the longest lane mark the piece to cut from the edge skeleton;
    // without such points the skeleton is taken whole.
    const GeoPolyline skeleton = longest->skeleton();
    d->shape = skeleton.isEmpty()
                   ? edge->skeleton()
                   : edge->skeleton().part(skeleton.constFirst(), skeleton.constLast(), d->forward);
}

SUMOEdge::SUMOEdge(const QString &from, const QString &to, bool forward, const GeoPolyline &shape,
                   int priority)
    : d(new SUMOEdgePrivate)
{
    d->id = from + to;
    d->from = from;
    d->to = to;
    d->forward = forward;
    d->shape = shape;
    d->priority = priority;
}

SUMOEdge::SUMOEdge(const QString &id, double width, double speed, const GeoPolyline &shape,
                   bool stroke)
    : d(new SUMOEdgePrivate)
{
    d->id = id;
    d->function = QStringLiteral("walkingarea");
    // The id has to be set by now, because the new lane builds its own id from it. The geometry
    // goes to the lane alone; the edge's own shape stays empty.
    d->addPedestrianLane(this, speed, width,
                         stroke ? GeoPolyline(shape.stroke(width).points(), shape.isFlat()) : shape);
}

SUMOEdge::SUMOEdge(const QString &id) : d(new SUMOEdgePrivate)
{
    d->id = id;
    d->function = QStringLiteral("internal");
}

SUMOEdge::SUMOEdge(const QString &id, const QString &crossingEdges, double width, double speed,
                   SUMOJunction *junction, const GeoPolyline &shape)
    : d(new SUMOEdgePrivate)
{
    d->id = id;
    d->function = QStringLiteral("crossing");
    // In ":12_c0" the underscore is at 3, so two characters from position 1 give "12". Without an
    // underscore the length -1 takes everything after the first character.
    const int underscore = id.indexOf(QLatin1Char('_'));
    d->from = id.mid(1, underscore < 0 ? -1 : underscore - 1);
    d->crossingEdges = crossingEdges;
    d->junction = junction;
    d->addPedestrianLane(this, speed, width, shape);
}

SUMOEdge::~SUMOEdge()
{
    delete d;
}

QString SUMOEdge::id() const { return d->id; }
void SUMOEdge::setId(const QString &id) { d->id = id; }
QString SUMOEdge::from() const { return d->from; }
QString SUMOEdge::to() const { return d->to; }
int SUMOEdge::priority() const { return d->priority; }
QString SUMOEdge::function() const { return d->function; }
GeoPolyline SUMOEdge::shape() const { return d->shape; }
QString SUMOEdge::crossingEdges() const { return d->crossingEdges; }
SUMOJunction *SUMOEdge::junction() const { return d->junction; }
bool SUMOEdge::forward() const { return d->forward; }
bool SUMOEdge::isDeadEnd() const { return d->deadEnd; }
bool SUMOEdge::isCrossing() const { return !d->crossingEdges.isEmpty(); }
bool SUMOEdge::isWalkingArea() const { return d->function == QLatin1String("walkingarea"); }
QList<QSharedPointer<SUMOLane>> SUMOEdge::lanes() const { return d->lanes; }
// value(0) gives a null pointer when the edge has no lanes.
QSharedPointer<SUMOLane> SUMOEdge::firstLane() const { return d->lanes.value(0); }
int SUMOEdge::laneIndex(const QSharedPointer<SUMOLane> &lane) const { return d->lanes.indexOf(lane); }

// The lane count before the append is the new lane's index, so index and list position agree.
QSharedPointer<SUMOLane> SUMOEdge::addLane(double speed, double width, const GeoPolyline &shape,
                                           int allowed, bool giveWay)
{
    QSharedPointer<SUMOLane> lane(
        new SUMOLane(this, speed, width, shape, allowed, d->lanes.size(), giveWay));
    d->lanes.append(lane);
    return lane;
}

// An index out of range is ignored. Renumbering keeps index and position equal and rewrites the
// ids: once lane 0 of edge "a-b" is removed, lane "a-b_1" becomes "a-b_0".
void SUMOEdge::removeLane(int index)
{
    if (index < 0 || index >= d->lanes.size())
        return;
    d->lanes.removeAt(index);
    int i = 0;
    for (const QSharedPointer<SUMOLane> &lane : qAsConst(d->lanes))
        lane->updateIndex(i++);
}

void SUMOEdge::setConflict(SUMOEdge *edge)
{
    if (!d->conflicts.contains(edge))
        d->conflicts.append(edge);
}

bool SUMOEdge::hasConflict(SUMOEdge *edge) const
{
    return d->conflicts.contains(edge);
}

// ---------------------------------------------------------- SUMOConnection

class SUMOConnectionPrivate
{
public:
    // Shared ownership keeps the lanes alive as long as the link, but not the edges they point to.
    QSharedPointer<SUMOLane> from;
    QSharedPointer<SUMOLane> to;
    QSharedPointer<SUMOLane> via;
    QString dir;
    QString state;
    int tlIndex = -1;
    QString tl;
    int netConnectionId = 0;
    bool forcedCont = false;
    bool keepClear = true;
};

SUMOConnection::SUMOConnection(QSharedPointer<SUMOLane> from, QSharedPointer<SUMOLane> to,
                               const QString &dir, const QString &state,
                               QSharedPointer<SUMOLane> via, int linkIndex, const QString &tl,
                               int netConnectionId)
    : d(new SUMOConnectionPrivate)
{
    d->from = from;
    d->to = to;
    d->via = via;
    d->dir = dir;
    d->state = state;
    d->tlIndex = linkIndex;
    d->tl = tl;
    d->netConnectionId = netConnectionId;
}

SUMOConnection::~SUMOConnection()
{
    delete d;
}

QSharedPointer<SUMOLane> SUMOConnection::from() const { return d->from; }
QSharedPointer<SUMOLane> SUMOConnection::to() const { return d->to; }
QSharedPointer<SUMOLane> SUMOConnection::via() const { return d->via; }

QString SUMOConnection::fromEdge() const
{
    return d->from && d->from->edge() ? d->from->edge()->id() : QString();
}

QString SUMOConnection::toEdge() const
{
    return d->to && d->to->edge() ? d->to->edge()->id() : QString();
}

QString SUMOConnection::dir() const { return d->dir; }
QString SUMOConnection::state() const { return d->state; }
void SUMOConnection::setState(const QString &state) { d->state = state; }
QString SUMOConnection::tl() const { return d->tl; }
int SUMOConnection::tlIndex() const { return d->tlIndex; }
void SUMOConnection::setTlIndex(int index) { d->tlIndex = index; }
int SUMOConnection::netConnectionId() const { return d->netConnectionId; }
bool SUMOConnection::forcedCont() const { return d->forcedCont; }
void SUMOConnection::setForceCont(bool on) { d->forcedCont = on; }
bool SUMOConnection::keepClear() const { return d->keepClear; }
void SUMOConnection::setKeepClear(bool on) { d->keepClear = on; }

// ------------------------------------------------------------ SUMODetector

class SUMODetectorPrivate
{
public:
    QString id;
    QList<QSharedPointer<SUMOLane>> lanes;
    double pos = 0;
    double endPos = 0;
};

// endPos keeps its default 0 in this form.
SUMODetector::SUMODetector(const QString &id, QSharedPointer<SUMOLane> lane, double pos)
    : d(new SUMODetectorPrivate)
{
    d->id = id;
    d->lanes << lane;
    d->pos = pos;
}

SUMODetector::SUMODetector(const QString &id, QList<QSharedPointer<SUMOLane>> lanes, double pos,
                           double endPos)
    : d(new SUMODetectorPrivate)
{
    d->id = id;
    d->lanes = lanes;
    d->pos = pos;
    d->endPos = endPos;
}

SUMODetector::~SUMODetector()
{
    delete d;
}

QString SUMODetector::id() const { return d->id; }
QList<QSharedPointer<SUMOLane>> SUMODetector::lanes() const { return d->lanes; }
double SUMODetector::pos() const { return d->pos; }
double SUMODetector::endPos() const { return d->endPos; }

// --------------------------------------------------------- SUMOCustomShape

class SUMOCustomShapePrivate
{
public:
    QString id;
    GeoPolyline shape;
};

SUMOCustomShape::SUMOCustomShape(const QString &id, const GeoPolyline &shape)
    : d(new SUMOCustomShapePrivate)
{
    d->id = id;
    d->shape = shape;
}

SUMOCustomShape::~SUMOCustomShape()
{
    delete d;
}

QString SUMOCustomShape::id() const { return d->id; }
GeoPolyline SUMOCustomShape::shape() const { return d->shape; }

void SUMOCustomShape::save(QXmlStreamWriter &writer)
{
    writer.writeStartElement(QStringLiteral("customShape"));
    writer.writeAttribute(QStringLiteral("id"), d->id);
    saveShape(writer, d->shape.points());
    writer.writeEndElement();
}

// ------------------------------------------------------------- SUMOBusStop

class SUMOBusStopPrivate
{
public:
    QString id;
    QSharedPointer<SUMOLane> lane;
    double startPos = 0;
    double endPos = 0;
    double lanePos = 0;
};

SUMOBusStop::SUMOBusStop(PtStop *stop, QSharedPointer<SUMOLane> lane) : d(new SUMOBusStopPrivate)
{
    // Runs before the check of stop, so the lane lists this record even when stop is null; id and
    // positions then keep their defaults.
    if (lane) {
        d->lane = lane;
        lane->addStop(this);
    }
    if (!stop)
        return;
    double distance = 0;
    // Projects the stop onto the lane and reads the distance along it; without a lane it stays 0.
    if (lane)
        lane->shape().pointOn(stop->pos(), &distance, true, nullptr, nullptr);
    d->lanePos = distance;
    d->id = stop->objectName();
    if (d->id.isEmpty())
        d->id = QString::number(stop->id());
    // Centres the stop's length on that distance: distance 50 and length 20 give 40 to 60.
    d->startPos = distance - stop->length() / 2;
    d->endPos = d->startPos + stop->length();
}

SUMOBusStop::~SUMOBusStop()
{
    delete d;
}

QString SUMOBusStop::id() const { return d->id; }
QSharedPointer<SUMOLane> SUMOBusStop::lane() const { return d->lane; }
double SUMOBusStop::startPos() const { return d->startPos; }
double SUMOBusStop::endPos() const { return d->endPos; }
double SUMOBusStop::lanePos() const { return d->lanePos; }
