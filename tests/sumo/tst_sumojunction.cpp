// SUMO junctions: their lanes and links, link order and the elements they
// write.
#include "sumotestitems.h"
#include "testregistry.h"

#include <QtTest>

using Kavrela::Connection;
using Kavrela::SUMOConnection;
using namespace SumoTest;

namespace {

// Model connections are only recorded and compared, never used.
Connection *modelConnection(int i)
{
    // The address of each element serves as a distinct non-null pointer, so two tokens can be told
    // apart by comparison alone. The index must stay within 0 to 3, and the result must not be
    // dereferenced, since there is no Connection behind it.
    static char tokens[4];
    return reinterpret_cast<Connection *>(&tokens[i]);
}

// Owns the links a test makes; a junction does not.
struct Links
{
    // Each link may be entered here once, because the destructor deletes each entry. The tests
    // declare Links after the junction, so the links are deleted while the junction still lists
    // them; a junction must therefore not touch its links when it is destroyed.
    QList<SUMOConnection *> all;
    ~Links() { qDeleteAll(all); }

    // Goes through the junction's own factory, which lists the link and gives it the next index.
    // Use it where the junction is to number the link itself; direction, state and network id are
    // fixed because the sorting tests do not look at them.
    SUMOConnection *add(SUMOJunction &junction, const LanePtr &from, const LanePtr &to,
                        const LanePtr &via = LanePtr())
    {
        SUMOConnection *c = junction.addConnection(from, to, QStringLiteral("s"),
                                                   QStringLiteral("O"), 0, via);
        all << c;
        return c;
    }
    // Builds a link that no junction knows yet, with index -1 and no traffic light id. The caller
    // hands it to addConnection(SUMOConnection *) to see what a junction does with a ready-made
    // link.
    SUMOConnection *make(const LanePtr &from, const LanePtr &to, const LanePtr &via = LanePtr())
    {
        auto *c = new SUMOConnection(from, to, QStringLiteral("s"), QStringLiteral("M"), via, -1,
                                     QString(), 0);
        all << c;
        return c;
    }
};

// An edge into the junction at the origin whose last segment runs along dir.
std::unique_ptr<NormalEdge> edgeAlong(const QString &id, const QPointF &dir, int lanes = 1)
{
    // The shape starts 50 units behind the origin and ends on it: dir (1, 0) gives (-50, 0) to (0,
    // 0). The end angle of the edge is thus the angle of dir alone.
    auto edge = std::make_unique<NormalEdge>(id, QStringLiteral("x") + id, QStringLiteral("J"),
                                             line({-dir * 50, QPointF(0, 0)}));
    // Lanes are numbered from 0 in the order they are added, so edge "1" with two lanes has the
    // lanes 1_0 and 1_1. They are given no polyline of their own.
    for (int i = 0; i < lanes; ++i)
        edge->addLane(50, 3, GeoPolyline(), 0, false);
    return edge;
}

// Copies the links out through the index accessors, so a whole order can be compared at once and a
// copy taken before a sort stays as it was.
QList<SUMOConnection *> linksOf(const SUMOJunction &junction)
{
    QList<SUMOConnection *> list;
    for (int i = 0; i < junction.connectionsCount(); ++i)
        list << junction.connection(i);
    return list;
}

// Same copy for the internal lanes, in the order the junction holds them.
QList<LanePtr> internalLanesOf(const SUMOJunction &junction)
{
    QList<LanePtr> list;
    for (int i = 0; i < junction.internalLanesCount(); ++i)
        list << junction.internalLane(i);
    return list;
}

// Reads the incoming lanes back from the written element, so the tests check the order that ends
// up in the output. Skipping empty parts turns an empty attribute into an empty list instead of a
// list with one empty string.
QStringList incLanesOf(SUMOJunction &junction)
{
    const Element e = writtenOne([&](QXmlStreamWriter &w) { junction.save(w); });
    return e.value("incLanes").split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// Qt Test calls the private slots one by one; a slot whose name ends in _data supplies the rows
// for the slot of the same name, which then runs once per row. Each test builds its own junction,
// edges and links, so no state passes from one to the next.
class TestSUMOJunction : public QObject
{
    Q_OBJECT
private slots:
    // The colon counts only as the first character: ":5_1_0" is internal, while "5:1" gets the
    // default type.
    void typeFromId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("type");
        QTest::newRow("internal") << ":5_1_0" << "internal";
        QTest::newRow("plain") << "5" << "unregulated";
        QTest::newRow("colon later") << "5:1" << "unregulated";
    }
    void typeFromId()
    {
        QFETCH(QString, id);
        QFETCH(QString, type);
        const GeoShape shape(QVector<QPointF>{{0, 0}, {1, 0}, {1, 1}});
        // Uses SUMOJunction directly because the type must come from the id here. The other tests
        // set the type themselves through TypedJunction.
        SUMOJunction junction(id, QPointF(2, 3), shape);
        QCOMPARE(junction.id(), id);
        QCOMPARE(junction.type(), type);
        QCOMPARE(junction.pos(), QPointF(2, 3));
        QCOMPARE(junction.shape(), shape);
    }

    // Both rows run the same steps. The type decides whether the links receive the junction id;
    // the index is counted either way.
    void linksOfTrafficLightCarryItsId_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("tl");
        QTest::newRow("traffic light") << "traffic_light" << "11";
        QTest::newRow("priority") << "priority" << "";
    }
    void linksOfTrafficLightCarryItsId()
    {
        QFETCH(QString, type);
        QFETCH(QString, tl);
        TypedJunction junction(QStringLiteral("11"), type);
        auto in = edgeAlong(QStringLiteral("1"), QPointF(1, 0));
        SUMOEdge internal(QStringLiteral(":11_0"));
        // One lane serves as target and as via lane; the test needs no geometry, just a pointer it
        // can recognise.
        const LanePtr via = internal.addLane(50, 3, GeoPolyline(), 0, false);
        Links links;
        // Called without the Links helper so that the direction "l" and the network id 17 differ
        // from the helper's fixed values and can be checked on the link.
        SUMOConnection *first = junction.addConnection(
            in->firstLane(), via, QStringLiteral("l"), QStringLiteral("O"), 17, via);
        // A link created past the helper has to be entered by hand, or nothing deletes it.
        links.all << first;
        SUMOConnection *second = links.add(junction, in->firstLane(), via);
        QCOMPARE(first->tl(), tl);
        QCOMPARE(first->tlIndex(), 0);
        QCOMPARE(second->tlIndex(), 1);
        QCOMPARE(first->dir(), QStringLiteral("l"));
        QCOMPARE(first->netConnectionId(), 17);
        QCOMPARE(first->via(), via);
        QCOMPARE(junction.connectionsCount(), 2);
        QCOMPARE(junction.connection(0), first);
        // An index below zero or equal to the count of 2 gives null instead of reading outside the
        // list.
        QVERIFY(!junction.connection(-1));
        QVERIFY(!junction.connection(2));
        // A link made elsewhere is listed as it is.
        SUMOConnection *outside = links.make(in->firstLane(), via);
        // The link joins the list as its third entry but is not numbered: its index stays -1
        // rather than becoming 2, and even in the traffic light row it does not take over the id
        // "11".
        junction.addConnection(outside);
        // Null is ignored, so the count below is 3 and not 4.
        junction.addConnection(nullptr);
        QCOMPARE(junction.connectionsCount(), 3);
        QCOMPARE(outside->tl(), QString());
        QCOMPARE(outside->tlIndex(), -1);
    }

    void lanesListedOnce()
    {
        TypedJunction junction(QStringLiteral("J"), QStringLiteral("priority"));
        auto a = edgeAlong(QStringLiteral("1"), QPointF(1, 0), 2);
        // Lane 1 goes in first and then the whole edge. Lane 1 is already listed and keeps its
        // place, and lane 0 is appended, which gives 1_1 before 1_0.
        junction.addIncomingLane(a->lanes().at(1));
        junction.addIncomingLanes(a.get());
        // A null lane and a null edge add nothing.
        junction.addIncomingLane(LanePtr());
        junction.addIncomingLanes(nullptr);
        QCOMPARE(incLanesOf(junction), QStringList({"1_1", "1_0"}));

        SUMOEdge internal(QStringLiteral(":J_0"));
        const LanePtr v0 = internal.addLane(50, 3, GeoPolyline(), 0, false);
        const LanePtr v1 = internal.addLane(50, 3, GeoPolyline(), 0, false);
        // The second call for v0 neither lists the lane again nor replaces its model connection,
        // so modelConnection(0) is what the lookup returns further down.
        junction.addInternalLane(v0, modelConnection(0));
        junction.addInternalLane(v0, modelConnection(1));
        // A lane without a model connection is listed all the same. A null lane is dropped even
        // when a connection comes with it, which leaves two lanes.
        junction.addInternalLane(v1, nullptr);
        junction.addInternalLane(LanePtr(), modelConnection(2));
        QCOMPARE(junction.internalLanesCount(), 2);
        QCOMPARE(junction.internalLane(1), v1);
        QVERIFY(!junction.internalLane(2));
        QCOMPARE(junction.internalLaneConnection(v0), modelConnection(0));
        // Null has two meanings here: v1 is listed without a connection, and the edge's lane is
        // not listed at all. A caller cannot tell the two cases apart from the result.
        QVERIFY(!junction.internalLaneConnection(v1));
        QVERIFY(!junction.internalLaneConnection(a->firstLane()));
    }

    void findByViaLane()
    {
        TypedJunction junction(QStringLiteral("J"), QStringLiteral("priority"));
        auto in = edgeAlong(QStringLiteral("1"), QPointF(1, 0));
        SUMOEdge internal(QStringLiteral(":J_0"));
        const LanePtr v0 = internal.addLane(50, 3, GeoPolyline(), 0, false);
        const LanePtr v1 = internal.addLane(50, 3, GeoPolyline(), 0, false);
        Links links;
        // This link ends in v0 and has no via lane. It must not be found by v0, because the search
        // looks at the via lane and not at the target.
        links.add(junction, in->firstLane(), v0);
        // Two links pass through v1; the search returns the one that was added first.
        SUMOConnection *first = links.add(junction, in->firstLane(), v0, v1);
        links.add(junction, in->firstLane(), v0, v1);
        QCOMPARE(junction.findConnectionByViaLane(v1), first);
        // No link runs through v0; the link without via lane does not match
        // a missing lane.
        QVERIFY(!junction.findConnectionByViaLane(v0));
        QVERIFY(!junction.findConnectionByViaLane(LanePtr()));
    }

    void endAnglePredicate()
    {
        // The direction (1, 0) has the angle 0, (0, -1) has 90 and (0, 1) has 270, so the
        // ascending order is east, south, north.
        auto east = edgeAlong(QStringLiteral("1"), QPointF(1, 0));
        auto south = edgeAlong(QStringLiteral("2"), QPointF(0, -1));
        auto north = edgeAlong(QStringLiteral("3"), QPointF(0, 1));
        SUMOEdge shapeless(QStringLiteral(":x"));
        QVERIFY(Kavrela::compareEdgesByEndAngle(east.get(), south.get()));
        QVERIFY(!Kavrela::compareEdgesByEndAngle(south.get(), east.get()));
        QVERIFY(Kavrela::compareEdgesByEndAngle(south.get(), north.get()));
        // The comparison is strict: an edge does not come before itself, as the standard sort
        // algorithms require.
        QVERIFY(!Kavrela::compareEdgesByEndAngle(east.get(), east.get()));
        // An edge without a shape comes neither before nor after another one, and null is accepted
        // and gives false. The predicate alone therefore cannot place such edges; the sort has to
        // treat them separately, as edgesWithoutShapeGoLast checks.
        QVERIFY(!Kavrela::compareEdgesByEndAngle(east.get(), &shapeless));
        QVERIFY(!Kavrela::compareEdgesByEndAngle(&shapeless, east.get()));
        QVERIFY(!Kavrela::compareEdgesByEndAngle(nullptr, east.get()));
    }

    void edgesByEndAngle_data()
    {
        // The column holds the order in which the links are created, given as edge numbers. The
        // expected result is the same for each row.
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("given sorted") << QList<int>{0, 1, 2, 3};
        QTest::newRow("reversed") << QList<int>{3, 2, 1, 0};
        QTest::newRow("mixed") << QList<int>{2, 3, 0, 1};
    }
    void edgesByEndAngle()
    {
        QFETCH(QList<int>, order);
        // Angles 0, 90, 180 and 270.
        const QList<QPointF> dirs{{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
        // The edges sit behind unique pointers so that they keep their addresses while the vector
        // grows.
        std::vector<std::unique_ptr<NormalEdge>> edges;
        for (int i = 0; i < dirs.size(); ++i)
            edges.push_back(edgeAlong(QString::number(i), dirs.at(i)));
        SUMOEdge out(QStringLiteral("out"));
        const LanePtr to = out.addLane(50, 3, GeoPolyline(), 0, false);
        TypedJunction junction(QStringLiteral("J"), QStringLiteral("traffic_light"));
        Links links;
        // Filled with null first so that each link can be stored at its edge's number, whatever
        // the order of creation. The list is then the expected result, since the edges are
        // numbered by ascending angle.
        QList<SUMOConnection *> byEdge;
        for (int i = 0; i < dirs.size(); ++i)
            byEdge << nullptr;
        for (int i : order)
            byEdge[i] = links.add(junction, edges.at(i)->firstLane(), to);
        junction.sortConnections();
        QCOMPARE(linksOf(junction), byEdge);
        // Sorting renumbers the links. In the reversed row the link of edge 3 is created first
        // with index 0 and must end with index 3.
        for (int i = 0; i < byEdge.size(); ++i)
            QCOMPARE(byEdge.at(i)->tlIndex(), i);
        // The test adds no incoming lane itself; the lanes come from the links and follow the
        // sorted order.
        QCOMPARE(incLanesOf(junction), QStringList({"0_0", "1_0", "2_0", "3_0"}));
    }

    void laneByLaneLatestFirst()
    {
        auto in = edgeAlong(QStringLiteral("1"), QPointF(1, 0), 2);
        const LanePtr lane0 = in->lanes().at(0);
        const LanePtr lane1 = in->lanes().at(1);
        SUMOEdge out(QStringLiteral("2"));
        const LanePtr to = out.addLane(50, 3, GeoPolyline(), 0, false);
        TypedJunction junction(QStringLiteral("J"), QStringLiteral("priority"));
        Links links;
        // The link of the higher lane is created first, so the creation order cannot pass for the
        // sorted one.
        SUMOConnection *fromLane1 = links.add(junction, lane1, to);
        SUMOConnection *c1 = links.add(junction, lane0, to);
        SUMOConnection *c2 = links.add(junction, lane0, to);
        junction.sortConnections();
        // Lower lanes come first, and within a lane the link added last leads. The indices on
        // creation were 0 for fromLane1, 1 for c1 and 2 for c2; after the sort c2 has 0 and
        // fromLane1 has 2.
        QCOMPARE(linksOf(junction), (QList<SUMOConnection *>{c2, c1, fromLane1}));
        QCOMPARE(c2->tlIndex(), 0);
        QCOMPARE(fromLane1->tlIndex(), 2);
        QCOMPARE(incLanesOf(junction), QStringList({"1_0", "1_1"}));
    }

    void internalLanesFollowTheirLinks()
    {
        auto east = edgeAlong(QStringLiteral("1"), QPointF(1, 0));
        auto west = edgeAlong(QStringLiteral("2"), QPointF(-1, 0));
        SUMOEdge out(QStringLiteral("3"));
        const LanePtr to = out.addLane(50, 3, GeoPolyline(), 0, false);
        SUMOEdge internal(QStringLiteral(":J_0"));
        const LanePtr viaWest = internal.addLane(50, 3, GeoPolyline(), 0, false);
        const LanePtr viaEast = internal.addLane(50, 3, GeoPolyline(), 0, false);
        // The second piece of a split movement stands in the junction's list
        // in place of the first one.
        SUMOEdge split(QStringLiteral(":J_1"));
        const LanePtr firstPiece = split.addLane(50, 3, GeoPolyline(), 0, false);
        const LanePtr secondPiece = split.addLane(50, 3, GeoPolyline(), 0, false);
        // This link from the first piece to the second lets the sort get from a link's via lane to
        // the lane that the junction lists.
        firstPiece->setLinkedLane(secondPiece);
        // Used as a via lane below but not added to the junction, so its link must not bring a
        // lane into the sorted list.
        const LanePtr unused = internal.addLane(50, 3, GeoPolyline(), 0, false);

        TypedJunction junction(QStringLiteral("J"), QStringLiteral("priority"));
        // The lanes go in as west, split, east, which differs from the expected order, so the sort
        // has to move them.
        junction.addInternalLane(viaWest, nullptr);
        junction.addInternalLane(secondPiece, nullptr);
        junction.addInternalLane(viaEast, nullptr);
        Links links;
        SUMOConnection *westLink = links.add(junction, west->firstLane(), to, viaWest);
        SUMOConnection *eastLink = links.add(junction, east->firstLane(), to, viaEast);
        SUMOConnection *splitLink = links.add(junction, east->firstLane(), to, firstPiece);
        SUMOConnection *orphanVia = links.add(junction, west->firstLane(), to, unused);
        junction.sortConnections();
        // East has the angle 0 and west 180, and within each lane the later link leads: splitLink
        // before eastLink, then orphanVia before westLink.
        QCOMPARE(linksOf(junction),
                 (QList<SUMOConnection *>{splitLink, eastLink, orphanVia, westLink}));
        // Following the links in that order, splitLink yields secondPiece by way of firstPiece,
        // eastLink yields viaEast, orphanVia yields nothing and westLink yields viaWest.
        QCOMPARE(internalLanesOf(junction), (QList<LanePtr>{secondPiece, viaEast, viaWest}));
    }

    void crossingsAfterTheEdges()
    {
        // An incoming road lane, a walking area entering a crossing, and a
        // crossing leaving into a walking area.
        auto road = edgeAlong(QStringLiteral("1"), QPointF(0, 1));
        SUMOEdge out(QStringLiteral("2"));
        const LanePtr toRoad = out.addLane(50, 3, GeoPolyline(), 0, false);
        // Walking areas and crossings bring their lane with them from the constructor, so addLane
        // is not called for them.
        SUMOEdge walkingArea(QStringLiteral(":J_w0"), 2, 5, line({{0, 0}, {1, 0}}), false);
        SUMOEdge otherArea(QStringLiteral(":J_w1"), 2, 5, line({{0, 0}, {1, 0}}), false);
        SUMOEdge crossing(QStringLiteral(":J_c0"), QStringLiteral("1 2"), 4, 5, nullptr,
                          line({{0, 0}, {0, 8}}));
        SUMOEdge secondCrossing(QStringLiteral(":J_c1"), QStringLiteral("1"), 4, 5, nullptr,
                                line({{0, 0}, {8, 0}}));
        SUMOEdge internal(QStringLiteral(":J_0"));
        const LanePtr via = internal.addLane(50, 3, GeoPolyline(), 0, false);

        TypedJunction junction(QStringLiteral("J"), QStringLiteral("traffic_light"));
        // A crossing stands ahead of the road's via lane here, so the test fails if the sort
        // leaves the internal lanes as they were added.
        junction.addInternalLane(crossing.firstLane(), nullptr);
        junction.addInternalLane(via, nullptr);
        junction.addInternalLane(secondCrossing.firstLane(), nullptr);
        Links links;
        SUMOConnection *intoCrossing =
            links.add(junction, walkingArea.firstLane(), crossing.firstLane());
        SUMOConnection *leaving =
            links.add(junction, crossing.firstLane(), otherArea.firstLane());
        SUMOConnection *roadLink = links.add(junction, road->firstLane(), toRoad, via);
        // The second crossing has no link recorded into it: it takes the
        // first link left over.
        junction.sortConnections();
        // The road link comes first. Then the crossings are taken in turn: the first gets the link
        // that leads into it, and the second, which has none, falls back to the same link.
        QCOMPARE(linksOf(junction),
                 (QList<SUMOConnection *>{roadLink, intoCrossing, intoCrossing}));
        QCOMPARE(internalLanesOf(junction),
                 (QList<LanePtr>{via, crossing.firstLane(), secondCrossing.firstLane()}));
        // Listed twice, the link keeps its last position.
        QCOMPARE(roadLink->tlIndex(), 0);
        // intoCrossing stands at positions 1 and 2; numbering runs through the list, so 2
        // overwrites 1.
        QCOMPARE(intoCrossing->tlIndex(), 2);
        // A link that starts on a crossing is left out of the sorted list. The object itself lives
        // on in Links.
        QVERIFY(!linksOf(junction).contains(leaving));
        // The walking area's lane is written once although its link is listed twice, and the lane
        // of the crossing is not among the incoming lanes.
        QCOMPARE(incLanesOf(junction), QStringList({"1_0", ":J_w0_0"}));
    }

    void linksFromCrossingsDropped()
    {
        auto road = edgeAlong(QStringLiteral("1"), QPointF(0, 1));
        SUMOEdge crossing(QStringLiteral(":J_c0"), QStringLiteral("1"), 4, 5, nullptr,
                          line({{0, 0}, {0, 8}}));
        SUMOEdge walkingArea(QStringLiteral(":J_w0"), 2, 5, line({{0, 0}, {1, 0}}), false);
        SUMOEdge out(QStringLiteral("2"));
        const LanePtr to = out.addLane(50, 3, GeoPolyline(), 0, false);
        TypedJunction junction(QStringLiteral("J"), QStringLiteral("priority"));
        Links links;
        // This junction has no internal lanes, so the sort has no crossing to find a link for, and
        // the link that starts on a crossing simply disappears.
        links.add(junction, crossing.firstLane(), walkingArea.firstLane());
        SUMOConnection *roadLink = links.add(junction, road->firstLane(), to);
        // A link whose from-lane belongs to no edge is skipped as well.
        SUMOConnection *edgeless = links.make(LanePtr(new SUMOLane(nullptr, 5, 2, GeoPolyline(), 0,
                                                                   0, false)),
                                              to);
        junction.addConnection(edgeless);
        junction.sortConnections();
        QCOMPARE(linksOf(junction), QList<SUMOConnection *>{roadLink});
        // The dropped links leave no trace among the incoming lanes either; just the road's lane
        // remains.
        QCOMPARE(incLanesOf(junction), QStringList({"1_0"}));
    }

    void edgesWithoutShapeGoLast()
    {
        // Built from an id alone, so the edge has a lane but no shape and hence no end angle.
        SUMOEdge shapeless(QStringLiteral(":J_9"));
        shapeless.addLane(50, 3, GeoPolyline(), 0, false);
        auto north = edgeAlong(QStringLiteral("1"), QPointF(0, 1));
        auto east = edgeAlong(QStringLiteral("2"), QPointF(1, 0));
        SUMOEdge out(QStringLiteral("3"));
        const LanePtr to = out.addLane(50, 3, GeoPolyline(), 0, false);
        TypedJunction junction(QStringLiteral("J"), QStringLiteral("priority"));
        Links links;
        SUMOConnection *a = links.add(junction, north->firstLane(), to);
        SUMOConnection *b = links.add(junction, shapeless.firstLane(), to);
        SUMOConnection *c = links.add(junction, east->firstLane(), to);
        junction.sortConnections();
        // East with the angle 0 comes first and north with 270 next. The link from the shapeless
        // edge was created between the two and moves to the end.
        QCOMPARE(linksOf(junction), (QList<SUMOConnection *>{c, a, b}));
    }

    void sortingTwiceKeepsOrder()
    {
        auto north = edgeAlong(QStringLiteral("1"), QPointF(0, 1));
        auto east = edgeAlong(QStringLiteral("2"), QPointF(1, 0), 2);
        SUMOEdge out(QStringLiteral("3"));
        const LanePtr to = out.addLane(50, 3, GeoPolyline(), 0, false);
        TypedJunction junction(QStringLiteral("J"), QStringLiteral("priority"));
        Links links;
        // Created in the reverse of the sorted order: the first sort has to bring east lane 0 to
        // the front, then east lane 1, then north.
        links.add(junction, north->firstLane(), to);
        links.add(junction, east->lanes().at(1), to);
        links.add(junction, east->firstLane(), to);
        junction.sortConnections();
        // The copy must be taken between the two calls, as the second sort works on the junction's
        // own list.
        const QList<SUMOConnection *> once = linksOf(junction);
        junction.sortConnections();
        QCOMPARE(linksOf(junction), once);
    }

    void junctionElement()
    {
        const GeoShape shape(QVector<QPointF>{{-2, -2}, {2, -2}, {2, 2}});
        // The x value of 0.04 shows the rounding: coordinates are written with one decimal, so it
        // becomes 0.0, while 5 becomes 5.0.
        TypedJunction junction(QStringLiteral("11"), QStringLiteral("traffic_light"),
                               QPointF(0.04, 5), shape);
        auto in = edgeAlong(QStringLiteral("1"), QPointF(1, 0), 2);
        SUMOEdge internal(QStringLiteral(":11_0"));
        junction.addIncomingLanes(in.get());
        junction.addInternalLane(internal.addLane(50, 3, GeoPolyline(), 0, false), nullptr);
        // A request takes its index from the order of the calls, so the second one is written with
        // index 1. The two differ in their values so that a mix-up would show.
        junction.addRequest(QStringLiteral("00"), QStringLiteral("01"), QStringLiteral("0"));
        junction.addRequest(QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("1"));
        const Element e = writtenOne([&](QXmlStreamWriter &w) { junction.save(w); });
        QCOMPARE(e.name, QStringLiteral("junction"));
        // The order of the attributes is checked as well as their presence.
        QCOMPARE(e.attributeNames(),
                 QStringList({"id", "type", "x", "y", "incLanes", "intLanes", "shape"}));
        QCOMPARE(e.value("type"), QStringLiteral("traffic_light"));
        QCOMPARE(e.value("x"), QStringLiteral("0.0"));
        QCOMPARE(e.value("y"), QStringLiteral("5.0"));
        QCOMPARE(e.value("incLanes"), QStringLiteral("1_0 1_1"));
        QCOMPARE(e.value("intLanes"), QStringLiteral(":11_0_0"));
        QCOMPARE(e.value("shape"), QStringLiteral("-2.0,-2.0 2.0,-2.0 2.0,2.0"));
        QCOMPARE(e.children.size(), 2);
        const Element second = e.children.at(1);
        QCOMPARE(second.name, QStringLiteral("request"));
        QCOMPARE(second.attributeNames(), QStringList({"index", "response", "foes", "cont"}));
        QCOMPARE(second.value("index"), QStringLiteral("1"));
        QCOMPARE(second.value("response"), QStringLiteral("10"));
        QCOMPARE(second.value("cont"), QStringLiteral("1"));
        // The shape alone would give a box of 4 by 4. The position at y 5 counts too, and the box
        // reaches y 6, one unit beyond it, so the height from -2 is 8.
        QCOMPARE(junction.boundingRect(), QRectF(-2, -2, 4, 8));
    }

    void deadEndElement()
    {
        TypedJunction junction(QStringLiteral("4"), QStringLiteral("dead_end"), QPointF(1, 2));
        const Element e = writtenOne([&](QXmlStreamWriter &w) { junction.save(w); });
        // Without lanes and without a shape, the attributes incLanes, intLanes and shape are left
        // out rather than written empty.
        QCOMPARE(e.attributeNames(), QStringList({"id", "type", "x", "y"}));
        QVERIFY(e.children.isEmpty());
        QVERIFY(written([&](QXmlStreamWriter &w) { junction.saveTlLogic(w); }).isEmpty());
    }

    void tlLogicPlaceholder_data()
    {
        // The state has one letter per request: four requests give "OOOO".
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("state");
        QTest::newRow("one link") << 1 << "O";
        QTest::newRow("four links") << 4 << "OOOO";
    }
    void tlLogicPlaceholder()
    {
        QFETCH(int, requests);
        QFETCH(QString, state);
        TypedJunction junction(QStringLiteral("11"), QStringLiteral("traffic_light"));
        // Requests alone determine the length of the state; no link is added to this junction.
        for (int i = 0; i < requests; ++i)
            junction.addRequest(QStringLiteral("0000"), QStringLiteral("0000"),
                                QStringLiteral("0"));
        const Element e = writtenOne([&](QXmlStreamWriter &w) { junction.saveTlLogic(w); });
        QCOMPARE(e.name, QStringLiteral("tlLogic"));
        QCOMPARE(e.attributeNames(), QStringList({"id", "type", "programID", "offset"}));
        QCOMPARE(e.value("id"), QStringLiteral("11"));
        QCOMPARE(e.value("type"), QStringLiteral("static"));
        QCOMPARE(e.value("programID"), QStringLiteral("0"));
        QCOMPARE(e.value("offset"), QStringLiteral("0"));
        QCOMPARE(e.children.size(), 1);
        const Element phase = e.children.constFirst();
        QCOMPARE(phase.name, QStringLiteral("phase"));
        QCOMPARE(phase.attributeNames(), QStringList({"duration", "state"}));
        QCOMPARE(phase.value("duration"), QStringLiteral("1"));
        QCOMPARE(phase.value("state"), state);
        // The same requests also appear as children of the junction element, so the two outputs
        // agree on their number.
        const Element j = writtenOne([&](QXmlStreamWriter &w) { junction.save(w); });
        QCOMPARE(j.children.size(), requests);
    }

    // SUMO rejects a phase with an empty state and a priority or signalised
    // junction without right-of-way logic: a junction that no link passes
    // writes no program and is written as a dead end.
    void withoutLinks_data()
    {
        // Just the traffic light and priority rows change their type on writing; the other three
        // are written as they are.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("writtenType");
        QTest::newRow("traffic light") << "traffic_light" << "dead_end";
        QTest::newRow("priority") << "priority" << "dead_end";
        QTest::newRow("unregulated") << "unregulated" << "unregulated";
        QTest::newRow("internal") << "internal" << "internal";
        QTest::newRow("dead end") << "dead_end" << "dead_end";
    }
    void withoutLinks()
    {
        QFETCH(QString, type);
        QFETCH(QString, writtenType);
        TypedJunction junction(QStringLiteral("11"), type, QPointF(1, 2));
        // The change concerns the written element alone: the junction itself keeps the type it was
        // given.
        QCOMPARE(junction.type(), type);
        QVERIFY(written([&](QXmlStreamWriter &w) { junction.saveTlLogic(w); }).isEmpty());
        Element j = writtenOne([&](QXmlStreamWriter &w) { junction.save(w); });
        QCOMPARE(j.value("type"), writtenType);
        QVERIFY(j.children.isEmpty());
        // With a link it is written as it is.
        junction.addRequest(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
        j = writtenOne([&](QXmlStreamWriter &w) { junction.save(w); });
        QCOMPARE(j.value("type"), type);
        // With the request in place a traffic light writes its one tlLogic element, while the
        // other types still write none.
        QCOMPARE(written([&](QXmlStreamWriter &w) { junction.saveTlLogic(w); }).size(),
                 type == QLatin1String("traffic_light") ? 1 : 0);
    }

    void onlyTrafficLightsWriteTlLogic_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("priority") << "priority";
        QTest::newRow("internal") << "internal";
        QTest::newRow("unregulated") << "unregulated";
    }
    void onlyTrafficLightsWriteTlLogic()
    {
        QFETCH(QString, type);
        TypedJunction junction(QStringLiteral("11"), type);
        // A request is present, so the missing program is due to the type and not to a junction
        // without requests.
        junction.addRequest(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
        QVERIFY(written([&](QXmlStreamWriter &w) { junction.saveTlLogic(w); }).isEmpty());
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the .moc file has to be included after it;
// without that include the class has no meta-object and the test does not link.
KAV_TEST(TestSUMOJunction)
#include "tst_sumojunction.moc"
