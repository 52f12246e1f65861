// Legacy public-transport stop beside a lane.
#pragma once

#include "legacy/geometry/geoshape.h"
#include "legacy/model/netobject.h"

#include <QPointF>
#include <QVariant>

class Lane;
class PtStopPrivate;

// Child of its lane; drawn as a rectangle along the lane's right side.
class KAVREL_EXPORT PtStop : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(double distance READ distance WRITE setDistance NOTIFY distanceChanged)
    Q_PROPERTY(double length READ length WRITE setLength NOTIFY lengthChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(VehicleClasses allowed READ allowed WRITE setAllowed NOTIFY allowedChanged)

public:
    enum VehicleClass { vcBus = 256, vcTram = 8192, vcTrolleybus = 8388608 };
    Q_DECLARE_FLAGS(VehicleClasses, VehicleClass)
    Q_FLAG(VehicleClasses)

    explicit PtStop(Lane *lane);
    ~PtStop() override;

    static QString tag();

    Lane *lane() const;
    // Moves the stop onto another lane (also its Qt parent).
    void setLane(Lane *lane);
    double distance() const;
    void setDistance(double distance);
    double length() const;
    void setLength(double length);
    double width() const;
    void setWidth(double width);
    VehicleClasses allowed() const;
    void setAllowed(VehicleClasses classes);
    const QPointF &pos();
    const GeoShape &shape();

    // The staleness mark (see NetObject).
    bool isStale() const;
    void setDirty();

    void save(QXmlStreamWriter &writer, bool full) override;
    void load(QXmlStreamReader &reader, Kavrel *network) override;

signals:
    void distanceChanged(double d);
    void lengthChanged(double d);
    void widthChanged(double d);
    void allowedChanged(QVariant fl);

protected:
    bool updateGeometry() override;

private:
    PtStopPrivate *d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(PtStop::VehicleClasses)
