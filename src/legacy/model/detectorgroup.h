// A legacy detector group of an edge.
#pragma once

#include "netobject.h"

class DetectorGroupPrivate;
class Edge;

class KAVREL_EXPORT DetectorGroup : public NetObject
{
    Q_OBJECT

public:
    // The edge becomes the parent and deletes the group with itself.
    explicit DetectorGroup(Edge *edge);
    ~DetectorGroup() override;

    static QString tag();

    void save(QXmlStreamWriter &writer, bool full) override;
    void load(QXmlStreamReader &reader, Kavrel *network) override;

    bool isEmpty() const;
    bool isStale() const;
    void setDirty();

protected:
    // True only when it cleared a stale mark, so a second call in a row gives false.
    bool updateGeometry() override;

private:
    DetectorGroupPrivate *d;
};
