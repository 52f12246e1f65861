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

    // The crosswalk functions accept a null pointer: the skeleton is then empty, and length and
    // top speed are NaN. This wrapper returns the skeleton by value, so the computation gets its
    // own copy of the polyline behind the reference.
    static GeoPolyline walkSkeleton(CrossWalk *walk) { return CrossWalkAccess::skeleton(walk); }
    static double walkLength(CrossWalk *walk) { return CrossWalkAccess::length(walk); }
    static double walkMaxSpeed(CrossWalk *walk) { return CrossWalkAccess::maxSpeed(walk); }
};

} // namespace

// An empty group list sets the error text and yields a null pointer; otherwise the caller gets a
// newly made matrix.
QSharedPointer<ConflictMatrix> Network::findConflictMatrix(const QList<SignalGroup *> &groups,
                                                           bool withoutCrosswalks,
                                                           bool straightOnly,
                                                           QSharedPointer<ConflictMatrix> selection)
{
    Q_D(Network);
    // Cleared first, so that text left by an earlier call is not taken for a failure of this one.
    d->errorString.clear();
    if (groups.isEmpty()) {
        d->errorString = tr("Signal group list must contain more than two items");
        return {};
    }

    const QSharedPointer<ConflictMatrix> matrix = ConflictComputation::newMatrix<ConflictMatrix>(this);

    // The matrix is filled in place. Without a selection the computation receives a null pointer.
    ConflictComputation::compute<Access>(groups, withoutCrosswalks, straightOnly, selection.data(),
                                         matrix.data());
    return matrix;
}

} // namespace Kavrela
