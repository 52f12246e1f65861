/*
 * Fills the form when the dialog opens, keeps it current while the user edits, and remembers
 * exported networks in the application's settings. The constructor moves the older memory into the
 * array form, finds this network's element by the hash of its document name, and then restores the
 * form from the experiment.ini of the remembered directory or from older keys. The simul.ini of
 * the TL configuration directory is read after that, so its values win. Slots react to edits by
 * checking directories, reading settings files again or enabling pages. Relative paths are
 * resolved against docDir, the directory of the document, when it is known.
 */
#include "sumoexportdlga.h"

#include "comboboxdelegate.h"
#include "directoryfield_p.h"
#include "exportformfields_p.h"
#include "networkg.h"
#include "settingsarray_p.h"
#include "settingsfile_p.h"
#include "sumoexportform_p.h"

#include "control/odmatrix.h"
#include "control/route.h"
#include "sumo/platform.h"
#include "sumo/sumonet.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>

namespace {

// Each element is found by its "hash" and ordered by its "last_access".
const char memoryArray[] = "SUMOExport2";
const char oldMemoryGroup[] = "SUMOExport";
// Networks remembered besides the one exported.
const int rememberedOthers = 19;
// Elements the migration of the older memory writes at most.
const int migratedElements = 21;

// updateMemory() stores last_dir as UTF-8 bytes, while other values may be strings; both forms
// give the same text here.
QString settingText(const QVariant &value)
{
    if (value.type() == QVariant::ByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

} // namespace

SUMOExportDlga::SUMOExportDlga(Kavrelga::Networkg *network, QWidget *parent,
                               const QString &data_save_key, const QString &conf_dir, int tl_id)
    : QDialog(parent), ui(new SUMOExportDlgaForm), network(network), conf_dir(conf_dir),
      tl_id(tl_id), newEntry(true), exportDirChangedTimer(new QTimer(this))
{
    // connectSlotsByName() below finds the timer by this name and ties its timeout to
    // on_exportDirChangedTimer_timeout(), so the name must be set before that call.
    exportDirChangedTimer->setObjectName(QStringLiteral("exportDirChangedTimer"));
    exportDirChangedTimer->setInterval(1000);
    // docDir stays empty for a document that was never saved or no longer exists; relative
    // directories are then left relative to the working directory.
    if (!data_save_key.isEmpty() && QFileInfo::exists(data_save_key))
        docDir = QFileInfo(data_save_key).absolutePath();
    // The migration below hashes the old group names in the same way, so a migrated element
    // matches this key. Changing the hash or the encoding would lose every remembered network.
    memoryKey = QCryptographicHash::hash(data_save_key.toUtf8(), QCryptographicHash::Md5);

    ui->setupUi(this);
    QMetaObject::connectSlotsByName(this);
    if (!QCoreApplication::arguments().contains(QStringLiteral("--ext-export"))) {
        ui->srcFormat->hide();
        ui->nativeFormat->hide();
        ui->doubleProcessing->hide();
    }
    hideFixedRows(ui, !conf_dir.isEmpty(), tl_id);

    // Filling exportDir would start the timer and ask whether to load experiment.ini, although the
    // constructor does that itself. Both fields stay silent until the end, where their former
    // state is put back.
    const bool exportDirBlocked = ui->exportDir->blockSignals(true);
    const bool sumoRootBlocked = ui->sumoRoot->blockSignals(true);
    ui->tab1->setCurrentIndex(0);

    Kavrela::Network *net = model();
    if (net) {
        QStringList labels;
        QList<QVariant> values;
        const QList<Kavrela::Route *> routes = net->findChildren<Kavrela::Route *>();
        for (Kavrela::Route *route : routes) {
            labels << route->printableName();
            values << route->id();
        }
        // The two lists run in parallel: entry n of each belongs to the same route. The cells of
        // column 1 hold the numeric route id, which is also what simul.ini stores.
        ui->vehAssignTable->setItemDelegateForColumn(
            1, new Kavrelga::ComboBoxDelegate(ui->vehAssignTable, labels, values));
    }

    QSettings settings;
    settings.setIniCodec("UTF-8");
    // Read at the root of the settings, before beginGroup() puts a prefix before each key.
    const QVariant lastExportDir = settings.value(QStringLiteral("lastExportDir"));

    // The older memory: one group per network, named by its document.
    settings.beginGroup(QLatin1String(oldMemoryGroup));
    const QStringList oldGroups = settings.childGroups();
    // All groups are copied into memory first, because the old group and the array are both
    // removed before anything is written.
    QList<QPair<QString, QVariantMap>> migrated;
    for (const QString &group : oldGroups) {
        settings.beginGroup(group);
        QVariantMap keys;
        const QStringList names = settings.childKeys();
        for (const QString &name : names)
            keys.insert(name, settings.value(name));
        settings.endGroup();
        migrated.append({group, keys});
    }
    settings.endGroup();
    if (!oldGroups.isEmpty()) {
        settings.remove(QLatin1String(oldMemoryGroup));
        // Without this, elements beyond the last one written now would stay in the settings.
        settings.remove(QLatin1String(memoryArray));
        settings.beginWriteArray(QLatin1String(memoryArray));
        int index = 0;
        const QDateTime now = QDateTime::currentDateTime();
        for (const auto &group : qAsConst(migrated)) {
            // A group without keys takes no index, so the written elements stay consecutive.
            if (group.second.isEmpty())
                continue;
            // With migratedElements at 21, indexes 0 to 20 are written and further groups are
            // dropped.
            if (index >= migratedElements)
                break;
            settings.setArrayIndex(index++);
            settings.setValue(QStringLiteral("hash"),
                              QCryptographicHash::hash(group.first.toUtf8(),
                                                       QCryptographicHash::Md5));
            for (auto it = group.second.cbegin(); it != group.second.cend(); ++it)
                settings.setValue(it.key(), it.value());
            // Written after the copied keys, so it wins over a last_access among them.
            settings.setValue(QStringLiteral("last_access"), now);
        }
        settings.endArray();
    }

    // Opens the array and gives the indexes to visit; it stays open until endArray() below, while
    // the matrix list is filled.
    const QList<int> held = Kavrelga::beginReadHeldArray(settings, QLatin1String(memoryArray));
    if (net) {
        const QList<Kavrela::OdMatrix *> odMatrices = net->findChildren<Kavrela::OdMatrix *>();
        if (odMatrices.isEmpty())
            ui->useODMatrix->setEnabled(false);
        for (Kavrela::OdMatrix *matrix : odMatrices) {
            // A matrix with id 3 named Peak is shown as "3 (Peak)", an unnamed one as "3". This
            // text is also what experiment.ini and the older od_matricies key store, so changing
            // its form would lose saved choices. The list has to be filled before either is read.
            QString text = QString::number(matrix->id());
            if (!matrix->objectName().isEmpty())
                text += QStringLiteral(" (") + matrix->objectName() + QLatin1Char(')');
            auto *item = new QListWidgetItem(ui->matrices);
            item->setData(Qt::UserRole, QVariant::fromValue<QObject *>(matrix));
            ui->matrices->setItemWidget(item, new QCheckBox(text, this));
        }
    }

    QString lastDir;
    QString sumoRootSetting;
    for (const int i : held) {
        settings.setArrayIndex(i);
        if (settings.value(QStringLiteral("hash")).toByteArray() != memoryKey)
            continue;
        // updateMemory() uses this to tell whether this network needs room for a new element.
        newEntry = false;
        lastDir = settingText(settings.value(QStringLiteral("last_dir"), lastExportDir));
        // The export field is still empty here, so the path is worked out from lastDir, by the
        // rule of exportDirectoryPath(). With the document in /data/net, "out" leads to
        // /data/net/out/experiment.ini.
        QDir dir(lastDir);
        if (dir.isRelative() && !docDir.isEmpty())
            dir.setPath(QDir(docDir).absoluteFilePath(lastDir));
        if (loadExperimentData(dir.filePath(QStringLiteral("experiment.ini"))))
            break;

        // Fallback: the keys older versions kept per network.
        if (settings.value(QStringLiteral("native_format"), true).toBool())
            ui->nativeFormat->setChecked(true);
        ui->doubleProcessing->setChecked(
            settings.value(QStringLiteral("double_processing"), false).toBool());
        ui->useMeasData->setChecked(
            settings.value(QStringLiteral("use_measurement"), false).toBool());
        // Toggled only when the program was found, so opening the dialog does not bring up the
        // error box of on_use_dorudedave_toggled().
        if (settings.value(QStringLiteral("use_dorudedave"), false).toBool() && dorudedaveFound()
            && !ui->use_dorudedave->isChecked())
            ui->use_dorudedave->toggle();
        if (ui->matrices->count() > 0) {
            if (settings.value(QStringLiteral("use_od_matrix"), false).toBool())
                ui->useODMatrix->setChecked(true);
            // The older key is one string: "1,3 (Peak)" selects the boxes "1" and "3 (Peak)".
            const QStringList chosen =
                settings.value(QStringLiteral("od_matricies")).toString().split(QLatin1Char(','));
            for (int row = 0; row < ui->matrices->count(); ++row) {
                auto *box = qobject_cast<QCheckBox *>(
                    ui->matrices->itemWidget(ui->matrices->item(row)));
                if (box && chosen.contains(box->text()))
                    box->setChecked(true);
            }
        }
        sumoRootSetting = settings.value(QStringLiteral("sumo_root")).toString();
        restoreRunOptions(ui, settings, !conf_dir.isEmpty(), tl_id);
        break;
    }
    // Reached after each break as well, so the array's prefix is closed before any later key is
    // read.
    settings.endArray();

    // A network not seen before is offered the directory of the last export of any network.
    if (newEntry)
        lastDir = settingText(lastExportDir);
    if (!lastDir.isEmpty()) {
        // Set before simulIniPath() is called, which resolves a relative TL directory against this
        // field. Loading experiment.ini may already have tried to read simul.ini, but the field
        // was empty then.
        ui->exportDir->setText(lastDir);
        readSimulIni(simulIniPath());
    }

    if (!sumoRootSetting.isEmpty()) {
        ui->sumoRoot->setText(sumoRootSetting);
    } else {
        // A result that is not the absolute path of an existing file leaves the field as it is.
        const QFileInfo gui(Kavrela::SUMONet::sumo_exe(true));
        if (gui.isAbsolute() && gui.exists())
            ui->sumoRoot->setText(gui.absolutePath());
    }
    // Called by hand because the field's signals are blocked.
    checkDirectory(ui->sumoRoot);
    // Replaces a time restored from experiment.ini too, unless the user chose to set the start
    // time.
    if (!ui->changeStartTime->isChecked())
        ui->experimentStartTime->setTime(QTime::currentTime());

    ui->exportDir->blockSignals(exportDirBlocked);
    ui->sumoRoot->blockSignals(sumoRootBlocked);
}

SUMOExportDlga::~SUMOExportDlga()
{
    delete ui;
}

// The conversion to the base class needs the full definition from networkg.h; the header only
// declares the class. A null network gives null.
Kavrela::Network *SUMOExportDlga::model() const
{
    return network;
}

// The export directory: the field's text, inside the document's directory
// when it is relative and the document is known.
QString SUMOExportDlga::exportDirectoryPath() const
{
    const QString text = ui->exportDir->text();
    QDir dir(text);
    if (dir.isRelative() && !docDir.isEmpty())
        dir.setPath(QDir(docDir).absoluteFilePath(text));
    return dir.path();
}

// The simulator's settings file in the TL configuration directory; empty
// when that directory is not given or holds none.
QString SUMOExportDlga::simulIniPath() const
{
    const QString text = ui->tlConfigDir->text();
    if (text.isEmpty())
        return QString();
    QDir dir(text);
    // A relative TL directory lies inside the export directory, which may itself be relative to
    // the document. With docDir /data/net, export directory "out" and text "../tl", the result is
    // /data/net/tl.
    if (dir.isRelative()) {
        dir.setPath(ui->exportDir->text());
        if (dir.isRelative() && !docDir.isEmpty())
            dir.setPath(QDir(docDir).absoluteFilePath(ui->exportDir->text()));
        // cd() fails when the directory does not exist, for example while the user is still typing
        // its name.
        if (!dir.cd(text))
            return QString();
    }
    // The simulator's own file: a link there, or a pipe, is neither read
    // nor updated.
    const QString path = dir.filePath(QStringLiteral("simul.ini"));
    return SettingsFile::isRegularFile(path) ? path : QString();
}

// Only a build that was found counts: the bare name the lookup falls back
// to would name a file of the current directory.
bool SUMOExportDlga::dorudedaveFound() const
{
    const QFileInfo program(Kavrela::SUMONet::dorudedave_exe());
    return program.isAbsolute() && program.exists();
}

bool SUMOExportDlga::checkDirectory(QLineEdit *field)
{
    return Kavrelga::checkDirectoryField(field, field == ui->sumoRoot);
}

// The memory of exported networks: this network's element becomes the
// newest; a network seen for the first time makes room by dropping the
// elements used longest ago.
void SUMOExportDlga::updateMemory()
{
    QSettings settings;
    settings.setIniCodec("UTF-8");
    // Sorted by last_access, so begin() is the element used longest ago.
    QMap<QDateTime, QVariantMap> others;
    const QList<int> held = Kavrelga::beginReadHeldArray(settings, QLatin1String(memoryArray));
    for (const int i : held) {
        settings.setArrayIndex(i);
        // This network's element is left out here and written anew at the end.
        if (settings.value(QStringLiteral("hash")).toByteArray() == memoryKey)
            continue;
        QVariantMap keys;
        const QStringList names = settings.childKeys();
        for (const QString &name : names)
            keys.insert(name, settings.value(name));
        others.insert(settings.value(QStringLiteral("last_access")).toDateTime(), keys);
    }
    settings.endArray();
    // A known network only replaces its own element, so the array does not grow. For a new one, 20
    // others are cut to 19, which makes 20 with this one.
    if (newEntry) {
        while (others.size() > rememberedOthers)
            others.erase(others.begin());
    }

    // Removing the whole array first keeps old elements with higher indexes, and old keys of
    // reused indexes, from surviving.
    settings.remove(QLatin1String(memoryArray));
    settings.beginWriteArray(QLatin1String(memoryArray));
    int index = 0;
    for (auto it = others.cbegin(); it != others.cend(); ++it) {
        settings.setArrayIndex(index++);
        for (auto key = it->cbegin(); key != it->cend(); ++key)
            settings.setValue(key.key(), key.value());
    }
    // Only the keys below are written for this network; the older per-network keys that the
    // constructor falls back to go with its former element.
    settings.setArrayIndex(index);
    settings.setValue(QStringLiteral("hash"), memoryKey);
    settings.setValue(QStringLiteral("last_access"), QDateTime::currentDateTime());
    // Without last_dir the constructor uses lastExportDir instead.
    if (!ui->exportDir->text().isEmpty())
        settings.setValue(QStringLiteral("last_dir"), ui->exportDir->text().toUtf8());
    settings.endArray();
}

void SUMOExportDlga::on_chooseExpDir_clicked()
{
    Kavrelga::chooseDirectoryField(this, ui->exportDir, docDir);
}

void SUMOExportDlga::on_chooseSumoDir_clicked()
{
    Kavrelga::chooseDirectoryField(this, ui->sumoRoot, docDir);
    // textChanged comes only when the text differs, so this call also covers choosing the same
    // directory again.
    checkDirectory(ui->sumoRoot);
}

void SUMOExportDlga::on_chooseWdnDir_clicked()
{
    Kavrelga::chooseDirectoryField(this, ui->wdnRoot, docDir);
}

void SUMOExportDlga::on_selectWarden_clicked()
{
    const QString file = QFileDialog::getOpenFileName(
        this, tr("Select warden executable"), ui->wardenExe->text(),
        Kavrela::Platform::programName(QStringLiteral("signal-warden")));
    // Cancelling gives an empty name and keeps the present text.
    if (!file.isEmpty())
        ui->wardenExe->setText(file);
}

void SUMOExportDlga::on_sumoRoot_textChanged(const QString &)
{
    // sender() is null when the slot is called directly rather than by a signal.
    auto *field = qobject_cast<QLineEdit *>(sender());
    checkDirectory(field ? field : ui->sumoRoot);
}

void SUMOExportDlga::on_use_dorudedave_toggled(bool checked)
{
    if (checked && !dorudedaveFound()) {
        QMessageBox::critical(this, tr("Error"),
                              tr("dorudedave not found in system paths nor application directory"),
                              QMessageBox::Ok);
        // Unchecking the box runs this slot again with false, and that inner call disables the
        // pages; hence the return right after it.
        ui->use_dorudedave->click();
        return;
    }
    ui->pageWdn->setEnabled(checked);
    ui->pageVehAutoassign->setEnabled(checked);
    ui->changeStartTime->setEnabled(checked);
    ui->tlConfigDir->setEnabled(checked);
    ui->tlList->setEnabled(checked);
}

void SUMOExportDlga::on_exportDir_textChanged(const QString &)
{
    // Restarts a running timer, so the question comes one second after the last change, not at
    // each key press.
    exportDirChangedTimer->start();
}

void SUMOExportDlga::on_exportDirChangedTimer_timeout()
{
    // The timer repeats, and the question below runs its own event loop; without stopping it
    // first, the question could open again on top of itself.
    exportDirChangedTimer->stop();
    const QString path = QDir(exportDirectoryPath()).filePath(QStringLiteral("experiment.ini"));
    if (!SettingsFile::isRegularFile(path))
        return;
    if (QMessageBox::question(this, QString(),
                              tr("In export directory exists experiment data. Load it?"),
                              QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes)
        loadExperimentData(path);
}

void SUMOExportDlga::on_tlConfigDir_textChanged(const QString &)
{
    // An unfinished path gives an empty string, which changes nothing. Once a simul.ini is found,
    // its values replace those in the form, including the vehicle table.
    readSimulIni(simulIniPath());
}

void SUMOExportDlga::on_vehAssignTable_currentCellChanged(int row, int, int, int)
{
    // The row is -1 when no cell is current, for example after the last row was removed.
    ui->deleteVeh->setEnabled(row >= 0);
}

void SUMOExportDlga::on_vehAssignTable_cellDoubleClicked(int row, int column)
{
    // Column 0 holds the template, 1 the route, 2 the colour and 3 the weight; only the colour is
    // chosen by a dialog.
    if (column != 2)
        return;
    QTableWidgetItem *item = ui->vehAssignTable->item(row, column);
    QColor initial = Qt::red;
    // A cell without a brush has no colour yet, so the dialog starts at red.
    if (item && item->background().style() != Qt::NoBrush)
        initial = item->background().color();
    QColorDialog::setCustomColor(0, Qt::red);
    QColorDialog::setCustomColor(1, Qt::green);
    QColorDialog::setCustomColor(2, Qt::yellow);
    const QColor color = QColorDialog::getColor(initial, this, tr("Select color"),
                                                QColorDialog::ShowAlphaChannel);
    // Cancelling gives an invalid colour and leaves the cell alone.
    if (color.isValid()) {
        if (!item) {
            item = new QTableWidgetItem;
            ui->vehAssignTable->setItem(row, column, item);
        }
        item->setBackground(color);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }
    if (item)
        ui->vehAssignTable->closePersistentEditor(item);
}

void SUMOExportDlga::on_addVeh_clicked()
{
    const int current = ui->vehAssignTable->currentRow();
    // The new row goes below the current one: with row 2 current it becomes row 3, and with none
    // current (-1) row 0.
    ui->vehAssignTable->insertRow(current < 0 ? 0 : current + 1);
}

void SUMOExportDlga::on_deleteVeh_clicked()
{
    const int current = ui->vehAssignTable->currentRow();
    if (current >= 0)
        ui->vehAssignTable->removeRow(current);
}
