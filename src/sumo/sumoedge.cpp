/*
 * Fills an edge from a model edge, supplying the function that creates a lane for its owner and
 * index; a null edge leaves the data unfilled.
 */
#include "sumoedge.h"
#include "sumoitems_p.h"
#include "sumolane.h"

#include "road/edge.h"
#include "road/lane.h"
#include "road/node.h"

#include <QXmlStreamWriter>

namespace Kavrela {

SUMOEdge::SUMOEdge(Edge *edge) : d(new SUMOEdgePrivate)
{
    if (edge) {
        d->fill(this, edge, [](Lane *lane, SUMOEdge *owner, int index) {
            return QSharedPointer<SUMOLane>::create(lane, owner, index);
        });
    }
}

} // namespace Kavrela
