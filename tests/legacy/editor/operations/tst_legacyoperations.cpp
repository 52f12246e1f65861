// The legacy editor's editing operations: the add-edge step, sections,
// junction insertion and duplication, lane insertion, detector groups and
// the vehicle-class commands, each undone exactly.
#include "editorfixture.h"
#include "testregistry.h"

#include "legacy/control/granule.h"
#include "legacy/control/prioritydetector.h"
#include "legacy/control/route.h"
#include "legacy/control/signalgroup.h"
#include "legacy/road/split.h"
#include "legacy/road/walkingarea.h"

#include "propertyeditor/objecteditortree.h"
#include "propertyviewrow.h"

#include <QMenu>
#include <QMetaEnum>
#include <QTest>

#include <functional>

using namespace OperationsTest;

namespace {

using EditScenario = std::function<void(EditorNet &, Check &)>;

Detector *detectorOn(EditorNet &f, Lane *lane, double distance)
{
    auto *detector = new Detector(lane);
    detector->setDistance(distance);
    f.net->addItem(detector, 0);
    return detector;
}

// Runs a vehicle-class slot with an action that carries the class key.
void classCommand(EditorNet &f, const char *slot, const QString &key, bool checked = true)
{
    QAction action;
    action.setData(key);
    action.setCheckable(true);
    action.setChecked(checked);
    if (qstrcmp(slot, "disallowAll") == 0 || qstrcmp(slot, "allowDefault") == 0) {
        QObject::connect(&action, SIGNAL(triggered()), f.edit.get(),
                         qstrcmp(slot, "disallowAll") == 0 ? SLOT(disallowAll())
                                                            : SLOT(allowDefault()));
        action.trigger();
        // trigger() toggles a checkable action; the state does not matter
        // for these two.
    } else {
        QMetaObject::invokeMethod(f.edit.get(), slot, Qt::DirectConnection,
                                  Q_ARG(QAction *, &action));
    }
}

QList<Split *> splitsOf(Lane *lane)
{
    return lane->splits();
}

// One edit as the property editor makes it, pushed at once.
void editProperty(EditorNet &f, QObject *obj, const char *name, const QVariant &value)
{
    ObjectEditorTree *editor = f.edit->objectEditor();
    emit editor->beforePropertyChanged(obj, QByteArray(name));
    QVERIFY2(obj->setProperty(name, value), name);
    emit editor->propertyChanged(obj, QByteArray(name));
    f.d()->closePropertyBurst();
}

// Edits of one object made less than the merge interval apart: one step.
void editProperties(EditorNet &f, QObject *obj, const QList<QPair<const char *, QVariant>> &edits)
{
    ObjectEditorTree *editor = f.edit->objectEditor();
    for (const auto &edit : edits) {
        emit editor->beforePropertyChanged(obj, QByteArray(edit.first));
        QVERIFY2(obj->setProperty(edit.first, edit.second), edit.first);
        emit editor->propertyChanged(obj, QByteArray(edit.first));
    }
    f.d()->closePropertyBurst();
}

// The property editor's row of the property, null when it shows none.
QTreeWidgetItem *propertyRow(ObjectEditorTree *editor, const char *name)
{
    for (int i = 0; i < editor->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = editor->topLevelItem(i);
        for (int k = 0; k < top->childCount(); ++k) {
            if (top->child(k)->data(0, Qt::UserRole).toString() == QLatin1String(name))
                return top->child(k);
        }
    }
    return nullptr;
}

// Joins two dead ends as the join tool does: the tool on, a click on each
// node, the tool off.
void joinNodes(NetEdit *edit, const QPointF &first, const QPointF &second)
{
    NetEditPrivate *d = LegacyNetEditTestAccess::d(edit);
    d->enterMode(NetEditPrivate::JoinNodesMode, true);
    for (const QPointF &pt : {first, second}) {
        QMetaObject::invokeMethod(edit, "sceneMousePressed", Qt::DirectConnection,
                                  Q_ARG(int, int(Qt::LeftButton)), Q_ARG(QPointF, pt));
    }
    d->enterMode(NetEditPrivate::JoinNodesMode, false);
    EditorNet::flush();
}

// A granule at C with one signal group over the straight connection and
// the crosswalk.
SignalGroup *signalGroupAtC(EditorNet &f, int tlId)
{
    auto *granule = new Granule(QList<Node *>{f.c}, f.net.get());
    f.net->addItem(granule, 0);
    auto *group = new SignalGroup(granule);
    group->addConnection(f.straight);
    group->addCrossWalk(f.crosswalk);
    group->setTlId(tlId);
    f.net->addItem(group, 0);
    f.edit->objectAdded(granule);
    f.settle();
    return group;
}

// The legacy sample document, opened in an editor as the host opens it.
struct SampleNet
{
    QGraphicsScene scene;
    std::unique_ptr<Kavrelg> net{new Kavrelg(&scene)};
    TestHostView view{&scene};
    std::unique_ptr<NetEdit> edit;
    QUndoStack *undo = nullptr;

    explicit SampleNet(const QString &path = QStringLiteral(KAV_SOURCE_DIR "/examples/legacy-junction.kvl"))
    {
        edit.reset(new NetEdit(net.get(), &view));
        undo = edit->createUndoStack();
        loaded = openInEditor(net.get(), edit.get(), path);
        EditorNet::flush();
    }
    ~SampleNet()
    {
        edit.reset();
        EditorNet::flush();
    }

    template <class T> T *find(int id) const { return qobject_cast<T *>(net->findObject(id)); }

    // One edit as the property editor makes it, pushed at once.
    void editProperty(QObject *obj, const char *name, const QVariant &value)
    {
        ObjectEditorTree *editor = edit->objectEditor();
        emit editor->beforePropertyChanged(obj, QByteArray(name));
        QVERIFY2(obj->setProperty(name, value), name);
        emit editor->propertyChanged(obj, QByteArray(name));
        LegacyNetEditTestAccess::d(edit.get())->closePropertyBurst();
    }

    bool loaded = false;
};

using SampleScenario = std::function<void(SampleNet &, Check &)>;

// The Delete key in the view, with the objects selected there.
void deleteInView(SampleNet &f, const QList<NetObject *> &objects)
{
    selectObjects(f.edit.get(), objects, false);
    emit f.view.keyPressed(Qt::Key_Delete, 0);
    EditorNet::flush();
}

// The Delete key in the object tree, with the objects' entries selected.
void deleteInTree(SampleNet &f, const QList<NetObject *> &objects)
{
    selectObjects(f.edit.get(), objects, true);
    QTest::keyClick(f.edit->objectsTree(), Qt::Key_Delete);
    EditorNet::flush();
}

// "Delete" of the object tree's context menu, with the objects' entries
// selected.
void deleteFromTreeMenu(SampleNet &f, const QList<NetObject *> &objects)
{
    selectObjects(f.edit.get(), objects, true);
    QList<QMenu *> built;
    QMenu *menu = LegacyNetEditTestAccess::d(f.edit.get())
                      ->buildContextMenu(f.edit->objectsTree()->viewport(), QPoint(5, 5), &built);
    QAction *entry = menu ? menuEntry(menu, QStringLiteral("Delete")) : nullptr;
    QVERIFY(entry);
    entry->trigger();
    qDeleteAll(built);
    EditorNet::flush();
}

} // namespace

Q_DECLARE_METATYPE(EditScenario)
Q_DECLARE_METATYPE(SampleScenario)

class TestLegacyOperations : public QObject
{
    Q_OBJECT

private slots:
    void exactness_data()
    {
        QTest::addColumn<EditScenario>("scenario");
        QTest::newRow("add edge, junction to dead end") << EditScenario([](EditorNet &f, Check &c) {
            Node *x = addNode(*f.net, 100, 100, Node::DeadEnd);
            c.step([&] {
                f.d()->chainStartNode = f.c;
                f.d()->addEdge(x);
            });
        });
        QTest::newRow("add edge with a template") << EditScenario([](EditorNet &f, Check &c) {
            Node *y = addNode(*f.net, 300, 0, Node::DeadEnd);
            c.step([&] {
                f.d()->templateEdge = f.e3;
                f.d()->chainStartNode = f.e;
                f.d()->addEdge(y);
            });
        });
        QTest::newRow("add split") << EditScenario([](EditorNet &f, Check &c) {
            c.step([&] {
                f.select({f.e2->lane(0)});
                f.trigger(SLOT(addSplit()), at(40, 0));
            });
        });
        QTest::newRow("insert junction") << EditScenario([](EditorNet &f, Check &c) {
            c.step([&] {
                f.net->setWireframe(true);
                f.select({f.e1});
                f.trigger(SLOT(insertJunction()), at(-40, 0));
            });
        });
        QTest::newRow("insert junction into a lane's edge") << EditScenario([](EditorNet &f, Check &c) {
            c.step([&] {
                f.select({f.e4->lane(1)});
                f.trigger(SLOT(insertJunction()), at(0, 130));
            });
        });
        QTest::newRow("insert lanes right") << EditScenario([](EditorNet &f, Check &c) {
            c.step([&] {
                f.select({f.e2->lane(1), f.e3->lane(1)});
                f.trigger(SLOT(insertLane()), true);
            });
        });
        QTest::newRow("insert lane left") << EditScenario([](EditorNet &f, Check &c) {
            c.step([&] {
                f.select({f.e1->lane(0)});
                f.trigger(SLOT(insertLane()), false);
            });
        });
        QTest::newRow("create detector groups") << EditScenario([](EditorNet &f, Check &c) {
            Detector *a = detectorOn(f, f.e2->lane(0), 30);
            Detector *b = detectorOn(f, f.e2->lane(1), 30);
            Detector *e = detectorOn(f, f.e4->lane(2), 30);
            c.step([&] {
                f.select({a, b, e});
                f.call("createDtGroup");
            });
        });
        QTest::newRow("allow, then disallow all, then default") << EditScenario([](EditorNet &f, Check &c) {
            c.step([&] {
                f.select({f.e2->lane(0), f.e2->lane(1)});
                classCommand(f, "allow", QStringLiteral("vcTram"));
            });
            c.step([&] { classCommand(f, "disallowAll", QString()); });
            c.step([&] { classCommand(f, "allowDefault", QString()); });
        });
        QTest::newRow("allow only, disallow only") << EditScenario([](EditorNet &f, Check &c) {
            c.step([&] {
                f.select({f.e1->lane(0), f.e3->lane(1)});
                classCommand(f, "allowOnly", QStringLiteral("vcBus"));
            });
            c.step([&] { classCommand(f, "disallowOnly", QStringLiteral("vcBicycle")); });
        });
        // Property edits: undo and redo read the edited objects' elements
        // back into them, so every value the writer leaves out must read
        // back as its default.
        QTest::newRow("edit forward lanes, two ways") << EditScenario([](EditorNet &f, Check &c) {
            c.step([&] { editProperty(f, f.e1, "forwardLanes", 3); });
            c.step([&] { editProperty(f, f.e1, "forwardLanes", 2); });
        });
        QTest::newRow("edit backward lanes") << EditScenario([](EditorNet &f, Check &c) {
            c.step([&] { editProperty(f, f.e3, "backwardLanes", 2); });
        });
        QTest::newRow("edit forward lanes, one way") << EditScenario([](EditorNet &f, Check &c) {
            c.step([&] { editProperty(f, f.e2, "forwardLanes", 4); });
            c.step([&] { editProperty(f, f.e2, "forwardLanes", 1); });
        });
        QTest::newRow("edit lanes of both directions in one step") << EditScenario([](EditorNet &f, Check &c) {
            c.step([&] { editProperties(f, f.e1, {{"forwardLanes", 0}, {"backwardLanes", 2}}); });
            c.step([&] { editProperties(f, f.e1, {{"backwardLanes", 1}, {"forwardLanes", 2}}); });
        });
        // Fewer lanes: the lanes' connections and crosswalks go, and with
        // them their places in the signal groups.
        QTest::newRow("drop lanes under a signal group") << EditScenario([](EditorNet &f, Check &c) {
            signalGroupAtC(f, 1);
            c.step([&] { editProperty(f, f.e1, "forwardLanes", 0); });
            c.step([&] { editProperty(f, f.e3, "backwardLanes", 0); });
        });
        // The group's detectors were all on the dropped lane: the group
        // goes with them and comes back whole on undo.
        QTest::newRow("drop the lane under a detector group") << EditScenario([](EditorNet &f, Check &c) {
            auto *group = new DetectorGroup(f.e2);
            group->addDetector(detectorOn(f, f.e2->lane(2), 40));
            f.net->addItem(group, 0);
            f.edit->objectAdded(group);
            f.settle();
            c.step([&] { editProperty(f, f.e2, "forwardLanes", 2); });
            c.step([&] { editProperty(f, f.e4, "forwardLanes", 2); });
        });
        QTest::newRow("drop the lanes under the composite detector's groups") << EditScenario([](EditorNet &f, Check &c) {
            c.step([&] { editProperty(f, f.e1, "forwardLanes", 0); });
            c.step([&] { editProperty(f, f.e3, "forwardLanes", 0); });
        });
        // A lane turned round: its connections no longer leave the node it
        // now starts at.
        QTest::newRow("turn a connected lane round") << EditScenario([](EditorNet &f, Check &c) {
            c.step([&] { editProperty(f, f.e1->lane(0), "forward", false); });
            c.step([&] { editProperty(f, f.e3->lane(1), "forward", true); });
        });
        QTest::newRow("turn a lane with incoming connections round") << EditScenario([](EditorNet &f, Check &c) {
            c.step([&] { editProperty(f, f.e2->lane(0), "forward", false); });
            c.step([&] { editProperty(f, f.e2->lane(0), "forward", true); });
        });
        // Edits that leave a lane without its stop or start line take the
        // line's connections with them, as deleting the lane would.
        QTest::newRow("a connected lane allows nothing") << EditScenario([](EditorNet &f, Check &c) {
            c.step([&] { editProperty(f, f.e1->lane(0), "allowed", 0); });
            c.step([&] { editProperty(f, f.e2->lane(0), "disallowed", int(Split::vcAll)); });
        });
        QTest::newRow("a connected lane's end section allows nothing") << EditScenario([](EditorNet &f, Check &c) {
            Lane *lane = f.e1->lane(0);
            auto *upstream = new Split(lane);
            upstream->setDistance(30);
            lane->addSplit(upstream);
            f.net->addItem(upstream, 0);
            f.settle();
            c.step([&] { editProperty(f, lane->split(0), "allowed", 0); });
            c.step([&] { editProperty(f, f.e3->lane(0), "allowed", int(Split::vcBus)); });
        });
        QTest::newRow("a closed section moves to the lane's end") << EditScenario([](EditorNet &f, Check &c) {
            Lane *lane = f.e1->lane(0);
            auto *upstream = new Split(lane);
            upstream->setDistance(30);
            upstream->setAllowed(Split::vcIgnoring);
            lane->addSplit(upstream);
            f.net->addItem(upstream, 0);
            f.settle();
            c.step([&] { editProperty(f, lane->split(0), "distance", 60.0); });
        });
        QTest::newRow("a junction under a signal group becomes a dead end") << EditScenario([](EditorNet &f, Check &c) {
            signalGroupAtC(f, 1);
            c.step([&] { editProperty(f, f.c, "type", int(Node::DeadEnd)); });
        });
        QTest::newRow("a junction becomes a dead end") << EditScenario([](EditorNet &f, Check &c) {
            c.step([&] { editProperty(f, f.c, "type", int(Node::DeadEnd)); });
            c.step([&] { editProperty(f, f.c, "type", int(Node::Junction)); });
            c.step([&] { editProperty(f, f.n, "type", int(Node::DeadEnd)); });
        });
        // The walking-area item at the line of a lane turned round goes with
        // the line's connections; undo brings both back.
        QTest::newRow("turn a lane under a walking area round") << EditScenario([](EditorNet &f, Check &c) {
            auto *area = new WalkingArea(f.net.get());
            area->addCrossWalk(f.crosswalk, f.e3->lane(0), true);
            area->addStopline(f.e1->lane(0)->stopline());
            area->addStopline(f.e3->lane(1)->stopline());
            f.net->addItem(area, 0);
            f.edit->objectAdded(area);
            f.settle();
            c.step([&] { editProperty(f, f.e1->lane(0), "forward", false); });
            QCOMPARE(area->items().size(), 2);
            QVERIFY(f.e1->lane(0)->stopline()->walkingAreas().isEmpty());
            c.step([&] { editProperty(f, f.e3->lane(1), "forward", true); });
            QCOMPARE(area->items().size(), 1);
        });
        // No lanes left: the edge goes, and with the edge its connections.
        QTest::newRow("drop every lane of an edge") << EditScenario([](EditorNet &f, Check &c) {
            c.step([&] { editProperty(f, f.e2, "forwardLanes", 0); });
            c.step([&] { editProperty(f, f.c, "name", QStringLiteral("centre")); });
        });
        QTest::newRow("drop every lane of a two-way edge") << EditScenario([](EditorNet &f, Check &c) {
            c.step([&] { editProperties(f, f.e3, {{"forwardLanes", 0}, {"backwardLanes", 0}}); });
            c.step([&] { editProperty(f, f.e1, "backwardLanes", 2); });
        });
        QTest::newRow("rename, then unname a node") << EditScenario([](EditorNet &f, Check &c) {
            c.step([&] { editProperty(f, f.c, "name", QStringLiteral("centre")); });
            c.step([&] { editProperty(f, f.c, "name", QString()); });
        });
        QTest::newRow("edit signal group values") << EditScenario([](EditorNet &f, Check &c) {
            SignalGroup *group = signalGroupAtC(f, 2);
            c.step([&] { editProperty(f, group, "midVehicleLength", 12.5); });
            c.step([&] { editProperty(f, group, "maxDeceleration", 3.0); });
            c.step([&] { editProperty(f, group, "tlId", -1); });
        });
        QTest::newRow("edit signal group without tl number") << EditScenario([](EditorNet &f, Check &c) {
            SignalGroup *group = signalGroupAtC(f, -1);
            c.step([&] { editProperty(f, group, "midVehicleLength", 6.0); });
            c.step([&] { editProperty(f, group, "tlId", 0); });
        });
        QTest::newRow("edit granule and detector tl numbers") << EditScenario([](EditorNet &f, Check &c) {
            SignalGroup *group = signalGroupAtC(f, 1);
            auto *granule = qobject_cast<Granule *>(group->parent());
            Detector *detector = f.g1->detectors().value(0);
            QVERIFY(granule && detector);
            c.step([&] { editProperty(f, granule, "tlId", 3); });
            c.step([&] { editProperty(f, detector, "tlId", 4); });
        });
        QTest::newRow("edit crosswalk values") << EditScenario([](EditorNet &f, Check &c) {
            c.step([&] { editProperty(f, f.crosswalk, "width", 6.0); });
            c.step([&] { editProperty(f, f.crosswalk, "maxSpeed", 2.0); });
            c.step([&] { editProperty(f, f.crosswalk, "button1", 2); });
            c.step([&] { editProperty(f, f.crosswalk, "button2", 0); });
        });
        // The route no longer joins up at N and is written with the skeleton
        // worked out from its steps; making N's connections again and
        // undoing that reads N back, which must leave N where it stands
        // (its document position has fewer digits) for the route's skeleton
        // to come out as before.
        QTest::newRow("connections made again under a route") << EditScenario([](EditorNet &f, Check &c) {
            f.routeWithDetectors({f.e1, f.e3, f.e4});
            f.settle();
            c.step([&] {
                f.select({f.onward});
                f.call("removeSelectedItems");
            });
            c.step([&] {
                f.select({f.n});
                f.call("createJunctionConnections");
            });
        });
        QTest::newRow("edit stop line values") << EditScenario([](EditorNet &f, Check &c) {
            Stopline *stop = f.e1->lane(0)->stopline();
            c.step([&] { editProperty(f, stop, "distance", 7.5); });
            c.step([&] { editProperty(f, stop, "excludeFromNodeShape", true); });
        });
    }

    void exactness()
    {
        QFETCH(EditScenario, scenario);
        EditorNet f;
        auto check = makeCheck(f, f.undo);
        scenario(f, *check);
        if (QTest::currentTestFailed())
            return;
        documentsLoadBack(*check);
        if (QTest::currentTestFailed())
            return;
        check->verify();
    }

    // The same edits on the legacy sample, where the objects hang together
    // as a real network's do (signal groups, routes, matrices).
    void sampleExactness_data()
    {
        QTest::addColumn<SampleScenario>("scenario");
        QTest::newRow("drop the lane under the north loop") << SampleScenario([](SampleNet &f, Check &c) {
            c.step([&] { f.editProperty(f.find<Edge>(-48), "forwardLanes", 1); });
        });
        QTest::newRow("turn a connected lane round") << SampleScenario([](SampleNet &f, Check &c) {
            c.step([&] { f.editProperty(f.find<Lane>(-53), "forward", false); });
        });
        // The controlled junction made a dead end: every connection through
        // it goes, with its places in the signal groups; the granule keeps
        // the node.
        QTest::newRow("the junction made a dead end") << SampleScenario([](SampleNet &f, Check &c) {
            c.step([&] { f.editProperty(f.find<Node>(-1), "type", int(Node::DeadEnd)); });
            c.step([&] { f.editProperty(f.find<Node>(-1), "type", int(Node::Controlled)); });
        });
        QTest::newRow("drop every lane of an arm") << SampleScenario([](SampleNet &f, Check &c) {
            c.step([&] { f.editProperty(f.find<Edge>(-48), "forwardLanes", 0); });
            c.step([&] { f.editProperty(f.find<Edge>(-48), "backwardLanes", 0); });
        });
    }

    void sampleExactness()
    {
        QFETCH(SampleScenario, scenario);
        SampleNet f;
        QVERIFY(f.loaded);
        UndoExactness::BasicCheck<Kavrel> check(f.net.get(), f.undo);
        Kavrelg *net = f.net.get();
        check.settleWith([net] { net->forceUpdateGeometry(); });
        scenario(f, check);
        if (QTest::currentTestFailed())
            return;
        documentsLoadBack(check);
        if (QTest::currentTestFailed())
            return;
        check.verify();
    }

    // A series of edits on a network whose objects hang together (a route
    // with a priority detector, a composite detector, a signal group, a
    // walking area, a detector group of two detectors, two dead ends to
    // join), then undone one by
    // one back to the start: every step's undo gives the document before it
    // byte for byte, child order included, and its redo the one after.
    void seriesUndoneToTheStart()
    {
        EditorNet f;
        PriorityDetector *priority = nullptr;
        Route *route = f.routeWithDetectors({f.e1, f.e3, f.e4}, &priority, 1);
        f.composite->setEdges({f.e1, f.e3});

        auto *granule = new Granule(QList<Node *>{f.c}, f.net.get());
        f.net->addItem(granule, 0);
        auto *group = new SignalGroup(granule);
        // Listed against the order the connections were made in (and off
        // the route, which would no longer join up without them).
        Connection *back = f.connect(f.e3->lane(1), f.e1->lane(1));
        group->addConnection(back);
        group->addConnection(f.straight);
        group->addCrossWalk(f.crosswalk);
        group->setTlId(1);
        f.net->addItem(group, 0);
        f.edit->objectAdded(granule);

        auto *area = new WalkingArea(f.net.get());
        area->addCrossWalk(f.crosswalk, f.e3->lane(0), true);
        area->addStopline(f.e1->lane(0)->stopline());
        area->addStopline(f.e3->lane(1)->stopline());
        f.net->addItem(area, 0);
        f.edit->objectAdded(area);

        auto *pair = new DetectorGroup(f.e2);
        Detector *first = detectorOn(f, f.e2->lane(0), 40);
        Detector *second = detectorOn(f, f.e2->lane(1), 40);
        pair->addDetector(first);
        pair->addDetector(second);
        f.net->addItem(pair, 0);
        f.edit->objectAdded(pair);
        // A dead end H with three lanes to N, to be joined with E.
        Node *h = addNode(*f.net, 100, 100, Node::DeadEnd);
        f.edit->objectAdded(h);
        f.edit->objectAdded(addEdge(*f.net, h, f.n, 3, 0));
        f.settle();
        QVERIFY(!route->isPartial());

        auto check = makeCheck(f, f.undo);
        check->step([&] { editProperty(f, priority, "phase", 2); });
        // E and H joined: the detector pair, the signal group's connection
        // and the crosswalk-free lanes of e2 go over to the joined edge.
        check->step([&] { joinNodes(f.edit.get(), at(100, 0), at(100, 100)); });
        check->step([&] {
            f.select({first});
            f.call("removeSelectedItems");
        });
        check->step([&] {
            f.selectInTree({group});
            f.call("removeSelectedItems");
        });
        check->step([&] {
            f.select({f.e3->lane(0)});
            f.trigger(SLOT(insertJunction()), at(0, 30));
        });
        check->step([&] {
            f.net->setWireframe(true);
            f.select({f.e1});
            f.trigger(SLOT(insertJunction()), at(-40, 0));
            f.net->setWireframe(false);
        });
        check->step([&] {
            f.selectInTree({route});
            f.call("removeSelectedItems");
        });
        check->step([&] {
            f.select({f.n});
            f.call("removeSelectedItems");
        });
        if (QTest::currentTestFailed())
            return;
        // Each step changed the document.
        for (int i = 1; i <= check->steps(); ++i)
            QVERIFY2(check->documentAt(i) != check->documentAt(i - 1),
                     qPrintable(QStringLiteral("step %1 changed nothing").arg(i)));
        documentsLoadBack(*check);
        if (QTest::currentTestFailed())
            return;
        check->verify();
    }

    // Two dead ends joined with the join tool on documents whose ids the
    // removed-objects list shows: redo takes the same objects away in the
    // same order as the join did. Two arms of one junction (the four arms,
    // the sample) are joined once a junction stands in the first arm.
    void joinNodesUndoneAndRedone_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        const QString fourArms = QStringLiteral(KAV_SOURCE_DIR "/tests/fixtures/legacy/four-arms.kvl");
        // The route, the composite detector and both detector groups run
        // over the north and the south arm.
        QTest::newRow("four arms, north and south") << fourArms << 2 << 4;
        QTest::newRow("four arms, east and west") << fourArms << 3 << 5;
        QTest::newRow("four arms, south and north") << fourArms << 4 << 2;
        QTest::newRow("T junction") << QStringLiteral(KAV_SOURCE_DIR "/tests/fixtures/legacy/t-junction.kvl")
                                    << 2 << 5;
        // Groups with detectors on lanes of both directions: the joined edge
        // numbers its lanes afresh, and the groups follow in lane order.
        const QString stubs = QStringLiteral(KAV_SOURCE_DIR "/tests/fixtures/legacy/two-stubs.kvl");
        QTest::newRow("two stubs, west and east") << stubs << 3 << 4;
        QTest::newRow("two stubs, east and west") << stubs << 4 << 3;
        QTest::newRow("legacy sample") << QStringLiteral(KAV_SOURCE_DIR "/examples/legacy-junction.kvl")
                                       << -2 << -4;
    }

    void joinNodesUndoneAndRedone()
    {
        QFETCH(QString, file);
        QFETCH(int, first);
        QFETCH(int, second);
        SampleNet f(file);
        QVERIFY(f.loaded);
        auto *a = f.find<Node>(first);
        auto *b = f.find<Node>(second);
        QVERIFY(a && b);
        const auto far = [](Node *deadEnd) {
            Edge *arm = deadEnd->edge(0);
            return arm->start() == deadEnd ? arm->end() : arm->start();
        };
        if (far(a) == far(b)) {
            // Two arms of one junction are not joined: nothing changes and
            // no step is recorded. A junction in the middle of the first arm
            // makes them arms of two junctions.
            const QByteArray before = UndoExactness::document(static_cast<Kavrel *>(f.net.get()));
            joinNodes(f.edit.get(), a->pos(), b->pos());
            QCOMPARE(f.undo->count(), 0);
            QCOMPARE(UndoExactness::document(static_cast<Kavrel *>(f.net.get())), before);
            Edge *arm = a->edge(0);
            QVERIFY2(f.net->insertNode(arm, arm->length() / 2), qPrintable(f.net->errorString()));
            f.net->forceUpdateGeometry();
            EditorNet::flush();
        }
        UndoExactness::BasicCheck<Kavrel> check(f.net.get(), f.undo);
        Kavrelg *net = f.net.get();
        check.settleWith([net] { net->forceUpdateGeometry(); });
        const int edges = f.net->findChildren<Edge *>().size();
        check.step([&] { joinNodes(f.edit.get(), a->pos(), b->pos()); });
        QCOMPARE(f.undo->count(), 1);
        QCOMPARE(f.net->findChildren<Edge *>().size(), edges - 1);
        QVERIFY(!f.find<Node>(first) && !f.find<Node>(second));
        documentsLoadBack(check);
        if (QTest::currentTestFailed())
            return;
        check.verify();
    }

    // Removals the user makes on documents whose objects hang together,
    // each step undone and redone twice, then all of them undone back to
    // the opened document.
    void removalsOnDocuments_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<SampleScenario>("scenario");
        QTest::addColumn<bool>("passAfterSteps");
        // Each scenario twice: with the network's geometry pass run after
        // each step, as it runs when the user waits, and with the document
        // saved at once after each step. Undo and redo are never followed by
        // a pass: their document is whole when they return.
        const auto row = [](const char *name, const QString &file, const SampleScenario &scenario) {
            QTest::newRow(name) << file << scenario << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, saved at once").arg(QLatin1String(name))))
                << file << scenario << false;
        };
        const QString fourArms = QStringLiteral(KAV_SOURCE_DIR "/tests/fixtures/legacy/four-arms.kvl");
        const QString sample = QStringLiteral(KAV_SOURCE_DIR "/examples/legacy-junction.kvl");
        const QString stubs = QStringLiteral(KAV_SOURCE_DIR "/tests/fixtures/legacy/two-stubs.kvl");
        const QString road = QStringLiteral(KAV_SOURCE_DIR "/tests/fixtures/legacy/straight-road.kvl");
        const QString tJunction = QStringLiteral(KAV_SOURCE_DIR "/tests/fixtures/legacy/t-junction.kvl");
        // The last detector of a group takes the emptied group with it, and
        // the group its composite detector.
        const auto detectors = [](const QList<int> &ids) {
            return SampleScenario([ids](SampleNet &f, Check &c) {
                for (int id : ids) {
                    c.step([&] { deleteInView(f, {f.find<Detector>(id)}); });
                    QVERIFY(!f.find<Detector>(id));
                }
            });
        };
        row("four arms, last detector of a group with a composite detector", fourArms, detectors({801}));
        row("sample, last detector of a group", sample, detectors({-110}));
        row("straight road, last detector of a group", road, detectors({4141}));
        row("two stubs, both detectors of a group with a composite detector", stubs, detectors({804, 805}));
        // One of two detectors on a lane comes back before the other, in the
        // lane and in the group.
        row("two stubs, a detector beside another on its lane", stubs, detectors({801}));
        row("two stubs, every detector of a group", stubs, detectors({803, 801, 806, 802}));
        // A route with detectors removed after such a step: its undo gives
        // back the document before it.
        const auto detectorThenRoute = [](int detector, int route) {
            return SampleScenario([detector, route](SampleNet &f, Check &c) {
                c.step([&] { deleteInView(f, {f.find<Detector>(detector)}); });
                c.step([&] { deleteFromTreeMenu(f, {f.find<Route>(route)}); });
                QVERIFY(!f.find<Route>(route));
            });
        };
        row("four arms, last detector of a group, then the route", fourArms, detectorThenRoute(801, 901));
        row("sample, last detector of a group, then the route", sample, detectorThenRoute(-110, -117));
        // A signal group comes back at its place among its granule's.
        const auto signalGroup = [](int id) {
            return SampleScenario([id](SampleNet &f, Check &c) {
                c.step([&] { deleteInTree(f, {f.find<SignalGroup>(id)}); });
                QVERIFY(!f.find<SignalGroup>(id));
            });
        };
        row("four arms, first signal group", fourArms, signalGroup(711));
        row("four arms, middle signal group", fourArms, signalGroup(712));
        row("sample, first signal group", sample, signalGroup(-115));
        row("T junction, first signal group", tJunction, signalGroup(2711));
        // A series: every checkpoint after the signal group's removal holds
        // the granule's groups in their order, back to the opened document.
        row("four arms, a series", fourArms, SampleScenario([](SampleNet &f, Check &c) {
                c.step([&] { deleteInTree(f, {f.find<SignalGroup>(711)}); });
                c.step([&] { deleteInView(f, {f.find<Detector>(801)}); });
                c.step([&] { deleteInTree(f, {f.find<SignalGroup>(713)}); });
                c.step([&] { deleteFromTreeMenu(f, {f.find<Route>(901)}); });
                c.step([&] { f.editProperty(f.find<SignalGroup>(712), "tlId", 5); });
                c.step([&] { deleteInView(f, {f.find<Detector>(802)}); });
            }));
        row("sample, a series", sample, SampleScenario([](SampleNet &f, Check &c) {
                c.step([&] { deleteInTree(f, {f.find<SignalGroup>(-115)}); });
                c.step([&] { deleteInView(f, {f.find<Detector>(-112)}); });
                c.step([&] { deleteFromTreeMenu(f, {f.find<Route>(-117)}); });
                c.step([&] { deleteInView(f, {f.find<Detector>(-110)}); });
            }));
    }

    void removalsOnDocuments()
    {
        QFETCH(QString, file);
        QFETCH(SampleScenario, scenario);
        QFETCH(bool, passAfterSteps);
        SampleNet f(file);
        QVERIFY(f.loaded);
        f.net->forceUpdateGeometry();
        EditorNet::flush();
        UndoExactness::BasicCheck<Kavrel> check(f.net.get(), f.undo);
        Kavrelg *net = f.net.get();
        if (passAfterSteps)
            check.settleWith([net] { net->forceUpdateGeometry(); });
        else
            check.settleWith([] { QCoreApplication::processEvents(); });
        check.settleUndoWith([] { QCoreApplication::processEvents(); });
        scenario(f, check);
        if (QTest::currentTestFailed())
            return;
        for (int i = 1; i <= check.steps(); ++i)
            QVERIFY2(check.documentAt(i) != check.documentAt(i - 1),
                     qPrintable(QStringLiteral("step %1 changed nothing").arg(i)));
        documentsLoadBack(check);
        if (QTest::currentTestFailed())
            return;
        check.verify();
    }

    // The property editor's phase row of a priority detector: an edit that
    // changes the document is one step, undone and redone exactly; a value
    // the document does not hold (phases below 1 are not written) or the
    // value already there pushes no step.
    void priorityPhaseInPropertyEditor_data()
    {
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("steps");
        QTest::newRow("1 to 2") << 1 << 2 << 1;
        QTest::newRow("none to 3") << -1 << 3 << 1;
        QTest::newRow("1 to 1") << 1 << 1 << 0;
        QTest::newRow("0 to -1") << 0 << -1 << 0;
    }

    void priorityPhaseInPropertyEditor()
    {
        QFETCH(int, initial);
        QFETCH(int, value);
        QFETCH(int, steps);
        EditorNet f;
        PriorityDetector *priority = nullptr;
        f.routeWithDetectors({f.e1, f.e3, f.e4}, &priority, initial);
        f.settle();
        EditorNet::flush();
        ObjectEditorTree *editor = f.edit->objectEditor();
        editor->addObject(priority);
        QTreeWidgetItem *row = propertyRow(editor, "phase");
        QVERIFY(row);
        const QByteArray before = f.document();
        const int count = f.undo->count();
        row->setData(1, Qt::DisplayRole, value);
        f.d()->closePropertyBurst();
        f.settle();
        QCOMPARE(priority->phase(), value);
        QCOMPARE(f.undo->count(), count + steps);
        const QByteArray after = f.document();
        QCOMPARE(after != before, steps == 1);
        // The same value again: nothing to record.
        row->setData(1, Qt::DisplayRole, value);
        f.d()->closePropertyBurst();
        QCOMPARE(f.undo->count(), count + steps);
        if (steps == 0)
            return;
        f.undo->undo();
        f.settle();
        QCOMPARE(f.document(), before);
        f.undo->redo();
        f.settle();
        QCOMPARE(f.document(), after);
        QCOMPARE(priority->phase(), value);
    }

    // Undo at once, before the objects the edit emptied have gone (their
    // removal waits for the event loop): what undo brings back stays.
    void undoBeforeTheEmptiedObjectsGo_data()
    {
        QTest::addColumn<int>("edge");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<int>("count");
        QTest::newRow("north arm, one lane in") << -48 << QByteArray("forwardLanes") << 1;
        QTest::newRow("north arm, no lane in") << -48 << QByteArray("forwardLanes") << 0;
        QTest::newRow("south arm, no lane in") << -65 << QByteArray("forwardLanes") << 0;
    }

    void undoBeforeTheEmptiedObjectsGo()
    {
        QFETCH(int, edge);
        QFETCH(QByteArray, property);
        QFETCH(int, count);
        SampleNet f;
        QVERIFY(f.loaded);
        Kavrel *net = f.net.get();
        f.net->forceUpdateGeometry();
        EditorNet::flush();
        const QByteArray before = UndoExactness::document(net);
        f.editProperty(f.find<Edge>(edge), property.constData(), count);
        f.net->forceUpdateGeometry();
        f.undo->undo();
        EditorNet::flush();
        f.net->forceUpdateGeometry();
        EditorNet::flush();
        UndoExactness::compareDocument(net, before, QStringLiteral("undo"));
    }

    // An edge whose last lane the property editor took goes at the end of
    // the edit: nothing the editor holds (tree entry, selection, property
    // rows, hovered object) keeps it, the next edits run, and undo gives the
    // very edge back.
    void emptiedEdgeLeavesTheEditor()
    {
        EditorNet f;
        f.settle();
        EditorNet::flush();
        const int id = f.e2->id();
        QPointer<Edge> edge = f.e2;
        f.select({f.e2});
        f.edit->objectEditor()->addObject(f.e2);
        f.d()->hoverItem = f.item(f.e2);
        f.d()->highlightedItem = f.item(f.e2);
        f.d()->templateEdge = f.e2;
        QVERIFY(f.d()->hoverItem);
        const QByteArray before = f.document();

        editProperty(f, f.e2, "forwardLanes", 0);
        QVERIFY(!edge);
        QVERIFY(!f.net->findObject(id));
        QVERIFY(!f.d()->selectedObjects().contains(nullptr));
        for (QObject *obj : f.edit->objectEditor()->objects())
            QVERIFY(obj);
        QVERIFY(!f.d()->hoverItem);
        QVERIFY(!f.d()->highlightedItem);
        QVERIFY(!f.d()->templateEdge);
        f.settle();
        EditorNet::flush();
        const QByteArray after = f.document();

        // The next edit, of what is left, and undo of both.
        editProperty(f, f.e1, "backwardLanes", 2);
        f.settle();
        EditorNet::flush();
        f.undo->undo();
        f.undo->undo();
        f.settle();
        EditorNet::flush();
        UndoExactness::compareDocument(static_cast<Kavrel *>(f.net.get()), before, QStringLiteral("undo"));
        auto *back = f.find<Edge>(id);
        QVERIFY(back);
        QCOMPARE(back->forwardLanes(), 3);
        QVERIFY(!f.d()->objectItems.values(back).isEmpty());
        f.undo->redo();
        f.settle();
        EditorNet::flush();
        UndoExactness::compareDocument(static_cast<Kavrel *>(f.net.get()), after, QStringLiteral("redo"));
        QVERIFY(!f.net->findObject(id));
    }

    void addEdgeDirections_data()
    {
        QTest::addColumn<bool>("startDeadEnd");
        QTest::addColumn<bool>("nodeDeadEnd");
        QTest::addColumn<bool>("fromStart");
        QTest::newRow("junction to dead end") << false << true << false;
        QTest::newRow("dead end to junction") << true << false << true;
        QTest::newRow("junction to junction") << false << false << true;
        QTest::newRow("dead end to dead end") << true << true << true;
    }

    void addEdgeDirections()
    {
        QFETCH(bool, startDeadEnd);
        QFETCH(bool, nodeDeadEnd);
        QFETCH(bool, fromStart);
        EditorNet f;
        Node *start = addNode(*f.net, 200, 200, startDeadEnd ? Node::DeadEnd : Node::Junction);
        Node *node = addNode(*f.net, 300, 200, nodeDeadEnd ? Node::DeadEnd : Node::Junction);
        f.d()->chainStartNode = start;
        f.d()->addEdge(node);
        QCOMPARE(node->edgesCount(), 1);
        Edge *edge = node->edge(0);
        QCOMPARE(edge->start(), fromStart ? start : node);
        QCOMPARE(edge->end(), fromStart ? node : start);
        // Without a template: one lane each way.
        QCOMPARE(edge->lanesCount(), 2);
        QVERIFY(edge->lane(0)->forward());
        QVERIFY(!edge->lane(1)->forward());
        // The chain goes on from the clicked node.
        QCOMPARE(f.d()->chainStartNode.data(), node);
        QVERIFY(f.d()->previewLine);
        QCOMPARE(f.undo->count(), 1);
        // Without a chain start nothing happens.
        f.d()->chainStartNode = nullptr;
        f.d()->addEdge(start);
        QCOMPARE(start->edgesCount(), 1);
    }

    void templateSectionsWithinTheNewLength()
    {
        EditorNet f;
        Lane *model = f.e2->lane(0);
        for (double distance : {10.0, 500.0}) {
            auto *split = new Split(model);
            split->setDistance(distance);
            split->setAllowed(Split::vcBus);
            model->addSplit(split);
            f.net->addItem(split, 0);
        }
        f.settle();
        QCOMPARE(model->splitCount(), 3);
        Node *far = addNode(*f.net, 300, 0, Node::DeadEnd);
        f.d()->templateEdge = f.e2;
        f.d()->chainStartNode = f.e;
        f.d()->addEdge(far);
        Edge *edge = far->edge(0);
        QCOMPARE(edge->lanesCount(), 3);
        f.settle();
        QVERIFY(qAbs(edge->lane(0)->fullLength() - 200.0) < 1.0);
        QList<double> distances;
        for (Split *split : splitsOf(edge->lane(0)))
            distances.append(split->distance());
        QCOMPARE(distances, (QList<double>{0.0, 10.0}));
        QCOMPARE(int(edge->lane(0)->split(1)->allowed()), int(Split::vcBus));
    }

    void addSplitTakesTheSectionItDivides()
    {
        EditorNet f;
        Lane *lane = f.e2->lane(0);
        lane->split(0)->setAllowed(Split::vcBus);
        lane->split(0)->setMaxSpeed(40.0);
        f.settle();
        f.select({lane});
        f.trigger(SLOT(addSplit()), at(50, 0));
        QCOMPARE(lane->splitCount(), 2);
        Split *split = lane->split(1);
        QVERIFY2(qAbs(split->distance() - 50.0) < 2.0, qPrintable(QString::number(split->distance())));
        QCOMPARE(int(split->allowed()), int(Split::vcBus));
        QCOMPARE(split->maxSpeed(), 40.0);
        QCOMPARE(f.undo->count(), 1);
        // Without a clicked point, or with two items, nothing happens.
        f.trigger(SLOT(addSplit()));
        f.select({lane, f.e2->lane(1)});
        f.trigger(SLOT(addSplit()), at(60, 0));
        QCOMPARE(lane->splitCount(), 2);
        QCOMPARE(f.undo->count(), 1);
    }

    void insertLaneIndex_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::addColumn<bool>("right");
        QTest::addColumn<int>("expected");
        QTest::newRow("right of a forward lane") << true << true << 1;
        QTest::newRow("right of a backward lane") << false << true << 2;
        QTest::newRow("left of a forward lane") << true << false << 2;
        QTest::newRow("left of a backward lane") << false << false << 1;
    }

    void insertLaneIndex()
    {
        QFETCH(bool, forward);
        QFETCH(bool, right);
        QFETCH(int, expected);
        EditorNet f;
        // Index 1 is forward on e2 (three forward lanes), backward on an
        // edge with one forward and two backward lanes.
        Node *far = addNode(*f.net, 100, -100, Node::DeadEnd);
        Edge *edge = forward ? f.e2 : addEdge(*f.net, f.e, far, 1, 2);
        f.settle();
        Lane *lane = edge->lane(1);
        QCOMPARE(lane->forward(), forward);
        lane->split(0)->setMaxSpeed(30.0);
        const QList<Lane *> before = edge->lanes();
        f.select({lane});
        f.trigger(SLOT(insertLane()), right);
        QCOMPARE(edge->lanesCount(), before.size() + 1);
        Lane *added = edge->lane(expected);
        QVERIFY(!before.contains(added));
        QCOMPARE(added->forward(), forward);
        QCOMPARE(added->split(0)->maxSpeed(), 30.0);
        QCOMPARE(f.undo->count(), 1);
    }

    // The sections of an inserted lane are listed under the lane, and undo
    // and redo leave the tree as it was: no group of sections at the top, no
    // empty group.
    void insertLaneTree()
    {
        EditorNet f;
        Lane *lane = f.e2->lane(1);
        auto *split = new Split(lane);
        split->setDistance(40.0);
        lane->addSplit(split);
        f.net->addItem(split, 0);
        f.settle();
        QTreeWidget *tree = f.edit->objectsTree();
        const auto top = [tree] {
            QStringList texts;
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                texts << tree->topLevelItem(i)->text(0);
            return texts;
        };
        const auto emptyGroups = [tree] {
            int n = 0;
            QList<QTreeWidgetItem *> todo;
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                todo << tree->topLevelItem(i);
            while (!todo.isEmpty()) {
                QTreeWidgetItem *item = todo.takeLast();
                const bool group = item->data(0, Qt::UserRole + 1).isValid();
                n += group && item->childCount() == 0;
                for (int i = 0; i < item->childCount(); ++i)
                    todo << item->child(i);
            }
            return n;
        };
        const QStringList topBefore = top();
        QCOMPARE(emptyGroups(), 0);
        f.select({lane});
        f.trigger(SLOT(insertLane()), true);
        QCOMPARE(f.e2->lanesCount(), 4);
        Lane *added = f.e2->lane(1) == lane ? f.e2->lane(2) : f.e2->lane(1);
        QCOMPARE(added->splitCount(), 2);
        QCOMPARE(top(), topBefore);
        for (Split *s : added->splits()) {
            const QList<QTreeWidgetItem *> entries = f.d()->objectItems.values(s);
            QCOMPARE(entries.size(), 1);
            QTreeWidgetItem *owner = entries.first()->parent()->parent();
            QVERIFY(owner);
            QCOMPARE(f.d()->objectItems.values(added), QList<QTreeWidgetItem *>{owner});
        }
        f.undo->undo();
        f.flush();
        QCOMPARE(top(), topBefore);
        QCOMPARE(emptyGroups(), 0);
        f.undo->redo();
        f.flush();
        QCOMPARE(top(), topBefore);
        QCOMPARE(emptyGroups(), 0);
    }

    // A name given in the property view and, before the run of edits is
    // over, the edge deleted from the object tree: the edit is recorded
    // before the removal, and the next run of edits names no edge that went.
    void pendingEditEndsBeforeRemoval()
    {
        EditorNet f;
        f.settle();
        Edge *edge = f.e3;
        const int id = edge->id();
        Kavrel *net = f.net.get();
        QList<QByteArray> docs{UndoExactness::document(net)};
        ObjectEditorTree *editor = f.edit->objectEditor();
        emit editor->beforePropertyChanged(edge, QByteArray("name"));
        QVERIFY(edge->setProperty("name", QStringLiteral("typed")));
        emit editor->propertyChanged(edge, QByteArray("name"));
        docs.append(UndoExactness::document(net));
        f.selectInTree({edge});
        f.call("removeSelectedItems");
        QVERIFY(!net->findObject(id));
        docs.append(UndoExactness::document(net));
        editProperty(f, f.e1, "name", QStringLiteral("next"));
        docs.append(UndoExactness::document(net));

        QCOMPARE(f.undo->count(), 3);
        QVERIFY2(f.undo->text(0).startsWith(QStringLiteral("Change property 'name'")),
                 qPrintable(f.undo->text(0)));
        for (int i = docs.size() - 1; i > 0; --i) {
            f.undo->undo();
            f.settle();
            UndoExactness::compareDocument(net, docs.at(i - 1),
                                           QStringLiteral("undo of step %1").arg(i));
            if (QTest::currentTestFailed())
                return;
        }
        for (int i = 1; i < docs.size(); ++i) {
            f.undo->redo();
            f.settle();
            UndoExactness::compareDocument(net, docs.at(i),
                                           QStringLiteral("redo of step %1").arg(i));
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The property view shows the selected lane as it is after every step:
    // Insert junction shortens it, undo gives its length back, redo takes it
    // again; an edit made in the view and undone shows the value before it.
    void propertyViewFollowsSteps()
    {
        EditorNet f;
        f.settle();
        const QPointer<Lane> lane = f.e2->lane(0);
        lane->setProperty("lane_group", QStringLiteral("left"));
        f.select({lane});
        ObjectEditorTree *view = f.edit->objectEditor();
        QCOMPARE(view->objects(), QList<QObject *>{lane.data()});
        const auto shown = [view](const char *name) { return propertyViewRow(view, name); };
        const auto shownValue = [view](const char *name) {
            QTreeWidgetItem *row = propertyViewRow(view, name);
            return row ? row->data(1, Qt::DisplayRole) : QVariant();
        };
        const int id = lane->id();
        const double full = lane->length();
        QCOMPARE(shownValue("length").toDouble(), full);

        f.trigger(SLOT(insertJunction()), at(40, 0));
        QVERIFY(lane);
        QCOMPARE(view->objects(), QList<QObject *>{lane.data()});
        const double cut = lane->length();
        QVERIFY2(cut < full - 10, qPrintable(QStringLiteral("%1 of %2").arg(cut).arg(full)));
        QCOMPARE(shownValue("length").toDouble(), cut);
        QCOMPARE(shownValue("fullLength").toDouble(), lane->fullLength());

        // Undo reads the lane back as a new object under its id: the view
        // shows that one, and holds nothing of the one that went.
        f.undo->undo();
        QVERIFY(!lane || lane == f.find<Lane>(id));
        Lane *back = f.find<Lane>(id);
        QVERIFY(back);
        QCOMPARE(back->length(), full);
        QCOMPARE(view->objects(), QList<QObject *>{back});
        QCOMPARE(shownValue("length").toDouble(), full);
        f.undo->redo();
        back = f.find<Lane>(id);
        QVERIFY(back);
        // The lane read back is within a millimetre of the one cut first.
        QVERIFY2(qAbs(back->length() - cut) < 1e-3,
                 qPrintable(QStringLiteral("%1 for %2").arg(back->length()).arg(cut)));
        QCOMPARE(view->objects(), QList<QObject *>{back});
        QCOMPARE(shownValue("length").toDouble(), back->length());

        // A value the object announces no change of, edited in the view.
        QVERIFY(shown("lane_group"));
        shown("lane_group")->setData(1, Qt::DisplayRole, QStringLiteral("right"));
        f.d()->closePropertyBurst();
        QCOMPARE(f.find<Lane>(id)->property("lane_group").toString(), QStringLiteral("right"));
        f.undo->undo();
        QVERIFY(f.find<Lane>(id));
        QCOMPARE(f.find<Lane>(id)->property("lane_group").toString(), QStringLiteral("left"));
        QCOMPARE(shownValue("lane_group").toString(), QStringLiteral("left"));
        f.undo->redo();
        QCOMPARE(shownValue("lane_group").toString(), QStringLiteral("right"));
        for (QObject *obj : view->objects())
            QVERIFY(obj);
    }

    // The property editor shows the classes a section or a route holds, and
    // a ticked or cleared class changes that class alone, as one undo step.
    void vehicleClassesInPropertyEditor_data()
    {
        QTest::addColumn<bool>("route");
        QTest::newRow("section") << false;
        QTest::newRow("route") << true;
    }

    void vehicleClassesInPropertyEditor()
    {
        QFETCH(bool, route);
        EditorNet f;
        QObject *obj = nullptr;
        const char *name = route ? "allowedVehicles" : "allowed";
        if (route) {
            auto *r = new Route(f.net.get());
            QVERIFY(r->addEdge(f.e1, f.c));
            QVERIFY(r->addEdge(f.e2, static_cast<Node *>(nullptr)));
            r->setAllowedVehicles(Split::vcBus);
            f.net->addItem(r, 0);
            obj = r;
        } else {
            Split *split = f.e1->lane(0)->split(0);
            split->setAllowed(Split::vcBus);
            obj = split;
        }
        f.settle();
        const auto classes = [obj, name] {
            return QVariant(obj->property(name)).value<Split::VehicleClasses>();
        };
        QCOMPARE(int(classes()), int(Split::vcBus));
        ObjectEditorTree *editor = f.edit->objectEditor();
        editor->addObject(obj);
        QTreeWidgetItem *row = propertyRow(editor, name);
        QVERIFY(row);
        // One row per class key: only "bus" is ticked.
        const QMetaEnum keys = QMetaEnum::fromType<Split::VehicleClasses>();
        QCOMPARE(row->childCount(), keys.keyCount());
        QTreeWidgetItem *privateRow = nullptr;
        for (int i = 0; i < keys.keyCount(); ++i) {
            QTreeWidgetItem *child = row->child(i);
            const bool ticked = child->data(1, Qt::DisplayRole).toBool();
            QCOMPARE(ticked, keys.value(i) == Split::vcBus);
            if (keys.value(i) == Split::vcPrivate)
                privateRow = child;
        }
        QVERIFY(privateRow);

        const QByteArray before = f.document();
        const int steps = f.undo->count();
        privateRow->setData(1, Qt::DisplayRole, true);
        f.d()->closePropertyBurst();
        QCOMPARE(int(classes()), int(Split::vcBus | Split::vcPrivate));
        QCOMPARE(f.undo->count(), steps + 1);
        const QByteArray after = f.document();
        f.undo->undo();
        f.settle();
        QCOMPARE(int(classes()), int(Split::vcBus));
        QCOMPARE(f.document(), before);
        f.undo->redo();
        f.settle();
        QCOMPARE(f.document(), after);
    }

    void duplicateJunction()
    {
        EditorNet f;
        const int nodes = f.net->findChildren<Node *>().size();
        f.select({f.c});
        f.call("duplicateJunction");
        f.settle();
        // The copy and a far node per edge.
        QCOMPARE(f.net->findChildren<Node *>().size(), nodes + 4);
        Node *copy = nullptr;
        for (Node *node : f.net->findChildren<Node *>()) {
            if (metres(node->pos(), at(10, 10)) < 0.01)
                copy = node;
        }
        QVERIFY(copy);
        QCOMPARE(copy->type(), f.c->type());
        QCOMPARE(copy->edgesCount(), 3);
        Edge *copies[3] = {};
        for (Edge *edge : copy->edges()) {
            QCOMPARE(edge->end(), copy);
            QCOMPARE(edge->start()->type(), Node::DeadEnd);
            const QPointF far = edge->start()->pos();
            if (metres(far, at(-90, 10)) < 0.01)
                copies[0] = edge;
            else if (metres(far, at(110, 10)) < 0.01)
                copies[1] = edge;
            else if (metres(far, at(10, 110)) < 0.01)
                copies[2] = edge;
        }
        QVERIFY(copies[0] && copies[1] && copies[2]);
        // e1 ends at C: kept as it is; e2 and e3 start at C: lanes in
        // reverse order with their directions flipped.
        QCOMPARE(copies[0]->lanesCount(), 2);
        QVERIFY(copies[0]->lane(0)->forward());
        QVERIFY(!copies[0]->lane(1)->forward());
        QCOMPARE(copies[1]->lanesCount(), 3);
        for (Lane *lane : copies[1]->lanes())
            QVERIFY(!lane->forward());
        QVERIFY(copies[2]->lane(0)->forward());
        QVERIFY(!copies[2]->lane(1)->forward());
        // The crosswalk over e3 joins the corresponding lanes of its copy.
        CrossWalk *crosswalk = nullptr;
        for (CrossWalk *cw : f.net->findChildren<CrossWalk *>()) {
            if (cw->junction() == copy)
                crosswalk = cw;
        }
        QVERIFY(crosswalk);
        QCOMPARE(crosswalk->lane1(), copies[2]->lane(1));
        QCOMPARE(crosswalk->lane2(), copies[2]->lane(0));
        // The connections from e1's lane 0: to lane 0 of e2 (mirrored: 2)
        // and lane 0 of e3 (mirrored: 1).
        const QList<Connection *> made = copies[0]->lane(0)->stopline()->connections();
        QCOMPARE(made.size(), 2);
        QCOMPARE(made.at(0)->endLane(), copies[1]->lane(2));
        QCOMPARE(made.at(1)->endLane(), copies[2]->lane(1));
        // The copies are selected; no undo entry.
        QVERIFY(f.item(copy)->isSelected());
        QCOMPARE(f.undo->count(), 0);
    }

    // Operations that change the document without an undo step leave it
    // unsaved until a save: no undo or redo of the steps around them brings
    // the stack back to its clean state, whether they come before or after
    // a recorded step.
    void changesWithoutUndoStayUnsaved_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("first");
        for (const char *operation :
             {"duplicateJunction", "createDtGroup into a group", "createDtGroup out of a group",
              "removeJunctionFromGranule", "addJunctionToGranule", "removeSelectedDtFromGroup"}) {
            for (const bool first : {false, true}) {
                QTest::addRow("%s %s", operation, first ? "before a step" : "after a step")
                    << QString::fromLatin1(operation) << first;
            }
        }
    }

    void changesWithoutUndoStayUnsaved()
    {
        QFETCH(QString, operation);
        QFETCH(bool, first);
        EditorNet f;
        auto *granule = new Granule(QList<Node *>{f.c}, f.net.get());
        f.net->addItem(granule, 0);
        f.edit->objectAdded(granule);
        // A second group on e1: a group of the selection takes the other's
        // detector, whichever comes first. A detector of no group on e1: it
        // and the grouped one end in one group, the group that was there or
        // a new one that takes the grouped detector out of its group.
        Detector *other = f.group(f.e1->lane(0), 80)->detectors().first();
        Detector *loose = detectorOn(f, f.e1->lane(1), 60);
        f.settle();
        f.undo->clear();
        f.net->setChanged(false);
        const QByteArray saved = f.document();

        const auto operate = [&] {
            if (operation == QLatin1String("duplicateJunction")) {
                f.select({f.c});
                f.call("duplicateJunction");
            } else if (operation == QLatin1String("createDtGroup into a group")) {
                Detector *grouped = f.g1->detectors().first();
                f.select({grouped, other});
                f.call("createDtGroup");
                QVERIFY(other->group());
                QCOMPARE(other->group(), grouped->group());
            } else if (operation == QLatin1String("createDtGroup out of a group")) {
                Detector *grouped = f.g1->detectors().first();
                f.select({grouped, loose});
                f.call("createDtGroup");
                QVERIFY(loose->group());
                QCOMPARE(loose->group(), grouped->group());
            } else if (operation == QLatin1String("removeJunctionFromGranule")) {
                f.select({f.c});
                f.call("removeJunctionFromGranule");
                QVERIFY(granule->nodes().isEmpty());
            } else if (operation == QLatin1String("addJunctionToGranule")) {
                f.select({f.c, f.n});
                f.call("addJunctionToGranule");
                QCOMPARE(granule->nodes(), (QList<Node *>{f.c, f.n}));
            } else {
                f.select({f.g1->detectors().first()});
                f.call("removeSelectedDtFromGroup");
            }
            f.settle();
        };
        if (first)
            operate();
        if (QTest::currentTestFailed())
            return;
        editProperty(f, f.w, "name", QStringLiteral("renamed"));
        if (!first)
            operate();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(f.document() != saved);
        // Every step undone and redone (a new group is a step of its own).
        for (int round = 0; round < 2; ++round) {
            QVERIFY(f.net->isChanged());
            QVERIFY(!f.undo->isClean());
            while (f.undo->canUndo()) {
                f.undo->undo();
                f.settle();
                QVERIFY(f.net->isChanged());
                QVERIFY(!f.undo->isClean());
            }
            while (f.undo->canRedo()) {
                f.undo->redo();
                f.settle();
                QVERIFY(f.net->isChanged());
                QVERIFY(!f.undo->isClean());
            }
        }
        // A save makes it clean again; then an undo is a change as usual.
        f.undo->setClean();
        QVERIFY(!f.net->isChanged());
        f.undo->undo();
        QVERIFY(f.net->isChanged());
        f.undo->redo();
        QVERIFY(!f.net->isChanged());
    }

    void duplicateDeadEndDoesNothing()
    {
        EditorNet f;
        const QByteArray before = f.document();
        f.select({f.w});
        f.call("duplicateJunction");
        f.settle();
        QCOMPARE(f.document(), before);
    }

    void createDtGroup()
    {
        EditorNet f;
        Detector *a = detectorOn(f, f.e2->lane(0), 30);
        Detector *b = detectorOn(f, f.e2->lane(2), 30);
        f.select({a, b});
        f.call("createDtGroup");
        QVERIFY(a->group());
        QCOMPARE(a->group(), b->group());
        QCOMPARE(a->group()->parent(), f.e2);
        QCOMPARE(a->group()->detectors(), (QList<Detector *>{a, b}));
        QCOMPARE(f.undo->count(), 1);

        Detector *c = detectorOn(f, f.e2->lane(1), 60);
        Detector *d = detectorOn(f, f.e4->lane(0), 60);
        f.select({c, d});
        f.call("createDtGroup");
        QVERIFY(c->group() && d->group());
        QVERIFY(c->group() != d->group());
        QVERIFY(c->group() != a->group());
        QCOMPARE(f.undo->count(), 2);
        f.undo->undo();
        f.flush();
        QVERIFY(!c->group());
        QVERIFY(!d->group());
        QVERIFY(a->group());
    }

    void classCommands_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("expected");
        QTest::newRow("allow") << "allow" << "vcTram" << true << (9046307 | 8192);
        QTest::newRow("allow, action off") << "allow" << "vcBus" << false << (9046307 & ~256);
        QTest::newRow("allow only") << "allowOnly" << "vcBus" << true << 256;
        QTest::newRow("disallow only") << "disallowOnly" << "vcBus" << true << (10103075 & ~256);
        QTest::newRow("disallow all") << "disallowAll" << "" << true << 0;
        QTest::newRow("default") << "allowDefault" << "" << true << 9046307;
    }

    void classCommands()
    {
        QFETCH(QString, slot);
        QFETCH(QString, key);
        QFETCH(bool, checked);
        QFETCH(int, expected);
        EditorNet f;
        Lane *lane = f.e2->lane(0);
        if (slot == QLatin1String("allowDefault"))
            lane->split(0)->setAllowed(Split::vcBus);
        f.settle();
        f.select({lane});
        classCommand(f, slot.toLatin1().constData(), key, checked);
        QCOMPARE(int(lane->split(0)->allowed()), expected);
        QCOMPARE(f.undo->count(), 1);
    }

    void classCommandOnASplitOfTheMenu()
    {
        EditorNet f;
        Split *split = f.e3->lane(0)->split(0);
        QMenu menu;
        f.d()->addVehicleClassMenus(split, &menu);
        const QList<QAction *> entries = menu.actions();
        QCOMPARE(entries.size(), 5);
        QCOMPARE(entries.at(0)->text(), QStringLiteral("Allow"));
        QCOMPARE(entries.at(1)->text(), QStringLiteral("Allow only"));
        QCOMPARE(entries.at(2)->text(), QStringLiteral("Disallow only"));
        QCOMPARE(entries.at(3)->text(), QStringLiteral("Disallow all"));
        QCOMPARE(entries.at(4)->text(), QStringLiteral("Default"));
        const QList<QAction *> allow = entries.at(0)->menu()->actions();
        QCOMPARE(allow.size(), Split::VehicleClassesStringList().size());
        QAction *bus = nullptr;
        for (QAction *action : entries.at(1)->menu()->actions()) {
            if (action->data().toString() == QLatin1String("vcBus"))
                bus = action;
        }
        QVERIFY(bus);
        QVERIFY(allow.first()->isCheckable());
        // Nothing selected: the split of the action is the target.
        f.scene.clearSelection();
        bus->trigger();
        QCOMPARE(int(split->allowed()), int(Split::vcBus));
        entries.at(3)->trigger();
        QCOMPARE(int(split->allowed()), 0);
        QCOMPARE(f.undo->count(), 2);
        f.d()->addVehicleClassMenus(split, nullptr);
    }

    void classCommandWithoutTargetPushesAnEntry()
    {
        EditorNet f;
        f.scene.clearSelection();
        const QByteArray before = f.document();
        classCommand(f, "allowOnly", QStringLiteral("vcBus"));
        QCOMPARE(f.undo->count(), 1);
        f.settle();
        QCOMPARE(f.document(), before);
    }

    void refusedJunctionInsertion()
    {
        EditorNet f;
        QList<QPair<QString, QtMsgType>> log;
        QObject::connect(f.edit.get(), &NetEdit::logMessage,
                         [&log](QString text, QtMsgType type) { log.append({text, type}); });
        const QByteArray before = f.document();
        f.select({f.e1->lane(0)});
        // Beyond the edge's end: the distance is its whole length.
        f.trigger(SLOT(insertJunction()), at(200, 0));
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().first.startsWith(QStringLiteral("Distance for insertion must be in [0;")),
                 qPrintable(log.first().first));
        QCOMPARE(log.first().second, QtCriticalMsg);
        QCOMPARE(f.undo->count(), 0);
        f.settle();
        QCOMPARE(f.document(), before);
    }

    void editEdgeSkeleton()
    {
        EditorNet f;
        // Edge items are selectable in the wire-frame view.
        f.net->setWireframe(true);
        f.select({f.e1});
        f.call("editEdgeSkeleton");
        QCOMPARE(f.d()->geometryEditItems.size(), 1);
        QVERIFY(f.scene.selectedItems().isEmpty());
        // A lane is no edge item.
        EditorNet g;
        g.select({g.e1->lane(0)});
        g.call("editEdgeSkeleton");
        QVERIFY(g.d()->geometryEditItems.isEmpty());
    }
};

KAV_TEST(TestLegacyOperations)
#include "tst_legacyoperations.moc"
