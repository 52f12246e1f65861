// Legacy loop detector on a lane, a connection or a route.
#pragma once

#include "legacy/geometry/geoshape.h"
#include "legacy/model/netobject.h"

#include <QPointF>

class DetectorGroup;
class DetectorPrivate;
class Granule;
class PriorityDetector;

// Child of its host (lane, connection or route). distance runs along the
// host's skeleton from its start; a negative distance counts from the end.
class KAVREL_EXPORT Detector : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(double distance READ distance WRITE setDistance NOTIFY distanceChanged)
    Q_PROPERTY(double length READ length WRITE setLength NOTIFY lengthChanged)
    Q_PROPERTY(int tlId READ tlId WRITE setTlId NOTIFY tlIdChanged)
    Q_PROPERTY(QObject *granule READ granuleObject)

public:
    explicit Detector(QObject *parent = nullptr);
    ~Detector() override;

    static QString tag();

    double distance() const;
    void setDistance(double distance);
    double length() const;
    void setLength(double length);
    int tlId() const;
    void setTlId(int id);
    DetectorGroup *group() const;
    QList<PriorityDetector *> priorityDetectors() const;
    // The granule of the junction the detector serves.
    Granule *granule() const;
    QObject *granuleObject() const;

    const QPointF &pos();
    const GeoShape &shape();

    // The staleness mark (see NetObject).
    bool isStale() const;
    // Marks the object stale (and, for a detector, its group and priority
    // detectors).
    void setDirty();

    void save(QXmlStreamWriter &writer, bool full) override;
    void load(QXmlStreamReader &reader, Kavrel *network) override;

signals:
    void distanceChanged(double distance);
    void lengthChanged(double length);
    void tlIdChanged(int id);

protected:
    bool updateGeometry() override;

private:
    friend class DetectorGroup;
    friend class PriorityDetector;
    friend class Route;
    // The length of the host's skeleton, 0 when unknown.
    double hostLength();
    void setGroup(DetectorGroup *group);
    void addPriorityDetector(PriorityDetector *detector);
    void removePriorityDetector(PriorityDetector *detector);
    DetectorPrivate *d;
};
