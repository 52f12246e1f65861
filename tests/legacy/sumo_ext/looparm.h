// A loop in the legacy four-arm fixture: the arm of a dead end turned into an
// edge from its junction back to it, round a block beside the arm, as a
// document may hold one.
#pragma once

#include "legacy/geometry/geopolyline.h"
#include "legacy/road/edge.h"
#include "legacy/road/node.h"

#include <QPointF>
#include <QVector>

namespace LegacySumoRun {

// The arm of deadEnd, running from its junction over deadEnd's place to the
// corner halfway to toward and back to the junction; the arm's own way keeps
// its direction. deadEnd goes. Null when deadEnd has not one edge.
inline Edge *loopArm(Node *deadEnd, Node *toward)
{
    if (!deadEnd || !toward || deadEnd->edgesCount() != 1)
        return nullptr;
    Edge *arm = deadEnd->edge(0);
    const bool fromDeadEnd = arm->start() == deadEnd;
    Node *junction = fromDeadEnd ? arm->end() : arm->start();
    const QPointF corner = (deadEnd->pos() + toward->pos()) / 2;
    const QVector<QPointF> points =
        fromDeadEnd ? QVector<QPointF>{junction->pos(), corner, deadEnd->pos(), junction->pos()}
                    : QVector<QPointF>{junction->pos(), deadEnd->pos(), corner, junction->pos()};
    if (fromDeadEnd)
        arm->setStart(junction);
    else
        arm->setEnd(junction);
    arm->setSkeleton(GeoPolyline(points, false), true);
    delete deadEnd;
    return arm;
}

} // namespace LegacySumoRun
