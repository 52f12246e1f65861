// Running outside programs (SUMO's, xmllint) on what a test wrote, and
// judging their runs.
#pragma once

#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtTest>

// A program given by its absolute path, or a note when it cannot be found.
// In CI a missing program fails the test instead of skipping it.
#define REQUIRE_PROGRAM(path)                                                                    \
    do {                                                                                         \
        if (!QFileInfo(path).isAbsolute() || !QFileInfo(path).isExecutable()) {                  \
            if (qEnvironmentVariableIsSet("CI"))                                                 \
                QFAIL(qPrintable(QStringLiteral("program not found: ") + (path)));              \
            QSKIP(qPrintable(QStringLiteral("program not found: ") + (path)));                  \
        }                                                                                        \
    } while (0)

// A run that ended with 0 and printed no error; its kinds of warning go to
// the log.
#define VERIFY_RUN(result)                                                                       \
    do {                                                                                         \
        QVERIFY2((result).exitCode == 0, qPrintable((result).output));                           \
        QVERIFY2(!(result).output.contains(QLatin1String("Error:")), qPrintable((result).output)); \
        for (const QString &w : ProgramRun::warnings((result).output))                          \
            qInfo("%s", qPrintable(w));                                                          \
    } while (0)

namespace ProgramRun {

// Its exit code (-1 when it did not end normally) and everything it printed.
struct Run
{
    int exitCode = -1;
    QString output;
};

// Runs program (an absolute path) with the arguments in dir.
inline Run run(const QString &program, const QString &dir, const QStringList &arguments,
               int timeout = 120000)
{
    Run result;
    QProcess process;
    process.setWorkingDirectory(dir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(timeout)) {
        result.output = QStringLiteral("did not run: ") + process.errorString();
        return result;
    }
    result.output = QString::fromLocal8Bit(process.readAll());
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

// The kinds of warning a program printed, with how often each came: the
// names and numbers of a warning line left out.
inline QStringList warnings(const QString &output)
{
    static const QRegularExpression quoted(QStringLiteral("'[^']*'"));
    static const QRegularExpression number(QStringLiteral("[-+]?\\d+(\\.\\d+)?"));
    QMap<QString, int> kinds;
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (!line.startsWith(QLatin1String("Warning:")))
            continue;
        line.replace(quoted, QStringLiteral("'_'")).replace(number, QStringLiteral("#"));
        ++kinds[line.trimmed()];
    }
    QStringList list;
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        list << QStringLiteral("%1 x %2").arg(it.value()).arg(it.key());
    return list;
}

} // namespace ProgramRun
