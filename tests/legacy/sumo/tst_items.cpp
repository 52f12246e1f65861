// The SUMO item records of the legacy model: edges made from network edges,
// pieces and walking areas, the junction's link order and the shape writer.
#include "sumofixture.h"
#include "testregistry.h"

#include <QBuffer>
#include <QXmlStreamWriter>
#include <QtTest>

namespace {

// Gives, in the edge's own lane order, the index each SUMO lane's source lane has on its network
// edge, so a reversed order shows up as text such as "2", "1", "0". It dereferences lane(), so it
// works just for edges made from network edges: a lane added to a piece by hand has no source lane
// there.
QStringList laneSources(const SUMOEdge &edge)
{
    QStringList list;
    for (const QSharedPointer<SUMOLane> &lane : edge.lanes())
        list << QString::number(lane->lane()->edge()->laneIndex(lane->lane()));
    return list;
}

// A piece edge from (x1, y1) to (x2, y2) metres, named by id.
SUMOEdge *straightEdge(const QString &id, QPointF a, QPointF b)
{
    // An edge's id is its two names joined, so with the second name left null the id is the given
    // name alone and lanes come out as "e_0", "e_1". The caller owns the returned edge.
    return new SUMOEdge(id, QString(), true,
                        GeoPolyline({SumoFixture::at(a), SumoFixture::at(b)}), -1);
}

// The item is taken by non-const reference because saving a shape also widens its bounding
// rectangle, which callers read afterwards.
QString savedShape(SUMOItem &item, const QVector<QPointF> &points)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    // An attribute can be written only while a start tag is open, so the element has to be started
    // before saveShape() runs.
    writer.writeStartElement(QStringLiteral("e"));
    item.saveShape(writer, points);
    // Ending the element straight after its attributes is what makes the text a self-closed "<e
    // .../>", the form the tests compare with.
    writer.writeEndElement();
    return QString::fromUtf8(buffer.data());
}

} // namespace

// QtTest runs the private slots as tests and feeds a slot from the one of the same name ending in
// _data. The tests share no members: each builds its own items, so they can run in any order.
class TestLegacySumoItems : public QObject
{
    Q_OBJECT

private slots:
    void edgeOfBackwardLanes()
    {
        SumoFixture f;
        Node *a = f.node(7, QPointF(-50, 0), Node::Junction);
        Node *b = f.node(8, QPointF(50, 0), Node::Junction);
        // No forward lanes and three backward ones, so lanes 0 to 2 all run from node 8 to node 7.
        Edge *e = f.edge(a, b, 0, 3);
        // The width marks network lane 0, so that it can be recognised after the order is
        // reversed: it must turn up as SUMO lane 2.
        e->lane(0)->setWidth(3.0);
        // The two numbers are the first and last lane index, both included: 0 and 2 give three
        // lanes.
        SUMOEdge edge(e, 0, 2);
        QCOMPARE(edge.id(), QStringLiteral("8-7"));
        QCOMPARE(edge.from(), QStringLiteral("8"));
        QCOMPARE(edge.to(), QStringLiteral("7"));
        QVERIFY(!edge.forward());
        QVERIFY(!edge.isDeadEnd());
        QCOMPARE(laneSources(edge), (QStringList{"2", "1", "0"}));
        QCOMPARE(edge.lanes().at(2)->width(), 3.0);
        QCOMPARE(edge.lanes().at(1)->id(), QStringLiteral("8-7_1"));
        // Every lane as long as the longest; the shape runs against the skeleton.
        QCOMPARE(edge.lanes().at(0)->length(), edge.lanes().at(2)->length());
        // Node 7 lies at x = -50 and node 8 at x = 50, so a shape that follows the traffic starts
        // at the larger x.
        QVERIFY(SumoFixture::metres(edge.shape().constFirst()).x()
                > SumoFixture::metres(edge.shape().constLast()).x());
    }

    void deadEndFlags_data()
    {
        QTest::addColumn<int>("startType");
        QTest::addColumn<int>("endType");
        QTest::addColumn<bool>("deadEnd");
        // One dead end is enough to flag both directions, the edge that leaves it as well as the
        // edge that arrives at it, so both are compared with the same value.
        QTest::newRow("dead end at the start") << int(Node::DeadEnd) << int(Node::Junction) << true;
        QTest::newRow("dead end at the end") << int(Node::Junction) << int(Node::DeadEnd) << true;
        QTest::newRow("junctions") << int(Node::Junction) << int(Node::Controlled) << false;
    }

    void deadEndFlags()
    {
        QFETCH(int, startType);
        QFETCH(int, endType);
        QFETCH(bool, deadEnd);
        SumoFixture f;
        Node *a = f.node(1, QPointF(-50, 0), Node::Type(startType));
        Node *b = f.node(2, QPointF(50, 0), Node::Type(endType));
        // One lane each way: index 0 is the forward lane and index 1 the backward one, which is
        // why the two edges below take the ranges 0 to 0 and 1 to 1.
        Edge *e = f.edge(a, b, 1, 1);
        SUMOEdge forward(e, 0, 0);
        SUMOEdge backward(e, 1, 1);
        QCOMPARE(forward.isDeadEnd(), deadEnd);
        QCOMPARE(backward.isDeadEnd(), deadEnd);
        QVERIFY(forward.forward());
        QVERIFY(!backward.forward());
        // Pieces never are.
        SUMOEdge piece(QStringLiteral("1"), QStringLiteral("s0"), true, GeoPolyline(), -1);
        QVERIFY(!piece.isDeadEnd());
    }

    void pieceEdge()
    {
        SUMOEdge piece(QStringLiteral("s1"), QStringLiteral("15"), false, GeoPolyline(), -1);
        // The names are joined without a separator: "s1" and "15" give "s115". Edges between
        // network nodes have a dash instead, as in "8-7".
        QCOMPARE(piece.id(), QStringLiteral("s115"));
        QCOMPARE(piece.from(), QStringLiteral("s1"));
        QCOMPARE(piece.to(), QStringLiteral("15"));
        QVERIFY(!piece.forward());
        QCOMPARE(piece.priority(), -1);
        QVERIFY(piece.lanes().isEmpty());
        // The first lane added gets index 0, hence "s115_0". It is made from plain values, so
        // lane() stays null and code that walks the lanes has to allow for that.
        QSharedPointer<SUMOLane> lane = piece.addLane(50, 3.0, GeoPolyline(), 256, true);
        QCOMPARE(lane->id(), QStringLiteral("s115_0"));
        QCOMPARE(lane->allowed(), 256);
        QVERIFY(lane->giveWay());
        QVERIFY(!lane->lane());
    }

    void walkingAreaEdge_data()
    {
        QTest::addColumn<bool>("stroke");
        QTest::newRow("outline") << true;
        QTest::newRow("centre line") << false;
    }

    void walkingAreaEdge()
    {
        QFETCH(bool, stroke);
        SumoFixture f;
        // An L of two 20 m legs, so the outline has to get round a corner and not just along a
        // straight line.
        const GeoPolyline line({SumoFixture::at(0, 0), SumoFixture::at(20, 0), SumoFixture::at(20, 20)});
        SUMOEdge area(QStringLiteral(":1_w0"), 4.0, 1.6, line, stroke);
        QCOMPARE(area.function(), QStringLiteral("walkingarea"));
        QVERIFY(area.isWalkingArea());
        // The constructor makes this lane itself; nothing is added by hand.
        QCOMPARE(area.lanes().size(), 1);
        const QSharedPointer<SUMOLane> lane = area.firstLane();
        QCOMPARE(lane->allowed(), int(Split::vcPedestrian));
        QCOMPARE(lane->width(), 4.0);
        QCOMPARE(lane->maxSpeed(), 1.6);
        const GeoPolyline shape = lane->shape();
        if (!stroke) {
            QCOMPARE(shape.points(), line.points());
            return;
        }
        // A closed ring around the line, 2 m off it on both sides.
        QCOMPARE(shape.constFirst(), shape.constLast());
        // Three points on each side and the repeated closing point would make 7, more than 2 * 3 =
        // 6.
        QVERIFY(shape.count() > 2 * line.count());
        // The first leg runs along y = 0, so a ring that starts beside it has its first point at y
        // = 2 or y = -2, half the 4 m width. The absolute value accepts either side, and rounding
        // to millimetres absorbs the error of the geographic conversion.
        QCOMPARE(qRound(qAbs(SumoFixture::metres(shape.constFirst()).y()) * 1000), 2000);
        QVERIFY(!shape.isFlat());
    }

    void crossingEdge()
    {
        SUMOJunction junction(QStringLiteral("12"), QPointF(), GeoShape());
        SUMOEdge crossing(QStringLiteral(":12_c3"), QStringLiteral("a b"), 4.0, 1.3, &junction,
                          GeoPolyline());
        // The crossing takes its from-name from the junction passed in, not from its own id.
        QCOMPARE(crossing.from(), QStringLiteral("12"));
        QVERIFY(crossing.isCrossing());
        QCOMPARE(crossing.junction(), &junction);
        QCOMPARE(crossing.firstLane()->id(), QStringLiteral(":12_c3_0"));
        // Both junctions are built from an id, a point and an empty shape, so it is the leading
        // colon of the id that makes the second one internal.
        QCOMPARE(junction.type(), QStringLiteral("unregulated"));
        QCOMPARE(SUMOJunction(QStringLiteral(":x"), QPointF(), GeoShape()).type(),
                 QStringLiteral("internal"));
    }

    void endAngles_data()
    {
        QTest::addColumn<QPointF>("aEnd");
        QTest::addColumn<QPointF>("bEnd");
        QTest::addColumn<bool>("aFirst");
        QTest::addColumn<bool>("bFirst");
        // Directions of the last segments from the origin in the plane (y to
        // the north; QLineF::angle turns clockwise there): east 0, south 90,
        // west 180, north 270 degrees; less 270: north 0, east 90, south 180,
        // west 270.
        QTest::newRow("east before north") << QPointF(10, 0) << QPointF(0, 10) << true << false;
        // The larger corrected angle sorts first: west 270 comes before east 90. The wrap into 0
        // to 360 matters for north, which is 0 and so last; the bare differences would be 0 for
        // north and -90 for west, putting north first.
        QTest::newRow("west before east") << QPointF(-10, 0) << QPointF(10, 0) << true << false;
        QTest::newRow("north last") << QPointF(0, 10) << QPointF(0, -10) << false << true;
        QTest::newRow("south before east") << QPointF(0, -10) << QPointF(10, 0) << true << false;
        // Equal angles must give false both ways, since a sort needs a strict order.
        QTest::newRow("equal") << QPointF(10, 0) << QPointF(10, 0) << false << false;
    }

    void endAngles()
    {
        QFETCH(QPointF, aEnd);
        QFETCH(QPointF, bEnd);
        QFETCH(bool, aFirst);
        QFETCH(bool, bFirst);
        SumoFixture f;
        QScopedPointer<SUMOEdge> a(straightEdge(QStringLiteral("a"), QPointF(), aEnd));
        QScopedPointer<SUMOEdge> b(straightEdge(QStringLiteral("b"), QPointF(), bEnd));
        // Both argument orders are checked, because a comparator that answered true for both would
        // pass a one-way test and still break a sort.
        QCOMPARE(compareEdgesByEndAngle(a.data(), b.data()), aFirst);
        QCOMPARE(compareEdgesByEndAngle(b.data(), a.data()), bFirst);
    }

    void endAngleOfOnePointShape()
    {
        SumoFixture f;
        QScopedPointer<SUMOEdge> a(straightEdge(QStringLiteral("a"), QPointF(), QPointF(10, 0)));
        SUMOEdge point(QStringLiteral("1"), QStringLiteral("2"), true,
                       GeoPolyline({SumoFixture::at(0, 0)}), -1);
        // A single point has no last segment and so no direction. The comparison then answers
        // false whichever side the point is on, and a null edge gives false too instead of being
        // dereferenced.
        QVERIFY(!compareEdgesByEndAngle(a.data(), &point));
        QVERIFY(!compareEdgesByEndAngle(&point, a.data()));
        QVERIFY(!compareEdgesByEndAngle(nullptr, a.data()));
    }

    void sortConnections()
    {
        SumoFixture f;
        // Two incoming edges: "n" ends heading south (180 after the
        // correction), "e" heading west (270): "e" comes first.
        QScopedPointer<SUMOEdge> north(straightEdge(QStringLiteral("n"), QPointF(0, 50), QPointF(0, 10)));
        QScopedPointer<SUMOEdge> east(straightEdge(QStringLiteral("e"), QPointF(50, 0), QPointF(10, 0)));
        QScopedPointer<SUMOEdge> out(straightEdge(QStringLiteral("o"), QPointF(-10, 0), QPointF(-50, 0)));
        const auto n0 = north->addLane(50, 3, GeoPolyline(), 1, false);
        const auto e0 = east->addLane(50, 3, GeoPolyline(), 1, false);
        const auto e1 = east->addLane(50, 3, GeoPolyline(), 1, false);
        const auto o0 = out->addLane(50, 3, GeoPolyline(), 1, false);
        SUMOJunction junction(QStringLiteral("9"), QPointF(), GeoShape());
        QSharedPointer<SUMOLane> vias[4];
        // An edge made from an id alone; its lanes are numbered as they are added, so vias[0] to
        // vias[3] become ":9_0_0" to ":9_0_3".
        SUMOEdge internal(QStringLiteral(":9_0"));
        for (auto &via : vias)
            via = internal.addLane(50, 3, GeoPolyline(), 1, false);
        QList<SUMOConnection *> made;
        // The links are added in the reverse of the order expected after sorting, and the fifth
        // argument, 1 to 4, is the number they are recognised by later. The returned pointers are
        // collected because the test deletes the links itself.
        made << junction.addConnection(n0, o0, "s", "M", 1, vias[0]);
        made << junction.addConnection(e1, o0, "s", "M", 2, vias[1]);
        made << junction.addConnection(e0, o0, "l", "M", 3, vias[2]);
        made << junction.addConnection(e0, o0, "r", "M", 4, vias[3]);
        for (auto &via : vias)
            junction.addInternalLane(via);
        junction.addIncomingLane(n0);
        junction.addIncomingLane(n0);
        // Adding the same lane twice counts twice here, whereas the list after sorting names it
        // once.
        QCOMPARE(junction.incomingLanes().size(), 2);
        junction.sortConnections();
        // East first, lane 0 before lane 1, the lane's link added last first.
        QStringList order;
        for (int i = 0; i < junction.connectionsCount(); ++i) {
            order << QString::number(junction.connection(i)->netConnectionId());
            QCOMPARE(junction.connection(i)->tlIndex(), i);
        }
        // Edge "e" at 270 goes before "n" at 180. On "e", lane 0 has links 3 and 4, the later one
        // first, then lane 1 has link 2; link 1 from "n" is left for the end.
        QCOMPARE(order, (QStringList{"4", "3", "2", "1"}));
        QStringList internalOrder;
        for (int i = 0; i < junction.internalLanesCount(); ++i)
            internalOrder << junction.internalLane(i)->id();
        // Internal lanes move together with their links: link 4 runs through vias[3], so that lane
        // is now at index 0. Code that uses one index for both lists relies on this.
        QCOMPARE(internalOrder, (QStringList{":9_0_3", ":9_0_2", ":9_0_1", ":9_0_0"}));
        QStringList incoming;
        for (const auto &lane : junction.incomingLanes())
            incoming << lane->id();
        QCOMPARE(incoming, (QStringList{"e_0", "e_1", "n_0"}));
        qDeleteAll(made);
    }

    void sortConnectionsFromCrossingsOnly()
    {
        SumoFixture f;
        SUMOJunction junction(QStringLiteral("9"), QPointF(), GeoShape());
        SUMOEdge c0(QStringLiteral(":9_c0"), QStringLiteral("a b"), 4, 1.3, &junction, GeoPolyline());
        SUMOEdge c1(QStringLiteral(":9_c1"), QStringLiteral("c d"), 4, 1.3, &junction, GeoPolyline());
        SUMOEdge w0(QStringLiteral(":9_w0"), 6, 1.6, GeoPolyline(), false);
        QList<SUMOConnection *> made;
        // Links out of crossings into the walking area, and one into c1.
        made << junction.addConnection(c0.firstLane(), w0.firstLane(), "s", "M", 1, {});
        // These links have no via lane, so the sort can match them to an internal lane only by the
        // lane they lead to.
        made << junction.addConnection(w0.firstLane(), c1.firstLane(), "s", "M", 2, {});
        junction.addInternalLane(c0.firstLane());
        junction.addInternalLane(c1.firstLane());
        junction.addInternalLane(c1.firstLane());
        // Unlike incoming lanes, an internal lane added a second time is ignored: three calls
        // leave two lanes.
        QCOMPARE(junction.internalLanesCount(), 2);
        junction.sortConnections();
        // Nothing moved by incoming edges: each internal lane with the latest
        // link into it, else the first remaining link.
        QCOMPARE(junction.connectionsCount(), 2);
        // No link leads into c0, so it takes the remaining link 1; c1 takes link 2, which ends on
        // it.
        QCOMPARE(junction.connection(0), made.at(0));
        QCOMPARE(junction.connection(1), made.at(1));
        QCOMPARE(junction.internalLane(0), c0.firstLane());
        QCOMPARE(junction.internalLane(1), c1.firstLane());
        QCOMPARE(made.at(0)->tlIndex(), 0);
        QCOMPARE(made.at(1)->tlIndex(), 1);
        // SUMO finds a link's junction through its from-lane: the walking
        // area is an incoming lane, the crossings are not.
        QCOMPARE(junction.incomingLanes(), QList<QSharedPointer<SUMOLane>>{w0.firstLane()});
        qDeleteAll(made);
    }

    void saveShape_data()
    {
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<int>("pairs");
        // Rounded to one decimal this is "1.2,2.3 -3.0,4.0". The values keep clear of a rounding
        // boundary, so the small error of the conversion to geographic points and back cannot
        // change a digit.
        QTest::newRow("two points") << QVector<QPointF>{QPointF(1.24, 2.26), QPointF(-3.04, 4)} << 2;
        QTest::newRow("one point twice") << QVector<QPointF>{QPointF(5, 6)} << 2;
        QTest::newRow("none") << QVector<QPointF>{} << 0;
    }

    // Points in metres from the plane's origin, written in plane metres with
    // one decimal.
    void saveShape()
    {
        QFETCH(QVector<QPointF>, points);
        QFETCH(int, pairs);
        SumoFixture f;
        QVector<QPointF> geo;
        QStringList expected;
        for (const QPointF &p : points) {
            geo << xyToGeo(p);
            expected << QStringLiteral("%1,%2").arg(QString::number(p.x(), 'f', 1),
                                                    QString::number(p.y(), 'f', 1));
        }
        // A lone point is written twice, "5.0,6.0 5.0,6.0", so the shape still has two positions.
        if (expected.size() == 1)
            expected << expected.constFirst();
        // Checks the expectation built above against the data row, not the output of saveShape().
        QCOMPARE(expected.size(), pairs);
        SUMOItem item;
        // With no points the attribute is still written, with an empty value.
        QCOMPARE(savedShape(item, geo),
                 QStringLiteral("<e shape=\"%1\"/>").arg(expected.join(QLatin1Char(' '))));
        if (points.size() == 1)
            QCOMPARE(item.boundingRect().size(), QSizeF(1, 1));
        // Saving is what fills the bounds, so they stay null just when there was no point to save.
        QCOMPARE(item.boundingRect().isNull(), points.isEmpty());
    }

    void saveXY()
    {
        SumoFixture f;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter writer(&buffer);
        writer.writeStartElement(QStringLiteral("e"));
        SUMOItem item;
        item.saveXY(writer, xyToGeo(QPointF(12.34, -5.66)));
        writer.writeEndElement();
        // Rounded to the nearest tenth, not cut off: -5.66 becomes -5.7.
        QCOMPARE(QString::fromUtf8(buffer.data()), QStringLiteral("<e x=\"12.3\" y=\"-5.7\"/>"));
        QCOMPARE(item.boundingRect().size(), QSizeF(1, 1));
    }

    void bounds()
    {
        SUMOItem item;
        QVERIFY(item.boundingRect().isNull());
        item.updateBound(QPointF(10, 20));
        // The first point starts a box of 1 by 1 with the point at its corner, so that the
        // rectangle is no longer null.
        QCOMPARE(item.boundingRect(), QRectF(10, 20, 1, 1));
        item.updateBound(QPointF(15, 18));
        // The bottom stays at 21, one more than the largest y given so far: it comes from the
        // starting box, which later points can only extend.
        QCOMPARE(item.boundingRect(), QRectF(QPointF(10, 18), QPointF(15, 21)));
        item.updateBound(QPointF(5, 30));
        QCOMPARE(item.boundingRect(), QRectF(QPointF(5, 18), QPointF(15, 30)));
    }

    void lengthOfGeographicPoints()
    {
        SumoFixture f;
        // QCOMPARE has no tolerance around zero for doubles, so the empty and one-point shapes
        // must give exactly 0.
        QCOMPARE(SUMOItem::shapeLength({}), 0.0);
        QCOMPARE(SUMOItem::shapeLength({SumoFixture::at(0, 0)}), 0.0);
        // Legs of 30 m and 40 m add up to 70 m; a straight line between the ends would give 50 m.
        // The sum is compared in whole millimetres because the points are geographic.
        QCOMPARE(qRound(SUMOItem::shapeLength(
                     {SumoFixture::at(0, 0), SumoFixture::at(30, 0), SumoFixture::at(30, 40)}) * 1000),
                 70000);
    }
};

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included at
// the end, after the full declaration.
KAV_TEST(TestLegacySumoItems)
#include "tst_items.moc"
