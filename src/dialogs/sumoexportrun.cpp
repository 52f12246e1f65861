// The export run of the SUMO export dialog.
#include "sumoexportdlga.h"

#include "converterrun_p.h"
#include "exportformfields_p.h"
#include "networkg.h"
#include "sumoexportform_p.h"

#include "control/odmatrix.h"
#include "control/taz.h"
#include "geometry/geoutil.h"
#include "road/lane.h"
#include "sumo/platform.h"
#include "sumo/sumonet.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSharedPointer>
#include <QSpinBox>
#include <QTextStream>
#include <QTimeEdit>
#include <QTimer>

#include <cmath>

namespace Platform = Kavrela::Platform;

namespace {

// The header of a pedestrian matrix in O-format.
QByteArray pedestrianHeader(int matrixId)
{
    // Time span and factor are the same for each matrix, 0.00 to 1.00 with factor 1.00; only the
    // id in the comment line varies. The line breaks matter, as the format is read line by line.
    return "$OR;D2\n* From-Time  To-Time\n0.00 1.00\n* Factor\n1.00\n* matrix id = "
           + QByteArray::number(matrixId) + '\n';
}

QByteArray pedestrianLine(const Kavrela::Taz *from, const Kavrela::Taz *to, double value)
{
    // The names carry the prefix "ped" before the zone id, and the value has one decimal. Zone 3
    // to zone 7 with 12.34 gives "ped3", "ped7" and "12.3", separated by tabs.
    return "ped" + QByteArray::number(from->id()) + "\tped" + QByteArray::number(to->id()) + '\t'
           + QByteArray::number(value, 'f', 1) + '\n';
}

bool isDemand(double value)
{
    // Zero, negative numbers and NaN all count as no demand, so a cell that was never filled adds
    // nothing.
    return !std::isnan(value) && value > 0;
}

} // namespace

// Runs the export in a fixed order: form data, demand, network files, conversion, then start and
// launchers. A return that does not pass through QDialog::accept() leaves the dialog open, so that
// the user can change a field and press Ok again.
void SUMOExportDlga::accept()
{
    // The question about stored experiment data belongs to the typing in
    // the directory field; after Ok it would come up inside the run.
    exportDirChangedTimer->stop();
    updateMemory();

    QDir exportDir(exportDirectoryPath());
    // mkpath(".") creates the directory itself together with its missing parents.
    if (!exportDir.exists() && !exportDir.mkpath(QStringLiteral("."))) {
        emit logMessage(tr("Error create export directory"), QtCriticalMsg);
        return;
    }
    const QString exportPath = exportDir.absolutePath();
    // Every file of the export that is not written whole ends the run with
    // a message naming it; the file keeps what it held.
    if (!saveExperimentData(exportDir.absoluteFilePath(QStringLiteral("experiment.ini"))))
        return;
    const QDir sumoRoot(ui->sumoRoot->text());

    Kavrela::Network *net = model();
    // Without a network there is nothing more to write. The form data is already saved, so the
    // dialog closes as accepted.
    if (!net) {
        QDialog::accept();
        return;
    }
    QSharedPointer<Kavrela::SUMONet> sumo = net->toSUMO();
    if (!sumo) {
        emit logMessage(net->errorString(), QtCriticalMsg);
        return;
    }

    if (ui->useODMatrix->isChecked()) {
        // The TAZ file has to be on disk before the loop, since od2trips is given its name below.
        if (!sumo->saveTazFile(exportPath)) {
            emit logMessage(sumo->errorString(), QtCriticalMsg);
            return;
        }
        bool demandAdded = false;
        for (int row = 0; row < ui->matrices->count(); ++row) {
            QListWidgetItem *item = ui->matrices->item(row);
            if (!item)
                continue;
            auto *box = qobject_cast<QCheckBox *>(ui->matrices->itemWidget(item));
            // Only a row with an unchecked box is skipped; a row that has no check box is
            // exported.
            if (box && !box->isChecked())
                continue;
            auto *matrix = qobject_cast<Kavrela::OdMatrix *>(
                item->data(Qt::UserRole).value<QObject *>());
            // The row keeps its matrix as a QObject pointer, and the cast gives null for an empty
            // entry or another type.
            if (!matrix)
                continue;
            const bool pedestrians = matrix->vehiclesType() == Kavrela::Lane::vcPedestrian;
            QByteArray pedestrianText;
            if (pedestrians)
                pedestrianText = pedestrianHeader(matrix->id());
            const QList<Kavrela::OdMatrix::OdCellData *> &cells = matrix->cells();
            for (const Kavrela::OdMatrix::OdCellData *cell : cells) {
                // A cell holds both directions of a zone pair. Vehicle demand goes into the
                // network as a flow, cut to a whole number (12.9 becomes 12), while pedestrian
                // demand is collected as text for od2trips.
                if (isDemand(cell->forward)) {
                    if (pedestrians)
                        pedestrianText += pedestrianLine(cell->from, cell->to, cell->forward);
                    else
                        sumo->addFlow(cell->from, cell->to, 0, int(cell->forward),
                                      matrix->vehiclesType());
                    demandAdded = true;
                }
                // The same pair the other way round, so from and to change places.
                if (isDemand(cell->reverse)) {
                    if (pedestrians)
                        pedestrianText += pedestrianLine(cell->to, cell->from, cell->reverse);
                    else
                        sumo->addFlow(cell->to, cell->from, 0, int(cell->reverse),
                                      matrix->vehiclesType());
                    demandAdded = true;
                }
            }
            if (!pedestrians)
                continue;
            // Numbered by list row, so two pedestrian matrices of one run never share a file.
            const QString matrixFile =
                exportDir.absoluteFilePath(QStringLiteral("od_ped%1.txt").arg(row));
            QString error;
            if (!Kavrela::Platform::replaceFile(matrixFile, pedestrianText, false, &error)) {
                emit logMessage(tr("Error saving file %1: %2")
                                    .arg(QDir::toNativeSeparators(matrixFile), error),
                                QtCriticalMsg);
                return;
            }
            const QString od2trips =
                sumoRoot.absoluteFilePath(Platform::programName(QStringLiteral("od2trips")));
            // Without od2trips in the SUMO root directory the matrix file stays as written, and
            // the loop goes on to the next matrix.
            if (!QFileInfo::exists(od2trips))
                continue;
            const QString trips = QStringLiteral("ped%1.trips.xml").arg(row);
            const QStringList arguments{QStringLiteral("--pedestrians"), QStringLiteral("true"),
                                        QStringLiteral("--taz-files"), sumo->tazFileName(),
                                        QStringLiteral("-d"), matrixFile,
                                        QStringLiteral("-o"), trips};
            // A conversion that fails does not end the export: its trips are left out of the
            // project and the next matrix is handled. Failures in the steps after a successful
            // conversion do end it.
            if (Kavrelga::runConverter(this, od2trips, arguments, exportPath, {trips},
                                       tr("od2trips errors"),
                                       od2trips + QLatin1Char(' ')
                                           + arguments.join(QLatin1Char(' ')) + QLatin1Char('\r'))) {
                if (!Kavrelga::dropSchemaLocation(exportDir.absoluteFilePath(trips), &error)) {
                    emit logMessage(error, QtCriticalMsg);
                    return;
                }
                // The trips file has to be registered before the project file is saved, or the
                // project would not name it.
                sumo->addUserAdditionalFile(trips);
                if (!sumo->saveProjectFile(exportPath)) {
                    emit logMessage(sumo->errorString(), QtCriticalMsg);
                    return;
                }
            }
        }
        // The time is set only if at least one cell held demand; otherwise the experiment time is
        // not touched here.
        if (demandAdded)
            sumo->setExperimentTime(3600);
    }

    if (ui->useMeasData->isChecked())
        sumo->allowSaveMesDataToRoute(true);
    if (ui->createMultidetector->isChecked())
        sumo->allowCreateMultiDetector(true);
    sumo->setUserRouteFiles(ui->routeFiles->text());
    // Empty parts are dropped, so an empty field or a doubled delimiter adds no nameless file.
    const QStringList additional = ui->additionalFiles->text().split(
        Kavrela::SUMONet::fileNameDelim(), Qt::SkipEmptyParts);
    for (const QString &file : additional)
        sumo->addUserAdditionalFile(file);

    Kavrela::GeoUtil *geo = net->geoUtil();
    // With a GeoUtil the view rectangle is in geographic coordinates and is converted to the
    // plane; without one it is used as it stands.
    sumo->setViewport(geo ? geo->geoToXY(viewRect) : viewRect);
    sumo->setGuiSettings(ui->scheme->text(), ui->simDelay->value());

    // The array lives until the end of the run, because constData() is handed out here and once
    // more when the source is reprocessed. Without a GeoUtil it points to an empty string, not to
    // null.
    const QByteArray projection = geo ? QByteArray(geo->projectionStr()) : QByteArray();
    // A checked but hidden button does not count as source format. isVisibleTo() asks about the
    // button relative to the dialog, so the answer does not depend on the dialog itself being on
    // screen.
    const bool source = ui->srcFormat->isChecked() && ui->srcFormat->isVisibleTo(this);
    const bool saved = source ? sumo->saveAsSource(exportPath, projection.constData())
                              : sumo->saveAsProject(exportPath, projection.constData());
    if (!saved) {
        emit logMessage(sumo->errorString(), QtCriticalMsg);
        return;
    }
    // From here on the files are written. What was left out is reported as a warning and does not
    // stop the run.
    if (sumo->measuredCountsHeldBack()) {
        emit logMessage(tr("The network has routes: its measured counts were not written, they "
                           "are written only for a network without routes"),
                        QtWarningMsg);
    }
    const QStringList unroutedCounts = sumo->unroutedMeasuredCounts();
    if (!unroutedCounts.isEmpty()) {
        // The first 20 pairs, and how many there are when there are more.
        const int shown = 20;
        // With 25 pairs the message names the first 20 and ends with "and 5 more"; with exactly 20
        // it has no such ending.
        QString list = QStringList(unroutedCounts.mid(0, shown)).join(QStringLiteral(", "));
        if (unroutedCounts.size() > shown)
            list = tr("%1 and %2 more").arg(list).arg(unroutedCounts.size() - shown);
        emit logMessage(tr("No route joins these pairs of the measured counts; their flows were "
                           "left out: %1")
                            .arg(list),
                        QtWarningMsg);
    }
    const QStringList offBorderCounts = sumo->offBorderMeasuredCounts();
    if (!offBorderCounts.isEmpty()) {
        const int shown = 20;
        QString list = QStringList(offBorderCounts.mid(0, shown)).join(QStringLiteral(", "));
        if (offBorderCounts.size() > shown)
            list = tr("%1 and %2 more").arg(list).arg(offBorderCounts.size() - shown);
        emit logMessage(tr("Measured counts are written from an edge that starts at a node of no "
                           "other edge to one that ends at such a node; the flows of these pairs "
                           "were left out: %1")
                            .arg(list),
                        QtWarningMsg);
    }
    // Where the export went, once it is over.
    const auto finish = [this, &exportPath] {
        emit logMessage(tr("Exported to SUMO into %1").arg(QDir::toNativeSeparators(exportPath)),
                        QtInfoMsg);
        QDialog::accept();
    };

    // A tool tip on the root directory field ends the run here: the export counts as done, but
    // nothing is converted, started or given launchers.
    if (!ui->sumoRoot->toolTip().isEmpty()) {
        finish();
        return;
    }

    // A failed conversion leaves no network for a simulation to run on.
    bool converted = true;
    if (source) {
        QString projectFailure;
        // Both lambdas hold local variables by reference, so they may only be called while
        // runNetconvert() is running.
        converted = Kavrelga::runNetconvert(
            this, sumoRoot,
            {sumo->netFileName(), sumo->nodeFileName(), sumo->edgeFileName(),
             sumo->connectionFileName()},
            exportPath, ui->doubleProcessing->isChecked(),
            [&] {
                if (sumo->saveProjectFile(exportPath))
                    return true;
                projectFailure = sumo->errorString();
                return false;
            },
            [&] { sumo->reprocessSource(exportPath, projection.constData()); });
        // A project file that could not be saved is told apart from a failed conversion. It ends
        // the run with its own message, while a failed conversion only prevents the start.
        if (!projectFailure.isEmpty()) {
            emit logMessage(projectFailure, QtCriticalMsg);
            return;
        }
    }
    const bool start = ui->startAfterExport->isChecked() && converted;
    if (ui->startAfterExport->isChecked() && !converted)
        emit logMessage(tr("The network was not converted: the simulation is not started"),
                        QtCriticalMsg);

    // A plain split at spaces, with no regard for quotes: "-a 5" gives two words, and a path
    // containing a space is torn apart.
    QStringList words = ui->cmdLine->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!ui->use_dorudedave->isChecked()) {
        if (start) {
            const QString program = Kavrela::SUMONet::sumo_exe(true);
            if (!Platform::startDetached(program,
                                         QStringList{QStringLiteral("-c"), sumo->projectFileName()}
                                             + words,
                                         exportPath))
                emit logMessage(tr("Error start %1").arg(QDir::toNativeSeparators(program)),
                                QtCriticalMsg);
        }
        finish();
        return;
    }

    // An empty path means there is no file to update. A failed update ends the run before anything
    // is started.
    const QString simulIni = simulIniPath();
    if (!simulIni.isEmpty() && !updateSimulIni(simulIni))
        return;

    QStringList arguments = launcherFileArguments(
        ui, exportDir, sumo->projectFileName(), sumo->tlDefFileName(), conf_dir, tl_id);
    // The format has no leading zeros, so 07:05 is passed as "7:5". The box is only enabled while
    // use_dorudedave is checked, and this branch requires that.
    if (ui->changeStartTime->isChecked())
        arguments << QStringLiteral("-time")
                  << ui->experimentStartTime->time().toString(QStringLiteral("h:m"));
    // A single "-" separates the launcher's own arguments from the words of the command line
    // field. They are added even when nothing is started now, since the launchers get the same
    // list.
    if (!ui->cmdLine->text().isEmpty())
        arguments << QStringLiteral("-") << words;

    const QString program = Kavrela::SUMONet::dorudedave_exe();
    if (start) {
        qDebug() << "SUMOExportDlga: start" << program << arguments << "in" << exportPath;
        // A failed start is reported, and the launchers are still written.
        if (!Platform::startDetached(program, arguments, exportPath))
            emit logMessage(tr("Error start %1").arg(QDir::toNativeSeparators(program)),
                            QtCriticalMsg);
    }
    if (!writeLaunchers(exportPath, program, arguments))
        return;

    // Gives up this run's hold on the exported network before the dialog closes; nothing after
    // this line may use it.
    sumo.reset();
    finish();
}
