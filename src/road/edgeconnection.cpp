// Turn records between an edge and the edges that follow it.
#include "edge.h"

#include "connection.h"
#include "lane.h"
#include "node.h"
#include "road_p.h"
#include "stopline.h"

#include "control/turnpercentage.h"
#include "geometry/flatgeometry.h"

namespace Kavrela {

// Takes the turn class from the angle between the last line of the incoming course and the first
// line of the outgoing one; unless both courses have points, neither type nor skeleton is set
// here. The second half gathers the lane connections at the stoplines of from that end on a lane
// of to, so a null to gathers none.
Edge::Connection::Connection(Edge *from, Edge *to) : m_from(from), m_to(to)
{
    if (from && to) {
        const GeoPolyline &incoming = from->carriagewaySkeleton();
        const GeoPolyline &outgoing = to->carriagewaySkeleton();
        if (!incoming.isEmpty() && !outgoing.isEmpty()) {
            const QLineF last = incoming.lastLine();
            const QLineF first = outgoing.firstLine();
            // QLineF angles run from 0 up to 360, so the difference can be negative: 80 - 350
            // gives -270, which becomes 90.
            double angle = first.angle() - last.angle();
            if (angle < 0)
                angle += 360;
            m_type = Road::turnClass(angle);
            m_skeleton = flatAestheticJoinLines(last, first, false, nullptr);
        }
    }
    if (!from)
        return;
    for (Lane *lane : from->lanes()) {
        if (!lane->hasStopline(nullptr))
            continue;
        const QList<Kavrela::Connection *> atLine = lane->stopline()->connections();
        for (Kavrela::Connection *connection : atLine) {
            Lane *end = connection->endLane();
            if (end && to && end->edge() == to)
                m_connections.append(connection);
        }
    }
}

Kavrela::Connection::Direction Edge::Connection::setType(Kavrela::Connection::Direction type)
{
    m_type = type;
    return type;
}

void Edge::Connection::makeFlow(QList<Connection *> &list, const TurnPercentage &tp)
{
    if (list.isEmpty())
        return;
    int count[4] = {0, 0, 0, 0};
    for (const Connection *record : qAsConst(list)) {
        const int t = record->m_type;
        if (t >= 0 && t < 4)
            ++count[t];
    }
    const int n = count[0] + count[1] + count[2] + count[3];
    if (n == 0)
        return;
    int share[4];
    for (int t = 0; t < 4; ++t)
        share[t] = tp.percent[t];
    // A turn that no record takes hands its percentage to the turns present, in whole numbers.
    // With counts 2, 0, 1, 0 and percentages 50, 20, 20, 10, n is 3 and each present turn gains 6
    // and 3, which gives 59 and 29.
    for (int j = 0; j < 4; ++j) {
        if (count[j] > 0)
            continue;
        share[j] = 0;
        for (int k = 0; k < 4; ++k) {
            if (k != j && count[k] > 0)
                share[k] += tp.percent[j] / n;
        }
    }
    // Percentages that add up to more than 100 give the shares of the turns
    // in their proportions; the shares of one approach never pass 100.
    const int total = share[0] + share[1] + share[2] + share[3];
    if (total > 100) {
        for (int t = 0; t < 4; ++t)
            share[t] = share[t] * 100 / total;
    }
    // Whole-number division loses a little, and the first turn present takes what is missing. In
    // the example above the sum is 88, so the first turn rises from 59 to 71 and each of its two
    // records gets 35.
    const int rest = 100 - (share[0] + share[1] + share[2] + share[3]);
    if (rest != 0) {
        for (int t = 0; t < 4; ++t) {
            if (count[t] > 0) {
                share[t] += rest;
                break;
            }
        }
    }
    for (Connection *record : list) {
        // The same range test counted this record above, so count[t] is at least 1 and the
        // division is defined.
        const int t = record->m_type;
        if (t >= 0 && t < 4)
            record->m_flowPercent = share[t] / count[t];
    }
}

// The records are made with new and no pointer to them is kept here, so they pass to the caller.
QList<Edge::Connection *> Edge::connections()
{
    QList<Connection *> records;
    if (skeleton().isEmpty())
        return records;
    // One record per following edge, in the order the edges turn up.
    QList<Edge *> seen;
    for (Lane *lane : lanes()) {
        if (!lane->hasStopline(nullptr) || lane->endNode() != end())
            continue;
        const QList<Kavrela::Connection *> atLine = lane->stopline()->connections();
        for (Kavrela::Connection *connection : atLine) {
            Lane *end = connection->endLane();
            Edge *next = end ? end->edge() : nullptr;
            if (!next || next == this || seen.contains(next))
                continue;
            // Noted before the test of its course, so an edge without one is not examined again
            // for another lane.
            seen.append(next);
            if (!next->carriagewaySkeleton().isEmpty())
                records.append(new Connection(this, next));
        }
    }
    return records;
}

} // namespace Kavrela
