// The controller's object tree and selection: tree items of objects, the
// selection kept in step between scene, tree and property editor, and the
// commands that show the selection.

#include KAV_EDITOR_GENERATION_HEADER
#include "neteditcommon_p.h"

#include <QAction>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTreeWidget>

KAV_EDITOR_BEGIN

void NetEditPrivate::removeTreeItems(QList<QTreeWidgetItem *> items)
{
    while (!items.isEmpty()) {
        QTreeWidgetItem *item = items.takeFirst();
        if (!item)
            continue;
        while (item->childCount() > 0)
            removeTreeItems(item->takeChildren());
        NetObject *o = treeItemObjects.take(item);
        if (o)
            objectItems.remove(o, item);
        const bool guard = treeSyncGuard;
        treeSyncGuard = true;
        delete item;
        treeSyncGuard = guard;
    }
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

void NetEdit::netObjectRemoved(NetObject *obj)
{
    if (!obj)
        return;
    d->forgetObject(obj);
    d->endGeometryEdit();
    const QList<QTreeWidgetItem *> items = d->objectItems.values(obj);
    for (QTreeWidgetItem *item : items) {
        if (d->treeItemObjects.contains(item))
            d->removeTreeItems({item});
    }
    d->objectItems.remove(obj);
    if (d->objectEditor)
        d->objectEditor->removeObject(obj);
}

void NetEdit::selectionChanged()
{
    if (d->sceneSyncGuard || !d->scene)
        return;
    d->treeSyncGuard = true;
    const QList<QGraphicsItem *> selected = d->scene->selectedItems();
    const QList<QObject *> shownBefore = d->objectEditor->objects();
    d->objectsTree->clearSelection();
#if !KAV_EDITOR_LEGACY
    d->restoreReparentedItems();
#endif
    for (QGraphicsItem *gi : selected) {
        if (!gi)
            continue;
        NetObject *obj = d->net ? d->net->item2object(gi) : nullptr;
        if (!obj)
            continue;
        for (QTreeWidgetItem *ti : d->objectItems.values(obj))
            ti->setSelected(true);
        d->objectEditor->addObject(obj);
    }
    d->objectsTree->resizeColumnToContents(0);
    for (QObject *o : shownBefore) {
        auto *no = qobject_cast<NetObject *>(o);
        if (!no)
            continue;
        GenericGraphicsItem *gi = d->net ? d->net->object2item(no) : nullptr;
        if (!gi || !selected.contains(gi))
            d->objectEditor->removeObject(no);
    }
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
