// The legacy model library's translation catalogue: compiled beside the
// other libraries' and installed by loadTranslations.
#include "testregistry.h"

#include "legacy/control/route.h"
#include "legacy/model/kavrel.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// The macro must expand to a string literal, because the compiler joins it to the file name beside
// it.
const QString qmFile = QStringLiteral(KAV_QM_DIR "/qt5qkavrel_ru.qm");

// The file name that the system locale makes the library look for.
QString localeFileName()
{
    // An empty language list falls back to "C". Qt separates language and country with a dash, so
    // "ru-RU" becomes "ru_RU" and the name is qt5qkavrel_ru_RU.qm.
    QString language = QLocale::system().uiLanguages().value(0, QStringLiteral("C"));
    language.replace(QLatin1Char('-'), QLatin1Char('_'));
    return QStringLiteral("qt5qkavrel_") + language + QStringLiteral(".qm");
}

QList<QTranslator *> translators()
{
    // Finds translators through their parent, so one with no parent or a different one would go
    // uncounted here and survive cleanup().
    return QCoreApplication::instance()->findChildren<QTranslator *>(QString(),
                                                                      Qt::FindDirectChildrenOnly);
}

// The message of a plain load of a document of another version.
QString versionError()
{
    // The message is produced during the load, so each call shows the language active at that
    // moment.
    Kavrel net;
    QXmlStreamReader reader(QByteArrayLiteral("<Network version=\"0.5\"/>"));
    net.load(reader, false);
    return net.errorString();
}

} // namespace

class TestLegacyTranslations : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        // Runs after every data row, which lets installed() expect exactly one translator. Each is
        // removed from the application before it is deleted, and the loop walks a returned list,
        // not the live children.
        for (QTranslator *translator : translators()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }

    void compiledCatalogueExists() { QVERIFY2(QFile::exists(qmFile), qPrintable(qmFile)); }

    void installed_data()
    {
        QTest::addColumn<bool>("fromDirectory");
        QTest::newRow("directory") << true;
        QTest::newRow("file") << false;
    }
    void installed()
    {
        QFETCH(bool, fromDirectory);
        // Proves that the text is still English before anything is installed.
        QVERIFY(versionError().contains(QStringLiteral("unsupported network version")));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        if (fromDirectory) {
            // The Russian file is copied under the name derived from the system locale, so the
            // directory lookup finds it whatever language the machine uses.
            QVERIFY(QFile::copy(qmFile, dir.filePath(localeFileName())));
            Kavrel::loadTranslations(dir.path());
        } else {
            Kavrel::loadTranslations(qmFile);
        }
        QCOMPARE(translators().size(), 1);
        // Texts of the network, of the object classes and of the reader.
        QCOMPARE(Kavrel::tr("item with id %1 already exist in network"),
                 QString::fromUtf8("объект с идентификатором %1 уже есть в сети"));
        QCOMPARE(Route::tr("Route contain less two edges"),
                 QString::fromUtf8("Маршрут содержит меньше двух дуг"));
        QVERIFY2(versionError().contains(QString::fromUtf8("неподдерживаемая версия сети")),
                 qPrintable(versionError()));
    }

    void missingCatalogue()
    {
        QTemporaryDir dir;
        Kavrel::loadTranslations(dir.path());
        Kavrel::loadTranslations(dir.filePath(QStringLiteral("nothing_here.qm")));
        // Neither the empty directory nor the absent file may leave a translator behind, and tr()
        // then returns its source text.
        QCOMPARE(translators().size(), 0);
        QCOMPARE(Kavrel::tr("Loading breaked"), QStringLiteral("Loading breaked"));
    }
};

KAV_TEST(TestLegacyTranslations)
#include "tst_translations.moc"
