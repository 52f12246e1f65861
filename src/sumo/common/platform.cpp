#include KAV_GENERATION_HEADER
#include "sumo/common/platform.h"

#include "geometry/kernel/documentfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtGlobal>

#ifndef Q_OS_WIN
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;
#endif

KAV_GENERATION_BEGIN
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

// Letters, digits and the punctuation that neither cmd nor sh gives a
// meaning inside a word.
bool isPlainCharacter(QChar c)
{
    return c.isLetterOrNumber() || QStringLiteral("-_./:+,=@").contains(c);
}

enum class Quoting { Bare, Blanks, Full };

Quoting quotingOf(const QString &argument, const QString &alsoPlain)
{
    if (argument.isEmpty())
        return Quoting::Full;
    bool blanks = false;
    for (const QChar c : argument) {
        if (c == QLatin1Char(' '))
            blanks = true;
        else if (!isPlainCharacter(c) && !alsoPlain.contains(c))
            return Quoting::Full;
    }
    return blanks ? Quoting::Blanks : Quoting::Bare;
}

QString cmdFullQuote(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    quoted.replace(QLatin1Char('%'), QLatin1String("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// An argument in double quotes for cmd and for the C runtime that splits the
// started program's command line. The runtime reads a run of backslashes
// that a '"' follows as escapes, two for one, and a single one as escaping
// the quote: every run before a '"', the closing quote included, is doubled,
// so that "C:\dir\" keeps its last backslash instead of swallowing the
// next argument. With escape, each '"' is doubled and '%' written "%%".
QString cmdQuoteArgument(const QString &text, bool escape)
{
    QString quoted(QLatin1Char('"'));
    int backslashes = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
        } else {
            if (c == QLatin1Char('"'))
                quoted += QString(backslashes, QLatin1Char('\\'));
            backslashes = 0;
        }
        if (escape && c == QLatin1Char('"'))
            quoted += QLatin1String("\"\"");
        else if (escape && c == QLatin1Char('%'))
            quoted += QLatin1String("%%");
        else
            quoted += c;
    }
    quoted += QString(backslashes, QLatin1Char('\\'));
    return quoted + QLatin1Char('"');
}

QString shFullQuote(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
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
        if (!dir.isEmpty() && QDir::isAbsolutePath(dir))
            dirs << dir;
    }
    return dirs;
}

QString findInSearchPath(const QString &program)
{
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
    process.start(path, arguments, mode);
    return true;
}

GroupProcess::GroupProcess(QObject *parent) : QProcess(parent) {}

void GroupProcess::setupChildProcess()
{
#ifndef Q_OS_WIN
    // In the child, before the program runs: the group takes the child's
    // id, and every process the program starts joins it.
    ::setpgid(0, 0);
#endif
}

void GroupProcess::endGroup(int graceMs)
{
    if (state() == QProcess::NotRunning)
        return;
#ifndef Q_OS_WIN
    // The id is gone once the process's end was seen; the group stays while
    // any of its processes lives.
    const pid_t group = pid_t(processId());
    if (group > 0 && ::kill(-group, SIGTERM) == 0) {
        waitForFinished(graceMs);
        ::kill(-group, SIGKILL);
    }
#else
    Q_UNUSED(graceMs)
#endif
    if (state() != QProcess::NotRunning) {
        kill();
        waitForFinished(graceMs);
    }
}

#ifdef Q_OS_WIN
bool runForOutput(const QString &program, const QStringList &arguments, int timeoutMs,
                  QByteArray *output)
{
    QProcess process;
    if (!startProgram(process, program, arguments, QIODevice::ReadOnly)
        || !process.waitForStarted(timeoutMs))
        return false;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}
#else
bool runForOutput(const QString &program, const QStringList &arguments, int timeoutMs,
                  QByteArray *output)
{
    const QString path = resolve(program);
    if (path.isEmpty())
        return false;
    QList<QByteArray> words{QFile::encodeName(path)};
    for (const QString &argument : arguments)
        words << QFile::encodeName(argument);
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, channel[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The program gets the default action for a broken pipe and no blocked
    // signals, whatever the caller chose for itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigmask(&attributes, &mask);
    sigaddset(&mask, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int failure =
        posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(channel[1]);
    if (failure != 0) {
        close(channel[0]);
        return false;
    }
    fcntl(channel[0], F_SETFL, O_NONBLOCK);

    QByteArray text;
    bool reading = true;
    auto readAvailable = [&] {
        char buffer[4096];
        while (reading) {
            const ssize_t n = read(channel[0], buffer, sizeof buffer);
            if (n > 0)
                text.append(buffer, int(n));
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                reading = false;
            else if (errno == EAGAIN)
                break;
        }
    };
    QElapsedTimer timer;
    timer.start();
    bool ended = false;
    for (;;) {
        int status = 0;
        const pid_t waited = waitpid(pid, &status, WNOHANG);
        const bool unknown = waited < 0 && errno == ECHILD;
        // What the program wrote before its end is in the pipe now.
        readAvailable();
        // A caller that lets the system reap its children learns of the end
        // from the closed output alone.
        ended = waited == pid || (unknown && !reading);
        if (ended)
            break;
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0)
            break;
        // Until the output closes, wake on output; then look again for the
        // end every few milliseconds.
        pollfd ready{channel[0], POLLIN, 0};
        poll(reading ? &ready : nullptr, reading ? 1 : 0,
             int(qMin<qint64>(left, reading ? 50 : 5)));
    }
    close(channel[0]);
    if (!ended) {
        kill(pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return false;
    }
    if (output)
        *output = text;
    return true;
}
#endif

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
    // SUMO and its converters trim the file names they are given: a name
    // with blanks at its ends would name a file they do not find.
    QString name = text.trimmed();
    for (QChar &c : name) {
        const QChar::Category category = c.category();
        if (isSeparator(c) || c == QLatin1Char(',') || c == QLatin1Char('$')
            || category == QChar::Other_Control || category == QChar::Other_Format
            || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            c = QLatin1Char('_');
    }
    if (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('~')))
        name[0] = QLatin1Char('_');
    return name.isEmpty() ? QStringLiteral("net") : name;
}

bool replaceFile(const QString &path, const QByteArray &content, bool executable,
                 QString *errorString)
{
    return KavKernel::replaceFile(path, content, executable, errorString);
}

bool replaceFileAs(const QString &path, const QByteArray &content,
                   QFileDevice::Permissions permissions, QString *errorString)
{
    return KavKernel::replaceFileAs(path, content, permissions, errorString);
}

bool readRegularFile(const QString &path, QByteArray *content, bool *exists,
                     QString *errorString, QFileDevice::Permissions *permissions)
{
    return KavKernel::readRegularFile(path, content, exists, errorString, permissions);
}

QList<Launcher> launchers(const QString &baseName)
{
#ifdef Q_OS_WIN
    return {{LauncherShell::Cmd, baseName + QLatin1String(".bat")}};
#else
    // Here the ".bat" file is run by sh (or directly, as it is executable):
    // it gets the shell's quoting, as a Windows quoting would leave "$(...)"
    // and backquotes to the shell.
    return {{LauncherShell::Sh, baseName + QLatin1String(".bat")},
            {LauncherShell::Sh, baseName + QLatin1String(".sh")}};
#endif
}

// An argument of a launcher line: bare when it can be, in double quotes
// when only blanks need them, else fully quoted for the shell.
static QString launcherQuote(LauncherShell shell, const QString &argument)
{
    const bool cmd = shell == LauncherShell::Cmd;
    switch (quotingOf(argument, cmd ? QStringLiteral("\\") : QStringLiteral("%"))) {
    case Quoting::Bare:
        return argument;
    case Quoting::Blanks:
        return cmd ? cmdQuoteArgument(argument, false)
                   : QLatin1Char('"') + argument + QLatin1Char('"');
    case Quoting::Full:
        break;
    }
    return cmd ? cmdQuoteArgument(argument, true) : shFullQuote(argument);
}

QString cmdQuote(const QString &argument)
{
    return launcherQuote(LauncherShell::Cmd, argument);
}

QString shQuote(const QString &argument)
{
    return launcherQuote(LauncherShell::Sh, argument);
}

bool fitsScriptLine(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// The quoted program, then the arguments quoted for the shell, on one line;
// a null string when one of them does not fit a line.
static QString commandLine(LauncherShell shell, const QString &quotedProgram,
                           const QString &program, const QStringList &arguments)
{
    if (!fitsScriptLine(program))
        return QString();
    QStringList words(quotedProgram);
    for (const QString &argument : arguments) {
        if (!fitsScriptLine(argument))
            return QString();
        words << launcherQuote(shell, argument);
    }
    return words.join(QLatin1Char(' ')) + QLatin1Char('\n');
}

QByteArray launcherScript(LauncherShell shell, const QString &program,
                          const QStringList &arguments)
{
    QString script = commandLine(
        shell, shell == LauncherShell::Cmd ? cmdFullQuote(program) : shFullQuote(program),
        program, arguments);
    if (script.isNull())
        return QByteArray();
    if (shell == LauncherShell::Sh)
        script.prepend(QLatin1String("#!/bin/sh\n"));
    return script.toUtf8();
}

QByteArray launcherLine(LauncherShell shell, const QString &program,
                        const QStringList &arguments)
{
    // Inside double quotes cmd still expands '%', sh '$', '`' and '\\'.
    const QString special =
        shell == LauncherShell::Cmd ? QStringLiteral("\"%") : QStringLiteral("\"$`\\");
    bool plain = true;
    for (const QChar c : program)
        plain = plain && !special.contains(c);
    QString quoted;
    if (plain)
        quoted = QLatin1Char('"') + program + QLatin1Char('"');
    else
        quoted = shell == LauncherShell::Cmd ? cmdFullQuote(program) : shFullQuote(program);
    return commandLine(shell, quoted, program, arguments).toUtf8();
}

} // namespace Platform
KAV_GENERATION_END
