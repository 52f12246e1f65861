// A junction of the SUMO model: its incoming and internal lanes, its links in
// link order and their right-of-way requests.
#pragma once

#include "sumoitem.h"

#include <QPointF>
#include <QSharedPointer>

namespace Kavrela {

class Connection;
class GeoShape;
class Node;
class SUMOConnection;
class SUMOEdge;
class SUMOJunctionPrivate;
class SUMOLane;

// Edge order of a junction's links: true when the last segment of a's shape
// has the smaller angle (QLineF::angle) than b's; false when either edge is
// null or has fewer than two shape points.
KAVRELA_EXPORT bool compareEdgesByEndAngle(SUMOEdge *a, SUMOEdge *b);

// Does not own its connections or lanes.
class KAVRELA_EXPORT SUMOJunction : public SUMOItem
{
public:
    // The junction of a model node, with the node's id and position: a
    // "dead_end" when the node has one edge or no lane connections or is a
    // dead end, else "priority" for a junction or "traffic_light" for a
    // signalised one, with the node's junction polygon.
    explicit SUMOJunction(Node *node);
    // Type "internal" when the id starts with ':', else "unregulated".
    SUMOJunction(const QString &id, const QPointF &pos, const GeoShape &shape);
    ~SUMOJunction();

    QString id() const;
    // "dead_end", "priority", "traffic_light", "internal" or "unregulated".
    QString type() const;
    QPointF pos() const;
    GeoShape shape() const;

    // Lane lists keep each lane object once; null lanes are ignored.
    void addIncomingLane(QSharedPointer<SUMOLane> lane);
    void addIncomingLanes(SUMOEdge *edge);
    // Records the model connection the internal lane was made for, when given.
    void addInternalLane(QSharedPointer<SUMOLane> lane, Connection *connection);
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

    // Puts the incoming lanes, internal lanes and links into link order: the
    // links of the incoming edges by ascending end angle, lane by lane, then
    // the links into the remaining internal lanes; numbers the links.
    void sortConnections();

    // The element "junction" with its requests. A priority or traffic-light
    // junction without requests (no link passes it) is written as a
    // "dead_end", which SUMO loads without a right-of-way logic.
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

    Q_DISABLE_COPY(SUMOJunction)
};

} // namespace Kavrela
