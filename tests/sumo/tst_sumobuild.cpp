// The SUMO model of a network: junctions, edges, lanes, bus stops and
// routes, the model's lookups, unique edge ids, reproducible builds and the
// build of a grid with crosswalks.
#include "sumofixtures.h"
#include "sumotestitems.h"
#include "testregistry.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace SumoFixture;
using SumoTest::Element;
using SumoTest::writtenOne;

namespace {

// A square grid of junctions with a crosswalk over every arm of every
// junction, its derived geometry brought up to date.
void buildGridWithCrosswalks(Network *net, int size)
{
    const RoadTest::Grid grid = RoadTest::buildGrid(net, size);
    // An arm is found through its incoming edge only. Taking the outgoing edge of the same arm as
    // well would lay two crosswalks over it.
    for (Node *node : grid.nodes) {
        for (Edge *in : node->edges()) {
            if (in->end() != node)
                continue;
            // The crosswalk spans both directions of the arm, from the first lane of the incoming
            // edge to the first lane of the edge that leads back. Where the grid has no edge back,
            // the arm gets no crosswalk.
            if (Edge *out = grid.edge(node, in->start()))
                addCrossWalk(net, node, in->lane(0), 3, out->lane(0), 3);
        }
    }
    // The refresh waits until the last crosswalk is in place, so one pass derives the geometry
    // from the finished network and none of it predates a crosswalk.
    RoadTest::refreshAll(net);
}

// A junction between two roads of the given lanes, every lane of the one
// joined to every lane of the other: lanes x lanes links.
Node *buildCrowdedJunction(Network *net, int lanes)
{
    // Only the middle node gets connections, so the links of the whole network are the links of
    // that one junction. The outer nodes are dead ends, which take part in no junction.
    Node *west = addNode(net, QPointF(0, 0), Node::DeadEnd);
    Node *middle = addNode(net, QPointF(300, 0));
    Node *east = addNode(net, QPointF(600, 0), Node::DeadEnd);
    Edge *in = addRoad(net, west, middle, lanes);
    Edge *out = addRoad(net, middle, east, lanes);
    // The full product is what makes the link count easy to steer: 16 lanes a side give 16 x 16 =
    // 256 links, 17 give 289.
    for (Lane *from : in->lanes()) {
        for (Lane *to : out->lanes())
            addConnection(net, from, to);
    }
    return middle;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data, where there is one. The class has no fields, so nothing carries over between tests.
// The tests reach into SUMONetPrivate directly and compare whole id lists, which makes the order
// of the model's elements part of what is checked, not only their presence.
class TestSUMOModelBuild : public QObject
{
    Q_OBJECT
private slots:
    // The edge has lanes, a detector and a route but neither a start nor an end node. The model
    // must drop it and everything that hangs on it. Even the route leaves no key behind, unlike
    // the route over an edge without lanes in routes(), which keeps its key with an empty list.
    void networkWithoutNodesGivesEmptyModel()
    {
        Network net;
        auto *edge = new Edge(&net);
        net.addItem(edge, 0);
        edge->setLanesCount(2);
        addDetector(&net, edge->lane(0), 5);
        addRoute(&net, {edge});
        SUMONetPrivate model(&net);
        QVERIFY(model.junctions.isEmpty());
        QVERIFY(model.edges.isEmpty());
        QVERIFY(model.edgeMap.isEmpty());
        QVERIFY(model.routeEdges.isEmpty());
        QVERIFY(model.detectors.isEmpty());
        QVERIFY(model.busStops.isEmpty());
    }

    // Follows one road through the model: junctions, edges, lanes, bus stop, detector and route.
    // The stop and the detector are checked through the XML they write, so number formatting
    // counts too: a position must come out as 144.0, not 144.
    void straightRoad()
    {
        Network net;
        const StraightRoad r = buildStraightRoad(&net);
        SUMONetPrivate model(&net);

        // The lists are compared in order, so a build that found the same two junctions the other
        // way round would fail.
        QCOMPARE(idsOf(model.junctions), QStringList({idOf(r.west), idOf(r.east)}));
        for (SUMOJunction *junction : qAsConst(model.junctions)) {
            QCOMPARE(junction->type(), QStringLiteral("dead_end"));
            QVERIFY(junction->shape().isEmpty());
        }
        QCOMPARE(idsOf(model.edges), QStringList({idOf(r.eastbound), idOf(r.westbound)}));
        SUMOEdge *eastbound = model.edgeMap.value(r.eastbound);
        // The map and the list must hold the same object, not two equal ones; the comparison is by
        // pointer.
        QCOMPARE(eastbound, model.edges.first());
        QCOMPARE(eastbound->from(), idOf(r.west));
        QCOMPARE(eastbound->to(), idOf(r.east));
        QVERIFY(eastbound->isDeadEnd());
        const QList<QSharedPointer<SUMOLane>> lanes = eastbound->lanes();
        // A lane id is the edge id, an underscore and the lane's index counted from 0.
        QCOMPARE(idsOf(lanes), QStringList({idOf(r.eastbound) + "_0", idOf(r.eastbound) + "_1"}));
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(lanes.at(i)->lane(), r.eastbound->lane(i));
            QCOMPARE(lanes.at(i)->shape(), r.eastbound->lane(i)->skeleton());
            // The length agrees with the edge's shape, which runs from x = 0 to x = 200.
            QCOMPARE(lanes.at(i)->length(), 200.0);
        }
        QCOMPARE(eastbound->shape().constFirst(), QPointF(0, 0));
        QCOMPARE(eastbound->shape().constLast(), QPointF(200, 0));
        // Lines at dead ends take part in no junction.
        QVERIFY(model.stoplineLanes.isEmpty());
        QVERIFY(model.internalEdges.isEmpty());
        QVERIFY(allLinks(model).isEmpty());

        QCOMPARE(model.busStops.size(), 1);
        const Element stop =
            writtenOne([&](QXmlStreamWriter &w) { model.busStops.first()->save(w); });
        QCOMPARE(stop.value("id"), QStringLiteral("Halt"));
        QCOMPARE(stop.value("lane"), lanes.at(0)->id());
        // The stop covers 12 units around 150: it starts at 150 - 6 = 144 and ends at 150 + 6 =
        // 156.
        QCOMPARE(stop.value("startPos"), QStringLiteral("144.0"));
        QCOMPARE(stop.value("endPos"), QStringLiteral("156.0"));
        // The tie between lane and stop runs both ways: the stop writes the lane's id, and the
        // lane lists that very stop object.
        QCOMPARE(lanes.at(0)->busStops(), QList<SUMOBusStop *>{model.busStops.first()});

        QCOMPARE(model.detectors.size(), 1);
        const Element loop =
            writtenOne([&](QXmlStreamWriter &w) { model.detectors.first()->save(w); });
        QCOMPARE(loop.name, QStringLiteral("inductionLoop"));
        QCOMPARE(loop.value("id"), idOf(r.detector));
        QCOMPARE(loop.value("lane"), lanes.at(1)->id());
        QCOMPARE(loop.value("pos"), QStringLiteral("80.0"));

        // Comparing all keys, rather than looking up one, also shows that no other route got into
        // the model.
        QCOMPARE(model.routeEdges.keys(), QStringList{idOf(r.route)});
        QCOMPARE(model.routeEdges.value(idOf(r.route)), QList<SUMOEdge *>{eastbound});
    }

    // The type of the junction of the middle node of a road through it.
    void junctionTypes_data()
    {
        // The node type travels as an int and is cast back to Node::Type in the test. The rows
        // show that the node's own type is not enough: a junction or signalised node without
        // connections still becomes a dead end.
        QTest::addColumn<int>("nodeType");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("oneEdge");
        QTest::addColumn<QString>("type");
        QTest::newRow("junction") << int(Node::Junction) << true << false << "priority";
        QTest::newRow("signalised") << int(Node::Controlled) << true << false << "traffic_light";
        QTest::newRow("junction without connections")
            << int(Node::Junction) << false << false << "dead_end";
        QTest::newRow("signalised without connections")
            << int(Node::Controlled) << false << false << "dead_end";
        // Here the middle node has an incoming road and no outgoing one, so no connection could be
        // made at it.
        QTest::newRow("signalised with one edge")
            << int(Node::Controlled) << false << true << "dead_end";
        QTest::newRow("dead end") << int(Node::DeadEnd) << false << false << "dead_end";
    }
    void junctionTypes()
    {
        QFETCH(int, nodeType);
        QFETCH(bool, connected);
        QFETCH(bool, oneEdge);
        QFETCH(QString, type);
        Network net;
        // The lone node is of type Junction and is added before the others, so its absence from
        // the model's list can only come from its having no edges.
        Node *lone = addNode(&net, QPointF(50, 50), Node::Junction);
        Node *a = addNode(&net, QPointF(0, 0), Node::DeadEnd);
        Node *m = addNode(&net, QPointF(100, 0), Node::Type(nodeType));
        Node *b = addNode(&net, QPointF(200, 0), Node::DeadEnd);
        Edge *in = addRoad(&net, a, m);
        // In the one-edge case the second road runs from b back to a. That leaves m with a single
        // edge while a and b keep theirs, so the same three junctions are expected for every row.
        Edge *out = oneEdge ? addRoad(&net, b, a) : addRoad(&net, m, b);
        if (connected)
            addConnection(&net, in->lane(0), out->lane(0));
        SUMONetPrivate model(&net);

        // A node without edges gets no junction.
        QCOMPARE(idsOf(model.junctions), QStringList({idOf(a), idOf(m), idOf(b)}));
        QVERIFY(!model.findJunction(idOf(lone)));
        SUMOJunction *junction = model.findJunction(idOf(m));
        QCOMPARE(junction->type(), type);
        QCOMPARE(junction->pos(), QPointF(100, 0));
        const Element e = junctionElement(junction);
        // The dead-end rows stop after this block. The checks below take the first connection and
        // the first request, which those rows do not have.
        if (type == QLatin1String("dead_end")) {
            // A dead end takes no part in the junction pass.
            QVERIFY(junction->shape().isEmpty());
            QVERIFY(!e.has("incLanes"));
            QVERIFY(e.children.isEmpty());
            QVERIFY(model.internalEdges.isEmpty());
            QVERIFY(allLinks(model).isEmpty());
            return;
        }
        QCOMPARE(junction->shape(), m->shape());
        QCOMPARE(e.value("incLanes"), idOf(in) + "_0");
        // An internal edge is named with a colon, the node's id and a number counted from 0 within
        // the junction.
        QCOMPARE(idsOf(model.internalEdges), QStringList{":" + idOf(m) + "_0"});
        QCOMPARE(model.connections.size(), 1);
        SUMOConnection *link = model.connections.first();
        QCOMPARE(link->dir(), QStringLiteral("s"));
        // Only the signalised row ties the link to a traffic light, and the light bears the id of
        // the node. For the priority row the text must be empty.
        QCOMPARE(link->tl(), type == QLatin1String("traffic_light") ? idOf(m) : QString());
        QCOMPARE(e.children.size(), 1);
        // A request row has one character for each link of the junction. With a single link that
        // is one character, and it is 0 because there is no other link to yield to.
        QCOMPARE(e.children.first().value("response"), QStringLiteral("0"));
        QCOMPARE(e.children.first().value("cont"), QStringLiteral("0"));
    }

    // A priority junction of three arms: movements, their internal lanes and
    // the split left turns.
    void tJunction()
    {
        Network net;
        const TJunction t = buildTJunction(&net);
        SUMONetPrivate model(&net);
        const QString c = idOf(t.centre);
        Edge *westIn = t.in.value("west");
        Edge *eastIn = t.in.value("east");
        Edge *southIn = t.in.value("south");
        Edge *westOut = t.out.value("west");
        Edge *eastOut = t.out.value("east");
        Edge *southOut = t.out.value("south");

        // The centre must be the first junction in the model; the lines below rely on that when
        // they take the first entry.
        QCOMPARE(model.junctions.first()->id(), c);
        SUMOJunction *junction = model.junctions.first();
        QCOMPARE(junction->type(), QStringLiteral("priority"));
        QVERIFY(!junction->shape().isEmpty());

        // Every stop line into the junction and start line out of it has
        // the SUMO lane of its lane; the lines at the dead ends have none.
        for (Edge *edge : {westIn, eastIn, southIn}) {
            QCOMPARE(model.stoplineLanes.value(edge->lane(0)->stopline()),
                     model.edgeMap.value(edge)->firstLane());
            QVERIFY(!model.stoplineLanes.contains(edge->lane(0)->startline()));
        }
        for (Edge *edge : {westOut, eastOut, southOut})
            QCOMPARE(model.stoplineLanes.value(edge->lane(0)->startline()),
                     model.edgeMap.value(edge)->firstLane());

        // Straight movements first, then left turns, then right turns;
        // numbered across the junction. The junction leaves the left turns
        // no room to wait inside clear of the movements they meet: one
        // internal edge each, they wait at their stop lines.
        QStringList internalIds;
        // The numbers in the ids run over the whole junction and do not start again for each arm:
        // six movements give _0 to _5.
        for (int i = 0; i < 6; ++i)
            internalIds << QStringLiteral(":%1_%2").arg(c).arg(i);
        QCOMPARE(idsOf(model.internalEdges), internalIds);
        // The lanes are listed in the order in which connectionLanes returns them, which is the
        // latest inserted first.
        struct Movement
        {
            Edge *in;
            Edge *out;
            QString dir;
            QStringList lanes;
        };
        // The last part of each id is the lane's index within its internal edge. The row order
        // repeats the numbering: straight movements hold 0 and 1, left turns 2 and 3, right turns
        // 4 and 5.
        const QList<Movement> movements = {
            {westIn, eastOut, "s", {":" + c + "_0_0"}},
            {eastIn, westOut, "s", {":" + c + "_1_0"}},
            {eastIn, southOut, "l", {":" + c + "_2_0"}},
            {southIn, westOut, "l", {":" + c + "_3_0"}},
            {westIn, southOut, "r", {":" + c + "_4_0"}},
            {southIn, eastOut, "r", {":" + c + "_5_0"}},
        };
        for (const Movement &m : movements) {
            Connection *connection = connectionBetween(m.in, m.out);
            // A movement is looked up twice, as a Connection of the network and as links of the
            // model by edge ids. The id the link keeps of its network connection must lead back
            // from the one to the other.
            const QList<SUMOConnection *> links = linksBetween(model, idOf(m.in), idOf(m.out));
            QCOMPARE(links.size(), 1);
            QCOMPARE(links.first()->dir(), m.dir);
            QVERIFY(links.first()->tl().isEmpty());
            QCOMPARE(links.first()->netConnectionId(), connection->id());
            const QList<QSharedPointer<SUMOLane>> lanes = model.connectionLanes.values(connection);
            QCOMPARE(idsOf(lanes), m.lanes);
            // Because values() returns the latest insert first, last() is the lane inserted first.
            // It is the one the link from the stop line must lead through.
            QCOMPARE(links.first()->via(), lanes.last());
            if (lanes.size() == 1) {
                QCOMPARE(lanes.first()->shape(), connection->skeleton());
                continue;
            }
            // Split: the first part ends where the second begins, at the
            // internal junction named after the first part.
            const QSharedPointer<SUMOLane> first = lanes.last();
            const QSharedPointer<SUMOLane> second = lanes.first();
            QCOMPARE(first->linkedLane(), second);
            QCOMPARE(first->shape().constFirst(), connection->skeleton().constFirst());
            QCOMPARE(second->shape().constLast(), connection->skeleton().constLast());
            QCOMPARE(first->shape().constLast(), second->shape().constFirst());
            QVERIFY(qAbs(first->shape().length() + second->shape().length()
                         - connection->skeleton().length())
                    < 1e-9);
            SUMOJunction *internal = model.findJunction(first->id());
            QVERIFY(internal);
            QVERIFY(model.internalJunctions.contains(internal));
            QCOMPARE(internal->type(), QStringLiteral("internal"));
            QCOMPARE(internal->pos(), first->shape().constLast());
            // Its own first part first, then the approaches it yields to.
            QCOMPARE(junctionElement(internal).value("incLanes").split(' ').first(), first->id());
            QCOMPARE(junction->internalLaneConnection(second), connection);
            const QList<SUMOConnection *> through = linksBetween(model, first->edge()->id());
            QCOMPARE(through.size(), 1);
            QCOMPARE(through.first()->via(), second);
            QCOMPARE(stateOf(through.first()), QStringLiteral("m"));
            QCOMPARE(through.first()->dir(), QStringLiteral("l"));
        }
        QVERIFY(model.internalJunctions.isEmpty());

        // Link order: incoming edges by end angle (west, east, south), the
        // links of a lane latest first.
        QCOMPARE(model.connections.size(), 6);
        // This order differs from the numbering of the internal edges. The right turn from west to
        // south is link 0 here although its internal edge is number 4. Code that uses one number
        // where the other is meant would pick another movement.
        const QList<QPair<Edge *, Edge *>> order = {{westIn, southOut}, {westIn, eastOut},
                                                    {eastIn, southOut}, {eastIn, westOut},
                                                    {southIn, eastOut}, {southIn, westOut}};
        for (int i = 0; i < order.size(); ++i) {
            SUMOConnection *link = model.connections.at(i);
            QCOMPARE(link->fromEdge(), model.edgeMap.value(order.at(i).first));
            QCOMPARE(link->toEdge(), idOf(order.at(i).second));
            // The index equals the link's place in the list. It is filled in at a priority
            // junction too, where the link names no traffic light.
            QCOMPARE(link->tlIndex(), i);
        }
        QCOMPARE(model.internalConnections.size(), 6);
        // The links out of the internal lanes are kept in a list of their own, so they do not
        // shift the indices of the links from the stop lines. A leading colon marks the lane they
        // start from as internal.
        for (SUMOConnection *link : qAsConst(model.internalConnections))
            QVERIFY(link->from()->id().startsWith(':'));

        // At a priority junction of equal arms every two links that meet are
        // foes and one of them yields, which makes it minor; links from one
        // lane never meet. Without an internal junction no link continues
        // past its stop line unasked.
        const Element e = junctionElement(junction);
        QCOMPARE(e.value("incLanes"),
                 QStringList({idOf(westIn) + "_0", idOf(eastIn) + "_0", idOf(southIn) + "_0"})
                     .join(' '));
        QCOMPARE(e.value("intLanes").split(' ').size(), 6);
        QCOMPARE(e.children.size(), 6);
        // Reads one bit of a request row. Link 0 is the rightmost character, so in a row of six, k
        // = 0 reads position 5 and k = 5 reads position 0. Reading from the left would mirror
        // every row.
        auto bit = [&e](int i, const char *row, int k) {
            const QString text = e.children.at(i).value(row);
            return text.at(text.size() - 1 - k) == QLatin1Char('1');
        };
        for (int i = 0; i < 6; ++i) {
            const Element &request = e.children.at(i);
            bool yields = false;
            for (int k = 0; k < 6; ++k) {
                // Being foes is mutual, so the table of foes must be symmetric about its diagonal.
                QCOMPARE(bit(i, "foes", k), bit(k, "foes", i));
                // Two links are foes exactly when at least one of them yields to the other. This
                // rules out both a conflict that nobody resolves and a yield to a link that is
                // never met.
                QCOMPARE(bit(i, "response", k) || bit(k, "response", i), bit(i, "foes", k));
                // The case k = i falls under this as well, so a link is never its own foe.
                if (model.connections.at(i)->from() == model.connections.at(k)->from())
                    QVERIFY(!bit(i, "foes", k));
                yields = yields || bit(i, "response", k);
            }
            // The state follows from the row of responses: one set bit makes the link minor, m,
            // and a row of zeros leaves it major, M.
            QCOMPARE(stateOf(model.connections.at(i)),
                     yields ? QStringLiteral("m") : QStringLiteral("M"));
            QCOMPARE(request.value("cont"), QStringLiteral("0"));
        }
        // The route lists the model's edges for its two roads and leaves out the internal edge
        // crossed between them.
        QCOMPARE(model.routeEdges.value(idOf(t.route)),
                 QList<SUMOEdge *>({model.edgeMap.value(westIn), model.edgeMap.value(eastOut)}));
    }

    void routes()
    {
        Network net;
        const StraightRoad r = buildStraightRoad(&net);
        // This edge has both its nodes but no lanes, since no lane count is ever set. That alone
        // must keep it out of the model.
        auto *laneless = new Edge(&net);
        laneless->setStart(r.east);
        laneless->setEnd(r.west);
        net.addItem(laneless, 0);
        Route *overLaneless = addRoute(&net, {laneless});
        // Routes unknown to the network share the id 0: the later one stays.
        auto *first = new Route(&net);
        first->addControlEdge(r.westbound);
        auto *second = new Route(&net);
        second->addControlEdge(r.eastbound);
        SUMONetPrivate model(&net);

        QVERIFY(!model.edgeMap.contains(laneless));
        QCOMPARE(model.edges.size(), 2);
        QCOMPARE(overLaneless->routeEdges(), QList<Edge *>{laneless});
        // A lookup of a missing key would give the same empty list. The count of three at the end
        // is what shows that the route has an entry: the fixture's own route, this one and the
        // shared id 0.
        QCOMPARE(model.routeEdges.value(idOf(overLaneless)), QList<SUMOEdge *>());
        // The two routes differ in their edge, westbound in the first and eastbound in the second,
        // so the result tells which of them stayed.
        QCOMPARE(model.routeEdges.value("0"), QList<SUMOEdge *>{model.edgeMap.value(r.eastbound)});
        QCOMPARE(model.routeEdges.size(), 3);
    }

    void busStopWithoutName()
    {
        Network net;
        const StraightRoad r = buildStraightRoad(&net);
        // A stop without a name is written under its own id in place of the name. Its position is
        // the middle of the stop: a length of 10 around 100 starts at 100 - 5 = 95.
        PtStop *unnamed = addStop(&net, r.westbound->lane(0), QString(), 100, 10);
        SUMONetPrivate model(&net);
        QCOMPARE(model.busStops.size(), 2);
        const Element stop =
            writtenOne([&](QXmlStreamWriter &w) { model.busStops.last()->save(w); });
        QCOMPARE(stop.value("id"), idOf(unnamed));
        QCOMPARE(stop.value("lane"), idOf(r.westbound) + "_0");
        QCOMPARE(stop.value("startPos"), QStringLiteral("95.0"));
    }

    void uniqueEdgeIds_data()
    {
        // Each row has six ids because the test puts them on the six edges of the T junction, in
        // the order of the model's list.
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("unique");
        // The first holder of an id keeps it, and later ones get a number appended, starting from
        // 1.
        QTest::newRow("three alike") << QStringList{"7", "7", "7", "a", "b", "c"}
                                     << QStringList{"7", "7_1", "7_2", "a", "b", "c"};
        // An id that already ends in a number has that number raised. The second 7_1 becomes 7_2,
        // and the edge that had 7_2 from the start comes later in the list and so has to move on
        // to 7_3.
        QTest::newRow("taken suffix") << QStringList{"7_1", "7_1", "x", "7_2", "y", "z"}
                                      << QStringList{"7_1", "7_2", "x", "7_3", "y", "z"};
        // The number is not raised past nine: the second 12_9 becomes 12_9_1, not 12_10.
        QTest::newRow("after nine") << QStringList{"12_9", "12_9", "a", "b", "c", "d"}
                                    << QStringList{"12_9", "12_9_1", "a", "b", "c", "d"};
        // An underscore alone does not count as a numbered ending. The second a_b becomes a_b_1,
        // and the second lone underscore gets another underscore and the 1.
        QTest::newRow("no digit") << QStringList{"a_b", "a_b", "_", "_", "c", "d"}
                                  << QStringList{"a_b", "a_b_1", "_", "__1", "c", "d"};
        QTest::newRow("all different") << QStringList{"1", "2", "3", "4", "5", "6"}
                                       << QStringList{"1", "2", "3", "4", "5", "6"};
    }
    void uniqueEdgeIds()
    {
        QFETCH(QStringList, ids);
        QFETCH(QStringList, unique);
        Network net;
        buildTJunction(&net);
        SUMONetPrivate model(&net);
        // Guards the loop below, which uses one index for both lists.
        QCOMPARE(model.edges.size(), ids.size());
        for (int i = 0; i < ids.size(); ++i) {
            model.edges.at(i)->setId(ids.at(i));
            for (const QSharedPointer<SUMOLane> &lane : model.edges.at(i)->lanes())
                lane->updateIndex();
        }
        // The ids of the internal edges are recorded after the new ids are set and before the
        // renaming, so the last check sees only what makeUniqueEdgeIds() does to them.
        const QStringList internalBefore = idsOf(model.internalEdges);
        model.makeUniqueEdgeIds();
        QCOMPARE(idsOf(model.edges), unique);
        for (SUMOEdge *edge : qAsConst(model.edges)) {
            // Lane ids contain the edge id, so a renamed edge whose lanes kept the old prefix
            // would be inconsistent. The underscore is part of the check: without it a lane of
            // edge 7 would also pass for one of edge 7_1's relatives by a shared beginning.
            for (const QSharedPointer<SUMOLane> &lane : edge->lanes())
                QVERIFY(lane->id().startsWith(edge->id() + '_'));
        }
        QCOMPARE(idsOf(model.internalEdges), internalBefore);
    }

    void lookups()
    {
        Network net;
        const TJunction t = buildTJunction(&net);
        SUMONetPrivate model(&net);
        const QString c = idOf(t.centre);
        const QString westIn = idOf(t.in.value("west"));
        const QString eastOut = idOf(t.out.value("east"));

        // Junctions before internal junctions, the later of equal ids.
        auto *again = new SUMOJunction(c, QPointF(), GeoShape());
        model.junctions.append(again);
        auto *internal = new SUMOJunction(c, QPointF(), GeoShape());
        model.internalJunctions.append(internal);
        QCOMPARE(model.findJunction(c), again);
        auto *onlyInternal = new SUMOJunction(":x", QPointF(), GeoShape());
        model.internalJunctions.append(onlyInternal);
        QCOMPARE(model.findJunction(":x"), onlyInternal);
        QVERIFY(!model.findJunction("nowhere"));

        // The arguments are the two edge ids followed by the lane index on each. All four must
        // match: changing either index to 1, or naming an edge that does not exist, finds nothing.
        SUMOConnection *link = model.findConnection(westIn, eastOut, 0, 0);
        QVERIFY(link);
        QCOMPARE(link->fromEdge()->id(), westIn);
        QCOMPARE(link->toEdge(), eastOut);
        QVERIFY(!model.findConnection(westIn, eastOut, 1, 0));
        QVERIFY(!model.findConnection(westIn, eastOut, 0, 1));
        QVERIFY(!model.findConnection("nowhere", eastOut, 0, 0));
        // Both edges exist here, but no movement of this junction turns back into the arm it came
        // from.
        QVERIFY(!model.findConnection(westIn, idOf(t.out.value("west")), 0, 0));

        QCOMPARE(SUMONetPrivate::findNodeById(&net, t.centre->id()), t.centre);
        // The id of an edge is a real id in the network but belongs to no node, so the result is
        // null, as it is for an unknown id and for a null network.
        QVERIFY(!SUMONetPrivate::findNodeById(&net, t.in.value("west")->id()));
        QVERIFY(!SUMONetPrivate::findNodeById(&net, 12345));
        QVERIFY(!SUMONetPrivate::findNodeById(nullptr, t.centre->id()));
    }

    // The table of links by lanes finds what findConnection() finds, also
    // where two edges share an id.
    void linksByLanesAgreeWithTheSearch()
    {
        Network net;
        // The expectation has to be set before the warning is issued. Qt Test also fails the test
        // if the message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid WalkingArea"));
        buildFourArmJunction(&net);
        SUMONetPrivate model(&net);
        // The last edge that links lanes takes the id of the first one.
        QList<SUMOEdge *> linking;
        // Collects, in the order of the model's list and once each, the edges that at least one
        // link starts from.
        for (SUMOEdge *edge : qAsConst(model.edges)) {
            for (SUMOConnection *link : qAsConst(model.connections)) {
                if (link->fromEdge() == edge && !linking.contains(edge))
                    linking.append(edge);
            }
        }
        // With more than two entries, the first and the last are surely different edges and others
        // with ids of their own remain between them.
        QVERIFY(linking.size() > 2);
        // From here on two edges answer to one id. The table is built after this change, so that
        // it has to cope with the clash.
        linking.constLast()->setId(linking.constFirst()->id());
        const QHash<QString, SUMOConnection *> links = model.connectionsByLanes();
        int found = 0;
        for (SUMOConnection *link : qAsConst(model.connections)) {
            SUMOEdge *from = link->fromEdge();
            SUMOEdge *to = link->to()->edge();
            const int fromLane = from->laneIndex(link->from());
            const int toLane = to->laneIndex(link->to());
            // The search may come back null for a link that the shared id hides. The table must
            // then have no entry either: value() gives null for a missing key, so the comparison
            // covers both outcomes.
            SUMOConnection *searched = model.findConnection(from->id(), to->id(), fromLane, toLane);
            QCOMPARE(links.value(
                         SUMONetPrivate::connectionKey(from->id(), to->id(), fromLane, toLane)),
                     searched);
            found += searched ? 1 : 0;
        }
        // Both bounds keep the comparison meaningful. More than 10 hits show that it did not
        // merely match null with null, and fewer hits than links show that the shared id really
        // hid at least one of them.
        QVERIFY2(found > 10 && found < model.connections.size(),
                 qPrintable(QStringLiteral("%1 of %2").arg(found).arg(model.connections.size())));
        QVERIFY(!links.contains(SUMONetPrivate::connectionKey("nowhere", "x", 0, 0)));
    }

    // The path of an output; the file of an earlier export stays there until
    // a new one takes its place.
    void outputFilePathKeepsTheOldFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The file stands in for an earlier export. It is closed after writing so that its content
        // is on disk before the path is asked for.
        QFile old(dir.filePath("net.net.xml"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        const QString path = SUMONetPrivate::outputFilePath(QDir(dir.path()), "net.net.xml");
        QCOMPARE(path, QDir(dir.path()).absoluteFilePath("net.net.xml"));
        // Opening for reading does not create a file, so success shows that the old one is still
        // there, and its content shows that it was not emptied.
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
        QCOMPARE(SUMONetPrivate::outputFilePath(QDir(dir.path()), "other.xml"),
                 QDir(dir.path()).absoluteFilePath("other.xml"));
    }

    // Two builds of one network, and of two networks built alike, give the
    // same model element for element.
    void reproducible_data()
    {
        QTest::addColumn<int>("fixture");
        QTest::newRow("straight road") << 0;
        QTest::newRow("T junction") << 1;
        QTest::newRow("four arms") << 2;
    }
    void reproducible()
    {
        QFETCH(int, fixture);
        // The same steps run on both networks, so any difference between the two models comes from
        // the build and not from the input.
        auto build = [fixture](Network *net) {
            if (fixture == 0)
                buildStraightRoad(net);
            else if (fixture == 1)
                buildTJunction(net);
            else
                buildFourArmJunction(net);
        };
        Network net;
        build(&net);
        Network twin;
        build(&twin);
        QByteArray first;
        {
            // This model is gone before the next one is built from the same network. A build that
            // changed the network, or a model that altered it on destruction, would show up as a
            // difference in the second text.
            SUMONetPrivate model(&net);
            first = modelText(model);
        }
        SUMONetPrivate again(&net);
        SUMONetPrivate ofTwin(&twin);
        // Two empty texts would also be equal, so the first one must have more than three line
        // breaks to count as a model.
        QVERIFY(first.count('\n') > 3);
        KAV_COMPARE_DOCUMENTS(modelText(again), first);
        KAV_COMPARE_DOCUMENTS(modelText(ofTwin), first);
    }

    // Every junction of a grid has four crosswalks: each makes one crossing
    // and one walking area, and the model grows with the grid. (How the build
    // time grows is measured by the benchmark, not here.)
    void buildCoversGrid_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("10 x 10") << 10;
        QTest::newRow("20 x 20") << 20;
    }

    void buildCoversGrid()
    {
        QFETCH(int, size);
        Network net;
        buildGridWithCrosswalks(&net, size);
        SUMONetPrivate model(&net);
        // A grid of size 10 must give 100 junctions, one of size 20 must give 400.
        QCOMPARE(model.junctions.size(), size * size);
        // The expected number is taken from the crosswalks present in the network instead of being
        // computed from the size, so the check also holds where an arm was given none.
        QCOMPARE(edgesWithFunction(model, "crossing").size(),
                 net.findChildren<CrossWalk *>().size());
        QCOMPARE(edgesWithFunction(model, "walkingarea").size(),
                 net.findChildren<CrossWalk *>().size());
    }

    // SUMO takes at most 256 links at a junction, and the junction's
    // requests grow with the square of its links: a network with a larger
    // junction has no SUMO model, and says why.
    void junctionLinksBound_data()
    {
        QTest::addColumn<int>("lanes");
        QTest::addColumn<bool>("refused");
        // The two rows sit on either side of the bound: 16 x 16 = 256 links are just allowed, and
        // one more lane on each road gives 17 x 17 = 289.
        QTest::newRow("256 links") << 16 << false;
        QTest::newRow("289 links") << 17 << true;
    }

    void junctionLinksBound()
    {
        QFETCH(int, lanes);
        QFETCH(bool, refused);
        Network net;
        Node *junction = buildCrowdedJunction(&net, lanes);
        // Goes through the public entry point, which reports a refusal by a null pointer together
        // with an error text on the network.
        const QSharedPointer<SUMONet> model = net.toSUMO();
        if (refused) {
            QVERIFY(model.isNull());
            // The text names the junction by its id and gives its actual number of links, 289 for
            // the refused row, so both have to be filled in correctly.
            QCOMPARE(net.errorString(),
                     QStringLiteral("Junction %1 has %2 links, more than the 256 SUMO takes at "
                                    "one junction")
                         .arg(junction->id())
                         .arg(lanes * lanes));
        } else {
            QVERIFY(!model.isNull());
            QVERIFY(net.errorString().isEmpty());
            // The model is built once more directly, since the request count is read from the
            // junction inside it.
            SUMONetPrivate built(&net);
            SUMOJunction *sumoJunction = built.findJunction(QString::number(junction->id()));
            QVERIFY(sumoJunction);
            // Each link has one request, so the largest junction allowed has 256 of them.
            QCOMPARE(sumoJunction->requestCount(), lanes * lanes);
        }
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included here, after
// the class definition it refers to.
KAV_TEST(TestSUMOModelBuild)
#include "tst_sumobuild.moc"
