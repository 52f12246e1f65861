// What differs between the systems the library runs on when it names, finds
// and starts outside programs, and when it makes file names from texts of a
// document. Every program the library looks up or starts goes through here.
// Built into both model generations; included after the generation header.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QIODevice>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

KAV_GENERATION_BEGIN
namespace Platform {

// The suffix of program files: ".exe" on Windows, empty elsewhere.
KAV_GENERATION_EXPORT QString executableSuffix();

// The file name of the program called name: name with the executable suffix.
KAV_GENERATION_EXPORT QString programName(const QString &name);

// The directories of PATH in order, split at the system's list separator.
// Empty and relative entries are left out: they would name the current
// directory, or directories below it.
KAV_GENERATION_EXPORT QStringList searchPath();

// The absolute path of the executable file called program in the first
// directory of searchPath() that holds one; empty when none does.
KAV_GENERATION_EXPORT QString findInSearchPath(const QString &program);

// Starts program with the arguments, each handed over as it is, never
// joined into a command line. A program given without directory is looked up
// with findInSearchPath(); when it is not found there, nothing is started and
// the answer is false. Otherwise the process is started and the answer is
// true; the caller waits for the start as usual.
KAV_GENERATION_EXPORT bool startProgram(QProcess &process, const QString &program,
                                 const QStringList &arguments,
                                 QIODevice::OpenMode mode = QIODevice::ReadWrite);

// A process started (by startProgram() or QProcess::start()) in a process
// group of its own where the system has them, so that it can be ended
// together with every process it started.
class KAV_GENERATION_EXPORT GroupProcess : public QProcess
{
public:
    explicit GroupProcess(QObject *parent = nullptr);

    // Ends the running process and every process of its group: all are
    // asked to terminate, the process has up to graceMs to end, then all
    // that remain of the group are killed, and the process's end is
    // awaited. Where there are no process groups, the process alone is
    // killed.
    void endGroup(int graceMs);

protected:
    void setupChildProcess() override;
};

// Runs program, looked up as by startProgram(), with the arguments and no
// input, and waits up to timeoutMs for its end; output gets what it wrote to
// its standard output. False when the program is not found, does not start
// or does not end in time (it is then killed). Where the system allows, the
// program is started without copying the caller's memory: after a fork,
// each page of a large caller takes a fault on its next write.
KAV_GENERATION_EXPORT bool runForOutput(const QString &program, const QStringList &arguments,
                                 int timeoutMs, QByteArray *output);

// Starts program detached from the caller, looked up as by startProgram(),
// in the working directory when it is not empty. False when the program is
// not found or does not start.
KAV_GENERATION_EXPORT bool startDetached(const QString &program, const QStringList &arguments,
                                  const QString &workingDirectory = QString());

// text made one file name that stays inside any directory it is put in and
// stays one name in SUMO's file lists: white space at its ends is dropped
// (SUMO trims the names it reads); path separators (and, on Windows, the
// drive separator ':'), the list separator ',', '$' (SUMO replaces "${NAME}"
// by the environment's NAME), control characters, format characters (such
// as U+202E, which shows the rest of a name reversed, U+200B and U+FEFF)
// and the line and paragraph separators U+2028 and U+2029 become '_', and
// so do a leading dot and a leading '~' (SUMO puts the home directory
// there). Text that leaves nothing gives "net".
KAV_GENERATION_EXPORT QString fileNameComponent(const QString &text);

// Writes content into path as a whole file (made under a new name beside
// path, by this write alone, and renamed over path): a symbolic link at
// path, even one put there while the file is written, is replaced, never
// written through, and path keeps what it held when the write fails. The
// file has the permissions new files get; an executable one gets the
// execute permission of its owner alone and no write permission of others,
// whatever the file it replaces had. False with the reason in *errorString.
KAV_GENERATION_EXPORT bool replaceFile(const QString &path, const QByteArray &content,
                                       bool executable, QString *errorString);

// Writes content into path as replaceFile() does, the new file with exactly
// the permissions given.
KAV_GENERATION_EXPORT bool replaceFileAs(const QString &path, const QByteArray &content,
                                         QFileDevice::Permissions permissions,
                                         QString *errorString);

// Reads the regular file at path, never through a symbolic link standing
// there and never waiting on a pipe or a device: a name that holds no
// regular file reads as no file (*exists false, true). False with the
// reason in *errorString when a regular file is there but cannot be read.
// *permissions, when given, gets the permissions of the file read.
KAV_GENERATION_EXPORT bool readRegularFile(const QString &path, QByteArray *content,
                                           bool *exists, QString *errorString,
                                           QFileDevice::Permissions *permissions = nullptr);

// Launcher scripts: a file that runs one program with its arguments, for the
// user to start a prepared run again by hand.
enum class LauncherShell {
    Cmd, // a Windows batch file, run by cmd
    Sh   // a POSIX shell script
};

struct Launcher
{
    LauncherShell shell;
    QString fileName;
};

// The launcher scripts to write for the name baseName: "<baseName>.bat"
// everywhere, for cmd on Windows; where programs run under a POSIX shell it
// is a shell script, and "<baseName>.sh" with the same content is beside it.
KAV_GENERATION_EXPORT QList<Launcher> launchers(const QString &baseName);

// One argument as cmd reads it back: a word of letters, digits and
// "-_./:+,=@\\" bare; one that holds blanks besides such characters in
// double quotes; any other (also the empty one) in double quotes with '"'
// doubled and '%' written "%%", so that no character of it is taken as
// cmd syntax. Inside double quotes every run of backslashes that a '"'
// follows (the closing one included) is doubled, as the program's C
// runtime reads such a run two for one: an argument ending in a backslash
// then does not swallow the next one.
KAV_GENERATION_EXPORT QString cmdQuote(const QString &argument);

// One argument as sh reads it back: a word of letters, digits and
// "-_./:+,=@%" bare; one that holds blanks besides such characters in
// double quotes; any other in single quotes, each "'" written "'\\''".
KAV_GENERATION_EXPORT QString shQuote(const QString &argument);

// Whether text can stand on one line of a script: it holds no control
// character (line breaks, tabs, ...).
KAV_GENERATION_EXPORT bool fitsScriptLine(const QString &text);

// The content of a launcher script that runs program with the arguments:
// for cmd one line, the program in double quotes and the arguments quoted
// by cmdQuote(); for sh the line "#!/bin/sh", then the program and the
// arguments quoted by shQuote(). Every line ends in "\n"; UTF-8. Empty when
// the program or an argument does not fit a script line.
KAV_GENERATION_EXPORT QByteArray launcherScript(LauncherShell shell, const QString &program,
                                         const QStringList &arguments);

// One line that runs program with the arguments, for a launcher that keeps
// to a single line whatever interpreter reads it: the program in double
// quotes (fully quoted when double quotes would leave a character of it to
// the interpreter), the arguments quoted as in launcherScript(), separated
// by single blanks and ended by "\n"; UTF-8. Empty when the program or an
// argument does not fit a script line.
KAV_GENERATION_EXPORT QByteArray launcherLine(LauncherShell shell, const QString &program,
                                       const QStringList &arguments);

} // namespace Platform
KAV_GENERATION_END
