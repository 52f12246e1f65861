// The controller's object tree and selection: tree items of objects, the
// selection kept in step between scene, tree and property editor, and the
// commands that show the selection.

#include KAV_EDITOR_GENERATION_HEADER
#include "neteditcommon_p.h"
#include "madeorder_p.h"

#include "propertyeditor/objecteditortree.h"

#include <QAction>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHash>
#include <QItemSelection>
#include <QSet>
#include <QTreeWidget>
#include <QVarLengthArray>
#include <QVector>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

KAV_EDITOR_BEGIN

namespace {

// Lists of entries up to this length lose an entry at once; longer ones
// wait for the others that go with it.
const int shortTreeList = 64;

// Takes the given rows (ascending) out of a list of count rows, each with
// take(row) at its row at the time. A list closes the gap an entry leaves
// by moving the shorter side of it: the rows of the back half go first,
// from the back, the others then from the front, so that each row moves
// only the rows between it and its end of the list that stay. Taken the
// other way round, the rows of a removal at the front of a long list (the
// first rows of a grid) would each move all the going rows before them.
template <typename Take>
void takeRows(const std::vector<int> &rows, int count, Take take)
{
    const auto back = std::lower_bound(rows.begin(), rows.end(), count / 2);
    for (auto row = rows.end(); row != back;)
        take(*--row);
    int taken = 0;
    for (auto row = rows.begin(); row != back; ++row)
        take(*row - taken++);
}

} // namespace

void NetEditPrivate::clearObjectsTree()
{
    treeSyncGuard = true;
    doomedTreeItems.clear();
    for (int i = objectsTree->topLevelItemCount() - 1; i >= 0; --i)
        qDeleteAll(objectsTree->topLevelItem(i)->takeChildren());
    objectItems.clear();
    treeItemObjects.clear();
    treeSyncGuard = false;
}

void ObjectsTree::selectItems(const QList<QTreeWidgetItem *> &items, bool clear)
{
    // One change of the selection, made of runs of consecutive rows: entry
    // by entry, each change would weigh the whole selection before it again,
    // and each entry's row would be looked up in its list. Each list with
    // many entries is gone through once instead. Each run spans the rows
    // from the first to the last column (single cells would be widened to
    // rows one by one). The entries are grouped by list in one flat array,
    // the lists numbered in the order of their first entry and each list's
    // entries in the order of the call (a counting sort, no comparison of
    // entries): no list per list, whose nodes would each be a block of the
    // heap.
    QTreeWidgetItem *root = invisibleRootItem();
    PointerTable<QTreeWidgetItem, int> numbers;
    std::vector<QTreeWidgetItem *> lists;
    std::vector<int> listOf;
    listOf.reserve(size_t(items.size()));
    std::vector<size_t> starts;
    for (QTreeWidgetItem *item : items) {
        if (!item) {
            listOf.push_back(-1);
            continue;
        }
        QTreeWidgetItem *list = item->parent() ? item->parent() : root;
        int number = numbers.value(list, -1);
        if (number < 0) {
            number = int(lists.size());
            numbers.insert(list, number);
            lists.push_back(list);
            starts.push_back(0);
        }
        listOf.push_back(number);
        ++starts[size_t(number)];
    }
    // Counts to starting places, one past the last at the end.
    size_t place = 0;
    for (size_t &start : starts)
        place += std::exchange(start, place);
    starts.push_back(place);
    std::vector<QTreeWidgetItem *> grouped(place);
    {
        std::vector<size_t> next(starts.begin(), starts.end() - 1);
        for (int i = 0; i < items.size(); ++i) {
            if (listOf[size_t(i)] >= 0)
                grouped[next[size_t(listOf[size_t(i)])]++] = items.at(i);
        }
    }
    const int last = qMax(0, columnCount() - 1);
    QItemSelection selection;
    selection.reserve(int(lists.size()));
    std::vector<QTreeWidgetItem *> own;
    for (size_t number = 0; number < lists.size(); ++number) {
        QTreeWidgetItem *list = lists[number];
        own.assign(grouped.begin() + std::ptrdiff_t(starts[number]),
                   grouped.begin() + std::ptrdiff_t(starts[number + 1]));
        const QModelIndex parent = list == root ? QModelIndex() : indexFromItem(list, 0);
        const int rows = list->childCount();
        if (int(own.size()) <= shortTreeList && rows > shortTreeList) {
            // A few entries of a long list: each one's own row, once.
            for (size_t i = 0; i < own.size(); ++i) {
                QTreeWidgetItem *item = own[i];
                if (std::find(own.begin(), own.begin() + i, item) != own.begin() + i)
                    continue;
                selection.append(QItemSelectionRange(indexFromItem(item, 0),
                                                     indexFromItem(item, last)));
            }
            continue;
        }
        std::sort(own.begin(), own.end(), std::less<QTreeWidgetItem *>());
        int first = -1;
        for (int i = 0; i <= rows; ++i) {
            const bool in = i < rows
                            && std::binary_search(own.begin(), own.end(), list->child(i),
                                                  std::less<QTreeWidgetItem *>());
            if (in && first < 0)
                first = i;
            if (!in && first >= 0) {
                selection.append(QItemSelectionRange(model()->index(first, 0, parent),
                                                     model()->index(i - 1, last, parent)));
                first = -1;
            }
        }
    }
    if (selection.isEmpty() && (!clear || !selectionModel()->hasSelection()))
        return;
    // Each change of the selection makes the view work out the screen area of
    // every run it names, taken or given up: with the updates held, it draws
    // the rows once instead.
    const bool hold = updatesEnabled()
                      && (selection.size() > shortTreeList
                          || (clear && selectionModel()->hasSelection()));
    if (hold)
        setUpdatesEnabled(false);
    if (clear && selection.size() > shortTreeList && selectionModel()->hasSelection()) {
        // Replacing one selection of many runs by another: the model would
        // weigh every old run against every new one to tell what changed.
        // Dropped first, each change is told as it is, a list of runs.
        selectionModel()->clearSelection();
        selectionModel()->select(selection, QItemSelectionModel::Select);
    } else if (clear) {
        selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    } else {
        selectionModel()->select(selection, QItemSelectionModel::Select);
    }
    if (hold)
        setUpdatesEnabled(true);
}

// Drops an entry and the entries below it from both maps (and from the
// entries waiting to leave the tree: they go with it).
void NetEditPrivate::forgetTreeItem(QTreeWidgetItem *item, bool taken)
{
    for (int i = 0; i < item->childCount(); ++i)
        forgetTreeItem(item->child(i));
    if (!doomedTreeItems.isEmpty())
        doomedTreeItems.remove(item);
    if (taken)
        return;
    if (NetObject *o = treeItemObjects.take(item))
        objectItems.remove(o, item);
}

void NetEditPrivate::removeTreeItems(QList<QTreeWidgetItem *> items, bool taken)
{
    for (QTreeWidgetItem *item : qAsConst(items))
        removeTreeItem(item, taken);
}

void NetEditPrivate::removeTreeItem(QTreeWidgetItem *item, bool taken)
{
    if (!item || (!doomedTreeItems.isEmpty() && doomedTreeItems.contains(item)))
        return;
    const bool guard = std::exchange(treeSyncGuard, true);
    forgetTreeItem(item, taken);
    // Below an entry that is about to leave: it goes with that one.
    bool goes = false;
    for (QTreeWidgetItem *up = item->parent(); up && !goes; up = up->parent())
        goes = !doomedTreeItems.isEmpty() && doomedTreeItems.contains(up);
    if (!goes) {
        QTreeWidgetItem *parent = item->parent();
        const int siblings = parent ? parent->childCount() : objectsTree->topLevelItemCount();
        if (siblings <= shortTreeList) {
            delete item;
        } else {
            doomedTreeItems.insert(item);
            if (!treeRemovalQueued) {
                treeRemovalQueued = true;
                QMetaObject::invokeMethod(q, [this] { flushTreeRemovals(); },
                                          Qt::QueuedConnection);
            }
        }
    }
    treeSyncGuard = guard;
}

void NetEditPrivate::flushTreeRemovals()
{
    treeRemovalQueued = false;
    if (doomedTreeItems.isEmpty())
        return;
    const PointerSet<QTreeWidgetItem> doomed = std::exchange(doomedTreeItems, {});
    // The doomed entries of each list, found with one pass over the list;
    // the lists in the order their first entries were doomed in. The top
    // level is the list of the tree's invisible root.
    QTreeWidgetItem *root = objectsTree->invisibleRootItem();
    PointerTable<QTreeWidgetItem, int> parents;
    std::vector<QTreeWidgetItem *> order;
    for (QTreeWidgetItem *item : doomed.members()) {
        QTreeWidgetItem *parent = item->parent() ? item->parent() : root;
        const int count = parents.value(parent);
        if (count == 0)
            order.push_back(parent);
        parents.insert(parent, count + 1);
    }
    const bool guard = treeSyncGuard;
    treeSyncGuard = true;
    std::vector<int> rows;
    for (QTreeWidgetItem *parent : order) {
        rows.clear();
        rows.reserve(size_t(parents.value(parent)));
        const int count = parent->childCount();
        for (int i = 0; i < count; ++i) {
            if (doomed.contains(parent->child(i)))
                rows.push_back(i);
        }
        takeRows(rows, count, [parent](int row) { delete parent->takeChild(row); });
    }
    treeSyncGuard = guard;
}

QTreeWidgetItem *NetEditPrivate::getSubtreeItem(QTreeWidgetItem *parent, const char *className)
{
    const QString cls = QString::fromLatin1(className);
    const int n = parent ? parent->childCount() : objectsTree->topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem *c = parent ? parent->child(i) : objectsTree->topLevelItem(i);
        if (c->data(0, kTreeClassRole).toString() == cls)
            return c;
    }
    auto *item = new QTreeWidgetItem(QStringList(q->dn(cls + QLatin1Char('s'))));
    item->setData(0, kTreeClassRole, cls);
    if (parent)
        parent->addChild(item);
    else
        objectsTree->addTopLevelItem(item);
    return item;
}

void NetEditPrivate::updateObjectNameInTree(NetObject *obj)
{
    if (!obj)
        return;
    const QString name = getObjectNameForTree(obj);
    for (QTreeWidgetItem *item : objectItems.values(obj))
        item->setText(0, name);
    if (GenericGraphicsItem *gi = net ? net->object2item(obj) : nullptr)
        gi->updateTooltip();
}

QList<NetObject *> NetEditPrivate::selectedObjects() const
{
    QList<NetObject *> result;
    for (QTreeWidgetItem *item : objectsTree->selectedItems()) {
        NetObject *o = treeItemObjects.value(item);
        if (o && !result.contains(o))
            result << o;
    }
    if (scene && net) {
        for (QGraphicsItem *item : scene->selectedItems()) {
            NetObject *o = net->item2object(item);
            if (o && !result.contains(o))
                result << o;
        }
    }
    return result;
}

QList<NetObject *> NetEditPrivate::sceneSelectedObjects() const
{
    QList<NetObject *> list;
    if (!scene || !net)
        return list;
    for (QGraphicsItem *gi : scene->selectedItems()) {
        if (NetObject *o = net->item2object(gi))
            list << o;
    }
    return list;
}

NetObject *NetEditPrivate::objectAt(const QPointF &scenePoint, int type) const
{
    if (!scene || !net)
        return nullptr;
    const QList<QGraphicsItem *> list =
        scene->items(scenePoint, Qt::IntersectsItemShape, Qt::DescendingOrder,
                     view ? view->viewportTransform() : QTransform());
    for (QGraphicsItem *gi : list) {
        if (gi->type() == LayerGroupType)
            continue;
        if (type == -1 || gi->type() == type)
            return net->item2object(gi);
    }
    return nullptr;
}

void NetEdit::selectObjectInTree(QObject *obj)
{
    auto *no = qobject_cast<NetObject *>(obj);
    if (!no)
        return;
    for (QTreeWidgetItem *item : d->objectItems.values(no))
        item->setSelected(true);
}

void NetEdit::netObjectRemoved(NetObject *obj)
{
    if (!obj)
        return;
    d->forgetObject(obj);
    d->endGeometryEdit();
    // The object's entries leave both maps here, one look-up in each per
    // entry: in a large network every look-up of these tables is a walk
    // through memory that no cache holds. Each entry is taken with the
    // look-up that finds it, the newest first; mostly there is one, and a
    // last look-up finds no more. No list on the heap for them: every
    // removed object passes here.
    QVarLengthArray<QTreeWidgetItem *, 4> items;
    while (QTreeWidgetItem *item = d->objectItems.take(obj))
        items.append(item);
    for (QTreeWidgetItem *item : qAsConst(items)) {
        if (d->treeItemObjects.remove(item))
            d->removeTreeItem(item, true);
    }
    if (d->objectEditor) {
        if (d->undoStack && d->objectEditor->isShown(obj))
            d->viewLostIds.append(obj->id());
        d->objectEditor->removeObject(obj);
    }
}

void NetEditPrivate::showStepObjects()
{
    if (!objectEditor)
        return;
    const QVector<int> lost = std::move(viewLostIds);
    viewLostIds.clear();
    QList<QObject *> back;
    QSet<QObject *> taken;
    for (int id : lost) {
        NetObject *obj = net && id != 0 ? net->findObject(id) : nullptr;
        if (obj && !objectEditor->isShown(obj) && !taken.contains(obj)) {
            taken.insert(obj);
            back.append(obj);
        }
    }
    if (!back.isEmpty())
        objectEditor->addObjects(back);
    // Commands change objects without their change signals.
    objectEditor->refreshValues();
}

void NetEdit::selectionChanged()
{
    if (d->sceneSyncGuard || !d->scene)
        return;
    d->treeSyncGuard = true;
    const QList<QGraphicsItem *> selected = d->scene->selectedItems();
    const QList<QObject *> shownBefore = d->objectEditor->objects();
#if !KAV_EDITOR_LEGACY
    d->restoreReparentedItems();
#endif
    // The property tree takes the objects in one batch each way.
    QList<QTreeWidgetItem *> entries;
    entries.reserve(selected.size());
    QList<QObject *> shown;
    shown.reserve(selected.size());
    // The scene tells its selection in the order of its own table; the
    // objects are taken in the order they were made.
    std::vector<std::pair<int, NetObject *>> picked;
    picked.reserve(size_t(selected.size()));
    for (QGraphicsItem *gi : selected) {
        NetObject *obj = gi && d->net ? d->net->item2object(gi) : nullptr;
        if (obj)
            picked.emplace_back(obj->id(), obj);
    }
    std::stable_sort(picked.begin(), picked.end(), [](const auto &a, const auto &b) {
        return madeBefore(a.first, b.first);
    });
    for (const auto &pick : picked) {
        NetObject *obj = pick.second;
        d->objectItems.forEachValue(obj,
                                    [&entries](QTreeWidgetItem *item) { entries.append(item); });
        shown.append(obj);
    }
    d->objectEditor->addObjects(shown);
    d->objectsTree->selectItems(entries, true);
    d->objectsTree->resizeColumnToContents(0);
    QList<QObject *> gone;
    gone.reserve(selected.isEmpty() ? shownBefore.size() : 0);
    for (QObject *o : shownBefore) {
        auto *no = qobject_cast<NetObject *>(o);
        if (!no)
            continue;
        // With nothing selected in the scene every object shown goes, and
        // its item need not be looked up.
        if (selected.isEmpty()) {
            gone.append(no);
            continue;
        }
        // An item of the scene's selection is one that is selected in it.
        GenericGraphicsItem *gi = d->net ? d->net->object2item(no) : nullptr;
        if (!gi || !gi->isSelected() || gi->scene() != d->scene)
            gone.append(no);
    }
    d->objectEditor->removeObjects(gone);
#if !KAV_EDITOR_LEGACY
    d->copyAction->setEnabled(!selected.isEmpty());
#endif
    d->treeSyncGuard = false;
}

void NetEdit::showSelectionOnscene()
{
    if (!d->scene || !d->view || !d->net)
        return;
    QList<QGraphicsItem *> items = d->scene->selectedItems();
    auto addItem = [&items](QGraphicsItem *gi) {
        if (gi && gi->isVisible() && !items.contains(gi))
            items << gi;
    };
    for (QTreeWidgetItem *ti : d->objectsTree->selectedItems()) {
        NetObject *obj = d->treeItemObjects.value(ti);
        if (!obj)
            continue;
        if (auto *granule = qobject_cast<Granule *>(obj)) {
            for (Node *n : granule->nodes())
                addItem(d->net->object2item(n));
        } else {
            addItem(d->net->object2item(obj));
        }
    }
    if (items.isEmpty())
        return;
    QRectF rect;
    for (QGraphicsItem *gi : items) {
        if (gi->flags() & QGraphicsItem::ItemIgnoresTransformations)
            rect |= pointRect(gi->pos());
        else if (auto *generic = dynamic_cast<GenericGraphicsItem *>(gi))
            rect |= generic->sceneOutlineRect();
        else
            rect |= gi->sceneBoundingRect();
    }
    QMetaObject::invokeMethod(d->view, "fitInView", Q_ARG(QRectF, rect));
}

void NetEdit::showSelectionOnTree()
{
    const QList<QTreeWidgetItem *> sel = d->objectsTree->selectedItems();
    if (!sel.isEmpty())
        d->objectsTree->scrollToItem(sel.last(), QAbstractItemView::EnsureVisible);
}

void NetEdit::showGranuleOnTree()
{
    for (QTreeWidgetItem *ti : d->objectsTree->selectedItems()) {
        NetObject *obj = d->treeItemObjects.value(ti);
        if (qobject_cast<Granule *>(obj)) {
            d->objectsTree->scrollToItem(ti, QAbstractItemView::EnsureVisible);
            return;
        }
    }
}

void NetEdit::selectAnother(QAction *action)
{
    if (!action || !d->net || !d->scene)
        return;
    NetObject *obj = d->net->findObject(action->data().toInt());
    GenericGraphicsItem *gi = obj ? d->net->object2item(obj) : nullptr;
    if (!gi)
        return;
    d->scene->clearSelection();
    gi->setSelected(true);
}

KAV_EDITOR_END
