// The export run of the legacy SUMO export dialog: the SUMO file set of the
// legacy exporter, flows of a demand matrix, pedestrian trips of a
// pedestrian matrix through od2trips, netconvert for the source format, and
// the start of the SUMO GUI or of the companion simulator build with its
// launcher script.
#include "legacy/dialogs/sumoexportdlg.h"

#include "legacy/scene/editorgeneration.h"

#include "dialogs/common/converterrun_p.h"
#include "dialogs/common/exportformfields_p.h"
#include "legacy/dialogs/matrixdialogs_p.h"
#include "legacy/model/customobject.h"
#include "legacy/road/edge.h"
#include "legacy/road/lane.h"
#include "legacy/scene/kavrelg.h"
#include "legacy/sumo/sumonet.h"
#include "sumo/common/platform.h"
#include "ui_sumoexportdlg.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSharedPointer>

#include <cmath>
#include <limits>

namespace {

// The first custom object called name below parent, at any depth.
CustomObject *childMatrixPart(QObject *parent, const char *name)
{
    return parent->findChild<CustomObject *>(QLatin1String(name));
}

// The parts of a matrix list: its text split at every single blank.
QStringList listParts(CustomObject *part)
{
    const QString text = part->property("#text").toString();
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char(' '));
}

// How many parts listParts() gives, counted without making them.
qint64 listPartCount(CustomObject *part)
{
    const QString text = part->property("#text").toString();
    return text.isEmpty() ? 0 : qint64(text.count(QLatin1Char(' '))) + 1;
}

// A matrix number: a finite decimal whose flow fits an int; anything else
// (not a number, infinite, out of range) is refused.
bool readNumber(const QString &text, double *value)
{
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok && std::isfinite(*value) && std::fabs(*value) < std::numeric_limits<int>::max();
}

// The object of type T a matrix list part names, in *object; null there for
// an id that names no object (one removed from the network since the matrix
// was made). False for a part that is no id or that names an object of
// another type.
template <class T> bool listedObject(Kavrelg *network, const QString &text, T **object)
{
    bool ok = false;
    const int id = text.toInt(&ok, 10);
    NetObject *found = ok ? network->findObject(id) : nullptr;
    *object = qobject_cast<T *>(found);
    return ok && (*object || !found);
}

// od2trips' O-format: the header, then one line per ordered pair of zones
// but the pairs left out (by their index in the numbers).
QByteArray pedestrianMatrixText(const QStringList &zones, const QList<double> &numbers,
                                const QSet<int> &leftOut)
{
    QByteArray text("$OR;D2\n* From-Time  To-Time\n0.00 1.00\n* Factor\n1.00\n"
                    "* some\n* additional\n* comments\n");
    const int n = zones.size();
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (!leftOut.contains(i * n + j))
                text += zones.at(i).toUtf8() + '\t' + zones.at(j).toUtf8() + '\t'
                        + QByteArray::number(numbers.at(i * n + j), 'f', 1) + '\n';
        }
    }
    return text;
}

// The first 20 pairs of a list, and how many there are when there are more.
QString pairList(const QStringList &pairs)
{
    const int shown = 20;
    QString list = QStringList(pairs.mid(0, shown)).join(QStringLiteral(", "));
    if (pairs.size() > shown)
        list = SUMOExportDlg::tr("%1 and %2 more").arg(list).arg(pairs.size() - shown);
    return list;
}

// The warning naming the pairs of a demand matrix whose flows were left out.
QString unroutedPairsMessage(const QStringList &pairs)
{
    return SUMOExportDlg::tr("No route joins these pairs of the demand matrix; their flows were "
                             "left out: %1")
        .arg(pairList(pairs));
}

// The warning naming the pairs of the demand matrix (demand) or of the
// pedestrian matrix that name an edge or lane no longer in the network.
QString missingPairsMessage(bool demand, const QStringList &pairs)
{
    return (demand ? SUMOExportDlg::tr("These pairs of the demand matrix name an edge that is "
                                       "no longer in the network; their flows were left out: %1")
                   : SUMOExportDlg::tr("These pairs of the pedestrian matrix name a lane that "
                                       "is no longer in the network; their trips were left out: "
                                       "%1"))
        .arg(pairList(pairs));
}

// A lane of a pedestrian matrix as a message names it.
QString laneName(Lane *lane)
{
    if (Edge *edge = lane->edge())
        return SUMOExportDlg::tr("lane %1 of %2").arg(lane->printableName(), edge->printableName());
    return SUMOExportDlg::tr("lane %1").arg(lane->printableName());
}

// The words of a command-line field.
QStringList words(const QString &text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

QPair<QList<Edge *>, QList<double>> SUMOExportDlg::readDemandMatrix(CustomObject *matrix)
{
    if (!matrix)
        return {};
    CustomObject *edgeList = childMatrixPart(matrix, "EdgeList");
    // A flow for every pair of edges: a matrix longer than the matrix
    // dialogs take is refused before anything of it is made.
    const qint64 edgeCount = edgeList ? listPartCount(edgeList) : 0;
    if (edgeCount > MatrixDialogs::maxMatrixSize) {
        emit logMessage(tr("Selected matrix has %1 edges, more than the %2 a matrix can hold")
                            .arg(edgeCount)
                            .arg(MatrixDialogs::maxMatrixSize),
                        QtCriticalMsg);
        return {};
    }
    const QStringList names = edgeList ? listParts(edgeList) : QStringList();
    if (names.isEmpty()) {
        emit logMessage(tr("Selected matrix has no edges"), QtCriticalMsg);
        return {};
    }
    // An edge removed since the matrix was made stays in the list as null:
    // the run leaves its pairs out and names them.
    QList<Edge *> edges;
    for (const QString &name : names) {
        Edge *edge = nullptr;
        if (!listedObject(network, name, &edge)) {
            emit logMessage(tr("Selected matrix has invalid edge names"), QtCriticalMsg);
            return {};
        }
        edges << edge;
    }
    CustomObject *content = childMatrixPart(matrix, "Content");
    if (!content) {
        emit logMessage(tr("Selected matrix has no content"), QtCriticalMsg);
        return {};
    }
    if (listPartCount(content) != qint64(edges.size()) * edges.size()) {
        emit logMessage(tr("In selected matrix content has invalid size"), QtCriticalMsg);
        return {};
    }
    const QStringList parts = listParts(content);
    QList<double> numbers;
    for (const QString &part : parts) {
        double value = 0;
        if (!readNumber(part, &value)) {
            emit logMessage(tr("In selected matrix content has invalid values"), QtCriticalMsg);
            return {};
        }
        numbers << value;
    }
    return {edges, numbers};
}

void SUMOExportDlg::accept()
{
    saveOptions();
    if (runExport())
        QDialog::accept();
}

// False when the run stopped with a message and the dialog stays open.
bool SUMOExportDlg::runExport()
{
    const QDir sumoRoot(ui->sumoRoot->text());
    if (!network)
        return true;
    QSharedPointer<SUMONet> sumo = network->toSUMO();
    if (!sumo) {
        emit logMessage(network->errorString(), QtCriticalMsg);
        return false;
    }
    const QString exportPath = ui->exportDir->text();
    const QDir exportDir(exportPath);
    if (!exportDir.exists() && !exportDir.mkpath(QStringLiteral("."))) {
        emit logMessage(tr("Error create export directory"), QtCriticalMsg);
        return false;
    }
    const bool versionV1 = SUMONet::isSumoVersionV1();

    if (ui->useODMatrix->isChecked()) {
        auto *matrix =
            qobject_cast<CustomObject *>(ui->matrices->currentData().value<QObject *>());
        if (matrix) {
            const QPair<QList<Edge *>, QList<double>> demand = readDemandMatrix(matrix);
            if (demand.first.isEmpty())
                return false;
            const int n = demand.first.size();
            // An edge no longer in the network is named by its id.
            const QStringList ids = listParts(childMatrixPart(matrix, "EdgeList"));
            const auto edgeName = [&](int i) {
                Edge *edge = demand.first.at(i);
                return edge ? edge->printableName() : tr("missing edge %1").arg(ids.at(i));
            };
            QStringList missing;
            QStringList unrouted;
            for (int i = 0; i < n; ++i) {
                Edge *from = demand.first.at(i);
                for (int j = 0; j < n; ++j) {
                    const double value = demand.second.at(i * n + j);
                    if (value < 0.001)
                        continue;
                    Edge *to = demand.first.at(j);
                    const QString pair = edgeName(i) + QStringLiteral(" -> ") + edgeName(j);
                    if (!from || !to)
                        missing << pair;
                    else if (!sumo->addFlow(from, to, 0, int(value)))
                        unrouted << pair;
                }
            }
            sumo->setExperimentTime(3600);
            if (!missing.isEmpty())
                emit logMessage(missingPairsMessage(true, missing), QtWarningMsg);
            if (!unrouted.isEmpty())
                emit logMessage(unroutedPairsMessage(unrouted), QtWarningMsg);
        }
    }
    if (ui->useMeasData->isChecked())
        sumo->allowSaveMesDataToRoute(true);
    sumo->setUserRouteFiles(ui->routeFiles->text());
    sumo->setUserAdditionalFiles(ui->additionalFiles->text());
    sumo->setViewport(viewRect);

    const bool source = ui->srcFormat->isChecked();
    if (!(source ? sumo->saveAsSource(exportPath) : sumo->saveAsProject(exportPath))) {
        emit logMessage(sumo->errorString(), QtCriticalMsg);
        return false;
    }
    if (sumo->measuredCountsHeldBack()) {
        emit logMessage(tr("The network has routes: its measured counts were not written, they "
                           "are written only for a network without routes"),
                        QtWarningMsg);
    }
    const QStringList unroutedCounts = sumo->unroutedMeasuredCounts();
    if (!unroutedCounts.isEmpty()) {
        emit logMessage(tr("No route joins these pairs of the measured counts; their flows were "
                           "left out: %1")
                            .arg(pairList(unroutedCounts)),
                        QtWarningMsg);
    }
    const QStringList offBorderCounts = sumo->offBorderMeasuredCounts();
    if (!offBorderCounts.isEmpty()) {
        emit logMessage(tr("Measured counts are written from an edge that starts at a node of no "
                           "other edge to one that ends at such a node; the flows of these pairs "
                           "were left out: %1")
                            .arg(pairList(offBorderCounts)),
                        QtWarningMsg);
    }

    auto *pedMatrix = ui->useODPedMatrix->isChecked()
                          ? qobject_cast<CustomObject *>(
                              ui->ped_matrices->currentData().value<QObject *>())
                          : nullptr;
    if (pedMatrix) {
        CustomObject *laneList = childMatrixPart(pedMatrix, "LaneList");
        // A line for every pair of lanes: as for the demand matrix.
        const qint64 laneCount = laneList ? listPartCount(laneList) : 0;
        if (laneCount > MatrixDialogs::maxMatrixSize) {
            emit logMessage(tr("Selected matrix has %1 lanes, more than the %2 a matrix can hold")
                                .arg(laneCount)
                                .arg(MatrixDialogs::maxMatrixSize),
                            QtCriticalMsg);
            return false;
        }
        const QStringList names = laneList ? listParts(laneList) : QStringList();
        if (names.isEmpty()) {
            emit logMessage(tr("Selected matrix has no lanes"), QtCriticalMsg);
            return false;
        }
        // A lane removed since the matrix was made stays in the list as
        // null: its pairs are left out and named below.
        QList<Lane *> lanes;
        for (const QString &name : names) {
            Lane *lane = nullptr;
            if (!listedObject(network, name, &lane)) {
                emit logMessage(tr("Selected matrix has invalid lane names"), QtCriticalMsg);
                return false;
            }
            lanes << lane;
        }
        CustomObject *content = childMatrixPart(pedMatrix, "Content");
        if (!content) {
            emit logMessage(tr("Selected matrix has no content"), QtCriticalMsg);
            return false;
        }
        if (listPartCount(content) != qint64(lanes.size()) * lanes.size()) {
            emit logMessage(tr("In selected matrix content has invalid size"), QtCriticalMsg);
            return false;
        }
        const QStringList parts = listParts(content);
        QList<double> numbers;
        for (const QString &part : parts) {
            double value = 0;
            if (!readNumber(part, &value)) {
                emit logMessage(tr("In selected matrix content has invalid values"),
                                QtCriticalMsg);
                return false;
            }
            numbers << value;
        }
        QStringList zones;
        for (Lane *lane : qAsConst(lanes)) {
            if (!lane) {
                zones << QString();
                continue;
            }
            const QString zone = sumo->lane2tazName(lane);
            if (zone.isEmpty()) {
                emit logMessage(tr("Lane %1 not have TAZ").arg(lane->id()), QtCriticalMsg);
                return false;
            }
            zones << zone;
        }
        // Pairs that no walk joins on the written network are left out: SUMO
        // refuses the whole simulation at the first such trip. The network
        // the converter builds from the source files is its own.
        QSet<int> leftOut;
        QStringList missing;
        QStringList unwalked;
        const int n = lanes.size();
        // The pairs of a lane no longer in the network have no zone: left
        // out, those with trips named.
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                if (lanes.at(i) && lanes.at(j))
                    continue;
                leftOut.insert(i * n + j);
                if (numbers.at(i * n + j) > 0)
                    missing << (lanes.at(i) ? laneName(lanes.at(i))
                                            : tr("missing lane %1").arg(names.at(i)))
                                   + QStringLiteral(" -> ")
                                   + (lanes.at(j) ? laneName(lanes.at(j))
                                                  : tr("missing lane %1").arg(names.at(j)));
            }
        }
        if (!missing.isEmpty())
            emit logMessage(missingPairsMessage(false, missing), QtWarningMsg);
        for (int i = 0; i < n && !source; ++i) {
            for (int j = 0; j < n; ++j) {
                if (leftOut.contains(i * n + j))
                    continue;
                if (numbers.at(i * n + j) > 0 && !sumo->walkJoins(lanes.at(i), lanes.at(j))) {
                    leftOut.insert(i * n + j);
                    unwalked << laneName(lanes.at(i)) + QStringLiteral(" -> ")
                                    + laneName(lanes.at(j));
                }
            }
        }
        if (!unwalked.isEmpty())
            emit logMessage(tr("No walk joins these pairs of the pedestrian matrix; their trips "
                               "were left out: %1")
                                .arg(pairList(unwalked)),
                            QtWarningMsg);
        const QString matrixFile = exportDir.absoluteFilePath(QStringLiteral("od_ped.txt"));
        const QString od2trips =
            sumoRoot.absoluteFilePath(Platform::programName(QStringLiteral("od2trips")));
        QString error;
        if (!Platform::replaceFile(matrixFile, pedestrianMatrixText(zones, numbers, leftOut),
                                   false, &error)) {
            // Every file of the export that is not written whole ends the
            // run with a message naming it; the file keeps what it held.
            emit logMessage(tr("Error saving file %1: %2")
                                .arg(QDir::toNativeSeparators(matrixFile), error),
                            QtCriticalMsg);
            return false;
        }
        if (!QFileInfo::exists(od2trips)) {
            emit logMessage(tr("%1 was not found: no pedestrian trips are made")
                                .arg(QDir::toNativeSeparators(od2trips)),
                            QtWarningMsg);
        } else {
            const QStringList arguments{QStringLiteral("--pedestrians"), QStringLiteral("true"),
                                        QStringLiteral("--taz-files"), sumo->tazFileName(),
                                        QStringLiteral("-d"), matrixFile,
                                        QStringLiteral("-o"), QStringLiteral("ped.trips.xml")};
            if (runConverter(this, od2trips, arguments, exportPath,
                             {QStringLiteral("ped.trips.xml")}, tr("od2trips errors"),
                             od2trips + QLatin1Char(' ') + arguments.join(QLatin1Char(' '))
                                 + QLatin1Char('\r'))) {
                if (!dropSchemaLocation(
                        exportDir.absoluteFilePath(QStringLiteral("ped.trips.xml")), &error)) {
                    emit logMessage(error, QtCriticalMsg);
                    return false;
                }
                QString additional = sumo->userAdditionalFiles();
                if (!additional.isEmpty())
                    additional += versionV1 ? QLatin1Char(',') : QLatin1Char(' ');
                sumo->setUserAdditionalFiles(additional + QStringLiteral("ped.trips.xml"));
                if (!sumo->saveProjectFile(exportPath)) {
                    emit logMessage(sumo->errorString(), QtCriticalMsg);
                    return false;
                }
            }
        }
    }

    if (!ui->sumoRoot->toolTip().isEmpty()) {
        emit logMessage(tr("The SUMO root directory is not valid (%1): neither netconvert nor "
                           "a simulation was run")
                            .arg(ui->sumoRoot->toolTip()),
                        QtWarningMsg);
        return true;
    }
    bool start = ui->startAfterExport->isChecked();

    if (source) {
        QString projectFailure;
        if (!runNetconvert(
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
                [&] { sumo->reprocessSource(exportPath); }))
            start = false;
        if (!projectFailure.isEmpty()) {
            emit logMessage(projectFailure, QtCriticalMsg);
            return false;
        }
    }

    if (!ui->use_dorudedave->isChecked()) {
        if (start)
            Platform::startDetached(SUMONet::sumo_exe(true),
                                    QStringList{QStringLiteral("-c"), sumo->projectFileName()}
                                        + words(ui->cmdLine->text()),
                                    exportPath);
        return true;
    }

    QStringList arguments = launcherFileArguments(
        ui, exportDir, sumo->projectFileName(), sumo->tlDefFileName(), confDir, tlId);
    if (ui->changeStartTime->isChecked())
        arguments << QStringLiteral("-time")
                  << ui->experimentStartTime->time().toString(QStringLiteral("hh:mm:ss"));
    arguments << words(ui->cmdLine_dorudedave->text());
    if (!ui->cmdLine->text().isEmpty())
        arguments << QStringLiteral("-") << words(ui->cmdLine->text());

    const QString program = SUMONet::dorudedave_exe();
    if (start) {
        qDebug() << "SUMOExportDlg: start" << program << arguments << "in" << exportPath;
        Platform::startDetached(program, arguments, exportPath);
    }
    // The launcher keeps its one line and its name everywhere; its
    // arguments are quoted for the interpreter that runs it here.
    const QByteArray line = Platform::launcherLine(
        Platform::launchers(QStringLiteral("run_experiment")).constFirst().shell, program,
        arguments);
    if (line.isEmpty()) {
        emit logMessage(tr("The command line holds a line break or another control "
                           "character; no launcher script written"),
                        QtCriticalMsg);
        return true;
    }
    // The launcher replaces what stands at its name (a link is not followed)
    // and runs for its owner, as a user's own script does.
    const QString launcher = exportDir.absoluteFilePath(QStringLiteral("run_experiment.bat"));
    QString error;
    if (!Platform::replaceFile(launcher, line, true, &error)) {
        emit logMessage(
            tr("Error saving file %1: %2").arg(QDir::toNativeSeparators(launcher), error),
            QtCriticalMsg);
        return false;
    }
    return true;
}
