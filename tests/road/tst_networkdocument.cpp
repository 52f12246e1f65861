// Road networks written with Network::save and read with Network::load.
#include "testregistry.h"

#include "roadfixtures.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace Kavrela;
using namespace RoadTest;

namespace {

// A 3 x 3 grid with a carriageway group along the bottom row through its
// middle node, a crosswalk at the centre and a walking area at its corner.
void buildMixed(Network *net)
{
    // The first index of node() is the column and the second the row, so these three nodes lie
    // side by side.
    const Grid grid = buildGrid(net, 3, 80, 1, 3.5);
    Node *left = grid.node(0, 0);
    Node *middle = grid.node(1, 0);
    Node *right = grid.node(2, 0);
    // The edges are listed as one trip there and back: left, middle, right, middle, left. The
    // group ends at left and right, which leaves the middle as its one inner node;
    // mixedNetworkReadsBack counts on 4 edges and 1 node.
    EdgeGroup *group = addGroup(net, left, right,
                                {grid.edge(left, middle), grid.edge(middle, right),
                                 grid.edge(right, middle), grid.edge(middle, left)});
    group->setSplitLaneWidth(1);
    group->setObjectName("Bottom");

    Node *centre = grid.node(1, 1);
    Node *east = grid.node(2, 1);
    Edge *out = grid.edge(centre, east);
    Edge *in = grid.edge(east, centre);
    CrossWalk *crosswalk = addCrossWalk(net, centre, out->lane(0), 8, in->lane(0), 8);
    crosswalk->setButton1(2);
    // The area gets one end of the crosswalk and two stop lines, the 3 items counted after the
    // reload.
    auto *area = new WalkingArea(net);
    net->addItem(area, 0);
    area->addCrossWalk(crosswalk, in->lane(0), false);
    area->addStopline(in->lane(0)->stopline());
    area->addStopline(grid.edge(grid.node(1, 2), centre)->lane(0)->stopline());
}

} // namespace

class TestNetworkDocument : public QObject
{
    Q_OBJECT
private slots:
    // Comparing the bytes of two saves covers whatever the format holds without listing
    // properties. The counts guard against a loss that both saves would share; 30 x 30 makes 900
    // nodes.
    void gridReadsBackToTheSameBytes()
    {
        QElapsedTimer timer;
        timer.start();
        Network net;
        const Grid grid = buildGrid(&net, 30);
        const QByteArray written = saveNetwork(&net);
        QVERIFY(written.startsWith("<?xml"));

        Network second;
        QCOMPARE(loadNetwork(&second, written), QString());
        QCOMPARE(second.findChildren<Connection *>().size(), grid.connections.size());
        QCOMPARE(second.findChildren<Node *>().size(), 900);
        KAV_COMPARE_DOCUMENTS(saveNetwork(&second), written);
        // The time is printed for information and has no limit, so a slow machine cannot fail the
        // test.
        qInfo("30 x 30 grid saved, loaded and saved again in %lld ms", timer.elapsed());
    }

    void mixedNetworkReadsBack_data()
    {
        QTest::addColumn<bool>("fullData");
        QTest::newRow("plain") << false;
        QTest::newRow("full data") << true;
    }
    void mixedNetworkReadsBack()
    {
        QFETCH(bool, fullData);
        Network net;
        buildMixed(&net);
        const QByteArray written = saveNetwork(&net, fullData);
        // The classes stand in the order of the object-type table.
        const int groupAt = written.indexOf("<EdgeGroup");
        // The blank in the search text matters: without it the search would also find EdgeGroup
        // elements. If the group were missing, its position would be -1 and this check would fail.
        QVERIFY(groupAt > written.lastIndexOf("<Edge "));
        QVERIFY(groupAt < written.indexOf("<Connection"));
        QVERIFY(written.lastIndexOf("<Connection") < written.indexOf("<CrossWalk"));
        QVERIFY(written.indexOf("<CrossWalk") < written.indexOf("<WalkingArea"));

        Network second;
        QCOMPARE(loadNetwork(&second, written), QString());
        // The second save must use the same fullData value, since the two forms can differ in
        // their attributes.
        KAV_COMPARE_DOCUMENTS(saveNetwork(&second, fullData), written);
        auto *group = second.findChildren<EdgeGroup *>().value(0);
        QVERIFY(group);
        QCOMPARE(group->edgeCount(), 4);
        QCOMPARE(group->nodes().size(), 1);
        // The link between node and group has to be restored in both directions, not just the
        // group's own list.
        QCOMPARE(group->nodes().first()->attachedEdgeGroup(), group);
        QCOMPARE(second.findChildren<WalkingArea *>().value(0)->items().size(), 3);

        // A fresh read reports no change of any object.
        for (NetObject *obj : allObjects(&second)) {
            // With true as first argument the map holds just the changed values. A property set
            // while reading but not taken as the stored state would appear here, and the failure
            // message names the class and the keys.
            const QVariantMap changes = obj->toVariantMap(true, false);
            QVERIFY2(changes.isEmpty(),
                     qPrintable(obj->jsonTag() + ": " + QStringList(changes.keys()).join(' ')));
        }
    }

    // The order of the table decides the order of classes in a document, so a moved row would
    // change saved files.
    void tableRowsOfTheJunctionClasses()
    {
        QVERIFY(netObjectTypes[2].fromStream == &EdgeGroup::fromStream);
        QVERIFY(netObjectTypes[4].fromStream == &CrossWalk::fromStream);
        QVERIFY(netObjectTypes[10].fromStream == &WalkingArea::fromStream);
        QCOMPARE(&EdgeGroup::tag(), &EdgeGroup::tag());
        QCOMPARE(WalkingArea::tag(), QString("WalkingArea"));
        Network net;
        for (int row : {2, 4, 10}) {
            // A row that meets a foreign element must return null and leave the reader standing on
            // it, so that the element can still be read by other code.
            QXmlStreamReader reader(QByteArrayLiteral("<Network><Other id=\"3\"/></Network>"));
            startAtFirstChild(reader);
            QCOMPARE(netObjectTypes[row].fromStream(reader, &net, false), nullptr);
            QVERIFY(reader.isStartElement());
        }
    }
};

KAV_TEST(TestNetworkDocument)
#include "tst_networkdocument.moc"
