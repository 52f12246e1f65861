// The legacy editor's own undo commands: inserting a node, uniting nodes,
// moving a detector group, changing a connection or a crosswalk.
#include "operationsfixture.h"
#include "testregistry.h"

#include "legacy/control/granule.h"
#include "legacy/editor/objectcommands.h"
#include "legacy/editor/topologycommands.h"
#include "legacy/editor/undocommands.h"
#include "legacy/road/walkingarea.h"

#include <QSet>
#include <QTest>

#include <functional>

using namespace OperationsTest;

namespace {

using Scenario = std::function<void(Net &, Check &)>;

// The ends of an edge at one moment. It holds plain pointers, so it can only be compared after
// steps that keep the edge and node objects alive, as uniting nodes does.
struct EdgeEnds
{
    Edge *edge;
    Node *start;
    Node *end;
};

// Records the four edges of the fixture, to be compared one by one after an undo.
QList<EdgeEnds> edgeEnds(const Net &f)
{
    QList<EdgeEnds> ends;
    for (Edge *edge : {f.e1, f.e2, f.e3, f.e4})
        ends.append({edge, edge->start(), edge->end()});
    return ends;
}

} // namespace

// Lets a scenario be stored in a test data column. The macro has to stand outside any namespace
// and ahead of the first use of the type as a column.
Q_DECLARE_METATYPE(Scenario)

class TestLegacyCommands : public QObject
{
    Q_OBJECT

private slots:
    // Each row is a function that makes its edits inside c.step(), so that the check records a
    // document for every step. Pushing a command runs its redo at once and gives the stack
    // ownership of it.
    void exactness_data()
    {
        QTest::addColumn<Scenario>("scenario");
        QTest::newRow("insert node") << Scenario([](Net &f, Check &c) {
            c.step([&] {
                // The order matters: the constructor takes the snapshot of the edge, so it must
                // run before insertNode() changes the network. The node is handed over next, and
                // only then is the command pushed, onto a network that already holds the change.
                auto *command = new InsertNondeCommand(f.net.get(), f.e1);
                Node *node = f.net->insertNode(f.e1, 40.0);
                QVERIFY(node);
                command->setInsertedNode(node);
                f.stack.push(command);
            });
        });
        QTest::newRow("unite three nodes") << Scenario([](Net &f, Check &c) {
            c.step([&] { f.stack.push(new UniteNodesCommand(f.net.get(), {f.w, f.c, f.n})); });
        });
        QTest::newRow("unite one node") << Scenario([](Net &f, Check &c) {
            // There is nothing to unite with a single node, but the step must still undo and redo
            // to the same documents.
            c.step([&] { f.stack.push(new UniteNodesCommand(f.net.get(), {f.c})); });
        });
        QTest::newRow("move detector group") << Scenario([](Net &f, Check &c) {
            c.step([&] {
                // The group goes from e3, with one forward lane, to e4, with three. The drop point
                // is halfway between N at 100 m and F at 200 m.
                f.stack.push(new MoveDtGroupCommand(f.net.get(), f.g2, f.e4->lane(0), at(0, 150)));
            });
        });
        QTest::newRow("move detector group, then its detectors") << Scenario([](Net &f, Check &c) {
            c.step([&] {
                f.stack.push(new MoveDtGroupCommand(f.net.get(), f.g2, f.e4->lane(0), at(0, 150)));
            });
            // A later step that names a detector made by the move: its redo
            // after an undo of both must find it again.
            c.step([&] {
                // value() gives null instead of asserting when the move made fewer than two
                // detectors, so the test fails with a message.
                Detector *made = f.g2->detectors().value(1);
                QVERIFY(made);
                // The command is given the detector while it still exists; the delete comes after
                // the push.
                f.stack.push(new RemoveCommand(f.net.get(), {made}));
                delete made;
            });
        });
        QTest::newRow("move detector group on its own edge") << Scenario([](Net &f, Check &c) {
            c.step([&] {
                // The other lane of the edge the group is already on: the command is void, and the
                // step must leave the document as it was.
                f.stack.push(new MoveDtGroupCommand(f.net.get(), f.g2, f.e3->lane(1), at(0, 50)));
            });
        });
        QTest::newRow("change connection end") << Scenario([](Net &f, Check &c) {
            c.step([&] {
                // A null lane leaves that end of the connection alone, so this row moves only the
                // end and the next only the start.
                f.stack.push(new ChangeConnectionCommand(f.net.get(), f.straight, nullptr,
                                                         f.e2->lane(1)));
            });
        });
        QTest::newRow("change connection start") << Scenario([](Net &f, Check &c) {
            c.step([&] {
                f.stack.push(new ChangeConnectionCommand(f.net.get(), f.left, f.e3->lane(1),
                                                         nullptr));
            });
        });
        QTest::newRow("change crosswalk") << Scenario([](Net &f, Check &c) {
            c.step([&] {
                f.stack.push(new ChangeCrosswalkCommand(f.net.get(), f.crosswalk, f.e1->lane(0),
                                                        f.e1->lane(1)));
            });
        });
    }

    void exactness()
    {
        QFETCH(Scenario, scenario);
        Net f;
        auto check = makeCheck(f);
        scenario(f, *check);
        // A QVERIFY that fails inside a scenario returns from that lambda only, so the failure has
        // to be looked up here before going on. The same holds after documentsLoadBack() below.
        if (QTest::currentTestFailed())
            return;
        documentsLoadBack(*check);
        if (QTest::currentTestFailed())
            return;
        check->verify();
    }

    // A crosswalk moved to other lanes while walking areas hold items at its
    // ends: every document of the step reads back into the same document,
    // and undo and redo give the documents of the step. The items keep the
    // lanes they name, so their ends are those a read gives them.
    void changeCrosswalkUnderWalkingAreas_data()
    {
        // The "from" columns index the lanes the crosswalk starts on, the "to" columns the lanes
        // given to the command, where -1 stands for a null lane that keeps the side. For example
        // 0, 1, -1, 3 starts on e3/0 and e3/1 and moves only the second side, to e1/1.
        QTest::addColumn<int>("from1");
        QTest::addColumn<int>("from2");
        QTest::addColumn<int>("to1");
        QTest::addColumn<int>("to2");
        // Lanes: 0 = e3/0, 1 = e3/1, 2 = e1/0, 3 = e1/1.
        QTest::newRow("first side to another edge") << 0 << 1 << 2 << -1;
        QTest::newRow("second side to another edge") << 0 << 1 << -1 << 3;
        QTest::newRow("both sides to another edge") << 0 << 1 << 2 << 3;
        QTest::newRow("sides swapped") << 0 << 1 << 1 << 0;
        QTest::newRow("from both sides on one lane") << 0 << 0 << -1 << 1;
        QTest::newRow("to both sides on one lane") << 0 << 1 << -1 << 0;
    }

    void changeCrosswalkUnderWalkingAreas()
    {
        QFETCH(int, from1);
        QFETCH(int, from2);
        QFETCH(int, to1);
        QFETCH(int, to2);
        Net f;
        const QList<Lane *> lanes{f.e3->lane(0), f.e3->lane(1), f.e1->lane(0), f.e1->lane(1)};
        // The lanes are set before the areas are made, because the items of the areas name the
        // lanes the crosswalk is on.
        f.crosswalk->setLane1(lanes.at(from1));
        f.crosswalk->setLane2(lanes.at(from2));
        // One area at each of the crosswalk's ends, each with an item on the
        // lane there and a stop line.
        for (int k = 0; k < 2; ++k) {
            auto *area = new WalkingArea(f.net.get());
            // The first area takes the first side of the crosswalk with its lane, the second area
            // the other side. With both sides on one lane, only the last argument tells them
            // apart.
            area->addCrossWalk(f.crosswalk, lanes.at(k == 0 ? from1 : from2), k == 0);
            area->addStopline(f.e1->lane(0)->stopline());
            f.net->addItem(area, 0);
        }
        // Settled before the check is made, so that its starting document already has the final
        // geometry.
        f.settle();
        auto check = makeCheck(f);
        check->step([&] {
            f.stack.push(new ChangeCrosswalkCommand(f.net.get(), f.crosswalk,
                                                    to1 < 0 ? nullptr : lanes.at(to1),
                                                    to2 < 0 ? nullptr : lanes.at(to2)));
        });
        // One step gives two documents, 0 and 1. Each must load and also be written again byte for
        // byte, which is stricter than documentsLoadBack().
        for (int i = 0; i <= check->steps(); ++i) {
            Kavrel fresh;
            QXmlStreamReader reader(check->documentAt(i));
            QVERIFY2(fresh.load(reader, false), qPrintable(fresh.errorString()));
            QCOMPARE(UndoExactness::document(&fresh), check->documentAt(i));
        }
        check->verify();
    }

    void uniteMovesEveryEndAndUndoPutsThemBack()
    {
        Net f;
        // Taken before the push, since pushing already moves the ends.
        const QList<EdgeEnds> before = edgeEnds(f);
        auto *command = new UniteNodesCommand(f.net.get(), {f.w, f.c, f.n});
        f.stack.push(command);
        // Every end at C or N went to W: e1 (W->C, kept and united node),
        // e3 (C->N, two united nodes), e2 and e4.
        for (Edge *edge : {f.e1, f.e2, f.e3, f.e4})
            QVERIFY(edge->start() != f.c && edge->start() != f.n && edge->end() != f.c
                    && edge->end() != f.n);
        // W, the first node in the list, is the one that is kept. Both ends of e1 and e3 come to
        // lie on it, so these edges turn into loops and are not removed.
        QCOMPARE(f.e1->start(), f.w);
        QCOMPARE(f.e1->end(), f.w);
        QCOMPARE(f.e3->start(), f.w);
        QCOMPARE(f.e3->end(), f.w);
        QCOMPARE(f.e4->start(), f.w);
        QCOMPARE(f.e2->end(), f.e);
        QCOMPARE(f.c->edgesCount(), 0);
        QCOMPARE(f.n->edgesCount(), 0);
        // The emptied nodes stay.
        QCOMPARE(f.find<Node>(f.c->id()), f.c);
        // The map is keyed by edge id and holds the former node of each moved end, with 0 for an
        // end that did not move. The start of e1 was at W already, hence 0; its end came from C.
        QCOMPARE(command->movedEdgeEnds().value(f.e3->id()).startNodeId, f.c->id());
        QCOMPARE(command->movedEdgeEnds().value(f.e3->id()).endNodeId, f.n->id());
        QCOMPARE(command->movedEdgeEnds().value(f.e1->id()).startNodeId, 0);
        QCOMPARE(command->movedEdgeEnds().value(f.e1->id()).endNodeId, f.c->id());

        f.stack.undo();
        for (const EdgeEnds &ends : before) {
            QCOMPARE(ends.edge->start(), ends.start);
            QCOMPARE(ends.edge->end(), ends.end);
        }
        // C has e1, e2 and e3 again, N has e3 and e4.
        QCOMPARE(f.c->edgesCount(), 3);
        QCOMPARE(f.n->edgesCount(), 2);
    }

    void uniteWithoutKeptNodeDoesNothing_data()
    {
        QTest::addColumn<bool>("deleteFirst");
        QTest::newRow("one node") << false;
        QTest::newRow("first node deleted") << true;
    }

    // The first node of the list is the one to keep. When it is the only one, or is gone by the
    // time of the push, the command must change nothing on redo or undo.
    void uniteWithoutKeptNodeDoesNothing()
    {
        QFETCH(bool, deleteFirst);
        Net f;
        Node *lone = addNode(*f.net, 50, -50, Node::DeadEnd);
        QList<Node *> nodes{lone};
        if (deleteFirst)
            nodes.append(f.c);
        // Built while the first node still exists and pushed only after it is deleted, so the
        // command has to notice the loss at redo.
        auto *command = new UniteNodesCommand(f.net.get(), nodes);
        if (deleteFirst)
            delete lone;
        // The document to compare with is taken after the delete, so that only the effect of the
        // command is measured.
        f.settle();
        const QByteArray before = f.document();
        f.stack.push(command);
        f.settle();
        QCOMPARE(f.document(), before);
        QVERIFY(command->movedEdgeEnds().isEmpty());
        f.stack.undo();
        f.settle();
        QCOMPARE(f.document(), before);
    }

    void moveGroupMakesDetectorsAcrossTheTargetEdge()
    {
        Net f;
        // A copy of the list, because the push replaces the group's detectors.
        const QList<Detector *> old = f.g2->detectors();
        auto *command = new MoveDtGroupCommand(f.net.get(), f.g2, f.e4->lane(0), at(0, 150));
        f.stack.push(command);
        QVERIFY(!command->isVoid());
        const QList<Detector *> made = f.g2->detectors();
        // One detector for each of the three lanes of e4, although the group came with a single
        // one.
        QCOMPARE(made.size(), 3);
        for (int i = 0; i < 3; ++i) {
            Lane *lane = f.e4->lane(i);
            QCOMPARE(made.at(i)->parent(), lane);
            // At the point of the lane nearest the drop.
            double distance = 0.0;
            lane->skeleton().pointOn(at(0, 150), &distance);
            QVERIFY2(qAbs(made.at(i)->distance() - distance) < 0.01,
                     qPrintable(QString::number(made.at(i)->distance())));
            // The drop is 50 m past N. The distance measured along the lane must be less than that
            // but over 30 m, which shows that the expected value is a real measurement and not the
            // initial zero.
            QVERIFY(distance > 30.0 && distance < 50.0);
        }
        QCOMPARE(f.g2->parent(), f.e4);
        QCOMPARE(command->removedDetectorIds(), QList<int>{old.first()->id()});
        // The old detector stays in the network, outside any group.
        QCOMPARE(f.find<Detector>(old.first()->id()), old.first());
        QCOMPARE(old.first()->group(), nullptr);
        // The route from e1 to e4 runs over e3.
        QCOMPARE(f.composite->edges(), QList<Edge *>{f.e3});
        // Ids are kept and not pointers, because the undo takes these detectors out of the network
        // and the redo makes them anew.
        QList<int> ids;
        for (Detector *detector : made)
            ids.append(detector->id());
        QCOMPARE(command->createdDetectorIds(), ids);

        f.stack.undo();
        QCOMPARE(f.g2->detectors(), old);
        QCOMPARE(f.g2->parent(), f.e3);
        QCOMPARE(f.composite->edges(), QList<Edge *>());
        for (int id : ids)
            QVERIFY(!f.net->findObject(id));

        f.stack.redo();
        QList<int> again;
        for (Detector *detector : f.g2->detectors())
            again.append(detector->id());
        // The same ids in the same order: later commands on the stack name these detectors by id
        // and must find them again.
        QCOMPARE(again, ids);
        QCOMPARE(f.composite->edges(), QList<Edge *>{f.e3});
    }

    void moveGroupOnItsOwnEdgeIsVoid()
    {
        Net f;
        const QByteArray before = f.document();
        auto *command = new MoveDtGroupCommand(f.net.get(), f.g2, f.e3->lane(1), at(0, 50));
        f.stack.push(command);
        // Asked after the push, since it is the redo that is being judged. A void command still
        // stays on the stack as a step, hence the count of 1 below.
        QVERIFY(command->isVoid());
        QCOMPARE(f.stack.count(), 1);
        f.settle();
        QCOMPARE(f.document(), before);
        f.stack.undo();
        f.stack.redo();
        f.settle();
        QCOMPARE(f.document(), before);
    }

    void changeConnectionEndLeavesItsStart()
    {
        Net f;
        // The original lines, kept to compare by identity after the change and again after the
        // undo.
        Stopline *from = f.straight->from();
        Stopline *to = f.straight->to();
        auto *command =
            new ChangeConnectionCommand(f.net.get(), f.straight, f.e1->lane(0), f.e2->lane(1));
        // The start lane given is the connection's own: only the end changes.
        QCOMPARE(command->newFromId(), 0);
        // The new end is given by the id of the lane's start line, not of the lane: a connection
        // runs from a stop line to a start line.
        QCOMPARE(command->newToId(), f.e2->lane(1)->startline()->id());
        f.stack.push(command);
        QCOMPARE(f.straight->from(), from);
        QCOMPARE(f.straight->to(), f.e2->lane(1)->startline());
        QCOMPARE(f.straight->endLane(), f.e2->lane(1));
        f.stack.undo();
        QCOMPARE(f.straight->from(), from);
        QCOMPARE(f.straight->to(), to);
    }

    void insertNodeUndoBringsBackTheEdge()
    {
        Net f;
        // The undo reads the edge back from its snapshot, so it has to be looked up by id
        // afterwards and not through f.e1.
        const int edgeId = f.e1->id();
        const QByteArray before = f.document();
        auto *command = new InsertNondeCommand(f.net.get(), f.e1);
        // Before the insertion the snapshot covers just the edge, and after it just the new node.
        QCOMPARE(command->idsBefore(), QList<int>{edgeId});
        QVERIFY(!command->xmlBefore().isEmpty());
        Node *node = f.net->insertNode(f.e1, 40.0);
        QVERIFY(node);
        command->setInsertedNode(node);
        QCOMPARE(command->idsAfter(), QList<int>{node->id()});
        QVERIFY(!command->xmlAfter().isEmpty());
        f.stack.push(command);
        f.settle();
        const QByteArray after = f.document();
        const int nodeId = node->id();
        f.stack.undo();
        f.settle();
        QVERIFY(!f.net->findObject(nodeId));
        Edge *back = f.find<Edge>(edgeId);
        QVERIFY(back);
        QCOMPARE(back->start(), f.w);
        QCOMPARE(back->end(), f.c);
        // One lane each way, as the fixture built e1.
        QCOMPARE(back->lanes().size(), 2);
        UndoExactness::compareDocument(static_cast<Kavrel *>(f.net.get()), before,
                                       QStringLiteral("undo"));
        f.stack.redo();
        f.settle();
        UndoExactness::compareDocument(static_cast<Kavrel *>(f.net.get()), after,
                                       QStringLiteral("redo"));
    }

    // The granule of the junction lists the junction's edges after the
    // insertion, its undo and its redo.
    void insertNodeKeepsTheGranulesEdges()
    {
        Net f;
        auto *granule = new Granule(QList<Node *>{f.c}, f.net.get());
        f.net->addItem(granule, 0);
        // Comparing sets ignores order but would hide repeats: a granule listing four entries for
        // three edges, one of them twice, gives equal sets. The size comparison catches that.
        const auto matches = [&] {
            const QList<Edge *> listed = granule->edges();
            const QList<Edge *> atJunction = f.c->edges();
            return QSet<Edge *>(listed.cbegin(), listed.cend()) ==
                       QSet<Edge *>(atJunction.cbegin(), atJunction.cend()) &&
                   listed.size() == atJunction.size();
        };
        const int edgeId = f.e1->id();
        auto *command = new InsertNondeCommand(f.net.get(), f.e1);
        Node *node = f.net->insertNode(f.e1, 40.0);
        QVERIFY(node);
        command->setInsertedNode(node);
        f.stack.push(command);
        f.settle();
        QVERIFY(matches());
        QVERIFY(!granule->edges().contains(f.e1));
        f.stack.undo();
        f.settle();
        QVERIFY(matches());
        // After the undo the edge is found by its id, and the granule must list that very object.
        QVERIFY(granule->edges().contains(f.find<Edge>(edgeId)));
        f.stack.redo();
        f.settle();
        QVERIFY(matches());
        // Still three: the part of the split edge that ends at C, with e2 and e3.
        QCOMPARE(granule->edges().size(), 3);
    }

    void failedSnapshotIsNeverReadBack()
    {
        Net f;
        // Without a network nothing can be written: the empty snapshots are
        // not read back, and the edge that undo would replace stays.
        auto *command = new InsertNondeCommand(nullptr, f.e1);
        QVERIFY(command->xmlBefore().isEmpty());
        // C plays the inserted node, though nothing was inserted. An undo that acted on it would
        // change the junction and show up in the document.
        command->setInsertedNode(f.c);
        QVERIFY(command->xmlAfter().isEmpty());
        const QByteArray before = f.document();
        f.stack.push(command);
        f.stack.undo();
        f.stack.redo();
        QCOMPARE(f.document(), before);
        QCOMPARE(f.stack.count(), 1);
    }

    // The ids 6 and 9 belong to commands that have one; -1 is Qt's value for a command that is
    // never offered for merging. A %1 in the text is filled with the object's name in
    // textsAndIds().
    void textsAndIds_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("id");
        QTest::newRow("insert node") << 0 << "Insert node" << 6;
        QTest::newRow("unite nodes") << 1 << "Unite 3 nodes" << 9;
        QTest::newRow("move group") << 2 << "Move detector group %1" << -1;
        QTest::newRow("change connection") << 3 << "Change connection %1" << -1;
        QTest::newRow("change crosswalk") << 4 << "Change crosswalk %1" << -1;
    }

    void textsAndIds()
    {
        QFETCH(int, which);
        QFETCH(QString, text);
        QFETCH(int, id);
        Net f;
        // These commands are never pushed, so no redo runs and the test owns them. Being declared
        // after the network, the command is destroyed before it.
        std::unique_ptr<QUndoCommand> command;
        switch (which) {
        case 0:
            command.reset(new InsertNondeCommand(f.net.get(), f.e1));
            break;
        case 1:
            command.reset(new UniteNodesCommand(f.net.get(), {f.w, f.c, f.n}));
            break;
        case 2:
            command.reset(new MoveDtGroupCommand(f.net.get(), f.g2, f.e4->lane(0), at(0, 150)));
            text = text.arg(f.g2->printableName());
            break;
        case 3:
            // Null lanes are enough here, as the text names only the connection.
            command.reset(new ChangeConnectionCommand(f.net.get(), f.straight, nullptr, nullptr));
            text = text.arg(f.straight->printableName());
            break;
        default:
            command.reset(new ChangeCrosswalkCommand(f.net.get(), f.crosswalk, nullptr, nullptr));
            text = text.arg(f.crosswalk->printableName());
            break;
        }
        QCOMPARE(command->text(), text);
        QCOMPARE(command->id(), id);
        // Qt asks a command to merge with the next one when both have the same id other than -1.
        // Refusing keeps two insertions in a row as two undo steps.
        QVERIFY(!command->mergeWith(command.get()));
    }
};

KAV_TEST(TestLegacyCommands)
#include "tst_legacycommands.moc"
