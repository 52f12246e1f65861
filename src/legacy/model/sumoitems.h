// The items of the SUMO model of a legacy network: plain value records
// without Qt object base. Geometry is kept geographic (longitude, latitude
// in degrees), as the network objects hold it; whatever measures or writes a
// shape converts each point into plane metres at that moment. SUMO lanes are
// always held through QSharedPointer<SUMOLane>.
#pragma once

#include "generation.h"
#include "geopolyline.h"
#include "geoshape.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class QXmlStreamWriter;

class Edge;
class Lane;
class Node;
class PtStop;
class SUMOBusStop;
class SUMOBusStopPrivate;
class SUMOConnection;
class SUMOConnectionPrivate;
class SUMOCustomShapePrivate;
class SUMODetectorPrivate;
class SUMOEdge;
class SUMOEdgePrivate;
class SUMOJunction;
class SUMOJunctionPrivate;
class SUMOLane;
class SUMOLanePrivate;

// Base of the items: the rectangle, in plane metres, of the points the item
// has written.
class KAVREL_EXPORT SUMOItem
{
public:
    SUMOItem() = default;

    // Null until the first point is written.
    QRectF boundingRect() const { return m_bound; }

    // A null rectangle becomes the 1 x 1 rectangle at p (metres); otherwise
    // each side moves out to p where p lies beyond it.
    void updateBound(const QPointF &p);
    // The attribute "shape": the points converted to metres, "x,y" with one
    // decimal each, separated by one blank; a single point is written twice.
    void saveShape(QXmlStreamWriter &writer, const QVector<QPointF> &points);
    // The attributes "x" and "y" of the geographic point, in metres.
    void saveXY(QXmlStreamWriter &writer, const QPointF &p);
    // Length in metres of the path through the geographic points.
    static double shapeLength(const QVector<QPointF> &points);

private:
    QRectF m_bound;
};

// A lane of a SUMO edge.
class KAVREL_EXPORT SUMOLane : public SUMOItem
{
public:
    // The lane of a network lane at index of edge: the lane's speed and
    // classes (those of its first split), width, skeleton and give-way flag.
    SUMOLane(Lane *lane, SUMOEdge *edge, int index);
    // A lane from values; made by no network lane.
    SUMOLane(SUMOEdge *edge, double speed, double width, const GeoPolyline &shape, int allowed,
             int index, bool giveWay);
    ~SUMOLane();

    QString id() const;
    int index() const;
    SUMOEdge *edge() const;
    // The network lane it was made from; null for lanes made from values.
    Lane *lane() const;
    GeoPolyline shape() const;
    // Split::VehicleClasses flags.
    int allowed() const;
    double width() const;
    // km/h, as the network gives it.
    double maxSpeed() const;
    double length() const;
    void setLength(double length);
    bool giveWay() const;
    QSharedPointer<SUMOLane> linkedLane() const;
    void setLinkedLane(QSharedPointer<SUMOLane> lane);
    QList<SUMOBusStop *> busStops() const;
    // Null and listed stops are ignored.
    void addStop(SUMOBusStop *stop);

    // id := edge id + "_" + index.
    void updateIndex();
    void updateIndex(int index);

private:
    Q_DISABLE_COPY(SUMOLane)
    SUMOLanePrivate *const d;
};

// A normal edge (one direction of a network edge, or a piece of it), an
// internal edge, a crossing or a walking area.
class KAVREL_EXPORT SUMOEdge : public SUMOItem
{
public:
    // The edge of the lanes first..last of a network edge, all running in
    // the direction of lane first: id "<from>-<to>" of the nodes in driving
    // direction, the lanes from the right-most outwards, all as long as the
    // longest of them; the shape is the part of the edge skeleton between
    // the ends of that lane.
    SUMOEdge(Edge *edge, int first, int last);
    // A piece of a network edge between two junctions: id from + to, no
    // lanes (addLane adds them).
    SUMOEdge(const QString &from, const QString &to, bool forward, const GeoPolyline &shape,
             int priority);
    // A walking area with one pedestrian lane along shape, or along the
    // outline of shape stroked with width when stroke is set.
    SUMOEdge(const QString &id, double width, double speed, const GeoPolyline &shape, bool stroke);
    // An internal edge without lanes.
    explicit SUMOEdge(const QString &id);
    // A crossing of junction over the edges named in crossingEdges, with one
    // pedestrian lane along shape; the from-junction is read from the id
    // ":<junction>_c<n>".
    SUMOEdge(const QString &id, const QString &crossingEdges, double width, double speed,
             SUMOJunction *junction, const GeoPolyline &shape);
    ~SUMOEdge();

    QString id() const;
    void setId(const QString &id);
    QString from() const;
    QString to() const;
    int priority() const;
    // Empty, "internal", "crossing" or "walkingarea".
    QString function() const;
    GeoPolyline shape() const;
    QString crossingEdges() const;
    SUMOJunction *junction() const;
    // Made from the forward lanes of a network edge (normal edges only).
    bool forward() const;
    // One end of the network edge is a dead end (normal whole edges only).
    bool isDeadEnd() const;
    bool isCrossing() const;
    bool isWalkingArea() const;

    QList<QSharedPointer<SUMOLane>> lanes() const;
    QSharedPointer<SUMOLane> firstLane() const;
    int laneIndex(const QSharedPointer<SUMOLane> &lane) const;
    QSharedPointer<SUMOLane> addLane(double speed, double width, const GeoPolyline &shape,
                                     int allowed, bool giveWay);
    // Removes lane index and renumbers the rest.
    void removeLane(int index);

    void setConflict(SUMOEdge *edge);
    bool hasConflict(SUMOEdge *edge) const;

private:
    Q_DISABLE_COPY(SUMOEdge)
    SUMOEdgePrivate *const d;
};

// A link from one lane to another, through its via lane when set.
class KAVREL_EXPORT SUMOConnection
{
public:
    SUMOConnection(QSharedPointer<SUMOLane> from, QSharedPointer<SUMOLane> to, const QString &dir,
                   const QString &state, QSharedPointer<SUMOLane> via, int linkIndex,
                   const QString &tl, int netConnectionId);
    ~SUMOConnection();

    QSharedPointer<SUMOLane> from() const;
    QSharedPointer<SUMOLane> to() const;
    QSharedPointer<SUMOLane> via() const;
    // Ids of the edges of the from- and to-lanes.
    QString fromEdge() const;
    QString toEdge() const;
    QString dir() const;
    QString state() const;
    void setState(const QString &state);
    QString tl() const;
    int tlIndex() const;
    void setTlIndex(int index);
    // Id of the network connection it was made for; 0 when none.
    int netConnectionId() const;
    bool forcedCont() const;
    void setForceCont(bool on);
    bool keepClear() const;
    void setKeepClear(bool on);

private:
    Q_DISABLE_COPY(SUMOConnection)
    SUMOConnectionPrivate *const d;
};

// Sort predicate of a junction's incoming edges: true when a's last segment
// points further clockwise from south than b's; false when either edge is
// null or has fewer than two shape points.
KAVREL_EXPORT bool compareEdgesByEndAngle(SUMOEdge *a, SUMOEdge *b);

// A junction; lists its connections without owning them.
class KAVREL_EXPORT SUMOJunction : public SUMOItem
{
public:
    // The junction of a node: a "dead_end" when the node has one edge, else
    // "priority" (Junction) or "traffic_light" (Controlled) with the node's
    // outline, "dead_end" for any other type.
    explicit SUMOJunction(Node *node);
    // "internal" when the id starts with ':', else "unregulated".
    SUMOJunction(const QString &id, const QPointF &pos, const GeoShape &shape);
    ~SUMOJunction();

    QString id() const;
    QString type() const;
    QPointF pos() const;
    GeoShape shape() const;

    QList<QSharedPointer<SUMOLane>> incomingLanes() const;
    // Appends the lane even when it is listed.
    void addIncomingLane(QSharedPointer<SUMOLane> lane);
    // Appends the edge's lanes that are not listed.
    void addIncomingLanes(SUMOEdge *edge);
    // Appends the lane unless it is listed.
    void addInternalLane(QSharedPointer<SUMOLane> lane);
    QSharedPointer<SUMOLane> internalLane(int index) const;
    int internalLanesCount() const;

    // A new link with the next link index, controlled by this junction when
    // it is a traffic light; remembered as the latest link into `to`.
    SUMOConnection *addConnection(QSharedPointer<SUMOLane> from, QSharedPointer<SUMOLane> to,
                                  const QString &dir, const QString &state, int netConnectionId,
                                  QSharedPointer<SUMOLane> via);
    SUMOConnection *connection(int index) const;
    int connectionsCount() const;
    SUMOConnection *findConnectionByViaLane(QSharedPointer<SUMOLane> lane) const;

    void addRequest(const QString &response, const QString &foes, const QString &cont);
    int requestCount() const;

    // Link order: the links of the incoming edges by end angle, lane by lane
    // and, per lane, the link added last first; then the links into the
    // remaining internal lanes. Numbers the links from 0.
    void sortConnections();

private:
    Q_DISABLE_COPY(SUMOJunction)
    SUMOJunctionPrivate *const d;
};

// An induction loop on one lane or a lane-area detector over several.
class KAVREL_EXPORT SUMODetector : public SUMOItem
{
public:
    SUMODetector(const QString &id, QSharedPointer<SUMOLane> lane, double pos);
    SUMODetector(const QString &id, QList<QSharedPointer<SUMOLane>> lanes, double pos,
                 double endPos);
    ~SUMODetector();

    QString id() const;
    QList<QSharedPointer<SUMOLane>> lanes() const;
    double pos() const;
    double endPos() const;

private:
    Q_DISABLE_COPY(SUMODetector)
    SUMODetectorPrivate *const d;
};

// A shape that the converter is told to give an internal lane.
class KAVREL_EXPORT SUMOCustomShape : public SUMOItem
{
public:
    SUMOCustomShape(const QString &id, const GeoPolyline &shape);
    ~SUMOCustomShape();

    QString id() const;
    GeoPolyline shape() const;
    // The element "customShape" with "id" and "shape".
    void save(QXmlStreamWriter &writer);

private:
    Q_DISABLE_COPY(SUMOCustomShape)
    SUMOCustomShapePrivate *const d;
};

// A public-transport stop on a lane.
class KAVREL_EXPORT SUMOBusStop : public SUMOItem
{
public:
    // The stop of a network stop on lane, which learns of it: its position
    // projected onto the lane is the centre; id = the stop's name, or its id.
    SUMOBusStop(PtStop *stop, QSharedPointer<SUMOLane> lane);
    ~SUMOBusStop();

    QString id() const;
    QSharedPointer<SUMOLane> lane() const;
    double startPos() const;
    double endPos() const;
    // Distance of the centre along the lane.
    double lanePos() const;

private:
    Q_DISABLE_COPY(SUMOBusStop)
    SUMOBusStopPrivate *const d;
};
