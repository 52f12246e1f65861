// Legacy networks that load but hold odd pieces export into files that SUMO
// and netconvert accept, or the export refuses them naming the object: a
// loop edge under a crossing, detectors beyond the ends of their lanes and
// connections.
#include "legacysumorun.h"
#include "looparm.h"
#include "sumofixture.h"
#include "testregistry.h"

#include "legacy/control/detector.h"
#include "legacy/road/connection.h"
#include "legacy/sumo/sumonet.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace LegacySumoRun;

namespace {

enum Case { LoopUnderCrossing, DetectorsBeyondLanes };

// The four-arm fixture with one odd piece; the ids of the objects the
// export may name when it refuses the network.
bool buildCase(SumoFixture &f, Case which, QStringList *named)
{
    if (!f.net.load(QStringLiteral(KAV_FIXTURES_DIR "/legacy/four-arms.kvl")))
        return false;
    switch (which) {
    case LoopUnderCrossing: {
        // The north arm turned into an edge from the centre round a block
        // back to it, a crosswalk over it at the centre.
        Edge *loop = loopArm(qobject_cast<Node *>(f.net.findObject(2)),
                             qobject_cast<Node *>(f.net.findObject(3)));
        if (!loop || loop->start() != loop->end())
            return false;
        QMetaObject::invokeMethod(&f.net, "updateGeometry");
        CrossWalk *crossing = f.crosswalk(loop->lane(0), loop->lane(loop->lanesCount() - 1), 4,
                                          loop->start());
        *named << QString::number(loop->id()) << QString::number(crossing->id());
        break;
    }
    case DetectorsBeyondLanes: {
        // A detector 30 m beyond the end of every lane and of every
        // connection.
        for (Lane *lane : f.net.findChildren<Lane *>()) {
            auto *detector = new Detector(lane);
            detector->setDistance(lane->length() + 30);
            f.net.addItem(detector, 0);
            *named << QString::number(detector->id());
        }
        for (Connection *connection : f.net.findChildren<Connection *>()) {
            auto *detector = new Detector(connection);
            detector->setDistance(connection->skeleton().length() + 30);
            f.net.addItem(detector, 0);
            *named << QString::number(detector->id());
        }
        break;
    }
    }
    return true;
}

} // namespace

class TestLegacySumoLoadableExt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_sumo = sumoProgram(QStringLiteral("sumo"));
        m_netconvert = sumoProgram(QStringLiteral("netconvert"));
    }

    void acceptedOrRefused_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("loop edge under a crossing") << int(LoopUnderCrossing);
        QTest::newRow("detectors beyond their lanes") << int(DetectorsBeyondLanes);
    }

    void acceptedOrRefused()
    {
        QFETCH(int, which);
        REQUIRE_PROGRAM(m_sumo);
        REQUIRE_PROGRAM(m_netconvert);
        SumoFixture f;
        QStringList named;
        QVERIFY2(buildCase(f, Case(which), &named), qPrintable(f.net.errorString()));
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto refusedNaming = [&named](const QString &message) {
            for (const QString &id : qAsConst(named)) {
                if (message.contains(id))
                    return true;
            }
            return false;
        };
        if (!exporter->saveAsProject(dir.path())) {
            QVERIFY2(refusedNaming(exporter->errorString()), qPrintable(exporter->errorString()));
            return;
        }
        // SUMO loads the network with its detectors, bus stops and routes.
        QStringList arguments = {QStringLiteral("-n"), exporter->netFileName(),
                                 QStringLiteral("--end"), QStringLiteral("1"),
                                 QStringLiteral("--no-step-log"), QStringLiteral("true")};
        QStringList additionals;
        for (const QString &file : {exporter->detectorFileName(), exporter->busStopsFileName()}) {
            if (QFileInfo::exists(QDir(dir.path()).filePath(file)))
                additionals << file;
        }
        if (!additionals.isEmpty())
            arguments << QStringLiteral("-a") << additionals.join(QLatin1Char(','));
        const Run sumo = run(m_sumo, dir.path(), arguments);
        QVERIFY2(sumo.exitCode == 0 && !sumo.output.contains(QLatin1String("Error")),
                 qPrintable(sumo.output));

        // netconvert builds a network from the converter input, and SUMO
        // loads that one too.
        QTemporaryDir source;
        QVERIFY(source.isValid());
        if (!exporter->saveAsSource(source.path())) {
            QVERIFY2(refusedNaming(exporter->errorString()), qPrintable(exporter->errorString()));
            return;
        }
        const Run convert = run(m_netconvert, source.path(),
                                {QStringLiteral("-n"), exporter->nodeFileName(), QStringLiteral("-e"),
                                 exporter->edgeFileName(), QStringLiteral("-x"),
                                 exporter->connectionFileName(), QStringLiteral("-o"),
                                 QStringLiteral("converted.net.xml"),
                                 QStringLiteral("--no-turnarounds"), QStringLiteral("true")});
        QVERIFY2(convert.exitCode == 0 && !convert.output.contains(QLatin1String("Error")),
                 qPrintable(convert.output));
        const Run converted = run(m_sumo, source.path(),
                                  {QStringLiteral("-n"), QStringLiteral("converted.net.xml"),
                                   QStringLiteral("--end"), QStringLiteral("1"),
                                   QStringLiteral("--no-step-log"), QStringLiteral("true")});
        QVERIFY2(converted.exitCode == 0 && !converted.output.contains(QLatin1String("Error")),
                 qPrintable(converted.output));
    }

private:
    QString m_sumo;
    QString m_netconvert;
};

KAV_TEST(TestLegacySumoLoadableExt)
#include "tst_loadable_ext.moc"
