// The elements of the SUMO model items and the lookup of SUMO's programs,
// judged by the installed SUMO.
#include "sumotestenv.h"
#include "sumotestitems.h"
#include "sumorun.h"
#include "testregistry.h"

#include "sumo/platform.h"
#include "sumo/sumodetector.h"
#include "sumo/sumonet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using Kavrela::SUMOConnection;
using Kavrela::SUMODetector;
using Kavrela::SUMONet;
using namespace SumoTest;
using namespace SumoRun;

namespace {

// Passed as the permissions of every lane here except the outgoing one of the driving test, which
// gets only 0x100, one of the bits set in this value.
const int vcAll = 0x9A2923;

} // namespace

// Each test builds a small network from the model items, lets them write themselves into files in
// a temporary directory and starts SUMO there. runSumo returns one byte array for every outcome,
// so a test tells a failed start or exit by the "SUMO " prefix and a reported problem by "Error"
// in the text.
class TestSUMOItemsInSumo : public QObject
{
    Q_OBJECT
private slots:
    // A road through a signalised junction with detectors and a bus stop:
    // SUMO loads what the items write and drives a bus through it.
    void sumoRunsTheWrittenNetwork()
    {
        // Without an executable SUMO there is nothing to judge the files, so the test is skipped
        // rather than failed.
        const QString sumo = SUMONet::sumo_exe(false);
        if (!QFileInfo(sumo).isExecutable())
            QSKIP("SUMO is not installed");
        // Holds the input files and is also SUMO's working directory; it is removed with its
        // contents when the test function returns.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        // SUMO marks internal edges with a leading colon, followed by the junction's id and an
        // index, hence ":11_0" for junction 11. The lane runs from x = 100 to 102 and so closes
        // the gap between the end of the incoming lane and the start of the outgoing one.
        SUMOEdge internal(QStringLiteral(":11_0"));
        const LanePtr via =
            internal.addLane(50, 3.25, line({{100, -1.6}, {102, -1.6}}), vcAll, false);
        NormalEdge in(QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("11"),
                      line({{0, 0}, {100, 0}}));
        const LanePtr inLane = in.addLane(50, 3.25, line({{0, -1.6}, {100, -1.6}}), vcAll, false);
        NormalEdge out(QStringLiteral("2"), QStringLiteral("11"), QStringLiteral("12"),
                       line({{102, 0}, {200, 0}}));
        // The bus has to be admitted by this narrower permission value too, otherwise it could not
        // reach its stop or finish its route.
        const LanePtr outLane =
            out.addLane(50, 3.25, line({{102, -1.6}, {200, -1.6}}), 0x100, false);

        TypedJunction start(QStringLiteral("10"), QStringLiteral("dead_end"), QPointF(0, 0));
        // The outline is a closed ring with its first point repeated at the end. It spans x = 100
        // to 102, so both roads end exactly on its border.
        TypedJunction signal(QStringLiteral("11"), QStringLiteral("traffic_light"),
                             QPointF(101, 0),
                             GeoShape(QVector<QPointF>{
                                 {100, 0}, {102, 0}, {102, -3.2}, {100, -3.2}, {100, 0}}));
        TypedJunction end(QStringLiteral("12"), QStringLiteral("dead_end"), QPointF(200, 0));
        // Each junction is given the edge that ends at it: edge 1 at junction 11 and edge 2 at
        // junction 12. Nothing leads into the start.
        signal.addIncomingLanes(&in);
        signal.addInternalLane(via, nullptr);
        end.addIncomingLanes(&out);
        Links links;
        // The returned connection is handed to links, which deletes it on every way out of the
        // function, including the early return of a failed QVERIFY.
        links.own(signal.addConnection(inLane, outLane, QStringLiteral("s"), QStringLiteral("O"),
                                       0, via));
        signal.sortConnections();
        // The junction has a single link, so it gets one request, for index 0. The response and
        // foes strings of a SUMO request hold one character per link, which makes each a single
        // "0": the link yields to nothing and conflicts with nothing.
        signal.addRequest(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
        // A movement over an internal lane takes two connection elements in a SUMO network: one
        // from the incoming lane that names the internal lane as its via, and this one from the
        // internal lane to the outgoing lane, with no via of its own.
        SUMOConnection internalLink(via, outLane, QStringLiteral("s"), QStringLiteral("M"),
                                    LanePtr(), -1, QString(), 0);

        const QString netFile = dir.filePath(QStringLiteral("t.net.xml"));
        // Edges are written first because the junctions and connections after them refer to lanes
        // by id.
        QVERIFY(writeFile(netFile, [&](QXmlStreamWriter &w) {
            w.writeStartElement(QStringLiteral("net"));
            w.writeAttribute(QStringLiteral("version"), QStringLiteral("0.13"));
            internal.save(w);
            in.save(w);
            out.save(w);
            for (SUMOJunction *j : {&start, &signal, &end}) {
                j->saveTlLogic(w);
                j->save(w);
            }
            signal.connection(0)->save(w);
            internalLink.save(w);
            w.writeEndElement();
        }));

        FakeStop stopOnOut;
        // The route file's stop refers to the bus stop by this name, so the two strings have to
        // stay equal.
        stopOnOut.m_name = QStringLiteral("depot");
        stopOnOut.m_pos = QPointF(150, -5);
        ModelBusStop busStop(&stopOnOut, outLane);
        SUMODetector loop(QStringLiteral("loop"), inLane, 20);
        // Covers lanes on both sides of the junction, whereas the loop lies on the incoming lane
        // alone.
        SUMODetector area(QStringLiteral("area"), QList<LanePtr>{inLane, outLane}, 30, 60);
        const QString addFile = dir.filePath(QStringLiteral("t.add.xml"));
        QVERIFY(writeFile(addFile, [&](QXmlStreamWriter &w) {
            w.writeStartElement(QStringLiteral("additional"));
            loop.save(w);
            area.save(w);
            busStop.save(w);
            w.writeEndElement();
        }));

        const QString routeFile = dir.filePath(QStringLiteral("t.rou.xml"));
        QVERIFY(writeFile(routeFile, [&](QXmlStreamWriter &w) {
            w.writeStartElement(QStringLiteral("routes"));
            w.writeStartElement(QStringLiteral("vType"));
            w.writeAttribute(QStringLiteral("id"), QStringLiteral("bus"));
            w.writeAttribute(QStringLiteral("vClass"), QStringLiteral("bus"));
            w.writeEndElement();
            w.writeStartElement(QStringLiteral("vehicle"));
            w.writeAttribute(QStringLiteral("id"), QStringLiteral("v"));
            w.writeAttribute(QStringLiteral("type"), QStringLiteral("bus"));
            w.writeAttribute(QStringLiteral("depart"), QStringLiteral("0"));
            w.writeStartElement(QStringLiteral("route"));
            // Only the normal edges are listed; SUMO finds the internal lane between them through
            // the connections.
            w.writeAttribute(QStringLiteral("edges"), QStringLiteral("1 2"));
            w.writeEndElement();
            w.writeStartElement(QStringLiteral("stop"));
            w.writeAttribute(QStringLiteral("busStop"), QStringLiteral("depot"));
            w.writeAttribute(QStringLiteral("duration"), QStringLiteral("5"));
            w.writeEndElement();
            w.writeEndElement();
            w.writeEndElement();
        }));

        // SUMO writes a tripinfo for a vehicle when it arrives, so the drive, any wait at the
        // signal and the 5 s stop must all fit into the 200 s. The relative name trips.xml ends up
        // in the temporary directory because SUMO is started there.
        const QByteArray err =
            runSumo(sumo, dir.path(),
                    {QStringLiteral("-n"), netFile, QStringLiteral("-a"), addFile,
                     QStringLiteral("-r"), routeFile, QStringLiteral("--end"),
                     QStringLiteral("200"), QStringLiteral("--no-step-log"),
                     QStringLiteral("--tripinfo-output"), QStringLiteral("trips.xml")});
        QVERIFY2(!err.startsWith("SUMO "), err.constData());
        // SUMO may exit normally and still have printed an error, which the prefix check above
        // lets through.
        QVERIFY2(!err.contains("Error"), err.constData());

        QFile trips(dir.filePath(QStringLiteral("trips.xml")));
        QVERIFY(trips.open(QIODevice::ReadOnly));
        QXmlStreamReader reader(&trips);
        QXmlStreamAttributes trip;
        // The first pass enters the root element, the next reaches its first child. If no trip was
        // written, the attributes stay empty and the comparison of the id below fails.
        while (reader.readNextStartElement()) {
            if (reader.name() == QLatin1String("tripinfo")) {
                trip = reader.attributes();
                break;
            }
        }
        QCOMPARE(trip.value(QStringLiteral("id")).toString(), QStringLiteral("v"));
        // Lane 0 of edge 2: the bus crossed the junction and ended on the outgoing road.
        QCOMPARE(trip.value(QStringLiteral("arrivalLane")).toString(), QStringLiteral("2_0"));
        // Equals the duration in the route file, which shows that the bus really served the stop
        // and did not just pass it.
        QCOMPARE(trip.value(QStringLiteral("stopTime")).toDouble(), 5.0);
        // Detector output named "NUL" is discarded, not written to a file.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("NUL"))));
    }

    // A signalised junction that no link passes, and bus stops longer than
    // their lane or reaching before its start: SUMO loads them.
    void sumoLoadsJunctionWithoutLinksAndLongStops()
    {
        const QString sumo = SUMONet::sumo_exe(false);
        if (!QFileInfo(sumo).isExecutable())
            QSKIP("SUMO is not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        NormalEdge road(QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("11"),
                        line({{0, 0}, {10, 0}}));
        const LanePtr lane = road.addLane(50, 3.2, line({{0, -1.6}, {10, -1.6}}), vcAll, false);
        TypedJunction start(QStringLiteral("10"), QStringLiteral("dead_end"), QPointF(0, 0));
        TypedJunction signal(
            QStringLiteral("11"), QStringLiteral("traffic_light"), QPointF(11, 0),
            GeoShape(QVector<QPointF>{{10, 0}, {12, 0}, {12, -3.2}, {10, -3.2}, {10, 0}}));
        signal.addIncomingLanes(&road);
        // Sorting is run on an empty list on purpose; the count then confirms that the signal is
        // written without any link.
        signal.sortConnections();
        QCOMPARE(signal.connectionsCount(), 0);

        const QString netFile = dir.filePath(QStringLiteral("e.net.xml"));
        QVERIFY(writeFile(netFile, [&](QXmlStreamWriter &w) {
            w.writeStartElement(QStringLiteral("net"));
            w.writeAttribute(QStringLiteral("version"), QStringLiteral("0.13"));
            road.save(w);
            for (SUMOJunction *j : {&start, &signal}) {
                j->saveTlLogic(w);
                j->save(w);
            }
            w.writeEndElement();
        }));

        FakeStop longStop;
        longStop.m_name = QStringLiteral("long");
        longStop.m_pos = QPointF(5, -5);
        // Three times the length of the 10 m lane, so no position along it could make the stop
        // fit.
        longStop.m_length = 30;
        FakeStop earlyStop;
        earlyStop.m_name = QStringLiteral("early");
        // Only 1 m from the start of the lane: a stop of 8 m centred here would begin at -3 m.
        earlyStop.m_pos = QPointF(1, -5);
        earlyStop.m_length = 8;
        ModelBusStop longBusStop(&longStop, lane);
        ModelBusStop earlyBusStop(&earlyStop, lane);
        const QString addFile = dir.filePath(QStringLiteral("e.add.xml"));
        QVERIFY(writeFile(addFile, [&](QXmlStreamWriter &w) {
            w.writeStartElement(QStringLiteral("additional"));
            longBusStop.save(w);
            earlyBusStop.save(w);
            w.writeEndElement();
        }));

        // There is no route file, as only loading is under test; a few empty seconds of simulation
        // are enough.
        const QByteArray err =
            runSumo(sumo, dir.path(),
                    {QStringLiteral("-n"), netFile, QStringLiteral("-a"), addFile,
                     QStringLiteral("--end"), QStringLiteral("10"),
                     QStringLiteral("--no-step-log")});
        QVERIFY2(!err.startsWith("SUMO "), err.constData());
        QVERIFY2(!err.contains("Error"), err.constData());
    }

private:
    // Owns the connections handed to it and deletes them when it goes out of scope. Add each
    // pointer once and delete it nowhere else.
    struct Links
    {
        QList<SUMOConnection *> all;
        ~Links() { qDeleteAll(all); }
        void own(SUMOConnection *c) { all << c; }
    };
};

// Compares the lookup in SUMONet with what Qt finds on PATH and with the directory in SUMO_HOME.
// Whatever the machine lacks leads to a skip, not a failure.
class TestSUMOProgramsInstalled : public QObject
{
    Q_OBJECT
private slots:
    // The installed SUMO is found through SUMO_HOME and through PATH alone,
    // and answers version 1.
    void installedSumo_data()
    {
        QTest::addColumn<bool>("withHome");
        QTest::newRow("SUMO_HOME") << true;
        QTest::newRow("PATH") << false;
    }
    void installedSumo()
    {
        QFETCH(bool, withHome);
        // Both this path and SUMO_HOME are read before the environment is changed below, so they
        // describe the machine as it was set up.
        const QString installed = QStandardPaths::findExecutable(QStringLiteral("sumo"));
        if (installed.isEmpty())
            QSKIP("SUMO is not installed");
        const QString home = qEnvironmentVariable("SUMO_HOME");
        if (withHome && home.isEmpty())
            QSKIP("SUMO_HOME is not set");
        EnvironmentGuard guard;
        // PATH keeps its value in both rows. The second row passes a null string for the home
        // directory, so the lookup has to manage with PATH.
        EnvironmentGuard::set(qEnvironmentVariable("PATH"), withHome ? home : QString());

        const QString sumo = SUMONet::sumo_exe(false);
        QVERIFY(QFileInfo(sumo).isAbsolute());
        QVERIFY(QFileInfo(sumo).isExecutable());
        // Canonical paths are compared because the same program may be reached through a symbolic
        // link in one of the two lookups.
        QCOMPARE(QFileInfo(sumo).canonicalFilePath(), QFileInfo(installed).canonicalFilePath());
        // cleanPath drops a trailing slash and one is added back, so "/opt/sumo" and "/opt/sumo/"
        // both give the prefix "/opt/sumo/", which a sibling such as "/opt/sumo-old" does not
        // match.
        if (withHome)
            QVERIFY(sumo.startsWith(QDir::cleanPath(home) + QLatin1Char('/')));
        QVERIFY(QFileInfo(SUMONet::sumo_exe(true)).isExecutable());
        QVERIFY(SUMONet::isSumoVersionV1());
        QCOMPARE(SUMONet::fileNameDelim(), QChar(','));
        for (const char *tool : {"netconvert", "od2trips"}) {
            const QFileInfo path(SUMONet::sumo_tool_path(QLatin1String(tool)));
            QVERIFY2(path.isExecutable(), tool);
            // The tools must come from the same directory as the sumo program, so that programs of
            // two installations are not mixed.
            QCOMPARE(path.absolutePath(), QFileInfo(sumo).absolutePath());
        }
    }

    void toolsDirectoryOfTheInstallation()
    {
        const QString home = qEnvironmentVariable("SUMO_HOME");
        const QString script = QDir(home).filePath(QStringLiteral("tools/randomTrips.py"));
        // An installation may come without the Python scripts, so the script itself is checked and
        // not just the variable.
        if (home.isEmpty() || !QFileInfo::exists(script))
            QSKIP("no SUMO tools directory");
        QCOMPARE(QFileInfo(SUMONet::sumo_tool_path(QStringLiteral("randomTrips.py")))
                     .canonicalFilePath(),
                 QFileInfo(script).canonicalFilePath());
    }
};

KAV_TEST(TestSUMOItemsInSumo)
KAV_TEST(TestSUMOProgramsInstalled)
#include "tst_sumo_ext.moc"
