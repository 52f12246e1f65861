// Example host of the editor library: a main window with the network in a
// map view, the editor's tools, object tree and property editor, undo and
// redo, saving and the SUMO file set.
//
// With --legacy it opens a version 0.9 document (default: the legacy sample)
// in the legacy editor instead.
//
// The options let a script run it unattended: each given task runs once
// the window is up, in the order of the table in main(); --quit ends the
// program after them. A failed task ends the program with a message and a
// non-zero exit code. A document that does not open ends an unattended run
// the same way; otherwise its message shows in a message box over the
// window, which stays up without a document and runs no task.
#include "editorwindow.h"
#include "legacyeditorwindow.h"

#include "legacy/scene/kavrelg.h"
#include "networkg.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <functional>

namespace {

const char programName[] = "kavrela-editor";
const char sampleName[] = "four-arm-junction.xml";
const char legacySampleName[] = "legacy-junction.kvl";

// Exit codes.
enum { Success = 0, Failure = 1, UsageError = 2 };

void error(const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", programName, qPrintable(text));
}

void print(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// The sample document shipped with the examples: beside the program in the
// build tree, under the data directory of an installation.
QString defaultDocument(const char *name)
{
    const QDir appDir(QCoreApplication::applicationDirPath());
    const QStringList candidates = {
        appDir.filePath(QLatin1String(name)),
        appDir.filePath(QStringLiteral(KAV_EDITOR_DATADIR_FROM_BINDIR "/") + QLatin1String(name)),
    };
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return QDir::cleanPath(candidate);
    }
    return QDir::cleanPath(candidates.constFirst());
}

// One unattended step: its option and what it does with the option's value
// in the window and in the legacy window (none: not available there).
struct Task
{
    QCommandLineOption option;
    std::function<bool(EditorWindow *, const QString &)> run;
    std::function<bool(LegacyEditorWindow *, const QString &)> runLegacy;
    QString done; // printed with %1 = the value after the task succeeded
};

bool runTask(const Task &task, EditorWindow *window, const QString &value)
{
    return task.run(window, value);
}

bool runTask(const Task &task, LegacyEditorWindow *window, const QString &value)
{
    return task.runLegacy(window, value);
}

// Opens the document in the window and runs the tasks set in parser.
template <class Window>
int runHost(QApplication &app, const QCommandLineParser &parser, const QList<Task> &tasks,
            const QString &document, bool unattended)
{
    Window window;
    window.setUnattended(unattended);
    // A large document takes a while to read: the window is up meanwhile,
    // with the reading's progress.
    if (!window.showAndOpen(document)) {
        error(window.errorString());
        if (unattended)
            return Failure;
        return app.exec();
    }
    print(QStringLiteral("opened %1").arg(window.documentFile()));

    // The tasks run in the event loop, with the window up.
    int result = Success;
    QTimer::singleShot(0, &window, [&]() {
        for (const Task &task : tasks) {
            if (!parser.isSet(task.option))
                continue;
            const QString value = parser.value(task.option);
            if (!runTask(task, &window, value)) {
                error(window.errorString());
                result = Failure;
                app.exit(Failure);
                return;
            }
            print(task.done.arg(value));
        }
        if (unattended)
            app.quit();
    });
    const int code = app.exec();
    return result != Success ? result : code;
}

} // namespace

int main(int argc, char **argv)
{
#ifdef SIGXFSZ
    // A write past the file-size limit fails (the export or the save reports
    // the file and keeps the one it held) instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // The editor's panorama view (a web engine) shares OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kavrela"));
    QApplication::setApplicationName(QLatin1String(programName));
    QApplication::setApplicationVersion(QStringLiteral("0.11"));
    Kavrelga::Networkg::loadTranslations(QString());
    Kavrelg::loadTranslations(QString());

    // The tasks in the order they run; a new task is one more row.
    const QList<Task> tasks = {
        {QCommandLineOption(QStringLiteral("save-as"),
                            QStringLiteral("Save the document to <file>."), QStringLiteral("file")),
         [](EditorWindow *w, const QString &file) { return w->saveDocument(file); },
         [](LegacyEditorWindow *w, const QString &file) { return w->saveDocument(file); },
         QStringLiteral("saved %1")},
        {QCommandLineOption(QStringLiteral("write-sumo"),
                            QStringLiteral("Write the SUMO file set of the network into "
                                           "<directory>."),
                            QStringLiteral("directory")),
         [](EditorWindow *w, const QString &dir) { return w->writeSumoFiles(dir); }, nullptr,
         QStringLiteral("wrote the SUMO files to %1")},
        {QCommandLineOption(QStringLiteral("export"),
                            QStringLiteral("Run \"Export to SUMO\" with <directory> as export "
                                           "directory, then quit."),
                            QStringLiteral("directory")),
         [](EditorWindow *w, const QString &dir) { return w->exportToSumo(dir); },
         [](LegacyEditorWindow *w, const QString &dir) { return w->exportToSumo(dir); },
         QStringLiteral("exported to SUMO into %1")},
    };

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Edits a network document (default: the sample %1).")
            .arg(QLatin1String(sampleName)));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("document"),
                                 QStringLiteral("Network document to open."),
                                 QStringLiteral("[document]"));
    for (const Task &task : tasks)
        parser.addOption(task.option);
    const QCommandLineOption quit(QStringLiteral("quit"),
                                  QStringLiteral("Quit after the other options' tasks."));
    parser.addOption(quit);
    const QCommandLineOption legacy(
        QStringLiteral("legacy"),
        QStringLiteral("Open a version 0.9 document (default: the sample %1) in the legacy "
                       "editor.")
            .arg(QLatin1String(legacySampleName)));
    parser.addOption(legacy);
    if (!parser.parse(app.arguments())) {
        error(parser.errorText());
        return UsageError;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::printf("%s", qPrintable(parser.helpText()));
        return Success;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        print(QStringLiteral("%1 %2").arg(QLatin1String(programName),
                                          QApplication::applicationVersion()));
        return Success;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        error(QStringLiteral("one document at most, not %1").arg(positional.size()));
        return UsageError;
    }
    for (const Task &task : tasks) {
        const QString name = task.option.names().constFirst();
        if (parser.isSet(task.option) && parser.value(task.option).isEmpty()) {
            error(QStringLiteral("--%1 needs a value").arg(name));
            return UsageError;
        }
    }
    const bool unattended = parser.isSet(quit) || parser.isSet(QStringLiteral("export"));
    if (parser.isSet(legacy)) {
        for (const Task &task : tasks) {
            if (parser.isSet(task.option) && !task.runLegacy) {
                error(QStringLiteral("--%1 is not available with --legacy")
                          .arg(task.option.names().constFirst()));
                return UsageError;
            }
        }
        const QString document =
            positional.isEmpty() ? defaultDocument(legacySampleName) : positional.constFirst();
        return runHost<LegacyEditorWindow>(app, parser, tasks, document, unattended);
    }
    const QString document =
        positional.isEmpty() ? defaultDocument(sampleName) : positional.constFirst();
    return runHost<EditorWindow>(app, parser, tasks, document, unattended);
}
