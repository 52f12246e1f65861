// The platform layer: the program search path and the start of programs
// from a path and an argument list, on stand-in programs.
#include "testregistry.h"

#include "sumotestenv.h"

#include "sumo/platform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace Platform = Kavrela::Platform;
using SumoTest::EnvironmentGuard;
using SumoTest::writeProgram;

namespace {

// Prints each of its arguments on a line of its own, then their number.
const QByteArray echoArguments = "for a in \"$@\"; do printf '%s\\n' \"$a\"; done\necho \"$#\"";

// Waits up to ten seconds for the start and again for the end of a process the caller has already
// started. On failure it returns the single word "<not run>", so the caller's comparison fails
// with a readable difference instead of an empty list.
QStringList outputLines(QProcess &process)
{
    if (!process.waitForStarted(10000) || !process.waitForFinished(10000))
        return {QStringLiteral("<not run>")};
    QString out = QString::fromUtf8(process.readAllStandardOutput());
    // The scripts end their last line with a newline, which would give a false empty entry when
    // split. Only that one is dropped, so an empty argument, printed as a blank line further up,
    // stays in the list.
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out.split(QLatin1Char('\n'));
}

// The words a Windows program gets from one line of a batch file: cmd turns
// "%%" into '%', then the program's C runtime splits the line at blanks
// outside double quotes; 2n backslashes before a '"' give n and leave the
// quote a quote mark, 2n+1 give n and a literal '"', and "" inside quotes
// gives a literal '"'. Other backslashes are themselves.
QStringList windowsArguments(QString line)
{
    // This comes first and covers quoted text too, as cmd treats percent signs before the program
    // sees the line. The text "50%%" in quotes therefore reads as 50%.
    line.replace(QLatin1String("%%"), QLatin1String("%"));
    QStringList words;
    QString word;
    bool quoted = false;
    // Kept apart from word being empty: a pair of quotes with nothing between them starts a word
    // without adding a character, and that empty argument must still be counted.
    bool inWord = false;
    int i = 0;
    while (i < line.size()) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\\')) {
            // The whole run is counted before anything is added, because its meaning depends on
            // the character after it.
            int count = 0;
            while (i < line.size() && line.at(i) == QLatin1Char('\\')) {
                ++count;
                ++i;
            }
            const bool beforeQuote = i < line.size() && line.at(i) == QLatin1Char('"');
            // Before a quote, two backslashes give one and three also give one, by integer
            // division. With three, the odd one makes the quote literal and it is consumed here;
            // with two, the quote is left for the next round, which opens or closes the quoting.
            word += QString(beforeQuote ? count / 2 : count, QLatin1Char('\\'));
            if (beforeQuote && count % 2 == 1) {
                word += QLatin1Char('"');
                ++i;
            }
            inWord = true;
        } else if (c == QLatin1Char('"')) {
            // The quoting stays open after a doubled quote. In "say ""hi""" the three quotes at
            // the end are read as a pair, giving a literal quote, and then a single one that
            // closes the word.
            if (quoted && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                word += QLatin1Char('"');
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
            inWord = true;
        } else if (c == QLatin1Char(' ') && !quoted) {
            // Several blanks in a row add no empty words, since only the first of them finds a
            // word begun.
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
            ++i;
        } else {
            word += c;
            inWord = true;
            ++i;
        }
    }
    // The last word has no blank after it to end it, so it is added here.
    if (inWord)
        words << word;
    return words;
}

} // namespace

// Launcher text is checked in two ways: against the exact expected characters, and by reading it
// back into words, with windowsArguments() for cmd and with a real sh for the shell script. A slot
// whose name ends in _data only fills the table of rows for the slot it is named after.
class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    void programNames()
    {
#ifdef Q_OS_WIN
        QCOMPARE(Platform::executableSuffix(), QStringLiteral(".exe"));
#else
        QCOMPARE(Platform::executableSuffix(), QString());
#endif
        QCOMPARE(Platform::programName(QStringLiteral("sumo")),
                 "sumo" + Platform::executableSuffix());
    }

    void searchPathKeepsAbsoluteEntries()
    {
        EnvironmentGuard guard;
        QTemporaryDir a;
        QTemporaryDir b;
        const QChar sep = QDir::listSeparator();
        // The list holds a, an empty entry, "rel", ".", b, "./bin" and another empty entry from
        // the trailing separator. Just the two absolute directories may remain, in their order;
        // the others would depend on the current directory.
        EnvironmentGuard::set(a.path() + sep + sep + "rel" + sep + "." + sep + b.path() + sep
                                  + "./bin" + sep,
                              QString());
        QCOMPARE(Platform::searchPath(), QStringList({a.path(), b.path()}));
        // An empty path must give no entries, not one entry that is empty.
        EnvironmentGuard::set(QString(), QString());
        QVERIFY(Platform::searchPath().isEmpty());
    }

    void findInSearchPath()
    {
        EnvironmentGuard guard;
        QTemporaryDir first;
        QTemporaryDir second;
        // Neither a file that cannot run nor a directory counts.
        QFile plain(first.filePath(QStringLiteral("prog")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(QDir(first.path()).mkdir(QStringLiteral("tool")));
        QVERIFY(writeProgram(second.filePath(QStringLiteral("prog")), ""));
        QVERIFY(writeProgram(second.filePath(QStringLiteral("tool")), ""));
        // The first directory holds both names in a form that must be passed over, so a search
        // that stopped at the first existing name would return the wrong path.
        EnvironmentGuard::set(first.path() + QDir::listSeparator() + second.path(), QString());
        QCOMPARE(Platform::findInSearchPath(QStringLiteral("prog")),
                 second.filePath(QStringLiteral("prog")));
        QCOMPARE(Platform::findInSearchPath(QStringLiteral("tool")),
                 second.filePath(QStringLiteral("tool")));
        // A failed search gives an empty string, and so does an empty name, which must not match a
        // directory of the path itself.
        QCOMPARE(Platform::findInSearchPath(QStringLiteral("missing")), QString());
        QCOMPARE(Platform::findInSearchPath(QString()), QString());
        // A name with a directory is not a name to search for.
        QCOMPARE(Platform::findInSearchPath(QStringLiteral("./prog")), QString());
    }

    // The arguments reach the program one by one, untouched by any shell or
    // command-line quoting, also from a path with blanks.
    void argumentsHandedOverAsTheyAre()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("with blank/echo \"args\""));
        QVERIFY(writeProgram(program, echoArguments));
        // Each of these would change if a shell or a joined command line came between: blanks
        // split, quotes vanish, the empty one is lost, $HOME is expanded, and the separators start
        // other commands.
        const QStringList arguments{QStringLiteral("two words"), QStringLiteral("\"quoted\""),
                                    QString(), QStringLiteral("$HOME"),
                                    QStringLiteral("a;b & c | d"), QStringLiteral("back\\slash")};
        QProcess process;
        QVERIFY(Platform::startProgram(process, program, arguments, QIODevice::ReadOnly));
        // The script prints the number of arguments last, so six values are followed by "6".
        QCOMPARE(outputLines(process), QStringList(arguments) << QStringLiteral("6"));
    }

    void bareNameFromSearchPath()
    {
        EnvironmentGuard guard;
        QTemporaryDir bin;
        QVERIFY(writeProgram(bin.filePath(QStringLiteral("echoargs")), echoArguments));
        // The path holds just this directory. The script can live with that, because printf and
        // echo are built into the usual shells.
        EnvironmentGuard::set(bin.path(), QString());
        QProcess process;
        QVERIFY(Platform::startProgram(process, QStringLiteral("echoargs"),
                                       {QStringLiteral("x")}));
        QCOMPARE(outputLines(process), QStringList({"x", "1"}));
    }

    // A bare name is never run from the current directory, even when PATH
    // names it relatively.
    void bareNameNotFound()
    {
        EnvironmentGuard guard;
        QTemporaryDir work;
        QVERIFY(writeProgram(work.filePath(QStringLiteral("echoargs")), echoArguments));
        // The program now lies in the current directory, so the failures below come from the
        // lookup rule and not from a missing file.
        QVERIFY(QDir::setCurrent(work.path()));
        // This gives "." and an empty entry, two ways in which a path can mean the current
        // directory.
        EnvironmentGuard::set(QStringLiteral(".") + QDir::listSeparator(), QString());
        QProcess process;
        QVERIFY(!Platform::startProgram(process, QStringLiteral("echoargs"), {}));
        // A refused start must leave the process idle, with no start still pending that the wait
        // below would see.
        QCOMPARE(process.state(), QProcess::NotRunning);
        QVERIFY(!process.waitForStarted(100));
        QVERIFY(!Platform::startProgram(process, QString(), {}));
        // The working directory given for a detached start is no place to look for the program
        // either, although it holds one of that name.
        QVERIFY(!Platform::startDetached(QStringLiteral("echoargs"), {}, work.path()));
        // Named with its directory, it runs.
        QVERIFY(Platform::startProgram(process, QStringLiteral("./echoargs"), {}));
        // The same QProcess is used again, so the refused starts must leave it usable. Without
        // arguments the loop prints nothing and the count "0" is the sole line.
        QCOMPARE(outputLines(process), QStringList({"0"}));
    }

    void detachedInWorkingDirectory()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("bin/writer"));
        // A detached program has no QProcess to read from, so it reports through a file. It fills
        // out.tmp and renames it at the end, so that out.txt never appears half written to the
        // polling loop below. The relative names place both files in the working directory under
        // test.
        QVERIFY(writeProgram(program, "pwd > out.tmp\nfor a in \"$@\"; do printf '%s\\n' \"$a\" "
                                      ">> out.tmp; done\nmv out.tmp out.txt"));
        const QString work = dir.filePath(QStringLiteral("work dir"));
        QVERIFY(QDir().mkpath(work));
        QVERIFY(Platform::startDetached(program, {QStringLiteral("a b"), QStringLiteral("'c'")},
                                        work));
        QFile out(QDir(work).filePath(QStringLiteral("out.txt")));
        QElapsedTimer timer;
        timer.start();
        // On a timeout the loop simply ends, and opening the file below then fails the test.
        while (!out.exists() && timer.elapsed() < 10000)
            QThread::msleep(20);
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(out.readAll()).split(QLatin1Char('\n'));
        // Four parts: the directory, the two arguments, and the empty piece after the final
        // newline, which is not cut off here.
        QCOMPARE(lines.size(), 4);
        // Both sides are made canonical because the temporary directory may be reached through a
        // symbolic link, in which case pwd can print another spelling of the same place.
        QCOMPARE(QFileInfo(lines.at(0)).canonicalFilePath(), QFileInfo(work).canonicalFilePath());
        QCOMPARE(lines.mid(1, 2), QStringList({"a b", "'c'"}));
    }

    void launcherList()
    {
        const QList<Platform::Launcher> list = Platform::launchers(QStringLiteral("run"));
        QVERIFY(!list.isEmpty());
        // The ".bat" name comes first on every platform; what differs is the shell its text has to
        // be quoted for.
        QCOMPARE(list.first().fileName, QStringLiteral("run.bat"));
#ifdef Q_OS_WIN
        QCOMPARE(list.first().shell, Platform::LauncherShell::Cmd);
        QCOMPARE(list.size(), 1);
#else
        // The ".bat" file is run by sh here: it must be quoted for sh.
        QCOMPARE(list.first().shell, Platform::LauncherShell::Sh);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(1).shell, Platform::LauncherShell::Sh);
        QCOMPARE(list.at(1).fileName, QStringLiteral("run.sh"));
#endif
    }

    void quoting_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("cmd");
        QTest::addColumn<QString>("sh");
        QTest::newRow("plain") << "-tl-list" << "-tl-list" << "-tl-list";
        QTest::newRow("path") << "../conf/net.sumocfg" << "../conf/net.sumocfg"
                              << "../conf/net.sumocfg";
        QTest::newRow("list") << "1,2,3" << "1,2,3" << "1,2,3";
        QTest::newRow("time") << "7:5" << "7:5" << "7:5";
        QTest::newRow("letters") << QString::fromUtf8("Кольцо_2") << QString::fromUtf8("Кольцо_2")
                                 << QString::fromUtf8("Кольцо_2");
        // A blank alone needs only double quotes in both shells. For sh, single quotes come in
        // when the text holds a character that is special there, such as the backslash in the rows
        // below.
        QTest::newRow("blank") << "my dir/x" << "\"my dir/x\"" << "\"my dir/x\"";
        QTest::newRow("backslash") << "C:\\sim\\conf" << "C:\\sim\\conf"
                                   << "'C:\\sim\\conf'";
        QTest::newRow("blank and backslash") << "C:\\my sim" << "\"C:\\my sim\""
                                             << "'C:\\my sim'";
        // For cmd a percent sign is doubled as well as quoted, since quotes do not stop variable
        // expansion. It means nothing to sh and stays bare.
        QTest::newRow("percent") << "50%" << "\"50%%\"" << "50%";
        QTest::newRow("variable") << "%PATH%" << "\"%%PATH%%\"" << "%PATH%";
        QTest::newRow("ampersand") << "a&b" << "\"a&b\"" << "'a&b'";
        QTest::newRow("pipe") << "a | b" << "\"a | b\"" << "'a | b'";
        QTest::newRow("semicolon") << "x; rm y" << "\"x; rm y\"" << "'x; rm y'";
        QTest::newRow("double quote") << "say \"hi\"" << "\"say \"\"hi\"\"\""
                                      << "'say \"hi\"'";
        // Nothing can be escaped inside single quotes in sh, so the text is closed, an escaped
        // quote is added, and the quoting is opened again.
        QTest::newRow("single quote") << "it's" << "\"it's\"" << "'it'\\''s'";
        QTest::newRow("dollar") << "$(id)" << "\"$(id)\"" << "'$(id)'";
        QTest::newRow("backquote") << "`id`" << "\"`id`\"" << "'`id`'";
        QTest::newRow("caret") << "a^b" << "\"a^b\"" << "'a^b'";
        QTest::newRow("redirect") << ">out" << "\">out\"" << "'>out'";
        QTest::newRow("glob") << "*" << "\"*\"" << "'*'";
        QTest::newRow("tilde") << "~" << "\"~\"" << "'~'";
        QTest::newRow("comment") << "#x" << "\"#x\"" << "'#x'";
        // Without quotes an empty argument would vanish from the line and the later ones would
        // move up.
        QTest::newRow("empty") << "" << "\"\"" << "''";
        // Inside double quotes a program's C runtime reads backslashes before
        // a '"' two for one: those before the closing quote are doubled.
        QTest::newRow("trailing backslash, bare") << "C:\\conf\\" << "C:\\conf\\"
                                                  << "'C:\\conf\\'";
        QTest::newRow("trailing backslash, blank")
            << "C:\\my conf\\" << "\"C:\\my conf\\\\\"" << "'C:\\my conf\\'";
        QTest::newRow("trailing backslashes, blank")
            << "C:\\my conf\\\\" << "\"C:\\my conf\\\\\\\\\"" << "'C:\\my conf\\\\'";
        // The ampersand, not a blank, forces the quotes here, and the backslash before the closing
        // quote is doubled all the same.
        QTest::newRow("trailing backslash, full")
            << "a&b\\" << "\"a&b\\\\\"" << "'a&b\\'";
        // For cmd both rules meet: the backslash is doubled because a quote follows it, and the
        // quote is doubled because it stands inside quotes.
        QTest::newRow("backslash before a quote")
            << "say \\\"hi\\\"" << "\"say \\\\\"\"hi\\\\\"\"\"" << "'say \\\"hi\\\"'";
    }

    void quoting()
    {
        QFETCH(QString, argument);
        QFETCH(QString, cmd);
        QFETCH(QString, sh);
        // Both quoting functions only work on text, so each row checks both of them on every
        // platform.
        QCOMPARE(Platform::cmdQuote(argument), cmd);
        QCOMPARE(Platform::shQuote(argument), sh);
    }

    void launcherScripts()
    {
        const QStringList arguments{QStringLiteral("-sumoconf"), QStringLiteral("net.sumocfg"),
                                    QStringLiteral("-conf-dir"), QStringLiteral("my conf"),
                                    QStringLiteral("-"), QStringLiteral("%x%&y")};
        // The cmd script is the bare command line, while the sh script below starts with a shebang
        // line. Both end in one line feed.
        QCOMPARE(Platform::launcherScript(Platform::LauncherShell::Cmd,
                                          QStringLiteral("/opt/sim dir/sim"), arguments),
                 QByteArray("\"/opt/sim dir/sim\" -sumoconf net.sumocfg -conf-dir \"my conf\" - "
                            "\"%%x%%&y\"\n"));
        QCOMPARE(Platform::launcherScript(Platform::LauncherShell::Sh,
                                          QStringLiteral("/opt/it's/sim"), arguments),
                 QByteArray("#!/bin/sh\n'/opt/it'\\''s/sim' -sumoconf net.sumocfg -conf-dir "
                            "\"my conf\" - '%x%&y'\n"));
        // The program is quoted even when plain; its '%' and '"' escaped.
        QCOMPARE(Platform::launcherScript(Platform::LauncherShell::Cmd,
                                          QStringLiteral("C:\\100%\\sim.exe"), {}),
                 QByteArray("\"C:\\100%%\\sim.exe\"\n"));
    }

    // The one-line launcher: the program in double quotes unless they would
    // leave a character of it to the interpreter, the arguments as in the
    // scripts; no shebang line.
    void launcherLines_data()
    {
        QTest::addColumn<bool>("cmd");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("line");
        // The expected arguments of the two cmd rows. The sh rows spell out their own, because
        // there the argument with a quote in it is put in single quotes.
        const QByteArray args = " -conf-dir \"my conf\" \"a\"\"b\"\n";
        QTest::newRow("cmd") << true << "C:\\sim dir\\sim.exe"
                             << "\"C:\\sim dir\\sim.exe\"" + args;
        QTest::newRow("cmd percent") << true << "C:\\100%\\sim.exe"
                                     << "\"C:\\100%%\\sim.exe\"" + args;
        // An apostrophe is an ordinary character inside double quotes, so they suffice here,
        // whereas launcherScript() above puts such a program in single quotes.
        QTest::newRow("sh") << false << "/opt/it's dir/sim"
                            << QByteArray("\"/opt/it's dir/sim\" -conf-dir \"my conf\" 'a\"b'\n");
        // Inside double quotes sh would expand $x, so this program takes single quotes.
        QTest::newRow("sh dollar") << false << "/opt/$x/sim"
                                   << QByteArray("'/opt/$x/sim' -conf-dir \"my conf\" 'a\"b'\n");
    }
    void launcherLines()
    {
        QFETCH(bool, cmd);
        QFETCH(QString, program);
        QFETCH(QByteArray, line);
        const auto shell = cmd ? Platform::LauncherShell::Cmd : Platform::LauncherShell::Sh;
        const QStringList arguments{QStringLiteral("-conf-dir"), QStringLiteral("my conf"),
                                    QStringLiteral("a\"b")};
        QCOMPARE(Platform::launcherLine(shell, program, arguments), line);
        // A line feed would break the one-line form, so the result is empty instead of a partial
        // line.
        QVERIFY(Platform::launcherLine(shell, program, {QStringLiteral("a\nb")}).isEmpty());
    }

    // A Windows program started by the batch launcher gets exactly the
    // arguments given: a directory ending in a backslash does not swallow
    // the argument after it.
    void cmdScriptHandsOverTheGivenWords()
    {
        const QString program = QStringLiteral("C:\\Program Files\\sim\\sim.exe");
        // The directory with a blank is the telling case. Written with a single backslash before
        // its closing quote, that quote would become literal and the word would run on into
        // "-tl-list". The second directory needs no quotes, so its backslash is followed by a
        // blank and stays single.
        const QStringList arguments{
            QStringLiteral("-conf-dir"), QStringLiteral("C:\\my conf\\"), QStringLiteral("-tl-list"),
            QStringLiteral("C:\\conf\\"), QStringLiteral("a&b\\\\"), QStringLiteral("x\\\"y"),
            QStringLiteral("say \"hi\""), QStringLiteral("50% \\"), QStringLiteral("%PATH%"),
            QString(), QStringLiteral("\\\\server\\share dir\\"), QStringLiteral("last")};
        QByteArray script = Platform::launcherScript(Platform::LauncherShell::Cmd, program, arguments);
        QVERIFY(script.endsWith('\n'));
        // windowsArguments() treats a line feed as an ordinary character, which would end up in
        // the word "last".
        script.chop(1);
        QVERIFY(!script.contains('\n'));
        // The program itself is the first word, so its quoting is checked along with that of the
        // arguments.
        QCOMPARE(windowsArguments(QString::fromUtf8(script)), QStringList{program} + arguments);
    }

    void controlCharactersFitNoScript_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("argument");
        QTest::newRow("line feed") << "sim" << "a\nb";
        QTest::newRow("carriage return") << "sim" << "a\r";
        QTest::newRow("tab") << "sim" << "\t";
        // Built from a QChar because a C string literal would end at the nul and give an empty
        // argument.
        QTest::newRow("nul") << "sim" << QString(QChar(0));
        QTest::newRow("in program") << "si\nm" << "a";
    }

    void controlCharactersFitNoScript()
    {
        QFETCH(QString, program);
        QFETCH(QString, argument);
        // Joined so that one check covers the rows with the character in the argument and the row
        // with it in the program.
        QVERIFY(!Platform::fitsScriptLine(program + argument));
        QVERIFY(Platform::launcherScript(Platform::LauncherShell::Cmd, program, {argument})
                    .isEmpty());
        QVERIFY(Platform::launcherScript(Platform::LauncherShell::Sh, program, {argument})
                    .isEmpty());
        // Characters that merely need quoting do not make a text unfit; that is left to the
        // quoting functions.
        QVERIFY(Platform::fitsScriptLine(QStringLiteral("a b\"'$;&|%`")));
    }

    // sh hands the program exactly the words it was given, and none of them
    // runs anything.
    void shScriptRunsTheGivenWords()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("bin dir/it's"));
        QVERIFY(writeProgram(program, echoArguments));
        // The file that the touch commands among the arguments would create if sh ran one of them.
        // Its path is absolute, so it does not depend on the working directory.
        const QString marker = dir.filePath(QStringLiteral("pwned"));
        const QStringList arguments{
            QStringLiteral("plain"), QStringLiteral("two words"),
            "$(touch " + marker + ")", "`touch " + marker + "`", "; touch " + marker,
            "& touch " + marker, "| touch " + marker, "' ; touch " + marker + " '",
            "\" ; touch " + marker + " \"", QStringLiteral("$HOME"), QStringLiteral("%PATH%"),
            QStringLiteral("*"), QStringLiteral("~"), QStringLiteral("#x"),
            QStringLiteral("back\\slash"), QStringLiteral("a\\"), QString(), QStringLiteral("> out")};
        const QByteArray script =
            Platform::launcherScript(Platform::LauncherShell::Sh, program, arguments);
        QFile file(dir.filePath(QStringLiteral("run.sh")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();
        QProcess sh;
        // An unquoted "> out" would create its file here, where the last check looks for it, and
        // an unquoted "*" would turn into the names found here.
        sh.setWorkingDirectory(dir.path());
        // The script is handed to sh as a file to read, so it needs no permission to execute.
        sh.start(QStringLiteral("sh"), {file.fileName()}, QIODevice::ReadOnly);
        QCOMPARE(outputLines(sh), QStringList(arguments) << QString::number(arguments.size()));
        // Checked apart from the output, which by itself would not show every command that ran on
        // the side.
        QVERIFY(!QFile::exists(marker));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out"))));
    }
};

// The test class is declared in a source file and not in a header, so the moc output has to be
// included below, after the class.
KAV_TEST(TestPlatform)
#include "tst_platform.moc"
