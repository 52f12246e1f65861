// The legacy editor's context menus of the view and the object tree: one
// menu per class of selected object with the class's operations, then the
// entries of the whole selection. The frame (host entries, "Delete", the
// chooser, the panorama entry, the tree entries) is both editors'
// (editor/common/netedit_contextmenus.cpp); the operations behind the
// entries are the controller's slots.
#include "legacy/editor/netedit.h"
#include "legacy/editor/netedit_p.h"

#include "editor/common/contextmenus_p.h"
#include "editor/common/neteditcommon_p.h"

#include "legacy/control/detector.h"
#include "legacy/control/granule.h"
#include "legacy/control/ptstop.h"
#include "legacy/control/route.h"
#include "legacy/control/signalgroup.h"
#include "legacy/geometry/geopolyline.h"
#include "legacy/model/customobject.h"
#include "legacy/model/polygonobject.h"
#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/edge.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/road/split.h"
#include "legacy/road/stopline.h"
#include "legacy/road/walkingarea.h"
#include "legacy/scene/kavrelg.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGraphicsView>
#include <QKeySequence>
#include <QMenu>
#include <QTreeWidget>

#include <cmath>

namespace {

// What the class entries need to know about the menu being built.
struct Context
{
    NetEditPrivate *d;
    // A reference, so a Context must not outlive the frame it was made from. buildContextMenu
    // keeps both as locals of one call.
    const ContextMenuFrame &f;
    // Exactly one object is selected.
    bool one() const { return f.objects.size() == 1; }
};

// For objects with one kind of geometry to copy. The title goes through tg() here, so callers pass
// it marked with QT_TRANSLATE_NOOP and not yet translated.
void copyPairEntries(NetEdit *q, QMenu *m, const char *title, CopyKind kind)
{
    addCopyEntries(q, m, tg(title), {{"WKT", kind, nullptr}, {"KML", kind, nullptr}});
}

// Judges by x alone, the first node of the selection, because buildContextMenu fills one menu per
// class. Junction entries appear for any number of selected nodes, the copy and edit entries only
// for a single one.
void nodeEntries(const Context &c, QMenu *m, Node *x)
{
    NetEdit *q = c.d->q;
    const bool junction = isJunction(x);
    if (junction) {
        menuEntry(q, m, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Create connections")),
                  SLOT(createJunctionConnections()));
        menuEntry(q, m, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Select stoplines")),
                  SLOT(selectJunctionStoplines()));
        menuEntry(q, m, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Select connections")),
                  SLOT(selectJunctionConnections()));
        // This test and the next are independent: a junction already in a granule can be offered
        // both its removal and another granule to join.
        if (x->granule())
            menuEntry(q, m, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Remove from granule")),
                      SLOT(removeJunctionFromGranule()));
        if (Granule *target = granuleToJoin(c.f.objects, x))
            menuEntry(q, m,
                      tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Add to granule %1")).arg(target->printableName()),
                      SLOT(addJunctionToGranule()));
        menuEntry(q, m, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Duplicate junction")),
                  SLOT(duplicateJunction()));
    }
    if (!c.one())
        return;
    // Added to the menu before it is filled, so that it stands above the two junction entries that
    // follow. A junction ends up with four copy entries, any other node with the two for its
    // position.
    QMenu *copy = m->addMenu(tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Copy to clipboard as ...")));
    if (junction) {
        menuEntry(q, m, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Change shape geometry")),
                  SLOT(editNodeShape()));
        menuEntry(q, m, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Edit measurement data")),
                  SLOT(editMeasurementData()));
        addCopyActions(q, copy,
                       {{QT_TRANSLATE_NOOP("NetEditPrivate", "WKT shape"), CopyShape, nullptr},
                        {QT_TRANSLATE_NOOP("NetEditPrivate", "KML shape"), CopyShape, nullptr}});
    }
    addCopyActions(q, copy,
                   {{QT_TRANSLATE_NOOP("NetEditPrivate", "WKT pos"), CopyPos, nullptr},
                    {QT_TRANSLATE_NOOP("NetEditPrivate", "KML placemark"), CopyPos, nullptr}});
}

// The lane's section at the point of the full skeleton nearest p, or null.
// Section distances count from the skeleton's end, as "Add split" measures
// them.
Split *splitAt(Lane *lane, const QPointF &p)
{
    const GeoPolyline &skeleton = lane->fullSkeleton();
    // Fewer than two points make no segment to measure along.
    if (skeleton.size() < 2)
        return nullptr;
    // Starts as NaN so that a call which sets no distance can be told from a distance of 0, which
    // is a valid one at the skeleton's end.
    double distance = std::nan("");
    skeleton.pointOn(p, &distance, false);
    return std::isnan(distance) ? nullptr : lane->splitAtDistance(distance);
}

void laneEntries(const Context &c, QMenu *m, Lane *x)
{
    NetEditPrivate *d = c.d;
    NetEdit *q = d->q;
    // Entries that need the clicked point make sense only for one lane on the view; a menu opened
    // on the tree has no such point.
    const bool oneOnView = c.one() && c.f.onView;
    // A ready action of the editor, added and not created here. QMenu does not take ownership of
    // it, so it survives when the built menus are deleted after use.
    if (d->actionSelectLanesEdge)
        m->addAction(d->actionSelectLanesEdge);
    // Both insert entries call the same slot. The action's data tells them apart: true for right,
    // false for left.
    m->addAction(tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Insert lane right from")), q,
                 SLOT(insertLane()), QKeySequence())
        ->setData(true);
    m->addAction(tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Insert lane left from")), q,
                 SLOT(insertLane()), QKeySequence())
        ->setData(false);
    if (oneOnView) {
        // The scene point travels in the action's data, since the pointer has moved on to the menu
        // by the time the slot runs.
        menuEntry(q, m, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Add split")), SLOT(addSplit()))
            ->setData(c.f.scenePos);
        // Without a section at that point the submenu is left out, while the entries around it
        // still appear.
        if (Split *split = splitAt(x, c.f.scenePos)) {
            QMenu *sub = m->addMenu(tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Split %1 (%2 m)"))
                                        .arg(split->printableName())
                                        .arg(split->distance()));
            d->addVehicleClassMenus(split, sub);
        }
        menuEntry(q, m, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Insert junction on edge")),
                  SLOT(insertJunction()))
            ->setData(c.f.scenePos);
        copyPairEntries(q, m, QT_TRANSLATE_NOOP("NetEditPrivate", "Copy skeleton to clipboard as ..."),
                        CopySkeleton);
        // The data is a list in fixed order: the scene point, then the lane. The lane is stored as
        // a plain QObject pointer, so a reader must ask for that type and cast it back.
        if (QAction *p = q->addPanoramaContextMenu(m))
            p->setData(QVariantList{c.f.scenePos, QVariant::fromValue<QObject *>(x)});
    }
    if (c.one()) {
        laneTemplateEntry(d, m, x);
    } else {
        // With several lanes there is no single section to edit, so the class menus are built for
        // a null split instead.
        d->addVehicleClassMenus(nullptr,
                                m->addMenu(tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Default split"))));
    }
    menuEntry(q, m, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Change geometry")), SLOT(editLaneSkeleton()));
}

// Unlike lanes, several selected edges get no entries here, and their class menu is closed as it
// was opened.
void edgeEntries(const Context &c, QMenu *m, Edge *x)
{
    NetEdit *q = c.d->q;
    if (!c.one())
        return;
    menuEntry(q, m, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Change geometry")), SLOT(editEdgeSkeleton()));
    if (c.f.onView)
        menuEntry(q, m, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Insert junction")), SLOT(insertJunction()))
            ->setData(c.f.scenePos);
    // The last argument is true when x is the current edge template. With no template set the
    // pointer is null and cannot equal x.
    templateEntry(q, m, c.d->templateEdge.data() == x);
    copyPairEntries(q, m, QT_TRANSLATE_NOOP("NetEditPrivate", "Copy skeleton to clipboard as ..."),
                    CopySkeleton);
}

// The shared edit action is added for any number of connections; the signal group and copy entries
// need a single one, and the former also need it to belong to a group.
void connectionEntries(const Context &c, QMenu *m, Connection *x)
{
    NetEdit *q = c.d->q;
    if (c.d->actionSetConnectionEdit)
        m->addAction(c.d->actionSetConnectionEdit);
    if (!c.one())
        return;
    if (!x->signalGroups().isEmpty())
        addSignalGroupEntries(q, m);
    copyPairEntries(q, m, QT_TRANSLATE_NOOP("NetEditPrivate", "Copy skeleton to clipboard as ..."),
                    CopySkeleton);
}

void crosswalkEntries(const Context &c, QMenu *m, CrossWalk *x)
{
    NetEdit *q = c.d->q;
    if (c.d->actionSetCrosswalkEdit)
        m->addAction(c.d->actionSetCrosswalkEdit);
    if (!c.one())
        return;
    templateEntry(q, m, c.d->templateCrosswalk.data() == x);
    // A crosswalk has one signal group pointer where a connection has a list, hence the null test
    // here and the isEmpty() test there.
    if (x->signalGroup())
        addSignalGroupEntries(q, m);
}

void detectorEntries(const Context &c, QMenu *m, Detector *x)
{
    NetEdit *q = c.d->q;
    menuEntry(q, m, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Create group")), SLOT(createDtGroup()));
    // Any selected detector from this one on that belongs to a group.
    bool grouped = false;
    // x is the first detector in the selection, so starting at its index misses none. With a node,
    // ungrouped detector A, a lane and grouped detector B selected, the scan starts at 1, passes
    // over the lane and stops at B with grouped true. An index of -1 would skip the loop.
    for (int i = c.f.objects.indexOf(x); i >= 0 && i < c.f.objects.size() && !grouped; ++i) {
        Detector *dt = exactly<Detector>(c.f.objects.at(i));
        grouped = dt && dt->group();
    }
    if (grouped)
        menuEntry(q, m, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Remove from group")),
                  SLOT(removeSelectedDtFromGroup()));
    if (c.one())
        copyPairEntries(q, m, QT_TRANSLATE_NOOP("NetEditPrivate", "Copy position to clipboard as ..."),
                        CopyPos);
}

// The first selected custom object of that name.
CustomObject *namedCustomObject(const QList<NetObject *> &objects, const QString &name)
{
    for (NetObject *o : objects) {
        CustomObject *co = exactly<CustomObject>(o);
        if (co && co->objectName() == name)
            return co;
    }
    return nullptr;
}

// Takes no object, because the one that opened this class menu need not be a matrix. Both lookups
// search the whole selection, so a matrix further down is found and both entries can appear
// together.
void customObjectEntries(const Context &c, QMenu *m)
{
    NetEdit *q = c.d->q;
    // The action carries the matrix itself. The slot reads it back from its sender's data as a
    // QObject and casts it to CustomObject, so the stored pointer must stay a QObject type.
    if (CustomObject *od = namedCustomObject(c.f.objects, QStringLiteral("ODMatrix")))
        m->addAction(tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Change matrix")), q, SLOT(changeODMatrix()),
                     QKeySequence())
            ->setData(QVariant::fromValue(od));
    if (CustomObject *ped = namedCustomObject(c.f.objects, QStringLiteral("PedestrianMatrix")))
        m->addAction(tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Change pedestrian matrix")), q,
                     SLOT(changePedestrianMatrix()), QKeySequence())
            ->setData(QVariant::fromValue(ped));
}

// Handles the classes without a function of their own. An object of a class not listed adds
// nothing to its menu.
void otherEntries(const Context &c, QMenu *m, NetObject *x)
{
    NetEditPrivate *d = c.d;
    NetEdit *q = d->q;
    if (auto *split = exactly<Split>(x)) {
        // Offered for any number of selected splits, but the class menus are built for x, the
        // first of them.
        d->addVehicleClassMenus(split, m);
        copyPairEntries(q, m, QT_TRANSLATE_NOOP("NetEditPrivate", "Copy position to clipboard as ..."),
                        CopyPos);
    } else if (exactly<SignalGroup>(x)) {
        if (c.one())
            addSignalGroupContentEntry(d, m);
    } else if (exactly<Granule>(x)) {
        // The entry carries no data: saveGranule() looks up the granule itself, in the selection
        // of the object tree.
        if (c.one())
            menuEntry(q, m, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Save ...")), SLOT(saveGranule()));
    } else if (exactly<PolygonObject>(x)) {
        if (c.one())
            copyPairEntries(q, m,
                            QT_TRANSLATE_NOOP("NetEditPrivate", "Copy shape geometry to clipboard as ..."),
                            CopyShape);
    } else if (exactly<WalkingArea>(x)) {
        if (d->actionSetWAEdit)
            m->addAction(d->actionSetWAEdit);
        if (c.one()) {
            menuEntry(q, m, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Change shape geometry")),
                      SLOT(editWAShape()));
            copyPairEntries(q, m, QT_TRANSLATE_NOOP("NetEditPrivate", "Copy shape to clipboard as ..."),
                            CopyShape);
        }
    } else if (exactly<Route>(x)) {
        if (c.one())
            copyPairEntries(q, m, QT_TRANSLATE_NOOP("NetEditPrivate", "Copy skeleton to clipboard as ..."),
                            CopySkeleton);
    } else if (exactly<PtStop>(x)) {
        // A stop has both a shape and a position, so its four entries are listed here in one call;
        // copyPairEntries covers only one kind.
        if (c.one())
            addCopyEntries(q, m, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Copy to clipboard as ...")),
                           {{QT_TRANSLATE_NOOP("NetEditPrivate", "WKT shape"), CopyShape, nullptr},
                            {QT_TRANSLATE_NOOP("NetEditPrivate", "KML shape"), CopyShape, nullptr},
                            {QT_TRANSLATE_NOOP("NetEditPrivate", "WKT pos"), CopyPos, nullptr},
                            {QT_TRANSLATE_NOOP("NetEditPrivate", "KML placemark"), CopyPos, nullptr}});
    } else if (exactly<CustomObject>(x)) {
        customObjectEntries(c, m);
    }
}

} // namespace

// Builds in three steps: a menu for each selected class, the entries that depend on the whole
// selection, then those of the view or the tree. The menus are collected in built and the caller
// deletes them, also when null is returned.
QMenu *NetEditPrivate::buildContextMenu(QObject *watched, const QPoint &pos, QList<QMenu *> *built)
{
    ContextMenuFrame f;
    if (!beginContextMenu(this, watched, pos, built, &f))
        return nullptr;
    const Context c{this, f};
    bool signalGroupCandidates = false;
    bool granuleCandidates = false;
    int nodes = 0;
    for (NetObject *x : qAsConst(f.objects)) {
        const char *cls = x->metaObject()->className();
        // Stop lines get no class menu and set none of the flags below.
        if (exactly<Stopline>(x))
            continue;
        // Counted before the test for an existing class menu. After it, the second node would be
        // skipped, the count would stay at 1 and "Unite nodes" would not appear.
        if (exactly<Node>(x))
            ++nodes;
        // The first object of a class builds the menu for all of them: two nodes and a lane give
        // two class menus, and nodes ends at 2.
        if (f.classMenus.contains(cls))
            continue;
        QMenu *m = newClassMenu(this, &f, cls);
        if (auto *node = exactly<Node>(x)) {
            // Setting the flag for the first object of a class is enough, since the rest are of
            // the same class.
            granuleCandidates = true;
            nodeEntries(c, m, node);
        } else if (auto *lane = exactly<Lane>(x)) {
            laneEntries(c, m, lane);
        } else if (auto *edge = exactly<Edge>(x)) {
            edgeEntries(c, m, edge);
        } else if (auto *connection = exactly<Connection>(x)) {
            signalGroupCandidates = true;
            connectionEntries(c, m, connection);
        } else if (auto *crosswalk = exactly<CrossWalk>(x)) {
            signalGroupCandidates = true;
            crosswalkEntries(c, m, crosswalk);
        } else if (auto *detector = exactly<Detector>(x)) {
            detectorEntries(c, m, detector);
        } else {
            otherEntries(c, m, x);
        }
        closeClassMenu(this, f, m, cls);
    }
    // Only known after the loop. Two counted nodes mean the loop has already opened the node menu
    // that is looked up here; three or more get no such entry.
    if (nodes == 2)
        menuEntry(q, f.classMenus.value(Node::staticMetaObject.className()),
                  tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Unite nodes")), SLOT(uniteNodes()));

    QMenu *top = topContextMenu(&f);
    if (!f.classes.isEmpty()) {
        menuEntry(q, top, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Copy")), SLOT(copySelection()));
        // Needs at least one connection or crosswalk in the selection; the granule entry below
        // needs at least one node.
        if (signalGroupCandidates)
            menuEntry(q, top, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Create signal group")),
                      SLOT(createSg()));
        if (granuleCandidates)
            menuEntry(q, top, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Create granule")),
                      SLOT(createGranule()));
    }
    addShowSelectedEntry(this, f, top);
    if (f.onView)
        addViewEntries(this, f, top);
    else
        addTreeEntries(this, top);
    return top;
}

// Shows the menu for the event and cleans up after it. The result is false on every path, so it
// does not tell whether a menu appeared.
bool NetEditPrivate::contextMenu(QObject *watched, QContextMenuEvent *event)
{
    if (!event)
        return false;
    QList<QMenu *> built;
    if (QMenu *top = buildContextMenu(watched, event->pos(), &built)) {
        // A menu without entries is not opened, but is still deleted below.
        if (!top->isEmpty()) {
            auto *widget = qobject_cast<QWidget *>(watched);
            // The event's position is relative to the watched widget, so it is mapped to the
            // screen from there; a watched object that is no widget falls back to the event's own
            // global position.
            top->exec(widget ? widget->mapToGlobal(event->pos()) : event->globalPos());
        }
    }
    // Must follow exec(), which returns only after the menu has closed. Slots that read their
    // sender's data, such as changeODMatrix(), still need the chosen action while they run.
    qDeleteAll(built);
    return false;
}
