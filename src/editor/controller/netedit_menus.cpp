// Context menus of the view and the object tree. The operations behind the
// entries are in netedit_groups.cpp.

#include "netedit.h"
#include "netedit_p.h"
#include "contextmenus_p.h"
#include "genericgraphicsitem.h"
#include "networkg.h"

#include "control/compositedetector.h"
#include "control/detector.h"
#include "control/detectorgroup.h"
#include "control/granule.h"
#include "control/odmatrix.h"
#include "control/ptstop.h"
#include "control/route.h"
#include "control/signalgroup.h"
#include "control/taz.h"
#include "control/trafficstate.h"
#include "model/netobject.h"
#include "model/polygonobject.h"
#include "road/connection.h"
#include "road/crosswalk.h"
#include "road/edge.h"
#include "road/edgegroup.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/stopline.h"
#include "road/walkingarea.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDockWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHash>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPointF>
#include <QTreeWidget>

namespace Kavrelga {

namespace {

QString tm(const char *text)
{
    return QCoreApplication::translate("NetEditPrivate", text);
}

template <class T>
bool isA(const QObject *o)
{
    return o && o->metaObject() == &T::staticMetaObject;
}

// Everything the class entries need to know about the menu being built.
struct MenuContext
{
    bool onView = false;
    int n = 0;
    QPointF scenePos;
    QList<Kavrela::NetObject *> objects;
};

} // namespace

static QAction *boundAction(const QList<QAction *> &actions, const char *name)
{
    for (QAction *a : actions) {
        if (a->objectName() == QLatin1String(name))
            return a;
    }
    return nullptr;
}

static const std::initializer_list<CopyEntry> kFourShape = {
    {"WKT", CopyShape, nullptr},
    {"KML", CopyShape, nullptr},
    {"WKT WGS84", CopyShape, nullptr},
    {"KML WGS84", CopyShape, nullptr}};

QWidget *NetEditPrivate::menuMainWindow() const
{
    return q->findMainWindow();
}

// --- class entries -------------------------------------------------------------

static void nodeEntries(NetEditPrivate *d, QMenu *m, Kavrela::Node *x, const MenuContext &c)
{
    NetEdit *q = d->q;
    const bool junction = x->type() != Kavrela::Node::DeadEnd;
    if (junction) {
        menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Create connections")),
                 SLOT(createJunctionConnections()));
        menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Select stoplines")),
                 SLOT(selectJunctionStoplines()));
        menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Select connections")),
                 SLOT(selectJunctionConnections()));
        menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Adjust stoplines offset")),
                 SLOT(adjustStoplinesOffset()));
        if (x->granule()) {
            menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Remove from granule")),
                     SLOT(removeJunctionFromGranule()));
            QAction *a = menuEntry(q, m,
                                  tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Copy granule to clipboard")),
                                  SLOT(copyGranuleToClipboard()));
            a->setData(QVariant::fromValue(x->granuleObject()));
        }
        // The granule the other selected junctions could join.
        if (Kavrela::Granule *target = granuleToJoin(c.objects, x))
            menuEntry(q, m,
                      tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Add to granule %1")).arg(target->printableName()),
                      SLOT(addJunctionToGranule()));
        if (x->edgesCount() > 1)
            menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Remove with join")),
                     SLOT(removeJunctionWithJoin()));
    }
    if (c.n == 1) {
        QMenu *copy = m->addMenu(tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Copy to clipboard as ...")));
        QList<CopyEntry> entries;
        if (junction) {
            entries << CopyEntry{QT_TRANSLATE_NOOP("NetEditPrivate", "WKT shape"), CopyShape, nullptr}
                    << CopyEntry{QT_TRANSLATE_NOOP("NetEditPrivate", "KML shape"), CopyShape, nullptr}
                    << CopyEntry{QT_TRANSLATE_NOOP("NetEditPrivate", "WKT shape WGS84"), CopyShape, nullptr}
                    << CopyEntry{QT_TRANSLATE_NOOP("NetEditPrivate", "KML shape WGS84"), CopyShape, nullptr};
        }
        entries << CopyEntry{QT_TRANSLATE_NOOP("NetEditPrivate", "WKT pos"), CopyPos, nullptr}
                << CopyEntry{QT_TRANSLATE_NOOP("NetEditPrivate", "KML placemark"), CopyPos, nullptr}
                << CopyEntry{QT_TRANSLATE_NOOP("NetEditPrivate", "WKT pos WGS84"), CopyPos, nullptr}
                << CopyEntry{QT_TRANSLATE_NOOP("NetEditPrivate", "KML placemark WGS84"), CopyPos, nullptr};
        addCopyActions(q, copy, entries);
        if (junction) {
            menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Change shape geometry")),
                     SLOT(editNodeShape()));
            menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Edit measurement data")),
                     SLOT(editMeasurementData()));
        }
    }
}

static void vehicleTypeEntries(NetEditPrivate *d, QMenu *m)
{
    NetEdit *q = d->q;
    QMenu *types = m->addMenu(tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Vehicle types")));
    const QStringList names = Kavrela::Lane::VehicleClassesStringList();
    struct Sub
    {
        const char *title;
        const char *slot;
        bool checkable;
    };
    const Sub subs[] = {
        {QT_TRANSLATE_NOOP("NetEditPrivate", "Allow"), SLOT(allow(QAction *)), true},
        {QT_TRANSLATE_NOOP("NetEditPrivate", "Allow only"), SLOT(allowOnly(QAction *)), false},
        {QT_TRANSLATE_NOOP("NetEditPrivate", "Disallow only"), SLOT(disallowOnly(QAction *)), false},
    };
    for (const Sub &s : subs) {
        QMenu *sub = types->addMenu(tm(s.title));
        auto *group = new QActionGroup(sub);
        group->setExclusive(true);
        for (const QString &name : names) {
            QAction *a = sub->addAction(q->dn(name));
            a->setData(name);
            a->setCheckable(s.checkable);
            group->addAction(a);
        }
        QObject::connect(group, SIGNAL(triggered(QAction *)), q, s.slot);
    }
    menuEntry(q, types, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Disallow all")), SLOT(disallowAll()));
    menuEntry(q, types, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Default")), SLOT(allowDefault()));
}

static QVariant scenePosData(const MenuContext &c)
{
    return QVariant(c.scenePos);
}

static void laneEntries(NetEditPrivate *d, QMenu *m, Kavrela::Lane *x, const MenuContext &c)
{
    NetEdit *q = d->q;
    Kavrela::Edge *edge = x->edge();
    const bool grouped = edge && edge->group();
    if (QAction *a = boundAction(d->viewBoundActions, "actionSelectLanesEdge"))
        m->addAction(a);
    if (grouped) {
        if (QAction *a = boundAction(d->viewBoundActions, "actionSelectLanesEdgeGroup"))
            m->addAction(a);
    }
    menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Insert lane right from")), SLOT(insertLane()))
        ->setData(1);
    menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Insert lane left from")), SLOT(insertLane()))
        ->setData(0);
    vehicleTypeEntries(d, m);
    if (c.n == 1 && c.onView) {
        menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Insert junction on edge")),
                 SLOT(insertJunctionOnEdge()))
            ->setData(scenePosData(c));
        if (grouped)
            menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Insert junction on group of edges")),
                     SLOT(insertJunctionOnEdgeGroup()))
                ->setData(scenePosData(c));
        addCopyEntries(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Copy skeleton to clipboard as ...")),
                       {{QT_TRANSLATE_NOOP("NetEditPrivate", "skeleton WKT"), CopySkeleton, nullptr},
                        {QT_TRANSLATE_NOOP("NetEditPrivate", "skeleton KML"), CopySkeleton, nullptr},
                        {QT_TRANSLATE_NOOP("NetEditPrivate", "skeleton WKT WGS84"), CopySkeleton, nullptr},
                        {QT_TRANSLATE_NOOP("NetEditPrivate", "skeleton KML WGS84"), CopySkeleton, nullptr},
                        {QT_TRANSLATE_NOOP("NetEditPrivate", "full skeleton WKT"), CopySkeleton,
                         "full_skeleton"},
                        {QT_TRANSLATE_NOOP("NetEditPrivate", "full skeleton KML"), CopySkeleton,
                         "full_skeleton"},
                        {QT_TRANSLATE_NOOP("NetEditPrivate", "full skeleton WKT WGS84"), CopySkeleton,
                         "full_skeleton"},
                        {QT_TRANSLATE_NOOP("NetEditPrivate", "full skeleton KML WGS84"), CopySkeleton,
                         "full_skeleton"}});
        addCopyEntries(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Copy shape to clipboard as ...")),
                       kFourShape);
        if (QAction *p = q->addPanoramaContextMenu(m))
            p->setData(QVariantList{c.scenePos, QVariant::fromValue<QObject *>(x)});
    }
    if (c.n == 1 && edge)
        laneTemplateEntry(d, m, x);
    if (grouped)
        menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Remove edge from group")),
                 SLOT(removeEdgeFromGroup()));
}

static void edgeEntries(NetEditPrivate *d, QMenu *m, Kavrela::Edge *x, const MenuContext &c)
{
    NetEdit *q = d->q;
    if (c.n == 1) {
        menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Change geometry")), SLOT(editEdgeSkeleton()));
        if (c.onView)
            menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Insert junction")),
                     SLOT(insertJunctionOnEdge()))
                ->setData(scenePosData(c));
        templateEntry(q, m, d->templateEdge.data() == x);
        addCopyEntries(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Copy skeleton to clipboard as ...")),
                       {{"WKT", CopySkeleton, nullptr}, {"KML", CopySkeleton, nullptr}});
        addCopyEntries(q, m,
                       tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Copy carriageway skeleton to clipboard as ...")),
                       {{"WKT", CopySkeleton, "carriageway"}, {"KML", CopySkeleton, "carriageway"}});
    }
    if (!x->group()) {
        for (Kavrela::NetObject *o : c.objects) {
            if (o != x && isA<Kavrela::EdgeGroup>(o)) {
                menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Add to group %1")).arg(o->printableName()),
                         SLOT(addEdgeToGroup()));
                break;
            }
        }
    } else {
        QAction *a = m->addAction(tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Remove from group")));
        QObject::connect(a, SIGNAL(triggered(bool)), q, SLOT(removeEdgeFromGroup()));
    }
}

static void edgeGroupEntries(NetEditPrivate *d, QMenu *m, Kavrela::EdgeGroup *x, const MenuContext &c)
{
    NetEdit *q = d->q;
    if (c.n != 1)
        return;
    menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Change geometry")), SLOT(editEdgeSkeleton()));
    if (c.onView)
        menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Insert junction")),
                 SLOT(insertJunctionOnEdgeGroup()))
            ->setData(scenePosData(c));
    templateEntry(q, m, d->templateEdgeGroup.data() == x);
    addCopyEntries(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Copy skeleton to clipboard as ...")),
                   {{"WKT", CopySkeleton, nullptr}, {"KML", CopySkeleton, nullptr}});
}

static void connectionEntries(NetEditPrivate *d, QMenu *m, Kavrela::Connection *x, const MenuContext &c)
{
    NetEdit *q = d->q;
    if (QAction *a = boundAction(d->viewBoundActions, "actionSetConnectionEdit"))
        m->addAction(a);
    if (c.n != 1)
        return;
    if (!x->signalGroups().isEmpty())
        addSignalGroupEntries(q, m);
    addCopyEntries(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Copy skeleton to clipboard as ...")),
                   {{"WKT", CopySkeleton, nullptr}, {"KML", CopySkeleton, nullptr}});
}

static void crosswalkEntries(NetEditPrivate *d, QMenu *m, Kavrela::CrossWalk *x, const MenuContext &c)
{
    NetEdit *q = d->q;
    if (QAction *a = boundAction(d->viewBoundActions, "actionSetCrosswalkEdit"))
        m->addAction(a);
    if (c.n != 1)
        return;
    templateEntry(q, m, d->templateCrosswalk.data() == x);
    if (x->signalGroup())
        addSignalGroupEntries(q, m);
    addCopyEntries(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Copy skeleton to clipboard as ...")),
                   {{"WKT", CopySkeleton, nullptr},
                    {"KML", CopySkeleton, nullptr},
                    {"WKT WGS84", CopySkeleton, nullptr},
                    {"KML WGS84", CopySkeleton, nullptr}});
    addCopyEntries(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Copy shape to clipboard as ...")), kFourShape);
}

static void detectorEntries(NetEditPrivate *d, QMenu *m, Kavrela::Detector *x, const MenuContext &c)
{
    NetEdit *q = d->q;
    menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Create group")), SLOT(createDtGroup()));
    if (x->group()) {
        menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Remove from group")),
                 SLOT(removeSelectedDtFromGroup()));
    } else if (auto *lane = qobject_cast<Kavrela::Lane *>(x->parent())) {
        for (Kavrela::NetObject *o : c.objects) {
            if (!isA<Kavrela::DetectorGroup>(o))
                continue;
            auto *g = static_cast<Kavrela::DetectorGroup *>(o);
            if (g->edge() && g->edge() == lane->edge())
                menuEntry(q, m,
                         tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Add to group %1")).arg(g->printableName()),
                         SLOT(addDtToGroup()));
        }
    }
    if (c.n == 1) {
        addCopyEntries(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Copy position to clipboard as ...")),
                       {{"WKT", CopyPos, nullptr},
                        {"KML", CopyPos, nullptr},
                        {"WKT WGS84", CopyPos, nullptr},
                        {"KML WGS84", CopyPos, nullptr}});
        addCopyEntries(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Copy shape to clipboard as ...")),
                       kFourShape);
    }
}

static void otherEntries(NetEditPrivate *d, QMenu *m, Kavrela::NetObject *x, const MenuContext &c)
{
    NetEdit *q = d->q;
    const std::initializer_list<CopyEntry> fourSkeleton = {{"WKT", CopySkeleton, nullptr},
                                                           {"KML", CopySkeleton, nullptr},
                                                           {"WKT WGS84", CopySkeleton, nullptr},
                                                           {"KML WGS84", CopySkeleton, nullptr}};
    const QString copyShape = tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Copy shape to clipboard as ..."));
    const QString copySkeleton = tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Copy skeleton to clipboard as ..."));
    const QString copyAs = tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Copy to clipboard as ..."));
    if (isA<Kavrela::SignalGroup>(x)) {
        if (c.n == 1)
            addSignalGroupContentEntry(d, m);
    } else if (isA<Kavrela::Granule>(x)) {
        if (c.n == 1)
            menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Save ...")), SLOT(saveGranule()));
    } else if (isA<Kavrela::PolygonObject>(x)) {
        if (c.n == 1)
            addCopyEntries(q, m, copyShape, kFourShape);
    } else if (isA<Kavrela::WalkingArea>(x)) {
        if (QAction *a = boundAction(d->viewBoundActions, "actionSetWAEdit"))
            m->addAction(a);
        if (c.n == 1) {
            menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Change shape geometry")),
                     SLOT(editWAShape()));
            addCopyEntries(q, m, copyShape, kFourShape);
        }
    } else if (isA<Kavrela::CompositeDetector>(x)) {
        if (c.n == 1)
            addCopyEntries(q, m, copySkeleton, fourSkeleton);
    } else if (isA<Kavrela::Route>(x)) {
        if (c.n == 1)
            addCopyEntries(q, m, copySkeleton, fourSkeleton);
        menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Recalculate")),
                 SLOT(recalculateSelectedRoutes()));
    } else if (isA<Kavrela::PtStop>(x)) {
        if (c.n == 1)
            addCopyEntries(q, m, copyAs,
                           {{QT_TRANSLATE_NOOP("NetEditPrivate", "WKT shape"), CopyShape, nullptr},
                            {QT_TRANSLATE_NOOP("NetEditPrivate", "KML shape"), CopyShape, nullptr},
                            {QT_TRANSLATE_NOOP("NetEditPrivate", "WKT pos"), CopyPos, nullptr},
                            {QT_TRANSLATE_NOOP("NetEditPrivate", "KML placemark"), CopyPos, nullptr},
                            {QT_TRANSLATE_NOOP("NetEditPrivate", "WKT shape WGS84"), CopyShape, nullptr},
                            {QT_TRANSLATE_NOOP("NetEditPrivate", "KML shape WGS84"), CopyShape, nullptr},
                            {QT_TRANSLATE_NOOP("NetEditPrivate", "WKT pos WGS84"), CopyPos, nullptr},
                            {QT_TRANSLATE_NOOP("NetEditPrivate", "KML placemark WGS84"), CopyPos, nullptr}});
    } else if (isA<Kavrela::Taz>(x)) {
        if (QAction *a = boundAction(d->viewBoundActions, "actionSetTazEdit"))
            m->addAction(a);
    } else if (isA<Kavrela::OdMatrix>(x)) {
        menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Change matrix")), SLOT(changeODMatrix()))
            ->setData(QVariant::fromValue(static_cast<Kavrela::OdMatrix *>(x)));
    } else if (isA<Kavrela::TrafficState>(x)) {
        menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Change traffic state")),
                 SLOT(changeTrafficState()))
            ->setData(QVariant::fromValue(static_cast<Kavrela::TrafficState *>(x)));
    } else if (isA<Kavrela::Stopline>(x)) {
        if (c.n == 1)
            addCopyEntries(q, m, copyAs,
                           {{QT_TRANSLATE_NOOP("NetEditPrivate", "WKT pos"), CopyPos, nullptr},
                            {QT_TRANSLATE_NOOP("NetEditPrivate", "WKT line"), CopySkeleton, nullptr},
                            {QT_TRANSLATE_NOOP("NetEditPrivate", "KML placemark"), CopyPos, nullptr},
                            {QT_TRANSLATE_NOOP("NetEditPrivate", "KML line"), CopySkeleton, nullptr},
                            {QT_TRANSLATE_NOOP("NetEditPrivate", "WKT pos WGS84"), CopyPos, nullptr},
                            {QT_TRANSLATE_NOOP("NetEditPrivate", "WKT line WGS84"), CopySkeleton, nullptr},
                            {QT_TRANSLATE_NOOP("NetEditPrivate", "KML placemark WGS84"), CopyPos, nullptr},
                            {QT_TRANSLATE_NOOP("NetEditPrivate", "KML line WGS84"), CopySkeleton, nullptr}});
    }
}

// --- the menu ------------------------------------------------------------------

QMenu *NetEditPrivate::buildContextMenu(QObject *watched, const QPoint &pos, QList<QMenu *> *built)
{
    ContextMenuFrame f;
    if (!beginContextMenu(this, watched, pos, built, &f))
        return nullptr;
    MenuContext c;
    c.onView = f.onView;
    c.scenePos = f.scenePos;
    c.objects = f.objects;
    c.n = c.objects.size();

    int nodeCount = 0;
    bool signalable = false;
    bool hasNode = false;
    // A granule is made of junctions that belong to none yet.
    bool inGranule = false;
    for (Kavrela::NetObject *x : c.objects) {
        const char *cls = x->metaObject()->className();
        if (isA<Kavrela::Node>(x)) {
            ++nodeCount;
            hasNode = true;
            inGranule = inGranule || static_cast<Kavrela::Node *>(x)->granule();
        }
        if (isA<Kavrela::Connection>(x) || isA<Kavrela::CrossWalk>(x))
            signalable = true;
        if (f.classMenus.contains(cls))
            continue;
        QMenu *m = newClassMenu(this, &f, cls);

        if (isA<Kavrela::Node>(x))
            nodeEntries(this, m, static_cast<Kavrela::Node *>(x), c);
        else if (isA<Kavrela::Lane>(x))
            laneEntries(this, m, static_cast<Kavrela::Lane *>(x), c);
        else if (isA<Kavrela::Edge>(x))
            edgeEntries(this, m, static_cast<Kavrela::Edge *>(x), c);
        else if (isA<Kavrela::EdgeGroup>(x))
            edgeGroupEntries(this, m, static_cast<Kavrela::EdgeGroup *>(x), c);
        else if (isA<Kavrela::Connection>(x))
            connectionEntries(this, m, static_cast<Kavrela::Connection *>(x), c);
        else if (isA<Kavrela::CrossWalk>(x))
            crosswalkEntries(this, m, static_cast<Kavrela::CrossWalk *>(x), c);
        else if (isA<Kavrela::Detector>(x))
            detectorEntries(this, m, static_cast<Kavrela::Detector *>(x), c);
        else
            otherEntries(this, m, x, c);

        if (copyAction && copyAction->isEnabled())
            m->addAction(copyAction);
        closeClassMenu(this, f, m, cls);
    }
    if (nodeCount == 2) {
        QMenu *m = f.classMenus.value(Kavrela::Node::staticMetaObject.className());
        menuEntry(q, m, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Unite nodes")), SLOT(uniteNodes()));
    }

    QMenu *top = topContextMenu(&f);
    if (signalable)
        menuEntry(q, top, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Create signal group")), SLOT(createSg()));
    if (hasNode && !inGranule)
        menuEntry(q, top, tm(QT_TRANSLATE_NOOP("NetEditPrivate", "Create granule")), SLOT(createGranule()));
    addShowSelectedEntry(this, f, top);

    if (f.onView) {
        addViewEntries(this, f, top);
        const QMimeData *mime = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData()
                                                             : nullptr;
        const bool pasteable = mime && mime->hasFormat(QStringLiteral("text/kavrel"));
        if (pasteAction) {
            pasteAction->setEnabled(pasteable);
            top->addAction(pasteAction);
        }
        if (pasteInplaceAction) {
            pasteInplaceAction->setEnabled(pasteable);
            top->addAction(pasteInplaceAction);
        }
    } else {
        addTreeEntries(this, top);
    }
    return top;
}

void NetEditPrivate::showContextMenu(QObject *watched, QContextMenuEvent *event)
{
    if (!event)
        return;
    QList<QMenu *> built;
    QMenu *top = buildContextMenu(watched, event->pos(), &built);
    if (top && !top->isEmpty())
        top->exec(event->globalPos());
    qDeleteAll(built);
}

} // namespace Kavrelga
