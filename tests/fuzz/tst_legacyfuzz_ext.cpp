// The legacy export of fuzzed documents judged by SUMO: the seed documents of
// the fuzz test, a sample of its mutated cases and the edited fixtures of the
// export's classes of fault, each read into an empty network (the fixtures,
// the edited fixtures and the sample also joined into the four-arm network). What
// loads is exported as a SUMO project, which sumo runs, and as converter
// input, which netconvert builds; an export that is refused names the
// object it cannot write.
#include "legacyfuzzcases.h"
#include "legacysumorun.h"
#include "testregistry.h"

#include "legacy/road/edge.h"
#include "legacy/sumo/sumonet.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace FuzzDocuments;
using LegacySumoRun::sumoProgram;

namespace {

// How many of every hundred mutated cases are exported.
constexpr int sampledCases = 6;

} // namespace

class TestLegacyFuzzExt : public QObject
{
    Q_OBJECT

    QString m_sumo;
    QString m_netconvert;

private slots:
    void initTestCase()
    {
        m_sumo = sumoProgram(QStringLiteral("sumo"));
        m_netconvert = sumoProgram(QStringLiteral("netconvert"));
    }

    void exports_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("join");
        QTest::addColumn<QString>("refusal");

        const auto both = [](const QString &tag, const QByteArray &document,
                             const QString &refusal = QString()) {
            QTest::newRow(qPrintable(tag)) << document << false << refusal;
            QTest::newRow(qPrintable(tag + QStringLiteral(", joined"))) << document << true << refusal;
        };
        // A split beyond its lane's end, a bus stop on a wide lane, a lane
        // connected to itself at a loop.
        both(QStringLiteral("split beyond the lane's end"),
             LegacyFuzz::edited(QStringLiteral("straight-road.kvl"),
                                {"<Split id=\"4113\" dist=\"200.000\"",
                                 "<Split id=\"4113\" dist=\"-50.000\""}));
        both(QStringLiteral("split beyond a backward lane's end"),
             LegacyFuzz::edited(QStringLiteral("straight-road.kvl"),
                                {"<Split id=\"4117\" dist=\"100.000\"",
                                 "<Split id=\"4117\" dist=\"-1.000\""}));
        both(QStringLiteral("split beyond the lane's start"),
             LegacyFuzz::edited(QStringLiteral("straight-road.kvl"),
                                {"<Split id=\"4113\" dist=\"200.000\"",
                                 "<Split id=\"4113\" dist=\"5000.000\""}));
        both(QStringLiteral("bus stop on a wide lane"),
             LegacyFuzz::edited(QStringLiteral("four-arms.kvl"),
                                {"<Lane id=\"103\" width=\"3.500\"",
                                 "<Lane id=\"103\" width=\"40.000\""}));

        // Offsets that take a path or a lane beyond the map: refused, where
        // the export wrote shapes of "inf" and without points.
        const QString beyondMap = QStringLiteral("lies beyond the map: the network cannot be exported");
        both(QStringLiteral("connection end offset -1e8"),
             LegacyFuzz::edited(QStringLiteral("four-arms.kvl"),
                                {"<Connection id=\"504\" from=\"108\" to=\"103\"/>",
                                 "<Connection id=\"504\" from=\"108\" to=\"103\" "
                                 "end_offset=\"-1e8\"/>"}),
             beyondMap);
        both(QStringLiteral("lane offset 1e8"),
             LegacyFuzz::edited(QStringLiteral("four-arms.kvl"),
                                {"<Lane id=\"101\" width=\"3.500\"",
                                 "<Lane id=\"101\" width=\"3.500\" offset=\"1e8\""}),
             beyondMap);

        // Bus stops that cannot lie on their lane as they are: no length, a
        // negative one, and a lane that its junctions take up.
        for (const char *length : {"0", "-5", "0.04"}) {
            both(QStringLiteral("bus stop of length %1").arg(QLatin1String(length)),
                 LegacyFuzz::edited(QStringLiteral("four-arms.kvl"),
                                    {"<PtStop name=\"Museum\" id=\"921\"",
                                     QStringLiteral("<PtStop id=\"-10\" length=\"%1\"").arg(QLatin1String(length))}));
        }
        for (const char *width : {"50.000", "80.000", "200.000"}) {
            both(QStringLiteral("bus stop on a lane %1 m wide").arg(QLatin1String(width)),
                 LegacyFuzz::edited(QStringLiteral("four-arms.kvl"),
                                    {"<Lane id=\"103\" width=\"3.500\"",
                                     QStringLiteral("<Lane id=\"103\" width=\"%1\"").arg(QLatin1String(width))}));
        }

        both(QStringLiteral("lane connected to itself at a loop"),
             LegacyFuzz::edited(QStringLiteral("four-arms.kvl"), LegacyFuzz::selfConnection()));

        for (const QString &name : LegacyFuzz::fixtureNames())
            both(name, LegacyFuzz::fixture(name));
        // The other seed documents of the fuzz test (the sample and what the
        // network writes of the fixtures), read into an empty network.
        const QList<LegacyFuzz::SeedDocument> seeds = LegacyFuzz::seedDocuments();
        for (const LegacyFuzz::SeedDocument &seed : seeds) {
            if (!LegacyFuzz::fixtureNames().contains(seed.name))
                QTest::newRow(qPrintable(QStringLiteral("seed ") + seed.name)) << seed.text << false << QString();
        }
        // The cases of the fuzz test: the first ones, where the seed
        // documents take turns, six of every hundred that the fuzz test runs.
        FuzzDocuments::Mutator mutator = LegacyFuzz::mutator();
        const int sampled = LegacyFuzz::mutatedCaseCount() * sampledCases / 100;
        for (int i = 0; i < sampled; ++i) {
            const LegacyFuzz::SeedDocument &seed = seeds.at(i % seeds.size());
            both(QStringLiteral("%1 case %2").arg(seed.name).arg(i), mutator.mutate(seed.text));
        }
    }

    void exports()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, join);
        QFETCH(QString, refusal);
        REQUIRE_PROGRAM(m_sumo);
        REQUIRE_PROGRAM(m_netconvert);
        QVERIFY(!document.isEmpty());

        Kavrel net;
        {
            const QuietWarnings quiet;
            if (join)
                QVERIFY(loadText(net, LegacyFuzz::fixture(QStringLiteral("four-arms.kvl"))));
            if (!loadText(net, document, join))
                return; // the fuzz test judges the refusal
            QMetaObject::invokeMethod(&net, "updateGeometry");
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QSharedPointer<SUMONet> exporter = net.toSUMO();
        if (!exporter) {
            QVERIFY2(!refusal.isEmpty() && net.errorString().contains(refusal),
                     qPrintable(net.errorString()));
            return;
        }
        QTemporaryDir project;
        QVERIFY(project.isValid());
        project.setAutoRemove(!qEnvironmentVariableIsSet("KAV_KEEP_EXPORT"));
        QVERIFY2(exporter->saveAsProject(project.path()), qPrintable(exporter->errorString()));
        const ProgramRun::Run sumo = ProgramRun::run(
            m_sumo, project.path(),
            {"-c", exporter->projectFileName(), "--end", "60", "--no-step-log", "true"});
        QVERIFY2(sumo.exitCode == 0 && !sumo.output.contains(QLatin1String("Error:")),
                 qPrintable(project.path() + QStringLiteral(":\n") + sumo.output));

        // netconvert builds no network without edges.
        if (net.findChildren<Edge *>().isEmpty())
            return;
        QTemporaryDir source;
        QVERIFY(source.isValid());
        source.setAutoRemove(!qEnvironmentVariableIsSet("KAV_KEEP_EXPORT"));
        QVERIFY2(exporter->saveAsSource(source.path()), qPrintable(exporter->errorString()));
        const ProgramRun::Run convert = ProgramRun::run(
            m_netconvert, source.path(),
            {"-n", exporter->nodeFileName(), "-e", exporter->edgeFileName(), "-x",
             exporter->connectionFileName(), "-o", "converted.net.xml"});
        QVERIFY2(convert.exitCode == 0 && !convert.output.contains(QLatin1String("Error:")),
                 qPrintable(source.path() + QStringLiteral(":\n") + convert.output));
    }
};

KAV_TEST(TestLegacyFuzzExt)
#include "tst_legacyfuzz_ext.moc"
