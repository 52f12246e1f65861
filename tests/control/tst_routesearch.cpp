// The route search of the network: legs between control edges, the tie
// rules, and agreement with a search that scans every candidate.
#include "testregistry.h"

#include "demandfixtures.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <limits>

using namespace Kavrela;
using namespace DemandTest;

namespace {

// The search as a scan over every edge of the network: at each step the
// unvisited candidate of least cost, of equal costs the last in the
// network's depth-first child order, and every unvisited candidate relaxed
// from it.
QList<Edge *> scanningSearch(Network *net, const QList<Edge *> &control,
                             Lane::VehicleClasses classes, bool *found)
{
    *found = true;
    // With fewer than two control edges there is no leg to search, so the list itself is the route
    // and *found stays true. The return also keeps constFirst() from being called on an empty
    // list.
    if (control.size() < 2)
        return control;
    const double infinity = std::numeric_limits<double>::infinity();
    QList<Edge *> result;
    Edge *current = control.constFirst();
    result.append(current);
    QList<Edge *> candidates;
    bool built = false;
    // Each pass joins current to the next control edge. On entry current is the last edge of
    // result, so a leg appends only its inner edges and its target, and no control edge is doubled
    // at the seam between two legs.
    for (int i = 1; i < control.size(); ++i) {
        Edge *target = control.at(i);
        // A finite weight means that the target can be entered straight from current. The step is
        // then taken without looking for a cheaper detour, and it works even for edges that are
        // not among the candidates.
        if (qIsFinite(current->weight(target, classes))) {
            result.append(target);
            current = target;
            continue;
        }
        // The candidates are collected when the first leg needs a search and kept for the later
        // legs. Their order must not be changed, because the tie rule below goes by the index in
        // this list.
        if (!built) {
            candidates = net->findChildren<Edge *>();
            built = true;
        }
        const int n = candidates.size();
        QVector<double> cost(n, infinity);
        QVector<bool> visited(n, false);
        QVector<int> predecessor(n, -1);
        // indexOf gives -1 for an edge that is no descendant of the network. No cost is then set
        // to 0, so the costs stay infinite and no predecessor gets recorded.
        const int start = candidates.indexOf(current);
        if (start >= 0)
            cost[start] = 0;
        QList<Edge *> chain;
        bool legFound = false;
        // Settles one candidate per pass until the target is settled or nothing is left. With n
        // candidates a leg takes up to n passes of n steps each, which suits the small networks of
        // these tests.
        for (;;) {
            int selected = -1;
            for (int k = 0; k < n; ++k) {
                // The <= lets a later candidate replace an earlier one of the same cost: costs of
                // 5, 3 and 3 select index 2. The first unvisited candidate is accepted whatever
                // its cost, so unreachable ones with infinite cost are settled too, after the
                // reachable ones.
                if (!visited.at(k) && (selected < 0 || cost.at(k) <= cost.at(selected)))
                    selected = k;
            }
            if (selected < 0)
                break;
            visited[selected] = true;
            if (candidates.at(selected) == target) {
                // Walks back from the target to the start, whose predecessor is -1, and prepends
                // so that the chain ends up in driving order. Both ends are left out because the
                // caller's list already holds current and the target is appended after the chain.
                for (int p = selected; p >= 0; p = predecessor.at(p)) {
                    Edge *edge = candidates.at(p);
                    if (edge != current && edge != target)
                        chain.prepend(edge);
                }
                // An unreachable target is still selected at some point, but with no predecessor,
                // so its chain is empty and the leg fails. The same happens when target and
                // current are one edge. A leg without inner edges would have been taken as a
                // direct step before.
                legFound = !chain.isEmpty();
                break;
            }
            for (int k = 0; k < n; ++k) {
                if (visited.at(k))
                    continue;
                const double weight = candidates.at(selected)->weight(candidates.at(k), classes);
                if (!qIsFinite(weight))
                    continue;
                // The strict < keeps the predecessor that was recorded first when a second one
                // offers the same cost. It also makes an unreachable candidate harmless, since
                // infinity plus a weight is not less than infinity.
                if (cost.at(selected) + weight < cost.at(k)) {
                    cost[k] = cost.at(selected) + weight;
                    predecessor[k] = selected;
                }
            }
        }
        // A searched leg needs both ends among the candidates; an edge outside the network can be
        // reached or left by a direct step only.
        if (start < 0 || !candidates.contains(target))
            legFound = false;
        // The first failed leg ends the whole search. The result keeps the legs joined so far and
        // ends with the control edge that could not be left; later control edges are not tried.
        if (!legFound) {
            *found = false;
            break;
        }
        result += chain;
        result.append(target);
        current = target;
    }
    return result;
}

// A random network: junctions on a coarse lattice (so that many edges have
// equal lengths), edges between random junctions, parallel edges and loops
// included, one or two lanes of random classes, random lane connections,
// and now and then an edge that is not part of the network.
struct RandomNetwork
{
    // Children of the network, and so candidates of the search.
    QList<Edge *> edges;
    // Owned by another object and not added to the network, though they use its nodes and may be
    // connected to its edges. They can serve as control edges but not as inner edges.
    QList<Edge *> outside;
};

// The generator is passed by reference, so successive calls go on in the same number sequence and
// give different networks. Adding, removing or reordering a draw changes each network that follows
// for a given seed.
RandomNetwork buildRandomNetwork(Network *net, QRandomGenerator &random, QObject *outsideOwner)
{
    RandomNetwork result;
    // Three to seven attempts at a node; fewer nodes remain when positions coincide.
    const int nodeCount = 3 + random.bounded(5);
    QList<Node *> nodes;
    for (int i = 0; i < nodeCount; ++i) {
        // Twelve possible places: x is 0, 30, 60 or 90 and y is 0, 30 or 60. The few distances
        // make equal route costs frequent, which is what puts the tie rule to the test.
        const QPointF pos(30.0 * random.bounded(4), 30.0 * random.bounded(3));
        bool taken = false;
        for (Node *node : qAsConst(nodes))
            taken = taken || node->pos() == pos;
        // The first node can't be refused, so the list is not empty and the bounded() calls on its
        // size below have a valid range.
        if (taken)
            continue;
        nodes.append(addNode(net, pos, random.bounded(12) == 0 ? Node::DeadEnd : Node::Junction));
    }
    const Lane::VehicleClasses classes[] = {Lane::vcPassenger, Lane::vcBus,
                                            Lane::vcPassenger | Lane::vcBus};
    // For n nodes this gives 2n to 4n attempts, for example 10 to 20 with five nodes. Skipped
    // loops lower the number of edges that are made.
    const int edgeCount = 2 * nodes.size() + random.bounded(2 * nodes.size() + 1);
    for (int i = 0; i < edgeCount; ++i) {
        Node *from = nodes.at(random.bounded(nodes.size()));
        Node *to = nodes.at(random.bounded(nodes.size()));
        // Three out of four loops are dropped, so that they occur without crowding out the
        // ordinary edges. The second draw is made only when both ends are the same node.
        if (from == to && random.bounded(4) != 0)
            continue;
        const bool outside = random.bounded(12) == 0;
        // The parent decides whether findChildren() on the network returns the edge, and so
        // whether the search may pass through it.
        auto *edge = new Edge(outside ? outsideOwner : static_cast<QObject *>(net));
        edge->setStart(from);
        edge->setEnd(to);
        if (!outside)
            net->addItem(edge, 0);
        edge->setLanesCount(1 + random.bounded(2));
        for (Lane *lane : edge->lanes())
            lane->setAllowed(classes[random.bounded(3)]);
        (outside ? result.outside : result.edges).append(edge);
    }
    // Connections are drawn over both kinds of edges, so a way may exist that leads through an
    // outside edge and that both searches have to ignore.
    const QList<Edge *> all = result.edges + result.outside;
    for (Edge *in : all) {
        for (Edge *out : all) {
            // Only edges that meet at a node can be connected. A loop passes this test against
            // itself and so may get a connection back to its own lanes.
            if (in->end() != out->start())
                continue;
            for (Lane *a : in->lanes()) {
                for (Lane *b : out->lanes()) {
                    // Each pair of lanes is connected with a chance of three in five. Two edges
                    // with two lanes each have four pairs, so they are rarely left unconnected,
                    // while single lanes often are.
                    if (random.bounded(5) < 3)
                        addConnection(net, a, b);
                }
            }
        }
    }
    return result;
}

} // namespace

// The tests share no state: each builds its own networks and compares the route and the found flag
// either with a list worked out by hand or with scanningSearch().
class TestRouteSearch : public QObject
{
    Q_OBJECT
private slots:
    void fewerThanTwoControlEdges()
    {
        Network net;
        Chain chain = buildChain(&net, 2);
        // The flag starts as false, so the check after the call passes only if findRoute2() writes
        // it even where it has nothing to search.
        for (const QList<Edge *> &control : {QList<Edge *>(), QList<Edge *>{chain.edges.at(1)}}) {
            bool found = false;
            QCOMPARE(net.findRoute2(control, {}, &found), control);
            QVERIFY(found);
        }
    }

    void directStepNeedsNoSearch()
    {
        // Neither edge is part of the network: only the direct step can
        // join them.
        Network net;
        // Declared after the network and therefore destroyed before it, so the outside edges are
        // deleted while the network still exists.
        QObject owner;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(100, 0));
        Node *c = addNode(&net, QPointF(200, 0));
        // Gives the edge its ends and one lane but does not call addItem(), so that it has the
        // connection needed for a direct step and nothing more.
        auto outsideEdge = [&](Node *from, Node *to) {
            auto *edge = new Edge(&owner);
            edge->setStart(from);
            edge->setEnd(to);
            edge->setLanesCount(1);
            return edge;
        };
        Edge *first = outsideEdge(a, b);
        Edge *second = outsideEdge(b, c);
        addConnection(&net, first->lane(0), second->lane(0));
        bool found = false;
        QCOMPARE(net.findRoute2({first, second}, {}, &found), (QList<Edge *>{first, second}));
        QVERIFY(found);
    }

    void legThroughInnerEdges_data()
    {
        // The numbers are positions along the road: 0 is the start, 1 the inner edge and 2 the
        // target. The order in which they are created sets their order in the child list.
        QTest::addColumn<QList<int>>("creationOrder");
        QTest::newRow("in driving order") << QList<int>{0, 1, 2};
        QTest::newRow("target created first") << QList<int>{2, 1, 0};
        QTest::newRow("target created last") << QList<int>{1, 0, 2};
    }

    void legThroughInnerEdges()
    {
        QFETCH(QList<int>, creationOrder);
        Network net;
        QList<Node *> nodes;
        for (int i = 0; i < 4; ++i)
            nodes.append(addNode(&net, QPointF(i * 100, 0)));
        QVector<Edge *> edges(3);
        // Each edge is stored at its place along the road whatever the order of creation, so the
        // connections and the expected route below are the same for the three rows.
        for (int i : creationOrder)
            edges[i] = addEdge(&net, nodes.at(i), nodes.at(i + 1));
        // These two connections form the only way from the first edge to the last, so no tie can
        // arise and the child order must not influence the result.
        addConnection(&net, edges[0]->lane(0), edges[1]->lane(0));
        addConnection(&net, edges[1]->lane(0), edges[2]->lane(0));
        bool found = false;
        QCOMPARE(net.findRoute2({edges[0], edges[2]}, {}, &found),
                 (QList<Edge *>{edges[0], edges[1], edges[2]}));
        QVERIFY(found);
        QCOMPARE(net.findRoute({edges[0], edges[2]}, {}),
                 (QList<Edge *>{edges[0], edges[1], edges[2]}));
    }

    void legWithoutRouteEndsTheSearch()
    {
        Network net;
        Chain chain = buildChain(&net, 4);
        // The third edge is not joined to the fourth.
        delete chain.edges.at(3)->lane(0)->startline()->connections().value(0);
        Edge *a = chain.edges.at(0);
        Edge *c = chain.edges.at(3);
        WarningLog log;
        bool found = true;
        // The first leg is filled in with the second edge of the chain, the next one fails. The
        // last control edge is not reached, so the route has three edges. The flag starts as true
        // to show that the failure is written to it.
        QCOMPARE(net.findRoute2({a, chain.edges.at(2), c, chain.edges.at(1)}, {}, &found),
                 (QList<Edge *>{a, chain.edges.at(1), chain.edges.at(2)}));
        QVERIFY(!found);
        // The warning names the two ends of the leg that failed, not the ends of the whole query.
        // Comparing the complete list also shows that just one warning is given.
        QCOMPARE(log.take(), QStringList{QStringLiteral("no route from %1 to %2")
                                             .arg(chain.edges.at(2)->id())
                                             .arg(c->id())});
        // The chain can't be driven backwards, so the very first leg fails and only the starting
        // edge is returned.
        QCOMPARE(net.findRoute2({c, a}, {}, &found), QList<Edge *>{c});
        QVERIFY(!found);
    }

    void sameEdgeTwiceHasNoRoute()
    {
        Network net;
        Chain chain = buildChain(&net, 2);
        WarningLog log;
        bool found = true;
        Edge *edge = chain.edges.at(0);
        // The first leg has the same edge at both ends and no connection joins it to itself. The
        // search settles the target at once, finds no inner edge and fails, so the third control
        // edge is not tried although it follows directly.
        QCOMPARE(net.findRoute2({edge, edge, chain.edges.at(1)}, {}, &found), QList<Edge *>{edge});
        QVERIFY(!found);
        QCOMPARE(log.take().size(), 1);
    }

    void vehicleClasses_data()
    {
        QTest::addColumn<int>("classes");
        QTest::addColumn<bool>("found");
        // An empty set of classes puts no restriction on the lanes.
        QTest::newRow("any class") << 0 << true;
        QTest::newRow("bus on the bus lane, then any lane") << int(Lane::vcBus) << true;
        // One permitted class out of the set is enough: the middle lane admits buses but no
        // trucks, and the route is still found.
        QTest::newRow("bus or truck") << int(Lane::vcBus | Lane::vcTruck) << true;
        QTest::newRow("passengers stop at the bus lane") << int(Lane::vcPassenger) << false;
        QTest::newRow("trams allowed nowhere") << int(Lane::vcTram) << false;
    }

    void vehicleClasses()
    {
        QFETCH(int, classes);
        QFETCH(bool, found);
        Network net;
        Chain chain = buildChain(&net, 3);
        // Only the inner edge is restricted, so the outcome depends on whether the search may pass
        // through it.
        chain.edges.at(1)->lane(0)->setAllowed(Lane::vcBus);
        WarningLog log;
        // Starts as the opposite of the expected value, so a call that leaves it unwritten fails
        // the comparison.
        bool result = !found;
        const QList<Edge *> route = net.findRoute2({chain.edges.at(0), chain.edges.at(2)},
                                                   Lane::VehicleClasses(classes), &result);
        QCOMPARE(result, found);
        // A route that is found has both control edges and the inner one; a failed search returns
        // the starting edge alone.
        QCOMPARE(route.size(), found ? 3 : 1);
    }

    void equalCostsFollowTheChildOrder_data()
    {
        QTest::addColumn<bool>("upperFirst");
        QTest::newRow("upper created first") << true;
        QTest::newRow("lower created first") << false;
    }

    void equalCostsFollowTheChildOrder()
    {
        // Two parallel edges of equal length between the same junctions:
        // the one settled first (the later child) gives the route.
        QFETCH(bool, upperFirst);
        Network net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(100, 0));
        Node *c = addNode(&net, QPointF(200, 0));
        Node *d = addNode(&net, QPointF(300, 0));
        Edge *in = addEdge(&net, a, b);
        Edge *upper = nullptr;
        Edge *lower = nullptr;
        if (upperFirst) {
            upper = addEdge(&net, b, c);
            lower = addEdge(&net, b, c);
        } else {
            lower = addEdge(&net, b, c);
            upper = addEdge(&net, b, c);
        }
        Edge *out = addEdge(&net, c, d);
        // The connections are made in the order upper, lower in both rows. If the result followed
        // the order of connections instead of the order of children, one of the rows would fail.
        for (Edge *middle : {upper, lower}) {
            addConnection(&net, in->lane(0), middle->lane(0));
            addConnection(&net, middle->lane(0), out->lane(0));
        }
        // Both middle edges get the same cost from the first edge. The later child is settled
        // first and becomes the predecessor of the last edge; the earlier one then offers an equal
        // cost, which is not less and changes nothing.
        Edge *later = upperFirst ? lower : upper;
        QCOMPARE(net.findRoute({in, out}, {}), (QList<Edge *>{in, later, out}));
    }

    void equalCostsFollowEdgesThatBecameChildren_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("taken off and put back") << 0;
        QTest::newRow("made without parent, then added") << 1;
        QTest::newRow("moved over from another network") << 2;
        QTest::newRow("taken off for good") << 3;
    }

    void equalCostsFollowEdgesThatBecameChildren()
    {
        // Two parallel edges of equal cost: the route takes the one that is
        // later in the child list, as it stands now; an edge that left the
        // network is no candidate.
        QFETCH(int, how);
        Network net;
        Network other;
        // Takes the edge that leaves the network for good. Being declared after both networks, it
        // is destroyed before them.
        QObject holder;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(100, 0));
        Node *c = addNode(&net, QPointF(200, 0));
        Node *d = addNode(&net, QPointF(300, 0));
        Edge *in = addEdge(&net, a, b);
        Edge *first = addEdge(&net, b, c);
        Edge *second = nullptr;
        if (how == 1) {
            // The edge is no child of the network until addItem() is called; from then on it
            // counts as the later of the two.
            second = new Edge(nullptr);
            second->setStart(b);
            second->setEnd(c);
            net.addItem(second, 0);
            second->setLanesCount(1);
        } else if (how == 2) {
            // The edge belongs to the other network although its ends are nodes of the first one.
            // It becomes a candidate here only through join() further down.
            second = addEdge(&other, b, c);
        } else {
            second = addEdge(&net, b, c);
        }
        Edge *out = addEdge(&net, c, d);
        // The connections are made before any edge changes its parent in the cases 0, 2 and 3, so
        // these changes act on an edge that is already linked on both sides.
        for (Edge *middle : {first, second}) {
            addConnection(&net, in->lane(0), middle->lane(0));
            addConnection(&net, middle->lane(0), out->lane(0));
        }
        Edge *expected = second;
        if (how == 0) {
            // setParent() appends to the end of the child list. Taking the edge off and putting it
            // back turns the order in, first, second, out into in, second, out, first, so the tie
            // now goes to first.
            first->setParent(nullptr);
            first->setParent(&net);
            expected = first;
        } else if (how == 2) {
            QVERIFY(net.join(&other));
        } else if (how == 3) {
            // The edge keeps its connections to both neighbours, so only its missing place among
            // the children keeps it out of the route.
            second->setParent(&holder);
            expected = first;
        }
        QCOMPARE(second->parent() == &holder, how == 3);
        bool scanFound = false;
        const QList<Edge *> scanned = scanningSearch(&net, {in, out}, {}, &scanFound);
        QVERIFY(scanFound);
        // The expected list checks the scanning search itself before its result is used to judge
        // findRoute().
        QCOMPARE(scanned, (QList<Edge *>{in, expected, out}));
        QCOMPARE(net.findRoute({in, out}, {}), scanned);
    }

    void cheaperDetourWins()
    {
        // A long direct edge and a shorter chain of two edges.
        Network net;
        Node *a = addNode(&net, QPointF(-100, 0));
        Node *b = addNode(&net, QPointF(0, 0));
        Node *c = addNode(&net, QPointF(50, 10));
        Node *d = addNode(&net, QPointF(100, 0));
        Node *e = addNode(&net, QPointF(200, 0));
        Node *far = addNode(&net, QPointF(50, 400));
        Edge *in = addEdge(&net, a, b);
        Edge *viaC1 = addEdge(&net, b, c);
        Edge *viaC2 = addEdge(&net, c, d);
        Edge *viaFar1 = addEdge(&net, b, far);
        Edge *viaFar2 = addEdge(&net, far, d);
        Edge *out = addEdge(&net, d, e);
        // Both ways have two inner edges, so only their length decides. Measured straight between
        // the nodes, the way over c is about 51 + 51 = 102 long and the way over far about 403 +
        // 403 = 806.
        addConnection(&net, in->lane(0), viaC1->lane(0));
        addConnection(&net, viaC1->lane(0), viaC2->lane(0));
        addConnection(&net, viaC2->lane(0), out->lane(0));
        addConnection(&net, in->lane(0), viaFar1->lane(0));
        addConnection(&net, viaFar1->lane(0), viaFar2->lane(0));
        addConnection(&net, viaFar2->lane(0), out->lane(0));
        QCOMPARE(net.findRoute({in, out}, {}), (QList<Edge *>{in, viaC1, viaC2, out}));
        // Without the short way the long one is taken.
        delete viaC1;
        // The second edge of the short way still exists but nothing leads into it. The same query
        // now has to see the changed network and must not return the deleted edge from the first
        // search.
        QCOMPARE(net.findRoute({in, out}, {}), (QList<Edge *>{in, viaFar1, viaFar2, out}));
    }

    void agreesWithScanningSearchOnRandomNetworks()
    {
        // The fixed seed gives the same networks and queries in each run, so a round and query
        // named in a failure can be reached again.
        QRandomGenerator random(20240611);
        const Lane::VehicleClasses queryClasses[] = {Lane::VehicleClasses(), Lane::vcPassenger,
                                                     Lane::vcBus};
        WarningLog log;
        int routesWithInnerEdges = 0;
        int failedLegs = 0;
        for (int round = 0; round < 300; ++round) {
            Network net;
            QObject outsideOwner;
            const RandomNetwork network = buildRandomNetwork(&net, random, &outsideOwner);
            const QList<Edge *> all = network.edges + network.outside;
            // Rounds without any edge are possible if the attempts were all dropped loops; at()
            // would have no valid index for them.
            if (all.isEmpty())
                continue;
            for (int query = 0; query < 6; ++query) {
                QList<Edge *> control;
                // Two to four control edges, drawn with repetition and from both lists. Queries
                // with the same edge twice in a row and with edges outside the network therefore
                // occur too.
                const int count = 2 + random.bounded(3);
                for (int i = 0; i < count; ++i)
                    control.append(all.at(random.bounded(all.size())));
                const Lane::VehicleClasses classes = queryClasses[random.bounded(3)];
                bool expectedFound = false;
                const QList<Edge *> expected =
                    scanningSearch(&net, control, classes, &expectedFound);
                bool found = !expectedFound;
                const QList<Edge *> route = net.findRoute2(control, classes, &found);
                // The whole lists are compared, not just lengths or costs, so a different choice
                // between equally cheap routes counts as a failure.
                if (route != expected || found != expectedFound) {
                    QFAIL(qPrintable(QStringLiteral("round %1 query %2: control %3, got %4 "
                                                    "(%5), expected %6 (%7)")
                                         .arg(round)
                                         .arg(query)
                                         .arg(QString::number(control.size()))
                                         .arg(route.size())
                                         .arg(found)
                                         .arg(expected.size())
                                         .arg(expectedFound)));
                }
                // A route longer than its control list must contain inner edges. This undercounts,
                // since a route cut short by a failed leg may have inner edges without being
                // longer.
                if (route.size() > count)
                    ++routesWithInnerEdges;
                // Counts at most one failure per query, because a search ends at its first failed
                // leg.
                if (!found)
                    ++failedLegs;
            }
        }
        // Both kinds of outcome were compared many times.
        QVERIFY2(routesWithInnerEdges > 100, qPrintable(QString::number(routesWithInnerEdges)));
        // At most 300 * 6 = 1800 queries are made. The two limits keep the comparison from passing
        // on networks where almost nothing, or almost everything, can be reached.
        QVERIFY2(failedLegs > 100, qPrintable(QString::number(failedLegs)));
    }

    void largeGridIsSearchedQuickly()
    {
        Network net;
        const int size = 30;
        const Grid grid = buildGrid(&net, size);
        Edge *first = grid.edge(grid.node(0, 0), grid.node(1, 0));
        // The two edges lie at opposite corners. The first ends at (1, 0) and the last starts at
        // (28, 29), so 27 + 29 = 56 inner edges are needed and the route has 58.
        Edge *last = grid.edge(grid.node(size - 2, size - 1), grid.node(size - 1, size - 1));
        QElapsedTimer timer;
        timer.start();
        bool found = false;
        const QList<Edge *> route = net.findRoute2({first, last}, Lane::vcPassenger, &found);
        // Read before the checks, so that neither they nor the building of the grid count as
        // search time.
        const qint64 elapsed = timer.elapsed();
        QVERIFY(found);
        // Manhattan distance between the end of the first and the start of
        // the last edge, plus the two.
        QCOMPARE(route.size(), 2 + (size - 3) + (size - 1));
        // A grid has many shortest routes of equal length. The test therefore asks for the right
        // length and for edges that join end to start, not for one particular list.
        for (int i = 0; i + 1 < route.size(); ++i)
            QCOMPARE(route.at(i)->end(), route.at(i + 1)->start());
        QVERIFY2(elapsed < 3000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated meta-object code has to be
// included below the class definition.
KAV_TEST(TestRouteSearch)
#include "tst_routesearch.moc"
