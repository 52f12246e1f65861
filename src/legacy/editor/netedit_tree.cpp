// The legacy editor's object tree: tree items of added objects, the tree
// selection copied into the scene and the property editor, the double click
// that shows an object, and the property editor's context menu.

#include "legacy/editor/netedit.h"
#include "legacy/editor/netedit_p.h"

#include "editor/common/neteditcommon_p.h"
#include "editor/common/undocommands.h"

#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/control/granule.h"
#include "legacy/control/signalgroup.h"
#include "legacy/geometry/geoshape.h"
#include "legacy/model/netobject.h"
#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/edge.h"
#include "legacy/road/node.h"
#include "legacy/scene/connectiong.h"
#include "legacy/scene/genericgraphicsitem.h"
#include "legacy/scene/itemtypes.h"
#include "legacy/scene/kavrelg.h"

#include "propertyeditor/objecteditortree.h"

#include <QAction>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMenu>
#include <QSet>
#include <QTreeWidget>

#include <algorithm>

// A rename shows the printable name; the id joins the name again when the
// object is added once more.
QString NetEditPrivate::getObjectNameForTree(NetObject *obj) const
{
    return obj ? obj->printableName() : QString();
}

// The text of an object's tree items: the name with the id, or the id.
static QString treeText(NetObject *obj)
{
    // The id alone stands for an unnamed object: id 7 gives "7", and with the name Main it gives
    // "Main (id=7)".
    if (obj->objectName().isEmpty())
        return QString::number(obj->id());
    return QStringLiteral("%1 (id=%2)").arg(obj->objectName()).arg(obj->id());
}

// Brings the tree in line with obj and with what it holds, and may be called again for an object
// that already has entries: those are retitled and kept, missing ones are made, and child entries
// that no longer belong are taken out. It calls itself for the nodes and edges of a granule, the
// detectors of a group and the QObject children.
void NetEdit::objectAdded(NetObject *obj, QObject *parent_obj)
{
    if (!obj)
        return;
    // An explicit parent lists the object under something that need not be its QObject parent, as
    // the granule and detector group calls below do. With no parent from either source the object
    // gets no entry.
    if (!parent_obj)
        parent_obj = obj->parent();
    if (!parent_obj)
        return;
    QList<QTreeWidgetItem *> old = d->objectItems.values(obj);
    auto *parentNet = qobject_cast<NetObject *>(parent_obj);
    // A parent can have several entries of its own, and obj gets one beneath each of them.
    QList<QTreeWidgetItem *> parents =
        parentNet ? d->objectItems.values(parentNet) : QList<QTreeWidgetItem *>();
    // The multi-hash gives the newest item first; the tree keeps them in the
    // order they were made.
    std::reverse(parents.begin(), parents.end());
    // A parent without entries, or one that is no NetObject, still needs one pass of the loop,
    // made with a null parent item.
    if (parents.isEmpty())
        parents << nullptr;
    const QString text = treeText(obj);
    const char *className = obj->metaObject()->className();

    // Collects the child objects listed under the entries that are reused. The calls further down
    // strike out each child they visit, so what is left at the end no longer belongs to obj.
    QMap<NetObject *, QTreeWidgetItem *> stale;
    for (QTreeWidgetItem *parentItem : qAsConst(parents)) {
        QTreeWidgetItem *group = d->getSubtreeItem(parentItem, className);
        if (!group)
            continue;
        QTreeWidgetItem *found = nullptr;
        // An entry that obj already has in this group is reused instead of making a second one.
        if (!old.isEmpty()) {
            for (int i = group->childCount() - 1; i >= 0 && !found; --i) {
                if (old.contains(group->child(i)))
                    found = group->child(i);
            }
        }
        if (found) {
            old.removeOne(found);
            found->setText(0, text);
            const auto children = d->treeChildObjects(found);
            for (auto it = children.cbegin(); it != children.cend(); ++it)
                stale.insert(it.key(), it.value());
        } else {
            auto *item =
                new ObjectTreeEntry(group, {text, dn(QString::fromLatin1(className))});
            // The two maps mirror each other and must be filled together: objectItems leads from
            // an object to its entries, treeItemObjects from an entry back to its object, which
            // the selection and double click handlers depend on.
            d->objectItems.insert(obj, item);
            d->treeItemObjects.insert(item, obj);
        }
    }

    if (auto *granule = qobject_cast<Granule *>(obj)) {
        for (Node *node : granule->nodes()) {
            stale.remove(node);
            objectAdded(node, obj);
        }
        for (Edge *edge : granule->edges()) {
            stale.remove(edge);
            objectAdded(edge, obj);
        }
    } else if (auto *group = qobject_cast<DetectorGroup *>(obj)) {
        for (Detector *detector : group->detectors()) {
            stale.remove(detector);
            objectAdded(detector, obj);
        }
    }
    // No parent is passed here, so the call falls back on the child's own parent, which is obj.
    for (QObject *c : obj->children()) {
        auto *child = qobject_cast<NetObject *>(c);
        if (!child)
            continue;
        stale.remove(child);
        objectAdded(child);
    }
    // If a granule's entry listed nodes 1 and 2 and the granule now holds just node 2, the entry
    // of node 1 is the one still in the map here.
    if (!stale.isEmpty())
        d->removeTreeItems(stale.values());

    GenericGraphicsItem *item = d->net ? d->net->object2item(obj) : nullptr;
    if (item && item->type() == ConnectionType)
        static_cast<Connectiong *>(item)->setSimpleView(
            !d->actionFull_connections_view->isChecked());
}

// Finds the objects listed directly below an item. Items that carry a class role are headings and
// are looked through; an object's own item is recorded but not entered, so deeper levels are left
// to the calls made for that object. A null item gives an empty map.
QMap<NetObject *, QTreeWidgetItem *> NetEditPrivate::treeChildObjects(QTreeWidgetItem *item) const
{
    QMap<NetObject *, QTreeWidgetItem *> result;
    if (!item)
        return result;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        if (child->data(0, kTreeClassRole).isValid()) {
            const auto below = treeChildObjects(child);
            for (auto it = below.cbegin(); it != below.cend(); ++it)
                result.insert(it.key(), it.value());
        } else if (NetObject *obj = treeItemObjects.value(child)) {
            result.insert(obj, child);
        }
    }
    return result;
}

void NetEdit::objectTreeSelectionChanged()
{
    // While treeSyncGuard is set, a change of the tree selection is not passed on. In turn
    // sceneSyncGuard stays set from here to the last line, so a return added in between would
    // leave it on.
    if (d->treeSyncGuard)
        return;
    d->sceneSyncGuard = true;
    const QList<QObject *> shownBefore = d->objectEditor->objects();
    // The objects of the selection, and the objects of the property tree that
    // stay: the property tree takes the ones added and the ones gone in one
    // batch each (a selection may hold tens of thousands of entries).
    QSet<QObject *> kept;
    QList<QObject *> shown;
    if (d->scene)
        d->scene->clearSelection();
    // The running geometry edit has to end before the loop, which may start a new one for a
    // selected edge.
    d->endGeometryEdit();
    auto itemOf = [this](NetObject *obj) {
        return d->net ? d->net->object2item(obj) : nullptr;
    };
    const QList<QTreeWidgetItem *> selected = d->objectsTree->selectedItems();
    shown.reserve(selected.size());
    for (QTreeWidgetItem *treeItem : selected) {
        NetObject *obj = d->treeItemObjects.value(treeItem);
        if (!obj)
            continue;
        kept.insert(obj);
        if (GenericGraphicsItem *item = itemOf(obj)) {
            // An edge is opened for geometry editing instead of being marked as selected in the
            // scene.
            if (item->type() == EdgeType)
                d->startGeometryEdit(item);
            else
                item->setSelected(true);
        }
        // A signal group also selects its connections and crosswalks in the scene. They go into
        // kept but not into shown: the property editor does not gain them, yet those it already
        // holds stay.
        if (auto *group = qobject_cast<SignalGroup *>(obj)) {
            const QList<Connection *> connections = group->connections();
            for (int i = connections.size() - 1; i >= 0; --i) {
                kept.insert(connections.at(i));
                if (GenericGraphicsItem *item = itemOf(connections.at(i)))
                    item->setSelected(true);
            }
            const QList<CrossWalk *> crosswalks = group->crossWalks();
            for (int i = crosswalks.size() - 1; i >= 0; --i) {
                kept.insert(crosswalks.at(i));
                if (GenericGraphicsItem *item = itemOf(crosswalks.at(i)))
                    item->setSelected(true);
            }
        }
        shown.append(obj);
    }
    d->objectEditor->addObjects(shown);
    if (d->pendingGeometryCommand)
        d->pendingGeometryCommand->saveBefore();
    QList<QObject *> gone;
    // With A and B shown before and B and C selected now, kept holds B and C, so A alone can go.
    // An object without a tree entry is left in the property editor, since the tree selection says
    // nothing about it.
    for (QObject *o : shownBefore) {
        if (kept.contains(o))
            continue;
        auto *obj = qobject_cast<NetObject *>(o);
        if (obj && d->objectItems.contains(obj))
            gone.append(obj);
    }
    d->objectEditor->removeObjects(gone);
    d->sceneSyncGuard = false;
}

void NetEdit::objectTreeItemDoubleClicked(QTreeWidgetItem *treeItem, int)
{
    NetObject *obj = d->treeItemObjects.value(treeItem);
    if (!obj || !d->view)
        return;
    QRectF rect;
    if (auto *granule = qobject_cast<Granule *>(obj)) {
        // A node with an empty shape would add nothing to the united rectangle, so a unit
        // rectangle around its position takes its place.
        for (Node *node : granule->nodes()) {
            const GeoShape &shape = node->shape();
            rect |= shape.isEmpty() ? GeoShape::unitRect(node->pos()) : shape.boundingRect();
        }
    } else {
        GenericGraphicsItem *item = d->net ? d->net->object2item(obj) : nullptr;
        if (!item || !item->isVisible())
            return;
        // An item that ignores transformations keeps its size on the screen at every zoom, so its
        // outline is no measure of an area in the scene; its position is used instead.
        if (item->flags() & QGraphicsItem::ItemIgnoresTransformations)
            rect = GeoShape::unitRect(item->pos());
        else
            rect = item->sceneOutlineRect();
    }
    // The method is found by name at run time, so renaming it or changing its parameter in the
    // view's class breaks this call without a compile error.
    QMetaObject::invokeMethod(d->view, "fitInView", Q_ARG(QRectF, rect));
}

void NetEdit::beforeProperyContextMenu(QMenu &menu, QObject *obj, QByteArray)
{
    if (!obj || !obj->inherits("Granule"))
        return;
    const QList<QTreeWidgetItem *> items = d->objectItems.values(static_cast<NetObject *>(obj));
    // The multi-hash gives the newest item first.
    if (!items.isEmpty())
        items.last()->setSelected(true);
    // The slots are named as text and matched at run time, so both must remain declared as slots
    // with these exact signatures.
    menu.addAction(tr("Show on map"), this, SLOT(showSelectionOnscene()));
    menu.addAction(tr("Show on tree"), this, SLOT(showGranuleOnTree()));
}
