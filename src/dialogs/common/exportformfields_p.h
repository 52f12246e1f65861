// The fields both generations' SUMO export forms have under the same names
// (the form class is a template argument): rows hidden when the caller fixes
// them, the run options kept per network, and the launcher's arguments that
// name the exported files.
#pragma once

#include <QDir>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTime>

// A signal-plan folder given by the caller hides its row, as a signal list
// given by the caller (tlId > 0) hides the list's.
template <class Form>
void hideFixedRows(Form *ui, bool fixedConfDir, int tlId)
{
    if (fixedConfDir) {
        ui->label_8->hide();
        ui->tlConfigDir->hide();
        ui->horizontalLayout_8->deleteLater();
    }
    if (tlId > 0) {
        ui->label_10->hide();
        ui->tlList->hide();
        ui->horizontalLayout_10->deleteLater();
    }
}

// The run options of the network's entry at settings' current array index:
// start after export (only ever switched on), the extra command line, the
// route and additional files, the signal-plan folder and list unless the
// caller fixed them, and the experiment's start time when it is changed.
template <class Form>
void restoreRunOptions(Form *ui, const QSettings &settings, bool fixedConfDir, int tlId)
{
    if (!ui->startAfterExport->isChecked()
        && settings.value(QStringLiteral("start_after_export")).toInt() != 0)
        ui->startAfterExport->toggle();
    ui->cmdLine->setText(settings.value(QStringLiteral("add_cmdLine")).toString());
    ui->routeFiles->setText(settings.value(QStringLiteral("route_files")).toString());
    ui->additionalFiles->setText(settings.value(QStringLiteral("additional_files")).toString());
    if (!fixedConfDir)
        ui->tlConfigDir->setText(settings.value(QStringLiteral("tl_config_dir")).toString());
    if (tlId <= 0)
        ui->tlList->setText(settings.value(QStringLiteral("tl_list")).toString());
    ui->changeStartTime->setChecked(
        settings.value(QStringLiteral("change_start_time"), false).toBool());
    if (ui->changeStartTime->isChecked())
        ui->experimentStartTime->setTime(
            settings.value(QStringLiteral("experiment_start_time"), QTime::currentTime())
                .toTime());
}

// The launcher's first arguments: the project and signal-plan files
// relative to the export folder, the signal-plan folder (the caller's, else
// the form's) and the signals to run (the caller's tlId >= 0, else the
// form's list); empty fields are left out.
template <class Form>
QStringList launcherFileArguments(Form *ui, const QDir &exportDir, const QString &projectFile,
                                  const QString &tlDefFile, const QString &confDir, int tlId)
{
    QStringList arguments{QStringLiteral("-sumoconf"), exportDir.relativeFilePath(projectFile),
                          QStringLiteral("-tldef"), exportDir.relativeFilePath(tlDefFile)};
    if (!confDir.isEmpty())
        arguments << QStringLiteral("-conf-dir") << confDir;
    else if (!ui->tlConfigDir->text().isEmpty())
        arguments << QStringLiteral("-conf-dir") << ui->tlConfigDir->text();
    if (tlId >= 0)
        arguments << QStringLiteral("-tl-list") << QString::number(tlId);
    else if (!ui->tlList->text().isEmpty())
        arguments << QStringLiteral("-tl-list") << ui->tlList->text();
    return arguments;
}
