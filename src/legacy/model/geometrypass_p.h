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
// Called by an object of the network's top level on its way out, before
// QObject's destructor takes it off the network's child list: puts its entry
// first on the list, where that search from the front finds it at once
// instead of going over the whole network. The order of the other children
// is kept, and the removal and its child event are QObject's own.
void prepareLeavingNetwork(NetObject *obj);
// With on, every geometry pass of the network goes over the whole tree, as
// when no child events reach it; off again, the next pass starts from the
// whole tree and the ones after it from the pending objects. For tests.
KAVREL_EXPORT void setWholeGeometryPasses(Kavrel *network, bool on);
