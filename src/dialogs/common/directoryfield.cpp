/*
 * Checks a directory field and fills it from a chooser. Both functions keep their state in the
 * line edit itself: its text is the input, and its tool tip and palette show the last check.
 */
#include KAV_EDITOR_GENERATION_HEADER
#include "directoryfield_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPalette>

KAV_EDITOR_BEGIN

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate(exportDialogContext, text);
}

} // namespace

bool checkDirectoryField(QLineEdit *field, bool sumoRoot)
{
    const QString text = field->text();
    // The empty text is tested first, since QDir takes it for the current directory, which would
    // pass as existing.
    QString problem;
    if (text.isEmpty())
        problem = tr("Field must be non empty");
    else if (!QDir(text).exists())
        problem = tr("This directory not exist");
    else if (sumoRoot && !QDir(text).exists(Platform::programName(QStringLiteral("sumo-gui"))))
        problem = tr("Root directory not contain %1 file")
                      .arg(Platform::programName(QStringLiteral("sumo-gui")));
    field->setToolTip(problem);
    // Starting from a new field's palette drops the red of an earlier failed check.
    QPalette palette = QLineEdit().palette();
    if (!problem.isEmpty())
        palette.setColor(QPalette::Base, Qt::red);
    field->setPalette(palette);
    return problem.isEmpty();
}

void chooseDirectoryField(QWidget *parent, QLineEdit *field, const QString &start)
{
    const QString from = field->text().isEmpty() ? start : field->text();
    const QString dir = QFileDialog::getExistingDirectory(parent, tr("Select directory"), from,
                                                          QFileDialog::ShowDirsOnly);
    if (!dir.isNull())
        field->setText(dir);
}

KAV_EDITOR_END
