// The lane-area detector of a composite detector. Private to the library.
#pragma once

#include "control/detector.h"
#include "control/detectorgroup.h"
#include "road/connection.h"
#include "road/edge.h"
#include "road/lane.h"
#include "road/stopline.h"
#include "sumodetector.h"
#include "sumolane.h"

#include "geometry/geopolyline.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QSharedPointer>
#include <QtNumeric>

#include <functional>

namespace Kavrela {

// The lane-area detector of a composite detector (any class that answers
// start() and end() with its detector groups, edges() with the edges of its
// section and id()), or null when its lanes cannot be chained from the start
// group to the end group.
//
// The lanes begin at the first start-group detector whose lane has a SUMO
// lane at its stop line. With a section of two or more edges they follow the
// lane connections edge by edge, the first connection that leads on first,
// to a lane that carries a detector of the end group. The detector runs from
// the start group's position on the first lane to the end group's position
// on the last.
template <class Composite>
SUMODetector *makeLaneAreaDetector(Composite *composite,
                                   const QHash<Stopline *, QSharedPointer<SUMOLane>> &stoplineLanes)
{
    DetectorGroup *start = composite ? composite->start() : nullptr;
    DetectorGroup *end = composite ? composite->end() : nullptr;
    if (!start || !end)
        return nullptr;
    const QList<Edge *> edges = composite->edges();
    const QList<Detector *> endDetectors = end->detectors();
    auto carriesEndDetector = [&endDetectors](Lane *lane) {
        for (Detector *detector : endDetectors) {
            if (detector && detector->parent() == lane)
                return true;
        }
        return false;
    };

    QList<QSharedPointer<SUMOLane>> lanes;
    // Whether a lane leads on to the end from edge k has nothing to do with
    // the way to it: a lane that failed once fails again, so it is not
    // searched twice (the search would grow exponentially with the section's
    // length on edges whose lanes all connect).
    QSet<QPair<Lane *, int>> failed;
    std::function<bool(Lane *, int)> search = [&](Lane *lane, int k) -> bool {
        if (!lane || !lane->hasStopline(nullptr) || !lane->stopline())
            return false;
        if (failed.contains(qMakePair(lane, k)))
            return false;
        const bool last = k + 1 >= edges.size();
        const QList<Connection *> links = lane->stopline()->connections();
        for (Connection *link : links) {
            Lane *toLane = link ? link->endLane() : nullptr;
            const QSharedPointer<SUMOLane> toSumo =
                toLane ? stoplineLanes.value(toLane->startline()) : QSharedPointer<SUMOLane>();
            if (!toSumo)
                continue;
            if (!last) {
                Edge *edge = edges.value(k);
                if (!edge || !edge->lanes().contains(toLane))
                    continue;
            } else if (!carriesEndDetector(toLane)) {
                continue;
            }
            lanes.append(toSumo);
            if (last || search(toLane, k + 1))
                return true;
            lanes.removeLast();
        }
        failed.insert(qMakePair(lane, k));
        return false;
    };

    const QList<Detector *> startDetectors = start->detectors();
    for (Detector *detector : startDetectors) {
        auto *lane = detector ? qobject_cast<Lane *>(detector->parent()) : nullptr;
        if (!lane || !lane->hasStopline(nullptr))
            continue;
        const QSharedPointer<SUMOLane> first = stoplineLanes.value(lane->stopline());
        if (!first)
            continue;
        lanes.append(first);
        if (edges.size() < 2 || search(lane, 1))
            break;
        lanes.clear();
    }
    if (lanes.isEmpty())
        return nullptr;

    double pos = qQNaN();
    double endPos = qQNaN();
    lanes.constFirst()->shape().pointOn(start->pos(), &pos);
    lanes.constLast()->shape().pointOn(end->pos(), &endPos);
    return new SUMODetector(QString::number(composite->id()), lanes, qIsNaN(pos) ? 0.0 : pos,
                            qIsNaN(endPos) ? 0.0 : endPos);
}

} // namespace Kavrela
