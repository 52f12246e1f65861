// Legacy networks driven in SUMO for ten minutes, once through the project
// the export writes and once through netconvert's build of the export's
// converter input: the project lets every car in, has no collision and no
// teleport, and delivers as many cars as the converter's build. The
// signalised ones are driven again under a fixed-time cycle of their signal
// groups, as the companion simulator switches them.
#include "legacydrive.h"
#include "sumocycle.h"
#include "sumofixture.h"
#include "testregistry.h"

#include "legacy/control/granule.h"
#include "legacy/control/signalgroup.h"

#include <QTemporaryDir>
#include <QtTest>

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace LegacyDrive;

namespace {

using Builder = std::function<bool(SumoFixture &)>;
// Flows of other classes beside the cars: per class its vehicles per hour
// between every two zones it can drive between.
using ClassFlows = QList<QPair<int, int>>;

Builder document(const QString &name)
{
    return [name](SumoFixture &f) {
        return f.net.load(QStringLiteral(KAV_FIXTURES_DIR "/legacy/%1.kvl").arg(name));
    };
}

// A corridor of three junctions 90 m apart, the first of them a priority
// junction and the others signalised, each with a side road to the north
// and one to the south; one lane each way everywhere.
bool buildCorridor(SumoFixture &f)
{
    const Node::Type types[] = {Node::Junction, Node::Controlled, Node::Controlled};
    Node *previous = f.LegacyFixture::node(QPointF(-150, 0), Node::DeadEnd);
    QList<Node *> junctions;
    for (int i = 0; i < 3; ++i) {
        Node *junction = f.LegacyFixture::node(QPointF(-90 + 90 * i, 0), types[i]);
        f.edge(previous, junction, 1, 1);
        f.edge(f.LegacyFixture::node(QPointF(-90 + 90 * i, -70), Node::DeadEnd), junction, 1, 1);
        f.edge(junction, f.LegacyFixture::node(QPointF(-90 + 90 * i, 70), Node::DeadEnd), 1, 1);
        junctions << junction;
        previous = junction;
    }
    f.edge(previous, f.LegacyFixture::node(QPointF(150, 0), Node::DeadEnd), 1, 1);
    for (Node *junction : qAsConst(junctions))
        junction->makeConnections();
    return true;
}

// A signalised junction of arms of the given angles (degrees, counter-
// clockwise from east), 150 m long, with the given numbers of lanes each
// way; all connections made.
void buildArms(SumoFixture &f, const QList<QPair<double, int>> &arms)
{
    Node *centre = f.LegacyFixture::node(QPointF(0, 0), Node::Controlled);
    for (const auto &arm : arms) {
        const double a = qDegreesToRadians(arm.first);
        Node *end = f.LegacyFixture::node(QPointF(150 * std::cos(a), 150 * std::sin(a)),
                                          Node::DeadEnd);
        f.edge(end, centre, arm.second, arm.second);
    }
    centre->makeConnections();
}

// A main road of four lanes each way crossed at 45 degrees by a side road
// of three lanes each way: the turns into the skewed arms cross the
// opposite traffic far inside the junction.
bool buildWideSkewed(SumoFixture &f)
{
    buildArms(f, {{0, 4}, {45, 3}, {180, 4}, {225, 3}});
    return true;
}

// Signal groups of the junction, one per list of arms (indices into arms,
// the edges of the junction's arms): each releases the connections from its
// arms' lanes and the crosswalks given with it.
void addSignalGroups(SumoFixture &f, Node *junction, const QList<Edge *> &arms,
                     const QList<QList<int>> &groups,
                     const QList<QList<CrossWalk *>> &crosswalks = {})
{
    auto *granule = new Granule(&f.net);
    granule->setTlId(1);
    granule->addNode(junction);
    f.net.addItem(granule);
    for (int g = 0; g < groups.size(); ++g) {
        auto *group = new SignalGroup(granule);
        group->setTlId(g + 1);
        f.net.addItem(group);
        for (int arm : groups.at(g)) {
            for (Lane *lane : arms.at(arm)->lanes()) {
                if (lane->endNode() == junction && lane->hasStopline())
                    for (Connection *connection : lane->stopline()->connections())
                        group->addConnection(connection);
            }
        }
        for (CrossWalk *crosswalk : crosswalks.value(g))
            group->addCrossWalk(crosswalk);
    }
}

// The lane of the edge that leaves or enters junction with that index
// among the edge's lanes in its own direction, counted from the outer one.
Lane *armLane(Edge *edge, Node *junction, bool in, int k)
{
    QList<Lane *> lanes;
    for (Lane *lane : edge->lanes()) {
        if ((lane->endNode() == junction) == in)
            lanes << lane;
    }
    // Forward lanes run outer to inner, backward ones inner to outer.
    if (!lanes.isEmpty() && !lanes.constFirst()->forward())
        std::reverse(lanes.begin(), lanes.end());
    return lanes.value(k);
}

// A signalised junction of a main road east to west with a bus lane, a car
// lane and a tram lane each way (outer to inner) and a side road of one
// lane each way; 120 m arms. The lanes are connected lane by lane as the
// classes allow, the side road's lanes also with the main road's car lanes
// and the main road's car lanes with the side road. Signal groups for the
// main road and the side road.
bool buildBusAndTram(SumoFixture &f)
{
    Node *centre = f.LegacyFixture::node(QPointF(0, 0), Node::Controlled);
    QList<Edge *> arms;
    for (int a = 0; a < 4; ++a) {
        const bool main = a % 2 == 0;
        const double angle = qDegreesToRadians(90.0 * a);
        Node *end = f.LegacyFixture::node(QPointF(120 * std::cos(angle), 120 * std::sin(angle)),
                                          Node::DeadEnd);
        Edge *edge = f.edge(end, centre, main ? 3 : 1, main ? 3 : 1);
        if (main) {
            for (bool in : {true, false}) {
                armLane(edge, centre, in, 0)->setAllowed(Split::VehicleClasses(Split::vcBus));
                armLane(edge, centre, in, 2)->setAllowed(Split::VehicleClasses(Split::vcTram));
            }
        }
        arms << edge;
    }
    centre->makeConnections();
    auto connected = [](Lane *from, Lane *to) {
        for (Connection *c : from->stopline()->connections()) {
            if (c->to() == to->startline())
                return true;
        }
        return false;
    };
    for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b) {
            if (a == b)
                continue;
            const bool mainFrom = a % 2 == 0;
            const bool mainTo = b % 2 == 0;
            // Cars between the main road's car lanes and the side road.
            Lane *from = armLane(arms.at(a), centre, true, mainFrom ? 1 : 0);
            Lane *to = armLane(arms.at(b), centre, false, mainTo ? 1 : 0);
            if (!connected(from, to))
                f.connect(from, to);
        }
    }
    addSignalGroups(f, centre, arms, {{0, 2}, {1, 3}});
    return true;
}

// The signalised networks, with a demand that a cycle of 30 s per phase
// lets in.
void signalisedRows()
{
    QTest::addColumn<Builder>("build");
    QTest::addColumn<int>("vehiclesPerHour");
    QTest::addColumn<ClassFlows>("classFlows");
    // Signal groups of vehicles and of crosswalks.
    QTest::newRow("T junction document") << document(QStringLiteral("t-junction")) << 80 << ClassFlows();
    QTest::newRow("four arms document") << document(QStringLiteral("four-arms")) << 60 << ClassFlows();
    QTest::newRow("corridor of three junctions") << Builder(buildCorridor) << 20 << ClassFlows();
    QTest::newRow("signalised four arms") << Builder([](SumoFixture &f) {
        f.buildFourArms();
        return true;
    }) << 50 << ClassFlows();
    QTest::newRow("wide skewed signalised") << Builder(buildWideSkewed) << 40 << ClassFlows();
    QTest::newRow("signalised bus and tram lanes")
        << Builder(buildBusAndTram) << 40
        << ClassFlows{{Split::vcBus, 15}, {Split::vcTram, 30}};
}

// Both builds of a network for ten minutes: the project, then netconvert's
// build, each under the cycle of the project's signal groups when cycle is
// set; the faults of the project's run (empty: none).
QString driveBoth(const Builder &build, int vehiclesPerHour, const ClassFlows &classFlows,
                  bool cycle)
{
    const int seconds = 600;
    // The cycle of each build follows the project's signal groups and the
    // right of way of its request rows: netconvert's build carries the link
    // indices of the converter input.
    QTemporaryDir projectDir;
    SumoCycle::Signals projectRows;
    auto cycleOf = [&](const QString &dir, SUMONet &exporter) -> Prepare {
        if (!cycle)
            return Prepare();
        SUMONet *e = &exporter;
        return [&projectDir, &projectRows, e, dir](const QString &, QString *error) {
            const QString tlDefs = QDir(projectDir.path()).filePath(e->tlDefFileName());
            const QString net = QDir(dir).filePath(e->netFileName());
            if (dir == projectDir.path() && !projectRows.read(net))
                *error = QStringLiteral("cannot read ") + net;
            else if (!SumoCycle::writeCycle(tlDefs, net, QDir(dir).filePath("cycle.add.xml"),
                                            &projectRows))
                *error = QStringLiteral("no cycle for ") + net;
            return SumoCycle::withCycle(QDir(dir).filePath(e->projectFileName()),
                                        QStringLiteral("cycle.add.xml"));
        };
    };

    SumoDrive::Outcome outcomes[2];
    for (int converted = 0; converted < 2; ++converted) {
        SumoFixture f;
        if (!build(f))
            return f.net.errorString();
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        if (!exporter || addCarFlows(*exporter, vehiclesPerHour) <= 0)
            return QStringLiteral("no export or no flows");
        for (const auto &flows : classFlows) {
            if (addClassFlows(*exporter, flows.first, flows.second) <= 0)
                return QStringLiteral("no flows of class %1").arg(flows.first);
        }
        exporter->setExperimentTime(seconds);
        QTemporaryDir convertedDir;
        const QString dir = converted ? convertedDir.path() : projectDir.path();
        projectDir.setAutoRemove(!qEnvironmentVariableIsSet("KAV_KEEP_EXPORT"));
        convertedDir.setAutoRemove(projectDir.autoRemove());
        if (!projectDir.autoRemove())
            qInfo("kept in %s", qPrintable(dir));
        outcomes[converted] = converted
                                  ? driveConverted(*exporter, dir, seconds, cycleOf(dir, *exporter))
                                  : driveProject(*exporter, dir, seconds, cycleOf(dir, *exporter));
        if (!converted && cycle && !outcomes[0].ran)
            return QStringLiteral("our project did not run:\n") + outcomes[0].output;
    }
    qInfo("project:    %s", qPrintable(figures(outcomes[0])));
    qInfo("netconvert: %s", qPrintable(figures(outcomes[1])));
    return SumoDrive::judge(outcomes[0], outcomes[1]);
}

} // namespace

Q_DECLARE_METATYPE(Builder)
Q_DECLARE_METATYPE(ClassFlows)

class TestLegacyDriveExt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_sumo = SUMONet::sumo_exe(false);
        m_netconvert = sumoProgram(QStringLiteral("netconvert"));
    }

    void driveBothBuilds_data()
    {
        QTest::addColumn<Builder>("build");
        QTest::addColumn<int>("vehiclesPerHour");
        QTest::addColumn<ClassFlows>("classFlows");
        // A road cut by splits, with loops on its lanes.
        QTest::newRow("straight road document")
            << document(QStringLiteral("straight-road")) << 200 << ClassFlows();
        // A signalised T junction beside a priority junction.
        QTest::newRow("T junction document") << document(QStringLiteral("t-junction")) << 150 << ClassFlows();
        // A signalised junction with crosswalks and loops.
        QTest::newRow("four arms document") << document(QStringLiteral("four-arms")) << 150 << ClassFlows();
        QTest::newRow("corridor of three junctions") << Builder(buildCorridor) << 20 << ClassFlows();
        QTest::newRow("priority T junction") << Builder([](SumoFixture &f) {
            f.buildTJunction();
            return true;
        }) << 150 << ClassFlows();
        // A tram lane, crosswalks and a walking area.
        QTest::newRow("signalised four arms") << Builder([](SumoFixture &f) {
            f.buildFourArms();
            return true;
        }) << 100 << ClassFlows();
        QTest::newRow("wide skewed signalised") << Builder(buildWideSkewed) << 60 << ClassFlows();
        QTest::newRow("signalised bus and tram lanes")
            << Builder(buildBusAndTram) << 60
            << ClassFlows{{Split::vcBus, 20}, {Split::vcTram, 30}};
    }

    void driveBothBuilds()
    {
        QFETCH(Builder, build);
        QFETCH(int, vehiclesPerHour);
        QFETCH(ClassFlows, classFlows);
        REQUIRE_PROGRAM(m_sumo);
        REQUIRE_PROGRAM(m_netconvert);
        const QString faults = driveBoth(build, vehiclesPerHour, classFlows, false);
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
    }

    // Each signal group green in turn, the others red: the crossings' links
    // start from walking areas that belong to the junction.
    void driveUnderCycle_data() { signalisedRows(); }
    void driveUnderCycle()
    {
        QFETCH(Builder, build);
        QFETCH(int, vehiclesPerHour);
        QFETCH(ClassFlows, classFlows);
        REQUIRE_PROGRAM(m_sumo);
        REQUIRE_PROGRAM(m_netconvert);
        const QString faults = driveBoth(build, vehiclesPerHour, classFlows, true);
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
    }

private:
    QString m_sumo;
    QString m_netconvert;
};

KAV_TEST(TestLegacyDriveExt)
#include "tst_drive_ext.moc"
