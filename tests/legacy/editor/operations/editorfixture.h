// The legacy fixture with an editor on it: the network is built once the
// editor watches it, so that every object has its tree entry; the editor's
// undo stack records the steps.
#pragma once

#include "operationsfixture.h"

#include "dialoganswer.h"
#include "testhostview.h"

#include "legacy/control/prioritydetector.h"
#include "legacy/control/route.h"
#include "legacy/editor/netedit.h"
#include "legacy/editor/netedit_p.h"
#include "legacy/scene/genericgraphicsitem.h"

#include <QAction>
#include <QTreeWidget>
#include <QTreeWidgetItem>

struct LegacyNetEditTestAccess
{
    static NetEditPrivate *d(NetEdit *edit) { return edit->d; }
};

namespace OperationsTest {

// Opens the document at path in the network as a host does: the editor is
// told before and after, and sees every object the load made.
inline bool openInEditor(Kavrelg *net, NetEdit *edit, const QString &path)
{
    edit->beforeLoad();
    const bool loaded = net->load(path);
    const QObjectList children = net->children();
    for (QObject *child : children) {
        if (auto *obj = qobject_cast<NetObject *>(child))
            edit->objectAdded(obj);
    }
    edit->afterLoad();
    return loaded;
}

// Selects the objects, and nothing else, as the user does: their scene
// items, or the tree entries of those whose items cannot be selected (edges,
// granules); in the tree only, the last tree entry of each.
inline void selectObjects(NetEdit *edit, const QList<NetObject *> &objects, bool treeOnly)
{
    NetEditPrivate *d = LegacyNetEditTestAccess::d(edit);
    d->scene->clearSelection();
    edit->objectsTree()->clearSelection();
    QList<NetObject *> inTree;
    for (NetObject *obj : objects) {
        GenericGraphicsItem *it = treeOnly ? nullptr : d->net->object2item(obj);
        if (it && (it->flags() & QGraphicsItem::ItemIsSelectable))
            it->setSelected(true);
        else
            inTree.append(obj);
    }
    for (NetObject *obj : qAsConst(inTree)) {
        const QList<QTreeWidgetItem *> entries = d->objectItems.values(obj);
        QVERIFY2(!entries.isEmpty(),
                 qPrintable(QStringLiteral("no tree entry for %1").arg(obj->printableName())));
        entries.last()->setSelected(true);
    }
    if (treeOnly)
        return;
    const QList<NetObject *> selected = d->selectedObjects();
    for (NetObject *obj : objects)
        QVERIFY2(selected.contains(obj),
                 qPrintable(QStringLiteral("%1 not selected").arg(obj->printableName())));
}

struct EditorNet : Net
{
    TestHostView view{&scene};
    std::unique_ptr<NetEdit> edit;
    QUndoStack *undo = nullptr;

    explicit EditorNet(bool withUndo = true) : Net(false)
    {
        edit.reset(new NetEdit(net.get(), &view));
        if (withUndo)
            undo = edit->createUndoStack();
        build();
        flush();
    }
    ~EditorNet() override
    {
        edit.reset();
        flush();
    }

    NetEditPrivate *d() const { return LegacyNetEditTestAccess::d(edit.get()); }

    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    GenericGraphicsItem *item(NetObject *obj) const { return net->object2item(obj); }

    // A route over the edges, forward, with detectors 30 m and 150 m along it
    // and a priority detector between them (of phase phase when not -1),
    // added the way the editor adds a route.
    Route *routeWithDetectors(const QList<Edge *> &edges, PriorityDetector **priorityOut = nullptr,
                              int phase = -1)
    {
        auto *route = new Route(net.get());
        for (Edge *edge : edges)
            route->addEdge(edge, true);
        net->addItem(route, 0);
        auto *from = new Detector(route);
        from->setDistance(30);
        net->addItem(from, 0);
        auto *to = new Detector(route);
        to->setDistance(150);
        net->addItem(to, 0);
        auto *priority = new PriorityDetector(route);
        priority->setStart(from);
        priority->setEnd(to);
        priority->setTl(1);
        if (phase != -1)
            priority->setPhase(phase);
        net->addItem(priority, 0);
        edit->objectAdded(route);
        if (priorityOut)
            *priorityOut = priority;
        return route;
    }

    // Selects the objects, and nothing else: their scene items, or the tree
    // entries of those whose items cannot be selected (edges, granules).
    void select(const QList<NetObject *> &objects) { selectObjects(edit.get(), objects, false); }

    // Selects the last tree entry of each object, and nothing else.
    void selectInTree(const QList<NetObject *> &objects) { selectObjects(edit.get(), objects, true); }

    // Runs a slot of the editor as a triggered action with the data would.
    void trigger(const char *slot, const QVariant &data = QVariant())
    {
        QAction action;
        action.setData(data);
        QObject::connect(&action, SIGNAL(triggered()), edit.get(), slot);
        action.trigger();
        flush();
    }

    void call(const char *slot)
    {
        QMetaObject::invokeMethod(edit.get(), slot, Qt::DirectConnection);
        flush();
    }
};

} // namespace OperationsTest
