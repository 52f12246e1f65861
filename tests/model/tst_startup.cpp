// Translations of the library and the SUMO model of a network.
#include "testregistry.h"

#include "modeltestobjects.h"

#include "sumo/sumonet.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

using namespace Kavrela;

namespace {

// The directory macro must expand to a string literal, because it is joined to the file name at
// compile time.
const QString qmFile = QStringLiteral(KAV_QM_DIR "/qt5qkavrela_ru.qm");
const QString translatedName = QString::fromUtf8("Пользовательский объект");

// The file name that the system locale makes the library look for.
QString localeFileName()
{
    // Takes the first UI language of the system, or "C" when the list is empty, and turns dashes
    // into underscores: "ru-RU" gives "qt5qkavrela_ru_RU.qm".
    const QStringList languages = QLocale::system().uiLanguages();
    QString language = languages.value(0, QStringLiteral("C"));
    language.replace(QLatin1Char('-'), QLatin1Char('_'));
    return QStringLiteral("qt5qkavrela_") + language + QStringLiteral(".qm");
}

// Counts only translators whose direct parent is the application object, so the checks rely on the
// library giving its translators that parent.
int installedTranslators()
{
    return QCoreApplication::instance()
        ->findChildren<QTranslator *>(QString(), Qt::FindDirectChildrenOnly)
        .size();
}

} // namespace

class TestLibraryStartup : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function and data row. A translator left installed would raise the
    // next count above 1 and turn "Custom object" into the Russian name where the source text is
    // expected.
    void cleanup()
    {
        const auto translators = QCoreApplication::instance()->findChildren<QTranslator *>(
            QString(), Qt::FindDirectChildrenOnly);
        for (QTranslator *translator : translators) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }

    void compiledTranslationExists() { QVERIFY2(QFile::exists(qmFile), qPrintable(qmFile)); }

    void fromDirectory()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The Russian file is stored under the name of this machine's locale, so the test gives
        // the same result whatever language the system runs in.
        QVERIFY(QFile::copy(qmFile, dir.filePath(localeFileName())));
        // The source text before loading shows that the later change comes from this call and not
        // from an earlier test.
        QCOMPARE(CustomObject(nullptr).className(), QStringLiteral("Custom object"));
        Network::loadTranslations(dir.path());
        QCOMPARE(installedTranslators(), 1);
        QCOMPARE(CustomObject(nullptr).className(), translatedName);
        QCOMPARE(Network::tr("item with id %1 already exist in network"),
                 QString::fromUtf8("объект с идентификатором %1 уже есть в сети"));
        // The reader messages are fixed texts; the position prefix follows
        // the translation.
        QXmlStreamReader reader(QByteArrayLiteral("<Network><Lane/></Network>"));
        KavTest::startAtFirstChild(reader);
        // Column 16 is where the reader stands after the Lane element: 9 characters for the
        // opening Network tag plus 7 for the Lane tag.
        QCOMPARE(xmlPositionPrefix(reader), QString::fromUtf8("Lane (строка 1, столбец 16): "));
        QCOMPARE(msgAttributeInvalid, QStringLiteral("'%1' attribute is invalid"));
    }

    void fromFilePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("with suffix") << qmFile;
        QTest::newRow("suffix appended") << QString(KAV_QM_DIR "/qt5qkavrela_ru");
    }
    void fromFilePath()
    {
        QFETCH(QString, path);
        Network::loadTranslations(path);
        QCOMPARE(installedTranslators(), 1);
        QCOMPARE(CustomObject(nullptr).className(), translatedName);
    }

    void fromApplicationDirectory()
    {
        const QString target = QCoreApplication::applicationDirPath() + "/" + localeFileName();
        // QFile::copy does not overwrite, and a copy left by an aborted run would also be found by
        // the first load, which must install nothing.
        QFile::remove(target);
        Network::loadTranslations(QString());
        QCOMPARE(installedTranslators(), 0);
        QVERIFY(QFile::copy(qmFile, target));
        Network::loadTranslations(QString());
        // The copy is removed before the checks, because a failing QCOMPARE returns at once and
        // would leave the file next to the test program.
        QFile::remove(target);
        QCOMPARE(installedTranslators(), 1);
        QCOMPARE(CustomObject(nullptr).className(), translatedName);
    }

    void missingTranslation()
    {
        QTemporaryDir dir;
        // Two ways to find nothing: an existing directory without a matching file, and a path that
        // does not exist. Neither may install an empty translator.
        Network::loadTranslations(dir.path());
        Network::loadTranslations(dir.filePath("nothing_here"));
        QCOMPARE(installedTranslators(), 0);
        QCOMPARE(CustomObject(nullptr).className(), QStringLiteral("Custom object"));
    }

    void sumoModelShell()
    {
        KavTest::RecordingNetwork net;
        // Plants an old error so that the check below proves that a successful conversion clears
        // it.
        net.priv()->errorString = QStringLiteral("earlier failure");
        const QSharedPointer<SUMONet> model = net.toSUMO();
        QVERIFY(model);
        QCOMPARE(model->errorString(), QString());
        QCOMPARE(net.errorString(), QString());
        // The first model is still held here, so the second cannot reuse its address: different
        // pointers mean a new model for each call.
        QVERIFY(net.toSUMO() != model);
    }
};

KAV_TEST(TestLibraryStartup)
#include "tst_startup.moc"
