// The legacy SUMO export dialog: its form, the options it remembers per
// network and its slots. The export run is in sumoexportdlgrun.cpp.
#include "legacy/dialogs/sumoexportdlg.h"

#include "legacy/scene/editorgeneration.h"

#include "dialogs/common/directoryfield_p.h"
#include "dialogs/common/exportformfields_p.h"
#include "dialogs/common/settingsarray_p.h"
#include "legacy/model/customobject.h"
#include "legacy/scene/kavrelg.h"
#include "legacy/sumo/sumonet.h"
#include "ui_sumoexportdlg.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QMap>
#include <QMessageBox>
#include <QSettings>
#include <QVariant>

#include <algorithm>

namespace {

// These names are the stored layout itself: with another array name the options saved earlier are
// no longer found.
const char memoryArray[] = "SUMOExport2";
const char oldMemoryGroup[] = "SUMOExport";
// Entries the array keeps after a save for a network it did not know: the
// others it keeps, then this network's.
const int keptOthers = 19;
// Entries the conversion of the older layout writes at most.
const int convertedEntries = 21;

// The digest serves as the identity of a network's entry. convertOldLayout() and the constructor
// must hash the same key text in the same way, or converted entries never match.
QByteArray hashOf(const QString &key)
{
    return QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5);
}

// A directory kept as UTF-8 bytes, or as text by older versions.
QString storedText(const QVariant &value)
{
    if (value.type() == QVariant::ByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

// The keys and values of the current array entry or group.
QVariantMap entryKeys(QSettings &settings)
{
    // Reads the direct keys of wherever the settings stand, so the caller must have entered a
    // group or set an array index first.
    QVariantMap keys;
    const QStringList names = settings.childKeys();
    for (const QString &name : names)
        keys.insert(name, settings.value(name));
    return keys;
}

// Rewrites the array with the entries in order; the array is cleared first
// so that no key of an earlier entry at the same index survives.
void writeEntries(QSettings &settings, const QList<QVariantMap> &entries, int firstFree = -1)
{
    // Leaves the array open: the caller has to call endArray(), which also stores its size. With
    // firstFree the position is moved there, so that the caller can write one more entry straight
    // away.
    settings.remove(QLatin1String(memoryArray));
    settings.beginWriteArray(QLatin1String(memoryArray));
    for (int i = 0; i < entries.size(); ++i) {
        settings.setArrayIndex(i);
        const QVariantMap &keys = entries.at(i);
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            settings.setValue(it.key(), it.value());
    }
    if (firstFree >= 0)
        settings.setArrayIndex(firstFree);
}

// Every entry the array holds, in index order.
QList<QVariantMap> readEntries(QSettings &settings)
{
    QList<QVariantMap> entries;
    // The indices come from the helper instead of being counted up from 0, so the loop visits just
    // the entries it reports as held.
    const QList<int> held = beginReadHeldArray(settings, QLatin1String(memoryArray));
    for (const int i : held) {
        settings.setArrayIndex(i);
        entries << entryKeys(settings);
    }
    settings.endArray();
    return entries;
}

// The older layout, one group per network named by its settings key,
// becomes the first entries of the array (at most convertedEntries, in
// order of the group names; groups without keys are skipped) and is
// removed. The entries after them stay.
void convertOldLayout(QSettings &settings)
{
    // All groups are copied into memory before the old layout is removed, and the array is read
    // after that. Without old groups the function returns early and writes nothing, which is the
    // normal case once a conversion was done.
    settings.beginGroup(QLatin1String(oldMemoryGroup));
    QStringList groups = settings.childGroups();
    std::sort(groups.begin(), groups.end());
    QList<QPair<QString, QVariantMap>> old;
    for (const QString &group : qAsConst(groups)) {
        settings.beginGroup(group);
        old.append({group, entryKeys(settings)});
        settings.endGroup();
    }
    settings.endGroup();
    if (groups.isEmpty())
        return;
    settings.remove(QLatin1String(oldMemoryGroup));

    QList<QVariantMap> entries = readEntries(settings);
    const QDateTime now = QDateTime::currentDateTime();
    int index = 0;
    for (const auto &group : qAsConst(old)) {
        if (index >= convertedEntries)
            break;
        if (group.second.isEmpty())
            continue;
        QVariantMap keys = group.second;
        // The group was named by the plain settings key; hashing it gives the value that
        // restoreOptions() compares with settingsHash.
        keys.insert(QStringLiteral("hash"), hashOf(group.first));
        // All converted entries share one time, so the stable sort in saveOptions() keeps them in
        // the order of their group names.
        keys.insert(QStringLiteral("last_access"), now);
        // Converted entries take the first places: with 3 old groups and 5 entries, indices 0 to 2
        // are replaced and 3 and 4 stay.
        if (index < entries.size())
            entries[index] = keys;
        else
            entries.append(keys);
        ++index;
    }
    writeEntries(settings, entries);
    settings.endArray();
}

// The custom objects called name anywhere below the network, in the order
// of the search.
QList<CustomObject *> customObjects(Kavrelg *network, const QString &name)
{
    return network ? network->findChildren<CustomObject *>(name) : QList<CustomObject *>();
}

// The combo box carries the matrix as a QObject pointer in its item data. Without matrices the
// check box is disabled, so the option cannot be switched on by a click.
void fillMatrices(QComboBox *combo, QCheckBox *box, const QList<CustomObject *> &matrices)
{
    for (CustomObject *matrix : matrices)
        combo->addItem(matrix->property("matrix_name").toString(),
                       QVariant::fromValue<QObject *>(matrix));
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
    else
        box->setEnabled(false);
}

// A relative result, such as a bare program name, counts as not found even if a file of that name
// lies in the working directory.
bool dorudedaveFound()
{
    const QFileInfo program(SUMONet::dorudedave_exe());
    return program.isAbsolute() && program.exists();
}

} // namespace

// Starts as a new entry until restoreOptions() finds the hash. Signals of the directory fields are
// blocked meanwhile, because setupUi() has already connected on_sumoRoot_textChanged();
// restoreOptions() checks that field once itself at the end.
SUMOExportDlg::SUMOExportDlg(Kavrelg *network, QWidget *parent, const QString &data_save_key,
                             const QString &conf_dir, int tl_id)
    : QDialog(parent), ui(new Ui::SUMOExportDlg), network(network), confDir(conf_dir),
      tlId(tl_id), settingsHash(hashOf(data_save_key)), isNewEntry(true)
{
    ui->setupUi(this);
    hideFixedRows(ui, !confDir.isEmpty(), tlId);
    const bool exportDirBlocked = ui->exportDir->blockSignals(true);
    const bool sumoRootBlocked = ui->sumoRoot->blockSignals(true);
    restoreOptions();
    ui->exportDir->blockSignals(exportDirBlocked);
    ui->sumoRoot->blockSignals(sumoRootBlocked);
}

SUMOExportDlg::~SUMOExportDlg()
{
    delete ui;
}

// Works in a fixed order: convert the old layout, open the array, fill the matrix lists, then
// apply the entry. Converting later would miss an entry still in the old layout, and filling later
// would leave no names to find.
void SUMOExportDlg::restoreOptions()
{
    QSettings settings;
    settings.setIniCodec("UTF-8");
    const QVariant lastExportDir = settings.value(QStringLiteral("lastExportDir"));
    QString exportDir = storedText(lastExportDir);
    convertOldLayout(settings);

    const QList<int> held = beginReadHeldArray(settings, QLatin1String(memoryArray));
    fillMatrices(ui->matrices, ui->useODMatrix,
                 customObjects(network, QStringLiteral("ODMatrix")));
    fillMatrices(ui->ped_matrices, ui->useODPedMatrix,
                 customObjects(network, QStringLiteral("PedestrianMatrix")));

    QString sumoRoot;
    for (const int i : held) {
        settings.setArrayIndex(i);
        if (settings.value(QStringLiteral("hash")).toByteArray() != settingsHash)
            continue;
        // Tells saveOptions() that this network already has its place, so no other entry has to be
        // dropped for it.
        isNewEntry = false;
        // The directory common to all networks is the fallback when the entry has none of its own.
        exportDir = storedText(settings.value(QStringLiteral("last_dir"), lastExportDir));
        // A stored Source format selects it; the form starts with Native.
        if (settings.value(QStringLiteral("native_format"), true).toBool())
            ui->nativeFormat->setChecked(true);
        else
            ui->srcFormat->setChecked(true);
        ui->doubleProcessing->setChecked(
            settings.value(QStringLiteral("double_processing"), false).toBool());
        ui->useMeasData->setChecked(
            settings.value(QStringLiteral("use_measurement"), false).toBool());
        // Uses setChecked(), which does not emit clicked(), so a missing program leaves the box
        // unchecked without the message of on_use_dorudedave_clicked().
        if (settings.value(QStringLiteral("use_dorudedave"), false).toBool() && dorudedaveFound())
            ui->use_dorudedave->setChecked(true);
        const auto restoreMatrix = [&settings](QCheckBox *box, QComboBox *combo, const char *use,
                                               const char *name) {
            if (combo->count() == 0 || !settings.value(QLatin1String(use), false).toBool())
                return;
            // Unlike setChecked(), click() also emits clicked(), as if the user had pressed the
            // box. If the stored name no longer exists, the first matrix stays selected.
            box->click();
            const int index = combo->findText(settings.value(QLatin1String(name)).toString(),
                                              Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index >= 0)
                combo->setCurrentIndex(index);
        };
        restoreMatrix(ui->useODMatrix, ui->matrices, "use_od_matrix", "od_matrix_name");
        restoreMatrix(ui->useODPedMatrix, ui->ped_matrices, "use_od_ped_matrix",
                      "ped_matrix_name");
        sumoRoot = storedText(settings.value(QStringLiteral("sumo_root")));
        restoreRunOptions(ui, settings, !confDir.isEmpty(), tlId);
        ui->cmdLine_dorudedave->setText(
            settings.value(QStringLiteral("add_cmdLine_dorudedave")).toString());
        // The first entry with the hash wins; a later duplicate is not read.
        break;
    }
    settings.endArray();

    if (!exportDir.isEmpty())
        ui->exportDir->setText(exportDir);
    if (!sumoRoot.isEmpty()) {
        ui->sumoRoot->setText(sumoRoot);
    } else {
        // Without a stored directory, the folder of the program found is proposed, provided its
        // path is absolute and it exists.
        const QFileInfo gui(SUMONet::sumo_exe(true));
        if (gui.isAbsolute() && gui.exists())
            ui->sumoRoot->setText(gui.absolutePath());
    }
    // The text was set with signals blocked, so the check has to be made by hand here.
    checkDirectory(ui->sumoRoot);
    if (!ui->changeStartTime->isChecked())
        ui->experimentStartTime->setTime(QTime::currentTime());
}

// The entries of the other networks are kept in the order of their last
// use (equal times in the order read); this network's entry is written
// last. A network new to the array makes room by dropping the entries used
// longest ago.
void SUMOExportDlg::saveOptions()
{
    QSettings settings;
    settings.setIniCodec("UTF-8");
    QList<QVariantMap> others;
    QVariantMap own;
    const QList<QVariantMap> entries = readEntries(settings);
    for (const QVariantMap &entry : entries) {
        // The old entry is kept in own because the array is about to be cleared, and hidden rows
        // take their values from it. Duplicates with the same hash collapse into the last one.
        if (entry.value(QStringLiteral("hash")).toByteArray() == settingsHash)
            own = entry;
        else
            others << entry;
    }
    std::stable_sort(others.begin(), others.end(), [](const QVariantMap &a, const QVariantMap &b) {
        return a.value(QStringLiteral("last_access")).toDateTime()
               < b.value(QStringLiteral("last_access")).toDateTime();
    });
    // With 25 other entries and a new network, the 6 used longest ago go, and 19 plus the new one
    // make 20. For a known network nothing is dropped.
    if (isNewEntry && others.size() > keptOthers)
        others.erase(others.begin(), others.begin() + (others.size() - keptOthers));

    // Leaves the settings at index others.size(), so the setValue() calls below, up to endArray(),
    // write this network's entry.
    writeEntries(settings, others, others.size());
    const auto setText = [&settings](const char *key, const QString &text) {
        if (!text.isEmpty())
            settings.setValue(QLatin1String(key), text);
        else
            settings.remove(QLatin1String(key));
    };
    settings.setValue(QStringLiteral("hash"), settingsHash);
    settings.setValue(QStringLiteral("last_access"), QDateTime::currentDateTime());
    // An empty field is not stored. As the array was cleared, no older directory remains, and the
    // next dialog uses its fallback.
    if (!ui->exportDir->text().isEmpty())
        settings.setValue(QStringLiteral("last_dir"), ui->exportDir->text().toUtf8());
    if (!ui->sumoRoot->text().isEmpty())
        settings.setValue(QStringLiteral("sumo_root"), ui->sumoRoot->text().toUtf8());
    settings.setValue(QStringLiteral("start_after_export"), int(ui->startAfterExport->isChecked()));
    settings.setValue(QStringLiteral("use_dorudedave"), int(ui->use_dorudedave->isChecked()));
    settings.setValue(QStringLiteral("native_format"), int(ui->nativeFormat->isChecked()));
    settings.setValue(QStringLiteral("double_processing"), int(ui->doubleProcessing->isChecked()));
    settings.setValue(QStringLiteral("use_measurement"), int(ui->useMeasData->isChecked()));
    // Nothing is written for an unchecked box; the missing key reads as false in restoreOptions().
    if (ui->useODMatrix->isChecked()) {
        settings.setValue(QStringLiteral("use_od_matrix"), 1);
        if (!ui->matrices->currentText().isEmpty())
            settings.setValue(QStringLiteral("od_matrix_name"), ui->matrices->currentText());
    }
    if (ui->useODPedMatrix->isChecked()) {
        settings.setValue(QStringLiteral("use_od_ped_matrix"), 1);
        if (!ui->ped_matrices->currentText().isEmpty())
            settings.setValue(QStringLiteral("ped_matrix_name"), ui->ped_matrices->currentText());
    }
    setText("add_cmdLine", ui->cmdLine->text());
    setText("add_cmdLine_dorudedave", ui->cmdLine_dorudedave->text());
    setText("route_files", ui->routeFiles->text());
    setText("additional_files", ui->additionalFiles->text());
    // The rows not shown keep what this network stored in them.
    const QString tlConfigDir = confDir.isEmpty()
                                    ? ui->tlConfigDir->text()
                                    : own.value(QStringLiteral("tl_config_dir")).toString();
    if (!tlConfigDir.isEmpty())
        settings.setValue(QStringLiteral("tl_config_dir"), tlConfigDir);
    // With a fixed tlId the list row is hidden, so the earlier value is copied over instead of the
    // text of the field.
    if (tlId <= 0)
        setText("tl_list", ui->tlList->text());
    else if (own.contains(QStringLiteral("tl_list")))
        settings.setValue(QStringLiteral("tl_list"), own.value(QStringLiteral("tl_list")));
    settings.setValue(QStringLiteral("change_start_time"), ui->changeStartTime->isChecked());
    // The time is stored just when the user set one; otherwise the next dialog starts with the
    // current time.
    if (ui->changeStartTime->isChecked())
        settings.setValue(QStringLiteral("experiment_start_time"),
                          ui->experimentStartTime->time());
    // Closes the array opened in writeEntries() and records its size; a value set after this would
    // land outside the entry.
    settings.endArray();
}

bool SUMOExportDlg::checkDirectory(QLineEdit *field)
{
    return checkDirectoryField(field, field == ui->sumoRoot);
}

void SUMOExportDlg::on_chooseExpDir_clicked()
{
    chooseDirectoryField(this, ui->exportDir, QString());
}

void SUMOExportDlg::on_chooseSumoDir_clicked()
{
    chooseDirectoryField(this, ui->sumoRoot, QString());
    checkDirectory(ui->sumoRoot);
}

void SUMOExportDlg::on_sumoRoot_textChanged(const QString &)
{
    auto *field = qobject_cast<QLineEdit *>(sender());
    // sender() is null when the slot is called directly, and the SUMO field is then checked.
    checkDirectory(field ? field : ui->sumoRoot);
}

void SUMOExportDlg::on_use_dorudedave_clicked(bool checked)
{
    if (!checked || dorudedaveFound())
        return;
    QMessageBox::critical(this, tr("Error"),
                          tr("dorudedave not found in system paths nor application directory"),
                          QMessageBox::Ok);
    // click() unchecks the box and enters this slot again with checked false, where the first test
    // returns, so the message appears once.
    ui->use_dorudedave->click();
}
