// A pedestrian crossing at a legacy junction.
#pragma once

#include "netobject.h"

class CrossWalkPrivate;
class Lane;
class Node;
class SignalGroup;

class KAVREL_EXPORT CrossWalk : public NetObject
{
    Q_OBJECT

public:
    explicit CrossWalk(QObject *parent = nullptr);
    ~CrossWalk() override;

    Node *junction() const;
    void setJunction(Node *node);
    Lane *lane1() const;
    Lane *lane2() const;
    // Each lane keeps the crosswalk in its crosswalk list.
    void setLane1(Lane *lane);
    void setLane2(Lane *lane);
    SignalGroup *signalGroup() const;

    bool isStale() const;
    // Sets the stale mark only, passing nothing on.
    void markStale();

protected:
    bool updateGeometry() override;

private:
    CrossWalkPrivate *d;
};
