// The companion files of a SUMO export: zones, turn ratios, bus stops and
// detectors, when they are written, and the failures of writing them.
#include "sumofixtures.h"
#include "sumotestitems.h"
#include "testregistry.h"

#include "control/taz.h"
#include "control/trafficstate.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace SumoFixture;
using SumoTest::Element;
using SumoTest::childrenNamed;
using SumoTest::readFile;
using SumoTest::writtenOne;

namespace {

enum Writer { TazWriter, TurnWriter, BusStopWriter, DetectorWriter };

void runWriter(SUMONetPrivate &model, int writer, const QString &path)
{
    switch (writer) {
    case TazWriter:
        model.saveTaz(path);
        break;
    case TurnWriter:
        model.saveTurns(path);
        break;
    case BusStopWriter:
        model.saveBusStops(path);
        break;
    case DetectorWriter:
        model.saveDetectors(path);
        break;
    }
}

// One row per writer, with the message of its open failure.
void writerRows()
{
    QTest::addColumn<int>("writer");
    QTest::addColumn<QString>("message");
    QTest::newRow("zones") << int(TazWriter) << "Error save taz file %1: %2";
    QTest::newRow("turn ratios") << int(TurnWriter) << "Error save turn file %1: %2";
    QTest::newRow("bus stops") << int(BusStopWriter) << "Error save bus stops file %1: %2";
    QTest::newRow("detectors") << int(DetectorWriter) << "Error save detector file %1: %2";
}

// The open failure that the system reports for path.
QString openFailureReason(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    return file.errorString();
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeContents(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

Taz *addZone(Network *net, const QList<Edge *> &sources, const QList<Edge *> &sinks,
             const QString &name = QString())
{
    auto *zone = new Taz(net);
    zone->setObjectName(name);
    net->addItem(zone, 0);
    for (Edge *edge : sources)
        zone->addEdge(edge, 1, true);
    for (Edge *edge : sinks)
        zone->addEdge(edge, 1, false);
    return zone;
}

TrafficState *addState(Network *net, const QTime &start = QTime(), int duration = -1)
{
    auto *state = new TrafficState(net);
    net->addItem(state, 0);
    if (start.isValid())
        state->setStartTime(start);
    if (duration >= 0)
        state->setDuration(duration);
    return state;
}

// A one-lane road of its own between two dead ends, 100 m long, at height y.
Edge *addLooseRoad(Network *net, double y, int lanes = 1)
{
    return addRoad(net, addNode(net, QPointF(0, y), Node::DeadEnd),
                   addNode(net, QPointF(100, y), Node::DeadEnd), lanes);
}

void allowPedestrians(Edge *edge, int lane)
{
    edge->lane(lane)->setAllowed(Lane::VehicleClasses(Lane::defaultAllowed | Lane::vcPedestrian));
}

// A network with something for every writer: the straight road (a bus stop
// and a detector), a zone over it and a traffic state.
void buildEverything(Network *net)
{
    const StraightRoad r = buildStraightRoad(net);
    addZone(net, {r.eastbound}, {r.westbound}, QStringLiteral("Town"));
    addState(net, QTime(8, 0));
}

// A junction with arms of known lane lengths for the zones' multi-detector:
// the west arm comes in with three lanes 8 m long, the east arm goes out
// with one lane 25 m long, the south arm comes in and the north arm goes out
// with one lane 29.5 m long each.
struct ZoneJunction
{
    Node *centre = nullptr;
    Edge *westIn = nullptr;
    Edge *eastOut = nullptr;
    Edge *southIn = nullptr;
    Edge *northOut = nullptr;
};

ZoneJunction buildZoneJunction(Network *net)
{
    ZoneJunction z;
    z.centre = addNode(net, QPointF(0, 0), Node::Junction);
    z.westIn = addRoad(net, addNode(net, QPointF(-18.5, 0), Node::DeadEnd), z.centre, 3);
    z.eastOut = addRoad(net, z.centre, addNode(net, QPointF(35.5, 0), Node::DeadEnd));
    z.southIn = addRoad(net, addNode(net, QPointF(0, -40), Node::DeadEnd), z.centre);
    z.northOut = addRoad(net, z.centre, addNode(net, QPointF(0, 40), Node::DeadEnd));
    for (int i = 0; i < 3; ++i)
        addConnection(net, z.westIn->lane(i), z.eastOut->lane(0));
    addConnection(net, z.southIn->lane(0), z.northOut->lane(0));
    return z;
}

bool sameElement(const Element &a, const Element &b)
{
    if (a.name != b.name || a.attributes != b.attributes || a.children.size() != b.children.size())
        return false;
    for (int i = 0; i < a.children.size(); ++i) {
        if (!sameElement(a.children.at(i), b.children.at(i)))
            return false;
    }
    return true;
}

// "element id weight" of every child of a zone.
QStringList zoneEntries(const Element &taz)
{
    QStringList list;
    for (const Element &child : taz.children)
        list << child.name + ' ' + child.value("id") + ' ' + child.value("weight");
    return list;
}

// "element lane pos" of every child of a multi-detector.
QStringList detectorEntries(const Element &e3)
{
    QStringList list;
    for (const Element &child : e3.children)
        list << child.name + ' ' + child.value("lane") + ' ' + child.value("pos");
    return list;
}

} // namespace

// Rules every writer shares: nothing to write leaves the path alone, open
// and write failures set the error text, and the output repeats exactly.
class TestSUMOAdditionalFiles : public QObject
{
    Q_OBJECT
private slots:
    void nothingToWriteLeavesTheFileAlone_data() { writerRows(); }
    void nothingToWriteLeavesTheFileAlone()
    {
        QFETCH(int, writer);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A junction with a route but no zone, traffic state, bus stop or
        // detector.
        Network net;
        buildTJunction(&net);
        SUMONetPrivate model(&net);
        const QString existing = dir.filePath("existing.xml");
        QVERIFY(writeContents(existing, "old contents"));
        const QString missing = dir.filePath("missing.xml");

        model.errorString = QStringLiteral("earlier failure");
        runWriter(model, writer, existing);
        QCOMPARE(model.errorString, QString());
        QCOMPARE(contents(existing), QByteArray("old contents"));
        runWriter(model, writer, missing);
        QVERIFY(!QFile::exists(missing));

        // So does a model of no network.
        SUMONetPrivate empty(nullptr);
        runWriter(empty, writer, missing);
        QVERIFY(!QFile::exists(missing));
        QCOMPARE(empty.errorString, QString());
    }

    void openFailure_data() { writerRows(); }
    void openFailure()
    {
        QFETCH(int, writer);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Network net;
        buildEverything(&net);
        SUMONetPrivate model(&net);

        const QStringList paths = {dir.filePath("no/such/dir/file.xml"), dir.path()};
        for (const QString &path : paths) {
            const QString reason = openFailureReason(path);
            QVERIFY(!reason.isEmpty());
            runWriter(model, writer, path);
            QCOMPARE(model.errorString, message.arg(path, reason));
        }
        QVERIFY(!QFileInfo::exists(dir.filePath("no")));

        // The next write that works clears the error text.
        const QString good = dir.filePath("good.xml");
        runWriter(model, writer, good);
        QCOMPARE(model.errorString, QString());
        QVERIFY(!readFile(good).name.isEmpty());
    }

    // Data that cannot be written out is a failure too, not a success.
    void writeFailure_data() { writerRows(); }
    void writeFailure()
    {
        QFETCH(int, writer);
        QFETCH(QString, message);
        const QString full = QStringLiteral("/dev/full");
        if (!openFailureReason(full).isEmpty() || !QFileInfo(full).isWritable())
            QSKIP("no writable /dev/full");
        Network net;
        buildEverything(&net);
        SUMONetPrivate model(&net);
        runWriter(model, writer, full);
        QVERIFY(model.errorString.startsWith(message.arg(full, QString())));
        QVERIFY(model.errorString.size() > message.arg(full, QString()).size());
    }

    // Two networks built alike give the same files byte for byte.
    void reproducible_data() { writerRows(); }
    void reproducible()
    {
        QFETCH(int, writer);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QList<QByteArray> files;
        for (int run = 0; run < 2; ++run) {
            Network net;
            const FourArmJunction f = buildFourArmJunction(&net);
            addZone(&net, {f.in.value("west"), f.in.value("south")},
                    {f.out.value("east"), f.out.value("north")});
            addState(&net, QTime(7, 0));
            addStop(&net, f.in.value("east")->lane(0), QStringLiteral("East"), 40);
            SUMONetPrivate model(&net);
            model.createMultiDetector = true;
            const QString path = dir.filePath(QStringLiteral("run%1.xml").arg(run));
            runWriter(model, writer, path);
            QCOMPARE(model.errorString, QString());
            files << contents(path);
        }
        QVERIFY(!files.at(0).isEmpty());
        QCOMPARE(files.at(1), files.at(0));
    }
};

class TestSUMOTazFile : public QObject
{
    Q_OBJECT
private slots:
    // Every source shares 1 / sources, every sink 1 / sinks, with one
    // significant digit; sinks alone take the sink share.
    void weights_data()
    {
        QTest::addColumn<int>("sources");
        QTest::addColumn<int>("sinks");
        QTest::addColumn<QString>("sourceWeight");
        QTest::addColumn<QString>("sinkWeight");
        QTest::newRow("three sources, no sinks") << 3 << 0 << "0.3" << "";
        QTest::newRow("no sources, two sinks") << 0 << 2 << "" << "0.5";
        QTest::newRow("one source, five sinks") << 1 << 5 << "1" << "0.2";
        QTest::newRow("two sources, three sinks") << 2 << 3 << "0.5" << "0.3";
        QTest::newRow("twelve sources") << 12 << 0 << "0.08" << "";
    }
    void weights()
    {
        QFETCH(int, sources);
        QFETCH(int, sinks);
        QFETCH(QString, sourceWeight);
        QFETCH(QString, sinkWeight);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Network net;
        QList<Edge *> sourceEdges;
        QList<Edge *> sinkEdges;
        for (int i = 0; i < sources; ++i)
            sourceEdges << addLooseRoad(&net, i * 10);
        for (int i = 0; i < sinks; ++i)
            sinkEdges << addLooseRoad(&net, -10 - i * 10);
        Taz *zone = addZone(&net, sourceEdges, sinkEdges);
        SUMONetPrivate model(&net);
        const QString path = dir.filePath("net.taz.xml");
        model.saveTaz(path);
        QCOMPARE(model.errorString, QString());

        const Element root = readFile(path);
        QCOMPARE(root.name, QStringLiteral("tazs"));
        QCOMPARE(root.children.size(), 1);
        const Element taz = root.children.first();
        QCOMPARE(taz.name, QStringLiteral("taz"));
        // No name attribute for a zone without name.
        QCOMPARE(taz.attributeNames(), QStringList{"id"});
        QCOMPARE(taz.value("id"), idOf(zone));
        QStringList expected;
        for (Edge *edge : sourceEdges)
            expected << "tazSource " + idOf(edge) + ' ' + sourceWeight;
        for (Edge *edge : sinkEdges)
            expected << "tazSink " + idOf(edge) + ' ' + sinkWeight;
        QCOMPARE(zoneEntries(taz), expected);
    }

    // Edges with a pedestrian lane make a second zone "ped<id>" in which
    // each is source and sink; an edge counts once per entry, not per lane.
    void pedestrianZone()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Network net;
        Edge *twoWalks = addLooseRoad(&net, 0, 3);
        allowPedestrians(twoWalks, 0);
        allowPedestrians(twoWalks, 2);
        Edge *cars = addLooseRoad(&net, 10);
        Edge *walkSink = addLooseRoad(&net, 20);
        allowPedestrians(walkSink, 0);
        Taz *town = addZone(&net, {twoWalks, cars}, {walkSink}, QStringLiteral("Town"));
        Taz *carsOnly = addZone(&net, {cars}, {});
        SUMONetPrivate model(&net);
        const QString path = dir.filePath("net.taz.xml");
        model.saveTaz(path);
        QCOMPARE(model.errorString, QString());

        const QList<Element> zones = childrenNamed(readFile(path), "taz");
        QCOMPARE(zones.size(), 3);
        QCOMPARE(zones.at(0).attributeNames(), QStringList({"name", "id"}));
        QCOMPARE(zones.at(0).value("name"), QStringLiteral("Town"));
        QCOMPARE(zones.at(0).value("id"), idOf(town));
        QCOMPARE(zoneEntries(zones.at(0)), QStringList({"tazSource " + idOf(twoWalks) + " 0.5",
                                                        "tazSource " + idOf(cars) + " 0.5",
                                                        "tazSink " + idOf(walkSink) + " 1"}));
        QCOMPARE(zones.at(1).attributeNames(), QStringList({"name", "id"}));
        QCOMPARE(zones.at(1).value("name"), QStringLiteral("Town"));
        QCOMPARE(zones.at(1).value("id"), "ped" + idOf(town));
        QCOMPARE(zoneEntries(zones.at(1)), QStringList({"tazSource " + idOf(twoWalks) + " 0.5",
                                                        "tazSink " + idOf(twoWalks) + " 0.5",
                                                        "tazSource " + idOf(walkSink) + " 0.5",
                                                        "tazSink " + idOf(walkSink) + " 0.5"}));
        // A zone without pedestrian lanes has no pedestrian zone.
        QCOMPARE(zones.at(2).value("id"), idOf(carsOnly));
        QCOMPARE(zoneEntries(zones.at(2)), QStringList{"tazSource " + idOf(cars) + " 1"});
    }

    // The zones name the edges as the network file does; an edge the
    // network file lacks (one without lanes) is left out, since SUMO refuses
    // a zone over an unknown edge, and takes no share.
    void edgesAsInTheNetworkFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Network net;
        Edge *road = addLooseRoad(&net, 0);
        Edge *other = addLooseRoad(&net, 10);
        auto *laneless = new Edge(&net);
        laneless->setStart(road->start());
        laneless->setEnd(road->end());
        net.addItem(laneless, 0);
        addZone(&net, {laneless, road}, {laneless, other});
        SUMONetPrivate model(&net);
        QVERIFY(!model.edgeMap.contains(laneless));
        model.edgeMap.value(other)->setId(QStringLiteral("renamed"));
        const QString path = dir.filePath("net.taz.xml");
        model.saveTaz(path);
        QCOMPARE(model.errorString, QString());

        const QList<Element> zones = childrenNamed(readFile(path), "taz");
        QCOMPARE(zones.size(), 1);
        QCOMPARE(zoneEntries(zones.first()),
                 QStringList({"tazSource " + idOf(road) + " 1", "tazSink renamed 1"}));
    }
};

class TestSUMOTurnFile : public QObject
{
    Q_OBJECT
private slots:
    // One interval per traffic state in child order, from the start time
    // for the duration, with the turns of every edge into the junction
    // shared by the state's default split; each edge's ratios add up to 1.
    void intervals()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Network net;
        const TJunction t = buildTJunction(&net);
        addState(&net, QTime(7, 30), 900);
        addState(&net)->setDefaultTurnPercentage(TurnPercentage(0, 50, 50, 0));
        SUMONetPrivate model(&net);
        const QString path = dir.filePath("net.turn.xml");
        model.saveTurns(path);
        QCOMPARE(model.errorString, QString());

        const Element root = readFile(path);
        QCOMPARE(root.name, QStringLiteral("edgeRelations"));
        const QList<Element> intervals = childrenNamed(root, "interval");
        QCOMPARE(intervals.size(), 2);
        QCOMPARE(intervals.at(0).value("begin"), QStringLiteral("27000"));
        QCOMPARE(intervals.at(0).value("end"), QStringLiteral("27900"));
        // No start time: from midnight, for the default duration.
        QCOMPARE(intervals.at(1).value("begin"), QStringLiteral("0"));
        QCOMPARE(intervals.at(1).value("end"), QStringLiteral("3600"));

        const QStringList inIds = {idOf(t.in.value("west")), idOf(t.in.value("east")),
                                   idOf(t.in.value("south"))};
        const QStringList outIds = {idOf(t.out.value("west")), idOf(t.out.value("east")),
                                    idOf(t.out.value("south"))};
        for (const Element &interval : intervals) {
            QCOMPARE(interval.children.size(), 6);
            QHash<QString, double> sums;
            for (const Element &relation : interval.children) {
                QCOMPARE(relation.name, QStringLiteral("edgeRelation"));
                QCOMPARE(relation.attributeNames(), QStringList({"from", "to", "probability"}));
                QVERIFY(inIds.contains(relation.value("from")));
                QVERIFY(outIds.contains(relation.value("to")));
                sums[relation.value("from")] += relation.value("probability").toDouble();
            }
            QCOMPARE(sums.size(), 3);
            for (const QString &from : inIds)
                QVERIFY2(std::abs(sums.value(from) - 1) < 1e-9, qPrintable(from));
        }
        // The south arm turns left and right; half of the second state's
        // split is left, the straight half has no turn to go to and is
        // shared out.
        const QString south = idOf(t.in.value("south"));
        QStringList southTurns;
        for (const Element &relation : intervals.at(1).children) {
            if (relation.value("from") == south)
                southTurns << relation.value("to") + ' ' + relation.value("probability");
        }
        QCOMPARE(southTurns, QStringList({idOf(t.out.value("west")) + " 0.75",
                                          idOf(t.out.value("east")) + " 0.25"}));
    }

    // Default percentages that add up to more than 100 share each approach
    // in their proportions: the ratios of every approach add up to 1, and
    // none passes it (1/90/70/20 gave a probability of 1.76 where a
    // turnaround took the negative remainder in a byte).
    void defaultsAboveHundred_data()
    {
        QTest::addColumn<QList<int>>("split");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        // The south arm turns left (90 + 35) and right (20 + 35) of 180.
        QTest::newRow("1/90/70/20") << QList<int>{1, 90, 70, 20} << "0.7" << "0.3";
        // Left 5 and right 255 of 260: 1 and 98, the remainder 1 to left.
        QTest::newRow("0/0/10/250") << QList<int>{0, 0, 10, 250} << "0.02" << "0.98";
    }
    void defaultsAboveHundred()
    {
        QFETCH(QList<int>, split);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Network net;
        const TJunction t = buildTJunction(&net);
        addState(&net)->setDefaultTurnPercentage(
            TurnPercentage(split.at(0), split.at(1), split.at(2), split.at(3)));
        SUMONetPrivate model(&net);
        const QString path = dir.filePath("net.turn.xml");
        model.saveTurns(path);
        QCOMPARE(model.errorString, QString());
        const Element interval = readFile(path).children.value(0);
        QHash<QString, double> sums;
        QStringList southTurns;
        for (const Element &relation : interval.children) {
            const double probability = relation.value("probability").toDouble();
            QVERIFY2(probability > 0 && probability <= 1, qPrintable(relation.value("probability")));
            sums[relation.value("from")] += probability;
            if (relation.value("from") == idOf(t.in.value("south")))
                southTurns << relation.value("to") + ' ' + relation.value("probability");
        }
        QCOMPARE(sums.size(), 3);
        for (auto it = sums.cbegin(); it != sums.cend(); ++it)
            QVERIFY2(std::abs(it.value() - 1) < 1e-9, qPrintable(it.key()));
        QCOMPARE(southTurns, QStringList({idOf(t.out.value("west")) + ' ' + left,
                                          idOf(t.out.value("east")) + ' ' + right}));
    }

    // A turn that only lanes closed to the state's vehicles make takes no
    // share: the east arm is a bus road, so the cars of the west arm have
    // nowhere to go but south, and those of the south arm turn west; the
    // rest of the split goes to the turns left. A state of buses keeps
    // the east arm.
    void turnsOfTheStatesVehiclesOnly_data()
    {
        QTest::addColumn<int>("vehicleClass");
        QTest::addColumn<QStringList>("fromWest");
        QTest::addColumn<QStringList>("fromSouth");
        QTest::newRow("private cars") << int(Lane::vcPrivate) << QStringList{"south"}
                                      << QStringList{"west"};
        QTest::newRow("no class given") << int(Lane::vcIgnoring) << QStringList{"east", "south"}
                                        << QStringList{"east", "west"};
        QTest::newRow("buses") << int(Lane::vcBus) << QStringList{"east", "south"}
                               << QStringList{"east", "west"};
    }
    void turnsOfTheStatesVehiclesOnly()
    {
        QFETCH(int, vehicleClass);
        QFETCH(QStringList, fromWest);
        QFETCH(QStringList, fromSouth);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Network net;
        const TJunction t = buildTJunction(&net);
        t.out.value("east")->lane(0)->setAllowed(Lane::vcBus);
        addState(&net)->setVehicleType(Lane::VehicleClass(vehicleClass));
        SUMONetPrivate model(&net);
        const QString path = dir.filePath("net.turn.xml");
        model.saveTurns(path);
        QCOMPARE(model.errorString, QString());

        QHash<QString, QString> armOf;
        for (const char *arm : {"west", "east", "south"})
            armOf.insert(idOf(t.out.value(arm)), QLatin1String(arm));
        QHash<QString, QStringList> turns;
        QHash<QString, double> sums;
        for (const Element &relation : readFile(path).children.value(0).children) {
            turns[relation.value("from")] << armOf.value(relation.value("to"));
            sums[relation.value("from")] += relation.value("probability").toDouble();
        }
        for (QStringList &list : turns)
            list.sort();
        QCOMPARE(turns.value(idOf(t.in.value("west"))), fromWest);
        QCOMPARE(turns.value(idOf(t.in.value("south"))), fromSouth);
        for (auto it = sums.cbegin(); it != sums.cend(); ++it)
            QVERIFY2(std::abs(it.value() - 1) < 1e-9, qPrintable(it.key()));
    }

    // Turn percentages of one approach that add up to more than 100 share
    // it in their proportions.
    void turnsAboveHundred()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Network net;
        const TJunction t = buildTJunction(&net);
        TrafficState *state = addState(&net);
        Edge *westIn = t.in.value("west");
        state->setTurnPercentage(westIn, t.out.value("south"), 80);
        state->setTurnPercentage(westIn, t.out.value("east"), 80);
        SUMONetPrivate model(&net);
        const QString path = dir.filePath("net.turn.xml");
        model.saveTurns(path);
        QStringList fromWest;
        for (const Element &relation : readFile(path).children.value(0).children) {
            if (relation.value("from") == idOf(westIn))
                fromWest << relation.value("to") + ' ' + relation.value("probability");
        }
        fromWest.sort();
        QStringList expected{idOf(t.out.value("south")) + " 0.5",
                             idOf(t.out.value("east")) + " 0.5"};
        expected.sort();
        QCOMPARE(fromWest, expected);
    }

    // A state late in the day lasting as long as an int holds ends after
    // its start, not at a wrapped-around negative second.
    void longestDuration()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Network net;
        buildTJunction(&net);
        addState(&net, QTime(23, 59), std::numeric_limits<int>::max());
        SUMONetPrivate model(&net);
        const QString path = dir.filePath("net.turn.xml");
        model.saveTurns(path);
        QCOMPARE(model.errorString, QString());
        const QList<Element> intervals = childrenNamed(readFile(path), "interval");
        QCOMPARE(intervals.size(), 1);
        QCOMPARE(intervals.at(0).value("begin"), QStringLiteral("86340"));
        QCOMPARE(intervals.at(0).value("end"), QString::number(86340LL + std::numeric_limits<int>::max()));
    }

    // Ratios keep up to three decimals, at least one: small shares do not
    // vanish and the ratios of an edge still add up to 1.
    void probabilityText_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("toSouth");
        QTest::addColumn<QString>("toEast");
        QTest::newRow("4 %") << 4 << "0.04" << "0.96";
        QTest::newRow("5 %") << 5 << "0.05" << "0.95";
        QTest::newRow("30 %") << 30 << "0.3" << "0.7";
        QTest::newRow("33 %") << 33 << "0.33" << "0.67";
        QTest::newRow("1 %") << 1 << "0.01" << "0.99";
        QTest::newRow("100 %") << 100 << "1.0" << "";
        QTest::newRow("0 %") << 0 << "" << "1.0";
    }
    void probabilityText()
    {
        QFETCH(int, percent);
        QFETCH(QString, toSouth);
        QFETCH(QString, toEast);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Network net;
        const TJunction t = buildTJunction(&net);
        TrafficState *state = addState(&net);
        Edge *westIn = t.in.value("west");
        state->setTurnPercentage(westIn, t.out.value("south"), percent);
        state->setTurnPercentage(westIn, t.out.value("east"), 100 - percent);
        SUMONetPrivate model(&net);
        const QString path = dir.filePath("net.turn.xml");
        model.saveTurns(path);
        QCOMPARE(model.errorString, QString());

        QHash<QString, QString> written;
        const Element interval = readFile(path).children.value(0);
        for (const Element &relation : interval.children) {
            if (relation.value("from") == idOf(westIn))
                written.insert(relation.value("to"), relation.value("probability"));
        }
        // A turn of 0 % writes no relation.
        QCOMPARE(written.value(idOf(t.out.value("south"))), toSouth);
        QCOMPARE(written.contains(idOf(t.out.value("south"))), !toSouth.isEmpty());
        QCOMPARE(written.value(idOf(t.out.value("east"))), toEast);
        QCOMPARE(written.contains(idOf(t.out.value("east"))), !toEast.isEmpty());
    }

    // The relations name the edges of the network file.
    void sumoEdgeIds()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Network net;
        const TJunction t = buildTJunction(&net);
        TrafficState *state = addState(&net);
        Edge *westIn = t.in.value("west");
        state->setTurnPercentage(westIn, t.out.value("east"), 100);
        state->setTurnPercentage(westIn, t.out.value("south"), 0);
        SUMONetPrivate model(&net);
        model.edgeMap.value(westIn)->setId(QStringLiteral("w"));
        model.edgeMap.value(t.out.value("east"))->setId(QStringLiteral("e"));
        const QString path = dir.filePath("net.turn.xml");
        model.saveTurns(path);

        const QList<Element> relations = readFile(path).children.value(0).children;
        QStringList fromWest;
        for (const Element &relation : relations) {
            if (relation.value("from") == QLatin1String("w"))
                fromWest << relation.value("to") + ' ' + relation.value("probability");
        }
        QCOMPARE(fromWest, QStringList{"e 1.0"});
    }

    // A state over a network whose edges lead nowhere writes an empty
    // interval.
    void noTurns()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Network net;
        buildStraightRoad(&net);
        addState(&net, QTime(0, 0, 10), 50);
        SUMONetPrivate model(&net);
        const QString path = dir.filePath("net.turn.xml");
        model.saveTurns(path);
        const Element root = readFile(path);
        QCOMPARE(root.children.size(), 1);
        QCOMPARE(root.children.first().value("begin"), QStringLiteral("10"));
        QCOMPARE(root.children.first().value("end"), QStringLiteral("60"));
        QVERIFY(root.children.first().children.isEmpty());
    }
};

class TestSUMOBusStopFile : public QObject
{
    Q_OBJECT
private slots:
    void stopsInModelOrder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Network net;
        const StraightRoad r = buildStraightRoad(&net);
        addStop(&net, r.westbound->lane(0), QStringLiteral("Back"), 60);
        SUMONetPrivate model(&net);
        QCOMPARE(model.busStops.size(), 2);
        const QString path = dir.filePath("net.busstops.xml");
        model.saveBusStops(path);
        QCOMPARE(model.errorString, QString());

        const Element root = readFile(path);
        QCOMPARE(root.name, QStringLiteral("additional"));
        QCOMPARE(root.children.size(), 2);
        for (int i = 0; i < 2; ++i) {
            SUMOBusStop *stop = model.busStops.at(i);
            const Element own = writtenOne([stop](QXmlStreamWriter &w) { stop->save(w); });
            QVERIFY(sameElement(root.children.at(i), own));
        }
        QCOMPARE(root.children.at(0).value("id"), QStringLiteral("Halt"));
        QCOMPARE(root.children.at(1).value("id"), QStringLiteral("Back"));
    }

    // A stop of no length or of a negative one is written the shortest SUMO
    // places, a metre, on its lane; sumo refuses a stop whose start is not
    // before its end.
    void shortStopsAreAMetreLong_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::newRow("no length") << 0.0 << 60.0 << 59.5 << 60.5;
        QTest::newRow("negative length") << -5.0 << 60.0 << 59.5 << 60.5;
        QTest::newRow("half a metre") << 0.5 << 60.0 << 59.5 << 60.5;
        QTest::newRow("a metre and a half") << 1.5 << 60.0 << 59.25 << 60.75;
    }
    void shortStopsAreAMetreLong()
    {
        QFETCH(double, length);
        QFETCH(double, distance);
        QFETCH(double, start);
        QFETCH(double, end);
        Network net;
        const StraightRoad r = buildStraightRoad(&net);
        addStop(&net, r.westbound->lane(0), QStringLiteral("Short"), distance, length);
        SUMONetPrivate model(&net);
        SUMOBusStop *stop = nullptr;
        for (SUMOBusStop *s : qAsConst(model.busStops)) {
            if (s->id() == QLatin1String("Short"))
                stop = s;
        }
        QVERIFY(stop);
        QCOMPARE(stop->startPos(), start);
        QCOMPARE(stop->endPos(), end);
    }
};

class TestSUMODetectorFile : public QObject
{
    Q_OBJECT
private slots:
    // Whether the file is written, and with the zones' multi-detector, by
    // the two switches and what the network holds.
    void whenWritten_data()
    {
        QTest::addColumn<bool>("multi");
        QTest::addColumn<bool>("forGranules");
        QTest::addColumn<int>("detectors");
        QTest::addColumn<bool>("zone");
        QTest::addColumn<bool>("granule");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("e3");
        QTest::newRow("off, detectors") << false << false << 2 << true << true << true << false;
        QTest::newRow("off, only a zone") << false << false << 0 << true << true << false << false;
        QTest::newRow("on, two detectors, no zone")
            << true << false << 2 << false << true << true << false;
        QTest::newRow("on, nothing") << true << false << 0 << false << true << false << false;
        QTest::newRow("on, only a zone") << true << false << 0 << true << false << true << true;
        QTest::newRow("on, detectors and a zone")
            << true << false << 2 << true << false << true << true;
        QTest::newRow("granules, only a granule")
            << true << true << 0 << true << true << true << false;
        QTest::newRow("granules, only a zone")
            << true << true << 0 << true << false << false << false;
        QTest::newRow("granules, detectors")
            << true << true << 2 << false << false << true << false;
        QTest::newRow("granule switch alone")
            << false << true << 0 << true << true << false << false;
    }
    void whenWritten()
    {
        QFETCH(bool, multi);
        QFETCH(bool, forGranules);
        QFETCH(int, detectors);
        QFETCH(bool, zone);
        QFETCH(bool, granule);
        QFETCH(bool, written);
        QFETCH(bool, e3);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Network net;
        const ZoneJunction z = buildZoneJunction(&net);
        for (int i = 0; i < detectors; ++i)
            addDetector(&net, z.westIn->lane(i), 3);
        if (zone)
            addZone(&net, {z.westIn}, {z.eastOut});
        if (granule)
            net.addItem(new Granule(QList<Node *>{z.centre}, &net), 0);
        SUMONetPrivate model(&net);
        QCOMPARE(model.detectors.size(), detectors);
        model.createMultiDetector = multi;
        model.multidetectorsForGranules = forGranules;
        const QString path = dir.filePath("net.dt.xml");
        model.saveDetectors(path);
        QCOMPARE(model.errorString, QString());
        QCOMPARE(QFile::exists(path), written);
        if (!written)
            return;

        const Element root = readFile(path);
        QCOMPARE(root.name, QStringLiteral("additional"));
        QCOMPARE(root.children.size(), detectors + (e3 ? 1 : 0));
        for (int i = 0; i < detectors; ++i) {
            SUMODetector *detector = model.detectors.at(i);
            const Element own = writtenOne([detector](QXmlStreamWriter &w) { detector->save(w); });
            QVERIFY(sameElement(root.children.at(i), own));
        }
        if (!e3)
            return;
        const Element multiDetector = root.children.last();
        QCOMPARE(multiDetector.name, QStringLiteral("e3Detector"));
        QCOMPARE(multiDetector.attributes,
                 (QList<QPair<QString, QString>>{{"id", "MultiDetector1"},
                                                 {"freq", "3600"},
                                                 {"file", "MultiDetector1_output.xml"}}));
    }

    // Entries on every lane with a stop line of the source edges, 10 m in
    // or a tenth of a shorter lane; exits on every lane with a start line of
    // the sink edges, 10 m before the end or a tenth of a shorter lane. All
    // zones' entries come before their exits.
    void multiDetectorEntriesAndExits()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Network net;
        const ZoneJunction z = buildZoneJunction(&net);
        // Lines at dead ends take part in no junction, so no entry or exit
        // lies on a road between dead ends.
        addZone(&net, {z.westIn, addLooseRoad(&net, 100)}, {addLooseRoad(&net, 110), z.eastOut});
        addZone(&net, {z.southIn}, {z.northOut});
        SUMONetPrivate model(&net);
        for (Lane *lane : z.westIn->lanes())
            QCOMPARE(lane->length(), 8.0);
        QCOMPARE(z.eastOut->lane(0)->length(), 25.0);
        QCOMPARE(z.southIn->lane(0)->length(), 29.5);
        QCOMPARE(z.northOut->lane(0)->length(), 29.5);
        model.createMultiDetector = true;
        const QString path = dir.filePath("net.dt.xml");
        model.saveDetectors(path);
        QCOMPARE(model.errorString, QString());

        const QList<Element> multi = childrenNamed(readFile(path), "e3Detector");
        QCOMPARE(multi.size(), 1);
        const QString w = idOf(z.westIn);
        QCOMPARE(detectorEntries(multi.first()),
                 QStringList({"detEntry " + w + "_0 0.8", "detEntry " + w + "_1 0.8",
                              "detEntry " + w + "_2 0.8", "detEntry " + idOf(z.southIn) + "_0 10",
                              "detExit " + idOf(z.eastOut) + "_0 15",
                              "detExit " + idOf(z.northOut) + "_0 19.5"}));
    }
};

KAV_TEST(TestSUMOAdditionalFiles)
KAV_TEST(TestSUMOTazFile)
KAV_TEST(TestSUMOTurnFile)
KAV_TEST(TestSUMOBusStopFile)
KAV_TEST(TestSUMODetectorFile)

#include "tst_sumoadditionals.moc"
