// An editor on a scene network shown in a host view, with helpers to build
// small road networks, select objects and read context menus without
// running them.
#pragma once

#include "editoraccess.h"
#include "undoexactness.h"

#include "genericgraphicsitem.h"
#include "networkg.h"
#include "dialoganswer.h"
#include "testhostview.h"

#include "control/detector.h"
#include "control/detectorgroup.h"
#include "control/granule.h"
#include "control/signalgroup.h"
#include "geometry/geoutil.h"
#include "model/netobject.h"
#include "road/connection.h"
#include "road/crosswalk.h"
#include "road/edge.h"
#include "road/edgegroup.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/stopline.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGraphicsScene>
#include <QInputDialog>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>
#include <QUndoStack>

#include <functional>

namespace MenuTest {

using namespace Kavrela;

struct Fixture
{
    explicit Fixture(bool withStack = true)
    {
        net = new Kavrelga::Networkg(&scene);
        view = new TestHostView(&scene);
        view->resize(800, 600);
        edit = new Kavrelga::NetEdit(net, view);
        d = NetEditTestAccess::d(edit);
        if (withStack)
            stack = edit->createUndoStack();
    }
    ~Fixture()
    {
        dropMenus();
        delete view; // and the editor with it
        delete net;
    }

    bool loadSample()
    {
        edit->beforeLoad();
        const bool ok = net->load(QStringLiteral(KAV_SOURCE_DIR "/examples/four-arm-junction.xml"));
        for (QObject *c : net->children()) {
            if (auto *o = qobject_cast<NetObject *>(c))
                edit->objectAdded(o);
        }
        edit->afterLoad();
        net->updateGeometry();
        return ok;
    }

    template <class T> T *find(int id) const { return qobject_cast<T *>(net->findObject(id)); }

    Node *node(const QPointF &p, Node::Type type = Node::Junction)
    {
        auto *n = new Node(p, net);
        n->setType(type);
        net->addItem(n, 0);
        return n;
    }
    Edge *edge(Node *from, Node *to, int lanes = 1)
    {
        auto *e = new Edge(net);
        e->setStart(from);
        e->setEnd(to);
        net->addItem(e, 0);
        for (int i = 0; i < lanes; ++i) {
            auto *lane = new Lane(e);
            lane->setWidth(3.5);
            e->insertLane(i, lane);
            net->addItem(lane, 0);
        }
        return e;
    }
    Connection *connection(Lane *from, Lane *to)
    {
        auto *c = new Connection(net);
        c->setFrom(from->stopline());
        c->setTo(to->startline());
        net->addItem(c, 0);
        return c;
    }

    Kavrelga::GenericGraphicsItem *item(NetObject *o) const { return net->object2item(o); }

    // Selects exactly these objects in the scene.
    void select(const QList<NetObject *> &objects)
    {
        net->updateGeometry();
        scene.clearSelection();
        for (NetObject *o : objects) {
            Kavrelga::GenericGraphicsItem *gi = item(o);
            QVERIFY2(gi, qPrintable(QStringLiteral("no item for %1").arg(o->printableName())));
            gi->setSelected(true);
            QVERIFY2(gi->isSelected(), qPrintable(QStringLiteral("%1 not selectable").arg(o->printableName())));
        }
    }
    void selectInTree(const QList<NetObject *> &objects)
    {
        scene.clearSelection();
        edit->objectsTree()->clearSelection();
        for (NetObject *o : objects)
            edit->selectObjectInTree(o);
    }

    // The scene point of a model point (the scene is in model metres while
    // the network has no projection).
    QPointF scenePos(const QPointF &model) const
    {
        Kavrela::GeoUtil *geo = net->geoUtil();
        return Kavrelga::isProjected(geo) ? geo->xyToGeo(model) : model;
    }

    QMenu *viewMenu(const QPointF &scenePoint = QPointF())
    {
        dropMenus();
        net->updateGeometry();
        return d->buildContextMenu(view->viewport(), view->mapFromScene(scenePoint), &built);
    }
    QMenu *treeMenu()
    {
        dropMenus();
        return d->buildContextMenu(edit->objectsTree()->viewport(), QPoint(5, 5), &built);
    }
    void dropMenus()
    {
        qDeleteAll(built);
        built.clear();
    }

    QGraphicsScene scene;
    Kavrelga::Networkg *net = nullptr;
    TestHostView *view = nullptr;
    Kavrelga::NetEdit *edit = nullptr;
    Kavrelga::NetEditPrivate *d = nullptr;
    QUndoStack *stack = nullptr;
    QList<QMenu *> built;
};

// The entries of a menu: texts, submenus by title.
inline QStringList texts(QMenu *m)
{
    QStringList list;
    if (!m)
        return list;
    for (QAction *a : m->actions())
        list << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return list;
}

// The entry at a path of texts ("Vehicle types/Allow/..."), or null.
inline QAction *entry(QMenu *m, const QString &path)
{
    return menuEntry(m, path);
}

// Answers the next visible dialog of kind T (see dialoganswer.h).
template <class T> using Answer = DialogAnswer<T>;

} // namespace MenuTest
