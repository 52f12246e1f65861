// The version probe of the legacy exporter against the installed SUMO.
#include "legacysumorun.h"
#include "legacy/sumo/sumonet.h"
#include "testregistry.h"

#include <QtTest>

using namespace LegacySumoRun;

class TestLegacySumoProbeExt : public QObject
{
    Q_OBJECT

private slots:
    void installedSumoIsVersionOne()
    {
        const QString sumo = SUMONet::sumo_exe(false);
        REQUIRE_PROGRAM(sumo);
        const Run version = run(sumo, QString(), {QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        // The dot after the 1 keeps a major version of 10 or more from matching. The text is
        // checked before the probe, so a failure shows whether the program or the probe's answer
        // is at odds.
        QVERIFY2(version.output.contains(QLatin1String("Version 1.")), qPrintable(version.output));
        QVERIFY(SUMONet::isSumoVersionV1());
    }
};

KAV_TEST(TestLegacySumoProbeExt)
#include "tst_probe_ext.moc"
