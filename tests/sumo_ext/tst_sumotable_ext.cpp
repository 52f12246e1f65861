// The drive table: networks of the kinds a traffic engineer builds, exported
// and driven in SUMO for ten minutes with cars between every two zones the
// lane connections join, beside netconvert's build of our converter input of
// the same network driven the same way. Our network lets nobody collide, be
// teleported or wait outside for ever, and brings at least 95 % of the cars
// home that netconvert's build does. The signalised networks are driven
// again under a fixed-time cycle of their signal groups, as the companion
// simulator switches them.
#include "programrun.h"
#include "sumocycle.h"
#include "sumodrive.h"
#include "tablenets.h"
#include "testregistry.h"

#include "sumo/sumonet.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <limits>

using namespace TableNet;

namespace {

// The export of a network of the table with its demand.
QSharedPointer<SUMONet> exporterWithDemand(Network *net, Kind kind, const QList<Taz *> &zones,
                                           int flow)
{
    const QSharedPointer<SUMONet> exporter = net->toSUMO();
    for (Taz *a : zones) {
        for (Taz *b : zones) {
            if (a != b && DriveNet::reaches(a, b))
                exporter->addFlow(a, b, 0, flow, Lane::vcPassenger);
        }
    }
    if (kind == BusAndTram || kind == SignalisedBusAndTram || kind == Multimodal
        || kind == MultimodalPerApproach) {
        // The zones of the main road's ends: east first, west third.
        for (const auto &ends : {qMakePair(0, 2), qMakePair(2, 0)}) {
            exporter->addFlow(zones.at(ends.first), zones.at(ends.second), 0, 60, Lane::vcBus);
            if (kind != Multimodal && kind != MultimodalPerApproach)
                exporter->addFlow(zones.at(ends.first), zones.at(ends.second), 0, 30,
                                  Lane::vcTram);
        }
    }
    if (kind == BusLanes) {
        // Buses as many as cars, between every two zones.
        for (Taz *a : zones) {
            for (Taz *b : zones) {
                if (a != b && DriveNet::reaches(a, b))
                    exporter->addFlow(a, b, 0, flow, Lane::vcBus);
            }
        }
    }
    if (kind == SignalisedBusAndTram) {
        // Buses also turn between the main road and the side road, left
        // turns among them.
        for (int from = 0; from < 4; ++from) {
            for (int to = 0; to < 4; ++to) {
                if (from % 2 != to % 2)
                    exporter->addFlow(zones.at(from), zones.at(to), 0, 20, Lane::vcBus);
            }
        }
    }
    exporter->setExperimentTime(600);
    return exporter;
}

} // namespace

class TestSUMOTable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_sumo = SUMONet::sumo_exe(false);
        m_netconvert = SUMONet::sumo_tool_path(QStringLiteral("netconvert"));
    }

    void drive_data()
    {
        QTest::addColumn<int>("kind");
        // Cars per hour from each zone to each other one; 0: the kind's own.
        QTest::addColumn<int>("flow");
        // Whether the demand exceeds what the zones' edges can insert, in
        // netconvert's build as in ours: vehicles left waiting outside are
        // then no fault.
        QTest::addColumn<bool>("saturated");
        QTest::newRow("on-ramp merge") << int(OnRamp) << 0 << false;
        QTest::newRow("five-arm priority") << int(FiveArmPriority) << 0 << false;
        QTest::newRow("five-arm priority, 160 per hour") << int(FiveArmPriority) << 160 << true;
        QTest::newRow("two priority junctions 14 m apart") << int(TwoJunctionsClose) << 0 << false;
        QTest::newRow("two priority junctions 14 m apart, 300 per hour")
            << int(TwoJunctionsClose) << 300 << true;
        QTest::newRow("corridor: signalised, priority, signalised") << int(Corridor) << 0 << false;
        QTest::newRow("corridor with a 30 m spur") << int(CorridorWithSpur) << 0 << false;
        QTest::newRow("four-arm signalised with crosswalks")
            << int(SignalisedCrosswalks) << 0 << false;
        QTest::newRow("bus and tram lanes") << int(BusAndTram) << 0 << false;
        QTest::newRow("5 x 5 grid with pedestrians") << int(GridWithPedestrians) << 0 << false;
        QTest::newRow("roundabout of priority junctions") << int(Roundabout) << 0 << false;
        QTest::newRow("wide skewed signalised") << int(WideSkewed) << 0 << false;
        QTest::newRow("wide skewed signalised, side road at 55 degrees")
            << int(WideSkewed55) << 0 << false;
        QTest::newRow("signalised bus and tram lanes") << int(SignalisedBusAndTram) << 0 << false;
        QTest::newRow("multimodal signalised") << int(Multimodal) << 0 << false;
        QTest::newRow("five-arm signalised with crosswalks")
            << int(FiveArmSignalised) << 0 << false;
        QTest::newRow("corridor of priority junctions, shared lanes")
            << int(PriorityCorridor) << 0 << false;
        QTest::newRow("multimodal, a signal group per approach")
            << int(MultimodalPerApproach) << 0 << false;
        QTest::newRow("wide skewed signalised, two-lane side road at 40 degrees")
            << int(WideSkewedTwoLaneSide) << 0 << false;
        QTest::newRow("bus lanes beside two car lanes on every arm")
            << int(BusLanes) << 0 << false;
    }
    void drive()
    {
        QFETCH(int, kind);
        QFETCH(int, flow);
        QFETCH(bool, saturated);
        QString fault;
        driveBoth(Kind(kind), flow, saturated, false, &fault);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // Each signal group green in turn, the others red (the links of no
    // group by incoming edge after them).
    void driveUnderCycle_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("flow");
        QTest::addColumn<bool>("saturated");
        QTest::newRow("corridor: signalised, priority, signalised") << int(Corridor) << 0 << false;
        QTest::newRow("corridor with a 30 m spur") << int(CorridorWithSpur) << 0 << false;
        QTest::newRow("four-arm signalised with crosswalks")
            << int(SignalisedCrosswalks) << 0 << false;
        QTest::newRow("signalised, overlapping greens") << int(SignalisedOverlap) << 0 << false;
        QTest::newRow("5 x 5 grid with pedestrians") << int(GridWithPedestrians) << 0 << false;
        QTest::newRow("wide skewed signalised") << int(WideSkewed) << 0 << false;
        QTest::newRow("wide skewed signalised, side road at 55 degrees")
            << int(WideSkewed55) << 0 << false;
        QTest::newRow("signalised bus and tram lanes") << int(SignalisedBusAndTram) << 0 << false;
        QTest::newRow("multimodal signalised") << int(Multimodal) << 0 << false;
        QTest::newRow("multimodal, a signal group per approach")
            << int(MultimodalPerApproach) << 0 << false;
        QTest::newRow("five-arm signalised with crosswalks")
            << int(FiveArmSignalised) << 0 << false;
    }
    void driveUnderCycle()
    {
        QFETCH(int, kind);
        QFETCH(int, flow);
        QFETCH(bool, saturated);
        QString fault;
        driveBoth(Kind(kind), flow, saturated, true, &fault);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // At the wide skewed junction the movements from the main road that
    // bear left by 20 to 50 degrees cross the opposite straight movements
    // far inside: each is split with an internal junction, where its
    // vehicles wait before the crossing instead of at the stop line.
    void bearingLeftWaitsInside()
    {
        QTemporaryDir dir;
        Network net;
        build(&net, WideSkewed);
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        QVERIFY2(exporter->saveAsProject(dir.path(), nullptr), qPrintable(exporter->errorString()));
        QFile file(QDir(dir.path()).filePath(exporter->netFileName()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The first internal lane of each link from a normal lane, and the
        // internal lane each internal lane leads into.
        QHash<QString, QString> via;
        QHash<QString, QString> onward;
        QXmlStreamReader r(&file);
        while (!r.atEnd()) {
            if (r.readNext() != QXmlStreamReader::StartElement
                || r.name() != QLatin1String("connection"))
                continue;
            const QXmlStreamAttributes a = r.attributes();
            const QString from = a.value("from").toString() + '_' + a.value("fromLane").toString();
            const QString to = a.value("to").toString() + '_' + a.value("toLane").toString();
            if (from.startsWith(':'))
                onward.insert(from, a.value("via").toString());
            else
                via.insert(from + ' ' + to, a.value("via").toString());
        }
        QVERIFY(!r.hasError());
        int checked = 0;
        for (Connection *connection : net.findChildren<Connection *>()) {
            const double angle = connection->lanesAngle();
            if (!(angle >= 310 && angle < 340))
                continue;
            Lane *from = connection->startLane();
            Lane *to = connection->endLane();
            const QString key =
                QStringLiteral("%1_%2 %3_%4")
                    .arg(idOf(from->edge()))
                    .arg(from->edge()->lanes().indexOf(from))
                    .arg(idOf(to->edge()))
                    .arg(to->edge()->lanes().indexOf(to));
            QVERIFY2(via.contains(key), qPrintable(key));
            QVERIFY2(!onward.value(via.value(key)).isEmpty(),
                     qPrintable(key + QStringLiteral(" is not split")));
            ++checked;
        }
        QCOMPARE(checked, 2);
    }

    // A left turn, or a movement bearing left by 20 degrees or more, that
    // meets movements just past its stop line which yield to it, and the
    // opposite traffic it yields to further in, waits inside the junction
    // before the opposite traffic as the others do: each such movement from
    // the arms of a row (all arms where none are named) is split with an
    // internal junction. (Where it waited at its stop line, SUMO let it in
    // at speed in front of the opposite traffic, and let a bus waiting to go
    // straight on creep in under a bus turning left.) The side roads' left
    // turns at the bus lanes yield to the main road's bus lane just past
    // their stop lines and wait there.
    void turnsLeftWaitInside_data()
    {
        QTest::addColumn<int>("kind");
        // The directions of the arms, degrees counter-clockwise from east.
        QTest::addColumn<QList<int>>("arms");
        QTest::addColumn<int>("turns");
        QTest::newRow("wide skewed, two-lane side road at 40 degrees")
            << int(WideSkewedTwoLaneSide) << QList<int>() << 5;
        QTest::newRow("bus lanes beside two car lanes on every arm, main road")
            << int(BusLanes) << QList<int>{90, 270} << 2;
    }
    void turnsLeftWaitInside()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, arms);
        QFETCH(int, turns);
        QTemporaryDir dir;
        Network net;
        build(&net, Kind(kind));
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        QVERIFY2(exporter->saveAsProject(dir.path(), nullptr), qPrintable(exporter->errorString()));
        QFile file(QDir(dir.path()).filePath(exporter->netFileName()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The first internal lane of each link from a normal lane, and the
        // internal lane each internal lane leads into.
        QHash<QString, QString> via;
        QHash<QString, QString> onward;
        QXmlStreamReader r(&file);
        while (!r.atEnd()) {
            if (r.readNext() != QXmlStreamReader::StartElement
                || r.name() != QLatin1String("connection"))
                continue;
            const QXmlStreamAttributes a = r.attributes();
            const QString from = a.value("from").toString() + '_' + a.value("fromLane").toString();
            const QString to = a.value("to").toString() + '_' + a.value("toLane").toString();
            if (from.startsWith(':'))
                onward.insert(from, a.value("via").toString());
            else
                via.insert(from + ' ' + to, a.value("via").toString());
        }
        QVERIFY(!r.hasError());
        QStringList unsplit;
        int checked = 0;
        for (Connection *connection : net.findChildren<Connection *>()) {
            const double angle = connection->lanesAngle();
            if (!(angle >= 181 && angle < 340))
                continue;
            Lane *from = connection->startLane();
            Lane *to = connection->endLane();
            const QPointF arm = from->edge()->start()->pos();
            const int direction =
                qRound(qRadiansToDegrees(std::atan2(arm.y(), arm.x())) + 360) % 360;
            if (!arms.isEmpty() && !arms.contains(direction))
                continue;
            const QString key =
                QStringLiteral("%1_%2 %3_%4")
                    .arg(idOf(from->edge()))
                    .arg(from->edge()->lanes().indexOf(from))
                    .arg(idOf(to->edge()))
                    .arg(to->edge()->lanes().indexOf(to));
            QVERIFY2(via.contains(key), qPrintable(key));
            if (onward.value(via.value(key)).isEmpty())
                unsplit << key;
            ++checked;
        }
        QVERIFY2(unsplit.isEmpty(), qPrintable(unsplit.join(QStringLiteral(", "))
                                               + QStringLiteral(" not split")));
        QCOMPARE(checked, turns);
    }

    // Where the lanes leaving a junction along a road begin further out
    // than the road is wide beyond its stop lines, the turns into them
    // would sweep past the vehicles waiting there: the road's stop lines
    // go back as far. Each road's stop lines, measured from the junction,
    // lie no more than the width of its lanes leaving it nearer than
    // those lanes begin.
    void stopLinesBesideFarLanes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("five-arm priority") << int(FiveArmPriority);
        QTest::newRow("wide skewed signalised") << int(WideSkewed);
        QTest::newRow("wide skewed signalised, side road at 55 degrees") << int(WideSkewed55);
        QTest::newRow("multimodal signalised") << int(Multimodal);
    }
    void stopLinesBesideFarLanes()
    {
        QFETCH(int, kind);
        QTemporaryDir dir;
        Network net;
        build(&net, Kind(kind));
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        QVERIFY2(exporter->saveAsProject(dir.path(), nullptr), qPrintable(exporter->errorString()));
        QFile file(QDir(dir.path()).filePath(exporter->netFileName()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        struct Road
        {
            QString from;
            QString to;
            QPointF first;
            QPointF last;
            double width = 0;
        };
        QList<Road> roads;
        QHash<QString, QPointF> junctions;
        QXmlStreamReader r(&file);
        while (!r.atEnd()) {
            if (r.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = r.attributes();
            auto point = [](const QStringRef &text) {
                const QStringList xy = text.toString().split(',');
                return QPointF(xy.value(0).toDouble(), xy.value(1).toDouble());
            };
            if (r.name() == QLatin1String("edge") && !a.hasAttribute("function")) {
                const QStringList points = a.value("shape").toString().split(' ');
                roads.append({a.value("from").toString(), a.value("to").toString(),
                              point(QStringRef(&points.constFirst())),
                              point(QStringRef(&points.constLast())), 0});
            } else if (r.name() == QLatin1String("lane") && !roads.isEmpty()
                       && !a.value("id").startsWith(':')) {
                roads.last().width += a.value("width").toDouble();
            } else if (r.name() == QLatin1String("junction")
                       && a.value("type") != QLatin1String("internal")) {
                junctions.insert(a.value("id").toString(),
                                 QPointF(a.value("x").toDouble(), a.value("y").toDouble()));
            }
        }
        QVERIFY(!r.hasError());
        int checked = 0;
        for (const Road &in : qAsConst(roads)) {
            for (const Road &out : qAsConst(roads)) {
                if (in.to != out.from || in.from != out.to || !junctions.contains(in.to))
                    continue;
                const QPointF centre = junctions.value(in.to);
                const double stop = QLineF(centre, in.last).length();
                const double start = QLineF(centre, out.first).length();
                QVERIFY2(start - stop <= out.width + 0.1,
                         qPrintable(QStringLiteral("%1 ends %2 m out, %3 begins %4 m out")
                                        .arg(in.from + "->" + in.to)
                                        .arg(stop)
                                        .arg(out.from + "->" + out.to)
                                        .arg(start)));
                ++checked;
            }
        }
        QVERIFY(checked >= 4);
    }

    // The internal lanes of the movements into the lanes leaving a junction
    // along a road pass each of that road's stop lines no nearer than lanes
    // lying side by side: the sum of the two lanes' half widths (with a
    // tenth of a metre for rounding).
    void turnsClearOfStopLines_data() { stopLinesBesideFarLanes_data(); }
    void turnsClearOfStopLines()
    {
        QFETCH(int, kind);
        QTemporaryDir dir;
        Network net;
        build(&net, Kind(kind));
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        QVERIFY2(exporter->saveAsProject(dir.path(), nullptr), qPrintable(exporter->errorString()));
        QFile file(QDir(dir.path()).filePath(exporter->netFileName()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        struct LaneData
        {
            QString edge;
            QVector<QPointF> shape;
            double width = 0;
        };
        QHash<QString, LaneData> lanes;
        QHash<QString, QPair<QString, QString>> ends; // normal edge: from, to
        QList<QPair<QString, QString>> vias;          // to edge, via lane
        QString edge;
        QXmlStreamReader r(&file);
        while (!r.atEnd()) {
            if (r.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = r.attributes();
            if (r.name() == QLatin1String("edge")) {
                edge = a.value("id").toString();
                if (!a.hasAttribute("function"))
                    ends.insert(edge, {a.value("from").toString(), a.value("to").toString()});
            } else if (r.name() == QLatin1String("lane")) {
                LaneData lane;
                lane.edge = edge;
                lane.width = a.value("width").toDouble();
                for (const QString &xy : a.value("shape").toString().split(' ')) {
                    const QStringList pair = xy.split(',');
                    lane.shape << QPointF(pair.value(0).toDouble(), pair.value(1).toDouble());
                }
                lanes.insert(a.value("id").toString(), lane);
            } else if (r.name() == QLatin1String("connection") && a.hasAttribute("via")) {
                vias.append({a.value("to").toString(), a.value("via").toString()});
            }
        }
        QVERIFY(!r.hasError());
        auto distance = [](const QVector<QPointF> &path, const QPointF &p) {
            double best = std::numeric_limits<double>::infinity();
            for (int k = 1; k < path.size(); ++k) {
                const QPointF d = path.at(k) - path.at(k - 1);
                const double squared = QPointF::dotProduct(d, d);
                const double along = QPointF::dotProduct(p - path.at(k - 1), d);
                const double t = squared > 0 ? qBound(0.0, along / squared, 1.0) : 0.0;
                best = qMin(best, QLineF(path.at(k - 1) + d * t, p).length());
            }
            return best;
        };
        int checked = 0;
        for (const auto &via : qAsConst(vias)) {
            if (!ends.contains(via.first) || !lanes.contains(via.second))
                continue;
            const QPair<QString, QString> out = ends.value(via.first);
            const LaneData &path = lanes[via.second];
            double outWidth = 0;
            for (const LaneData &lane : qAsConst(lanes)) {
                if (lane.edge == via.first)
                    outWidth = lane.width;
            }
            for (auto it = lanes.cbegin(); it != lanes.cend(); ++it) {
                const QPair<QString, QString> in = ends.value(it->edge);
                if (in.first != out.second || in.second != out.first || it->shape.isEmpty())
                    continue;
                const double gap = distance(path.shape, it->shape.constLast());
                QVERIFY2(gap >= (it->width + outWidth) / 2 - 0.1,
                         qPrintable(QStringLiteral("%1 passes %2 m from the end of %3")
                                        .arg(via.second)
                                        .arg(gap)
                                        .arg(it.key())));
                ++checked;
            }
        }
        QVERIFY(checked > 0);
    }

private:
    // Our project and netconvert's build of the same network, each under
    // the cycle of our signal groups and request rows when cycle is set
    // (netconvert's build carries the link indices of our converter input).
    // What is wrong with ours goes to *fault (empty: nothing).
    void driveBoth(Kind kind, int flow, bool saturated, bool cycle, QString *fault)
    {
        if (flow == 0)
            flow = flowOf(kind);
        REQUIRE_PROGRAM(m_sumo);
        REQUIRE_PROGRAM(m_netconvert);
        QTemporaryDir dir;
        dir.setAutoRemove(!qEnvironmentVariableIsSet("KAV_KEEP_EXPORT"));
        if (!dir.autoRemove())
            qInfo("kept in %s", qPrintable(dir.path()));
        const QString ours = QDir(dir.path()).filePath(QStringLiteral("ours"));
        const QString converted = QDir(dir.path()).filePath(QStringLiteral("netconvert"));
        QVERIFY(QDir().mkpath(ours) && QDir().mkpath(converted));

        Network net;
        build(&net, kind);
        const QList<Taz *> zones = DriveNet::addZones(&net);

        const QSharedPointer<SUMONet> project = exporterWithDemand(&net, kind, zones, flow);
        QVERIFY2(project->saveAsProject(ours, nullptr), qPrintable(project->errorString()));
        const QString cycleFile = QStringLiteral("cycle.add.xml");
        const QString tlDefs = QDir(ours).filePath(project->tlDefFileName());
        SumoCycle::Signals rows;
        QStringList extra;
        if (cycle) {
            const QString netFile = QDir(ours).filePath(project->netFileName());
            QVERIFY(rows.read(netFile));
            QVERIFY(SumoCycle::writeCycle(tlDefs, netFile, QDir(ours).filePath(cycleFile), &rows));
            extra = SumoCycle::withCycle(QDir(ours).filePath(project->projectFileName()), cycleFile);
        }
        const SumoDrive::Outcome mine =
            SumoDrive::simulate(m_sumo, ours, project->projectFileName(), 600, extra);
        QVERIFY2(mine.ran, qPrintable(mine.output));

        const QSharedPointer<SUMONet> source = exporterWithDemand(&net, kind, zones, flow);
        QVERIFY2(source->saveAsSource(converted, nullptr), qPrintable(source->errorString()));
        QString log;
        QVERIFY2(SumoDrive::convert(m_netconvert, converted, source->nodeFileName(),
                                    source->edgeFileName(), source->connectionFileName(),
                                    source->netFileName(), &log),
                 qPrintable(log));
        QVERIFY2(source->saveTazFile(converted) && source->saveProjectFile(converted),
                 qPrintable(source->errorString()));
        if (cycle) {
            QVERIFY(SumoCycle::writeCycle(tlDefs, QDir(converted).filePath(source->netFileName()),
                                          QDir(converted).filePath(cycleFile), &rows));
            extra = SumoCycle::withCycle(QDir(converted).filePath(source->projectFileName()),
                                         cycleFile);
        }
        const SumoDrive::Outcome theirs =
            SumoDrive::simulate(m_sumo, converted, source->projectFileName(), 600, extra);

        qInfo("ours:       %s", qPrintable(mine.summary()));
        qInfo("netconvert: %s", qPrintable(theirs.summary()));
        *fault = SumoDrive::judge(mine, theirs, 0.95, true, !saturated);
    }

    QString m_sumo;
    QString m_netconvert;
};

KAV_TEST(TestSUMOTable)
#include "tst_sumotable_ext.moc"
