// The export run of the SUMO export dialog against stand-ins of the
// simulator build and of SUMO's converters.
#include "testregistry.h"

#include "dialogtestenv.h"
#include "readonlydirectory.h"

#include "../control/demandfixtures.h"

#include "control/route.h"
#include "model/customobject.h"
#include "sumo/platform.h"
#include "sumo/sumonet.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimeEdit>

#include <cmath>
#include <limits>

#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>

using namespace DialogTest;
namespace Platform = Kavrela::Platform;

namespace {

QString programIn(const QString &dir, const char *name)
{
    return QDir(dir).filePath(Platform::programName(QLatin1String(name)));
}

// A SUMO root stand-in: sumo-gui that does nothing, and the converters given.
bool makeRoot(const QString &dir, const QList<QPair<const char *, QByteArray>> &programs)
{
    // Written even for an empty list: a root made from {} holds sumo-gui and no converter, which
    // is how the converter tests get a root where netconvert is missing.
    if (!SumoTest::writeProgram(programIn(dir, "sumo-gui"), "exit 0"))
        return false;
    for (const auto &program : programs) {
        if (!SumoTest::writeProgram(programIn(dir, program.first), program.second))
            return false;
    }
    return true;
}

// The dialog's messages; the closing note of a finished export (an
// information) apart.
struct Messages : QObject
{
    // Holds whatever is not an information. A test that compares this list with an empty one
    // therefore demands a run without warnings as well as without errors.
    QStringList texts;
    QStringList notes;
    void connectTo(SUMOExportDlga &dialog)
    {
        // The context object is this, so the connection ends with whichever of the two goes first.
        // The tests declare Messages after the dialog and so destroy it before the dialog; a
        // message sent after that must not reach a dead list.
        QObject::connect(&dialog, &SUMOExportDlga::logMessage, this,
                         [this](const QString &text, QtMsgType type) {
                             // The type is folded into the text so that one comparison covers
                             // both. A critical "X" is kept as "X", while a warning "X" becomes
                             // "not critical: X" and fails a test that expects a critical one.
                             if (type == QtInfoMsg)
                                 notes << text;
                             else
                                 texts << (type == QtCriticalMsg ? text : "not critical: " + text);
                         });
    }
};

// Rows count from 0 over the whole list, whatever the class of the matrix. The tests rely on a row
// being the position in which the matrix was added to the network.
void checkRow(SUMOExportDlga &dialog, int row, bool checked)
{
    auto *list = widget<QListWidget>(dialog, "matrices");
    // The row must exist and carry a check box as its item widget, since the result of the cast is
    // used directly.
    qobject_cast<QCheckBox *>(list->itemWidget(list->item(row)))->setChecked(checked);
}

// The flows of the route file as "from>to:vehsPerHour:type".
QStringList flows(const QString &path)
{
    QStringList list;
    QFile file(path);
    // A file that cannot be opened gives one entry that no flow can produce. An empty list would
    // look the same as a route file without flows, which pedestrianMatrix expects.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no file>")};
    QXmlStreamReader reader(&file);
    // readNextStartElement() returns false at every closing tag, not only at the end of the file.
    // The atEnd() part keeps the loop alive across closing tags, and the readNext() below steps
    // past them. A parse error also counts as the end, so a broken file cannot loop for ever.
    while (reader.readNextStartElement() || !reader.atEnd()) {
        if (reader.isStartElement() && reader.name() == QLatin1String("flow")) {
            const QXmlStreamAttributes a = reader.attributes();
            // For example, fromTaz 137, toTaz 138, vehsPerHour 12 and type t_passenger give
            // "137>138:12:t_passenger". An attribute that is missing leaves its place empty, so it
            // shows up in the comparison.
            list << a.value("fromTaz").toString() + ">" + a.value("toTaz").toString() + ":"
                        + a.value("vehsPerHour").toString() + ":" + a.value("type").toString();
        }
        if (!reader.isStartElement())
            reader.readNext();
    }
    return list;
}

// A stand-in of od2trips that writes its output file (the argument after
// "-o") as od2trips does, and records its arguments.
const QByteArray od2tripsStandin =
    "printf '%s\\n' \"$@\" > od2trips.args\n"
    "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=$2; shift; done\n"
    "printf '%s\\n' '<?xml version=\"1.0\" encoding=\"UTF-8\"?>' "
    "'<routes xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xsi:noNamespaceSchemaLocation=\"http://sumo.dlr.de/xsd/routes_file.xsd\">' "
    "'    <trip id=\"0\" depart=\"0.00\" fromTaz=\"ped137\" toTaz=\"ped138\"/>' "
    "'    <note xsi:noNamespaceSchemaLocation=\"unclosed/>' '</routes>' > \"$out\"\n";

// Whether the process of that id is gone: no longer there, or ended and
// waiting only for its parent to collect it.
bool processGone(const QByteArray &pid)
{
    // The id comes from a file that echo wrote, so it ends with a line break that trimmed() takes
    // off. Text that is no number counts as "not gone": a caller that waits for the end then fails
    // instead of passing by accident.
    bool ok = false;
    const int id = pid.trimmed().toInt(&ok);
    if (!ok)
        return false;
    // Signal 0 sends nothing; the call only tells whether such a process can be signalled. A
    // failure is taken to mean that it is gone.
    if (::kill(pid_t(id), 0) != 0)
        return true;
    // A process that has ended still answers kill() until its parent collects it, so its state has
    // to be read as well. Where there is no such file under /proc, the process counts as still
    // there.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state letter follows the program name, which stands in parentheses and may itself
    // contain a closing one, hence the search from the end. From "4711 (sleep) Z 1" the rest after
    // the last parenthesis is "Z 1", and the Z marks an ended process that was not collected yet.
    const int end = line.lastIndexOf(')');
    return end >= 0 && line.mid(end + 1).trimmed().startsWith('Z');
}

} // namespace

class TestExportRun : public QObject
{
    Q_OBJECT
private slots:
    // Covers rounding, direction, a value that is no number and the choice of rows in one export.
    // Rows 0 and 1 are checked, row 2 is not, and two flows are expected out of the values set.
    void matrixFlows()
    {
        SettingsSandbox settings;
        ModalAnswerer modalGuard;
        SampleNetwork sample;
        QVERIFY(sample.load());
        SampleDemand demand = addDemand(sample.network);
        Kavrela::OdMatrix *cars =
            addMatrix(sample.network, QStringLiteral("cars"), Kavrela::Lane::vcPassenger);
        // The flow must come out as 12: the fraction is cut off, not rounded, since 12.9 would
        // round to 13.
        cars->setIntensity(demand.surroundings, demand.north, 12.9);
        // One cell holds both directions of a pair. The value set from the surroundings to the
        // north arm is its forward value, and the reverse stays 0. A reverse of 0 must give no
        // flow, because the expected list has none from the north arm for passenger cars.
        QCOMPARE(cars->cells().size(), 1);
        QCOMPARE(cars->cells().first()->reverse, 0.0);
        Kavrela::OdMatrix *trucks =
            addMatrix(sample.network, QStringLiteral("trucks"), Kavrela::Lane::vcTruck);
        // The first call fixes the cell's direction: forward runs from the north arm to the
        // surroundings. The second call, with the ends swapped, sets the reverse value of the same
        // cell, so the 7.2 survives the next line.
        trucks->setIntensity(demand.north, demand.surroundings, 5);
        trucks->setIntensity(demand.surroundings, demand.north, 7.2);
        // Replaces the 5 set above with a value that is no number. That direction must vanish from
        // the route file while the other direction of the same cell is still written, as 7.
        trucks->cells().first()->forward = std::numeric_limits<double>::quiet_NaN();
        Kavrela::OdMatrix *unchecked =
            addMatrix(sample.network, QStringLiteral("unchecked"), Kavrela::Lane::vcBus);
        // The value is well above the others and of a class of its own, so a flow of this matrix
        // in the route file could not be missed. Its row is left unchecked.
        unchecked->setIntensity(demand.surroundings, demand.north, 50);

        QTemporaryDir dir;
        SUMOExportDlga dialog(&sample.network, nullptr, samplePath());
        setExportDir(dialog, dir.path());
        widget<QGroupBox>(dialog, "useODMatrix")->setChecked(true);
        checkRow(dialog, 0, true);
        checkRow(dialog, 1, true);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const QString north = QString::number(demand.north->id());
        QStringList written = flows(dir.filePath(QStringLiteral("fourarm.rou.xml")));
        // Sorted because the order in which the flows are written is not part of what is tested.
        // The 137 in the expected texts is the id of the surroundings in the sample network.
        written.sort();
        QCOMPARE(written,
                 QStringList({"137>" + north + ":12:t_passenger", "137>" + north + ":7:t_truck"}));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("fourarm.taz.xml"))));
        // Row 0 is checked here but holds passenger cars. An input file for od2trips belongs to
        // pedestrian matrices alone.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("od_ped0.txt"))));
    }

    // The row of the list numbers the pedestrian files; od2trips's output
    // loses its schema location and joins the configuration.
    void pedestrianMatrix()
    {
        SettingsSandbox settings;
        SampleNetwork sample;
        QVERIFY(sample.load());
        SampleDemand demand = addDemand(sample.network);
        // The cars get a value and stay unchecked, so the empty route file expected at the end
        // shows that the check box decides, not the presence of values.
        addMatrix(sample.network, QStringLiteral("cars"), Kavrela::Lane::vcPassenger)
            ->setIntensity(demand.surroundings, demand.north, 100);
        addMatrix(sample.network, QStringLiteral("buses"), Kavrela::Lane::vcBus);
        Kavrela::OdMatrix *walkers =
            addMatrix(sample.network, QStringLiteral("walkers"), Kavrela::Lane::vcPedestrian);
        walkers->setIntensity(demand.surroundings, demand.north, 30);
        walkers->setIntensity(demand.north, demand.surroundings, 12.34);

        QTemporaryDir root;
        QVERIFY(makeRoot(root.path(), {{"od2trips", od2tripsStandin}}));
        QTemporaryDir dir;
        SUMOExportDlga dialog(&sample.network, nullptr, samplePath());
        setExportDir(dialog, dir.path());
        widget<QLineEdit>(dialog, "sumoRoot")->setText(root.path());
        widget<QGroupBox>(dialog, "useODMatrix")->setChecked(true);
        // The walkers were added third and so stand in row 2. The files must be called od_ped2.txt
        // and ped2.trips.xml although this is the only pedestrian matrix; a count of pedestrian
        // matrices would have given 0.
        checkRow(dialog, 2, true);
        // Made just before the run, so the list of seen message boxes holds those of the export
        // alone. None may appear when od2trips succeeds.
        ModalAnswerer answerer;
        dialog.accept();
        QCOMPARE(answerer.seen.size(), 0);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("od_ped0.txt"))));
        const QString north = QString::number(demand.north->id()).toUtf8();
        // Zone ids get the prefix ped, the columns are parted by tabs and the values have one
        // decimal: 30 becomes 30.0 and 12.34 becomes 12.3. The two directions of the cell give one
        // line each. The matrix id in the comment line is taken from the object because it is
        // assigned when the matrix is made.
        QCOMPARE(readAll(dir.filePath(QStringLiteral("od_ped2.txt"))),
                 QByteArray("$OR;D2\n* From-Time  To-Time\n0.00 1.00\n* Factor\n1.00\n"
                            "* matrix id = ")
                     + QByteArray::number(walkers->id())
                     + "\nped137\tped" + north.toUtf8() + "\t30.0\nped" + north.toUtf8()
                     + "\tped137\t12.3\n");
        QCOMPARE(QString::fromUtf8(readAll(dir.filePath(QStringLiteral("od2trips.args"))))
                     .split('\n', Qt::SkipEmptyParts),
                 QStringList({"--pedestrians", "true", "--taz-files", "fourarm.taz.xml", "-d",
                              QDir(dir.path()).absoluteFilePath(QStringLiteral("od_ped2.txt")),
                              "-o", "ped2.trips.xml"}));
        QCOMPARE(readAll(dir.filePath(QStringLiteral("ped2.trips.xml"))),
                 QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<routes xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                            "    <trip id=\"0\" depart=\"0.00\" fromTaz=\"ped137\" "
                            "toTaz=\"ped138\"/>\n"
                            "    <note xsi:noNamespaceSchemaLocation=\"unclosed/>\n"
                            "</routes>\n"));
        QVERIFY(readAll(dir.filePath(QStringLiteral("fourarm.sumocfg"))).contains("ped2.trips.xml"));
        // Only the unchecked cars: no flow.
        QCOMPARE(flows(dir.filePath(QStringLiteral("fourarm.rou.xml"))), QStringList());
    }

    // Links that stand in the export directory under the names of its
    // files are replaced by the files; what they point to stays as it was.
    // The launchers run for their owner, as a user's own script does.
    void linksInExportDirectoryReplaced()
    {
        SettingsSandbox settings;
        ModalAnswerer modalGuard;
        StandinSimulator simulator;
        SampleNetwork sample;
        QVERIFY(sample.load());
        SampleDemand demand = addDemand(sample.network);
        addMatrix(sample.network, QStringLiteral("cars"), Kavrela::Lane::vcPassenger);
        addMatrix(sample.network, QStringLiteral("buses"), Kavrela::Lane::vcBus);
        // Third in the list, so its files carry the number 2, which is why od_ped2.txt and
        // ped2.trips.xml are among the names below. A value is set so that the matrix has
        // something to write.
        addMatrix(sample.network, QStringLiteral("walkers"), Kavrela::Lane::vcPedestrian)
            ->setIntensity(demand.surroundings, demand.north, 30);
        QTemporaryDir root;
        QVERIFY(makeRoot(root.path(), {{"od2trips", od2tripsStandin}}));
        QTemporaryDir dir;
        QTemporaryDir outside;
        // The widget-state file and od2trips' output among them: od2trips
        // writes its output itself, and a link there is gone before it runs.
        const QStringList names{"od_ped2.txt", "fourarm.net.xml", "fourarm.sumocfg",
                                "run_experiment.bat", "run_experiment.sh", "experiment.ini",
                                "ped2.trips.xml"};
        // Each link gets a target of its own with known content. If the export wrote through a
        // link, the text of the target would change and show which file was concerned.
        for (const QString &name : names) {
            const QString target = outside.filePath(name);
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("outside\n");
            file.close();
            QVERIFY(QFile::link(target, dir.filePath(name)));
        }
        SUMOExportDlga dialog(&sample.network, nullptr, samplePath());
        setExportDir(dialog, dir.path());
        widget<QLineEdit>(dialog, "sumoRoot")->setText(root.path());
        widget<QGroupBox>(dialog, "useODMatrix")->setChecked(true);
        checkRow(dialog, 2, true);
        // Needed for the launcher scripts, which are among the names checked. Nothing is started,
        // because startAfterExport is not touched here.
        widget<QCheckBox>(dialog, "use_dorudedave")->setChecked(true);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        for (const QString &name : names) {
            const QFileInfo written(dir.filePath(name));
            // isFile() follows a link and would be true for one that points to a file, so
            // isSymLink() has to be asked as well.
            QVERIFY2(written.isFile() && !written.isSymLink(), qPrintable(name));
            QVERIFY2(readAll(written.filePath()) != "outside\n", qPrintable(name));
            QCOMPARE(readAll(outside.filePath(name)), QByteArray("outside\n"));
            // A change of permissions on a path also follows a link. The launchers are made
            // runnable, so setting their mode through a link would leave the target outside
            // runnable even if its content stayed the same.
            QCOMPARE(QFile::permissions(outside.filePath(name)) & QFileDevice::ExeOwner,
                     QFileDevice::Permissions());
        }
        for (const char *name : {"run_experiment.bat", "run_experiment.sh"}) {
            const QFileDevice::Permissions permissions =
                QFile::permissions(dir.filePath(QLatin1String(name)));
            // The owner must be able to run the script; the next check demands that neither the
            // group nor others can.
            QVERIFY(permissions & QFileDevice::ExeOwner);
            QCOMPARE(permissions & (QFileDevice::ExeGroup | QFileDevice::ExeOther),
                     QFileDevice::Permissions());
        }
    }

    // Launchers that stand in the export directory already, open to
    // everybody, get the mode of new ones: run by their owner alone and
    // written by nobody else.
    void existingLaunchersGetTheirMode()
    {
        SettingsSandbox settings;
        ModalAnswerer modalGuard;
        StandinSimulator simulator;
        SampleNetwork sample;
        QVERIFY(sample.load());
        QTemporaryDir root;
        // The root holds sumo-gui alone, which is enough here: no converter is needed for this
        // export.
        QVERIFY(makeRoot(root.path(), {}));
        QTemporaryDir dir;
        const QStringList names{"run_experiment.bat", "run_experiment.sh"};
        for (const QString &name : names) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old\n");
            file.close();
            // Qt's permissions use one hexadecimal digit each for owner, user, group and others,
            // unlike the octal mode of chmod. 0x7777 therefore means read, write and run for
            // everyone, the widest mode a launcher could have been left with.
            QVERIFY(file.setPermissions(QFileDevice::Permissions(0x7777)));
        }
        SUMOExportDlga dialog(&sample.network, nullptr, samplePath());
        setExportDir(dialog, dir.path());
        widget<QLineEdit>(dialog, "sumoRoot")->setText(root.path());
        widget<QCheckBox>(dialog, "use_dorudedave")->setChecked(true);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        for (const QString &name : names) {
            const QFileDevice::Permissions permissions = QFile::permissions(dir.filePath(name));
            // Checked first because the mode alone would not show whether the old script was
            // replaced or merely had its permissions changed.
            QVERIFY2(readAll(dir.filePath(name)) != "old\n", qPrintable(name));
            QVERIFY(permissions & QFileDevice::ExeOwner);
            // Writing and running must both be off for the group and for others. Reading is not
            // part of the mask, so it may be on or off.
            QCOMPARE(permissions & (QFileDevice::WriteGroup | QFileDevice::WriteOther
                                    | QFileDevice::ExeGroup | QFileDevice::ExeOther),
                     QFileDevice::Permissions());
        }
    }

    // An od2trips that fails does not undo the export: the dialog is still accepted, one message
    // box tells of the error, and the configuration leaves out the trips file that was never made.
    void od2tripsFailure()
    {
        SettingsSandbox settings;
        SampleNetwork sample;
        QVERIFY(sample.load());
        SampleDemand demand = addDemand(sample.network);
        addMatrix(sample.network, QStringLiteral("walkers"), Kavrela::Lane::vcPedestrian)
            ->setIntensity(demand.surroundings, demand.north, 30);
        QTemporaryDir root;
        // Writes to the error stream and ends with 1, so the message can be checked for both: the
        // exit code and the program's own words.
        QVERIFY(makeRoot(root.path(), {{"od2trips", "echo 'Error: no zones' >&2\nexit 1"}}));
        QTemporaryDir dir;
        SUMOExportDlga dialog(&sample.network, nullptr, samplePath());
        setExportDir(dialog, dir.path());
        widget<QLineEdit>(dialog, "sumoRoot")->setText(root.path());
        widget<QGroupBox>(dialog, "useODMatrix")->setChecked(true);
        checkRow(dialog, 0, true);
        ModalAnswerer answerer;
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen.first().title, QStringLiteral("od2trips errors"));
        const QString text = answerer.seen.first().text;
        // The message opens with the command line, the program given by its full path in the SUMO
        // root. Only the start is compared, since the arguments after it hold the temporary
        // directory.
        QVERIFY2(text.startsWith(programIn(root.path(), "od2trips") + " --pedestrians true"),
                 qPrintable(text));
        QVERIFY2(text.contains("exit code 1"), qPrintable(text));
        QVERIFY2(text.contains("Error: no zones"), qPrintable(text));
        // The walkers are the only matrix and stand in row 0, so their trips would be called ped0.
        // Naming a file that does not exist would leave a configuration that cannot be loaded.
        QVERIFY(!readAll(dir.filePath(QStringLiteral("fourarm.sumocfg"))).contains("ped0"));
    }

    // An invalid SUMO root: the files are written, nothing is started.
    void invalidRootStartsNothing()
    {
        SettingsSandbox settings;
        ModalAnswerer modalGuard;
        StandinSimulator simulator;
        SampleNetwork sample;
        QVERIFY(sample.load());
        QTemporaryDir dir;
        QTemporaryDir conf;
        QVERIFY(QFile::copy(QStringLiteral(KAV_FIXTURES_DIR "/dialogs/simul.ini"),
                            conf.filePath(QStringLiteral("simul.ini"))));
        // Kept as bytes, to show after the run that the settings file of the simulator was not
        // rewritten at all, not even with the same meaning in another layout.
        const QByteArray simulBefore = readAll(conf.filePath(QStringLiteral("simul.ini")));
        SUMOExportDlga dialog(&sample.network, nullptr, samplePath());
        setExportDir(dialog, dir.path());
        // A path inside the export directory that nothing creates, so it is sure not to be a SUMO
        // root.
        widget<QLineEdit>(dialog, "sumoRoot")->setText(dir.filePath(QStringLiteral("none")));
        widget<QCheckBox>(dialog, "use_dorudedave")->setChecked(true);
        // A start is asked for, as are the simulator's launchers, so their absence below is the
        // effect of the root and not of the form.
        widget<QCheckBox>(dialog, "startAfterExport")->setChecked(true);
        widget<QLineEdit>(dialog, "tlConfigDir")->setText(conf.path());
        // Without a changed value an update of simul.ini might write back the same bytes, and the
        // comparison with the copy taken above would prove nothing.
        widget<QLineEdit>(dialog, "rpcHost")->setText(QStringLiteral("changed"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("fourarm.sumocfg"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("fourarm.net.xml"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("experiment.ini"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("run_experiment.bat"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("run_experiment.sh"))));
        QCOMPARE(readAll(conf.filePath(QStringLiteral("simul.ini"))), simulBefore);
        QCOMPARE(simulator.started(), QStringList());
    }

    // The first two values go to the dialog's constructor, the next four into the form, and the
    // last two are what must come out: the words the simulator receives and the text after the
    // program's name in a Windows launcher. A tlId of -1 stands for none given, and an invalid
    // QTime leaves the start time off.
    void simulatorArguments_data()
    {
        QTest::addColumn<int>("tlId");
        QTest::addColumn<QString>("confDir");
        QTest::addColumn<QString>("tlConfigDir");
        QTest::addColumn<QString>("tlList");
        QTest::addColumn<QString>("cmdLine");
        QTest::addColumn<QTime>("startTime");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("batLine");
        // The part each row shares: the words that every start has, in front of whatever the row
        // adds.
        const QStringList base{"-sumoconf", "fourarm.sumocfg", "-tldef", "fourarm.tldef.xml"};
        QTest::newRow("given tl_id and conf_dir")
            << 7 << "/sim/conf" << "" << "" << "" << QTime()
            << base + QStringList{"-conf-dir", "/sim/conf", "-tl-list", "7"}
            << QByteArray(" -sumoconf fourarm.sumocfg -tldef fourarm.tldef.xml -conf-dir "
                          "/sim/conf -tl-list 7");
        // 0 is a proper id and not "none". It must win over the 5 typed into the form, so a test
        // of the id for being nonzero would break this row.
        QTest::newRow("tl_id 0 is given") << 0 << "" << "" << "5" << "" << QTime()
                                          << base + QStringList{"-tl-list", "0"}
                                          << QByteArray(" -sumoconf fourarm.sumocfg -tldef "
                                                        "fourarm.tldef.xml -tl-list 0");
        // With nothing passed to the constructor, the form's texts are used. The directory with a
        // blank stays one argument, and the script has to quote it, while 1,2 needs no quotes.
        QTest::newRow("texts of the form")
            << -1 << "" << "my conf" << "1,2" << "" << QTime()
            << base + QStringList{"-conf-dir", "my conf", "-tl-list", "1,2"}
            << QByteArray(" -sumoconf fourarm.sumocfg -tldef fourarm.tldef.xml -conf-dir "
                          "\"my conf\" -tl-list 1,2");
        QTest::newRow("empty texts") << -1 << "" << "" << "" << "" << QTime() << base
                                     << QByteArray(" -sumoconf fourarm.sumocfg -tldef "
                                                   "fourarm.tldef.xml");
        // The command line is cut at blanks, and runs of blanks give no empty words: "  --end   60
        // " becomes --end and 60. A lone dash parts the user's words from those of the export, and
        // 07:05 is written as 7:5, without leading zeros.
        QTest::newRow("words and time")
            << -1 << "" << "" << "" << "  --end   60 " << QTime(7, 5)
            << base + QStringList{"-time", "7:5", "-", "--end", "60"}
            << QByteArray(" -sumoconf fourarm.sumocfg -tldef fourarm.tldef.xml -time 7:5 - "
                          "--end 60");
        // Each word would do something if a shell read it: make one of the files p1 to p4, expand
        // a variable, or join commands. In the Windows script such words stand in double quotes, a
        // quote inside is doubled and so is a percent sign, so %PATH% is written as "%%PATH%%".
        // The list of arguments holds the words unchanged.
        QTest::newRow("hostile words")
            << -1 << "/x\"&echo pwned>p1\"" << "" << "1;touch p2"
            << "$(touch p3) `touch p4` 'q' %PATH% & |" << QTime()
            << base + QStringList{"-conf-dir", "/x\"&echo pwned>p1\"", "-tl-list", "1;touch p2",
                                  "-", "$(touch", "p3)", "`touch", "p4`", "'q'", "%PATH%", "&", "|"}
            << QByteArray(" -sumoconf fourarm.sumocfg -tldef fourarm.tldef.xml -conf-dir "
                          "\"/x\"\"&echo pwned>p1\"\"\" -tl-list \"1;touch p2\" - \"$(touch\" "
                          "\"p3)\" \"`touch\" \"p4`\" \"'q'\" \"%%PATH%%\" \"&\" \"|\"");
    }

    // The detached start, the launcher scripts and what sh makes of them.
    void simulatorArguments()
    {
        QFETCH(int, tlId);
        QFETCH(QString, confDir);
        QFETCH(QString, tlConfigDir);
        QFETCH(QString, tlList);
        QFETCH(QString, cmdLine);
        QFETCH(QTime, startTime);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, batLine);
        SettingsSandbox settings;
        ModalAnswerer modalGuard;
        StandinSimulator simulator;
        SampleNetwork sample;
        QVERIFY(sample.load());
        QTemporaryDir dir;
        // The directory and the id are passed as a caller would pass them; the remaining values
        // are typed into the form below. Where both are present, the rows expect the ones given
        // here to win.
        SUMOExportDlga dialog(&sample.network, nullptr, samplePath(), confDir, tlId);
        Messages messages;
        messages.connectTo(dialog);
        setExportDir(dialog, dir.path());
        widget<QCheckBox>(dialog, "use_dorudedave")->setChecked(true);
        widget<QCheckBox>(dialog, "startAfterExport")->setChecked(true);
        widget<QLineEdit>(dialog, "tlConfigDir")->setText(tlConfigDir);
        widget<QLineEdit>(dialog, "tlList")->setText(tlList);
        widget<QLineEdit>(dialog, "cmdLine")->setText(cmdLine);
        // A row without a time must leave the box unchecked, since a time in the form alone adds
        // no argument to the expected words.
        if (startTime.isValid()) {
            widget<QCheckBox>(dialog, "changeStartTime")->setChecked(true);
            widget<QTimeEdit>(dialog, "experimentStartTime")->setTime(startTime);
        }
        QVERIFY(widget<QLineEdit>(dialog, "sumoRoot")->toolTip().isEmpty());
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(messages.texts, QStringList());
        // The end of the export and where it went.
        QCOMPARE(messages.notes,
                 QStringList{"Exported to SUMO into " + QDir::toNativeSeparators(dir.path())});
        // The simulator is started detached and outlives accept(), so there is no process object
        // to wait for. The file it writes is the sign that it has run.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(simulator.output()), 10000);
        const QStringList started = simulator.started();
        // The first recorded entry is the working directory, the others are the arguments. Both
        // paths are made canonical because the temporary directory may be reached through a link,
        // in which case the two spellings differ.
        QCOMPARE(QFileInfo(started.value(0)).canonicalFilePath(),
                 QFileInfo(dir.path()).canonicalFilePath());
        QCOMPARE(started.mid(1), arguments);

        const QString bat = dir.filePath(QStringLiteral("run_experiment.bat"));
        QVERIFY(QFile::permissions(bat) & QFileDevice::ExeOwner);
        QCOMPARE(QFile::permissions(bat) & (QFileDevice::ExeGroup | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
#ifdef Q_OS_WIN
        // The stand-in under either name of the build.
        const QByteArray script = readAll(bat);
        // The script starts with the program in double quotes, so a quote followed by a blank ends
        // it. With the program cut out, the opening quote and the text after the closing one
        // remain, and that is compared with batLine, which starts with the blank.
        const int programEnd = script.indexOf("\" ");
        QCOMPARE(QFileInfo(QString::fromUtf8(script.mid(1, programEnd - 1))).absolutePath(),
                 QStringLiteral(KAV_STANDIN_DIR));
        QCOMPARE(script.left(1) + script.mid(programEnd + 1), "\"" + batLine + "\n");
#else
        Q_UNUSED(batLine)
        // Both scripts are shell scripts here, as sh or the system runs
        // either: each hands the simulator the same words, and no word of
        // the settings is run.
        const QString sh = dir.filePath(QStringLiteral("run_experiment.sh"));
        QVERIFY(QFile::permissions(sh) & QFileDevice::ExeOwner);
        // Both names hold the same text here, so a difference between the runs below could come
        // only from how the script is started.
        QCOMPARE(readAll(bat), readAll(sh));
        // The shell reads either file, and the last entry hands the .bat to the system with no
        // shell named, which needs its permission to run.
        const QList<QStringList> commands{{QStringLiteral("sh"), sh},
                                          {QStringLiteral("sh"), bat},
                                          {bat}};
        for (const QStringList &command : commands) {
            // Takes away the record of the start before, so that what is read afterwards comes
            // from this command. The check also fails if the start before left no record.
            QVERIFY(QFile::remove(simulator.output()));
            QProcess shell;
            shell.setWorkingDirectory(dir.path());
            shell.start(command.first(), command.mid(1));
            QVERIFY2(shell.waitForFinished(10000), qPrintable(command.join(' ')));
            QCOMPARE(shell.exitCode(), 0);
            // The first entry is skipped because it is the directory. The rest must equal the
            // words of the detached start, so quoting for the shell may neither add nor lose a
            // character.
            QCOMPARE(simulator.started().mid(1), arguments);
            // The scripts run in the export directory, so a word that was executed would leave its
            // file there. For instance, "$(touch p3)" outside of proper quotes would create p3.
            for (const char *marker : {"p1", "p2", "p3", "p4"})
                QVERIFY2(!QFile::exists(dir.filePath(QLatin1String(marker))),
                         qPrintable(command.join(' ') + ": " + marker));
        }
#endif
    }

    // A line break fits no script line: the start happens, no launcher is
    // written, and the user is told.
    void controlCharacterWritesNoLauncher()
    {
        SettingsSandbox settings;
        ModalAnswerer modalGuard;
        StandinSimulator simulator;
        SampleNetwork sample;
        QVERIFY(sample.load());
        QTemporaryDir dir;
        // The value holds a line break followed by a command. In a script the second half would
        // become a line of its own, so no launcher can carry it.
        SUMOExportDlga dialog(&sample.network, nullptr, samplePath(),
                              QStringLiteral("conf\ntouch p"), -1);
        Messages messages;
        messages.connectTo(dialog);
        setExportDir(dialog, dir.path());
        widget<QCheckBox>(dialog, "use_dorudedave")->setChecked(true);
        widget<QCheckBox>(dialog, "startAfterExport")->setChecked(true);
        dialog.accept();
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("run_experiment.bat"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("run_experiment.sh"))));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(simulator.output()), 10000);
        // Entry 0 is the directory and entries 1 to 4 are the words every start has, so the
        // directory option begins at 5. The line break arrives unchanged because the words are
        // passed directly to the process and no shell splits them.
        QCOMPARE(simulator.started().mid(5), QStringList({"-conf-dir", "conf\ntouch p"}));
    }

    // The simulator disappeared after it was chosen: its failed start is
    // reported; the launcher names it still.
    void failedStartIsReported()
    {
        SettingsSandbox settings;
        ModalAnswerer modalGuard;
        // Held by a pointer so that it can be destroyed in the middle of the test, after the
        // dialog has been built with it in place and before the export runs.
        auto simulator = std::make_unique<StandinSimulator>();
        SampleNetwork sample;
        QVERIFY(sample.load());
        QTemporaryDir dir;
        SUMOExportDlga dialog(&sample.network, nullptr, samplePath());
        Messages messages;
        messages.connectTo(dialog);
        setExportDir(dialog, dir.path());
        widget<QCheckBox>(dialog, "use_dorudedave")->setChecked(true);
        widget<QCheckBox>(dialog, "startAfterExport")->setChecked(true);
        simulator.reset();
        SumoTest::EnvironmentGuard guard;
        QTemporaryDir emptyPath;
        // The search path then leads to an empty directory, so the simulator cannot be found there
        // under its name either. This has to come after the reset and before accept().
        SumoTest::EnvironmentGuard::set(emptyPath.path(), QStringLiteral("/usr/share/sumo"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // One message and no more: the failed start is told once, and the export itself counts as
        // done, as the accepted result shows.
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts.first().startsWith("Error start "), qPrintable(messages.texts.first()));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("run_experiment.bat"))));
    }

    // SUMO's GUI gets the project and the words of the command line.
    void sumoGuiArguments()
    {
        SettingsSandbox settings;
        ModalAnswerer modalGuard;
        SampleNetwork sample;
        QVERIFY(sample.load());
        QTemporaryDir home;
        // The recording program takes the name of SUMO's GUI, so a start of the GUI leaves the
        // same kind of record as a start of the simulator.
        QVERIFY(QFile::copy(QStringLiteral(KAV_STANDIN_DIR "/dovazododere"),
                            programIn(home.path(), "sumo-gui")));
        StandinSimulator simulator;
        SumoTest::EnvironmentGuard::set(qEnvironmentVariable("PATH"), home.path());
        QTemporaryDir dir;
        SUMOExportDlga dialog(&sample.network, nullptr, samplePath());
        setExportDir(dialog, dir.path());
        QCOMPARE(widget<QLineEdit>(dialog, "sumoRoot")->text(), home.path());
        widget<QCheckBox>(dialog, "startAfterExport")->setChecked(true);
        widget<QLineEdit>(dialog, "cmdLine")->setText(QStringLiteral(" --start  --end 60 "));
        dialog.accept();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(simulator.output()), 10000);
        const QStringList started = simulator.started();
        QCOMPARE(QFileInfo(started.value(0)).canonicalFilePath(),
                 QFileInfo(dir.path()).canonicalFilePath());
        // The project comes first and the user's words follow, cut at blanks as for the simulator
        // but without the lone dash between them.
        QCOMPARE(started.mid(1), QStringList({"-c", "fourarm.sumocfg", "--start", "--end", "60"}));
        // Launchers belong to the simulator build, whose box is not checked in this test.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("run_experiment.bat"))));
    }

    // Run as the editor will: exec(), Ok; a failed save leaves the dialog
    // open and Ok runs everything again.
    void failedSaveStaysOpen()
    {
        SettingsSandbox settings;
        ModalAnswerer modalGuard;
        SampleNetwork sample;
        QVERIFY(sample.load());
        QTemporaryDir dir;
        // A directory where the network file should go.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("fourarm.net.xml")));
        SUMOExportDlga dialog(&sample.network, nullptr, samplePath());
        dialog.viewRect = QRectF(30.3150, 59.9385, 0.002, 0.001);
        Messages messages;
        messages.connectTo(dialog);
        setExportDir(dialog, dir.path());
        int presses = 0;
        QTimer ok;
        // exec() blocks this function, so the button has to be pressed from a timer that fires
        // inside the dialog's own event loop. A QVERIFY that fails in here leaves only this
        // function object, not the test.
        QObject::connect(&ok, &QTimer::timeout, &dialog, [&] {
            // Another modal window may be on top, such as a message box of the export. Ok is
            // pressed only when the dialog itself is in front, so one press stands for one run.
            if (QApplication::activeModalWidget() != &dialog)
                return;
            ++presses;
            // The first run has failed at the directory by now. Removing the obstacle lets the
            // second run succeed, and removing experiment.ini, which the first run had written,
            // makes its return proof that the second run wrote everything again.
            if (presses == 2) {
                QVERIFY(QFile::remove(dir.filePath(QStringLiteral("experiment.ini"))));
                QVERIFY(QDir(dir.path()).rmdir(QStringLiteral("fourarm.net.xml")));
            }
            okButton(dialog)->click();
        });
        ok.start(50);
        // exec() returns only when the dialog closes. Accepted together with two presses shows
        // that the first press left it open.
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(presses, 2);
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("experiment.ini"))));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("fourarm.net.xml"))).isFile());
        QSettings memory;
        // Qt keeps the length of a stored array under the key size. After two presses there is one
        // entry, not two.
        QCOMPARE(memory.value(QStringLiteral("SUMOExport2/size")).toInt(), 1);
    }

    // A file of the export that is not written whole fails the export: the
    // dialog stays open with a message naming the file, no note of a
    // finished export comes, and the earlier export's files stay whole.
    void failedFileFailsExport_data()
    {
        // The name of the file that is blocked, which also decides how: the test function makes a
        // pipe, a directory or a read-only folder from it.
        QTest::addColumn<QString>("obstacle");
        // The %1 is filled with the path in the platform's spelling. The text stops at the colon
        // because the reason behind it comes from the system and differs between machines.
        QTest::addColumn<QString>("message");
        QTest::newRow("pipe at the widget-state file")
            << "experiment.ini" << "Error saving file %1: ";
        QTest::newRow("directory at the network file")
            << "fourarm.net.xml" << "Error save network file %1: ";
        QTest::newRow("directory at the launcher")
            << "run_experiment.bat" << "Error saving file %1: ";
        QTest::newRow("read-only folder of the simulator settings")
            << "simul.ini" << "Error saving file %1: ";
    }
    void failedFileFailsExport()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, message);
        SettingsSandbox settings;
        ModalAnswerer modalGuard;
        StandinSimulator simulator;
        SampleNetwork sample;
        QVERIFY(sample.load());
        QTemporaryDir root;
        QVERIFY(makeRoot(root.path(), {}));
        QTemporaryDir dir;
        QTemporaryDir conf;
        QVERIFY(QFile::copy(QStringLiteral(KAV_FIXTURES_DIR "/dialogs/simul.ini"),
                            conf.filePath(QStringLiteral("simul.ini"))));
        // A copy takes over the permissions of its source, which may be read-only. The first
        // export has to be able to update this file, or it would fail before the obstacle is in
        // place.
        QVERIFY(QFile::setPermissions(conf.filePath(QStringLiteral("simul.ini")),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // Builds a new dialog for each run and fills it in the same way, so the obstacle is the
        // only difference between the first and the second export. The messages go to an object of
        // the caller that outlives the dialog.
        const auto exportOnce = [&](Messages &messages) {
            SUMOExportDlga dialog(&sample.network, nullptr, samplePath());
            messages.connectTo(dialog);
            setExportDir(dialog, dir.path());
            widget<QLineEdit>(dialog, "sumoRoot")->setText(root.path());
            widget<QCheckBox>(dialog, "use_dorudedave")->setChecked(true);
            widget<QLineEdit>(dialog, "tlConfigDir")->setText(conf.path());
            dialog.accept();
            return dialog.result() == QDialog::Accepted;
        };
        // The undisturbed run. It shows that the settings work and leaves the files that the
        // failing run must not damage.
        Messages first;
        QVERIFY(exportOnce(first));
        QCOMPARE(first.texts, QStringList());
        QMap<QString, QByteArray> earlier;
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            earlier.insert(name, readAll(dir.filePath(name)));
        QVERIFY(earlier.contains(QStringLiteral("fourarm.net.xml")));
        // The widget state holds the time of its writing.
        earlier.remove(QStringLiteral("experiment.ini"));

        QString path = dir.filePath(obstacle);
        std::unique_ptr<KavTest::ReadOnlyDirectory> readOnly;
        // This file lies in the simulator's directory, not in the export directory. Its folder is
        // closed instead of the file being replaced, so that no new file can be made beside it.
        if (obstacle == QLatin1String("simul.ini")) {
            path = conf.filePath(obstacle);
            readOnly.reset(new KavTest::ReadOnlyDirectory(conf.path()));
            // Some users, such as root, can write in spite of the permissions. The obstacle would
            // then be none, so the row is skipped instead of failing.
            if (readOnly->writable())
                QSKIP("the directory cannot be made read-only here");
        } else {
            // A pipe or directory needs the name to be free. The file is also dropped from the
            // snapshot, as its old content is gone by the test's own doing.
            QVERIFY(QFile::remove(path));
            earlier.remove(obstacle);
            // A pipe can be opened like a file but does not keep what is written, so it tests
            // another way of failing than a directory, which cannot be opened for writing at all.
            if (obstacle == QLatin1String("experiment.ini"))
                QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            else
                QVERIFY(QDir(dir.path()).mkdir(obstacle));
        }
        Messages second;
        QVERIFY(!exportOnce(second));
        QVERIFY2(!second.texts.isEmpty(), "no message");
        const QString expected = message.arg(QDir::toNativeSeparators(path));
        // The last message counts, because others may come before it. It must be longer than the
        // expected start, so a message that ends at the colon without a reason fails.
        QVERIFY2(second.texts.constLast().startsWith(expected)
                     && second.texts.constLast().size() > expected.size(),
                 qPrintable(second.texts.join('\n')));
        QCOMPARE(second.notes, QStringList());
        readOnly.reset();
        // Every file of the first export other than the blocked one and the widget state must be
        // the same byte for byte. A file cut short by the failed run would show here.
        for (auto it = earlier.constBegin(); it != earlier.constEnd(); ++it)
            QVERIFY2(readAll(dir.filePath(it.key())) == it.value(), qPrintable(it.key()));
        // Hidden files are listed too, since a temporary file may have a name that starts with a
        // dot. None with .new- in its name may be left behind after the failure.
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : left)
            QVERIFY2(!name.contains(QStringLiteral(".new-")), qPrintable(name));
    }

    // Measured counts the route file leaves out are named: a count onto a
    // road that no link joins (SUMO found no route for its vehicles and
    // quit), a count from a road that does not start at the network's
    // border (a dead end that a road both ways reaches has two edges: such
    // counts were left out without a word), and every count of a network
    // with routes, which is written only for a network without them. The
    // export goes on.
    void measuredCountsLeftOut_data()
    {
        // Three switches shape the network: where the count leads, whether there is a route, and
        // whether a second edge leads back to the start. The last two columns give the number of
        // flows in the route file and the complete list of messages, where the prefix shows that
        // these are warnings and not errors.
        QTest::addColumn<bool>("across");
        QTest::addColumn<bool>("withRoute");
        QTest::addColumn<bool>("backToStart");
        QTest::addColumn<int>("countedFlows");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("along the road") << false << false << false << 1 << QStringList();
        QTest::newRow("onto a road no link joins")
            << true << false << false << 0
            << QStringList{"not critical: No route joins these pairs of the measured counts; "
                           "their flows were left out: Main in -> Side out"};
        QTest::newRow("from a road both ways")
            << false << false << true << 0
            << QStringList{"not critical: Measured counts are written from an edge that starts "
                           "at a node of no other edge to one that ends at such a node; the "
                           "flows of these pairs were left out: Main in -> Main out"};
        QTest::newRow("network with a route")
            << false << true << false << 0
            << QStringList{"not critical: The network has routes: its measured counts were not "
                           "written, they are written only for a network without routes"};
    }
    void measuredCountsLeftOut()
    {
        QFETCH(bool, across);
        QFETCH(bool, withRoute);
        QFETCH(bool, backToStart);
        QFETCH(int, countedFlows);
        QFETCH(QStringList, expected);
        SettingsSandbox settings;
        ModalAnswerer modalGuard;
        QGraphicsScene scene;
        Kavrelga::Networkg net(&scene);
        // Two edges in a row over three nodes. The first starts and the last ends at a node of no
        // other edge, which is what a measured count needs to be written.
        const DemandTest::Chain road = DemandTest::buildChain(&net, 2);
        // A second road beside the first, joined to it by no link.
        QList<Kavrela::Node *> nodes;
        for (int i = 0; i <= 2; ++i)
            nodes << DemandTest::addNode(&net, QPointF(i * 100, 300));
        Kavrela::Edge *sideIn = DemandTest::addEdge(&net, nodes.at(0), nodes.at(1));
        Kavrela::Edge *sideOut = DemandTest::addEdge(&net, nodes.at(1), nodes.at(2));
        DemandTest::addConnection(&net, sideIn->lane(0), sideOut->lane(0));
        // The messages name the pairs by these names, so they are set to make the expected texts
        // readable and fixed.
        road.edges.at(0)->setObjectName(QStringLiteral("Main in"));
        road.edges.at(1)->setObjectName(QStringLiteral("Main out"));
        sideOut->setObjectName(QStringLiteral("Side out"));
        // The edge runs from the middle node back to the first one. The start of "Main in" then
        // belongs to a second edge and is no longer a border of the network, although the way from
        // "Main in" to "Main out" has not changed.
        if (backToStart)
            DemandTest::addEdge(&net, road.nodes.at(1), road.nodes.at(0));
        Kavrela::Edge *to = across ? sideOut : road.edges.at(1);
        // The counts are a tree of plain objects that are told apart by their names: day group,
        // interval, edge of origin, edge of destination. The count itself is the "#text" of the
        // innermost one. Each level is made as a child of the one above, and only the top is added
        // to the network.
        auto *group = new Kavrela::CustomObject(&net);
        group->setObjectName(QStringLiteral("DayGroup"));
        auto *interval = new Kavrela::CustomObject(group);
        interval->setObjectName(QStringLiteral("Intensity"));
        interval->setProperty("time", QStringLiteral("07:00"));
        interval->setProperty("duration", QStringLiteral("60"));
        auto *from = new Kavrela::CustomObject(interval);
        from->setObjectName(QStringLiteral("FromEdge"));
        from->setProperty("edge_id", road.edges.at(0)->id());
        auto *count = new Kavrela::CustomObject(from);
        count->setObjectName(QStringLiteral("ToEdge"));
        count->setProperty("edge_id", to->id());
        count->setProperty("#text", QStringLiteral("40"));
        net.addItem(group, 0);
        // The route runs along the same two edges as the count. The count could be written as far
        // as its edges go, so leaving it out is due to the route alone.
        if (withRoute) {
            auto *route = new Kavrela::Route(&net);
            net.addItem(route, 0);
            route->addControlEdge(road.edges.at(0));
            route->addControlEdge(road.edges.at(1));
        }

        QTemporaryDir dir;
        SUMOExportDlga dialog(&net, nullptr, dir.filePath(QStringLiteral("counts.xml")));
        Messages messages;
        messages.connectTo(dialog);
        setExportDir(dialog, dir.path());
        widget<QCheckBox>(dialog, "useMeasData")->setChecked(true);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The lists are compared whole, so the row without a problem also proves that no warning
        // comes up for a count that was written.
        QCOMPARE(messages.texts, expected);
        const QByteArray routes = readAll(dir.filePath(QStringLiteral("net.rou.xml")));
        // The flows of measured counts are told by their vehicle class. The output is called net
        // and not counts, so its name does not come from the path given to the dialog.
        QCOMPARE(routes.count("vClass=\"private\""), countedFlows);
    }

    // The question about stored experiment data belongs to typing in the
    // directory field: once Ok is pressed it does not come up, neither
    // inside the run nor after it.
    void okEndsDirectoryQuestion()
    {
        SettingsSandbox settings;
        ModalAnswerer answerer;
        SampleNetwork sample;
        QVERIFY(sample.load());
        QTemporaryDir dir;
        SUMOExportDlga dialog(&sample.network, nullptr, samplePath());
        // The text is put directly into the field because this is what starts the timer, as the
        // check below makes sure. If the timer were not running, the rest of the test would prove
        // nothing.
        widget<QLineEdit>(dialog, "exportDir")->setText(dir.path());
        auto *timer = widget<QTimer>(dialog, "exportDirChangedTimer");
        QVERIFY(timer->isActive());
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("experiment.ini"))));
        QVERIFY(!timer->isActive());
        // Waits a little longer than the timer's interval, so that a timer that was started again
        // would have fired and its question would be among the messages seen.
        QTest::qWait(timer->interval() + 300);
        QCOMPARE(answerer.seen.size(), 0);
    }

    // The first column is typed into the field, the second is the directory expected below that of
    // the document. An empty field means the document's own directory.
    void relativeExportDirectory_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("target");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("relative") << "out/run" << "out/run";
    }

    void relativeExportDirectory()
    {
        QFETCH(QString, field);
        QFETCH(QString, target);
        SettingsSandbox settings;
        ModalAnswerer modalGuard;
        QTemporaryDir docs;
        const QString document = docs.filePath(QStringLiteral("net.xml"));
        // The document is copied because the export goes next to it; with the original the files
        // would land among the fixtures.
        QVERIFY(QFile::copy(samplePath(), document));
        SampleNetwork sample;
        QVERIFY(sample.load(document));
        SUMOExportDlga dialog(&sample.network, nullptr, document);
        setExportDir(dialog, field);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const QDir expected(QDir(docs.path()).filePath(target));
        QVERIFY(expected.exists(QStringLiteral("fourarm.sumocfg")));
        QVERIFY(expected.exists(QStringLiteral("experiment.ini")));
        // A relative path could also be read against the directory the program runs in. This makes
        // sure that nothing was written there.
        QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("fourarm.sumocfg"))));
    }
};

// Source format: netconvert runs, and each of its failures is reported.
// Runs only with "--ext-export" among the program's arguments.
class TestExportSourceFormat : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each of its data rows, and a skip in here
    // skips that test. Without the argument the class therefore reports skips instead of failures.
    void init()
    {
        if (!QCoreApplication::arguments().contains(QStringLiteral("--ext-export")))
            QSKIP("needs the program argument --ext-export");
    }

    // Each row is a shell script that plays netconvert and the message it must lead to. The last
    // column tells whether the SUMO configuration is still written, which depends on the first
    // conversion having succeeded.
    void converterFailures_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("netconvert");
        QTest::addColumn<bool>("doubleProcessing");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("errors");
        QTest::addColumn<bool>("projectWritten");
        QTest::newRow("missing") << false << QByteArray() << false
                                 << "The program could not be started" << "" << false;
        QTest::newRow("exit 1") << true << QByteArray("echo 'Error: no nodes' >&2\nexit 1")
                                << false << "The program ended with exit code 1"
                                << "Error: no nodes" << false;
        // The shell sends the signal to itself, so the process ends by a crash and not with an
        // exit code, which the message has to tell apart.
        QTest::newRow("crash") << true << QByteArray("kill -SEGV $$") << false
                               << "The program crashed" << "" << false;
        // The script remembers its first run by a file: the first call finds no "ran", creates it
        // and succeeds, the second finds it and ends with 3. The project is written here because
        // the first conversion went through.
        QTest::newRow("second run fails")
            << true
            << QByteArray("if [ -e ran ]; then echo 'second run' >&2; exit 3; fi\ntouch ran")
            << true << "The program ended with exit code 3" << "second run" << true;
        // What the converter started ends with it.
        QTest::newRow("too slow") << true
                                  << QByteArray("sleep 600 &\necho $! > child.pid\nsleep 30")
                                  << false
                                  << "The program did not end within 10000 ms and was stopped"
                                  << "" << false;
        // The output is shown as the text it is, never read as markup.
        QTest::newRow("markup") << true
                                << QByteArray("printf '%s\\n' \"<img src='missing-image.png'>\" "
                                              "'<b>bold</b> &amp;' >&2\nexit 1")
                                << false << "The program ended with exit code 1"
                                << "<img src='missing-image.png'>\n<b>bold</b> &amp;" << false;
        // Of a long output, the first 20 lines, each cut at 200 characters.
        QStringList shown;
        // The converter below prints 30 lines of 300 zeros. Of these, 20 lines remain, each with
        // 200 zeros and an ellipsis for the 100 cut off.
        for (int i = 0; i < 20; ++i)
            shown << QString(200, QLatin1Char('0')) + QChar(0x2026);
        // A last line with only an ellipsis stands for the 10 lines that are not shown.
        shown << QString(QChar(0x2026));
        QTest::newRow("long output") << true
                                     << QByteArray("i=0; while [ $i -lt 30 ]; do printf '%0300d\\n' 0 >&2; "
                                                   "i=$((i+1)); done\nexit 1")
                                     << false << "The program ended with exit code 1"
                                     << shown.join('\n') << false;
    }

    void converterFailures()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, netconvert);
        QFETCH(bool, doubleProcessing);
        QFETCH(QString, reason);
        QFETCH(QString, errors);
        QFETCH(bool, projectWritten);
        SettingsSandbox settings;
        SampleNetwork sample;
        QVERIFY(sample.load());
        QTemporaryDir root;
        QList<QPair<const char *, QByteArray>> programs;
        // In the other case the root has no netconvert at all, which is what the row about the
        // program that cannot be started needs.
        if (present)
            programs.append({"netconvert", netconvert});
        QVERIFY(makeRoot(root.path(), programs));
        QTemporaryDir dir;
        SUMOExportDlga dialog(&sample.network, nullptr, samplePath());
        setExportDir(dialog, dir.path());
        widget<QLineEdit>(dialog, "sumoRoot")->setText(root.path());
        widget<QRadioButton>(dialog, "srcFormat")->setChecked(true);
        widget<QCheckBox>(dialog, "doubleProcessing")->setChecked(doubleProcessing);
        ModalAnswerer answerer;
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen.first().title, QStringLiteral("netconvert errors"));
        // The message is taken apart by lines: the command first, the reason second, and from the
        // third on what the converter wrote. Empty lines between these parts are dropped.
        const QStringList paragraphs =
            answerer.seen.first().text.split('\n', Qt::SkipEmptyParts);
        // The command is shown with the bare name of the program, unlike the message of od2trips,
        // which starts with its full path.
        QCOMPARE(paragraphs.value(0),
                 QStringLiteral("netconvert -o fourarm.net.xml -n fourarm.nod.xml -e "
                                "fourarm.edg.xml -x fourarm.con.xml --no-turnarounds true"));
        QVERIFY2(paragraphs.value(1).startsWith(reason), qPrintable(paragraphs.value(1)));
        QCOMPARE(paragraphs.mid(2).join('\n').trimmed(), errors);
        // The source files are the converter's input and are written before it runs, so they are
        // there in every row.
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("fourarm.nod.xml"))));
        QCOMPARE(QFile::exists(dir.filePath(QStringLiteral("fourarm.sumocfg"))), projectWritten);
        // Only the script that is too slow writes this file, so for the other rows the content is
        // empty and the check below does not apply.
        const QByteArray child = readAll(dir.filePath(QStringLiteral("child.pid")));
        if (!child.isEmpty()) {
            // A child the check finds alive is ended here, not left running.
            const auto endChild = qScopeGuard([&child] {
                // Runs on leaving the block, also when the wait below fails. The background
                // process sleeps for 600 seconds and would otherwise outlive the test by minutes.
                if (!processGone(child))
                    ::kill(pid_t(child.trimmed().toInt()), SIGKILL);
            });
            // Stopping the converter alone would leave the process it had started in the
            // background. That one must end as well, and some time is allowed for it.
            QTRY_VERIFY_WITH_TIMEOUT(processGone(child), 20000);
        }
    }

    // A failed conversion leaves no network to simulate: neither SUMO's GUI
    // nor the simulator build is started, and the user is told.
    void failedConversionStartsNothing_data()
    {
        QTest::addColumn<bool>("simulatorBuild");
        QTest::newRow("SUMO GUI") << false;
        QTest::newRow("simulator build") << true;
    }

    void failedConversionStartsNothing()
    {
        QFETCH(bool, simulatorBuild);
        SettingsSandbox settings;
        SampleNetwork sample;
        QVERIFY(sample.load());
        QTemporaryDir root;
        QVERIFY(makeRoot(root.path(), {{"netconvert", "exit 1"}}));
        // The sumo-gui that makeRoot wrote does nothing and would leave no trace. It has to be
        // removed first because QFile::copy does not overwrite; the recording program then takes
        // its place.
        QVERIFY(QFile::remove(programIn(root.path(), "sumo-gui")));
        QVERIFY(QFile::copy(QStringLiteral(KAV_STANDIN_DIR "/dovazododere"),
                            programIn(root.path(), "sumo-gui")));
        StandinSimulator simulator;
        SumoTest::EnvironmentGuard::set(qEnvironmentVariable("PATH"), root.path());
        QTemporaryDir dir;
        SUMOExportDlga dialog(&sample.network, nullptr, samplePath());
        Messages messages;
        messages.connectTo(dialog);
        setExportDir(dialog, dir.path());
        widget<QLineEdit>(dialog, "sumoRoot")->setText(root.path());
        widget<QRadioButton>(dialog, "srcFormat")->setChecked(true);
        widget<QCheckBox>(dialog, "startAfterExport")->setChecked(true);
        widget<QCheckBox>(dialog, "use_dorudedave")->setChecked(simulatorBuild);
        ModalAnswerer answerer;
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen.first().title, QStringLiteral("netconvert errors"));
        // The text has no prefix, so it must arrive as a critical message. It comes in addition to
        // the box about the converter's errors checked above.
        QCOMPARE(messages.texts,
                 QStringList{"The network was not converted: the simulation is not started"});
        // A detached start would have written its arguments by now.
        QTest::qWait(2000);
        // That something does not happen cannot be waited for by a condition, hence the fixed
        // pause before this check.
        QCOMPARE(simulator.started(), QStringList());
    }
};

// Both classes are registered for the test program. The generated file is included at the very end
// because the classes are declared in this source file and not in a header, and the generated code
// needs their full declarations.
KAV_TEST(TestExportRun)
KAV_TEST(TestExportSourceFormat)
#include "tst_exportrun.moc"
