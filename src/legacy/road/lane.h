// A lane of a legacy edge, in either driving direction, cut into splits.
#pragma once

#include "legacy/geometry/geopolyline.h"
#include "legacy/model/netobject.h"
#include "split.h"

class CrossWalk;
class Edge;
class LanePrivate;
class Node;
class Stopline;

// Child of its edge; owns its stop line, start line and splits. forward: the
// lane runs along the edge skeleton from the start node to the end node. The
// lane's vehicle classes and speed are those of split 0.
class KAVREL_EXPORT Lane : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(bool forward READ forward WRITE setFroward NOTIFY forwardChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(double offset READ offset WRITE setOffset NOTIFY offsetChanged)
    Q_PROPERTY(double length READ length)
    Q_PROPERTY(double fullLength READ fullLength)
    Q_PROPERTY(bool autoSkeleton READ autoSkeleton WRITE setAutoSkeleton NOTIFY autoSkeletonChanged)
    Q_PROPERTY(bool giveWay READ giveWay WRITE setGiveWay NOTIFY giveWayChanged)
    Q_PROPERTY(Split::VehicleClasses allowed READ allowed WRITE setAllowed NOTIFY allowedChanged)
    Q_PROPERTY(Split::VehicleClasses disallowed READ disallowed WRITE setDisallowed NOTIFY disallowedChanged)
    Q_PROPERTY(double maxSpeed READ maxSpeed WRITE setMaxSpeed NOTIFY maxSpeedChanged)

public:
    enum DirtyFlag {
        dfOwnGeometry = 1,
        dfStopline = 2,
        dfStartline = 4,
        dfSplits = 8,
        dfCrosswalks = 16,
        dfDetectors = 32,
        dfAll = 255
    };
    Q_DECLARE_FLAGS(DirtyFlags, DirtyFlag)

    explicit Lane(Edge *edge);
    ~Lane() override;

    static QString tag();

    Edge *edge() const;
    bool forward() const;
    void setFroward(bool forward);
    double width() const;
    void setWidth(double width);
    double offset() const;
    void setOffset(double offset);
    bool autoSkeleton() const;
    void setAutoSkeleton(bool on);
    bool giveWay() const;
    void setGiveWay(bool on);
    Split::VehicleClasses allowed() const;
    void setAllowed(Split::VehicleClasses classes);
    Split::VehicleClasses disallowed() const;
    void setDisallowed(Split::VehicleClasses classes);
    double maxSpeed() const;
    void setMaxSpeed(double speed);

    // Cached values of the network's geometry update.
    const GeoPolyline &fullSkeleton();
    const GeoPolyline &skeleton();
    double fullLength();
    double length();
    double startDistance();
    double stopDistance();
    bool setFullSkeleton(const GeoPolyline &skeleton);
    void changeFullSkeletonPoint(int index, const QPointF &p);

    Stopline *stopline() const;
    Stopline *startline() const;
    void setStopline(Stopline *line);
    void setStartline(Stopline *line);
    // The lane ends (starts) at node, a junction (null: any), and its first
    // (last) split allows some class.
    bool hasStopline(Node *node = nullptr) const;
    bool hasStartline(Node *node = nullptr) const;
    Node *startNode() const;
    Node *endNode() const;
    Lane *right(bool anyClasses) const;
    Lane *left(bool anyClasses) const;
    bool isRightFrom(Lane *other) const;

    QList<Split *> splits() const;
    int splitCount() const;
    Split *split(int index) const;
    int splitIndex(Split *split) const;
    Split *lastSplit() const;
    Split *splitAtDistance(double distance) const;
    void addSplit(Split *split);
    void removeSplit(Split *split);

    QList<CrossWalk *> crosswalks() const;
    int crosswalkCount() const;
    CrossWalk *crosswalk(int index) const;
    // Kept by the crosswalks whose lane1 or lane2 this lane is.
    void addCrosswalk(CrossWalk *crosswalk);
    void removeCrosswalk(CrossWalk *crosswalk);

    QList<NetObject *> linkedObjects() const override;
    void save(QXmlStreamWriter &writer, bool full) override;
    void load(QXmlStreamReader &reader, Kavrel *network) override;

signals:
    void forwardChanged(QVariant f);
    void widthChanged(QVariant w);
    void offsetChanged(QVariant ofs);
    void autoSkeletonChanged(QVariant a);
    void giveWayChanged(QVariant v);
    void allowedChanged(QVariant fl);
    void disallowedChanged(QVariant fl);
    void maxSpeedChanged(double speed);

private:
    friend class Connection;
    friend class Edge;
    friend class Kavrel;
    friend class LaneGeometry;
    friend class KavrelPrivate;
    friend class Split;
    friend class Stopline;
    void setDirty(DirtyFlags flags);
    void setEdge(Edge *edge);
    // A line of the lane is being deleted.
    void lineDestroyed(Stopline *line);
    LanePrivate *d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Lane::DirtyFlags)
