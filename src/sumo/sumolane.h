// A lane of the SUMO model.
#pragma once

#include "sumoitem.h"

#include <QList>
#include <QSharedPointer>

namespace Kavrela {

class GeoPolyline;
class Lane;
class SUMOBusStop;
class SUMOEdge;
class SUMOLanePrivate;

// Always held through QSharedPointer<SUMOLane>; the edge, the junctions,
// connections and detectors share it.
class KAVRELA_EXPORT SUMOLane : public SUMOItem
{
public:
    // The lane of a model lane at index in edge: the model lane's speed,
    // classes, skeleton, width and give-way flag.
    SUMOLane(Lane *lane, SUMOEdge *edge, int index);
    // A lane from explicit values, made by no model lane. Its length is the
    // length of the edge's shape, or of its own shape when the edge has none.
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
    // Lane::VehicleClasses flags.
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
    Q_DISABLE_COPY(SUMOLane)
};

} // namespace Kavrela
