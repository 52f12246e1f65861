// Data of the SUMO model items, the same in both model generations; included
// through each generation's private item header.
//
// The items made from model objects (edges, lanes, junctions and stops) are
// filled by the fill() templates below; each works on any class with the
// accessors of the model class it is written for. They take non-const
// pointers: the model derives its geometry lazily behind non-const accessors.
#pragma once

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <type_traits>

KAV_GENERATION_BEGIN

// The pedestrian flag of the vehicle classes (both generations use 0x100000).
constexpr int sumoPedestrianClass = 0x100000;

// The items keep their lane lists as vectors: a list would hold every shared
// pointer in a heap block of its own.
using SUMOLaneVector = QVector<QSharedPointer<SUMOLane>>;

class SUMOLanePrivate
{
public:
    QString id;
    int index = 0;
    double maxSpeed = 0;
    double length = 0;
    int allowed = 0;
    GeoPolyline shape;
    SUMOEdge *edge = nullptr;
    double width = 0;
    bool giveWay = false;
    QSharedPointer<SUMOLane> linkedLane;
    QList<SUMOBusStop *> busStops;
    SUMOEdge *fromEdge = nullptr;
    Lane *lane = nullptr;

    // The length of the edge's shape, or of the lane's own shape when the
    // edge has no length.
    void initLength();

    // A lane made from a model lane (maxSpeed, allowed, skeleton, width,
    // giveWay); the caller stores the model lane itself in `lane`.
    template <class ModelLane>
    void fill(SUMOLane *q, ModelLane *modelLane, SUMOEdge *owner, int laneIndex)
    {
        edge = owner;
        index = laneIndex;
        maxSpeed = modelLane->maxSpeed();
        allowed = int(modelLane->allowed());
        shape = modelLane->skeleton();
        width = modelLane->width();
        giveWay = modelLane->giveWay();
        initLength();
        q->updateIndex();
    }
};

class SUMOEdgePrivate
{
public:
    QString id;
    QString from;
    QString to;
    SUMOLaneVector lanes;
    int priority = -1;
    QString function;
    GeoPolyline shape;
    bool forward = false;
    bool deadEnd = false;
    QString crossingEdges;
    SUMOJunction *junction = nullptr;
    QList<SUMOEdge *> conflicts;

    // An edge made from a model edge (id, start, end, lanes, skeleton; its
    // nodes answer id and type, its lanes length and skeleton). makeLane(lane,
    // edge, index) makes the SUMO lane of a model lane. Every lane gets the
    // length of the longest model lane, and the edge's shape is the piece of
    // the edge skeleton between the ends of that lane.
    template <class ModelEdge, class MakeLane>
    void fill(SUMOEdge *q, ModelEdge *edge, MakeLane makeLane)
    {
        auto *start = edge->start();
        auto *end = edge->end();
        using ModelNode = std::remove_cv_t<std::remove_pointer_t<decltype(start)>>;
        id = QString::number(edge->id());
        from = start ? QString::number(start->id()) : QString();
        to = end ? QString::number(end->id()) : QString();
        deadEnd = (start && start->type() == ModelNode::DeadEnd)
                  || (end && end->type() == ModelNode::DeadEnd);

        const auto modelLanes = edge->lanes();
        decltype(modelLanes.value(0)) longest = nullptr;
        // A lane read with full data keeps the length it read, which may be
        // missing: its centre line tells it then.
        auto lengthOf = [](decltype(longest) modelLane) {
            const double length = modelLane->length();
            return qIsFinite(length) && length > 0 ? length : modelLane->skeleton().length();
        };
        double maxLength = 0;
        int i = 0;
        for (const auto &modelLane : modelLanes) {
            if (!modelLane)
                continue;
            lanes.append(makeLane(modelLane, q, i++));
            const double length = lengthOf(modelLane);
            if (!longest || length > maxLength) {
                longest = modelLane;
                maxLength = length;
            }
        }
        GeoPolyline longestSkeleton;
        if (longest) {
            for (const QSharedPointer<SUMOLane> &lane : qAsConst(lanes))
                lane->setLength(maxLength);
            longestSkeleton = longest->skeleton();
        }
        // A longest lane without centre line leaves the whole edge skeleton.
        shape = longestSkeleton.isEmpty()
                    ? edge->skeleton()
                    : edge->skeleton().part(longestSkeleton.constFirst(),
                                            longestSkeleton.constLast(), true);
    }
};

class SUMOConnectionPrivate
{
public:
    SUMOEdge *toEdge = nullptr;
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

class SUMODetectorPrivate
{
public:
    QString id;
    QSharedPointer<SUMOLane> lane;
    double pos = 0;
    double endPos = 0;
    SUMOLaneVector lanes;
    // The lane of another network the loop was placed on, by its id, and
    // the position there.
    QString placedLaneId;
    double placedPos = 0;
};

class SUMOCustomShapePrivate
{
public:
    QString id;
    GeoPolyline shape;
};

class SUMOBusStopPrivate
{
public:
    QString id;
    QSharedPointer<SUMOLane> lane;
    double startPos = 0;
    double endPos = 0;
    double lanePos = 0;

    // The room a lane gives a stop: its length, or the first lane's of its
    // edge where that is shorter (the lanes of an edge are written with the
    // first one's length).
    static double room(const SUMOLane *stopLane)
    {
        double length = stopLane->length();
        if (const SUMOEdge *edge = stopLane->edge()) {
            const QList<QSharedPointer<SUMOLane>> lanes = edge->lanes();
            if (!lanes.isEmpty())
                length = qMin(length, lanes.constFirst()->length());
        }
        return length;
    }

    // A stop of the given length centred at lanePos, moved back so that it
    // does not end beyond its lane, and cut to the lane where it is longer
    // than the lane or begins before it.
    void place(double stopLength)
    {
        startPos = lanePos - stopLength / 2;
        endPos = startPos + stopLength;
        if (!lane)
            return;
        const double laneLength = qMax(0.0, room(lane.data()));
        const double overshoot = endPos - laneLength;
        if (overshoot > 0) {
            startPos -= overshoot;
            endPos -= overshoot;
        }
        startPos = qBound(0.0, startPos, laneLength);
        endPos = qBound(0.0, endPos, laneLength);
    }

    // A stop made from a model stop (pos, objectName, id, length) on the
    // lane, which learns of the stop. The stop's centre is its position
    // projected onto the lane.
    template <class ModelStop>
    void fill(SUMOBusStop *q, ModelStop *stop, QSharedPointer<SUMOLane> stopLane)
    {
        if (stopLane) {
            lane = stopLane;
            lane->addStop(q);
        }
        if (!stop)
            return;
        double distance = 0;
        if (lane)
            lane->shape().pointOn(stop->pos(), &distance);
        lanePos = qIsNaN(distance) ? 0.0 : distance;
        id = stop->objectName();
        if (id.isEmpty())
            id = QString::number(stop->id());
        // A stop of no length (or a negative one) is written the shortest
        // SUMO places.
        const double length = stop->length();
        place(length >= SUMOBusStop::shortest ? length : SUMOBusStop::shortest);
    }
};

// What the model's own code reads of edges and lanes by reference, where the
// public getters would hand out copies.
struct SUMOItemData
{
    static const SUMOLaneVector &lanes(const SUMOEdge *edge) { return edge->d->lanes; }
    static const GeoPolyline &shape(const SUMOEdge *edge) { return edge->d->shape; }
    static const GeoPolyline &shape(const SUMOLane *lane) { return lane->d->shape; }

    // For the builder, which moves the ends of a junction's arms back where
    // their lanes overlap, and widens the junction over what it took off.
    static void setShape(SUMOLane *lane, const GeoPolyline &shape) { lane->d->shape = shape; }
    static void setShape(SUMOEdge *edge, const GeoPolyline &shape) { edge->d->shape = shape; }
    static void setShape(SUMOJunction *junction, const GeoShape &shape);
};

inline const SUMOLaneVector &sumoEdgeLanes(const SUMOEdge *edge)
{
    return SUMOItemData::lanes(edge);
}

inline void SUMOLanePrivate::initLength()
{
    length = edge ? SUMOItemData::shape(edge).length() : 0.0;
    if (qAbs(length) <= 1e-12)
        length = shape.length();
}

class SUMOJunctionPrivate
{
public:
    struct Request
    {
        QString response;
        QString foes;
        QString cont;
    };

    QString id;
    GeoShape shape;
    QString type;
    QPointF pos;
    SUMOLaneVector incomingLanes;
    SUMOLaneVector internalLanes;
    QHash<QSharedPointer<SUMOLane>, Connection *> internalLaneLinks;
    QVector<Request> requests;
    QList<SUMOConnection *> connections;
    QHash<QSharedPointer<SUMOLane>, SUMOConnection *> connectionsByToLane;

    // A junction made from a model node (id, pos, edgesCount, connections,
    // type, shape): a dead end when the node has one edge, no connections or
    // is neither a plain nor a signalised junction.
    template <class ModelNode>
    void fill(ModelNode *node)
    {
        id = QString::number(node->id());
        pos = node->pos();
        const auto nodeType = node->type();
        if (node->edgesCount() == 1 || node->connections().isEmpty()
            || (nodeType != ModelNode::Junction && nodeType != ModelNode::Controlled)) {
            type = QStringLiteral("dead_end");
            return;
        }
        type = nodeType == ModelNode::Junction ? QStringLiteral("priority")
                                               : QStringLiteral("traffic_light");
        shape = node->shape();
    }
};

inline void SUMOItemData::setShape(SUMOJunction *junction, const GeoShape &shape)
{
    junction->d->shape = shape;
}

KAV_GENERATION_END
