// Joining loads (undo, paste and import join documents into the network the
// user works on): one that fails leaves the network as it was, one that
// succeeds leaves a network whose document reads back.
#include "documenttest.h"
#include "legacygrid.h"
#include "testregistry.h"

#include "legacy/control/granule.h"
#include "legacy/control/route.h"
#include "legacy/control/signalgroup.h"
#include "legacy/model/polygonobject.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/node.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/geometry/projection_p.h"
#include "legacy/model/kavrel.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace LegacyDocs;

// Qt's object-creation hook (QtCore exports the table; the slot numbers are
// those of Qt 5's hook table): counts every QObject made while it is set.
extern quintptr Q_CORE_EXPORT qtHookData[];

namespace {

int objectsMade = 0;

void countObject(QObject *)
{
    ++objectsMade;
}

class ObjectCounter
{
public:
    ObjectCounter() : former(qtHookData[addObjectSlot])
    {
        objectsMade = 0;
        qtHookData[addObjectSlot] = reinterpret_cast<quintptr>(&countObject);
    }
    ~ObjectCounter() { qtHookData[addObjectSlot] = former; }
    int made() const { return objectsMade; }

private:
    static constexpr int addObjectSlot = 3;
    const quintptr former;
};

} // namespace

class TestLegacyJoiningLoad : public QObject
{
    Q_OBJECT

private slots:
    // The four-arm fixture joined with a document that fails: the whole
    // document written before and after is the same, byte for byte.
    void failedJoinLeavesNetwork_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // A new route reads an existing detector of another route again,
        // takes a priority detector into that route and then fails.
        QTest::newRow("new route, then a missing detector")
            << QByteArray("<Route id=\"-90\" edges=\"11 13\" allowed=\"256\">\n"
                          "<Detector id=\"811\" dist=\"5\"/>\n"
                          "<PriorityDetector id=\"-91\" from=\"811\" to=\"812\"/>\n"
                          "<PriorityDetector id=\"-92\" from=\"99999\" to=\"812\"/>\n"
                          "</Route>\n")
            << "PriorityDetector (row 6, column 50): detector '99999' not exist";
        // An existing edge read again gets new lanes, then one fails.
        QTest::newRow("lanes inside an existing edge")
            << QByteArray("<Edge name=\"East arm\" id=\"12\" from=\"1\" to=\"3\">\n"
                          "<Lane id=\"-93\" forward=\"true\"><Split id=\"-94\" dist=\"0\"/></Lane>\n"
                          "<Lane id=\"-95\" forward=\"false\"><Split id=\"-96\" dist=\"x\"/></Lane>\n"
                          "</Edge>\n")
            << "Split (row 5, column 57): 'dist' attribute not defined or has invalid format";
        // An existing lane read again gets a detector under an id that an
        // object of another class holds, then the lane fails.
        QTest::newRow("detector under a taken id")
            << QByteArray("<Edge name=\"North arm\" id=\"11\" from=\"2\" to=\"1\">\n"
                          "<Lane id=\"101\" width=\"3.5\" forward=\"true\">\n"
                          "<Split id=\"201\" dist=\"0\"/><Stopline id=\"301\"/><Startline id=\"401\"/>\n"
                          "<Detector id=\"201\" dist=\"4\"/>\n"
                          "<Detector id=\"-97\" dist=\"abc\"/>\n"
                          "</Lane></Edge>\n")
            << "Detector (row 7, column 31): 'dist' attribute not defined or has invalid format";
        QTest::newRow("objects, then malformed XML")
            << QByteArray("<Node id=\"-98\" pos=\"30.6,50.5\" type=\"DeadEnd\"/>\n"
                          "<Node id=\"2\" name=\"Moved\" pos=\"30.6,50.5\" type=\"DeadEnd\"/>\n<Broken<")
            << "Error xml row 5, column 8: Expected '>' or '/', but got '<'.";
        QTest::newRow("an id below the lowest")
            << QByteArray("<PolygonObject id=\"-98\" shape=\"30.5,50.4 30.6,50.4 30.6,50.5\"/>\n"
                          "<Node id=\"-2147483648\" pos=\"30.6,50.5\" type=\"DeadEnd\"/>\n")
            << "Node (row 4, column 55): 'id' attribute is invalid";
        // The document reads, but a node read again without its type leaves
        // the connections of its lanes without lines: the network's document
        // would not read again.
        QTest::newRow("a node without type under connections")
            << QByteArray("<Connection id=\"-99\" from=\"101\" to=\"103\"/>\n"
                          "<Node name=\"Centre\" id=\"1\" pos=\"30.50000000,50.40000000\"/>\n")
            << "Joining the document would leave a network that cannot be read again: "
               "Connection (row 65, column 45): lane '101' has no stopline";
        // The same with the node alone: the trial holds the node's edges,
        // connections and crosswalks too, which the document does not name.
        QTest::newRow("a node without type alone")
            << QByteArray("<Node name=\"Centre\" id=\"1\" pos=\"30.50000000,50.40000000\"/>\n")
            << "Joining the document would leave a network that cannot be read again: "
               "Connection (row 65, column 45): lane '101' has no stopline";
    }

    void failedJoinLeavesNetwork()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        Kavrel net;
        QVERIFY(net.load(fixturePath(QStringLiteral("four-arms.kvl"))));
        // Geometry as the user's network has it, and a removal on record.
        QMetaObject::invokeMethod(&net, "updateGeometry");
        delete net.findObject(995);
        const bool changed = net.isChanged();
        const QByteArray before = saveWhole(net);
        const QByteArray beforeFull = saveWhole(net, true);
        const int objects = objectCount(net);
        QSignalSpy added(&net, &Kavrel::objectAdded);
        QSignalSpy removed(&net, &Kavrel::objectRemoved);

        QVERIFY(!loadText(net, document(body), true));
        QCOMPARE(net.errorString(), error);
        QCOMPARE(objectCount(net), objects);
        QCOMPARE(saveWhole(net), before);
        QCOMPARE(saveWhole(net, true), beforeFull);
        QCOMPARE(net.isChanged(), changed);
        QCOMPARE(added.count(), 0);
        QCOMPARE(removed.count(), 0);
    }

    // A joining load that succeeds leaves a network whose document reads back
    // the same; one that takes the lanes of an edge that routes run over
    // keeps those routes, as partial routes.
    void successfulJoinReadsBack_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("present");
        QTest::newRow("an edge without lanes under a route")
            << QByteArray("<Route id=\"-90\" edges=\"11 13\"/>\n"
                          "<Edge name=\"South arm\" id=\"13\" from=\"4\" to=\"1\"/>\n")
            << QStringList{"<Route id=\"-90\" edges=\"11 13\" edges_dir=\"true false\"",
                           "<Route name=\"Line 24\" id=\"901\" edges=\"11 13\" edges_dir=\"true false\""};
        QTest::newRow("a copy of the junction's surroundings")
            << QByteArray("<Node id=\"-80\" pos=\"30.51,50.41\" type=\"Junction\"/>\n"
                          "<Node id=\"-81\" pos=\"30.52,50.41\" type=\"DeadEnd\"/>\n"
                          "<Edge id=\"-82\" from=\"-80\" to=\"-81\"><Lane id=\"-83\" forward=\"true\">"
                          "<Split id=\"-84\" dist=\"0\"/></Lane></Edge>\n")
            << QStringList{"<Edge id=\"-82\" from=\"-80\" to=\"-81\">"};
    }

    void successfulJoinReadsBack()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, present);
        Kavrel net;
        QVERIFY(net.load(fixturePath(QStringLiteral("four-arms.kvl"))));
        QVERIFY2(loadText(net, document(body), true), qPrintable(net.errorString()));
        const QByteArray saved = saveWhole(net);
        for (const QString &text : present)
            QVERIFY2(saved.contains(text.toUtf8()), qPrintable(text + "\n" + saved));
        Kavrel again;
        QVERIFY2(loadText(again, saved), qPrintable(again.errorString()));
        QCOMPARE(saveWhole(again), saved);
    }

    // Elements without an id take new ids below every id of the document
    // they come in, so that an element after them keeps its own id and the
    // references to it hold; their number is no id of the network.
    void elementsWithoutIdJoin()
    {
        Kavrel net;
        QVERIFY(net.load(fixturePath(QStringLiteral("four-arms.kvl"))));
        // The network's next new id is -20: the document's crosswalk and
        // group carry it and the one after it.
        const QByteArray body(
            "<PolygonObject shape=\"30.5,50.4 30.6,50.4 30.6,50.5\"/>\n"
            "<Node pos=\"30.49,50.41\" type=\"DeadEnd\"/>\n"
            "<CrossWalk id=\"-20\" junc=\"1\" lane1=\"101\" dist1=\"5\" lane2=\"102\" dist2=\"5\" "
            "width=\"4\"/>\n"
            "<Granule id=\"-21\"><SignalGroup id=\"-22\" crosswalks=\"-20\"/></Granule>\n");
        const QList<NetObject *> before = net.findChildren<NetObject *>();
        QVERIFY2(loadText(net, document(body, " version=\"0.9\" new_item_id=\"-23\""), true),
                 qPrintable(net.errorString()));
        QVERIFY(qobject_cast<CrossWalk *>(net.findObject(-20)));
        auto *group = qobject_cast<SignalGroup *>(net.findObject(-22));
        QVERIFY(group);
        QCOMPARE(group->crossWalks().value(0), qobject_cast<CrossWalk *>(net.findObject(-20)));
        QList<int> numbered;
        for (NetObject *obj : net.findChildren<NetObject *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!before.contains(obj) && (qobject_cast<PolygonObject *>(obj) || qobject_cast<Node *>(obj)))
                numbered.append(obj->id());
        }
        QCOMPARE(numbered.size(), 2);
        for (int id : numbered)
            QVERIFY2(id < -22, qPrintable(QString::number(id)));
        const QByteArray saved = saveWhole(net);
        Kavrel again;
        QVERIFY2(loadText(again, saved), qPrintable(again.errorString()));
        QCOMPARE(saveWhole(again), saved);
    }

    // Messages of a document read from a stream name its own rows and
    // columns, also when it was read through a copy.
    void messagePositions()
    {
        Kavrel net;
        QVERIFY(net.load(fixturePath(QStringLiteral("four-arms.kvl"))));
        const QByteArray text = document("<Node id=\"-70\" pos=\"30.6,50.5\" type=\"DeadEnd\"/>\n"
                                         "\n\n  <Edge id=\"-71\" from=\"-70\" to=\"77\"/>\n");
        QXmlStreamReader started(text);
        started.readNext(); // the reader has begun: the document is copied token by token
        QVERIFY(!net.load(started, true));
        QCOMPARE(net.errorString(), QStringLiteral("Edge (row 6, column 37): node 'to' not exist"));
        QXmlStreamReader fresh(text);
        QVERIFY(!net.load(fresh, true));
        QCOMPARE(net.errorString(), QStringLiteral("Edge (row 6, column 37): node 'to' not exist"));
    }

    // A network that cannot be written is joined directly; a failing join
    // then gives back what was there: objects it created go, and objects
    // that were there are in their places again.
    void failedJoinOfNetworkWithoutCopy()
    {
        Kavrel net;
        QVERIFY(net.load(fixturePath(QStringLiteral("four-arms.kvl"))));
        auto *failing = new FailingObject(&net);
        net.addItem(failing, 5000);
        auto *route = qobject_cast<Route *>(net.findObject(901));
        const QObjectList routeChildren = route->children();
        const int objects = objectCount(net);
        const QByteArray body("<Route id=\"-90\" edges=\"11 13\" allowed=\"256\">\n"
                              "<PriorityDetector id=\"-91\" from=\"811\" to=\"812\"/>\n"
                              "<PriorityDetector id=\"-92\" from=\"99999\" to=\"812\"/>\n"
                              "</Route>\n");
        QVERIFY(!loadText(net, document(body), true));
        QCOMPARE(net.errorString(), QStringLiteral("PriorityDetector (row 5, column 50): detector "
                                                   "'99999' not exist"));
        QVERIFY(!net.findObject(-90));
        QVERIFY(!net.findObject(-91));
        QCOMPARE(route->children(), routeChildren);
        QCOMPARE(objectCount(net), objects);
        delete failing;
    }

    // A joining load tries the document on a copy, which defines a plane of
    // its own: the network's plane comes back as it was, and so does its
    // generation, so that the geometry converted before is not converted
    // again (an undo in a large network would convert all of it).
    void joiningLoadKeepsConversions()
    {
        clearProjection();
        Kavrel net;
        QVERIFY(net.load(fixturePath(QStringLiteral("four-arms.kvl"))));
        QMetaObject::invokeMethod(&net, "updateGeometry");
        const quint64 generation = projectionGeneration();
        const QByteArray body("<Node id=\"-70\" pos=\"30.6,50.5\" type=\"DeadEnd\"/>\n");
        QVERIFY2(loadText(net, document(body), true), qPrintable(net.errorString()));
        QCOMPARE(projectionGeneration(), generation);
        QVERIFY(!loadText(net, document("<Node id=\"-71\" pos=\"31,51\"/><Bad"), true));
        QCOMPARE(projectionGeneration(), generation);
    }

    // Reading one node of a large network again (as the undo of a step that
    // removed a junction does) tries the document on a copy of the node, the
    // objects at it and what they name; the copy does not spread from node to
    // node over the whole network.
    void joinedNodeTriedOnItsNeighbourhood_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("8 x 8") << 8;
        QTest::newRow("16 x 16") << 16;
    }

    void joinedNodeTriedOnItsNeighbourhood()
    {
        QFETCH(int, size);
        Kavrel net;
        QVector<Node *> grid;
        for (int r = 0; r < size; ++r) {
            for (int c = 0; c < size; ++c)
                grid << LegacyGrid::addNode(net, c * 60.0, r * 60.0, Node::Junction);
        }
        for (int r = 0; r < size; ++r) {
            for (int c = 0; c < size; ++c) {
                if (c + 1 < size)
                    LegacyGrid::addEdge(net, grid.at(r * size + c), grid.at(r * size + c + 1), 1, 1);
                if (r + 1 < size)
                    LegacyGrid::addEdge(net, grid.at(r * size + c), grid.at((r + 1) * size + c), 1, 1);
            }
        }
        for (Node *node : qAsConst(grid))
            node->makeConnections();
        QMetaObject::invokeMethod(&net, "updateGeometry");
        Node *middle = grid.at(size / 2 * size + size / 2);
        const QByteArray text = savePartial(net, {middle});
        QVERIFY(!text.isEmpty());
        const QByteArray before = saveWhole(net);
        const int held = net.findChildren<QObject *>().size();

        int made = 0;
        {
            const ObjectCounter counter;
            QVERIFY2(loadText(net, text, true), qPrintable(net.errorString()));
            made = counter.made();
        }
        QCOMPARE(saveWhole(net), before);
        // The node, its four neighbours and their edges with lanes, lines and
        // connections: the same few hundred objects at either size.
        QVERIFY2(made < 500, qPrintable(QStringLiteral("%1 objects made for a network of %2")
                                             .arg(made)
                                             .arg(held)));
    }

    // Joining a file keeps the plane of the network's geometry.
    void joinFileKeepsPlane()
    {
        clearProjection();
        Kavrel net;
        QVERIFY(net.load(fixturePath(QStringLiteral("four-arms.kvl"))));
        QMetaObject::invokeMethod(&net, "updateGeometry");
        const QByteArray plane(projectionStr());
        QVERIFY(!plane.isEmpty());
        QVERIFY2(net.join(fixturePath(QStringLiteral("dead-end.kvl"))), qPrintable(net.errorString()));
        QCOMPARE(QByteArray(projectionStr()), plane);
        QVERIFY(!loadText(net, document("<Node id=\"-70\" pos=\"31,51\"/><Bad"), true));
        QCOMPARE(QByteArray(projectionStr()), plane);
    }
};

KAV_TEST(TestLegacyJoiningLoad)
#include "tst_joinload.moc"
