// Crosswalks: their geometry, element and cascades.
#include "testregistry.h"

#include "roadfixtures.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Kavrela;
using namespace RoadTest;

namespace {

// A junction at the origin and a road of one lane each way, 4 wide, to a
// dead end 100 east: the eastbound lane runs along y = -2, the westbound one
// along y = 2.
struct Road
{
    // The pointers below refer to objects added to this network and are usable as long as the Road
    // lives.
    Network net;
    Node *junction = nullptr;
    Node *far = nullptr;
    Edge *east = nullptr;
    Edge *west = nullptr;

    // Each lane is 4 wide and its centre is set 2 to the right of the road's axis, so the
    // eastbound lane covers y from -4 to 0, the westbound one y from 0 to 4, and they meet on the
    // axis.
    Road()
    {
        junction = addNode(&net, QPointF(0, 0));
        far = addNode(&net, QPointF(100, 0), Node::DeadEnd);
        east = addEdge(&net, junction, far, 1, 4);
        west = addEdge(&net, far, junction, 1, 4);
        east->setLanesOffset(2);
        west->setLanesOffset(2);
    }
};

// Points are compared pair by pair, so the same outline listed from another corner or in the other
// direction counts as different.
bool nearlyEqual(const QVector<QPointF> &a, const QVector<QPointF> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (QLineF(a.at(i), b.at(i)).length() > 1e-6)
            return false;
    }
    return true;
}

// A macro and not a function, so that a failure names the calling line and leaves the calling
// test. The arguments appear twice, so they must have no side effects, and a braced list needs
// parentheses around it because its commas would otherwise split the arguments.
#define KAV_COMPARE_POINTS(actual, expected)                                                       \
    QVERIFY2(nearlyEqual(actual, expected),                                                        \
             qPrintable(GeoPolyline(actual).toString(false) + " / " +                              \
                        GeoPolyline(expected).toString(false)))

// Counts the changes the network hears of, per object.
class CountingNetwork : public Network
{
public:
    // Looked up with value(), an object that reported nothing gives 0. The unnamed namespace keeps
    // this class apart from the one of the same name in tst_cascades.cpp.
    QHash<NetObject *, int> reports;

protected:
    void objectChanged(NetObject *obj, int) override { ++reports[obj]; }
};

// The start point comes first, so a comparison also checks which way the line runs.
QVector<QPointF> points(const QLineF &l)
{
    return {l.p1(), l.p2()};
}

} // namespace

// Offsets along a lane are counted from its junction end, whichever way the lane runs. The
// expected coordinates below rest on that and on the lanes laid out by Road.
class TestCrossWalk : public QObject
{
    Q_OBJECT
private slots:
    void cornersAcrossTwoLanes()
    {
        // 10 from the junction on both lanes, 4 wide: the centre line runs
        // at x = 10 from the outer border of the eastbound lane (y = -4) to
        // that of the westbound lane (y = 4), the corners 2 to either side.
        Road r;
        CrossWalk *cw = addCrossWalk(&r.net, r.junction, r.east->lane(0), 10, r.west->lane(0), 10);
        KAV_COMPARE_POINTS(cw->skeleton().points(), (QVector<QPointF>{{10, -4}, {10, 4}}));
        // From y = -4 to y = 4, both lanes of 4 across.
        QCOMPARE(cw->length(), 8.0);
        // The outline is closed, so the first corner is repeated as the fifth point.
        KAV_COMPARE_POINTS(cw->shape(),
                           (QVector<QPointF>{{8, -4}, {12, -4}, {12, 4}, {8, 4}, {8, -4}}));
        KAV_COMPARE_POINTS(points(cw->line1()), (QVector<QPointF>{{8, -4}, {12, -4}}));
        KAV_COMPARE_POINTS(points(cw->line2()), (QVector<QPointF>{{12, 4}, {8, 4}}));
        // The crosswalk is entered on both lanes, which is how a lane can find it when it changes
        // or is destroyed.
        QCOMPARE(r.east->lane(0)->crosswalks(), QList<CrossWalk *>{cw});
        QCOMPARE(r.west->lane(0)->crosswalk(0), cw);
    }

    // Two crosswalks lie over the same two lanes, given in opposite order. The centre line turns
    // round with the order, while the outline stays the same down to its first corner.
    void laneOrderOnOneEdgeDoesNotMatter()
    {
        Network net;
        Node *junction = addNode(&net, QPointF(0, 0));
        // Two lanes of 3.5 in one direction are expected on either side of the axis, so the outer
        // borders are at y = -3.5 and y = 3.5.
        Edge *edge = addEdge(&net, junction, addNode(&net, QPointF(100, 0), Node::DeadEnd), 2, 3.5);
        CrossWalk *up = addCrossWalk(&net, junction, edge->lane(0), 10, edge->lane(1), 10);
        CrossWalk *down = addCrossWalk(&net, junction, edge->lane(1), 10, edge->lane(0), 10);
        KAV_COMPARE_POINTS(up->skeleton().points(), (QVector<QPointF>{{10, -3.5}, {10, 3.5}}));
        KAV_COMPARE_POINTS(down->skeleton().points(), (QVector<QPointF>{{10, 3.5}, {10, -3.5}}));
        KAV_COMPARE_POINTS(up->shape(), down->shape());
        // Side line 1 lies on lane 1's border either way.
        KAV_COMPARE_POINTS(points(up->line1()), (QVector<QPointF>{{8, -3.5}, {12, -3.5}}));
        // Exchanging the lanes exchanges the side lines too, each keeping its own direction.
        KAV_COMPARE_POINTS(points(down->line1()), points(up->line2()));
        KAV_COMPARE_POINTS(points(down->line2()), points(up->line1()));
    }

    void acrossOneLane_data()
    {
        QTest::addColumn<bool>("towardsJunction");
        QTest::addColumn<double>("offset");
        QTest::addColumn<QVector<QPointF>>("skeleton");
        // Away from the junction, 10 along the lane from its start.
        QTest::newRow("leaving lane") << false << 10.0 << QVector<QPointF>{{10, -4}, {10, 0}};
        // Offsets count from the junction end: 0 is the lane's end.
        QTest::newRow("lane to the junction") << true << 0.0 << QVector<QPointF>{{0, 4}, {0, 0}};
    }
    // The same lane is given as lane 1 and lane 2. The centre line then starts at the lane's right
    // border, seen in driving direction, and ends at the left one: from -4 to 0 eastbound, from 4
    // to 0 westbound.
    void acrossOneLane()
    {
        QFETCH(bool, towardsJunction);
        QFETCH(double, offset);
        QFETCH(QVector<QPointF>, skeleton);
        Road r;
        Lane *lane = (towardsJunction ? r.west : r.east)->lane(0);
        CrossWalk *cw = addCrossWalk(&r.net, r.junction, lane, offset, lane, offset);
        // As long as the lane is wide, across it.
        KAV_COMPARE_POINTS(cw->skeleton().points(), skeleton);
        QCOMPARE(cw->length(), 4.0);
        // The lane fills both places, yet it lists the crosswalk once.
        QCOMPARE(lane->crosswalks(), QList<CrossWalk *>{cw});
    }

    // A change of a lane or of an offset marks the crosswalk, and the next call of skeleton()
    // gives the new geometry.
    void followsItsLanes()
    {
        Road r;
        CrossWalk *cw = addCrossWalk(&r.net, r.junction, r.east->lane(0), 10, r.west->lane(0), 10);
        // Brings the geometry up to date first, so that the flag found below comes from the new
        // lane width.
        cw->skeleton();
        r.west->lane(0)->setWidth(6);
        QVERIFY(cw->changesFlags() != 0);
        // The westbound lane, still centred at y = 2, now reaches y = 5.
        KAV_COMPARE_POINTS(cw->skeleton().points(), (QVector<QPointF>{{10, -4}, {10, 5}}));
        // The second call with the same offset is no change and sends no signal, hence a count of
        // 1.
        QSignalSpy offsets(cw, &CrossWalk::offset1Changed);
        cw->setOffset1(20);
        cw->setOffset1(20);
        QCOMPARE(offsets.size(), 1);
        // Both offsets have to move for the centre line to stay at right angles to the road, now
        // at x = 20.
        cw->setOffset2(20);
        KAV_COMPARE_POINTS(cw->skeleton().points(), (QVector<QPointF>{{20, -4}, {20, 5}}));
    }

    // The area gets the eastbound lane along with the crosswalk, so news of that lane may reach it
    // by more than one way. It must still be reported a single time.
    void laneChangeReachesCrosswalkAndAreaOnce()
    {
        CountingNetwork net;
        Node *junction = addNode(&net, QPointF(0, 0));
        Node *far = addNode(&net, QPointF(100, 0), Node::DeadEnd);
        Edge *east = addEdge(&net, junction, far, 1, 4);
        Edge *west = addEdge(&net, far, junction, 1, 4);
        CrossWalk *cw = addCrossWalk(&net, junction, east->lane(0), 10, west->lane(0), 10);
        auto *area = new WalkingArea(&net);
        net.addItem(area, 0);
        area->addCrossWalk(cw, east->lane(0), true);
        area->addStopline(west->lane(0)->stopline());
        refreshAll(&net);
        // Both outlines are read so that crosswalk and area are up to date; one that is still
        // flagged might not report the next change.
        cw->shape();
        area->shape();
        // Drops what building and refreshing reported, so that the counts below belong to the new
        // width.
        net.reports.clear();

        // Confirms the clean start, without which a count of 1 below would prove little.
        QCOMPARE(east->lane(0)->changesFlags(), 0);
        QCOMPARE(cw->changesFlags(), 0);
        east->lane(0)->setWidth(5);
        QCOMPARE(net.reports.value(cw), 1);
        QCOMPARE(net.reports.value(area), 1);
        QVERIFY(cw->changesFlags() != 0);
        QVERIFY(area->changesFlags() != 0);

        // A custom outline does not follow.
        area->setShape(GeoShape(QVector<QPointF>{{0, 0}, {0, 10}, {10, 0}, {0, 0}}));
        // Giving the area an outline switches its automatic one off, and from then on a lane
        // change is no news for it.
        QVERIFY(!area->autoShape());
        // The first width change has left flags set, so everything is brought up to date again
        // before the second one.
        refreshAll(&net);
        cw->shape();
        area->shape();
        net.reports.clear();
        east->lane(0)->setWidth(4);
        QCOMPARE(net.reports.value(cw), 1);
        // No entry for the area reads as 0; the crosswalk itself still has to follow the lane.
        QCOMPARE(net.reports.value(area), 0);
    }

    // A negative width is cut off at 0. From the default of 4 that is one change, and going to 3
    // is the second. Adding 1e-14 counts as no change, so two signals are expected from three
    // calls.
    void widthIsNeverNegative()
    {
        Road r;
        CrossWalk *cw = addCrossWalk(&r.net, r.junction, r.east->lane(0), 10, r.west->lane(0), 10);
        QSignalSpy widths(cw, &CrossWalk::widthChanged);
        cw->setWidth(-2);
        QCOMPARE(cw->width(), 0.0);
        cw->setWidth(3);
        cw->setWidth(3 + 1e-14);
        QCOMPARE(widths.size(), 2);
    }

    // A button of -1 and a speed of 1.3 are the defaults and are left out of the element. Button 0
    // is written, as it differs from -1.
    void element_data()
    {
        QTest::addColumn<int>("button1");
        QTest::addColumn<int>("button2");
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("tail");
        QTest::newRow("defaults") << -1 << -1 << 1.3 << QString();
        QTest::newRow("buttons and speed")
            << 0 << 3 << 1.1 << R"( button1="0" button2="3" max_speed="1.10")";
    }
    // Checks the text of one element, then takes the whole network through writing, reading and
    // writing again, both plain and with full data.
    void element()
    {
        QFETCH(int, button1);
        QFETCH(int, button2);
        QFETCH(double, speed);
        QFETCH(QString, tail);
        Road r;
        Lane *a = r.east->lane(0);
        Lane *b = r.west->lane(0);
        CrossWalk *cw = addCrossWalk(&r.net, r.junction, a, 10, b, 12.5);
        cw->setButton1(button1);
        cw->setButton2(button2);
        cw->setMaxSpeed(speed);
        // Both distances and the width are written with two decimals even when the width is the
        // default of 4.
        const QString expected =
            QStringLiteral(R"(<CrossWalk id="%1" junc="%2" lane1="%3" dist1="10.00" lane2="%4" )"
                           R"(dist2="12.50" width="4.00"%5/>)")
                .arg(cw->id())
                .arg(r.junction->id())
                .arg(a->id())
                .arg(b->id())
                .arg(tail);
        QCOMPARE(QString(elementText(cw)), expected);
        // Button 0 is no button in the variant map.
        const QVariantMap map = cw->toVariantMap(false, false);
        QCOMPARE(map.contains(x_button1), button1 > 0);
        QCOMPARE(map.contains(x_button2), button2 > 0);

        for (bool fullData : {false, true}) {
            const QByteArray document = saveNetwork(&r.net, fullData);
            Network copy;
            QCOMPARE(loadNetwork(&copy, document), QString());
            // Writing the copy has to give the same text again, so nothing may be lost or changed
            // on the way in.
            QCOMPARE(QString(saveNetwork(&copy, fullData)), QString(document));
            auto *read = qobject_cast<CrossWalk *>(copy.findObject(cw->id()));
            QCOMPARE(read->button2(), button2);
            QCOMPARE(read->maxSpeed(), speed);
            // The stored geometry is checked in this case alone, since a plain document leaves it
            // to be computed. The flags come first, because a getter could work out the geometry
            // and hide a missing value.
            if (fullData) {
                // Clean, with the stored geometry.
                QCOMPARE(read->changesFlags(), 0);
                QCOMPARE(read->length(), cw->length());
                // Two decimals in the document.
                QVERIFY(QLineF(read->line2().p1(), cw->line2().p1()).length() < 0.01);
                QVERIFY(QLineF(read->line2().p2(), cw->line2().p2()).length() < 0.01);
            }
        }
    }

    // The crosswalk is given values and a child that the element doesn't have, and the reload has
    // to bring it to the same state as an object read for the first time.
    void inPlaceReloadEqualsFreshRead()
    {
        Road r;
        Lane *a = r.east->lane(0);
        Lane *b = r.west->lane(0);
        CrossWalk *cw = addCrossWalk(&r.net, r.junction, a, 10, b, 10);
        cw->setWidth(6);
        cw->setMaxSpeed(2);
        cw->setButton1(4);
        cw->setProperty("colour", "red");
        new CustomObject(cw);
        // Lane 1 and lane 2 both take the third argument, the eastbound lane. The reload thus
        // moves the crosswalk away from the westbound lane and leaves out width, speed and button.
        const QByteArray element =
            QStringLiteral(
                R"(<CrossWalk id="%1" junc="%2" lane1="%3" dist1="5" lane2="%3" dist2="5"/>)")
                .arg(cw->id())
                .arg(r.junction->id())
                .arg(a->id())
                .toUtf8();
        QCOMPARE(reloadElement(cw, &r.net, element), QString());
        QCOMPARE(cw->width(), 4.0);
        QCOMPARE(cw->maxSpeed(), 1.3);
        QCOMPARE(cw->button1(), -1);
        QCOMPARE(cw->lane2(), a);
        // The old lane must forget the crosswalk; if it didn't, destroying that lane later would
        // still take the crosswalk along.
        QVERIFY(b->crosswalks().isEmpty());
        // Checked before the second crosswalk is read below, because that one names the same lane.
        QCOMPARE(a->crosswalks(), QList<CrossWalk *>{cw});
        QVERIFY(cw->children().isEmpty());
        QVERIFY(cw->dynamicPropertyNames().isEmpty());

        // Compared by full text and by variant map, so that a leftover in the stored values or in
        // the geometry shows up.
        auto *fresh = new CrossWalk(&r.net);
        QCOMPARE(reloadElement(fresh, &r.net, element), QString());
        QCOMPARE(elementText(cw, true), elementText(fresh, true));
        QCOMPARE(cw->toVariantMap(false, false), fresh->toVariantMap(false, false));
    }

    // In the document of readErrors() id 1 is a node, 3 a lane and 10 an edge. An id of the wrong
    // kind is answered like one that doesn't exist, and an id of 0 like a missing attribute.
    void readErrors_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("message");
        QTest::newRow("no junc") << R"(lane1="3" dist1="1" lane2="3" dist2="1")"
                                 << "'junc' attribute not defined";
        QTest::newRow("junc 0") << R"(junc="0" lane1="3" dist1="1" lane2="3" dist2="1")"
                                << "'junc' attribute not defined";
        QTest::newRow("junction is a lane") << R"(junc="3" lane1="3" dist1="1" lane2="3" dist2="1")"
                                            << "junction '3' not exist";
        QTest::newRow("no lane1") << R"(junc="1" dist1="1" lane2="3" dist2="1")"
                                  << "'lane1' attribute not defined";
        QTest::newRow("lane2 is a node") << R"(junc="1" lane1="3" dist1="1" lane2="1" dist2="1")"
                                         << "lane '1' not exist";
        // A missing distance and one that isn't a number are told apart by their messages.
        QTest::newRow("no dist1") << R"(junc="1" lane1="3" lane2="3" dist2="1")"
                                  << "'dist1' attribute not defined or has invalid format";
        QTest::newRow("bad dist2") << R"(junc="1" lane1="3" dist1="1" lane2="3" dist2="x")"
                                   << "'dist2' attribute is invalid";
    }
    void readErrors()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, message);
        // The nodes and the lane stand before the crosswalk, so the ids it names can be looked up
        // and a failure is due to the row's attributes.
        const QString document = R"(<Network><Node id="1" pos="0,0" type="Junction"/>)"
                                 R"(<Node id="2" pos="100,0"/><Edge id="10" from="1" to="2">)"
                                 R"(<Lane id="3"/></Edge><CrossWalk id="20" )" +
                                 attributes + "/></Network>";
        Network net;
        QCOMPARE(loadNetwork(&net, document.toUtf8()),
                 positionPrefix(document, "CrossWalk") + message);
    }

    // Deleting the edge destroys its lane, the lane takes the crosswalk along, and the crosswalk
    // has to be removed from everything that lists it.
    void goesWithItsLane()
    {
        Road r;
        QPointer<CrossWalk> cw =
            addCrossWalk(&r.net, r.junction, r.east->lane(0), 10, r.west->lane(0), 10);
        auto *area = new WalkingArea(&r.net);
        r.net.addItem(area, 0);
        // The same crosswalk is entered twice, once for each lane. Both entries must be gone after
        // the delete, while the area itself lives on.
        area->addCrossWalk(cw, r.east->lane(0), true);
        area->addCrossWalk(cw, r.west->lane(0), false);
        QCOMPARE(cw->walkingAreas(), QList<WalkingArea *>{area});
        delete r.west;
        QVERIFY(!cw);
        QVERIFY(area->items().isEmpty());
        // The other lane survives and must not keep a pointer to the destroyed crosswalk.
        QVERIFY(r.east->lane(0)->crosswalks().isEmpty());
    }

    // Replacing lane 1 must not unlink the old lane while it is still lane 2. Otherwise the lane
    // could be destroyed without taking the crosswalk along, which would then point at a lane that
    // is gone.
    void laneStaysLinkedWhileItIsTheOtherLane()
    {
        Road r;
        Lane *lane = r.east->lane(0);
        QPointer<CrossWalk> cw = addCrossWalk(&r.net, r.junction, lane, 10, lane, 10);
        cw->setLane1(r.west->lane(0));
        QCOMPARE(lane->crosswalks(), QList<CrossWalk *>{cw});
        QCOMPARE(r.west->lane(0)->crosswalks(), QList<CrossWalk *>{cw});
        // Destroys the lane that is now lane 2 alone, which shows that the link is in working
        // order and not merely listed.
        delete r.east;
        QVERIFY(!cw);
    }

    // The element tag, the JSON tag and the class name are spelled differently, so one can't stand
    // in for another.
    void identities()
    {
        Road r;
        CrossWalk *cw = addCrossWalk(&r.net, r.junction, r.east->lane(0), 1, r.west->lane(0), 1);
        QCOMPARE(CrossWalk::tag(), QString("CrossWalk"));
        QCOMPARE(cw->jsonTag(), QString("crosswalk"));
        QCOMPARE(cw->property("className").toString(), QString("Crosswalk"));
        QCOMPARE(cw->signalGroupTlId(), -1);
        // Unlike a connection, which asks for edges and nodes, a crosswalk also names its lanes.
        // Both edges run between the same two nodes, so six objects are enough.
        QCOMPARE(cw->neededToplevelObjects(),
                 (QSet<NetObject *>{r.junction, r.east->lane(0), r.west->lane(0), r.east, r.west,
                                    r.far}));
    }
};

// As in the other test files, the moc file included below supplies the meta-object code of the
// class defined here.
KAV_TEST(TestCrossWalk)
#include "tst_crosswalk.moc"
