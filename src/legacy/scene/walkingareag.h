// Item of a legacy walking area: its outline and the connector lines of its
// items.
#pragma once

#include "legacy/scene/genericgraphicsitem.h"
#include "legacy/scene/geometryeditor.h"

class WalkingArea;

class KAVRELG_EXPORT WalkingAreag : public GenericGraphicsItem, public GeometryEditor
{
public:
    enum { Type = WalkingAreaType };

    WalkingAreag(WalkingArea *area, QGraphicsItem *parent);
    ~WalkingAreag() override;

    int type() const override;
    void objectChanged() override;
    NetObject *networkObject() override;

    // Shows or removes the drag markers of the walking area's items.
    void setConnectionsEdit(bool on);
};
