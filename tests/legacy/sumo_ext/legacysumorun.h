// Running the installed SUMO programs on what the legacy export wrote.
#pragma once

#include "programrun.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace LegacySumoRun {

using ProgramRun::Run;
using ProgramRun::run;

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

} // namespace LegacySumoRun
