// An edge of the SUMO model: a normal edge, an internal edge of a junction, a
// pedestrian crossing or a walking area.
#pragma once

#include "sumoitem.h"

#include <QList>
#include <QSharedPointer>

namespace Kavrela {

class Edge;
class GeoPolyline;
class SUMOEdgePrivate;
class SUMOJunction;
class SUMOLane;

class KAVRELA_EXPORT SUMOEdge : public SUMOItem
{
public:
    // The edge of a model edge: its id, end junctions and one lane per model
    // lane, all as long as the longest lane; its shape is the piece of the
    // edge's skeleton between the ends of that lane.
    explicit SUMOEdge(Edge *edge);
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
    // Empty for normal edges, "internal", "crossing" or "walkingarea".
    QString function() const;
    QString crossingEdges() const;
    // The junction of a crossing; null for other edges.
    SUMOJunction *junction() const;
    GeoPolyline shape() const;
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
    Q_DISABLE_COPY(SUMOEdge)
};

} // namespace Kavrela
