// A legacy public-transport stop beside a lane.
#pragma once

#include "netobject.h"

class Lane;
class PtStopPrivate;

class KAVREL_EXPORT PtStop : public NetObject
{
    Q_OBJECT

public:
    explicit PtStop(Lane *lane);
    ~PtStop() override;

    static QString tag();

    void save(QXmlStreamWriter &writer, bool full) override;
    void load(QXmlStreamReader &reader, Kavrel *network) override;

    bool isStale() const;
    // Sets the stale mark (no further effect).
    void setDirty();

protected:
    bool updateGeometry() override;

private:
    PtStopPrivate *d;
};
