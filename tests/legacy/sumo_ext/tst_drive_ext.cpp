// Legacy networks driven in SUMO for ten minutes, once through the project
// the export writes and once through netconvert's build of the export's
// converter input: the project lets every car in, has no collision and no
// teleport, and delivers as many cars as the converter's build.
#include "legacydrive.h"
#include "sumofixture.h"
#include "testregistry.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace LegacyDrive;

namespace {

using Builder = std::function<bool(SumoFixture &)>;

Builder document(const QString &name)
{
    return [name](SumoFixture &f) {
        return f.net.load(QStringLiteral(KAV_FIXTURES_DIR "/legacy/%1.kvl").arg(name));
    };
}

} // namespace

Q_DECLARE_METATYPE(Builder)

class TestLegacyDriveExt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_sumo = SUMONet::sumo_exe(false);
        m_netconvert = sumoProgram(QStringLiteral("netconvert"));
    }

    void driveBothBuilds_data()
    {
        QTest::addColumn<Builder>("build");
        QTest::addColumn<int>("vehiclesPerHour");
        // A road cut by splits, with loops on its lanes.
        QTest::newRow("straight road document")
            << document(QStringLiteral("straight-road")) << 200;
        // A signalised T junction beside a priority junction.
        QTest::newRow("T junction document") << document(QStringLiteral("t-junction")) << 150;
        // A signalised junction with crosswalks and loops.
        QTest::newRow("four arms document") << document(QStringLiteral("four-arms")) << 150;
        QTest::newRow("priority T junction") << Builder([](SumoFixture &f) {
            f.buildTJunction();
            return true;
        }) << 150;
        // A tram lane, crosswalks and a walking area.
        QTest::newRow("signalised four arms") << Builder([](SumoFixture &f) {
            f.buildFourArms();
            return true;
        }) << 100;
    }

    void driveBothBuilds()
    {
        QFETCH(Builder, build);
        QFETCH(int, vehiclesPerHour);
        REQUIRE_PROGRAM(m_sumo);
        REQUIRE_PROGRAM(m_netconvert);
        const int seconds = 600;

        SumoDrive::Outcome outcomes[2];
        for (int converted = 0; converted < 2; ++converted) {
            SumoFixture f;
            QVERIFY2(build(f), qPrintable(f.net.errorString()));
            QSharedPointer<SUMONet> exporter = f.net.toSUMO();
            QVERIFY(exporter);
            QVERIFY(addCarFlows(*exporter, vehiclesPerHour) > 0);
            exporter->setExperimentTime(seconds);
            QTemporaryDir dir;
            QVERIFY(dir.isValid());
            dir.setAutoRemove(!qEnvironmentVariableIsSet("KAV_KEEP_EXPORT"));
            if (!dir.autoRemove())
                qInfo("kept in %s", qPrintable(dir.path()));
            outcomes[converted] = converted ? driveConverted(*exporter, dir.path(), seconds)
                                            : driveProject(*exporter, dir.path(), seconds);
        }
        qInfo("project:    %s", qPrintable(figures(outcomes[0])));
        qInfo("netconvert: %s", qPrintable(figures(outcomes[1])));
        const QString faults = SumoDrive::judge(outcomes[0], outcomes[1]);
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
    }

private:
    QString m_sumo;
    QString m_netconvert;
};

KAV_TEST(TestLegacyDriveExt)
#include "tst_drive_ext.moc"
