// Moving a detector group onto the road of another lane, the part both
// editors' MoveDtGroupCommand share: the group's detectors give way to new
// ones, one on each lane of the target's road, and back.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QList>
#include <QPointF>

KAV_EDITOR_BEGIN

// The state a move keeps between its steps, by id.
struct DetectorGroupMove
{
    int groupId = 0;
    // 0 once the move is found void (no target, a group without detectors,
    // or a target on the group's own road).
    int targetLaneId = 0;
    QPointF point;
    QList<int> oldDetectorIds;
    // The detectors made by the first redo; later redos make them again
    // under the same ids, so that later steps that name them find them.
    QList<int> newDetectorIds;
    // The group's parent and its place among the parent's children.
    int oldParentId = 0;
    int oldIndex = -1;
};

// Used by the commands' definitions only (not exported).

// Redo up to the new parent: new detectors across the target lane and its
// neighbours in its driving direction, at the points nearest the move's
// point, take the place of the group's detectors, and the group's parent
// and place are kept. Returns the group and sets target, or null when
// nothing was done (the move may have turned void).
DetectorGroup *replaceGroupDetectors(ModelNetwork *network, DetectorGroupMove &move,
                                     Lane **target);

// Undo: the new detectors go, the old ones come back and the group returns
// to its place. Returns the group; null when nothing was done.
DetectorGroup *restoreGroupDetectors(ModelNetwork *network, const DetectorGroupMove &move);

KAV_EDITOR_END
