// The network's geometry pass as the model classes see it. Private to the
// library.
#pragma once

#include "legacy/geometry/generation.h"

class Kavrel;
class NetObject;
class QChildEvent;

// Puts the object on the list of objects the next geometry pass of its
// network visits. Every class calls it when it sets a stale mark; a lane and
// a split call it for their edge, whose route skeletons read them.
void markPending(NetObject *obj);
// Hands a child event of a network object to the object's network.
void noteChildEvent(NetObject *parent, QChildEvent *event);
// With on, every geometry pass of the network goes over the whole tree, as
// when no child events reach it; off again, the next pass starts from the
// whole tree and the ones after it from the pending objects. For tests.
KAVREL_EXPORT void setWholeGeometryPasses(Kavrel *network, bool on);
