// The legacy SUMO exporter's settings and demand: vehicle types, flows by
// edges and by route key, routes under new keys, file names and the version
// probe of the installed SUMO.
#include "sumofixture.h"
#include "legacy/sumo/sumonet.h"
#include "exportfiles.h"
#include "testregistry.h"

#include "legacy/control/route.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using ExportFiles::EnvironmentValue;

namespace {

// "begin:from>to" or "begin:route" per flow, in the order the writer takes
// them (begin keys ascending, the flow added last first).
QStringList flowTexts(const SUMONetPrivate &m)
{
    // Two flows may share one begin. uniqueKeys() takes such a begin once and values() lists its
    // flows; going over the plain keys would list them again for each repeat.
    QStringList texts;
    const QList<int> keys = m.flows.uniqueKeys();
    for (int key : keys) {
        for (const SUMONetPrivate::Flow *flow : m.flows.values(key)) {
            // A flow over a route is told by its edge ids, any other by its pair of zones. Rate
            // and vehicle class follow, so 200 vehicles per hour of class 1 from T1 to T2 at begin
            // 0 give "0:T1>T2:200:1".
            const QString what = flow->route ? edgeIds(*flow->route).join(QLatin1Char(' '))
                                             : flow->fromTaz + QLatin1Char('>') + flow->toTaz;
            texts << QStringLiteral("%1:%2:%3:%4")
                         .arg(key)
                         .arg(what)
                         .arg(flow->vehsPerHour)
                         .arg(flow->vehicleClass);
        }
    }
    return texts;
}

// One text per vehicle type, with the class as the key before the equals sign and then the type's
// id and SUMO class. Class 1 gives "1=t_private/private", which the flow tests expect exactly once
// however many flows use it.
QStringList typeTexts(const SUMONetPrivate &m)
{
    QStringList texts;
    for (auto it = m.vehicleTypes.cbegin(); it != m.vehicleTypes.cend(); ++it)
        texts << QStringLiteral("%1=%2/%3").arg(it.key()).arg(it.value()->id, it.value()->vClass);
    return texts;
}


} // namespace

class TestLegacySumoExport : public QObject
{
    Q_OBJECT

private slots:
    void settings()
    {
        SumoFixture f;
        f.buildStraightRoad();
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        // of() gives the data object that the exporter itself works on, so a pointer taken before
        // the setters run shows what they store.
        SUMONetPrivate *m = SUMONetPrivate::of(exporter.data());
        // The defaults before any setter: -1 means that no TraCI port is set, since 0 counts as a
        // port, and the experiment lasts 3600 s.
        QCOMPARE(exporter->TRACIPort(), -1);
        QCOMPARE(m->experimentTime, 3600);
        exporter->setTRACIPort(8813);
        exporter->setExperimentTime(900);
        exporter->allowSaveMesDataToRoute(true);
        exporter->setUserRouteFiles(QStringLiteral("a.rou.xml b.rou.xml"));
        exporter->setUserAdditionalFiles(QStringLiteral("x.add.xml"));
        exporter->setViewport(QRectF(1, 2, 3, 4));
        QCOMPARE(exporter->TRACIPort(), 8813);
        QCOMPARE(m->experimentTime, 900);
        QVERIFY(m->saveMesDataToRoute);
        QCOMPARE(exporter->userRouteFiles(), QStringLiteral("a.rou.xml b.rou.xml"));
        QCOMPARE(exporter->userAdditionalFiles(), QStringLiteral("x.add.xml"));
        QCOMPARE(m->viewport, QRectF(1, 2, 3, 4));
    }

    // Twice the same pair: two flows under one begin, the last first, and
    // one vehicle type.
    void flowByEdgesTwice()
    {
        SumoFixture f;
        f.buildFourArms();
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        const SUMONetPrivate &m = *SUMONetPrivate::of(exporter.data());
        // Both calls use begin 0, so the two flows share one key. The rates 300 and 200 differ to
        // make the order visible: the 200 added last has to be listed first.
        exporter->addFlow(f.westEdge, f.eastEdge, 0, 300);
        exporter->addFlow(f.westEdge, f.eastEdge, 0, 200);
        QString fromZone;
        QString toZone;
        // The zone ids are looked up by the SUMO edges at the boundary instead of being written
        // down. Traffic from the west arm enters at the zone whose source is 2-1, and traffic to
        // the east arm leaves at the zone whose sink is 1-3.
        for (const SUMONetPrivate::TazRecord *r : m.tazRecords) {
            if (r->source && r->source->id() == QLatin1String("2-1"))
                fromZone = r->id;
            if (r->sink && r->sink->id() == QLatin1String("1-3"))
                toZone = r->id;
        }
        QVERIFY(!fromZone.isEmpty());
        QVERIFY(!toZone.isEmpty());
        const QString pair = fromZone + QLatin1Char('>') + toZone;
        QCOMPARE(flowTexts(m), (QStringList{"0:" + pair + ":200:1", "0:" + pair + ":300:1"}));
        QCOMPARE(typeTexts(m), QStringList{"1=t_private/private"});
    }

    // The boundary node: the start when it is a dead end, else the end.
    void flowByEdges_data()
    {
        QTest::addColumn<QString>("network");
        QTest::addColumn<bool>("nullEdge");
        // The same number serves for flows and vehicle types: one accepted flow brings one type,
        // and a refused flow brings neither.
        QTest::addColumn<int>("flows");
        QTest::newRow("end node of an edge leaving the junction") << "t" << false << 1;
        QTest::newRow("null edge") << "t" << true << 0;
        QTest::newRow("no zone of one dead end") << "one dead end" << false << 0;
    }

    void flowByEdges()
    {
        QFETCH(QString, network);
        QFETCH(bool, nullEdge);
        QFETCH(int, flows);
        SumoFixture f;
        Edge *from = nullptr;
        Edge *to = nullptr;
        if (network == QLatin1String("t")) {
            f.buildTJunction();
            // East edge runs from the junction to the east dead end: its
            // boundary node is its end; the flow enters at 3-1.
            from = f.eastEdge;
            to = f.westEdge;
        } else {
            // The east end is a junction here, which leaves one dead end in the whole network. The
            // model makes no zone for it, so there is no pair of zones that a flow could use.
            f.west = f.node(2, QPointF(-100, 0), Node::DeadEnd);
            f.east = f.node(3, QPointF(100, 0), Node::Junction);
            f.westEdge = f.edge(f.west, f.east, 1, 1);
            from = to = f.westEdge;
        }
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        const SUMONetPrivate &m = *SUMONetPrivate::of(exporter.data());
        // The begin of 60 becomes the key under which the flow is found below.
        exporter->addFlow(from, nullEdge ? nullptr : to, 60, 100);
        QCOMPARE(m.flows.size(), flows);
        // A refused flow must not leave its vehicle type behind, so the types are counted along
        // with the flows.
        QCOMPARE(m.vehicleTypes.size(), flows);
        if (flows) {
            const SUMONetPrivate::Flow *flow = m.flows.value(60);
            QVERIFY(!flow->route);
            const SUMONetPrivate::TazRecord *source = nullptr;
            // The flow names its zone by id only. The record with that id leads to the SUMO edge
            // on which the vehicles start.
            for (const SUMONetPrivate::TazRecord *r : m.tazRecords)
                if (r->id == flow->fromTaz)
                    source = r;
            QVERIFY(source && source->source);
            // The edge 3-1 leads from the east dead end into the junction, although the edge
            // passed as the start runs the other way, from the junction to the dead end.
            QCOMPARE(source->source->id(), QStringLiteral("3-1"));
        }
    }

    // Walks between the pedestrian zones of sidewalks, as SUMO's pedestrian
    // router walks: along and against each sidewalk, through walking areas
    // and over crossings where the network has walking areas, else from
    // every sidewalk to every other at a junction. The junction of the
    // fixture has no vehicle links.
    void walkJoins_data()
    {
        // A lane is named by the letter of its arm and its index on that arm's edge: N0 is lane 0
        // of the north edge. In the rows, lanes 0 and 3 are sidewalks and lane 1 is a car lane.
        QTest::addColumn<QString>("network");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("walks");
        QTest::newRow("along one sidewalk") << "crossings" << "N0" << "N0" << true;
        QTest::newRow("over the north crossing") << "crossings" << "N0" << "N3" << true;
        QTest::newRow("back over it") << "crossings" << "N3" << "N0" << true;
        QTest::newRow("over the south crossing") << "crossings" << "S3" << "S0" << true;
        QTest::newRow("to a corner no crossing reaches") << "crossings" << "N0" << "S0" << false;
        // The same pair is joined in the last row. Joining all sidewalks at a node applies to a
        // network without walking areas; in this network the crossings have such areas, and the
        // west arm simply has none.
        QTest::newRow("from a sidewalk without walking area") << "crossings" << "W0" << "W3" << false;
        QTest::newRow("from a car lane") << "crossings" << "N1" << "N0" << false;
        QTest::newRow("over the crossing into the corner")
            << "north-west corner" << "N3" << "W3" << true;
        QTest::newRow("past the corner's sidewalks") << "north-west corner" << "W0" << "N0" << false;
        QTest::newRow("a link beside the walking areas is not walked")
            << "link to the south" << "N0" << "S3" << false;
        QTest::newRow("a link where no walking area is")
            << "link to the south" << "W0" << "N3" << true;
        QTest::newRow("no walking areas: every sidewalk at the junction")
            << "no crosswalks" << "N0" << "S0" << true;
        QTest::newRow("no walking areas: round at a dead end")
            << "no crosswalks" << "W0" << "W3" << true;
    }

    void walkJoins()
    {
        QFETCH(QString, network);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, walks);
        SumoFixture f;
        // The argument decides whether the crossings are built. The row "no crosswalks" goes
        // without them and so tests the plain rule that joins the sidewalks at a node.
        f.buildSidewalkCross(network != QLatin1String("no crosswalks"));
        if (network == QLatin1String("north-west corner")) {
            // The corner joins the north crossing with the start line of the west arm's lane 3. A
            // walk from N3 can then go over the crossing into the corner and leave it along W3.
            WalkingArea *corner = f.walkingArea();
            corner->addCrossWalk(f.cwNorth, f.northEdge->lane(0), true);
            corner->addStopline(f.westEdge->lane(3)->startline());
        } else if (network == QLatin1String("link to the south")) {
            // A link of the north arm's sidewalk, which leads into its
            // crossing's walking area, and one of the west arm's, which
            // leads into none.
            f.connect(f.northEdge->lane(0), f.southEdge->lane(3));
            f.connect(f.westEdge->lane(0), f.northEdge->lane(3));
        }
        // Turns "S3" into lane 3 of the south edge. The letter has to be W, E, S or N, since any
        // other finds a null edge, which is then dereferenced.
        const auto lane = [&f](const QString &name) {
            const QHash<QChar, Edge *> arms{{'W', f.westEdge}, {'E', f.eastEdge},
                                            {'S', f.southEdge}, {'N', f.northEdge}};
            return arms.value(name.at(0))->lane(name.mid(1).toInt());
        };
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        // The starts that end in 1 are car lanes and have no pedestrian zone, which shows as an
        // empty name. The other starts in the rows are sidewalks and must have one, even where no
        // walk is found.
        QCOMPARE(exporter->lane2tazName(lane(from)).isEmpty(), from.endsWith(QLatin1Char('1')));
        QCOMPARE(exporter->walkJoins(lane(from), lane(to)), walks);
    }

    void flowByRouteKey()
    {
        SumoFixture f;
        f.buildTJunction();
        auto *route = new Route(&f.net);
        // The flag true drives an edge from its start to its end, so the two steps give 2-1 and
        // then 1-3. addRoutes() below passes false to get the way back.
        route->addEdge(f.westEdge, true);
        route->addEdge(f.eastEdge, true);
        f.net.addItem(route);
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        const SUMONetPrivate &m = *SUMONetPrivate::of(exporter.data());
        // A key that no route has is ignored without adding a flow, and without leaving a vehicle
        // type.
        exporter->addFlow(QStringLiteral("no such route"), 0, 100);
        QVERIFY(m.flows.isEmpty());
        QVERIFY(m.vehicleTypes.isEmpty());
        // A route that belongs to the network is found under its id written as text. The keys r1,
        // r2 and so on are for routes handed to addRoutes().
        const QString key = QString::number(route->id());
        exporter->addFlow(key, 1800, 100);
        QCOMPARE(flowTexts(m), QStringList{"1800:2-1 1-3:100:1"});
        // The flow refers to the very list stored under the key, not to an equal copy.
        // replacedRouteStaysWithFlows() shows what this means when the key gets another list.
        QCOMPARE(m.flows.value(1800)->route, m.routeEdges.value(key));
        QCOMPARE(typeTexts(m), QStringList{"1=t_private/private"});
    }

    // Routes without steps keep their names and their key stays free; a cut
    // edge gives its pieces in driving order.
    void addRoutes()
    {
        SumoFixture f;
        f.west = f.node(2, QPointF(-100, 0), Node::DeadEnd);
        f.east = f.node(3, QPointF(100, 0), Node::DeadEnd);
        Edge *e = f.edge(f.west, f.east, 1, 1);
        // Two cuts in lane 0, at 60 and at 140, divide the way there into 2s0, s0s1 and s13. The
        // way back is not cut and stays the single edge 3-2.
        f.split(e->lane(0), 60);
        f.split(e->lane(0), 140);
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        const SUMONetPrivate &m = *SUMONetPrivate::of(exporter.data());
        Route forward(&f.net);
        forward.addEdge(e, true);
        Route empty(&f.net);
        empty.setObjectName(QStringLiteral("kept"));
        Route backward(&f.net);
        backward.addEdge(e, false);
        // The spy starts after the route is filled, so it counts the name changes that addRoutes()
        // makes, and there has to be exactly one.
        QSignalSpy renamed(&forward, &QObject::objectNameChanged);
        exporter->addRoutes({&forward, &empty, &backward});
        // The number in a key is the place in the list handed over, counted from 1. The route
        // without steps is second, so r2 is missing and the third route still gets r3.
        QCOMPARE(m.routeEdges.keys(), (QStringList{"r1", "r3"}));
        QCOMPARE(edgeIds(*m.routeEdges.value("r1")), (QStringList{"2s0", "s0s1", "s13"}));
        QCOMPARE(edgeIds(*m.routeEdges.value("r3")), QStringList{"3-2"});
        QCOMPARE(forward.objectName(), QStringLiteral("r1"));
        QCOMPARE(renamed.count(), 1);
        QCOMPARE(empty.objectName(), QStringLiteral("kept"));
        QCOMPARE(backward.objectName(), QStringLiteral("r3"));
    }

    void addRoutesStepWithoutEndNode()
    {
        SumoFixture f;
        f.buildTJunction();
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        const SUMONetPrivate &m = *SUMONetPrivate::of(exporter.data());
        Route route(&f.net);
        route.addEdge(f.westEdge, true);
        route.addEdge(f.eastEdge, true);
        // Puts a step without an edge between the two real ones, at index 1. It has to be passed
        // over without ending the route.
        route.insertEdge(1, nullptr, true);
        // The expected message has to be announced before the call that prints it, and QtTest
        // fails the test if the message never comes.
        QTest::ignoreMessage(QtDebugMsg, "no end node!!!");
        exporter->addRoutes({&route});
        QCOMPARE(edgeIds(*m.routeEdges.value("r1")), (QStringList{"2-1", "1-3"}));
    }

    // A flow keeps running over the list it was given when addRoutes
    // stores another list under that key.
    void replacedRouteStaysWithFlows()
    {
        SumoFixture f;
        f.buildTJunction();
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        const SUMONetPrivate &m = *SUMONetPrivate::of(exporter.data());
        Route first(&f.net);
        first.addEdge(f.westEdge, true);
        exporter->addRoutes({&first});
        exporter->addFlow(QStringLiteral("r1"), 0, 100);
        Route second(&f.net);
        second.addEdge(f.eastEdge, true);
        // The numbering starts again at r1 with each call, so this call puts its list in the place
        // of the one that the flow above was given.
        exporter->addRoutes({&second});
        QCOMPARE(edgeIds(*m.routeEdges.value("r1")), QStringList{"1-3"});
        QCOMPARE(flowTexts(m), QStringList{"0:2-1:100:1"});
        // A flow added after the replacement takes the new list. It shares begin 0 with the older
        // flow and comes first because it was added last.
        exporter->addFlow(QStringLiteral("r1"), 0, 50);
        QCOMPARE(flowTexts(m), (QStringList{"0:1-3:50:1", "0:2-1:100:1"}));
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        // An empty base stands for a name whose exact form is not tested. For those rows
        // fileNames() checks the ending and that the name stays a single component.
        QTest::addColumn<QString>("base");
        QTest::newRow("ordinary") << "city" << "city";
        QTest::newRow("empty") << "" << "net";
        QTest::newRow("blanks kept") << "old town" << "old town";
        QTest::newRow("parent directory") << "../x" << "";
        QTest::newRow("absolute path") << QDir::tempPath() + "/abs" << "";
        QTest::newRow("hidden") << ".x" << "_x";
        // SUMO's file lists are separated by commas: one name stays one.
        QTest::newRow("list separator") << "x,y" << "x_y";
        // SUMO reads a leading '~' as the home directory and "${NAME}" as
        // the environment's NAME.
        QTest::newRow("home directory") << "~x" << "_x";
        QTest::newRow("tilde inside") << "a~b" << "a~b";
        // Replacing the "$" is enough to break the pattern, so the braces stay in the name.
        QTest::newRow("environment") << "${HOME}x" << "_{HOME}x";
        // SUMO trims the names of its files: blanks at the ends are
        // dropped, and a name of blanks only is no name.
        QTest::newRow("blank") << " " << "net";
        QTest::newRow("blanks at the ends") << " old town  " << "old town";
        QTest::newRow("blank before a dot") << " .x" << "_x";
        // Characters that change how a name is shown, or show nothing.
        QTest::newRow("right-to-left override")
            << QString::fromUtf8("abc\u202Elmx") << "abc_lmx";
        QTest::newRow("line and paragraph separators")
            << QString::fromUtf8("a\u2028b\u2029c") << "a_b_c";
        QTest::newRow("zero width space and byte order mark")
            << QString::fromUtf8("\u200Bx\uFEFF") << "_x_";
    }

    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, base);
        SumoFixture f;
        f.buildStraightRoad();
        // The network's object name is the base of all the file names below.
        f.net.setObjectName(name);
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        const QStringList names{exporter->netFileName(),        exporter->nodeFileName(),
                                exporter->edgeFileName(),       exporter->connectionFileName(),
                                exporter->routeFileName(),      exporter->detectorFileName(),
                                exporter->tazFileName(),        exporter->tlDefFileName(),
                                exporter->busStopsFileName(),   exporter->projectFileName(),
                                exporter->settingsFileName(),   exporter->nodeGraphFileName()};
        // Runs in step with the list of names above: the ending at an index belongs to the name at
        // the same index, so a new name needs its ending at the same place.
        const QStringList extensions{".net.xml", ".nod.xml",  ".edg.xml",       ".con.xml",
                                     ".rou.xml", ".dt.xml",   ".taz.xml",       ".tldef.xml",
                                     ".busstops.xml", ".sumocfg", ".settings.xml", ".nod.dot"};
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (int i = 0; i < names.size(); ++i) {
            const QString &file = names.at(i);
            QVERIFY2(file.endsWith(extensions.at(i)), qPrintable(file));
            if (!base.isEmpty())
                QCOMPARE(file, base + extensions.at(i));
            // One component: it names a file directly inside any directory.
            QVERIFY2(!file.contains(QLatin1Char('/')) && !file.startsWith(QLatin1Char('.')),
                     qPrintable(file));
            // The joined path is resolved before its directory is compared. A name such as
            // "../x.net.xml" would come out in the parent of the temporary directory and fail
            // here.
            QCOMPARE(QFileInfo(QDir(dir.path()).filePath(file)).absolutePath(),
                     QFileInfo(dir.path()).absoluteFilePath());
        }
    }

    // Fake SUMO programs found through SUMO_HOME; PATH names an empty
    // directory so that no installed SUMO answers.
    void versionProbe_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("v1");
        QTest::newRow("0.32.0") << QByteArray("echo 'SUMO sumo Version 0.32.0'") << false;
        QTest::newRow("1.8.0") << QByteArray("echo 'Eclipse SUMO sumo Version 1.8.0'") << true;
        // A program that runs but names no version counts as version 1, while a program that is
        // missing does not.
        QTest::newRow("empty line") << QByteArray("echo") << true;
        QTest::newRow("missing program") << QByteArray() << false;
    }

    void versionProbe()
    {
#ifdef Q_OS_WIN
        QSKIP("shell scripts stand in for SUMO");
#endif
        QFETCH(QByteArray, script);
        QFETCH(bool, v1);
        QTemporaryDir home;
        QTemporaryDir emptyPath;
        QVERIFY(home.isValid() && emptyPath.isValid());
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("bin")));
        // The row "missing program" has an empty script. Its bin directory exists but holds
        // nothing to run.
        if (!script.isEmpty()) {
            QFile sumo(home.filePath(QStringLiteral("bin/sumo")));
            QVERIFY(sumo.open(QIODevice::WriteOnly));
            sumo.write("#!/bin/sh\n" + script + "\n");
            // The file has to be closed before it is run: its text may still be buffered, and
            // Linux refuses to run a file that is open for writing.
            sumo.close();
            QVERIFY(sumo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                        | QFileDevice::ExeOwner));
        }
        EnvironmentValue sumoHome("SUMO_HOME", QFile::encodeName(home.path()));
        // The empty PATH does not hinder the script itself, because its first line gives the full
        // path of the shell and echo is built into the shell.
        EnvironmentValue path("PATH", QFile::encodeName(emptyPath.path()));
        // Makes sure that the script is the program found, so that the answer below comes from it
        // and from nothing else.
        if (!script.isEmpty())
            QCOMPARE(SUMONet::sumo_exe(false), QDir(home.path()).filePath("bin/sumo"));
        QCOMPARE(SUMONet::isSumoVersionV1(), v1);
    }
};

KAV_TEST(TestLegacySumoExport)

#include "tst_sumoexport.moc"
