/*
 * Holds a crossing's links to its junction and two lanes and keeps the lanes' crosswalk lists in
 * step with them. Setting a new link marks the crossing stale; updateGeometry clears the mark and
 * reports whether it was set.
 */
#include "crosswalk.h"

#include "lane.h"

class CrossWalkPrivate
{
public:
    bool stale = true;
    Node *junction = nullptr;
    Lane *lane1 = nullptr;
    Lane *lane2 = nullptr;
    SignalGroup *signalGroup = nullptr;
};

CrossWalk::CrossWalk(QObject *parent) : NetObject(parent), d(new CrossWalkPrivate) {}

CrossWalk::~CrossWalk()
{
    callBeforeDestroyed();
    // The lanes hold plain pointers to this object, so they must drop it before it is gone.
    if (d->lane1)
        d->lane1->removeCrosswalk(this);
    if (d->lane2)
        d->lane2->removeCrosswalk(this);
    delete d;
}

Node *CrossWalk::junction() const
{
    return d->junction;
}

void CrossWalk::setJunction(Node *node)
{
    d->junction = node;
    d->stale = true;
}

Lane *CrossWalk::lane1() const
{
    return d->lane1;
}

Lane *CrossWalk::lane2() const
{
    return d->lane2;
}

void CrossWalk::setLane1(Lane *lane)
{
    if (lane == d->lane1)
        return;
    Lane *old = d->lane1;
    d->lane1 = lane;
    // The old lane drops the crossing only when the other side does not use it: with both sides on
    // A, setLane1(B) leaves the crossing in A's list.
    if (old && old != d->lane2)
        old->removeCrosswalk(this);
    if (lane)
        lane->addCrosswalk(this);
    d->stale = true;
}

void CrossWalk::setLane2(Lane *lane)
{
    if (lane == d->lane2)
        return;
    Lane *old = d->lane2;
    d->lane2 = lane;
    if (old && old != d->lane1)
        old->removeCrosswalk(this);
    if (lane)
        lane->addCrosswalk(this);
    d->stale = true;
}

SignalGroup *CrossWalk::signalGroup() const
{
    return d->signalGroup;
}

bool CrossWalk::isStale() const
{
    return d->stale;
}

void CrossWalk::markStale()
{
    d->stale = true;
}

bool CrossWalk::updateGeometry()
{
    if (!d->stale)
        return false;
    d->stale = false;
    return true;
}
