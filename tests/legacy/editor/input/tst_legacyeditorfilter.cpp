// The legacy editor's event filter: what it consumes, drags recorded as one
// undo step, Control-click vertices, the queued click, double-click geometry
// edits, marker drops, Delete in the tree, and the hover feedback of the
// editing modes.
#include "controllerfixture.h"

#include "testregistry.h"

#include "legacy/control/detectorgroup.h"
#include "legacy/control/detector.h"
#include "legacy/editor/undocommands.h"
#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/split.h"
#include "legacy/road/walkingarea.h"
#include "legacy/scene/connectionline.h"
#include "legacy/scene/crosswalkg.h"
#include "legacy/scene/dragdropmarker.h"
#include "legacy/scene/itemtypes.h"
#include "legacy/scene/mimekavrel.h"
#include "legacy/scene/walkingareag.h"

#include <QContextMenuEvent>
#include <QGraphicsEllipseItem>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

#include <functional>

using namespace LegacyControllerTest;

namespace {

// An editor whose view shows the base point at a street-level zoom, with
// an undo stack unless asked otherwise.
struct Input : Editor
{
    explicit Input(bool withStack = true)
    {
        if (withStack)
            stack = edit->createUndoStack();
        view->setZoom(19);
        view->resize(800, 600);
        view->show();
        view->centerOn(at(0, 0));
    }

    void settle()
    {
        net->forceUpdateGeometry();
        QCoreApplication::processEvents();
    }
    // The viewport pixel of a point x metres east and y metres north.
    QPoint px(double x, double y) const { return view->mapFromScene(at(x, y)); }
    QPoint px(const QPointF &geo) const { return view->mapFromScene(geo); }
    // The scene point a press at that pixel arrives at.
    QPointF scenePoint(double x, double y) const { return view->mapToScene(px(x, y)); }

    // The press and the release reach the editor queued.
    static void flush()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void press(double x, double y, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        settle();
        QTest::mousePress(view->viewport(), Qt::LeftButton, mods, px(x, y));
        flush();
    }
    void release(double x, double y, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, mods, px(x, y));
        flush();
    }
    void click(double x, double y, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        settle();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, px(x, y));
        flush();
    }
    void move(double x, double y, Qt::MouseButtons buttons = Qt::NoButton)
    {
        const QPoint p = px(x, y);
        QMouseEvent ev(QEvent::MouseMove, p, view->viewport()->mapToGlobal(p), Qt::NoButton,
                       buttons, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &ev);
    }
    // What the filter returns for a scene event sent to it directly.
    bool filtered(QEvent::Type type, double x, double y, Qt::MouseButtons buttons,
                  Qt::MouseButton button = Qt::NoButton)
    {
        QGraphicsSceneMouseEvent ev(type);
        ev.setScenePos(at(x, y));
        ev.setButtons(buttons);
        ev.setButton(button);
        return edit->eventFilter(&scene, &ev);
    }
    void enter(const char *tool) { action(tool)->trigger(); }
    void pressAt(const QPointF &geo, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        settle();
        QTest::mousePress(view->viewport(), Qt::LeftButton, mods, px(geo));
        flush();
    }
    void releaseAt(const QPointF &geo, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, mods, px(geo));
        flush();
    }
    void moveTo(const QPointF &geo, Qt::MouseButtons buttons = Qt::NoButton)
    {
        const QPoint p = px(geo);
        QMouseEvent ev(QEvent::MouseMove, p, view->viewport()->mapToGlobal(p), Qt::NoButton,
                       buttons, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &ev);
    }
    // A drop of a marker's map at a scene point.
    void drop(const QVariantMap &map, const QPointF &geo)
    {
        settle();
        auto *mime = new MimeKavrel;
        mime->map = map;
        QGraphicsSceneDragDropEvent ev(QEvent::GraphicsSceneDrop);
        ev.setScenePos(view->mapToScene(px(geo)));
        ev.setMimeData(mime);
        ev.setDropAction(Qt::MoveAction);
        QCoreApplication::sendEvent(&scene, &ev);
        delete mime;
        flush();
    }
    // Undo of the last entry gives back before, its redo the document now.
    void compareUndoRedo(const QByteArray &before)
    {
        const QByteArray after = document(net);
        stack->undo();
        settle();
        COMPARE_DOCUMENT(net, before);
        stack->redo();
        settle();
        COMPARE_DOCUMENT(net, after);
    }

    QUndoStack *stack = nullptr;
};

// A dead-end node west and east of a junction at the base point, each
// joined to it by an edge with one lane each way.
struct Cross
{
    Node *west = nullptr, *junction = nullptr, *east = nullptr, *north = nullptr;
    Edge *in = nullptr, *out = nullptr, *side = nullptr;
};

Cross cross(Input &f)
{
    Cross c;
    c.west = f.addNode(-60, 0, QStringLiteral("W"), Node::DeadEnd);
    c.junction = f.addNode(0, 0, QStringLiteral("J"));
    c.east = f.addNode(60, 0, QStringLiteral("E"), Node::DeadEnd);
    c.north = f.addNode(0, 60, QStringLiteral("N"), Node::DeadEnd);
    c.in = f.addEdge(c.west, c.junction);
    c.out = f.addEdge(c.junction, c.east);
    c.side = f.addEdge(c.junction, c.north);
    f.settle();
    return c;
}

// A point along a lane's skeleton, fraction of its length from its start.
QPointF onLane(Lane *lane, double fraction)
{
    const GeoPolyline sk = lane->skeleton();
    QPointF p;
    sk.lineAtDistance(sk.length() * fraction, true, &p);
    return p;
}

QVariant object(QObject *o)
{
    return QVariant::fromValue(o);
}

// W (dead end) -> C (junction) -> E (dead end) and C -> N (junction) -> F
// (dead end), 50 m each:
//   e1 W->C one lane each way, e2 C->E three forward lanes,
//   e3 C->N one lane each way, e4 N->F three forward lanes;
// connection e1/0 -> e2/0, a crosswalk at C over e3, a detector group on
// e3/0 and a walking area at C with e1/0's stop line and the crosswalk's
// first end.
struct Town
{
    Node *w, *c, *e, *n, *f;
    Edge *e1, *e2, *e3, *e4;
    Connection *straight;
    CrossWalk *crosswalk;
    DetectorGroup *group;
    WalkingArea *area;
};

Town town(Input &f)
{
    Town t;
    t.w = f.addNode(-50, 0, QStringLiteral("W"), Node::DeadEnd);
    t.c = f.addNode(0, 0, QStringLiteral("C"));
    t.e = f.addNode(50, 0, QStringLiteral("E"), Node::DeadEnd);
    t.n = f.addNode(0, 50, QStringLiteral("N"));
    t.f = f.addNode(0, 100, QStringLiteral("F"), Node::DeadEnd);
    t.e1 = f.addEdge(t.w, t.c, 1, 1);
    t.e2 = f.addEdge(t.c, t.e, 3, 0);
    t.e3 = f.addEdge(t.c, t.n, 1, 1);
    t.e4 = f.addEdge(t.n, t.f, 3, 0);
    t.straight = new Connection(f.net);
    t.straight->setFrom(t.e1->lane(0)->stopline());
    t.straight->setTo(t.e2->lane(0)->startline());
    f.net->addItem(t.straight, 0);
    t.crosswalk = new CrossWalk(f.net);
    t.crosswalk->setJunction(t.c);
    t.crosswalk->setLane1(t.e3->lane(0));
    t.crosswalk->setLane2(t.e3->lane(1));
    t.crosswalk->setOffset1(2.0);
    t.crosswalk->setOffset2(2.0);
    f.net->addItem(t.crosswalk, 0);
    auto *detector = new Detector(t.e3->lane(0));
    detector->setDistance(25);
    f.net->addItem(detector, 0);
    t.group = new DetectorGroup(t.e3);
    t.group->addDetector(detector);
    f.net->addItem(t.group, 0);
    t.area = new WalkingArea(f.net);
    t.area->addStopline(t.e1->lane(0)->stopline());
    t.area->addCrossWalk(t.crosswalk, t.e3->lane(0), true);
    f.net->addItem(t.area, 0);
    f.settle();
    return t;
}

// Counts the queued calls that reach the editor (a queued click is one).
struct QueuedCalls : QObject
{
    explicit QueuedCalls(QObject *target) { target->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++count;
        return false;
    }
    int count = 0;
};

int markerCount(QGraphicsScene &scene)
{
    int n = 0;
    for (QGraphicsItem *gi : scene.items())
        n += gi->type() == GeometryEditorMarkerType;
    return n;
}

// Records the warnings Qt reports (a queued call of a missing slot is one).
struct Warnings
{
    Warnings()
    {
        list().clear();
        previous = qInstallMessageHandler(handler);
    }
    ~Warnings() { qInstallMessageHandler(previous); }
    static QStringList &list()
    {
        static QStringList l;
        return l;
    }
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &msg)
    {
        if (type == QtWarningMsg || type == QtCriticalMsg)
            list() << msg;
    }
    QtMessageHandler previous;
};

// A drop: the marker's map, where it lands, and what must hold afterwards.
struct DropCase
{
    std::function<QVariantMap(Town &)> map;
    std::function<QPointF(Town &)> at;
    std::function<bool(Town &)> done;
};

} // namespace

Q_DECLARE_METATYPE(DropCase)

class TestLegacyEditorFilter : public QObject
{
    Q_OBJECT

private slots:
    void returnValues_data();
    void returnValues();
    void pressQueuesClick();
    void treeAndViewEventsPass();
    void detectorPressKeepsSelectedLane();
    void controlClickInsertsVertex();
    void dragOfTwoNodesIsOneStep();
    void vertexMarkerDragRecordsNothing();
    void doubleClickPassesStopLine();
    void drops_data();
    void drops();
    void foreignDropChangesNothing();
    void walkingAreaMarkersFollowTheirItems();
    void refusingLanePassesDrop();
    void crosswalkAboveLaneTakesConnectionMarker();
    void nodeHoverSnapsPreviewLine();
    void compositeHover();
    void routeHover();
    void walkingAreaHoverHoldsOnlyShownItem();
    void finishedModeEndsHighlight_data();
    void finishedModeEndsHighlight();
    void lookUpsFollowMovedItems_data();
    void lookUpsFollowMovedItems();
    void deadEndPickedAtAnyZoom_data();
    void deadEndPickedAtAnyZoom();
};

// watched: 0 scene, 1 view, 2 tree. geometry: a node in geometry edit;
// polygon: a polygon being drawn (mode 14).
void TestLegacyEditorFilter::returnValues_data()
{
    QTest::addColumn<int>("watched");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("control");
    QTest::addColumn<bool>("geometry");
    QTest::addColumn<bool>("consumed");

    const int move = QEvent::GraphicsSceneMouseMove;
    const int press = QEvent::GraphicsSceneMousePress;
    const int release = QEvent::GraphicsSceneMouseRelease;
    const int dbl = QEvent::GraphicsSceneMouseDoubleClick;
    const int left = Qt::LeftButton;
    const int none = Qt::NoButton;
    QTest::newRow("move, edges, left") << 0 << move << 3 << left << false << false << true;
    QTest::newRow("move, edges, no button") << 0 << move << 3 << none << false << false << false;
    QTest::newRow("move, no mode, left") << 0 << move << 0 << left << false << false << false;
    QTest::newRow("move, polygon drawn, left") << 0 << move << 14 << left << false << false
                                               << false;
    QTest::newRow("move, detectors, left") << 0 << move << 5 << left << false << false << true;
    QTest::newRow("press, no mode") << 0 << press << 0 << left << false << false << false;
    QTest::newRow("press, edges") << 0 << press << 3 << left << false << false << false;
    QTest::newRow("press, detectors") << 0 << press << 5 << left << false << false << true;
    QTest::newRow("press, emergency") << 0 << press << 6 << left << false << false << true;
    QTest::newRow("press, composite") << 0 << press << 7 << left << false << false << true;
    QTest::newRow("press, crosswalks") << 0 << press << 8 << left << false << false << false;
    QTest::newRow("press, stops") << 0 << press << 15 << left << false << false << true;
    QTest::newRow("press, Control, no edit") << 0 << press << 0 << left << true << false << false;
    QTest::newRow("press, Control, geometry") << 0 << press << 0 << left << true << true << true;
    QTest::newRow("press, Control, polygon") << 0 << press << 14 << left << true << false << true;
    QTest::newRow("press, polygon") << 0 << press << 14 << left << false << false << false;
    QTest::newRow("release") << 0 << release << 0 << none << false << false << false;
    QTest::newRow("release, Control") << 0 << release << 0 << none << true << false << false;
    QTest::newRow("release, geometry") << 0 << release << 0 << none << false << true << false;
    QTest::newRow("release, Control, geometry") << 0 << release << 0 << none << true << true
                                                << true;
    QTest::newRow("double click, nothing") << 0 << dbl << 0 << left << false << false << true;
    QTest::newRow("double click, edges") << 0 << dbl << 3 << left << false << false << true;
    QTest::newRow("view, mouse press") << 1 << int(QEvent::MouseButtonPress) << 5 << left << false
                                       << false << false;
    QTest::newRow("view, context menu") << 1 << int(QEvent::ContextMenu) << 0 << none << false
                                        << false << false;
    QTest::newRow("tree, context menu") << 2 << int(QEvent::ContextMenu) << 0 << none << false
                                        << false << false;
    QTest::newRow("tree, Delete") << 2 << int(QEvent::KeyPress) << 0 << none << false << false
                                  << false;
}

void TestLegacyEditorFilter::returnValues()
{
    QFETCH(int, watched);
    QFETCH(int, type);
    QFETCH(int, mode);
    QFETCH(int, buttons);
    QFETCH(bool, control);
    QFETCH(bool, geometry);
    QFETCH(bool, consumed);

    Input f;
    Node *a = f.addNode(-20, 0);
    Node *b = f.addNode(20, 0);
    f.addEdge(a, b);
    f.settle();
    const char *tools[16] = {nullptr,        "addNode",        "addJunction",
                             "addEdge",      "addLanesConnection", "addDetector",
                             "addEmergencyDetector", "addCompositeDetector", "addCrosswalk",
                             "addWalkingArea", "actionJoin_nodes_mode", "addRoute", nullptr,
                             nullptr,        "addPolygon",     "addPtStop"};
    if (mode)
        f.enter(tools[mode]);
    QCOMPARE(f.d->mode, mode);
    if (geometry)
        f.d->startGeometryEdit(f.item(a));
    if (control)
        QTest::keyPress(f.view, Qt::Key_Control, Qt::ControlModifier);

    bool result = false;
    if (watched == 0) {
        result = f.filtered(QEvent::Type(type), 1, 1, Qt::MouseButtons(buttons),
                            type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton
                                                                   : Qt::MouseButton(buttons));
    } else {
        QObject *target = watched == 1 ? static_cast<QObject *>(f.view)
                                       : static_cast<QObject *>(f.edit->objectsTree());
        if (type == QEvent::ContextMenu) {
            // The tree's menu is shown: close it.
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, [] {
                if (QWidget *popup = QApplication::activePopupWidget())
                    popup->close();
            });
            closer.start(5);
            QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(5, 5));
            result = f.edit->eventFilter(target, &ev);
        } else if (type == QEvent::KeyPress) {
            QKeyEvent ev(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            result = f.edit->eventFilter(target, &ev);
        } else {
            QMouseEvent ev(QEvent::Type(type), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
            result = f.edit->eventFilter(target, &ev);
        }
    }
    if (control)
        QTest::keyRelease(f.view, Qt::Key_Control);
    Input::flush();
    QCOMPARE(result, consumed);
}

// A press queues the mode's click by name: it reaches the slot one pass
// later, with no complaint from Qt.
void TestLegacyEditorFilter::pressQueuesClick()
{
    Input f;
    cross(f);
    Warnings warnings;
    QVERIFY(!f.filtered(QEvent::GraphicsSceneMousePress, 5, 5, Qt::LeftButton, Qt::LeftButton));
    Input::flush();
    QVERIFY2(Warnings::list().isEmpty(), qPrintable(Warnings::list().join(QLatin1Char('\n'))));
}

// Events on the view and the tree are never consumed; the tree still gets
// Delete after the selection is removed.
void TestLegacyEditorFilter::treeAndViewEventsPass()
{
    Input f;
    Cross c = cross(f);
    const int id = c.north->id();
    f.item(c.north)->setSelected(true);
    QVERIFY(!f.edit->objectsTree()->selectedItems().isEmpty());
    QKeyEvent ev(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QVERIFY(!f.edit->eventFilter(f.edit->objectsTree(), &ev));
    Input::flush();
    QVERIFY(!f.net->findObject(id));
}

// Mode 5: the press is kept from the scene, so a selected lane stays
// selected and unmoved; the click is queued all the same.
void TestLegacyEditorFilter::detectorPressKeepsSelectedLane()
{
    Input f;
    Town t = town(f);
    GenericGraphicsItem *lane = f.item(t.e2->lane(1));
    lane->setSelected(true);
    const QPointF at = onLane(t.e2->lane(1), 0.5);
    const QVector<QPointF> before = t.e2->lane(1)->fullSkeleton().points();
    const QRectF rect = lane->sceneBoundingRect();
    f.enter("addDetector");
    QueuedCalls calls(f.edit);
    f.pressAt(at);
    QCOMPARE(calls.count, 1);
    f.moveTo(onLane(t.e2->lane(1), 0.7), Qt::LeftButton);
    f.releaseAt(onLane(t.e2->lane(1), 0.7));
    QVERIFY(lane->isSelected());
    QCOMPARE(t.e2->lane(1)->fullSkeleton().points(), before);
    QCOMPARE(lane->sceneBoundingRect(), rect);
    // The queued click has placed the detector on the lane.
    QCOMPARE(t.e2->lane(1)->findChildren<Detector *>().size(), 1);
}

// Control-click with a node's shape in geometry edit: a vertex in the first
// edited shape only, the selection cleared, no click queued. Without an
// edit the Control-click is queued as usual.
void TestLegacyEditorFilter::controlClickInsertsVertex()
{
    Input f;
    Town t = town(f);
    f.d->startGeometryEdit(f.item(t.c));
    f.d->startGeometryEdit(f.item(t.n));
    f.item(t.e)->setSelected(true);
    const int markers = markerCount(f.scene);
    QVERIFY(markers > 0);
    QueuedCalls calls(f.edit);
    f.pressAt(at(3, 3), Qt::ControlModifier);
    QCOMPARE(calls.count, 0);
    f.releaseAt(at(3, 3), Qt::ControlModifier);
    QCOMPARE(markerCount(f.scene), markers + 1);
    QVERIFY(f.scene.selectedItems().isEmpty());
    QCOMPARE(f.d->geometryEditItems.size(), 2);

    f.d->endGeometryEdit();
    calls.count = 0;
    f.pressAt(at(30, 30), Qt::ControlModifier);
    QCOMPARE(calls.count, 1);
    f.releaseAt(at(30, 30), Qt::ControlModifier);
}

// Two selected nodes dragged: one undo entry; its undo gives back the
// document before the drag, its redo the one after it.
void TestLegacyEditorFilter::dragOfTwoNodesIsOneStep()
{
    Input f;
    Town t = town(f);
    const QByteArray before = document(f.net);
    const QPointF w0 = t.w->pos();
    const QPointF e0 = t.e->pos();
    f.item(t.w)->setSelected(true);
    f.item(t.e)->setSelected(true);
    f.pressAt(t.w->pos());
    QVERIFY(f.item(t.e)->isSelected());
    f.moveTo(at(-45, 5), Qt::LeftButton);
    QVERIFY(f.d->pendingMoveCommand);
    f.moveTo(at(-40, 10), Qt::LeftButton);
    f.releaseAt(at(-40, 10));
    f.settle();
    QCOMPARE(f.stack->count(), 1);
    QVERIFY(!f.d->pendingMoveCommand);
    QVERIFY(RoadFixture::metres(t.w->pos(), w0) > 5);
    QVERIFY(RoadFixture::metres(t.e->pos(), e0) > 5);
    f.compareUndoRedo(before);
}

// A vertex marker dragged records no move step (the geometry edit has its
// own).
void TestLegacyEditorFilter::vertexMarkerDragRecordsNothing()
{
    Input f;
    Town t = town(f);
    f.d->startGeometryEdit(f.item(t.c));
    QGraphicsItem *marker = nullptr;
    for (QGraphicsItem *gi : f.scene.items()) {
        if (gi->type() == GeometryEditorMarkerType)
            marker = gi;
    }
    QVERIFY(marker);
    // The markers stay movable while the node's own edit is off the list.
    f.d->geometryEditItems.clear();
    marker->setSelected(true);
    const QPointF from = marker->scenePos();
    f.pressAt(from);
    f.moveTo(at(2, 2), Qt::LeftButton);
    QVERIFY(!f.d->pendingMoveCommand);
    f.releaseAt(at(2, 2));
    QCOMPARE(f.stack->count(), 0);
    f.d->geometryEditItems << f.item(t.c);
}

// A double click where a stop line lies above a lane edits the lane.
void TestLegacyEditorFilter::doubleClickPassesStopLine()
{
    Input f;
    Town t = town(f);
    Lane *lane = t.e1->lane(0);
    GenericGraphicsItem *stopline = f.item(lane->stopline());
    QVERIFY(stopline && stopline->isVisible());
    const QPointF at = stopline->sceneBoundingRect().center();
    const QList<QGraphicsItem *> under = f.scene.items(f.view->mapToScene(f.px(at)),
                                                       Qt::IntersectsItemShape,
                                                       Qt::DescendingOrder, f.view->transform());
    QVERIFY(!under.isEmpty());
    QCOMPARE(under.first()->type(), int(StoplineType));
    QTest::mouseDClick(f.view->viewport(), Qt::LeftButton, Qt::NoModifier, f.px(at));
    Input::flush();
    QCOMPARE(f.d->geometryEditItems.size(), 1);
    QCOMPARE(f.d->geometryEditItems.first(), f.item(lane));
    QVERIFY(f.d->pendingGeometryCommand);
}

void TestLegacyEditorFilter::drops_data()
{
    QTest::addColumn<bool>("withStack");
    QTest::addColumn<DropCase>("drop");

    const QList<QPair<QByteArray, DropCase>> cases = {
        {"connection start",
         {[](Town &t) {
              return QVariantMap{{"connection", object(t.straight)},
                                 {"from", object(t.e1->lane(0))}};
          },
          [](Town &t) { return onLane(t.e3->lane(1), 0.5); },
          [](Town &t) { return t.straight->from() == t.e3->lane(1)->stopline(); }}},
        {"connection end",
         {[](Town &t) {
              return QVariantMap{{"connection", object(t.straight)},
                                 {"to", object(t.e2->lane(0))}};
          },
          [](Town &t) { return onLane(t.e2->lane(2), 0.5); },
          [](Town &t) { return t.straight->to() == t.e2->lane(2)->startline(); }}},
        {"crosswalk lane 1",
         {[](Town &t) {
              return QVariantMap{{"crosswalk", object(t.crosswalk)},
                                 {"lane1", object(t.e3->lane(0))}};
          },
          [](Town &t) { return onLane(t.e1->lane(0), 0.5); },
          [](Town &t) {
              return t.crosswalk->lane1() == t.e1->lane(0)
                  && t.crosswalk->lane2() == t.e3->lane(1);
          }}},
        {"crosswalk lane 2",
         {[](Town &t) {
              return QVariantMap{{"crosswalk", object(t.crosswalk)},
                                 {"lane2", object(t.e3->lane(1))}};
          },
          [](Town &t) { return onLane(t.e1->lane(1), 0.5); },
          [](Town &t) {
              return t.crosswalk->lane2() == t.e1->lane(1)
                  && t.crosswalk->lane1() == t.e3->lane(0);
          }}},
        {"detector group",
         {[](Town &t) { return QVariantMap{{"DetectorGroup", object(t.group)}}; },
          [](Town &t) { return onLane(t.e4->lane(1), 0.5); },
          [](Town &t) {
              const QList<Detector *> made = t.group->detectors();
              return made.size() == 3 && made.first()->parent()->parent() == t.e4;
          }}},
        {"walking area onto crosswalk",
         {[](Town &t) {
              return QVariantMap{{"walkingarea", object(t.area)},
                                 {"wa_item", QVariant::fromValue(t.area->items().first())}};
          },
          [](Town &t) { return t.crosswalk->skeleton().constLast(); },
          [](Town &t) {
              bool second = false;
              for (WalkingArea::Item *item : t.area->items())
                  second = second || (item->crosswalk == t.crosswalk && !item->cwStart);
              return t.area->stoplines().isEmpty() && second;
          }}},
        {"walking area onto lane",
         {[](Town &t) {
              return QVariantMap{{"walkingarea", object(t.area)},
                                 {"wa_item", QVariant::fromValue(t.area->items().last())}};
          },
          [](Town &t) { return onLane(t.e2->lane(0), 0.2); },
          [](Town &t) {
              return t.area->items().size() == 2
                  && t.area->stoplines().contains(t.e2->lane(0)->startline());
          }}},
    };
    for (const auto &c : cases) {
        QTest::newRow(c.first + ", undo stack") << true << c.second;
        QTest::newRow(c.first + ", no undo stack") << false << c.second;
    }
}

// Each marker changes its object; with an undo stack one entry whose undo
// gives back the document byte for byte.
void TestLegacyEditorFilter::drops()
{
    QFETCH(bool, withStack);
    QFETCH(DropCase, drop);
    Input f(withStack);
    Town t = town(f);
    const QByteArray before = document(f.net);
    f.drop(drop.map(t), drop.at(t));
    f.settle();
    QVERIFY(drop.done(t));
    QVERIFY(document(f.net) != before);
    if (!withStack)
        return;
    QCOMPARE(f.stack->count(), 1);
    f.compareUndoRedo(before);
}

// A payload that is no marker's, or a marker with keys that do not match
// the target, changes nothing.
void TestLegacyEditorFilter::foreignDropChangesNothing()
{
    Input f;
    Town t = town(f);
    const QByteArray before = document(f.net);
    QMimeData plain;
    plain.setText(QStringLiteral("x"));
    QGraphicsSceneDragDropEvent ev(QEvent::GraphicsSceneDrop);
    ev.setScenePos(onLane(t.e2->lane(0), 0.5));
    ev.setMimeData(&plain);
    QVERIFY(!f.edit->eventFilter(&f.scene, &ev));
    // A connection marker on a crosswalk.
    f.drop({{"connection", object(t.straight)}, {"from", object(t.e1->lane(0))}},
           t.crosswalk->skeleton().constFirst());
    // A key holding an object of another class.
    f.drop({{"connection", object(t.crosswalk)}, {"from", object(t.e1->lane(0))}},
           onLane(t.e3->lane(1), 0.5));
    QCOMPARE(f.stack->count(), 0);
    COMPARE_DOCUMENT(f.net, before);
}

// A lane item that refuses drops, above an accepting lane: the lower lane
// takes the marker.
// A walking-area item deleted through its drag marker takes its marker with
// it at once, also on undo and redo: every marker left names an item of the
// area, a second Delete removes nothing more, and a drop of a copy of the
// gone marker's data changes nothing.
void TestLegacyEditorFilter::walkingAreaMarkersFollowTheirItems()
{
    Input f;
    Town t = town(f);
    auto *areaItem = static_cast<WalkingAreag *>(f.item(t.area));
    areaItem->setConnectionsEdit(true);
    QCOMPARE(areaItem->itemMarkers().size(), 2);
    const auto markersNameItems = [&] {
        const QList<DragDropMarker *> markers = areaItem->itemMarkers();
        if (markers.size() != t.area->items().size())
            return false;
        for (int i = 0; i < markers.size(); ++i) {
            if (markers.at(i)->map.value("wa_item").value<WalkingArea::Item *>() !=
                t.area->items().at(i))
                return false;
        }
        return true;
    };
    const QByteArray before = document(f.net);
    DragDropMarker *marker = areaItem->itemMarkers().first();
    const QVariantMap gone = marker->map;
    marker->setSelected(true);

    f.edit->sceneKeyPressed(Qt::Key_Delete, 0);
    QCOMPARE(t.area->items().size(), 1);
    QVERIFY(markersNameItems());
    f.edit->sceneKeyPressed(Qt::Key_Delete, 0);
    QCOMPARE(t.area->items().size(), 1);
    QCOMPARE(f.stack->count(), 1);
    const QByteArray after = document(f.net);

    f.drop(gone, onLane(t.e2->lane(0), 0.2));
    COMPARE_DOCUMENT(f.net, after);
    QCOMPARE(f.stack->count(), 1);

    f.stack->undo();
    QVERIFY(markersNameItems());
    COMPARE_DOCUMENT(f.net, before);
    f.stack->redo();
    QVERIFY(markersNameItems());
    COMPARE_DOCUMENT(f.net, after);
}

void TestLegacyEditorFilter::refusingLanePassesDrop()
{
    Input f;
    Town t = town(f);
    // A second road over e3, drawn above it.
    Node *a = f.addNode(0, 0.5, QStringLiteral("A"), Node::DeadEnd);
    Node *b = f.addNode(0, 49.5, QStringLiteral("B"), Node::DeadEnd);
    Edge *over = f.addEdge(b, a, 1, 1);
    f.settle();
    GenericGraphicsItem *upper = f.item(over->lane(0));
    upper->setZValue(f.item(t.e3->lane(1))->zValue() + 1);
    upper->setAcceptDrops(false);
    const QPointF at = onLane(t.e3->lane(1), 0.5);
    const QList<QGraphicsItem *> under = f.scene.items(f.view->mapToScene(f.px(at)),
                                                       Qt::IntersectsItemShape,
                                                       Qt::DescendingOrder, f.view->transform());
    QVERIFY(under.indexOf(upper) >= 0);
    QVERIFY(under.indexOf(upper) < under.indexOf(f.item(t.e3->lane(1))));
    f.drop({{"connection", object(t.straight)}, {"from", object(t.e1->lane(0))}}, at);
    QCOMPARE(t.straight->from(), t.e3->lane(1)->stopline());
    QCOMPARE(f.stack->count(), 1);
}

// An accepting crosswalk above a lane ends the walk: a connection marker
// dropped there does nothing.
void TestLegacyEditorFilter::crosswalkAboveLaneTakesConnectionMarker()
{
    Input f;
    Town t = town(f);
    t.crosswalk->setOffset1(15.0);
    t.crosswalk->setOffset2(15.0);
    f.settle();
    const QByteArray before = document(f.net);
    GenericGraphicsItem *cw = f.item(t.crosswalk);
    const QPointF at = cw->sceneBoundingRect().center();
    const QList<QGraphicsItem *> under = f.scene.items(f.view->mapToScene(f.px(at)),
                                                       Qt::IntersectsItemShape,
                                                       Qt::DescendingOrder, f.view->transform());
    bool laneBelow = false;
    for (int i = under.indexOf(cw) + 1; i > 0 && i < under.size(); ++i)
        laneBelow = laneBelow || under.at(i)->type() == LaneType;
    QVERIFY(laneBelow);
    f.drop({{"connection", object(t.straight)}, {"from", object(t.e1->lane(0))}}, at);
    QCOMPARE(f.stack->count(), 0);
    COMPARE_DOCUMENT(f.net, before);
}

// Modes 3, 6 and 10: the marker on the node near the pointer, the preview
// line's end snapped to it; away from nodes both follow the pointer.
void TestLegacyEditorFilter::nodeHoverSnapsPreviewLine()
{
    for (const char *tool : {"addEdge", "addEmergencyDetector", "actionJoin_nodes_mode"}) {
        Input f;
        Town t = town(f);
        f.enter(tool);
        f.d->startPreviewLine(t.w->pos());
        f.moveTo(at(47, 3));
        QCOMPARE(f.d->hoverItem, f.item(t.e));
        QVERIFY(f.d->markerCircle->isVisible());
        QCOMPARE(f.d->markerCircle->pos(), f.item(t.e)->scenePos());
        QCOMPARE(f.d->previewLine->points().last(), f.item(t.e)->scenePos());
        f.moveTo(at(25, 25));
        QVERIFY(!f.d->hoverItem);
        QVERIFY(!f.d->markerCircle->isVisible());
        QVERIFY(RoadFixture::metres(f.d->previewLine->points().last(), at(25, 25)) < 1);
    }
}

// Mode 7: a group near the pointer gets the marker unless it is the group
// already picked; with none near, the lane under the pointer is
// highlighted.
void TestLegacyEditorFilter::compositeHover()
{
    Input f;
    Town t = town(f);
    f.enter("addCompositeDetector");
    GenericGraphicsItem *groupItem = f.item(t.group);
    QVERIFY(groupItem);
    const QPointF g = t.group->pos();
    f.moveTo(g);
    QCOMPARE(f.d->hoverItem, groupItem);
    QVERIFY(f.d->markerCircle->isVisible());
    f.moveTo(onLane(t.e2->lane(1), 0.6));
    QVERIFY(!f.d->hoverItem);
    QVERIFY(!f.d->markerCircle->isVisible());
    QCOMPARE(f.d->highlightedItem, f.item(t.e2->lane(1)));
    f.d->compositeStartGroup = t.group;
    f.moveTo(g);
    QVERIFY(!f.d->hoverItem);
    QCOMPARE(f.d->highlightedItem, f.item(t.e2->lane(1)));
}

// Mode 11: the bottom-most lane under the pointer is highlighted and
// becomes the lane the next click takes; off the road there is none.
void TestLegacyEditorFilter::routeHover()
{
    Input f;
    Town t = town(f);
    f.enter("addRoute");
    f.moveTo(onLane(t.e2->lane(1), 0.5));
    QCOMPARE(f.d->connectionStartLane.data(), t.e2->lane(1));
    QCOMPARE(f.d->highlightedItem, f.item(t.e2->lane(1)));
    f.moveTo(onLane(t.e4->lane(0), 0.5));
    QCOMPARE(f.d->connectionStartLane.data(), t.e4->lane(0));
    QCOMPARE(f.d->highlightedItem, f.item(t.e4->lane(0)));
    f.moveTo(at(25, 25));
    QVERIFY(!f.d->connectionStartLane);
    QVERIFY(!f.d->highlightedItem);
}

// Mode 9: hoverItem is only the item shown as marked or highlighted: a stop
// line closed to pedestrians that was passed over, or one the pointer has
// left, is not kept.
void TestLegacyEditorFilter::walkingAreaHoverHoldsOnlyShownItem()
{
    Input f;
    Town t = town(f);
    Lane *closed = t.e1->lane(0);
    closed->split(0)->setAllowed(Split::vcPassenger);
    Lane *open = t.e3->lane(0);
    open->split(0)->setAllowed(Split::vcPassenger | Split::vcPedestrian);
    f.settle();
    f.enter("addWalkingArea");

    const QPointF closedAt = f.item(closed->stopline())->sceneBoundingRect().center();
    f.moveTo(closedAt);
    QVERIFY(!f.d->hoverItem);
    QVERIFY(!f.d->markerCircle->isVisible());

    const QPointF openAt = f.item(open->stopline())->sceneBoundingRect().center();
    f.moveTo(openAt);
    QCOMPARE(f.d->hoverItem, f.item(open->stopline()));
    QVERIFY(f.d->markerCircle->isVisible());

    f.moveTo(at(25, 25));
    QVERIFY(!f.d->hoverItem);
    QVERIFY(!f.d->markerCircle->isVisible());

    // A crosswalk is highlighted and held.
    f.moveTo(f.item(t.crosswalk)->sceneBoundingRect().center());
    QCOMPARE(f.d->hoverItem, f.item(t.crosswalk));
    QCOMPARE(f.d->highlightedItem, f.item(t.crosswalk));
    f.moveTo(at(25, 25));
    QVERIFY(!f.d->hoverItem);
    QVERIFY(!f.d->highlightedItem);
}

// Switching a mode off ends its highlight: the highlighted item is drawn in
// its own colour again, and none is held.
void TestLegacyEditorFilter::finishedModeEndsHighlight_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("crosswalk");
    QTest::newRow("route") << "addRoute" << false;
    QTest::newRow("composite detector") << "addCompositeDetector" << false;
    QTest::newRow("walking area") << "addWalkingArea" << true;
}

void TestLegacyEditorFilter::finishedModeEndsHighlight()
{
    QFETCH(QString, tool);
    QFETCH(bool, crosswalk);
    Input f;
    Town t = town(f);
    f.settle();
    const QPointF point = crosswalk ? f.item(t.crosswalk)->sceneBoundingRect().center()
                                    : onLane(t.e2->lane(1), 0.6);
    const auto shot = [&f] {
        QCoreApplication::processEvents();
        return f.view->viewport()->grab().toImage();
    };
    const QImage before = shot();
    f.enter(qPrintable(tool));
    f.moveTo(point);
    GenericGraphicsItem *marked = crosswalk ? f.item(t.crosswalk) : f.item(t.e2->lane(1));
    QCOMPARE(f.d->highlightedItem, marked);
    f.enter(qPrintable(tool));
    QVERIFY(!f.action(qPrintable(tool))->isChecked());
    QVERIFY(!f.d->highlightedItem);
    QCOMPARE(shot(), before);
}

// The hover pick, a press's look-up and a rubber band find an item where it
// went after the scene had been asked there before (the layers keep their
// items in groups whose areas the scene records); a dead end's marker, drawn
// in pixels, is found by a press beside its centre and drawn.
void TestLegacyEditorFilter::lookUpsFollowMovedItems_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("dead end moved far") << "dead end";
    QTest::newRow("node added far away") << "added";
}

void TestLegacyEditorFilter::lookUpsFollowMovedItems()
{
    QFETCH(QString, change);
    Input f;
    Town t = town(f);
    f.enter("addEdge");
    f.moveTo(f.item(t.n)->scenePos());
    QCOMPARE(f.d->hoverItem, f.item(t.n));
    f.moveTo(at(25, -25));
    QVERIFY(!f.d->hoverItem);

    Node *target = nullptr;
    const QPointF far = at(300, -200);
    if (change == "dead end") {
        target = t.e;
        f.item(target)->setPos(far);
    } else if (change == "junction") {
        target = t.n;
        f.item(target)->setPos(far);
    } else {
        target = f.addNode(300, -200, QStringLiteral("X"), Node::DeadEnd);
    }
    f.settle();
    GenericGraphicsItem *item = f.item(target);
    QVERIFY(item);
    const QPointF place = item->scenePos();
    f.view->centerOn(place);
    QCoreApplication::processEvents();

    // The hover pick (nodes within 10 m).
    f.moveTo(place);
    QCOMPARE(f.d->hoverItem, item);
    // A press's look-up: on a marker a few pixels beside its centre.
    const bool marker = item->flags() & QGraphicsItem::ItemIgnoresTransformations;
    const QPoint p = f.px(place) + (marker ? QPoint(3, -2) : QPoint());
    const QList<QGraphicsItem *> under = f.scene.items(
        f.view->mapToScene(p), Qt::IntersectsItemShape, Qt::DescendingOrder,
        f.view->viewportTransform());
    // (A junction's outline need not hold its point.)
    QVERIFY(under.contains(item) || !marker);
    // A rubber band over it.
    QPainterPath band;
    band.addRect(QRectF(f.view->mapToScene(p - QPoint(6, 6)), f.view->mapToScene(p + QPoint(6, 6)))
                     .normalized());
    f.scene.setSelectionArea(band, Qt::IntersectsItemShape, f.view->viewportTransform());
    QVERIFY(item->isSelected());
    f.scene.clearSelection();

    if (change == "dead end" || change == "added") {
        // The marker is drawn: the view's pixels at its centre differ from
        // those beside it.
        QVERIFY(item->flags() & QGraphicsItem::ItemIgnoresTransformations);
        const QImage image = f.view->viewport()->grab().toImage();
        const QPoint c = f.px(item->scenePos());
        QVERIFY(image.pixel(c) != image.pixel(c + QPoint(30, 30)));
    }
}

// A dead end's marker keeps its 10 x 10 device pixels at any zoom: the hover
// pick of mode 3, a press's look-up and a rubber band find it there right
// after the view zoomed without any event through the scene.
void TestLegacyEditorFilter::deadEndPickedAtAnyZoom_data()
{
    QTest::addColumn<int>("zoom");
    QTest::newRow("zoomed out") << 12;
    QTest::newRow("street") << 17;
    QTest::newRow("zoomed in") << 22;
}

void TestLegacyEditorFilter::deadEndPickedAtAnyZoom()
{
    QFETCH(int, zoom);
    Input f;
    town(f);
    Node *far = f.addNode(1000, -1000, QStringLiteral("X"), Node::DeadEnd);
    f.settle();
    GenericGraphicsItem *item = f.item(far);
    QVERIFY(item && (item->flags() & QGraphicsItem::ItemIgnoresTransformations));
    const QPointF place = item->scenePos();
    f.enter("addEdge");
    f.view->centerOn(place);
    f.moveTo(place);
    QCOMPARE(f.d->hoverItem, item);

    f.view->setZoom(zoom);
    f.view->centerOn(place);
    const QPoint c = f.px(place);
    auto movePx = [&f](const QPoint &p) {
        QMouseEvent ev(QEvent::MouseMove, p, f.view->viewport()->mapToGlobal(p), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(f.view->viewport(), &ev);
    };
    if (zoom <= 17) {
        // (Zoomed in, the pick's 10 m hold many pixels.)
        movePx(c + QPoint(40, 40));
        QVERIFY(f.d->hoverItem != item);
    }
    movePx(c + QPoint(3, -2));
    QCOMPARE(f.d->hoverItem, item);
    const QList<QGraphicsItem *> under =
        f.scene.items(f.view->mapToScene(c + QPoint(-3, 4)), Qt::IntersectsItemShape,
                      Qt::DescendingOrder, f.view->viewportTransform());
    QVERIFY(under.contains(item));
    QVERIFY(!f.scene
                 .items(f.view->mapToScene(c + QPoint(8, 0)), Qt::IntersectsItemShape,
                        Qt::DescendingOrder, f.view->viewportTransform())
                 .contains(item));
    QPainterPath band;
    band.addRect(QRectF(f.view->mapToScene(c + QPoint(3, 3)), f.view->mapToScene(c + QPoint(30, 30)))
                     .normalized());
    f.scene.setSelectionArea(band, Qt::IntersectsItemShape, f.view->viewportTransform());
    QVERIFY(item->isSelected());
    f.scene.clearSelection();
}

KAV_TEST(TestLegacyEditorFilter)
#include "tst_legacyeditorfilter.moc"
