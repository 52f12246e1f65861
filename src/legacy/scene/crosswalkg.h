// Item of a legacy crosswalk: its outline with zebra stripes and the handles
// of its two ends.
#pragma once

#include "legacy/scene/genericgraphicsitem.h"

class CrossWalk;

class KAVRELG_EXPORT CrossWalkg : public GenericGraphicsItem
{
public:
    enum { Type = CrossWalkType };

    CrossWalkg(CrossWalk *crosswalk, QGraphicsItem *parent);
    ~CrossWalkg() override;

    int type() const override;
    void objectChanged() override;
    NetObject *networkObject() override;

    // Shows or removes the two drag markers that re-assign the crosswalk's
    // lanes.
    void setLanesEdit(bool on);
};
