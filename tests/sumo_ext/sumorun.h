// Writing SUMO input files and running the installed SUMO on them.
#pragma once

#include "sumo/platform.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamWriter>

#include <functional>

namespace SumoRun {

inline bool writeFile(const QString &path, const std::function<void(QXmlStreamWriter &)> &write)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    write(writer);
    writer.writeEndDocument();
    return !writer.hasError();
}

// Runs SUMO on the files in dir with the arguments; its error output, or a
// note when it did not run or failed.
inline QByteArray runSumo(const QString &sumo, const QString &dir, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    if (!Kavrela::Platform::startProgram(process, sumo, arguments)
        || !process.waitForStarted(10000) || !process.waitForFinished(60000))
        return "SUMO did not run";
    const QByteArray err = process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return "SUMO failed: " + err;
    return err;
}

} // namespace SumoRun
