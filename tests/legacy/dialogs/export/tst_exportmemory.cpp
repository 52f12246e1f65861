// The legacy export dialog's form and its memory of networks: restoring,
// the conversion of the older layout, saving, and the slots.
#include "testregistry.h"

#include "exportfixture.h"

#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QMetaMethod>

using namespace LegacyExportTest;

namespace {

// Base time of the stored entries. It lies years back, and the tests add at most 24 minutes to it,
// so the current time that a save writes is later than all of them and puts the saved network
// last.
const QDateTime kEarly(QDate(2020, 1, 1), QTime(8, 0));

// An entry of another network, used minutes after kEarly.
QVariantMap otherEntry(const QString &key, int minutes)
{
    // The dialog finds a network's entry by the MD5 of its key, so the hash must come from the
    // same text that the dialog gets as its network name. For example, otherEntry("mine", 2) is
    // last used at 08:02 and has the directory /exports/mine, which hugeArraySize() then expects
    // in the form.
    return {{QStringLiteral("hash"), md5(key)},
            {QStringLiteral("last_access"), kEarly.addSecs(60 * minutes)},
            {QStringLiteral("last_dir"), QByteArray("/exports/") + key.toUtf8()}};
}

// Replaces the whole array. Call it before creating the dialog, which reads the entries in its
// constructor. QSettings numbers array entries from 1 in the stored keys, so entries.at(0) lands
// under SUMOExport2/1, which matters where a test writes such keys by hand.
void storeEntries(const QList<QVariantMap> &entries)
{
    QSettings settings;
    // The same codec as in storedEntries(), so that strings beyond ASCII read back as they were
    // written.
    settings.setIniCodec("UTF-8");
    // Without this, keys of an earlier, longer or richer array would remain beside the new ones.
    settings.remove(QStringLiteral("SUMOExport2"));
    settings.beginWriteArray(QStringLiteral("SUMOExport2"));
    for (int i = 0; i < entries.size(); ++i) {
        settings.setArrayIndex(i);
        for (auto it = entries.at(i).cbegin(); it != entries.at(i).cend(); ++it)
            settings.setValue(it.key(), it.value());
    }
    // No size was passed to beginWriteArray(), so QSettings works it out from the indexes used and
    // writes it here.
    settings.endArray();
}

// Keeps the order of the entries, so one comparison checks both which networks were kept and how
// they are sorted. An entry without a hash gives an empty array in its place and is not skipped.
QList<QByteArray> hashes(const QList<QVariantMap> &entries)
{
    QList<QByteArray> list;
    for (const QVariantMap &entry : entries)
        list << entry.value(QStringLiteral("hash")).toByteArray();
    return list;
}

// Ok on a dialog without network: saves, exports nothing, closes.
void saveWith(SUMOExportDlg &dialog)
{
    dialog.accept();
    // A failed QCOMPARE returns from this helper only; the calling test goes on with its next
    // statement.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

} // namespace

// Every test but metaObject() creates a SettingsSandbox, then a SumoRoot, then the stored
// settings, and the dialog last, because the dialog takes its values from the settings and the
// environment while it is constructed. Destruction runs in reverse, so the dialog is gone before
// the environment is restored.
class TestLegacyExportMemory : public QObject
{
    Q_OBJECT
private slots:
    // With no entry for the network, the form falls back on general defaults: the last export
    // directory, SUMO_HOME, the native format, no options and the current time.
    void freshStore()
    {
        SettingsSandbox sandbox;
        SumoRoot root;
        // This key lies outside the SUMOExport2 array and applies to a network that has no entry
        // of its own.
        QSettings().setValue(QStringLiteral("lastExportDir"), QStringLiteral("/data/exports"));
        LegacyNet net;
        SUMOExportDlg dialog(net.net.get(), nullptr, QStringLiteral("net.xml"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Export to SUMO"));
        QCOMPARE(widget<QLineEdit>(dialog, "exportDir")->text(), QStringLiteral("/data/exports"));
        QVERIFY(widget<QRadioButton>(dialog, "nativeFormat")->isChecked());
        // Goes through all check boxes of the dialog, so a new one that starts checked fails here
        // too, and the message names it.
        for (QCheckBox *box : dialog.findChildren<QCheckBox *>())
            QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
        // SumoRoot has put its path into SUMO_HOME and a sumo-gui script into that directory,
        // hence the right text and no complaint in the tool tip.
        QCOMPARE(widget<QLineEdit>(dialog, "sumoRoot")->text(), root.path());
        QCOMPARE(widget<QLineEdit>(dialog, "sumoRoot")->toolTip(), QString());
        // Allows five seconds between filling the form and this check. The second condition covers
        // midnight: 23:59:59 shown and 00:00:01 now are 86398 seconds apart by QTime, which has no
        // date.
        const QTime shown = widget<QTimeEdit>(dialog, "experimentStartTime")->time();
        QVERIFY(qAbs(shown.secsTo(QTime::currentTime())) < 5
                || qAbs(shown.secsTo(QTime::currentTime())) > 86390);
        // Without matrices their boxes cannot be checked.
        QVERIFY(!widget<QCheckBox>(dialog, "useODMatrix")->isEnabled());
        QVERIFY(!widget<QCheckBox>(dialog, "useODPedMatrix")->isEnabled());
        // These rows are disabled while their options are off; restoreAndSave() finds them enabled
        // when start_after_export and use_dorudedave are stored as 1.
        QVERIFY(!widget<QLineEdit>(dialog, "cmdLine")->isEnabled());
        QVERIFY(!widget<QLineEdit>(dialog, "tlList")->isEnabled());
        // Cancel saves nothing.
        dialog.reject();
        // An absent array reads as size 0, so this also shows that constructing the dialog stores
        // no entry by itself.
        QVERIFY(storedEntries().isEmpty());
    }

    // Pins the names, signatures and order of the dialog's own signal and slots. Names of the form
    // on_object_signal are what QMetaObject::connectSlotsByName() matches at run time, so a
    // renamed slot still compiles but no longer matches its widget.
    void metaObject()
    {
        const QMetaObject &meta = SUMOExportDlg::staticMetaObject;
        // methodCount() includes inherited methods, so the offset is subtracted. The five are one
        // signal and four slots; adding another changes this number and the list below.
        QCOMPARE(meta.methodCount() - meta.methodOffset(), 5);
        const QList<QByteArray> expected{"logMessage(QString,QtMsgType)",
                                         "on_chooseExpDir_clicked()",
                                         "on_chooseSumoDir_clicked()",
                                         "on_sumoRoot_textChanged(QString)",
                                         "on_use_dorudedave_clicked(bool)"};
        // moc numbers signals before slots, which puts logMessage at the offset itself.
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(meta.method(meta.methodOffset() + i).methodSignature(), expected.at(i));
        QCOMPARE(QMetaMethod::fromSignal(&SUMOExportDlg::logMessage).methodIndex(),
                 meta.methodOffset());
        SUMOExportDlg dialog(nullptr);
        QSignalSpy spy(&dialog, &SUMOExportDlg::logMessage);
        // Invoking a signal through its meta method emits it. The call stays within one thread, so
        // the spy has its record as soon as invoke() returns; invoke() gives false if the argument
        // types do not match the signature.
        QVERIFY(meta.method(meta.methodOffset())
                    .invoke(&dialog, Q_ARG(QString, QStringLiteral("text")),
                            Q_ARG(QtMsgType, QtWarningMsg)));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().at(0).toString(), QStringLiteral("text"));
    }

    // 30 groups of the older layout (and one without keys) become the first
    // 21 entries with keys, in order of their names; the group goes. Their
    // common time of use keeps them all at the first save.
    void oldLayout()
    {
        SettingsSandbox sandbox;
        SumoRoot root;
        {
            QSettings settings;
            settings.setIniCodec("UTF-8");
            // This group holds only a subgroup and no key of its own. Its name sorts before net00,
            // so it would take the first entry if it were not skipped.
            settings.setValue(QStringLiteral("SUMOExport/a-empty/sub/key"), 1);
            // Written from 29 down to 0, so that the order of writing cannot pass for the order of
            // names. The padding to two digits makes the two agree with the numbers: unpadded,
            // net10 would sort before net2.
            for (int i = 29; i >= 0; --i) {
                const QString group = QStringLiteral("SUMOExport/net%1/").arg(i, 2, 10,
                                                                               QLatin1Char('0'));
                settings.setValue(group + QStringLiteral("last_dir"),
                                  QStringLiteral("/old/%1").arg(i));
                settings.setValue(group + QStringLiteral("double_processing"), 1);
            }
        }
        // Two entries already stand at indexes 0 and 1 of the newer array; the converted net00 and
        // net01 take their places.
        storeEntries({otherEntry(QStringLiteral("beyond0"), 1),
                      otherEntry(QStringLiteral("beyond1"), 2)});
        SUMOExportDlg dialog(nullptr, nullptr, QStringLiteral("net03"));
        QVERIFY(!QSettings().childGroups().contains(QStringLiteral("SUMOExport")));
        QList<QVariantMap> entries = storedEntries();
        QCOMPARE(entries.size(), 21);
        for (int i = 0; i < 21; ++i) {
            const QString name = QStringLiteral("net%1").arg(i, 2, 10, QLatin1Char('0'));
            // The group's name survives only as its MD5, by which the dialog later finds the
            // network.
            QCOMPARE(entries.at(i).value(QStringLiteral("hash")).toByteArray(), md5(name));
            QCOMPARE(entries.at(i).value(QStringLiteral("last_dir")).toString(),
                     QStringLiteral("/old/%1").arg(i));
            // An entry that replaced an older one keeps none of its keys.
            QCOMPARE(entries.at(i).keys(),
                     (QStringList{"double_processing", "hash", "last_access", "last_dir"}));
        }
        // The conversion comes before the lookup in the constructor, so the form already shows
        // what the group net03 held. The directory is /old/3 because only the group names are
        // padded.
        QCOMPARE(widget<QLineEdit>(dialog, "exportDir")->text(), QStringLiteral("/old/3"));
        QVERIFY(widget<QCheckBox>(dialog, "doubleProcessing")->isChecked());

        saveWith(dialog);
        entries = storedEntries();
        QCOMPARE(entries.size(), 21);
        // The saved network moves from index 3 to the end, as its time of use is now the latest.
        QCOMPARE(entries.last().value(QStringLiteral("hash")).toByteArray(), md5("net03"));
        QList<QByteArray> expected;
        for (int i = 0; i < 21; ++i) {
            if (i != 3)
                expected << md5(QStringLiteral("net%1").arg(i, 2, 10, QLatin1Char('0')));
        }
        // The other 20 share one last_access, so this order holds only if entries with equal times
        // stay in the order of their names.
        QCOMPARE(hashes(entries).mid(0, 20), expected);
    }

    // A network new to the array beside 25 others keeps the 19 used last;
    // a known one drops none.
    void capacity_data()
    {
        QTest::addColumn<bool>("known");
        QTest::newRow("new network") << false;
        QTest::newRow("known network") << true;
    }
    void capacity()
    {
        QFETCH(bool, known);
        SettingsSandbox sandbox;
        SumoRoot root;
        // 7 and 25 have no common factor, so the 25 entries get the minutes 0 to 24, each once: 0,
        // 7, 14, 21, 3 and so on.
        QList<QVariantMap> stored;
        // Stored out of time order: entry i was used at minute (i * 7) % 25.
        for (int i = 0; i < 25; ++i)
            stored << otherEntry(QStringLiteral("other%1").arg(i), (i * 7) % 25);
        // Minute 3 is also that of other4. The tie is gone after the save, which gives this
        // network the current time, so the strict comparison of times below still holds.
        if (known)
            stored.insert(4, otherEntry(QStringLiteral("mine"), 3));
        storeEntries(stored);
        SUMOExportDlg dialog(nullptr, nullptr, QStringLiteral("mine"));
        saveWith(dialog);
        const QList<QVariantMap> entries = storedEntries();
        // The limit applies when a network is added: 19 others and the new one make 20, leaving
        // minutes 6 to 24 of the 25. A known network is only updated, so all 26 stay, even though
        // that is more than 20.
        QCOMPARE(entries.size(), known ? 26 : 20);
        QCOMPARE(entries.last().value(QStringLiteral("hash")).toByteArray(), md5("mine"));
        QDateTime previous;
        // Stops before the last entry, the one just saved, and expects strictly rising times for
        // the others.
        for (int i = 0; i + 1 < entries.size(); ++i) {
            const QDateTime at = entries.at(i).value(QStringLiteral("last_access")).toDateTime();
            QVERIFY(previous.isNull() || previous < at);
            previous = at;
        }
        // The earliest kept: minute 6 of the new network's, minute 0 else.
        QCOMPARE(entries.first().value(QStringLiteral("last_access")).toDateTime(),
                 kEarly.addSecs(known ? 0 : 6 * 60));
    }

    // The array's size comes from a file the user can edit: entries past
    // those the file holds are not read, and the array is written back with
    // the entries held.
    void hugeArraySize()
    {
        SettingsSandbox sandbox;
        SumoRoot root;
        storeEntries({otherEntry(QStringLiteral("a"), 1), otherEntry(QStringLiteral("mine"), 2),
                      otherEntry(QStringLiteral("b"), 3)});
        // Only the size is changed; the entries 1 to 3 stay as stored. Reading index by index up
        // to this size would take a hundred million steps.
        QSettings().setValue(QStringLiteral("SUMOExport2/size"), 100000000);
        SUMOExportDlg dialog(nullptr, nullptr, QStringLiteral("mine"));
        QCOMPARE(widget<QLineEdit>(dialog, "exportDir")->text(), QStringLiteral("/exports/mine"));
        saveWith(dialog);
        // storedEntries() itself counts up to the stored size, so it relies on the save having
        // written the real one. The network moves from the middle to the end because of its new
        // time.
        QCOMPARE(hashes(storedEntries()), (QList<QByteArray>{md5("a"), md5("b"), md5("mine")}));
    }

    // An entry at a far number (or past the size) is no reason to read the
    // numbers before it: the entries held within the size are read, and
    // the array is written back with them.
    void entryAtFarIndex()
    {
        SettingsSandbox sandbox;
        SumoRoot root;
        storeEntries({otherEntry(QStringLiteral("a"), 1), otherEntry(QStringLiteral("mine"), 2)});
        {
            QSettings settings;
            // Keys count from 1, so with this size number 5000 is the last one within the array
            // and 5001 the first one past it.
            settings.setValue(QStringLiteral("SUMOExport2/size"), 5000);
            const QVariantMap far = otherEntry(QStringLiteral("far"), 3);
            for (auto it = far.cbegin(); it != far.cend(); ++it)
                settings.setValue(QStringLiteral("SUMOExport2/5000/") + it.key(), it.value());
            settings.setValue(QStringLiteral("SUMOExport2/5001/hash"), md5("past"));
        }
        SUMOExportDlg dialog(nullptr, nullptr, QStringLiteral("mine"));
        QCOMPARE(widget<QLineEdit>(dialog, "exportDir")->text(), QStringLiteral("/exports/mine"));
        saveWith(dialog);
        // The three entries come back without gaps: they were renumbered from 1 and the size set
        // to 3, since each unused number would show up here as an empty hash. The entry past the
        // size is dropped.
        QCOMPARE(hashes(storedEntries()), (QList<QByteArray>{md5("a"), md5("far"), md5("mine")}));
    }

    // Every key of a stored entry restores its widget, and a save writes
    // the keys of the form's state, nothing an earlier entry at that index
    // held.
    void restoreAndSave()
    {
        SettingsSandbox sandbox;
        SumoRoot root;
        LegacyNet net;
        net.addMatrix("ODMatrix", QStringLiteral("cars"), QStringLiteral("1"), QStringLiteral("0"));
        net.addMatrix("ODMatrix", QStringLiteral("trucks"), QStringLiteral("1"),
                      QStringLiteral("0"));
        net.addMatrix("PedestrianMatrix", QStringLiteral("walkers"), QStringLiteral("1"),
                      QStringLiteral("0"));
        net.addMatrix("PedestrianMatrix", QStringLiteral("runners"), QStringLiteral("1"),
                      QStringLiteral("0"));
        // The stored values differ from the defaults, so a key that is not read shows up. The
        // directories are UTF-8 bytes while the names are strings, and the ü checks that decoding.
        QVariantMap mine{{QStringLiteral("hash"), md5("mine")},
                         {QStringLiteral("last_access"), kEarly},
                         {QStringLiteral("last_dir"), QStringLiteral("/exp/dir ü").toUtf8()},
                         {QStringLiteral("sumo_root"), root.path().toUtf8()},
                         {QStringLiteral("start_after_export"), 1},
                         {QStringLiteral("use_dorudedave"), 1},
                         {QStringLiteral("native_format"), 0},
                         {QStringLiteral("double_processing"), 1},
                         {QStringLiteral("use_measurement"), 1},
                         {QStringLiteral("use_od_matrix"), 1},
                         {QStringLiteral("od_matrix_name"), QStringLiteral("trucks")},
                         {QStringLiteral("use_od_ped_matrix"), 1},
                         {QStringLiteral("ped_matrix_name"), QStringLiteral("gone")},
                         {QStringLiteral("add_cmdLine"), QStringLiteral("--step-length 0.5")},
                         {QStringLiteral("add_cmdLine_dorudedave"), QStringLiteral("-fast")},
                         {QStringLiteral("route_files"), QStringLiteral("a.rou.xml")},
                         {QStringLiteral("additional_files"), QStringLiteral("b.add.xml")},
                         {QStringLiteral("tl_config_dir"), QStringLiteral("/conf")},
                         {QStringLiteral("tl_list"), QStringLiteral("4,5")},
                         {QStringLiteral("change_start_time"), true},
                         {QStringLiteral("experiment_start_time"), QTime(7, 30)}};
        // This entry sorts first after the save, and the saved network takes the index it had. Its
        // two extra keys are ones the save below does not write, so they would turn up in the
        // saved entry if the old keys at that index were not removed.
        QVariantMap other = otherEntry(QStringLiteral("other"), 10);
        other.insert(QStringLiteral("od_matrix_name"), QStringLiteral("foreign"));
        other.insert(QStringLiteral("experiment_start_time"), QTime(1, 2));
        storeEntries({mine, other});

        SUMOExportDlg dialog(net.net.get(), nullptr, QStringLiteral("mine"));
        QCOMPARE(widget<QLineEdit>(dialog, "exportDir")->text(), QStringLiteral("/exp/dir ü"));
        QCOMPARE(widget<QLineEdit>(dialog, "sumoRoot")->text(), root.path());
        QVERIFY(widget<QCheckBox>(dialog, "startAfterExport")->isChecked());
        QVERIFY(widget<QLineEdit>(dialog, "cmdLine")->isEnabled());
        QVERIFY(widget<QCheckBox>(dialog, "use_dorudedave")->isChecked());
        QVERIFY(widget<QLineEdit>(dialog, "tlList")->isEnabled());
        QVERIFY(widget<QLineEdit>(dialog, "cmdLine_dorudedave")->isEnabled());
        // A stored Source format selects it.
        QVERIFY(widget<QRadioButton>(dialog, "srcFormat")->isChecked());
        QVERIFY(widget<QCheckBox>(dialog, "doubleProcessing")->isChecked());
        QVERIFY(widget<QCheckBox>(dialog, "useMeasData")->isChecked());
        QVERIFY(widget<QCheckBox>(dialog, "useODMatrix")->isChecked());
        QVERIFY(widget<QComboBox>(dialog, "matrices")->isEnabled());
        QCOMPARE(widget<QComboBox>(dialog, "matrices")->currentText(), QStringLiteral("trucks"));
        // A stale name leaves the first matrix selected.
        QVERIFY(widget<QCheckBox>(dialog, "useODPedMatrix")->isChecked());
        QCOMPARE(widget<QComboBox>(dialog, "ped_matrices")->currentIndex(), 0);
        QCOMPARE(widget<QComboBox>(dialog, "ped_matrices")->currentText(),
                 QStringLiteral("walkers"));
        QCOMPARE(widget<QLineEdit>(dialog, "cmdLine")->text(), QStringLiteral("--step-length 0.5"));
        QCOMPARE(widget<QLineEdit>(dialog, "cmdLine_dorudedave")->text(), QStringLiteral("-fast"));
        QCOMPARE(widget<QLineEdit>(dialog, "routeFiles")->text(), QStringLiteral("a.rou.xml"));
        QCOMPARE(widget<QLineEdit>(dialog, "additionalFiles")->text(),
                 QStringLiteral("b.add.xml"));
        QCOMPARE(widget<QLineEdit>(dialog, "tlConfigDir")->text(), QStringLiteral("/conf"));
        QCOMPARE(widget<QLineEdit>(dialog, "tlList")->text(), QStringLiteral("4,5"));
        QVERIFY(widget<QCheckBox>(dialog, "changeStartTime")->isChecked());
        QCOMPARE(widget<QTimeEdit>(dialog, "experimentStartTime")->time(), QTime(7, 30));

        // The save: the other network first, untouched; this one's keys
        // follow the form.
        widget<QCheckBox>(dialog, "useODMatrix")->click();
        widget<QCheckBox>(dialog, "changeStartTime")->setChecked(false);
        widget<QLineEdit>(dialog, "routeFiles")->clear();
        // One second of slack, so that a time stored without its fraction of a second would still
        // pass.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        widget<QCheckBox>(dialog, "startAfterExport")->setChecked(false); // no start
        // setChecked() does not emit clicked(), the signal that on_use_dorudedave_clicked() is
        // named after.
        widget<QCheckBox>(dialog, "use_dorudedave")->setChecked(false);
        // Only the settings matter here: the run fails early on a network
        // that cannot be written where it is sent.
        widget<QLineEdit>(dialog, "exportDir")->setText(QStringLiteral("/proc/none"));
        // The entry is saved even though the export fails, so the settings must be written before
        // the run or regardless of its result.
        dialog.accept();
        const QList<QVariantMap> entries = storedEntries();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.first(), other);
        const QVariantMap saved = entries.last();
        QStringList keys = saved.keys();
        keys.sort();
        // Four of the 21 stored keys are gone: use_od_matrix and od_matrix_name with the unchecked
        // matrix box, route_files with the cleared field, and experiment_start_time with the
        // unchecked start time. change_start_time itself stays, as false.
        QStringList expected{"hash", "last_access", "last_dir", "sumo_root", "start_after_export",
                      "use_dorudedave", "native_format", "double_processing", "use_measurement",
                      "use_od_ped_matrix", "ped_matrix_name", "add_cmdLine",
                      "add_cmdLine_dorudedave", "additional_files", "tl_config_dir", "tl_list",
                      "change_start_time"};
        expected.sort();
        QCOMPARE(keys, expected);
        QCOMPARE(saved.value("hash").toByteArray(), md5("mine"));
        QVERIFY(saved.value("last_access").toDateTime() >= before);
        QCOMPARE(saved.value("last_dir").toByteArray(), QByteArray("/proc/none"));
        QCOMPARE(saved.value("sumo_root").toByteArray(), root.path().toUtf8());
        QCOMPARE(saved.value("start_after_export").toInt(), 0);
        QCOMPARE(saved.value("use_dorudedave").toInt(), 0);
        QCOMPARE(saved.value("native_format").toInt(), 0);
        QCOMPARE(saved.value("double_processing").toInt(), 1);
        QCOMPARE(saved.value("use_measurement").toInt(), 1);
        QCOMPARE(saved.value("use_od_ped_matrix").toInt(), 1);
        // The stale name is replaced by the matrix that was selected instead of it.
        QCOMPARE(saved.value("ped_matrix_name").toString(), QStringLiteral("walkers"));
        // The list is saved although use_dorudedave is now off, so switching the option off does
        // not lose it.
        QCOMPARE(saved.value("tl_list").toString(), QStringLiteral("4,5"));
        QCOMPARE(saved.value("change_start_time").toBool(), false);
    }

    // The rows of the configuration directory and of the TL list: shown,
    // read and saved only when the opener did not fix them.
    void fixedRows_data()
    {
        QTest::addColumn<QString>("confDir");
        QTest::addColumn<int>("tlId");
        QTest::addColumn<bool>("dirRow");
        QTest::addColumn<bool>("listRow");
        QTest::newRow("free") << QString() << -1 << true << true;
        // An id of 0 fixes nothing, just like -1; 7 hides the list.
        QTest::newRow("tl 0") << QString() << 0 << true << true;
        QTest::newRow("tl 7") << QString() << 7 << true << false;
        QTest::newRow("conf dir") << QStringLiteral("/given") << -1 << false << true;
    }
    void fixedRows()
    {
        QFETCH(QString, confDir);
        QFETCH(int, tlId);
        QFETCH(bool, dirRow);
        QFETCH(bool, listRow);
        SettingsSandbox sandbox;
        SumoRoot root;
        QVariantMap mine{{QStringLiteral("hash"), md5("mine")},
                         {QStringLiteral("last_access"), kEarly},
                         {QStringLiteral("tl_config_dir"), QStringLiteral("/stored")},
                         {QStringLiteral("tl_list"), QStringLiteral("1,2")}};
        storeEntries({mine});
        SUMOExportDlg dialog(nullptr, nullptr, QStringLiteral("mine"), confDir, tlId);
        // The dialog is never shown, so isVisible() would be false for every row. isHidden() tells
        // whether the row itself was hidden.
        QCOMPARE(!widget<QLineEdit>(dialog, "tlConfigDir")->isHidden(), dirRow);
        QCOMPARE(!widget<QLabel>(dialog, "label_8")->isHidden(), dirRow);
        QCOMPARE(!widget<QLineEdit>(dialog, "tlList")->isHidden(), listRow);
        QCOMPARE(!widget<QLabel>(dialog, "label_10")->isHidden(), listRow);
        // A hidden field stays empty: it gets neither the stored value nor the directory given by
        // the opener.
        QCOMPARE(widget<QLineEdit>(dialog, "tlConfigDir")->text(),
                 dirRow ? QStringLiteral("/stored") : QString());
        QCOMPARE(widget<QLineEdit>(dialog, "tlList")->text(),
                 listRow ? QStringLiteral("1,2") : QString());
        // The hidden field is left empty, so a save that read it would overwrite /stored or 1,2
        // with nothing.
        widget<QLineEdit>(dialog, "tlConfigDir")->setText(dirRow ? "/new" : "");
        widget<QLineEdit>(dialog, "tlList")->setText(listRow ? "9" : "");
        saveWith(dialog);
        const QVariantMap saved = storedEntries().last();
        // A row not shown keeps what the network stored for it.
        QCOMPARE(saved.value("tl_config_dir").toString(),
                 dirRow ? QStringLiteral("/new") : QStringLiteral("/stored"));
        QCOMPARE(saved.value("tl_list").toString(),
                 listRow ? QStringLiteral("9") : QStringLiteral("1,2"));
    }

    // A stored choice of the simulator is dropped when it is not found;
    // choosing it by hand says so and unchecks it.
    void missingSimulator()
    {
        SettingsSandbox sandbox;
        SumoRoot root;
        // Must come before the dialog is created, as the stored choice is checked against PATH
        // while the form is restored.
        root.dropSimulator();
        storeEntries({{{QStringLiteral("hash"), md5("mine")},
                       {QStringLiteral("last_access"), kEarly},
                       {QStringLiteral("use_dorudedave"), 1}}});
        SUMOExportDlg dialog(nullptr, nullptr, QStringLiteral("mine"));
        auto *box = widget<QCheckBox>(dialog, "use_dorudedave");
        QVERIFY(!box->isChecked());
        // Must exist before the click: the message box is modal, and click() does not return until
        // it is closed.
        Answerer answerer;
        box->click();
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen.first().kind, QStringLiteral("QMessageBox"));
        QCOMPARE(answerer.seen.first().title, QStringLiteral("Error"));
        QCOMPARE(answerer.seen.first().text,
                 QStringLiteral("dorudedave not found in system paths nor application directory"));
        // The click had checked the box, so the handler has to uncheck it again after the message.
        QVERIFY(!box->isChecked());
        QVERIFY(!widget<QLineEdit>(dialog, "tlList")->isEnabled());
        QVERIFY(!widget<QCheckBox>(dialog, "changeStartTime")->isEnabled());
    }

    // The SUMO root field shows what is wrong with it as the user types.
    void sumoRootCheck()
    {
        SettingsSandbox sandbox;
        SumoRoot root;
        SUMOExportDlg dialog(nullptr);
        auto *field = widget<QLineEdit>(dialog, "sumoRoot");
        // setText() emits textChanged(), so the check has run when the call returns. The test's
        // own root is by default a subdirectory of this one, so sumo-gui has to lie directly in
        // the given directory to count.
        field->setText(QDir::tempPath());
        QCOMPARE(field->toolTip(), QStringLiteral("Root directory not contain sumo-gui file"));
        field->clear();
        QCOMPARE(field->toolTip(), QStringLiteral("Field must be non empty"));
        field->setText(root.path());
        QCOMPARE(field->toolTip(), QString());
    }
};

KAV_TEST(TestLegacyExportMemory)
#include "tst_exportmemory.moc"
