// Networks that load but hold odd pieces export into files that SUMO and
// netconvert accept: a loop edge under a crosswalk, lanes without geometry or
// without lengths after a joining load of a document with full data, with
// detectors near their ends, detectors beyond the ends of their lanes and
// connections. What cannot be exported is left out with a warning naming
// it, or refused with a message naming it.
#include "programrun.h"
#include "sumodrive.h"
#include "tablenets.h"
#include "testregistry.h"

#include "control/ptstop.h"
#include "sumo/sumonet.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace TableNet;
using ProgramRun::Run;
using ProgramRun::run;

namespace {

enum Case {
    LoopUnderCrosswalk,
    JoinedWithoutGeometry,
    JoinedWithoutLengths,
    DetectorsBeyond,
    StopsWithoutLength
};

// The warnings the export gives while one is alive, beside the usual handling.
class WarningLog
{
public:
    WarningLog() : m_previous(qInstallMessageHandler(&WarningLog::handle)) { s_current = this; }
    ~WarningLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList warnings;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (s_current && type == QtWarningMsg && text.startsWith(QLatin1String("SUMO export:"))) {
            s_current->warnings << text;
            return;
        }
        if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, text);
    }
    static WarningLog *s_current;
    QtMessageHandler m_previous;
};
WarningLog *WarningLog::s_current = nullptr;

// Writes the document of built with full data to path, takes the listed
// attributes (alternatives of a regular expression) out of the first lane or
// of every lane, and reads the document into joined by a joining load: with
// full data a lane keeps the geometry and length it reads.
bool joinWithout(Network *built, Network *joined, const QString &path, const QString &attributes,
                 bool everyLane, QString *error)
{
    if (!built->save(path, false, true)) {
        *error = built->errorString();
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    const QRegularExpression lane(QStringLiteral("<Lane\\b[^>]*>"));
    const QRegularExpression attribute(QStringLiteral("\\s(?:%1)=\"[^\"]*\"").arg(attributes));
    int changed = 0;
    for (int from = 0;;) {
        const QRegularExpressionMatch match = lane.match(text, from);
        if (!match.hasMatch())
            break;
        QString element = match.captured();
        element.remove(attribute);
        if (element.size() < match.capturedLength())
            ++changed;
        text.replace(match.capturedStart(), match.capturedLength(), element);
        from = match.capturedStart() + element.size();
        if (!everyLane)
            break;
    }
    if (changed == 0) {
        *error = QStringLiteral("no lane with %1").arg(attributes);
        return false;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
        *error = file.errorString();
        return false;
    }
    file.close();
    if (!joined->load(path, true)) {
        *error = joined->errorString();
        return false;
    }
    return true;
}

// A priority junction of three arms with one odd piece; the ids of the
// objects a refusal may name in *named.
void buildCase(Network *net, Case which, QStringList *named)
{
    const DriveNet::Junction j = addJunction(
        net, QPointF(0, 0), {{0, 1, 1, false}, {180, 1, 1, false}, {270, 1, 1, true}});
    connectNode(net, j.centre);
    switch (which) {
    case JoinedWithoutGeometry:
        break;
    case JoinedWithoutLengths:
        // Detectors near the end of every lane.
        for (Edge *edge : net->findChildren<Edge *>()) {
            for (Lane *lane : edge->lanes())
                addDetector(net, lane, lane->length() - 1, 0.5);
        }
        break;
    case DetectorsBeyond: {
        // A detector 30 m beyond the end of every lane and of every lane
        // connection.
        QList<NetObject *> carriers;
        for (Lane *lane : net->findChildren<Lane *>())
            carriers << lane;
        for (Connection *connection : net->findChildren<Connection *>())
            carriers << connection;
        for (NetObject *carrier : qAsConst(carriers)) {
            auto *lane = qobject_cast<Lane *>(carrier);
            const double length = lane ? lane->length()
                                       : static_cast<Connection *>(carrier)->skeleton().length();
            *named << idOf(addDetector(net, carrier, length + 30, 0.5));
        }
        break;
    }
    case StopsWithoutLength:
        // A stop of no length and one of a negative length on every lane.
        for (Lane *lane : net->findChildren<Lane *>()) {
            for (const double length : {0.0, -5.0}) {
                auto *stop = new PtStop(lane);
                stop->setDistance(length == 0 ? 20 : 40);
                stop->setLength(length);
                net->addItem(stop, 0);
            }
        }
        break;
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
        QTest::addColumn<QString>("warning");
        QTest::newRow("loop edge under a crosswalk")
            << int(LoopUnderCrosswalk) << "^SUMO export: edge -?\\d+ starts and ends at one node";
        QTest::newRow("lanes without geometry after a joining load")
            << int(JoinedWithoutGeometry)
            << "^SUMO export: edge -?\\d+ has a lane without geometry";
        QTest::newRow("detectors on lanes without lengths after a joining load")
            << int(JoinedWithoutLengths) << "";
        // Kept on their lanes, left out or refused: each names the detector.
        QTest::newRow("detectors beyond their lanes")
            << int(DetectorsBeyond) << "^SUMO export: .*detector";
        QTest::newRow("bus stops of no or a negative length") << int(StopsWithoutLength) << "";
    }
    void acceptedBySumoAndNetconvert()
    {
        QFETCH(int, which);
        QFETCH(QString, warning);
        REQUIRE_PROGRAM(m_sumo);
        REQUIRE_PROGRAM(m_netconvert);
        QTemporaryDir dir;
        Network built;
        QStringList named;
        buildCase(&built, Case(which), &named);
        if (QTest::currentTestFailed())
            return;
        // The joining cases: the network's document with full data, with
        // attributes taken out of its lanes, read into an empty network.
        Network joined;
        Network *net = &built;
        if (which == JoinedWithoutGeometry || which == JoinedWithoutLengths) {
            QString error;
            const bool everyLane = which == JoinedWithoutLengths;
            const QString attributes =
                everyLane ? QStringLiteral("length|full_length")
                          : QStringLiteral("skeleton|full_skeleton|shape|length|full_length");
            QVERIFY2(joinWithout(&built, &joined, QDir(dir.path()).filePath("joined.xml"),
                                 attributes, everyLane, &error),
                     qPrintable(error));
            net = &joined;
        }
        QSharedPointer<SUMONet> exporter;
        {
            // What is left out is named in a warning.
            WarningLog log;
            exporter = net->toSUMO();
            QVERIFY2(exporter, qPrintable(net->errorString()));
            const bool saved = exporter->saveAsProject(dir.path(), nullptr);
            if (!saved && !named.isEmpty()) {
                // A refusal names one of the odd objects.
                const QString message = exporter->errorString();
                bool names = false;
                for (const QString &id : qAsConst(named))
                    names = names || message.contains(QRegularExpression("\\b" + id + "\\b"));
                QVERIFY2(names, qPrintable(message));
                return;
            }
            QVERIFY2(saved, qPrintable(exporter->errorString()));
            if (which == DetectorsBeyond) {
                // Warnings, if any, name what they leave out.
                const QRegularExpression named(warning);
                for (const QString &text : qAsConst(log.warnings))
                    QVERIFY2(named.match(text).hasMatch(), qPrintable(text));
            } else if (warning.isEmpty()) {
                QVERIFY2(log.warnings.isEmpty(), qPrintable(log.warnings.join('\n')));
            } else {
                QVERIFY(!log.warnings.isEmpty());
                const QRegularExpression named(warning);
                for (const QString &text : qAsConst(log.warnings))
                    QVERIFY2(named.match(text).hasMatch(), qPrintable(text));
            }
        }
        // SUMO loads the network, its detectors and its bus stops.
        QStringList arguments = {"-n", exporter->netFileName(), "--end", "1", "--no-step-log"};
        QStringList additionals;
        for (const QString &file : {exporter->detectorFileName(), exporter->busStopsFileName()}) {
            if (QFileInfo::exists(QDir(dir.path()).filePath(file)))
                additionals << file;
        }
        if (!additionals.isEmpty())
            arguments << "-a" << additionals.join(',');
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
