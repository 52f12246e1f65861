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

// A corridor of three junctions 90 m apart, the first of them a priority
// junction and the others signalised, each with a side road to the north
// and one to the south; one lane each way everywhere.
bool buildCorridor(SumoFixture &f)
{
    const Node::Type types[] = {Node::Junction, Node::Controlled, Node::Controlled};
    Node *previous = f.LegacyFixture::node(QPointF(-150, 0), Node::DeadEnd);
    QList<Node *> junctions;
    for (int i = 0; i < 3; ++i) {
        Node *junction = f.LegacyFixture::node(QPointF(-90 + 90 * i, 0), types[i]);
        f.edge(previous, junction, 1, 1);
        f.edge(f.LegacyFixture::node(QPointF(-90 + 90 * i, -70), Node::DeadEnd), junction, 1, 1);
        f.edge(junction, f.LegacyFixture::node(QPointF(-90 + 90 * i, 70), Node::DeadEnd), 1, 1);
        junctions << junction;
        previous = junction;
    }
    f.edge(previous, f.LegacyFixture::node(QPointF(150, 0), Node::DeadEnd), 1, 1);
    for (Node *junction : qAsConst(junctions))
        junction->makeConnections();
    return true;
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
        QTest::newRow("corridor of three junctions") << Builder(buildCorridor) << 20;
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
