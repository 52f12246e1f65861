// Legacy networks driven in SUMO for ten minutes, once through the project
// the export writes and once through netconvert's build of the export's
// converter input, with cars, and buses and trams where the rows say: the
// project lets every vehicle in, has no collision and no teleport, and
// delivers at least 95 % of the vehicles the converter's build delivers.
// The signalised ones are driven again under a fixed-time cycle of their
// signal groups, as the companion simulator switches them.
#include "legacydrive.h"
#include "sumocycle.h"
#include "sumofixture.h"
#include "testregistry.h"

#include "legacy/control/granule.h"
#include "legacy/control/signalgroup.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtTest>

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace LegacyDrive;

namespace {

using Builder = std::function<bool(SumoFixture &)>;
// Flows of another class beside the cars: its vehicles per hour between
// every two zones it can drive between, on lanes reserved for it or on any
// lane that admits it.
struct ClassFlow
{
    int vehicleClass;
    int vehiclesPerHour;
    bool reservedLanes;
};
using ClassFlows = QList<ClassFlow>;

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

// A main road west to east through two priority junctions 90 m apart, a
// side road to the north and one to the south at the first, one to the
// south at the second; one lane each way everywhere, the side roads give
// way.
bool buildPriorityPair(SumoFixture &f)
{
    Node *west = f.LegacyFixture::node(QPointF(-150, 0), Node::DeadEnd);
    Node *first = f.LegacyFixture::node(QPointF(-45, 0), Node::Junction);
    Node *second = f.LegacyFixture::node(QPointF(45, 0), Node::Junction);
    Node *east = f.LegacyFixture::node(QPointF(150, 0), Node::DeadEnd);
    f.edge(west, first, 1, 1);
    f.edge(first, second, 1, 1);
    f.edge(second, east, 1, 1);
    const QList<QPair<Node *, QPointF>> sides = {
        {first, QPointF(-45, 80)}, {first, QPointF(-45, -80)}, {second, QPointF(45, -80)}};
    for (const auto &side : sides) {
        Node *end = f.LegacyFixture::node(side.second, Node::DeadEnd);
        Edge *road = f.edge(end, side.first, 1, 1);
        for (Lane *lane : road->lanes()) {
            if (lane->endNode() == side.first)
                lane->setGiveWay(true);
        }
    }
    first->makeConnections();
    second->makeConnections();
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

// Connects the car lanes of every two arms of the junction (arms counter-
// clockwise) where no connection joins them yet: carLane(arm, in, turn)
// answers the index, counted from the outer lane, of the arm's car lane that
// a movement turning so (0 straight on, 1 right, -1 left) leaves from (in)
// or enters.
void connectCars(SumoFixture &f, Node *junction, const QList<Edge *> &arms,
                 const std::function<int(int arm, bool in, int turn)> &carLane)
{
    const int n = arms.size();
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
            if (a == b)
                continue;
            const int turn = b == (a + 1) % n ? 1 : b == (a + n - 1) % n ? -1 : 0;
            Lane *from = armLane(arms.at(a), junction, true, carLane(a, true, turn));
            Lane *to = armLane(arms.at(b), junction, false, carLane(b, false, turn));
            bool connected = false;
            for (Connection *c : from->stopline()->connections())
                connected = connected || c->to() == to->startline();
            if (!connected)
                f.connect(from, to);
        }
    }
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
    connectCars(f, centre, arms, [](int arm, bool, int) { return arm % 2 == 0 ? 1 : 0; });
    addSignalGroups(f, centre, arms, {{0, 2}, {1, 3}});
    return true;
}

// A signalised junction of a main road east to west with a sidewalk, a bus
// lane and two car lanes each way (outer to inner) and a side road with a
// sidewalk and a car lane each way; 120 m arms, sidewalks 2.5 m wide.
// Crosswalks over every arm between its sidewalks, walking areas at the
// corners joining the crosswalks and the sidewalks there; the sidewalks
// take no connections through the junction. Signal groups: the main road
// with the crosswalks over the side road, the side road with those over the
// main road.
bool buildMultimodal(SumoFixture &f)
{
    Node *centre = f.LegacyFixture::node(QPointF(0, 0), Node::Controlled);
    f.centre = centre;
    QList<Edge *> arms;
    for (int a = 0; a < 4; ++a) {
        const bool main = a % 2 == 0;
        const double angle = qDegreesToRadians(90.0 * a);
        Node *end = f.LegacyFixture::node(QPointF(120 * std::cos(angle), 120 * std::sin(angle)),
                                          Node::DeadEnd);
        Edge *edge = f.edge(end, centre, main ? 4 : 2, main ? 4 : 2);
        for (bool in : {true, false}) {
            Lane *sidewalk = armLane(edge, centre, in, 0);
            sidewalk->setAllowed(Split::VehicleClasses(Split::vcPedestrian));
            sidewalk->setWidth(2.5);
            if (main)
                armLane(edge, centre, in, 1)->setAllowed(Split::VehicleClasses(Split::vcBus));
        }
        arms << edge;
    }
    centre->makeConnections();
    for (Connection *connection : f.net.findChildren<Connection *>()) {
        Lane *from = connection->from() ? connection->from()->lane() : nullptr;
        if (from && from->allowed() == Split::VehicleClasses(Split::vcPedestrian))
            delete connection;
    }
    // Right turns from and into the main road's outer car lane, left turns
    // its inner one.
    connectCars(f, centre, arms, [](int arm, bool, int turn) {
        return arm % 2 == 1 ? 1 : turn < 0 ? 3 : 2;
    });
    // The crosswalk over each arm, from the sidewalk of its incoming lanes
    // to that of its outgoing ones, inside the junction along its border
    // (26 m from its centre).
    QList<CrossWalk *> crosswalks;
    for (Edge *arm : qAsConst(arms))
        crosswalks << f.crosswalk(armLane(arm, centre, true, 0), armLane(arm, centre, false, 0),
                                  23, centre);
    // The corner after arm a counter-clockwise: the outgoing sidewalk of
    // arm a and the incoming one of the next arm, the end of a's crosswalk
    // and the start of the next arm's.
    for (int a = 0; a < 4; ++a) {
        const int b = (a + 1) % 4;
        WalkingArea *corner = f.walkingArea();
        corner->addCrossWalk(crosswalks.at(a), armLane(arms.at(a), centre, false, 0), false);
        corner->addStopline(armLane(arms.at(a), centre, false, 0)->startline());
        corner->addStopline(armLane(arms.at(b), centre, true, 0)->stopline());
        corner->addCrossWalk(crosswalks.at(b), armLane(arms.at(b), centre, true, 0), true);
    }
    addSignalGroups(f, centre, arms, {{0, 2}, {1, 3}},
                    {{crosswalks.at(1), crosswalks.at(3)}, {crosswalks.at(0), crosswalks.at(2)}});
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
    QTest::newRow("T junction document")
        << document(QStringLiteral("t-junction")) << 80 << ClassFlows();
    QTest::newRow("four arms document")
        << document(QStringLiteral("four-arms")) << 60 << ClassFlows();
    QTest::newRow("corridor of three junctions") << Builder(buildCorridor) << 20 << ClassFlows();
    QTest::newRow("signalised four arms") << Builder([](SumoFixture &f) {
        f.buildFourArms();
        return true;
    }) << 50 << ClassFlows();
    QTest::newRow("wide skewed signalised") << Builder(buildWideSkewed) << 40 << ClassFlows();
    // Buses wherever lanes that admit them lead, left turns among them;
    // trams on their lanes.
    QTest::newRow("signalised bus and tram lanes")
        << Builder(buildBusAndTram) << 40
        << ClassFlows{{Split::vcBus, 15, false}, {Split::vcTram, 30, true}};
    // Buses on their lanes.
    QTest::newRow("multimodal signalised")
        << Builder(buildMultimodal) << 40 << ClassFlows{{Split::vcBus, 30, true}};
}

// Both builds of a network for ten minutes: the project, then netconvert's
// build, each under the cycle of the project's signal groups when cycle is
// set; the faults of the project's run (empty: none).
// The movement of each link index of each traffic light of a network file:
// its lanes ("from_lane>to_lane"), a crossing's link by the edges it
// crosses, so that two builds of one network can be matched link by link.
QHash<QString, QHash<int, QString>> linkMovements(const QString &netPath)
{
    QHash<QString, QHash<int, QString>> movements;
    QHash<QString, QString> crossed;
    QFile file(netPath);
    if (!file.open(QIODevice::ReadOnly))
        return movements;
    QXmlStreamReader r(&file);
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = r.attributes();
        auto value = [&a](const char *name) { return a.value(QLatin1String(name)).toString(); };
        if (r.name() == QLatin1String("edge") && value("function") == QLatin1String("crossing")) {
            crossed.insert(value("id"), value("crossingEdges"));
        } else if (r.name() == QLatin1String("connection") && a.hasAttribute("tl")
                   && a.hasAttribute("linkIndex")) {
            const QString to = value("to");
            const QString movement =
                crossed.contains(to)
                    ? QStringLiteral("crossing ") + crossed.value(to)
                    : value("from") + QLatin1Char('_') + value("fromLane") + QLatin1Char('>') + to
                          + QLatin1Char('_') + value("toLane");
            movements[value("tl")].insert(value("linkIndex").toInt(), movement);
        }
    }
    return movements;
}

// The cycle of our project's signal groups and request rows for another
// build of the same network whose link indices may differ, written to
// cyclePath: our phases, each with the other build's links of the same
// movements (all red where it has none, so that both cycles keep one
// timing), then phases of its links of no such movement by from-edge as
// SumoCycle::writeCycle makes them; G and g as our rows say. False when a
// file cannot be read or written.
bool writeMatchedCycle(const QString &tlDefs, const QString &ourNet,
                       const SumoCycle::Signals &ourRows, const QString &theirNet,
                       const QString &cyclePath)
{
    const QHash<QString, QHash<int, QString>> ours = linkMovements(ourNet);
    const QHash<QString, QHash<int, QString>> theirs = linkMovements(theirNet);
    SumoCycle::Signals their;
    if (!their.read(theirNet))
        return false;
    const QHash<QString, QList<QVector<int>>> groups = SumoCycle::readGroups(tlDefs);
    QFile file(cyclePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QXmlStreamWriter w(&file);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("additional"));
    for (auto it = their.linkCount.cbegin(); it != their.linkCount.cend(); ++it) {
        const QString tl = it.key();
        const int count = it.value();
        // Our index -> theirs.
        QHash<QString, int> byMovement;
        const QHash<int, QString> theirMovements = theirs.value(tl);
        for (auto m = theirMovements.cbegin(); m != theirMovements.cend(); ++m)
            byMovement.insert(m.value(), m.key());
        QHash<int, int> map;
        const QHash<int, QString> ourMovements = ours.value(tl);
        for (auto m = ourMovements.cbegin(); m != ourMovements.cend(); ++m) {
            if (byMovement.contains(m.value()))
                map.insert(m.key(), byMovement.value(m.value()));
        }
        QList<QVector<int>> phases;
        QSet<int> covered;
        const QList<QVector<int>> ourPhases = SumoCycle::phaseGroups(
            groups.value(tl), ourRows.linkCount.value(tl), ourRows.fromEdge.value(tl));
        for (const QVector<int> &phase : ourPhases) {
            QVector<int> green;
            for (int index : phase) {
                if (map.contains(index)) {
                    green << map.value(index);
                    covered.insert(map.value(index));
                }
            }
            phases << green;
        }
        QStringList order;
        QHash<QString, QVector<int>> rest;
        for (int index = 0; index < count; ++index) {
            if (covered.contains(index))
                continue;
            QString edge = their.fromEdge.value(tl).value(index);
            if (edge.startsWith(QLatin1Char(':')))
                edge = QStringLiteral(":");
            if (!rest.contains(edge))
                order << edge;
            rest[edge] << index;
        }
        for (const QString &edge : qAsConst(order))
            phases << rest.value(edge);
        if (phases.size() < 2)
            continue;
        // Their index -> ours, for our rows.
        QHash<int, int> back;
        for (auto m = map.cbegin(); m != map.cend(); ++m)
            back.insert(m.value(), m.key());
        const QHash<int, QSet<int>> rows = ourRows.yieldsTo.value(tl);
        w.writeStartElement(QStringLiteral("tlLogic"));
        w.writeAttribute(QStringLiteral("id"), tl);
        w.writeAttribute(QStringLiteral("type"), QStringLiteral("static"));
        w.writeAttribute(QStringLiteral("programID"), QStringLiteral("cycle"));
        w.writeAttribute(QStringLiteral("offset"), QStringLiteral("0"));
        auto phase = [&w](int duration, const QString &state) {
            w.writeStartElement(QStringLiteral("phase"));
            w.writeAttribute(QStringLiteral("duration"), QString::number(duration));
            w.writeAttribute(QStringLiteral("state"), state);
            w.writeEndElement();
        };
        for (const QVector<int> &green : qAsConst(phases)) {
            QString state(count, QLatin1Char('r'));
            QString amber(count, QLatin1Char('r'));
            for (int index : green) {
                bool yields = false;
                for (int other : green) {
                    yields = yields
                             || (other != index && back.contains(index) && back.contains(other)
                                 && rows.value(back.value(index)).contains(back.value(other)));
                }
                state[index] = yields ? QLatin1Char('g') : QLatin1Char('G');
                amber[index] = QLatin1Char('y');
            }
            phase(25, state);
            phase(3, amber);
            phase(2, QString(count, QLatin1Char('r')));
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return file.error() == QFile::NoError;
}

QString driveBoth(const Builder &build, int vehiclesPerHour, const ClassFlows &classFlows,
                  bool cycle)
{
    const int seconds = 600;
    // The cycle of each build follows the project's signal groups and the
    // right of way of its request rows: netconvert's build numbers the links
    // as netconvert's first build of the converter input did, so its cycle
    // takes them by their movements.
    QTemporaryDir projectDir;
    SumoCycle::Signals projectRows;
    auto cycleOf = [&](const QString &dir, SUMONet &exporter) -> Prepare {
        if (!cycle)
            return Prepare();
        SUMONet *e = &exporter;
        return [&projectDir, &projectRows, e, dir](const QString &, QString *error) {
            const QString tlDefs = QDir(projectDir.path()).filePath(e->tlDefFileName());
            const QString ourNet = QDir(projectDir.path()).filePath(e->netFileName());
            const QString net = QDir(dir).filePath(e->netFileName());
            const QString cycleFile = QDir(dir).filePath("cycle.add.xml");
            if (dir == projectDir.path() && !projectRows.read(net))
                *error = QStringLiteral("cannot read ") + net;
            else if (dir == projectDir.path()
                         ? !SumoCycle::writeCycle(tlDefs, net, cycleFile, &projectRows)
                         : !writeMatchedCycle(tlDefs, ourNet, projectRows, net, cycleFile))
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
        for (const ClassFlow &flows : classFlows) {
            if (addClassFlows(*exporter, flows.vehicleClass, flows.vehiclesPerHour,
                              flows.reservedLanes)
                <= 0)
                return QStringLiteral("no flows of class %1").arg(flows.vehicleClass);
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
        QTest::newRow("T junction document")
            << document(QStringLiteral("t-junction")) << 150 << ClassFlows();
        // A signalised junction with crosswalks and loops.
        QTest::newRow("four arms document")
            << document(QStringLiteral("four-arms")) << 150 << ClassFlows();
        QTest::newRow("corridor of three junctions")
            << Builder(buildCorridor) << 20 << ClassFlows();
        // The side roads' give-way lanes do not reach netconvert's build of
        // the converter input (it makes them the main road), so at a demand
        // beyond what the side roads pass giving way it lets more in: the
        // row drives below that.
        QTest::newRow("two priority junctions 90 m apart")
            << Builder(buildPriorityPair) << 80 << ClassFlows();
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
        // Buses wherever lanes that admit them lead, left turns among them;
        // trams on their lanes.
        QTest::newRow("signalised bus and tram lanes")
            << Builder(buildBusAndTram) << 60
            << ClassFlows{{Split::vcBus, 20, false}, {Split::vcTram, 30, true}};
        // Sidewalks, crosswalks and walking areas; buses on their lanes.
        QTest::newRow("multimodal signalised")
            << Builder(buildMultimodal) << 60 << ClassFlows{{Split::vcBus, 60, true}};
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
