// The export dialog's form: the memory of exported networks, the restore of
// earlier choices, the rows shown and the checks of the fields.
#include "testregistry.h"

#include "dialogtestenv.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimeEdit>

using namespace DialogTest;

namespace {

// Checks the export dialog's form and the settings array in which it remembers exported networks.
// A test seeds the settings in a sandbox, builds the dialog, whose constructor restores the form,
// and reads the widgets back; accept() then writes the array anew, with the exported network last.
// An element is found by the MD5 hash of the key given to the dialog, which is why this function
// is used both for seeding and for checking. Most exports here run without a network.
QByteArray md5(const QString &text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5);
}

// One remembered network as the tests see it; the form's other stored keys are read directly where
// a test needs them.
struct Element
{
    // The raw digest of the key's UTF-8 text, so the key itself is not in the settings.
    QByteArray hash;
    // Decides the order of the array, oldest first, and which element has to leave.
    QDateTime lastAccess;
    QString lastDir;
};

// Reads the array with its own QSettings and trusts the size it finds, so it also shows whether
// the dialog wrote back a correct size. A missing hash comes out as an empty byte array.
QList<Element> memory()
{
    QSettings settings;
    QList<Element> elements;
    const int count = settings.beginReadArray(QStringLiteral("SUMOExport2"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        // The directory is stored as UTF-8 bytes and not as a string, so it has to be decoded
        // here.
        elements.append({settings.value(QStringLiteral("hash")).toByteArray(),
                         settings.value(QStringLiteral("last_access")).toDateTime(),
                         QString::fromUtf8(settings.value(QStringLiteral("last_dir")).toByteArray())});
    }
    settings.endArray();
    return elements;
}

// count elements "doc0", "doc1", ... used one minute apart, the first longest
// ago; the one of `recent` (when not negative) is the newest of all.
void writeMemory(int count, int recent = -1)
{
    QSettings settings;
    settings.beginWriteArray(QStringLiteral("SUMOExport2"));
    // Starting a day back keeps every element in the past, so an export made now is the newest.
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("hash"), md5(QStringLiteral("doc%1").arg(i)));
        // Element i is used at base plus i minutes. The recent one gets a day less five seconds,
        // which is five seconds ago and later than all others.
        settings.setValue(QStringLiteral("last_access"),
                          i == recent ? base.addDays(1).addSecs(-5) : base.addSecs(60 * i));
        settings.setValue(QStringLiteral("last_dir"), QStringLiteral("dir%1").arg(i).toUtf8());
    }
    settings.endArray();
}

// Builds, accepts and destroys a dialog that has no network: accept() still succeeds and updates
// the memory. A failing QCOMPARE leaves only this helper; the calling test goes on, though it is
// marked as failed.
void exportWithoutNetwork(const QString &key, const QString &exportDir)
{
    SUMOExportDlga dialog(nullptr, nullptr, key);
    setExportDir(dialog, exportDir);
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

} // namespace

class TestExportForm : public QObject
{
    Q_OBJECT
private slots:
    void olderMemoryMigrates()
    {
        SettingsSandbox sandbox;
        {
            QSettings settings;
            // 25 groups, more than are taken over. The numbers are padded to two digits so that
            // the sorted group names follow the counting order.
            for (int i = 0; i < 25; ++i) {
                const QString group = QStringLiteral("SUMOExport/doc%1").arg(i, 2, 10, QChar('0'));
                settings.setValue(group + "/route_files", QStringLiteral("r%1.xml").arg(i));
                settings.setValue(group + "/sumo_root", QStringLiteral("/opt/sumo"));
            }
            // A group with no keys of its own, only a nested one. It sorts behind the doc groups,
            // and the hashes checked below leave no element for it.
            settings.setValue(QStringLiteral("SUMOExport/empty/sub/key"), 1);
        }
        // Building the dialog is enough to move the old groups into the new array; no export is
        // needed.
        SUMOExportDlga dialog(nullptr, nullptr, QStringLiteral("doc03"));
        QSettings settings;
        // The old group goes away as a whole, including the entries that were not taken over.
        QVERIFY(!settings.childGroups().contains(QStringLiteral("SUMOExport")));
        const QList<Element> elements = memory();
        // 21 of the 25 groups are kept, doc00 to doc20 in their old order.
        QCOMPARE(elements.size(), 21);
        for (int i = 0; i < 21; ++i) {
            QCOMPARE(elements.at(i).hash, md5(QStringLiteral("doc%1").arg(i, 2, 10, QChar('0'))));
            // The older form held no time of use, so the migration has to supply one; the dropping
            // of the oldest element depends on it.
            QVERIFY(elements.at(i).lastAccess.isValid());
        }
        settings.beginReadArray(QStringLiteral("SUMOExport2"));
        // Index 20 is the last element. Its route file shows that the other keys moved along with
        // the hash.
        settings.setArrayIndex(20);
        QCOMPARE(settings.value(QStringLiteral("route_files")).toString(),
                 QStringLiteral("r20.xml"));
        settings.endArray();
        // The migrated keys restore the form.
        QCOMPARE(widget<QLineEdit>(dialog, "routeFiles")->text(), QStringLiteral("r3.xml"));
    }

    // The memory's size comes from a file the user can edit: no more
    // elements than the dialog writes are read, and the memory is written
    // back with those.
    void hugeMemorySize()
    {
        SettingsSandbox sandbox;
        writeMemory(3);
        // Replaces the true size of 3. A reader that went through every claimed index would not
        // finish in useful time.
        QSettings().setValue(QStringLiteral("SUMOExport2/size"), 100000000);
        QTemporaryDir dir;
        exportWithoutNetwork(QStringLiteral("doc1"), dir.path());
        QList<QByteArray> hashes;
        for (const Element &e : memory())
            hashes << e.hash;
        // The exported doc1 moves behind doc0 and doc2, and no empty elements appear between them.
        // The outer parentheses keep the commas of the list from splitting the macro's arguments.
        QCOMPARE(hashes, (QList<QByteArray>{md5(QStringLiteral("doc0")), md5(QStringLiteral("doc2")),
                                            md5(QStringLiteral("doc1"))}));
    }

    void newNetworkDropsTheOldest()
    {
        SettingsSandbox sandbox;
        // Full with 20 elements. doc0 is made the newest, so the first in the array is not the one
        // used longest ago, and a removal by position would be noticed.
        writeMemory(20, 0);
        QTemporaryDir dir;
        exportWithoutNetwork(QStringLiteral("new.xml"), dir.path());
        const QList<Element> elements = memory();
        QCOMPARE(elements.size(), 20);
        // doc1, the one used longest ago, is gone; doc0 was used recently.
        QList<QByteArray> hashes;
        for (const Element &e : elements)
            hashes << e.hash;
        QVERIFY(!hashes.contains(md5(QStringLiteral("doc1"))));
        // With doc1 gone, doc2 to doc19 take the indices 0 to 17, doc0 follows at 18 and the new
        // network at 19.
        QCOMPARE(hashes.at(0), md5(QStringLiteral("doc2")));
        QCOMPARE(hashes.at(18), md5(QStringLiteral("doc0")));
        QCOMPARE(elements.last().hash, md5(QStringLiteral("new.xml")));
        QCOMPARE(elements.last().lastDir, dir.path());
        // The array is written back sorted by time of use; equal times are allowed.
        for (int i = 1; i < elements.size(); ++i)
            QVERIFY(elements.at(i - 1).lastAccess <= elements.at(i).lastAccess);
    }

    void fewOthersAndReexportDropNone_data()
    {
        QTest::addColumn<int>("others");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("after");
        // 19 and one new make 20, which is just the limit, so nothing is dropped.
        QTest::newRow("19 others, new") << 19 << "new.xml" << 20;
        // A memory already above the limit is not cut down when a known network is exported again;
        // only a new one makes room for itself.
        QTest::newRow("re-export of 25") << 25 << "doc4" << 25;
        // Even the element used longest ago stays when it is the one exported: it is renewed and
        // moves to the end.
        QTest::newRow("re-export of 21") << 21 << "doc0" << 21;
    }

    void fewOthersAndReexportDropNone()
    {
        QFETCH(int, others);
        QFETCH(QString, key);
        QFETCH(int, after);
        SettingsSandbox sandbox;
        writeMemory(others);
        QTemporaryDir dir;
        exportWithoutNetwork(key, dir.path());
        const QList<Element> elements = memory();
        QCOMPARE(elements.size(), after);
        // Whether new or known, the network just exported is the last element.
        QCOMPARE(elements.last().hash, md5(key));
        // An empty export directory records no directory.
        exportWithoutNetwork(key, QString());
        // The second export finds the same key, so the count stays, while its empty directory
        // replaces the one recorded before.
        QCOMPARE(memory().size(), after);
        QCOMPARE(memory().last().lastDir, QString());
    }

    // The last export directory's widget-state file wins over the keys kept
    // in the memory.
    void restoresFromExperimentIni()
    {
        SettingsSandbox sandbox;
        QTemporaryDir dir;
        {
            // The inner block ends before the dialog is built: the destructor of QSettings writes
            // the file that the dialog has to find.
            QSettings file(dir.filePath(QStringLiteral("experiment.ini")), QSettings::IniFormat);
            // Widget states are kept under their kind and object name, here the line edit
            // "routeFiles".
            file.setValue(QStringLiteral("textedit/routeFiles"), QStringLiteral("from-file.xml"));
        }
        QSettings settings;
        // The general last directory must lose against the one remembered for this network.
        settings.setValue(QStringLiteral("lastExportDir"), QStringLiteral("/unused"));
        settings.beginWriteArray(QStringLiteral("SUMOExport2"));
        settings.setArrayIndex(0);
        settings.setValue(QStringLiteral("hash"), md5(QStringLiteral("doc")));
        settings.setValue(QStringLiteral("last_dir"), dir.path().toUtf8());
        settings.setValue(QStringLiteral("route_files"), QStringLiteral("from-memory.xml"));
        settings.endArray();
        // The settings object lives on through the test, so its values are written out explicitly
        // before the dialog reads them.
        settings.sync();
        SUMOExportDlga dialog(nullptr, nullptr, QStringLiteral("doc"));
        QCOMPARE(widget<QLineEdit>(dialog, "exportDir")->text(), dir.path());
        QCOMPARE(widget<QLineEdit>(dialog, "routeFiles")->text(), QStringLiteral("from-file.xml"));
        // Filling in the directory during construction must not count as an edit, otherwise the
        // user would be asked to load data that is already loaded.
        QVERIFY(!widget<QTimer>(dialog, "exportDirChangedTimer")->isActive());
    }

    // The vehicle rows of a "simul.ini" found through the export directory's
    // "experiment.ini": one row for each entry the file holds within the
    // array's size, whatever size it claims and however far apart the
    // entries' numbers lie.
    void vehicleArrayReadAsHeld_data()
    {
        QTest::addColumn<QByteArray>("array");
        QTest::addColumn<QStringList>("templates");
        // Only one entry exists, so there is one row, despite a claimed size of a hundred million.
        QTest::newRow("size far above the entries")
            << QByteArray("size=100000000\n1\\template=car\n") << QStringList{"car"};
        // Entries are numbered from 1, so number 5000 still belongs to an array of size 5000. The
        // gap between the two entries adds no rows.
        QTest::newRow("entry at the claimed size")
            << QByteArray("size=5000\n1\\template=car\n5000\\template=bus\n")
            << QStringList{"car", "bus"};
        // Number 3 lies beyond the size of 2 and is left out.
        QTest::newRow("entry past the size")
            << QByteArray("size=2\n1\\template=car\n3\\template=bus\n") << QStringList{"car"};
        // Rows follow the numbers and not the lines of the file: 2 comes before 7. "01" and "0"
        // are not numbers an array writes, so their entries are ignored.
        QTest::newRow("entries out of order and misnamed")
            << QByteArray("size=9\n7\\template=tram\n01\\template=x\n2\\template=bus\n"
                          "0\\template=y\n")
            << QStringList{"bus", "tram"};
    }

    void vehicleArrayReadAsHeld()
    {
        QFETCH(QByteArray, array);
        QFETCH(QStringList, templates);
        SettingsSandbox sandbox;
        QTemporaryDir dir;
        QTemporaryDir conf;
        {
            // Written as plain text because QSettings would write a size that fits the entries,
            // and its own order of lines.
            QFile file(conf.filePath(QStringLiteral("simul.ini")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[vehicles]\n" + array);
        }
        {
            QSettings file(dir.filePath(QStringLiteral("experiment.ini")), QSettings::IniFormat);
            // The first link of the chain: the remembered directory leads to experiment.ini, which
            // names the folder holding simul.ini.
            file.setValue(QStringLiteral("textedit/tlConfigDir"), conf.path());
        }
        QSettings settings;
        settings.beginWriteArray(QStringLiteral("SUMOExport2"));
        settings.setArrayIndex(0);
        settings.setValue(QStringLiteral("hash"), md5(QStringLiteral("doc")));
        settings.setValue(QStringLiteral("last_dir"), dir.path().toUtf8());
        settings.endArray();
        settings.sync();
        SUMOExportDlga dialog(nullptr, nullptr, QStringLiteral("doc"));
        // Makes sure the chain worked up to here, so that a wrong table below points to the
        // reading of the array.
        QCOMPARE(widget<QLineEdit>(dialog, "tlConfigDir")->text(), conf.path());
        auto *table = widget<QTableWidget>(dialog, "vehAssignTable");
        QStringList shown;
        for (int row = 0; row < table->rowCount(); ++row)
            shown << (table->item(row, 0) ? table->item(row, 0)->text() : QStringLiteral("<none>"));
        QCOMPARE(shown, templates);
    }

    // The memory's array read as far as it holds elements: an element at a
    // far number is kept, and the array is written back with the elements
    // held.
    void memoryReadAsHeld()
    {
        SettingsSandbox sandbox;
        writeMemory(2);
        {
            QSettings settings;
            settings.setValue(QStringLiteral("SUMOExport2/size"), 5000);
            // Written by its full key: array numbers start at 1, so this is the last place within
            // the size of 5000, with nothing between it and element 2.
            settings.setValue(QStringLiteral("SUMOExport2/5000/hash"), md5(QStringLiteral("far")));
            settings.setValue(QStringLiteral("SUMOExport2/5000/last_access"),
                              QDateTime::currentDateTime().addSecs(-60));
        }
        QTemporaryDir dir;
        exportWithoutNetwork(QStringLiteral("new.xml"), dir.path());
        QList<QByteArray> hashes;
        for (const Element &element : memory())
            hashes << element.hash;
        // Sorted by time: doc0 and doc1 from a day ago, far from a minute ago, new.xml from now.
        // memory() reads as many elements as the size says, so the four also prove that 5000 was
        // replaced.
        QCOMPARE(hashes, (QList<QByteArray>{md5(QStringLiteral("doc0")), md5(QStringLiteral("doc1")),
                                            md5(QStringLiteral("far")),
                                            md5(QStringLiteral("new.xml"))}));
    }

    void restoresFromFallbackKeys_data()
    {
        QTest::addColumn<QString>("confDir");
        QTest::addColumn<int>("tlId");
        QTest::addColumn<QString>("tlConfigDir");
        QTest::addColumn<QString>("tlList");
        // With neither argument given, both fields come from the memory.
        QTest::newRow("nothing given") << QString() << -1 << "conf" << "1,2";
        // A directory given to the constructor replaces the remembered one, so its field stays
        // empty while the list is still restored.
        QTest::newRow("conf_dir given") << "/given" << -1 << "" << "1,2";
        // An id above 0 does the same to the list; the directory is still restored.
        QTest::newRow("tl_id 3") << QString() << 3 << "conf" << "";
        // 0 counts as no id, like -1, so the remembered list is used.
        QTest::newRow("tl_id 0") << QString() << 0 << "conf" << "1,2";
    }

    void restoresFromFallbackKeys()
    {
        QFETCH(QString, confDir);
        QFETCH(int, tlId);
        QFETCH(QString, tlConfigDir);
        QFETCH(QString, tlList);
        SettingsSandbox sandbox;
        SampleNetwork sample;
        QVERIFY(sample.load());
        Kavrela::OdMatrix *cars =
            addMatrix(sample.network, QStringLiteral("cars"), Kavrela::Lane::vcPassenger);
        // Listed second and not named in the stored choice, so it shows that only the matching row
        // gets ticked.
        addMatrix(sample.network, QString(), Kavrela::Lane::vcBus);
        QTemporaryDir dir;
        {
            QSettings settings;
            // Used because the element below has no "last_dir" of its own.
            settings.setValue(QStringLiteral("lastExportDir"), dir.path().toUtf8());
            settings.beginWriteArray(QStringLiteral("SUMOExport2"));
            settings.setArrayIndex(0);
            settings.setValue(QStringLiteral("hash"), md5(samplePath()));
            // Stored as false, yet the form must still come up with the native format chosen, as
            // checked below.
            settings.setValue(QStringLiteral("native_format"), false);
            settings.setValue(QStringLiteral("double_processing"), true);
            settings.setValue(QStringLiteral("use_measurement"), true);
            settings.setValue(QStringLiteral("use_od_matrix"), true);
            // The stored choice repeats the list's labels, id and name, separated by commas. "x"
            // matches no matrix and must do no harm to the others.
            settings.setValue(QStringLiteral("od_matricies"),
                              QString::number(cars->id()) + " (cars),x");
            settings.setValue(QStringLiteral("sumo_root"), QStringLiteral("/no/sumo"));
            // Stored as the number 2 and not as a truth value; the box still has to come back
            // ticked.
            settings.setValue(QStringLiteral("start_after_export"), 2);
            settings.setValue(QStringLiteral("add_cmdLine"), QStringLiteral("--end 60"));
            settings.setValue(QStringLiteral("route_files"), QStringLiteral("a.rou.xml"));
            settings.setValue(QStringLiteral("additional_files"), QStringLiteral("b.add.xml"));
            settings.setValue(QStringLiteral("tl_config_dir"), QStringLiteral("conf"));
            settings.setValue(QStringLiteral("tl_list"), QStringLiteral("1,2"));
            settings.setValue(QStringLiteral("change_start_time"), true);
            settings.setValue(QStringLiteral("experiment_start_time"), QTime(6, 45));
            settings.endArray();
        }
        SUMOExportDlga dialog(&sample.network, nullptr, samplePath(), confDir, tlId);
        // No "last_dir": the default directory, which holds no experiment.ini.
        QCOMPARE(widget<QLineEdit>(dialog, "exportDir")->text(), dir.path());
        QVERIFY(widget<QRadioButton>(dialog, "nativeFormat")->isChecked());
        QVERIFY(!widget<QRadioButton>(dialog, "srcFormat")->isChecked());
        // Unlike the format, this choice is restored even though its box is hidden.
        QVERIFY(widget<QCheckBox>(dialog, "doubleProcessing")->isChecked());
        QVERIFY(widget<QCheckBox>(dialog, "useMeasData")->isChecked());
        QVERIFY(widget<QGroupBox>(dialog, "useODMatrix")->isChecked());
        auto *matrices = widget<QListWidget>(dialog, "matrices");
        QVERIFY(qobject_cast<QCheckBox *>(matrices->itemWidget(matrices->item(0)))->isChecked());
        QVERIFY(!qobject_cast<QCheckBox *>(matrices->itemWidget(matrices->item(1)))->isChecked());
        QCOMPARE(widget<QLineEdit>(dialog, "sumoRoot")->text(), QStringLiteral("/no/sumo"));
        QVERIFY(widget<QCheckBox>(dialog, "startAfterExport")->isChecked());
        // The command line has to be open for editing once the start after the export is restored.
        QVERIFY(widget<QLineEdit>(dialog, "cmdLine")->isEnabled());
        QCOMPARE(widget<QLineEdit>(dialog, "cmdLine")->text(), QStringLiteral("--end 60"));
        QCOMPARE(widget<QLineEdit>(dialog, "routeFiles")->text(), QStringLiteral("a.rou.xml"));
        QCOMPARE(widget<QLineEdit>(dialog, "additionalFiles")->text(),
                 QStringLiteral("b.add.xml"));
        QCOMPARE(widget<QLineEdit>(dialog, "tlConfigDir")->text(), tlConfigDir);
        QCOMPARE(widget<QLineEdit>(dialog, "tlList")->text(), tlList);
        QVERIFY(widget<QCheckBox>(dialog, "changeStartTime")->isChecked());
        QCOMPARE(widget<QTimeEdit>(dialog, "experimentStartTime")->time(), QTime(6, 45));
        // The TL rows are hidden for a given directory and a tl_id above 0.
        QCOMPARE(widget<QLineEdit>(dialog, "tlConfigDir")->isHidden(), !confDir.isEmpty());
        QCOMPARE(widget<QLabel>(dialog, "label_8")->isHidden(), !confDir.isEmpty());
        QCOMPARE(widget<QLineEdit>(dialog, "tlList")->isHidden(), tlId > 0);
        QCOMPARE(widget<QLabel>(dialog, "label_10")->isHidden(), tlId > 0);
        // Without "--ext-export" the format row is hidden.
        QVERIFY(widget<QRadioButton>(dialog, "srcFormat")->isHidden());
        QVERIFY(widget<QRadioButton>(dialog, "nativeFormat")->isHidden());
        QVERIFY(widget<QCheckBox>(dialog, "doubleProcessing")->isHidden());
        // A matrix is listed by its id and name.
        QCOMPARE(qobject_cast<QCheckBox *>(matrices->itemWidget(matrices->item(0)))->text(),
                 QString::number(cars->id()) + " (cars)");
    }

    void exportDirEditsAskOnce()
    {
        SettingsSandbox sandbox;
        QTemporaryDir with;
        QTemporaryDir without;
        {
            QSettings file(with.filePath(QStringLiteral("experiment.ini")), QSettings::IniFormat);
            file.setValue(QStringLiteral("textedit/scheme"), QStringLiteral("restored"));
        }
        SUMOExportDlga dialog(nullptr);
        auto *field = widget<QLineEdit>(dialog, "exportDir");
        auto *timer = widget<QTimer>(dialog, "exportDirChangedTimer");
        QCOMPARE(timer->interval(), 1000);
        ModalAnswerer answerer(QMessageBox::Yes);
        // Five changes in quick succession, each within the timer's second, so the timer starts
        // over and only the last directory is looked at.
        for (int i = 0; i < 4; ++i)
            field->setText(without.filePath(QString::number(i)));
        field->setText(with.path());
        QVERIFY(timer->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(answerer.seen.size(), 1, 10000);
        QCOMPARE(answerer.seen.first().text,
                 QStringLiteral("In export directory exists experiment data. Load it?"));
        // The answerer pressed Yes, so the file's widget states are now in the form.
        QCOMPARE(widget<QLineEdit>(dialog, "scheme")->text(), QStringLiteral("restored"));
        QVERIFY(!timer->isActive());
        // Leaves time for a second question to open and be recorded; the answerer looks every 20
        // ms.
        QTest::qWait(300);
        QCOMPARE(answerer.seen.size(), 1);

        // No file there: no question.
        field->setText(without.path());
        // The timer running out is the moment of the check; the short wait after it would let a
        // wrong question appear.
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 10000);
        QTest::qWait(100);
        QCOMPARE(answerer.seen.size(), 1);
    }

    void sumoRootCheck()
    {
        SettingsSandbox sandbox;
        QTemporaryDir root;
        // An empty program is enough, because the check looks for the file's presence and does not
        // depend on what it does.
        QVERIFY(SumoTest::writeProgram(
            root.filePath(Kavrela::Platform::programName(QStringLiteral("sumo-gui"))), ""));
        QTemporaryDir empty;
        SUMOExportDlga dialog(nullptr);
        auto *field = widget<QLineEdit>(dialog, "sumoRoot");
        // Taken from an untouched field, so the test does not depend on the colours of the style
        // in use.
        const QColor normal = QLineEdit().palette().color(QPalette::Base);
        struct Case
        {
            QString text;
            QString tip;
        };
        const QList<Case> cases{
            {QString(), QStringLiteral("Field must be non empty")},
            {empty.filePath(QStringLiteral("gone")), QStringLiteral("This directory not exist")},
            {empty.path(), QStringLiteral("Root directory not contain %1 file")
                               .arg(Kavrela::Platform::programName(QStringLiteral("sumo-gui")))},
            {root.path(), QString()}};
        for (const Case &c : cases) {
            // setText() reports a change only when the text differs. The slash makes the next line
            // a real change even for the empty first case, where the field could already be empty.
            field->setText(c.text + QStringLiteral("/"));
            field->setText(c.text);
            QCOMPARE(field->toolTip(), c.tip);
            // Colour and tip go together: red with a reason, the normal base colour without one.
            QCOMPARE(field->palette().color(QPalette::Base),
                     c.tip.isEmpty() ? normal : QColor(Qt::red));
        }
    }

    void missingSimulatorIsReported()
    {
        SettingsSandbox sandbox;
        SumoTest::EnvironmentGuard guard;
        QTemporaryDir emptyPath;
        // Points the program search at an empty folder, so that a simulator installed on the
        // machine is not found.
        SumoTest::EnvironmentGuard::set(emptyPath.path(), QStringLiteral("/usr/share/sumo"));
        SUMOExportDlga dialog(nullptr);
        ModalAnswerer answerer;
        auto *box = widget<QCheckBox>(dialog, "use_dorudedave");
        box->click();
        // The dialog takes the tick back itself after the error, so the box never claims a
        // simulator that was not found.
        QVERIFY(!box->isChecked());
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen.first().title, QStringLiteral("Error"));
        QCOMPARE(answerer.seen.first().text,
                 QStringLiteral("dorudedave not found in system paths nor application directory"));
        for (const char *name :
             {"pageWdn", "pageVehAutoassign", "changeStartTime", "tlConfigDir", "tlList"})
            QVERIFY2(!widget<QWidget>(dialog, name)->isEnabled(), name);

        // Found on PATH: the pages open.
        StandinSimulator simulator;
        // The search is repeated at each click, so the same dialog accepts the simulator once it
        // can be found.
        box->click();
        QVERIFY(box->isChecked());
        // Still the one window from the first attempt: success is silent.
        QCOMPARE(answerer.seen.size(), 1);
        for (const char *name :
             {"pageWdn", "pageVehAutoassign", "changeStartTime", "tlConfigDir", "tlList"})
            QVERIFY2(widget<QWidget>(dialog, name)->isEnabled(), name);
    }
};

// Run only with "--ext-export" among the program's arguments.
class TestExportFormatRow : public QObject
{
    Q_OBJECT
private slots:
    void formatRowShown()
    {
        if (!QCoreApplication::arguments().contains(QStringLiteral("--ext-export")))
            QSKIP("needs the program argument --ext-export");
        SettingsSandbox sandbox;
        SUMOExportDlga dialog(nullptr);
        // Checked with isHidden(), which also tells the state of widgets in a dialog that was not
        // shown.
        for (const char *name : {"srcFormat", "nativeFormat", "doubleProcessing"})
            QVERIFY2(!widget<QWidget>(dialog, name)->isHidden(), name);
        // Showing the row does not change the default: the native format stays chosen.
        QVERIFY(widget<QRadioButton>(dialog, "nativeFormat")->isChecked());
    }
};

KAV_TEST(TestExportForm)
KAV_TEST(TestExportFormatRow)
#include "tst_exportform.moc"
