/*
 * Finds external programs and starts them, either under a caller's QProcess or detached. Both
 * start functions first resolve the program: a path with a directory is used unchanged, a bare
 * name is searched for in PATH, and false is returned with nothing started when that yields
 * nothing. A separate helper turns text into a single file name.
 */
#include "platform.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtGlobal>

namespace Kavrela {
namespace Platform {

namespace {

bool isSeparator(QChar c)
{
#ifdef Q_OS_WIN
    if (c == QLatin1Char(':'))
        return true;
#endif
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

bool hasDirectory(const QString &program)
{
#ifdef Q_OS_WIN
    if (program.contains(QLatin1Char('\\')) || program.contains(QLatin1Char(':')))
        return true;
#endif
    return program.contains(QLatin1Char('/'));
}

// The program to hand to QProcess: a path with a directory as it is, a bare
// name as found in the search path; empty when a bare name is not found.
QString resolve(const QString &program)
{
    if (program.isEmpty())
        return QString();
    return hasDirectory(program) ? program : findInSearchPath(program);
}

} // namespace

QString executableSuffix()
{
#ifdef Q_OS_WIN
    return QStringLiteral(".exe");
#else
    return QString();
#endif
}

QString programName(const QString &name)
{
    return name + executableSuffix();
}

QStringList searchPath()
{
    QStringList dirs;
    const QList<QByteArray> entries = qgetenv("PATH").split(QDir::listSeparator().toLatin1());
    for (const QByteArray &entry : entries) {
        const QString dir = QString::fromUtf8(entry);
        // Empty and relative entries such as "." are dropped, so the result of a search does not
        // depend on the current directory.
        if (!dir.isEmpty() && QDir::isAbsolutePath(dir))
            dirs << dir;
    }
    return dirs;
}

QString findInSearchPath(const QString &program)
{
    // No suffix is added here, so on Windows a bare name must already carry ".exe", as
    // programName() gives it.
    if (program.isEmpty() || hasDirectory(program))
        return QString();
    const QStringList dirs = searchPath();
    for (const QString &dir : dirs) {
        const QFileInfo file(QDir(dir), program);
        if (file.isFile() && file.isExecutable())
            return QDir::cleanPath(file.absoluteFilePath());
    }
    return QString();
}

bool startProgram(QProcess &process, const QString &program, const QStringList &arguments,
                  QIODevice::OpenMode mode)
{
    const QString path = resolve(program);
    if (path.isEmpty())
        return false;
    // QProcess starts asynchronously: true means only that a path was found, and a failed launch
    // shows up later in process.
    process.start(path, arguments, mode);
    return true;
}

bool startDetached(const QString &program, const QStringList &arguments,
                   const QString &workingDirectory)
{
    const QString path = resolve(program);
    if (path.isEmpty())
        return false;
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    return process.startDetached();
}

QString fileNameComponent(const QString &text)
{
    QString name = text;
    for (QChar &c : name) {
        if (isSeparator(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    // Runs after the replacement, so "../a" becomes ".._a" and then "_._a"; empty text stays
    // empty.
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    return name;
}

} // namespace Platform
} // namespace Kavrela
