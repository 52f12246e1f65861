/*
 * Prepares outside text for display in steps that bound the work by what is shown, not by the size
 * of the input. Raw bytes go through shownPartOf() to firstLines(), which splits them and passes
 * each line to oneLine() and so to cut(). Each step keeps slightly more than the next one shows,
 * so that the next can still tell that something was left out.
 */
#include KAV_EDITOR_GENERATION_HEADER
#include "showntext_p.h"

#include <QStringList>
#include <QTextDocument>

KAV_EDITOR_BEGIN

namespace ShownText {

QString asPlainText(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // Escaping makes tags appear as typed characters, and pre-wrap keeps the line breaks and runs
    // of blanks that HTML would otherwise merge.
    return QLatin1String("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped()
        + QLatin1String("</p>");
}

QString cut(const QString &text, int length)
{
    if (text.size() <= length)
        return text;
    return text.left(length) + QChar(0x2026);
}

QString oneLine(const QString &text, int length)
{
    // Only as much of a long text as is shown is looked at.
    QString line = text.left(length + 1);
    for (QChar &c : line) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    // The one extra character lets cut() notice the excess: 250 characters at length 200 arrive as
    // 201 and leave as 200 with an ellipsis.
    return cut(line, length);
}

QString firstLines(const QString &text)
{
    QStringList lines;
    int start = 0;
    while (start < text.size() && lines.size() < maximumLines) {
        int end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        // A carriage return before the line feed belongs to the line end; left in, oneLine() would
        // turn it into a trailing blank.
        if (end > start && text.at(end - 1) == QLatin1Char('\r'))
            lines << oneLine(text.mid(start, qMin(end - 1 - start, maximumLineLength + 1)), maximumLineLength);
        else
            lines << oneLine(text.mid(start, qMin(end - start, maximumLineLength + 1)), maximumLineLength);
        start = end + 1;
    }
    // A final line feed leaves start equal to the size, so exactly twenty terminated lines get no
    // ellipsis line.
    if (start < text.size())
        lines << QString(QChar(0x2026));
    return lines.join(QLatin1Char('\n'));
}

QString shownPartOf(const QByteArray &bytes)
{
    // UTF-8 takes at most four bytes per character, so these 804 bytes cover 201 characters, and a
    // sequence split at the limit lies beyond the part shown.
    const int lineBytes = 4 * (maximumLineLength + 1);
    QByteArray part;
    int start = 0;
    // Runs once more than maximumLines, so that firstLines() finds text left over and adds its
    // ellipsis line.
    for (int line = 0; line <= maximumLines && start < bytes.size(); ++line) {
        int end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        part += bytes.mid(start, qMin(end - start, lineBytes));
        if (end < bytes.size())
            part += '\n';
        start = end + 1;
    }
    return QString::fromUtf8(part);
}

QMessageBox::StandardButton messageBox(QWidget *parent, QMessageBox::Icon icon,
                                       const QString &title, const QString &text,
                                       QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

} // namespace ShownText

KAV_EDITOR_END
