// Texts that come from documents, servers or other programs, made fit for
// the widgets that show them: as plain text where a widget would read
// markup, and cut to a length that a window can show.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QByteArray>
#include <QMessageBox>
#include <QString>

KAV_EDITOR_BEGIN

namespace ShownText {

// How much of an outside text a window shows: its first lines, each cut.
constexpr int maximumLines = 20;
constexpr int maximumLineLength = 200;
// How much of a command line a window shows.
constexpr int maximumCommandLength = 1000;

// text for a widget that decides between plain and rich text by the look of
// the text (tool tips, message boxes, labels): unchanged when the widget
// shows it as plain text, else as rich text whose shown characters are
// exactly those of text (no markup read, no resource loaded).
QString asPlainText(const QString &text);

// text cut to at most length characters, an ellipsis marking the cut.
QString cut(const QString &text, int length);

// text as one line: control characters (line ends too) shown as blanks,
// cut at length characters as cut() does.
QString oneLine(const QString &text, int length);

// The first maximumLines lines of text, each cut at maximumLineLength; an
// ellipsis line tells that more followed. Control characters other than
// line ends are shown as blanks.
QString firstLines(const QString &text);

// The part of an outside text that firstLines() can show, decoded from
// UTF-8: a line more than is shown, and of each line no more bytes than the
// characters shown can take. A large text is never decoded whole.
QString shownPartOf(const QByteArray &bytes);

// Shows a modal message box whose text is plain text, whatever it holds (the
// static QMessageBox functions read a text that looks like markup as rich
// text, and load what it refers to); the button pressed.
QMessageBox::StandardButton messageBox(QWidget *parent, QMessageBox::Icon icon,
                                       const QString &title, const QString &text,
                                       QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                       QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

} // namespace ShownText

KAV_EDITOR_END
