// Walking areas: items, outline, position, element and cascades.
#include "testregistry.h"

#include "roadfixtures.h"

#include "geometry/boostgeometry_p.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace Kavrela;
using namespace RoadTest;

namespace bg = boost::geometry;

namespace {

// A junction at the origin with a road of one lane each way, 4 wide, to the
// east and one lane coming in from the north; a crosswalk over the east road
// 10 from the junction.
struct Corner
{
    Network net;
    Node *junction = nullptr;
    Edge *east = nullptr;
    Edge *west = nullptr;
    Edge *south = nullptr;
    CrossWalk *crosswalk = nullptr;
    WalkingArea *area = nullptr;

    // The two edges between the junction and the far node run in opposite directions, so west and
    // south both end at the junction and their stop lines belong there. The area starts without
    // items, and each test adds the ones it needs.
    Corner()
    {
        junction = addNode(&net, QPointF(0, 0));
        Node *far = addNode(&net, QPointF(100, 0), Node::DeadEnd);
        east = addEdge(&net, junction, far, 1, 4);
        west = addEdge(&net, far, junction, 1, 4);
        south = addEdge(&net, addNode(&net, QPointF(0, 100), Node::DeadEnd), junction, 1, 4);
        for (Edge *edge : {east, west, south})
            edge->setLanesOffset(2);
        // The east lane is given first, which makes its side the start of the crosswalk. The tests
        // rely on this when they expect cwStart() to be true for the east lane and false for the
        // west lane.
        crosswalk = addCrossWalk(&net, junction, east->lane(0), 10, west->lane(0), 10);
        area = new WalkingArea(&net);
        net.addItem(area, 0);
    }
};

// The outline and position the walking area is to have for its items.
GeoShape hullOf(const WalkingArea *area)
{
    // Each item adds the two end points of one line, so three items give six points. The geometry
    // is read at the time of the call, which lets a test move a line and compare again. An item
    // without a crosswalk must have a stop line, as its pointer is used unchecked.
    bg::model::polygon<QPointF> points;
    for (const WalkingArea::Item *item : area->items()) {
        QLineF line;
        if (item->crosswalk())
            line = item->cwStart() ? item->crosswalk()->line1() : item->crosswalk()->line2();
        else
            line = item->stopline()->line();
        points.outer().push_back(line.p1());
        points.outer().push_back(line.p2());
    }
    GeoShape hull;
    bg::convex_hull(points, hull);
    return hull;
}

// The points are copied into a Boost polygon to take the centroid by area. The shape must not be
// empty, because Boost throws for a geometry without points.
QPointF centroidOf(const GeoShape &shape)
{
    bg::model::polygon<QPointF> polygon;
    polygon.outer().assign(shape.constBegin(), shape.constEnd());
    QPointF c;
    bg::centroid(polygon, c);
    return c;
}

} // namespace

// Covers how a walking area keeps its item list, its links from stop lines and crosswalks, its
// outline and its position in step, and how these are written and read. Each slot builds its own
// network, so the slots can run in any order.
class TestWalkingArea : public QObject
{
    Q_OBJECT
private slots:
    void outlineIsTheConvexHull()
    {
        Corner c;
        c.area->addCrossWalk(c.crosswalk, c.east->lane(0), true);
        c.area->addStopline(c.west->lane(0)->stopline());
        c.area->addStopline(c.south->lane(0)->stopline());
        // Held as a value, so that it keeps the outline from before the moves and can show further
        // down that the area's outline really changed.
        const GeoShape expected = hullOf(c.area);
        QCOMPARE(c.area->shape(), expected);
        // The outline is closed and repeats its first point. Four points are therefore a triangle,
        // the least that has an area, and seven are all six line ends as corners.
        QVERIFY(expected.size() >= 4 && expected.size() <= 7);
        QCOMPARE(c.area->pos(), centroidOf(expected));
        bg::model::polygon<QPointF> hull;
        hull.outer().assign(expected.constBegin(), expected.constEnd());
        QVERIFY(bg::covered_by(c.crosswalk->line1().p1(), hull));
        QVERIFY(bg::covered_by(c.south->lane(0)->stopline()->line().p2(), hull));

        // The outline follows the crosswalk and the stop lines.
        c.crosswalk->setOffset1(20);
        // Both offsets are moved from 10 to 20 so that the crosswalk stays straight across the
        // road. The area is not told directly and has to notice through the crosswalk.
        c.crosswalk->setOffset2(20);
        QCOMPARE(c.area->shape(), hullOf(c.area));
        QVERIFY(c.area->shape() != expected);
        c.south->lane(0)->stopline()->setDistance(8);
        QCOMPARE(c.area->shape(), hullOf(c.area));
    }

    // Both stop lines cross the same road at x = -6, so the four points lie on one line and the
    // hull has no area to take a centroid from. The position then falls back to the first point of
    // the outline.
    void collinearItemsGiveALine()
    {
        Network net;
        Node *junction = addNode(&net, QPointF(0, 0));
        Edge *edge = addEdge(&net, addNode(&net, QPointF(-100, 0), Node::DeadEnd), junction, 2, 3);
        auto *area = new WalkingArea(&net);
        area->addStopline(edge->lane(0)->stopline());
        area->addStopline(edge->lane(1)->stopline());
        const GeoShape &shape = area->shape();
        QVERIFY(!shape.isEmpty());
        for (const QPointF &p : shape)
            QCOMPARE(p.x(), -6.0);
        QCOMPARE(area->pos(), shape.constFirst());
    }

    // Five calls leave two items. The second crosswalk call differs only in its flag, but over two
    // lanes the lane picks the end, so it names the item already there. A null crosswalk adds
    // nothing, and the back links hold the area once.
    void itemsAreUnique()
    {
        Corner c;
        Stopline *line = c.west->lane(0)->stopline();
        c.area->addStopline(line);
        c.area->addStopline(line);
        c.area->addCrossWalk(c.crosswalk, c.east->lane(0), true);
        c.area->addCrossWalk(c.crosswalk, c.east->lane(0), false);
        c.area->addCrossWalk(nullptr, c.east->lane(0), true);
        QCOMPARE(c.area->items().size(), 2);
        QCOMPARE(line->walkingAreas(), QList<WalkingArea *>{c.area});
        QCOMPARE(c.crosswalk->walkingAreas(), QList<WalkingArea *>{c.area});
    }

    void crosswalkEndFollowsTheLane()
    {
        Corner c;
        // Over two lanes the lane decides which end is meant.
        const WalkingArea::Item second(c.crosswalk, c.west->lane(0), true);
        // The flag passed was true, yet the west lane is the crosswalk's second lane and so means
        // its far end.
        QVERIFY(!second.cwStart());
        const WalkingArea::Item first(c.crosswalk, c.east->lane(0), false);
        QVERIFY(first.cwStart());
        QCOMPARE(first.connectorPoint(), c.crosswalk->skeleton().constFirst());
        QCOMPARE(second.connectorPoint(), c.crosswalk->skeleton().constLast());
        // Over one lane the flag does.
        Lane *lane = c.east->lane(0);
        // Both ends lie on the same lane here, so the lane cannot tell them apart and the flag has
        // to.
        CrossWalk *single = addCrossWalk(&c.net, c.junction, lane, 30, lane, 30);
        QVERIFY(!WalkingArea::Item(single, lane, false).cwStart());
        QVERIFY(WalkingArea::Item(single, lane, true).cwStart());
        const WalkingArea::Item stop(c.west->lane(0)->stopline());
        // A stop line is joined at its middle, whereas a crosswalk is joined at one end of its
        // skeleton.
        QCOMPARE(stop.connectorPoint(), c.west->lane(0)->stopline()->line().pointAt(0.5));
    }

    void removingItems()
    {
        Corner c;
        Stopline *line = c.west->lane(0)->stopline();
        c.area->addStopline(line);
        c.area->addCrossWalk(c.crosswalk, c.east->lane(0), true);
        c.area->addCrossWalk(c.crosswalk, c.west->lane(0), false);

        // A copy finds the stored stop-line item.
        c.area->removeItem(new WalkingArea::Item(*c.area->items().first()));
        QCOMPARE(c.area->items().size(), 2);
        QVERIFY(line->walkingAreas().isEmpty());
        // An item the area does not hold stays with the caller.
        WalkingArea::Item stranger(line);
        // The stop line was removed above, so nothing matches. The item lives on the stack, and
        // the area would corrupt memory if it deleted an argument it does not hold.
        c.area->removeItem(&stranger);
        QCOMPARE(c.area->items().size(), 2);

        // One end goes; the crosswalk stays linked for the other.
        c.area->removeCrosswalk(c.crosswalk, c.west->lane(0));
        QCOMPARE(c.area->items().size(), 1);
        QCOMPARE(c.crosswalk->walkingAreas(), QList<WalkingArea *>{c.area});
        // A null lane names no particular end and takes the crosswalk's remaining item. With that
        // last item the link from the crosswalk back to the area goes as well.
        c.area->removeCrosswalk(c.crosswalk, nullptr);
        QVERIFY(c.area->items().isEmpty());
        QVERIFY(c.crosswalk->walkingAreas().isEmpty());

        // Items handed over are taken and found by identity.
        auto *item = new WalkingArea::Item(line);
        c.area->addItem(item);
        // Adding the same pointer again must not store it twice, or the item would be deleted
        // twice later.
        c.area->addItem(item);
        QCOMPARE(c.area->items(), QList<WalkingArea::Item *>{item});
        QCOMPARE(line->walkingAreas(), QList<WalkingArea *>{c.area});
        c.area->removeItem(item);
        QVERIFY(c.area->items().isEmpty());
    }

    // Setting an outline switches the automatic one off, so items added afterwards leave the
    // square alone. Switching it on again drops the square and takes the hull of all items,
    // including the crosswalk added in between.
    void customOutline()
    {
        Corner c;
        c.area->addStopline(c.west->lane(0)->stopline());
        c.area->addStopline(c.south->lane(0)->stopline());
        // The result is not used. The call makes the area work out its outline first, so that
        // setShape() has to replace a finished one.
        c.area->shape();
        const GeoShape square(QVector<QPointF>{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
        c.area->setShape(square);
        QVERIFY(!c.area->autoShape());
        // The centroid of the square from (0, 0) to (10, 10).
        QCOMPARE(c.area->pos(), QPointF(5, 5));
        c.area->addCrossWalk(c.crosswalk, c.east->lane(0), true);
        QCOMPARE(c.area->shape(), square);
        c.area->setAutoShape(true);
        QCOMPARE(c.area->shape(), hullOf(c.area));
    }

    // An outline set empty leaves the area without a position: a full-data
    // document writes it so and reads back.
    void emptyCustomOutlineInFullData()
    {
        Corner c;
        c.area->addStopline(c.west->lane(0)->stopline());
        c.area->addStopline(c.south->lane(0)->stopline());
        QVERIFY(!c.area->shape().isEmpty());
        c.area->setShape(GeoShape());
        QVERIFY(!c.area->autoShape());
        QVERIFY(qIsNaN(c.area->pos().x()));
        const QByteArray document = saveNetwork(&c.net, true);
        QVERIFY(!document.isEmpty());
        Network copy;
        // loadNetwork() returns the error text, so an empty string means that the document was
        // read.
        QCOMPARE(loadNetwork(&copy, document), QString());
        auto *area = qobject_cast<WalkingArea *>(copy.findObject(c.area->id()));
        QVERIFY(area);
        QVERIFY(area->shape().isEmpty());
        QVERIFY(qIsNaN(area->pos().x()));
        // Saving the copy must give the same text, which shows that the empty outline is not
        // turned back into an automatic one on reading.
        QCOMPARE(QString(saveNetwork(&copy, true)), QString(document));
    }

    void goneLinesTakeTheirItems()
    {
        Corner c;
        c.area->addStopline(c.west->lane(0)->stopline());
        c.area->addStopline(c.south->lane(0)->stopline());
        c.area->addCrossWalk(c.crosswalk, c.east->lane(0), true);
        // The guarded pointer turns null if the area is deleted, which shows below that losing all
        // its items does not delete the area itself.
        QPointer<WalkingArea> area = c.area;
        delete c.south;
        // The south edge takes its lane and stop line along, so three items become two.
        QCOMPARE(c.area->items().size(), 2);
        // The west lane takes its stop line and the crosswalk with it.
        delete c.west;
        QVERIFY(area);
        QVERIFY(c.area->items().isEmpty());
        // With no items left, asking for the outline must not reach into the deleted lines.
        c.area->shape();
    }

    void element()
    {
        const QByteArray roads =
            R"(<Node id="1" pos="0.00,0.00" type="Junction"/><Node id="2" pos="100.00,0.00"/>)"
            R"(<Edge id="10" from="1" to="2" lanes_offset="2.000"><Lane id="11" width="4.000"/>)"
            R"(</Edge><Edge id="12" from="2" to="1" lanes_offset="2.000"><Lane id="13" )"
            R"(width="4.000"><Stopline id="14"/></Lane></Edge>)"
            R"(<CrossWalk id="30" junc="1" lane1="11" dist1="10.00" lane2="13" dist2="10.00" )"
            R"(width="4.00"/>)";
        // Lane 13 is the second lane of crosswalk 30, hence the false flag. The unknown attribute
        // and the unknown Note element must be kept and written back.
        const QByteArray area = R"(<WalkingArea id="40" colour="red"><Item cw="30" lane="13" )"
                                R"(first_point="false"/><Item stopline="14"/><Note k="v"/>)"
                                R"(</WalkingArea>)";
        Network net;
        QCOMPARE(loadNetwork(&net, "<Network>" + roads + area + "</Network>"), QString());
        auto *read = qobject_cast<WalkingArea *>(net.findObject(40));
        QVERIFY(read);
        QCOMPARE(read->items().size(), 2);
        QVERIFY(!read->items().first()->cwStart());
        // The foreign child stays the area's own.
        QCOMPARE(topLevel<CustomObject>(&net).size(), 0);
        QCOMPARE(read->findChildren<CustomObject *>().size(), 1);
        const QString written = elementText(read);
        const QString start =
            QStringLiteral("<WalkingArea id=\"40\" colour=\"red\"><Item cw=\"30\" "
                           "lane=\"13\" first_point=\"false\"/><Item "
                           "stopline=\"14\"/><Note id=");
        // Only the start is compared, because the Note gets its id while it is read.
        QVERIFY2(written.startsWith(start), qPrintable(written));

        // Plain and full documents read back to the same text; a full one
        // leaves the area clean with its outline and position.
        // (Custom children get new ids on every fresh read.)
        delete read->findChildren<CustomObject *>().first();
        for (bool fullData : {false, true}) {
            const QByteArray document = saveNetwork(&net, fullData);
            Network copy;
            QCOMPARE(loadNetwork(&copy, document), QString());
            QCOMPARE(QString(saveNetwork(&copy, fullData)), QString(document));
            auto *area = qobject_cast<WalkingArea *>(copy.findObject(40));
            if (fullData) {
                // A full document carries the outline and position, so reading it leaves nothing
                // to work out and no change flags set.
                QCOMPARE(area->changesFlags(), 0);
                QVERIFY(QLineF(area->pos(), read->pos()).length() < 0.01);
            }
        }
    }

    // Reading an element into an existing area must clear what the element does not mention: the
    // custom outline, the crosswalk item with its back link, the dynamic property and the child
    // object. The items also come in the order of the element, south before west, although west
    // was there first.
    void inPlaceReloadEqualsFreshRead()
    {
        Corner c;
        c.area->addStopline(c.west->lane(0)->stopline());
        c.area->addCrossWalk(c.crosswalk, c.east->lane(0), true);
        c.area->setShape(GeoShape(QVector<QPointF>{{0, 0}, {0, 10}, {10, 0}, {0, 0}}));
        c.area->setProperty("colour", "red");
        new CustomObject(c.area);
        const QByteArray element = QStringLiteral(R"(<WalkingArea id="%1"><Item stopline="%2"/>)"
                                                  R"(<Item stopline="%3"/></WalkingArea>)")
                                       .arg(c.area->id())
                                       .arg(c.south->lane(0)->stopline()->id())
                                       .arg(c.west->lane(0)->stopline()->id())
                                       .toUtf8();
        QCOMPARE(reloadElement(c.area, &c.net, element), QString());
        QVERIFY(c.area->autoShape());
        QCOMPARE(c.area->items().size(), 2);
        QCOMPARE(c.area->items().first()->stopline(), c.south->lane(0)->stopline());
        QVERIFY(c.crosswalk->walkingAreas().isEmpty());
        QVERIFY(c.area->children().isEmpty());
        QVERIFY(c.area->dynamicPropertyNames().isEmpty());

        // The same element read into a new area is the yardstick. Both the full text and the
        // variant map are compared, so a leftover in either form shows up.
        auto *fresh = new WalkingArea(&c.net);
        QCOMPARE(reloadElement(fresh, &c.net, element), QString());
        QCOMPARE(elementText(c.area, true), elementText(fresh, true));
        QCOMPARE(c.area->toVariantMap(false, false), fresh->toVariantMap(false, false));
    }

    // A document opened whole goes without such an area at once, before a
    // host works anything out from the network, and without a change or a
    // removal to report; one read by a joining load goes at the next pass of
    // the event loop.
    void areasOfFewerThanTwoItemsDoNotSurviveReading_data()
    {
        QTest::addColumn<QString>("area"); // %1: a stop line's id
        QTest::addColumn<bool>("join");
        const QString none = QStringLiteral(R"(<WalkingArea id="4000"/>)");
        const QString one =
            QStringLiteral(R"(<WalkingArea id="4000"><Item stopline="%1"/></WalkingArea>)");
        // Neither item names a usable line. They are passed over without a read error, so the area
        // ends up with none.
        const QString unread =
            QStringLiteral(R"(<WalkingArea id="4000"><Item cw="1"/><Item/></WalkingArea>)");
        QTest::newRow("no item, opened") << none << false;
        QTest::newRow("one item, opened") << one << false;
        QTest::newRow("items not read, opened") << unread << false;
        QTest::newRow("no item, joined") << none << true;
        QTest::newRow("one item, joined") << one << true;
    }
    void areasOfFewerThanTwoItemsDoNotSurviveReading()
    {
        QFETCH(QString, area);
        QFETCH(bool, join);
        Corner c;
        const int line = c.south->lane(0)->stopline()->id();
        delete c.area;
        const QByteArray roads = saveNetwork(&c.net);
        // The area is spliced in before the closing tag, so the document differs from the saved
        // roads by this one element. Rows without a place for the id pass through arg() unchanged.
        const QByteArray document = roads.left(roads.lastIndexOf("</Network>"))
                                    + area.arg(line).toUtf8() + "</Network>";
        Network net;
        if (join)
            QCOMPARE(loadNetwork(&net, roads), QString());
        // The spy starts after the roads are loaded, so it counts the removals of the second load
        // alone.
        QSignalSpy removals(&net, &Network::objectRemoved);
        QCOMPARE(loadNetwork(&net, document, join), QString());
        QPointer<NetObject> read = net.findObject(4000);
        QCOMPARE(read.isNull(), !join);
        if (!join) {
            // The network does signal the removal once, but it counts as no change: the diff does
            // not name the area and the saved text equals the roads as they were.
            QCOMPARE(removals.count(), 1);
            QVERIFY(!net.isChanged());
            QVERIFY(!net.toDiff(false).contains(QStringLiteral("walking_area")));
            QCOMPARE(saveNetwork(&net), roads);
        }
        // Deferred deletion normally waits for the event loop, and none runs here, so these events
        // are sent by hand. Ordinary event processing would leave them queued.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!read);
        QVERIFY(net.findChildren<WalkingArea *>().isEmpty());
    }

    void readErrors_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such stop line") << R"(<Item stopline="99"/>)"
                                           << "stopline '99' not found";
        QTest::newRow("stop line not a number") << R"(<Item stopline="x"/>)"
                                                << "stopline 'x' not found";
        QTest::newRow("lane is no crosswalk") << R"(<Item cw="11" lane="11"/>)"
                                              << "crosswalk '11' not found";
        QTest::newRow("no such lane") << R"(<Item cw="30" lane="77"/>)"
                                      << "lane '77' not found";
    }
    void readErrors()
    {
        QFETCH(QString, item);
        QFETCH(QString, message);
        // Id 11 exists but belongs to a lane, which lets one row ask for an object of the wrong
        // type instead of an absent one. The expected message begins with the position of the Item
        // element in this text.
        const QString document =
            R"(<Network><Node id="1" pos="0,0" type="Junction"/><Node id="2" pos="100,0"/>)"
            R"(<Edge id="10" from="1" to="2"><Lane id="11"/></Edge>)"
            R"(<CrossWalk id="30" junc="1" lane1="11" dist1="1" lane2="11" dist2="1"/>)"
            R"(<WalkingArea id="40">)" +
            item + "</WalkingArea></Network>";
        Network net;
        QCOMPARE(loadNetwork(&net, document.toUtf8()), positionPrefix(document, "Item") + message);
    }

    void variantMap()
    {
        Corner c;
        c.area->addStopline(c.west->lane(0)->stopline());
        c.area->addCrossWalk(c.crosswalk, c.west->lane(0), true);
        const QVariantMap map = c.area->toVariantMap(false, false);
        QCOMPARE(map.value(x_stoplines).toList(), QVariantList{c.west->lane(0)->stopline()->id()});
        // A crosswalk is listed as a pair of its id and its start flag. The flag reads false
        // although true was passed, because the west lane decides the end.
        QCOMPARE(map.value(x_crosswalks).toList(),
                 QVariantList{QVariant(QVariantList{c.crosswalk->id(), false})});
        QCOMPARE(c.area->jsonTag(), QString("walking_area"));
        QCOMPARE(c.area->property("className").toString(), QString("Walking area"));
        // The items refer to the crosswalk and the west stop line, which bring in both lanes,
        // their edges and the nodes at either end. The south edge is absent, as no item touches
        // it.
        QCOMPARE(c.area->neededToplevelObjects(),
                 (QSet<NetObject *>{c.crosswalk, c.junction, c.east, c.west, c.east->lane(0),
                                    c.west->lane(0), c.east->end()}));
    }
};

KAV_TEST(TestWalkingArea)
#include "tst_walkingarea.moc"
