// Partial network documents kept by the undo commands.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QVector>

class QObject;
class QUndoCommand;

KAV_EDITOR_BEGIN

class NetEdit;

// The object of that id when it is of class T (or derived), else null.
template <class T> T *findAs(ModelNetwork *network, int id);

// A partial network document of some objects, together with the place of
// each of its top-level objects among the network's children. The whole
// network is written in child order, while a restore creates objects that
// are missing at the end of the children; the places let a restore put them
// back where they were.
class Snapshot
{
public:
    bool isEmpty() const { return m_data.isEmpty(); }
    int size() const { return m_data.size(); }
    const QByteArray &data() const { return m_data; }
    void clear();

    // Writes the objects (only whole top-level elements are written; the
    // others come along inside their top-level object). A failed write
    // leaves the snapshot empty, logs the network's error text as a warning
    // and returns false.
    bool write(ModelNetwork *network, const QList<NetObject *> &objects);
    // Merges the snapshot back into the network. A failed read logs the
    // network's error text as a warning and returns false. An empty snapshot
    // is not read (true).
    bool restore(ModelNetwork *network) const;
    // Puts every top-level object of the snapshot back in its place among
    // the network's children, also those that a step re-created elsewhere
    // under their own ids.
    void placeAll(ModelNetwork *network) const;
    // The ids of the top-level objects written, in child order.
    QList<int> topLevelIds() const;

private:
    QByteArray m_data;
    // Top-level object id and the id of the network child written before it
    // that is not in the snapshot (0: none).
    QVector<QPair<int, int>> m_places;
};

// Puts the listed top-level objects (ids in createdIds) back in their
// places: each directly behind the network child named by its place (the
// front for 0), in the order of places; objects whose neighbour is gone go
// to the end.
void placeTopLevelObjects(ModelNetwork *network, const QVector<QPair<int, int>> &places,
                          const QList<int> &createdIds);

// Moves a child of parent to the given index among its children.
void moveChildToIndex(QObject *parent, QObject *child, int index);

#if KAV_EDITOR_LEGACY
// What a removal of the objects may leave empty: the detector groups of the
// detectors among them or below them, and the edges of their lanes.
QList<QPointer<NetObject>> emptiableBy(const QList<NetObject *> &objects);
// Deletes those of the candidates that are still there and empty, as the
// network's geometry pass would later.
void removeEmptied(ModelNetwork *network, const QList<QPointer<NetObject>> &candidates);
#endif

// A step of the undo stack that could not be carried out (a snapshot that
// did not read back, say): the editor of the network shows an error that
// names the step, and the command marks itself obsolete, so that the stack
// drops it.
enum class StepAction { Undo, Redo };
void failStep(ModelNetwork *network, QUndoCommand *command, StepAction action);

// The editor that reports the failed steps of the commands on a network:
// the editor registers itself when it is made, and leaves when it goes.
void registerStepReporter(ModelNetwork *network, NetEdit *edit);
void unregisterStepReporter(NetEdit *edit);

// While one exists, failed steps are not reported: a command that runs
// another one inside reports the failure itself, under its own name.
class StepReportsHeld
{
public:
    StepReportsHeld();
    ~StepReportsHeld();
    StepReportsHeld(const StepReportsHeld &) = delete;
    StepReportsHeld &operator=(const StepReportsHeld &) = delete;
};

KAV_EDITOR_END

#include KAV_EDITOR_NETWORK_HEADER

KAV_EDITOR_BEGIN

template <class T> T *findAs(ModelNetwork *network, int id)
{
    if (!network || id == 0)
        return nullptr;
    return qobject_cast<T *>(network->findObject(id));
}

KAV_EDITOR_END
