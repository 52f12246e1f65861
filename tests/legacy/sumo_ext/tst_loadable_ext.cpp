// Legacy networks that load but hold odd pieces export into files that SUMO
// and netconvert accept, or the export refuses them naming the object: a
// loop edge under a crossing, detectors beyond the ends of their lanes and
// connections.
#include "legacysumorun.h"
#include "looparm.h"
#include "sumofixture.h"
#include "testregistry.h"

#include "legacy/control/detector.h"
#include "legacy/road/connection.h"
#include "legacy/sumo/sumonet.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace LegacySumoRun;

namespace {

enum Case {
    LoopUnderCrossing,
    DetectorsBeyondLanes,
    ClosedSection,
    ClosedSectionOfATwoLaneRoad,
    ClosedLane,
    FirstSplitInside,
    ThirtyLanesCut
};

// A road of lanes lanes one way between two dead ends 200 m apart, on its
// own (the odd pieces on roads of their own).
Edge *road(SumoFixture &f, int lanes)
{
    Node *west = f.node(1, QPointF(-100, 0), Node::DeadEnd);
    Node *east = f.node(2, QPointF(100, 0), Node::DeadEnd);
    return f.edge(west, east, lanes, 0);
}

// The four-arm fixture with one odd piece, or a road of its own; the ids of
// the objects the export may name when it refuses the network.
bool buildCase(SumoFixture &f, Case which, QStringList *named)
{
    switch (which) {
    case ClosedSection:
        // The last 80 m of the only lane closed to every class.
        f.split(road(f, 1)->lane(0), 80, 0);
        return true;
    case ClosedSectionOfATwoLaneRoad: {
        // The last 80 m of both lanes closed, in two steps.
        Edge *edge = road(f, 2);
        f.split(edge->lane(0), 80, 0);
        f.split(edge->lane(1), 80, 0);
        return true;
    }
    case ClosedLane: {
        // A second road beside the first one, its only lane closed to
        // every class.
        road(f, 1);
        Node *west = f.node(3, QPointF(-100, 50), Node::DeadEnd);
        Node *east = f.node(4, QPointF(100, 50), Node::DeadEnd);
        f.edge(west, east, 1, 0)->lane(0)->setAllowed(Split::VehicleClasses());
        return true;
    }
    case FirstSplitInside:
        // The lane's first section begins 50 m into it.
        road(f, 1)->lane(0)->split(0)->setDistance(50);
        return true;
    case ThirtyLanesCut: {
        // A slanting road of thirty lanes, each cut by a section 80 m
        // before its end: the lanes end at different places, the cuts lie
        // a few metres apart, and the pieces between them are no longer
        // than the gaps at their ends.
        Node *west = f.node(1, QPointF(-100, 0), Node::DeadEnd);
        Node *east = f.node(2, QPointF(100, 30), Node::DeadEnd);
        for (Lane *lane : f.edge(west, east, 30, 0)->lanes())
            f.split(lane, 80, Split::defaultClasses, 30);
        return true;
    }
    default:
        break;
    }
    if (!f.net.load(QStringLiteral(KAV_FIXTURES_DIR "/legacy/four-arms.kvl")))
        return false;
    switch (which) {
    case LoopUnderCrossing: {
        // The north arm turned into an edge from the centre round a block
        // back to it, a crosswalk over it at the centre.
        Edge *loop = loopArm(qobject_cast<Node *>(f.net.findObject(2)),
                             qobject_cast<Node *>(f.net.findObject(3)));
        if (!loop || loop->start() != loop->end())
            return false;
        QMetaObject::invokeMethod(&f.net, "updateGeometry");
        CrossWalk *crossing = f.crosswalk(loop->lane(0), loop->lane(loop->lanesCount() - 1), 4,
                                          loop->start());
        *named << QString::number(loop->id()) << QString::number(crossing->id());
        break;
    }
    case DetectorsBeyondLanes: {
        // A detector 30 m beyond the end of every lane and of every
        // connection.
        for (Lane *lane : f.net.findChildren<Lane *>()) {
            auto *detector = new Detector(lane);
            detector->setDistance(lane->length() + 30);
            f.net.addItem(detector, 0);
            *named << QString::number(detector->id());
        }
        for (Connection *connection : f.net.findChildren<Connection *>()) {
            auto *detector = new Detector(connection);
            detector->setDistance(connection->skeleton().length() + 30);
            f.net.addItem(detector, 0);
            *named << QString::number(detector->id());
        }
        break;
    }
    default:
        break;
    }
    return true;
}

} // namespace

class TestLegacySumoLoadableExt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_sumo = sumoProgram(QStringLiteral("sumo"));
        m_netconvert = sumoProgram(QStringLiteral("netconvert"));
    }

    void acceptedOrRefused_data()
    {
        QTest::addColumn<int>("which");
        // A warning the export must give for what it leaves out.
        QTest::addColumn<QString>("leftOut");
        QTest::newRow("loop edge under a crossing") << int(LoopUnderCrossing) << QString();
        QTest::newRow("detectors beyond their lanes") << int(DetectorsBeyondLanes) << QString();
        const QString closedPiece =
            QStringLiteral("^SUMONet: edge -?\\d+: its part from \\S+ to \\S+ has no lane that is open "
                           "to any class and has a shape: left out$");
        QTest::newRow("one lane, a section closed to every class")
            << int(ClosedSection) << closedPiece;
        QTest::newRow("two lanes, both closed in a section")
            << int(ClosedSectionOfATwoLaneRoad) << closedPiece;
        QTest::newRow("a road's only lane closed to every class")
            << int(ClosedLane)
            << QStringLiteral("^SUMONet: edge -?\\d+ has no lane that is open to any class and has a "
                              "shape: left out$");
        QTest::newRow("first section of the lane not at its start")
            << int(FirstSplitInside) << closedPiece;
        QTest::newRow("thirty lanes one way, each cut by a section")
            << int(ThirtyLanesCut)
            << QStringLiteral("^SUMONet: edge -?\\d+: lane -?\\d+ has no shape from \\S+ to \\S+: left out$");
    }

    void acceptedOrRefused()
    {
        QFETCH(int, which);
        QFETCH(QString, leftOut);
        if (!leftOut.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(leftOut));
        REQUIRE_PROGRAM(m_sumo);
        REQUIRE_PROGRAM(m_netconvert);
        SumoFixture f;
        QStringList named;
        QVERIFY2(buildCase(f, Case(which), &named), qPrintable(f.net.errorString()));
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto refusedNaming = [&named](const QString &message) {
            for (const QString &id : qAsConst(named)) {
                if (message.contains(id))
                    return true;
            }
            return false;
        };
        if (!exporter->saveAsProject(dir.path())) {
            QVERIFY2(refusedNaming(exporter->errorString()), qPrintable(exporter->errorString()));
            return;
        }
        // SUMO loads the network with its detectors, bus stops and routes.
        QStringList arguments = {QStringLiteral("-n"), exporter->netFileName(),
                                 QStringLiteral("--end"), QStringLiteral("1"),
                                 QStringLiteral("--no-step-log"), QStringLiteral("true")};
        QStringList additionals;
        for (const QString &file : {exporter->detectorFileName(), exporter->busStopsFileName()}) {
            if (QFileInfo::exists(QDir(dir.path()).filePath(file)))
                additionals << file;
        }
        if (!additionals.isEmpty())
            arguments << QStringLiteral("-a") << additionals.join(QLatin1Char(','));
        const Run sumo = run(m_sumo, dir.path(), arguments);
        QVERIFY2(sumo.exitCode == 0 && !sumo.output.contains(QLatin1String("Error")),
                 qPrintable(sumo.output));

        // netconvert builds a network from the converter input, and SUMO
        // loads that one too.
        QTemporaryDir source;
        QVERIFY(source.isValid());
        if (!exporter->saveAsSource(source.path())) {
            QVERIFY2(refusedNaming(exporter->errorString()), qPrintable(exporter->errorString()));
            return;
        }
        const Run convert = run(m_netconvert, source.path(),
                                {QStringLiteral("-n"), exporter->nodeFileName(), QStringLiteral("-e"),
                                 exporter->edgeFileName(), QStringLiteral("-x"),
                                 exporter->connectionFileName(), QStringLiteral("-o"),
                                 QStringLiteral("converted.net.xml"),
                                 QStringLiteral("--no-turnarounds"), QStringLiteral("true")});
        QVERIFY2(convert.exitCode == 0 && !convert.output.contains(QLatin1String("Error")),
                 qPrintable(convert.output));
        const Run converted = run(m_sumo, source.path(),
                                  {QStringLiteral("-n"), QStringLiteral("converted.net.xml"),
                                   QStringLiteral("--end"), QStringLiteral("1"),
                                   QStringLiteral("--no-step-log"), QStringLiteral("true")});
        QVERIFY2(converted.exitCode == 0 && !converted.output.contains(QLatin1String("Error")),
                 qPrintable(converted.output));
    }

private:
    QString m_sumo;
    QString m_netconvert;
};

KAV_TEST(TestLegacySumoLoadableExt)
#include "tst_loadable_ext.moc"
