// A legacy detector on a lane or a connection.
#pragma once

#include "netobject.h"

class DetectorGroup;
class DetectorPrivate;

class KAVREL_EXPORT Detector : public NetObject
{
    Q_OBJECT

public:
    explicit Detector(QObject *parent = nullptr);
    ~Detector() override;

    static QString tag();

    void save(QXmlStreamWriter &writer, bool full) override;
    void load(QXmlStreamReader &reader, Kavrel *network) override;

    DetectorGroup *group() const;
    bool isStale() const;
    // Marks the detector and its group stale.
    void setDirty();

protected:
    bool updateGeometry() override;

private:
    DetectorPrivate *d;
};
