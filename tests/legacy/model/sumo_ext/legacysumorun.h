// Running the installed SUMO programs on what the legacy export wrote.
#pragma once

#include "generation.h"
#include "sumo/common/platform.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace LegacySumoRun {

// A SUMO program, or a note when it cannot be found. In CI a missing
// program fails the test instead of skipping it.
#define REQUIRE_PROGRAM(path)                                                                    \
    do {                                                                                         \
        if (!QFileInfo(path).isAbsolute() || !QFileInfo(path).isExecutable()) {                  \
            if (qEnvironmentVariableIsSet("CI"))                                                 \
                QFAIL(qPrintable(QStringLiteral("program not found: ") + (path)));              \
            QSKIP(qPrintable(QStringLiteral("program not found: ") + (path)));                  \
        }                                                                                        \
    } while (0)

// A program of SUMO's bin directory (SUMO_HOME, then PATH).
inline QString sumoProgram(const QString &name)
{
    const QString home = qEnvironmentVariable("SUMO_HOME");
    if (!home.isEmpty()) {
        const QFileInfo inHome(home + QStringLiteral("/bin/") + name);
        if (inHome.isExecutable())
            return inHome.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(name);
}

// Its exit code (-1 when it did not end normally) and everything it printed.
struct Run
{
    int exitCode = -1;
    QString output;
};

inline Run run(const QString &program, const QString &dir, const QStringList &arguments,
               int timeout = 120000)
{
    Run result;
    QProcess process;
    process.setWorkingDirectory(dir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!Platform::startProgram(process, program, arguments) || !process.waitForStarted(10000)
        || !process.waitForFinished(timeout)) {
        result.output = QStringLiteral("did not run: ") + process.errorString();
        return result;
    }
    result.output = QString::fromLocal8Bit(process.readAll());
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

} // namespace LegacySumoRun
