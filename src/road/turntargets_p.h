// The turns out of an edge, as the route weights see them. Private to the
// library.
#pragma once

#include "connection.h"
#include "lane.h"
#include "node.h"
#include "stopline.h"

#include <QList>

namespace Kavrela {
namespace Road {

// Calls visit(target) for the lane that each connection of the stop line of
// one of lanes leads into, for the lanes that end at the node end with a stop
// line there; with classes given, only where both the lane and the target
// admit one of them. Stops at the first visit that returns true and returns
// whether one did.
template <typename Visit>
bool visitTurnTargets(const QList<Lane *> &lanes, const Node *end, Lane::VehicleClasses classes,
                      Visit &&visit)
{
    for (Lane *lane : lanes) {
        if (!lane->hasStopline(nullptr) || lane->endNode() != end)
            continue;
        const QList<Connection *> connections = lane->stopline()->connections();
        for (Connection *connection : connections) {
            Lane *target = connection->endLane();
            if (!target)
                continue;
            if (classes && (!(classes & lane->allowed()) || !(classes & target->allowed())))
                continue;
            if (visit(target))
                return true;
        }
    }
    return false;
}

} // namespace Road
} // namespace Kavrela
