// The signal-definition file of the legacy SUMO export judged by xmllint.
#include "legacysumorun.h"
#include "sumofixture.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace LegacySumoRun;

// Loads each fixture network, exports it to a SUMO model, writes only the signal definitions
// through the private model and hands the result to xmllint. Each data row pairs a fixture with
// whether its file must hold a tl element, so a well-formed file whose signals are lost still
// fails.
class TestLegacySumoTlDefsExt : public QObject
{
    Q_OBJECT

private slots:
    // The version 0.9 fixture documents of the legacy network tests.
    void wellFormed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("withTl");
        QTest::newRow("straight road") << "straight-road" << false;
        QTest::newRow("T junction") << "t-junction" << true;
        QTest::newRow("four arms") << "four-arms" << true;
        QTest::newRow("dead end") << "dead-end" << false;
    }

    void wellFormed()
    {
        QFETCH(QString, name);
        QFETCH(bool, withTl);
        const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
        REQUIRE_PROGRAM(xmllint);
        SumoFixture f;
        QVERIFY2(f.net.load(QStringLiteral(KAV_FIXTURES_DIR "/legacy/%1.kvl").arg(name)),
                 qPrintable(f.net.errorString()));
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(exporter->tlDefFileName());
        SUMONetPrivate *model = SUMONetPrivate::of(exporter.data());
        model->saveTlDefs(path);
        // The call's result is not looked at here; an empty error text in the model is what counts
        // as a successful write.
        QCOMPARE(model->errorString, QString());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // Checked in both directions: t-junction must contain the element, dead-end must not. The
        // space after the name keeps longer names such as tlLogic from matching.
        QCOMPARE(text.contains("<tl "), withTl);
        // --noout stops xmllint from printing the parsed document, which lets the next check
        // demand empty output.
        const Run lint = run(xmllint, dir.path(), {QStringLiteral("--noout"), path});
        QVERIFY2(lint.exitCode == 0 && lint.output.isEmpty(), qPrintable(lint.output));
    }
};

KAV_TEST(TestLegacySumoTlDefsExt)
#include "tst_tldefs_ext.moc"
