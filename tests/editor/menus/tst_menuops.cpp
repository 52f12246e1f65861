// The operations behind the context-menu entries: granules and groups,
// vehicle classes, connections, geometry and relation edits, lane and
// junction operations, selection commands and granule saving.
#include "menufixture.h"

#include "connectiong.h"
#include "signalgroupcontenta.h"
#include "tazg.h"
#include "walkingareag.h"

#include "testregistry.h"
#include "control/taz.h"
#include "geometry/geoshape.h"
#include "road/walkingarea.h"

#include "propertyeditor/objecteditortree.h"
#include "propertyviewrow.h"

#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace MenuTest;

namespace {

// A junction J with a few roads, every lane connected onward.
struct Cross
{
    Node *j = nullptr;
    QList<Node *> ends;
    // in[i] runs from ends[i] to j and out[i] runs back, so one index names an arm in all three
    // lists.
    QList<Edge *> in, out;
};

// Lays roads only, one lane each way on every arm; a test that needs connections adds them itself.
// With the default two arms, going from in[0] to out[1] crosses the junction from west to east.
Cross buildCross(Fixture &f, int arms = 2)
{
    Cross c;
    c.j = f.node(QPointF(0, 0));
    // The arms come in the order west, east, north, south. The four entries limit arms to 4.
    const QPointF dirs[] = {QPointF(-100, 0), QPointF(100, 0), QPointF(0, 100), QPointF(0, -100)};
    for (int i = 0; i < arms; ++i) {
        Node *end = f.node(dirs[i], Node::DeadEnd);
        c.ends << end;
        c.in << f.edge(end, c.j, 1);
        c.out << f.edge(c.j, end, 1);
    }
    return c;
}

} // namespace

class MenuOperationsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test function.
    void initTestCase();

    // granules and groups
    void createGranuleTwoFree();
    void createGranuleJoinsExisting();
    void createGranulePlainNodes();
    void createGranuleCancelled();
    void signalGroupProposal();
    void granuleCheckOrder();
    void signalGroupLines_data();
    void signalGroupLines();
    void createDetectorGroups();
    // vehicle classes, connections
    void vehicleClasses_data();
    void vehicleClasses();
    void vehicleClassStepPerLane();
    void connectionsWithoutJunction();
    void connectionsUndoRedo();
    // edits
    void editEdgeSkeleton_data();
    void editEdgeSkeleton();
    void shapeEditNeedsOneItem();
    void editConnectionsTwice();
    void linkEditsEndWithTheirMarkers();
    // lane and junction operations
    void insertLane_data();
    void insertLane();
    void uncheckAllowRecordsStep();
    void removeFromGranuleTree();
    void changesWithoutUndoStayUnsaved_data();
    void changesWithoutUndoStayUnsaved();
    void removeWithJoin_data();
    void removeWithJoin();
    void templateKept();
    void withoutUndoStack();
    void removeEdgeFromGroupNoGroup();
    void propertyViewFollowsSteps();
    void insertedJunctionKeepsCornerAreas_data();
    void insertedJunctionKeepsCornerAreas();
    void pendingEditEndsBeforeRemoval();
    void refusedEditRecordsNothing_data();
    void refusedEditRecordsNothing();
    // selection commands
    void deadEndSelectsNothing();
    void loopLaneStopline();
    void selectSgNodesOnly();
    // granule files
    void saveGranuleNodeOnly();
    void saveGranuleFirst();
    void saveGranuleDirectories();
};

// A QSettings made without arguments finds its store by these two names, as in
// saveGranuleDirectories(). Names that are already set are kept.
void MenuOperationsTest::initTestCase()
{
    if (QCoreApplication::organizationName().isEmpty())
        QCoreApplication::setOrganizationName(QStringLiteral("KavrelTests"));
    if (QCoreApplication::applicationName().isEmpty())
        QCoreApplication::setApplicationName(QStringLiteral("menus"));
}

// Two junctions without a granule: the number dialog proposes -1, the number typed in goes to the
// new granule, and the whole is one undo step.
void MenuOperationsTest::createGranuleTwoFree()
{
    Fixture f;
    Node *a = f.node(QPointF(0, 0));
    Node *b = f.node(QPointF(100, 0));
    f.select({a, b});
    QString label;
    // Runs while createGranule is waiting in its dialog. The label is copied out because the
    // dialog is not at hand afterwards.
    Answer<QInputDialog> answer([&label](QInputDialog *dlg) {
        label = dlg->labelText();
        QCOMPARE(dlg->intValue(), -1);
        dlg->setIntValue(17);
        dlg->accept();
    });
    UndoExactness::Check check(f.net, f.stack);
    check.step([&] { QMetaObject::invokeMethod(f.edit, "createGranule"); });
    QVERIFY(answer.seen);
    QCOMPARE(label, QStringLiteral("TL number:"));
    const QList<Granule *> gs = f.net->findChildren<Granule *>();
    QCOMPARE(gs.size(), 1);
    QCOMPARE(gs.first()->tlId(), 17);
    const QList<Node *> members = gs.first()->nodes();
    // Compared as sets, since the order of the members does not matter here.
    QCOMPARE(QSet<Node *>(members.begin(), members.end()), (QSet<Node *>{a, b}));
    QCOMPARE(f.stack->count(), 1);
    check.verify();
}

// Node 1 is already in granule 122, so the free junction joins that granule and no second one is
// made.
void MenuOperationsTest::createGranuleJoinsExisting()
{
    Fixture f;
    QVERIFY(f.loadSample());
    Granule *g = f.find<Granule>(122);
    Node *free = f.node(QPointF(300, 0));
    f.select({f.find<Node>(1), free});
    // No dialog is expected. Should one open, it is rejected and marked as seen, so the test fails
    // at the check below instead of hanging.
    Answer<QInputDialog> answer([](QInputDialog *dlg) { dlg->reject(); });
    UndoExactness::Check check(f.net, f.stack);
    check.step([&] { QMetaObject::invokeMethod(f.edit, "createGranule"); });
    QVERIFY(!answer.seen);
    QVERIFY(g->nodes().contains(free));
    QCOMPARE(f.net->findChildren<Granule *>().size(), 1);
    check.verify();
}

// Dead ends cannot be members: the command still asks for a number and makes a granule, but an
// empty one. The proposal of -1 is accepted as it is and becomes its number.
void MenuOperationsTest::createGranulePlainNodes()
{
    Fixture f;
    f.select({f.node(QPointF(0, 0), Node::DeadEnd), f.node(QPointF(50, 0), Node::DeadEnd)});
    Answer<QInputDialog> answer([](QInputDialog *dlg) { dlg->accept(); });
    QMetaObject::invokeMethod(f.edit, "createGranule");
    QVERIFY(answer.seen);
    const QList<Granule *> gs = f.net->findChildren<Granule *>();
    QCOMPARE(gs.size(), 1);
    QVERIFY(gs.first()->nodes().isEmpty());
    QCOMPARE(gs.first()->tlId(), -1);
}

// A cancelled number dialog makes nothing: no granule, no undo step.
void MenuOperationsTest::createGranuleCancelled()
{
    Fixture f;
    Node *a = f.node(QPointF(0, 0));
    Node *b = f.node(QPointF(100, 0));
    f.select({a, b});
    // Taken after the selection, because select() updates the geometry and only the effect of the
    // command is to be measured.
    const QByteArray before = UndoExactness::document(f.net);
    Answer<QInputDialog> answer([](QInputDialog *dlg) { dlg->reject(); });
    QMetaObject::invokeMethod(f.edit, "createGranule");
    QVERIFY(answer.seen);
    QVERIFY(f.net->findChildren<Granule *>().isEmpty());
    QVERIFY(!a->granule());
    QCOMPARE(f.stack->count(), 0);
    QCOMPARE(UndoExactness::document(f.net), before);
}

// The proposed number is one above the highest in the junction's granule. Rejecting this dialog
// does not cancel the command, unlike the one in createGranuleCancelled(): the group is still made
// and takes the proposal.
void MenuOperationsTest::signalGroupProposal()
{
    Fixture f;
    Cross c = buildCross(f);
    Connection *conn = f.connection(c.in.at(0)->lane(0), c.out.at(1)->lane(0));
    auto *g = new Granule(QList<Node *>{c.j}, f.net);
    f.net->addItem(g, 0);
    // The gap in the numbers tells the rules apart: highest plus one gives 6, the lowest free
    // number would be 3, and the count plus one would be 4.
    for (int n : {1, 2, 5}) {
        QList<Connection *> none;
        QList<CrossWalk *> noCw;
        auto *sg = new SignalGroup(none, noCw, g);
        sg->setTlId(n);
        f.net->addItem(sg, 0);
    }
    f.select({conn});
    int proposal = 0;
    Answer<QInputDialog> answer([&proposal](QInputDialog *dlg) {
        proposal = dlg->intValue();
        dlg->reject();
    });
    UndoExactness::Check check(f.net, f.stack);
    check.step([&] { QMetaObject::invokeMethod(f.edit, "createSg"); });
    QCOMPARE(proposal, 6);
    QCOMPARE(conn->signalGroups().size(), 1);
    QCOMPARE(conn->signalGroups().first()->tlId(), 6);
    // The group has to land in the granule that already holds the junction, not in a new one.
    QCOMPARE(conn->signalGroups().first()->parent(), g);
    check.verify();
}

// Pins how the result of commonGranule() depends on the order of the list. A free junction ahead
// of a member is accepted and the member's granule is returned; the same two the other way round
// are refused. Free junctions alone are accepted with no granule.
void MenuOperationsTest::granuleCheckOrder()
{
    Fixture f;
    Node *free = f.node(QPointF(0, 0));
    Node *member = f.node(QPointF(100, 0));
    auto *g = new Granule(QList<Node *>{member}, f.net);
    f.net->addItem(g, 0);
    Granule *fixed = nullptr;
    QVERIFY(f.d->commonGranule({free, member}, &fixed));
    QCOMPARE(fixed, g);
    // Cleared so that the next call does not start from the granule found by the one before.
    fixed = nullptr;
    QVERIFY(!f.d->commonGranule({member, free}, &fixed));
    QVERIFY(f.d->commonGranule({free, free}, &fixed));
    QCOMPARE(fixed, static_cast<Granule *>(nullptr));
}

// Both commands ask the same kind of question when a connection has several signal groups; only
// the slot and the label differ.
void MenuOperationsTest::signalGroupLines_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("label");
    QTest::newRow("change content") << QStringLiteral("changeSgContent")
                                    << QStringLiteral("Select signal group to edit:");
    QTest::newRow("select group") << QStringLiteral("selectSg") << QStringLiteral("Signal group to select:");
}

// With two groups on one connection the command has to ask which is meant. The test picks the
// second line and checks that the group behind that line is the one acted on.
void MenuOperationsTest::signalGroupLines()
{
    QFETCH(QString, slot);
    QFETCH(QString, label);
    Fixture f;
    Cross c = buildCross(f);
    Connection *conn = f.connection(c.in.at(0)->lane(0), c.out.at(1)->lane(0));
    auto *g = new Granule(QList<Node *>{c.j}, f.net);
    f.net->addItem(g, 0);
    QList<Connection *> list{conn};
    QList<CrossWalk *> none;
    // The ids 7 and 9 differ from the numbers 1 and 2, so swapping id and number in a line would
    // be noticed.
    auto *sg7 = new SignalGroup(list, none, g);
    sg7->setTlId(1);
    f.net->addItem(sg7, 7);
    auto *sg9 = new SignalGroup(list, none, g);
    sg9->setTlId(2);
    f.net->addItem(sg9, 9);
    // The network was filled directly, so the editor is told of the granule here; the tree
    // selections below need the items of what it holds.
    f.edit->objectAdded(g);
    QCOMPARE(conn->signalGroups().size(), 2);
    f.selectInTree({conn});
    QStringList lines;
    QString seenLabel;
    Answer<QInputDialog> answer([&](QInputDialog *dlg) {
        // Copied while the dialog is open. value(1) gives an empty string if there are fewer than
        // two lines, so a short list ends in a failed check and not in a crash.
        lines = dlg->comboBoxItems();
        seenLabel = dlg->labelText();
        dlg->setTextValue(lines.value(1));
        dlg->accept();
    });
    QMetaObject::invokeMethod(f.edit, slot.toLatin1().constData());
    QVERIFY(answer.seen);
    QCOMPARE(seenLabel, label);
    QStringList expected;
    for (SignalGroup *sg : conn->signalGroups())
        expected << QStringLiteral("%1(number in TL=%2)").arg(sg->id()).arg(sg->tlId());
    QCOMPARE(lines, expected);
    // Spells out the texts once, so that the comparison does not rest only on strings built in the
    // test.
    QCOMPARE(QSet<QString>(lines.begin(), lines.end()),
             (QSet<QString>{QStringLiteral("7(number in TL=1)"), QStringLiteral("9(number in TL=2)")}));
    if (slot == QStringLiteral("selectSg")) {
        SignalGroup *chosen = conn->signalGroups().at(1);
        QVERIFY(f.edit->objectEditor());
        bool selected = false;
        // The tree may show an object in more than one place, so it is enough that one of the
        // selected items stands for the chosen group.
        for (QTreeWidgetItem *ti : f.edit->objectsTree()->selectedItems())
            selected |= f.d->treeItemObjects.value(ti) == chosen;
        QVERIFY(selected);
    } else {
        // This dialog is still open after the slot has returned, and it is a child of the view,
        // where it can be found.
        auto *dlg = f.view->findChild<SignalGroupContenta *>();
        QVERIFY(dlg);
        // Its connections are selected in the scene.
        QVERIFY(f.item(conn)->isSelected());
        // While it is open the signal group offers no "Change content".
        f.selectInTree({sg7});
        QVERIFY(!texts(f.treeMenu()).contains(QStringLiteral("Change content")));
        // Deleted at once, not later through the event loop, so that the next menu is already
        // built without it.
        delete dlg;
        QVERIFY(texts(f.treeMenu()).contains(QStringLiteral("Change content")));
    }
}

// Each edge has its own group: a2 joins the group that a1 has on the same edge, while b1 on the
// other edge gets a new one. That makes two groups in all, from one command.
void MenuOperationsTest::createDetectorGroups()
{
    Fixture f;
    Node *a = f.node(QPointF(0, 0));
    Node *b = f.node(QPointF(100, 0));
    Node *c = f.node(QPointF(200, 0));
    Edge *ea = f.edge(a, b, 2);
    Edge *eb = f.edge(b, c, 1);
    auto detector = [&f](Lane *lane, double dist) {
        auto *det = new Detector(lane);
        det->setDistance(dist);
        f.net->addItem(det, 0);
        return det;
    };
    Detector *a1 = detector(ea->lane(0), -20);
    Detector *a2 = detector(ea->lane(1), -20);
    Detector *b1 = detector(eb->lane(0), -20);
    // The group is created as a child of its edge, and only a1 is put in it; a2 on the next lane
    // is left for the command.
    auto *g = new DetectorGroup(ea);
    f.net->addItem(g, 0);
    g->addDetector(a1);
    f.select({a1, a2, b1});
    UndoExactness::Check check(f.net, f.stack);
    check.step([&] { QMetaObject::invokeMethod(f.edit, "createDtGroup"); });
    QCOMPARE(a2->group(), g);
    QVERIFY(b1->group());
    QVERIFY(b1->group() != g);
    QCOMPARE(b1->group()->edge(), eb);
    QCOMPARE(f.net->findChildren<DetectorGroup *>().size(), 2);
    check.verify();
}

// The lane starts with vcPrivate in every row. "Allow" therefore gives private and bus together,
// whereas "Allow only" leaves bus alone. The marker %1 stands for the name of the class, which the
// test asks of the editor.
void MenuOperationsTest::vehicleClasses_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("allowed");
    const int all = Lane::vcAll;
    const int priv = Lane::vcPrivate;
    const int bus = Lane::vcBus;
    QTest::newRow("allow bus") << QStringLiteral("Allow/%1") << (priv | bus);
    QTest::newRow("allow only bus") << QStringLiteral("Allow only/%1") << bus;
    QTest::newRow("disallow only bus") << QStringLiteral("Disallow only/%1") << (all & ~bus);
    QTest::newRow("disallow all") << QStringLiteral("Disallow all") << 0;
    QTest::newRow("default") << QStringLiteral("Default") << 9046307;
}

void MenuOperationsTest::vehicleClasses()
{
    QFETCH(QString, path);
    QFETCH(int, allowed);
    Fixture f;
    Edge *e = f.edge(f.node(QPointF(0, 0)), f.node(QPointF(100, 0)));
    Lane *lane = e->lane(0);
    lane->setAllowed(Lane::vcPrivate);
    f.select({lane});
    QMenu *m = f.viewMenu();
    // Only some rows have the marker, and arg() on a text without one would print a warning.
    if (path.contains(QLatin1String("%1")))
        path = path.arg(f.edit->dn(QStringLiteral("vcBus")));
    QAction *a = entry(m, QStringLiteral("Vehicle types/") + path);
    QVERIFY2(a, qPrintable(path));
    // The menu is not dropped before the trigger below, so the action found in it stays valid.
    UndoExactness::Check check(f.net, f.stack);
    check.step([&] { a->trigger(); });
    QCOMPARE(int(lane->allowed()), allowed);
    // What is disallowed has to be the exact complement within vcAll. For "Disallow all" allowed
    // is 0, so every bit of vcAll must be set here.
    QCOMPARE(int(lane->disallowed()), ~allowed & int(Lane::vcAll));
    QCOMPARE(f.stack->count(), 1);
    check.verify();
}

// The command records one step for each selected lane, so three lanes give three steps.
void MenuOperationsTest::vehicleClassStepPerLane()
{
    Fixture f;
    Edge *e = f.edge(f.node(QPointF(0, 0)), f.node(QPointF(100, 0)), 3);
    f.select({e->lane(0), e->lane(1), e->lane(2)});
    // The slot reads the class from the data of the action it is given, so a bare action can stand
    // in for the menu's entry.
    QAction a;
    a.setData(QStringLiteral("vcBus"));
    QMetaObject::invokeMethod(f.edit, "allowOnly", Q_ARG(QAction *, &a));
    QCOMPARE(f.stack->count(), 3);
    for (Lane *l : e->lanes())
        QCOMPARE(l->allowed(), Lane::VehicleClasses(Lane::vcBus));
    // With a junction selected there is no lane to change, and the count must stay at 3.
    f.select({e->start()});
    QMetaObject::invokeMethod(f.edit, "allowOnly", Q_ARG(QAction *, &a));
    QCOMPARE(f.stack->count(), 3);
}

// For a dead end the command still puts a step on the stack, but the document must be the same as
// before it.
void MenuOperationsTest::connectionsWithoutJunction()
{
    Fixture f;
    Cross c = buildCross(f);
    f.select({c.ends.first()});
    const QByteArray before = UndoExactness::document(f.net);
    QMetaObject::invokeMethod(f.edit, "createJunctionConnections");
    QCOMPARE(f.stack->count(), 1);
    UndoExactness::compareDocument(f.net, before, QStringLiteral("no junction"));
}

// The second step shifts the stop lines after connections have been made, so verify() has to undo
// both kinds of change in the right order.
void MenuOperationsTest::connectionsUndoRedo()
{
    Fixture f;
    Cross c = buildCross(f, 3);
    f.select({c.j});
    UndoExactness::Check check(f.net, f.stack);
    check.step([&] { QMetaObject::invokeMethod(f.edit, "createJunctionConnections"); });
    QVERIFY(!c.j->connections().isEmpty());
    check.step([&] { QMetaObject::invokeMethod(f.edit, "adjustStoplinesOffset"); });
    check.verify();
}

// The edit starts for exactly one edge, whether it is selected in the scene or in the tree; two
// edges are one too many.
void MenuOperationsTest::editEdgeSkeleton_data()
{
    QTest::addColumn<int>("sceneEdges");
    QTest::addColumn<int>("treeEdges");
    QTest::addColumn<bool>("edited");
    QTest::newRow("one in the scene") << 1 << 0 << true;
    QTest::newRow("one in the tree") << 0 << 1 << true;
    QTest::newRow("two in the scene") << 2 << 0 << false;
}

void MenuOperationsTest::editEdgeSkeleton()
{
    QFETCH(int, sceneEdges);
    QFETCH(int, treeEdges);
    QFETCH(bool, edited);
    Fixture f;
    Node *a = f.node(QPointF(0, 0));
    Node *b = f.node(QPointF(100, 0));
    Edge *e1 = f.edge(a, b);
    // The two edges run between the same nodes in opposite directions.
    Edge *e2 = f.edge(b, a);
    // Edges with lanes are picked in the scene in the wireframe view.
    f.net->setWireframe(true);
    if (treeEdges) {
        // A tree selection of an edge goes into geometry edit by itself;
        // end it so that the command starts it.
        f.selectInTree({e1});
        f.d->endGeometryEdit();
        // Leaves the tree as the only place with a selection, which the next line confirms.
        f.scene.clearSelection();
        QCOMPARE(f.edit->objectsTree()->selectedItems().size(), 1);
    }
    if (sceneEdges == 1)
        f.select({e1});
    else if (sceneEdges == 2)
        f.select({e1, e2});
    QMetaObject::invokeMethod(f.edit, "editEdgeSkeleton");
    QCOMPARE(f.d->geometryEditItems.contains(f.item(e1)), edited);
    if (edited) {
        // Once the edit has begun the edge is no longer selected, and a command is pending for it.
        QVERIFY(f.scene.selectedItems().isEmpty());
        QVERIFY(f.d->pendingGeometryCommand);
    }
}

// With a junction and a lane selected the command does nothing and leaves both selected. With the
// junction alone the edit starts and clears the selection.
void MenuOperationsTest::shapeEditNeedsOneItem()
{
    Fixture f;
    Cross c = buildCross(f);
    f.select({c.j, c.in.first()->lane(0)});
    QMetaObject::invokeMethod(f.edit, "editNodeShape");
    QVERIFY(f.d->geometryEditItems.isEmpty());
    QCOMPARE(f.scene.selectedItems().size(), 2);
    f.select({c.j});
    QMetaObject::invokeMethod(f.edit, "editNodeShape");
    QCOMPARE(f.d->geometryEditItems.size(), 1);
    QVERIFY(f.scene.selectedItems().isEmpty());
}

// Calling the command again while the edit is running must not enter the connection a second time.
void MenuOperationsTest::editConnectionsTwice()
{
    Fixture f;
    Cross c = buildCross(f);
    Connection *conn = f.connection(c.in.at(0)->lane(0), c.out.at(1)->lane(0));
    f.select({conn});
    QMetaObject::invokeMethod(f.edit, "editConnections");
    QMetaObject::invokeMethod(f.edit, "editConnections");
    QCOMPARE(f.d->connectionsEdit.size(), 1);
    // Both sides are cast to the common base class, so that pointers of different item types can
    // be compared.
    QCOMPARE(static_cast<QGraphicsItem *>(f.d->connectionsEdit.first()),
             static_cast<QGraphicsItem *>(f.item(conn)));
    // Ends the edit while the items still exist, before the fixture deletes the view and the
    // network.
    f.d->endConnectionsLanesEdit();
}

void MenuOperationsTest::linkEditsEndWithTheirMarkers()
{
    Fixture f;
    QVERIFY(f.loadSample());
    WalkingArea *area = nullptr;
    Taz *zone = nullptr;
    // Takes the first walking area and the first zone among the network's children; which ones
    // they are does not matter.
    for (QObject *o : f.net->children()) {
        if (!area)
            area = qobject_cast<WalkingArea *>(o);
        if (!zone)
            zone = qobject_cast<Taz *>(o);
    }
    QVERIFY(area && zone);
    // The static casts rely on the network making items of these classes for walking areas and
    // zones.
    auto *areaItem = static_cast<Kavrelga::WalkingAreag *>(f.item(area));
    auto *zoneItem = static_cast<Kavrelga::Tazg *>(f.item(zone));
    // Both objects are selected together, so each of the two commands has to pick out its own
    // kind.
    f.select({area, zone});
    QMetaObject::invokeMethod(f.edit, "editWalkingArea");
    QMetaObject::invokeMethod(f.edit, "editTaz");
    QCOMPARE(f.d->walkingAreasEdit.size(), 1);
    QCOMPARE(f.d->tazsEdit.size(), 1);
    QVERIFY(areaItem->areaMarker());
    QVERIFY(zoneItem->zoneMarker());
    // Ending the edits takes the items' markers away with them.
    f.d->endWalkingAreasEdit();
    f.d->endTazsEdit();
    QVERIFY(f.d->walkingAreasEdit.isEmpty());
    QVERIFY(f.d->tazsEdit.isEmpty());
    QVERIFY(!areaItem->areaMarker());
    QVERIFY(areaItem->itemMarkers().isEmpty());
    QVERIFY(!zoneItem->zoneMarker());
}

// Lane 0 is the rightmost. A lane put to the right takes the index of its source and moves the
// source up by one: right of lane 1 gives index 1. A lane put to the left gets the next index:
// left of lane 1 gives 2.
void MenuOperationsTest::insertLane_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("right");
    QTest::addColumn<int>("index");
    QTest::newRow("right of lane 0") << 0 << true << 0;
    QTest::newRow("left of the leftmost") << 1 << false << 2;
    QTest::newRow("right of lane 1") << 1 << true << 1;
}

// The new lane has to copy its source in width, speed, classes and in how its two lines are
// placed, and must appear at the expected index.
void MenuOperationsTest::insertLane()
{
    QFETCH(int, from);
    QFETCH(bool, right);
    QFETCH(int, index);
    Fixture f;
    Cross c = buildCross(f);
    Edge *e = c.in.first();
    auto *second = new Lane(e);
    // Differs from the 2.75 set on the source below, so copying from the wrong neighbour would
    // show in the width.
    second->setWidth(3.0);
    e->insertLane(1, second);
    f.net->addItem(second, 0);
    Lane *src = e->lane(from);
    src->setWidth(2.75);
    src->setMaxSpeed(33);
    src->setAllowed(Lane::vcBus);
    // The source has one line with an automatic distance and one with a fixed distance, so that
    // both cases are copied. Setting a distance is what turns the automatic one off.
    QVERIFY(src->stopline()->autoDistance());
    src->startline()->setDistance(4.5);
    QVERIFY(!src->startline()->autoDistance());
    f.select({src});
    QMenu *m = f.viewMenu();
    QAction *a = entry(m, right ? QStringLiteral("Insert lane right from") : QStringLiteral("Insert lane left from"));
    QVERIFY(a);
    UndoExactness::Check check(f.net, f.stack);
    check.step([&] { a->trigger(); });
    QCOMPARE(e->lanesCount(), 3);
    Lane *fresh = e->lane(index);
    // Neither of the two old lanes may be found at the index, which proves that it was the new one
    // that went in there.
    QVERIFY(fresh != src);
    QVERIFY(fresh != second);
    QCOMPARE(fresh->width(), 2.75);
    QCOMPARE(fresh->maxSpeed(), 33.0);
    QCOMPARE(fresh->allowed(), Lane::VehicleClasses(Lane::vcBus));
    QVERIFY(fresh->stopline()->autoDistance());
    QVERIFY(!fresh->startline()->autoDistance());
    QCOMPARE(fresh->startline()->distance(), 4.5);
    check.verify();
}

// The class to be taken away was not allowed on the lane in the first place. Its classes stay the
// same, yet a step is recorded, and that step must undo and redo exactly as well.
void MenuOperationsTest::uncheckAllowRecordsStep()
{
    Fixture f;
    Edge *e = f.edge(f.node(QPointF(0, 0)), f.node(QPointF(100, 0)));
    Lane *lane = e->lane(0);
    lane->setAllowed(Lane::vcPrivate);
    f.select({lane});
    QAction a;
    a.setCheckable(true);
    a.setChecked(false);
    a.setData(QStringLiteral("vcBus"));
    UndoExactness::Check check(f.net, f.stack);
    check.step([&] { QMetaObject::invokeMethod(f.edit, "allow", Q_ARG(QAction *, &a)); });
    QCOMPARE(lane->allowed(), Lane::VehicleClasses(Lane::vcPrivate));
    QCOMPARE(f.stack->count(), 1);
    check.verify();
}

// The object tree has to follow when a junction leaves a granule. The command records no step but
// marks the network as changed.
void MenuOperationsTest::removeFromGranuleTree()
{
    Fixture f;
    Node *j1 = f.node(QPointF(0, 0));
    Node *j2 = f.node(QPointF(100, 0));
    Node *d1 = f.node(QPointF(-100, 0), Node::DeadEnd);
    Node *d2 = f.node(QPointF(200, 0), Node::DeadEnd);
    f.edge(j1, j2);
    f.edge(d1, j1);
    f.edge(j2, d2);
    auto *g = new Granule(QList<Node *>{j1, j2}, f.net);
    f.net->addItem(g, 0);
    f.edit->objectAdded(g);
    // The granule's edges are those that touch one of its junctions: the one between j1 and j2 and
    // the two leading to the dead ends.
    QCOMPARE(g->edges().size(), 3);
    // Collects what the tree shows under the granule. The level below the granule groups objects
    // by kind, the objects themselves come one level further down, and items that stand for no
    // object are passed over.
    auto subtree = [&f, g] {
        QSet<NetObject *> set;
        for (QTreeWidgetItem *gi : f.d->objectItems.values(g)) {
            for (int i = 0; i < gi->childCount(); ++i) {
                QTreeWidgetItem *cls = gi->child(i);
                for (int k = 0; k < cls->childCount(); ++k) {
                    if (NetObject *o = f.d->treeItemObjects.value(cls->child(k)))
                        set << o;
                }
            }
        }
        return set;
    };
    QSet<NetObject *> expected;
    for (Node *n : g->nodes())
        expected << n;
    for (Edge *e : g->edges())
        expected << e;
    QCOMPARE(subtree(), expected);
    f.select({j1});
    QMetaObject::invokeMethod(f.edit, "removeJunctionFromGranule");
    QCOMPARE(g->nodes(), QList<Node *>{j2});
    // Built anew from the granule, because its edges change along with its junctions.
    expected.clear();
    for (Node *n : g->nodes())
        expected << n;
    for (Edge *e : g->edges())
        expected << e;
    QCOMPARE(subtree(), expected);
    QVERIFY(f.net->isChanged());
    QCOMPARE(f.stack->count(), 0);
}

// Operations that change the document without an undo step leave it
// unsaved until a save: no undo or redo of the steps around them brings the
// stack back to its clean state, whether they come before or after a step.
void MenuOperationsTest::changesWithoutUndoStayUnsaved_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("first");
    // Four operations, each before and after a step, give eight rows. The names are those of the
    // slots to be called.
    for (const char *operation : {"addDtToGroup", "removeSelectedDtFromGroup",
                                  "removeJunctionFromGranule", "addJunctionToGranule"}) {
        for (const bool first : {false, true}) {
            QTest::addRow("%s %s", operation, first ? "before a step" : "after a step")
                << QString::fromLatin1(operation) << first;
        }
    }
}

void MenuOperationsTest::changesWithoutUndoStayUnsaved()
{
    QFETCH(QString, operation);
    QFETCH(bool, first);
    Fixture f;
    Node *j1 = f.node(QPointF(0, 0));
    Node *j2 = f.node(QPointF(100, 0));
    Edge *road = f.edge(j1, j2, 2);
    // Only j1 is a member, so j1 can be removed and j2 can be added. In the same way one detector
    // below is in the group and the other is not.
    auto *granule = new Granule(QList<Node *>{j1}, f.net);
    f.net->addItem(granule, 0);
    f.edit->objectAdded(granule);
    auto detector = [&f](Lane *lane) {
        auto *det = new Detector(lane);
        det->setDistance(-20);
        f.net->addItem(det, 0);
        return det;
    };
    Detector *grouped = detector(road->lane(0));
    Detector *loose = detector(road->lane(1));
    auto *group = new DetectorGroup(road);
    f.net->addItem(group, 0);
    group->addDetector(grouped);
    f.net->updateGeometry();
    // Building the network must not count as a change: the stack is emptied and the flag reset, so
    // that the operation alone makes the document unsaved.
    f.stack->clear();
    f.net->setChanged(false);

    // Selects what the operation needs, calls it and checks that it took effect, since an
    // operation that did nothing would make the later checks meaningless.
    const auto operate = [&] {
        QList<NetObject *> selection;
        if (operation == QLatin1String("addDtToGroup"))
            selection = {group, loose};
        else if (operation == QLatin1String("removeSelectedDtFromGroup"))
            selection = {grouped};
        else if (operation == QLatin1String("removeJunctionFromGranule"))
            selection = {j1};
        else
            selection = {j1, j2};
        f.select(selection);
        // The result is checked because the slot is named by a string, and a name that is not
        // found would only return false.
        QVERIFY(QMetaObject::invokeMethod(f.edit, operation.toLatin1().constData()));
        if (operation == QLatin1String("addDtToGroup"))
            QCOMPARE(loose->group(), group);
        else if (operation == QLatin1String("removeSelectedDtFromGroup"))
            QVERIFY(!grouped->group());
        else if (operation == QLatin1String("removeJunctionFromGranule"))
            QVERIFY(granule->nodes().isEmpty());
        else
            QCOMPARE(granule->nodes().size(), 2);
    };
    if (first)
        operate();
    if (QTest::currentTestFailed())
        return;
    // A bare command changes nothing in the network; it only moves the stack, which is all that
    // matters here.
    f.stack->push(new QUndoCommand(QStringLiteral("a step")));
    if (!first)
        operate();
    if (QTest::currentTestFailed())
        return;
    // Only the bare command is on the stack, so the operation recorded nothing itself.
    QCOMPARE(f.stack->count(), 1);
    // Each round looks at both positions of the stack, after the step and before it. The second
    // round makes sure that passing through them once has not made either of them clean.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(f.net->isChanged());
        QVERIFY(!f.stack->isClean());
        f.stack->undo();
        QVERIFY(f.net->isChanged());
        QVERIFY(!f.stack->isClean());
        f.stack->redo();
    }
    // A save makes it clean again.
    f.stack->setClean();
    QVERIFY(!f.net->isChanged());
    // The save was made with the step done, so undoing it leads away from the saved state.
    f.stack->undo();
    QVERIFY(f.net->isChanged());
}

// Only a junction with exactly two edges can be removed with a join. A dead end and a junction
// with three edges are left alone, without a step.
void MenuOperationsTest::removeWithJoin_data()
{
    QTest::addColumn<int>("arms");
    QTest::addColumn<bool>("deadEnd");
    QTest::addColumn<bool>("step");
    QTest::newRow("two edges") << 1 << false << true;
    QTest::newRow("dead end") << 1 << true << false;
    QTest::newRow("three edges") << 2 << false << false;
}

void MenuOperationsTest::removeWithJoin()
{
    QFETCH(int, arms);
    QFETCH(bool, deadEnd);
    QFETCH(bool, step);
    Fixture f;
    Node *j = f.node(QPointF(0, 0), deadEnd ? Node::DeadEnd : Node::Junction);
    Node *a = f.node(QPointF(-100, 0), Node::DeadEnd);
    Node *b = f.node(QPointF(100, 0), Node::DeadEnd);
    f.edge(a, j);
    f.edge(j, b);
    if (arms == 2)
        f.edge(j, f.node(QPointF(0, 100), Node::DeadEnd));
    f.select({j});
    if (!step) {
        // Here the command must refuse. There is no step to verify, so the test ends with the
        // empty stack.
        QMetaObject::invokeMethod(f.edit, "removeJunctionWithJoin");
        QCOMPARE(f.stack->count(), 0);
        return;
    }
    UndoExactness::Check check(f.net, f.stack);
    check.step([&] { QMetaObject::invokeMethod(f.edit, "removeJunctionWithJoin"); });
    QCOMPARE(f.stack->count(), 1);
    check.verify();
}

// Unchecking the entry on an edge that is not the template keeps the template. Unchecking it on
// the template clears it, and checking it on another edge makes that one the template.
void MenuOperationsTest::templateKept()
{
    Fixture f;
    Node *a = f.node(QPointF(0, 0));
    Node *b = f.node(QPointF(100, 0));
    Edge *e1 = f.edge(a, b);
    Edge *e2 = f.edge(b, a);
    f.net->setWireframe(true);
    // Set directly, so that the first call already finds a template on a different edge.
    f.d->templateEdge = e1;
    f.select({e2});
    QMetaObject::invokeMethod(f.edit, "useAsTemplate", Q_ARG(bool, false));
    QCOMPARE(f.d->templateEdge.data(), e1);
    // Outside the wireframe view lanes can be picked, and a selected lane stands for its edge in
    // this command.
    f.net->setWireframe(false);
    f.select({e1->lane(0)});
    QMetaObject::invokeMethod(f.edit, "useAsTemplate", Q_ARG(bool, false));
    QCOMPARE(f.d->templateEdge.data(), static_cast<Edge *>(nullptr));
    f.select({e2->lane(0)});
    QMetaObject::invokeMethod(f.edit, "useAsTemplate", Q_ARG(bool, true));
    QCOMPARE(f.d->templateEdge.data(), e2);
}

// The property view shows the selected lane as it is after every step:
// Insert junction shortens it, undo gives its length back, redo takes it
// again; an edit made in the view and undone shows the value before it.
void MenuOperationsTest::propertyViewFollowsSteps()
{
    Fixture f;
    Edge *e = f.edge(f.node(QPointF(0, 0)), f.node(QPointF(100, 0)));
    // The guarded pointer turns null when the lane is deleted, which an undo may do.
    const QPointer<Lane> lane = e->lane(0);
    lane->setProperty("lane_group", QStringLiteral("left"));
    f.select({lane});
    ObjectEditorTree *view = f.edit->objectEditor();
    QCOMPARE(view->objects(), QList<QObject *>{lane.data()});
    // Rows are looked up anew at each use, so no row pointer is kept over a step that may rebuild
    // the view.
    const auto shown = [view](const char *name) { return propertyViewRow(view, name); };
    const auto shownValue = [view](const char *name) {
        QTreeWidgetItem *row = propertyViewRow(view, name);
        // If the row is missing, an empty value makes the comparison fail instead of the test
        // crashing.
        return row ? row->data(1, Qt::DisplayRole) : QVariant();
    };
    // The id outlasts the object and finds the lane again after undo and redo.
    const int id = lane->id();
    const double full = lane->length();
    QCOMPARE(shownValue("length").toDouble(), full);

    // The click is 40 m along a road of 100 m, on the lane beside its axis.
    QMenu *m = f.viewMenu(f.scenePos(QPointF(40, -1.5)));
    QAction *insert = entry(m, QStringLiteral("Insert junction on edge"));
    QVERIFY2(insert, qPrintable(texts(m).join(QLatin1Char('|'))));
    insert->trigger();
    f.dropMenus();
    QVERIFY(lane);
    QCOMPARE(view->objects(), QList<QObject *>{lane.data()});
    const double cut = lane->length();
    // At least 10 m must be gone, so that the comparison with the view below is between clearly
    // different lengths.
    QVERIFY2(cut < full - 10, qPrintable(QStringLiteral("%1 of %2").arg(cut).arg(full)));
    QCOMPARE(shownValue("length").toDouble(), cut);
    QCOMPARE(shownValue("fullLength").toDouble(), lane->fullLength());

    // Undo reads the lane back as a new object under its id: the view
    // shows that one, and holds nothing of the one that went.
    f.stack->undo();
    QVERIFY(!lane || lane == f.find<Lane>(id));
    Lane *back = f.find<Lane>(id);
    QVERIFY(back);
    QCOMPARE(back->length(), full);
    QCOMPARE(view->objects(), QList<QObject *>{back});
    QCOMPARE(shownValue("length").toDouble(), full);
    f.stack->redo();
    // Looked up again, since the redo may have replaced the object once more.
    back = f.find<Lane>(id);
    QVERIFY(back);
    QCOMPARE(back->length(), cut);
    QCOMPARE(view->objects(), QList<QObject *>{back});
    QCOMPARE(shownValue("length").toDouble(), cut);

    // A value the object announces no change of, edited in the view.
    QVERIFY(shown("lane_group"));
    shown("lane_group")->setData(1, Qt::DisplayRole, QStringLiteral("right"));
    // Records the edit now, so that the undo below takes back this edit and not the inserted
    // junction.
    f.d->closePropertyBurst();
    QCOMPARE(f.find<Lane>(id)->property("lane_group").toString(), QStringLiteral("right"));
    f.stack->undo();
    QVERIFY(f.find<Lane>(id));
    QCOMPARE(f.find<Lane>(id)->property("lane_group").toString(), QStringLiteral("left"));
    QCOMPARE(shownValue("lane_group").toString(), QStringLiteral("left"));
    f.stack->redo();
    QCOMPARE(shownValue("lane_group").toString(), QStringLiteral("right"));
    // After all the replacements the view may not hold an entry that has become null.
    for (QObject *obj : view->objects())
        QVERIFY(obj);
}

// A junction inserted on an arm of the sample: the walking areas at the
// corners of the old junction keep joining the lines there, now the lines
// of the new lane pieces at that junction, as the crosswalks and the
// connections do; their outlines stay at the corners (an area that kept the
// old piece's line ran 90 m along the pavement to the new junction).
void MenuOperationsTest::insertedJunctionKeepsCornerAreas_data()
{
    QTest::addColumn<int>("lane");
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<QString>("command");
    QTest::newRow("east arm, group of edges")
        << 8 << QPointF(75, -5) << QStringLiteral("Insert junction on group of edges");
    // Here a single edge is split, not the group, so only one of the arm's directions gets a new
    // piece at the junction.
    QTest::newRow("east arm, the incoming edge")
        << 18 << QPointF(75, 5) << QStringLiteral("Insert junction on edge");
    QTest::newRow("north arm, group of edges")
        << 40 << QPointF(-5, 80) << QStringLiteral("Insert junction on group of edges");
}

void MenuOperationsTest::insertedJunctionKeepsCornerAreas()
{
    QFETCH(int, lane);
    QFETCH(QPointF, at);
    QFETCH(QString, command);
    Fixture f;
    QVERIFY(f.loadSample());
    Node *junction = f.find<Node>(1);
    // Counted before the step, so that exactly one added node can be checked for.
    const int nodes = f.net->findChildren<Node *>().size();
    UndoExactness::Check check(f.net, f.stack);
    check.step([&] {
        f.select({f.find<Lane>(lane)});
        QMenu *m = f.viewMenu(f.scenePos(at));
        QAction *insert = entry(m, command);
        QVERIFY2(insert, qPrintable(texts(m).join(QLatin1Char('|'))));
        insert->trigger();
        f.dropMenus();
    });
    QCOMPARE(f.net->findChildren<Node *>().size(), nodes + 1);
    const QList<WalkingArea *> areas = f.net->findChildren<WalkingArea *>();
    QCOMPARE(areas.size(), 4);
    for (WalkingArea *area : areas) {
        QCOMPARE(area->items().size(), 4);
        // An item is either a line of a lane or a crosswalk, and each is traced back to the
        // junction it lies at.
        for (const WalkingArea::Item *item : area->items()) {
            if (Stopline *line = item->stopline()) {
                Lane *on = line->lane();
                // A stop line lies at the end of its lane and a start line at its beginning, so
                // the node to compare depends on the kind of line. A line of the piece beyond the
                // new junction would give the wrong node here.
                QCOMPARE(line->isStopline() ? on->endNode() : on->startNode(), junction);
            } else {
                QCOMPARE(item->crosswalk()->junction(), junction);
            }
        }
        const QRectF outline = area->shape().boundingRect();
        // The new junctions are clicked 75 to 80 m from the old one, so an outline reaching one of
        // them would be far over 25 m. Its position must also lie within the outline's bounds and
        // near the junction.
        QVERIFY2(outline.width() < 25 && outline.height() < 25 && outline.contains(area->pos())
                     && QLineF(area->pos(), junction->pos()).length() < 25,
                 qPrintable(QStringLiteral("area %1: %2 x %3 at %4, %5")
                                .arg(area->id())
                                .arg(outline.width())
                                .arg(outline.height())
                                .arg(area->pos().x())
                                .arg(area->pos().y())));
    }
    // The document opens as it is.
    Network opened;
    // Document 1 is the one after the only step.
    QXmlStreamReader reader(check.documentAt(1));
    QVERIFY2(opened.load(reader, false), qPrintable(opened.errorString()));
    QCOMPARE(UndoExactness::document(&opened), check.documentAt(1));
    check.verify();
}

// A name typed into the property view and, before the edit's run of
// 100 ms is over, the edge deleted from the object tree's menu: the edit is
// recorded before the removal, and no later step names the edge that went.
void MenuOperationsTest::pendingEditEndsBeforeRemoval()
{
    Fixture f;
    Edge *e = f.edge(f.node(QPointF(0, 0)), f.node(QPointF(100, 0)));
    Edge *other = f.edge(f.node(QPointF(0, 50)), f.node(QPointF(100, 50)));
    const int id = e->id();
    f.net->updateGeometry();
    // docs[i] is the document after i steps, and docs[0] the one before the first. They are kept
    // by hand because the first document is taken while its step is not yet recorded.
    QList<QByteArray> docs{UndoExactness::document(f.net)};
    QStringList steps;

    f.selectInTree({e});
    QTreeWidgetItem *row = propertyViewRow(f.edit->objectEditor(), "name");
    QVERIFY(row);
    row->setData(1, Qt::DisplayRole, QStringLiteral("typed"));
    // The edge has its new name at once; only the step on the stack waits for the run of edits to
    // end.
    QCOMPARE(e->objectName(), QStringLiteral("typed"));
    docs.append(UndoExactness::document(f.net));
    steps << QStringLiteral("Change property 'name' of typed");

    f.selectInTree({e});
    QMenu *m = f.treeMenu();
    QAction *del = entry(m, QStringLiteral("Delete"));
    QVERIFY2(del, qPrintable(texts(m).join(QLatin1Char('|'))));
    del->trigger();
    f.dropMenus();
    // Lets deferred work finish before the edge is looked for and the document is taken.
    UndoExactness::flushDeferred();
    QVERIFY(!f.find<Edge>(id));
    docs.append(UndoExactness::document(f.net));
    // The wording of the removal is read from the stack, not prescribed. What the comparison below
    // tests is the number and order of the steps and the names in the two property edits.
    steps << f.stack->text(f.stack->count() - 1);

    // The next run of edits, on another edge.
    ObjectEditorTree *editor = f.edit->objectEditor();
    // Does by hand what an edit in the view does: the signal before the change, the change, then
    // the signal after it. The order matters, as the old value can be read only before the change.
    emit editor->beforePropertyChanged(other, QByteArray("name"));
    other->setObjectName(QStringLiteral("next"));
    emit editor->propertyChanged(other, QByteArray("name"));
    f.d->closePropertyBurst();
    docs.append(UndoExactness::document(f.net));
    steps << QStringLiteral("Change property 'name' of next");

    QStringList texts;
    for (int i = 0; i < f.stack->count(); ++i)
        texts << f.stack->text(i);
    QCOMPARE(texts, steps);
    // Undoing step i has to give document i - 1. With four documents this runs through steps 3, 2
    // and 1, and the loop below redoes them in the other order.
    for (int i = docs.size() - 1; i > 0; --i) {
        f.stack->undo();
        UndoExactness::flushDeferred();
        UndoExactness::compareDocument(f.net, docs.at(i - 1), QStringLiteral("undo of step %1").arg(i));
        if (QTest::currentTestFailed())
            return;
    }
    for (int i = 1; i < docs.size(); ++i) {
        f.stack->redo();
        UndoExactness::flushDeferred();
        UndoExactness::compareDocument(f.net, docs.at(i), QStringLiteral("redo of step %1").arg(i));
        if (QTest::currentTestFailed())
            return;
    }
}

// A value that the setter refuses leaves the object as it was, and the run
// of edits records no step; a value taken records one.
void MenuOperationsTest::refusedEditRecordsNothing_data()
{
    // The lane starts at 13.89. Zero and negative speeds are refused and leave that value; 20 is
    // taken and records one step.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("recorded");
    QTest::newRow("zero, refused") << QVariant(0.0) << 13.89 << 0;
    QTest::newRow("negative, refused") << QVariant(-5.0) << 13.89 << 0;
    QTest::newRow("taken") << QVariant(20.0) << 20.0 << 1;
}

void MenuOperationsTest::refusedEditRecordsNothing()
{
    QFETCH(QVariant, value);
    QFETCH(double, speed);
    QFETCH(int, recorded);
    Fixture f;
    Edge *e = f.edge(f.node(QPointF(0, 0)), f.node(QPointF(100, 0)));
    Lane *lane = e->lane(0);
    lane->setMaxSpeed(13.89);
    f.select({lane});
    const QByteArray before = UndoExactness::document(f.net);
    QTreeWidgetItem *row = propertyViewRow(f.edit->objectEditor(), "maxSpeed");
    QVERIFY(row);
    row->setData(1, Qt::DisplayRole, value);
    // Ends the run of edits at once, so that the count below already includes a step if there is
    // one.
    f.d->closePropertyBurst();
    QCOMPARE(lane->maxSpeed(), speed);
    QCOMPARE(f.stack->count(), recorded);
    // A value that was taken changes the document, so only the refused ones are compared with the
    // document before.
    if (recorded == 0)
        QCOMPARE(UndoExactness::document(f.net), before);
}

// Without a stack the commands have to change the network directly. Nothing can be undone here, so
// only the results are checked.
void MenuOperationsTest::withoutUndoStack()
{
    Fixture f(false);
    QVERIFY(!f.stack);
    Node *a = f.node(QPointF(0, 0), Node::DeadEnd);
    Node *b = f.node(QPointF(5, 0), Node::DeadEnd);
    f.edge(f.node(QPointF(-100, 0), Node::DeadEnd), a);
    f.edge(b, f.node(QPointF(100, 0), Node::DeadEnd));
    f.select({a, b});
    QMetaObject::invokeMethod(f.edit, "uniteNodes");
    // The node that was merged away may be removed only later, so pending work is done before
    // counting. Four nodes become three.
    UndoExactness::flushDeferred();
    QCOMPARE(f.net->findChildren<Node *>().size(), 3);
    // The other operations change the network all the same.
    Edge *e = f.net->findChildren<Edge *>().first();
    f.select({e->lane(0)});
    QAction allowOnly;
    allowOnly.setData(QStringLiteral("vcBus"));
    QMetaObject::invokeMethod(f.edit, "allowOnly", Q_ARG(QAction *, &allowOnly));
    QCOMPARE(e->lane(0)->allowed(), Lane::VehicleClasses(Lane::vcBus));
    // Set up before the next command, which asks for a number because neither of the new junctions
    // has a granule.
    Answer<QInputDialog> answer([](QInputDialog *dlg) { dlg->accept(); });
    f.select({f.node(QPointF(300, 0)), f.node(QPointF(400, 0))});
    QMetaObject::invokeMethod(f.edit, "createGranule");
    QCOMPARE(f.net->findChildren<Granule *>().size(), 1);
}

// The edge belongs to no group, so there is nothing to remove, and no empty step may be recorded.
void MenuOperationsTest::removeEdgeFromGroupNoGroup()
{
    Fixture f;
    Edge *e = f.edge(f.node(QPointF(0, 0)), f.node(QPointF(100, 0)));
    f.select({e->lane(0)});
    QMetaObject::invokeMethod(f.edit, "removeEdgeFromGroup");
    QCOMPARE(f.stack->count(), 0);
}

void MenuOperationsTest::deadEndSelectsNothing()
{
    Fixture f;
    Cross c = buildCross(f);
    f.connection(c.in.at(0)->lane(0), c.out.at(1)->lane(0));
    f.select({c.ends.first()});
    QMetaObject::invokeMethod(f.edit, "selectJunctionConnections");
    // The one item left is the dead end itself: neither command found anything, and neither
    // cleared the selection.
    QCOMPARE(f.scene.selectedItems().size(), 1);
    QMetaObject::invokeMethod(f.edit, "selectJunctionStoplines");
    QCOMPARE(f.scene.selectedItems().size(), 1);
    // The junction itself gives its connection.
    f.select({c.j});
    QMetaObject::invokeMethod(f.edit, "selectJunctionConnections");
    QCOMPARE(f.scene.selectedItems().size(), 1);
    // The count is 1 before and after, so the type of the object is what shows that the connection
    // has replaced the junction in the selection.
    QCOMPARE(f.net->item2object(f.scene.selectedItems().first())->metaObject(),
             &Connection::staticMetaObject);
}

// The road begins and ends at the same junction, so both of its lines lie there. The command may
// select only the stop line.
void MenuOperationsTest::loopLaneStopline()
{
    Fixture f;
    Node *j = f.node(QPointF(0, 0));
    Edge *loop = f.edge(j, j);
    // Both ends lie at the junction; the two points between give the road a length, which it would
    // not have as a straight line.
    loop->setSkeleton(Kavrela::GeoPolyline(
        QVector<QPointF>{QPointF(0, 0), QPointF(50, 50), QPointF(50, -50), QPointF(0, 0)}));
    f.net->updateGeometry();
    f.select({j});
    QMetaObject::invokeMethod(f.edit, "selectJunctionStoplines");
    QList<NetObject *> selected;
    for (QGraphicsItem *gi : f.scene.selectedItems()) {
        // Selected items that stand for no network object are skipped.
        if (NetObject *o = f.net->item2object(gi))
            selected << o;
    }
    QVERIFY(selected.contains(loop->lane(0)->stopline()));
    QVERIFY(!selected.contains(loop->lane(0)->startline()));
}

// A node offers no signal groups to choose from, so no question may be asked and the tree
// selection must stay as it is.
void MenuOperationsTest::selectSgNodesOnly()
{
    Fixture f;
    Node *n = f.node(QPointF(0, 0));
    f.selectInTree({n});
    bool asked = false;
    Answer<QInputDialog> answer([&asked](QInputDialog *dlg) {
        asked = true;
        dlg->reject();
    });
    QMetaObject::invokeMethod(f.edit, "selectSg");
    QVERIFY(!asked);
    QCOMPARE(f.edit->objectsTree()->selectedItems().size(), 1);
}

// The command needs a granule in the selection. A node that merely belongs to one is not enough,
// and no file dialog opens.
void MenuOperationsTest::saveGranuleNodeOnly()
{
    Fixture f;
    QVERIFY(f.loadSample());
    f.selectInTree({f.find<Node>(1)});
    Answer<QFileDialog> answer([](QFileDialog *dlg) { dlg->reject(); });
    QMetaObject::invokeMethod(f.edit, "saveGranule");
    QVERIFY(!answer.seen);
}

// With two granules selected, only the first is written to the file.
void MenuOperationsTest::saveGranuleFirst()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Points the settings to the temporary directory, so that the directory remembered by the
    // command does not end up in the user's own settings. It affects only QSettings objects made
    // after it.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path());
    Fixture f;
    QVERIFY(f.loadSample());
    Node *j = f.node(QPointF(400, 0));
    auto *second = new Granule(QList<Node *>{j}, f.net);
    second->setTlId(9);
    f.net->addItem(second, 0);
    f.edit->objectAdded(second);
    f.selectInTree({f.find<Granule>(122), second});
    const QString file = tmp.filePath(QStringLiteral("first.kvla"));
    Answer<QFileDialog> answer([&file](QFileDialog *dlg) {
        dlg->selectFile(file);
        // QFileDialog::accept() is protected, so it is called through the meta-object.
        QMetaObject::invokeMethod(dlg, "accept");
    });
    QMetaObject::invokeMethod(f.edit, "saveGranule");
    QVERIFY(answer.seen);
    QVERIFY(QFileInfo::exists(file));
    // Reading the file into a separate network shows what was really saved, apart from what the
    // editor holds.
    Kavrela::Network back;
    QVERIFY2(back.load(file), qPrintable(back.errorString()));
    const QList<Granule *> gs = back.findChildren<Granule *>();
    QCOMPARE(gs.size(), 1);
    QCOMPARE(gs.first()->id(), 122);
}

// The dialog starts in the directory saved last, or in the application's directory if that one no
// longer exists. After a save, the directory of the chosen file is remembered for the next dialog.
void MenuOperationsTest::saveGranuleDirectories()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path());
    {
        QSettings s;
        s.setIniCodec("UTF-8");
        // The directory is never created, so the first dialog has to fall back. It is stored as
        // UTF-8 bytes, the form that the command itself is expected to write.
        s.setValue(QStringLiteral("netedit/last_save_dir"), tmp.filePath(QStringLiteral("gone")).toUtf8());
    }
    Fixture f;
    QVERIFY(f.loadSample());
    f.selectInTree({f.find<Granule>(122)});
    // A space and letters outside ASCII show whether the path survives being stored and read back.
    const QString special = tmp.filePath(QStringLiteral("grånule ж"));
    QVERIFY(QDir().mkpath(special));
    QString opened;
    {
        // The block ends this answer before another one is set up for the second dialog.
        Answer<QFileDialog> answer([&](QFileDialog *dlg) {
            opened = dlg->directory().absolutePath();
            dlg->selectFile(special + QStringLiteral("/g.kvla"));
            QMetaObject::invokeMethod(dlg, "accept");
        });
        QMetaObject::invokeMethod(f.edit, "saveGranule");
        QVERIFY(answer.seen);
    }
    QCOMPARE(opened, QDir(QCoreApplication::applicationDirPath()).absolutePath());
    {
        QSettings s;
        s.setIniCodec("UTF-8");
        const QVariant v = s.value(QStringLiteral("netedit/last_save_dir"));
        // The type is checked too, because a path stored as a string could pass the comparison
        // below but would not be in the expected form.
        QCOMPARE(v.type(), QVariant::ByteArray);
        // Only the directory is kept, without the file name g.kvla.
        QCOMPARE(QString::fromUtf8(v.toByteArray()), special);
    }
    {
        Answer<QFileDialog> answer([&](QFileDialog *dlg) {
            opened = dlg->directory().absolutePath();
            // The second dialog serves only to read its starting directory, so nothing is saved.
            dlg->reject();
        });
        QMetaObject::invokeMethod(f.edit, "saveGranule");
        QVERIFY(answer.seen);
    }
    QCOMPARE(opened, special);
}

KAV_TEST(MenuOperationsTest)
#include "tst_menuops.moc"
