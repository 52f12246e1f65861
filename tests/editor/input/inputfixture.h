// An editor on a projected scene network in a shown host view, and the
// pointer and key input of a user: clicks through QTest on the viewport,
// moves as the viewport's own mouse-move events, keys on the view.
#pragma once

#include "connectionline.h"
#include "genericgraphicsitem.h"
#include "netedit.h"
#include "netedit_p.h"
#include "networkg.h"
#include "testhostview.h"
#include "undoexactness.h"

#include "geometry/geopolyline.h"
#include "geometry/geoutil.h"
#include "road/edge.h"
#include "road/lane.h"
#include "road/node.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QTest>
#include <QUndoStack>

struct NetEditTestAccess
{
    static Kavrelga::NetEditPrivate *d(Kavrelga::NetEdit *e) { return e->d; }
};

namespace InputTest {

using namespace Kavrela;

struct Fixture
{
    explicit Fixture(bool withStack = true)
    {
        net = new Kavrelga::Networkg(&scene);
        net->setProjectionBasePoint(30, 60);
        Kavrela::GeoUtil *geo = net->geoUtil();
        scene.setSceneRect(
            QRectF(geo->xyToGeo(QPointF(-500, -500)), geo->xyToGeo(QPointF(500, 500))).normalized());
        view = new TestHostView(&scene);
        view->setZoom(19);
        view->resize(800, 600);
        edit = new Kavrelga::NetEdit(net, view);
        d = NetEditTestAccess::d(edit);
        if (withStack)
            stack = edit->createUndoStack();
        view->show();
        if (!QTest::qWaitForWindowExposed(view))
            qWarning("the host view was not exposed");
        view->centerOn(geo->xyToGeo(QPointF(0, 0)));
    }
    ~Fixture()
    {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        delete view; // the editor with it
        delete net;
    }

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
        e->setLanesCount(lanes);
        return e;
    }
    // Brings every item up to its model object.
    void settle()
    {
        net->updateGeometry();
        QCoreApplication::processEvents();
    }

    // The point of a lane's centre line at a fraction of its length.
    static QPointF onLane(Lane *lane, double fraction)
    {
        const GeoPolyline sk = lane->skeleton();
        QPointF p;
        sk.lineAtDistance(sk.length() * fraction, true, &p);
        return p;
    }

    QPoint px(const QPointF &model) const
    {
        return view->mapFromScene(net->geoUtil()->xyToGeo(model));
    }
    QPointF scenePoint(const QPointF &model) const { return view->mapToScene(px(model)); }
    // The model point that a click at model arrives at.
    QPointF clicked(const QPointF &model) const
    {
        return net->geoUtil()->geoToXY(scenePoint(model));
    }

    // The press and the release reach the editor queued.
    static void flush()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        UndoExactness::flushDeferred();
    }
    // A user's hand is slower than the items' 100 ms refresh: every input
    // finds the items up to date.
    void click(const QPointF &model, Qt::KeyboardModifiers mods = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton)
    {
        net->updateGeometry();
        QTest::mouseClick(view->viewport(), button, mods, px(model));
        flush();
    }
    // Moves the pointer there first, as a user's hand does.
    void moveClick(const QPointF &model, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        move(model);
        click(model, mods);
    }
    void move(const QPointF &model, Qt::MouseButtons buttons = Qt::NoButton)
    {
        net->updateGeometry();
        const QPoint p = px(model);
        QMouseEvent ev(QEvent::MouseMove, p, view->viewport()->mapToGlobal(p), Qt::NoButton,
                       buttons, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &ev);
    }
    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        net->updateGeometry();
        QTest::keyClick(view, Qt::Key(key), mods);
        flush();
    }
    void mode(QAction *action)
    {
        action->trigger();
    }

    QGraphicsScene scene;
    Kavrelga::Networkg *net = nullptr;
    TestHostView *view = nullptr;
    Kavrelga::NetEdit *edit = nullptr;
    Kavrelga::NetEditPrivate *d = nullptr;
    QUndoStack *stack = nullptr;
};

// How often the editor reported a clicked item.
struct Clicks
{
    explicit Clicks(Kavrelga::NetEdit *edit)
    {
        QObject::connect(edit, &Kavrelga::NetEdit::itemClicked,
                         [this](Kavrelga::GenericGraphicsItem *item) { items << item; });
    }
    int count() const { return items.size(); }
    QList<Kavrelga::GenericGraphicsItem *> items;
};

// The editor's messages with their levels.
struct Log
{
    explicit Log(Kavrelga::NetEdit *edit)
    {
        QObject::connect(edit, &Kavrelga::NetEdit::logMessage,
                         [this](const QString &text, QtMsgType type) {
                             texts << text;
                             levels << type;
                         });
    }
    int count() const { return texts.size(); }
    QStringList texts;
    QList<QtMsgType> levels;
};

template <class T> QList<T *> all(Network *net)
{
    return net->findChildren<T *>();
}

} // namespace InputTest
