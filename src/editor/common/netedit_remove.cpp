// Removal of the selection as one undoable step.

#include KAV_EDITOR_GENERATION_HEADER
#include "neteditcommon_p.h"
#include "madeorder_p.h"
#include "undocommands.h"
#include "undosnapshot_p.h"

#include <QAction>
#include <QGraphicsScene>
#include <QItemSelectionModel>
#include <QPointer>
#include <QSet>
#include <QTreeWidget>
#include <QUndoStack>

#include <algorithm>

KAV_EDITOR_BEGIN

#if KAV_EDITOR_LEGACY
namespace {

// Goes after the objects a removal deletes later: what they left empty goes
// at once with them (see deleteObjectsTogether), so that the document after
// the removal is the one its redo gives.
class EmptiedObjectsSweep : public QObject
{
public:
    EmptiedObjectsSweep(ModelNetwork *network, const QList<QPointer<NetObject>> &candidates)
        : m_network(network), m_candidates(candidates)
    {
    }
    ~EmptiedObjectsSweep() override { removeEmptied(m_network, m_candidates); }

private:
    QPointer<ModelNetwork> m_network;
    QList<QPointer<NetObject>> m_candidates;
};

} // namespace
#else
namespace {

// Deletes its objects when it is deleted itself: a removal that runs as the
// deferred deletions of the objects did, in their order, but as one removal
// of the network's children.
class RemovalStep : public QObject
{
public:
    RemovalStep(ModelNetwork *network, const QList<NetObject *> &objects) : m_network(network)
    {
        for (NetObject *obj : objects)
            m_objects.append(obj);
    }

    ~RemovalStep() override
    {
        QList<NetObject *> roots;
        for (const QPointer<NetObject> &obj : qAsConst(m_objects)) {
            if (obj)
                roots.append(obj.data());
        }
        deleteObjectsTogether(m_network, roots, true);
    }

private:
    QPointer<ModelNetwork> m_network;
    QList<QPointer<NetObject>> m_objects;
};

} // namespace
#endif

void NetEdit::removeSelectedItems()
{
    // A menu entry may limit the removal to one class (its data).
    auto *action = qobject_cast<QAction *>(sender());
    const QByteArray filter = action ? action->data().toByteArray() : QByteArray();
    // An open run of property edits is recorded first: its objects may be
    // among those that go.
    d->closePropertyBurst();
    QList<NetObject *> removal;
    QSet<NetObject *> listed;
    auto list = [&](NetObject *obj) {
        if (!obj || listed.contains(obj) || (!filter.isEmpty() && !obj->inherits(filter.constData())))
            return;
        listed.insert(obj);
        removal.append(obj);
    };

    d->sceneSyncGuard = true;
    d->treeSyncGuard = true;
    if (d->scene && d->net) {
        const QList<QGraphicsItem *> selected = d->scene->selectedItems();
        // A marker's edit may rebuild other markers of the list: after one,
        // only items still selected are looked at.
        QSet<QGraphicsItem *> live(selected.cbegin(), selected.cend());
        for (QGraphicsItem *item : selected) {
            if (!live.contains(item))
                continue;
            if (d->removeMarker(item)) {
                const QList<QGraphicsItem *> now = d->scene->selectedItems();
                live = QSet<QGraphicsItem *>(now.cbegin(), now.cend());
            } else {
                list(d->net->item2object(item));
            }
        }
        d->scene->clearSelection();
    }
    if (d->objectsTree) {
        for (QTreeWidgetItem *item : d->objectsTree->selectedItems()) {
            NetObject *obj = d->treeItemObjects.value(item);
            if (d->removableTreeEntry(obj))
                list(obj);
        }
    }
    // In the order the objects were made.
    std::stable_sort(removal.begin(), removal.end(),
                     [](NetObject *a, NetObject *b) { return madeBefore(a, b); });
    // The tree's selection is given up before its entries go (it ends empty
    // below in any case, with the scene's): every entry taken out of a list
    // makes the tree's model go over each persistent index, and a selection
    // holds two for each of its runs of rows.
    if (d->objectsTree && !removal.isEmpty() && d->objectsTree->selectionModel()->hasSelection())
        d->objectsTree->selectionModel()->clearSelection();
    if (d->undoStack && !removal.isEmpty())
        d->undoStack->push(new RemoveCommand(d->net, removal));
#if KAV_EDITOR_LEGACY
    const QList<QPointer<NetObject>> emptiable = emptiableBy(removal);
    for (NetObject *obj : qAsConst(removal))
        d->removeObject(obj);
    if (!emptiable.isEmpty())
        (new EmptiedObjectsSweep(d->net, emptiable))->deleteLater();
#else
    // The objects go together, in one deferred step.
    QList<NetObject *> doomed;
    for (NetObject *obj : qAsConst(removal)) {
        if (!obj || obj->metaObject() == &Stopline::staticMetaObject)
            continue;
        d->removeTreeItems(d->objectItems.values(obj));
        doomed.append(obj);
    }
    if (!doomed.isEmpty())
        (new RemovalStep(d->net, doomed))->deleteLater();
#endif

    d->sceneSyncGuard = false;
    d->treeSyncGuard = false;
    selectionChanged();
}

void NetEditPrivate::removeObject(NetObject *obj)
{
    if (!obj || obj->metaObject() == &Stopline::staticMetaObject)
        return;
    removeTreeItems(objectItems.values(obj));
    obj->deleteLater();
}

KAV_EDITOR_END
