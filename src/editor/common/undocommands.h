// The undo commands of the editor that keep snapshots of objects: adding,
// removing and changing objects and their properties. Commands name network
// objects by id and never keep pointers to them from one step to the next.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QUndoCommand>

#include <memory>

KAV_EDITOR_BEGIN

class NetEdit;
class Snapshot;

// Appends obj and everything it holds to list: the object, then the closure
// of each of its linked objects, then that of each network-object child.
// Objects already in the list are not visited again.
KAV_EDITOR_EXPORT void collectLinkedObjects(QList<NetObject *> &list,
                                          NetObject *obj);

// Deletes the objects in their order (those an earlier one took with it
// skipped), as one removal of the network's children. The editor's removal
// (takeEmptiedAreas) also deletes every walking area that it leaves with
// fewer than two items.
KAV_EDITOR_EXPORT void deleteObjectsTogether(ModelNetwork *network,
                                             const QList<NetObject *> &objects,
                                             bool takeEmptiedAreas = false);

// A closure list with a set beside it, for closures of many objects.
class KAV_EDITOR_EXPORT LinkedObjects
{
public:
    LinkedObjects();
    ~LinkedObjects();
    LinkedObjects(const LinkedObjects &) = delete;
    LinkedObjects &operator=(const LinkedObjects &) = delete;

    void add(NetObject *obj);
    void append(NetObject *obj); // the object alone, once
    const QList<NetObject *> &list() const { return m_list; }

private:
    struct Seen;
    QList<NetObject *> m_list;
    std::unique_ptr<Seen> m_seen;
};

// Records objects that the caller has created and registered; undo deletes
// them, redo reads them back with their ids.
class KAV_EDITOR_EXPORT AddItemCommand : public QUndoCommand
{
public:
    AddItemCommand(NetEdit *edit, NetObject *obj, QUndoCommand *parent = nullptr);
    AddItemCommand(NetEdit *edit, QList<NetObject *> objects,
                   QUndoCommand *parent = nullptr);
    ~AddItemCommand() override;

    void undo() override;
    void redo() override;
    int id() const override { return 7; }

    const QList<int> &objectIds() const { return m_objectIds; }

private:
    NetEdit *m_edit;
    QList<int> m_objectIds;
    Snapshot *m_snapshot;
    bool m_undone = false;
};

// Records objects that the caller deletes right after pushing the command.
class KAV_EDITOR_EXPORT RemoveCommand : public QUndoCommand
{
public:
    RemoveCommand(ModelNetwork *network, QList<NetObject *> objects,
                  QUndoCommand *parent = nullptr);
    ~RemoveCommand() override;

    void undo() override;
    void redo() override;
    int id() const override { return 3; }

    const QList<int> &objectIds() const { return m_objectIds; }
    int snapshotSize() const;

private:
    ModelNetwork *m_network;
    Snapshot *m_snapshot;
    QList<int> m_objectIds;
    bool m_undone = false;
};

// Built before a dialog or operation changes an object; pushed after the
// change. The state after the change is taken at the first undo.
class KAV_EDITOR_EXPORT ChangeItemCommand : public QUndoCommand
{
public:
    ChangeItemCommand(NetEdit *edit, NetObject *obj, QUndoCommand *parent = nullptr);
    ~ChangeItemCommand() override;

    void undo() override;
    void redo() override;
    int id() const override { return 14; }

    int objectId() const { return m_objectId; }

private:
    NetEdit *m_edit;
    Snapshot *m_before;
    Snapshot *m_after;
    int m_objectId = 0;
};

// Property edits of any number of objects: addObject for each, saveBefore,
// the change, finish, then the push.
class KAV_EDITOR_EXPORT ChangePropertyCommand : public QUndoCommand
{
public:
    explicit ChangePropertyCommand(NetEdit *edit, QUndoCommand *parent = nullptr);
    ~ChangePropertyCommand() override;

    void addObject(NetObject *obj, QByteArray propertyName);
    void saveBefore();
    void saveState(bool before);
    void finish();
    // After finish: the step's document before and after are the same, and
    // nothing went with it.
    bool changesNothing() const;

    void undo() override;
    void redo() override;
    int id() const override { return 2; }

    const QList<int> &objectIds() const { return m_objectIds; }
    const QList<QByteArray> &propertyNames() const { return m_propertyNames; }

private:
    NetEdit *m_edit;
    QList<int> m_objectIds;
    QSet<int> m_objectIdSet;
    QList<QByteArray> m_propertyNames;
    Snapshot *m_before;
    Snapshot *m_after;
    // Top-level objects of the before state that the edit took with it (an
    // edge left without lanes, the connections of a lane turned round):
    // redo deletes them again.
    QList<int> m_goneIds;
    bool m_undone = false;
};

KAV_EDITOR_END
