// Item of a legacy lane connection: the skeleton with an arrow head (simple
// view) or a band drawn like the lane's split (full view).
#pragma once

#include "legacy/scene/genericgraphicsitem.h"
#include "legacy/scene/geometryeditor.h"

class Connection;

class KAVRELG_EXPORT Connectiong : public GenericGraphicsItem, public GeometryEditor
{
public:
    enum { Type = ConnectionType };

    Connectiong(Connection *connection, QGraphicsItem *parent);
    ~Connectiong() override;

    int type() const override;
    void objectChanged() override;
    NetObject *networkObject() override;

    // Shows or removes the drag markers that re-assign the connection's
    // lanes.
    void setLanesEdit(bool on);
    // The simple form when true, the full form when false.
    void setSimpleView(bool simple);
};
