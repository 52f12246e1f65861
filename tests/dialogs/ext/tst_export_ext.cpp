// The export dialog's output judged by the installed SUMO: the file sets it
// writes run in SUMO, its converters run for real.
#include "testregistry.h"

#include "dialogtestenv.h"

#include "../../sumo_ext/sumorun.h"

#include "sumo/platform.h"
#include "sumo/sumonet.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>

using namespace DialogTest;
namespace Platform = Kavrela::Platform;

namespace {

// Exports a sample network through the dialog and lets the installed SUMO programs judge the
// written files. The tests share one path: load the sample, fill the form, call accept(), then run
// the simulator on the export directory or read what a started program left there. ModalAnswerer,
// where used, closes and records any window that accept() opens, so an empty record means an
// export without complaints. runSample() gives the simulator's output, and a text starting with
// "SUMO " counts as failure.
const QString sumoBin = QStringLiteral("/usr/share/sumo/bin");

QString sumo()
{
    return QDir(sumoBin).filePath(Platform::programName(QStringLiteral("sumo")));
}

// Runs the exported configuration from dir for 60 simulated seconds. The arguments in more come
// after the fixed ones, so a test can add options without repeating the configuration. Callers
// look only at the start of the returned bytes; other output, such as warnings, does not fail a
// test.
QByteArray runSample(const QString &dir, const QStringList &more = QStringList())
{
    return SumoRun::runSumo(sumo(), dir,
                            QStringList{QStringLiteral("-c"), QStringLiteral("fourarm.sumocfg"),
                                        QStringLiteral("--end"), QStringLiteral("60")}
                                + more);
}

} // namespace

class TestExportExt : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A failure in initTestCase() makes Qt Test leave out the remaining functions of the
        // class, so a missing SUMO is reported once and not by every test.
        if (!QFileInfo::exists(sumo()))
            QFAIL("SUMO is not installed in /usr/share/sumo/bin");
    }

    void nativeProject()
    {
        // Declared before the dialog and therefore destroyed after it, so settings the dialog
        // still touches while closing stay within the sandbox.
        SettingsSandbox settings;
        SampleNetwork sample;
        QVERIFY(sample.load());
        QTemporaryDir dir;
        SUMOExportDlga dialog(&sample.network, nullptr, samplePath());
        setExportDir(dialog, dir.path());
        widget<QLineEdit>(dialog, "sumoRoot")->setText(sumoBin);
        // Has to exist before accept(): a modal window opened there runs its own event loop, and
        // only the answerer's timer firing inside that loop can close it.
        ModalAnswerer answerer;
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(answerer.seen.size(), 0);
        const QByteArray errors = runSample(dir.path());
        QVERIFY2(!errors.startsWith("SUMO "), errors.constData());
    }

    // netconvert, seen through a wrapper that counts its runs, converts the
    // source files twice; SUMO runs the result.
    void sourceWithDoubleProcessing()
    {
        if (!QCoreApplication::arguments().contains(QStringLiteral("--ext-export")))
            QSKIP("needs the program argument --ext-export");
        SettingsSandbox settings;
        SampleNetwork sample;
        QVERIFY(sample.load());
        QTemporaryDir root;
        // The wrapper adds one line to this file for each run, then replaces itself with the real
        // netconvert through exec, so the exit code and output reach the dialog unchanged. The
        // quotes keep paths and arguments with spaces whole.
        const QString counter = root.filePath(QStringLiteral("runs"));
        QVERIFY(SumoTest::writeProgram(
            root.filePath(Platform::programName(QStringLiteral("netconvert"))),
            "echo run >> '" + counter.toUtf8() + "'\nexec '" + sumoBin.toUtf8()
                + "/netconvert' \"$@\""));
        // The form rejects a SUMO root without the sumo-gui program, so the folder holding the
        // wrapper needs a link to it as well.
        QVERIFY(QFile::link(QDir(sumoBin).filePath(Platform::programName("sumo-gui")),
                            root.filePath(Platform::programName("sumo-gui"))));
        QTemporaryDir dir;
        SUMOExportDlga dialog(&sample.network, nullptr, samplePath());
        setExportDir(dialog, dir.path());
        widget<QLineEdit>(dialog, "sumoRoot")->setText(root.path());
        widget<QRadioButton>(dialog, "srcFormat")->setChecked(true);
        widget<QCheckBox>(dialog, "doubleProcessing")->setChecked(true);
        ModalAnswerer answerer;
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Prints what the windows said before the count is checked, since the comparison below
        // would report only a number.
        for (const SeenWindow &window : qAsConst(answerer.seen))
            qWarning() << window.title << window.text;
        QCOMPARE(answerer.seen.size(), 0);
        // Exactly two lines: one run would mean that the second pass was left out, three that a
        // conversion was repeated.
        QCOMPARE(readAll(counter), QByteArray("run\nrun\n"));
        const QByteArray errors = runSample(dir.path());
        QVERIFY2(!errors.startsWith("SUMO "), errors.constData());
    }

    // od2trips turns the pedestrian matrix into trips that SUMO runs beside
    // the flows of the vehicle matrix.
    void matrices()
    {
        SettingsSandbox settings;
        SampleNetwork sample;
        QVERIFY(sample.load());
        SampleDemand demand = addDemand(sample.network);
        // One matrix for each path through the export: the passenger matrix stays with the flows,
        // the pedestrian one has to pass through od2trips.
        addMatrix(sample.network, QStringLiteral("cars"), Kavrela::Lane::vcPassenger)
            ->setIntensity(demand.surroundings, demand.north, 120);
        addMatrix(sample.network, QStringLiteral("walkers"), Kavrela::Lane::vcPedestrian)
            ->setIntensity(demand.surroundings, demand.north, 200);
        QTemporaryDir dir;
        SUMOExportDlga dialog(&sample.network, nullptr, samplePath());
        setExportDir(dialog, dir.path());
        widget<QLineEdit>(dialog, "sumoRoot")->setText(sumoBin);
        widget<QGroupBox>(dialog, "useODMatrix")->setChecked(true);
        auto *list = widget<QListWidget>(dialog, "matrices");
        // Each row carries its check box as an item widget, so the box itself is ticked and not
        // the item's check state.
        for (int row = 0; row < list->count(); ++row)
            qobject_cast<QCheckBox *>(list->itemWidget(list->item(row)))->setChecked(true);
        ModalAnswerer answerer;
        dialog.accept();
        for (const SeenWindow &window : qAsConst(answerer.seen))
            qWarning() << window.title << window.text;
        QCOMPARE(answerer.seen.size(), 0);
        // The file exists only if the pedestrian matrix was really converted; a missing one would
        // fail the checks on its content.
        const QByteArray trips = readAll(dir.filePath(QStringLiteral("ped1.trips.xml")));
        QVERIFY(trips.contains("<routes"));
        QVERIFY(trips.contains("xmlns:xsi="));
        // The namespace declaration has to stay while the reference to a schema file must be gone
        // from the trips.
        QVERIFY(!trips.contains("noNamespaceSchemaLocation"));
        // SUMO is given nothing but the configuration, so trips not named in it would never be
        // loaded and the run below would prove nothing about them.
        QVERIFY(readAll(dir.filePath(QStringLiteral("fourarm.sumocfg"))).contains("ped1.trips.xml"));
        // The sample's sidewalks do not join the zones' edges into one
        // walking network: SUMO drops the trips it cannot route.
        const QByteArray errors =
            runSample(dir.path(), {QStringLiteral("--ignore-route-errors"), QStringLiteral("true")});
        QVERIFY2(!errors.startsWith("SUMO "), errors.constData());
    }
};

// SUMO's GUI started after the export runs to the end; needs a display.
class TestSumoGuiExt : public QObject
{
    Q_OBJECT
private slots:
    void guiRunsToTheEnd()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs a display (run under xvfb-run)");
        SettingsSandbox settings;
        SampleNetwork sample;
        QVERIFY(sample.load());
        QTemporaryDir dir;
        SUMOExportDlga dialog(&sample.network, nullptr, samplePath());
        // Problems; the note of the finished export is an information.
        QStringList messages;
        // Connected before accept() so that no message of the export is missed. Information is
        // left out, which lets the final check demand an empty list.
        QObject::connect(&dialog, &SUMOExportDlga::logMessage,
                         [&messages](const QString &text, QtMsgType type) {
                             if (type != QtInfoMsg)
                                 messages << text;
                         });
        setExportDir(dialog, dir.path());
        widget<QLineEdit>(dialog, "sumoRoot")->setText(sumoBin);
        widget<QSpinBox>(dialog, "simDelay")->setValue(0);
        widget<QCheckBox>(dialog, "startAfterExport")->setChecked(true);
        // Without --start and --quit-on-end the GUI would wait for a user. The summary's name is
        // relative, so the file lands in the export directory only if the program is started
        // there.
        widget<QLineEdit>(dialog, "cmdLine")
            ->setText(QStringLiteral("--start --quit-on-end --end 60 --summary-output summary.xml"));
        dialog.accept();
        QCOMPARE(messages, QStringList());
        // The summary is complete only when the run ended.
        const QString summary = dir.filePath(QStringLiteral("summary.xml"));
        // accept() does not wait for the GUI, so the file is read again and again for up to 60
        // seconds until its closing tag is there.
        QTRY_VERIFY_WITH_TIMEOUT(readAll(summary).contains("</summary>"), 60000);
        // With --end 60 and steps of one second the last step written is the one at 59.00, which
        // shows that the run was not cut short.
        QVERIFY(readAll(summary).contains("time=\"59.00\""));
    }
};

KAV_TEST(TestExportExt)
KAV_TEST(TestSumoGuiExt)
#include "tst_export_ext.moc"
