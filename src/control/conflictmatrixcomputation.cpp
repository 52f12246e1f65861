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

#include "model/common/conflictcomputation.h"


namespace Kavrela {

namespace {

// What the shared computation reads of this generation's objects.
struct Access
{
    using Group = SignalGroup;
    using Connection = Kavrela::Connection;
    using CrossWalk = Kavrela::CrossWalk;
    using Polyline = GeoPolyline;
    using Matrix = ConflictMatrix;

    static QList<Connection *> connections(Group *group) { return group->connections(); }
    static QList<CrossWalk *> crossWalks(Group *group) { return group->crossWalks(); }
    static double midVehicleLength(Group *group) { return group->midVehicleLength(); }
    static double maxDeceleration(Group *group) { return group->maxDeceleration(); }
    static GeoPolyline skeleton(Connection *connection) { return connection->skeleton(); }
    static double lanesAngle(Connection *connection) { return connection->lanesAngle(); }
    static double maxSpeed(Connection *connection) { return connection->maxSpeed(); }
    static const Edge *startEdge(Connection *connection)
    {
        Lane *lane = connection->startLane();
        return lane ? lane->edge() : nullptr;
    }
    static GeoPolyline exitSkeleton(Connection *connection)
    {
        Lane *lane = connection->endLane();
        return lane ? lane->skeleton() : GeoPolyline();
    }
    static GeoPolyline walkSkeleton(CrossWalk *walk) { return CrossWalkAccess::skeleton(walk); }
    static double walkLength(CrossWalk *walk) { return CrossWalkAccess::length(walk); }
    static double walkMaxSpeed(CrossWalk *walk) { return CrossWalkAccess::maxSpeed(walk); }
};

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

    const QSharedPointer<ConflictMatrix> matrix = ConflictComputation::newMatrix<ConflictMatrix>(this);

    ConflictComputation::compute<Access>(groups, withoutCrosswalks, straightOnly, selection.data(),
                                         matrix.data());
    return matrix;
}

} // namespace Kavrela
