// Where the arms of a junction leave no main road to tell by their give-way
// flags, angles and lanes, our export takes the one netconvert's build of our
// converter input takes: the straight movements that go first are the same in
// both networks.
#include "drivenets.h"
#include "programrun.h"
#include "sumodrive.h"
#include "testregistry.h"

#include "sumo/sumonet.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace SumoFixture;

namespace {

// The from-edges of the straight links at a priority junction that go first
// ("M"), sorted.
QStringList majorStraights(const QString &netFile, const QString &junction)
{
    QFile file(netFile);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read ") + netFile};
    QHash<QString, QString> edgeTo;
    QStringList major;
    QXmlStreamReader r(&file);
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = r.attributes();
        if (r.name() == QLatin1String("edge") && !a.value("to").isEmpty()) {
            edgeTo.insert(a.value("id").toString(), a.value("to").toString());
        } else if (r.name() == QLatin1String("connection") && a.value("dir") == QLatin1String("s")
                   && !a.value("via").isEmpty() && a.value("state") == QLatin1String("M")) {
            const QString from = a.value("from").toString();
            if (edgeTo.value(from) == junction && !major.contains(from))
                major << from;
        }
    }
    major.sort();
    return major;
}

} // namespace

class TestSUMOMainRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_netconvert = SUMONet::sumo_tool_path(QStringLiteral("netconvert")); }

    void sameAsNetconvert_data()
    {
        QTest::addColumn<int>("lanes");
        QTest::newRow("one lane each way") << 1;
        QTest::newRow("two lanes each way") << 2;
        QTest::newRow("three lanes each way") << 3;
    }
    void sameAsNetconvert()
    {
        QFETCH(int, lanes);
        REQUIRE_PROGRAM(m_netconvert);
        QTemporaryDir dir;
        // Four equal arms to the north, east, south and west, none giving
        // way: the two roads tie exactly, in netconvert too.
        Network net;
        QList<DriveNet::Arm> arms;
        for (double angle : {0.0, 90.0, 180.0, 270.0})
            arms.append({angle, lanes, lanes, false});
        const DriveNet::Junction j = DriveNet::addJunction(&net, QPointF(0, 0), arms);
        DriveNet::connectNode(&net, j.centre);
        const QString junction = QString::number(j.centre->id());

        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        QVERIFY2(exporter->saveAsProject(dir.path(), nullptr), qPrintable(exporter->errorString()));
        const QStringList ours =
            majorStraights(QDir(dir.path()).filePath(exporter->netFileName()), junction);
        const QString converted = QDir(dir.path()).filePath(QStringLiteral("netconvert"));
        QVERIFY(QDir().mkpath(converted));
        QVERIFY2(exporter->saveAsSource(converted, nullptr), qPrintable(exporter->errorString()));
        QString log;
        QVERIFY2(SumoDrive::convert(m_netconvert, converted, exporter->nodeFileName(),
                                    exporter->edgeFileName(), exporter->connectionFileName(),
                                    exporter->netFileName(), &log),
                 qPrintable(log));
        const QStringList theirs =
            majorStraights(QDir(converted).filePath(exporter->netFileName()), junction);
        // One road goes first, in both directions.
        QCOMPARE(ours.size(), 2);
        QCOMPARE(ours, theirs);
    }

private:
    QString m_netconvert;
};

KAV_TEST(TestSUMOMainRoad)
#include "tst_sumomainroad_ext.moc"
