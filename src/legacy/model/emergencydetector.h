// A legacy emergency-vehicle detector of a node.
#pragma once

#include "netobject.h"

class EmergencyDetectorPrivate;
class Node;

class KAVREL_EXPORT EmergencyDetector : public NetObject
{
    Q_OBJECT

public:
    // The node becomes the parent and deletes the detector with itself.
    explicit EmergencyDetector(Node *node);
    ~EmergencyDetector() override;

    static QString tag();

    void save(QXmlStreamWriter &writer, bool full) override;
    void load(QXmlStreamReader &reader, Kavrel *network) override;

protected:
    // Reports a change once: true when the stale mark was set, which it clears, else false.
    bool updateGeometry() override;

private:
    EmergencyDetectorPrivate *d;
};
