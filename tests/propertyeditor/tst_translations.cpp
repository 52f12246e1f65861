// The library's translation loader.
#include "testregistry.h"

#include "propertyeditor/objecteditortree.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {

// Both paths begin with macros that are not defined in this code, so the build must supply them as
// string literals that join with the text beside them.
const QString qmFile = QStringLiteral(KAV_PROPVIEW_QM_DIR "/qpropview_ru.qm");
const QString secondQm = QStringLiteral(KAV_PROPVIEW_SECOND_QM);
const QString russianObject = QString::fromUtf8("Объект");

// The file name that the system locale makes the library look for.
QString localeFileName()
{
    // uiLanguages() separates the parts of a name with hyphens while the file name uses
    // underscores: "de-DE" gives "qpropview_de_DE.qm". An empty list falls back to "C", giving
    // "qpropview_C.qm".
    const QStringList languages = QLocale::system().uiLanguages();
    QString language = languages.value(0, QStringLiteral("C"));
    language.replace(QLatin1Char('-'), QLatin1Char('_'));
    return QStringLiteral("qpropview_") + language + QStringLiteral(".qm");
}

// Counts just the translators that are direct children of the application, so one owned by another
// object is not seen here.
int installedTranslators()
{
    return QCoreApplication::instance()
        ->findChildren<QTranslator *>(QString(), Qt::FindDirectChildrenOnly)
        .size();
}

// Builds a new tree on every call, because a tree takes its header texts when it is made and keeps
// them after a later load.
QString header()
{
    ObjectEditorTree tree;
    return tree.headerItem()->text(0);
}

} // namespace

// Loading a translation changes the whole application, so the tests share that state. Each one
// loads through ObjectEditor::loadTranslations(), counts the application's translators and reads
// the header of a new tree. The counts are absolute and hold only because cleanup() empties the
// application in between.
class TestEditorTranslations : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and after each data row, also when a check
    // failed, so no translator reaches the next count.
    void cleanup()
    {
        const auto translators = QCoreApplication::instance()->findChildren<QTranslator *>(
            QString(), Qt::FindDirectChildrenOnly);
        // findChildren() returned a list of its own, so deleting the children does not disturb the
        // loop.
        for (QTranslator *translator : translators) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }

    void compiledTranslationExists() { QVERIFY2(QFile::exists(qmFile), qPrintable(qmFile)); }

    void emptyArgumentWithoutFile()
    {
        // The untranslated result can be expected only while no matching file lies beside the
        // executable. This is checked first, and a failure names the files found.
        const QStringList present = QDir(QCoreApplication::applicationDirPath())
                                        .entryList({QStringLiteral("qpropview*.qm")});
        QVERIFY2(present.isEmpty(), qPrintable(present.join(',')));
        ObjectEditor::loadTranslations(QString());
        QCOMPARE(installedTranslators(), 0);
        QCOMPARE(header(), QStringLiteral("Object"));
    }

    void fromDirectory()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The Russian file is copied under the name made from the system locale, so the expected
        // texts are Russian whatever language the machine uses.
        QVERIFY(QFile::copy(qmFile, dir.filePath(localeFileName())));
        ObjectEditorTree before;
        ObjectEditor::loadTranslations(dir.path());
        QCOMPARE(installedTranslators(), 1);
        QCOMPARE(header(), russianObject);
        ObjectEditorTree after;
        QCOMPARE(after.headerItem()->text(1), QString::fromUtf8("Значение"));
        QCOMPARE(after.headerItem()->text(2), QString::fromUtf8("Тип"));
        // A tree made before keeps its texts.
        QCOMPARE(before.headerItem()->text(0), QStringLiteral("Object"));
    }

    void fromFilePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("object");
        QTest::newRow("russian") << qmFile << russianObject;
        // The same file named without ".qm" must load too.
        QTest::newRow("russian without suffix")
            << QString(KAV_PROPVIEW_QM_DIR "/qpropview_ru") << russianObject;
        QTest::newRow("second") << secondQm << QStringLiteral("Objekt");
    }
    void fromFilePath()
    {
        QFETCH(QString, path);
        QFETCH(QString, object);
        ObjectEditor::loadTranslations(path);
        QCOMPARE(installedTranslators(), 1);
        QCOMPARE(header(), object);
    }

    void missingFile()
    {
        QTemporaryDir dir;
        ObjectEditor::loadTranslations(dir.path());
        // A directory without a matching file and a path that does not exist must both leave no
        // translator installed.
        ObjectEditor::loadTranslations(dir.filePath(QStringLiteral("nothing_here")));
        QCOMPARE(installedTranslators(), 0);
        QCOMPARE(header(), QStringLiteral("Object"));
    }

    void lastInstalledWins_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("object");
        QTest::newRow("russian last") << secondQm << qmFile << russianObject;
        QTest::newRow("second last") << qmFile << secondQm << QStringLiteral("Objekt");
    }
    // Qt asks the translator installed last first, so the order of the two loads decides the
    // header text. Both stay installed, which makes the count 2.
    void lastInstalledWins()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, object);
        ObjectEditor::loadTranslations(first);
        ObjectEditor::loadTranslations(second);
        QCOMPARE(installedTranslators(), 2);
        QCOMPARE(header(), object);
        // Texts the last one lacks come from the first.
        if (object == QStringLiteral("Objekt"))
            QCOMPARE(ObjectEditorTree().headerItem()->text(2), QString::fromUtf8("Тип"));
    }
};
KAV_TEST(TestEditorTranslations)
#include "tst_translations.moc"
