// Routes, zones, matrices and traffic states in whole network documents:
// round trips, reloading in place, and what goes when the road goes.
#include "testregistry.h"

#include "demandfixtures.h"

using namespace Kavrela;
using namespace DemandTest;

namespace {

// Holds raw pointers into the network that buildDemand filled. They are good only while the
// network keeps the objects, so a test that deletes some of them has to note their ids first.
struct Demand
{
    Grid grid;
    Route *route = nullptr;
    Route *busRoute = nullptr;
    Taz *west = nullptr;
    Taz *east = nullptr;
    OdMatrix *matrix = nullptr;
    TrafficState *state = nullptr;
};

// A 3 x 3 grid with two routes, two zones, a matrix and a traffic state.
Demand buildDemand(Network *net)
{
    // Each item is added with id 0 and later looked up by its own id(), so the tests rely on the
    // network giving out distinct ids.
    Demand d;
    d.grid = buildGrid(net, 3);
    const Grid &g = d.grid;
    d.route = new Route(net);
    net->addItem(d.route, 0);
    d.route->setObjectName("through");
    // The two control edges do not touch: the first ends at node (1, 0), the second starts at (2,
    // 1). The second lies wholly in column 2, which is why this route outlives the loss of columns
    // 0 and 1.
    d.route->addControlEdge(g.edge(g.node(0, 0), g.node(1, 0)));
    d.route->addControlEdge(g.edge(g.node(2, 1), g.node(2, 2)));
    d.busRoute = new Route(net);
    net->addItem(d.busRoute, 0);
    d.busRoute->setAllowedVehicles(Lane::vcBus);
    // Both control edges have an end in column 0 or 1, so deleting those columns leaves this route
    // with none.
    d.busRoute->addControlEdge(g.edge(g.node(0, 2), g.node(0, 1)));
    d.busRoute->addControlEdge(g.edge(g.node(1, 0), g.node(2, 0)));
    // A dynamic property, not a declared setter: it checks that such values travel through the
    // document too.
    d.busRoute->setProperty("line", "7");

    d.west = new Taz(net);
    net->addItem(d.west, 0);
    d.west->setPos(QPointF(-50, 100));
    // The last argument marks a source edge: the east zone below gets one edge with true and one
    // with false, and its sourceEdges() has size 1.
    d.west->addEdge(g.edge(g.node(0, 1), g.node(1, 1)), 20, true);
    d.west->addEdge(g.edge(g.node(0, 0), g.node(0, 1)), 20, true);
    d.west->addEdge(g.edge(g.node(1, 1), g.node(0, 1)), 80, false);
    d.east = new Taz(net);
    net->addItem(d.east, 0);
    d.east->setObjectName("east");
    d.east->setPos(QPointF(250, 100));
    d.east->addEdge(g.edge(g.node(2, 1), g.node(1, 1)), 20, true);
    d.east->addEdge(g.edge(g.node(1, 1), g.node(2, 1)), 80, false);
    // Sets a flow part on the zone's only source edge, read back as 100 after the round trip.
    d.east->setFlowPart(g.edge(g.node(2, 1), g.node(1, 1)), 100);

    d.matrix = new OdMatrix(net);
    net->addItem(d.matrix, 0);
    d.matrix->setVehiclesType(Lane::vcTruck);
    // The two directions get different values, one of them with a fraction, so swapping the zones
    // or rounding would show in the saved matrix.
    d.matrix->setIntensity(d.west, d.east, 120.5);
    d.matrix->setIntensity(d.east, d.west, 80);

    d.state = new TrafficState(net);
    net->addItem(d.state, 0);
    d.state->setObjectName("morning");
    // The four shares add up to 100 and come back as the text "0,20,60,20", in the order given
    // here.
    d.state->setDefaultTurnPercentage(TurnPercentage(0, 20, 60, 20));
    d.state->setInputFlow(d.west, 600);
    d.state->setInputFlow(d.east, 300);
    // This turn passes through node (1, 1), so it cannot outlive the middle column.
    d.state->setTurnPercentage(g.edge(g.node(0, 1), g.node(1, 1)),
                               g.edge(g.node(1, 1), g.node(2, 1)), 55);
    return d;
}

// Gives the offset of the first such element, or -1 if there is none. The space after the tag
// keeps a longer tag with the same beginning from matching, so an element without attributes is
// not found.
int indexOfElement(const QByteArray &document, const char *tag)
{
    return document.indexOf(QByteArray("<") + tag + " ");
}

} // namespace

class TestDemandDocument : public QObject
{
    Q_OBJECT
private slots:
    // Each row runs roundTrip() once. The flag goes to both saves, since documents of different
    // detail would not compare equal.
    void roundTrip_data()
    {
        QTest::addColumn<bool>("fullData");
        QTest::newRow("plain") << false;
        QTest::newRow("full data") << true;
    }

    void roundTrip()
    {
        QFETCH(bool, fullData);
        Network net;
        const Demand demand = buildDemand(&net);
        const QByteArray saved = saveNetwork(net, fullData);
        QVERIFY(!saved.isEmpty());
        // Table order: routes after the connections, then zones, matrices
        // and states.
        QVERIFY(indexOfElement(saved, "Connection") < indexOfElement(saved, "Route"));
        QVERIFY(indexOfElement(saved, "Route") < indexOfElement(saved, "Taz"));
        QVERIFY(indexOfElement(saved, "Taz") < indexOfElement(saved, "OdMatrix"));
        QVERIFY(indexOfElement(saved, "OdMatrix") < indexOfElement(saved, "TrafficState"));

        Network copy;
        QVERIFY2(loadNetwork(copy, saved), qPrintable(copy.errorString()));
        // Equal documents prove only that what was written is read back. A value that the writer
        // drops would be missing from both, hence the comparison of the loaded objects with the
        // originals below.
        KAV_COMPARE_DOCUMENTS(saveNetwork(copy, fullData), saved);

        // The copy is a separate network, so its objects are found by id; the pointers in demand
        // belong to net.
        auto *route = qobject_cast<Route *>(copy.findObject(demand.route->id()));
        QVERIFY(route);
        QCOMPARE(ids(route->routeEdges()), ids(demand.route->routeEdges()));
        QVERIFY(route->isValid());
        auto *busRoute = qobject_cast<Route *>(copy.findObject(demand.busRoute->id()));
        QCOMPARE(busRoute->allowedVehicles(), Lane::VehicleClasses(Lane::vcBus));
        QCOMPARE(busRoute->property("line").toString(), QString("7"));
        auto *east = qobject_cast<Taz *>(copy.findObject(demand.east->id()));
        QCOMPARE(east->sourceEdges().size(), 1);
        QCOMPARE(east->flowPart(east->sourceEdges().at(0)), 100);
        auto *matrix = qobject_cast<OdMatrix *>(copy.findObject(demand.matrix->id()));
        QCOMPARE(matrix->toVFormat(), demand.matrix->toVFormat());
        auto *state = qobject_cast<TrafficState *>(copy.findObject(demand.state->id()));
        QCOMPARE(state->inputFlow(east), 300);
        QCOMPARE(state->defaultTurnPercentage().toString(), QString("0,20,60,20"));
        // Calculates flows in both networks, which needs the zones, turns and roads of the copy to
        // be joined up again. Only the number of results is compared.
        QCOMPARE(copy.makeFlow(state).size(), net.makeFlow(demand.state).size());
    }

    void reloadInPlaceRestoresTheSnapshot()
    {
        // As undo does: the document of an earlier state read into the
        // network by id.
        Network net;
        const Demand demand = buildDemand(&net);
        const QByteArray snapshot = saveNetwork(net);
        const Grid &g = demand.grid;

        // The edits touch both routes, both zones, the matrix and the state, and they add, change
        // and take away values, so the reload has to undo each kind of change.
        demand.route->addControlEdge(g.edge(g.node(2, 2), g.node(1, 2)));
        demand.route->setAllowPartialSave(true);
        demand.busRoute->setAllowedVehicles(Lane::vcAll);
        demand.west->addEdge(g.edge(g.node(1, 2), g.node(2, 2)), 30, true);
        demand.west->setFlowPart(g.edge(g.node(0, 1), g.node(1, 1)), 10);
        demand.east->removeEdge(g.edge(g.node(1, 1), g.node(2, 1)));
        demand.matrix->setIntensity(demand.west, demand.east, qQNaN());
        demand.matrix->setVehiclesType(Lane::vcBus);
        demand.state->setTurnPercentage(g.edge(g.node(1, 0), g.node(1, 1)),
                                        g.edge(g.node(1, 1), g.node(1, 2)), 15);
        demand.state->setInputFlow(demand.east, 0);
        demand.state->setDefaultTurnPercentage(TurnPercentage());
        // Without a difference here the reload below would prove nothing.
        QVERIFY(saveNetwork(net) != snapshot);

        // With true as the last argument the document is read into the existing objects. The
        // counts of two routes and two zones below show that no second set was created beside
        // them.
        QVERIFY2(loadNetwork(net, snapshot, true), qPrintable(net.errorString()));
        KAV_COMPARE_DOCUMENTS(saveNetwork(net), snapshot);
        QCOMPARE(topLevel<Route>(&net).size(), 2);
        QCOMPARE(topLevel<Taz>(&net).size(), 2);
        // The zone's own list of edges is not enough: the road edge must also drop its link back
        // to the zone, which the saved text would not show.
        QVERIFY(!g.edge(g.node(1, 2), g.node(2, 2))->linkedObjects().contains(demand.west));
        // Saving again after the pending deletions shows that the reload left nothing queued that
        // the snapshot still needs.
        runDeferredDeletes();
        KAV_COMPARE_DOCUMENTS(saveNetwork(net), snapshot);
    }

    void demandGoesWithTheRoad()
    {
        Network net;
        const Demand demand = buildDemand(&net);
        const Grid &g = demand.grid;
        // The ids are taken while the objects exist, as the pointers dangle later. The order
        // matters: index 0 is the bus route and index 3 the matrix in the checks of the diff.
        const QList<int> removable{demand.busRoute->id(), demand.west->id(), demand.east->id(),
                                   demand.matrix->id()};
        QList<int> removed;
        // Stores the id and not the pointer, because the object is about to go.
        connect(&net, &Network::objectRemoved,
                [&removed](NetObject *obj) { removed.append(obj->id()); });

        // The west and middle columns go: the bus route loses both its
        // control edges, the zones all their edges.
        for (int row = 0; row < 3; ++row) {
            // With six of the nine nodes gone, only the roads between the nodes of column 2 can
            // remain.
            delete g.node(0, row);
            delete g.node(1, row);
        }
        // The objects must still be there, and not yet reported as removed, right after the road
        // goes: their own removal waits for the deferred deletes.
        for (int id : removable)
            QVERIFY(net.findObject(id));
        for (int id : removable)
            QVERIFY(!removed.contains(id));
        // Zones go first, then the matrix that held them.
        runDeferredDeletes();
        // The second pass is for deletions that the first one brings about.
        runDeferredDeletes();
        for (int id : removable)
            QCOMPARE(net.findObject(id), nullptr);
        for (int id : removable)
            QVERIFY(removed.contains(id));
        // The first route keeps its last control edge, the state its
        // turn-less self.
        QVERIFY(net.findObject(demand.route->id()));
        // Of the edges (0, 0) to (1, 0) and (2, 1) to (2, 2) only the latter is left.
        QCOMPARE(demand.route->controlEdgeCount(), 1);
        QVERIFY(demand.state->tazList().isEmpty());
        QVERIFY(demand.state->turnsData().isEmpty());
        // The diff has a map for each table, whose "remove" list holds the ids of the objects that
        // went.
        const QVariantMap diff = net.toDiff(false);
        QCOMPARE(diff.value("route").toMap().value("remove").toList(),
                 QVariantList{removable.at(0)});
        // Only the size is compared, so the order in which the two zones went does not matter.
        QCOMPARE(diff.value("taz").toMap().value("remove").toList().size(), 2);
        QCOMPARE(diff.value("od_matrix").toMap().value("remove").toList(),
                 QVariantList{removable.at(3)});

        // What is left must form a complete document: a reference to a removed zone or edge would
        // trip the load or change the second save.
        const QByteArray saved = saveNetwork(net);
        Network copy;
        QVERIFY2(loadNetwork(copy, saved), qPrintable(copy.errorString()));
        KAV_COMPARE_DOCUMENTS(saveNetwork(copy), saved);
    }

    void geographicCoordinates()
    {
        // Documents of version 0.10 give positions in longitude and latitude.
        Network net;
        const QByteArray body =
            "<Taz id=\"5\" pos=\"37.6200,55.7500\"/>\n"
            "<Taz id=\"6\" pos=\"37.6216,55.7509\"/>\n"
            "<Route id=\"7\" partial=\"true\" skeleton=\"37.6200,55.7500 37.6216,55.7509\"/>\n";
        // The order of the replacements matters: the second looks for the version that the first
        // has just put in, and adds the projection to that element.
        QVERIFY2(loadNetwork(net, document(body)
                                      .replace("0.11", "0.10")
                                      .replace("<Network version=\"0.10\"",
                                               "<Network version=\"0.10\" proj_str=\"+proj=tmerc "
                                               "+lat_0=55.7500 +lon_0=37.6200 +k=1 +x_0=0 +y_0=0 "
                                               "+ellps=WGS84 +units=m +no_defs\"")),
                 qPrintable(net.errorString()));
        auto *origin = qobject_cast<Taz *>(net.findObject(5));
        auto *other = qobject_cast<Taz *>(net.findObject(6));
        QVERIFY(origin && other);
        // The projection is centred on 37.62, 55.75 with no offsets, so the zone at that very
        // point lands on (0, 0).
        QVERIFY(QLineF(origin->pos(), QPointF(0, 0)).length() < 0.01);
        // About 100 m east and 100 m north.
        QVERIFY(qAbs(other->pos().x() - 100) < 1);
        // A degree of latitude is about 111 km, so 0.0009 degrees make about 100 m. The 0.0016
        // degrees of longitude shrink by the cosine of 55.75 degrees, about 0.56, to about 100 m
        // as well.
        QVERIFY(qAbs(other->pos().y() - 100) < 1);
        auto *route = qobject_cast<Route *>(net.findObject(7));
        QCOMPARE(route->skeleton().count(), 2);
        // The skeleton goes through the same conversion as positions, so equal coordinates in the
        // document stay equal.
        QCOMPARE(route->skeleton().constLast(), other->pos());
    }

    void clearingTheNetwork()
    {
        Network net;
        buildDemand(&net);
        net.clear();
        runDeferredDeletes();
        // No child of any kind may remain, not only no demand objects.
        QVERIFY(net.children().isEmpty());
        // A cleared network must take the same demand again.
        buildDemand(&net);
    }
};

KAV_TEST(TestDemandDocument)
#include "tst_demanddocument.moc"
