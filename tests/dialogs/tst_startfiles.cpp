// The files the export dialog keeps besides the SUMO file set: the
// widget-state file and the simulator's settings.
#include "testregistry.h"

#include "dialogtestenv.h"
#include "filesizelimit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>

#include <sys/stat.h>
#include <sys/types.h>

using namespace DialogTest;

namespace {

// KAV_FIXTURES_DIR is a string literal that the compiler joins with the one beside it, so name is
// relative to the dialogs folder of the fixtures.
QString fixture(const QString &name)
{
    return QStringLiteral(KAV_FIXTURES_DIR "/dialogs/") + name;
}

// Returns the path of the copy, or an empty string when copying fails. An existing target is
// removed first because QFile::copy() does not overwrite.
QString copyFixture(const QString &name, const QTemporaryDir &dir, const QString &as)
{
    const QString target = dir.filePath(as);
    QFile::remove(target);
    if (!QFile::copy(fixture(name), target))
        return QString();
    // QFile::copy() takes over the permissions of the source, which may be read-only. Fixed at
    // 0644, the copy can be written, and tests that compare permissions start from a known mode.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return target;
}

// setItem() takes ownership and replaces an item already in the cell. The data goes in under
// EditRole with its type, so a route is stored as a number and a template as text.
void setCell(QTableWidget *table, int row, int column, const QVariant &data)
{
    auto *item = new QTableWidgetItem;
    item->setData(Qt::EditRole, data);
    table->setItem(row, column, item);
}

// Column 2 holds the colour as the item's background, without text.
void setColorCell(QTableWidget *table, int row, const QColor &color)
{
    auto *item = new QTableWidgetItem;
    item->setBackground(color);
    table->setItem(row, 2, item);
}

} // namespace

// The columns of vehAssignTable as the tests use them: 0 template, 1 route, 2 colour, 3 the number
// that ends the colour key wc_N. The settings sandbox is created ahead of the dialog in every test
// and so is destroyed after it.
class TestStartFiles : public QObject
{
    Q_OBJECT
private slots:
    // Every named widget of the form goes into its group; the export
    // directory and the password never do.
    void experimentIniGolden()
    {
        SettingsSandbox settings;
        StandinSimulator simulator;
        SampleNetwork sample;
        QVERIFY(sample.load());
        // Added before the dialog is built, which fills its matrices list from the network; the
        // count of two below checks this.
        addMatrix(sample.network, QStringLiteral("cars"), Kavrela::Lane::vcPassenger);
        addMatrix(sample.network, QString(), Kavrela::Lane::vcBus);
        SUMOExportDlga dialog(&sample.network, nullptr, samplePath());
        setExportDir(dialog, QStringLiteral("/tmp/out"));
        widget<QLineEdit>(dialog, "sumoRoot")->setText(QStringLiteral("/opt/sumo"));
        widget<QLineEdit>(dialog, "routeFiles")->setText(QStringLiteral("my.rou.xml"));
        widget<QLineEdit>(dialog, "cmdLine")->setText(QStringLiteral("--end 60"));
        widget<QLineEdit>(dialog, "rpcPassword")->setText(QStringLiteral("secret"));
        widget<QLineEdit>(dialog, "rpcHost")->setText(QStringLiteral("127.0.0.1"));
        widget<QSpinBox>(dialog, "simDelay")->setValue(50);
        widget<QCheckBox>(dialog, "use_dorudedave")->setChecked(true);
        widget<QCheckBox>(dialog, "changeStartTime")->setChecked(true);
        widget<QTimeEdit>(dialog, "experimentStartTime")->setTime(QTime(7, 5));
        widget<QGroupBox>(dialog, "useODMatrix")->setChecked(true);
        auto *matrices = widget<QListWidget>(dialog, "matrices");
        QCOMPARE(matrices->count(), 2);
        // Each entry of the list is a check box set as item widget, so it is reached through
        // itemWidget() and not through the item's check state. Only the second, the matrix without
        // name, is ticked.
        auto *second = qobject_cast<QCheckBox *>(matrices->itemWidget(matrices->item(1)));
        QVERIFY(second);
        second->setChecked(true);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("experiment.ini"));
        dialog.saveExperimentData(path);
        const QByteArray written = readAll(path);
        QCOMPARE(written, readAll(fixture(QStringLiteral("experiment.ini"))));
        // Implied by the comparison above; as separate checks these also fail if the fixture
        // itself should come to hold one of the two values.
        QVERIFY(!written.contains("secret"));
        QVERIFY(!written.contains("/tmp/out"));
    }

    // Older files kept the password: it is still restored, and gone from the
    // file after the next save.
    void restoreAndOldPassword()
    {
        SettingsSandbox settings;
        StandinSimulator simulator;
        SampleNetwork sample;
        QVERIFY(sample.load());
        Kavrela::OdMatrix *cars =
            addMatrix(sample.network, QStringLiteral("cars"), Kavrela::Lane::vcPassenger);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("experiment.ini"));
        {
            // The scope ends the QSettings object, which writes its pending values on destruction,
            // so the file is complete before the dialog reads it.
            QSettings file(path, QSettings::IniFormat);
            file.setValue(QStringLiteral("textedit/rpcPassword"), QStringLiteral("old secret"));
            // Present in the file but not taken over: the exportDir field is empty after loading.
            file.setValue(QStringLiteral("textedit/exportDir"), QStringLiteral("/elsewhere"));
            file.setValue(QStringLiteral("textedit/scheme"), QStringLiteral("by speed"));
            file.setValue(QStringLiteral("buttons/use_dorudedave"), 1);
            file.setValue(QStringLiteral("buttons/useODMatrix"), 1);
            file.setValue(QStringLiteral("buttons/nativeFormat"), 0);
            file.setValue(QStringLiteral("buttons/srcFormat"), 1);
            file.setValue(QStringLiteral("spinbox/rpcPort"), 1234);
            file.setValue(QStringLiteral("times/experimentStartTime"), QTime(8, 30));
            // An entry is the matrix id followed by its name in brackets, such as "12 (cars)" for
            // id 12. The id comes from the matrix just added, so the entry matches this network.
            file.setValue(QStringLiteral("lists/matrices"),
                          QStringList{QString::number(cars->id()) + " (cars)"});
        }
        SUMOExportDlga dialog(&sample.network, nullptr, samplePath());
        // A missing file is reported by false, and the same dialog can still load another one
        // afterwards.
        QVERIFY(!dialog.loadExperimentData(dir.filePath(QStringLiteral("missing.ini"))));
        QVERIFY(dialog.loadExperimentData(path));
        QCOMPARE(widget<QLineEdit>(dialog, "rpcPassword")->text(), QStringLiteral("old secret"));
        QCOMPARE(widget<QLineEdit>(dialog, "exportDir")->text(), QString());
        QCOMPARE(widget<QLineEdit>(dialog, "scheme")->text(), QStringLiteral("by speed"));
        QVERIFY(widget<QCheckBox>(dialog, "use_dorudedave")->isChecked());
        QVERIFY(widget<QWidget>(dialog, "pageWdn")->isEnabled());
        QVERIFY(widget<QGroupBox>(dialog, "useODMatrix")->isChecked());
        QVERIFY(widget<QRadioButton>(dialog, "srcFormat")->isChecked());
        QCOMPARE(widget<QSpinBox>(dialog, "rpcPort")->value(), 1234);
        QCOMPARE(widget<QTimeEdit>(dialog, "experimentStartTime")->time(), QTime(8, 30));
        auto *matrices = widget<QListWidget>(dialog, "matrices");
        auto *box = qobject_cast<QCheckBox *>(matrices->itemWidget(matrices->item(0)));
        QVERIFY(box && box->isChecked());

        // Saved over the very file that holds the old password, so the key and its value have to
        // be gone from it, not just absent from what is added.
        dialog.saveExperimentData(path);
        QVERIFY(!readAll(path).contains("rpcPassword"));
        QVERIFY(!readAll(path).contains("old secret"));
    }

    void simulIniGolden()
    {
        SettingsSandbox settings;
        SUMOExportDlga dialog(nullptr);
        QTemporaryDir dir;
        // updateSimulIni() changes the file it is given, so the test works on a copy and leaves
        // the fixture intact.
        const QString path = copyFixture(QStringLiteral("simul.ini"), dir,
                                         QStringLiteral("simul.ini"));
        QVERIFY(!path.isEmpty());
        widget<QLineEdit>(dialog, "wialonServer")->setText(QStringLiteral("gps.example:20332"));
        widget<QSpinBox>(dialog, "randomRadius")->setValue(5);
        widget<QSpinBox>(dialog, "sendPeriod")->setValue(2000);
        widget<QLineEdit>(dialog, "vehiclePrefix")->setText(QStringLiteral("sim_"));
        widget<QLineEdit>(dialog, "rpcHost")->setText(QStringLiteral("127.0.0.1"));
        widget<QSpinBox>(dialog, "rpcPort")->setValue(9341);
        widget<QLineEdit>(dialog, "rpcUser")->setText(QStringLiteral("operator"));
        widget<QLineEdit>(dialog, "rpcPassword")->setText(QStringLiteral("s3cret"));
        widget<QCheckBox>(dialog, "startWdn")->setChecked(true);
        widget<QLineEdit>(dialog, "wardenExe")->setText(QStringLiteral("/opt/w/signal-warden"));
        widget<QLineEdit>(dialog, "wdnRoot")->setText(QStringLiteral("/opt/w"));
        auto *table = widget<QTableWidget>(dialog, "vehAssignTable");
        table->setRowCount(3);
        setCell(table, 0, 0, QStringLiteral("bus_*"));
        setColorCell(table, 0, QColor(255, 0, 0, 255));
        setCell(table, 0, 3, QStringLiteral("3"));
        setCell(table, 1, 1, 135); // no template: not written
        setCell(table, 2, 0, QStringLiteral("car_*"));
        setCell(table, 2, 1, 135);
        setColorCell(table, 2, QColor(0, 128, 0, 16));
        setCell(table, 2, 3, QStringLiteral("1"));

        QVERIFY(dialog.updateSimulIni(path));
        QCOMPARE(readAll(path), readAll(fixture(QStringLiteral("simul.updated.ini"))));
        // Narrowed from the 0644 of the copy to the owner alone, because the file now holds a
        // password. The User flags repeat the rights of the current user, who is the owner here.
        QCOMPARE(QFile::permissions(path),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                     | QFileDevice::WriteUser);

        QSettings written(path, QSettings::IniFormat);
        // Rows without template are left out and the numbering closes up: table rows 0 and 2
        // become vehicles 1 and 2.
        QCOMPARE(written.value(QStringLiteral("vehicles/size")).toInt(), 2);
        // The colour is written as red, green, blue and alpha, two hex digits each, so opaque red
        // is 0xff0000ff; the 3 in wc_3 is the text of column 3.
        QCOMPARE(written.value(QStringLiteral("vehicles/1/wc_3")).toString(),
                 QStringLiteral("0xff0000ff"));
        // Table row 0 has no route cell, so no key is written for it.
        QVERIFY(!written.contains(QStringLiteral("vehicles/1/route")));
        QCOMPARE(written.value(QStringLiteral("vehicles/2/template")).toString(),
                 QStringLiteral("car_*"));
        QCOMPARE(written.value(QStringLiteral("vehicles/2/route")).toInt(), 135);
        QVERIFY(!written.contains(QStringLiteral("vehicles/3/template")));
    }

    // The disk fills up while a settings file is written: the file keeps what
    // it held byte for byte, nothing is left beside it, and the failure is
    // reported with the file's name.
    void fullDiskKeepsSettingsFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("widget state") << "experiment.ini";
        QTest::newRow("simulator settings") << "simul.ini";
    }
    void fullDiskKeepsSettingsFiles()
    {
        QFETCH(QString, file);
        SettingsSandbox settings;
        SUMOExportDlga dialog(nullptr);
        QStringList log;
        connect(&dialog, &SUMOExportDlga::logMessage, &dialog,
                [&log](const QString &msg, QtMsgType) { log << msg; });
        // Values that make the new file many times the old one.
        widget<QLineEdit>(dialog, "vehiclePrefix")->setText(QString(3000, QLatin1Char('v')));
        widget<QLineEdit>(dialog, "cmdLine")->setText(QString(3000, QLatin1Char('c')));
        auto *table = widget<QTableWidget>(dialog, "vehAssignTable");
        table->setRowCount(100);
        for (int row = 0; row < 100; ++row) {
            setCell(table, row, 0, QStringLiteral("vehicle_template_%1_*").arg(row));
            setCell(table, row, 1, 1000 + row);
        }
        // Success is judged by the log, since a failed save reports itself through logMessage; it
        // is cleared first so that earlier messages do not count.
        const auto write = [&](const QString &path) {
            log.clear();
            if (file == QLatin1String("simul.ini"))
                dialog.updateSimulIni(path);
            else
                dialog.saveExperimentData(path);
            return log.isEmpty();
        };

        QTemporaryDir dir;
        // A first write without limit gives the size of the complete new file and the content for
        // the last comparison.
        const QString probe = copyFixture(file, dir, QStringLiteral("probe.ini"));
        QVERIFY(write(probe));
        const qint64 size = readAll(probe).size();
        const QString path = copyFixture(file, dir, file);
        QVERIFY(!path.isEmpty());
        const QByteArray old = readAll(path);
        // The limit has to lie above the old size and below the new one: the old file alone would
        // fit, but the new one breaks off midway. With 1000 bytes old and 8000 new it is 4000;
        // with 5000 old and 8000 new it is 5512.
        const qint64 limit = qMax(size / 2, qint64(old.size()) + 512);
        // Otherwise the write would succeed and nothing would be tested.
        QVERIFY(limit < size);

        // The messages are passed back through *error so that the failure text can be checked out
        // here.
        const KavTest::LimitedRun run = KavTest::underFileSizeLimit(limit, [&](QString *error) {
            const bool written = write(path);
            *error = log.join(QLatin1Char('\n'));
            return written;
        });
        QVERIFY(run.finished);
        QVERIFY(!run.result);
        const QString prefix = "Error saving file " + QDir::toNativeSeparators(path) + ": ";
        // Something has to follow the prefix: the reason for the failure.
        QVERIFY2(run.error.startsWith(prefix) && run.error.size() > prefix.size(),
                 qPrintable(run.error));
        QCOMPARE(readAll(path), old);
        // Hidden files are listed too, so that a temporary file with a leading dot left behind
        // would be noticed.
        QStringList left =
            QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        QStringList expected{QStringLiteral("probe.ini"), file};
        left.sort();
        expected.sort();
        QCOMPARE(left, expected);
        // With room the same values are written.
        QVERIFY(write(path));
        // Same fixture, same values: the failed attempt has left neither the file nor the dialog
        // in a state that changes the result.
        QCOMPARE(readAll(path), readAll(probe));
    }

    // A link at a settings file's name (the folder may not be the user's):
    // what it leads to is neither read into the new file nor written nor
    // made private; the name gets a file of its own.
    void linkAtSettingsFileReplaced_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("password");
        QTest::newRow("widget state") << "experiment.ini" << false;
        QTest::newRow("simulator settings") << "simul.ini" << false;
        QTest::newRow("simulator settings with password") << "simul.ini" << true;
    }
    void linkAtSettingsFileReplaced()
    {
        QFETCH(QString, file);
        QFETCH(bool, password);
        SettingsSandbox settings;
        SUMOExportDlga dialog(nullptr);
        QStringList log;
        connect(&dialog, &SUMOExportDlga::logMessage, &dialog,
                [&log](const QString &msg, QtMsgType) { log << msg; });
        if (password)
            widget<QLineEdit>(dialog, "rpcPassword")->setText(QStringLiteral("s3cret"));
        QTemporaryDir dir;
        QTemporaryDir outside;
        // The link's target lies in a second directory and has the content of simul.ini in every
        // data row, so that "SimStep" can serve as the mark of foreign content.
        const QString victim = copyFixture(QStringLiteral("simul.ini"), outside,
                                           QStringLiteral("victim.ini"));
        QVERIFY(!victim.isEmpty());
        const QByteArray before = readAll(victim);
        const QFileDevice::Permissions mode = QFile::permissions(victim);
        const QString path = dir.filePath(file);
        QVERIFY(QFile::link(victim, path));
        if (file == QLatin1String("simul.ini"))
            QVERIFY(dialog.updateSimulIni(path));
        else
            QVERIFY(dialog.saveExperimentData(path));
        QCOMPARE(log, QStringList());
        QCOMPARE(readAll(victim), before);
        QCOMPARE(QFile::permissions(victim), mode);
        const QFileInfo written(path);
        // isFile() follows links, so it would be true for a link to the target as well;
        // isSymLink() makes the difference.
        QVERIFY(written.isFile() && !written.isSymLink());
        // Nothing of the victim's own keys came over.
        QVERIFY(!readAll(path).contains("SimStep"));
        // The User flags depend on who runs the test, so they are masked out and only owner, group
        // and others are compared.
        if (password)
            QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser
                                                  | QFileDevice::ExeUser),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // Empty texts remove their keys; without a password the file keeps its
    // permissions.
    void emptyValuesRemoveKeys()
    {
        SettingsSandbox settings;
        SUMOExportDlga dialog(nullptr);
        QTemporaryDir dir;
        const QString path = copyFixture(QStringLiteral("simul.ini"), dir,
                                         QStringLiteral("simul.ini"));
        const QFileDevice::Permissions before = QFile::permissions(path);
        // The dialog is used as constructed, with no field filled in, so the host, port, login and
        // password keys go away and vehicles/size becomes 0.
        QVERIFY(dialog.updateSimulIni(path));
        QCOMPARE(QFile::permissions(path), before);
        QSettings written(path, QSettings::IniFormat);
        for (const char *key : {"PosServer", "VehiclePrefix", "warden/rpc_host", "warden/rpc_port",
                                "warden/rpc_login", "warden/rpc_password"})
            QVERIFY2(!written.contains(QLatin1String(key)), key);
        // Kept: what the dialog does not remove.
        QCOMPARE(written.value(QStringLiteral("connectionByBoard")).toInt(), 1);
        QCOMPARE(written.value(QStringLiteral("SimStep")).toInt(), 100);
        QCOMPARE(written.value(QStringLiteral("warden/start_wdn")).toInt(), 1);
        QCOMPARE(written.value(QStringLiteral("warden/log_level")).toInt(), 2);
        QCOMPARE(written.value(QStringLiteral("vehicles/size")).toInt(), 0);

        // Read back: an empty host and port 0.
        SUMOExportDlga reader(nullptr);
        // A value other than 0 beforehand, so that the 0 below must come from reading a file
        // without the port key.
        widget<QSpinBox>(reader, "rpcPort")->setValue(77);
        reader.readSimulIni(path);
        QCOMPARE(widget<QLineEdit>(reader, "rpcHost")->text(), QString());
        QCOMPARE(widget<QSpinBox>(reader, "rpcPort")->value(), 0);
    }

    // The settings files are read only where a regular file stands, as the
    // dialog writes them: what a link leads to does not come into the form,
    // and a pipe is not read (the read would wait for a writer for ever).
    void settingsReadFromRegularFilesOnly_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("pipe");
        QTest::newRow("widget state, link") << "experiment.ini" << false;
        QTest::newRow("widget state, pipe") << "experiment.ini" << true;
        QTest::newRow("simulator settings, link") << "simul.ini" << false;
        QTest::newRow("simulator settings, pipe") << "simul.ini" << true;
    }
    void settingsReadFromRegularFilesOnly()
    {
        QFETCH(QString, file);
        QFETCH(bool, pipe);
        SettingsSandbox settings;
        // A file read wrongly may ask for the simulator build.
        ModalAnswerer modalGuard;
        SUMOExportDlga dialog(nullptr);
        QTemporaryDir dir;
        QTemporaryDir outside;
        const QString path = dir.filePath(file);
        if (pipe) {
            // No one opens the pipe for writing, so a plain open for reading would block and the
            // test would hang here instead of failing.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            const QString victim = copyFixture(file, outside, file);
            QVERIFY(!victim.isEmpty());
            QVERIFY(QFile::link(victim, path));
        }
        if (file == QLatin1String("experiment.ini")) {
            // loadExperimentData() tells the refusal by false; for readSimulIni() the test looks
            // only at what has reached the form.
            QVERIFY(!dialog.loadExperimentData(path));
        } else {
            dialog.readSimulIni(path);
        }
        // The fixtures' values did not come in.
        QCOMPARE(widget<QLineEdit>(dialog, "routeFiles")->text(), QString());
        QCOMPARE(widget<QLineEdit>(dialog, "rpcHost")->text(), QString());
        QCOMPARE(widget<QLineEdit>(dialog, "rpcPassword")->text(), QString());
        QCOMPARE(widget<QLineEdit>(dialog, "wialonServer")->text(), QString());
        QCOMPARE(widget<QTableWidget>(dialog, "vehAssignTable")->rowCount(), 0);
    }

    // The directory field asks about stored experiment data only when a
    // regular file stands at its name.
    void directoryQuestionOnlyForRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("questions");
        QTest::newRow("regular file") << "file" << 1;
        QTest::newRow("link") << "link" << 0;
        QTest::newRow("pipe") << "pipe" << 0;
    }
    void directoryQuestionOnlyForRegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, questions);
        SettingsSandbox settings;
        QTemporaryDir dir;
        QTemporaryDir outside;
        const QString path = dir.filePath(QStringLiteral("experiment.ini"));
        if (kind == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            // For a link the real file goes to the other directory, and only a link of the same
            // name stands in the export directory.
            const QString fixtureFile =
                copyFixture(QStringLiteral("experiment.ini"), kind == QLatin1String("link") ? outside : dir,
                            QStringLiteral("experiment.ini"));
            QVERIFY(!fixtureFile.isEmpty());
            if (kind == QLatin1String("link"))
                QVERIFY(QFile::link(fixtureFile, path));
        }
        SUMOExportDlga dialog(nullptr);
        widget<QLineEdit>(dialog, "exportDir")->setText(dir.path());
        // Has to exist before the slot runs, because a modal question blocks inside the call.
        ModalAnswerer answerer(QMessageBox::Yes);
        // Called as the timer calls it; a question is answered Yes inside.
        QVERIFY(QMetaObject::invokeMethod(&dialog, "on_exportDirChangedTimer_timeout"));
        int asked = 0;
        // Only windows with exactly this text count; each comparison adds 1 or 0.
        for (const SeenWindow &window : answerer.seen)
            asked += window.text == QLatin1String("In export directory exists experiment data. Load it?");
        QCOMPARE(asked, questions);
        // The loaded route file confirms that the Yes was carried out.
        QCOMPARE(widget<QLineEdit>(dialog, "routeFiles")->text(),
                 questions ? QStringLiteral("my.rou.xml") : QString());
    }

    void readSimulIni()
    {
        SettingsSandbox settings;
        SUMOExportDlga dialog(nullptr);
        QTemporaryDir dir;
        const QString path = copyFixture(QStringLiteral("simul.ini"), dir,
                                         QStringLiteral("simul.ini"));
        {
            QSettings edit(path, QSettings::IniFormat);
            // With this key gone the sendPeriod field has to read 0. The scope closes the
            // settings, so both edits are in the file before the dialog reads it.
            edit.remove(QStringLiteral("SendPeriod"));
            // A second colour key for vehicle 1. ff00ff00, here without 0x, reads as red 255,
            // green 0, blue 255, alpha 0.
            edit.setValue(QStringLiteral("vehicles/1/wc_7"), QStringLiteral("ff00ff00"));
        }
        dialog.readSimulIni(path);
        QCOMPARE(widget<QLineEdit>(dialog, "wialonServer")->text(),
                 QStringLiteral("old.example:20332"));
        QCOMPARE(widget<QSpinBox>(dialog, "randomRadius")->value(), 3);
        QCOMPARE(widget<QSpinBox>(dialog, "sendPeriod")->value(), 0);
        QCOMPARE(widget<QLineEdit>(dialog, "rpcPassword")->text(), QStringLiteral("oldpass"));
        QCOMPARE(widget<QLineEdit>(dialog, "wdnRoot")->text(), QStringLiteral("/opt/warden"));
        QVERIFY(widget<QCheckBox>(dialog, "startWdn")->isChecked());
        auto *table = widget<QTableWidget>(dialog, "vehAssignTable");
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("tram_*"));
        QCOMPARE(table->item(0, 1)->data(Qt::EditRole), QVariant(135));
        // Of two colour keys the last in key order wins.
        QCOMPARE(table->item(0, 2)->background().color(), QColor(255, 0, 255, 0));
        // The number column follows the winning key, wc_7.
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("7"));
        // The colour cell cannot be edited as text, since its value is the background.
        QVERIFY(!(table->item(0, 2)->flags() & Qt::ItemIsEditable));
        // A vehicle without route leaves the cell without item instead of showing a zero; the
        // missing colour at (2, 2) is treated alike.
        QCOMPARE(table->item(1, 1), nullptr);
        QCOMPARE(table->item(1, 2)->background().color(), QColor(255, 0, 0, 255));
        QCOMPARE(table->item(1, 3)->text(), QStringLiteral("5"));
        QCOMPARE(table->item(2, 2), nullptr);
    }
};

KAV_TEST(TestStartFiles)
#include "tst_startfiles.moc"
