// Clearance times between signal groups from the crossing points of their
// movements, and the tables of a conflict matrix, the same in both model
// generations; included after the generation's own headers. The computation
// calls the members both generations' classes share; an access type A names
// the classes (A::Group, A::Connection, A::CrossWalk, A::Polyline,
// A::Matrix) and reads a crosswalk's skeleton, length and maximum speed.
#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QPointF>
#include <QPointer>
#include <QSharedPointer>
#include <QVector>
#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <limits>

KAV_GENERATION_BEGIN

// Three tables keyed by an ordered pair of groups; a missing entry reads NaN
// and NaN is never stored.
template <class Group> class ConflictTables
{
public:
    enum Table { Releaf, OffDistance, OnDistance };

    double value(Table table, const Group *a, const Group *b) const
    {
        const auto it = m_tables[table].constFind(qMakePair(a, b));
        return it == m_tables[table].constEnd() ? qQNaN() : it.value();
    }

    void store(Table table, const Group *a, const Group *b, double value)
    {
        if (qIsNaN(value))
            m_tables[table].remove(qMakePair(a, b));
        else
            m_tables[table].insert(qMakePair(a, b), value);
    }

private:
    QMap<QPair<const Group *, const Group *>, double> m_tables[3];
};

namespace ConflictComputation {

// A new matrix, child of the network, shared. The network may delete it
// first (clear(), its own destruction); the last holder then has nothing
// left to delete.
template <class Matrix> QSharedPointer<Matrix> newMatrix(QObject *network)
{
    auto *created = new Matrix(network);
    const QPointer<Matrix> guard(created);
    return QSharedPointer<Matrix>(created, [guard](Matrix *) { delete guard.data(); });
}

template <class A> double along(const typename A::Polyline &line, const QPointF &p)
{
    double distance = 0;
    line.pointOn(p, &distance, true);
    return distance;
}

// A connection meets crosswalks under straight-only when its lanes angle,
// folded below 180 degrees, is under 20 degrees.
template <class A> bool runsStraight(typename A::Connection *connection)
{
    double angle = connection->lanesAngle();
    if (angle >= 180)
        angle -= 180;
    return angle < 20;
}

template <class A> const void *startEdge(typename A::Connection *connection)
{
    const auto *lane = connection->startLane();
    return lane ? lane->edge() : nullptr;
}

// The off- and on-distances that connection a of the ending group s
// accumulates against the entering group e.
template <class A>
void measureConnection(typename A::Connection *a, typename A::Group *e, bool withoutCrosswalks,
                       bool straightOnly, double *off, double *on)
{
    using Polyline = typename A::Polyline;
    const Polyline pathA = a->skeleton();
    const void *edgeA = startEdge<A>(a);
    for (typename A::Connection *b : e->connections()) {
        if (b == a || startEdge<A>(b) == edgeA)
            continue;
        const Polyline pathB = b->skeleton();
        const QVector<QPointF> points = pathA.intersection(pathB);
        for (int k = points.size() - 1; k >= 0; --k) {
            *on = std::min(*on, along<A>(pathB, points.at(k)));
            *off = std::max(*off, along<A>(pathA, points.at(k)));
        }
    }

    if (withoutCrosswalks || e->crossWalks().isEmpty())
        return;
    if (straightOnly && !runsStraight<A>(a))
        return;
    auto *endLane = a->endLane();
    const Polyline exitLine = endLane ? endLane->skeleton() : Polyline();
    const double lengthA = pathA.length();
    for (typename A::CrossWalk *walk : e->crossWalks()) {
        const Polyline walkLine = A::walkSkeleton(walk);
        QVector<QPointF> points = exitLine.intersection(walkLine);
        const bool onExit = !points.isEmpty();
        if (!onExit)
            points = pathA.intersection(walkLine);
        for (int k = points.size() - 1; k >= 0; --k) {
            const double h = onExit ? along<A>(exitLine, points.at(k)) + lengthA
                                    : along<A>(pathA, points.at(k));
            *off = std::max(*off, h);
            *on = std::min(*on, 0.0);
        }
    }
}

template <class A>
bool crossesAnyConnection(const typename A::Polyline &line, typename A::Group *group)
{
    for (typename A::Connection *connection : group->connections()) {
        if (!line.intersection(connection->skeleton()).isEmpty())
            return true;
    }
    return false;
}

// Fills matrix for every ordered pair of groups (the pairs that selection
// has a clearance time for, when given).
template <class A>
void compute(const QList<typename A::Group *> &groups, bool withoutCrosswalks, bool straightOnly,
             const typename A::Matrix *selection, typename A::Matrix *matrix)
{
    const double infinity = std::numeric_limits<double>::infinity();
    for (int i = 0; i < groups.size(); ++i) {
        typename A::Group *s = groups.at(i);
        for (int j = 0; j < groups.size(); ++j) {
            typename A::Group *e = groups.at(j);
            if (j == i || (selection && qIsNaN(selection->releaf(e, s))))
                continue;
            for (typename A::Connection *a : s->connections()) {
                double off = matrix->offDistance(e, s);
                double on = matrix->onDistance(e, s);
                if (qIsNaN(off))
                    off = -infinity;
                if (qIsNaN(on))
                    on = infinity;
                measureConnection<A>(a, e, withoutCrosswalks, straightOnly, &off, &on);
                if (!std::isfinite(off) || !std::isfinite(on))
                    continue;
                matrix->setOffDistance(e, s, off);
                matrix->setOnDistance(e, s, on);
                const double v = a->maxSpeed() / 3.6;
                matrix->setReleaf(e, s, (s->midVehicleLength() + off) / v + (v * 0.5) / s->maxDeceleration());
            }
            if (withoutCrosswalks)
                continue;
            for (typename A::CrossWalk *walk : s->crossWalks()) {
                if (!crossesAnyConnection<A>(A::walkSkeleton(walk), e))
                    continue;
                const double walking = A::walkLength(walk) / (A::walkMaxSpeed(walk) * 2);
                const double stored = matrix->releaf(e, s);
                matrix->setReleaf(e, s, qIsNaN(stored) ? walking : std::max(walking, stored));
                break;
            }
        }
    }
}

} // namespace ConflictComputation

KAV_GENERATION_END
