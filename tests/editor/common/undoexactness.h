// The exactness check of undo commands: after undo the network document is
// the one from before the step, byte for byte, after redo the one from after
// it, over several rounds of undo and redo. Only the root's new_item_id may
// be lower after an undo: ids count down and are never handed out twice.
//
//   UndoExactness::Check check(net, &stack);
//   check.step([&] { ...change and push one command... });
//   check.step(...);                    // further steps on the same stack
//   check.verify();                     // undo all, redo all, undo all, redo all
//   if (QTest::currentTestFailed()) return;
//
// Deferred deletions are carried out after each step, as the event loop
// would; settleWith() adds what else the event loop would do before the
// document is taken (a scene network refreshing its items, which brings
// values that follow the geometry up to date).
#pragma once

#include "model/network.h"
#include "undoexactnesscheck.h"

namespace UndoExactness {

using Check = BasicCheck<Kavrela::Network>;

} // namespace UndoExactness
