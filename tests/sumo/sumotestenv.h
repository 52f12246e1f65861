// Test fixtures for the lookup and start of outside programs: a guard of the
// environment and the current directory, and stand-in programs.
#pragma once

#include "sumo/platform.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace SumoTest {

// Restores PATH, SUMO_HOME and the current directory when it goes.
class EnvironmentGuard
{
public:
    EnvironmentGuard()
        : m_path(qgetenv("PATH")), m_home(qgetenv("SUMO_HOME")),
          m_hadHome(qEnvironmentVariableIsSet("SUMO_HOME")), m_current(QDir::currentPath())
    {
    }
    ~EnvironmentGuard()
    {
        qputenv("PATH", m_path);
        if (m_hadHome)
            qputenv("SUMO_HOME", m_home);
        else
            qunsetenv("SUMO_HOME");
        QDir::setCurrent(m_current);
    }
    EnvironmentGuard(const EnvironmentGuard &) = delete;
    EnvironmentGuard &operator=(const EnvironmentGuard &) = delete;

    // PATH becomes path; SUMO_HOME becomes home, or is unset when home is null.
    static void set(const QString &path, const QString &home)
    {
        qputenv("PATH", QFile::encodeName(path));
        if (home.isNull())
            qunsetenv("SUMO_HOME");
        else
            qputenv("SUMO_HOME", QFile::encodeName(home));
    }

private:
    QByteArray m_path;
    QByteArray m_home;
    bool m_hadHome;
    QString m_current;
};

// A shell script that stands in for a program.
inline bool writeProgram(const QString &path, const QByteArray &body)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("#!/bin/sh\n" + body + '\n');
    file.close();
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

// The body of a stand-in SUMO whose first output line is firstLine.
inline QByteArray printing(const QByteArray &firstLine)
{
    return "echo '" + firstLine + "'\necho ' Build features: none'";
}

} // namespace SumoTest
