// SUMO's converters as the export dialogs of both editor generations run
// them: a child process awaited with a time-out, whose failure shows a
// window with the command, the reason and the converter's error output.
// Texts are translated in the export dialog's context.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QString>
#include <QStringList>

#include <functional>

class QDir;
class QWidget;

KAV_EDITOR_BEGIN

// How long a converter may run, in milliseconds.
constexpr int converterTimeout = 10000;
// How long a converter past its time has to end when asked to, before it
// and what it started are killed, in milliseconds.
constexpr int converterGrace = 2000;

// Runs program (a path, started with its arguments as a list, never joined
// into a command string) in workingDirectory, as a child of the dialog's
// process object, to its end. The converter writes the files outputs
// (names in workingDirectory) itself: a symbolic link that stands at one of
// them is removed before it starts, so that it makes a new file there
// instead of writing through the link. The converter runs in a process
// group of its own: when it does not end in time, it is stopped with every
// process it started. A converter that does not start, does not end in
// time, crashes or ends with another exit code than 0 has failed: a modal
// window titled title and parented to dialog shows, as plain text,
// commandLine (cut at ShownText::maximumCommandLength characters), the
// reason and the first lines of what the converter wrote to its error
// output (as ShownText::firstLines() cuts them), and the answer is false.
bool runConverter(QWidget *dialog, const QString &program, const QStringList &arguments,
                  const QString &workingDirectory, const QStringList &outputs,
                  const QString &title, const QString &commandLine);

// The source files of an export and the network file netconvert makes of
// them.
struct NetconvertFiles
{
    QString net;
    QString nodes;
    QString edges;
    QString connections;
};

// Runs netconvert from sumoRoot in workingDirectory on the source files
// into the network file, without turnarounds, as runConverter() runs a
// converter (its window titled "netconvert errors"). After a conversion,
// converted() runs (the export writes its project file; false when it could
// not, which ends the conversion); with twice, reprocess() rewrites the
// sources from the converted network and netconvert runs once more. False
// when a run or converted() failed.
bool runNetconvert(QWidget *dialog, const QDir &sumoRoot, const NetconvertFiles &files,
                   const QString &workingDirectory, bool twice,
                   const std::function<bool()> &converted, const std::function<void()> &reprocess);

// The window of a failed converter: one read-only text edit with the
// paragraphs as plain text.
void showConverterErrors(QWidget *dialog, const QString &title, const QStringList &paragraphs);

// od2trips names the schema of its output file at path, which SUMO need not
// fetch: the first xsi:noNamespaceSchemaLocation attribute of each line is
// removed with the blank before it. A file that cannot be read stays as it
// is. False, with the message in *error ("Error saving file %1: %2"), when
// the new file could not be written whole; the file then stays as it is.
bool dropSchemaLocation(const QString &path, QString *error);

KAV_EDITOR_END
