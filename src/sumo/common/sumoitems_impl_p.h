// The members of the SUMO model items that both model generations define
// alike. Included once per generation, by a source file that has included
// the generation's private item header (the item classes and their data).
#pragma once

#include <QStringList>
#include <QXmlStreamWriter>

#include "sumo/common/sumoclasses.h"
#include "sumo/common/sumonumber.h"

// Builds the items of the SUMO model and writes them as XML elements, with each item's state held
// in the private object behind its d pointer. Lanes take their ids from their edge, links refer to
// lanes, and a junction gathers lanes, links and request rows under matching indices. Saving comes
// last: each save opens an element, writes attributes and then children, so an edge writes its
// lanes and a junction its requests, while links are saved one by one. Ids and lane positions are
// looked up during saving, so renaming, renumbering and sorting have to be finished by then.
KAV_GENERATION_BEGIN

void SUMOItem::updateBound(const QPointF &p)
{
    // The first point has to be caught here because a null rectangle sits at the origin, and
    // stretching it would pull (0, 0) into the bounds. The 1 x 1 size makes the rectangle
    // non-null, so this branch runs only once per item.
    if (m_bound.isNull()) {
        m_bound = QRectF(p, QSizeF(1, 1));
        return;
    }
    // Moving one side leaves the opposite side in place, so the rectangle can only grow. After a
    // first point (10, 20) it spans 10 to 11 and 20 to 21; a second point (5, 30) moves left to 5
    // and bottom to 30, giving 5 to 11 and 20 to 30.
    if (p.x() < m_bound.left())
        m_bound.setLeft(p.x());
    else if (p.x() > m_bound.right())
        m_bound.setRight(p.x());
    if (p.y() < m_bound.top())
        m_bound.setTop(p.y());
    else if (p.y() > m_bound.bottom())
        m_bound.setBottom(p.y());
}

// Nothing here builds the id, so code that fills the lane afterwards has to end with updateIndex.
SUMOLane::SUMOLane() : d(new SUMOLanePrivate) {}

SUMOLane::SUMOLane(Lane *lane, SUMOEdge *edge, int index) : d(new SUMOLanePrivate)
{
    d->lane = lane;
    if (lane) {
        // The private data fills the lane from the model lane and gets this object as well as the
        // edge and index. Without a model lane only the edge, the index and the id made from them
        // are set, and the other values keep their defaults.
        d->fill(this, lane, edge, index);
    } else {
        d->edge = edge;
        d->index = index;
        updateIndex();
    }
}

SUMOLane::SUMOLane(SUMOEdge *edge, double speed, double width, const GeoPolyline &shape,
                   int allowed, int index, bool giveWay)
    : d(new SUMOLanePrivate)
{
    d->edge = edge;
    d->index = index;
    d->maxSpeed = speed;
    d->width = width;
    d->shape = shape;
    d->allowed = allowed;
    d->giveWay = giveWay;
    // initLength takes no arguments and can work only from what d already holds, so it stays after
    // the assignments. updateIndex likewise needs the edge and index in place.
    d->initLength();
    updateIndex();
}

SUMOLane::~SUMOLane()
{
    delete d;
}

QString SUMOLane::id() const
{
    return d->id;
}

SUMOEdge *SUMOLane::edge() const
{
    return d->edge;
}

Lane *SUMOLane::lane() const
{
    return d->lane;
}

double SUMOLane::maxSpeed() const
{
    return d->maxSpeed;
}

double SUMOLane::length() const
{
    return d->length;
}

void SUMOLane::setLength(double length)
{
    d->length = length;
}

double SUMOLane::width() const
{
    return d->width;
}

int SUMOLane::allowed() const
{
    return d->allowed;
}

bool SUMOLane::giveWay() const
{
    return d->giveWay;
}

GeoPolyline SUMOLane::shape() const
{
    return d->shape;
}

SUMOEdge *SUMOLane::fromEdge() const
{
    return d->fromEdge;
}

void SUMOLane::setFromEdge(SUMOEdge *edge)
{
    d->fromEdge = edge;
}

QSharedPointer<SUMOLane> SUMOLane::linkedLane() const
{
    return d->linkedLane;
}

void SUMOLane::setLinkedLane(QSharedPointer<SUMOLane> lane)
{
    d->linkedLane = lane;
}

QList<SUMOBusStop *> SUMOLane::busStops() const
{
    return d->busStops;
}

void SUMOLane::addStop(SUMOBusStop *stop)
{
    // Stops are compared by pointer, so two different stop objects with the same id are both
    // listed.
    if (stop && !d->busStops.contains(stop))
        d->busStops.append(stop);
}

void SUMOLane::updateIndex(int index)
{
    d->index = index;
    updateIndex();
}

void SUMOLane::updateIndex()
{
    // The id is a stored copy of the edge id as it is now: edge "e5" and index 2 give "e5_2", and
    // a lane without an edge gets "_2". It stays as it is until the next updateIndex call, even if
    // the edge is renamed.
    d->id = (d->edge ? d->edge->id() : QString()) + QLatin1Char('_') + QString::number(d->index);
}

SUMOEdge::SUMOEdge() : d(new SUMOEdgePrivate) {}

SUMOEdge::SUMOEdge(const QString &id) : d(new SUMOEdgePrivate)
{
    d->id = id;
    d->function = QStringLiteral("internal");
}

SUMOEdge::SUMOEdge(const QString &id, const QString &crossingEdges, double width, double speed,
                   SUMOJunction *junction, const GeoPolyline &shape)
    : d(new SUMOEdgePrivate)
{
    // The id has to be set before the lane is made below, because the lane's constructor calls
    // id() on this edge to build its own id.
    d->id = id;
    d->function = QStringLiteral("crossing");
    // ":<junction>_c<n>": the junction id runs from the second character to
    // the first underscore.
    const int underscore = id.indexOf(QLatin1Char('_'));
    // For ":J12_c0" the underscore is at 4, so mid(1, 3) gives "J12". Without an underscore the
    // length -1 takes everything after the first character.
    d->from = id.mid(1, underscore < 0 ? -1 : underscore - 1);
    d->crossingEdges = crossingEdges;
    d->junction = junction;
    // The shape goes to the lane alone and the edge's own shape is not set here. The lane refers
    // back to the edge by a plain pointer, so the edge has to exist for as long as the lane is
    // asked about it.
    d->lanes.append(
        QSharedPointer<SUMOLane>::create(this, speed, width, shape, sumoPedestrianClass, 0, false));
}

SUMOEdge::SUMOEdge(const QString &id, double width, double speed, const GeoPolyline &shape,
                   bool stroke)
    : d(new SUMOEdgePrivate)
{
    // As for a crossing, the id comes first because the lane created below derives its id from it.
    d->id = id;
    d->function = QStringLiteral("walkingarea");
    // Both alternatives must be a GeoPolyline for the conditional expression, hence the explicit
    // conversion of the stroked outline. The lane still records width as its width, even when its
    // shape is already the widened outline.
    const GeoPolyline outline = stroke ? GeoPolyline(shape.stroke(width)) : shape;
    d->lanes.append(QSharedPointer<SUMOLane>::create(this, speed, width, outline,
                                                     sumoPedestrianClass, 0, false));
}

SUMOEdge::~SUMOEdge()
{
    delete d;
}

QString SUMOEdge::id() const
{
    return d->id;
}

void SUMOEdge::setId(const QString &id)
{
    d->id = id;
}

QString SUMOEdge::from() const
{
    return d->from;
}

QString SUMOEdge::to() const
{
    return d->to;
}

QString SUMOEdge::function() const
{
    return d->function;
}

QString SUMOEdge::crossingEdges() const
{
    return d->crossingEdges;
}

SUMOJunction *SUMOEdge::junction() const
{
    return d->junction;
}

GeoPolyline SUMOEdge::shape() const
{
    return d->shape;
}

bool SUMOEdge::isDeadEnd() const
{
    return d->deadEnd;
}

bool SUMOEdge::isCrossing() const
{
    // The test reads the crossed-edge list and not the function, so an edge built as a crossing
    // over an empty list does not count as one. save uses the same test to decide about the
    // attributes "from" and "crossingEdges".
    return !d->crossingEdges.isEmpty();
}

bool SUMOEdge::isWalkingArea() const
{
    return d->function == QLatin1String("walkingarea");
}

QList<QSharedPointer<SUMOLane>> SUMOEdge::lanes() const
{
    // The list is a copy, so adding or removing entries in it leaves the edge alone, but the lane
    // objects are shared and changes to them show in the model.
    return QList<QSharedPointer<SUMOLane>>::fromVector(d->lanes);
}

QSharedPointer<SUMOLane> SUMOEdge::firstLane() const
{
    return d->lanes.value(0);
}

int SUMOEdge::laneIndex(const QSharedPointer<SUMOLane> &lane) const
{
    for (int i = 0; i < d->lanes.size(); ++i) {
        // Shared pointers compare by the object they point to, so an equal-looking lane with the
        // same id does not match. SUMOConnection::save writes this position as the lane number of
        // a link.
        if (d->lanes.at(i) == lane)
            return i;
    }
    return -1;
}

QSharedPointer<SUMOLane> SUMOEdge::addLane(double speed, double width, const GeoPolyline &shape,
                                           int allowed, bool giveWay)
{
    // The size before appending is the new lane's index: an edge with lanes 0 to 2 gives the next
    // lane index 3. Creating the lane after the append would number it one too high.
    const auto lane = QSharedPointer<SUMOLane>::create(this, speed, width, shape, allowed,
                                                       d->lanes.size(), giveWay);
    d->lanes.append(lane);
    return lane;
}

void SUMOEdge::removeLane(int index)
{
    // An index out of range removes nothing, yet the renumbering below still runs. Removing index
    // 1 from "e_0", "e_1", "e_2" turns the last lane into "e_1". Since updateIndex rereads the
    // edge id, this also brings the lane ids up to date after setId. A removed lane that is still
    // shared elsewhere keeps its old index and id.
    if (index >= 0 && index < d->lanes.size())
        d->lanes.removeAt(index);
    for (int i = 0; i < d->lanes.size(); ++i)
        d->lanes.at(i)->updateIndex(i);
}

void SUMOEdge::setConflict(SUMOEdge *edge)
{
    // The record is one-sided: only this edge learns of the conflict, so hasConflict on the other
    // edge stays false unless it is set there too.
    if (!d->conflicts.contains(edge))
        d->conflicts.append(edge);
}

bool SUMOEdge::hasConflict(SUMOEdge *edge) const
{
    return d->conflicts.contains(edge);
}

int SUMOEdge::priority() const
{
    return d->priority;
}

bool SUMOEdge::forward() const
{
    return d->forward;
}

SUMOConnection::SUMOConnection(QSharedPointer<SUMOLane> from, QSharedPointer<SUMOLane> to,
                               const QString &dir, const QString &state,
                               QSharedPointer<SUMOLane> via, int linkIndex, const QString &tl,
                               int netConnectionId)
    : d(new SUMOConnectionPrivate)
{
    // The target edge is fixed when the link is made, whereas fromEdge asks the from-lane on each
    // call. A null to-lane leaves it null, which toEdge and save turn into an empty id.
    d->toEdge = to ? to->edge() : nullptr;
    d->from = from;
    d->to = to;
    d->via = via;
    d->dir = dir;
    d->state = state;
    // The index is kept even when no traffic light controls the link; save writes it only together
    // with a non-empty tl.
    d->tlIndex = linkIndex;
    d->tl = tl;
    d->netConnectionId = netConnectionId;
}

SUMOConnection::~SUMOConnection()
{
    delete d;
}

QSharedPointer<SUMOLane> SUMOConnection::from() const
{
    return d->from;
}

QSharedPointer<SUMOLane> SUMOConnection::to() const
{
    return d->to;
}

QSharedPointer<SUMOLane> SUMOConnection::via() const
{
    return d->via;
}

SUMOEdge *SUMOConnection::fromEdge() const
{
    return d->from ? d->from->edge() : nullptr;
}

QString SUMOConnection::toEdge() const
{
    // Only the edge pointer is stored, so a later change of the edge's id shows up here.
    return d->toEdge ? d->toEdge->id() : QString();
}

QString SUMOConnection::dir() const
{
    return d->dir;
}

void SUMOConnection::setState(const QString &state)
{
    d->state = state;
}

QString SUMOConnection::tl() const
{
    return d->tl;
}

int SUMOConnection::tlIndex() const
{
    return d->tlIndex;
}

void SUMOConnection::setTlIndex(int index)
{
    d->tlIndex = index;
}

int SUMOConnection::netConnectionId() const
{
    return d->netConnectionId;
}

bool SUMOConnection::forcedCont() const
{
    return d->forcedCont;
}

void SUMOConnection::setForceCont(bool value)
{
    d->forcedCont = value;
}

void SUMOConnection::setKeepClear(bool value)
{
    d->keepClear = value;
}

QString SUMOConnection::state() const
{
    return d->state;
}

bool SUMOConnection::keepClear() const
{
    return d->keepClear;
}

SUMOJunction::SUMOJunction() : d(new SUMOJunctionPrivate) {}

SUMOJunction::SUMOJunction(const QString &id, const QPointF &pos, const GeoShape &shape)
    : d(new SUMOJunctionPrivate)
{
    d->id = id;
    d->pos = pos;
    d->shape = shape;
    // Neither type is changed by writtenType or gets a program from saveTlLogic, so such a
    // junction is written with this type as it stands.
    d->type = id.startsWith(QLatin1Char(':')) ? QStringLiteral("internal")
                                              : QStringLiteral("unregulated");
}

SUMOJunction::~SUMOJunction()
{
    delete d;
}

QString SUMOJunction::id() const
{
    return d->id;
}

QString SUMOJunction::type() const
{
    return d->type;
}

QPointF SUMOJunction::pos() const
{
    return d->pos;
}

GeoShape SUMOJunction::shape() const
{
    return d->shape;
}

void SUMOJunction::addIncomingLanes(SUMOEdge *edge)
{
    if (!edge)
        return;
    for (const QSharedPointer<SUMOLane> &lane : sumoEdgeLanes(edge)) {
        // Skipping listed lanes makes it harmless to add the same edge twice. New lanes go to the
        // end in the edge's order, which is also their order in "incLanes" unless sortConnections
        // rearranges them.
        if (lane && !d->incomingLanes.contains(lane))
            d->incomingLanes.append(lane);
    }
}

void SUMOJunction::addInternalLane(QSharedPointer<SUMOLane> lane, Connection *connection)
{
    // For a lane already listed the call ends before the connection is recorded, so the first call
    // decides: a later call can neither replace the connection nor supply one that was left out.
    if (!lane || d->internalLanes.contains(lane))
        return;
    d->internalLanes.append(lane);
    if (connection)
        d->internalLaneLinks.insert(lane, connection);
}

QSharedPointer<SUMOLane> SUMOJunction::internalLane(int index) const
{
    return d->internalLanes.value(index);
}

int SUMOJunction::internalLanesCount() const
{
    return d->internalLanes.size();
}

Connection *SUMOJunction::internalLaneConnection(QSharedPointer<SUMOLane> lane) const
{
    // A lane recorded without a model connection, or not known to the junction, gives null.
    return d->internalLaneLinks.value(lane);
}

SUMOConnection *SUMOJunction::addConnection(QSharedPointer<SUMOLane> from,
                                            QSharedPointer<SUMOLane> to, const QString &dir,
                                            const QString &state, int netConnectionId,
                                            QSharedPointer<SUMOLane> via)
{
    // The type is read at this moment and the link keeps the result, so the junction's type has to
    // be final before links are added. On other junction types tl is empty and save then leaves
    // out both "tl" and "linkIndex".
    const QString tl = d->type == QLatin1String("traffic_light") ? d->id : QString();
    // The number of links so far is the new link's index, so it must be taken before the append:
    // the fourth link of traffic light "J1" gets index 3 and tl "J1". The junction does not own
    // the new object, so its lifetime is managed elsewhere.
    auto *connection = new SUMOConnection(from, to, dir, state, via, d->connections.size(), tl,
                                          netConnectionId);
    d->connectionsByToLane.insert(to, connection);
    d->connections.append(connection);
    return connection;
}

void SUMOJunction::addConnection(SUMOConnection *connection)
{
    // Unlike the overload that makes the link, this one neither records it by its to-lane nor
    // touches its index or tl; the link keeps the values it was constructed with.
    if (connection)
        d->connections.append(connection);
}

SUMOConnection *SUMOJunction::connection(int index) const
{
    return d->connections.value(index);
}

int SUMOJunction::connectionsCount() const
{
    return d->connections.size();
}

SUMOConnection *SUMOJunction::findConnectionByViaLane(QSharedPointer<SUMOLane> lane) const
{
    // Links without an internal lane have a null via, so without this check a null argument would
    // match the first of them.
    if (!lane)
        return nullptr;
    for (SUMOConnection *connection : qAsConst(d->connections)) {
        if (connection->via() == lane)
            return connection;
    }
    return nullptr;
}

void SUMOJunction::addRequest(const QString &response, const QString &foes, const QString &cont)
{
    // A row has no index of its own: its position is what save writes as "index", so rows have to
    // be added in link order, one per link.
    d->requests.append({response, foes, cont});
}

QList<QSharedPointer<SUMOLane>> SUMOJunction::incomingLanes() const
{
    return QList<QSharedPointer<SUMOLane>>::fromVector(d->incomingLanes);
}

int SUMOJunction::requestCount() const
{
    return d->requests.size();
}

QStringList SUMOJunction::request(int index) const
{
    if (index < 0 || index >= d->requests.size())
        return QStringList();
    const SUMOJunctionPrivate::Request &row = d->requests.at(index);
    return {row.response, row.foes, row.cont};
}

SUMODetector::SUMODetector(const QString &id, QList<QSharedPointer<SUMOLane>> lanes, double pos,
                           double endPos)
    : d(new SUMODetectorPrivate)
{
    d->id = id;
    // save recognises a lane-area detector by this list not being empty, so at least one lane has
    // to be given; with none the item would be written as an induction loop.
    d->lanes = lanes.toVector();
    d->pos = pos;
    d->endPos = endPos;
}

SUMODetector::SUMODetector(const QString &id, QSharedPointer<SUMOLane> lane, double pos)
    : d(new SUMODetectorPrivate)
{
    d->id = id;
    // The lane list stays empty, which is what marks the detector as an induction loop in save.
    d->lane = lane;
    d->pos = pos;
}

SUMODetector::~SUMODetector()
{
    delete d;
}

QString SUMODetector::id() const
{
    return d->id;
}

void SUMODetector::setId(const QString &id)
{
    d->id = id;
}

QSharedPointer<SUMOLane> SUMODetector::lane() const
{
    return d->lane;
}

double SUMODetector::pos() const
{
    return d->pos;
}

void SUMODetector::placeOnLane(const QString &laneId, double pos)
{
    // A non-empty id is what switches save to this placement, so an empty one returns it to the
    // model's lane and position. A lane-area detector ignores both values when written.
    d->placedLaneId = laneId;
    d->placedPos = pos;
}

QList<QSharedPointer<SUMOLane>> SUMODetector::lanes() const
{
    return QList<QSharedPointer<SUMOLane>>::fromVector(d->lanes);
}

double SUMODetector::endPos() const
{
    return d->endPos;
}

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

void SUMOCustomShape::save(QXmlStreamWriter &writer)
{
    writer.writeStartElement(QStringLiteral("customShape"));
    writer.writeAttribute(QStringLiteral("id"), d->id);
    // The shape is an attribute, so it has to be written while the start tag is still open. It
    // also grows this item's bounds, which therefore stay null until the item is saved.
    saveShape(writer, d->shape);
    writer.writeEndElement();
}

SUMOBusStop::SUMOBusStop() : d(new SUMOBusStopPrivate) {}

SUMOBusStop::~SUMOBusStop()
{
    delete d;
}

void SUMOBusStop::save(QXmlStreamWriter &writer)
{
    writer.writeStartElement(QStringLiteral("busStop"));
    writer.writeAttribute(QStringLiteral("id"), d->id);
    // The lane's id is fetched now, so the lanes need their final numbers before the stops are
    // written. A stop on no lane gets an empty attribute.
    writer.writeAttribute(QStringLiteral("lane"), d->lane ? d->lane->id() : QString());
    writer.writeAttribute(QStringLiteral("startPos"), sumoNumber(d->startPos));
    writer.writeAttribute(QStringLiteral("endPos"), sumoNumber(d->endPos));
    writer.writeEndElement();
}

QString SUMOBusStop::id() const
{
    return d->id;
}

void SUMOBusStop::setId(const QString &id)
{
    d->id = id;
}

double SUMOBusStop::lanePos() const
{
    return d->lanePos;
}

QSharedPointer<SUMOLane> SUMOBusStop::lane() const
{
    return d->lane;
}

double SUMOBusStop::startPos() const
{
    return d->startPos;
}

double SUMOBusStop::endPos() const
{
    return d->endPos;
}

namespace {

// Gives an empty id for a null lane, so a detector without a lane can still be written.
QString detectorLaneId(const QSharedPointer<SUMOLane> &lane)
{
    return lane ? lane->id() : QString();
}

} // namespace

void SUMODetector::save(QXmlStreamWriter &writer)
{
    if (d->lanes.isEmpty()) {
        writer.writeStartElement(QStringLiteral("inductionLoop"));
        writer.writeAttribute(QStringLiteral("id"), d->id);
        // One flag chooses both the lane and the position, because a position is only meaningful
        // on the lane it was measured on; mixing the two sources would put the loop elsewhere.
        const bool placed = !d->placedLaneId.isEmpty();
        writer.writeAttribute(QStringLiteral("lane"),
                              placed ? d->placedLaneId : detectorLaneId(d->lane));
        writer.writeAttribute(QStringLiteral("pos"), sumoNumber(placed ? d->placedPos : d->pos));
    } else {
        QStringList ids;
        // The ids keep the order of the list, for example "e1_0 e2_0". The order matters because
        // pos is measured on the first lane and endPos on the last.
        for (const QSharedPointer<SUMOLane> &lane : qAsConst(d->lanes))
            ids << detectorLaneId(lane);
        writer.writeStartElement(QStringLiteral("laneAreaDetector"));
        writer.writeAttribute(QStringLiteral("id"), d->id);
        writer.writeAttribute(QStringLiteral("lanes"), ids.join(QLatin1Char(' ')));
        writer.writeAttribute(QStringLiteral("pos"), sumoNumber(d->pos));
        writer.writeAttribute(QStringLiteral("endPos"), sumoNumber(d->endPos));
    }
    // Both branches leave their start tag open, so the attributes from here on and the closing
    // call serve either kind of detector.
    writer.writeAttribute(QStringLiteral("freq"), QStringLiteral("30"));
    // SUMO discards the output of a device named "NUL" on every system.
    writer.writeAttribute(QStringLiteral("file"), QStringLiteral("NUL"));
    writer.writeEndElement();
}

// ---------------------------------------------------------------- the network file

namespace {

// Joins the ids with single spaces, as SUMO expects for lane lists. The lanes must not be null;
// addIncomingLanes and addInternalLane turn null away before it reaches these vectors.
QString laneIds(const SUMOLaneVector &lanes)
{
    QStringList ids;
    for (const QSharedPointer<SUMOLane> &lane : lanes)
        ids << lane->id();
    return ids.join(QLatin1Char(' '));
}

} // namespace

void SUMOEdge::save(QXmlStreamWriter &writer)
{
    writer.writeStartElement(QStringLiteral("edge"));
    writer.writeAttribute(QStringLiteral("id"), d->id);
    // A crossing knows its junction as from, taken from its id, but lies on the junction instead
    // of leaving it, so the attribute is left out. An internal edge made from an id alone has
    // neither end set and gets neither attribute.
    if (!d->from.isEmpty() && d->crossingEdges.isEmpty())
        writer.writeAttribute(QStringLiteral("from"), d->from);
    if (!d->to.isEmpty())
        writer.writeAttribute(QStringLiteral("to"), d->to);
    writer.writeAttribute(QStringLiteral("priority"), QString::number(d->priority));
    if (!d->function.isEmpty())
        writer.writeAttribute(QStringLiteral("function"), d->function);
    // Only the edge's own shape grows the edge's bounds; the lanes written below grow theirs
    // separately.
    if (!d->shape.isEmpty())
        saveShape(writer, d->shape);
    if (!d->crossingEdges.isEmpty())
        writer.writeAttribute(QStringLiteral("crossingEdges"), d->crossingEdges);
    // One length per edge: the lanes after the first take the first one's.
    for (int i = 1; i < d->lanes.size(); ++i)
        d->lanes.at(i)->setLength(d->lanes.constFirst()->length());
    // The lanes are child elements, and starting the first one closes the edge's start tag, so no
    // edge attribute can follow this loop.
    for (const QSharedPointer<SUMOLane> &lane : qAsConst(d->lanes))
        lane->save(writer);
    writer.writeEndElement();
}

void SUMOLane::save(QXmlStreamWriter &writer)
{
    writer.writeStartElement(QStringLiteral("lane"));
    writer.writeAttribute(QStringLiteral("id"), d->id);
    writer.writeAttribute(QStringLiteral("index"), QString::number(d->index));
    // The model keeps km/h and SUMO reads m/s: 50 km/h becomes about 13.89.
    writer.writeAttribute(QStringLiteral("speed"), sumoNumber(d->maxSpeed / 3.6));
    writer.writeAttribute(QStringLiteral("length"), sumoNumber(d->length));
    // Zero flags mean no restriction: without "allow" SUMO opens the lane to all vehicle classes.
    if (d->allowed != 0)
        writer.writeAttribute(QStringLiteral("allow"), sumoAllowedClasses(d->allowed));
    // A negative width stands for none given, and SUMO then uses its default. Otherwise the
    // written lane is 0.05 narrower than the model's, so 3.5 becomes 3.45 while width() still
    // returns 3.5.
    if (d->width >= 0)
        writer.writeAttribute(QStringLiteral("width"), sumoNumber(d->width - 0.05));
    saveShape(writer, d->shape);
    writer.writeEndElement();
}

QString SUMOJunction::writtenType() const
{
    // SUMO builds the right-of-way logic of a priority or signalised junction
    // from its requests, one per link, and refuses such a junction without
    // any; one that no link passes is written as a dead end, as SUMO's own
    // converter does.
    if (d->requests.isEmpty()
        && (d->type == QLatin1String("priority") || d->type == QLatin1String("traffic_light")))
        return QStringLiteral("dead_end");
    // The substitution affects the file alone: type() keeps returning the model's type. As it
    // depends on the request rows, they have to be added before the junction is saved.
    return d->type;
}

void SUMOJunction::save(QXmlStreamWriter &writer)
{
    writer.writeStartElement(QStringLiteral("junction"));
    writer.writeAttribute(QStringLiteral("id"), d->id);
    writer.writeAttribute(QStringLiteral("type"), writtenType());
    // Writes the position and takes it into the bounds, so a saved junction has non-null bounds
    // even without a shape.
    saveXY(writer, d->pos);
    if (!d->incomingLanes.isEmpty())
        writer.writeAttribute(QStringLiteral("incLanes"), laneIds(d->incomingLanes));
    if (!d->internalLanes.isEmpty())
        writer.writeAttribute(QStringLiteral("intLanes"), laneIds(d->internalLanes));
    if (!d->shape.isEmpty())
        saveShape(writer, d->shape);
    // The requests are child elements and come after the last attribute. The row position serves
    // as the link index, which is how SUMO matches a row to its link.
    for (int i = 0; i < d->requests.size(); ++i) {
        const SUMOJunctionPrivate::Request &request = d->requests.at(i);
        writer.writeStartElement(QStringLiteral("request"));
        writer.writeAttribute(QStringLiteral("index"), QString::number(i));
        writer.writeAttribute(QStringLiteral("response"), request.response);
        writer.writeAttribute(QStringLiteral("foes"), request.foes);
        writer.writeAttribute(QStringLiteral("cont"), request.cont);
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

void SUMOJunction::saveTlLogic(QXmlStreamWriter &writer)
{
    // A phase needs one state letter per link: a junction without links
    // gets no program.
    if (d->type != QLatin1String("traffic_light") || d->requests.isEmpty())
        return;
    writer.writeStartElement(QStringLiteral("tlLogic"));
    // The program carries the junction's id, the same string addConnection stores as tl in the
    // links, and SUMO joins links and program by it.
    writer.writeAttribute(QStringLiteral("id"), d->id);
    writer.writeAttribute(QStringLiteral("type"), QStringLiteral("static"));
    writer.writeAttribute(QStringLiteral("programID"), QStringLiteral("0"));
    writer.writeAttribute(QStringLiteral("offset"), QStringLiteral("0"));
    writer.writeStartElement(QStringLiteral("phase"));
    writer.writeAttribute(QStringLiteral("duration"), QStringLiteral("1"));
    // The signals are off until the companion simulator drives them: a link
    // that yields to another at the junction blinks ("o") and gives way as
    // its request row says; the others may pass ("O").
    QString state(d->requests.size(), QLatin1Char('O'));
    for (int i = 0; i < d->requests.size(); ++i) {
        // A '1' anywhere in the response marks another link that this one must yield to. Three
        // rows with the responses "000", "001" and "010" give the state "Ooo". Letter i belongs to
        // link index i, so the rows and the links have to be in the same order.
        if (d->requests.at(i).response.contains(QLatin1Char('1')))
            state[i] = QLatin1Char('o');
    }
    writer.writeAttribute(QStringLiteral("state"), state);
    writer.writeEndElement();
    writer.writeEndElement();
}

void SUMOConnection::save(QXmlStreamWriter &writer)
{
    SUMOEdge *from = fromEdge();
    writer.writeStartElement(QStringLiteral("connection"));
    writer.writeAttribute(QStringLiteral("from"), from ? from->id() : QString());
    writer.writeAttribute(QStringLiteral("to"), toEdge());
    // The lane number is the lane's current position in its edge, not its stored index. It is -1
    // when there is no edge or when the lane has been removed from it.
    writer.writeAttribute(QStringLiteral("fromLane"),
                          QString::number(from ? from->laneIndex(d->from) : -1));
    // Uses the edge fixed at construction, the same one that toEdge names, so "to" and "toLane"
    // refer to one edge.
    writer.writeAttribute(QStringLiteral("toLane"),
                          QString::number(d->toEdge ? d->toEdge->laneIndex(d->to) : -1));
    if (d->via)
        writer.writeAttribute(QStringLiteral("via"), d->via->id());
    // "linkIndex" only has meaning within a traffic light, so it is nested under tl, and a link
    // with index -1 names its light without an index.
    if (!d->tl.isEmpty()) {
        writer.writeAttribute(QStringLiteral("tl"), d->tl);
        if (d->tlIndex >= 0)
            writer.writeAttribute(QStringLiteral("linkIndex"), QString::number(d->tlIndex));
    }
    writer.writeAttribute(QStringLiteral("dir"), d->dir);
    writer.writeAttribute(QStringLiteral("state"), d->state);
    // SUMO assumes true when the attribute is absent, so only the deviation is written.
    if (!d->keepClear)
        writer.writeAttribute(QStringLiteral("keepClear"), QStringLiteral("false"));
    writer.writeEndElement();
}

KAV_GENERATION_END
