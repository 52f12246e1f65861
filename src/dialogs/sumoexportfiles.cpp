// The files the SUMO export dialog keeps besides the SUMO file set: the
// widget-state file "experiment.ini", the simulator's "simul.ini" and the
// launcher scripts.
#include "sumoexportdlga.h"

#include "settingsarray_p.h"
#include "settingsfile_p.h"
#include "sumoexportform_p.h"

#include "sumo/platform.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>

namespace {

// The line edits of the form; those inside spin boxes and time editors are
// parts of those widgets.
QList<QLineEdit *> formLineEdits(const QWidget *dialog)
{
    // The editor inside a spin box has an object name of its own in Qt, so the name test alone
    // would let it through; the parent test removes it. Time editors are covered too, as they
    // derive from QAbstractSpinBox. Unnamed edits are left out because the name serves as the key
    // in the file.
    QList<QLineEdit *> edits;
    const QList<QLineEdit *> all = dialog->findChildren<QLineEdit *>();
    for (QLineEdit *edit : all) {
        if (!edit->objectName().isEmpty() && !qobject_cast<QAbstractSpinBox *>(edit->parent()))
            edits << edit;
    }
    return edits;
}

// Null when the form has no widget of that type and name, as with a key from a file written for
// another form.
template <class W> W *findNamed(const QWidget *dialog, const QString &name)
{
    const QList<W *> all = dialog->findChildren<W *>(name);
    return all.isEmpty() ? nullptr : all.first();
}

// Packs red into the highest byte, then green, blue and alpha: opaque red gives 0xff0000ff. The
// cast comes before the shift because 255 << 24 does not fit a signed int.
quint32 colorNumber(const QColor &color)
{
    return quint32(color.red()) << 24 | quint32(color.green()) << 16
           | quint32(color.blue()) << 8 | quint32(color.alpha());
}

// Reverses colorNumber(): 0x00ff0080 gives full green with alpha 128.
QColor colorFromNumber(quint32 value)
{
    return QColor(int(value >> 24 & 0xff), int(value >> 16 & 0xff), int(value >> 8 & 0xff),
                  int(value & 0xff));
}

} // namespace

// The common path of both settings files: the caller passes a function that writes its keys, and a
// failure becomes one message naming the file and the reason.
bool SUMOExportDlga::editSettingsFile(const QString &path,
                                      const std::function<void(QSettings &)> &change,
                                      QtMsgType failure, bool ownerOnly)
{
    QString reason;
    if (SettingsFile::edit(path, change, &reason, ownerOnly))
        return true;
    emit logMessage(tr("Error saving file %1: %2").arg(QDir::toNativeSeparators(path), reason),
                    failure);
    return false;
}

// The file needs no owner-only permissions, since writeExperimentData() leaves the password out.
bool SUMOExportDlga::saveExperimentData(const QString &path)
{
    return editSettingsFile(
        path, [this](QSettings &settings) { writeExperimentData(settings); }, QtCriticalMsg,
        false);
}

// Stores each named widget under its object name, in one group per kind of widget;
// readExperimentData() looks the widgets up by the same names, so renaming a widget loses its
// saved value. Keys that match no widget stay as the file held them.
void SUMOExportDlga::writeExperimentData(QSettings &settings)
{
    settings.beginGroup(QStringLiteral("textedit"));
    const QList<QLineEdit *> edits = formLineEdits(this);
    for (QLineEdit *edit : edits) {
        // The export directory is how this file is found, so it is not kept inside it. The
        // password goes to simul.ini alone, through writeSimulIni().
        if (edit == ui->exportDir || edit == ui->rpcPassword)
            continue;
        settings.setValue(edit->objectName(), edit->text());
    }
    // Older files kept the password here in clear.
    settings.remove(ui->rpcPassword->objectName());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("spinbox"));
    const QList<QSpinBox *> spins = findChildren<QSpinBox *>();
    for (QSpinBox *spin : spins) {
        if (!spin->objectName().isEmpty())
            settings.setValue(spin->objectName(), spin->value());
    }
    settings.endGroup();

    settings.beginGroup(QStringLiteral("buttons"));
    const QList<QAbstractButton *> buttons = findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        // The check boxes of the matrix list get no object name in the constructor, so they are
        // skipped here and stored by the "lists" group instead.
        if (!button->objectName().isEmpty() && button->isCheckable())
            settings.setValue(button->objectName(), button->isChecked() ? 1 : 0);
    }
    // QGroupBox is not a QAbstractButton and needs its own search. Both kinds share this settings
    // group, so a button and a checkable group box must not have the same name.
    const QList<QGroupBox *> groups = findChildren<QGroupBox *>();
    for (QGroupBox *group : groups) {
        if (!group->objectName().isEmpty() && group->isCheckable())
            settings.setValue(group->objectName(), group->isChecked() ? 1 : 0);
    }
    settings.endGroup();

    settings.beginGroup(QStringLiteral("times"));
    const QList<QTimeEdit *> times = findChildren<QTimeEdit *>();
    for (QTimeEdit *time : times) {
        if (!time->objectName().isEmpty())
            settings.setValue(time->objectName(), time->time());
    }
    settings.endGroup();

    settings.beginGroup(QStringLiteral("lists"));
    const QList<QListWidget *> lists = findChildren<QListWidget *>();
    for (QListWidget *list : lists) {
        if (list->objectName().isEmpty())
            continue;
        // Choices are stored by their text and not by row, so they still match when the list is
        // filled in another order. A list whose rows carry check boxes is judged by those boxes,
        // any other by its selection.
        QStringList chosen;
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem *item = list->item(row);
            if (auto *box = qobject_cast<QCheckBox *>(list->itemWidget(item))) {
                if (box->isChecked())
                    chosen << box->text();
            } else if (item->isSelected()) {
                chosen << item->text();
            }
        }
        // Written even when nothing is chosen, so that an earlier choice in the file is replaced.
        settings.setValue(list->objectName(), chosen);
    }
    settings.endGroup();
}

bool SUMOExportDlga::loadExperimentData(const QString &path)
{
    // Read only when a regular file stands there, as saveExperimentData()
    // writes it: never through a link, never waiting on a pipe.
    return SettingsFile::read(path, [this](QSettings &settings) { readExperimentData(settings); });
}

// The keys in the file drive each loop: a widget the file does not mention keeps its value, and a
// key without a widget is ignored. Signals are not blocked here, so the slots run as the values
// are set. Setting tlConfigDir can therefore read simul.ini in the middle of the load, and the
// groups handled after "textedit" then overwrite values that came from it.
void SUMOExportDlga::readExperimentData(QSettings &settings)
{

    settings.beginGroup(QStringLiteral("textedit"));
    const QList<QLineEdit *> edits = formLineEdits(this);
    const QStringList textKeys = settings.childKeys();
    for (const QString &key : textKeys) {
        for (QLineEdit *edit : edits) {
            if (edit->objectName() != key)
                continue;
            // A key for the export directory is passed over; setting it would start the timer that
            // asks whether to load this same kind of file.
            if (edit != ui->exportDir)
                edit->setText(settings.value(key).toString());
            break;
        }
    }
    settings.endGroup();

    settings.beginGroup(QStringLiteral("spinbox"));
    const QStringList spinKeys = settings.childKeys();
    for (const QString &key : spinKeys) {
        // setValue() limits the number to the range of the spin box, and text that is not a number
        // counts as 0.
        if (QSpinBox *spin = findNamed<QSpinBox>(this, key))
            spin->setValue(settings.value(key).toInt());
    }
    settings.endGroup();

    settings.beginGroup(QStringLiteral("buttons"));
    const QStringList buttonKeys = settings.childKeys();
    for (const QString &key : buttonKeys) {
        // Only 1 means checked; 0 and text that is not a number mean unchecked.
        const bool checked = settings.value(key).toInt() == 1;
        if (QAbstractButton *button = findNamed<QAbstractButton>(this, key)) {
            // In an exclusive group of radio buttons Qt ignores unchecking the checked one, so the
            // button stored as 1 ends up checked whatever the order of the keys. A change emits
            // toggled(), which lets on_use_dorudedave_toggled() enable the pages that depend on
            // it.
            if (button->isCheckable())
                button->setChecked(checked);
        } else if (QGroupBox *group = findNamed<QGroupBox>(this, key)) {
            if (group->isCheckable())
                group->setChecked(checked);
        }
    }
    settings.endGroup();

    settings.beginGroup(QStringLiteral("times"));
    const QStringList timeKeys = settings.childKeys();
    for (const QString &key : timeKeys) {
        // A value that is no valid time leaves the editor unchanged.
        if (QTimeEdit *time = findNamed<QTimeEdit>(this, key))
            time->setTime(settings.value(key).toTime());
    }
    settings.endGroup();

    settings.beginGroup(QStringLiteral("lists"));
    const QStringList listKeys = settings.childKeys();
    for (const QString &key : listKeys) {
        QListWidget *list = findNamed<QListWidget>(this, key);
        if (!list)
            continue;
        // A list with one entry may come back from the file as a plain string; toStringList()
        // turns it into a list of one.
        const QStringList chosen = settings.value(key).toStringList();
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem *item = list->item(row);
            // Set in both directions: a box whose text is not in the stored list is unchecked.
            if (auto *box = qobject_cast<QCheckBox *>(list->itemWidget(item)))
                box->setChecked(chosen.contains(box->text()));
            else
                item->setSelected(chosen.contains(item->text()));
        }
    }
    settings.endGroup();
}

// The empty path is what simulIniPath() gives when there is no file to read; the form then keeps
// its values.
void SUMOExportDlga::readSimulIni(const QString &path)
{
    // Read only when a regular file stands there, as updateSimulIni()
    // writes it: never through a link, never waiting on a pipe.
    if (!path.isEmpty())
        SettingsFile::read(path, [this](QSettings &settings) { readSimulIniSettings(settings); });
}

// Unlike readExperimentData(), this resets what the file does not mention: a missing text key
// empties its field, a missing number counts as 0 within the spin box's range, and a missing
// start_wdn unchecks the box.
void SUMOExportDlga::readSimulIniSettings(QSettings &settings)
{
    ui->wialonServer->setText(settings.value(QStringLiteral("PosServer")).toString());
    ui->randomRadius->setValue(settings.value(QStringLiteral("RandomRadius")).toInt());
    ui->sendPeriod->setValue(settings.value(QStringLiteral("SendPeriod")).toInt());
    ui->vehiclePrefix->setText(settings.value(QStringLiteral("VehiclePrefix")).toString());

    settings.beginGroup(QStringLiteral("warden"));
    ui->rpcHost->setText(settings.value(QStringLiteral("rpc_host")).toString());
    ui->rpcPort->setValue(settings.value(QStringLiteral("rpc_port")).toInt());
    ui->rpcUser->setText(settings.value(QStringLiteral("rpc_login")).toString());
    ui->rpcPassword->setText(settings.value(QStringLiteral("rpc_password")).toString());
    ui->wardenExe->setText(settings.value(QStringLiteral("wdn_cmd")).toString());
    ui->wdnRoot->setText(settings.value(QStringLiteral("wdn_cwd")).toString());
    ui->startWdn->setChecked(settings.value(QStringLiteral("start_wdn")).toInt() == 1);
    settings.endGroup();

    QTableWidget *table = ui->vehAssignTable;
    // Dropping all rows first deletes the old items; otherwise an entry without a route or a
    // colour would show that of the row that stood there before.
    table->setRowCount(0);
    // One row for each entry the file holds, in the order of their numbers.
    const QList<int> held = Kavrelga::beginReadHeldArray(settings, QStringLiteral("vehicles"));
    table->setRowCount(held.size());
    // The anchors make the whole key match: "wc_50" is taken, "wc_50x" and "my_wc_50" are not.
    static const QRegularExpression colorKey(QStringLiteral("\\Awc_\\d+\\z"));
    for (int i = 0; i < held.size(); ++i) {
        // Rows are filled without gaps even when the entries have them: held indexes 0, 3 and 4
        // become rows 0, 1 and 2.
        settings.setArrayIndex(held.at(i));
        table->setItem(i, 0, new QTableWidgetItem(settings.value(QStringLiteral("template")).toString()));
        bool isNumber = false;
        const int route = settings.value(QStringLiteral("route")).toInt(&isNumber);
        // Without a number the route cell stays empty, instead of showing 0 as if it were a route
        // id.
        if (isNumber) {
            auto *item = new QTableWidgetItem;
            item->setData(Qt::EditRole, route);
            table->setItem(i, 1, item);
        }
        const QStringList keys = settings.childKeys();
        for (const QString &key : keys) {
            if (!colorKey.match(key).hasMatch())
                continue;
            const QStringList parts = key.split(QLatin1Char('_'));
            if (parts.size() != 2)
                continue;
            // The value is the colour and the end of the key the weight: wc_50 with 0xff0000ff
            // gives an opaque red cell and "50" beside it. Base 16 accepts the 0x prefix.
            auto *color = new QTableWidgetItem;
            color->setBackground(
                colorFromNumber(settings.value(key).toString().toUInt(nullptr, 16)));
            // Keeps a double click from opening a text editor on the cell; the colour is chosen in
            // on_vehAssignTable_cellDoubleClicked().
            color->setFlags(color->flags() & ~Qt::ItemIsEditable);
            table->setItem(i, 2, color);
            table->setItem(i, 3, new QTableWidgetItem(parts.at(1)));
        }
    }
    settings.endArray();
    table->resizeColumnsToContents();
}

bool SUMOExportDlga::updateSimulIni(const QString &path)
{
    // A file that holds the password is readable by its owner alone.
    return editSettingsFile(
        path, [this](QSettings &settings) { writeSimulIni(settings); }, QtCriticalMsg,
        !ui->rpcPassword->text().isEmpty());
}

// Works on the settings the file already holds, so keys not named here are kept. For most text
// fields an empty field removes its key rather than storing an empty value.
void SUMOExportDlga::writeSimulIni(QSettings &settings)
{
    const QString password = ui->rpcPassword->text();
    if (ui->wialonServer->text().isEmpty()) {
        settings.remove(QStringLiteral("PosServer"));
    } else {
        settings.setValue(QStringLiteral("PosServer"), ui->wialonServer->text());
        // Set only together with a server; without one, whatever the file holds for this key
        // stays.
        settings.setValue(QStringLiteral("connectionByBoard"), 1);
    }
    settings.setValue(QStringLiteral("RandomRadius"), ui->randomRadius->value());
    settings.setValue(QStringLiteral("SendPeriod"), ui->sendPeriod->value());
    if (ui->vehiclePrefix->text().isEmpty())
        settings.remove(QStringLiteral("VehiclePrefix"));
    else
        settings.setValue(QStringLiteral("VehiclePrefix"), ui->vehiclePrefix->text());

    settings.beginGroup(QStringLiteral("warden"));
    // The port means nothing without a host, so the two keys are removed together.
    if (ui->rpcHost->text().isEmpty()) {
        settings.remove(QStringLiteral("rpc_host"));
        settings.remove(QStringLiteral("rpc_port"));
    } else {
        settings.setValue(QStringLiteral("rpc_host"), ui->rpcHost->text());
        settings.setValue(QStringLiteral("rpc_port"), ui->rpcPort->value());
    }
    if (ui->rpcUser->text().isEmpty())
        settings.remove(QStringLiteral("rpc_login"));
    else
        settings.setValue(QStringLiteral("rpc_login"), ui->rpcUser->text());
    if (password.isEmpty())
        settings.remove(QStringLiteral("rpc_password"));
    else
        settings.setValue(QStringLiteral("rpc_password"), password);
    if (ui->startWdn->isChecked() && !ui->wardenExe->text().isEmpty()) {
        settings.setValue(QStringLiteral("start_wdn"), 1);
        settings.setValue(QStringLiteral("wdn_cmd"), ui->wardenExe->text());
        if (!ui->wdnRoot->text().isEmpty())
            settings.setValue(QStringLiteral("wdn_cwd"), ui->wdnRoot->text());
    }
    settings.endGroup();

    // Clears the former entries first; otherwise a shorter table would leave the old ones behind
    // it in the file.
    settings.remove(QStringLiteral("vehicles"));
    settings.beginWriteArray(QStringLiteral("vehicles"));
    QTableWidget *table = ui->vehAssignTable;
    // Counts the entries written, not the rows: with templates "a", empty and "b", the rows 0 and
    // 2 become the entries 0 and 1.
    int index = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *name = table->item(row, 0);
        if (!name || name->text().isEmpty())
            continue;
        settings.setArrayIndex(index++);
        settings.setValue(QStringLiteral("template"), name->text());
        if (const QTableWidgetItem *route = table->item(row, 1)) {
            bool isNumber = false;
            const int id = route->data(Qt::EditRole).toInt(&isNumber);
            // A route cell without a number writes no key, which readSimulIniSettings() shows as
            // an empty cell again.
            if (isNumber)
                settings.setValue(QStringLiteral("route"), id);
        }
        const QTableWidgetItem *color = table->item(row, 2);
        const QTableWidgetItem *weight = table->item(row, 3);
        // Both cells are needed, because the weight becomes part of the key and the colour its
        // value. Opaque green with weight 50 is written as wc_50 = 0xff00ff: the leading zeros are
        // dropped, and reading it back as a number gives the same colour.
        if (color && weight)
            settings.setValue(QStringLiteral("wc_") + weight->text(),
                              QStringLiteral("0x")
                                  + QString::number(colorNumber(color->background().color()), 16));
    }
    settings.endArray();
}

// Works in two passes: all scripts are built in memory first and only then written, so a command
// line that cannot be expressed in one of them leaves the launchers on disk as they were.
bool SUMOExportDlga::writeLaunchers(const QString &directory, const QString &program,
                                    const QStringList &arguments)
{
    namespace Platform = Kavrela::Platform;
    const QList<Platform::Launcher> launchers =
        Platform::launchers(QStringLiteral("run_experiment"));
    QList<QByteArray> scripts;
    for (const Platform::Launcher &launcher : launchers) {
        scripts << Platform::launcherScript(launcher.shell, program, arguments);
        // An empty script is the sign that the command line could not be put into this shell's
        // form.
        if (scripts.constLast().isEmpty()) {
            emit logMessage(tr("The command line holds a line break or another control "
                               "character; no launcher script written"),
                            QtCriticalMsg);
            // True although nothing was written: a command line that no script can hold is
            // reported but does not count as a failed write.
            return true;
        }
    }
    // A launcher replaces what stands at its name (a link is not followed)
    // and runs for its owner, as a user's own script does.
    for (int i = 0; i < launchers.size(); ++i) {
        const QString path = QDir(directory).filePath(launchers.at(i).fileName);
        QString error;
        // scripts and launchers have the same order, so index i belongs to the same launcher in
        // both. The first failure ends the loop; launchers replaced before it stay in their new
        // form.
        if (!Platform::replaceFile(path, scripts.at(i), true, &error)) {
            emit logMessage(
                tr("Error saving file %1: %2").arg(QDir::toNativeSeparators(path), error),
                QtCriticalMsg);
            return false;
        }
    }
    return true;
}
