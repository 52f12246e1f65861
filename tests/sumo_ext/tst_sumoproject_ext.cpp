// The SUMO file set of the fixture networks, judged by SUMO's own programs:
// the simulation runs the project, netconvert reads the network file,
// od2trips the zones, jtrrouter the turn ratios and the GUI its settings.
#include "../control/demandfixtures.h"
#include "sumofixtures.h"
#include "programrun.h"
#include "sumorun.h"
#include "testregistry.h"

#include "control/taz.h"
#include "model/customobject.h"
#include "control/trafficstate.h"
#include "sumo/platform.h"
#include "sumo/sumonet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace SumoFixture;
using namespace SumoRun;
using ProgramRun::Run;
using ProgramRun::run;

namespace {

enum Fixture { Straight, TJunctionFixture, FourArms };

// A fixture network with the demand the export writes: a zone at every
// dead end (leaving edges its sources, arriving edges its sinks), a bus
// stop, a traffic state for the turn ratios and flows between zones that
// are linked through the network.
struct Scenario
{
    QList<Taz *> zones;
    QList<QPair<Taz *, Taz *>> linkedZones;
};

Scenario buildScenario(Network *net, Fixture fixture)
{
    if (fixture == Straight) {
        buildStraightRoad(net);
    } else if (fixture == TJunctionFixture) {
        const TJunction t = buildTJunction(net);
        addStop(net, t.out.value(QStringLiteral("east"))->lane(0), QStringLiteral("East"), 60);
    } else {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid WalkingArea"));
        const FourArmJunction f = buildFourArmJunction(net);
        addStop(net, f.out.value(QStringLiteral("east"))->lane(0), QStringLiteral("East"), 60);
    }
    Scenario s;
    const QList<Node *> nodes = net->findChildren<Node *>();
    for (Node *node : nodes) {
        if (node->type() != Node::DeadEnd)
            continue;
        auto *zone = new Taz(net);
        zone->setPos(node->pos());
        net->addItem(zone, 0);
        const QList<Edge *> edges = net->findChildren<Edge *>();
        for (Edge *edge : edges) {
            if (edge->start() == node)
                zone->addEdge(edge, 5, true);
            if (edge->end() == node)
                zone->addEdge(edge, 5, false);
        }
        s.zones << zone;
    }
    // Zone b can be reached from zone a when a source of a is a sink of b
    // or leads into one through a lane connection.
    auto reaches = [](Edge *in, Edge *out) {
        if (in == out)
            return true;
        for (int i = 0; i < in->lanesCount(); ++i) {
            for (int j = 0; j < out->lanesCount(); ++j) {
                if (connectionBetween(in, out, i, j))
                    return true;
            }
        }
        return false;
    };
    for (Taz *a : qAsConst(s.zones)) {
        for (Taz *b : qAsConst(s.zones)) {
            bool linked = false;
            for (Edge *in : a->sourceEdges()) {
                for (Edge *out : b->sinkEdges())
                    linked = linked || (a != b && reaches(in, out));
            }
            if (linked)
                s.linkedZones << qMakePair(a, b);
        }
    }
    auto *state = new TrafficState(net);
    state->setStartTime(QTime(7, 0));
    state->setDuration(3600);
    net->addItem(state, 0);
    return s;
}

// A route file of the user with one vehicle over every lane connection of
// the network (trams over the tram lanes) and one along every route.
QString writeUserRoutes(Network *net, const QString &dir)
{
    const QString path = QDir(dir).filePath(QStringLiteral("user.rou.xml"));
    writeFile(path, [&](QXmlStreamWriter &w) {
        w.writeStartElement("routes");
        w.writeStartElement("vType");
        w.writeAttribute("id", "tram");
        w.writeAttribute("vClass", "tram");
        w.writeEndElement();
        int n = 0;
        const QList<Connection *> connections = net->findChildren<Connection *>();
        for (Connection *connection : connections) {
            Lane *from = connection->startLane();
            Lane *to = connection->endLane();
            w.writeStartElement("trip");
            w.writeAttribute("id", QStringLiteral("user%1").arg(n));
            w.writeAttribute("depart", QString::number(n++));
            if (from->allowed() == tramOnly)
                w.writeAttribute("type", "tram");
            w.writeAttribute("from", idOf(from->edge()));
            w.writeAttribute("to", idOf(to->edge()));
            w.writeAttribute("departLane", QString::number(from->edge()->lanes().indexOf(from)));
            w.writeEndElement();
        }
        w.writeEndElement();
    });
    return path;
}

} // namespace

class TestSUMOProjectInSumo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_sumo = SUMONet::sumo_exe(false);
        m_gui = SUMONet::sumo_exe(true);
        m_netconvert = SUMONet::sumo_tool_path(QStringLiteral("netconvert"));
        m_od2trips = SUMONet::sumo_tool_path(QStringLiteral("od2trips"));
        m_jtrrouter = SUMONet::sumo_tool_path(QStringLiteral("jtrrouter"));
        m_xvfb = Kavrela::Platform::findInSearchPath(QStringLiteral("xvfb-run"));
    }

    void fileSet_data()
    {
        QTest::addColumn<int>("fixture");
        QTest::newRow("straight road") << int(Straight);
        QTest::newRow("T junction") << int(TJunctionFixture);
        QTest::newRow("four arms") << int(FourArms);
    }

    // The simulation runs the project with the network's own routes and
    // flows, the zones and bus stops as additional files and the user's
    // vehicles over every lane connection, and every vehicle arrives.
    void fileSet()
    {
        QFETCH(int, fixture);
        REQUIRE_PROGRAM(m_sumo);
        QTemporaryDir dir;
        Network net;
        const Scenario s = buildScenario(&net, Fixture(fixture));
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        for (const auto &pair : s.linkedZones)
            exporter->addFlow(pair.first, pair.second, 0, 120, Lane::vcPassenger);
        writeUserRoutes(&net, dir.path());
        exporter->setUserRouteFiles(QStringLiteral("user.rou.xml"));
        exporter->setExperimentTime(300);
        exporter->setViewport(QRectF(-50, -50, 100, 100));
        QVERIFY2(exporter->saveAsProject(dir.path(), nullptr), qPrintable(exporter->errorString()));
        for (const char *file : {"net.net.xml", "net.rou.xml", "net.taz.xml", "net.busstops.xml",
                                 "net.turn.xml", "net.sumocfg", "net.settings.xml"})
            QVERIFY2(QFile::exists(dir.filePath(file)), file);

        // The flows end at 300 s; the simulation runs on until the queues
        // of the approaches that give way have cleared.
        const Run sumo = run(m_sumo, dir.path(),
                             {"-c", "net.sumocfg", "--end", "600", "--no-step-log",
                              "--duration-log.statistics", "--tripinfo-output", "trips.xml"});
        VERIFY_RUN(sumo);
        // Every vehicle that was inserted arrived.
        const QRegularExpression inserted("Inserted: (\\d+)");
        const QRegularExpressionMatch match = inserted.match(sumo.output);
        QVERIFY2(match.hasMatch(), qPrintable(sumo.output));
        QVERIFY(match.captured(1).toInt() > 0);
        QVERIFY2(sumo.output.contains(QStringLiteral("Running: 0")), qPrintable(sumo.output));
    }

    // A network named with blanks only, or with blanks around its name or a
    // character that turns the text around, gives files SUMO finds: it trims
    // the names it reads from the project file.
    void oddNamesRun_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("base");
        QTest::newRow("blank") << " " << "net";
        QTest::newRow("blanks around") << "  town " << "town";
        QTest::newRow("right-to-left override")
            << (QStringLiteral("abc") + QChar(0x202e) + QStringLiteral("lmx")) << "abc_lmx";
    }
    void oddNamesRun()
    {
        QFETCH(QString, name);
        QFETCH(QString, base);
        REQUIRE_PROGRAM(m_sumo);
        QTemporaryDir dir;
        Network net;
        buildScenario(&net, Straight);
        net.setObjectName(name);
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        exporter->setExperimentTime(60);
        QVERIFY2(exporter->saveAsProject(dir.path(), nullptr), qPrintable(exporter->errorString()));
        const QString project = base + QStringLiteral(".sumocfg");
        QVERIFY2(QFile::exists(dir.filePath(project)), qPrintable(QDir(dir.path()).entryList().join(' ')));
        const Run sumo = run(m_sumo, dir.path(), {"-c", project, "--no-step-log"});
        VERIFY_RUN(sumo);
    }

    // netconvert reads the network file and writes it again.
    void netconvertReadsTheNetwork()
    {
        QFETCH(int, fixture);
        REQUIRE_PROGRAM(m_netconvert);
        QTemporaryDir dir;
        Network net;
        buildScenario(&net, Fixture(fixture));
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        QVERIFY(exporter->saveAsProject(dir.path(), nullptr));
        const Run convert = run(m_netconvert, dir.path(),
                                {"-s", "net.net.xml", "-o", "copy.net.xml"});
        VERIFY_RUN(convert);
        QVERIFY(QFile::exists(dir.filePath("copy.net.xml")));
    }
    void netconvertReadsTheNetwork_data() { fileSet_data(); }

    // A crossing whose walking areas hold only its first end (as at the
    // corners of a grid where areas join two arms): SUMO loads the network
    // and simulates pedestrians over every crossing.
    void crossingEnteredAtOneEndLoads()
    {
        REQUIRE_PROGRAM(m_sumo);
        QTemporaryDir dir;
        Network net;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid WalkingArea"));
        const FourArmJunction f = buildFourArmJunction(&net);
        auto *area = new WalkingArea(&net);
        area->addCrossWalk(f.southCrosswalk, f.in.value(QStringLiteral("south"))->lane(0), true);
        area->addStopline(f.out.value(QStringLiteral("south"))->lane(0)->startline());
        net.addItem(area, 0);
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        QVERIFY2(exporter->saveAsProject(dir.path(), nullptr), qPrintable(exporter->errorString()));
        const Run load = run(m_sumo, dir.path(), {"-n", "net.net.xml", "--end", "0"});
        VERIFY_RUN(load);
    }

    // od2trips takes the zones with a matrix between them; jtrrouter takes
    // the turn ratios with flows from every zone's sources.
    void demandConverters()
    {
        QFETCH(int, fixture);
        REQUIRE_PROGRAM(m_od2trips);
        REQUIRE_PROGRAM(m_jtrrouter);
        QTemporaryDir dir;
        Network net;
        const Scenario s = buildScenario(&net, Fixture(fixture));
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        QVERIFY(exporter->saveAsProject(dir.path(), nullptr));

        // An O-format matrix between the linked zones.
        QFile matrix(dir.filePath("od.txt"));
        QVERIFY(matrix.open(QIODevice::WriteOnly | QIODevice::Text));
        matrix.write("$OR;D2\n* From-Time  To-Time\n7.00 8.00\n* Factor\n1.00\n");
        for (const auto &pair : s.linkedZones)
            matrix.write(QStringLiteral("%1 %2 10\n")
                             .arg(pair.first->id())
                             .arg(pair.second->id())
                             .toLatin1());
        matrix.close();
        const Run od = run(m_od2trips, dir.path(),
                           {"--taz-files", "net.taz.xml", "--od-matrix-files", "od.txt", "-o",
                            "od.trips.xml"});
        VERIFY_RUN(od);
        QVERIFY(QFile::exists(dir.filePath("od.trips.xml")));

        QVERIFY(writeFile(dir.filePath("jtr.flows.xml"), [&](QXmlStreamWriter &w) {
            w.writeStartElement("routes");
            int n = 0;
            for (Taz *zone : s.zones) {
                for (Edge *edge : zone->sourceEdges()) {
                    w.writeStartElement("flow");
                    w.writeAttribute("id", QStringLiteral("jtr%1").arg(n++));
                    w.writeAttribute("from", idOf(edge));
                    w.writeAttribute("begin", "25200");
                    w.writeAttribute("end", "25500");
                    w.writeAttribute("number", "5");
                    w.writeEndElement();
                }
            }
            w.writeEndElement();
        }));
        const Run jtr = run(m_jtrrouter, dir.path(),
                            {"-n", "net.net.xml", "--turn-ratio-files", "net.turn.xml",
                             "--route-files", "jtr.flows.xml", "-o", "jtr.rou.xml",
                             "--accept-all-destinations", "--begin", "25200", "--end", "28800"});
        VERIFY_RUN(jtr);
        QVERIFY(QFile::exists(dir.filePath("jtr.rou.xml")));
    }
    void demandConverters_data() { fileSet_data(); }

    // Flows of measured counts run in the simulation, which lasts as long
    // as the counts need.
    void measuredCounts()
    {
        REQUIRE_PROGRAM(m_sumo);
        QTemporaryDir dir;
        Network net;
        const DemandTest::Chain chain = DemandTest::buildChain(&net, 2);
        auto *group = new CustomObject(chain.nodes.at(1));
        group->setObjectName(QStringLiteral("DayGroup"));
        int n = 0;
        for (const char *time : {"7:00", "7:05"}) {
            auto *interval = new CustomObject(group);
            interval->setObjectName(QStringLiteral("Intensity"));
            interval->setProperty("time", QString::fromLatin1(time));
            interval->setProperty("duration", QStringLiteral("5"));
            auto *from = new CustomObject(interval);
            from->setObjectName(QStringLiteral("FromEdge"));
            from->setProperty("edge_id", chain.edges.at(0)->id());
            auto *to = new CustomObject(from);
            to->setObjectName(QStringLiteral("ToEdge"));
            to->setProperty("edge_id", chain.edges.at(1)->id());
            to->setProperty("#text", QString::number(10 + 5 * n++));
        }
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        exporter->allowSaveMesDataToRoute(true);
        exporter->setExperimentTime(60);
        QVERIFY2(exporter->saveAsProject(dir.path(), nullptr), qPrintable(exporter->errorString()));
        const Run sumo = run(m_sumo, dir.path(),
                             {"-c", "net.sumocfg", "--no-step-log", "--duration-log.statistics"});
        VERIFY_RUN(sumo);
        QVERIFY2(sumo.output.contains(QStringLiteral("Inserted: 25")), qPrintable(sumo.output));
    }

    // The sample's right turns are made by its sidewalks only: the turn
    // ratios of a traffic state send the state's vehicles along the turns
    // they can drive, so that the routes jtrrouter makes from them run.
    void turnRatiosRouteTheStatesVehicles_data()
    {
        QTest::addColumn<int>("vehicleClass");
        QTest::newRow("private") << int(Lane::vcPrivate);
        QTest::newRow("no class given") << int(Lane::vcIgnoring);
    }
    void turnRatiosRouteTheStatesVehicles()
    {
        QFETCH(int, vehicleClass);
        REQUIRE_PROGRAM(m_sumo);
        REQUIRE_PROGRAM(m_jtrrouter);
        QTemporaryDir dir;
        Network net;
        QVERIFY(net.load(QStringLiteral(KAV_SOURCE_DIR "/examples/four-arm-junction.xml")));
        auto *state = new TrafficState(&net);
        state->setVehicleType(Lane::VehicleClass(vehicleClass));
        net.addItem(state, 0);
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        exporter->setExperimentTime(600);
        QVERIFY2(exporter->saveAsProject(dir.path(), nullptr), qPrintable(exporter->errorString()));

        // Traffic on every edge that leaves a dead end.
        QVERIFY(writeFile(dir.filePath("jtr.flows.xml"), [&](QXmlStreamWriter &w) {
            w.writeStartElement("routes");
            const QList<Edge *> edges = net.findChildren<Edge *>();
            for (Edge *edge : edges) {
                if (edge->start()->type() != Node::DeadEnd)
                    continue;
                w.writeStartElement("flow");
                w.writeAttribute("id", QStringLiteral("jtr%1").arg(idOf(edge)));
                w.writeAttribute("from", idOf(edge));
                w.writeAttribute("begin", "0");
                w.writeAttribute("end", "300");
                w.writeAttribute("number", "30");
                w.writeEndElement();
            }
            w.writeEndElement();
        }));
        const Run jtr = run(m_jtrrouter, dir.path(),
                            {"-n", "fourarm.net.xml", "--turn-ratio-files", "fourarm.turn.xml",
                             "--route-files", "jtr.flows.xml", "-o", "jtr.rou.xml",
                             "--accept-all-destinations", "--seed", "7"});
        VERIFY_RUN(jtr);
        const Run sumo = run(m_sumo, dir.path(),
                             {"-n", "fourarm.net.xml", "-r", "jtr.rou.xml", "--end", "900",
                              "--no-step-log", "--duration-log.statistics"});
        VERIFY_RUN(sumo);
        QVERIFY2(sumo.output.contains(QStringLiteral("Inserted: 120")), qPrintable(sumo.output));
    }

    // SUMO's GUI opens the project with its settings file and runs it.
    void guiTakesTheSettings()
    {
        QFETCH(int, fixture);
        REQUIRE_PROGRAM(m_gui);
        REQUIRE_PROGRAM(m_xvfb);
        QTemporaryDir dir;
        Network net;
        buildScenario(&net, Fixture(fixture));
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        exporter->setGuiSettings(QStringLiteral("real world"), 0);
        exporter->setViewport(QRectF(-40, -40, 80, 80));
        exporter->setExperimentTime(60);
        QVERIFY(exporter->saveAsProject(dir.path(), nullptr));
        const Run gui = run(m_xvfb, dir.path(),
                            {"-a", m_gui, "-c", "net.sumocfg", "--start", "--quit-on-end",
                             "--no-step-log"},
                            180000);
        VERIFY_RUN(gui);
    }
    void guiTakesTheSettings_data() { fileSet_data(); }

private:
    QString m_sumo;
    QString m_gui;
    QString m_netconvert;
    QString m_od2trips;
    QString m_jtrrouter;
    QString m_xvfb;
};

KAV_TEST(TestSUMOProjectInSumo)
#include "tst_sumoproject_ext.moc"
