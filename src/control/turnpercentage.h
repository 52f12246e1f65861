// The split of the traffic of an edge over the turn classes at its end.
#pragma once

#include <QString>
#include <QtGlobal>

namespace Kavrela {

// Four percentages indexed by Connection::Direction (turnaround, left,
// straight, right), or the same four bytes as one integer, turnaround in the
// lowest byte. A default-constructed split is 1/9/70/20.
union TurnPercentage {
    quint8 percent[4];
    quint32 value;

    constexpr TurnPercentage() : percent{1, 9, 70, 20} {}
    constexpr TurnPercentage(int turnaround, int left, int straight, int right)
        : percent{quint8(turnaround), quint8(left), quint8(straight), quint8(right)}
    {
    }

    bool operator==(const TurnPercentage &other) const
    {
        return percent[0] == other.percent[0] && percent[1] == other.percent[1] &&
               percent[2] == other.percent[2] && percent[3] == other.percent[3];
    }
    bool operator!=(const TurnPercentage &other) const { return !(*this == other); }

    // "turnaround,left,straight,right" in decimal.
    QString toString() const
    {
        return QStringLiteral("%1,%2,%3,%4")
            .arg(percent[0])
            .arg(percent[1])
            .arg(percent[2])
            .arg(percent[3]);
    }
};

} // namespace Kavrela
