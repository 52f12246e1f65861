// Legacy routes: reading, first directions, turnarounds, partial routes,
// skeletons and the "allowed" round trip.
#include "legacyfixture.h"
#include "testregistry.h"

#include "legacy/control/route.h"
#include "legacy/road/split.h"

#include <QBuffer>
#include <QXmlStreamWriter>
#include <QtTest>

#include <memory>

namespace {

// Builds small road nets and checks how a route accepts edges, fixes their directions, derives its
// line and survives saving and reading. Edges enter either through addEdge, which reports refusal
// by its result, or through the XML reader, which throws a text for a broken element. The two
// helpers turn saving and failed loading into strings that the tests compare. Round trips save one
// route, read the text into a second and compare both, leaving out the ids.
QString saved(NetObject *object, bool full = false)
{
    QString text;
    QXmlStreamWriter writer(&text);
    object->save(writer, full);
    return text;
}

// Returns the text thrown by the reader, or an empty string if the route loads. The route is
// local, so a half-read one is gone before the caller looks at the net.
QString loadError(const QString &xml, Kavrel *net)
{
    QXmlStreamReader reader(xml);
    reader.readNextStartElement();
    try {
        Route route;
        route.load(reader, net);
    } catch (const QString &text) {
        return text;
    }
    return QString();
}

} // namespace

// Routes made on the stack are not added to the net; those that are added are allocated with the
// net as parent.
class TestLegacyRoute : public QObject
{
    Q_OBJECT
private slots:
    void init() { LegacyFixture::initPlane(); }

    // W and E stand for the ids of the west and east edges, which are known only once the fixture
    // is built.
    void loadErrors_data()
    {
        QTest::addColumn<QString>("edges");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("message");
        QTest::newRow("one edge") << "W" << "" << "Route contain less two edges";
        QTest::newRow("no edges") << "" << "" << "Route contain less two edges";
        // Two edges with a single direction: the counts must match even for a partial route.
        QTest::newRow("directions count") << "W E" << " partial=\"true\" edges_dir=\"true\""
                                          << "Invalid edge directions count";
        QTest::newRow("unknown id") << "W 999" << "" << "Invalid edge 999 in route";
        QTest::newRow("not a number") << "W x1" << "" << "Invalid edge x1 in route";
        // The message names an edge by its object name if it has one and otherwise by its id,
        // which is why only the east edge gets a name.
        QTest::newRow("not connected") << "E W" << ""
                                       << "Edges east and %W not connected in route";
    }
    void loadErrors()
    {
        QFETCH(QString, edges);
        QFETCH(QString, extra);
        QFETCH(QString, message);
        LegacyFixture f;
        f.buildCross();
        f.eastEdge->setObjectName(QStringLiteral("east"));
        const QString w = QString::number(f.westEdge->id());
        const QString e = QString::number(f.eastEdge->id());
        edges.replace(QLatin1Char('W'), w).replace(QLatin1Char('E'), e);
        message.replace(QStringLiteral("%W"), w);
        // The extra attributes follow the closing quote directly, so they bring their own leading
        // space. The two-argument form of arg fills both places in one pass.
        const QString error =
            loadError(QStringLiteral("<Route edges=\"%1\"%2/>").arg(edges, extra), &f.net);
        // The column shifts with the length of the ids, so only the text before and after it is
        // compared.
        QVERIFY2(error.startsWith(QStringLiteral("Route (row 1, column ")), qPrintable(error));
        QVERIFY2(error.endsWith(QStringLiteral("): ") + message), qPrintable(error));
    }

    // The first step's direction, left open, is fixed by the second edge.
    void firstDirection_data()
    {
        // F is the first edge and E the second. In this row F is drawn from the shared node to a,
        // so driving towards the shared node means going backwards.
        QTest::addColumn<bool>("firstForward");
        QTest::addColumn<bool>("secondForward");
        QTest::newRow("F start = E start") << false << true;
        QTest::newRow("F end = E start") << true << true;
        QTest::newRow("F start = E end") << false << false;
        QTest::newRow("F end = E end") << true << false;
    }
    void firstDirection()
    {
        QFETCH(bool, firstForward);
        QFETCH(bool, secondForward);
        LegacyFixture f;
        Node *a = f.node(QPointF(-50, 0));
        Node *shared = f.node(QPointF(0, 0));
        Node *b = f.node(QPointF(50, 0));
        // F is driven towards the shared node; E away from it.
        Edge *first = firstForward ? f.edge(a, shared) : f.edge(shared, a);
        Edge *second = secondForward ? f.edge(shared, b) : f.edge(b, shared);
        // The edges need a connection between their lanes as well as a common node, or the second
        // one would be refused.
        f.connect(first->lane(0), second->lane(0));
        Route route;
        // A null end node leaves the direction open, as nothing yet tells which way the edge is
        // driven.
        QVERIFY(route.addEdge(first, static_cast<Node *>(nullptr)));
        QVERIFY(route.addEdge(second, static_cast<Node *>(nullptr)));
        QCOMPARE(route.edgeCount(), 2);
        QCOMPARE(route.isForward(0), firstForward);
        QCOMPARE(route.isForward(1), secondForward);
        // However the edges are drawn, the first step ends at the shared node and the second at b.
        QCOMPARE(route.endNode(0), shared);
        QCOMPARE(route.endNode(1), b);
    }

    // Driving the same edge twice in a row is a turnaround. It needs either a connection between
    // its two directions or the flag that waives it.
    void turnaround_data()
    {
        QTest::addColumn<bool>("ignore");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("flag, no connection") << true << false << true;
        QTest::newRow("no flag, no connection") << false << false << false;
        QTest::newRow("no flag, connection") << false << true << true;
    }
    void turnaround()
    {
        QFETCH(bool, ignore);
        QFETCH(bool, connected);
        QFETCH(bool, accepted);
        LegacyFixture f;
        Node *a = f.node(QPointF(-50, 0));
        Node *b = f.node(QPointF(0, 0));
        // The edge gets two lanes, so that lane 0 can be connected to lane 1 of the same edge.
        Edge *edge = f.edge(a, b, 1, 1);
        if (connected)
            f.connect(edge->lane(0), edge->lane(1));
        Route route;
        route.setIgnoreTurnaroundConnection(ignore);
        // The first step ends at b, so the second can only lead back from there.
        QVERIFY(route.addEdge(edge, b));
        QCOMPARE(route.addEdge(edge, static_cast<Node *>(nullptr)), accepted);
        // A refused edge must leave the route as it was, with its one step.
        QCOMPARE(route.edgeCount(), accepted ? 2 : 1);
    }

    void partialRoute()
    {
        LegacyFixture f;
        f.buildCross();
        // The skeleton of a partial route is taken from the element, so these points have to come
        // back as given and not be derived from the edges.
        const GeoPolyline stored({LegacyFixture::at(0, 5), LegacyFixture::at(20, 5),
                                  LegacyFixture::at(40, 8)},
                                 false);
        auto *route = new Route(&f.net);
        LegacyFixture::read(route,
                            QStringLiteral("<Route partial=\"true\" edges=\"%1 999 %2\" "
                                           "edges_dir=\"true false false\" skeleton=\"%3\"/>")
                                .arg(f.westEdge->id())
                                .arg(f.eastEdge->id())
                                .arg(stored.toString(false)),
                            &f.net);
        f.net.addItem(route);
        // The unknown id 999 is dropped together with a direction, so three entries become two. In
        // a route that is not partial the same id is an error.
        QCOMPARE(route->edgeCount(), 2);
        QCOMPARE(route->edge(0), f.westEdge);
        QVERIFY(route->isForward(0));
        QCOMPARE(route->edge(1), f.eastEdge);
        // The east edge keeps the backward direction given in the element.
        QVERIFY(!route->isForward(1));
        QVERIFY(route->isPartial());
        QSignalSpy dirty(route, SIGNAL(dirty()));
        // The text form keeps eight decimals of a degree.
        QCOMPARE(route->skeleton().toString(false), stored.toString(false));
        // Reading the stored skeleton must not mark the route as changed.
        QCOMPARE(dirty.count(), 0);
        const QString xml = saved(route);
        QVERIFY2(xml.contains(QStringLiteral("edges_dir=\"true false\"")), qPrintable(xml));
        QVERIFY(xml.contains(QStringLiteral("partial=\"true\"")));
        QVERIFY(xml.contains(QStringLiteral("skeleton=\"%1\"").arg(stored.toString(false))));

        // A partial route of one edge loads but writes nothing.
        auto *single = new Route(&f.net);
        LegacyFixture::read(single,
                            QStringLiteral("<Route partial=\"true\" edges=\"%1\" edges_dir=\"true\"/>")
                                .arg(f.westEdge->id()),
                            &f.net);
        // The minimum of two edges does not apply when a partial route is read, but it does when
        // one is written, so the saved text is empty.
        QCOMPARE(single->edgeCount(), 1);
        QCOMPARE(saved(single), QString());
    }

    // For buses the line runs along the lanes and their connection; in the other two rows it is
    // expected to follow the edges' own route skeletons.
    void skeleton_data()
    {
        QTest::addColumn<int>("classes");
        QTest::addColumn<bool>("viaConnection");
        QTest::newRow("all classes") << int(Split::vcAll) << false;
        QTest::newRow("buses") << int(Split::vcBus) << true;
        QTest::newRow("trams, no lane") << int(Split::vcTram) << false;
    }
    void skeleton()
    {
        QFETCH(int, classes);
        QFETCH(bool, viaConnection);
        LegacyFixture f;
        f.buildCross();
        auto *route = new Route(&f.net);
        QVERIFY(route->addEdge(f.westEdge, f.centre));
        // The end node can stay open here, since the edge has to start where the first step ended,
        // at the centre.
        QVERIFY(route->addEdge(f.eastEdge, static_cast<Node *>(nullptr)));
        route->setAllowedVehicles(Split::VehicleClasses(classes));
        f.net.addItem(route);
        const GeoPolyline line = route->skeleton();
        // Asking for the skeleton brings the route up to date, so no event loop pass is needed
        // first.
        QVERIFY(!route->isStale());
        QVERIFY(line.count() >= 2);
        const QPointF start = LegacyFixture::metres(line.constFirst());
        const QPointF end = LegacyFixture::metres(line.constLast());
        // Both ends must lie more than 40 metres out on their side, so the line spans the two
        // edges and not just the junction.
        QVERIFY2(start.x() < -40 && end.x() > 40,
                 qPrintable(QStringLiteral("%1 .. %2").arg(start.x()).arg(end.x())));
        if (viaConnection) {
            // The lanes' own skeletons joined through the connection.
            const GeoPolyline in = f.laneIn->skeleton();
            const GeoPolyline out = f.laneOut->skeleton();
            QCOMPARE(line.constFirst(), in.constFirst());
            QCOMPARE(line.constLast(), out.constLast());
            // Each point of the connection must occur in the line; its place in the order is not
            // checked.
            for (const QPointF &p : f.connection->skeleton())
                QVERIFY(line.points().contains(p));
        } else {
            const GeoPolyline fw = f.westEdge->fwRouteSkeleton();
            QCOMPARE(line.constFirst(), fw.constFirst());
            QCOMPARE(line.constLast(), f.eastEdge->fwRouteSkeleton().constLast());
        }
    }

    // "allowed" is left out only when it equals the reader's default. All classes is a different
    // value from that default, so it has to be written.
    void allowedRoundTrip_data()
    {
        QTest::addColumn<int>("classes");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("partial");
        QTest::newRow("all classes") << int(Split::vcAll) << true << false;
        QTest::newRow("reader default") << Split::defaultClasses << false << false;
        QTest::newRow("buses") << int(Split::vcBus) << true << false;
        QTest::newRow("partial, all classes") << int(Split::vcAll) << true << true;
    }
    void allowedRoundTrip()
    {
        QFETCH(int, classes);
        QFETCH(bool, written);
        QFETCH(bool, partial);
        LegacyFixture f;
        f.buildCross();
        auto *route = new Route(&f.net);
        route->addEdge(f.westEdge, f.centre);
        route->addEdge(f.eastEdge, static_cast<Node *>(nullptr));
        route->setAllowedVehicles(Split::VehicleClasses(classes));
        f.net.addItem(route);
        if (partial) {
            // Gives the partial route its own computed line as the stored skeleton, so that the
            // element carries one to read back.
            route->allowPartialSave(true);
            route->setSkelton(route->skeleton());
        }
        const QString before = saved(route);
        QCOMPARE(before.contains(QStringLiteral("allowed=")), written);
        // A full save writes the attribute in every row, also at the default.
        QVERIFY(saved(route, true).contains(QStringLiteral("allowed=\"%1\"").arg(classes)));
        const GeoPolyline skeleton = route->skeleton();

        auto *again = new Route(&f.net);
        // The short form is read, so in the default row the classes can come only from the reader.
        LegacyFixture::read(again, before, &f.net);
        f.net.addItem(again);
        QCOMPARE(int(again->allowedVehicles()), classes);
        QCOMPARE(again->edgeCount(), 2);
        QCOMPARE(again->skeleton().toString(false), skeleton.toString(false));
        // The two routes have different ids, so these are cut out. The copy of "before" is needed
        // because remove changes the string in place.
        QCOMPARE(saved(again).remove(QRegularExpression(QStringLiteral(" id=\"-?\\d+\""))),
                 QString(before).remove(QRegularExpression(QStringLiteral(" id=\"-?\\d+\""))));
    }

    void invalidAllowedWarns()
    {
        LegacyFixture f;
        f.buildCross();
        Route route;
        // The expected warning must be announced before the read; Qt Test also fails the test if
        // it never comes.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Route \\(row 1, column \\d+\\): "
                                                               "'allowed' attribute is invalid$")));
        LegacyFixture::read(&route,
                            QStringLiteral("<Route edges=\"%1 %2\" allowed=\"bus\"/>")
                                .arg(f.westEdge->id())
                                .arg(f.eastEdge->id()),
                            &f.net);
        // A value that is not a number costs only a warning: nothing is thrown, and the route
        // takes the default classes.
        QCOMPARE(int(route.allowedVehicles()), Split::defaultClasses);
    }
};

KAV_TEST(TestLegacyRoute)
#include "tst_route.moc"
