/*
 * Swaps a detector group's detectors for new ones across the lanes of another road, and swaps them
 * back. replaceGroupDetectors fills the DetectorGroupMove with ids and restoreGroupDetectors reads
 * that record, so a restore must follow a replace that returned a group. A targetLaneId of 0 marks
 * the move void, and both then do nothing. Objects are found again by id at each step.
 */
#include KAV_EDITOR_GENERATION_HEADER
#include "detectorgroupmove.h"
#include "undosnapshot_p.h"

KAV_EDITOR_BEGIN

DetectorGroup *replaceGroupDetectors(ModelNetwork *network, DetectorGroupMove &move,
                                     Lane **target)
{
    if (move.targetLaneId == 0)
        return nullptr;
    // Redo can run many times on one record, so the list is emptied before it is filled again.
    move.oldDetectorIds.clear();
    auto *group = findAs<DetectorGroup>(network, move.groupId);
    if (!group)
        return nullptr;
    auto *lane = findAs<Lane>(network, move.targetLaneId);
    const QList<Detector *> old = group->detectors();
    Lane *current = old.isEmpty() ? nullptr : qobject_cast<Lane *>(old.first()->parent());
    if (!current || !lane || current->edge() == lane->edge()) {
        move.targetLaneId = 0;
        return nullptr;
    }

    // The target lane and its neighbours in its driving direction.
    QList<Lane *> lanes{lane};
    // The contains() test ends the walk if the neighbours lead back to a lane already listed.
    for (Lane *l = lane->left(false); l && !lanes.contains(l); l = l->left(false))
        lanes.append(l);
    for (Lane *l = lane->right(false); l && !lanes.contains(l); l = l->right(false))
        lanes.append(l);

    const bool again = !move.newDetectorIds.isEmpty();
    QList<Detector *> made;
    for (int i = 0; i < lanes.size(); ++i) {
        double distance = 0.0;
        lanes.at(i)->skeleton().pointOn(move.point, &distance);
        auto *detector = new Detector(lanes.at(i));
        detector->setDistance(distance);
        // Ids pair with lanes by index; value(i) gives 0 past the end of the list, the same
        // argument as on the first run.
        network->addItem(detector, again ? move.newDetectorIds.value(i) : 0);
        made.append(detector);
    }
    if (!again) {
        for (Detector *detector : qAsConst(made))
            move.newDetectorIds.append(detector->id());
    }

    // The old detectors only leave the group and are not deleted, because the restore looks them
    // up by id.
    for (Detector *detector : old) {
        group->removeDetector(detector);
        move.oldDetectorIds.append(detector->id());
    }
    for (Detector *detector : qAsConst(made))
        group->addDetector(detector);
    // Recorded before the caller gives the group its new parent.
    if (auto *parent = qobject_cast<NetObject *>(group->parent())) {
        move.oldParentId = parent->id();
        move.oldIndex = parent->children().indexOf(group);
    }
    *target = lane;
    return group;
}

DetectorGroup *restoreGroupDetectors(ModelNetwork *network, const DetectorGroupMove &move)
{
    if (move.targetLaneId == 0)
        return nullptr;
    auto *group = findAs<DetectorGroup>(network, move.groupId);
    if (!group)
        return nullptr;
    const QList<Detector *> made = group->detectors();
    for (Detector *detector : made)
        delete detector;
    // Added in the recorded order, which is the order the group listed them in.
    for (int id : move.oldDetectorIds) {
        if (auto *detector = findAs<Detector>(network, id))
            group->addDetector(detector);
    }
    if (NetObject *parent = findAs<NetObject>(network, move.oldParentId)) {
        group->setParent(parent);
        if (move.oldIndex >= 0)
            moveChildToIndex(parent, group, move.oldIndex);
    }
    return group;
}

KAV_EDITOR_END
