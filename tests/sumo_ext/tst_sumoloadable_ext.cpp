// Networks that load but hold odd pieces export into files that SUMO and
// netconvert accept: a loop edge under a crosswalk. What cannot be exported
// is left out with a warning naming it.
#include "programrun.h"
#include "sumodrive.h"
#include "tablenets.h"
#include "testregistry.h"

#include "sumo/sumonet.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace TableNet;
using ProgramRun::Run;
using ProgramRun::run;

namespace {

enum Case { LoopUnderCrosswalk };

// A priority junction of three arms with one odd piece.
void buildCase(Network *net, Case which)
{
    const DriveNet::Junction j = addJunction(
        net, QPointF(0, 0), {{0, 1, 1, false}, {180, 1, 1, false}, {270, 1, 1, true}});
    connectNode(net, j.centre);
    switch (which) {
    case LoopUnderCrosswalk: {
        // An edge from the junction round a block back to it, a crosswalk
        // over it.
        Edge *loop = addRoad(net, j.centre, j.centre, 1, 3.5);
        loop->setSkeleton(GeoPolyline(
            {QPointF(0, 0), QPointF(40, 60), QPointF(-40, 60), QPointF(0, 0)}));
        addCrossWalk(net, j.centre, loop->lane(0), 5, loop->lane(0), 5);
        break;
    }
    }
}

} // namespace

class TestSUMOLoadable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_sumo = SUMONet::sumo_exe(false);
        m_netconvert = SUMONet::sumo_tool_path(QStringLiteral("netconvert"));
    }

    void acceptedBySumoAndNetconvert_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("loop edge under a crosswalk") << int(LoopUnderCrosswalk);
    }
    void acceptedBySumoAndNetconvert()
    {
        QFETCH(int, which);
        REQUIRE_PROGRAM(m_sumo);
        REQUIRE_PROGRAM(m_netconvert);
        QTemporaryDir dir;
        Network net;
        buildCase(&net, Case(which));
        if (QTest::currentTestFailed())
            return;
        // The loop edge is left out with a warning that names it.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral(
                                 "^SUMO export: edge -?\\d+ starts and ends at one node")));
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        QVERIFY2(exporter->saveAsProject(dir.path(), nullptr), qPrintable(exporter->errorString()));
        // SUMO loads the network and its detectors.
        QStringList arguments = {"-n", exporter->netFileName(), "--end", "1", "--no-step-log"};
        if (QFileInfo::exists(QDir(dir.path()).filePath(exporter->detectorFileName())))
            arguments << "-a" << exporter->detectorFileName();
        const Run sumo = run(m_sumo, dir.path(), arguments);
        VERIFY_RUN(sumo);
        // netconvert builds a network from the converter input, and SUMO
        // loads that one too.
        QVERIFY2(exporter->saveAsSource(dir.path(), nullptr), qPrintable(exporter->errorString()));
        QString log;
        QVERIFY2(SumoDrive::convert(m_netconvert, dir.path(), exporter->nodeFileName(),
                                    exporter->edgeFileName(), exporter->connectionFileName(),
                                    "converted.net.xml", &log),
                 qPrintable(log));
        VERIFY_RUN(run(m_sumo, dir.path(),
                       {"-n", "converted.net.xml", "--end", "1", "--no-step-log"}));
    }

private:
    QString m_sumo;
    QString m_netconvert;
};

KAV_TEST(TestSUMOLoadable)
#include "tst_sumoloadable_ext.moc"
