// The project of the legacy SUMO export for the legacy fixture documents,
// judged by SUMO's own programs: the simulation runs the project with flows
// between the zones and over routes, netconvert reads the network file,
// od2trips the zones and the GUI the view settings.
#include "legacysumorun.h"
#include "legacy/geometry/generation.h"
#include "sumo/common/platform.h"
#include "sumofixture.h"
#include "legacy/sumo/sumonet.h"
#include "testregistry.h"

#include "legacy/control/route.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace LegacySumoRun;

namespace {

// The name comes without directory or extension: "four-arms" becomes four-arms.kvl in the legacy
// directory below KAV_FIXTURES_DIR, a macro that must expand to a string literal to be joined
// here.
QString fixturePath(const QString &name)
{
    return QStringLiteral(KAV_FIXTURES_DIR "/legacy/%1.kvl").arg(name);
}


// The normal SUMO edges reachable from each normal SUMO edge through the
// junctions' links.
QHash<QString, QSet<QString>> reachableEdges(const SUMONetPrivate &m)
{
    // One edge may lead to several others, hence the multi-hash. The same pair may be inserted
    // more than once; the seen set of the search below absorbs the repeats.
    QMultiHash<QString, QString> next;
    // A null link, or one without an edge at either end, gives an empty id and is passed over. Ids
    // that begin with ':' belong to SUMO's internal edges inside junctions, which are kept out so
    // that only normal edges are joined.
    auto addLink = [&next](const SUMOConnection *link) {
        const QString from = link && link->fromEdge() ? link->fromEdge()->id() : QString();
        const QString to = link ? link->toEdge() : QString();
        if (!from.isEmpty() && !to.isEmpty() && !from.startsWith(QLatin1Char(':'))
            && !to.startsWith(QLatin1Char(':')))
            next.insert(from, to);
    };
    for (const QList<SUMOJunction *> *list : {&m.junctions, &m.internalJunctions}) {
        for (SUMOJunction *junction : *list) {
            for (int i = 0; i < junction->connectionsCount(); ++i) {
                addLink(junction->connection(i));
            }
        }
    }
    for (SUMOConnection *link : m.laneConnections)
        addLink(link);
    QHash<QString, QSet<QString>> reach;
    // A breadth-first search from each edge. With links a to b, b to c and c to a, the search from
    // a adds b, then c, and stops because a is already seen. An edge counts as reachable from
    // itself even when it has no links, and marking an edge when it is queued makes the search end
    // on cycles.
    for (const SUMOEdge *edge : m.edges) {
        QSet<QString> seen{edge->id()};
        QStringList queue{edge->id()};
        while (!queue.isEmpty()) {
            const QString id = queue.takeFirst();
            for (const QString &to : next.values(id)) {
                if (!seen.contains(to)) {
                    seen.insert(to);
                    queue << to;
                }
            }
        }
        reach.insert(edge->id(), seen);
    }
    return reach;
}

// The demand of a loaded fixture: a flow between the zones of every two
// boundary edges that the links join, and a flow over a route along every
// direction of every edge. The number of flows added.
int addDemand(SumoFixture &f, SUMONet &exporter)
{
    // A reference into the exporter, not a copy: the sizes of m.flows read below change as addFlow
    // adds to it.
    const SUMONetPrivate &m = *SUMONetPrivate::of(&exporter);
    const QHash<QString, QSet<QString>> reach = reachableEdges(m);
    const QList<Edge *> edges = f.net.findChildren<Edge *>();
    // Falls back to the end node whatever its type, so callers must still check for a dead end.
    // For an edge with dead ends on both sides it gives the start node only.
    auto boundaryNode = [](Edge *edge) {
        return edge->start()->type() == Node::DeadEnd ? edge->start() : edge->end();
    };
    // The SUMO edge of edge that leaves (or enters) node.
    auto sumoEdgeAt = [&](Edge *edge, Node *node, bool leaving) -> SUMOEdge * {
        // The pieces name their end nodes by id as text, so the node's id is converted before
        // comparing. One edge may have several pieces along its length; the first with the wanted
        // end is taken. The result is null when no piece runs that way, as on a one-way road.
        const QString id = QString::number(node->id());
        for (SUMOEdge *piece : exporter.edge2sumoedge(edge)) {
            if ((leaving ? piece->from() : piece->to()) == id)
                return piece;
        }
        return nullptr;
    };
    int flows = 0;
    for (Edge *from : edges) {
        for (Edge *to : edges) {
            if (from == to || boundaryNode(from)->type() != Node::DeadEnd
                || boundaryNode(to)->type() != Node::DeadEnd)
                continue;
            SUMOEdge *source = sumoEdgeAt(from, boundaryNode(from), true);
            SUMOEdge *sink = sumoEdgeAt(to, boundaryNode(to), false);
            // A pair without a path through the links gets no flow, since its vehicles would have
            // no route. An id that is not in the map gives an empty set and is skipped as well.
            if (!source || !sink || !reach.value(source->id()).contains(sink->id()))
                continue;
            // Counted by the growth of the list, so a call that adds no flow, or more than one,
            // still gives the right total.
            const int before = m.flows.size();
            exporter.addFlow(from, to, 0, 360);
            flows += m.flows.size() - before;
        }
    }
    QList<Route *> routes;
    for (Edge *edge : edges) {
        // An edge gets a route only for a direction in which it has a lane: two forward lanes and
        // no backward one give a single route, while a two-way road gives two.
        for (bool forward : {true, false}) {
            bool hasLanes = false;
            for (Lane *lane : edge->lanes())
                hasLanes = hasLanes || lane->forward() == forward;
            if (!hasLanes)
                continue;
            auto *route = new Route(&f.net);
            route->addEdge(edge, forward);
            routes << route;
        }
    }
    // Handed over before the loop below, which looks up each route's SUMO edges in routeEdges by
    // the route's name and skips a route without an entry.
    exporter.addRoutes(routes);
    // Private vehicles follow only the routes on which every edge has a
    // lane that admits them (the straight road's fixture reserves a stretch
    // for buses and bicycles).
    auto admitsPrivate = [](const QList<SUMOEdge *> *list) {
        // One admitting lane is enough for an edge, but a single edge without one rules out the
        // whole route.
        for (const SUMOEdge *edge : *list) {
            bool admitted = false;
            for (const QSharedPointer<SUMOLane> &lane : edge->lanes())
                admitted = admitted || (lane->allowed() & Split::vcPrivate);
            if (!admitted)
                return false;
        }
        // An empty list passes the loop without a refusal, so it is turned down here.
        return !list->isEmpty();
    };
    for (const Route *route : qAsConst(routes)) {
        const QList<SUMOEdge *> *list = m.routeEdges.value(route->objectName());
        if (!list || !admitsPrivate(list))
            continue;
        const int before = m.flows.size();
        exporter.addFlow(route->objectName(), 60, 120);
        flows += m.flows.size() - before;
    }
    return flows;
}

// The junctions that the routes of a vehicle-route output pass: the end of
// every route edge but the last.
QSet<QString> passedJunctions(const QString &path, const SUMONetPrivate &m)
{
    // The output names only edges, so the junction at the end of each is looked up from the
    // exporter's own list.
    QHash<QString, QString> ends;
    for (const SUMOEdge *edge : m.edges)
        ends.insert(edge->id(), edge->to());
    QSet<QString> passed;
    QFile file(path);
    // A file that cannot be opened gives an empty set; the caller checks for that before it looks
    // for single junctions.
    if (!file.open(QIODevice::ReadOnly))
        return passed;
    QXmlStreamReader xml(&file);
    // atEnd() is also true after a parse error, so a broken file ends the loop and keeps what was
    // gathered up to there.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("route"))
            continue;
        const QStringList ids =
            xml.attributes().value(QLatin1String("edges")).toString().split(QLatin1Char(' '));
        // A route "a b c" gives the ends of a and b. The end of c is left out because the vehicle
        // arrives on c, and a route of one edge gives nothing.
        for (int i = 0; i + 1 < ids.size(); ++i)
            passed.insert(ends.value(ids.at(i)));
    }
    return passed;
}

} // namespace

// Each test loads its fixture afresh and exports into a temporary directory of its own, so the
// tests share only the program paths and can run in any order once initTestCase has set them.
class TestLegacySumoProjectExt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt Test calls this once before the tests. Nothing is checked here: each test requires
        // just the programs it uses, so a missing GUI does not touch the netconvert test.
        m_sumo = SUMONet::sumo_exe(false);
        m_gui = SUMONet::sumo_exe(true);
        m_netconvert = sumoProgram(QStringLiteral("netconvert"));
        m_od2trips = sumoProgram(QStringLiteral("od2trips"));
        m_xvfb = Platform::findInSearchPath(QStringLiteral("xvfb-run"));
    }

    void fixtures_data()
    {
        // Qt Test does not run slots ending in _data as tests. The data slots of the tests call
        // this one, so every test runs once for each of the four fixtures.
        QTest::addColumn<QString>("fixture");
        for (const char *name : {"straight-road", "t-junction", "four-arms", "dead-end"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // The simulation runs the project with its flows, the zone and bus-stop
    // files as additional files, and the vehicles pass every junction.
    void simulation()
    {
        QFETCH(QString, fixture);
        REQUIRE_PROGRAM(m_sumo);
        SumoFixture f;
        QVERIFY2(f.net.load(fixturePath(fixture)), qPrintable(f.net.errorString()));
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        const SUMONetPrivate &m = *SUMONetPrivate::of(exporter.data());
        // The demand and the experiment time must be set before saveAsProject, as the files are
        // written there.
        const int flows = addDemand(f, *exporter);
        QVERIFY(flows > 0);
        exporter->setExperimentTime(300);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Setting KAV_KEEP_EXPORT to any value, even an empty one, keeps the exported files for
        // inspection after the test.
        dir.setAutoRemove(!qEnvironmentVariableIsSet("KAV_KEEP_EXPORT"));
        QVERIFY2(exporter->saveAsProject(dir.path()), qPrintable(exporter->errorString()));
        QVERIFY(QFile::exists(dir.filePath(exporter->routeFileName())));

        // The zone and bus-stop files are listed with ",": the installed
        // SUMO is of version 1.
        QFile config(dir.filePath(exporter->projectFileName()));
        QVERIFY(config.open(QIODevice::ReadOnly));
        const QString configText = QString::fromUtf8(config.readAll());
        // The order counts: the present files are joined in this order and compared with the
        // configuration as text. If only the detector and zone files exist, the expected value is
        // those two names with one comma between them.
        const QStringList additional{exporter->detectorFileName(), exporter->busStopsFileName(),
                                     exporter->tazFileName()};
        QStringList listed;
        for (const QString &name : additional) {
            if (QFile::exists(dir.filePath(name)))
                listed << name;
        }
        // The four-arm fixture must give all three files; for the others a missing one is merely
        // not listed.
        if (fixture == QLatin1String("four-arms"))
            QCOMPARE(listed, additional);
        if (!listed.isEmpty())
            QVERIFY2(configText.contains(QStringLiteral("<additional-files value=\"%1\"/>")
                                             .arg(listed.join(QLatin1Char(',')))),
                     qPrintable(configText));

        // The statistics option makes SUMO print the "Inserted:" count matched below. With
        // write-unfinished, vehicles still on the road at 300 s are in the route output too;
        // otherwise only those that arrived would be.
        const Run sumo = run(m_sumo, dir.path(),
                             {"-c", exporter->projectFileName(), "--end", "300", "--no-step-log",
                              "--duration-log.statistics", "--vehroute-output", "vehroutes.xml",
                              "--vehroute-output.write-unfinished"});
        VERIFY_RUN(sumo);
        const QRegularExpressionMatch inserted =
            QRegularExpression(QStringLiteral("Inserted: (\\d+)")).match(sumo.output);
        // A run may end normally without a single vehicle entering the network, so the count is
        // checked apart from the run itself.
        QVERIFY2(inserted.hasMatch() && inserted.captured(1).toInt() > 0, qPrintable(sumo.output));

        // On the four-arm junction every junction that is not a dead end is
        // passed by some vehicle (the other fixtures reserve stretches for
        // buses, trams or bicycles).
        if (fixture != QLatin1String("four-arms"))
            return;
        const QSet<QString> passed = passedJunctions(dir.filePath("vehroutes.xml"), m);
        QVERIFY(!passed.isEmpty());
        for (const SUMOJunction *junction : m.junctions) {
            if (junction->type() != QLatin1String("dead_end"))
                QVERIFY2(passed.contains(junction->id()), qPrintable(junction->id()));
        }
    }
    void simulation_data() { fixtures_data(); }

    // netconvert reads the network file and writes it again.
    void netconvertReadsTheNetwork()
    {
        QFETCH(QString, fixture);
        REQUIRE_PROGRAM(m_netconvert);
        SumoFixture f;
        QVERIFY2(f.net.load(fixturePath(fixture)), qPrintable(f.net.errorString()));
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY2(exporter->saveAsProject(dir.path()), qPrintable(exporter->errorString()));
        // The copy goes to another name, so the exported network is not overwritten by its own
        // conversion.
        const Run convert = run(m_netconvert, dir.path(),
                                {"-s", exporter->netFileName(), "-o", "copy.net.xml"});
        VERIFY_RUN(convert);
        QVERIFY(QFile::exists(dir.filePath("copy.net.xml")));
    }
    void netconvertReadsTheNetwork_data() { fixtures_data(); }

    // The project's signal-definition file is well-formed XML.
    void signalDefinitionsWellFormed()
    {
        QFETCH(QString, fixture);
        const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
        REQUIRE_PROGRAM(xmllint);
        SumoFixture f;
        QVERIFY2(f.net.load(fixturePath(fixture)), qPrintable(f.net.errorString()));
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY2(exporter->saveAsProject(dir.path()), qPrintable(exporter->errorString()));
        QVERIFY(QFile::exists(dir.filePath(exporter->tlDefFileName())));
        // With --noout xmllint prints nothing for a well-formed file, so any output counts as a
        // failure.
        const Run lint = run(xmllint, dir.path(), {"--noout", exporter->tlDefFileName()});
        QVERIFY2(lint.exitCode == 0 && lint.output.trimmed().isEmpty(), qPrintable(lint.output));
    }
    void signalDefinitionsWellFormed_data() { fixtures_data(); }

    // od2trips takes the zone file with a matrix between all its zones.
    void od2tripsReadsTheZones()
    {
        QFETCH(QString, fixture);
        REQUIRE_PROGRAM(m_od2trips);
        SumoFixture f;
        QVERIFY2(f.net.load(fixturePath(fixture)), qPrintable(f.net.errorString()));
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        const SUMONetPrivate &m = *SUMONetPrivate::of(exporter.data());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY2(exporter->saveAsProject(dir.path()), qPrintable(exporter->errorString()));
        QVERIFY2(m.tazRecords.size() >= 2, "every fixture has two dead ends or more");
        QVERIFY(QFile::exists(dir.filePath(exporter->tazFileName())));

        QFile matrix(dir.filePath("od.txt"));
        QVERIFY(matrix.open(QIODevice::WriteOnly | QIODevice::Text));
        // The header of an O-format matrix: lines with * are comments, the period runs from 7.00
        // to 8.00, and the factor of 1.00 leaves the counts unscaled. Each line added below holds
        // origin, destination and number of trips.
        matrix.write("$OR;D2\n* From-Time  To-Time\n7.00 8.00\n* Factor\n1.00\n");
        int trips = 0;
        for (const SUMONetPrivate::TazRecord *from : m.tazRecords) {
            for (const SUMONetPrivate::TazRecord *to : m.tazRecords) {
                // Only a zone with a source can send trips and only one with a sink can take them.
                // Three zones with both give 3 * 2 = 6 pairs and so 60 trips.
                if (from == to || !from->source || !to->sink)
                    continue;
                matrix.write(QStringLiteral("%1 %2 10\n").arg(from->id, to->id).toLatin1());
                trips += 10;
            }
        }
        // Closing writes out the buffered text; od2trips could otherwise read an incomplete
        // matrix.
        matrix.close();
        QVERIFY(trips > 0);
        const Run od = run(m_od2trips, dir.path(),
                           {"--taz-files", exporter->tazFileName(), "--od-matrix-files", "od.txt",
                            "-o", "od.trips.xml"});
        VERIFY_RUN(od);
        QFile written(dir.filePath("od.trips.xml"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The space after "<trip" keeps the root element "<trips" out of the count. Equality shows
        // that no pair of zones was dropped.
        QCOMPARE(QString::fromUtf8(written.readAll()).count(QLatin1String("<trip ")), trips);
    }
    void od2tripsReadsTheZones_data() { fixtures_data(); }

    // SUMO's GUI opens the project with its view settings and runs it.
    void guiTakesTheSettings()
    {
        QFETCH(QString, fixture);
        REQUIRE_PROGRAM(m_gui);
        REQUIRE_PROGRAM(m_xvfb);
        SumoFixture f;
        QVERIFY2(f.net.load(fixturePath(fixture)), qPrintable(f.net.errorString()));
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        // The nodes' bounding rectangle in degrees.
        QRectF view;
        // The tiny size matters: uniting with a rectangle of zero width and height leaves the
        // other one unchanged, so bare points would be lost. The empty view at the start is
        // replaced by the first node's rectangle in the same way.
        for (const Node *node : f.net.findChildren<Node *>())
            view |= QRectF(node->pos(), QSizeF(1e-5, 1e-5));
        exporter->setViewport(view);
        exporter->setExperimentTime(30);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY2(exporter->saveAsProject(dir.path()), qPrintable(exporter->errorString()));
        QFile settings(dir.filePath(exporter->settingsFileName()));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("<viewport zoom="));
        // xvfb-run gives the GUI a virtual display, and its -a picks a free server number. --start
        // and --quit-on-end let the simulation begin and the window close without a user;
        // otherwise the program would wait.
        const Run gui = run(m_xvfb, dir.path(),
                            {"-a", m_gui, "-c", exporter->projectFileName(), "--start",
                             "--quit-on-end", "--no-step-log"},
                            180000);
        VERIFY_RUN(gui);
    }
    void guiTakesTheSettings_data() { fixtures_data(); }

private:
    // Found once in initTestCase and only read by the tests.
    QString m_sumo;
    QString m_gui;
    QString m_netconvert;
    QString m_od2trips;
    QString m_xvfb;
};

KAV_TEST(TestLegacySumoProjectExt)
#include "tst_project_ext.moc"
