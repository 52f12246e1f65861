// Scene clicks of the legacy editor's drawing tools: scripted cases per tool
// (objects made, messages, undo entries, undoing all gives back the starting
// document), and picks and hovered items that go between two clicks.
#include "controllerfixture.h"

#include "modalanswerer.h"
#include "testregistry.h"

#include "legacy/control/compositedetector.h"
#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/control/emergencydetector.h"
#include "legacy/control/granule.h"
#include "legacy/control/ptstop.h"
#include "legacy/control/route.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/split.h"
#include "legacy/road/stopline.h"
#include "legacy/road/walkingarea.h"
#include "legacy/scene/connectionline.h"
#include "legacy/scene/itemtypes.h"
#include "legacy/editor/undocommands.h"
#include "propertyeditor/objecteditortree.h"

#include <QAction>
#include <QGraphicsEllipseItem>
#include <QGuiApplication>
#include <QMap>
#include <QMessageBox>
#include <QUndoStack>
#include <QtTest>

#include <functional>

using namespace LegacyControllerTest;

namespace {

using Message = QPair<QString, int>; // text, QtMsgType

// One scripted run: an editor with an undo stack on a network the case
// builds, the messages it logs.
struct Run : Editor
{
    // Clicks are sent as viewport pixels, so the view has to be sized, shown and centred before a
    // case runs. The networks of the cases are laid out around at(0, 0), the point in the middle.
    Run()
    {
        // The stack is made before a case does anything, so its entry count at the end is the
        // number of edits the script recorded. What a case builds directly on the network makes no
        // entry.
        stack = edit->createUndoStack();
        view->setZoom(17);
        view->resize(1000, 800);
        view->show();
        view->centerOn(at(0, 0));
        // The editor is the context object, so the connection goes when it does. Messages logged
        // before this line are not in the log that a case compares.
        QObject::connect(edit, &NetEdit::logMessage, edit,
                         [this](const QString &text, QtMsgType type) {
                             log << Message(text, int(type));
                         });
    }
    // Override cursors are a stack kept by the application, not by the view, so they would outlive
    // this editor. One restore takes off one cursor, hence the loop until none is left.
    ~Run()
    {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    // Turns a tool on (or off).
    void tool(const char *name) { action(name)->trigger(); }
    // Geographic points are used as scene coordinates. The result is a whole pixel, so a click can
    // land slightly beside the point asked for; checks on positions and angles allow for that.
    QPoint px(const QPointF &geo) const { return view->mapFromScene(geo); }
    // Brings the shapes of the items up to date and lets pending events run, so that a pixel
    // worked out next, and what lies under it, belong to the network as it is now.
    void settle()
    {
        net->forceUpdateGeometry();
        QCoreApplication::processEvents();
    }
    // A left click on the view at a geographic point, mods held; the click
    // reaches the tool one event-loop pass after the press.
    void click(const QPointF &geo, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // This comes before px() is called: a position taken first could be that of an earlier
        // state of the view.
        settle();
        // Press and release go out without a move before them, so whatever the last hover step
        // marked is still marked when the tool gets the click. Use moveClick() for a pointer that
        // really travels there.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, px(geo));
        QCoreApplication::processEvents();
        // The first pass hands the click to the tool, the second runs what the tool posted while
        // handling it.
        QCoreApplication::processEvents();
        // processEvents() leaves objects given to deleteLater() alive here, so their deletion is
        // sent out by hand. A tool that kept a pointer to one of them then shows it at the next
        // click rather than at the end of the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void click(double x, double y, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        click(at(x, y), mods);
    }
    // The pointer moves there (the hover step of the tool runs).
    void moveTo(const QPointF &geo)
    {
        settle();
        const QPoint p = px(geo);
        // No button is held, so the view sees a hover and not a drag. The event is sent, not
        // posted: the marks of the hover step can be checked as soon as this returns.
        QMouseEvent ev(QEvent::MouseMove, p, view->viewport()->mapToGlobal(p), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &ev);
    }
    // The order of a user's hand: the hover step marks the item under the pointer, then the click
    // arrives at the same place.
    void moveClick(const QPointF &geo, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        moveTo(geo);
        click(geo, mods);
    }
    void moveClick(double x, double y) { moveClick(at(x, y)); }
    // The state the hover step leaves over an item.
    void hover(NetObject *obj) { d->hoverItem = item(obj); }

    // Registered objects by class name.
    QMap<QString, int> census() const
    {
        // findChildren() goes down the whole object tree, so lanes below edges and splits below
        // lanes are counted too. The key is the exact class of the object, not a base class.
        QMap<QString, int> n;
        for (NetObject *obj : net->findChildren<NetObject *>()) {
            // An object with id 0 is left out of the count, though all() still returns it.
            if (obj->id() != 0)
                ++n[QString::fromLatin1(obj->metaObject()->className())];
        }
        return n;
    }
    // Searches the whole tree and, unlike census(), does not look at ids. The cases index the
    // result by the order in which they added the objects: at(0) is the first edge built, at(1)
    // the second.
    template <class T> QList<T *> all() const { return net->findChildren<T *>(); }
    // For an empty list the index is -1, for which value() gives a null pointer where at() would
    // assert. A check that uses the result must know that an object exists.
    template <class T> T *last() const { return all<T>().value(all<T>().size() - 1); }

    QUndoStack *stack = nullptr;
    QList<Message> log;
};

// The point at a share of the lane's length from its first point: 0.5 is the middle, 0.9 is close
// to the end node and 0.1 close to the start node of a forward lane.
QPointF onLane(Lane *lane, double fraction)
{
    const GeoPolyline &sk = lane->fullSkeleton();
    QPointF p;
    // The point comes back through the last argument. The return value is not looked at, so p
    // would stay (0, 0) if nothing were written to it.
    sk.lineAtDistance(sk.length() * fraction, true, &p);
    return p;
}

// A junction J at the origin with dead ends A west and B east: edges A→J and
// J→B, one forward lane each.
struct Cross
{
    // Unset until build() has run. The nodes stay in the network, so a temporary Cross may build
    // them and go; its pointers are kept only where a case needs them.
    Node *a, *j, *b;
    // Built in this order, so all<Edge>().at(0) is the edge into J and at(1) the edge out of it.
    // Many scripts rely on that.
    Edge *in, *out;
    void build(Run &r, Node::Type jType = Node::Junction)
    {
        // The nodes get names because the checks tell them apart by objectName().
        a = r.addNode(-100, 0, QStringLiteral("A"), Node::DeadEnd);
        j = r.addNode(0, 0, QStringLiteral("J"), jType);
        b = r.addNode(100, 0, QStringLiteral("B"), Node::DeadEnd);
        in = r.addEdge(a, j, 1, 0);
        out = r.addEdge(j, b, 1, 0);
        // The callers read lane shapes right after this, for detector distances and for the points
        // to click.
        RoadFixture::update(*r.net);
    }
    // With the lane connection through J.
    void buildConnected(Run &r)
    {
        build(r);
        auto *c = new Connection(r.net);
        // A connection runs from the stop line at the end of the lane into J to the start line of
        // the lane out of J. This is what lets a route go on from the first edge to the second.
        c->setFrom(in->lane(0)->stopline());
        c->setTo(out->lane(0)->startline());
        r.net->addItem(c, 0);
        RoadFixture::update(*r.net);
    }
};

// Puts one detector on the lane and a group around it, straight into the network and so without
// undo entries. The detector is a child of the lane, the group a child of the lane's edge, as the
// tool itself makes them.
DetectorGroup *groupOn(Run &r, Lane *lane, double fraction)
{
    auto *detector = new Detector(lane);
    // The distance is worked out once from the present length of the skeleton: with 0.8 on a lane
    // of 100 m it is 80. It does not follow later changes of the lane.
    detector->setDistance(lane->skeleton().length() * fraction);
    r.net->addItem(detector, 0);
    auto *group = new DetectorGroup(lane->edge());
    // The group has its detector before it goes into the network, so it is never in there empty.
    group->addDetector(detector);
    r.net->addItem(group, 0);
    return group;
}

// One row of clicks(): build lays out the starting network, script does what the user does, and
// the rest is what must have come of it. The functions are stored and run later, so those made in
// a loop capture the loop variable by value.
struct Case
{
    const char *name;
    // Runs before the starting document is saved. What it adds is neither counted as made nor
    // taken away by undoing.
    std::function<void(Run &)> build;
    std::function<void(Run &)> script;
    // Change in the number of objects per class between build and the end of the script. A class
    // that is not listed must not have changed, and a negative number means objects that went.
    QMap<QString, int> made;
    // The whole log in order, text and type. An empty list means that nothing may be logged,
    // unless checksLog is set.
    QList<Message> messages;
    // Compared after check has run, so a check may still end a tool that records its work on
    // leaving.
    int entries;
    // Looks at the end state before anything is undone.
    std::function<void(Run &)> check;
    // The check compares the log itself (texts known only at run time).
    bool checksLog = false;
};

const Message critical(const char *text)
{
    return Message(QString::fromLatin1(text), QtCriticalMsg);
}

const Message warning(const char *text)
{
    return Message(QString::fromLatin1(text), QtWarningMsg);
}

// The table is filled at the first call and kept. clicks_data() and clicks() both come here, so an
// index handed over as row data means the same case in both.
QList<Case> &cases()
{
    static QList<Case> list;
    // Without this a second call would append all the cases again.
    if (!list.isEmpty())
        return list;
    // For a case whose counts, messages and entries already say everything.
    auto none = [](Run &) {};

    // --- mode 3
    list << Case{"3: dead ends A, B, C chain two edges",
                 [](Run &r) {
                     r.addNode(0, 0, QStringLiteral("A"), Node::DeadEnd);
                     r.addNode(100, 0, QStringLiteral("B"), Node::DeadEnd);
                     r.addNode(200, 0, QStringLiteral("C"), Node::DeadEnd);
                 },
                 [](Run &r) {
                     // The tool is left on at the end: each click after the first makes an edge
                     // from the node before it, so three clicks give A to B and B to C.
                     r.tool("addEdge");
                     r.moveClick(0, 0);
                     r.moveClick(100, 0);
                     r.moveClick(200, 0);
                 },
                 {{"Edge", 2}, {"Lane", 4}, {"Split", 4}, {"Stopline", 8}},
                 {},
                 2,
                 [](Run &r) {
                     // Without a template edge a new edge gets one lane each way. Two edges give 4
                     // lanes, and with one split and two stop lines per lane that is 4 splits and
                     // 8 stop lines.
                     const QList<Edge *> edges = r.all<Edge>();
                     QCOMPARE(edges.size(), 2);
                     QCOMPARE(edges.at(0)->start()->objectName(), QStringLiteral("A"));
                     QCOMPARE(edges.at(0)->end()->objectName(), QStringLiteral("B"));
                     QCOMPARE(edges.at(1)->start()->objectName(), QStringLiteral("B"));
                     QCOMPARE(edges.at(1)->end()->objectName(), QStringLiteral("C"));
                     QCOMPARE(edges.at(0)->lanesCount(), 2);
                     // The forward lane comes first, the backward one second.
                     QVERIFY(edges.at(0)->lane(0)->forward());
                     QVERIFY(!edges.at(0)->lane(1)->forward());
                     // The chain goes on: a further click on a node would make an edge starting at
                     // C.
                     QCOMPARE(r.d->chainStartNode->objectName(), QStringLiteral("C"));
                 }};
    // The same two nodes clicked in either order must give the same edge, out of the dead end and
    // into the junction. The order of the clicks does not set its direction.
    for (const bool junctionFirst : {true, false}) {
        list << Case{junctionFirst ? "3: junction, then dead end: edge from the dead end"
                                   : "3: dead end, then junction: edge from the dead end",
                     [](Run &r) {
                         r.addNode(0, 0, QStringLiteral("J"), Node::Junction);
                         r.addNode(100, 0, QStringLiteral("D"), Node::DeadEnd);
                     },
                     [junctionFirst](Run &r) {
                         r.tool("addEdge");
                         // The junction is at x = 0 and the dead end at x = 100, so the flag swaps
                         // the two clicks.
                         r.moveClick(junctionFirst ? 0 : 100, 0);
                         r.moveClick(junctionFirst ? 100 : 0, 0);
                     },
                     {{"Edge", 1}, {"Lane", 2}, {"Split", 2}, {"Stopline", 4}},
                     {},
                     1,
                     [](Run &r) {
                         Edge *edge = r.last<Edge>();
                         QCOMPARE(edge->start()->objectName(), QStringLiteral("D"));
                         QCOMPARE(edge->end()->objectName(), QStringLiteral("J"));
                     }};
    }
    list << Case{"3: template splits at 0, 10 and 500 m on a 200 m lane",
                 [](Run &r) {
                     // The template lies 300 m off the nodes that are clicked and is 600 m long,
                     // so a split at 500 m fits on it but not on the new lane of 200 m.
                     Node *t1 = r.addNode(0, 300, QString(), Node::DeadEnd);
                     Node *t2 = r.addNode(600, 300, QString(), Node::DeadEnd);
                     Edge *tpl = r.addEdge(t1, t2, 1, 0);
                     Lane *lane = tpl->lane(0);
                     // Values that differ from those of the split at 10 m, so the check can tell
                     // which split of the template each new one was copied from.
                     lane->split(0)->setAllowed(Split::vcPedestrian);
                     lane->split(0)->setMaxSpeed(33);
                     // The distance serves as the speed as well: a split found at 10 m must carry
                     // the speed 10.
                     for (const double at : {10.0, 500.0}) {
                         auto *split = new Split(lane);
                         split->setDistance(at);
                         split->setMaxSpeed(at);
                         lane->addSplit(split);
                         r.net->addItem(split, 0);
                     }
                     // From here on new edges take their lanes from this one: one forward lane,
                     // where a new edge without a template gets two.
                     r.d->templateEdge = tpl;
                     r.addNode(0, 0, QStringLiteral("A"), Node::DeadEnd);
                     r.addNode(200, 0, QStringLiteral("B"), Node::DeadEnd);
                 },
                 [](Run &r) {
                     r.tool("addEdge");
                     r.moveClick(0, 0);
                     r.moveClick(200, 0);
                 },
                 {{"Edge", 1}, {"Lane", 1}, {"Split", 2}, {"Stopline", 2}},
                 {},
                 1,
                 [](Run &r) {
                     // The template is an edge too, so the new one is taken from the end of the
                     // list.
                     Lane *lane = r.last<Edge>()->lane(0);
                     // The splits at 0 and 10 m are copied. The one at 500 m lies beyond the 200 m
                     // of the new lane and is left out.
                     QCOMPARE(lane->splitCount(), 2);
                     QCOMPARE(lane->split(0)->allowed(), Split::VehicleClasses(Split::vcPedestrian));
                     QCOMPARE(lane->split(0)->maxSpeed(), 33.0);
                     QCOMPARE(lane->split(1)->distance(), 10.0);
                     QCOMPARE(lane->split(1)->maxSpeed(), 10.0);
                 }};
    list << Case{"3: a click on nothing ends the chain",
                 [](Run &r) { r.addNode(0, 0, QStringLiteral("A"), Node::DeadEnd); },
                 [](Run &r) {
                     r.tool("addEdge");
                     r.moveClick(0, 0);
                     // Makes sure the first click did start a chain. Without this the checks for
                     // null at the end would hold even if the click had missed the node.
                     QVERIFY(r.d->previewLine);
                     r.moveClick(300, 300);
                 },
                 {},
                 {},
                 0,
                 [](Run &r) {
                     QVERIFY(!r.d->chainStartNode);
                     QVERIFY(!r.d->previewLine);
                 }};

    // --- mode 4
    list << Case{"4: a connection, then the same pair again",
                 [](Run &r) { Cross().build(r); },
                 [](Run &r) {
                     r.tool("addLanesConnection");
                     // The first round makes the connection, the second clicks the same two lanes
                     // and must add nothing but the message. Hence one connection and one entry
                     // after four clicks.
                     for (int i = 0; i < 2; ++i) {
                         r.moveClick(onLane(r.all<Edge>().at(0)->lane(0), 0.5));
                         r.moveClick(onLane(r.all<Edge>().at(1)->lane(0), 0.5));
                     }
                 },
                 {{"Connection", 1}},
                 {critical("Connection alreay exists")},
                 1,
                 [](Run &r) {
                     // The refused pair is dropped whole: the next click begins a new pick.
                     QVERIFY(!r.d->connectionStartLane);
                     QVERIFY(!r.d->previewLine);
                 }};
    list << Case{"4: a lane that starts at a dead end keeps the first pick",
                 [](Run &r) { Cross().build(r); },
                 [](Run &r) {
                     r.tool("addLanesConnection");
                     // The lane from J to B is picked first, then the lane from A to J. The second
                     // starts at the dead end A, so nothing can lead into it; the click is passed
                     // over without a message.
                     r.moveClick(onLane(r.all<Edge>().at(1)->lane(0), 0.5));
                     r.moveClick(onLane(r.all<Edge>().at(0)->lane(0), 0.5));
                 },
                 {},
                 {},
                 0,
                 [](Run &r) {
                     // The pick and its preview line stand, so the user can go on and click
                     // another second lane.
                     QCOMPARE(r.d->connectionStartLane.data(), r.all<Edge>().at(1)->lane(0));
                     QVERIFY(r.d->previewLine);
                 }};

    list << Case{"4: a first lane that ends at a dead end gives no connection",
                 [](Run &r) {
                     Cross c;
                     c.build(r);
                     // A second way out of J. Its edge is at(2), and its lane starts at a
                     // junction, so as a second pick it is acceptable; what fails in this case is
                     // the first pick.
                     Node *n = r.addNode(0, 100, QStringLiteral("N"), Node::DeadEnd);
                     r.addEdge(c.j, n, 1, 0);
                     RoadFixture::update(*r.net);
                 },
                 [](Run &r) {
                     r.tool("addLanesConnection");
                     // This lane ends at the dead end B. The click is taken as a first pick all
                     // the same, and the refusal comes with the second click.
                     r.moveClick(onLane(r.all<Edge>().at(1)->lane(0), 0.5));
                     r.moveClick(onLane(r.all<Edge>().at(2)->lane(0), 0.5));
                 },
                 {},
                 {},
                 0,
                 [](Run &r) {
                     // Here, unlike in the case before, the first pick is the one at fault, so it
                     // is dropped with its preview line.
                     QVERIFY(!r.d->connectionStartLane);
                     QVERIFY(!r.d->previewLine);
                     // The text holds the lane's printable name, which exists only once the
                     // network is built. That is why the case compares the log itself.
                     const QString name = r.all<Edge>().at(1)->lane(0)->printableName();
                     QCOMPARE(r.log, QList<Message>{critical(qPrintable(
                                         QStringLiteral("Lane %1 ends at a dead end: no "
                                                        "connection can leave it")
                                             .arg(name)))});
                 },
                 true};

    // --- mode 5
    list << Case{"5: Control groups on one edge; another edge is refused",
                 [](Run &r) { Cross().build(r); },
                 [](Run &r) {
                     const QList<Edge *> edges = r.all<Edge>();
                     r.tool("addDetector");
                     r.moveClick(onLane(edges.at(0)->lane(0), 0.3));
                     // Control makes a group of this detector and the one clicked before it. The
                     // detector and the group go into one undo entry.
                     r.moveClick(onLane(edges.at(0)->lane(0), 0.6), Qt::ControlModifier);
                     // The detector is made, but a group stays within one edge, so this one is
                     // left out of it and the warning is logged. That gives three detectors, two
                     // of them in the group, and three entries.
                     r.moveClick(onLane(edges.at(1)->lane(0), 0.5), Qt::ControlModifier);
                     r.tool("addDetector");
                 },
                 {{"Detector", 3}, {"DetectorGroup", 1}},
                 {warning("You can not add detector from different edge to group")},
                 3, // the group is recorded with the detector that made it
                 [](Run &r) {
                     DetectorGroup *group = r.last<DetectorGroup>();
                     // The group hangs below the edge whose lanes carry its detectors.
                     QCOMPARE(group->parent(), r.all<Edge>().at(0));
                     QCOMPARE(group->detectors().size(), 2);
                 }};
    // A group on one edge holding a detector of another could not be read
    // back: such a Control-click makes no group.
    list << Case{"5: a previous detector on another edge makes no group",
                 [](Run &r) { Cross().build(r); },
                 [](Run &r) {
                     const QList<Edge *> edges = r.all<Edge>();
                     r.tool("addDetector");
                     // There is no group yet when the next click comes with Control held: the
                     // detector remembered from here lies on the other edge, so both detectors
                     // stay single.
                     r.moveClick(onLane(edges.at(0)->lane(0), 0.3));
                     r.moveClick(onLane(edges.at(1)->lane(0), 0.5), Qt::ControlModifier);
                     r.tool("addDetector");
                 },
                 {{"Detector", 2}},
                 {warning("You can not add detector from different edge to group")},
                 2,
                 [](Run &r) {
                     // The saved document is read into a second, empty network. This shows that
                     // the reader accepts what the tool made, and the text of its error goes into
                     // the test log if not.
                     Kavrel copy;
                     QXmlStreamReader reader(document(r.net));
                     QVERIFY2(copy.load(reader, false), qPrintable(copy.errorString()));
                     QCOMPARE(copy.findChildren<Detector *>().size(), 2);
                 }};

    // --- mode 6
    struct Angle
    {
        // One direction to be drawn from a node. If lane is set, the second click goes to the
        // middle of the lane, and the point in second is not used for it.
        const char *name;
        QPointF second;
        bool lane;
        double angle;
    };
    // The angle starts at 0 in the east and grows clockwise, so north is 270. On a lane it is set
    // against the driving direction: a lane from west to east runs at 0, which gives 180.
    for (const Angle &a : {Angle{"6: due east of the node: 0", QPointF(50, 0), false, 0.0},
                           Angle{"6: due north of the node: 270", QPointF(0, 50), false, 270.0},
                           Angle{"6: on a west-to-east lane: 180", QPointF(0, -50), true, 180.0}}) {
        list << Case{a.name,
                     [](Run &r) {
                         r.addNode(0, 0, QStringLiteral("N"), Node::Junction);
                         // The lane passes 50 m south of the node, far enough that the two free
                         // directions do not land on it.
                         Node *w = r.addNode(-100, -50, QString(), Node::DeadEnd);
                         Node *e = r.addNode(100, -50, QString(), Node::DeadEnd);
                         r.addEdge(w, e, 1, 0);
                     },
                     [a](Run &r) {
                         r.tool("addEmergencyDetector");
                         r.moveClick(0, 0);
                         // The lane's own middle is used because a lane need not lie exactly on
                         // the line between its nodes.
                         r.moveClick(a.lane ? onLane(r.last<Edge>()->lane(0), 0.5)
                                        : at(a.second.x(), a.second.y()));
                     },
                     {{"EmergencyDetector", 1}},
                     {},
                     1,
                     [a](Run &r) {
                         // Both clicks are rounded to whole pixels, so the direction between them
                         // is off by a little; two degrees leave room for that.
                         QVERIFY(qAbs(r.last<EmergencyDetector>()->directionAngle() - a.angle)
                                 < 2.0);
                         QVERIFY(!r.d->chainStartNode);
                     }};
    }

    // --- mode 7
    list << Case{"7: groups already connected keep the first pick",
                 [](Run &r) {
                     Cross c;
                     c.build(r);
                     DetectorGroup *g1 = groupOn(r, c.in->lane(0), 0.5);
                     DetectorGroup *g2 = groupOn(r, c.out->lane(0), 0.5);
                     // This composite belongs to the starting network. The script clicks the same
                     // pair of groups and must not add a second one.
                     auto *composite = new CompositeDetector(r.net);
                     composite->setStart(g1);
                     composite->setEnd(g2);
                     r.net->addItem(composite, 0);
                 },
                 [](Run &r) {
                     r.tool("addCompositeDetector");
                     r.moveClick(r.all<DetectorGroup>().at(0)->pos());
                     r.moveClick(r.all<DetectorGroup>().at(1)->pos());
                 },
                 {},
                 {},
                 0,
                 [](Run &r) {
                     const QList<DetectorGroup *> g = r.all<DetectorGroup>();
                     QCOMPARE(r.log.size(), 1);
                     QCOMPARE(r.log.at(0),
                              Message(QStringLiteral("Detector groups %1 and %2 already connected")
                                          .arg(g.at(0)->printableName(), g.at(1)->printableName()),
                                      QtCriticalMsg));
                     // The first group stays picked, so the user can try another second one. A
                     // pair in the wrong direction, in the next case, loses its pick.
                     QCOMPARE(r.d->compositeStartGroup.data(), g.at(0));
                     QVERIFY(r.d->previewLine);
                 },
                 true};
    list << Case{"7: a same-edge pair against the driving direction",
                 [](Run &r) {
                     Cross c;
                     c.build(r);
                     // The group at 0.8 is added first and so clicked first. The second, at 0.2,
                     // lies behind it on the same lane, and traffic cannot pass from the one to
                     // the other.
                     groupOn(r, c.in->lane(0), 0.8);
                     groupOn(r, c.in->lane(0), 0.2);
                 },
                 [](Run &r) {
                     r.tool("addCompositeDetector");
                     r.moveClick(r.all<DetectorGroup>().at(0)->pos());
                     r.moveClick(r.all<DetectorGroup>().at(1)->pos());
                 },
                 {},
                 {critical("Invalid direction for composite detector")},
                 0,
                 [](Run &r) { QVERIFY(!r.d->compositeStartGroup); }};
    list << Case{"7: a composite across edges lists the middle edges and the controller",
                 [](Run &r) {
                     // Three edges in a row, with one group on the first and one on the last. The
                     // middle edge carries none, so the tool has to find it by itself.
                     Node *a = r.addNode(-100, 0, QString(), Node::DeadEnd);
                     Node *j1 = r.addNode(0, 0, QStringLiteral("J1"));
                     Node *j2 = r.addNode(100, 0, QStringLiteral("J2"));
                     Node *b = r.addNode(200, 0, QString(), Node::DeadEnd);
                     Edge *e1 = r.addEdge(a, j1, 1, 0);
                     Edge *e2 = r.addEdge(j1, j2, 1, 0);
                     Edge *e3 = r.addEdge(j2, b, 1, 0);
                     // Each neighbouring pair of edges gets a lane connection through its
                     // junction, so that there is a way from the first group to the last.
                     for (const QPair<Edge *, Edge *> &p :
                          {qMakePair(e1, e2), qMakePair(e2, e3)}) {
                         auto *c = new Connection(r.net);
                         c->setFrom(p.first->lane(0)->stopline());
                         c->setTo(p.second->lane(0)->startline());
                         r.net->addItem(c, 0);
                     }
                     // The single controller in this network, over J2, the node at which the last
                     // edge starts. Its number must turn up in the composite.
                     auto *granule = new Granule(QList<Node *>{j2}, r.net);
                     granule->setTlId(42);
                     r.net->addItem(granule, 0);
                     groupOn(r, e1->lane(0), 0.5);
                     groupOn(r, e3->lane(0), 0.5);
                 },
                 [](Run &r) {
                     r.tool("addCompositeDetector");
                     r.moveClick(r.all<DetectorGroup>().at(0)->pos());
                     r.moveClick(r.all<DetectorGroup>().at(1)->pos());
                 },
                 {{"CompositeDetector", 1}},
                 {},
                 1,
                 [](Run &r) {
                     CompositeDetector *c = r.last<CompositeDetector>();
                     // The edges of the two groups are not in the list. Of the three edges that
                     // leaves the middle one, at(1).
                     QCOMPARE(c->edges(), QList<Edge *>{r.all<Edge>().at(1)});
                     QCOMPARE(c->tl(), 42);
                     QCOMPARE(c->start(), r.all<DetectorGroup>().at(0));
                     QCOMPARE(c->end(), r.all<DetectorGroup>().at(1));
                 }};
    list << Case{"7: a highlighted lane gives a group across its side of the road",
                 [](Run &r) {
                     Node *a = r.addNode(-100, 0, QString(), Node::DeadEnd);
                     Node *b = r.addNode(100, 0, QString(), Node::DeadEnd);
                     // Two forward lanes, so that a group across the road holds more than the
                     // detector of the clicked lane.
                     r.addEdge(a, b, 2, 0);
                 },
                 [](Run &r) {
                     r.tool("addCompositeDetector");
                     // No group exists, so the click on the lane makes one: a detector on each of
                     // the two lanes and the group around them, all in one undo entry.
                     r.moveClick(onLane(r.last<Edge>()->lane(0), 0.5));
                 },
                 {{"Detector", 2}, {"DetectorGroup", 1}},
                 {},
                 1,
                 [](Run &r) {
                     // The new group counts as the first pick at once; the next click can choose
                     // the second.
                     QCOMPARE(r.d->compositeStartGroup.data(), r.last<DetectorGroup>());
                     QCOMPARE(r.last<DetectorGroup>()->detectors().size(), 2);
                 }};

    // --- mode 8
    list << Case{"8: lanes whose ends are all dead ends",
                 [](Run &r) {
                     // C++ does not fix the order in which the two addNode() arguments are
                     // evaluated, so the order of the nodes in the network is open. The script
                     // indexes edges, which are added one after the other.
                     r.addEdge(r.addNode(-100, 0, QString(), Node::DeadEnd),
                               r.addNode(100, 0, QString(), Node::DeadEnd), 1, 0);
                     r.addEdge(r.addNode(-100, 50, QString(), Node::DeadEnd),
                               r.addNode(100, 50, QString(), Node::DeadEnd), 1, 0);
                 },
                 [](Run &r) {
                     r.tool("addCrosswalk");
                     r.moveClick(onLane(r.all<Edge>().at(0)->lane(0), 0.5));
                     r.moveClick(onLane(r.all<Edge>().at(1)->lane(0), 0.5));
                 },
                 {},
                 {warning("Can't find junction for given lanes")},
                 0,
                 [](Run &r) {
                     // The warning ends the attempt, and the next click picks a first lane anew.
                     QVERIFY(!r.d->connectionStartLane);
                     QVERIFY(!r.d->previewLine);
                 }};
    list << Case{"8: a crosswalk at the junction between two lanes",
                 [](Run &r) { Cross().build(r); },
                 [](Run &r) {
                     r.tool("addCrosswalk");
                     // The edge from A ends at J and the edge to B starts there, so 0.9 on the one
                     // and 0.1 on the other are the parts of both lanes next to the junction.
                     r.moveClick(onLane(r.all<Edge>().at(0)->lane(0), 0.9));
                     r.moveClick(onLane(r.all<Edge>().at(1)->lane(0), 0.1));
                 },
                 {{"CrossWalk", 1}},
                 {},
                 1,
                 [](Run &r) {
                     CrossWalk *cw = r.last<CrossWalk>();
                     QCOMPARE(cw->junction()->objectName(), QStringLiteral("J"));
                     // The lanes are kept in the order in which they were clicked.
                     QCOMPARE(cw->lane1(), r.all<Edge>().at(0)->lane(0));
                     QCOMPARE(cw->lane2(), r.all<Edge>().at(1)->lane(0));
                 }};

    // --- mode 9
    list << Case{"9: a crosswalk clicked near its last point joins with its second lane",
                 [](Run &r) {
                     Cross c;
                     c.build(r);
                     // Made directly on the network, so the walking area is the one thing the
                     // script adds and the one undo entry it makes.
                     auto *cw = new CrossWalk(r.net);
                     cw->setJunction(c.j);
                     cw->setLane1(c.in->lane(0));
                     cw->setOffset1(10);
                     cw->setLane2(c.out->lane(0));
                     cw->setOffset2(10);
                     r.net->addItem(cw, 0);
                 },
                 [](Run &r) {
                     r.tool("addWalkingArea");
                     CrossWalk *cw = r.last<CrossWalk>();
                     // The last point of the skeleton is the end on the second lane. Which end is
                     // nearer to the click decides which lane goes into the area.
                     r.moveClick(cw->skeleton().constLast());
                     r.tool("addWalkingArea");
                 },
                 {{"WalkingArea", 1}},
                 {},
                 1,
                 [](Run &r) {
                     WalkingArea *area = r.last<WalkingArea>();
                     QCOMPARE(area->items().size(), 1);
                     QCOMPARE(area->items().at(0)->crosswalk, r.last<CrossWalk>());
                     QCOMPARE(area->items().at(0)->lane, r.last<CrossWalk>()->lane2());
                 }};

    // The same click on the same stop line, with the vehicle classes of its lane as the one
    // difference.
    for (const bool open : {false, true}) {
        list << Case{open ? "9: a stop line open to pedestrians clicked directly is taken"
                          : "9: a stop line closed to pedestrians clicked directly is not taken",
                     [open](Run &r) {
                         Cross c;
                         c.build(r);
                         if (open)
                             c.in->lane(0)->split(0)->setAllowed(Split::vcPedestrian);
                         // Carries the changed vehicle classes into the items before the script
                         // clicks on them.
                         RoadFixture::update(*r.net);
                     },
                     [](Run &r) {
                         r.tool("addWalkingArea");
                         Stopline *line = r.all<Edge>().at(0)->lane(0)->stopline();
                         // No move has been sent, so no item is marked: the click has to find the
                         // stop line at its own position.
                         QVERIFY(!r.d->hoverItem);
                         r.click(r.item(line)->sceneBoundingRect().center());
                         r.tool("addWalkingArea");
                     },
                     open ? QMap<QString, int>{{"WalkingArea", 1}} : QMap<QString, int>{},
                     {},
                     open ? 1 : 0,
                     [open](Run &r) {
                         // With nothing taken, leaving the tool must leave no empty area behind
                         // and no undo entry.
                         const QList<WalkingArea *> areas = r.all<WalkingArea>();
                         QCOMPARE(areas.size(), open ? 1 : 0);
                         if (open)
                             QCOMPARE(areas.first()->stoplines(),
                                      QList<Stopline *>{r.all<Edge>().at(0)->lane(0)->stopline()});
                     }};
    }

    // --- mode 10
    list << Case{"10: a refused join logs the network's text and records nothing",
                 [](Run &r) { Cross().build(r); },
                 [](Run &r) {
                     r.tool("actionJoin_nodes_mode");
                     // A dead end and then the junction J: the network itself refuses to join
                     // these two.
                     r.moveClick(-100, 0);
                     r.moveClick(0, 0);
                 },
                 {},
                 {},
                 0,
                 [](Run &r) {
                     // The wording is the network's own, so the log is compared with its error
                     // string. The check that it is not empty keeps two empty texts from passing
                     // as equal.
                     QCOMPARE(r.log.size(), 1);
                     QVERIFY(!r.log.at(0).first.isEmpty());
                     QCOMPARE(r.log.at(0), Message(r.net->errorString(), QtCriticalMsg));
                     QVERIFY(!r.d->chainStartNode);
                     QVERIFY(!r.d->previewLine);
                 },
                 true};
    // An edge from a junction back to itself would fold over its own way.
    list << Case{"10: two arms of one junction are not joined",
                 [](Run &r) {
                     // Both edges have J at their far end. Joining the dead ends at (0, 120) and
                     // (120, 0) would make one edge that starts and ends at J.
                     Node *j = r.addNode(0, 0, QStringLiteral("J"), Node::Junction);
                     Node *n = r.addNode(0, 120, QString(), Node::DeadEnd);
                     Node *e = r.addNode(120, 0, QString(), Node::DeadEnd);
                     r.addEdge(n, j, 1, 1);
                     r.addEdge(j, e, 1, 1);
                 },
                 [](Run &r) {
                     r.tool("actionJoin_nodes_mode");
                     r.moveClick(0, 120);
                     r.moveClick(120, 0);
                 },
                 {},
                 {critical("Unable to create connection: both edges included in nodes end with "
                           "the same junction J")},
                 0,
                 [](Run &r) {
                     // Both arms are still there, and neither has been turned into a loop.
                     QCOMPARE(r.all<Edge>().size(), 2);
                     for (Edge *edge : r.all<Edge>())
                         QVERIFY(edge->start() != edge->end());
                     QVERIFY(!r.d->chainStartNode);
                 }};
    list << Case{"10: two dead ends joined",
                 [](Run &r) {
                     // Two roads in line, with a gap of 40 m between their dead ends.
                     Node *x = r.addNode(-100, 0, QString(), Node::Junction);
                     Node *d1 = r.addNode(-20, 0, QString(), Node::DeadEnd);
                     Node *d2 = r.addNode(20, 0, QString(), Node::DeadEnd);
                     Node *y = r.addNode(100, 0, QString(), Node::Junction);
                     r.addEdge(x, d1, 1, 1);
                     r.addEdge(d2, y, 1, 1);
                 },
                 [](Run &r) {
                     r.tool("actionJoin_nodes_mode");
                     // The two dead ends go and two edges become one: nodes 4 to 2 and edges 2 to
                     // 1. With a lane each way, lanes go from 4 to 2, splits from 4 to 2 and stop
                     // lines from 8 to 4, all in one undo entry.
                     r.moveClick(-20, 0);
                     r.moveClick(20, 0);
                 },
                 {{"Node", -2}, {"Edge", -1}, {"Lane", -2}, {"Split", -2}, {"Stopline", -4}},
                 {},
                 1,
                 [](Run &r) { QCOMPARE(r.all<Edge>().size(), 1); }};

    // --- mode 11
    for (const bool finish : {false, true}) {
        list << Case{finish ? "11: \"Finish the route?\" Yes records the route"
                            : "11: \"Finish the route?\" No keeps drawing",
                     [](Run &r) { Cross().buildConnected(r); },
                     [finish](Run &r) {
                         const QList<Edge *> e = r.all<Edge>();
                         r.tool("addRoute");
                         r.moveClick(onLane(e.at(0)->lane(0), 0.5));
                         r.moveClick(onLane(e.at(1)->lane(0), 0.5));
                         // Both clicks must have reached the route before the question is asked,
                         // since the answer Yes is refused for a route of one edge.
                         QCOMPARE(r.d->route->edgeCount(), 2);
                         // Has to exist before the click: the message box is modal, and the click
                         // would wait in it with nobody to answer.
                         ModalTest::ModalAnswerer answer("",
                                                         finish ? QMessageBox::Yes : QMessageBox::No);
                         r.click(300, 300); // the pointer was last over a lane
                         // Asked once, and with the expected question; a second box would show up
                         // here as well.
                         QCOMPARE(answer.seen.size(), 1);
                         QCOMPARE(answer.seen.at(0).text, QStringLiteral("Finish the route?"));
                     },
                     {{"Route", 1}},
                     {},
                     1,
                     [finish](Run &r) {
                         // Yes ends the tool, which gives mode 0. After No it is still the route
                         // tool, 11.
                         QCOMPARE(r.d->mode, finish ? 0 : 11);
                         QCOMPARE(r.last<Route>()->edgeCount(), 2);
                         // After No the route is still being drawn and has no entry. Switching the
                         // tool off records it, in time for the count of entries that follows this
                         // check. The route object was counted before, while it was still being
                         // drawn.
                         if (!finish)
                             r.tool("addRoute"); // committed before the undo
                     }};
    }
    // A document holds no route of one edge (its writer leaves it out): the
    // tool left with one makes none, and says so.
    list << Case{"11: Backspace takes the last step back",
                 [](Run &r) { Cross().buildConnected(r); },
                 [](Run &r) {
                     const QList<Edge *> e = r.all<Edge>();
                     r.tool("addRoute");
                     r.moveClick(onLane(e.at(0)->lane(0), 0.5));
                     r.moveClick(onLane(e.at(1)->lane(0), 0.5));
                     // The key goes straight to the editor's slot, so the test does not depend on
                     // which widget has the keyboard focus. The direct call is finished when the
                     // next line runs.
                     QMetaObject::invokeMethod(r.edit, "sceneKeyPressed", Qt::DirectConnection,
                                               Q_ARG(int, int(Qt::Key_Backspace)), Q_ARG(int, 0));
                     // The second edge is gone from the route, the first remains.
                     QCOMPARE(r.d->route->edgeCount(), 1);
                     // Leaving the tool is what decides about the route: with a single edge it is
                     // discarded with a warning, so no entry is made.
                     r.tool("addRoute");
                 },
                 {},
                 {warning("The route was not made: a route needs at least two edges")},
                 0,
                 [](Run &r) { QVERIFY(r.all<Route>().isEmpty()); }};
    // "Finish the route?" Yes on one edge: the tool says why and goes on
    // drawing; the next edge makes a route the document holds.
    list << Case{"11: one edge is no route; the tool goes on",
                 [](Run &r) { Cross().buildConnected(r); },
                 [](Run &r) {
                     const QList<Edge *> e = r.all<Edge>();
                     r.tool("addRoute");
                     r.moveClick(onLane(e.at(0)->lane(0), 0.5));
                     {
                         // The inner block ends the life of this answerer before the second one,
                         // further down, is set up.
                         ModalTest::ModalAnswerer answer("", QMessageBox::Yes);
                         r.click(300, 300); // the pointer was last over a lane
                         QCOMPARE(answer.seen.size(), 1);
                     }
                     // The answer Yes did not end the tool: the edge already picked is kept, and
                     // nothing has been recorded.
                     QCOMPARE(r.d->mode, 11);
                     QCOMPARE(r.d->route->edgeCount(), 1);
                     QCOMPARE(r.stack->count(), 0);
                     r.moveClick(onLane(e.at(1)->lane(0), 0.5));
                     ModalTest::ModalAnswerer answer("", QMessageBox::Yes);
                     // The same question and the same answer as before, now with two edges, so
                     // this time the route is finished.
                     r.click(300, 300);
                     QCOMPARE(answer.seen.size(), 1);
                 },
                 {{"Route", 1}},
                 {warning("A route needs at least two edges: click a lane of the next edge")},
                 1,
                 [](Run &r) {
                     QCOMPARE(r.d->mode, 0);
                     QCOMPARE(r.last<Route>()->edgeCount(), 2);
                     // The document holds it.
                     Kavrel copy;
                     QXmlStreamReader reader(document(r.net));
                     QVERIFY2(copy.load(reader, false), qPrintable(copy.errorString()));
                     QCOMPARE(copy.findChildren<Route *>().size(), 1);
                 }};

    // --- mode 15
    list << Case{"15: two overlapping lanes get a stop each",
                 [](Run &r) {
                     // One road from west to east and one from south to north. Their lanes cross
                     // near the origin and are not linked there by any node.
                     r.addEdge(r.addNode(-100, 0, QString(), Node::DeadEnd),
                               r.addNode(100, 0, QString(), Node::DeadEnd), 1, 0);
                     r.addEdge(r.addNode(0, -100, QString(), Node::DeadEnd),
                               r.addNode(0, 100, QString(), Node::DeadEnd), 1, 0);
                 },
                 [](Run &r) {
                     // The crossing of the lanes is computed, not taken as (0, 0), because a lane
                     // need not run exactly through the nodes of its edge. The lanes are straight,
                     // so the first and last points describe them.
                     const QList<Edge *> e = r.all<Edge>();
                     const GeoPolyline &s1 = e.at(0)->lane(0)->fullSkeleton();
                     const GeoPolyline &s2 = e.at(1)->lane(0)->fullSkeleton();
                     QPointF cross;
                     // BoundedIntersection means that the lines meet within both lanes and not
                     // merely on their extensions. Otherwise the point would lie off a lane, and
                     // the click would prove nothing.
                     QCOMPARE(QLineF(s1.constFirst(), s1.constLast())
                                  .intersects(QLineF(s2.constFirst(), s2.constLast()), &cross),
                              QLineF::BoundedIntersection);
                     r.tool("addPtStop");
                     // One click on two lanes makes two stops, each with an undo entry of its own.
                     r.moveClick(cross);
                 },
                 {{"PtStop", 2}},
                 {},
                 2,
                 none};
    return list;
}

} // namespace

// The scripted cases run as rows of clicks(). The tests beside it need steps that do not fit this
// pattern: objects deleted in the middle of a tool, marks left by the pointer, and a long session
// on one network.
class TestLegacyEditorClicks : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each row, failed or not, so an override cursor left by one row does
    // not reach the next.
    void cleanup()
    {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
    void clicks_data();
    void clicks();
    void otherButtonsDoNothing();
    void nodesAndJunctions();
    void pickGoesBetweenClicks_data();
    void pickGoesBetweenClicks();
    void walkingAreaTakesTheMarkedItem_data();
    void walkingAreaTakesTheMarkedItem();
    void everyEditReadsBack();
};

void TestLegacyEditorClicks::clicks_data()
{
    // The row carries the index of the case and not the case itself, which holds functions and is
    // no type known to QVariant.
    QTest::addColumn<int>("index");
    for (int i = 0; i < cases().size(); ++i)
        QTest::newRow(cases().at(i).name) << i;
}

void TestLegacyEditorClicks::clicks()
{
    QFETCH(int, index);
    const Case &c = cases().at(index);
    // A new editor and a new network for each row, so the cases do not depend on their order.
    Run r;
    c.build(r);
    // The starting document is taken with the geometry settled; otherwise an update during the
    // script could show up as a difference after undoing.
    RoadFixture::update(*r.net);
    const QByteArray before = document(r.net);
    const QMap<QString, int> was = r.census();

    c.script(r);
    // A failed QVERIFY or QCOMPARE inside the script leaves just the lambda. Without this test the
    // run would go on to compare a half-finished state.
    if (QTest::currentTestFailed())
        return;
    RoadFixture::update(*r.net);
    QMap<QString, int> made;
    QMap<QString, int> now = r.census();
    // Classes that exist now. For a class that is new, value() gives 0 as the earlier count: from
    // no Edge to 2 is recorded as 2, from 4 Node to 2 as -2.
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (it.value() != was.value(it.key()))
            made[it.key()] = it.value() - was.value(it.key());
    }
    // A class whose last object went is missing from the new count and is not met by the first
    // loop. Its whole earlier number is recorded as removed.
    for (auto it = was.cbegin(); it != was.cend(); ++it) {
        if (!now.contains(it.key()))
            made[it.key()] = -it.value();
    }
    // Only differences are in the map, so a case that changes nothing expects an empty one.
    QCOMPARE(made, c.made);
    if (!c.checksLog)
        QCOMPARE(r.log, c.messages);
    c.check(r);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(r.stack->count(), c.entries);

    // Undoing every entry gives back the starting document; redoing them the
    // end state.
    const QByteArray after = document(r.net);
    while (r.stack->canUndo())
        r.stack->undo();
    COMPARE_DOCUMENT(r.net, before);
    while (r.stack->canRedo())
        r.stack->redo();
    COMPARE_DOCUMENT(r.net, after);
}

void TestLegacyEditorClicks::otherButtonsDoNothing()
{
    Run r;
    r.tool("addNode");
    // Calls the slot that receives scene presses with the right button. The node tool is on, so
    // the same call with the left button would be a request for a node.
    QMetaObject::invokeMethod(r.edit, "sceneMousePressed", Qt::DirectConnection,
                              Q_ARG(int, int(Qt::RightButton)), Q_ARG(QPointF, at(0, 0)));
    QVERIFY(r.all<Node>().isEmpty());
    QCOMPARE(r.stack->count(), 0);
}

void TestLegacyEditorClicks::nodesAndJunctions()
{
    Run r;
    const QByteArray before = document(r.net);
    r.tool("addNode");
    r.click(0, 0);
    r.tool("addJunction");
    // The tool is changed without switching the first one off, so this also shows that the second
    // takes over cleanly from it.
    r.click(50, 0);
    const QList<Node *> nodes = r.all<Node>();
    QCOMPARE(nodes.size(), 2);
    QCOMPARE(nodes.at(0)->type(), Node::DeadEnd);
    QCOMPARE(nodes.at(1)->type(), Node::Junction);
    // The click was rounded to a whole pixel, so the node may lie a little beside the point asked
    // for.
    QVERIFY(RoadFixture::metres(nodes.at(1)->pos(), at(50, 0)) < 1.5);
    QCOMPARE(r.stack->count(), 2);
    r.stack->undo();
    r.stack->undo();
    COMPARE_DOCUMENT(r.net, before);
}

// A tool's first pick, or the item the pointer marks, goes between two
// clicks (removed with Delete, or by undoing the entry that made it); the
// next click must not reach it (AddressSanitizer watches).
void TestLegacyEditorClicks::pickGoesBetweenClicks_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("byUndo");
    // Nine tools, each with both ways of losing the object, give 18 rows.
    for (const bool byUndo : {false, true}) {
        const char *how = byUndo ? "undo" : "Delete";
        for (const char *tool : {"addEdge", "actionJoin_nodes_mode", "addEmergencyDetector",
                                 "addLanesConnection", "addCrosswalk", "addCompositeDetector",
                                 "addWalkingArea", "addRoute", "addDetector"})
            QTest::addRow("%s, %s", tool, how) << QString::fromLatin1(tool) << byUndo;
    }
}

void TestLegacyEditorClicks::pickGoesBetweenClicks()
{
    QFETCH(QString, tool);
    QFETCH(bool, byUndo);
    Run r;
    // The picked object is made by the tools themselves, so that an undo
    // takes it away: a node, or an edge between two nodes.
    r.tool("addNode");
    // Three nodes in a line: a dead end in the west, a junction in the middle, a dead end in the
    // east.
    r.click(-100, 0);
    r.tool("addJunction");
    r.click(0, 0);
    r.tool("addNode");
    r.click(100, 0);
    r.tool("addEdge");
    r.moveClick(-100, 0);
    r.moveClick(0, 0);
    // Off and on again ends the chain, so the second edge begins with a fresh pick at the
    // junction.
    r.tool("addEdge");
    r.tool("addEdge");
    r.moveClick(0, 0);
    r.moveClick(100, 0);
    r.tool("addEdge");
    const QList<Edge *> edges = r.all<Edge>();
    QCOMPARE(edges.size(), 2);
    Edge *first = edges.at(0);
    Node *west = r.all<Node>().at(0);
    // Copied now, because the node may be gone when the point is clicked again.
    const QPointF westPos = west->pos();

    r.tool(qPrintable(tool));
    // Turns null when the object is destroyed, so the test can tell a real deletion from an object
    // that was merely taken out of the network.
    QPointer<NetObject> gone;
    const QPointF lanePoint = onLane(first->lane(0), 0.5);
    if (tool == QLatin1String("addEdge") || tool == QLatin1String("actionJoin_nodes_mode")
        || tool == QLatin1String("addEmergencyDetector")) {
        r.moveClick(westPos);
        QVERIFY(r.d->chainStartNode);
        // Undo runs backwards from the newest entry, so it reaches the edge long before the node
        // under it. In that row the edge goes; with Delete it is the picked node itself.
        gone = byUndo ? static_cast<NetObject *>(first) : west;
        // Marks the node once more after the click, so that both the first pick and the hovered
        // item are in the editor's hands when the deletion comes.
        r.moveTo(westPos);
        QVERIFY(r.d->hoverItem);
    } else if (tool == QLatin1String("addLanesConnection")
               || tool == QLatin1String("addCrosswalk")) {
        r.moveClick(lanePoint);
        QCOMPARE(r.d->connectionStartLane.data(), first->lane(0));
        gone = first;
    } else if (tool == QLatin1String("addCompositeDetector")) {
        r.moveClick(lanePoint);
        QVERIFY(r.d->compositeStartGroup);
        // The click on the lane has made this group and picked it, so here the object that goes is
        // a product of the tool itself.
        gone = r.d->compositeStartGroup.data();
        r.moveTo(lanePoint);
    } else if (tool == QLatin1String("addWalkingArea")) {
        // This tool keeps no first pick. What could go stale is the marked item, so the mark is
        // set directly on a stop line of the edge that goes.
        r.hover(first->lane(0)->stopline());
        gone = first;
    } else if (tool == QLatin1String("addRoute")) {
        r.moveClick(lanePoint);
        QVERIFY(r.d->route);
        r.moveTo(lanePoint);
        QVERIFY(r.d->highlightedItem);
        gone = first;
    } else if (tool == QLatin1String("addDetector")) {
        r.moveClick(lanePoint);
        QVERIFY(r.d->lastDetector);
        // Undo takes the remembered detector away directly. With Delete its lane goes, and the
        // detector, being a child of the lane, with it.
        gone = byUndo ? static_cast<NetObject *>(r.d->lastDetector.data()) : first;
    }
    QVERIFY(gone);
    // Delete takes the picked lane (the item behind the pick) away.
    if (!byUndo && gone == first)
        gone = first->lane(0);

    if (byUndo && gone != west) {
        // Undo up to the entry that made it.
        while (gone && r.stack->canUndo())
            r.stack->undo();
    } else {
        // Delete works on the selection, so nothing but the object meant may be selected.
        r.scene.clearSelection();
        // An object without a generic item of its own is selected through the first item listed
        // for it.
        if (GenericGraphicsItem *it = r.item(gone))
            it->setSelected(true);
        else
            r.d->objectItems.values(gone).value(0)->setSelected(true);
        QMetaObject::invokeMethod(r.edit, "sceneKeyPressed", Qt::DirectConnection,
                                  Q_ARG(int, int(Qt::Key_Delete)), Q_ARG(int, 0));
    }
    // Lets deferred deletions happen now, so the clicks below meet freed memory if a tool still
    // holds on to the object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!gone);
    // A mark may stay or be cleared, but if it stays it must be an item the network still knows.
    QVERIFY(!r.d->hoverItem || r.net->item2object(r.d->hoverItem));
    QVERIFY(!r.d->highlightedItem || r.net->item2object(r.d->highlightedItem));

    // A click where the pointer was, then where the object was, and beside it.
    r.click(lanePoint);
    r.moveClick(lanePoint);
    r.moveClick(westPos);
    r.moveClick(at(300, 300));
    r.tool(qPrintable(tool)); // the end of the mode, too
    // The tool can still be left in the normal way after its object has gone.
    QCOMPARE(r.d->mode, 0);
}

// Mode 9: a click takes the stop line the pointer marks, and only that one:
// not one the pointer has left, nor one closed to pedestrians it passed.
void TestLegacyEditorClicks::walkingAreaTakesTheMarkedItem_data()
{
    // pedestrians opens the lane to them, leave moves the pointer off the line before the click,
    // and added is whether the line must end up in the area.
    QTest::addColumn<bool>("pedestrians");
    QTest::addColumn<bool>("leave");
    QTest::addColumn<bool>("added");
    QTest::newRow("marked, clicked there") << true << false << true;
    QTest::newRow("marked, then left; a click on empty ground") << true << true << false;
    QTest::newRow("closed to pedestrians, passed over; a click on empty ground")
        << false << false << false;
}

void TestLegacyEditorClicks::walkingAreaTakesTheMarkedItem()
{
    QFETCH(bool, pedestrians);
    QFETCH(bool, leave);
    QFETCH(bool, added);
    Run r;
    Cross c;
    c.build(r);
    // Passenger cars are allowed in both variants, so the lane stays a road lane and pedestrians
    // are the one difference.
    c.in->lane(0)->split(0)->setAllowed(
        pedestrians ? Split::VehicleClasses(Split::vcPassenger | Split::vcPedestrian)
                    : Split::VehicleClasses(Split::vcPassenger));
    r.settle();
    Stopline *line = c.in->lane(0)->stopline();
    // The line has to be present on this lane; otherwise the rows that expect nothing added would
    // pass for the wrong reason.
    QVERIFY(c.in->lane(0)->hasStopline());
    GenericGraphicsItem *lineItem = r.item(line);
    QVERIFY(lineItem);
    const QPointF over = lineItem->sceneBoundingRect().center();
    const QByteArray before = document(r.net);

    r.tool("addWalkingArea");
    r.moveTo(over);
    // Passing over the line marks it only if the lane is open to pedestrians.
    QCOMPARE(r.d->hoverItem == lineItem, pedestrians);
    if (leave) {
        r.moveTo(at(300, 300));
        QVERIFY(!r.d->hoverItem);
    }
    if (added)
        r.click(over);
    else
        r.click(300, 300); // no move: the pointer's last marks stand
    // The area exists while the tool is on, even with nothing in it yet.
    QVERIFY(r.d->walkingArea);
    QCOMPARE(r.d->walkingArea->stoplines().contains(line), added);
    r.tool("addWalkingArea");
    // Leaving the tool records the area if it holds something. An empty one leaves neither an
    // entry nor an object.
    QCOMPARE(r.stack->count(), added ? 1 : 0);
    QCOMPARE(r.all<WalkingArea>().size(), added ? 1 : 0);
    while (r.stack->canUndo())
        r.stack->undo();
    COMPARE_DOCUMENT(r.net, before);
}

namespace {

// Runs a slot of the editor as an action with the data triggers it.
void triggerSlot(Run &r, const char *slot, const QVariant &data = QVariant())
{
    QAction action;
    action.setData(data);
    action.setCheckable(true);
    action.setChecked(true);
    // The old string form of connect() takes a slot chosen at run time, as SLOT() gives it. The
    // action lives in the same thread, so the slot has finished when trigger() returns.
    QObject::connect(&action, SIGNAL(triggered()), r.edit, slot);
    action.trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void invokeWithAction(Run &r, const char *slot, const QString &key)
{
    QAction action;
    action.setData(key);
    action.setCheckable(true);
    action.setChecked(true);
    // For slots that take the action as their argument. The name is given without a signature, and
    // the direct call ends before the local action goes out of scope.
    QMetaObject::invokeMethod(r.edit, slot, Qt::DirectConnection, Q_ARG(QAction *, &action));
}

void selectOnly(Run &r, const QList<NetObject *> &objects)
{
    r.scene.clearSelection();
    for (NetObject *obj : objects) {
        GenericGraphicsItem *item = r.item(obj);
        // A failure here leaves only this helper: the test is marked as failed, but the caller
        // goes on with whatever has been selected so far.
        QVERIFY2(item, qPrintable(obj->printableName()));
        item->setSelected(true);
    }
}

} // namespace

// Every kind of edit the editor makes, one after the other on one network,
// the user's way: after each the saved document reads back.
void TestLegacyEditorClicks::everyEditReadsBack()
{
    Run r;
    Cross c;
    c.build(r);
    Node *n = r.addNode(0, 100, QStringLiteral("N"), Node::DeadEnd);
    // Unlike the edges of Cross this one has a lane each way: lane(0) leads from J to N, lane(1)
    // back.
    Edge *side = r.addEdge(c.j, n, 1, 1);
    RoadFixture::update(*r.net);
    int edits = 0;
    // Settles the network, counts the step and loads the saved document into an empty network. The
    // name of the step is put before the reader's error. A failure does not stop the test, so
    // later steps are still tried.
    const auto readsBack = [&r, &edits](const char *edit) {
        r.settle();
        ++edits;
        Kavrel copy;
        QXmlStreamReader reader(document(r.net));
        QVERIFY2(copy.load(reader, false),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(edit), copy.errorString())));
    };

    // The drawing tools.
    r.tool("addNode");
    r.moveClick(200, 200);
    r.tool("addNode");
    readsBack("node");
    r.tool("addJunction");
    r.moveClick(200, -100);
    r.tool("addJunction");
    readsBack("junction");
    r.tool("addEdge");
    // Three clicks chain two edges, the second ending at the existing node B. With the three edges
    // from the start that makes five.
    r.moveClick(200, 200);
    r.moveClick(200, -100);
    r.moveClick(100, 0);
    r.tool("addEdge");
    QCOMPARE(r.all<Edge>().size(), 5);
    readsBack("edges");
    r.tool("addLanesConnection");
    // Connects the edge from A with the one to N. The composite detector and the route further
    // down both need this way through J.
    r.moveClick(onLane(c.in->lane(0), 0.5));
    r.moveClick(onLane(side->lane(0), 0.5));
    r.moveClick(onLane(c.out->lane(0), 0.5)); // ends at a dead end
    r.moveClick(onLane(side->lane(0), 0.5));
    r.tool("addLanesConnection");
    readsBack("connections");
    r.tool("addDetector");
    r.moveClick(onLane(c.in->lane(0), 0.3));
    r.moveClick(onLane(c.in->lane(0), 0.6), Qt::ControlModifier);
    r.tool("addDetector");
    // Off and on again, so the first group is closed and the next detector begins anew on the
    // other edge.
    r.tool("addDetector");
    r.moveClick(onLane(side->lane(0), 0.4));
    r.moveClick(onLane(side->lane(0), 0.7), Qt::ControlModifier);
    r.moveClick(onLane(c.out->lane(0), 0.5), Qt::ControlModifier); // another edge
    r.tool("addDetector");
    QCOMPARE(r.all<DetectorGroup>().size(), 2);
    readsBack("detectors");
    r.tool("addEmergencyDetector");
    r.moveClick(0, 0);
    r.moveClick(50, 50);
    r.tool("addEmergencyDetector");
    readsBack("emergency detector");
    r.tool("addCompositeDetector");
    // From the group on the edge into J to the one on the edge to N, in driving direction along
    // the connection made above.
    r.moveClick(r.all<DetectorGroup>().at(0)->pos());
    r.moveClick(r.all<DetectorGroup>().at(1)->pos());
    r.tool("addCompositeDetector");
    readsBack("composite detector");
    r.tool("addCrosswalk");
    r.moveClick(onLane(c.in->lane(0), 0.9));
    r.moveClick(onLane(side->lane(0), 0.1));
    r.tool("addCrosswalk");
    QCOMPARE(r.all<CrossWalk>().size(), 1);
    readsBack("crosswalk");
    r.tool("addWalkingArea");
    r.moveClick(r.last<CrossWalk>()->skeleton().constFirst());
    r.click(r.item(c.in->lane(0)->stopline())->sceneBoundingRect().center());
    r.tool("addWalkingArea");
    QCOMPARE(r.all<WalkingArea>().size(), 1);
    readsBack("walking area");
    r.tool("addRoute");
    // The two edges joined by the connection, the least that a route may have.
    r.moveClick(onLane(c.in->lane(0), 0.5));
    r.moveClick(onLane(side->lane(0), 0.5));
    {
        ModalTest::ModalAnswerer answer("", QMessageBox::Yes);
        r.click(300, 300);
    }
    QCOMPARE(r.all<Route>().size(), 1);
    readsBack("route");
    r.tool("addPolygon");
    r.click(-50, -50);
    r.click(-30, -50);
    r.click(-30, -30);
    r.tool("addPolygon");
    readsBack("polygon");
    r.tool("addPtStop");
    r.moveClick(onLane(c.out->lane(0), 0.5));
    r.tool("addPtStop");
    readsBack("stop of public transport");

    // The operations of the context menus.
    selectOnly(r, {c.in->lane(0)});
    // The slot finds the place of the new section in the action's data, a point at a fifth of the
    // lane.
    triggerSlot(r, SLOT(addSplit()), onLane(c.in->lane(0), 0.2));
    readsBack("section");
    selectOnly(r, {c.out->lane(0)});
    // Called once with true and once with false, on different edges, so that both values of the
    // data are covered.
    triggerSlot(r, SLOT(insertLane()), true);
    selectOnly(r, {side->lane(1)});
    triggerSlot(r, SLOT(insertLane()), false);
    readsBack("lanes inserted");
    selectOnly(r, {c.in->lane(0)});
    for (const char *slot : {"allow", "allowOnly", "disallowOnly"})
        invokeWithAction(r, slot, QStringLiteral("vcPedestrian"));
    triggerSlot(r, SLOT(disallowAll()));
    triggerSlot(r, SLOT(allowDefault()));
    readsBack("vehicle classes");
    r.tool("addDetector");
    // Two clicks without Control, so both detectors stay outside any group and can be grouped
    // through the menu.
    r.moveClick(onLane(c.out->lane(1), 0.3));
    r.moveClick(onLane(c.out->lane(1), 0.6));
    r.tool("addDetector");
    QList<NetObject *> loose;
    for (Detector *detector : r.all<Detector>()) {
        if (!detector->group() && detector->parent() == c.out->lane(1))
            loose << detector;
    }
    // An earlier detector on this edge was refused by a group and is single too, so there may be
    // more than two here. The last two in the list are used: with three entries, mid(1).
    QVERIFY(loose.size() >= 2);
    selectOnly(r, loose.mid(loose.size() - 2));
    triggerSlot(r, SLOT(createDtGroup()));
    readsBack("detector group");
    selectOnly(r, {c.j});
    triggerSlot(r, SLOT(duplicateJunction()));
    readsBack("junction duplicated");
    // Before both detectors of the group on the lane: a junction between a
    // group's detectors leaves the group on one edge with a detector on the
    // other, which the network's reader refuses.
    selectOnly(r, {side->lane(0)});
    triggerSlot(r, SLOT(insertJunction()), onLane(side->lane(0), 0.2));
    readsBack("junction inserted");
    r.tool("actionJoin_nodes_mode");
    r.moveClick(100, 0);
    r.moveClick(-100, 0);
    r.tool("actionJoin_nodes_mode");
    readsBack("nodes joined");

    // A property edit, a move, and removals of one object of each kind.
    ObjectEditorTree *editor = r.edit->objectEditor();
    Lane *lane = c.in->lane(0);
    // The signals are sent as the property editor would send them. The first must come before the
    // value is written, because the old value can still be read then.
    emit editor->beforePropertyChanged(lane, QByteArray("width"));
    lane->setProperty("width", 5.5);
    emit editor->propertyChanged(lane, QByteArray("width"));
    // Keeps the event loop running for a moment, so that work delayed by a timer is done before
    // the document is saved.
    QTest::qWait(150);
    readsBack("property");
    // Objects that rest on others come first, and lanes, edges and nodes last. In the reverse
    // order the removal of a node or an edge could take the later kinds with it before their turn.
    const QList<const char *> kinds = {"PtStop", "WalkingArea", "CrossWalk", "CompositeDetector",
                                       "EmergencyDetector", "DetectorGroup", "Detector", "Route",
                                       "Connection", "Split", "Lane", "Edge", "Node"};
    for (const char *kind : kinds) {
        NetObject *victim = nullptr;
        // Searched anew for each kind, since the removal before may have destroyed objects of an
        // older list.
        for (NetObject *obj : r.net->findChildren<NetObject *>()) {
            // The victim must be something a user can click and delete: of exactly this class,
            // with a selectable item. A split at distance 0 is passed over, as it is the one a
            // lane begins with.
            if (qstrcmp(obj->metaObject()->className(), kind) == 0 && r.item(obj)
                && (r.item(obj)->flags() & QGraphicsItem::ItemIsSelectable)
                && !(qobject_cast<Split *>(obj) && static_cast<Split *>(obj)->distance() == 0.0)) {
                victim = obj;
                break;
            }
        }
        // A kind may have no such object left; it is skipped, and the count below limits how often
        // that may happen.
        if (!victim)
            continue;
        selectOnly(r, {victim});
        QMetaObject::invokeMethod(r.edit, "sceneKeyPressed", Qt::DirectConnection,
                                  Q_ARG(int, int(Qt::Key_Delete)), Q_ARG(int, 0));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        readsBack(kind);
    }
    // Twenty steps come before the removals, and 13 kinds follow, 33 in all. So at most three
    // kinds can have been skipped.
    QVERIFY(edits >= 30);

    // Undoing everything reads back at every step too.
    while (r.stack->canUndo()) {
        // Goes one entry at a time and reads back after each, so every state in between is covered
        // as well as the first one.
        r.stack->undo();
        readsBack("undo");
    }
}

KAV_TEST(TestLegacyEditorClicks)
#include "tst_legacyeditorclicks.moc"
