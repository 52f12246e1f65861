// One section of a legacy lane: vehicle classes and speed limit from a
// distance before the lane's end up to the next section.
#pragma once

#include "legacy/geometry/geopolyline.h"
#include "legacy/geometry/geoshape.h"
#include "legacy/model/netobject.h"

#include <QPointF>

class Lane;
class SplitPrivate;

// Child of its lane. distance is measured from the end of the lane's full
// skeleton upstream; split 0 of a lane (distance 0) is the section at the
// stop line.
class KAVREL_EXPORT Split : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(double distance READ distance WRITE setDistance NOTIFY distanceChanged)
    Q_PROPERTY(VehicleClasses allowed READ allowed WRITE setAllowed NOTIFY allowedChanged)
    Q_PROPERTY(VehicleClasses disallowed READ disallowed WRITE setDisallowed NOTIFY disallowedChanged)
    Q_PROPERTY(double maxSpeed READ maxSpeed WRITE setMaxSpeed NOTIFY maxSpeedChanged)
    Q_PROPERTY(QPointF pos READ pos NOTIFY posChanged)

public:
    enum VehicleClass {
        vcIgnoring = 0,
        vcPrivate = 1,
        vcEmergency = 2,
        vcPassenger = 32,
        vcBus = 256,
        vcTruck = 2048,
        vcTram = 8192,
        vcMotorcycle = 131072,
        vcBicycle = 524288,
        vcPedestrian = 1048576,
        vcTrolleybus = 8388608,
        vcAll = 10103075
    };
    Q_DECLARE_FLAGS(VehicleClasses, VehicleClass)
    Q_FLAG(VehicleClasses)

    // Every class but trams and pedestrians.
    static constexpr int defaultClasses = 9046307;

    explicit Split(Lane *lane);
    ~Split() override;

    static QString tag();

    double distance() const;
    void setDistance(double distance);
    VehicleClasses allowed() const;
    void setAllowed(VehicleClasses classes);
    VehicleClasses disallowed() const;
    void setDisallowed(VehicleClasses classes);
    double maxSpeed() const;
    void setMaxSpeed(double speed);

    const QPointF &pos();
    const GeoPolyline &skeleton();
    const GeoShape &shape();
    // The distance along the edge skeleton of the point nearest pos, and that
    // point; NaN without lane or edge.
    double edgeDistance();
    QPointF edgePos();

    // Upstream (index + 1) and downstream (index - 1) neighbours in the lane.
    Split *next() const;
    Split *previous() const;
    // The split of the neighbouring lane at the same place.
    Split *left() const;
    Split *right() const;
    // Whether vehicles may pass from other into this split.
    bool canMoveFromSplit(Split *other) const;

    static QStringList VehicleClassesStringList();
    static QString VehicleClasses2String(VehicleClasses classes);
    static VehicleClasses String2VehicleClasses(const QString &text);

    void save(QXmlStreamWriter &writer, bool full) override;
    void load(QXmlStreamReader &reader, Kavrel *network) override;

signals:
    void distanceChanged(QVariant dist);
    void allowedChanged(QVariant fl);
    void disallowedChanged(QVariant fl);
    void maxSpeedChanged(double speed);
    void posChanged(QVariant p);

protected:
    bool updateGeometry() override;

private:
    friend class Lane;
    friend class Kavrel;
    friend class KavrelPrivate;
    void setDirty();
    Lane *lane() const;
    // The speed limit as the reader takes it, without the setter's checks.
    void storeMaxSpeed(double speed);
    SplitPrivate *d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Split::VehicleClasses)
