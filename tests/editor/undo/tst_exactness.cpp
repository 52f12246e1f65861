// Every undo command, on the sample document and on small networks: undo
// gives back the document from before the step byte for byte, redo the one
// from after it, over rounds of undo and redo.
#include "undofixture.h"

#include "adjuststoplinesoffset.h"
#include "membershipcommands.h"
#include "netcommands.h"
#include "topologycommands.h"
#include "undocommands.h"

#include "testregistry.h"

#include <QPointer>
#include <QXmlStreamReader>
#include <QtTest>

using namespace Kavrela;
using namespace Kavrelga;
using UndoTest::EditorFixture;

using Scenario = std::function<void(EditorFixture &, UndoExactness::Check &)>;
// QTest passes column values through QVariant, so the function type has to be declared to the
// metatype system. The macro specialises a template and therefore stands outside any namespace,
// ahead of the first addColumn<Scenario>.
Q_DECLARE_METATYPE(Scenario)

namespace {

using UndoTest::addConnection;
using UndoTest::addEdge;
using UndoTest::addGroup;
using UndoTest::addNode;
using UndoTest::connectLanes;

// Brings the first walking area of the document down to a single item, as
// the editor can: its first crosswalk is deleted, then its other items are
// taken out but the last (a live network may hold such an area; a
// document's reading drops it). False when the document has no such area.
bool dropCrossWalkLeavingOneItem(EditorFixture &f)
{
    // The loop body ends in a return once an area qualifies, so pointers in this list that the
    // deletion below may leave dangling are not read again.
    for (WalkingArea *area : f.net->findChildren<WalkingArea *>()) {
        CrossWalk *crosswalk = nullptr;
        // Keeps the first crosswalk found among the items; items without one yield null and are
        // passed over.
        for (const WalkingArea::Item *item : area->items())
            crosswalk = crosswalk ? crosswalk : item->crosswalk();
        // An area needs a crosswalk to delete and at least two items, otherwise there is nothing
        // to bring down to one.
        if (!crosswalk || area->items().size() < 2)
            continue;
        // Deleting the crosswalk or taking items out may destroy the area itself. The guarded
        // pointer turns null in that case, and the loop and the result below both test it.
        const QPointer<WalkingArea> kept(area);
        delete crosswalk;
        // Comes before the items are counted, so that work the deletion put off does not change
        // the count later.
        UndoExactness::flushDeferred();
        // Takes items from the front, so the last one stays: an area left with four items goes
        // through three rounds.
        while (kept && kept->items().size() > 1)
            kept->removeItem(kept->items().first());
        // False here means that the area went, or lost its last item, along with the crosswalk.
        // The network has been changed by then and no other area is tried, so callers stop on
        // false.
        return kept && kept->items().size() == 1;
    }
    return false;
}

// A property change of one object as the property editor makes it.
void propertyStep(EditorFixture &f, NetObject *obj, const char *name, const QVariant &value)
{
    // The order matters: the object is registered and its old value saved while that value is
    // still in place, then the property is set, and finish() runs once the new value can be read.
    // The command goes on the stack last, already complete.
    auto *cmd = new ChangePropertyCommand(f.edit);
    cmd->addObject(obj, name);
    cmd->saveBefore();
    // The name must be that of a declared property. QObject::setProperty stores an unknown name as
    // a dynamic property and leaves the object's own state as it was.
    obj->setProperty(name, value);
    cmd->finish();
    f.stack.push(cmd);
}

// X -> N -> Y with two lanes each, and Y -> Z with connections at Y.
struct Chain
{
    // Plain references into the network: the struct frees nothing, and a pointer is good only
    // until a step removes its object. A scenario that removes n must not use n afterwards.
    Node *x, *n, *y, *z;
    Edge *in, *out, *next;
};

// The nodes stand 100 apart in x. With n at (100, 0) and y at (200, 20), the middle edge is
// slanted and about 102 long, the outer ones 100, and scenarios below work out link distances from
// these lengths.
Chain buildChain(Network *net)
{
    Chain c;
    c.x = addNode(net, QPointF(0, 0), Node::DeadEnd);
    c.n = addNode(net, QPointF(100, 0));
    c.y = addNode(net, QPointF(200, 20));
    c.z = addNode(net, QPointF(300, 20), Node::DeadEnd);
    c.in = addEdge(net, c.x, c.n, 2);
    c.out = addEdge(net, c.n, c.y, 2);
    c.next = addEdge(net, c.y, c.z, 2);
    // Lanes are connected at n and at y, so a command that removes or rebuilds either node has
    // connections to carry over or restore. The dead ends x and z get none.
    connectLanes(net, c.in, c.out);
    connectLanes(net, c.out, c.next);
    return c;
}

} // namespace

// QtTest pairs a slot with the one of the same name ending in _data and runs it once per row. The
// rows of the first test carry code to run, those of the second only lane ids.
class UndoExactnessTest : public QObject
{
    Q_OBJECT

private slots:
    void exactUndo_data();
    void exactUndo();
    void crosswalkLanesUnderWalkingAreas_data();
    void crosswalkLanesUnderWalkingAreas();
};

// Adding a row only stores its lambda; exactUndo() runs it later on a fixture made for that row,
// so rows share no state and may stand in any order. What a scenario does outside step() is
// preparation that undo does not take back; what it does inside is one undoable step.
void UndoExactnessTest::exactUndo_data()
{
    // QFETCH looks the column up by the name of its variable, so this string has to stay equal to
    // the one used in exactUndo().
    QTest::addColumn<Scenario>("scenario");

    // --- snapshot commands ---------------------------------------------------
    QTest::newRow("add item: node (sample)") << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
        QVERIFY(f.loadSample());
        // The closure runs at once, and its effect is the difference between two recorded
        // documents: number 0 before the first step, number 1 after it, and so on.
        c.step([&] {
            Node *node = addNode(f.net, QPointF(40, 35), Node::DeadEnd);
            // The node is already in the network when the command is made, so the command takes
            // over a finished change.
            f.stack.push(new AddItemCommand(f.edit, node));
        });
    });
    QTest::newRow("add item: lane snapshots its edge (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               c.step([&] {
                   // Ids such as this one are those of objects in the sample document; a change to
                   // the sample has to keep them or the lookups here fail.
                   auto *edge = f.find<Edge>(4);
                   edge->setLanesCount(edge->lanesCount() + 1);
                   // The count is read again after it grew, and lanes are numbered from 0: an edge
                   // going from two lanes to three passes lane 2, the new one.
                   f.stack.push(new AddItemCommand(f.edit, edge->lane(edge->lanesCount() - 1)));
               });
           });
    QTest::newRow("add items: nodes and an edge (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               c.step([&] {
                   Node *a = addNode(f.net, QPointF(60, 60), Node::DeadEnd);
                   Node *b = addNode(f.net, QPointF(90, 70), Node::DeadEnd);
                   Edge *edge = addEdge(f.net, a, b, 2);
                   // One command holds the three objects, so a single undo has to take away the
                   // edge together with both of its ends.
                   f.stack.push(new AddItemCommand(f.edit, QList<NetObject *>{a, b, edge}));
               });
           });
    QTest::newRow("remove: two lanes of one edge (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               c.step([&] {
                   Lane *a = f.find<Lane>(8);
                   Lane *b = f.find<Lane>(11);
                   // Pushed while both lanes still exist, because the command has to record them.
                   // The deletion is left to the caller, as the two lines below do.
                   f.stack.push(new RemoveCommand(f.net, {a, b}));
                   delete a;
                   delete b;
               });
           });
    QTest::newRow("remove: node with its edges and a stop line (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               c.step([&] {
                   // The stop line is fetched first, through its lane, while the node is still
                   // there. Edges and stop line are named in the command, but only the node is
                   // deleted by hand.
                   auto *node = f.find<Node>(2);
                   Stopline *line = f.find<Lane>(62)->stopline();
                   f.stack.push(new RemoveCommand(
                       f.net, {node, f.find<Edge>(4), f.find<Edge>(14), line}));
                   delete node;
               });
           });
    QTest::newRow("remove: every other junction at once, with what goes with them (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               c.step([&] {
                   QList<NetObject *> nodes;
                   const QList<Node *> all = f.net->findChildren<Node *>();
                   // Takes indices 0, 2, 4 and so on, leaving the nodes between them in place.
                   for (int i = 0; i < all.size(); i += 2)
                       nodes.append(all.at(i));
                   // More than two picked nodes means at least five in the document, so the step
                   // really removes several at once.
                   QVERIFY(nodes.size() > 2);
                   // The list names nodes alone, so the command has to find by itself the edges
                   // and other objects that go with them.
                   f.stack.push(new RemoveCommand(f.net, nodes));
                   // As the editor removes them: the walking areas left
                   // with fewer than two items go too.
                   deleteObjectsTogether(f.net, nodes, true);
                   // Has to happen inside the step, so that the document recorded after it shows
                   // the final state and not one with removals still to come.
                   UndoExactness::flushDeferred();
               });
           });
    QTest::newRow("change item (sample)") << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
        QVERIFY(f.loadSample());
        c.step([&] {
            auto *node = f.find<Node>(24);
            // Made before the node is touched, since the command needs the old state. Position and
            // name then change under one command, and one undo has to bring both back.
            auto *cmd = new ChangeItemCommand(f.edit, node);
            node->setPos(QPointF(8, 160));
            node->setObjectName(QStringLiteral("north end"));
            f.stack.push(cmd);
        });
    });
    QTest::newRow("change property (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               // Two steps on different objects give three documents, so undo and redo also pass
               // through the state between them.
               c.step([&] { propertyStep(f, f.find<Lane>(8), "width", 3.0); });
               c.step([&] { propertyStep(f, f.find<Node>(1), "pos", QPointF(3, -2)); });
           });

    // A junction made a dead end in the property editor: its connections
    // and its place in the granule go with the change, and come back.
    QTest::newRow("change property: a controlled junction made a dead end (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               // The enum travels as an int in the QVariant.
               c.step([&] { propertyStep(f, f.find<Node>(1), "type", int(Node::DeadEnd)); });
               // Shows that the step really dropped the connections; without it the row could pass
               // with nothing to restore. It runs before check.verify() starts undoing.
               QVERIFY(f.find<Node>(1)->connections().isEmpty());
           });

    // Fewer lanes in the property editor: a detector group whose detector
    // was on a dropped lane, and an edge left without lanes.
    QTest::newRow("change property: the lane under a detector group dropped (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               // The group is built outside the steps, so it belongs to the document that undo has
               // to return to, with its detector in place.
               auto *group = new DetectorGroup(f.find<Edge>(14));
               f.net->addItem(group, 0);
               group->addDetector(f.find<Detector>(128));
               c.step([&] { propertyStep(f, f.find<Edge>(14), "lanesCount", 2); });
               // A second edge loses lanes while the first is already reduced, so the two changes
               // must come back in reverse order, one by one.
               c.step([&] { propertyStep(f, f.find<Edge>(36), "lanesCount", 1); });
           });
    QTest::newRow("change property: no lanes left (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               // Zero is the lower limit of the count. The step after it moves a node while the
               // edge has no lanes, so undo and redo pass through a document holding such an edge.
               c.step([&] { propertyStep(f, f.find<Edge>(14), "lanesCount", 0); });
               c.step([&] { propertyStep(f, f.find<Node>(1), "pos", QPointF(3, -2)); });
           });

    // --- topology commands ---------------------------------------------------
    QTest::newRow("join nodes") << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
        // Two separate roads run left to right along y = 0: x1, j1, d1 ends at x = 40, and d2, j2,
        // x2 starts at x = 160. Joining d1 and d2 closes the gap of 120 between them, and both
        // stubs point the same way, so they can become one edge.
        Node *x1 = addNode(f.net, QPointF(-100, 0), Node::DeadEnd);
        Node *j1 = addNode(f.net, QPointF(0, 0));
        Node *d1 = addNode(f.net, QPointF(40, 0), Node::DeadEnd);
        Node *d2 = addNode(f.net, QPointF(160, 0), Node::DeadEnd);
        Node *j2 = addNode(f.net, QPointF(200, 0));
        Node *x2 = addNode(f.net, QPointF(300, 0), Node::DeadEnd);
        Edge *a = addEdge(f.net, x1, j1, 2);
        Edge *stub1 = addEdge(f.net, j1, d1, 2);
        Edge *stub2 = addEdge(f.net, d2, j2, 2);
        Edge *b = addEdge(f.net, j2, x2, 2);
        connectLanes(f.net, a, stub1);
        connectLanes(f.net, stub2, b);
        c.step([&] {
            // Made before the join, while d1 and d2 are still the separate ends it has to record.
            auto *cmd = new JoinNodesCommand(f.net, d1, d2);
            Edge *joined = f.net->joinNodes(d1, d2);
            QVERIFY2(joined, qPrintable(f.net->errorString()));
            f.stack.push(cmd);
            // The joined edge exists only once joinNodes() has returned, so the command learns of
            // it last, and stays usable after the push.
            cmd->setJoinedEdge(joined);
        });
    });
    QTest::newRow("make connections (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               c.step([&] {
                   QList<Node *> nodes{f.find<Node>(1)};
                   auto *cmd = new MakeConnectionsCommand(f.net, nodes);
                   // The push does not complete this command: the connections are rebuilt by the
                   // call after it, and saveState() then records the result for the same nodes.
                   // Leaving that call out would leave the new connections unrecorded.
                   f.stack.push(cmd);
                   nodes.at(0)->makeConnections();
                   cmd->saveState(nodes, false);
               });
           });
    QTest::newRow("make connections: new and dropped ones")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               Chain ch = buildChain(f.net);
               // Lanes from in to out are already connected, while those leading to and from w are
               // not, so makeConnections() finds turns to add as well as the one to drop.
               Node *w = addNode(f.net, QPointF(100, -100), Node::DeadEnd);
               Edge *side = addEdge(f.net, ch.n, w, 1);
               // A connection that no turn needs: from the side road back in.
               Edge *back = addEdge(f.net, w, ch.n, 1);
               addConnection(f.net, back->lane(0), side->lane(0));
               c.step([&] {
                   QList<Node *> nodes{ch.n};
                   auto *cmd = new MakeConnectionsCommand(f.net, nodes);
                   f.stack.push(cmd);
                   ch.n->makeConnections();
                   cmd->saveState(nodes, false);
               });
           });
    QTest::newRow("insert junction on an edge (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               // Nothing but the push happens in this step: here the command makes the change
               // itself, whereas the commands above go with a change made by the caller.
               c.step([&] { f.stack.push(new InsertJunctionCommand(f.net, f.find<Edge>(4), 60.0)); });
           });
    QTest::newRow("insert junction on a group, then a property step on the new node (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               // Declared outside the closure because the id of the new node is needed after the
               // step; the stack keeps the command alive meanwhile.
               InsertJunctionCommand *insert = nullptr;
               c.step([&] {
                   insert = new InsertJunctionCommand(f.net, f.find<EdgeGroup>(25), 70.0);
                   f.stack.push(insert);
               });
               // An id of 0 would mean that no node was made, and the next step would have nothing
               // to work on.
               QVERIFY(insert->nodeId() != 0);
               c.step([&] {
                   // The second command acts on a node that the first one made. Undoing both takes
                   // that node away, so redo has to bring it back in a form the property step can
                   // find again.
                   auto *node = f.find<Node>(insert->nodeId());
                   propertyStep(f, node, "pos", node->pos() + QPointF(6, 0));
               });
           });
    QTest::newRow("unite three nodes with a loop edge")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               Node *a = addNode(f.net, QPointF(0, 0));
               Node *b = addNode(f.net, QPointF(12, 0));
               Node *cc = addNode(f.net, QPointF(0, 12));
               Node *x = addNode(f.net, QPointF(-100, 0), Node::DeadEnd);
               Node *y = addNode(f.net, QPointF(100, 0), Node::DeadEnd);
               Node *z = addNode(f.net, QPointF(0, 100), Node::DeadEnd);
               addEdge(f.net, x, a, 1);
               // This edge gets a bent line through (50, 10) below, so undo has to restore a shape
               // and not just two ends.
               Edge *by = addEdge(f.net, b, y, 2);
               by->setSkeleton(Kavrela::GeoPolyline(QVector<QPointF>{{12, 0}, {50, 10}, {100, 0}}));
               addEdge(f.net, z, cc, 1);
               addEdge(f.net, b, cc, 1); // both ends at united nodes: a loop at a
               c.step([&] { f.stack.push(new UniteNodesCommand(f.net, {a, b, cc})); });
           });
    QTest::newRow("unite nodes: a zone's link on an edge that grows")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               Node *a = addNode(f.net, QPointF(0, 0));
               // Worked case: the edge from b at 40 to y at 300 is 260 long with its middle at
               // 130, so a link at 140 lies just past it. United at a, the edge starts at 0 and is
               // 300 long with its middle at 150, and the link has to move from 140 to 150.
               Node *b = addNode(f.net, QPointF(40, 0));
               Node *x = addNode(f.net, QPointF(-100, 0), Node::DeadEnd);
               Node *y = addNode(f.net, QPointF(300, 0), Node::DeadEnd);
               addEdge(f.net, x, a, 1);
               Edge *by = addEdge(f.net, b, y, 1);
               auto *taz = new Taz(f.net);
               taz->setPos(QPointF(150, 50));
               f.net->addItem(taz, 0);
               // A sink link a little past the middle: the longer edge
               // clamps it to its new middle.
               taz->addEdge(by, 140, false);
               // The zone's item reads its links when the scene refreshes.
               c.settleWith([&f] { f.net->boundingRect(); });
               c.step([&] { f.stack.push(new UniteNodesCommand(f.net, {a, b})); });
               // A command that did nothing would pass the undo and redo comparison, so the step
               // is checked to have changed the document.
               QVERIFY(c.documentAt(1) != c.documentAt(0));
           });
    QTest::newRow("remove junction with join: zones linked to both edges")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               Chain ch = buildChain(f.net);
               auto *taz = new Taz(f.net);
               taz->setPos(QPointF(100, 50));
               f.net->addItem(taz, 0);
               // The sink link at 60 lies past the middle of an edge 100 long; the other link, at
               // 20, lies in the first half of its own edge. The join thus has one link to move
               // and one to drop.
               taz->addEdge(ch.in, 60, false);
               taz->addEdge(ch.out, 20, true);
               c.settleWith([&f] { f.net->boundingRect(); });
               c.step([&] { f.stack.push(new RemoveJuncWithJoinCommand(f.net, {ch.n})); });
               // The joined edge is longer: its sink link moved to its new
               // middle; the link of the edge that went went with it.
               QCOMPARE(taz->edges(), QList<Edge *>{ch.in});
               // The two edges measure 100 and about 102, so the joined one is about 202 long and
               // its middle falls near 101, just over the limit tested here. Undo has to bring the
               // link back to 60.
               QVERIFY(taz->edgeData(ch.in)->linkDist > 100);
           });
    QTest::newRow("remove junction with join: two edges")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               Chain ch = buildChain(f.net);
               c.step([&] { f.stack.push(new RemoveJuncWithJoinCommand(f.net, {ch.n})); });
           });
    QTest::newRow("remove junction with join: two groups")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               // A two-way road x, n, y with a further two-way road beyond each end. The edges on
               // either side of n form one group each, so the join has to merge groups as well as
               // both directions of edges.
               Node *x = addNode(f.net, QPointF(0, 0));
               Node *n = addNode(f.net, QPointF(100, 0));
               Node *y = addNode(f.net, QPointF(200, 30));
               Node *xe = addNode(f.net, QPointF(-100, 0), Node::DeadEnd);
               Node *ye = addNode(f.net, QPointF(300, 30), Node::DeadEnd);
               Edge *xn = addEdge(f.net, x, n, 2);
               Edge *nx = addEdge(f.net, n, x, 2);
               Edge *ny = addEdge(f.net, n, y, 2);
               Edge *yn = addEdge(f.net, y, n, 2);
               addGroup(f.net, x, n, {xn, nx});
               addGroup(f.net, n, y, {ny, yn});
               Edge *xin = addEdge(f.net, xe, x, 2);
               Edge *xout = addEdge(f.net, x, xe, 2);
               Edge *yin = addEdge(f.net, ye, y, 2);
               Edge *yout = addEdge(f.net, y, ye, 2);
               connectLanes(f.net, xin, xn);
               connectLanes(f.net, nx, xout);
               // This connection and the next are at n and pass straight through it, one for each
               // direction. The four others are at x and y, which stay, and they hang on lanes of
               // the edges being joined.
               connectLanes(f.net, xn, ny);
               connectLanes(f.net, yn, nx);
               connectLanes(f.net, ny, yout);
               connectLanes(f.net, yin, yn);
               c.step([&] { f.stack.push(new RemoveJuncWithJoinCommand(f.net, {n})); });
           });
    QTest::newRow("remove junction with join: two adjacent junctions")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               Node *x = addNode(f.net, QPointF(0, 0), Node::DeadEnd);
               Node *n1 = addNode(f.net, QPointF(100, 0));
               Node *n2 = addNode(f.net, QPointF(200, 10));
               Node *y = addNode(f.net, QPointF(300, 10), Node::DeadEnd);
               Edge *a = addEdge(f.net, x, n1, 1);
               // The edge b touches both removed nodes and so takes part in two joins: whichever
               // node goes first, the second join works on an edge that the first has already
               // changed.
               Edge *b = addEdge(f.net, n1, n2, 1);
               Edge *d = addEdge(f.net, n2, y, 1);
               connectLanes(f.net, a, b);
               connectLanes(f.net, b, d);
               c.step([&] { f.stack.push(new RemoveJuncWithJoinCommand(f.net, {n1, n2})); });
           });

    // --- membership commands -------------------------------------------------
    QTest::newRow("add edges to a group (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               // The extra edge is made outside the step, so undo has to leave it in the network
               // and take back only its membership.
               Edge *extra = addEdge(f.net, f.find<Node>(1), f.find<Node>(2), 1);
               extra->setSkeleton(GeoPolyline(QVector<QPointF>{{0, 0}, {75, 9}, {150, 0}}));
               c.step([&] {
                   f.stack.push(new AddEdgeToGroupCommand(f.net, f.find<EdgeGroup>(3),
                                                          {extra, f.find<Edge>(4)}));
               });
           });
    QTest::newRow("remove an edge from its group (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               // Only the edge is passed; the command has to find the group by itself and remember
               // it for undo.
               c.step([&] { f.stack.push(new RemoveEdgeFromGroupCommand(f.net, {f.find<Edge>(4)})); });
           });
    QTest::newRow("change signal-group content (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               c.step([&] {
                   auto *group = f.find<SignalGroup>(123);
                   // Takes up to three connections from index 2 on. In a group of six, the first
                   // two and the last are left out, so the command has connections to drop as well
                   // as number 108 to add.
                   QList<Connection *> connections = group->connections().mid(2, 3);
                   connections.append(f.find<Connection>(108));
                   f.stack.push(new ChangeSgContentCommand(f.net, group, connections,
                                                           {f.find<CrossWalk>(114)}));
               });
           });
    QTest::newRow("zone link moved along its edge (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               c.step([&] {
                   auto *edge = f.find<Edge>(36);
                   // The two edge arguments are the link's old and new edge. Equal ones move the
                   // link along its edge, different ones move it across, a null old edge adds a
                   // link and a null new edge removes one; the scenarios below go through the
                   // other cases.
                   f.stack.push(new ChangeTazItemCommand(f.net, f.find<Taz>(137), edge, edge,
                                                         QPointF(0, 100)));
               });
           });
    QTest::newRow("zone link moved to another edge")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               Chain ch = buildChain(f.net);
               auto *taz = new Taz(f.net);
               taz->setPos(QPointF(50, 50));
               f.net->addItem(taz, 0);
               taz->addEdge(ch.in, 10, true);
               // The link on the third edge is not part of the move and has to come through it
               // unchanged.
               taz->addEdge(ch.next, 90, false);
               c.step([&] {
                   // The target point lies close to the middle edge, whose straight line from
                   // (100, 0) to (200, 20) passes through (180, 16).
                   f.stack.push(new ChangeTazItemCommand(f.net, taz, ch.in, ch.out, QPointF(180, 18)));
               });
           });
    QTest::newRow("zone link added, then the last but one and the last removed")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               Chain ch = buildChain(f.net);
               auto *taz = new Taz(f.net);
               taz->setPos(QPointF(50, 50));
               f.net->addItem(taz, 0);
               taz->addEdge(ch.in, 10, true);
               // The id is kept in place of relying on the pointer, because the last step takes
               // the zone away; each step looks the zone up anew.
               const int tazId = taz->id();
               c.step([&] {
                   f.stack.push(new ChangeTazItemCommand(f.net, f.find<Taz>(tazId), nullptr, ch.out,
                                                         QPointF(120, 2)));
               });
               c.step([&] {
                   f.stack.push(new ChangeTazItemCommand(f.net, f.find<Taz>(tazId), ch.in, nullptr,
                                                         QPointF()));
               });
               c.step([&] {
                   // With the first link already gone this is the last one, so undo has to restore
                   // the zone as well as its link.
                   f.stack.push(new ChangeTazItemCommand(f.net, f.find<Taz>(tazId), ch.out, nullptr,
                                                         QPointF()));
               });
               QVERIFY(!f.find<Taz>(tazId)); // the zone without links is gone
           });
    QTest::newRow("walking-area item replaced (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               c.step([&] {
                   auto *area = f.find<WalkingArea>(118);
                   auto *crosswalk = f.find<CrossWalk>(116);
                   // Copied out before the command runs, so the point does not depend on what the
                   // change does to the crosswalk. constFirst() needs a line with at least one
                   // point.
                   const QPointF first = crosswalk->skeleton().constFirst();
                   f.stack.push(new ChangeWaItemCommand(f.net, area, area->items().at(0), crosswalk,
                                                        first));
               });
           });
    QTest::newRow("walking-area item removed (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               c.step([&] {
                   auto *area = f.find<WalkingArea>(121);
                   // A null replacement removes the item, in the same way as a null new edge
                   // removes a zone's link.
                   f.stack.push(new ChangeWaItemCommand(f.net, area, area->items().at(0), nullptr,
                                                        QPointF()));
               });
           });
    QTest::newRow("connection lines changed (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               c.step([&] {
                   f.stack.push(new ChangeConnectionCommand(f.net, f.find<Connection>(90),
                                                            f.find<Lane>(18), f.find<Lane>(8)));
               });
           });
    QTest::newRow("crosswalk lanes changed (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               c.step([&] {
                   // The same move as the "both sides" row of the second test, which also reads
                   // the recorded documents back.
                   f.stack.push(new ChangeCrosswalkCommand(f.net, f.find<CrossWalk>(114),
                                                           f.find<Lane>(18), f.find<Lane>(8)));
               });
           });
    QTest::newRow("detector group moved to another road")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               Chain ch = buildChain(f.net);
               // The target road gets a third lane, so it has more lanes than the group has
               // detectors, and the group is dropped on the middle one. The point (150, 10) is
               // halfway between the road's end nodes.
               ch.out->setLanesCount(3);
               auto *group = new DetectorGroup(ch.in);
               f.net->addItem(group, 0);
               for (Lane *lane : ch.in->lanes()) {
                   auto *detector = new Detector(lane);
                   detector->setDistance(40);
                   f.net->addItem(detector, 0);
                   group->addDetector(detector);
               }
               c.step([&] {
                   f.stack.push(new MoveDtGroupCommand(f.net, group, ch.out->lane(1), QPointF(150, 10)));
               });
           });

    // --- stop-line offsets ---------------------------------------------------
    // --- whole-network commands ---------------------------------------------
    QTest::newRow("download network: replace (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               Network other;
               addNode(&other, QPointF(10, 20));
               // The command is given bytes, not the network: other is a local that is gone by the
               // time check.verify() redoes the step.
               const QByteArray data = UndoExactness::document(&other);
               c.step([&] { f.stack.push(new DownloadNetCommand(f.edit, QPainterPath(), false, data)); });
           });
    QTest::newRow("download network: join (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               Network other;
               Node *a = addNode(&other, QPointF(500, 20));
               Node *b = addNode(&other, QPointF(600, 20));
               addEdge(&other, a, b, 2);
               // This node gets an explicit id, far above the sample ids used in these scenarios,
               // so the joined document also carries a large one.
               other.addItem(new Node(QPointF(700, 0), &other), 9001);
               const QByteArray data = UndoExactness::document(&other);
               QPainterPath area;
               // A small but non-empty area; the nodes of the other network, from x = 500 on, lie
               // outside it.
               area.addRect(0, 0, 1, 1);
               c.step([&] { f.stack.push(new DownloadNetCommand(f.edit, area, true, data)); });
           });
    QTest::newRow("join networks: an edge group with its edges, twice (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               QByteArray data;
               {
                   // The inner block ends the writer's life before the bytes are read again below.
                   QXmlStreamWriter writer(&data);
                   // A partial save: the two end nodes go along with the group and its edges, so
                   // that the fragment can be loaded as a network of its own.
                   const QList<NetObject *> objects{f.find<NetObject>(1), f.find<NetObject>(24),
                                                    f.find<NetObject>(25), f.find<NetObject>(26),
                                                    f.find<NetObject>(36)};
                   QVERIFY(f.net->save(writer, objects, false));
               }
               Network pasted;
               QXmlStreamReader reader(data);
               QVERIFY2(pasted.load(reader, false), qPrintable(pasted.errorString()));
               // The network passed in is a local of the scenario and dies before check.verify()
               // runs, so the command must have taken what it needs for a later redo by then.
               c.step([&] { f.stack.push(new JoinNetCommand(f.edit, &pasted)); });
               // The second join meets a network that already holds the first copy, and it reads
               // the same source again, so the first must have left that source intact.
               c.step([&] { f.stack.push(new JoinNetCommand(f.edit, &pasted)); });
           });
    // A walking area may keep one item in a live network (its crosswalk
    // and other items went); the reload of the network before the step must not
    // drop it as a document's reading does.
    QTest::newRow("join networks after a crosswalk went (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               // The removal does not go through the stack, so undo ends at the network with the
               // one-item area. Without such an area the row would prove nothing, hence the check.
               QVERIFY(dropCrossWalkLeavingOneItem(f));
               Network pasted;
               addNode(&pasted, QPointF(400, 20));
               c.step([&] { f.stack.push(new JoinNetCommand(f.edit, &pasted)); });
           });
    QTest::newRow("download network after a crosswalk went (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               QVERIFY(dropCrossWalkLeavingOneItem(f));
               Network other;
               addNode(&other, QPointF(10, 20));
               const QByteArray data = UndoExactness::document(&other);
               c.step([&] { f.stack.push(new DownloadNetCommand(f.edit, QPainterPath(), false, data)); });
           });
    QTest::newRow("adjust stop-line offsets (sample)")
        << Scenario([](EditorFixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               // Set by hand outside the step, so 7.5 belongs to the document that undo has to
               // give back.
               f.find<Lane>(8)->stopline()->setDistance(7.5);
               c.step([&] { f.stack.push(new AdjustStoplinesOffset(f.net, {f.find<Node>(1)})); });
           });
}

void UndoExactnessTest::exactUndo()
{
    QFETCH(Scenario, scenario);
    EditorFixture f;
    // Declared after the fixture it points into, and so destroyed before it.
    UndoExactness::Check check(f.net, &f.stack);
    scenario(f, check);
    // A failed QVERIFY inside a scenario returns from that lambda alone, not from this function.
    // Without this test the undo rounds would run on a half-built network and bury the first
    // failure under others.
    if (QTest::currentTestFailed())
        return;
    check.verify();
}

// The sample's crosswalk 114 over lanes 15 and 5, with walking-area items on
// both (areas 118 and 121), moved to other lanes: every document of the step
// reads back into the same document, and undo and redo are exact. The items
// keep the lanes they name, so their ends are those a read gives them.
void UndoExactnessTest::crosswalkLanesUnderWalkingAreas_data()
{
    // Lane ids for the two sides, in the order the command takes them. A row with 0 on a side
    // leaves that side on the lane it has.
    QTest::addColumn<int>("lane1");
    QTest::addColumn<int>("lane2");
    QTest::newRow("first side") << 18 << 0;
    QTest::newRow("second side") << 0 << 8;
    QTest::newRow("both sides") << 18 << 8;
    // The crosswalk starts on 15 and 5, so this row exchanges them: each lane stays in use, but on
    // the other side.
    QTest::newRow("sides swapped") << 5 << 15;
    // The first side stays on 15 and the second moves from 5 to 15, so both end up on the same
    // lane.
    QTest::newRow("both sides on one lane") << 0 << 15;
}

void UndoExactnessTest::crosswalkLanesUnderWalkingAreas()
{
    QFETCH(int, lane1);
    QFETCH(int, lane2);
    EditorFixture f;
    QVERIFY(f.loadSample());
    UndoExactness::Check check(f.net, &f.stack);
    check.step([&] {
        f.stack.push(new ChangeCrosswalkCommand(f.net, f.find<CrossWalk>(114), f.find<Lane>(lane1),
                                                f.find<Lane>(lane2)));
    });
    // One step leaves two documents, so the bound is inclusive: i = 0 is the state before the
    // change, i = 1 the one after it.
    for (int i = 0; i <= check.steps(); ++i) {
        // A new network for each document, so nothing from the previous reading can hide a loss in
        // this one.
        Network fresh;
        QXmlStreamReader reader(check.documentAt(i));
        QVERIFY2(fresh.load(reader, false), qPrintable(fresh.errorString()));
        // Written out again, the network must give the same bytes. This fails if reading drops an
        // item or computes an end point other than the saved one.
        QCOMPARE(UndoExactness::document(&fresh), check.documentAt(i));
    }
    // The loop above works on recorded documents and networks of its own, so the stack is still as
    // the step left it when the undo rounds begin.
    check.verify();
}

// Hands the class to the test registry. The moc output is included after it because a class with
// Q_OBJECT defined in a source file needs its generated code in the same unit, below the
// definition.
KAV_TEST(UndoExactnessTest)
#include "tst_exactness.moc"
