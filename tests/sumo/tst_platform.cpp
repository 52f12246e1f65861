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

QStringList outputLines(QProcess &process)
{
    if (!process.waitForStarted(10000) || !process.waitForFinished(10000))
        return {QStringLiteral("<not run>")};
    QString out = QString::fromUtf8(process.readAllStandardOutput());
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out.split(QLatin1Char('\n'));
}

} // namespace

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
        EnvironmentGuard::set(a.path() + sep + sep + "rel" + sep + "." + sep + b.path() + sep
                                  + "./bin" + sep,
                              QString());
        QCOMPARE(Platform::searchPath(), QStringList({a.path(), b.path()}));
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
        EnvironmentGuard::set(first.path() + QDir::listSeparator() + second.path(), QString());
        QCOMPARE(Platform::findInSearchPath(QStringLiteral("prog")),
                 second.filePath(QStringLiteral("prog")));
        QCOMPARE(Platform::findInSearchPath(QStringLiteral("tool")),
                 second.filePath(QStringLiteral("tool")));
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
        const QStringList arguments{QStringLiteral("two words"), QStringLiteral("\"quoted\""),
                                    QString(), QStringLiteral("$HOME"),
                                    QStringLiteral("a;b & c | d"), QStringLiteral("back\\slash")};
        QProcess process;
        QVERIFY(Platform::startProgram(process, program, arguments, QIODevice::ReadOnly));
        QCOMPARE(outputLines(process), QStringList(arguments) << QStringLiteral("6"));
    }

    void bareNameFromSearchPath()
    {
        EnvironmentGuard guard;
        QTemporaryDir bin;
        QVERIFY(writeProgram(bin.filePath(QStringLiteral("echoargs")), echoArguments));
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
        QVERIFY(QDir::setCurrent(work.path()));
        EnvironmentGuard::set(QStringLiteral(".") + QDir::listSeparator(), QString());
        QProcess process;
        QVERIFY(!Platform::startProgram(process, QStringLiteral("echoargs"), {}));
        QCOMPARE(process.state(), QProcess::NotRunning);
        QVERIFY(!process.waitForStarted(100));
        QVERIFY(!Platform::startProgram(process, QString(), {}));
        QVERIFY(!Platform::startDetached(QStringLiteral("echoargs"), {}, work.path()));
        // Named with its directory, it runs.
        QVERIFY(Platform::startProgram(process, QStringLiteral("./echoargs"), {}));
        QCOMPARE(outputLines(process), QStringList({"0"}));
    }

    void detachedInWorkingDirectory()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("bin/writer"));
        QVERIFY(writeProgram(program, "pwd > out.tmp\nfor a in \"$@\"; do printf '%s\\n' \"$a\" "
                                      ">> out.tmp; done\nmv out.tmp out.txt"));
        const QString work = dir.filePath(QStringLiteral("work dir"));
        QVERIFY(QDir().mkpath(work));
        QVERIFY(Platform::startDetached(program, {QStringLiteral("a b"), QStringLiteral("'c'")},
                                        work));
        QFile out(QDir(work).filePath(QStringLiteral("out.txt")));
        QElapsedTimer timer;
        timer.start();
        while (!out.exists() && timer.elapsed() < 10000)
            QThread::msleep(20);
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(out.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(QFileInfo(lines.at(0)).canonicalFilePath(), QFileInfo(work).canonicalFilePath());
        QCOMPARE(lines.mid(1, 2), QStringList({"a b", "'c'"}));
    }
};

KAV_TEST(TestPlatform)
#include "tst_platform.moc"
