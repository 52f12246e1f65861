// Legacy detector group: the detectors across one edge at one place.
#pragma once

#include "legacy/model/netobject.h"
#include "legacy/road/split.h"

#include <QPointF>
#include <QVariant>

class CompositeDetector;
class Detector;
class DetectorGroupPrivate;
class Edge;

// Child of its edge. Members stay ordered by the index of their lane in the
// edge.
class KAVREL_EXPORT DetectorGroup : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(Split::VehicleClasses allowed READ allowed WRITE setAllowed NOTIFY allowedChanged)

public:
    explicit DetectorGroup(Edge *edge);
    ~DetectorGroup() override;

    static QString tag();

    Edge *edge() const;
    void addDetector(Detector *detector);
    void removeDetector(Detector *detector);
    QList<Detector *> detectors() const;
    // Orders the members by lane index again, after their lanes took other
    // places in the edge (a join numbers the lanes of the new edge afresh).
    void laneOrderChanged();
    bool isEmpty() const;
    QList<CompositeDetector *> compositeDetectors() const;
    Split::VehicleClasses allowed() const;
    void setAllowed(Split::VehicleClasses classes);
    const QPointF &pos();

    QList<NetObject *> linkedObjects() const override;
    // The staleness mark (see NetObject).
    bool isStale() const;

    void save(QXmlStreamWriter &writer, bool full) override;
    void load(QXmlStreamReader &reader, Kavrel *network) override;

signals:
    void allowedChanged(QVariant fl);

protected:
    bool updateGeometry() override;

private:
    friend class CompositeDetector;
    friend class Detector;
    void setDirty();
    void sortByLane();
    void addCompositeDetector(CompositeDetector *detector);
    void removeCompositeDetector(CompositeDetector *detector);
    DetectorGroupPrivate *d;
};
