// The split of the traffic of an edge over the four turn classes.
#pragma once

#include <QtGlobal>

namespace Kavrela {

// Four percentages indexed by Connection::Direction (turnaround, left,
// straight, right), or the same four bytes as one integer, turnaround in the
// lowest byte.
union TurnPercentage {
    quint8 percent[4];
    quint32 value;
};

} // namespace Kavrela
