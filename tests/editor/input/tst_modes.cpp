// The rules of the road-building modes, the keys and the view switches.
#include "inputfixture.h"

#include "genericgraphicsitem.h"
#include "itemtypes.h"
#include "layer.h"

#include "control/route.h"
#include "control/taz.h"
#include "road/connection.h"
#include "road/stopline.h"

#include "testregistry.h"

#include <QCursor>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include <cmath>
#include <functional>

using namespace Kavrela;
using namespace Kavrelga;
using InputTest::Fixture;
using InputTest::all;

namespace {

// J at the origin, an incoming edge along the x axis and an outgoing edge
// whose direction makes the lanes meet at exactly `angle` degrees.
struct Turn
{
    // x starts the incoming edge, j is the node both edges share, and y ends the outgoing edge.
    // turnAt shifts y alone to reach the angle.
    Node *x, *j, *y;
    Edge *in, *out;
};

// Measures with a local Connection that only gets the stop line of one lane and the start line of
// the other and is not added to the network. connectionSpeed later expects the connection made by
// the clicks to report the same lanesAngle.
double probeAngle(Lane *from, Lane *to)
{
    Connection probe;
    probe.setFrom(from->stopline());
    probe.setTo(to->startline());
    return probe.lanesAngle();
}

// Places y from plain trigonometry first, then corrects it by measuring, because the angle between
// the lanes need not equal the angle between the nodes. For 30 degrees the first guess is about
// (51.96, -30).
Turn turnAt(Fixture &f, double angle)
{
    Turn t;
    t.x = f.node(QPointF(-60, 0), Node::DeadEnd);
    t.j = f.node(QPointF(0, 0));
    const double rad = angle * M_PI / 180.0;
    // QLineF counts angles with y pointing down.
    QPointF far(60 * std::cos(rad), -60 * std::sin(rad));
    t.y = f.node(far, Node::DeadEnd);
    t.in = f.edge(t.x, t.j);
    t.out = f.edge(t.j, t.y);
    // Nudge the far node until the lanes meet at exactly the angle.
    for (int i = 0; i < 4000 && probeAngle(t.in->lane(0), t.out->lane(0)) != angle; ++i) {
        // A larger y turns the outgoing edge clockwise and lowers the angle, so a positive error
        // gives a positive step. This holds while the edge points to the right, as it does for all
        // angles of the table.
        const double got = probeAngle(t.in->lane(0), t.out->lane(0));
        // One degree on a radius of 60 is about 1.047 units of arc. Measuring 31 for a wanted 30
        // thus moves y by 1.047, from -30 to about -28.95. After 50 rounds fixed steps of 1e-13
        // search for the exact double, which the proportional step could keep missing.
        const double step = (i < 50 ? (got - angle) * 1.047 : (got > angle ? 1 : -1) * 1e-13);
        far = QPointF(far.x(), far.y() + step);
        // The next probe runs without a settle in between, so the loop relies on the edge
        // following its node at once.
        t.y->setPos(far);
    }
    f.settle();
    return t;
}

} // namespace

// Each test builds its own Fixture, so no mode, selection or undo step passes from one test to the
// next. Qt Test runs a slot once for each row of the slot with the same name and the suffix _data.
class ModeRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void otherButtonsDoNothing_data();
    void otherButtonsDoNothing();
    void edgeChainEnds();
    void connectionSpeed_data();
    void connectionSpeed();
    void laneWithoutStartlineKeepsFirst();
    void failedJoinEndsPair_data();
    void failedJoinEndsPair();
    void routeClassesAndBackspace();
    void routeQuestion_data();
    void routeQuestion();
    void shiftKeepsGeometryEdit();
    void markerNeverEndsGeometryEdit();
};

// The mode column holds the number that the editor reports in f.d->mode once the matching action
// is triggered.
void ModeRulesTest::otherButtonsDoNothing_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("mode");
    QTest::newRow("right, nodes") << int(Qt::RightButton) << 1;
    QTest::newRow("middle, nodes") << int(Qt::MiddleButton) << 1;
    QTest::newRow("right, polygon") << int(Qt::RightButton) << 15;
    QTest::newRow("middle, zone") << int(Qt::MiddleButton) << 17;
}

void ModeRulesTest::otherButtonsDoNothing()
{
    QFETCH(int, button);
    QFETCH(int, mode);
    Fixture f;
    // A number other than 1 and 15 picks the zone action, so a row for a further mode needs its
    // own branch here.
    QAction *action = mode == 1 ? f.d->addNodeAction
                                : mode == 15 ? f.d->addPolygonAction : f.d->addTazAction;
    action->trigger();
    // The snapshot and both recorders come after the trigger, so that only the effects of the
    // click are compared.
    const QByteArray before = UndoExactness::document(f.net);
    InputTest::Log log(f.edit);
    InputTest::Clicks clicked(f.edit);
    f.click(QPointF(5, 5), Qt::NoModifier, Qt::MouseButton(button));
    QCOMPARE(UndoExactness::document(f.net), before);
    QCOMPARE(f.stack->count(), 0);
    QCOMPARE(log.count(), 0);
    QCOMPARE(clicked.count(), 0);
    // The mode has to survive as well: these buttons neither draw nor cancel.
    QCOMPARE(f.d->mode, mode);
    QVERIFY(!f.d->currentTaz);
}

// Follows the start node of the chain through its states: set by the first node, kept by a click
// on the same node, cleared by empty space, and set again by the next node.
void ModeRulesTest::edgeChainEnds()
{
    Fixture f;
    Node *a = f.node(QPointF(-40, 0));
    Node *b = f.node(QPointF(30, 10));
    f.settle();
    f.d->addEdgeAction->trigger();
    f.moveClick(a->pos());
    QCOMPARE(f.d->chainStartNode.data(), a);
    f.moveClick(a->pos()); // the start node again
    QVERIFY(all<Edge>(f.net).isEmpty());
    QCOMPARE(f.d->chainStartNode.data(), a);
    QVERIFY(f.d->connectionLine);
    f.moveClick(QPointF(0, 40)); // empty space
    // The start node and the rubber line go together; a line without a start would have nothing to
    // hang on.
    QVERIFY(!f.d->chainStartNode);
    QVERIFY(!f.d->connectionLine);
    f.moveClick(b->pos());
    QCOMPARE(f.d->chainStartNode.data(), b);
    // Had the click on empty space kept a as the start, this click on b would have made an edge.
    QVERIFY(all<Edge>(f.net).isEmpty());
    QCOMPARE(f.stack->count(), 0);
}

// The expected column is a key, not a number: connectionSpeed turns it into the speed to compare.
// The rows sit on both sides of the limits: 29.9 and 335 keep the speed of the from-lane, 30 and
// 329.9 give 20.0, and exactly 330 gives the default.
void ModeRulesTest::connectionSpeed_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<QString>("expected");
    QTest::newRow("29.9: the from-lane's") << 29.9 << "lane";
    QTest::newRow("30: 20.0") << 30.0 << "20";
    QTest::newRow("330: the default") << 330.0 << "default";
    QTest::newRow("329.9: 20.0") << 329.9 << "20";
    QTest::newRow("335: the from-lane's") << 335.0 << "lane";
}

void ModeRulesTest::connectionSpeed()
{
    QFETCH(double, angle);
    QFETCH(QString, expected);
    Fixture f;
    Turn t = turnAt(f, angle);
    // Stops here if the search in turnAt ran out of rounds, since a speed measured at another
    // angle would prove nothing.
    QCOMPARE(probeAngle(t.in->lane(0), t.out->lane(0)), angle);
    // 13.5 differs from 20.0, so the result shows which branch set the speed.
    t.in->lane(0)->setMaxSpeed(13.5);
    // Counted beforehand because the junction may hold connections already; the two clicks must
    // add exactly one.
    const int before = all<Connection>(f.net).size();
    f.d->addLanesConnectionAction->trigger();
    f.click(Fixture::onLane(t.in->lane(0), 0.5));
    f.click(Fixture::onLane(t.out->lane(0), 0.5));
    const QList<Connection *> conns = all<Connection>(f.net);
    QCOMPARE(conns.size(), before + 1);
    // Counts on the newest connection being listed last.
    Connection *made = conns.last();
    QCOMPARE(made->lanesAngle(), angle);
    // A key other than lane and 20 falls through to the speed of a freshly constructed Connection.
    const double want = expected == QLatin1String("lane") ? 13.5
                        : expected == QLatin1String("20") ? 20.0
                                                          : Connection().maxSpeed();
    QCOMPARE(made->maxSpeed(), want);
}

// A connection runs from a stop line to a start line, so a lane without a start line cannot be its
// target. The second click is then ignored, and the first lane stays picked for another try.
void ModeRulesTest::laneWithoutStartlineKeepsFirst()
{
    Fixture f;
    Node *x = f.node(QPointF(-60, 0), Node::DeadEnd);
    Node *j = f.node(QPointF(0, 0));
    Node *w = f.node(QPointF(-60, 30), Node::DeadEnd);
    Edge *in = f.edge(x, j);
    Edge *other = f.edge(w, j); // starts at a dead end: no start line
    f.settle();
    // Guards the setup: with a start line here the click below would be a valid second pick.
    QVERIFY(!other->lane(0)->hasStartline(nullptr));
    const int before = all<Connection>(f.net).size();
    f.d->addLanesConnectionAction->trigger();
    f.click(Fixture::onLane(in->lane(0), 0.5));
    f.click(Fixture::onLane(other->lane(0), 0.5));
    QCOMPARE(all<Connection>(f.net).size(), before);
    QCOMPARE(f.d->firstLane.data(), in->lane(0));
    QVERIFY(f.d->connectionLine);
    QCOMPARE(f.stack->count(), 0);
}

void ModeRulesTest::failedJoinEndsPair_data()
{
    QTest::addColumn<bool>("armsOfOneJunction");
    QTest::addColumn<QString>("message"); // empty: the network's own
    QTest::newRow("a dead end and a junction") << false << QString();
    QTest::newRow("two arms of one junction")
        << true
        << QStringLiteral("Unable to create connection: both edges included in nodes end with "
                          "the same junction J");
}

// Clicks two nodes that cannot be joined, then checks that exactly one critical message appears,
// that the document and the undo stack are untouched, and that the pair is forgotten.
void ModeRulesTest::failedJoinEndsPair()
{
    QFETCH(bool, armsOfOneJunction);
    QFETCH(QString, message);
    Fixture f;
    Node *a = f.node(QPointF(-20, 0), Node::DeadEnd);
    Node *b = f.node(QPointF(20, 0), armsOfOneJunction ? Node::DeadEnd : Node::Junction);
    if (armsOfOneJunction) {
        Node *j = f.node(QPointF(0, 40));
        // The expected message names the junction by its object name, so the name has to match the
        // text in the data row.
        j->setObjectName(QStringLiteral("J"));
        f.edge(a, j);
        f.edge(j, b);
    }
    f.settle();
    // Taken after the edges are built and settled, so that the comparison covers the join alone.
    const QByteArray before = UndoExactness::document(f.net);
    InputTest::Log log(f.edit);
    f.d->joinNodesAction->trigger();
    f.moveClick(a->pos());
    f.moveClick(b->pos());
    QCOMPARE(log.count(), 1);
    QCOMPARE(int(log.levels.at(0)), int(QtCriticalMsg));
    // The log has to pass on the network's own error text, whatever it says; the next check pins
    // the wording where the row gives one.
    QCOMPARE(log.texts.at(0), f.net->errorString());
    if (!message.isEmpty())
        QCOMPARE(log.texts.at(0), message);
    QCOMPARE(UndoExactness::document(f.net), before);
    QCOMPARE(f.stack->count(), 0);
    QVERIFY(!f.d->chainStartNode);
    // b was the second node of the failed pair. It now becomes the first of a new one, which shows
    // that nothing of the old pair is left.
    f.moveClick(b->pos()); // a new pair starts
    QCOMPARE(f.d->chainStartNode.data(), b);
}

// Draws a route over two edges and takes it back with Backspace, one edge for each press. Nothing
// reaches the undo stack at any point, because the route is never finished with an edge in it.
void ModeRulesTest::routeClassesAndBackspace()
{
    Fixture f;
    Node *x = f.node(QPointF(-60, 0), Node::DeadEnd);
    Node *j = f.node(QPointF(0, 0));
    Node *y = f.node(QPointF(60, 0), Node::DeadEnd);
    Edge *in = f.edge(x, j);
    Edge *out = f.edge(j, y);
    // Set before the route begins, because the route takes its vehicle classes from the first lane
    // clicked.
    in->lane(0)->setAllowed(Lane::vcTram | Lane::vcBus);
    f.settle();
    f.d->addRouteAction->trigger();
    f.click(Fixture::onLane(in->lane(0), 0.5)); // no lane under the pointer yet
    QVERIFY(all<Route>(f.net).isEmpty());
    f.moveClick(Fixture::onLane(in->lane(0), 0.5));
    QCOMPARE(all<Route>(f.net).size(), 1);
    Route *route = all<Route>(f.net).first();
    QCOMPARE(route->allowedVehicles(), Lane::VehicleClasses(Lane::vcTram | Lane::vcBus));
    f.moveClick(Fixture::onLane(out->lane(0), 0.5));
    QCOMPARE(route->controlEdgeCount(), 2);
    f.key(Qt::Key_Backspace);
    QCOMPARE(route->controlEdges(), QList<Edge *>{in});
    // The picked lane is forgotten as well, although the pointer has not moved since the click.
    QVERIFY(!f.d->firstLane);
    // The first of these two presses removes the last edge. The second finds the route empty and
    // changes nothing: the route stays current and can still be extended.
    f.key(Qt::Key_Backspace);
    f.key(Qt::Key_Backspace);
    QCOMPARE(all<Route>(f.net).size(), 1);
    QCOMPARE(route->controlEdgeCount(), 0);
    QCOMPARE(f.d->currentRoute.data(), route);
    QCOMPARE(f.stack->count(), 0);
    // A route without control edges is dropped when the mode ends.
    f.key(Qt::Key_Escape);
    QVERIFY(all<Route>(f.net).isEmpty());
    QCOMPARE(f.stack->count(), 0);
}

void ModeRulesTest::routeQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("finished");
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << int(QMessageBox::No) << false;
    // Any answer but No counts as Yes.
    QTest::newRow("closed") << int(QMessageBox::Escape) << true;
}

// The click opens a modal box and does not return until it is closed, so the answer has to come
// from a timer that fires inside the event loop of the box.
void ModeRulesTest::routeQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, finished);
    Fixture f;
    Node *x = f.node(QPointF(-60, 0), Node::DeadEnd);
    Node *j = f.node(QPointF(0, 0));
    Edge *in = f.edge(x, j);
    f.settle();
    f.d->addRouteAction->trigger();
    f.moveClick(Fixture::onLane(in->lane(0), 0.5));
    QCOMPARE(all<Route>(f.net).size(), 1);
    // The pointer left the lane without a move the editor saw: the click
    // finds no lane and asks.
    QString question;
    // A std::function rather than auto, because the lambda names itself to be scheduled again. It
    // holds its locals by reference, so they have to live until the box is answered.
    std::function<void()> answerIt = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The box may not be up yet when the timer fires; look again in 10 ms.
        if (!box) {
            QTimer::singleShot(10, answerIt);
            return;
        }
        question = box->text();
        if (answer == QMessageBox::Escape)
            box->reject();
        else
            box->button(QMessageBox::StandardButton(answer))->click();
    };
    // Queued before the click, since no line after the click runs while the box is open.
    QTimer::singleShot(0, answerIt);
    f.click(QPointF(-30, 40));
    QCOMPARE(question, QStringLiteral("Finish the route?"));
    // Mode 0 means that no mode is active; 12 is the route mode still running.
    QCOMPARE(f.d->mode, finished ? 0 : 12);
    // The route becomes an undo step only when it is finished. After No it is in the network but
    // not yet recorded.
    QCOMPARE(f.stack->count(), finished ? 1 : 0);
    QCOMPARE(all<Route>(f.net).size(), 1);
}

void ModeRulesTest::shiftKeepsGeometryEdit()
{
    Fixture f;
    Node *a = f.node(QPointF(-40, 0));
    Node *b = f.node(QPointF(40, 0));
    Edge *e = f.edge(a, b, 2);
    f.settle();
    GenericGraphicsItem *item = f.net->object2item(e);
    QVERIFY(item);
    f.d->startGeometryEdit(item);
    // The edge runs along the x axis, so a point 45 units off it is empty space. The same click is
    // made with and without Shift, which leaves the key as the only difference.
    f.click(QPointF(0, 45), Qt::ShiftModifier);
    QCOMPARE(f.d->geometryEditItems.size(), 1);
    f.click(QPointF(0, 45));
    QVERIFY(f.d->geometryEditItems.isEmpty());
}

void ModeRulesTest::markerNeverEndsGeometryEdit()
{
    Fixture f;
    Node *a = f.node(QPointF(-40, 0));
    Node *b = f.node(QPointF(40, 0));
    Edge *e = f.edge(a, b, 2);
    f.settle();
    f.d->startGeometryEdit(f.net->object2item(e));
    QGraphicsItem *marker = nullptr;
    // The scene can hold hidden markers too, and a click has to land on one that is shown. Which
    // of the visible ones is taken does not matter.
    for (QGraphicsItem *gi : f.scene.items()) {
        if (gi->type() == GeometryEditorMarkerType && gi->isVisible())
            marker = gi;
    }
    QVERIFY(marker);
    // The marker gives scene coordinates while the fixture clicks in network coordinates, hence
    // the conversion.
    const QPointF at = f.net->geoUtil()->geoToXY(marker->scenePos());
    f.click(at);
    QCOMPARE(f.d->geometryEditItems.size(), 1);
    f.click(at, Qt::ShiftModifier);
    QCOMPARE(f.d->geometryEditItems.size(), 1);
}

class KeysAndSwitchesTest : public QObject
{
    Q_OBJECT

private slots:
    void escapeEndsModeThenHighlight();
    void ctrlCursor_data();
    void ctrlCursor();
    void selectAnother();
    void setLayerVisible();
    void deleteInTree();
};

void KeysAndSwitchesTest::escapeEndsModeThenHighlight()
{
    Fixture f;
    Node *x = f.node(QPointF(-60, 0), Node::DeadEnd);
    Node *j = f.node(QPointF(0, 0));
    Edge *in = f.edge(x, j);
    f.settle();
    f.d->addRouteAction->trigger();
    // Hovering alone highlights the lane and picks it as the first lane; no click is needed.
    f.move(Fixture::onLane(in->lane(0), 0.5));
    QVERIFY(f.d->highlightedItem);
    QCOMPARE(f.d->firstLane.data(), in->lane(0));
    f.key(Qt::Key_Escape);
    QCOMPARE(f.d->mode, 0);
    QVERIFY(!f.d->addRouteAction->isChecked());
    QVERIFY(!f.d->highlightedItem);
    // The override cursor belongs to the whole application, so one left behind would carry over
    // into later tests.
    QVERIFY(!QApplication::overrideCursor());
}

// The state column names what ctrlCursor starts before it presses Ctrl; "none" matches no branch
// there and leaves the editor idle.
void KeysAndSwitchesTest::ctrlCursor_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("shown");
    QTest::newRow("geometry edit") << "edit" << true;
    QTest::newRow("polygon drawing") << "polygon" << true;
    QTest::newRow("edge mode") << "edges" << false;
    QTest::newRow("no mode") << "none" << false;
}

void KeysAndSwitchesTest::ctrlCursor()
{
    QFETCH(QString, state);
    QFETCH(bool, shown);
    Fixture f;
    Node *a = f.node(QPointF(-40, 0));
    Node *b = f.node(QPointF(40, 0));
    Edge *e = f.edge(a, b, 2);
    f.settle();
    if (state == QLatin1String("edit"))
        f.d->startGeometryEdit(f.net->object2item(e));
    else if (state == QLatin1String("polygon"))
        f.d->addPolygonAction->trigger();
    else if (state == QLatin1String("edges"))
        f.d->addEdgeAction->trigger();
    // Shape and pixmap are copied before the key press, because the pointer leads into Qt's own
    // stack of cursors, which the press may change.
    const QCursor *modeCursor = QApplication::overrideCursor();
    const Qt::CursorShape modeShape = modeCursor ? modeCursor->shape() : Qt::ArrowCursor;
    const QPixmap modePixmap = modeCursor ? modeCursor->pixmap() : QPixmap();
    // Press and release are sent apart, so that the checks in between see Ctrl held down.
    QTest::keyPress(f.view, Qt::Key_Control);
    const QCursor *now = QApplication::overrideCursor();
    if (shown) {
        QVERIFY(now);
        // The expected pixmap is loaded separately and has a cache key of its own, so the images
        // are compared. The other branch compares cache keys, because there the very same pixmap
        // has to stay.
        QCOMPARE(now->pixmap().toImage(),
                 QPixmap(QStringLiteral(":/kavrelga/cursors/add_mid_point_cursor.png")).toImage());
        QCOMPARE(now->hotSpot(), QPoint(2, 2));
    } else {
        QCOMPARE(bool(now), bool(modeCursor));
        if (now) {
            QCOMPARE(now->shape(), modeShape);
            QCOMPARE(now->pixmap().cacheKey(), modePixmap.cacheKey());
        }
    }
    QTest::keyRelease(f.view, Qt::Key_Control);
    if (shown)
        QVERIFY(!QApplication::overrideCursor());
}

void KeysAndSwitchesTest::selectAnother()
{
    Fixture f;
    Node *a = f.node(QPointF(-40, 0));
    Node *b = f.node(QPointF(40, 0));
    f.settle();
    // Selecting a first shows that the slot replaces the selection instead of adding to it.
    f.net->object2item(a)->setSelected(true);
    QAction action(nullptr);
    action.setData(b->id());
    // Called by name at run time, so a renamed slot shows up as a failed check and not as a
    // compile error.
    QMetaObject::invokeMethod(f.edit, "selectAnother", Q_ARG(QAction *, &action));
    const QList<QGraphicsItem *> sel = f.scene.selectedItems();
    QCOMPARE(sel.size(), 1);
    QCOMPARE(sel.first(), static_cast<QGraphicsItem *>(f.net->object2item(b)));
    // An id of no object leaves the selection.
    action.setData(123456);
    QMetaObject::invokeMethod(f.edit, "selectAnother", Q_ARG(QAction *, &action));
    QCOMPARE(f.scene.selectedItems().size(), 1);
}

void KeysAndSwitchesTest::setLayerVisible()
{
    Fixture f;
    Layer *nodes = f.net->layer(Networkg::layerNodes);
    QVERIFY(nodes);
    QList<bool> before;
    for (Layer *l : f.net->layers())
        before << l->isVisible();
    // An unknown name must leave each layer as it was; both lists are filled in the order of
    // layers(), which makes them comparable entry by entry.
    f.edit->setLayerVisible(QStringLiteral("no such layer"), false);
    QList<bool> after;
    for (Layer *l : f.net->layers())
        after << l->isVisible();
    QCOMPARE(after, before);
    f.edit->setLayerVisible(Networkg::layerNodes, false);
    QVERIFY(!nodes->isVisible());
    f.edit->setLayerVisible(Networkg::layerNodes, true);
    QVERIFY(nodes->isVisible());
}

// Sends Delete to the tree in two ways: by calling the editor's event filter directly, which
// exposes its return value, and as a real key event, which shows that the filter is installed on
// the tree.
void KeysAndSwitchesTest::deleteInTree()
{
    Fixture f;
    Node *a = f.node(QPointF(-40, 0));
    Node *b = f.node(QPointF(40, 0));
    f.settle();
    QTreeWidget *tree = f.edit->objectsTree();
    const QList<QTreeWidgetItem *> rows = f.d->objectItems.values(a);
    QVERIFY(!rows.isEmpty());
    rows.first()->setSelected(true);
    QKeyEvent probe(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // The key still reaches the tree...
    QVERIFY(!f.edit->eventFilter(tree, &probe));
    // Lets work that the removal leaves to later events finish before the nodes are counted.
    f.flush();
    QCOMPARE(all<Node>(f.net).size(), 1);
    QCOMPARE(all<Node>(f.net).first(), b);
    QCOMPARE(f.stack->count(), 1);
    // ...and through the tree's own event delivery.
    f.d->objectItems.values(b).first()->setSelected(true);
    QTest::keyClick(tree, Qt::Key_Delete);
    f.flush();
    QVERIFY(all<Node>(f.net).isEmpty());
}

KAV_TEST(ModeRulesTest)
KAV_TEST(KeysAndSwitchesTest)
#include "tst_modes.moc"
