// Runs an outside program with some standard input.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Starts a program, writes the input, closes its standard input so that it sees the end of the
// data, and collects both outputs.
struct ToolResult
{
    bool started = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline ToolResult runTool(const QString &program, const QStringList &args,
                          const QByteArray &input = QByteArray())
{
    ToolResult r;
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return r;
    r.started = true;
    process.write(input);
    process.closeWriteChannel();
    // On a timeout the process is killed and waited for; the result keeps started true, exitCode
    // -1 and empty outputs.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return r;
    }
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}
