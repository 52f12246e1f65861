// Routes: control edges, the search of the route edges, path and validity,
// links and cascades, the element and the variant map.
#include "testregistry.h"

#include "demandfixtures.h"

#include "control/detector.h"

#include <QSignalSpy>

using namespace Kavrela;
using namespace DemandTest;

Q_DECLARE_METATYPE(QList<int>)

namespace {

// Only fills the control list. The route edges, the path and the validity are worked out when a
// test first asks for one of them, so a test can still change the network or the route after this
// call.
Route *addRoute(Network *net, const QList<Edge *> &control)
{
    auto *route = new Route(net);
    net->addItem(route, 0);
    for (Edge *edge : control)
        route->addControlEdge(edge);
    return route;
}

// Looks from the side of the edge: the route must be among the objects the edge keeps as linked,
// which is how a change or the end of an edge reaches the route.
bool linked(Edge *edge, Route *route)
{
    return edge->linkedObjects().contains(route);
}

} // namespace

class TestRoute : public QObject
{
    Q_OBJECT
private slots:
    // The expected number of route edges shows how far the search came. With control edges 0 and 3
    // of a chain of four, a successful search adds 1 and 2 and gives 4; a failed leg leaves just
    // the first control edge. A path can be drawn for an invalid route too, as the broken and tram
    // rows show.
    void validity_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("routeEdges");
        QTest::addColumn<bool>("pathDrawn");
        QTest::addColumn<QString>("warning");
        QTest::newRow("one control edge") << "one" << true << 1 << true << "";
        QTest::newRow("search through the chain") << "chain" << true << 4 << true << "";
        QTest::newRow("no control edge") << "none" << false << 0 << false << "";
        QTest::newRow("leg without route") << "broken" << false << 1 << true << "no route from";
        QTest::newRow("edge without lanes for the classes") << "tram" << false << 1 << true << "";
        QTest::newRow("no network parent")
            << "orphan" << false << 0 << false << "null net in route";
    }

    void validity()
    {
        QFETCH(QString, setup);
        QFETCH(bool, valid);
        QFETCH(int, routeEdges);
        QFETCH(bool, pathDrawn);
        QFETCH(QString, warning);
        Network net;
        Chain chain = buildChain(&net, 4);
        // Declared after the network, so it is destroyed first. In the orphan case it takes the
        // route with it while the edges of the route still exist.
        QObject owner;
        Route *route = addRoute(&net, {});
        if (setup == "one") {
            route->addControlEdge(chain.edges.at(1));
        } else if (setup == "tram") {
            // Drawn along the lanes of every class.
            chain.edges.at(2)->lane(0)->setAllowed(Lane::vcTram);
            route->addControlEdge(chain.edges.at(2));
        } else if (setup == "chain" || setup == "orphan") {
            route->addControlEdge(chain.edges.at(0));
            route->addControlEdge(chain.edges.at(3));
            if (setup == "orphan")
                route->setParent(&owner);
        } else if (setup == "broken") {
            // Removes a connection of the third edge and so cuts the chain between the two control
            // edges. The edges themselves remain, which makes the search fail on the leg, not on a
            // missing edge.
            delete chain.edges.at(2)->lane(0)->startline()->connections().value(0);
            route->addControlEdge(chain.edges.at(0));
            route->addControlEdge(chain.edges.at(3));
        }
        // Has to exist before isValid(), because that call runs the search and sends the signal. A
        // route counts as valid until a search says otherwise, so a valid result sends nothing and
        // an invalid one sends a single false.
        QSignalSpy validSpy(route, SIGNAL(validChanged(QVariant)));
        WarningLog log;
        QCOMPARE(route->isValid(), valid);
        QCOMPARE(route->routeEdgeCount(), routeEdges);
        QCOMPARE(!route->skeleton().isEmpty(), pathDrawn);
        QCOMPARE(validSpy.size(), valid ? 0 : 1);
        if (!valid)
            QCOMPARE(validSpy.at(0).at(0).toBool(), false);
        const QStringList warnings = log.take();
        if (warning.isEmpty()) {
            QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join("; ")));
        } else {
            QCOMPARE(warnings.size(), 1);
            QVERIFY(warnings.at(0).startsWith(warning));
        }
        // The search started by isValid() leaves nothing pending, so the second call below can
        // answer from the stored result without another signal.
        QCOMPARE(route->changesFlags(), 0);
        // Nothing more happens until something changes.
        QVERIFY(route->isValid() == valid);
        QCOMPARE(validSpy.size(), valid ? 0 : 1);
    }

    // The path has to start where the skeleton of the first edge starts and end where that of the
    // last one ends. The three edges add up to about 300; the tolerance of 20 allows for the way
    // the path passes the nodes.
    void pathFollowsTheRouteEdges()
    {
        Network net;
        Chain chain = buildChain(&net, 3);
        Route *route = addRoute(&net, {chain.edges.at(0), chain.edges.at(2)});
        const GeoPolyline &path = route->skeleton();
        QVERIFY(path.count() >= 2);
        const GeoPolyline first = chain.edges.at(0)->routeSkeleton(route->allowedVehicles());
        const GeoPolyline last = chain.edges.at(2)->routeSkeleton(route->allowedVehicles());
        QCOMPARE(path.constFirst(), first.constFirst());
        QCOMPARE(path.constLast(), last.constLast());
        QVERIFY(qAbs(path.length() - 300) < 20);
    }

    // An index at or beyond the count appends, unless the last edge is the same one. Inside the
    // list only the edge at the index itself is compared: inserting e at 1 into "ef" meets f there
    // and gives "eef", although e stands just before. A negative index counts as 0, and a null
    // edge changes nothing.
    void insertControlEdge_data()
    {
        // Edges by letter: a, b, e, f; the expected list after the insertion.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("edge");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("after");
        QTest::newRow("append to an empty list") << ""
                                                 << "e" << 0 << "e";
        QTest::newRow("beyond the end, last edge equal") << "abe"
                                                         << "e" << 5 << "abe";
        QTest::newRow("beyond the end, appended") << "abe"
                                                  << "f" << 5 << "abef";
        QTest::newRow("the same edge at the index") << "aeb"
                                                    << "e" << 1 << "aeb";
        QTest::newRow("negative index inserts first") << "ab"
                                                      << "e" << -3 << "eab";
        QTest::newRow("next to itself") << "ef"
                                        << "e" << 1 << "eef";
        QTest::newRow("at the count, last edge equal") << "ef"
                                                       << "f" << 2 << "ef";
        QTest::newRow("null edge") << "ab"
                                   << "" << 0 << "ab";
    }

    void insertControlEdge()
    {
        QFETCH(QString, before);
        QFETCH(QString, edge);
        QFETCH(int, index);
        QFETCH(QString, after);
        Network net;
        Chain chain = buildChain(&net, 4);
        const QHash<QChar, Edge *> byLetter = {{'a', chain.edges.at(0)},
                                               {'b', chain.edges.at(1)},
                                               {'e', chain.edges.at(2)},
                                               {'f', chain.edges.at(3)}};
        // Turns a list of edges back into letters by a reverse lookup, which works because each
        // edge of the chain has one letter.
        auto letters = [&](const QList<Edge *> &edges) {
            QString text;
            for (Edge *e : edges)
                text += byLetter.key(e);
            return text;
        };
        QList<Edge *> initial;
        for (QChar c : before)
            initial.append(byLetter.value(c));
        Route *route = addRoute(&net, {});
        // Inserting at the count appends, but an edge equal to the last one is dropped, so the
        // start lists in the table must not hold the same letter twice in a row. The comparison
        // below confirms that the list was built as written.
        for (Edge *e : initial)
            route->insertControlEdge(e, route->controlEdgeCount());
        QCOMPARE(letters(route->controlEdges()), before);
        WarningLog log;
        // Runs the search so that the flags are 0 before the insertion. Otherwise the changes from
        // building the list would hide whether the insertion itself marked anything.
        route->routeEdges();
        QCOMPARE(route->changesFlags(), 0);

        // The empty text in the edge column stands for a null pointer.
        route->insertControlEdge(edge.isEmpty() ? nullptr : byLetter.value(edge.at(0)), index);
        QCOMPARE(letters(route->controlEdges()), after);
        // The flags must be set exactly when the list has changed: a rejected insertion must not
        // cause a new search.
        QCOMPARE(route->changesFlags() != 0, after != before);
        for (Edge *e : route->controlEdges())
            QVERIFY(linked(e, route));
        // Both ends of the range are checked: an index equal to the count and -1 give null.
        QCOMPARE(route->controlEdge(route->controlEdgeCount()), nullptr);
        QCOMPARE(route->controlEdge(-1), nullptr);
    }

    void removeControlEdgeByIndex()
    {
        Network net;
        Chain chain = buildChain(&net, 3);
        Edge *a = chain.edges.at(0);
        Edge *b = chain.edges.at(1);
        Route *route = addRoute(&net, {a, b});
        // The last edge is b at this point, so a is appended a second time and the list holds it
        // at 0 and 2.
        route->insertControlEdge(a, 2);
        QCOMPARE(route->controlEdges(), (QList<Edge *>{a, b, a}));
        WarningLog log;
        route->routeEdges();

        // An index outside the list is ignored and marks nothing as changed.
        route->removeControlEdge(7);
        QCOMPARE(route->controlEdgeCount(), 3);
        QCOMPARE(route->changesFlags(), 0);
        // One of two occurrences: the edge stays linked.
        route->removeControlEdge(0);
        QCOMPARE(route->controlEdges(), (QList<Edge *>{b, a}));
        QVERIFY(linked(a, route));
        QCOMPARE(route->changesFlags(), int(Route::dfAll));
        route->removeControlEdge(1);
        // Still a route edge until the next search.
        QVERIFY(linked(a, route));
        // The search is what drops the link: with b as the only control edge, a is no longer part
        // of the route.
        QCOMPARE(route->routeEdges(), QList<Edge *>{b});
        QVERIFY(!linked(a, route));
        QVERIFY(linked(b, route));
        // The route stays without control edges.
        route->removeControlEdge(0);
        QVERIFY(linked(b, route));
        QPointer<Route> guard(route);
        // Removing the last control edge by its index schedules no deletion, so the route survives
        // this. Removal by edge behaves differently, see removeControlEdgeByEdge().
        runDeferredDeletes();
        QVERIFY(guard);
        QVERIFY(!route->isValid());
        // The search made by isValid() found no edges and released b, which was still linked as a
        // route edge.
        QVERIFY(!linked(b, route));
    }

    void removeControlEdgeByEdge()
    {
        Network net;
        Chain chain = buildChain(&net, 3);
        Edge *a = chain.edges.at(0);
        Edge *b = chain.edges.at(1);
        Edge *c = chain.edges.at(2);
        Route *route = addRoute(&net, {a, c});
        QCOMPARE(route->routeEdges(), (QList<Edge *>{a, b, c}));
        QVERIFY(linked(b, route));

        // A route edge that is no control edge.
        route->removeControlEdge(b);
        QVERIFY(!linked(b, route));
        QCOMPARE(route->controlEdges(), (QList<Edge *>{a, c}));
        QCOMPARE(route->routeEdges(), (QList<Edge *>{a, b, c}));
        QVERIFY(linked(b, route));

        // An edge of neither list: nothing.
        Edge *other = addEdge(&net, chain.nodes.at(3), chain.nodes.at(0));
        // Brings the route up to date after the network has grown, so the flags checked below can
        // come only from the removal.
        route->routeEdges();
        route->removeControlEdge(other);
        QCOMPARE(route->changesFlags(), 0);

        QPointer<Route> guard(route);
        // Taking out the last control edge by edge schedules the route for deletion. It still
        // exists, with an empty list, until the deferred deletes run.
        route->removeControlEdge(a);
        route->removeControlEdge(c);
        QVERIFY(guard);
        QCOMPARE(route->controlEdgeCount(), 0);
        // Converted to the base pointer while the route is alive. Afterwards the address serves
        // only for comparison and is not dereferenced.
        const NetObject *gone = route;
        runDeferredDeletes();
        QVERIFY(!guard);
        for (Edge *edge : {a, b, c})
            QVERIFY(!edge->linkedObjects().contains(const_cast<NetObject *>(gone)));
    }

    // Three stages of losing edges: an inner edge makes the route invalid, a control edge with
    // another one left shortens it, and the last control edge ends it. The deletion is deferred in
    // that case, because the route is being notified from within the destruction of the edge.
    void destroyedEdgesDeleteTheRouteLater()
    {
        Network net;
        Chain chain = buildChain(&net, 3);
        Route *route = addRoute(&net, {chain.edges.at(0), chain.edges.at(2)});
        const int id = route->id();
        QCOMPARE(route->routeEdgeCount(), 3);
        QPointer<Route> guard(route);

        // An inner edge: the route is searched again and fails.
        WarningLog log;
        delete chain.edges.at(1);
        QVERIFY(guard);
        // Masked, since the loss of an edge may set other flags as well; only the request for a
        // new search matters here.
        QCOMPARE(route->changesFlags() & Route::dfRecalculate, int(Route::dfRecalculate));
        QVERIFY(!route->isValid());
        QCOMPARE(log.take().size(), 1);

        delete chain.edges.at(0);
        // Edge 2 remains as the single control edge. That needs no leg to be searched, so the
        // route is valid again although the middle of the chain is gone.
        QCOMPARE(route->controlEdgeCount(), 1);
        runDeferredDeletes();
        QVERIFY(guard);
        QVERIFY(route->isValid());

        // The last control edge: the route goes later, not at once.
        delete chain.edges.at(2);
        QVERIFY(guard);
        // Until the deferred deletes run, the network still finds the route by its id.
        QCOMPARE(net.findObject(id), route);
        runDeferredDeletes();
        QVERIFY(!guard);
        QCOMPARE(net.findObject(id), nullptr);
    }

    void destroyedRouteLeavesItsEdges()
    {
        Network net;
        Chain chain = buildChain(&net, 3);
        Route *route = addRoute(&net, {chain.edges.at(0), chain.edges.at(2)});
        route->routeEdges();
        const NetObject *gone = route;
        // Deleted directly, not through the event loop. The route has to leave the linked objects
        // of its edges here, or they would later notify an object that no longer exists.
        delete route;
        for (Edge *edge : chain.edges)
            QVERIFY(!edge->linkedObjects().contains(const_cast<NetObject *>(gone)));
        // The edges can go afterwards without touching the route.
        delete chain.nodes.at(1);
        runDeferredDeletes();
    }

    void laneChangesRedrawThePath()
    {
        Network net;
        Chain chain = buildChain(&net, 3);
        Route *route = addRoute(&net, {chain.edges.at(0), chain.edges.at(2)});
        // Taken by value, so that the redraw cannot alter it before the two paths are compared.
        const GeoPolyline before = route->skeleton();
        QCOMPARE(route->changesFlags(), 0);
        // The change is reported in the batch of the edge.
        QSignalSpy changes(chain.edges.at(1), SIGNAL(changed(NetObject *, int)));
        chain.edges.at(1)->setLanesOffset(2);
        // Only the geometry is pending: shifting the lanes moves the path but does not change
        // which edges belong to it, so no new search is asked for.
        QCOMPARE(route->changesFlags(), int(Route::dfOwnGeometry));
        int reports = 0;
        // The edge reports its own change through the same signal, so the entries are filtered by
        // the object in the first argument. The route must appear once, however many other objects
        // are listed. qAsConst keeps the loop from detaching the list.
        for (const QList<QVariant> &change : qAsConst(changes)) {
            if (change.at(0).value<NetObject *>() == route) {
                ++reports;
                QCOMPARE(change.at(1).toInt(), int(Route::dfOwnGeometry));
            }
        }
        QCOMPARE(reports, 1);
        QVERIFY(route->skeleton() != before);
        QCOMPARE(route->changesFlags(), 0);
    }

    void allowedClasses()
    {
        Network net;
        Chain chain = buildChain(&net, 3);
        // The middle edge admits buses alone. The default classes of a route include bus, so it is
        // valid at first; with passenger cars only, the search stops after the first edge.
        chain.edges.at(1)->lane(0)->setAllowed(Lane::vcBus);
        Route *route = addRoute(&net, {chain.edges.at(0), chain.edges.at(2)});
        QCOMPARE(int(route->allowedVehicles()), Route::defaultAllowed);
        QVERIFY(route->isValid());
        QSignalSpy spy(route, SIGNAL(allowedChanged(QVariant)));
        WarningLog log;
        route->setAllowedVehicles(Lane::vcPassenger);
        // Setting the same classes again must not send a second signal.
        route->setAllowedVehicles(Lane::vcPassenger);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0), QVariant(int(Lane::vcPassenger)));
        QVERIFY(!route->isValid());
        QCOMPARE(route->routeEdgeCount(), 1);
        QCOMPARE(log.take().size(), 1);
        // The same setter reached through the property system. Buses may use the middle edge, so
        // the new search finds all three edges again.
        QVERIFY(route->setProperty("allowedVehicles",
                                   QVariant::fromValue(Lane::VehicleClasses(Lane::vcBus))));
        QVERIFY(route->isValid());
        QCOMPARE(route->routeEdgeCount(), 3);
    }

    // The route depends on more than its control edges: the middle edge found by the search, the
    // nodes and the connections between the lanes are needed too. The search runs first so that
    // the middle edge is known.
    void neededObjects()
    {
        Network net;
        Chain chain = buildChain(&net, 3);
        Route *route = addRoute(&net, {chain.edges.at(0), chain.edges.at(2)});
        route->routeEdges();
        const QSet<NetObject *> needed = route->neededToplevelObjects();
        QSet<NetObject *> expected;
        for (Edge *edge : chain.edges)
            expected << edge;
        for (Node *node : chain.nodes)
            expected << node;
        for (Connection *connection : topLevel<Connection>(&net))
            expected << connection;
        QCOMPARE(needed, expected);
    }

    // Each list names the attributes in the order in which they must be written. The classes are
    // left out when they are the default, unless full data is asked for. Partial saving writes
    // skeleton before all_edges, while full data puts all_edges first, so the order in the rows
    // matters.
    void element_data()
    {
        QTest::addColumn<int>("allowed");
        QTest::addColumn<bool>("fullData");
        QTest::addColumn<bool>("partialSave");
        QTest::addColumn<QStringList>("attributes");
        QTest::newRow("default classes")
            << Route::defaultAllowed << false << false << QStringList{"name", "id", "edges"};
        QTest::newRow("every class") << int(Lane::vcAll) << false << false
                                     << QStringList{"name", "id", "edges", "allowed=\"10103075\""};
        QTest::newRow("full data")
            << Route::defaultAllowed << true << false
            << QStringList{"name", "id", "edges", "all_edges", "skeleton", "allowed=\"9046307\""};
        QTest::newRow("partial") << Route::defaultAllowed << false << true
                                 << QStringList{"name",     "id",       "edges", "partial=\"true\"",
                                                "skeleton", "all_edges"};
        QTest::newRow("partial, full data")
            << Route::defaultAllowed << true << true
            << QStringList{"name",     "id",      "edges",           "all_edges",
                           "skeleton", "allowed", "partial=\"true\""};
    }

    void element()
    {
        QFETCH(int, allowed);
        QFETCH(bool, fullData);
        QFETCH(bool, partialSave);
        QFETCH(QStringList, attributes);
        Network net;
        Chain chain = buildChain(&net, 3);
        Route *route = addRoute(&net, {chain.edges.at(0), chain.edges.at(2)});
        route->setObjectName("r1");
        route->setAllowedVehicles(Lane::VehicleClasses(allowed));
        route->setAllowPartialSave(partialSave);
        route->routeEdges();
        const QString text = QString::fromUtf8(elementText(route, fullData));
        // Walks forward through the text: each attribute must be found behind the previous one,
        // which checks the order along with the presence. The leading space keeps "edges" from
        // matching inside "all_edges".
        int at = 0;
        for (const QString &attribute : attributes) {
            const int found = text.indexOf(" " + attribute, at);
            QVERIFY2(found > at, qPrintable(attribute + " in " + text));
            at = found;
        }
        // Each attribute has one equals sign and the values have none, so equal counts mean that
        // nothing unexpected was written.
        QCOMPARE(text.count('='), attributes.size());
        QVERIFY(text.contains(QStringLiteral("edges=\"%1 %2\"")
                                  .arg(chain.edges.at(0)->id())
                                  .arg(chain.edges.at(2)->id())));

        // Read back into a new route.
        Route copy(&net);
        QCOMPARE(reloadElement(&copy, &net, text.toUtf8(), fullData), QString());
        QCOMPARE(copy.controlEdges(), route->controlEdges());
        QCOMPARE(copy.allowedVehicles(), route->allowedVehicles());
        QCOMPARE(copy.isPartial(), partialSave);
        // The partial attribute sets both states in the copy: the route counts as partial and may
        // be saved as such again.
        QCOMPARE(copy.allowPartialSave(), partialSave);
        QCOMPARE(copy.routeEdges(), route->routeEdges());
        // Compared as text with two decimals, so rounding of the stored coordinates does not count
        // as a difference.
        QCOMPARE(copy.skeleton().toString(false), route->skeleton().toString(false));
        QCOMPARE(elementText(&copy, fullData), text.toUtf8());
    }

    // A route without control edges normally writes nothing at all. With partial saving on it is
    // kept as an element with an empty skeleton, and the edge lists are left out.
    void emptyRouteIsWrittenOnlyWhenPartialSaveIsOn()
    {
        Network net;
        Route *route = addRoute(&net, {});
        QCOMPARE(elementText(route), QByteArray());
        route->setAllowPartialSave(true);
        QCOMPARE(elementText(route),
                 QStringLiteral("<Route id=\"%1\" partial=\"true\" skeleton=\"\"/>")
                     .arg(route->id())
                     .toUtf8());
    }

    void fullDataKeepsTheStoredRoute()
    {
        Network net;
        Chain chain = buildChain(&net, 3);
        // The stored data deliberately disagrees with the network: the route skips the middle
        // edge, and the path runs from 0,0 to 5,5. A search would give neither, so the results
        // tell which source was used.
        const QByteArray text =
            QStringLiteral("<Route id=\"50\" edges=\"%1 %2\" all_edges=\"%1 %2\" "
                           "skeleton=\"0,0 5,5\"/>")
                .arg(chain.edges.at(0)->id())
                .arg(chain.edges.at(2)->id())
                .toUtf8();
        Route stored(&net);
        QCOMPARE(reloadElement(&stored, &net, text, true), QString());
        QCOMPARE(stored.routeEdges(), (QList<Edge *>{chain.edges.at(0), chain.edges.at(2)}));
        QCOMPARE(stored.skeleton().toString(false), QString("0.00,0.00 5.00,5.00"));
        QVERIFY(stored.isValid());
        QVERIFY(linked(chain.edges.at(2), &stored));

        Route searched(&net);
        QCOMPARE(reloadElement(&searched, &net, text, false), QString());
        // Without full data the stored route and path are ignored and everything is pending. The
        // flags are read first, because routeEdges() runs the search and clears them.
        QCOMPARE(searched.changesFlags(), int(Route::dfAll));
        QCOMPARE(searched.routeEdges(), chain.edges);
    }

    void edgesText()
    {
        Network net;
        Chain chain = buildChain(&net, 3);
        Route route(&net);
        // The double space and the one at the end must not produce empty ids, which would fail as
        // invalid edges.
        const QByteArray text = QStringLiteral("<Route id=\"50\" edges=\"%1  %2 \"/>")
                                    .arg(chain.edges.at(0)->id())
                                    .arg(chain.edges.at(2)->id())
                                    .toUtf8();
        QCOMPARE(reloadElement(&route, &net, text), QString());
        QCOMPARE(route.controlEdges(), (QList<Edge *>{chain.edges.at(0), chain.edges.at(2)}));
    }

    // E1 and N0 are placeholders for the ids of an edge and a node, known only once the chain is
    // built. N0 tests an id that exists but belongs to no edge. In a partial route such entries
    // are skipped instead of reported: "77 E1 x" leaves E1 alone.
    void readingErrors_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("error");
        QTest::newRow("edge id of no edge") << "edges=\"E1 77\""
                                            << "Invalid edge 77 in route";
        QTest::newRow("edge id not a number") << "edges=\"x1\""
                                              << "Invalid edge x1 in route";
        QTest::newRow("route edge of no edge") << "edges=\"E1\" all_edges=\"E1 N0\""
                                               << "Invalid edge N0 in route";
        QTest::newRow("allowed not a number") << "edges=\"E1\" allowed=\"bus\""
                                              << "'allowed' attribute is invalid";
        QTest::newRow("partial route skips missing edges")
            << "partial=\"true\" edges=\"77 E1 x\" all_edges=\"N0 E1\""
            << "";
    }

    void readingErrors()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, error);
        Network net;
        Chain chain = buildChain(&net, 1);
        // QFETCH made local copies, so the replacement does not touch the table. The message is
        // expected to name the real id of the node, hence the same replacement in the error text.
        attributes.replace("E1", QString::number(chain.edges.at(0)->id()));
        attributes.replace("N0", QString::number(chain.nodes.at(0)->id()));
        error.replace("N0", QString::number(chain.nodes.at(0)->id()));
        const QString element = "<Route id=\"9\" " + attributes + "/>";
        Route route(&net);
        const QString result = reloadElement(&route, &net, element.toUtf8());
        if (error.isEmpty()) {
            QCOMPARE(result, QString());
            QCOMPARE(route.controlEdges(), QList<Edge *>{chain.edges.at(0)});
            QCOMPARE(route.routeEdges(), QList<Edge *>{chain.edges.at(0)});
        } else {
            QCOMPARE(result, positionPrefix("<Network>" + element, "Route") + error);
        }
    }

    void reloadInPlaceGivesAFreshRoute()
    {
        Network net;
        Chain chain = buildChain(&net, 3);
        // Read into a new route and into one full of other data; both must end up the same. The
        // element holds nothing but an id and one edge, so everything else has to come from the
        // defaults.
        const QByteArray bare =
            QStringLiteral("<Route id=\"60\" edges=\"%1\"/>").arg(chain.edges.at(1)->id()).toUtf8();
        Route fresh(&net);
        QCOMPARE(reloadElement(&fresh, &net, bare), QString());

        Route *route = addRoute(&net, {chain.edges.at(0), chain.edges.at(2)});
        route->setObjectName("busy");
        route->setAllowedVehicles(Lane::vcBus);
        route->setAllowPartialSave(true);
        route->setProperty("colour", "red");
        route->setExtended("note");
        (new CustomObject(route))->setObjectName("Extra");
        // Links the route to all three edges, so that the reload has links to edges 0 and 2 to
        // remove.
        route->routeEdges();
        QCOMPARE(reloadElement(route, &net, bare), QString());
        QCOMPARE(route->objectName(), QString());
        QCOMPARE(route->controlEdges(), QList<Edge *>{chain.edges.at(1)});
        QCOMPARE(route->routeEdges(), QList<Edge *>{chain.edges.at(1)});
        QVERIFY(!linked(chain.edges.at(0), route));
        QVERIFY(!linked(chain.edges.at(2), route));
        QCOMPARE(int(route->allowedVehicles()), Route::defaultAllowed);
        QVERIFY(!route->allowPartialSave());
        QVERIFY(route->findChildren<QObject *>().isEmpty());
        // Measured against the fresh route instead of an empty list, so dynamic properties that
        // reading itself leaves behind would be accepted.
        QCOMPARE(route->dynamicPropertyNames(), fresh.dynamicPropertyNames());
        QCOMPARE(elementText(route, true), elementText(&fresh, true));
    }

    void detectorChildrenAreKept()
    {
        Network net;
        Chain chain = buildChain(&net, 2);
        // Builds the route element around the given detector elements, so that both documents
        // differ only in the children.
        auto body = [&](const QString &detectors) {
            return QStringLiteral("<Route id=\"70\" edges=\"%1 %2\">%3</Route>\n")
                .arg(chain.edges.at(0)->id())
                .arg(chain.edges.at(1)->id())
                .arg(detectors)
                .toUtf8();
        };
        QVERIFY(loadNetwork(net, document(body("<Detector id=\"71\" dist=\"20\"/>"
                                               "<Detector id=\"72\" dist=\"5\"/>")),
                            true));
        auto *route = qobject_cast<Route *>(net.findObject(70));
        QVERIFY(route);
        auto *first = qobject_cast<Detector *>(net.findObject(71));
        QVERIFY(first);
        QCOMPARE(first->parent(), route);
        QCOMPARE(first->distance(), 20.0);
        const QByteArray text = elementText(route);
        // The detectors are written in the order in which they were read, not by distance: 20
        // comes before 5.
        QVERIFY2(text.contains("<Detector id=\"71\" dist=\"20\"/><Detector id=\"72\" "
                               "dist=\"5\"/></Route>"),
                 text.constData());
        // Read again in place: the listed detector is the same object, the
        // unlisted one goes.
        QPointer<QObject> second = net.findObject(72);
        // The route and detector 71 are matched by id and updated in place, so pointers held
        // elsewhere stay usable. Detector 72 is missing from the new text and is deleted, which
        // the QPointer shows by becoming null.
        QVERIFY(loadNetwork(net, document(body("<Detector id=\"71\" dist=\"30\"/>")), true));
        QCOMPARE(net.findObject(70), route);
        QCOMPARE(net.findObject(71), first);
        QCOMPARE(first->distance(), 30.0);
        QVERIFY(!second);
        QCOMPARE(route->findChildren<Detector *>().size(), 1);
    }

    void variantMap()
    {
        Network net;
        Chain chain = buildChain(&net, 3);
        const QByteArray text = QStringLiteral("<Route id=\"80\" name=\"r\" edges=\"%1 %2\"/>")
                                    .arg(chain.edges.at(0)->id())
                                    .arg(chain.edges.at(2)->id())
                                    .toUtf8();
        Route route(&net);
        QCOMPARE(reloadElement(&route, &net, text), QString());
        QVERIFY(!route.isNew());
        // The values found by the first search are what was read.
        QCOMPARE(route.toVariantMap(true, false), QVariantMap());
        const QVariantMap full = route.toVariantMap(false, false);
        QCOMPARE(full.value("edges").toList(),
                 (QVariantList{chain.edges.at(0)->id(), chain.edges.at(2)->id()}));
        QCOMPARE(full.value("all_edges").toList().size(), 3);
        QCOMPARE(full.value("allowed").toInt(), Route::defaultAllowed);
        QCOMPARE(full.value("valid").toBool(), true);
        QCOMPARE(full.value("id").toInt(), 80);
        QCOMPARE(full.value("name").toString(), QString("r"));

        route.removeControlEdge(1);
        // The second argument makes the present values the new base: this call reports the
        // removal, and the same question below gives an empty map. The id comes along with a
        // change, while the untouched classes are left out.
        const QVariantMap changed = route.toVariantMap(true, true);
        QCOMPARE(changed.value("edges").toList(), QVariantList{chain.edges.at(0)->id()});
        QCOMPARE(changed.value("all_edges").toList(), QVariantList{chain.edges.at(0)->id()});
        QVERIFY(changed.contains("skeleton"));
        QVERIFY(!changed.contains("allowed"));
        QCOMPARE(changed.value("id").toInt(), 80);
        QCOMPARE(route.toVariantMap(true, false), QVariantMap());

        // A partial route without control edges has nothing to show, even when the whole map is
        // asked for.
        Route partial(&net);
        QCOMPARE(reloadElement(&partial, &net, "<Route id=\"81\" partial=\"true\"/>"), QString());
        QCOMPARE(partial.toVariantMap(false, false), QVariantMap());
    }

    void identity()
    {
        Route route;
        QCOMPARE(Route::tag(), QString("Route"));
        QCOMPARE(route.jsonTag(), QString("route"));
        // The property gives the class name without the namespace, while the meta object includes
        // it.
        QCOMPARE(route.property("className").toString(), QString("Route"));
        QCOMPARE(QString(route.metaObject()->className()), QString("Kavrela::Route"));
        // The position in the table is fixed: placing another type before the route would break
        // this comparison.
        QVERIFY(netObjectTypes[6].fromStream == &Route::fromStream);
        // An element with a different tag is refused with null. No network is passed, so the
        // refusal has to come before anything would use one.
        QXmlStreamReader reader(QByteArrayLiteral("<Network><Other id=\"3\"/></Network>"));
        startAtFirstChild(reader);
        QCOMPARE(Route::fromStream(reader, nullptr, false), nullptr);
    }
};

KAV_TEST(TestRoute)
#include "tst_route.moc"
