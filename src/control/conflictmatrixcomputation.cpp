// Network::findConflictMatrix: clearance times between signal groups from
// the crossing points of their movements.
#include "model/network.h"
#include "model/network_p.h"

#include "conflictmatrix.h"
#include "control_p.h"
#include "signalgroup.h"

#include "geometry/geopolyline.h"
#include "road/connection.h"
#include "road/lane.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kavrela {

namespace {

const double infinity = std::numeric_limits<double>::infinity();

double along(const GeoPolyline &line, const QPointF &p)
{
    double distance = 0;
    line.pointOn(p, &distance, true);
    return distance;
}

Edge *startEdge(Connection *connection)
{
    Lane *lane = connection->startLane();
    return lane ? lane->edge() : nullptr;
}

// A connection meets crosswalks under straight-only when its lanes angle,
// folded below 180 degrees, is under 20 degrees.
bool runsStraight(Connection *connection)
{
    double angle = connection->lanesAngle();
    if (angle >= 180)
        angle -= 180;
    return angle < 20;
}

// The off- and on-distances that connection a of the ending group s
// accumulates against the entering group e.
void measureConnection(Connection *a, SignalGroup *e, bool withoutCrosswalks, bool straightOnly,
                       double *off, double *on)
{
    const GeoPolyline pathA = a->skeleton();
    Edge *edgeA = startEdge(a);
    for (Connection *b : e->connections()) {
        if (b == a || startEdge(b) == edgeA)
            continue;
        const GeoPolyline pathB = b->skeleton();
        const QVector<QPointF> points = pathA.intersection(pathB);
        for (int k = points.size() - 1; k >= 0; --k) {
            *on = std::min(*on, along(pathB, points.at(k)));
            *off = std::max(*off, along(pathA, points.at(k)));
        }
    }

    if (withoutCrosswalks || e->crossWalks().isEmpty())
        return;
    if (straightOnly && !runsStraight(a))
        return;
    Lane *endLane = a->endLane();
    const GeoPolyline exitLine = endLane ? endLane->skeleton() : GeoPolyline();
    const double lengthA = pathA.length();
    for (CrossWalk *walk : e->crossWalks()) {
        const GeoPolyline &walkLine = CrossWalkAccess::skeleton(walk);
        QVector<QPointF> points = exitLine.intersection(walkLine);
        const bool onExit = !points.isEmpty();
        if (!onExit)
            points = pathA.intersection(walkLine);
        for (int k = points.size() - 1; k >= 0; --k) {
            const double h =
                onExit ? along(exitLine, points.at(k)) + lengthA : along(pathA, points.at(k));
            *off = std::max(*off, h);
            *on = std::min(*on, 0.0);
        }
    }
}

bool crossesAnyConnection(const GeoPolyline &line, SignalGroup *group)
{
    for (Connection *connection : group->connections()) {
        if (!line.intersection(connection->skeleton()).isEmpty())
            return true;
    }
    return false;
}

} // namespace

QSharedPointer<ConflictMatrix> Network::findConflictMatrix(const QList<SignalGroup *> &groups,
                                                           bool withoutCrosswalks,
                                                           bool straightOnly,
                                                           QSharedPointer<ConflictMatrix> selection)
{
    Q_D(Network);
    d->errorString.clear();
    if (groups.isEmpty()) {
        d->errorString = tr("Signal group list must contain more than two items");
        return {};
    }

    // The network owns the matrix as its child and may delete it first
    // (clear(), its own destruction); the last holder then has nothing left
    // to delete.
    auto *created = new ConflictMatrix(this);
    const QPointer<ConflictMatrix> guard(created);
    const QSharedPointer<ConflictMatrix> matrix(created,
                                                [guard](ConflictMatrix *) { delete guard.data(); });

    for (int i = 0; i < groups.size(); ++i) {
        SignalGroup *s = groups.at(i);
        for (int j = 0; j < groups.size(); ++j) {
            SignalGroup *e = groups.at(j);
            if (j == i || (selection && qIsNaN(selection->releaf(e, s))))
                continue;
            for (Connection *a : s->connections()) {
                double off = matrix->offDistance(e, s);
                double on = matrix->onDistance(e, s);
                if (qIsNaN(off))
                    off = -infinity;
                if (qIsNaN(on))
                    on = infinity;
                measureConnection(a, e, withoutCrosswalks, straightOnly, &off, &on);
                if (!std::isfinite(off) || !std::isfinite(on))
                    continue;
                matrix->setOffDistance(e, s, off);
                matrix->setOnDistance(e, s, on);
                const double v = a->maxSpeed() / 3.6;
                matrix->setReleaf(
                    e, s, (s->midVehicleLength() + off) / v + (v * 0.5) / s->maxDeceleration());
            }
            if (withoutCrosswalks)
                continue;
            for (CrossWalk *walk : s->crossWalks()) {
                if (!crossesAnyConnection(CrossWalkAccess::skeleton(walk), e))
                    continue;
                const double walking =
                    CrossWalkAccess::length(walk) / (CrossWalkAccess::maxSpeed(walk) * 2);
                const double stored = matrix->releaf(e, s);
                matrix->setReleaf(e, s, qIsNaN(stored) ? walking : std::max(walking, stored));
                break;
            }
        }
    }
    return matrix;
}

} // namespace Kavrela
