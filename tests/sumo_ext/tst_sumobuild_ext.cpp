// The SUMO model of the fixture networks, written as a network file by the
// items themselves, loaded and driven through by the installed SUMO.
#include "sumofixtures.h"
#include "sumorun.h"
#include "testregistry.h"

#include "sumo/platform.h"
#include "sumo/sumonet.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace SumoFixture;
using namespace SumoRun;

namespace {

// The ids of the vehicles that arrived, from a trip-info file.
QStringList arrivals(const QString &path)
{
    QStringList ids;
    QFile file(path);
    // A file that cannot be opened gives an empty list, the same as a run in which no vehicle
    // arrived.
    if (!file.open(QIODevice::ReadOnly))
        return ids;
    QXmlStreamReader reader(&file);
    // A parse error also ends the loop, so a file cut short still gives the ids read before the
    // break.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("tripinfo"))
            ids << reader.attributes().value(QStringLiteral("id")).toString();
    }
    return ids;
}

} // namespace

// Each row takes one fixture through the whole chain: the network becomes a model, the model is
// written as network, additional and route files, SUMO runs on the three, and the trips it reports
// are compared with the vehicles sent.
class TestSUMOModelInSumo : public QObject
{
    Q_OBJECT
private slots:
    // SUMO loads the network file of each fixture with its detectors and
    // bus stops, and a vehicle on each of the network's routes arrives.
    void sumoLoadsTheModel_data()
    {
        QTest::addColumn<int>("fixture");
        QTest::newRow("straight road") << 0;
        QTest::newRow("T junction") << 1;
        QTest::newRow("four arms") << 2;
    }
    void sumoLoadsTheModel()
    {
        QFETCH(int, fixture);
        const QString sumo = SUMONet::sumo_exe(false);
        // A missing program skips the row instead of failing it.
        if (!QFileInfo(sumo).isExecutable())
            QSKIP("SUMO is not installed");
        // The directory and the files in it are removed when the function returns.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        Network net;
        // Values other than 0 and 1 build the four-arm junction, so a new row needs its own branch
        // here.
        if (fixture == 0) {
            buildStraightRoad(&net);
        } else if (fixture == 1) {
            buildTJunction(&net);
        } else {
            buildFourArmJunction(&net);
            // Its walking area with a single item is left out.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid WalkingArea"));
        }
        SUMONetPrivate model(&net);
        // Without routes both lists compared at the end would be empty, and the test would pass
        // with nothing driven.
        QVERIFY(!model.routeEdges.isEmpty());

        const QString netFile = dir.filePath("model.net.xml");
        QVERIFY(writeFile(netFile, [&](QXmlStreamWriter &w) {
            w.writeStartElement("net");
            w.writeAttribute("version", "0.13");
            writeModel(model, w, false);
            w.writeEndElement();
        }));
        const QString addFile = dir.filePath("model.add.xml");
        QVERIFY(writeFile(addFile, [&](QXmlStreamWriter &w) {
            w.writeStartElement("additional");
            for (SUMODetector *detector : qAsConst(model.detectors))
                detector->save(w);
            for (SUMOBusStop *stop : qAsConst(model.busStops))
                stop->save(w);
            w.writeEndElement();
        }));
        QStringList vehicles;
        const QString routeFile = dir.filePath("model.rou.xml");
        QVERIFY(writeFile(routeFile, [&](QXmlStreamWriter &w) {
            w.writeStartElement("routes");
            for (auto it = model.routeEdges.cbegin(); it != model.routeEdges.cend(); ++it) {
                // The id is taken before the list grows and the departure after it: the first
                // vehicle is v0 departing at 1, the second v1 at 2. Departures therefore rise
                // through the file, as SUMO expects of a route file.
                const QString id = "v" + QString::number(vehicles.size());
                vehicles << id;
                w.writeStartElement("vehicle");
                w.writeAttribute("id", id);
                w.writeAttribute("depart", QString::number(vehicles.size()));
                w.writeStartElement("route");
                w.writeAttribute("edges", idsOf(it.value()).join(' '));
                w.writeEndElement();
                w.writeEndElement();
            }
            w.writeEndElement();
        }));

        // A vehicle still under way at 300 has no trip entry and so counts as not arrived.
        const QByteArray err = runSumo(sumo, dir.path(),
                                       {"-n", netFile, "-a", addFile, "-r", routeFile, "--end",
                                        "300", "--no-step-log", "--tripinfo-output", "trips.xml"});
        // Other text, such as a plain warning, does not fail the run.
        QVERIFY2(!err.startsWith("SUMO "), err.constData());
        QVERIFY2(!err.contains("Error"), err.constData());
        // The order counts too: trips must be listed as v0, v1 and so on.
        QCOMPARE(arrivals(dir.filePath("trips.xml")), vehicles);
    }
};

KAV_TEST(TestSUMOModelInSumo)
#include "tst_sumobuild_ext.moc"
