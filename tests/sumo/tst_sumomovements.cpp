// The movements through SUMO junctions: directions, internal lanes and their
// splits at conflicts, internal junctions, link states and the junctions'
// requests, and the turnarounds of a junction whose node is not registered.
#include "sumofixtures.h"
#include "sumotestitems.h"
#include "testregistry.h"

#include <QtTest>

using namespace SumoFixture;
using SumoTest::Element;

namespace {

// The links made for a lane connection: the junction link, then the links
// leaving its internal lanes.
QList<SUMOConnection *> linksOf(const SUMONetPrivate &model, Connection *connection)
{
    QList<SUMOConnection *> list;
    const QList<QSharedPointer<SUMOLane>> lanes = model.connectionLanes.values(connection);
    for (SUMOConnection *link : allLinks(model)) {
        if (link->netConnectionId() == connection->id() || lanes.contains(link->from()))
            list.append(link);
    }
    return list;
}

SUMOConnection *junctionLinkOf(const SUMONetPrivate &model, Connection *connection)
{
    for (SUMOConnection *link : model.connections) {
        if (link->netConnectionId() == connection->id())
            return link;
    }
    return nullptr;
}

// Row index of a link in its junction's requests.
Element requestOf(SUMOJunction *junction, SUMOConnection *link)
{
    return junctionElement(junction).children.value(link->tlIndex());
}

// A junction at the origin with arms to dead ends 100 m away; an arm named
// in ins gets an edge into the junction, one named in outs an edge out.
struct Arms
{
    Node *centre = nullptr;
    QHash<QString, Edge *> in;
    QHash<QString, Edge *> out;
};

Arms buildArms(Network *net, Node::Type type, const QStringList &ins, const QStringList &outs,
               int lanes = 1, double width = 3.5)
{
    Arms a;
    a.centre = addNode(net, QPointF(0, 0), type);
    const QHash<QString, QPointF> ends = {{"west", QPointF(-100, 0)},
                                          {"east", QPointF(100, 0)},
                                          {"south", QPointF(0, -100)},
                                          {"north", QPointF(0, 100)}};
    for (const QString &arm : QStringList{"west", "east", "south", "north"}) {
        if (!ins.contains(arm) && !outs.contains(arm))
            continue;
        Node *end = addNode(net, ends.value(arm), Node::DeadEnd);
        if (ins.contains(arm))
            a.in.insert(arm, addRoad(net, end, a.centre, lanes, width));
        if (outs.contains(arm))
            a.out.insert(arm, addRoad(net, a.centre, end, lanes, width));
    }
    return a;
}

} // namespace

class TestSUMOMovements : public QObject
{
    Q_OBJECT
private slots:
    // The direction of a straight movement through the T junction by its
    // "sumo_dir": empty and unknown letters keep it straight.
    void directionProperty_data()
    {
        QTest::addColumn<QVariant>("property");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<int>("internalLanes");
        QTest::newRow("unset") << QVariant() << "s" << 1;
        QTest::newRow("empty") << QVariant(QString()) << "s" << 1;
        QTest::newRow("turnaround letter") << QVariant("t") << "s" << 1;
        QTest::newRow("right") << QVariant("r") << "r" << 1;
        // As a left turn it would wait before the first movement it
        // crosses, but this junction leaves no room to wait inside clear of
        // the movements it meets: it waits at its stop line.
        QTest::newRow("left") << QVariant("l") << "l" << 1;
    }
    void directionProperty()
    {
        QFETCH(QVariant, property);
        QFETCH(QString, dir);
        QFETCH(int, internalLanes);
        Network net;
        const TJunction t = buildTJunction(&net);
        Connection *straight = connectionBetween(t.in.value("west"), t.out.value("east"));
        straight->setProperty("sumo_dir", property);
        SUMONetPrivate model(&net);
        SUMOConnection *link = junctionLinkOf(model, straight);
        QVERIFY(link);
        QCOMPARE(link->dir(), dir);
        QCOMPARE(model.connectionLanes.values(straight).size(), internalLanes);
    }

    void leftTurnWithoutConflict()
    {
        Network net;
        const Arms a = buildArms(&net, Node::Junction, {"south"}, {"west"});
        Connection *left =
            addConnection(&net, a.in.value("south")->lane(0), a.out.value("west")->lane(0));
        SUMONetPrivate model(&net);
        SUMOConnection *link = junctionLinkOf(model, left);
        QCOMPARE(link->dir(), QStringLiteral("l"));
        QVERIFY(!link->forcedCont());
        QCOMPARE(model.connectionLanes.values(left).size(), 1);
        QVERIFY(model.internalJunctions.isEmpty());
        QVERIFY(model.splitEdges.isEmpty());
        QCOMPARE(model.internalConnections.size(), 1);
        // Without an internal junction it has nowhere inside to wait: it
        // does not continue past its stop line unasked.
        QCOMPARE(requestOf(model.junctions.first(), link).value("cont"), QStringLiteral("0"));
    }

    // A left turn along (0, 0)-(20, 0) crosses two movements from a northern
    // arm at 10 m and 15 m; it waits before the nearest (or farthest) less
    // the width of the crossing movement's lane, and at least 3 m clear of
    // the movements it crosses unless an offset was set. No two arms'
    // lanes overlap, so the junction takes nothing off them.
    void splitDistance_data()
    {
        QTest::addColumn<double>("crossedWidth");
        QTest::addColumn<QVariant>("offset");
        QTest::addColumn<bool>("farthest");
        QTest::addColumn<double>("split");
        QTest::newRow("nearest") << 3.0 << QVariant() << false << 7.0;
        QTest::newRow("with offset") << 3.0 << QVariant(2.0) << false << 9.0;
        QTest::newRow("offset as text") << 3.0 << QVariant("2") << false << 9.0;
        QTest::newRow("offset no number") << 3.0 << QVariant("abc") << false << 7.0;
        // The wide lane leaves no room to pull back by its width; the turn
        // still waits 3 m clear of the movement it crosses.
        QTest::newRow("lane wider than the distance") << 12.0 << QVariant() << false << 7.0;
        QTest::newRow("farthest") << 3.0 << QVariant() << true << 12.0;
        QTest::newRow("farthest with offset") << 3.0 << QVariant(-1) << true << 11.0;
    }
    void splitDistance()
    {
        QFETCH(double, crossedWidth);
        QFETCH(QVariant, offset);
        QFETCH(bool, farthest);
        QFETCH(double, split);
        Network net;
        Arms a = buildArms(&net, Node::Junction, {"south"}, {"west"});
        Node *northWestEnd = addNode(&net, QPointF(-10, 100), Node::DeadEnd);
        Node *eastEnd = addNode(&net, QPointF(100, 10), Node::DeadEnd);
        Node *northEnd = addNode(&net, QPointF(10, 100), Node::DeadEnd);
        Edge *fromNorth = addRoad(&net, northWestEnd, a.centre, 1, crossedWidth);
        Edge *toEast = addRoad(&net, a.centre, eastEnd);
        Edge *toNorth = addRoad(&net, a.centre, northEnd);
        Connection *left =
            addConnection(&net, a.in.value("south")->lane(0), a.out.value("west")->lane(0));
        Connection *first = addConnection(&net, fromNorth->lane(0), toEast->lane(0));
        Connection *second = addConnection(&net, fromNorth->lane(0), toNorth->lane(0));
        QVERIFY(left->setSkeleton(GeoPolyline(QLineF(0, 0, 20, 0))));
        QVERIFY(first->setSkeleton(GeoPolyline(QLineF(10, -5, 10, 5))));
        QVERIFY(second->setSkeleton(GeoPolyline(QLineF(15, -5, 15, 5))));
        left->setProperty("sumo_dir", "l");
        left->setProperty("sumo_ie_offset", offset);
        left->setProperty("sumo_far_cp", farthest);
        SUMONetPrivate model(&net);

        const QList<QSharedPointer<SUMOLane>> lanes = model.connectionLanes.values(left);
        QCOMPARE(lanes.size(), 2);
        QCOMPARE(lanes.last()->shape(), GeoPolyline(QLineF(0, 0, split, 0)));
        QCOMPARE(lanes.first()->shape(), GeoPolyline(QLineF(split, 0, 20, 0)));
        SUMOJunction *internal = model.findJunction(lanes.last()->id());
        QVERIFY(internal);
        QCOMPARE(internal->pos(), QPointF(split, 0));
        // A left turn is not forced on: it may wait inside the junction,
        // where there is room to.
        QVERIFY(!junctionLinkOf(model, left)->forcedCont());
        QCOMPARE(requestOf(model.junctions.first(), junctionLinkOf(model, left)).value("cont"),
                 split >= 2.0 ? QStringLiteral("1") : QStringLiteral("0"));
        // It shares its first internal edge with nothing.
        QCOMPARE(model.splitEdges.value(left), lanes.last()->edge());
        QCOMPARE(lanes.last()->edge()->lanes().size(), 1);
    }

    // Two left turns from one lane onto two lanes of one edge share their
    // first internal edge: one lane each, then an internal edge each.
    void leftTurnsOntoOneEdgeShareTheirFirstEdge()
    {
        Network net;
        const TJunction t = buildTJunction(&net);
        Edge *wide = addRoad(&net, t.centre, addNode(&net, QPointF(0, -100), Node::DeadEnd), 2);
        Connection *outer = addConnection(&net, t.in.value("east")->lane(0), wide->lane(0));
        Connection *inner = addConnection(&net, t.in.value("east")->lane(0), wide->lane(1));
        SUMONetPrivate model(&net);
        const QList<QSharedPointer<SUMOLane>> outerLanes = model.connectionLanes.values(outer);
        const QList<QSharedPointer<SUMOLane>> innerLanes = model.connectionLanes.values(inner);
        QCOMPARE(outerLanes.size(), 2);
        QCOMPARE(innerLanes.size(), 2);
        SUMOEdge *shared = model.splitEdges.value(outer);
        QVERIFY(shared);
        QVERIFY(!model.splitEdges.contains(inner));
        QCOMPARE(shared->lanes(),
                 QList<QSharedPointer<SUMOLane>>({outerLanes.last(), innerLanes.last()}));
        QCOMPARE(innerLanes.last()->id(), shared->id() + "_1");
        QVERIFY(outerLanes.first()->edge() != innerLanes.first()->edge());
        QVERIFY(model.findJunction(shared->id() + "_0"));
        QVERIFY(model.findJunction(shared->id() + "_1"));
    }

    // Every link made for a connection keeps clear as its "sumo_keepClear"
    // says, or keeps clear without it.
    void keepClear_data()
    {
        QTest::addColumn<QVariant>("property");
        QTest::addColumn<bool>("keepClear");
        QTest::newRow("unset") << QVariant() << true;
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("text false") << QVariant("false") << false;
    }
    void keepClear()
    {
        QFETCH(QVariant, property);
        QFETCH(bool, keepClear);
        Network net;
        const TJunction t = buildTJunction(&net);
        Connection *straight = connectionBetween(t.in.value("west"), t.out.value("east"));
        Connection *left = connectionBetween(t.in.value("east"), t.out.value("south"));
        straight->setProperty("sumo_keepClear", property);
        left->setProperty("sumo_keepClear", property);
        SUMONetPrivate model(&net);
        // The left turn has no room to wait inside this junction: one
        // internal lane, like the straight movement.
        for (Connection *connection : {straight, left}) {
            const QList<SUMOConnection *> links = linksOf(model, connection);
            QCOMPARE(links.size(), 2);
            for (SUMOConnection *link : links)
                QCOMPARE(!linkElement(link).has("keepClear"), keepClear);
        }
        // The other movements keep clear.
        for (SUMOConnection *link :
             linksOf(model, connectionBetween(t.in.value("south"), t.out.value("west"))))
            QVERIFY(!linkElement(link).has("keepClear"));
    }

    void contProperty()
    {
        Network net;
        const TJunction t = buildTJunction(&net);
        Connection *straight = connectionBetween(t.in.value("west"), t.out.value("east"));
        Connection *left = connectionBetween(t.in.value("east"), t.out.value("south"));
        straight->setProperty("sumo_cont", "1");
        left->setProperty("sumo_cont", "0");
        SUMONetPrivate model(&net);
        SUMOJunction *junction = model.junctions.first();
        QCOMPARE(requestOf(junction, junctionLinkOf(model, straight)).value("cont"),
                 QStringLiteral("1"));
        QCOMPARE(requestOf(junction, junctionLinkOf(model, left)).value("cont"),
                 QStringLiteral("0"));
        // Derived: this left turn has no room to wait inside the junction
        // (it meets the other road's lane right after its stop line), so it
        // waits at its stop line.
        Connection *otherLeft = connectionBetween(t.in.value("south"), t.out.value("west"));
        QCOMPARE(requestOf(junction, junctionLinkOf(model, otherLeft)).value("cont"),
                 QStringLiteral("0"));
    }

    // Two straight movements crossing at a signalised junction, from the
    // west (link 0) and from the south (link 1): who yields.
    void rightOfWay_data()
    {
        QTest::addColumn<int>("westClasses");
        QTest::addColumn<bool>("westGivesWay");
        QTest::addColumn<bool>("southGivesWay");
        QTest::addColumn<QString>("westResponse");
        QTest::addColumn<QString>("southResponse");
        const int cars = Lane::defaultAllowed;
        // The movement from the right (south) goes first.
        QTest::newRow("equal") << cars << false << false << "10"
                               << "00";
        QTest::newRow("west gives way") << cars << true << false << "10"
                                        << "00";
        QTest::newRow("south gives way") << cars << false << true << "00"
                                         << "01";
        QTest::newRow("both give way") << cars << true << true << "10"
                                       << "00";
        QTest::newRow("tram from the west") << int(Lane::vcTram) << false << false << "00"
                                            << "01";
        QTest::newRow("tram gives way") << int(Lane::vcTram) << true << false << "10"
                                        << "00";
    }
    void rightOfWay()
    {
        QFETCH(int, westClasses);
        QFETCH(bool, westGivesWay);
        QFETCH(bool, southGivesWay);
        QFETCH(QString, westResponse);
        QFETCH(QString, southResponse);
        Network net;
        const Arms a = buildArms(&net, Node::Controlled, {"west", "south"}, {"east", "north"});
        a.in.value("west")->lane(0)->setAllowed(Lane::VehicleClasses(westClasses));
        a.out.value("east")->lane(0)->setAllowed(Lane::VehicleClasses(westClasses));
        a.in.value("west")->lane(0)->setGiveWay(westGivesWay);
        a.in.value("south")->lane(0)->setGiveWay(southGivesWay);
        Connection *fromWest =
            addConnection(&net, a.in.value("west")->lane(0), a.out.value("east")->lane(0));
        Connection *fromSouth =
            addConnection(&net, a.in.value("south")->lane(0), a.out.value("north")->lane(0));
        SUMONetPrivate model(&net);

        SUMOJunction *junction = model.junctions.first();
        QCOMPARE(junction->type(), QStringLiteral("traffic_light"));
        SUMOConnection *west = junctionLinkOf(model, fromWest);
        SUMOConnection *south = junctionLinkOf(model, fromSouth);
        QCOMPARE(west->tlIndex(), 0);
        QCOMPARE(south->tlIndex(), 1);
        QCOMPARE(west->tl(), idOf(a.centre));
        const Element e = junctionElement(junction);
        QCOMPARE(e.children.size(), 2);
        QCOMPARE(e.children.at(0).value("response"), westResponse);
        QCOMPARE(e.children.at(1).value("response"), southResponse);
        QCOMPARE(e.children.at(0).value("foes"), QStringLiteral("10"));
        QCOMPARE(e.children.at(1).value("foes"), QStringLiteral("01"));
        // The link that yields is minor, the other major.
        QCOMPARE(stateOf(west),
                 westResponse == QLatin1String("10") ? QStringLiteral("m") : QStringLiteral("M"));
        QCOMPARE(stateOf(south),
                 southResponse == QLatin1String("01") ? QStringLiteral("m") : QStringLiteral("M"));
        // Their internal links keep the signal's state.
        for (SUMOConnection *link : model.internalConnections)
            QCOMPARE(stateOf(link), QStringLiteral("O"));
    }

    // At the four-arm junction: crossings, the tram and the right turn
    // across the south crosswalk.
    void fourArmJunction()
    {
        Network net;
        const FourArmJunction f = buildFourArmJunction(&net);
        SUMONetPrivate model(&net);
        SUMOJunction *junction = model.findJunction(idOf(f.centre));
        const Element e = junctionElement(junction);
        const int n = junction->internalLanesCount();
        QCOMPARE(n, 15);
        QCOMPARE(e.children.size(), n);
        QCOMPARE(model.connections.size() + 2, n);

        // The right turn from the west across the south crosswalk waits
        // before it and is forced on to there.
        Connection *right = connectionBetween(f.in.value("west"), f.out.value("south"));
        SUMOConnection *rightLink = junctionLinkOf(model, right);
        QCOMPARE(rightLink->dir(), QStringLiteral("r"));
        QVERIFY(rightLink->forcedCont());
        QCOMPARE(requestOf(junction, rightLink).value("cont"), QStringLiteral("1"));
        const QList<QSharedPointer<SUMOLane>> rightLanes = model.connectionLanes.values(right);
        QCOMPARE(rightLanes.size(), 2);
        QVERIFY(model.findJunction(rightLanes.last()->id() + "r"));
        SUMOEdge *southCrossing = model.crossingMap.value(f.southCrosswalk);
        QVERIFY(southCrossing->hasConflict(rightLanes.first()->edge()));
        QVERIFY(!southCrossing->hasConflict(rightLanes.last()->edge()));

        // Pedestrians on a crossing yield to nobody; the movements that
        // conflict with them yield to them.
        for (CrossWalk *crosswalk : {f.northCrosswalk, f.southCrosswalk}) {
            SUMOEdge *crossing = model.crossingMap.value(crosswalk);
            int index = -1;
            for (int i = 0; i < n; ++i) {
                if (junction->internalLane(i) == crossing->firstLane())
                    index = i;
            }
            QVERIFY(index >= 13);
            const Element row = e.children.at(index);
            QCOMPARE(row.value("response"), QString(n, '0'));
            const QString foes = row.value("foes");
            QVERIFY(foes.contains('1'));
            for (int j = 0; j < n; ++j) {
                if (foes.at(n - 1 - j) == QLatin1Char('1'))
                    QCOMPARE(e.children.at(j).value("response").at(n - 1 - index), QChar('1'));
            }
        }

        // The tram goes first; the movement from the north that crosses it
        // yields.
        SUMOConnection *tram =
            junctionLinkOf(model, connectionBetween(f.in.value("west"), f.out.value("east"), 1, 1));
        SUMOConnection *fromNorth =
            junctionLinkOf(model, connectionBetween(f.in.value("north"), f.out.value("south")));
        QCOMPARE(requestOf(junction, tram).value("response"), QString(n, '0'));
        QVERIFY(requestOf(junction, tram).value("foes").contains('1'));
        QCOMPARE(requestOf(junction, fromNorth).value("response").at(n - 1 - tram->tlIndex()),
                 QChar('1'));
        QCOMPARE(requestOf(junction, fromNorth).value("foes").at(n - 1 - tram->tlIndex()),
                 QChar('1'));
        // Every link of the junction is controlled by its signal.
        for (SUMOConnection *link : model.connections) {
            QCOMPARE(link->tl(), idOf(f.centre));
            QVERIFY(link->tlIndex() >= 0 && link->tlIndex() < n);
        }
    }

    // A junction whose node the network does not know turns its last
    // incoming edge's lanes around into its first outgoing edge.
    void unknownNodeGetsTurnarounds()
    {
        Network net;
        Node *west = addNode(&net, QPointF(-100, 0), Node::DeadEnd);
        Node *east = addNode(&net, QPointF(100, 0), Node::DeadEnd);
        auto *hidden = new Node(QPointF(0, 0), &net);
        hidden->setType(Node::Junction);
        Edge *in = addRoad(&net, west, hidden);
        Edge *out = addRoad(&net, hidden, east);
        addConnection(&net, in->lane(0), out->lane(0));
        QVERIFY(!net.findObject(hidden->id()) || net.findObject(hidden->id()) != hidden);
        SUMONetPrivate model(&net);

        SUMOJunction *junction = model.findJunction(idOf(hidden));
        QVERIFY(junction);
        QCOMPARE(junction->type(), QStringLiteral("priority"));
        QCOMPARE(idsOf(model.internalEdges), QStringList{":" + idOf(hidden) + "_0"});
        const QSharedPointer<SUMOLane> turn = model.internalEdges.first()->firstLane();
        const QSharedPointer<SUMOLane> inLane = model.edgeMap.value(in)->firstLane();
        const QSharedPointer<SUMOLane> outLane = model.edgeMap.value(out)->firstLane();
        QCOMPARE(turn->shape(),
                 GeoPolyline(QLineF(inLane->shape().constLast(), outLane->shape().constFirst())));
        QCOMPARE(turn->width(), inLane->width());
        QVERIFY(model.connections.isEmpty());
        QCOMPARE(model.internalConnections.size(), 2);
        const Element through = linkElement(model.internalConnections.at(0));
        QCOMPARE(through.value("from"), idOf(in));
        QCOMPARE(through.value("via"), turn->id());
        QCOMPARE(through.value("state"), QStringLiteral("M"));
        QCOMPARE(through.value("keepClear"), QStringLiteral("false"));
        const Element onward = linkElement(model.internalConnections.at(1));
        QCOMPARE(onward.value("from"), turn->edge()->id());
        QCOMPARE(onward.value("to"), idOf(out));
        QVERIFY(!onward.has("via"));
        // No requests: the junction's node is not known.
        QVERIFY(junctionElement(junction).children.isEmpty());
    }
};

KAV_TEST(TestSUMOMovements)
#include "tst_sumomovements.moc"
