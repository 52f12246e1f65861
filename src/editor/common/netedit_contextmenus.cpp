// The frame of the view's and the object tree's context menus (see
// contextmenus_p.h); the class entries are each generation's own.

#include KAV_EDITOR_GENERATION_HEADER
#include "contextmenus_p.h"
#include "neteditcommon_p.h"
#include "dialogs/common/signalgroupcontenta.h"

#include <QAction>
#include <QActionGroup>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMenu>
#include <QTreeWidget>

#include <algorithm>

KAV_EDITOR_BEGIN

bool beginContextMenu(NetEditPrivate *d, QObject *watched, const QPoint &pos,
                      QList<QMenu *> *built, ContextMenuFrame *f)
{
    // A context-menu event may reach either the widget or its viewport, so both count. For other
    // objects the function returns false before the built list or the objects in the frame are
    // set, and the caller must not go on with the frame.
    QGraphicsView *view = d->view;
    f->onView = view && (watched == view || watched == view->viewport());
    f->onTree = !f->onView && d->objectsTree
                && (watched == d->objectsTree || watched == d->objectsTree->viewport());
    if (!f->onView && !f->onTree)
        return false;
    f->built = built;
    if (f->onView) {
        // The position is relative to the watched widget, while mapToScene() expects viewport
        // coordinates. With a viewport that starts at (1,1) inside the view, (11,11) on the view
        // becomes (10,10).
        const QPoint viewportPos = watched == view ? view->viewport()->mapFrom(view, pos) : pos;
        f->scenePos = view->mapToScene(viewportPos);
        // The scene lists its selection in hash order; the menu is built in
        // id order, so that the same selection gives the same menu.
        f->objects = d->sceneSelectedObjects();
        // Ascending by id, so a selection with the ids 7, -1 and 3 is handled as -1, 3, 7.
        std::stable_sort(f->objects.begin(), f->objects.end(),
                         [](const NetObject *a, const NetObject *b) { return a->id() < b->id(); });
    } else {
        // An object may show in several places of the tree; it counts once.
        for (QTreeWidgetItem *ti : d->objectsTree->selectedItems()) {
            // value() gives null for a row that stands for no object, and such rows are skipped.
            NetObject *o = d->treeItemObjects.value(ti);
            if (o && !f->objects.contains(o))
                f->objects << o;
        }
    }
    for (NetObject *o : qAsConst(f->objects))
        f->objectList << o;
    return true;
}

QMenu *newClassMenu(NetEditPrivate *d, ContextMenuFrame *f, const char *className)
{
    // The menu has no parent. The built list is the record of it from here on, so whoever supplied
    // that list must dispose of the menu.
    auto *m = new QMenu(d->q->dn(QString::fromLatin1(className)));
    f->built->append(m);
    // The list keeps the order in which classes were added and the map finds the menu of each;
    // topContextMenu() needs both, so they must be filled together.
    f->classes << className;
    f->classMenus.insert(className, m);
    return m;
}

void closeClassMenu(NetEditPrivate *d, const ContextMenuFrame &f, QMenu *m, const char *className)
{
    NetEdit *q = d->q;
    // Listeners get the menu before the registered actions and Delete are added, so their entries
    // stand above these and Delete comes last.
    emit q->beforeContextMenu(f.objectList, m);
    const QList<QAction *> registered = d->contextActions.values(className);
    if (!registered.isEmpty()) {
        // The host's entries may have renamed the menu.
        m->setTitle(q->dn(QString::fromLatin1(className)));
        for (QAction *a : registered)
            m->addAction(a);
    }
    QAction *del = m->addAction(tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Delete")));
    // The class name tells the Delete entries apart when several class menus are shown together.
    del->setData(QString::fromLatin1(className));
    QObject::connect(del, SIGNAL(triggered()), q, SLOT(removeSelectedItems()));
}

QMenu *topContextMenu(ContextMenuFrame *f)
{
    // With a single class its own menu becomes the top menu, which avoids a submenu holding
    // everything. With two classes, or with none, a new menu is made; for none it starts out
    // empty.
    if (f->classes.size() == 1)
        return f->classMenus.value(f->classes.first());
    auto *top = new QMenu;
    // Put at the front, so the top menu comes before its submenus in the built list.
    f->built->prepend(top);
    for (const char *cls : qAsConst(f->classes))
        top->addMenu(f->classMenus.value(cls));
    return top;
}

void addShowSelectedEntry(NetEditPrivate *d, const ContextMenuFrame &f, QMenu *top)
{
    // The first object with a visible item is enough: one entry is added and the loop is left. A
    // menu opened on the tree offers to show the selection on the map, any other one offers the
    // tree.
    for (NetObject *o : f.objects) {
        GenericGraphicsItem *gi = d->net ? d->net->object2item(o) : nullptr;
        if (!gi || !gi->isVisible())
            continue;
        if (f.onTree)
            menuEntry(d->q, top, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Show selected on map")),
                      SLOT(showSelectionOnscene()));
        else
            menuEntry(d->q, top, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Show selected on tree")),
                      SLOT(showSelectionOnTree()));
        return;
    }
}

// The objects of the selected object's class under the point, topmost
// first, when exactly one item is selected and lies there.
static QList<NetObject *> chooserCandidates(NetEditPrivate *d, const ContextMenuFrame &f,
                                            NetObject **selected)
{
    QList<NetObject *> candidates;
    const QList<QGraphicsItem *> sel = d->scene->selectedItems();
    if (sel.size() != 1)
        return candidates;
    // The view's transform is passed for items that ignore scaling, and descending order puts the
    // topmost item first.
    const QList<QGraphicsItem *> under = d->scene->items(f.scenePos, Qt::IntersectsItemShape,
                                                         Qt::DescendingOrder,
                                                         d->view->viewportTransform());
    *selected = d->net->item2object(sel.first());
    // selected has been written by this point, so the caller can get an object together with an
    // empty list.
    if (!under.contains(sel.first()) || !*selected)
        return candidates;
    const char *cls = (*selected)->metaObject()->className();
    for (QGraphicsItem *gi : under) {
        if (!(gi->flags() & QGraphicsItem::ItemIsSelectable))
            continue;
        NetObject *o = d->net->item2object(gi);
        // Compares the pointers, not the text. This works because each class's meta-object holds
        // one static name string, so objects of the same class return the same pointer; a copied
        // string would never match.
        if (o && o->metaObject()->className() == cls && !candidates.contains(o))
            candidates << o;
    }
    return candidates;
}

void addViewEntries(NetEditPrivate *d, const ContextMenuFrame &f, QMenu *top)
{
    NetEdit *q = d->q;
    NetObject *selected = nullptr;
    const QList<NetObject *> candidates =
        d->scene && d->net ? chooserCandidates(d, f, &selected) : QList<NetObject *>();
    // The selected object is a candidate itself, so a list of one offers nothing else to choose.
    if (candidates.size() > 1) {
        auto *chooser = new QMenu(tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Select ...")));
        f.built->append(chooser);
        auto *group = new QActionGroup(chooser);
        group->setExclusive(true);
        for (NetObject *o : candidates) {
            QAction *a = chooser->addAction(o->printableName());
            a->setCheckable(true);
            a->setChecked(o == selected);
            // The entry carries the id, not a pointer, to name the object it stands for.
            a->setData(o->id());
            group->addAction(a);
        }
        QObject::connect(group, SIGNAL(triggered(QAction *)), q, SLOT(selectAnother(QAction *)));
        // value(0) is null for a menu without entries, and inserting before null appends.
        // Otherwise the chooser becomes the first entry.
        top->insertMenu(top->actions().value(0), chooser);
    }
    // Offered only when nothing is selected. The entry may be refused, hence the null test; its
    // data holds the clicked scene point followed by an invalid variant.
    if (f.objects.isEmpty()) {
        if (QAction *p = q->addPanoramaContextMenu(top))
            p->setData(QVariantList{f.scenePos, QVariant()});
    }
}

void addTreeEntries(NetEditPrivate *d, QMenu *top)
{
    // Connected straight to the tree's own slots, so the controller takes no part in these two
    // entries.
    top->addAction(tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Expand all")), d->objectsTree,
                   SLOT(expandAll()));
    top->addAction(tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Collapse all")), d->objectsTree,
                   SLOT(collapseAll()));
}

Granule *granuleToJoin(const QList<NetObject *> &objects, Node *x)
{
    // Picks the granule that the selected nodes could join. A selected granule wins; otherwise the
    // first selected node that belongs to one supplies it.
    Granule *target = nullptr;
    for (NetObject *o : objects) {
        if ((target = exactly<Granule>(o)))
            break;
    }
    if (!target) {
        for (NetObject *o : objects) {
            Node *n = exactly<Node>(o);
            if (n && n->granule()) {
                target = n->granule();
                break;
            }
        }
    }
    if (!target)
        return nullptr;
    // The target is returned only if there is something to join: a selected junction other than x
    // that is not in it yet. With granule G, node A in G and junction B outside it, the result is
    // G; with G and A alone it is null. A null x excludes no node.
    for (NetObject *o : objects) {
        Node *n = exactly<Node>(o);
        if (n && n != x && isJunction(n) && n->granule() != target)
            return target;
    }
    return nullptr;
}

void addSignalGroupEntries(NetEdit *q, QMenu *m)
{
    menuEntry(q, m, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Change signal group content")),
              SLOT(changeSgContent()));
    menuEntry(q, m, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Select signal group")), SLOT(selectSg()));
}

QAction *laneTemplateEntry(NetEditPrivate *d, QMenu *m, Lane *lane)
{
    // A lane without an edge still gets an entry, with an empty name and no tick.
    Edge *edge = lane->edge();
    QAction *a = m->addAction(tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Use edge %1 as template"))
                                  .arg(edge ? edge->printableName() : QString()));
    a->setCheckable(true);
    a->setChecked(edge && d->templateEdge.data() == edge);
    // triggered(bool) passes the state after the click, so the slot knows whether to set or drop
    // the template.
    QObject::connect(a, SIGNAL(triggered(bool)), d->q, SLOT(useAsTemplate(bool)));
    return a;
}

void addSignalGroupContentEntry(NetEditPrivate *d, QMenu *m)
{
    // While the view has such a widget as a child, the entry is left out, so the menu cannot ask
    // for a second one.
    if (!d->view || d->view->findChild<SignalGroupContenta *>())
        return;
    menuEntry(d->q, m, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Change content")), SLOT(changeSgContent()));
}

QAction *menuEntry(NetEdit *q, QMenu *m, const QString &text, const char *slot)
{
    QAction *a = m->addAction(text);
    QObject::connect(a, SIGNAL(triggered()), q, slot);
    return a;
}

QAction *templateEntry(NetEdit *q, QMenu *m, bool checked)
{
    QAction *a = m->addAction(tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Use as template")));
    a->setCheckable(true);
    // setChecked() does not emit triggered(), so showing the current state does not call the slot.
    a->setChecked(checked);
    QObject::connect(a, SIGNAL(triggered(bool)), q, SLOT(useAsTemplate(bool)));
    return a;
}

void addCopyActions(NetEdit *q, QMenu *m, const QList<CopyEntry> &entries)
{
    for (const CopyEntry &e : entries) {
        const QString raw = QString::fromLatin1(e.text);
        // Bare format names are shown as they are; other texts go through translation.
        const bool bare = raw == QLatin1String("WKT") || raw == QLatin1String("KML")
                          || raw == QLatin1String("WKT WGS84") || raw == QLatin1String("KML WGS84");
        QAction *a = m->addAction(bare ? raw : tg(e.text));
        if (e.data)
            a->setData(QString::fromLatin1(e.data));
        // Tested on the raw text, so a translation cannot change the format. "WKT WGS84" matches
        // by its start and a text ending in " WKT" by the second test; whatever matches neither is
        // copied as KML.
        const bool wkt = raw.startsWith(QLatin1String("WKT")) || raw.contains(QLatin1String(" WKT"));
        const char *slot = nullptr;
        switch (e.kind) {
        case CopyShape:
            slot = wkt ? SLOT(copyShapeAsWKT()) : SLOT(copyShapeAsKML());
            break;
        case CopySkeleton:
            slot = wkt ? SLOT(copySkeletonAsWKT()) : SLOT(copySkeletonAsKML());
            break;
        case CopyPos:
            slot = wkt ? SLOT(copyPosAsWKT()) : SLOT(copyPosAsKML());
            break;
        }
        QObject::connect(a, SIGNAL(triggered()), q, slot);
    }
}

QMenu *addCopyEntries(NetEdit *q, QMenu *parent, const QString &title,
                      const QList<CopyEntry> &entries)
{
    // addMenu(title) makes the submenu a child of parent, so it needs no place in a built list.
    QMenu *m = parent->addMenu(title);
    addCopyActions(q, m, entries);
    return m;
}

KAV_EDITOR_END
