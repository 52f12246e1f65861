// A road section of the legacy network carrying the lanes of both driving
// directions.
#pragma once

#include "legacy/geometry/geopolyline.h"
#include "legacy/model/netobject.h"

#include <QVariant>

class EdgePrivate;
class Granule;
class Lane;
class Node;

// Top-level object of the network. The lane list holds the forward lanes
// first (index 0 the rightmost forward lane), then the backward lanes (the
// last one the rightmost backward lane). The skeleton follows the node
// positions unless it is custom; a custom skeleton keeps its end points'
// offsets from the nodes.
class KAVREL_EXPORT Edge : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(int forwardLanes READ forwardLanes WRITE setforwardLanes NOTIFY forwardLanesChanged)
    Q_PROPERTY(int backwardLanes READ backwardLanes WRITE setBackwardLanes NOTIFY backwardLanesChanged)
    Q_PROPERTY(double length READ length NOTIFY lengthChanged)
    Q_PROPERTY(double lanesOffset READ lanesOffset WRITE setLanesOffset NOTIFY lanesOffsetChanged)
    Q_PROPERTY(bool autoSkeleton READ autoSkeleton WRITE setAutoSkeleton NOTIFY autoSkeletonChanged)

public:
    enum DirtyFlag {
        dfOwnGeometry = 1,
        dfStartNode = 2,
        dfEndNode = 4,
        dfLanes = 8,
        dfRouteSkeletons = 16,
        dfAll = 255
    };
    Q_DECLARE_FLAGS(DirtyFlags, DirtyFlag)

    explicit Edge(QObject *parent = nullptr);
    ~Edge() override;

    static QString tag();
    static Edge *fromStream(QXmlStreamReader &reader, Kavrel *network);

    Node *start() const;
    Node *end() const;
    void setStart(Node *node);
    void setEnd(Node *node);

    const GeoPolyline &skeleton();
    double length();
    const GeoPolyline &fwRouteSkeleton();
    const GeoPolyline &bwRouteSkeleton();
    bool setSkeleton(const GeoPolyline &skeleton, bool keepOffsets);
    void changeSkeletonPoint(int index, const QPointF &p);
    bool autoSkeleton() const;
    void setAutoSkeleton(bool on);
    double lanesOffset() const;
    void setLanesOffset(double offset);

    QList<Lane *> lanes() const;
    int lanesCount() const;
    Lane *lane(int index) const;
    Lane *lane(const QString &name) const;
    int laneIndex(Lane *lane) const;
    // The most lanes an edge has in one direction: a larger count is
    // refused by the setters, the document reader and the property editor.
    static constexpr int maxLanes = 50;
    int forwardLanes() const;
    int backwardLanes() const;
    void setforwardLanes(int count);
    void setBackwardLanes(int count);
    void insertLane(int index, Lane *lane);
    void removeLane(Lane *lane);

    QList<Granule *> granules() const;
    // Kept by the granules that list the edge.
    void addGranule(Granule *granule);
    void removeGranule(Granule *granule);

    // Cost of moving from this edge onto other: the sum of both lengths when
    // a lane of this edge has a connection onto a lane of other at their
    // common node; +infinity otherwise.
    double weight(Edge *other);

    void setDirty(DirtyFlags flags);

    QList<NetObject *> linkedObjects() const override;
    QSet<NetObject *> neededToplevelObjects() override;
    void save(QXmlStreamWriter &writer, bool full) override;
    void load(QXmlStreamReader &reader, Kavrel *network) override;

signals:
    void forwardLanesChanged(QVariant count);
    void backwardLanesChanged(QVariant count);
    void lengthChanged(QVariant len);
    void autoSkeletonChanged(QVariant a);
    void lanesOffsetChanged(QVariant offs);

protected:
    bool updateGeometry() override;

private:
    friend class EdgePrivate;
    friend class Kavrel;
    friend class LaneGeometry;
    friend class KavrelPrivate;
    friend class Lane;
    friend class Node;

    // Builds both route skeletons from the skeleton and the lanes.
    void buildRouteSkeletons();

    EdgePrivate *d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Edge::DirtyFlags)
