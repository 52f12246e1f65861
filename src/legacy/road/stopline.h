// The stop line at a legacy lane's end and the start line at its start.
#pragma once

#include "legacy/model/netobject.h"

#include <QLineF>
#include <QVariant>

class Connection;
class Lane;
class Node;
class StoplinePrivate;
class WalkingArea;

// Child of its lane. distance: for a stop line back from the lane's end, for
// a start line from the lane's start; set by the network's update while
// autoDistance is on. Connections start at stop lines and end at start
// lines; deleting a line deletes its connections.
class KAVREL_EXPORT Stopline : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(double distance READ distance WRITE setDistance NOTIFY distanceChanged)
    Q_PROPERTY(bool autoDistance READ autoDistance WRITE setAutoDistance NOTIFY autoDistanceChanged)
    Q_PROPERTY(bool excludeFromNodeShape READ excludeFromNodeShape WRITE setExcludeFromNodeShape)

public:
    enum DirtyFlag { dfLine = 1, dfNodeShape = 2, dfAll = 255 };
    Q_DECLARE_FLAGS(DirtyFlags, DirtyFlag)

    explicit Stopline(Lane *lane);
    ~Stopline() override;

    Lane *lane() const;
    bool isStopline() const;
    void setStopline(bool stopline);
    // The lane's end node for a stop line, its start node for a start line.
    Node *junction() const;

    double distance() const;
    void setDistance(double distance);
    bool autoDistance() const;
    void setAutoDistance(bool on);
    bool excludeFromNodeShape() const;
    void setExcludeFromNodeShape(bool on);
    // The line across the lane (geographic).
    QLineF line();

    QList<Connection *> connections() const;
    int connectionCount() const;
    Connection *connection(int index) const;
    void addConnection(Connection *connection);
    void removeConnection(Connection *connection);
    // Deletes one of every pair of crossing connections of this line and
    // other (lines of the same edge); returns the number of crossing pairs.
    int removeConflictConnections(Stopline *other);

    QList<WalkingArea *> walkingAreas() const;
    // Kept by the walking areas that use the line.
    void addWalkingArea(WalkingArea *area);
    void removeWalkingArea(WalkingArea *area);

    void setDirty(DirtyFlags flags);

    void save(QXmlStreamWriter &writer, bool full) override;
    void load(QXmlStreamReader &reader, Kavrel *network) override;

signals:
    void distanceChanged(QVariant dist);
    void autoDistanceChanged(QVariant ad);
    void excludeFromNodeShapeChanged(QVariant f);

protected:
    bool updateGeometry() override;

private:
    friend class Kavrel;
    friend class KavrelPrivate;
    friend class Node;
    void setAutoDistanceValue(double distance);
    StoplinePrivate *d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Stopline::DirtyFlags)
