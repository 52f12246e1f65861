// A loop of the legacy network (an arm of the four-arm fixture turned into
// an edge from the centre round a block back to it) exported as the
// converter's input: the installed
// netconvert converts it without errors or ignored edges, and SUMO runs the
// converted network with the export's routes and bus stops.
#include "legacysumorun.h"
#include "looparm.h"
#include "sumofixture.h"
#include "legacy/sumo/sumonet.h"
#include "testregistry.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace LegacySumoRun;

class TestLegacySumoLoopExt : public QObject
{
    Q_OBJECT

private slots:
    void loopConvertsAndRuns_data()
    {
        QTest::addColumn<int>("d1");
        QTest::addColumn<int>("d2");
        QTest::newRow("north and east arms") << 2 << 3;
        QTest::newRow("south and west arms") << 4 << 5;
    }

    void loopConvertsAndRuns()
    {
        QFETCH(int, d1);
        QFETCH(int, d2);
        const QString netconvert = sumoProgram(QStringLiteral("netconvert"));
        REQUIRE_PROGRAM(netconvert);
        const QString sumo = sumoProgram(QStringLiteral("sumo"));
        REQUIRE_PROGRAM(sumo);

        SumoFixture f;
        QVERIFY(f.net.load(QStringLiteral(KAV_FIXTURES_DIR "/legacy/four-arms.kvl")));
        // Two arms of one junction are not joined into a loop; a loop that a
        // document holds is exported all the same.
        QVERIFY(!f.net.joinNodes(qobject_cast<Node *>(f.net.findObject(d1)),
                                 qobject_cast<Node *>(f.net.findObject(d2))));
        Edge *loop = loopArm(qobject_cast<Node *>(f.net.findObject(d1)),
                             qobject_cast<Node *>(f.net.findObject(d2)));
        QVERIFY(loop);
        QCOMPARE(loop->start(), loop->end());
        QMetaObject::invokeMethod(&f.net, "updateGeometry");
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY2(exporter->saveAsSource(dir.path()), qPrintable(exporter->errorString()));

        const Run convert = run(netconvert, dir.path(),
                                {QStringLiteral("-n"), exporter->nodeFileName(), QStringLiteral("-e"),
                                 exporter->edgeFileName(), QStringLiteral("-x"),
                                 exporter->connectionFileName(), QStringLiteral("-o"),
                                 exporter->netFileName(), QStringLiteral("--no-turnarounds"),
                                 QStringLiteral("true")});
        if (!convert.output.isEmpty())
            qInfo("netconvert:\n%s", qPrintable(convert.output));
        QCOMPARE(convert.exitCode, 0);
        QVERIFY(!convert.output.contains(QLatin1String("Error")));
        QVERIFY(!convert.output.contains(QLatin1String("self-looped")));
        QVERIFY(QFileInfo(QDir(dir.path()).filePath(exporter->netFileName())).size() > 0);

        QStringList arguments = {QStringLiteral("-n"), exporter->netFileName(),
                                 QStringLiteral("-r"), exporter->routeFileName(),
                                 QStringLiteral("--end"), QStringLiteral("30"),
                                 QStringLiteral("--no-step-log"), QStringLiteral("true")};
        if (QFileInfo::exists(QDir(dir.path()).filePath(exporter->busStopsFileName())))
            arguments << QStringLiteral("-a") << exporter->busStopsFileName();
        const Run simulation = run(sumo, dir.path(), arguments);
        if (!simulation.output.isEmpty())
            qInfo("sumo:\n%s", qPrintable(simulation.output));
        QCOMPARE(simulation.exitCode, 0);
        QVERIFY2(!simulation.output.contains(QLatin1String("Error")), qPrintable(simulation.output));
    }
};

KAV_TEST(TestLegacySumoLoopExt)
#include "tst_loop_ext.moc"
