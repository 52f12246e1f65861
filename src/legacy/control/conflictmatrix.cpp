// The legacy conflict matrix and Kavrel::findConflictMatrix, on the
// computation shared with the current generation.
#include "conflictmatrix.h"

#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/edge.h"
#include "legacy/model/kavrel.h"
#include "legacy/model/kavrel_p.h"
#include "legacy/road/lane.h"
#include "signalgroup.h"

#include "model/common/conflictcomputation.h"

#include <QSharedPointer>

#include "model/common/conflictmatrix_impl_p.h"

namespace {

// What the shared computation reads of the legacy objects.
struct Access
{
    using Group = SignalGroup;
    using Connection = ::Connection;
    using CrossWalk = ::CrossWalk;
    using Polyline = GeoPolyline;
    using Matrix = ConflictMatrix;

    // The shared computation takes Access as a template argument, so legacy types need no base
    // class in common with others. The skeleton comes back by value.
    static GeoPolyline walkSkeleton(CrossWalk *walk) { return walk->skeleton(); }
    static double walkLength(CrossWalk *walk) { return walk->length(); }
    static double walkMaxSpeed(CrossWalk *walk) { return walk->maxSpeed(); }
};

} // namespace

// Checks the input, creates an empty matrix and lets the shared computation fill it. An empty
// group list gives a null pointer and an error text, so callers test the result before use.
QSharedPointer<ConflictMatrix> Kavrel::findConflictMatrix(const QList<SignalGroup *> &groups,
                                                          bool withoutCrosswalks, bool straightOnly,
                                                          QSharedPointer<ConflictMatrix> selection)
{
    // Cleared first, so that the text of an earlier failed call does not outlive a call that
    // succeeds.
    d->errorString.clear();
    if (groups.isEmpty()) {
        d->errorString = tr("Signal group list must contain more than two items");
        return {};
    }
    const QSharedPointer<ConflictMatrix> matrix = ConflictComputation::newMatrix<ConflictMatrix>(this);
    // The computation gets plain pointers while the shared pointers here keep both matrices alive.
    // Without a selection, data() passes null.
    ConflictComputation::compute<Access>(groups, withoutCrosswalks, straightOnly, selection.data(),
                                         matrix.data());
    return matrix;
}
