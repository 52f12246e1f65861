// The converter input of the fixture networks, converted by the installed
// netconvert, read back, converted again and driven through by SUMO.
#include "sumofixtures.h"
#include "sumorun.h"
#include "testregistry.h"

#include "sumo/sumonet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace SumoFixture;
using namespace SumoRun;

namespace {

enum Fixture { Straight, TShaped, FourArms, Trolleybuses };

// A fixture network with the edges of the trips driven over it; vehicles of
// the class custom1 (trolleybuses) take the trolleybus edges.
struct Trips
{
    QList<QStringList> cars;
    QList<QStringList> trolleybuses;
};

Trips buildFixture(Network *net, int fixture)
{
    Trips trips;
    if (fixture == Straight || fixture == Trolleybuses) {
        const StraightRoad road = buildStraightRoad(net);
        trips.cars << QStringList{idOf(road.eastbound)};
        if (fixture == Trolleybuses) {
            // The westbound lane carries trolleybuses alone, the eastbound
            // kerb lane buses and trolleybuses.
            road.westbound->lane(0)->setAllowed(Lane::vcTrolleybus);
            road.eastbound->lane(0)->setAllowed(Lane::vcBus | Lane::vcTrolleybus);
            trips.trolleybuses << QStringList{idOf(road.westbound)};
        }
    } else if (fixture == TShaped) {
        const TJunction t = buildTJunction(net);
        const QStringList arms = {"west", "east", "south"};
        for (const QString &from : arms) {
            for (const QString &to : arms) {
                if (from != to)
                    trips.cars << QStringList{idOf(t.in.value(from)), idOf(t.out.value(to))};
            }
        }
    } else {
        // Its walking area with a single item is left out.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid WalkingArea"));
        const FourArmJunction f = buildFourArmJunction(net);
        trips.cars << QStringList{idOf(f.in.value("west")), idOf(f.out.value("east"))}
                   << QStringList{idOf(f.in.value("south")), idOf(f.out.value("north"))}
                   << QStringList{idOf(f.in.value("north")), idOf(f.out.value("west"))};
    }
    return trips;
}

// What netconvert says of the fixtures' converter input, and why it is no
// fault of the input:
//   - The crossings of the four-arm junction are dropped: the converter
//     builds walking areas only beside pedestrian lanes, and the fixture's
//     roads have none; the network's own walking areas have no form in the
//     converter's input.
//   - Left turns that cross each other inside the four-arm junction: the
//     converter's advice on the junction's small size, a property of the
//     network drawn.
const QList<QRegularExpression> acceptedWarnings = {
    QRegularExpression(R"(^Warning: Discarding invalid crossing ':-?\d+_c\d+' at junction '-?\d+' )"
                       R"(with edges \[-?\d+ -?\d+\] \(no walkingarea found\)\.$)"),
    QRegularExpression(R"(^Warning: Intersecting left turns at junction '-?\d+' from lane )"
                       R"('-?\d+_\d+' and lane '-?\d+_\d+' \(increase junction radius to avoid )"
                       R"(this\)\.$)")};

// The lines of a program's output that no accepted warning explains; none
// is accepted for the fixtures without crossings.
QStringList unexpectedLines(const QByteArray &output, int fixture)
{
    QStringList lines;
    const QStringList all = QString::fromLocal8Bit(output).split('\n', Qt::SkipEmptyParts);
    for (const QString &line : all) {
        bool accepted = false;
        for (const QRegularExpression &warning : acceptedWarnings)
            accepted = accepted || (fixture == FourArms && warning.match(line).hasMatch());
        if (!accepted)
            lines << line;
    }
    return lines;
}

// The installed SUMO program of that name, when it can be run; else the
// test skips, or fails on a build server (CI set), where SUMO must be there.
#define FIND_SUMO_PROGRAM(variable, path)                                                  \
    const QString variable = (path);                                                       \
    if (!QFileInfo(variable).isExecutable()) {                                             \
        if (qEnvironmentVariableIsSet("CI"))                                               \
            QFAIL(qPrintable("SUMO's program is missing: " + variable));                   \
        QSKIP("SUMO is not installed");                                                    \
    }

// The attribute values of the elements of that name in an XML file, each
// element's values joined by blanks in the order of the attributes asked
// for; elements without the first attribute are left out.
QStringList elementValues(const QString &path, const QString &name, const QStringList &attributes)
{
    QStringList list;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return list;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name() != name)
            continue;
        const QXmlStreamAttributes a = reader.attributes();
        if (!a.hasAttribute(attributes.constFirst()))
            continue;
        QStringList values;
        for (const QString &attribute : attributes)
            values << a.value(attribute).toString();
        list << values.join(' ');
    }
    return list;
}

// The ids of the vehicles that arrived, from a trip-info file.
QStringList arrivals(const QString &path)
{
    return elementValues(path, "tripinfo", {"id"});
}

} // namespace

class TestSUMOSourceInSumo : public QObject
{
    Q_OBJECT
private slots:
    // netconvert converts the input of every fixture with nothing but the
    // warnings above; the converted network is read back (its link indices
    // and internal lanes), converted again, and SUMO drives a vehicle along
    // every trip of the fixture to its end.
    void convertReadBackAndRun_data()
    {
        QTest::addColumn<int>("fixture");
        QTest::newRow("straight road") << int(Straight);
        QTest::newRow("T junction") << int(TShaped);
        QTest::newRow("four arms") << int(FourArms);
        QTest::newRow("trolleybus lanes") << int(Trolleybuses);
    }
    void convertReadBackAndRun()
    {
        QFETCH(int, fixture);
        FIND_SUMO_PROGRAM(sumo, SUMONet::sumo_exe(false));
        FIND_SUMO_PROGRAM(netconvert, SUMONet::sumo_tool_path(QStringLiteral("netconvert")));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        Network net;
        const Trips trips = buildFixture(&net, fixture);
        const QSharedPointer<SUMONet> source = net.toSUMO();
        QVERIFY(source);
        QVERIFY2(source->saveAsSource(dir.path(), nullptr), qPrintable(source->errorString()));

        const QString netFile = dir.filePath(source->netFileName());
        const QStringList convert = {"-n", source->nodeFileName(),
                                     "-e", source->edgeFileName(),
                                     "-x", source->connectionFileName(),
                                     "-o", source->netFileName(),
                                     "--no-turnarounds", "true"};
        const QByteArray first = runSumo(netconvert, dir.path(), convert);
        if (!first.isEmpty())
            qInfo("netconvert, first run:\n%s", first.constData());
        QVERIFY2(!first.startsWith("SUMO "), first.constData());
        QCOMPARE(unexpectedLines(first, fixture), QStringList());
        QVERIFY(QFileInfo(netFile).size() > 0);

        // The converter's link indices and internal lanes, read back.
        QVERIFY2(source->reprocessSource(dir.path(), nullptr), qPrintable(source->errorString()));
        // Signalised links carry the converter's link index; each link of
        // the input has it now.
        const QStringList key = {"linkIndex", "from", "to", "fromLane", "toLane"};
        const QStringList converted = elementValues(netFile, "connection", key);
        const QString connectionFile = dir.filePath(source->connectionFileName());
        const QStringList rewritten = elementValues(connectionFile, "connection", key);
        QCOMPARE(converted.isEmpty(), fixture != FourArms);
        for (const QString &link : converted)
            QVERIFY2(rewritten.contains(link), qPrintable(link));
        // Their internal lanes get the model's shapes under the converter's
        // ids.
        QStringList internalLanes;
        for (const QString &link : elementValues(netFile, "connection", {"linkIndex", "via"}))
            internalLanes << link.section(' ', 1);
        // A movement the converter split at an internal junction of its
        // own keeps the converter's parts when the model has it as one lane.
        QStringList splitByConverter;
        for (const QString &link : elementValues(netFile, "connection", {"from", "fromLane", "via"})) {
            const QStringList parts = link.split(' ');
            if (parts.size() == 3 && parts.at(0).startsWith(':') && !parts.at(2).isEmpty())
                splitByConverter << parts.at(0) + '_' + parts.at(1);
        }
        const QStringList shapes = elementValues(connectionFile, "customShape", {"id"});
        QVERIFY(shapes.size() <= internalLanes.size());
        for (const QString &lane : qAsConst(internalLanes))
            QVERIFY2(shapes.contains(lane) || splitByConverter.contains(lane), qPrintable(lane));
        for (const QString &shape : shapes)
            QVERIFY2(internalLanes.contains(shape), qPrintable(shape));

        QVERIFY(QFile::remove(netFile));
        const QByteArray second = runSumo(netconvert, dir.path(), convert);
        if (!second.isEmpty())
            qInfo("netconvert, second run:\n%s", second.constData());
        QVERIFY2(!second.startsWith("SUMO "), second.constData());
        QCOMPARE(unexpectedLines(second, fixture), QStringList());
        QVERIFY(QFileInfo(netFile).size() > 0);

        QStringList vehicles;
        const QString routeFile = dir.filePath("trips.rou.xml");
        QVERIFY(writeFile(routeFile, [&](QXmlStreamWriter &w) {
            w.writeStartElement("routes");
            if (!trips.trolleybuses.isEmpty()) {
                w.writeStartElement("vType");
                w.writeAttribute("id", "trolleybus");
                w.writeAttribute("vClass", "custom1");
                w.writeEndElement();
            }
            for (const QList<QStringList> *list : {&trips.cars, &trips.trolleybuses}) {
                for (const QStringList &edges : *list) {
                    const QString id = "v" + QString::number(vehicles.size());
                    vehicles << id;
                    w.writeStartElement("vehicle");
                    w.writeAttribute("id", id);
                    if (list == &trips.trolleybuses)
                        w.writeAttribute("type", "trolleybus");
                    w.writeAttribute("depart", QString::number(vehicles.size()));
                    w.writeStartElement("route");
                    w.writeAttribute("edges", edges.join(' '));
                    w.writeEndElement();
                    w.writeEndElement();
                }
            }
            w.writeEndElement();
        }));
        const QByteArray simulated =
            runSumo(sumo, dir.path(),
                    {"-n", netFile, "-r", routeFile, "--end", "100", "--no-step-log",
                     "--tripinfo-output", "trips.xml"});
        if (!simulated.isEmpty())
            qInfo("sumo:\n%s", simulated.constData());
        QVERIFY2(!simulated.startsWith("SUMO "), simulated.constData());
        QVERIFY2(!simulated.contains("Error"), simulated.constData());
        QCOMPARE(unexpectedLines(simulated, fixture), QStringList());
        QStringList arrived = arrivals(dir.filePath("trips.xml"));
        arrived.sort();
        vehicles.sort();
        QCOMPARE(arrived, vehicles);
    }
};

KAV_TEST(TestSUMOSourceInSumo)
#include "tst_sumosource_ext.moc"
