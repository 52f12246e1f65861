// Undo commands that change memberships and references between existing
// objects: edge groups, signal-group content, zone links, walking-area
// items, the lines of a connection, the lanes of a crosswalk and the road
// of a detector group.
#pragma once

#include "contentcommands.h"
#include "detectorgroupmove.h"
#include "kavrelga_export.h"

#include "geometry/geopolyline.h"
#include "road/walkingarea.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QPointF>
#include <QUndoCommand>

namespace Kavrela {
class Connection;
class CrossWalk;
class DetectorGroup;
class Edge;
class EdgeGroup;
class Lane;
class NetObject;
class Network;
class SignalGroup;
class Taz;
class WalkingArea;
} // namespace Kavrela

namespace Kavrelga {

class Snapshot;

class KAVRELGA_EXPORT AddEdgeToGroupCommand : public QUndoCommand
{
public:
    AddEdgeToGroupCommand(Kavrela::Network *network, Kavrela::EdgeGroup *group,
                          QList<Kavrela::Edge *> edges, QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;
    int id() const override { return 19; }

private:
    Kavrela::Network *m_network;
    int m_edgeGroupId = 0;
    QList<int> m_edgeIds;
    QMap<int, Kavrela::GeoPolyline> m_skeletons;
};

class KAVRELGA_EXPORT RemoveEdgeFromGroupCommand : public QUndoCommand
{
public:
    RemoveEdgeFromGroupCommand(Kavrela::Network *network, QList<Kavrela::Edge *> edges,
                               QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;
    int id() const override { return 16; }

private:
    Kavrela::Network *m_network;
    QList<QPair<int, int>> m_memberships; // edge id, group id
};

// Moves, adds or removes one edge link of a zone.
class KAVRELGA_EXPORT ChangeTazItemCommand : public QUndoCommand
{
public:
    ChangeTazItemCommand(Kavrela::Network *network, Kavrela::Taz *taz, Kavrela::Edge *oldEdge,
                         Kavrela::Edge *newEdge, const QPointF &point,
                         QUndoCommand *parent = nullptr);
    ~ChangeTazItemCommand() override;

    void undo() override;
    void redo() override;
    int id() const override { return 13; }

private:
    Kavrela::Network *m_network;
    int m_tazId = 0;
    int m_oldEdgeId = 0;
    int m_newEdgeId = 0;
    double m_oldDistance = 0;
    bool m_oldSource = false;
    double m_newDistance = 0;
    bool m_newSource = false;
    // The zone as it was before the last redo; a zone that lost its last
    // link is gone (the model deletes it) and comes back from here.
    Snapshot *m_zone;
};

class KAVRELGA_EXPORT ChangeConnectionCommand : public QUndoCommand
{
public:
    ChangeConnectionCommand(Kavrela::Network *network, Kavrela::Connection *connection,
                            Kavrela::Lane *startLane, Kavrela::Lane *endLane,
                            QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

private:
    Kavrela::Network *m_network;
    int m_connectionId = 0;
    int m_newFromId = 0;
    int m_newToId = 0;
    int m_oldFromId = 0;
    int m_oldToId = 0;
};

class KAVRELGA_EXPORT ChangeCrosswalkCommand : public QUndoCommand
{
public:
    ChangeCrosswalkCommand(Kavrela::Network *network, Kavrela::CrossWalk *crosswalk,
                           Kavrela::Lane *lane1, Kavrela::Lane *lane2,
                           QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

private:
    Kavrela::Network *m_network;
    int m_crosswalkId = 0;
    int m_newLane1Id = 0;
    int m_newLane2Id = 0;
    int m_oldLane1Id = 0;
    int m_oldLane2Id = 0;
};

// Moves a detector group onto the road of another lane: one new detector on
// each lane of that road, at the drop point.
class KAVRELGA_EXPORT MoveDtGroupCommand : public QUndoCommand
{
public:
    MoveDtGroupCommand(Kavrela::Network *network, Kavrela::DetectorGroup *group,
                       Kavrela::Lane *targetLane, QPointF point, QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

private:
    Kavrela::Network *m_network;
    DetectorGroupMove m_move;
};

} // namespace Kavrelga
