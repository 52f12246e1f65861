// The export run of the legacy dialog with Debian's SUMO programs judging
// what it writes: sumo runs the project, netconvert converts the source
// files, od2trips makes the pedestrian trips.
#include "testregistry.h"

#include "exportrun.h"

using namespace LegacyExportTest;

namespace {

// Runs sumo on the project of the export directory for the seconds given;
// its error output when it fails.
QByteArray runSumo(const QString &directory, const QString &project, int seconds)
{
    QProcess sumo;
    sumo.setWorkingDirectory(directory);
    sumo.start(QStandardPaths::findExecutable(QStringLiteral("sumo")),
               {QStringLiteral("-c"), project, QStringLiteral("--end"), QString::number(seconds),
                QStringLiteral("--no-step-log")});
    if (!sumo.waitForFinished(120000))
        return "sumo did not end";
    if (sumo.exitStatus() != QProcess::NormalExit || sumo.exitCode() != 0)
        return "sumo failed: " + sumo.readAllStandardError();
    return QByteArray();
}

} // namespace

class TestLegacyExportExt : public QObject
{
    Q_OBJECT
private slots:
    // Native format, no matrix: the SUMO GUI gets the project and the
    // words of the command-line field in the export directory, and sumo
    // runs the project for a minute.
    void nativeProject()
    {
        ExportRun run;
        run.open();
        run.check("startAfterExport");
        run.field<QLineEdit>("cmdLine")->setText(QStringLiteral(" --delay  100 "));
        run.dialog->accept();
        QCOMPARE(run.messages.texts, QStringList());
        QVERIFY(run.accepted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(run.root.guiRecord()), 10000);
        const QStringList started = recorded(run.root.guiRecord());
        QCOMPARE(started.size(), 5);
        QCOMPARE(QFileInfo(started.at(0)).canonicalFilePath(),
                 QFileInfo(run.out.path()).canonicalFilePath());
        QCOMPARE(started.mid(1, 1), QStringList(QStringLiteral("-c")));
        QCOMPARE(QFileInfo(run.file(started.at(2))).canonicalFilePath(),
                 QFileInfo(run.fileEnding(QStringLiteral(".sumocfg"))).canonicalFilePath());
        QCOMPARE(started.mid(3), (QStringList{"--delay", "100"}));
        QCOMPARE(runSumo(run.out.path(), started.at(2), 60), QByteArray());
    }

    // Source format with double processing: netconvert runs twice and sumo
    // loads the network it made.
    void sourceTwice()
    {
        const QString netconvert = QStandardPaths::findExecutable(QStringLiteral("netconvert"));
        ExportRun run({{QStringLiteral("netconvert"),
                        "echo run >> \"$KAV_NETCONVERT_RUNS\"\nexec '" + netconvert.toUtf8()
                            + "' \"$@\""}});
        QTemporaryDir counter;
        const QString runs = counter.filePath(QStringLiteral("runs"));
        qputenv("KAV_NETCONVERT_RUNS", QFile::encodeName(runs));
        run.open();
        run.field<QRadioButton>("srcFormat")->setChecked(true);
        run.check("doubleProcessing");
        run.dialog->accept();
        qunsetenv("KAV_NETCONVERT_RUNS");
        QCOMPARE(run.answerer.seen.size(), 0);
        QCOMPARE(run.messages.texts, QStringList());
        QVERIFY(run.accepted());
        QCOMPARE(readAll(runs), QByteArray("run\nrun\n"));
        const QString project = run.fileEnding(QStringLiteral(".sumocfg"));
        QVERIFY(!run.fileEnding(QStringLiteral(".net.xml")).isEmpty());
        QCOMPARE(runSumo(run.out.path(), project, 30), QByteArray());
    }

    // The legacy sample exported with its demand matrix runs in SUMO; so
    // does its export when the matrix asks for the right turns, which the
    // junction's connections do not make, and for the north arm's left turn,
    // which leads into a tram and bus lane only: those pairs are left out
    // with a warning that names them.
    void sampleDemandMatrix_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("the sample's matrix") << QString() << QStringList();
        QTest::newRow("pairs cars cannot drive asked for")
            << "0 300 80 60 280 0 70 50 90 60 0 40 70 40 30 0"
            << QStringList{"warning: No route joins these pairs of the demand matrix; their flows "
                           "were left out: West arm -> South arm, East arm -> North arm, "
                           "North arm -> West arm, North arm -> East arm, South arm -> East arm"};
    }

    void sampleDemandMatrix()
    {
        QFETCH(QString, content);
        QFETCH(QStringList, messages);
        ExportRun run;
        QVERIFY(run.net.net->load(QStringLiteral(KAV_SOURCE_DIR "/examples/legacy-junction.kvl")));
        auto *matrix = run.net.net->findChild<CustomObject *>(QStringLiteral("ODMatrix"));
        QVERIFY(matrix);
        if (!content.isEmpty())
            matrix->findChild<CustomObject *>(QStringLiteral("Content"))->setProperty("#text", content);
        run.open();
        run.check("useODMatrix");
        QCOMPARE(run.field<QComboBox>("matrices")->currentText(), QStringLiteral("Morning peak"));
        run.dialog->accept();
        QCOMPARE(run.messages.texts, messages);
        QVERIFY(run.accepted());
        const QByteArray routes = readAll(run.fileEnding(QStringLiteral(".rou.xml")));
        QCOMPARE(routes.count("<flow "), 7);
        QCOMPARE(runSumo(run.out.path(), run.fileEnding(QStringLiteral(".sumocfg")), 900),
                 QByteArray());
    }

    // Measured counts of both ways through the junction run in SUMO; so do
    // they with a count that turns round on the west arm, which the junction
    // has no link for: that count is left out with a warning (SUMO found no
    // route for its vehicles and quit).
    void measuredCounts_data()
    {
        QTest::addColumn<bool>("uTurn");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("straight on both ways") << false << QStringList();
        QTest::newRow("U-turn counted")
            << true
            << QStringList{"warning: No route joins these pairs of the measured counts; their "
                           "flows were left out: West arm -> West arm"};
    }

    void measuredCounts()
    {
        QFETCH(bool, uTurn);
        QFETCH(QStringList, messages);
        ExportRun run({}, false);
        Edge *west = run.net.westEdge;
        Edge *east = run.net.eastEdge;
        west->setObjectName(QStringLiteral("West arm"));
        east->setObjectName(QStringLiteral("East arm"));
        QList<QPair<Edge *, Edge *>> pairs{{west, east}, {east, west}};
        if (uTurn)
            pairs.append(qMakePair(west, west));
        run.net.addCounts(pairs, 120);
        run.open();
        run.check("useMeasData");
        run.dialog->accept();
        QVERIFY(run.accepted());
        QCOMPARE(runSumo(run.out.path(), run.fileEnding(QStringLiteral(".sumocfg")), 3600),
                 QByteArray());
        const QByteArray routes = readAll(run.fileEnding(QStringLiteral(".rou.xml")));
        QCOMPARE(routes.count("<flow "), 2);
        QCOMPARE(run.messages.texts, messages);
    }

    // A pedestrian matrix of three sidewalks: od2trips writes the trips,
    // which lose their schema location, and the project lists them after
    // the user's additional files.
    void pedestrianTrips()
    {
        ExportRun run;
        run.net.addMatrix("PedestrianMatrix", QStringLiteral("walkers"),
                          run.net.ids({run.net.westEdge->lane(0), run.net.eastEdge->lane(0),
                                       run.net.eastEdge->lane(3)}),
                          QStringLiteral("0 20 10 20 0 0 10 0 0"));
        run.open();
        run.check("useODPedMatrix");
        run.field<QLineEdit>("additionalFiles")->setText(QStringLiteral("extra.add.xml"));
        run.dialog->accept();
        QCOMPARE(run.answerer.seen.size(), 0);
        QCOMPARE(run.messages.texts, QStringList());
        QVERIFY(run.accepted());
        const QByteArray odPed = readAll(run.file(QStringLiteral("od_ped.txt")));
        QCOMPARE(odPed.count('\n'), 17);
        const QByteArray trips = readAll(run.file(QStringLiteral("ped.trips.xml")));
        QVERIFY(trips.contains("<trip") || trips.contains("<person"));
        QVERIFY(!trips.contains("noNamespaceSchemaLocation"));
        const QByteArray project = readAll(run.fileEnding(QStringLiteral(".sumocfg")));
        QVERIFY2(project.contains("extra.add.xml,ped.trips.xml\""), project.constData());
    }
};

KAV_TEST(TestLegacyExportExt)
#include "tst_exportrun_ext.moc"
