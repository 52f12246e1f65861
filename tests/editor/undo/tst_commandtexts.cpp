// Texts and type tags of the undo commands, as the undo view shows them and
// the editor reads them back.
#include "undofixture.h"

#include "adjuststoplinesoffset.h"
#include "membershipcommands.h"
#include "topologycommands.h"
#include "undocommands.h"

#include "testregistry.h"

#include <QtTest>

using namespace Kavrela;
using namespace Kavrelga;
using UndoTest::EditorFixture;

using Factory = std::function<QUndoCommand *(EditorFixture &)>;
// Lets the table columns carry a Factory: Qt Test keeps each cell by its registered meta type, and
// QFETCH asks for that same type.
Q_DECLARE_METATYPE(Factory)

class UndoCommandTextsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with texts() by the _data suffix and runs texts() once per row, so the
    // two must be renamed together.
    void texts_data();
    void texts();
    void propertyTextsAndRecords();
};

// A "%1" in a text stands for the id the network hands out next after
// loading the sample (its new_item_id): the first object the factory adds.
void UndoCommandTextsTest::texts_data()
{
    // A row stores only the function. It runs later in texts(), on a fixture made for that row, so
    // a factory must look up its objects through f and capture nothing here.
    QTest::addColumn<Factory>("factory");
    QTest::addColumn<QString>("text");
    // Qt offers a command for merging only to one with the same id, and never when the id is -1,
    // which the connection, crosswalk and detector group rows expect.
    QTest::addColumn<int>("id");

    QTest::newRow("add item") << Factory([](EditorFixture &f) -> QUndoCommand * {
        Node *node = UndoTest::addNode(f.net, QPointF(5, 5));
        return new AddItemCommand(f.edit, node);
    }) << "Add item 'Node'" << 7;
    QTest::newRow("add items") << Factory([](EditorFixture &f) -> QUndoCommand * {
        return new AddItemCommand(f.edit, QList<NetObject *>{f.find<Node>(2), f.find<Edge>(4),
                                                             f.find<Lane>(5)});
    }) << "Add items (3)" << 7;
    QTest::newRow("remove two lanes of one edge") << Factory([](EditorFixture &f) -> QUndoCommand * {
        return new RemoveCommand(f.net, {f.find<Lane>(8), f.find<Lane>(11)});
    }) << "Remove 2 items" << 3;
    // With a single object the text names it instead of counting: by its id when it has no name,
    // as 24 here, and by its name otherwise, as "east out" in the next row.
    QTest::newRow("remove one unnamed object") << Factory([](EditorFixture &f) -> QUndoCommand * {
        return new RemoveCommand(f.net, {f.find<Node>(24)});
    }) << "Remove 24" << 3;
    QTest::newRow("remove one named object") << Factory([](EditorFixture &f) -> QUndoCommand * {
        return new RemoveCommand(f.net, {f.find<Edge>(4)});
    }) << "Remove east out" << 3;
    QTest::newRow("change item") << Factory([](EditorFixture &f) -> QUndoCommand * {
        return new ChangeItemCommand(f.edit, f.find<Lane>(8));
    }) << "Change item 'Lane'" << 14;
    // Without an object the text stays empty, but the type tag is still 14.
    QTest::newRow("change item without object") << Factory([](EditorFixture &f) -> QUndoCommand * {
        return new ChangeItemCommand(f.edit, nullptr);
    }) << "" << 14;
    QTest::newRow("join nodes") << Factory([](EditorFixture &f) -> QUndoCommand * {
        return new JoinNodesCommand(f.net, f.find<Node>(2), f.find<Node>(24));
    }) << "Join nodes" << 5;
    QTest::newRow("make connections") << Factory([](EditorFixture &f) -> QUndoCommand * {
        return new MakeConnectionsCommand(f.net, {f.find<Node>(1)});
    }) << "Make connections" << 4;
    QTest::newRow("insert junction on edge") << Factory([](EditorFixture &f) -> QUndoCommand * {
        return new InsertJunctionCommand(f.net, f.find<Edge>(4), 10.0);
    }) << "Insert junction on edge" << 17;
    QTest::newRow("insert junction on group") << Factory([](EditorFixture &f) -> QUndoCommand * {
        return new InsertJunctionCommand(f.net, f.find<EdgeGroup>(3), 10.0);
    }) << "Insert junction on group of edges" << 17;
    QTest::newRow("unite one node") << Factory([](EditorFixture &f) -> QUndoCommand * {
        return new UniteNodesCommand(f.net, {f.find<Node>(1)});
    }) << "Unite 1 nodes" << 9;
    QTest::newRow("remove one junction with join") << Factory([](EditorFixture &f) -> QUndoCommand * {
        return new RemoveJuncWithJoinCommand(f.net, {f.find<Node>(1)});
    }) << "Remove junction 1 with join" << 12;
    QTest::newRow("remove junctions with join") << Factory([](EditorFixture &f) -> QUndoCommand * {
        return new RemoveJuncWithJoinCommand(f.net, {f.find<Node>(1), f.find<Node>(2)});
    }) << "Remove 2 junctions with join" << 12;
    // Three edges are passed, but edge 4 already belongs to a group and is not counted, which
    // leaves a and b: 2 edges.
    QTest::newRow("add one of three edges to a group: one has a group")
        << Factory([](EditorFixture &f) -> QUndoCommand * {
               Edge *a = UndoTest::addEdge(f.net, f.find<Node>(1), f.find<Node>(2));
               Edge *b = UndoTest::addEdge(f.net, f.find<Node>(2), f.find<Node>(1));
               return new AddEdgeToGroupCommand(f.net, f.find<EdgeGroup>(3), {a, f.find<Edge>(4), b});
           })
        << "Add 2 edges to group '3'" << 19;
    QTest::newRow("add one edge to a group") << Factory([](EditorFixture &f) -> QUndoCommand * {
        Edge *a = UndoTest::addEdge(f.net, f.find<Node>(1), f.find<Node>(2));
        return new AddEdgeToGroupCommand(f.net, f.find<EdgeGroup>(3), {a});
    }) << QStringLiteral("Add edge '%1' to group '3'") << 19;
    // The new edge belongs to no group, so nothing is left to remove and the text counts 0. In the
    // next row edge 14 is in group 3, and the text names both.
    QTest::newRow("remove edges without group") << Factory([](EditorFixture &f) -> QUndoCommand * {
        Edge *a = UndoTest::addEdge(f.net, f.find<Node>(1), f.find<Node>(2));
        return new RemoveEdgeFromGroupCommand(f.net, {a});
    }) << "Remove 0 edges from group" << 16;
    QTest::newRow("remove one edge from its group") << Factory([](EditorFixture &f) -> QUndoCommand * {
        return new RemoveEdgeFromGroupCommand(f.net, {f.find<Edge>(14)});
    }) << "Remove edge '14' from group '3'" << 16;
    QTest::newRow("signal-group content") << Factory([](EditorFixture &f) -> QUndoCommand * {
        return new ChangeSgContentCommand(f.net, f.find<SignalGroup>(123), {}, {});
    }) << "Change content of signal group K1" << 11;
    // The two edge arguments are the old and the new end of the link. Both set, even to the same
    // edge, reads as a change; a null old edge reads as an addition and a null new edge as a
    // removal.
    QTest::newRow("zone link moved") << Factory([](EditorFixture &f) -> QUndoCommand * {
        return new ChangeTazItemCommand(f.net, f.find<Taz>(137), f.find<Edge>(14), f.find<Edge>(14),
                                        QPointF(100, -3));
    }) << "Change TAZ 137 connections" << 13;
    QTest::newRow("zone link added") << Factory([](EditorFixture &f) -> QUndoCommand * {
        return new ChangeTazItemCommand(f.net, f.find<Taz>(137), nullptr, f.find<Edge>(14),
                                        QPointF(100, -3));
    }) << "Add new connection to TAZ 137" << 13;
    QTest::newRow("zone link removed") << Factory([](EditorFixture &f) -> QUndoCommand * {
        return new ChangeTazItemCommand(f.net, f.find<Taz>(137), f.find<Edge>(14), nullptr, QPointF());
    }) << "Remove connection from TAZ 137" << 13;
    // The wording follows the target object alone: a lane gives "Change", null gives "Remove". The
    // position plays no part, so a drop that ends up naming no line still reads "Change".
    QTest::newRow("walking-area item changed") << Factory([](EditorFixture &f) -> QUndoCommand * {
        auto *area = f.find<WalkingArea>(118);
        return new ChangeWaItemCommand(f.net, area, area->items().at(0), f.find<Lane>(8), QPointF());
    }) << "Change walking area items" << 10;
    QTest::newRow("walking-area item removed") << Factory([](EditorFixture &f) -> QUndoCommand * {
        auto *area = f.find<WalkingArea>(118);
        return new ChangeWaItemCommand(f.net, area, area->items().at(0), nullptr, QPointF());
    }) << "Remove walking area items" << 10;
    QTest::newRow("connection") << Factory([](EditorFixture &f) -> QUndoCommand * {
        return new ChangeConnectionCommand(f.net, f.find<Connection>(90), nullptr, nullptr);
    }) << "Change connection 90" << -1;
    QTest::newRow("crosswalk") << Factory([](EditorFixture &f) -> QUndoCommand * {
        return new ChangeCrosswalkCommand(f.net, f.find<CrossWalk>(114), nullptr, nullptr);
    }) << "Change crosswalk 114" << -1;
    QTest::newRow("detector group") << Factory([](EditorFixture &f) -> QUndoCommand * {
        auto *group = new DetectorGroup(f.find<Edge>(4));
        f.net->addItem(group, 0);
        // The name must be set before the command is built, because the text is fixed in the
        // constructor; set later, "D1" would be missing from it.
        group->setObjectName(QStringLiteral("D1"));
        return new MoveDtGroupCommand(f.net, group, f.find<Lane>(18), QPointF());
    }) << "Move detector group D1" << -1;
    QTest::newRow("stop-line offsets of one node") << Factory([](EditorFixture &f) -> QUndoCommand * {
        return new AdjustStoplinesOffset(f.net, {f.find<Node>(24)});
    }) << "Adjust stoplines offset for node '24'" << 20;
    QTest::newRow("stop-line offsets of nodes") << Factory([](EditorFixture &f) -> QUndoCommand * {
        return new AdjustStoplinesOffset(f.net, {f.find<Node>(1), f.find<Node>(2)});
    }) << "Adjust stoplines offset for 2 nodes" << 20;
}

// Builds each command without pushing it, so redo() never runs. QUndoCommand::text() is not
// virtual, so the text compared here is the one the constructor set.
void UndoCommandTextsTest::texts()
{
    QFETCH(Factory, factory);
    QFETCH(QString, text);
    QFETCH(int, id);
    EditorFixture f;
    QVERIFY(f.loadSample());
    if (text.contains(QLatin1String("%1"))) {
        // The next id has to be read before the factory runs, since adding an object uses it up.
        // Starting from 0 makes the check below fail if no id was found; a value of -5, say, would
        // give "Add edge '-5' to group '3'".
        int nextId = 0;
        UndoExactness::withoutNewItemId(UndoExactness::document(f.net), &nextId);
        QVERIFY(nextId < 0);
        text = text.arg(nextId);
    }
    // Declared after the fixture, so the command is destroyed first, while the network it refers
    // to still exists.
    std::unique_ptr<QUndoCommand> cmd(factory(f));
    QCOMPARE(cmd->text(), text);
    QCOMPARE(cmd->id(), id);
}

// The text that finish() gives a property step, and what it records.
void UndoCommandTextsTest::propertyTextsAndRecords()
{
    EditorFixture f;
    QVERIFY(f.loadSample());
    Lane *lane = f.find<Lane>(8);
    Node *node = f.find<Node>(1);

    // A step with no objects must still finish with a valid text, and its undo and redo must leave
    // the document as it was.
    ChangePropertyCommand none(f.edit);
    none.saveBefore();
    none.finish();
    QCOMPARE(none.text(), QStringLiteral("Change properties of 0 items"));
    QCOMPARE(none.id(), 2);
    // Taken after finish(), so the comparison covers only what undo() and redo() do.
    const QByteArray doc = UndoExactness::document(f.net);
    none.undo();
    none.redo();
    UndoExactness::compareDocument(f.net, doc, QStringLiteral("empty step"));

    // Three calls leave one record: the repeated pair is kept once and the null object is skipped.
    ChangePropertyCommand one(f.edit);
    one.addObject(lane, "width");
    one.addObject(lane, "width");
    one.addObject(nullptr, "maxSpeed");
    one.finish();
    QCOMPARE(one.text(), QStringLiteral("Change property 'width' of 8"));
    QCOMPARE(one.objectIds(), QList<int>{8});
    QCOMPARE(one.propertyNames(), QList<QByteArray>{"width"});

    // The empty property name is dropped, leaving two properties of one object, few enough to be
    // named. The text shows a readable label, "lanes offset", not the key "lanesOffset".
    ChangePropertyCommand two(f.edit);
    two.addObject(f.find<Edge>(4), "lanesOffset");
    two.addObject(f.find<Edge>(4), "");
    two.addObject(f.find<Edge>(4), "slope");
    two.finish();
    QCOMPARE(two.text(), QStringLiteral("Change properties 'lanes offset' and 'slope' of east out"));

    // Four calls leave three records, as the second "pos" of the node is a repeat. Beyond two
    // properties the text gives counts: 3 properties, 2 items.
    ChangePropertyCommand three(f.edit);
    three.addObject(lane, "width");
    three.addObject(node, "pos");
    three.addObject(lane, "maxSpeed");
    three.addObject(node, "pos");
    three.finish();
    QCOMPARE(three.text(), QStringLiteral("Change 3 properties of 2 items"));
    // Ids keep the order in which the objects were first added, not numeric order. The outer
    // parentheses stop the macro from splitting the list at its comma.
    QCOMPARE(three.objectIds(), (QList<int>{8, 1}));

    // The command records ids, so an object may vanish before finish(). The text then says
    // "object" in place of a name, while the property label is still found.
    ChangePropertyCommand gone(f.edit);
    gone.addObject(UndoTest::addNode(f.net, QPointF(1, 1)), "pos");
    delete f.net->findObject(gone.objectIds().at(0));
    gone.finish();
    QCOMPARE(gone.text(), QStringLiteral("Change property 'position' of object"));
}

KAV_TEST(UndoCommandTextsTest)
#include "tst_commandtexts.moc"
