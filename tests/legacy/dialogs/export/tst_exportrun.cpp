// The export run of the legacy dialog against stand-ins of SUMO's GUI, of
// its converters and of the companion simulator build.
#include "testregistry.h"

#include "exportrun.h"
#include "readonlydirectory.h"

#include "legacy/control/route.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/walkingarea.h"

#include <QScopeGuard>
#include <QXmlStreamReader>

#include <memory>

using namespace LegacyExportTest;

namespace {

// The flows of a route file as "fromTaz>toTaz:vehsPerHour".
QStringList flows(const QString &path)
{
    // The list comes back sorted, so a test compares which flows were written and not the order
    // the exporter chose for them. An element with fromTaz T1, toTaz T2 and vehsPerHour 5 gives
    // "T1>T2:5".
    QStringList list;
    QFile file(path);
    // A file that cannot be opened gives a list of one odd entry instead of an empty one. A test
    // that expects no flows therefore still fails when the route file is not there, and the
    // failure output says why.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no file>")};
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("flow")) {
            const QXmlStreamAttributes a = reader.attributes();
            list << a.value("fromTaz").toString() + ">" + a.value("toTaz").toString() + ":"
                        + a.value("vehsPerHour").toString();
        }
    }
    list.sort();
    return list;
}

// A converter stand-in that writes its process id, then behaves as body.
QByteArray converter(const QByteArray &body)
{
    // $$ is the process id of the shell that runs the script. It is written before body starts, so
    // the id is on disk even when body crashes or hangs. A body that uses exec keeps that same id.
    // The variable has to be in the environment when the converter starts; netconvertFails() sets
    // it.
    return "echo $$ > \"$KAV_CONVERTER_PID\"\n" + body;
}

} // namespace

// The tests share one course: build an ExportRun, put matrices, counts or routes into its network,
// call open(), set the fields of the dialog, call accept(), then compare the collected messages,
// the accepted state and the files in the export directory. The network has to be complete before
// open(). Slots ending in _data only fill the table whose rows the slot of the same name fetches.
// QCOMPARE and QVERIFY return from the slot when they fail, so clean-up that must happen stands
// before them or in a scope guard.
class TestLegacyExportRun : public QObject
{
    Q_OBJECT
private slots:
    // Demand matrix of the two arms: 5.7 becomes 5 vehicles per hour,
    // 0.0005 nothing; the experiment lasts an hour. East to east would turn
    // round at the junction, which has no link for it: left out, named.
    void demandFlows()
    {
        ExportRun run({}, false);
        // The content is read row by row, from-edge first: west to west 0, west to east 5.7, east
        // to west 0.0005, east to east 3. Only the last of these asks for flows that cannot be
        // routed, so only it may appear in the warning.
        run.net.addMatrix("ODMatrix", QStringLiteral("cars"),
                          run.net.ids({run.net.westEdge, run.net.eastEdge}),
                          QStringLiteral("0 5.7 0.0005 3"));
        run.open();
        run.check("useODMatrix");
        run.dialog->accept();
        const QString east = QString::number(run.net.eastEdge->id());
        // The whole list is compared, so a second message would fail the test as well. The arms
        // have no object names here and are shown by their ids; the tests that set names see those
        // instead.
        QCOMPARE(run.messages.texts,
                 QStringList(QStringLiteral("warning: No route joins these pairs of the demand "
                                            "matrix; their flows were left out: ")
                             + east + QStringLiteral(" -> ") + east));
        QVERIFY(run.accepted());
        // The zones of the dead ends: T1 west, T2 east.
        QCOMPARE(flows(run.fileEnding(QStringLiteral(".rou.xml"))), QStringList{"T1>T2:5"});
        // One hour is 3600 seconds, the unit in which SUMO's configuration gives its times.
        QVERIFY(readAll(run.fileEnding(QStringLiteral(".sumocfg"))).contains("3600"));
    }

    // Pairs of the demand matrix that no chain of links joins (the north arm
    // was added after the junction made its connections) are left out of
    // the route file with a warning that names them, the first 20 of them;
    // the rest is exported.
    void unroutedPairsLeftOut_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("message");
        // W, E and N stand for ids that are known only once the network exists. The three rows of
        // the content are 0 5 4, 0 0 0 and 6 0 0: west to east 5 is exported, west to north 4 and
        // north to west 6 are named, in the order of the matrix.
        QTest::newRow("two pairs") << "W E N" << "0 5 4 0 0 0 6 0 0" << QStringList{"T1>T2:5"}
                                   << "West arm -> North arm, North arm -> West arm";
        // West, east and five times north: every pair with north is
        // unrouted, 45 in all.
        const QStringList names{"West arm", "East arm", "North arm", "North arm", "North arm",
                                "North arm", "North arm"};
        QStringList numbers;
        QStringList unrouted;
        // Of the 7 x 7 = 49 pairs only the 2 x 2 = 4 among west and east avoid the north arm,
        // which leaves 45. North to north counts too, since the five north entries are the same
        // edge and asking for flows from it to itself needs a turn the junction does not have.
        for (int i = 0; i < 7; ++i) {
            for (int j = 0; j < 7; ++j) {
                const bool north = i >= 2 || j >= 2;
                // Each pair with north asks for one vehicle so that it has to be reported. Of the
                // other four only west to east, i = 0 and j = 1, has flows; the turns back must
                // stay 0 or they would be reported as well and upset the count.
                numbers << (north ? "1" : i == 0 && j == 1 ? "5" : "0");
                if (north)
                    unrouted << names.at(i) + " -> " + names.at(j);
            }
        }
        QCOMPARE(unrouted.size(), 45);
        // The warning names the first 20 pairs in matrix order and sums up the rest: 45 - 20 = 25.
        QTest::newRow("45 pairs") << "W E N N N N N" << numbers.join(' ') << QStringList{"T1>T2:5"}
                                  << unrouted.mid(0, 20).join(", ") + " and 25 more";
    }

    void unroutedPairsLeftOut()
    {
        QFETCH(QString, list);
        QFETCH(QString, content);
        QFETCH(QStringList, expected);
        QFETCH(QString, message);
        ExportRun run({}, false);
        // The junction in the centre already has its connections at this point. Adding the arm now
        // is what leaves it without links; an arm that took part in making the connections would
        // be routable and the rows would have nothing to warn about.
        Node *north = RoadFixture::addNode(*run.net.net, 0, 120, Node::DeadEnd);
        Edge *northEdge = RoadFixture::addEdge(*run.net.net, north, run.net.centre, 1, 1);
        run.net.westEdge->setObjectName(QStringLiteral("West arm"));
        run.net.eastEdge->setObjectName(QStringLiteral("East arm"));
        northEdge->setObjectName(QStringLiteral("North arm"));
        RoadFixture::update(*run.net.net);
        // The ids are digits only, so no replacement can bring in a letter that a later one would
        // replace again. list is this call's own copy of the table cell.
        list.replace(QLatin1Char('W'), QString::number(run.net.westEdge->id()));
        list.replace(QLatin1Char('E'), QString::number(run.net.eastEdge->id()));
        list.replace(QLatin1Char('N'), QString::number(northEdge->id()));
        run.net.addMatrix("ODMatrix", QStringLiteral("cars"), list, content);
        run.open();
        run.check("useODMatrix");
        run.dialog->accept();
        QCOMPARE(run.messages.texts,
                 QStringList(QStringLiteral("warning: No route joins these pairs of the demand "
                                            "matrix; their flows were left out: ")
                             + message));
        QVERIFY(run.accepted());
        QCOMPARE(flows(run.fileEnding(QStringLiteral(".rou.xml"))), expected);
    }

    // A matrix that names an edge or a lane no longer in the network (an id
    // that names no object, as after the edge was deleted) is exported
    // without the pairs of that edge or lane, with a warning that names the
    // pairs that asked for flows or trips; the dialog closes. Before, the
    // export failed with "Selected matrix has invalid edge names" (or lane
    // names) and the dialog stayed open.
    void missingEdgesLeftOut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("written");
        // With the missing edge in the middle, dropping it must not shift the values of its
        // neighbours. Row west is 0 4 5, row 999 is 6 0 7, row east is 0 0 0: the 4, the 6 and the
        // 7 touch edge 999 and are named, while the 5 still belongs to west to east.
        QTest::newRow("edge in the middle")
            << "ODMatrix" << "W 999 E" << "0 4 5 6 0 7 0 0 0"
            << QStringList{"warning: These pairs of the demand matrix name an edge that is no "
                           "longer in the network; their flows were left out: West arm -> "
                           "missing edge 999, missing edge 999 -> West arm, missing edge 999 -> "
                           "East arm"}
            << QStringList{"T1>T2:5"};
        // The row and the column of edge 999 are all zero, so nothing is lost by leaving it out
        // and no warning may appear. The single 5 is in row west, column east.
        QTest::newRow("edge without flows")
            << "ODMatrix" << "999 W E" << "0 0 0 0 0 5 0 0 0" << QStringList()
            << QStringList{"T1>T2:5"};
        // Here no pair survives. 999 to 998 asks for 3 and is named; 998 to 999 asks for 0.0005,
        // which would give no flow even between existing edges, and so is not.
        QTest::newRow("every edge")
            << "ODMatrix" << "999 998" << "0 3 0.0005 0"
            << QStringList{"warning: These pairs of the demand matrix name an edge that is no "
                           "longer in the network; their flows were left out: missing edge 999 "
                           "-> missing edge 998"}
            << QStringList();
        // Rows L1, 999 and L2 hold 0 12 3, 1 0 4 and 5 0 0. The 12, the 1 and the 4 are named; the
        // four pairs among L1 and L2 stay in the file, zeros included. The second entry of the
        // messages only marks that a message about od2trips follows, whose text is not compared in
        // full.
        QTest::newRow("lane")
            << "PedestrianMatrix" << "L1 999 L2" << "0 12 3 1 0 4 5 0 0"
            << QStringList{"warning: These pairs of the pedestrian matrix name a lane that is "
                           "no longer in the network; their trips were left out: lane L1 of W "
                           "-> missing lane 999, missing lane 999 -> lane L1 of W, missing lane "
                           "999 -> lane L2 of E",
                           "od2trips"}
            << QStringList{"L1\tL1\t0.0", "L1\tL2\t3.0", "L2\tL1\t5.0", "L2\tL2\t0.0"};
    }
    void missingEdgesLeftOut()
    {
        QFETCH(QString, kind);
        QFETCH(QString, list);
        QFETCH(QString, content);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, written);
        // The kind decides three things below: whether the arms get sidewalks, which box of the
        // dialog is ticked, and which output file is compared.
        const bool demand = kind == QLatin1String("ODMatrix");
        // The demand rows on the arms without sidewalks, whose zones are
        // those of demandFlows.
        auto made = std::make_unique<ExportRun>(
            QMap<QString, QByteArray>{{QStringLiteral("od2trips"), QByteArray()}}, !demand);
        ExportRun &run = *made;
        run.net.westEdge->setObjectName(QStringLiteral("West arm"));
        run.net.eastEdge->setObjectName(QStringLiteral("East arm"));
        Lane *l1 = run.net.westEdge->lane(0);
        Lane *l2 = run.net.eastEdge->lane(0);
        // Puts the real ids in place of the letters. text is taken by value, so the cell of the
        // table stays as it is. Digits are all that is put in, so the order of the replacements
        // does not matter.
        const auto names = [&](QString text) {
            text.replace(QStringLiteral("L1"), QString::number(l1->id()));
            text.replace(QStringLiteral("L2"), QString::number(l2->id()));
            text.replace(QStringLiteral("W"), QString::number(run.net.westEdge->id()));
            text.replace(QStringLiteral("E"), QString::number(run.net.eastEdge->id()));
            return text;
        };
        // The rows depend on these two ids naming nothing. Should the fixture ever grow so far
        // that one of them is in use, the test stops here instead of reporting a puzzling
        // difference later.
        QVERIFY(!run.net.net->findObject(999) && !run.net.net->findObject(998));
        run.net.addMatrix(kind.toLatin1().constData(), QStringLiteral("m"), names(list), content);
        run.open();
        run.check(demand ? "useODMatrix" : "useODPedMatrix");
        run.dialog->accept();
        QVERIFY(run.accepted());
        if (!demand) {
            // The second message says that od2trips was not found.
            QCOMPARE(run.messages.texts.size(), 2);
            QVERIFY(run.messages.texts.at(1).contains(QStringLiteral("od2trips")));
            // The expected text is written with L1, W, L2 and E and is completed here: "lane L1 of
            // W" becomes "lane <id> of West arm". The replacement works on a copy, because
            // replace() changes the string it is called on.
            QCOMPARE(run.messages.texts.first(),
                     QString(messages.first())
                         .replace(QStringLiteral("lane L1 of W"),
                                  QStringLiteral("lane %1 of West arm").arg(l1->id()))
                         .replace(QStringLiteral("lane L2 of E"),
                                  QStringLiteral("lane %1 of East arm").arg(l2->id())));
            // The first eight lines are the fixed heading of the O-format, which
            // pedestrianMatrix() compares in full. What is left is one line for each pair that was
            // kept.
            QStringList lines = QString::fromUtf8(readAll(run.file(QStringLiteral("od_ped.txt"))))
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                    .mid(8);
            // The file names zones, not lanes, so L1 and L2 become the zones of the two lanes. The
            // loop variable is a copy for each turn, which lets replace() work on it while written
            // stays constant.
            QStringList expected;
            for (QString line : qAsConst(written))
                expected << line.replace(QStringLiteral("L1"), run.zoneOf(l1))
                                .replace(QStringLiteral("L2"), run.zoneOf(l2));
            QCOMPARE(lines, expected);
            return;
        }
        QCOMPARE(run.messages.texts, messages);
        // An export without flows may leave out the route file altogether. That case has to be
        // caught before flows(), which would answer "<no file>" and not match an empty list.
        const QString routes = run.fileEnding(QStringLiteral(".rou.xml"));
        QCOMPARE(routes.isEmpty() ? QStringList() : flows(routes), written);
    }

    // Measured counts: a count that turns round on the west arm, which the
    // junction has no link for, is left out with a warning that names it
    // (SUMO found no route for its vehicles and quit); a network with routes
    // writes no counts and says so. The dialog is accepted either way.
    void measuredCountsLeftOut_data()
    {
        QTest::addColumn<bool>("uTurn");
        QTest::addColumn<bool>("withRoute");
        QTest::addColumn<int>("countedFlows");
        QTest::addColumn<QStringList>("messages");
        // The counted flows are those expected in the route file, not those measured. The second
        // row adds a third pair, west to west, and still expects 2; the third row has the same two
        // counts as the first and expects 0 because a route exists.
        QTest::newRow("straight on both ways") << false << false << 2 << QStringList();
        QTest::newRow("U-turn counted")
            << true << false << 2
            << QStringList{"warning: No route joins these pairs of the measured counts; their "
                           "flows were left out: West arm -> West arm"};
        QTest::newRow("network with a route")
            << false << true << 0
            << QStringList{"warning: The network has routes: its measured counts were not "
                           "written, they are written only for a network without routes"};
    }

    void measuredCountsLeftOut()
    {
        QFETCH(bool, uTurn);
        QFETCH(bool, withRoute);
        QFETCH(int, countedFlows);
        QFETCH(QStringList, messages);
        ExportRun run({}, false);
        Edge *west = run.net.westEdge;
        Edge *east = run.net.eastEdge;
        west->setObjectName(QStringLiteral("West arm"));
        east->setObjectName(QStringLiteral("East arm"));
        QList<QPair<Edge *, Edge *>> pairs{{west, east}, {east, west}};
        if (uTurn)
            pairs.append(qMakePair(west, west));
        run.net.addCounts(pairs, 30);
        if (withRoute) {
            // A route over a single edge is enough for the network to count as one with routes.
            auto *route = new Route(run.net.net.get());
            route->addEdge(west, true);
            run.net.net->addItem(route);
        }
        run.open();
        run.check("useMeasData");
        run.dialog->accept();
        // The messages are compared before the accepted state, so that a dialog that stays open
        // fails with the text that kept it open.
        QCOMPARE(run.messages.texts, messages);
        QVERIFY(run.accepted());
        // The attribute is counted in the raw text as the mark of a flow made from counts:
        // straight on both ways gives it twice, a network with a route not at all.
        const QByteArray routes = readAll(run.fileEnding(QStringLiteral(".rou.xml")));
        QCOMPARE(routes.count("vClass=\"private\""), countedFlows);
    }

    // Every failure of the matrices and of the export directory: a
    // critical message, and the dialog stays open.
    void failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("message");
        const QString edges = QStringLiteral("E1 E2");
        const QString lanes = QStringLiteral("L1 L2");
        QTest::newRow("no edge list") << "ODMatrix" << QString() << "0" << "Selected matrix has no edges";
        QTest::newRow("empty edge list") << "ODMatrix" << "" << "0" << "Selected matrix has no edges";
        // Split at single blanks, the two blanks give a third name with nothing in it. The nine
        // zeros are right for three names, so the size of the content cannot be what fails this
        // row.
        QTest::newRow("two blanks") << "ODMatrix" << "E1  E2" << "0 0 0 0 0 0 0 0 0"
                                    << "Selected matrix has invalid edge names";
        // The id exists but belongs to a lane. This is still an error, unlike an id that names no
        // object, which missingEdgesLeftOut() shows to be only a warning.
        QTest::newRow("lane as edge") << "ODMatrix" << "L1" << "0"
                                      << "Selected matrix has invalid edge names";
        QTest::newRow("no content") << "ODMatrix" << edges << QString()
                                    << "Selected matrix has no content";
        // Two edges need 2 x 2 = 4 values; three are given.
        QTest::newRow("size") << "ODMatrix" << edges << "1 2 3"
                              << "In selected matrix content has invalid size";
        // A flow for every pair: more edges than a matrix dialog takes are
        // refused before the content is looked at (65536 squared would not
        // even fit an int), 1000 are not.
        const auto repeated = [](const char *part, int n) {
            // Repeats part with one blank after each and cuts off the last blank: "0" three times
            // gives "0 0 0". A blank left at the end would stand for one more name with nothing in
            // it.
            return (QLatin1String(part) + QLatin1Char(' ')).repeated(n).chopped(1);
        };
        // The complaint about the content shows that the number of edges was accepted: 1000 is
        // still within the limit.
        QTest::newRow("1000 edges") << "ODMatrix" << repeated("E1", 1000) << ""
                                    << "In selected matrix content has invalid size";
        // The content has the full 1001 x 1001 = 1002001 zeros, so that the number of edges is the
        // only thing wrong with this row.
        QTest::newRow("1001 edges") << "ODMatrix" << repeated("E1", 1001)
                                    << repeated("0", 1001 * 1001)
                                    << "Selected matrix has 1001 edges, more than the 1000 a "
                                       "matrix can hold";
        QTest::newRow("65536 edges") << "ODMatrix" << repeated("E1", 65536) << ""
                                     << "Selected matrix has 65536 edges, more than the 1000 a "
                                        "matrix can hold";
        // Three good values stand before the bad one, so the check has to reach the last cell.
        // 1e300 and 3000000000 are proper numbers but too large: the biggest 32-bit int is
        // 2147483647.
        for (const char *bad : {"x", "inf", "-inf", "nan", "1e300", "3000000000"})
            QTest::addRow("value %s", bad) << "ODMatrix" << edges << QStringLiteral("1 2 3 ") + bad
                                           << "In selected matrix content has invalid values";
        QTest::newRow("no lane list") << "PedestrianMatrix" << QString() << "0"
                                      << "Selected matrix has no lanes";
        // The reverse of the row with a lane among the edges: the first id is a lane, the second
        // exists but is an edge.
        QTest::newRow("lane not known") << "PedestrianMatrix" << "L1 E1" << "0 0 0 0"
                                        << "Selected matrix has invalid lane names";
        QTest::newRow("pedestrian no content") << "PedestrianMatrix" << lanes << QString()
                                               << "Selected matrix has no content";
        QTest::newRow("pedestrian size") << "PedestrianMatrix" << lanes << "1"
                                         << "In selected matrix content has invalid size";
        QTest::newRow("1000 lanes") << "PedestrianMatrix" << repeated("L1", 1000) << ""
                                    << "In selected matrix content has invalid size";
        QTest::newRow("1001 lanes") << "PedestrianMatrix" << repeated("L1", 1001)
                                    << repeated("0", 1001 * 1001)
                                    << "Selected matrix has 1001 lanes, more than the 1000 a "
                                       "matrix can hold";
        QTest::newRow("65536 lanes") << "PedestrianMatrix" << repeated("L1", 65536) << ""
                                     << "Selected matrix has 65536 lanes, more than the 1000 a "
                                        "matrix can hold";
        QTest::newRow("pedestrian value") << "PedestrianMatrix" << lanes << "1 2 3 inf"
                                          << "In selected matrix content has invalid values";
        // Both lanes exist and the content is well formed, so the row gets past the other checks
        // and fails only when the zone of the car lane is looked up. %CAR is replaced by that
        // lane's id before the comparison.
        QTest::newRow("lane without zone") << "PedestrianMatrix" << "L1 CAR" << "1 2 3 4"
                                           << "Lane %CAR not have TAZ";
        QTest::newRow("export directory") << "" << "" << "" << "Error create export directory";
    }
    void failures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, list);
        QFETCH(QString, content);
        QFETCH(QString, message);
        ExportRun run;
        // Lane 0 of an arm is its sidewalk; lane 1 is for vehicles and has no zone for
        // pedestrians.
        Lane *car = run.net.westEdge->lane(1);
        const auto names = [&run, car](QString text) {
            // A null string is handed back untouched, so that a row without a list reaches
            // addMatrix() as null.
            if (text.isNull())
                return text;
            text.replace(QStringLiteral("E1"), QString::number(run.net.westEdge->id()));
            text.replace(QStringLiteral("E2"), QString::number(run.net.eastEdge->id()));
            text.replace(QStringLiteral("L1"), QString::number(run.net.westEdge->lane(0)->id()));
            text.replace(QStringLiteral("L2"), QString::number(run.net.eastEdge->lane(0)->id()));
            text.replace(QStringLiteral("CAR"), QString::number(car->id()));
            return text;
        };
        if (!kind.isEmpty())
            run.net.addMatrix(kind.toLatin1().constData(), QStringLiteral("m"), names(list),
                              content);
        run.open();
        if (kind == QLatin1String("ODMatrix"))
            run.check("useODMatrix");
        else if (!kind.isEmpty())
            run.check("useODPedMatrix");
        else
            run.field<QLineEdit>("exportDir")->setText(run.file(QStringLiteral("f/sub")));
        // A plain file named f stands where the row about the export directory needs a directory:
        // f/sub cannot be made below it. The other rows export elsewhere and are not affected by
        // the file.
        QFile blocker(run.file(QStringLiteral("f")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        run.dialog->accept();
        // The id of the car lane is known only now that the network exists, so the message of the
        // table is completed here.
        message.replace(QStringLiteral("%CAR"), QString::number(car->id()));
        // Exactly one message is allowed: the export stops at the first error and does not go on
        // to report others.
        QCOMPARE(run.messages.texts, QStringList(QStringLiteral("critical: ") + message));
        QVERIFY(!run.accepted());
        // Nothing was started.
        QVERIFY(!QFile::exists(run.root.guiRecord()));
    }

    // The exporter cannot write its files: its reason, and the dialog stays
    // open.
    void exporterFails()
    {
        ExportRun run;
        run.open();
        // The directory is closed to writing only after open(), so that the failure falls into the
        // export itself. Where the mode of a directory does not stop the user, as with root on
        // Unix, nothing would fail, and the test is skipped.
        KavTest::ReadOnlyDirectory readOnly(run.out.path());
        if (readOnly.writable())
            QSKIP("the directory cannot be made read-only here");
        run.dialog->accept();
        QCOMPARE(run.messages.texts.size(), 1);
        QVERIFY(run.messages.texts.first().startsWith(QStringLiteral("critical: ")));
        // The prefix "critical: " is 10 characters long, so anything above that means that a
        // reason follows it. The reason itself depends on the system and is not compared.
        QVERIFY(run.messages.texts.first().size() > 10);
        QVERIFY(!run.accepted());
    }

    // A file of the export that is not written whole fails the export: a
    // critical message names it, the dialog stays open, and the earlier
    // export's files stay whole.
    void failedFileFailsExport_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("message");
        // %1 is filled with the full path of the obstacle once the export directory is known. The
        // text ends in a colon and a blank because the system's own reason comes after it.
        QTest::newRow("directory at the network file")
            << "net.net.xml" << "critical: Error save network file %1: ";
        QTest::newRow("directory at the launcher")
            << "run_experiment.bat" << "critical: Error saving file %1: ";
    }
    void failedFileFailsExport()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, message);
        ExportRun run;
        run.open();
        run.check("use_dorudedave");
        run.dialog->accept();
        QVERIFY(run.accepted());
        QCOMPARE(run.messages.texts, QStringList());
        // The first export goes through and gives the contents to compare with later. Each file is
        // kept by its name with all its bytes.
        QMap<QString, QByteArray> earlier;
        for (const QString &name : QDir(run.out.path()).entryList(QDir::Files))
            earlier.insert(name, readAll(run.file(name)));
        // Makes sure that the first export wrote a file of this name. If the exporter named it
        // differently, the directory made below would be in nobody's way and the test would prove
        // nothing.
        QVERIFY2(earlier.contains(obstacle), qPrintable(earlier.keys().join(' ')));
        // The file has to go before a directory can take its name. It is also taken out of the
        // remembered files, since its content can no longer be compared.
        QVERIFY(QFile::remove(run.file(obstacle)));
        earlier.remove(obstacle);
        QVERIFY(QDir(run.out.path()).mkdir(obstacle));

        // The same network is exported into the same directory again; the only difference from the
        // first run is the directory in place of one file.
        run.open();
        run.check("use_dorudedave");
        run.dialog->accept();
        QVERIFY(!run.accepted());
        QCOMPARE(run.messages.texts.size(), 1);
        const QString expected = message.arg(run.file(obstacle));
        // Beginning with the expected text and being longer than it together mean that the path is
        // named and a reason follows.
        QVERIFY2(run.messages.texts.first().startsWith(expected)
                     && run.messages.texts.first().size() > expected.size(),
                 qPrintable(run.messages.texts.first()));
        // The contents are compared byte by byte, so a file that was emptied, cut short or removed
        // by the failed run is noticed.
        for (auto it = earlier.constBegin(); it != earlier.constEnd(); ++it)
            QVERIFY2(readAll(run.file(it.key())) == it.value(), qPrintable(it.key()));
        // A name with ".new-" in it would be a temporary file left behind by the failed run.
        // Hidden files are listed too, since such a name may begin with a dot.
        for (const QString &name : QDir(run.out.path()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!name.contains(QStringLiteral(".new-")), qPrintable(name));
    }

    // A pedestrian matrix of three sidewalks: od2trips' O-format, with the
    // pairs of a lane with itself. Without od2trips the trips are skipped
    // with a warning. A matrix that cannot be written fails the export: a
    // critical message names it, and the dialog stays open.
    void pedestrianMatrix_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::newRow("no od2trips") << false;
        QTest::newRow("matrix not writable") << true;
    }
    void pedestrianMatrix()
    {
        QFETCH(bool, blocked);
        // An empty script means that the program is not there at all, in contrast to a script that
        // runs and fails as in od2tripsFails().
        ExportRun run({{QStringLiteral("od2trips"), QByteArray()}});
        const QList<NetObject *> lanes{run.net.westEdge->lane(0), run.net.eastEdge->lane(0),
                                       run.net.eastEdge->lane(3)};
        // The rows are 0 12 3.5, 1 0 0 and 7.3 0.04 100. The file gives one decimal place, so 0.04
        // is written as 0.0, and the pair keeps its line.
        run.net.addMatrix("PedestrianMatrix", QStringLiteral("walkers"), run.net.ids(lanes),
                          QStringLiteral("0 12 3.5 1 0 0 7.3 0.04 100"));
        run.open();
        run.check("useODPedMatrix");
        // A directory with the name of the matrix file keeps that file from being written,
        // whatever rights the user has.
        if (blocked)
            QVERIFY(QDir(run.out.path()).mkdir(QStringLiteral("od_ped.txt")));
        run.dialog->accept();
        QCOMPARE(run.messages.texts.size(), 1);
        if (blocked) {
            const QString expected = QStringLiteral("critical: Error saving file ")
                                     + run.file(QStringLiteral("od_ped.txt")) + QStringLiteral(": ");
            QVERIFY2(run.messages.texts.first().startsWith(expected)
                         && run.messages.texts.first().size() > expected.size(),
                     qPrintable(run.messages.texts.first()));
            QVERIFY(!run.accepted());
            return;
        }
        QVERIFY(run.accepted());
        // The part between the two fixed ends is not compared, only that the message is a warning
        // and tells what is skipped.
        QVERIFY2(run.messages.texts.first().startsWith(QStringLiteral("warning: "))
                     && run.messages.texts.first().endsWith(
                         QStringLiteral("was not found: no pedestrian trips are made")),
                 qPrintable(run.messages.texts.first()));
        QStringList zones;
        for (NetObject *lane : lanes)
            zones << run.zoneOf(static_cast<Lane *>(lane));
        QCOMPARE(zones.size(), 3);
        // QString() compares equal to an empty string as well as to a null one, so this finds a
        // lane without a zone. Without it such a lane could give the same gap in the expected text
        // and in the file, and the comparison would still pass.
        QVERIFY(!zones.contains(QString()));
        const QStringList values{"0.0", "12.0", "3.5", "1.0", "0.0", "0.0", "7.3", "0.0", "100.0"};
        QString expected = QStringLiteral("$OR;D2\n* From-Time  To-Time\n0.00 1.00\n* Factor\n"
                                          "1.00\n* some\n* additional\n* comments\n");
        // The pairs come row by row and each has a line, also a lane with itself and a pair with
        // no trips. Row 2, column 0 takes values.at(2 * 3 + 0), which is 7.3.
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                expected += zones.at(i) + '\t' + zones.at(j) + '\t' + values.at(i * 3 + j) + '\n';
        }
        QCOMPARE(QString::fromUtf8(readAll(run.file(QStringLiteral("od_ped.txt")))), expected);
    }

    // Pairs of the pedestrian matrix that no walk joins on the exported
    // network are left out of od2trips' matrix with a warning that names
    // them: a crosswalk over the east arm and a walking area at its start,
    // which the west arm's sidewalk joins, give the network walking areas,
    // and the sidewalk of the north arm, added after the junction made its
    // connections, reaches none of them. A pair with itself walks, a pair
    // without trips stays as it is.
    void unwalkedPairsLeftOut()
    {
        ExportRun run({{QStringLiteral("od2trips"), QByteArray()}});
        LegacyNet &net = run.net;
        Node *north = RoadFixture::addNode(*net.net, 0, 120, Node::DeadEnd);
        Edge *northEdge = RoadFixture::addEdge(*net.net, north, net.centre, 1, 0);
        // Allowing nothing but pedestrians is what makes the only lane of the north arm a
        // sidewalk.
        northEdge->lane(0)->setAllowed(Split::VehicleClasses(Split::vcPedestrian));
        net.westEdge->setObjectName(QStringLiteral("West arm"));
        net.eastEdge->setObjectName(QStringLiteral("East arm"));
        northEdge->setObjectName(QStringLiteral("North arm"));
        // The crosswalk joins lanes 0 and 3 of the east arm, the sidewalks on its two sides. It
        // has to be set up and in the network before the walking area refers to it.
        auto *crosswalk = new CrossWalk(net.net.get());
        crosswalk->setJunction(net.centre);
        crosswalk->setLane1(net.eastEdge->lane(0));
        crosswalk->setLane2(net.eastEdge->lane(3));
        crosswalk->setOffset1(10);
        crosswalk->setOffset2(10);
        net.net->addItem(crosswalk, 0);
        auto *area = new WalkingArea(net.net.get());
        net.net->addItem(area, 0);
        // The area takes in the end of the crosswalk at lane 0 and the stop line of the west
        // sidewalk. That gives the walk from west over the crosswalk to lane 3 of the east arm,
        // the one connection between different lanes of the matrix. Nothing ties the north arm to
        // the area.
        area->addCrossWalk(crosswalk, net.eastEdge->lane(0), true);
        area->addStopline(net.westEdge->lane(0)->stopline());
        RoadFixture::update(*net.net);
        const QList<Lane *> lanes{net.westEdge->lane(0), northEdge->lane(0), net.eastEdge->lane(3)};
        // In the order west, north, east the rows are 0 5 7, 4 2 0 and 6 0 0. The 5 and the 4 have
        // no walk and are named; the 7 and the 6 use the crosswalk; the 2 is north with itself and
        // stays.
        run.net.addMatrix("PedestrianMatrix", QStringLiteral("walkers"),
                          net.ids({lanes.at(0), lanes.at(1), lanes.at(2)}),
                          QStringLiteral("0 5 7 4 2 0 6 0 0"));
        run.open();
        run.check("useODPedMatrix");
        run.dialog->accept();
        QVERIFY(run.accepted());
        const QString west = QStringLiteral("lane %1 of West arm").arg(lanes.at(0)->id());
        const QString northLane = QStringLiteral("lane %1 of North arm").arg(lanes.at(1)->id());
        // The second message is the warning that od2trips was not found, as in pedestrianMatrix();
        // here only its presence is counted.
        QCOMPARE(run.messages.texts.size(), 2);
        QCOMPARE(run.messages.texts.first(),
                 QStringLiteral("warning: No walk joins these pairs of the pedestrian matrix; "
                                "their trips were left out: %1 -> %2, %2 -> %1")
                     .arg(west, northLane));
        QStringList zones;
        for (Lane *lane : lanes)
            zones << run.zoneOf(lane);
        QVERIFY(!zones.contains(QString()));
        // Seven of the nine pairs are left. The two reported ones are missing altogether and not
        // written as 0.0, while north to east and east to north, which asked for nothing, keep
        // their lines.
        const QString expected =
            QStringLiteral("$OR;D2\n* From-Time  To-Time\n0.00 1.00\n* Factor\n1.00\n* some\n"
                           "* additional\n* comments\n%1\t%1\t0.0\n%1\t%3\t7.0\n%2\t%2\t2.0\n"
                           "%2\t%3\t0.0\n%3\t%1\t6.0\n%3\t%2\t0.0\n%3\t%3\t0.0\n")
                .arg(zones.at(0), zones.at(1), zones.at(2));
        QCOMPARE(QString::fromUtf8(readAll(run.file(QStringLiteral("od_ped.txt")))), expected);
    }

    // A converter that fails in any way is reported with its command line,
    // starts nothing and leaves no process; the launcher is still written
    // and the dialog closes. With double processing, the second run fails
    // after the first one succeeded.
    void netconvertFails_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("doubleProcessing");
        QTest::addColumn<QString>("reason");
        // The text goes to the error output and has to turn up in the window next to the exit
        // code.
        QTest::newRow("exit 1") << converter("echo 'Error: no nodes' >&2\nexit 1") << false
                                << "The program ended with exit code 1";
        // The shell sends the signal to itself, so it ends by a signal and not with an exit code.
        // The two are reported in different words.
        QTest::newRow("crash") << converter("kill -SEGV $$") << false << "The program crashed";
        QTest::newRow("missing") << QByteArray() << false << "The program could not be started";
        // What the converter started ends with it.
        QTest::newRow("too slow") << converter("sleep 600 &\necho $! > \"$KAV_CONVERTER_PID.child\"\n"
                                               "exec sleep 30")
                                  << false
                                  << "The program did not end within 10000 ms and was stopped";
        // The first run finds no file named ran, makes it and ends with 0. The second run finds it
        // and ends with 3. This needs both runs to share a working directory, which is the export
        // directory, as the check for the file below shows.
        QTest::newRow("second run fails")
            << converter("if [ -e ran ]; then echo 'second run' >&2; exit 3; fi\ntouch ran") << true
            << "The program ended with exit code 3";
    }
    void netconvertFails()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, doubleProcessing);
        QFETCH(QString, reason);
        ExportRun run({{QStringLiteral("netconvert"), script}});
        QTemporaryDir pidDir;
        const QString pidFile = pidDir.filePath(QStringLiteral("pid"));
        // The converter inherits the variable from this process, so it has to be set before
        // accept(). It is removed right after accept(), ahead of the first check, so that a
        // failing check cannot leave it to later tests.
        qputenv("KAV_CONVERTER_PID", QFile::encodeName(pidFile));
        run.open();
        run.field<QRadioButton>("srcFormat")->setChecked(true);
        run.check("startAfterExport");
        run.check("use_dorudedave");
        run.check("doubleProcessing", doubleProcessing);
        run.dialog->accept();
        qunsetenv("KAV_CONVERTER_PID");
        QVERIFY(run.accepted());
        // A failing converter is not reported as a message but in a window of its own, which the
        // answerer closes and records. The list of messages therefore stays empty.
        QCOMPARE(run.messages.texts, QStringList());
        QCOMPARE(run.answerer.seen.size(), 1);
        const SeenWindow window = run.answerer.seen.first();
        QCOMPARE(window.title, QStringLiteral("netconvert errors"));
        QVERIFY2(window.text.startsWith(QStringLiteral("netconvert -o ")), qPrintable(window.text));
        QVERIFY2(window.text.contains(QStringLiteral(" --no-turnarounds true")),
                 qPrintable(window.text));
        QVERIFY2(window.text.contains(reason), qPrintable(window.text));
        if (script.contains("no nodes"))
            QVERIFY(window.text.contains(QStringLiteral("Error: no nodes")));
        if (doubleProcessing) {
            QVERIFY(window.text.contains(QStringLiteral("second run")));
            QVERIFY(QFile::exists(run.file(QStringLiteral("ran"))));
        }
        // An empty script stands for a converter that could not be started, so no process id was
        // written for it.
        if (!script.isEmpty())
            QVERIFY(processGone(readAll(pidFile)));
        // Only the row of the slow converter writes this file. Its script starts a sleep of 600
        // seconds in the background and notes its id, then becomes a sleep of 30 seconds through
        // exec, well beyond the limit of 10000 ms. Stopping the converter alone would leave the
        // background process running.
        const QByteArray child = readAll(pidFile + QStringLiteral(".child"));
        if (!child.isEmpty()) {
            // A child the check finds alive is ended here, not left running.
            const auto endChild = qScopeGuard([&child] {
                if (!processGone(child))
                    ::kill(pid_t(child.trimmed().toInt()), SIGKILL);
            });
            // A process that was told to end may be listed for a moment longer, so the check is
            // repeated for up to 20 seconds. If it fails, the macro returns from the slot, and the
            // guard above ends the child.
            QTRY_VERIFY_WITH_TIMEOUT(processGone(child), 20000);
        }
        // Programs are started without waiting for them. The pause gives one that was started by
        // mistake the time to leave its record before the record is looked for.
        QTest::qWait(300);
        QVERIFY(!QFile::exists(run.root.guiRecord()));
        QVERIFY(!QFile::exists(run.root.simulatorRecord()));
        QVERIFY(QFile::exists(run.file(QStringLiteral("run_experiment.bat"))));
    }

    // A failing od2trips is reported and adds nothing; the run goes on.
    void od2tripsFails()
    {
        ExportRun run({{QStringLiteral("od2trips"), "echo 'Error: no zones' >&2\nexit 1"}});
        run.net.addMatrix("PedestrianMatrix", QStringLiteral("walkers"),
                          run.net.ids({run.net.westEdge->lane(0), run.net.eastEdge->lane(0)}),
                          QStringLiteral("0 1 1 0"));
        run.open();
        run.check("useODPedMatrix");
        // With an additional file given, the project has to list something. Finding extra.add.xml
        // there and not ped.trips.xml shows that only the failed trips were dropped, not the whole
        // list.
        run.field<QLineEdit>("additionalFiles")->setText(QStringLiteral("extra.add.xml"));
        run.dialog->accept();
        QVERIFY(run.accepted());
        QCOMPARE(run.answerer.seen.size(), 1);
        QCOMPARE(run.answerer.seen.first().title, QStringLiteral("od2trips errors"));
        // The window shows the command line first, with the full path of the program in the SUMO
        // root.
        QVERIFY(run.answerer.seen.first().text.startsWith(
            QDir(run.root.path()).filePath(QStringLiteral("od2trips")) + " --pedestrians true"));
        QVERIFY(run.answerer.seen.first().text.contains(QStringLiteral("Error: no zones")));
        const QByteArray project = readAll(run.fileEnding(QStringLiteral(".sumocfg")));
        QVERIFY(project.contains("extra.add.xml"));
        QVERIFY(!project.contains("ped.trips.xml"));
    }

    // Links that stand in the export directory under the names of its
    // files are replaced by the files; what they point to stays as it was.
    void linksInExportDirectoryReplaced()
    {
        ExportRun run({{QStringLiteral("od2trips"), "exit 0"}});
        run.net.addMatrix("PedestrianMatrix", QStringLiteral("walkers"),
                          run.net.ids({run.net.westEdge->lane(0), run.net.eastEdge->lane(0)}),
                          QStringLiteral("0 1 1 0"));
        QTemporaryDir outside;
        // Two files that the dialog writes itself, one for the matrix and one for the launcher.
        // The outputs of the converters are the subject of convertersWriteNoLink().
        const QStringList names{"od_ped.txt", "run_experiment.bat"};
        for (const QString &name : names) {
            QFile file(outside.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("outside\n");
            file.close();
            QVERIFY(QFile::link(file.fileName(), run.file(name)));
        }
        run.open();
        run.check("useODPedMatrix");
        run.check("use_dorudedave");
        run.dialog->accept();
        QVERIFY(run.accepted());
        for (const QString &name : names) {
            const QFileInfo written(run.file(name));
            // isFile() follows a link and would be true for one that points to a file, so
            // isSymLink() has to be asked as well.
            QVERIFY2(written.isFile() && !written.isSymLink(), qPrintable(name));
            QVERIFY2(readAll(written.filePath()) != "outside\n", qPrintable(name));
            QCOMPARE(readAll(outside.filePath(name)), QByteArray("outside\n"));
            // The launcher is made executable. Had the mode been set through the link, the file
            // outside would now carry that right although its content is unchanged.
            QCOMPARE(QFile::permissions(outside.filePath(name)) & QFileDevice::ExeOwner,
                     QFileDevice::Permissions());
        }
    }

    // The converters write their outputs themselves: a link at an output's
    // name is gone before they start, so that they make a new file there.
    // A launcher that stands there already, open to everybody, gets the
    // mode of a new one.
    void convertersWriteNoLink()
    {
        // Walks through the arguments and takes the one after -o as the output: for "-o a.xml
        // --flag" out becomes a.xml. The shell's > follows a link that stands at that name, so a
        // link left in place would show up as a changed file outside.
        const QByteArray writeOutput =
            "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=$2; shift; done\n"
            "echo '<converted/>' > \"$out\"";
        ExportRun run({{QStringLiteral("od2trips"), writeOutput},
                       {QStringLiteral("netconvert"), writeOutput}});
        run.net.addMatrix("PedestrianMatrix", QStringLiteral("walkers"),
                          run.net.ids({run.net.westEdge->lane(0), run.net.eastEdge->lane(0)}),
                          QStringLiteral("0 1 1 0"));
        QTemporaryDir outside;
        // The outputs of od2trips and of netconvert. The name of the second is asked from the
        // network's own exporter, so the link stands exactly where the converter is told to write.
        const QStringList names{"ped.trips.xml", run.net.net->toSUMO()->netFileName()};
        for (const QString &name : names) {
            QFile file(outside.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("outside\n");
            file.close();
            QVERIFY(QFile::link(file.fileName(), run.file(name)));
        }
        const QString launcher = run.file(QStringLiteral("run_experiment.bat"));
        {
            // The block ends the life of the QFile and so closes it before the mode is changed
            // below.
            QFile file(launcher);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old\n");
        }
        // Qt's permission flags use one hexadecimal digit each for owner, user, group and others,
        // so 0x7777 gives reading, writing and execution to them all.
        QVERIFY(QFile::setPermissions(launcher, QFileDevice::Permissions(0x7777)));
        run.open();
        run.check("useODPedMatrix");
        run.field<QRadioButton>("srcFormat")->setChecked(true);
        run.check("use_dorudedave");
        run.dialog->accept();
        QVERIFY(run.accepted());
        QCOMPARE(run.answerer.seen.size(), 0);
        for (const QString &name : names) {
            const QFileInfo written(run.file(name));
            QVERIFY2(written.isFile() && !written.isSymLink(), qPrintable(name));
            QVERIFY2(readAll(written.filePath()).contains("<converted/>"), qPrintable(name));
            QCOMPARE(readAll(outside.filePath(name)), QByteArray("outside\n"));
        }
        const QFileDevice::Permissions mode = QFile::permissions(launcher);
        QVERIFY(mode & QFileDevice::ExeOwner);
        // Checks that writing and execution are gone for group and others, while the line before
        // asks that the owner may run the file. A launcher written into the old file would have
        // kept the open mode.
        QCOMPARE(mode & (QFileDevice::WriteGroup | QFileDevice::WriteOther | QFileDevice::ExeGroup
                         | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
    }

    // A converter's output is shown as the text it is, never read as
    // markup, and of a long output the first 20 lines, each cut at 200
    // characters.
    void converterOutputShownAsText_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("shown");
        // Tags and the entity have to come back letter for letter. Read as markup, the image tag
        // would vanish from the text and &amp; would turn into a single character.
        QTest::newRow("markup") << QByteArray("printf '%s\\n' \"<img src='missing-image.png'>\" '<b>bold</b> &amp;'")
                                << "<img src='missing-image.png'>\n<b>bold</b> &amp;";
        QStringList lines;
        // The script prints 30 lines of 300 zeros. Each of the first 20 is cut to 200 characters
        // and gets an ellipsis, U+2026; one more ellipsis on a line of its own stands for the 10
        // lines left out.
        for (int i = 0; i < 20; ++i)
            lines << QString(200, QLatin1Char('0')) + QChar(0x2026);
        lines << QString(QChar(0x2026));
        QTest::newRow("long") << QByteArray("i=0; while [ $i -lt 30 ]; do printf '%0300d\\n' 0; i=$((i+1)); done")
                              << lines.join('\n');
    }
    void converterOutputShownAsText()
    {
        QFETCH(QByteArray, output);
        QFETCH(QString, shown);
        // The braces put all commands of output into one group, so that a single redirection sends
        // everything to the error output.
        ExportRun run({{QStringLiteral("od2trips"), "{ " + output + "; } >&2\nexit 1"}});
        run.net.addMatrix("PedestrianMatrix", QStringLiteral("walkers"),
                          run.net.ids({run.net.westEdge->lane(0), run.net.eastEdge->lane(0)}),
                          QStringLiteral("0 1 1 0"));
        run.open();
        run.check("useODPedMatrix");
        run.dialog->accept();
        QVERIFY(run.accepted());
        QCOMPARE(run.answerer.seen.size(), 1);
        // The first line is the command, the second the reason, and the output begins at the
        // third, hence mid(2). trimmed() takes off line ends around the output, which the rows do
        // not list.
        const QStringList paragraphs = run.answerer.seen.first().text.split('\n');
        QVERIFY2(paragraphs.size() > 2, qPrintable(run.answerer.seen.first().text));
        QCOMPARE(paragraphs.value(1), QStringLiteral("The program ended with exit code 1"));
        QCOMPARE(paragraphs.mid(2).join('\n').trimmed(), shown);
    }

    // An invalid SUMO root: the files are written and od2trips runs, but
    // netconvert does not, nothing is started, no launcher is written, and
    // a warning says so.
    void invalidRoot()
    {
        ExportRun run;
        QTemporaryDir badRoot;
        QVERIFY(writeScript(badRoot.filePath(QStringLiteral("netconvert")),
                            "touch \"$KAV_MARKS/netconvert\""));
        QVERIFY(writeScript(badRoot.filePath(QStringLiteral("od2trips")),
                            "touch \"$KAV_MARKS/od2trips\""));
        QTemporaryDir marks;
        qputenv("KAV_MARKS", QFile::encodeName(marks.path()));
        run.net.addMatrix("PedestrianMatrix", QStringLiteral("walkers"),
                          run.net.ids({run.net.westEdge->lane(0), run.net.eastEdge->lane(0)}),
                          QStringLiteral("0 1 1 0"));
        run.open();
        run.field<QLineEdit>("sumoRoot")->setText(badRoot.path());
        // The field carries a tool tip once its path is judged invalid. Checking it first makes
        // sure that the test really starts from a bad root.
        QVERIFY(!run.field<QLineEdit>("sumoRoot")->toolTip().isEmpty());
        run.field<QRadioButton>("srcFormat")->setChecked(true);
        run.check("useODPedMatrix");
        run.check("startAfterExport");
        run.check("use_dorudedave");
        run.dialog->accept();
        qunsetenv("KAV_MARKS");
        QVERIFY(run.accepted());
        QCOMPARE(run.messages.texts.size(), 1);
        QVERIFY2(run.messages.texts.first().startsWith(
                     QStringLiteral("warning: The SUMO root directory is not valid")),
                 qPrintable(run.messages.texts.first()));
        QVERIFY(!run.fileEnding(QStringLiteral(".nod.xml")).isEmpty());
        // od2trips is taken from the invalid root all the same, which its mark proves; the missing
        // mark of netconvert on the next line proves the opposite for that one.
        QVERIFY(QFile::exists(marks.filePath(QStringLiteral("od2trips"))));
        QVERIFY(!QFile::exists(marks.filePath(QStringLiteral("netconvert"))));
        QVERIFY(!QFile::exists(run.file(QStringLiteral("run_experiment.bat"))));
        QTest::qWait(300);
        QVERIFY(!QFile::exists(run.root.guiRecord()));
        QVERIFY(!QFile::exists(run.root.simulatorRecord()));
    }

    // The simulator's arguments, as it is started and as the launcher
    // hands them to it through sh.
    void simulatorArguments_data()
    {
        QTest::addColumn<QString>("confDir");
        QTest::addColumn<int>("tlId");
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QStringList>("expected");
        // A traffic light id handed to open() becomes the list by itself.
        QTest::newRow("tl 7") << QString() << 7 << QVariantMap() << QStringList{"-tl-list", "7"};
        // 0 is a proper id and not a sign for none, and it wins over the 3,4 typed into the field.
        // None is given as -1, as in the row that follows.
        QTest::newRow("tl 0") << QString() << 0 << QVariantMap{{"tlList", "3,4"}}
                              << QStringList{"-tl-list", "0"};
        QTest::newRow("no tl") << QString() << -1 << QVariantMap() << QStringList();
        // The blank after the comma stays inside one argument; the list is not split.
        QTest::newRow("tl list") << QString() << -1 << QVariantMap{{"tlList", "3, 4"}}
                                 << QStringList{"-tl-list", "3, 4"};
        QTest::newRow("start time")
            << QString() << -1 << QVariantMap{{"time", QTime(7, 30)}}
            << QStringList{"-time", "07:30:00"};
        // The directory handed to open() wins over the one in the field, and its blank must not
        // split it into two arguments.
        QTest::newRow("conf dir with a space")
            << QStringLiteral("/tmp/my conf") << -1 << QVariantMap{{"tlConfigDir", "/ignored"}}
            << QStringList{"-conf-dir", "/tmp/my conf"};
        // The two command line fields are split at blanks and nothing else: quotes stay in the
        // text, and "$(touch dollar)" becomes two arguments. A lone "-" divides the first field
        // from the second, and the two blanks in "--a  b" give no empty argument between them. The
        // directory field is passed on whole.
        QTest::newRow("shell text")
            << QString() << -1
            << QVariantMap{{"tlConfigDir", "`touch bq`;&|"},
                           {"cmdLine_dorudedave", "$(touch dollar) \"q\" it's"},
                           {"cmdLine", "--a  b"}}
            << QStringList{"-conf-dir", "`touch bq`;&|", "$(touch", "dollar)", "\"q\"", "it's",
                           "-", "--a", "b"};
    }
    void simulatorArguments()
    {
        QFETCH(QString, confDir);
        QFETCH(int, tlId);
        QFETCH(QVariantMap, fields);
        QFETCH(QStringList, expected);
        ExportRun run;
        run.open(confDir, tlId);
        run.check("startAfterExport");
        run.check("use_dorudedave");
        // A row names only the fields it needs, and the others keep what the dialog put there.
        for (const char *name : {"tlList", "tlConfigDir", "cmdLine_dorudedave", "cmdLine"}) {
            if (fields.contains(QLatin1String(name)))
                run.field<QLineEdit>(name)->setText(fields.value(QLatin1String(name)).toString());
        }
        if (fields.contains(QStringLiteral("time"))) {
            run.check("changeStartTime");
            run.field<QTimeEdit>("experimentStartTime")->setTime(fields.value("time").toTime());
        }
        run.dialog->accept();
        QCOMPARE(run.messages.texts, QStringList());
        QVERIFY(run.accepted());
        // The simulator runs on its own after accept() has returned, so its record is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(run.root.simulatorRecord()), 10000);
        const QStringList started = recorded(run.root.simulatorRecord());
        // The record holds the working directory, then -sumoconf with its file and -tldef with its
        // value. These five come first in every row; what follows from index 5 on is what the row
        // expects.
        QVERIFY(started.size() >= 5);
        // Canonical paths are compared because a temporary directory may be reached through a
        // link, in which case the two spellings differ.
        QCOMPARE(QFileInfo(started.at(0)).canonicalFilePath(),
                 QFileInfo(run.out.path()).canonicalFilePath());
        QCOMPARE(started.at(1), QStringLiteral("-sumoconf"));
        QVERIFY(started.at(2).endsWith(QStringLiteral(".sumocfg")));
        QVERIFY(QFile::exists(run.file(started.at(2))));
        QCOMPARE(started.at(3), QStringLiteral("-tldef"));
        QCOMPARE(started.mid(5), expected);

        // The launcher: one line, executable, and the same arguments.
        const QString launcher = run.file(QStringLiteral("run_experiment.bat"));
        const QByteArray line = readAll(launcher);
        QCOMPARE(line.count('\n'), 1);
        QVERIFY(line.endsWith('\n'));
        QVERIFY(line.startsWith('"' + QFile::encodeName(SUMONet::dorudedave_exe()) + "\" "));
        QVERIFY(QFileInfo(launcher).permissions() & QFileDevice::ExeOwner);
        QCOMPARE(QFileInfo(launcher).permissions() & (QFileDevice::ExeGroup | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
        if (!confDir.isEmpty())
            QVERIFY(line.contains("\"" + confDir.toUtf8() + "\""));
        // The old record has to go, or the comparison below could read the first start again and
        // pass without the launcher having done anything.
        QFile::remove(run.root.simulatorRecord());
        QProcess sh;
        // The record begins with the working directory, so the launcher has to run in the same one
        // for the two records to be equal.
        sh.setWorkingDirectory(run.out.path());
        sh.start(QStringLiteral("sh"), {QStringLiteral("run_experiment.bat")});
        QVERIFY(sh.waitForFinished(10000));
        QCOMPARE(sh.exitCode(), 0);
        QCOMPARE(recorded(run.root.simulatorRecord()), started);
        // Had sh carried out the text in backquotes or in $( ), touch would have made these files,
        // in the export directory or in the directory the test runs in. Both places are checked.
        for (const char *name : {"bq", "dollar"}) {
            QVERIFY(!QFile::exists(run.file(QLatin1String(name))));
            QVERIFY(!QFile::exists(QLatin1String(name)));
        }
    }
};

// Registers the class with the test runner. The moc output included below is needed because a
// class with Q_OBJECT is defined in a source file, and it has to come after the class.
KAV_TEST(TestLegacyExportRun)
#include "tst_exportrun.moc"
