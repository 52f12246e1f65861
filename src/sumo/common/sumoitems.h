// The items of the SUMO model, the same records in both model generations;
// included through each generation's own headers, after its generation header
// and geometry headers. A member that only one generation has, or that the
// generations define in their own way, is declared here and defined in that
// generation's sources.
#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

class QXmlStreamWriter;

KAV_GENERATION_BEGIN

class Connection;
class Edge;
class GeoPolyline;
class GeoShape;
class Lane;
class Node;
class PtStop;
class SUMOBusStop;
class SUMOBusStopPrivate;
class SUMOConnectionPrivate;
class SUMOCustomShapePrivate;
class SUMODetectorPrivate;
class SUMOEdge;
class SUMOEdgePrivate;
class SUMOJunction;
class SUMOJunctionPrivate;
class SUMOLane;
class SUMOLanePrivate;

// Base of the SUMO model items: the rectangle that the points an item has
// written so far span, in the plane.
class KAV_GENERATION_EXPORT SUMOItem
{
public:
    SUMOItem() = default;

    // A null rectangle until the item writes its first point.
    QRectF boundingRect() const { return m_bound; }

    // The attribute "shape" of the current element: "x,y" pairs with one
    // decimal separated by single spaces; a single point is written twice.
    // Every point grows the bounds.
    void saveShape(QXmlStreamWriter &writer, const GeoPolyline &shape);
    void saveShape(QXmlStreamWriter &writer, const GeoShape &shape);
    void saveShape(QXmlStreamWriter &writer, const QVector<QPointF> &points);
    // The attributes "x" and "y"; the point grows the bounds.
    void saveXY(QXmlStreamWriter &writer, const QPointF &p);
    // A null rectangle becomes the 1 x 1 rectangle at p; otherwise the
    // rectangle stretches to take p in.
    void updateBound(const QPointF &p);

    // Length of the path through the points.
    static double shapeLength(const QVector<QPointF> &points);

private:
    void saveShapePoints(QXmlStreamWriter &writer, const QVector<QPointF> &points);

    QRectF m_bound;
};

// A lane of the SUMO model. Always held through QSharedPointer<SUMOLane>; the
// edge, the junctions, connections and detectors share it.
class KAV_GENERATION_EXPORT SUMOLane : public SUMOItem
{
public:
    // The lane of a model lane at index in edge: the model lane's speed,
    // classes, skeleton, width and give-way flag.
    SUMOLane(Lane *lane, SUMOEdge *edge, int index);
    // A lane from explicit values, made by no model lane.
    SUMOLane(SUMOEdge *edge, double speed, double width, const GeoPolyline &shape, int allowed,
             int index, bool giveWay);
    ~SUMOLane();

    QString id() const;
    SUMOEdge *edge() const;
    // The model lane the lane was made from; null for lanes from explicit values.
    Lane *lane() const;
    // km/h.
    double maxSpeed() const;
    double length() const;
    void setLength(double length);
    double width() const;
    // Vehicle-class flags of the model.
    int allowed() const;
    bool giveWay() const;
    GeoPolyline shape() const;
    SUMOEdge *fromEdge() const;
    void setFromEdge(SUMOEdge *edge);
    QSharedPointer<SUMOLane> linkedLane() const;
    void setLinkedLane(QSharedPointer<SUMOLane> lane);

    // The stops on the lane in order of registration.
    QList<SUMOBusStop *> busStops() const;
    // Ignores null and stops already listed.
    void addStop(SUMOBusStop *stop);

    // Sets the position in the edge's lane list, then rebuilds the id.
    void updateIndex(int index);
    // id = edge id + "_" + index.
    void updateIndex();

    // The element "lane".
    void save(QXmlStreamWriter &writer);

protected:
    // A lane without edge or values, filled from a model lane.
    SUMOLane();

    SUMOLanePrivate *const d;

private:
    // Reads the lane's data without copies for the model's own code.
    friend struct SUMOItemData;

    Q_DISABLE_COPY(SUMOLane)
};

// An edge of the SUMO model: a normal edge, an internal edge of a junction, a
// pedestrian crossing or a walking area.
class KAV_GENERATION_EXPORT SUMOEdge : public SUMOItem
{
public:
    // The edge of a model edge: its id, end junctions and one lane per model
    // lane (current generation).
    explicit SUMOEdge(Edge *edge);
    // The edge of the lanes first..last of a legacy edge, which run in the
    // direction of lane first: id "<from>-<to>" of its nodes in driving
    // direction, all lanes as long as the longest (legacy generation).
    SUMOEdge(Edge *edge, int first, int last);
    // A piece of a legacy edge between two junctions: id from + to, no lanes.
    SUMOEdge(const QString &from, const QString &to, bool forward, const GeoPolyline &shape,
             int priority);
    // An internal edge (function "internal") without lanes; addLane adds them.
    explicit SUMOEdge(const QString &id);
    // A crossing (function "crossing") of the junction over the edges named in
    // crossingEdges (ids separated by spaces), with one pedestrian lane along
    // shape. The from-junction is read from the id ":<junction>_...".
    SUMOEdge(const QString &id, const QString &crossingEdges, double width, double speed,
             SUMOJunction *junction, const GeoPolyline &shape);
    // A walking area (function "walkingarea") with one pedestrian lane whose
    // shape is the outline of shape widened to width when stroke is true, or
    // shape itself.
    SUMOEdge(const QString &id, double width, double speed, const GeoPolyline &shape,
             bool stroke);
    ~SUMOEdge();

    QString id() const;
    // Lane ids do not follow; renumber the lanes with SUMOLane::updateIndex.
    void setId(const QString &id);
    QString from() const;
    QString to() const;
    int priority() const;
    // Empty for normal edges, "internal", "crossing" or "walkingarea".
    QString function() const;
    QString crossingEdges() const;
    // The junction of a crossing; null for other edges.
    SUMOJunction *junction() const;
    GeoPolyline shape() const;
    // Made from the forward lanes of a legacy edge.
    bool forward() const;
    bool isDeadEnd() const;
    // The edge crosses other edges (its crossing-edge list is not empty).
    bool isCrossing() const;
    bool isWalkingArea() const;

    QList<QSharedPointer<SUMOLane>> lanes() const;
    // The first lane; null when the edge has none.
    QSharedPointer<SUMOLane> firstLane() const;
    // Position of that lane object in the lane list, -1 when absent.
    int laneIndex(const QSharedPointer<SUMOLane> &lane) const;
    // Appends a lane with the next index and returns it.
    QSharedPointer<SUMOLane> addLane(double speed, double width, const GeoPolyline &shape,
                                     int allowed, bool giveWay);
    // Removes the lane at index when there is one, then renumbers the lanes.
    void removeLane(int index);

    // Records an edge as conflicting with this one (once).
    void setConflict(SUMOEdge *edge);
    bool hasConflict(SUMOEdge *edge) const;

    // The element "edge" with its lanes. Every lane after the first takes the
    // first lane's length first.
    void save(QXmlStreamWriter &writer);

protected:
    // A normal edge without id or lanes, filled from a model edge.
    SUMOEdge();

    SUMOEdgePrivate *const d;

private:
    // Reads the edge's data without copies for the model's own code.
    friend struct SUMOItemData;

    Q_DISABLE_COPY(SUMOEdge)
};

// A link of the SUMO model from one lane to another.
class KAV_GENERATION_EXPORT SUMOConnection
{
public:
    // A link from one lane to another, running through via when that is set.
    // linkIndex is the link's index within its junction or traffic light (-1:
    // none), tl the id of the controlling traffic light (empty: unsignalised)
    // and netConnectionId the id of the model connection it was made from (0:
    // none).
    SUMOConnection(QSharedPointer<SUMOLane> from, QSharedPointer<SUMOLane> to,
                   const QString &dir, const QString &state, QSharedPointer<SUMOLane> via,
                   int linkIndex, const QString &tl, int netConnectionId);
    ~SUMOConnection();

    QSharedPointer<SUMOLane> from() const;
    QSharedPointer<SUMOLane> to() const;
    QSharedPointer<SUMOLane> via() const;
    // The edge of the from-lane.
    SUMOEdge *fromEdge() const;
    // The id of the to-lane's edge.
    QString toEdge() const;
    QString dir() const;
    QString state() const;
    void setState(const QString &state);
    QString tl() const;
    int tlIndex() const;
    void setTlIndex(int index);
    int netConnectionId() const;
    // Read by the request builder; not written.
    bool forcedCont() const;
    void setForceCont(bool value);
    bool keepClear() const;
    void setKeepClear(bool value);

    // The element "connection".
    void save(QXmlStreamWriter &writer);

private:
    Q_DISABLE_COPY(SUMOConnection)

    SUMOConnectionPrivate *const d;
};

// Edge order of a junction's links, by the direction of the last segment of
// each edge's shape; false when either edge is null or has fewer than two
// shape points.
KAV_GENERATION_EXPORT bool compareEdgesByEndAngle(SUMOEdge *a, SUMOEdge *b);

// A junction of the SUMO model: its incoming and internal lanes, its links in
// link order and their right-of-way requests. Does not own its connections
// or lanes.
class KAV_GENERATION_EXPORT SUMOJunction : public SUMOItem
{
public:
    // The junction of a model node, with the node's id and position.
    explicit SUMOJunction(Node *node);
    // Type "internal" when the id starts with ':', else "unregulated".
    SUMOJunction(const QString &id, const QPointF &pos, const GeoShape &shape);
    ~SUMOJunction();

    QString id() const;
    // "dead_end", "priority", "traffic_light", "internal" or "unregulated".
    QString type() const;
    QPointF pos() const;
    GeoShape shape() const;

    QList<QSharedPointer<SUMOLane>> incomingLanes() const;
    void addIncomingLane(QSharedPointer<SUMOLane> lane);
    // Appends the lanes of the edge that are not listed.
    void addIncomingLanes(SUMOEdge *edge);
    // Ignores null and listed lanes; records the model connection the
    // internal lane was made for, when given.
    void addInternalLane(QSharedPointer<SUMOLane> lane, Connection *connection = nullptr);
    // Null for an index out of range.
    QSharedPointer<SUMOLane> internalLane(int index) const;
    int internalLanesCount() const;
    Connection *internalLaneConnection(QSharedPointer<SUMOLane> lane) const;

    // Makes a link with the next link index, controlled by this junction when
    // it is a traffic light, and records it as the link into its to-lane.
    SUMOConnection *addConnection(QSharedPointer<SUMOLane> from, QSharedPointer<SUMOLane> to,
                                  const QString &dir, const QString &state,
                                  int netConnectionId, QSharedPointer<SUMOLane> via);
    // Appends a link made elsewhere; null is ignored.
    void addConnection(SUMOConnection *connection);
    // Null for an index out of range.
    SUMOConnection *connection(int index) const;
    int connectionsCount() const;
    // The first link running through the lane; null when none.
    SUMOConnection *findConnectionByViaLane(QSharedPointer<SUMOLane> lane) const;

    void addRequest(const QString &response, const QString &foes, const QString &cont);
    int requestCount() const;
    // Request row index: response, foes and cont; empty out of range.
    QStringList request(int index) const;

    // Puts the incoming lanes, internal lanes and links into link order and
    // numbers the links.
    void sortConnections();

    // The element "junction" with its requests.
    void save(QXmlStreamWriter &writer);
    // The placeholder "tlLogic" of a traffic-light junction with requests;
    // nothing for other junctions.
    void saveTlLogic(QXmlStreamWriter &writer);

protected:
    // A junction without id, position or lanes, filled from a model node.
    SUMOJunction();

    SUMOJunctionPrivate *const d;

private:
    // The type written to the network file.
    QString writtenType() const;

    // Gives the model's own code the junction's data.
    friend struct SUMOItemData;

    Q_DISABLE_COPY(SUMOJunction)
};

// A detector of the SUMO model: an induction loop on one lane or a lane-area
// detector over several lanes.
class KAV_GENERATION_EXPORT SUMODetector : public SUMOItem
{
public:
    // A lane-area detector from pos on the first lane to endPos on the last.
    SUMODetector(const QString &id, QList<QSharedPointer<SUMOLane>> lanes, double pos,
                 double endPos);
    // An induction loop at pos on the lane.
    SUMODetector(const QString &id, QSharedPointer<SUMOLane> lane, double pos);
    ~SUMODetector();

    QString id() const;
    void setId(const QString &id);

    // The lane of an induction loop (null for a lane-area detector) and its
    // position on it.
    QSharedPointer<SUMOLane> lane() const;
    // The lanes of a lane-area detector (empty for an induction loop).
    QList<QSharedPointer<SUMOLane>> lanes() const;
    double pos() const;
    double endPos() const;
    // Writes an induction loop on the lane of that id at pos instead: the
    // lane of another network built from the same input, which numbers its
    // internal lanes in its own way and cuts lanes at its own junctions.
    // lane() and pos() stay the model's.
    void placeOnLane(const QString &laneId, double pos);

    // The element "inductionLoop" or "laneAreaDetector".
    void save(QXmlStreamWriter &writer);

private:
    Q_DISABLE_COPY(SUMODetector)

    SUMODetectorPrivate *const d;
};

// A custom shape of an internal lane, given to SUMO's network converter.
class KAV_GENERATION_EXPORT SUMOCustomShape : public SUMOItem
{
public:
    SUMOCustomShape(const QString &id, const GeoPolyline &shape);
    ~SUMOCustomShape();

    // The element "customShape".
    void save(QXmlStreamWriter &writer);

private:
    Q_DISABLE_COPY(SUMOCustomShape)

    SUMOCustomShapePrivate *const d;
};

// A public-transport stop of the SUMO model, made by the model builder from a
// model stop.
class KAV_GENERATION_EXPORT SUMOBusStop : public SUMOItem
{
public:
    // The stop of a model stop on lane, which learns of it; its id is the
    // stop's name, or its id when it has none. Its centre is the stop's
    // position projected onto the lane.
    SUMOBusStop(PtStop *stop, QSharedPointer<SUMOLane> lane);
    ~SUMOBusStop();

    // The shortest stop written: SUMO places none shorter than a tenth of a
    // metre, and positions are written in tenths.
    static constexpr double shortest = 1.0;

    QString id() const;
    // The builder's, to make ids unique.
    void setId(const QString &id);
    QSharedPointer<SUMOLane> lane() const;
    double startPos() const;
    double endPos() const;
    // Position of the stop's centre along the lane.
    double lanePos() const;

    // The element "busStop".
    void save(QXmlStreamWriter &writer);

protected:
    // A stop on no lane, filled from a model stop.
    SUMOBusStop();

    SUMOBusStopPrivate *const d;

private:
    Q_DISABLE_COPY(SUMOBusStop)
};

KAV_GENERATION_END
