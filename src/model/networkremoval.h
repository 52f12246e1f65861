// Deletion of many objects of a network at once.
#pragma once

#include "kavrela_export.h"

#include <QList>

namespace Kavrela {

class NetObject;
class Network;

// Brackets the deletion of many objects: the objects listed (those that may
// go with them included) leave the network's child list without a search
// each; those still there at the end keep their places. The deletions, their
// signals and the order of the other objects are unchanged. Brackets do not
// nest: a begin while one is open returns false, and only a begin that
// returned true is to be ended.
KAVRELA_EXPORT bool beginRemoval(Network *network, const QList<NetObject *> &going);
KAVRELA_EXPORT void endRemoval(Network *network);

} // namespace Kavrela
