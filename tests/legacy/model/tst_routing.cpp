// Routes over the legacy edge graph: one shortest route between two edges and
// the cached all-pairs routes between edges at dead ends.
#include "testregistry.h"

#include "routefixture.h"

#include "legacy/model/kavrel.h"
#include "legacy/road/split.h"

#include <QtTest>

#include <limits>
#include <vector>

namespace {

const double inf = std::numeric_limits<double>::infinity();

// The all-pairs routes written out literally: every pair's weight asked of
// the edges, the plain triple loop, the routes walked from the next hops.
QList<QList<QPair<Edge *, bool>>> literalRoutes(Kavrel *net)
{
    const QList<Edge *> edges = net->findChildren<Edge *>();
    const int n = edges.size();
    std::vector<double> dist(size_t(n) * n, 0.0);
    std::vector<int> next(size_t(n) * n, 0);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (i == j)
                continue;
            dist[size_t(i) * n + j] = edges.at(i)->weight(edges.at(j));
            next[size_t(i) * n + j] = j;
        }
    }
    for (int k = 0; k < n; ++k) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const double sum = dist[size_t(i) * n + k] + dist[size_t(k) * n + j];
                if (dist[size_t(i) * n + j] > sum) {
                    dist[size_t(i) * n + j] = sum;
                    next[size_t(i) * n + j] = next[size_t(i) * n + k];
                }
            }
        }
    }
    auto deadEnd = [](Edge *e) {
        return (e->start() && e->start()->type() == Node::DeadEnd)
               || (e->end() && e->end()->type() == Node::DeadEnd);
    };
    QList<QList<QPair<Edge *, bool>>> out;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (i == j || !deadEnd(edges.at(i)) || !deadEnd(edges.at(j)))
                continue;
            Route route;
            route.addEdge(edges.at(i), static_cast<Node *>(nullptr));
            int k = i;
            bool ok = false;
            for (int hop = 0; hop < n; ++hop) {
                k = next[size_t(k) * n + j];
                if (!route.addEdge(edges.at(k), static_cast<Node *>(nullptr)))
                    break;
                if (k == j) {
                    ok = true;
                    break;
                }
            }
            if (ok)
                out.append(RouteFixture::steps(&route));
        }
    }
    return out;
}

QList<QList<QPair<Edge *, bool>>> stepsOf(const QList<Route *> &routes)
{
    QList<QList<QPair<Edge *, bool>>> out;
    for (Route *r : routes)
        out.append(RouteFixture::steps(r));
    return out;
}

} // namespace

class TestLegacyRouting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { LegacyFixture::initPlane(); }

    void twoEdges()
    {
        RouteFixture f;
        f.buildCross();
        Route *route = f.net.findRoute(f.westEdge, f.centre, f.eastEdge);
        QVERIFY2(route, qPrintable(f.net.errorString()));
        QCOMPARE(RouteFixture::edgesOf(route), (QList<Edge *>{f.westEdge, f.eastEdge}));
        QCOMPARE(route->parent(), &f.net);
        // Owned, not registered.
        QVERIFY(!f.net.findObject(route->id()));
        QVERIFY(f.net.errorString().isEmpty());
    }

    void costliestTargetReachedLast()
    {
        // A chain of four edges; the target lies farthest and costs most.
        RouteFixture f;
        Node *a = f.node(QPointF(0, 0), Node::DeadEnd);
        Node *b = f.node(QPointF(100, 0));
        Node *c = f.node(QPointF(200, 0));
        Node *e = f.node(QPointF(300, 0));
        Node *g = f.node(QPointF(700, 0), Node::DeadEnd);
        Edge *e1 = f.edge(a, b);
        Edge *e2 = f.edge(b, c);
        Edge *e3 = f.edge(c, e);
        Edge *e4 = f.edge(e, g);
        // A dead-end spur that is cheap and never part of the route.
        Node *spurEnd = f.node(QPointF(100, 30), Node::DeadEnd);
        Edge *spur = f.edge(b, spurEnd);
        for (Node *n : {b, c, e})
            n->makeConnections();
        Route *route = f.net.findRoute(e1, b, e4);
        QVERIFY2(route, qPrintable(f.net.errorString()));
        QCOMPARE(RouteFixture::edgesOf(route), (QList<Edge *>{e1, e2, e3, e4}));
        QVERIFY(!RouteFixture::edgesOf(route).contains(spur));
    }

    void sameEdgeTwice()
    {
        // The edge is start and target: it goes into the route twice, which
        // the route refuses without a turnaround connection at the junction.
        RouteFixture f;
        f.buildCross();
        f.westEdge->setObjectName(QStringLiteral("west"));
        QVERIFY(!f.net.findRoute(f.westEdge, f.centre, f.westEdge));
        QCOMPARE(f.net.errorString(), QStringLiteral("Edges west and west not connected"));
        QVERIFY(f.net.findChildren<Route *>().isEmpty());
    }

    void unreachableTarget()
    {
        // Without the connection the target is picked at infinite cost and
        // without a previous edge: the route would hold the start and the
        // target, which the route refuses without a connection between them.
        RouteFixture f;
        f.buildCross();
        f.westEdge->setObjectName(QStringLiteral("west"));
        f.eastEdge->setObjectName(QStringLiteral("east"));
        delete f.connection;
        QVERIFY(!f.net.findRoute(f.westEdge, f.centre, f.eastEdge));
        QCOMPARE(f.net.errorString(), QStringLiteral("Edges west and east not connected"));

        // A target that shares no node with the start: refused likewise.
        Node *x = f.node(QPointF(0, 300), Node::DeadEnd);
        Node *y = f.node(QPointF(100, 300), Node::DeadEnd);
        Edge *far = f.edge(x, y);
        far->setObjectName(QStringLiteral("far"));
        QVERIFY(!f.net.findRoute(f.westEdge, f.centre, far));
        QCOMPARE(f.net.errorString(), QStringLiteral("Edges west and far not connected"));
        // The refused routes are gone.
        QVERIFY(f.net.findChildren<Route *>().isEmpty());
    }

    void errorTexts()
    {
        RouteFixture f;
        f.buildCross();
        f.westEdge->setObjectName(QStringLiteral("west"));
        QVERIFY(!f.net.findRoute(nullptr, f.centre, f.eastEdge));
        QCOMPARE(f.net.errorString(), QStringLiteral("'from' and 'to'' edges must not be NULL"));
        QVERIFY(!f.net.findRoute(f.westEdge, f.centre, nullptr));
        QCOMPARE(f.net.errorString(), QStringLiteral("'from' and 'to'' edges must not be NULL"));

        // An edge of another network is not searched from, nor reached.
        RouteFixture other;
        other.buildCross();
        other.eastEdge->setObjectName(QStringLiteral("foreign"));
        QVERIFY(!f.net.findRoute(other.eastEdge, nullptr, f.westEdge));
        QCOMPARE(f.net.errorString(), QStringLiteral("Route between foreign and west not exits"));
        QVERIFY(!f.net.findRoute(f.westEdge, f.centre, other.eastEdge));
        QCOMPARE(f.net.errorString(), QStringLiteral("Route between west and foreign not exits"));
        QVERIFY(f.net.findChildren<Route *>().isEmpty());

        // A success clears the text.
        QVERIFY(f.net.findRoute(f.westEdge, f.centre, f.eastEdge));
        QVERIFY(f.net.errorString().isEmpty());
    }

    void deadEndJunctionDeadEnd()
    {
        RouteFixture f;
        f.west = f.node(QPointF(-50, 0), Node::DeadEnd);
        f.centre = f.node(QPointF(0, 0));
        f.east = f.node(QPointF(50, 0), Node::DeadEnd);
        f.westEdge = f.edge(f.west, f.centre, 1, 1);
        f.eastEdge = f.edge(f.centre, f.east, 1, 1);
        f.centre->makeConnections();
        const QList<Route *> routes = f.net.createRoutesByFloydWarshall();
        QCOMPARE(routes.size(), 2);
        QCOMPARE(RouteFixture::edgesOf(routes.at(0)), (QList<Edge *>{f.westEdge, f.eastEdge}));
        QCOMPARE(RouteFixture::edgesOf(routes.at(1)), (QList<Edge *>{f.eastEdge, f.westEdge}));
        for (Route *r : routes) {
            QCOMPARE(r->allowedVehicles(), Split::VehicleClasses(Split::vcPrivate));
            QCOMPARE(r->parent(), &f.net);
            QVERIFY(!f.net.findObject(r->id()));
        }
    }

    void innerEdgesNeverEndRoutes()
    {
        // dead end - junction - junction - dead end: the middle edge joins
        // two junctions and starts or ends no route.
        RouteFixture f;
        Node *a = f.node(QPointF(0, 0), Node::DeadEnd);
        Node *b = f.node(QPointF(100, 0));
        Node *c = f.node(QPointF(200, 0));
        Node *d = f.node(QPointF(300, 0), Node::DeadEnd);
        Edge *e1 = f.edge(a, b, 1, 1);
        Edge *e2 = f.edge(b, c, 1, 1);
        Edge *e3 = f.edge(c, d, 1, 1);
        b->makeConnections();
        c->makeConnections();
        const QList<Route *> routes = f.net.createRoutesByFloydWarshall();
        QCOMPARE(routes.size(), 2);
        QCOMPARE(RouteFixture::edgesOf(routes.at(0)), (QList<Edge *>{e1, e2, e3}));
        QCOMPARE(RouteFixture::edgesOf(routes.at(1)), (QList<Edge *>{e3, e2, e1}));
    }

    void rebuildAfterOwnGeometry()
    {
        // Two ways from w to e: over n (short) and over s (long). Stretching
        // the northern edge makes the southern way the shorter one.
        RouteFixture f;
        Node *w = f.node(QPointF(-50, 0), Node::DeadEnd);
        Node *a = f.node(QPointF(0, 0));
        Node *n = f.node(QPointF(100, 10));
        Node *s = f.node(QPointF(100, -60));
        Node *b = f.node(QPointF(200, 0));
        Node *e = f.node(QPointF(250, 0), Node::DeadEnd);
        Edge *in = f.edge(w, a);
        Edge *an = f.edge(a, n);
        Edge *nb = f.edge(n, b);
        Edge *as = f.edge(a, s);
        Edge *sb = f.edge(s, b);
        Edge *out = f.edge(b, e);
        for (Node *x : {a, n, s, b})
            x->makeConnections();
        QList<Route *> routes = f.net.createRoutesByFloydWarshall();
        QCOMPARE(routes.size(), 1);
        QCOMPARE(RouteFixture::edgesOf(routes.at(0)), (QList<Edge *>{in, an, nb, out}));

        GeoPolyline longWay = an->skeleton();
        longWay.insert(1, LegacyFixture::at(50, 400));
        QVERIFY(an->setSkeleton(longWay, false));
        QVERIFY(an->length() > 700); // runs the geometry update
        routes = f.net.createRoutesByFloydWarshall();
        QCOMPARE(routes.size(), 1);
        QCOMPARE(RouteFixture::edgesOf(routes.at(0)), (QList<Edge *>{in, as, sb, out}));
        QCOMPARE(stepsOf(routes), literalRoutes(&f.net));
    }

    void rebuildAfterAddingEdge()
    {
        // A shortcut between the junctions changes the edge count: the next
        // call rebuilds without any geometry update in between.
        RouteFixture f;
        Node *w = f.node(QPointF(-50, 0), Node::DeadEnd);
        Node *a = f.node(QPointF(0, 0));
        Node *s = f.node(QPointF(100, -80));
        Node *b = f.node(QPointF(200, 0));
        Node *e = f.node(QPointF(250, 0), Node::DeadEnd);
        Edge *in = f.edge(w, a);
        Edge *as = f.edge(a, s);
        Edge *sb = f.edge(s, b);
        Edge *out = f.edge(b, e);
        for (Node *x : {a, s, b})
            x->makeConnections();
        QList<Route *> routes = f.net.createRoutesByFloydWarshall();
        QCOMPARE(routes.size(), 1);
        QCOMPARE(RouteFixture::edgesOf(routes.at(0)), (QList<Edge *>{in, as, sb, out}));

        Edge *shortcut = f.edge(a, b);
        a->makeConnections();
        b->makeConnections();
        routes = f.net.createRoutesByFloydWarshall();
        QCOMPARE(routes.size(), 1);
        QCOMPARE(RouteFixture::edgesOf(routes.at(0)), (QList<Edge *>{in, shortcut, out}));
    }

    void randomGridsMatchLiteralRebuild_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 7u, 42u, 2024u, 99991u})
            QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }

    void randomGridsMatchLiteralRebuild()
    {
        QFETCH(quint32, seed);
        QRandomGenerator rnd(seed);
        RouteFixture f;
        const int rows = 2 + int(rnd.bounded(2));
        const int cols = 2 + int(rnd.bounded(3));
        f.buildGrid(rows, cols, 1 + int(rnd.bounded(2)), 1 + int(rnd.bounded(2)));
        // Take away some connections, so that some pairs have no way and
        // others a detour.
        const QList<Connection *> connections = f.net.findChildren<Connection *>();
        for (Connection *c : connections) {
            if (rnd.bounded(4) == 0)
                delete c;
        }
        const QList<Route *> routes = f.net.createRoutesByFloydWarshall();
        QVERIFY(!routes.isEmpty());
        QCOMPARE(stepsOf(routes), literalRoutes(&f.net));
        // Cached: a second call gives the same set.
        QCOMPARE(stepsOf(f.net.createRoutesByFloydWarshall()), stepsOf(routes));
    }

    void emptyNetwork()
    {
        Kavrel net;
        QVERIFY(net.createRoutesByFloydWarshall().isEmpty());
        QVERIFY(net.createRoutesByFloydWarshall().isEmpty());
    }
};

KAV_TEST(TestLegacyRouting)
#include "tst_routing.moc"
