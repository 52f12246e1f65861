// Undo commands on the content of signal groups and walking areas that both
// editor generations have. Commands name network objects by id.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include KAV_EDITOR_WALKINGAREA_HEADER

#include <QList>
#include <QPointF>
#include <QUndoCommand>

KAV_EDITOR_BEGIN

class Snapshot;

class KAV_EDITOR_EXPORT ChangeSgContentCommand : public QUndoCommand
{
public:
    ChangeSgContentCommand(ModelNetwork *network, SignalGroup *group,
                           QList<Connection *> connections,
                           QList<CrossWalk *> crosswalks,
                           QUndoCommand *parent = nullptr);
    ~ChangeSgContentCommand() override;

    void undo() override;
    void redo() override;
    int id() const override { return 11; }

private:
    void apply(const QList<int> &connectionIds, const QList<int> &crosswalkIds);

    ModelNetwork *m_network;
    int m_signalGroupId = 0;
    QList<int> m_newConnectionIds;
    QList<int> m_newCrosswalkIds;
    QList<int> m_oldConnectionIds;
    QList<int> m_oldCrosswalkIds;
    // The groups touched by the last redo as they were before it: taking a
    // crosswalk into this group takes it out of its former group.
    Snapshot *m_groups;
};

// Replaces or removes one item of a walking area. The items are named by
// ids and built afresh at each step.
class KAV_EDITOR_EXPORT ChangeWaItemCommand : public QUndoCommand
{
public:
    ChangeWaItemCommand(ModelNetwork *network, WalkingArea *area,
                        WalkingArea::Item *itemToRemove, NetObject *target,
                        const QPointF &point, QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;
    int id() const override { return 10; }

    // A walking-area item by ids: a stop line, or a crosswalk with a lane
    // and the end at which it touches the area.
    struct ItemIds
    {
        int stoplineId = 0;
        int crosswalkId = 0;
        int laneId = 0;
        bool cwStart = true;
        bool isValid() const { return stoplineId != 0 || crosswalkId != 0; }
    };

private:
    void toggle();

    ModelNetwork *m_network;
    int m_walkingAreaId = 0;
    ItemIds m_itemToRemove;
    ItemIds m_itemToAdd;
    // Where the item to add stood before it was removed; -1: at the end.
    int m_addIndex = -1;
};

KAV_EDITOR_END
