// Priority detector: the section of a route between two of its detectors.
#pragma once

#include "legacy/geometry/geopolyline.h"
#include "legacy/model/netobject.h"

class Detector;
class PriorityDetectorPrivate;
class Route;

// Child of the route of its two detectors.
class KAVREL_EXPORT PriorityDetector : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(int tl READ tl WRITE setTl)
    Q_PROPERTY(int prog READ prog WRITE setProg)
    Q_PROPERTY(int phase READ phase WRITE setPhase)
    Q_PROPERTY(int max_present_time READ max_present_time WRITE setMax_present_time)
    Q_PROPERTY(int max_unconnected_time READ max_unconnected_time WRITE setMax_unconnected_time)

public:
    explicit PriorityDetector(QObject *parent = nullptr);
    ~PriorityDetector() override;

    static QString tag();
    static PriorityDetector *fromStream(QXmlStreamReader &reader, Kavrel *network);

    Detector *start() const;
    Detector *end() const;
    Route *route() const;
    // Only detectors of a route, and of the same route as before.
    void setStart(Detector *detector);
    void setEnd(Detector *detector);

    int tl() const;
    void setTl(int tl);
    int prog() const;
    void setProg(int prog);
    int phase() const;
    void setPhase(int phase);
    int max_present_time() const;
    void setMax_present_time(int seconds);
    int max_unconnected_time() const;
    void setMax_unconnected_time(int seconds);

    const GeoPolyline &skeleton();

    // The staleness mark (see NetObject).
    bool isStale() const;

    void save(QXmlStreamWriter &writer, bool full) override;
    void load(QXmlStreamReader &reader, Kavrel *network) override;

protected:
    bool updateGeometry() override;

private:
    friend class Detector;
    void setDirty();
    bool takeDetector(Detector *detector, bool start);
    PriorityDetectorPrivate *d;
};
