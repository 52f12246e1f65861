// Granule: covered nodes and their edges, position, controller number, the
// element and in-place reloading, self-deletion.
#include "testregistry.h"

#include "signalfixtures.h"

#include <QtTest>

using namespace Kavrela;
using namespace ControlTest;

namespace {

// Counts the changes the network hears of, per object.
class CountingNetwork : public Network
{
public:
    // Objects never reported have no entry, and value() then gives 0.
    QHash<NetObject *, int> reports;

protected:
    // Counts every call whatever its flags, and does not pass it on to the base class.
    void objectChanged(NetObject *obj, int) override { ++reports[obj]; }
};

} // namespace

// Checks how a granule keeps its node list, the edges that follow from it and its position in
// step. Changing the node set sets dfContent, and the next pos() call recomputes the position and
// clears the flag; while the flag is set, further changes are not reported. Tests that count
// reports therefore call pos() first. The rest cover the element, read in place by reloadElement
// or afresh by Granule::fromStream, and the granule's deletion once its last node is gone.
class TestGranule : public QObject
{
    Q_OBJECT
private slots:
    void addNodeCoversJunctionsWithTheirEdges()
    {
        Network net;
        SignalledJunction j = buildCrossing(&net);
        Granule granule;
        // The outer end of an arm is not a junction, so the call is ignored without an error.
        granule.addNode(j.arms.value("west"));
        QVERIFY(granule.nodes().isEmpty());
        QVERIFY(granule.edges().isEmpty());

        QSignalSpy changes(&granule, &NetObject::changed);
        granule.addNode(j.centre);
        QCOMPARE(granule.nodes(), QList<Node *>{j.centre});
        // The node's edges from the last to the first.
        QList<Edge *> expected = j.centre->edges();
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(granule.edges(), expected);
        QCOMPARE(j.centre->granule(), &granule);
        QCOMPARE(j.in.value("west")->granules(), QList<Granule *>{&granule});
        // The position of a new granule is due already: no change recorded.
        QCOMPARE(changes.count(), 0);

        // Adding a covered node again changes nothing: still one node, and its 8 edges are not
        // listed twice.
        granule.addNode(j.centre);
        QCOMPARE(granule.nodes().size(), 1);
        QCOMPARE(granule.edges().size(), 8);
    }

    void nodesOfTheConstructorAreTakenFromTheLast()
    {
        Network net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(50, 0));
        // The list is walked from its end, so {a, b} is stored as {b, a}. Reading an element keeps
        // the written order instead. Being declared after the network, the granule is also
        // destroyed before it.
        Granule granule({a, b});
        QCOMPARE(granule.nodes(), (QList<Node *>{b, a}));
    }

    void removingANodeDropsEverySharedEdge()
    {
        Network net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(50, 0));
        Edge *ab = addEdge(&net, a, b);
        Edge *ba = addEdge(&net, b, a);
        Granule granule({a, b});
        // Node b is taken first and brings its edges from last to first, ba and then ab. Node a
        // has the same two edges, which are not added again.
        QCOMPARE(granule.edges(), (QList<Edge *>{ba, ab}));

        // Both edges go although b, their other end, is still covered. The back references of the
        // edges and of a are cleared as well.
        granule.removeNode(a);
        QCOMPARE(granule.nodes(), QList<Node *>{b});
        QVERIFY(granule.edges().isEmpty());
        QVERIFY(ab->granules().isEmpty());
        QCOMPARE(a->granule(), nullptr);
        QCOMPARE(b->granule(), &granule);
        // Removing a node that is no longer covered, or a null pointer, has no effect.
        granule.removeNode(a);
        granule.removeNode(nullptr);
        QCOMPARE(granule.nodes().size(), 1);
    }

    void positionIsTheCentreOfTheNodes()
    {
        Network net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(10, 4));
        Granule granule({a, b});
        QSignalSpy moved(&granule, &Granule::posChanged);
        // The first query computes the position, emits posChanged once and clears the pending
        // flag.
        QCOMPARE(granule.pos(), QPointF(5, 2));
        QCOMPARE(moved.count(), 1);
        QCOMPARE(granule.changesFlags(), 0);
        // Moving a covered node does not mark the granule as changed, so the old position stays
        // until the node set changes.
        b->setPos(QPointF(20, 4));
        QCOMPARE(granule.pos(), QPointF(5, 2));
        QCOMPARE(moved.count(), 1);

        // A change of the node set makes the next query recompute.
        Node *c = addNode(&net, QPointF(-10, -4));
        granule.addNode(c);
        QCOMPARE(granule.changesFlags(), int(Granule::dfContent));
        // The centre is that of the bounding box, not the mean of the points. With x values 0, 20
        // and -10 the middle of -10 to 20 is 5, while the mean would be about 3.3; y runs from -4
        // to 4 and gives 0. The move of b made earlier is taken in only now.
        QCOMPARE(granule.pos(), QPointF(5, 0));
        QCOMPARE(moved.count(), 2);
    }

    void changeOfTheNodeSetIsReportedOnce()
    {
        CountingNetwork net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(10, 0));
        auto *granule = new Granule(QList<Node *>{a}, &net);
        net.addItem(granule, 0);
        // Clears the flag a new granule starts with; otherwise the addNode below would go
        // unreported. The counts from the setup are then dropped.
        granule->pos();
        net.reports.clear();
        granule->addNode(b);
        QCOMPARE(net.reports.value(granule), 1);
        // The flag set by addNode is still pending, so this second change adds no report.
        granule->removeNode(b);
        QCOMPARE(net.reports.value(granule), 1);
        granule->pos();
        // The flag is clear again, so a real change would be reported here; b is already gone, and
        // the count stays at 1.
        granule->removeNode(b);
        QCOMPARE(net.reports.value(granule), 1);
    }

    void controllerNumberChangesNoNetworkState()
    {
        Network net;
        auto *granule = new Granule(&net);
        net.addItem(granule, 0);
        // -1 means that no controller is assigned; 0 is a number of its own, as the element test
        // shows.
        QCOMPARE(granule->tlId(), -1);
        QSignalSpy changedSpy(&net, &Network::changed);
        QSignalSpy tl(granule, &Granule::tlIdChanged);
        granule->setTlId(5);
        // Setting the same number again emits no signal.
        granule->setTlId(5);
        QCOMPARE(tl.count(), 1);
        QCOMPARE(tl.at(0).at(0).value<QVariant>().toInt(), 5);
        // The number has its own signal only: neither the network's changed signal nor its changed
        // state follows from it.
        QCOMPARE(changedSpy.count(), 0);
        QVERIFY(!net.isChanged());
    }

    void connectionsOfTheCoveredNodes()
    {
        Network net;
        SignalledJunction j = buildCrossing(&net);
        Granule granule(QList<Node *>{j.centre});
        QCOMPARE(granule.connections(), j.centre->connections());
        QCOMPARE(granule.connections().size(), 12);
        // The link works both ways: a connection of a covered node also gives the granule.
        QCOMPARE(j.centre->connections().first()->granule(), &granule);
    }

    void element_data()
    {
        QTest::addColumn<int>("tlId");
        QTest::addColumn<bool>("fullData");
        QTest::addColumn<QString>("attributes");
        // The attribute is left out only for -1, so the next row, with 0, must write it. The
        // position is written with full data only.
        QTest::newRow("no controller") << -1 << false << QString("name=\"G\" id=\"50\"");
        QTest::newRow("controller 0") << 0 << false << QString("name=\"G\" id=\"50\" tl_id=\"0\"");
        QTest::newRow("full data")
            << 12 << true << QString("name=\"G\" id=\"50\" tl_id=\"12\" pos=\"0.00,0.00\"");
    }
    void element()
    {
        QFETCH(int, tlId);
        QFETCH(bool, fullData);
        QFETCH(QString, attributes);
        Network net;
        SignalledJunction j = buildSignalledJunction(&net);
        j.granule->setTlId(tlId);
        j.granule->setObjectName("G");
        net.addItem(j.granule, 50);
        const QString text = QString::fromUtf8(elementText(j.granule, fullData));
        // The closing bracket right after the attributes makes this an exact check: any further
        // attribute would break the match.
        QVERIFY2(text.startsWith(QStringLiteral("<Granule ") + attributes + "><SignalGroup "),
                 qPrintable(text));
        // The node entries come after the signal groups, and each holds only the node's id.
        QVERIFY2(text.endsWith(QStringLiteral("/><Node>%1</Node></Granule>").arg(j.centre->id())),
                 qPrintable(text));
        QCOMPARE(text.count("<SignalGroup "), 2);

        // tl id 0 is written but not reported.
        const QMap<QString, QVariant> map = j.granule->toVariantMap(false, false);
        QCOMPARE(map.contains("tl_id"), tlId > 0);
        // The map gives the position even though it was asked for without full data.
        QCOMPARE(map.value("pos").toString(), QStringLiteral("POINT(0.00 0.00)"));
    }

    void readingWithoutFullDataRecomputesThePosition()
    {
        Network net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(10, 4));
        auto *granule = new Granule(&net);
        net.addItem(granule, 0);
        // The written position is far from the real centre (5, 2), so the result shows which of
        // the two was used.
        const QByteArray text = QString("<Granule id=\"%1\" pos=\"100.00,100.00\"><Node>%2</Node>"
                                        "<Node>%3</Node></Granule>")
                                    .arg(granule->id())
                                    .arg(a->id())
                                    .arg(b->id())
                                    .toUtf8();
        QCOMPARE(reloadElement(granule, &net, text, false), QString());
        QCOMPARE(granule->nodes(), (QList<Node *>{a, b}));
        // The pos attribute was ignored and the position left pending, so the query below computes
        // it from the nodes.
        QCOMPARE(granule->changesFlags(), int(Granule::dfContent));
        QCOMPARE(granule->pos(), QPointF(5, 2));

        // With full data the same text gives the written position, and nothing is left to
        // recompute.
        QCOMPARE(reloadElement(granule, &net, text, true), QString());
        QCOMPARE(granule->changesFlags(), 0);
        QCOMPARE(granule->pos(), QPointF(100, 100));
    }

    // A reload names the members exactly, as a fresh read of the element
    // would give them, and drops the values the element leaves out.
    void reloadSetsTheMembersOfTheElement()
    {
        Network net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(50, 0));
        Node *c = addNode(&net, QPointF(100, 0));
        Edge *ab = addEdge(&net, a, b);
        Edge *bc = addEdge(&net, b, c);
        auto *granule = new Granule(QList<Node *>{a, b}, &net);
        granule->setTlId(4);
        granule->setProperty("owner", "city");
        auto *group = new SignalGroup(granule);
        net.addItem(granule, 0);
        const QPointer<SignalGroup> formerGroup(group);

        // The text leaves out node a, the controller number, the owner property and the signal
        // group. Each of them must be gone after the reload.
        const QByteArray text = QString("<Granule id=\"%1\"><Node>%2</Node><Node>%3</Node>"
                                        "</Granule>")
                                    .arg(granule->id())
                                    .arg(c->id())
                                    .arg(b->id())
                                    .toUtf8();
        QCOMPARE(reloadElement(granule, &net, text), QString());
        QCOMPARE(granule->nodes(), (QList<Node *>{c, b}));
        // Node c brings bc, then b adds ab. The edge ab stays although a has left, because b still
        // covers it; removeNode(a) would have dropped it.
        QCOMPARE(granule->edges(), (QList<Edge *>{bc, ab}));
        QCOMPARE(a->granule(), nullptr);
        QCOMPARE(c->granule(), granule);
        QCOMPARE(ab->granules(), QList<Granule *>{granule});
        QCOMPARE(granule->tlId(), -1);
        QVERIFY(!granule->property("owner").isValid());
        // The group left out of the element is deleted during the reload itself, not later.
        QVERIFY(formerGroup.isNull());

        Network fresh;
        // The nodes are added in the same order as in the first network, so that the ids in the
        // text name their counterparts here.
        Node *fa = addNode(&fresh, QPointF(0, 0));
        Node *fb = addNode(&fresh, QPointF(50, 0));
        Node *fc = addNode(&fresh, QPointF(100, 0));
        addEdge(&fresh, fa, fb);
        addEdge(&fresh, fb, fc);
        QXmlStreamReader reader(QByteArray("<Network>") + text + QByteArray("</Network>"));
        startAtFirstChild(reader);
        // The new granule becomes a child of the network passed in, and it must write the same
        // element as the reloaded one.
        auto *read = static_cast<Granule *>(Granule::fromStream(reader, &fresh, false));
        QCOMPARE(read->parent(), &fresh);
        QCOMPARE(elementText(read), elementText(granule));
        QCOMPARE(read->edges().size(), 2);
    }

    void signalGroupsTakeTheOrderOfTheElement()
    {
        Network net;
        SignalledJunction j = buildSignalledJunction(&net);
        const QByteArray before = elementText(j.granule);
        QVERIFY(before.indexOf("K1") < before.indexOf("K2"));
        // With one of the two groups gone, the reload has to create it again and put it in the
        // place the element gives it, so that the text comes out unchanged.
        delete j.westEast;
        QCOMPARE(reloadElement(j.granule, &net, before), QString());
        QCOMPARE(j.granule->findChildren<SignalGroup *>().size(), 2);
        QCOMPARE(elementText(j.granule), before);
    }

    void readingErrors_data()
    {
        QTest::addColumn<QString>("children");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown node") << "<Node>17</Node>"
                                      << "node 17 not exist";
        QTest::newRow("not a number") << "<Node>x</Node>"
                                      << "node x not exist";
        QTest::newRow("empty") << "<Node/>"
                               << "no node name";
        // This id does exist in the network but belongs to an edge, and that is reported just like
        // an unknown node. The test fills in the number, since it is known only once the edge is
        // there.
        QTest::newRow("edge id") << "<Node>EDGE</Node>"
                                 << "node %1 not exist";
    }
    void readingErrors()
    {
        QFETCH(QString, children);
        QFETCH(QString, message);
        Network net;
        Node *a = addNode(&net, QPointF(0, 0));
        Edge *edge = addEdge(&net, a, addNode(&net, QPointF(10, 0)));
        children.replace("EDGE", QString::number(edge->id()));
        // Only one row has a place marker; calling arg() on a text without one would print a Qt
        // warning.
        if (message.contains("%1"))
            message = message.arg(edge->id());
        const QString document = "<Network><Granule id=\"5\">" + children + "</Granule></Network>";
        QXmlStreamReader reader(document);
        startAtFirstChild(reader);
        QString error;
        try {
            // Errors in reading are thrown as a QString, unlike with reloadElement, which returns
            // them.
            Granule::fromStream(reader, &net, false);
        } catch (const QString &text) {
            error = text;
        }
        // The column depends on the row's text, so only the start and the end of the message are
        // compared.
        QVERIFY2(error.startsWith("Node (row 1, column "), qPrintable(error));
        QVERIFY2(error.endsWith("): " + message), qPrintable(error));
        // A failed read leaves nothing behind: no half-read granule in the network, and no node
        // that refers to one.
        QVERIFY(net.findChildren<Granule *>().isEmpty());
        QCOMPARE(a->granule(), nullptr);
    }

    void lastNodeGoneDeletesTheGranuleLater()
    {
        Network net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(10, 0));
        addEdge(&net, a, b);
        auto *granule = new Granule(QList<Node *>{a, b}, &net);
        net.addItem(granule, 0);
        const QPointer<Granule> guard(granule);

        // A deleted node leaves the granule by itself and takes the shared edge with it. One node
        // remains, so even after the flush the granule lives on.
        delete a;
        flushDeferredDeletes();
        QVERIFY(guard);
        QCOMPARE(granule->nodes(), QList<Node *>{b});
        QVERIFY(granule->edges().isEmpty());

        delete b;
        // The granule is empty at once but is only scheduled for deletion. The pointer stays valid
        // until the deferred deletes are carried out below.
        QVERIFY(guard);
        QVERIFY(granule->nodes().isEmpty());
        flushDeferredDeletes();
        QVERIFY(guard.isNull());
    }

    void neededObjectsAreTheNodesAndTheMembersNeeds()
    {
        Network net;
        SignalledJunction j = buildSignalledJunction(&net);
        const QSet<NetObject *> needed = j.granule->neededToplevelObjects();
        QVERIFY(needed.contains(j.centre));
        // The needs of a signal group count too: its connection, and the edges that connection
        // joins, west in and east out. An approach that no member needs is not included.
        QVERIFY(needed.contains(j.westEast->connection(0)));
        QVERIFY(needed.contains(j.in.value("west")));
        QVERIFY(needed.contains(j.out.value("east")));
        QVERIFY(!needed.contains(j.in.value("north")));
    }

    void changeSetsNameTheGranuleOfANode()
    {
        Network net;
        QVERIFY(net.load(fixturePath("control-granule.xml")));
        auto *centre = qobject_cast<Node *>(net.findObject(1));
        QCOMPARE(centre->toVariantMap(false, false).value("granule").toInt(), 50);
        // Takes the present state as the base for later differences, so the call with false that
        // follows finds no changed node.
        net.toDiff(true);
        QVERIFY(!net.toDiff(false).contains("node"));

        auto *other = new Granule(&net);
        net.addItem(other, 70);
        // The node is taken out of its old granule before the other one gets it.
        qobject_cast<Granule *>(net.findObject(50))->removeNode(centre);
        other->addNode(centre);
        // A missing step in this chain gives an empty value instead of a crash, and the id check
        // below then fails with 0.
        const QVariantMap change =
            net.toDiff(false).value("node").toMap().value("change").toList().value(0).toMap();
        QCOMPARE(change.value("id").toInt(), 1);
        // Nothing was set on the node itself; its change entry comes from the new granule alone.
        QCOMPARE(change.value("granule").toInt(), 70);
    }
};

KAV_TEST(TestGranule)
#include "tst_granule.moc"
