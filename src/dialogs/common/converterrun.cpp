/*
 * Runs an external converter to its end while the dialog waits, and turns each way it can fail
 * into one reason text for a modal window. runNetconvert() builds the argument list and chains up
 * to two runs with the caller's callbacks between them; runConverter() does the single run, and
 * showConverterErrors() shows the failure. dropSchemaLocation() is a separate step that rewrites
 * an output file line by line.
 */
#include KAV_EDITOR_GENERATION_HEADER
#include "converterrun_p.h"
#include "scene/common/showntext_p.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QTextEdit>
#include <QVBoxLayout>

KAV_EDITOR_BEGIN

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate(exportDialogContext, text);
}

// Removes a symbolic link that stands at one of the names in directory;
// the failure's message when one stays, else empty.
QString removeLinks(const QDir &directory, const QStringList &names)
{
    for (const QString &name : names) {
        const QString path = directory.absoluteFilePath(name);
        QFile link(path);
        // Removing a link deletes the link and leaves its target alone. A plain file is kept for
        // the converter to overwrite.
        if (QFileInfo(path).isSymLink() && !link.remove())
            return tr("A symbolic link stands at the output %1 and could not be removed: %2")
                .arg(QDir::toNativeSeparators(path), link.errorString());
    }
    return QString();
}

} // namespace

bool runNetconvert(QWidget *dialog, const QDir &sumoRoot, const NetconvertFiles &files,
                   const QString &workingDirectory, bool twice,
                   const std::function<bool()> &converted, const std::function<void()> &reprocess)
{
    const QString netconvert =
        sumoRoot.absoluteFilePath(Platform::programName(QStringLiteral("netconvert")));
    const QStringList arguments{QStringLiteral("-o"),
                                files.net,
                                QStringLiteral("-n"),
                                files.nodes,
                                QStringLiteral("-e"),
                                files.edges,
                                QStringLiteral("-x"),
                                files.connections,
                                QStringLiteral("--no-turnarounds"),
                                QStringLiteral("true")};
    // Only the error window uses this text; the process gets the list. runConverter() cuts the
    // closing carriage return before showing it.
    const QString commandLine =
        QStringLiteral("netconvert ") + arguments.join(QLatin1Char(' ')) + QLatin1Char('\r');
    if (!runConverter(dialog, netconvert, arguments, workingDirectory, {files.net},
                      tr("netconvert errors"), commandLine))
        return false;
    // Called after the first run only, so the project file is written once even when netconvert
    // runs twice.
    if (!converted())
        return false;
    if (!twice)
        return true;
    reprocess();
    // The same arguments are used again, so reprocess() has to leave the sources under the same
    // names.
    return runConverter(dialog, netconvert, arguments, workingDirectory, {files.net},
                        tr("netconvert errors"), commandLine);
}

void showConverterErrors(QWidget *dialog, const QString &title, const QStringList &paragraphs)
{
    QDialog window(dialog);
    window.setObjectName(QStringLiteral("converterErrors"));
    window.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&window);
    auto *text = new QTextEdit(&window);
    layout->addWidget(text);
    // File names from the document and the converter's output are shown as
    // they are, never read as markup.
    text->setAcceptRichText(false);
    text->setReadOnly(true);
    text->setPlainText(paragraphs.join(QLatin1Char('\n')));
    window.exec();
}

bool runConverter(QWidget *dialog, const QString &program, const QStringList &arguments,
                  const QString &workingDirectory, const QStringList &outputs,
                  const QString &title, const QString &commandLine)
{
    Platform::GroupProcess process(dialog);
    process.setWorkingDirectory(workingDirectory);
    // The tests below stop at the first failure, and a reason that is still empty after them means
    // success.
    QString reason = removeLinks(QDir(workingDirectory), outputs);
    if (!reason.isEmpty()) {
        // The converter would write through the link: it is not started.
    } else if (!Platform::startProgram(process, program, arguments, QIODevice::ReadWrite) ||
               !process.waitForStarted(converterTimeout)) {
        reason = tr("The program could not be started: %1").arg(process.errorString());
    } else if (!process.waitForFinished(converterTimeout)) {
        // By now the converter has had its 10 s; it gets up to 2 s more to end itself before the
        // group is killed.
        process.endGroup(converterGrace);
        reason = tr("The program did not end within %1 ms and was stopped").arg(converterTimeout);
    } else if (process.exitStatus() != QProcess::NormalExit) {
        // Tested before the exit code, which means nothing after a crash.
        reason = tr("The program crashed");
    } else if (process.exitCode() != 0) {
        reason = tr("The program ended with exit code %1").arg(process.exitCode());
    }
    // Error output alone is no failure: warnings of a run that ended with 0 are not shown.
    if (reason.isEmpty())
        return true;
    QString command = commandLine;
    if (command.endsWith(QLatin1Char('\r')))
        command.chop(1);
    showConverterErrors(
        dialog, title,
        {ShownText::oneLine(command, ShownText::maximumCommandLength), reason,
         ShownText::firstLines(ShownText::shownPartOf(process.readAllStandardError()))});
    return false;
}

bool dropSchemaLocation(const QString &path, QString *error)
{
    // Read as the converter left it, never through a link put in its place.
    QByteArray content;
    bool exists = false;
    QString reason;
    // A missing or unreadable file counts as done, so the caller gets no error for it.
    if (!Platform::readRegularFile(path, &content, &exists, &reason) || !exists)
        return true;
    QList<QByteArray> lines;
    // Each piece keeps its line feed, and a last line without one runs to the end of the content,
    // so joining the pieces gives back the same bytes.
    for (int start = 0; start < content.size();) {
        int end = content.indexOf('\n', start);
        end = end < 0 ? content.size() : end + 1;
        lines << content.mid(start, end - start);
        start = end;
    }
    static const QByteArray attribute("xsi:noNamespaceSchemaLocation=\"");
    for (QByteArray &line : lines) {
        int start = line.indexOf(attribute);
        if (start < 0)
            continue;
        // The search starts behind the opening quote, which is part of attribute; a value not
        // closed on its own line is left alone.
        const int end = line.indexOf('"', start + attribute.size());
        if (end < 0)
            continue;
        // The blank goes too, so that no double blank remains: with the attribute at position 8
        // and a blank at 7, the cut starts at 7.
        if (start > 0 && line.at(start - 1) == ' ')
            --start;
        line.remove(start, end + 1 - start);
    }
    // The file is replaced, never written through a link that stands at
    // its name.
    if (Platform::replaceFile(path, lines.join(QByteArray()), false, &reason))
        return true;
    *error = tr("Error saving file %1: %2").arg(QDir::toNativeSeparators(path), reason);
    return false;
}

KAV_EDITOR_END
