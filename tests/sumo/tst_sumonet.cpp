// The SUMO export facade: settings, file names, the lookup of SUMO's programs
// and the version probe, the latter two on stand-in programs.
#include "testregistry.h"

#include "sumotestenv.h"

#include "model/network.h"
#include "sumo/sumonet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using Kavrela::Network;
using Kavrela::SUMONet;
using SumoTest::EnvironmentGuard;
using SumoTest::printing;
using SumoTest::writeProgram;

namespace {

// Appended to the program names that the tests write and to those they expect, so the same
// comparisons hold whether the platform gives executables a suffix or none.
const QString exe = Kavrela::Platform::executableSuffix();

} // namespace

// Checks the SUMONet that a Network hands out through toSUMO(). Each test, and each row of file
// names, builds its own Network, so no name or setting carries over from one to the next.
class TestSUMONetFacade : public QObject
{
    Q_OBJECT
private slots:
    // Pairs a network name with the base that all export files must start with. The extension is
    // left out here, as fileNames() appends it, so a row covers all the file kinds at once.
    void fileNames_data()
    {
        QTest::addColumn<QString>("networkName");
        QTest::addColumn<QString>("base");
        QTest::newRow("unnamed") << QString() << "net";
        QTest::newRow("named") << "town" << "town";
        QTest::newRow("blanks and dots inside") << "Old town v1.2" << "Old town v1.2";
        const QString nonAscii = QString::fromUtf8("Łódź – centrum");
        QTest::newRow("non-ASCII") << nonAscii << nonAscii;
        // Names from a document never lead out of the export directory, nor
        // make hidden files.
        QTest::newRow("parent directories") << "../../x" << "_._.._x";
        // Only the leading dot is replaced. The second one may stay, since with the extension the
        // name becomes "_..net.xml", a plain file name and no longer a step up.
        QTest::newRow("parent directory") << ".." << "_.";
        QTest::newRow("current directory") << "." << "_";
        QTest::newRow("absolute path") << "/etc/cron.d/job" << "_etc_cron.d_job";
        QTest::newRow("root") << "/" << "_";
        // The expected result is the same on all platforms, also where a backslash is no path
        // separator, so a network gives the same file names everywhere.
        QTest::newRow("backslashes") << "..\\..\\x" << "_._.._x";
        QTest::newRow("hidden") << ".hidden" << "_hidden";
        // Each control character gives one underscore and runs are not merged: the newline and the
        // tab become one each, and \x7f and \x1b the two at the end.
        QTest::newRow("control characters") << "a\nb\tc\x7f\x1b" << "a_b_c__";
        // SUMO's file lists are separated by commas: one name stays one.
        QTest::newRow("list separator") << "x,y" << "x_y";
        QTest::newRow("commas and blanks") << ",Main st, north," << "_Main st_ north_";
        // SUMO reads a leading '~' as the home directory and "${NAME}" as
        // the environment's NAME.
        QTest::newRow("home directory") << "~" << "_";
        QTest::newRow("home directory and name") << "~/x" << "__x";
        QTest::newRow("tilde inside") << "a~b~" << "a~b~";
        // Replacing the dollar is enough: the braces stay, because without the dollar before them
        // they no longer refer to a variable.
        QTest::newRow("environment") << "${HOME}x" << "_{HOME}x";
        QTest::newRow("dollars") << "a$b$" << "a_b_";
        // SUMO trims the names of its files: blanks at the ends are
        // dropped, and a name of blanks only is no name.
        QTest::newRow("blank") << " " << "net";
        // Blanks must be trimmed before control characters are replaced. The other way round, the
        // tab and the newline would turn into underscores and the name would no longer count as
        // blank.
        QTest::newRow("blanks and tabs") << " \t \n" << "net";
        QTest::newRow("blanks at the ends") << "  town \t" << "town";
        // The check for a leading dot has to come after trimming. If it came first, it would see
        // the blank, and trimming would then leave ".hidden".
        QTest::newRow("blank before a dot") << " .hidden" << "_hidden";
        QTest::newRow("blank before a tilde") << " ~x" << "_x";
        // Characters that change how a name is shown, or show nothing.
        QTest::newRow("right-to-left override")
            << QString::fromUtf8("abc\u202Elmx") << "abc_lmx";
        QTest::newRow("line and paragraph separators")
            << QString::fromUtf8("a\u2028b\u2029c") << "a_b_c";
        QTest::newRow("zero width space and byte order mark")
            << QString::fromUtf8("\u200Bx\uFEFF") << "_x_";
    }
    // Runs one name through all the file name getters, then checks that the result is the base
    // plus the extension and that it stays a direct, visible child of the export directory.
    void fileNames()
    {
        QFETCH(QString, networkName);
        QFETCH(QString, base);
        Network network;
        // Past the network's setter, which refuses control characters: the
        // names of the files stay safe whatever the name holds.
        network.QObject::setObjectName(networkName);
        const QSharedPointer<SUMONet> sumo = network.toSUMO();
        QVERIFY(sumo);
        // This list and the extensions below are matched by index. A new getter needs its
        // extension at the same position, or the loop compares the wrong pair or reads past the
        // end of the shorter list.
        const QStringList names{
            sumo->netFileName(),      sumo->nodeFileName(),      sumo->edgeFileName(),
            sumo->connectionFileName(), sumo->routeFileName(),   sumo->detectorFileName(),
            sumo->tazFileName(),      sumo->tlDefFileName(),     sumo->busStopsFileName(),
            sumo->turnsFileName(),    sumo->projectFileName(),   sumo->settingsFileName(),
            sumo->nodeGraphFileName()};
        const QStringList extensions{".net.xml", ".nod.xml",  ".edg.xml",      ".con.xml",
                                     ".rou.xml", ".dt.xml",   ".taz.xml",      ".tldef.xml",
                                     ".busstops.xml", ".turn.xml", ".sumocfg", ".settings.xml",
                                     ".nod.dot"};
        // The directory need not exist: the path is only built and cleaned as text.
        const QDir exportDir(QStringLiteral("/export/dir"));
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(names.at(i), base + extensions.at(i));
            // cleanPath() resolves ".." steps, so a name that led out of the directory would show
            // up as a different parent path in the next check.
            const QFileInfo file(QDir::cleanPath(exportDir.absoluteFilePath(names.at(i))));
            QCOMPARE(file.path(), exportDir.path());
            QCOMPARE(file.fileName(), names.at(i));
            QVERIFY(!file.fileName().startsWith(QLatin1Char('.')));
        }
        // The name is read when asked for.
        network.setObjectName(QStringLiteral("later"));
        // The SUMONet was made before the renaming and still gives the new name, so callers must
        // not expect file names to stay fixed while the network can be renamed.
        QCOMPARE(sumo->netFileName(), QStringLiteral("later.net.xml"));
    }

    // A network without any objects is valid input: the model is made without an error and simply
    // has no junctions or detectors.
    void emptyNetworkModel()
    {
        Network network;
        const QSharedPointer<SUMONet> sumo = network.toSUMO();
        QVERIFY(sumo);
        QCOMPARE(sumo->errorString(), QString());
        QCOMPARE(network.errorString(), QString());
        QCOMPARE(sumo->junctionCount(), 0);
        QVERIFY(sumo->detectors().isEmpty());
        // A null lane is allowed and gives an empty name.
        QCOMPARE(sumo->lane2tazName(nullptr), QString());
    }

    void settingsReadBack()
    {
        Network network;
        const QSharedPointer<SUMONet> sumo = network.toSUMO();
        // -1 is the port as long as none has been set.
        QCOMPARE(sumo->TRACIPort(), -1);
        QCOMPARE(sumo->userRouteFiles(), QString());
        QVERIFY(sumo->userAdditionalFiles().isEmpty());
        sumo->setTRACIPort(8813);
        QCOMPARE(sumo->TRACIPort(), 8813);
        sumo->setUserRouteFiles(QStringLiteral("a.rou.xml,b.rou.xml"));
        QCOMPARE(sumo->userRouteFiles(), QStringLiteral("a.rou.xml,b.rou.xml"));
        sumo->addUserAdditionalFile(QStringLiteral("ped.trips.xml"));
        sumo->addUserAdditionalFile(QStringLiteral("extra.add.xml"));
        // The repeated name is dropped and the first one keeps its place. Names are compared with
        // case, so "PED.trips.xml" on the next line is a third entry.
        sumo->addUserAdditionalFile(QStringLiteral("ped.trips.xml"));
        sumo->addUserAdditionalFile(QStringLiteral("PED.trips.xml"));
        QCOMPARE(sumo->userAdditionalFiles(),
                 QStringList({"ped.trips.xml", "extra.add.xml", "PED.trips.xml"}));
    }
};

class TestSUMOPrograms : public QObject
{
    Q_OBJECT
private slots:
    // Both directories hold both programs, so the order of the search alone decides which is
    // returned.
    void sumoHomeBeforePath()
    {
        EnvironmentGuard guard;
        QTemporaryDir home;
        QTemporaryDir other;
        QVERIFY(writeProgram(home.filePath("bin/sumo" + exe), printing("SUMO Version 1.2.0")));
        QVERIFY(writeProgram(home.filePath("bin/sumo-gui" + exe), ""));
        QVERIFY(writeProgram(other.filePath("sumo" + exe), ""));
        QVERIFY(writeProgram(other.filePath("sumo-gui" + exe), ""));
        // The "/./" at the end checks that the returned path is cleaned.
        EnvironmentGuard::set(other.path(), home.path() + "/./");
        QCOMPARE(SUMONet::sumo_exe(false), QDir::cleanPath(home.filePath("bin/sumo" + exe)));
        QCOMPARE(SUMONet::sumo_exe(true), QDir::cleanPath(home.filePath("bin/sumo-gui" + exe)));
        // A program directly in SUMO_HOME wins over its bin directory.
        QVERIFY(writeProgram(home.filePath("sumo" + exe), ""));
        QCOMPARE(SUMONet::sumo_exe(false), QDir::cleanPath(home.filePath("sumo" + exe)));
    }

    // The first directory holds only sumo-gui and the second holds both, so the two programs must
    // come from different directories: each is searched for on its own.
    void pathInOrder()
    {
        EnvironmentGuard guard;
        QTemporaryDir first;
        QTemporaryDir second;
        QVERIFY(writeProgram(first.filePath("sumo-gui" + exe), ""));
        QVERIFY(writeProgram(second.filePath("sumo" + exe), ""));
        QVERIFY(writeProgram(second.filePath("sumo-gui" + exe), ""));
        // The leading entry names a directory that does not exist; the search has to pass over it.
        const QString path = first.filePath("missing") + QDir::listSeparator() + first.path()
                             + QDir::listSeparator() + second.path();
        EnvironmentGuard::set(path, QString(""));
        QCOMPARE(SUMONet::sumo_exe(false), second.filePath("sumo" + exe));
        QCOMPARE(SUMONet::sumo_exe(true), first.filePath("sumo-gui" + exe));
        // A bin directory below a PATH entry counts as well.
        QTemporaryDir third;
        QVERIFY(writeProgram(third.filePath("bin/sumo" + exe), ""));
        // The later entry holds sumo directly, yet the bin directory of the earlier one wins: an
        // entry is searched completely before the next.
        EnvironmentGuard::set(third.path() + QDir::listSeparator() + second.path(), QString());
        QCOMPARE(SUMONet::sumo_exe(false), third.filePath("bin/sumo" + exe));
    }

    // Empty and relative PATH entries would name the current directory (or
    // one below it): the lookup and the version probe skip them.
    void relativePathEntriesSkipped()
    {
        EnvironmentGuard guard;
        QTemporaryDir work;
        // Makes the relative entries below lead to real programs. Without this the lookup would
        // find nothing anyway and the test would prove nothing.
        QVERIFY(QDir::setCurrent(work.path()));
        for (const char *dir : {"", "rel/", "rel/bin/"}) {
            QVERIFY(writeProgram(work.filePath(dir + QStringLiteral("sumo") + exe),
                                 printing("SUMO Version 1.8.0")));
            QVERIFY(writeProgram(work.filePath(dir + QStringLiteral("sumo-gui") + exe), ""));
            QVERIFY(writeProgram(work.filePath(dir + QStringLiteral("dorudedave") + exe), ""));
            QVERIFY(writeProgram(work.filePath(dir + QStringLiteral("netconvert") + exe), ""));
        }
        QTemporaryDir empty;
        const QChar sep = QDir::listSeparator();
        // The string starts with a separator, which makes its first entry empty. "rel/.." is the
        // working directory again once cleaned, so entries have to be judged as written. The one
        // absolute entry is an empty directory.
        const QString relative = QString() + sep + "rel" + sep + "." + sep + "./rel" + sep
                                 + empty.path() + sep + "rel/..";
        EnvironmentGuard::set(relative, QString());
        QCOMPARE(SUMONet::sumo_exe(false), "sumo" + exe);
        QCOMPARE(SUMONet::sumo_exe(true), "sumo-gui" + exe);
        QCOMPARE(SUMONet::sumo_tool_path(QStringLiteral("netconvert")), "netconvert" + exe);
        // The bare name is not run from the current directory either.
        QVERIFY(!SUMONet::isSumoVersionV1());
        QCOMPARE(SUMONet::dorudedave_exe(), "dorudedave" + exe);

        // The same directory named absolutely is searched.
        EnvironmentGuard::set(relative + sep + work.path(), QString());
        // The absolute entry comes last, so the skipped entries before it do not end the search.
        QCOMPARE(SUMONet::sumo_exe(false), work.filePath("sumo" + exe));
        QVERIFY(SUMONet::isSumoVersionV1());
    }

    void nothingFound()
    {
        EnvironmentGuard guard;
        QTemporaryDir empty;
        EnvironmentGuard::set(empty.path(), QString());
        QCOMPARE(SUMONet::sumo_exe(true), "sumo-gui" + exe);
        QCOMPARE(SUMONet::sumo_exe(false), "sumo" + exe);
        QCOMPARE(SUMONet::sumo_tool_path(QStringLiteral("netconvert")), "netconvert" + exe);
        // Without a program to ask, the version counts as older than 1. The blank as delimiter and
        // the choice of dorudedave below follow from that.
        QVERIFY(!SUMONet::isSumoVersionV1());
        QCOMPARE(SUMONet::fileNameDelim(), QChar(' '));
        QCOMPARE(SUMONet::dorudedave_exe(), "dorudedave" + exe);
    }

    // Only a first line that names a version 0 gives false. A program that runs but names no
    // version there counts as version 1, unlike a missing one.
    void versionProbe_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("v1");
        QTest::newRow("0.32.0") << printing("Eclipse SUMO sumo Version 0.32.0") << false;
        QTest::newRow("1.8.0") << printing("Eclipse SUMO sumo Version 1.8.0") << true;
        QTest::newRow("trailing blanks") << printing("SUMO Version 0.25.0   ") << false;
        QTest::newRow("empty first line") << printing("") << true;
        QTest::newRow("version on the second line")
            << QByteArray("echo\necho 'SUMO Version 0.32.0'") << true;
        // The exit code 3 does not turn the answer into false.
        QTest::newRow("failing run") << printing("Version 1.0.0") + "\nexit 3" << true;
        // More than a pipe holds: the probe reads while it waits.
        QTest::newRow("long output")
            << printing("Eclipse SUMO sumo Version 1.8.0")
                   + "\nhead -c 300000 /dev/zero | tr '\\0' x"
            << true;
    }
    void versionProbe()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, v1);
        EnvironmentGuard guard;
        QTemporaryDir home;
        QVERIFY(writeProgram(home.filePath("bin/sumo" + exe), script));
        EnvironmentGuard::set(QString(), home.path());
        QCOMPARE(SUMONet::isSumoVersionV1(), v1);
        // The delimiter follows the probed version: a comma from version 1 on, a blank before.
        QCOMPARE(SUMONet::fileNameDelim(), v1 ? QChar(',') : QChar(' '));
    }

    void slowSumoIsNotV1()
    {
        EnvironmentGuard guard;
        QTemporaryDir home;
        // The version line comes at once, but the program then runs on for 20 s, so a correct line
        // is not enough: the program must also end in time. exec puts sleep in the place of the
        // shell, so stopping the process leaves no child behind that holds the output open. The
        // path of sleep is absolute because PATH is not set to anything useful here.
        QVERIFY(writeProgram(home.filePath("bin/sumo" + exe),
                             "echo 'SUMO Version 1.8.0'\nexec /bin/sleep 20"));
        EnvironmentGuard::set(QString(), home.path());
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!SUMONet::isSumoVersionV1());
        // Less than the 20 s of the sleep, so the probe must have given up by itself and not
        // waited for the program's end.
        QVERIFY(timer.elapsed() < 15000);
    }

    void toolPath()
    {
        EnvironmentGuard guard;
        QTemporaryDir home;
        QVERIFY(writeProgram(home.filePath("bin/sumo" + exe), ""));
        QVERIFY(writeProgram(home.filePath("bin/netconvert" + exe), ""));
        // The script is asked for with its own extension and found under exactly that name, while
        // od2trips in the same directory is found with the executable suffix.
        QVERIFY(writeProgram(home.filePath("tools/randomTrips.py"), ""));
        QVERIFY(writeProgram(home.filePath("tools/od2trips" + exe), ""));
        EnvironmentGuard::set(QString(), home.path());
        QCOMPARE(SUMONet::sumo_tool_path(QStringLiteral("netconvert")),
                 home.filePath("bin/netconvert" + exe));
        QCOMPARE(SUMONet::sumo_tool_path(QStringLiteral("randomTrips.py")),
                 home.filePath("tools/randomTrips.py"));
        QCOMPARE(SUMONet::sumo_tool_path(QStringLiteral("od2trips")),
                 home.filePath("tools/od2trips" + exe));
        // This tool was not written anywhere, so the bare name with the suffix comes back, as it
        // does for sumo itself.
        QCOMPARE(SUMONet::sumo_tool_path(QStringLiteral("duarouter")), "duarouter" + exe);
    }

    void companionBuildByVersion_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QString>("program");
        QTest::newRow("SUMO 1") << QByteArray("1.15.0") << "dovazododere";
        QTest::newRow("SUMO 0") << QByteArray("0.32.0") << "dorudedave";
    }
    void companionBuildByVersion()
    {
        QFETCH(QByteArray, version);
        QFETCH(QString, program);
        EnvironmentGuard guard;
        QTemporaryDir home;
        QTemporaryDir bin;
        QVERIFY(writeProgram(home.filePath("bin/sumo" + exe), printing("SUMO Version " + version)));
        QVERIFY(writeProgram(bin.filePath("dovazododere" + exe), ""));
        QVERIFY(writeProgram(bin.filePath("dorudedave" + exe), ""));
        // Only the directory itself is searched, not its bin directory.
        QTemporaryDir nested;
        QVERIFY(writeProgram(nested.filePath("bin/" + program + exe), ""));
        // The nested directory comes first, so if its bin directory were searched, as it is for
        // sumo, the result would be the copy in there.
        EnvironmentGuard::set(nested.path() + QDir::listSeparator() + bin.path(), home.path());
        QCOMPARE(SUMONet::dorudedave_exe(), bin.filePath(program + exe));
    }
};

// The registrations and the moc include stay below both classes, since the generated code defines
// members of the Q_OBJECT classes declared above.
KAV_TEST(TestSUMONetFacade)
KAV_TEST(TestSUMOPrograms)
#include "tst_sumonet.moc"
