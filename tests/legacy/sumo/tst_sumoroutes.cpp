// The route file of the legacy SUMO export: vehicle types, routes with their
// stops, flows over the spans of their begin times and flows of measured
// counts.
#include "readonlydirectory.h"
#include "sumofixture.h"
#include "exportfiles.h"
#include "testregistry.h"

#include "legacy/model/customobject.h"
#include "legacy/control/route.h"
#include "legacy/sumo/sumonet.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using ExportFiles::readText;

namespace {

// The trimmed lines of text that hold element.
QStringList elementLines(const QString &text, const QString &element)
{
    QStringList lines;
    const QStringList all = text.split(QLatin1Char('\n'));
    for (const QString &line : all) {
        if (line.trimmed().startsWith(QLatin1Char('<') + element + QLatin1Char(' ')))
            lines << line.trimmed();
    }
    return lines;
}

// One flow of the flow table: begin, vehicles per hour.
struct FlowSpec
{
    int begin;
    int vehsPerHour;
};

// A custom object named name below parent.
CustomObject *custom(QObject *parent, const QString &name)
{
    auto *object = new CustomObject(parent);
    object->setObjectName(name);
    return object;
}

// A day group below the network with one interval per text
// "time/duration/count", each counting from fromEdge to toEdge.
void addCounts(Kavrel &net, const QStringList &intervals, Edge *fromEdge, Edge *toEdge)
{
    CustomObject *group = custom(&net, QStringLiteral("DayGroup"));
    for (const QString &text : intervals) {
        const QStringList parts = text.split(QLatin1Char('/'));
        CustomObject *interval = custom(group, QStringLiteral("Intensity"));
        interval->setProperty("time", parts.at(0));
        interval->setProperty("duration", parts.at(1));
        CustomObject *from = custom(interval, QStringLiteral("FromEdge"));
        from->setProperty("edge_id", QString::number(fromEdge->id()));
        CustomObject *to = custom(from, QStringLiteral("ToEdge"));
        to->setProperty("edge_id", QString::number(toEdge->id()));
        to->setProperty("#text", parts.at(2));
    }
}

// The zone whose source (or sink) is the SUMO edge of that id.
QString zoneOf(const SUMONetPrivate &m, const QString &edgeId, bool source)
{
    for (const SUMONetPrivate::TazRecord *r : m.tazRecords) {
        const SUMOEdge *edge = source ? r->source : r->sink;
        if (edge && edge->id() == edgeId)
            return r->id;
    }
    return QString();
}

// The exporter of a network and the path of its route file in a directory
// of its own.
struct RouteFileCase
{
    explicit RouteFileCase(SumoFixture &f)
        : owner(f.net.toSUMO()), exporter(owner.data()),
          path(dir.filePath(QStringLiteral("net.rou.xml")))
    {
    }
    bool isValid() const { return exporter && dir.isValid(); }
    SUMONetPrivate &model() const { return *SUMONetPrivate::of(exporter); }

    QTemporaryDir dir;
    QSharedPointer<SUMONet> owner;
    SUMONet *exporter;
    QString path;
};

} // namespace

Q_DECLARE_METATYPE(QList<FlowSpec>)

class TestLegacySumoRoutes : public QObject
{
    Q_OBJECT

private slots:
    // Two flows added under one begin on the T junction: written in the
    // reverse order of adding, with one vehicle type; the whole file.
    void flowsBetweenZones()
    {
        SumoFixture f;
        f.buildTJunction();
        RouteFileCase run(f);
        QVERIFY(run.isValid());
        SUMONet *exporter = run.exporter;
        SUMONetPrivate &m = run.model();
        exporter->addFlow(f.westEdge, f.eastEdge, 0, 300);
        exporter->addFlow(f.westEdge, f.eastEdge, 0, 200);
        const QString from = zoneOf(m, QStringLiteral("2-1"), true);
        const QString to = zoneOf(m, QStringLiteral("1-3"), false);
        QVERIFY(!from.isEmpty() && !to.isEmpty());
        const QString &path = run.path;
        m.errorString = QStringLiteral("left by an earlier writer");
        m.saveRoutes(path);
        QCOMPARE(m.errorString, QString());
        const QString flow = QStringLiteral(
            "        <flow id=\"f%1\" begin=\"0\" end=\"3600\" vehsPerHour=\"%2\" "
            "departLane=\"random\" type=\"t_private\" fromTaz=\"%3\" toTaz=\"%4\"/>\n");
        QCOMPARE(readText(path),
                 QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<routes>\n"
                                "    <vType id=\"t_private\" vClass=\"private\" "
                                "guiShape=\"passenger\"/>\n"
                                "    <vehicles>\n")
                     + flow.arg(1).arg(200).arg(from, to) + flow.arg(2).arg(300).arg(from, to)
                     + QStringLiteral("    </vehicles>\n"
                                      "</routes>\n"));
    }

    // Begin keys ascending, each flow ending at the next key or at the
    // experiment time; flows of 0 or fewer vehicles per hour use no number.
    void flowSpans_data()
    {
        QTest::addColumn<QList<FlowSpec>>("added");
        QTest::addColumn<int>("experimentTime");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("two spans")
            << QList<FlowSpec>{{1800, 50}, {0, 100}} << 3600
            << QStringList{"f1 0-1800 100", "f2 1800-3600 50"};
        QTest::newRow("last span to the experiment time")
            << QList<FlowSpec>{{0, 100}, {600, 70}} << 900
            << QStringList{"f1 0-600 100", "f2 600-900 70"};
        QTest::newRow("zero flows skipped")
            << QList<FlowSpec>{{0, 100}, {0, 0}, {0, 40}, {0, -5}, {1800, 50}} << 3600
            << QStringList{"f1 0-1800 40", "f2 0-1800 100", "f3 1800-3600 50"};
        // A begin whose only flow is skipped still ends the span before it.
        QTest::newRow("skipped begin still ends a span")
            << QList<FlowSpec>{{0, 100}, {900, 0}, {1800, 50}} << 3600
            << QStringList{"f1 0-900 100", "f2 1800-3600 50"};
        QTest::newRow("only zero flows") << QList<FlowSpec>{{0, 0}} << 3600 << QStringList();
    }

    void flowSpans()
    {
        QFETCH(QList<FlowSpec>, added);
        QFETCH(int, experimentTime);
        QFETCH(QStringList, expected);
        SumoFixture f;
        f.buildTJunction();
        RouteFileCase run(f);
        QVERIFY(run.isValid());
        SUMONet *exporter = run.exporter;
        SUMONetPrivate &m = run.model();
        for (const FlowSpec &flow : added)
            exporter->addFlow(f.westEdge, f.eastEdge, flow.begin, flow.vehsPerHour);
        exporter->setExperimentTime(experimentTime);
        const QString &path = run.path;
        m.saveRoutes(path);
        QCOMPARE(m.errorString, QString());
        const QString text = readText(path);
        // The vehicles element is there even when it holds no flow.
        QVERIFY(text.contains(expected.isEmpty() ? QStringLiteral("<vehicles/>")
                                                 : QStringLiteral("<vehicles>")));
        QStringList flows;
        const QRegularExpression pattern(QStringLiteral(
            "id=\"(f\\d+)\" begin=\"(\\d+)\" end=\"(\\d+)\" vehsPerHour=\"(-?\\d+)\""));
        for (const QString &line : elementLines(text, QStringLiteral("flow"))) {
            const QRegularExpressionMatch match = pattern.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            flows << QStringLiteral("%1 %2-%3 %4")
                         .arg(match.captured(1), match.captured(2), match.captured(3),
                              match.captured(4));
        }
        QCOMPARE(flows, expected);
        QCOMPARE(m.experimentTime, experimentTime);
    }

    // Routes in key order as text, stops only for a route of the model:
    // along the lanes that allow one of the route's classes, by position,
    // a later stop at the same position replacing the earlier one; a flow
    // over a route names the route's key.
    void routes_data()
    {
        QTest::addColumn<int>("allowed");
        QTest::addColumn<QStringList>("stops");
        QTest::newRow("bus") << int(Split::vcBus) << QStringList{"near", "twin"};
        QTest::newRow("bus and tram")
            << int(Split::vcBus | Split::vcTram) << QStringList{"near", "twin", "tram"};
        QTest::newRow("tram") << int(Split::vcTram) << QStringList{"tram"};
        QTest::newRow("pedestrian") << int(Split::vcPedestrian) << QStringList();
    }

    void routes()
    {
        QFETCH(int, allowed);
        QFETCH(QStringList, stops);
        SumoFixture f;
        // The routes first, so that their ids are free.
        auto *route12 = new Route(&f.net);
        f.net.addItem(route12, 12);
        auto *route3 = new Route(&f.net);
        f.net.addItem(route3, 3);
        f.west = f.node(20, QPointF(-100, 0), Node::DeadEnd);
        f.east = f.node(30, QPointF(100, 0), Node::DeadEnd);
        f.westEdge = f.edge(f.west, f.east, 2, 0);
        Lane *busLane = f.westEdge->lane(0);
        Lane *tramLane = f.westEdge->lane(1);
        tramLane->setAllowed(Split::VehicleClasses(Split::vcTram));
        // Distances along the lane: "near" lies before the twins.
        f.stop(busLane, 150, 10, QStringLiteral("first twin"));
        f.stop(busLane, 40, 10, QStringLiteral("near"));
        f.stop(busLane, 150, 10, QStringLiteral("twin"));
        f.stop(tramLane, 100, 10, QStringLiteral("tram"));
        for (Route *route : {route12, route3}) {
            route->addEdge(f.westEdge, true);
            route->setAllowedVehicles(Split::VehicleClasses(allowed));
        }
        RouteFileCase run(f);
        QVERIFY(run.isValid());
        SUMONet *exporter = run.exporter;
        SUMONetPrivate &m = run.model();
        QCOMPARE(m.routeEdges.keys(), (QStringList{"12", "3"}));
        // The same model route again under r1, which finds no model route.
        exporter->addRoutes({route3});
        exporter->addFlow(QStringLiteral("3"), 0, 100);
        exporter->addFlow(QStringLiteral("r1"), 0, 60);
        const QString &path = run.path;
        m.saveRoutes(path);
        QCOMPARE(m.errorString, QString());
        const QString text = readText(path);
        const QString withStops = stops.isEmpty() ? QStringLiteral("/>") : QStringLiteral(">");
        QCOMPARE(elementLines(text, QStringLiteral("route")),
                 (QStringList{"<route id=\"12\" edges=\"20-30\"" + withStops,
                              "<route id=\"3\" edges=\"20-30\"" + withStops,
                              "<route id=\"r1\" edges=\"20-30\"/>"}));
        QStringList expectedStops;
        for (int i = 0; i < 2; ++i) {
            for (const QString &stop : stops)
                expectedStops << QStringLiteral("<stop busStop=\"%1\" duration=\"20\"/>").arg(stop);
        }
        QCOMPARE(elementLines(text, QStringLiteral("stop")), expectedStops);
        // Of two flows under one begin the one added last comes first.
        const QStringList flows = elementLines(text, QStringLiteral("flow"));
        QCOMPARE(flows.size(), 2);
        QVERIFY2(flows.at(0).endsWith(QStringLiteral("type=\"t_private\" route=\"r1\"/>")),
                 qPrintable(flows.at(0)));
        QVERIFY2(flows.at(1).endsWith(QStringLiteral("type=\"t_private\" route=\"3\"/>")),
                 qPrintable(flows.at(1)));
    }

    // A flow keeps the list addRoutes replaced under its key: no key holds
    // that list any more, so the flow names none.
    void flowOverReplacedRoute()
    {
        SumoFixture f;
        f.buildTJunction();
        RouteFileCase run(f);
        QVERIFY(run.isValid());
        SUMONet *exporter = run.exporter;
        SUMONetPrivate &m = run.model();
        Route first(&f.net);
        first.addEdge(f.westEdge, true);
        exporter->addRoutes({&first});
        exporter->addFlow(QStringLiteral("r1"), 0, 100);
        Route second(&f.net);
        second.addEdge(f.eastEdge, true);
        exporter->addRoutes({&second});
        exporter->addFlow(QStringLiteral("r1"), 0, 50);
        const QString &path = run.path;
        m.saveRoutes(path);
        const QString text = readText(path);
        QCOMPARE(elementLines(text, QStringLiteral("route")),
                 QStringList{"<route id=\"r1\" edges=\"1-3\"/>"});
        const QStringList flows = elementLines(text, QStringLiteral("flow"));
        QCOMPARE(flows.size(), 2);
        QVERIFY2(flows.at(0).endsWith(QStringLiteral(" route=\"r1\"/>")), qPrintable(flows.at(0)));
        QVERIFY2(flows.at(1).endsWith(QStringLiteral(" route=\"\"/>")), qPrintable(flows.at(1)));
    }

    // Measured counts, for a model without routes: vehicles per hour from
    // the count and the interval, begin from the earliest interval, the
    // experiment time raised to the latest end; an interval without a
    // length (0, no number) is skipped with a warning.
    void measuredCounts_data()
    {
        QTest::addColumn<QStringList>("intervals");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("experimentTime");
        QTest::addColumn<QStringList>("warnings");
        QTest::newRow("60 in 15 minutes")
            << QStringList{"7:00/15/60", "8:15/15/60"}
            << QStringList{"f1 2-1>1-3 0-900 240", "f2 2-1>1-3 4500-5400 240"} << 5400
            << QStringList();
        QTest::newRow("end raised to 7200")
            << QStringList{"8:00/60/30", "7:00/15/60"}
            << QStringList{"f1 2-1>1-3 0-900 240", "f2 2-1>1-3 3600-7200 30"} << 7200
            << QStringList();
        QTest::newRow("within the experiment time")
            << QStringList{"7:00/30/10"} << QStringList{"f1 2-1>1-3 0-1800 20"} << 3600
            << QStringList();
        // The experiment time covers every counted flow, not only the last.
        QTest::newRow("long interval before a short one")
            << QStringList{"7:00/120/60", "7:15/15/10"}
            << QStringList{"f1 2-1>1-3 0-7200 30", "f2 2-1>1-3 900-1800 40"} << 7200
            << QStringList();
        QTest::newRow("same time, the one filed last first")
            << QStringList{"7:00/15/60", "7:00/30/30"}
            << QStringList{"f1 2-1>1-3 0-1800 60", "f2 2-1>1-3 0-900 240"} << 3600
            << QStringList();
        QTest::newRow("duration 0 skipped")
            << QStringList{"7:00/0/60", "7:15/15/60"} << QStringList{"f1 2-1>1-3 0-900 240"}
            << 3600
            << QStringList{"SUMONetPrivate::saveRoutes: counts at '7:00' for '0' minutes skipped"};
        QTest::newRow("duration not a number skipped")
            << QStringList{"7:00/many/60", "7:30/nan/5", "8:00/15/60"}
            << QStringList{"f1 2-1>1-3 0-900 240"} << 3600
            << QStringList{
                   "SUMONetPrivate::saveRoutes: counts at '7:00' for 'many' minutes skipped",
                   "SUMONetPrivate::saveRoutes: counts at '7:30' for 'nan' minutes skipped"};
        // Lengths whose seconds do not fit an int.
        QTest::newRow("duration beyond an int skipped")
            << QStringList{"7:00/35791395/60", "7:30/3e9/5", "8:00/15/60"}
            << QStringList{"f1 2-1>1-3 0-900 240"} << 3600
            << QStringList{
                   "SUMONetPrivate::saveRoutes: counts at '7:00' for '35791395' minutes skipped",
                   "SUMONetPrivate::saveRoutes: counts at '7:30' for '3e9' minutes skipped"};
    }

    void measuredCounts()
    {
        QFETCH(QStringList, intervals);
        QFETCH(QStringList, expected);
        QFETCH(int, experimentTime);
        QFETCH(QStringList, warnings);
        SumoFixture f;
        f.buildTJunction();
        addCounts(f.net, intervals, f.westEdge, f.eastEdge);
        RouteFileCase run(f);
        QVERIFY(run.isValid());
        SUMONet *exporter = run.exporter;
        SUMONetPrivate &m = run.model();
        exporter->allowSaveMesDataToRoute(true);
        const QString &path = run.path;
        for (const QString &warning : warnings)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        m.saveRoutes(path);
        QCOMPARE(m.errorString, QString());
        QStringList flows;
        const QRegularExpression pattern(QStringLiteral(
            "^<flow id=\"(f\\d+)\" from=\"([^\"]*)\" to=\"([^\"]*)\" begin=\"(\\d+)\" "
            "end=\"(\\d+)\" vehsPerHour=\"(\\d+)\" departLane=\"random\" vClass=\"private\"/>$"));
        for (const QString &line : elementLines(readText(path), QStringLiteral("flow"))) {
            const QRegularExpressionMatch match = pattern.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            flows << QStringLiteral("%1 %2>%3 %4-%5 %6")
                         .arg(match.captured(1), match.captured(2), match.captured(3),
                              match.captured(4), match.captured(5), match.captured(6));
        }
        QCOMPARE(flows, expected);
        QCOMPARE(m.experimentTime, experimentTime);
    }

    // Counted flows follow the flows of the flow table and continue their
    // numbers; a model with routes writes no counted flows.
    void countsAfterFlows_data()
    {
        QTest::addColumn<bool>("withRoute");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no routes") << false << QStringList{"f1 flow", "f2 count"};
        QTest::newRow("routes") << true << QStringList{"f1 flow"};
    }

    void countsAfterFlows()
    {
        QFETCH(bool, withRoute);
        QFETCH(QStringList, expected);
        SumoFixture f;
        f.buildTJunction();
        addCounts(f.net, {"8:00/60/120"}, f.westEdge, f.eastEdge);
        if (withRoute) {
            auto *route = new Route(&f.net);
            route->addEdge(f.westEdge, true);
            f.net.addItem(route);
        }
        RouteFileCase run(f);
        QVERIFY(run.isValid());
        SUMONet *exporter = run.exporter;
        SUMONetPrivate &m = run.model();
        exporter->allowSaveMesDataToRoute(true);
        exporter->addFlow(f.westEdge, f.eastEdge, 0, 100);
        const QString &path = run.path;
        m.saveRoutes(path);
        QStringList flows;
        for (const QString &line : elementLines(readText(path), QStringLiteral("flow"))) {
            flows << line.section(QLatin1Char('"'), 1, 1)
                         + (line.contains(QStringLiteral(" fromTaz=")) ? QStringLiteral(" flow")
                                                                       : QStringLiteral(" count"));
        }
        QCOMPARE(flows, expected);
        QCOMPARE(m.experimentTime, 3600);
        // The export can tell that the counts were held back.
        QCOMPARE(exporter->measuredCountsHeldBack(), withRoute);
        QCOMPARE(exporter->unroutedMeasuredCounts(), QStringList());
    }

    // A count between edges that no chain of links joins (a U-turn the
    // junction does not make) is left out and its pair named: SUMO finds no
    // route for its vehicles and quits. The counts the junction can drive
    // are written as before.
    void unroutedCounts_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("written");
        QTest::newRow("straight on") << "east" << true;
        QTest::newRow("U-turn") << "west" << false;
    }

    void unroutedCounts()
    {
        QFETCH(QString, to);
        QFETCH(bool, written);
        SumoFixture f;
        f.buildTJunction();
        Edge *toEdge = to == QLatin1String("east") ? f.eastEdge : f.westEdge;
        addCounts(f.net, {"7:00/15/60", "7:15/15/30"}, f.westEdge, toEdge);
        addCounts(f.net, {"7:00/15/20"}, f.eastEdge, f.westEdge);
        RouteFileCase run(f);
        QVERIFY(run.isValid());
        run.exporter->allowSaveMesDataToRoute(true);
        run.model().saveRoutes(run.path);
        QCOMPARE(run.model().errorString, QString());
        const QStringList flows = elementLines(readText(run.path), QStringLiteral("flow"));
        QStringList pairs;
        for (const QString &line : flows)
            pairs << line.section(QLatin1Char('"'), 3, 3) + QLatin1Char('>')
                         + line.section(QLatin1Char('"'), 5, 5);
        const QStringList unrouted = run.exporter->unroutedMeasuredCounts();
        if (written) {
            QCOMPARE(pairs, (QStringList{"3-1>1-2", "2-1>1-3", "2-1>1-3"}));
            QCOMPARE(unrouted, QStringList());
        } else {
            QCOMPARE(pairs, QStringList{"3-1>1-2"});
            // Named once, however many intervals count it.
            QCOMPARE(unrouted, QStringList{f.westEdge->printableName() + " -> "
                                           + f.westEdge->printableName()});
        }
        QVERIFY(!run.exporter->measuredCountsHeldBack());
    }

    // Nothing to write: no file, no error.
    void nothingToWrite_data()
    {
        QTest::addColumn<bool>("countsWanted");
        QTest::addColumn<bool>("withDayGroup");
        QTest::newRow("no demand") << false << false;
        QTest::newRow("counts wanted, no day group") << true << false;
        QTest::newRow("day group, counts not wanted") << false << true;
    }

    void nothingToWrite()
    {
        QFETCH(bool, countsWanted);
        QFETCH(bool, withDayGroup);
        SumoFixture f;
        f.buildTJunction();
        if (withDayGroup)
            addCounts(f.net, {"7:00/15/60"}, f.westEdge, f.eastEdge);
        RouteFileCase run(f);
        QVERIFY(run.isValid());
        SUMONet *exporter = run.exporter;
        SUMONetPrivate &m = run.model();
        QVERIFY(m.routeEdges.isEmpty());
        exporter->allowSaveMesDataToRoute(countsWanted);
        const QString &path = run.path;
        m.errorString = QStringLiteral("left by an earlier writer");
        m.saveRoutes(path);
        QCOMPARE(m.errorString, QString());
        QVERIFY(!QFile::exists(path));
    }

    void unwritableDirectory()
    {
        SumoFixture f;
        f.buildTJunction();
        RouteFileCase run(f);
        QVERIFY(run.isValid());
        SUMONet *exporter = run.exporter;
        SUMONetPrivate &m = run.model();
        exporter->addFlow(f.westEdge, f.eastEdge, 0, 100);
        KavTest::ReadOnlyDirectory guard(run.dir.path());
        if (guard.writable())
            QSKIP("the directory cannot be made read-only here");
        const QString &path = run.path;
        m.saveRoutes(path);
        const QString expected = QStringLiteral("Error save routes file %1: ").arg(path);
        QVERIFY2(m.errorString.startsWith(expected), qPrintable(m.errorString));
        QVERIFY(m.errorString.size() > expected.size());
        QVERIFY(!QFile::exists(path));
    }
};

KAV_TEST(TestLegacySumoRoutes)

#include "tst_sumoroutes.moc"
