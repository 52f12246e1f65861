// The legacy export's converter input of every legacy fixture document,
// converted by the installed netconvert, read back, written and converted
// again, and the converted network run by SUMO.
#include "legacysumorun.h"
#include "legacy/control/detector.h"
#include "sumofixture.h"
#include "legacy/sumo/sumonet.h"
#include "legacy/sumo/sumonet_p.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace LegacySumoRun;

namespace {

// What the programs print for the fixtures and why it is no fault of the
// export (see each pattern). Any other line of output fails the test.
const QList<QRegularExpression> &acceptedLines()
{
    static const QList<QRegularExpression> lines = {
        // Progress lines of SUMO's own.
        QRegularExpression(QStringLiteral("^Success\\.$")),
        QRegularExpression(QStringLiteral("^Loading net-file from .* done \\(\\d+ms\\)\\.$")),
        QRegularExpression(QStringLiteral("^Loading done\\.$")),
        QRegularExpression(QStringLiteral("^Simulation .*(started|ended) .*$")),
        QRegularExpression(QStringLiteral("^Simulation ended at time: .*$")),
        QRegularExpression(QStringLiteral("^Reason: .*$")),
        QRegularExpression(QStringLiteral("^Performance:.*$")),
        QRegularExpression(QStringLiteral("^ .*$")),
        QRegularExpression(QStringLiteral("^Vehicles:.*$")),
        QRegularExpression(QStringLiteral("^Statistics.*$")),
        QRegularExpression(QStringLiteral("^DijkstraRouter answered .*$")),
        // Crossings whose ends have no walking area: the converter builds
        // walking areas only beside pedestrian lanes, the fixtures' roads
        // have none, and the network's own walking areas have no form in
        // the converter's input.
        QRegularExpression(QStringLiteral("^Warning: Discarding invalid crossing ':\\d+_c\\d+' at "
                                          "junction '\\d+' with edges \\[[-\\w ]+\\] \\(no "
                                          "walkingarea found\\)\\.$")),
        QRegularExpression(QStringLiteral("^Warning: Invalid pedestrian topology: crossing "
                                          "':\\d+_c\\d+' across \\[[-\\w ]+\\] has no target\\.$")),
    };
    return lines;
}

// The values of one attribute of the elements of that name in an XML file.
QStringList attributeValues(const QString &path, const QString &element, const QString &attribute)
{
    QStringList values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == element)
            values << reader.attributes().value(attribute).toString();
    }
    return values;
}

// The length of every lane of a SUMO network file, by lane id.
QHash<QString, double> laneLengths(const QString &path)
{
    QHash<QString, double> lengths;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lengths;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("lane"))
            lengths.insert(reader.attributes().value(QLatin1String("id")).toString(),
                           reader.attributes().value(QLatin1String("length")).toDouble());
    }
    return lengths;
}

QStringList unexpectedLines(const QString &output)
{
    QStringList unexpected;
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        bool accepted = false;
        for (const QRegularExpression &pattern : acceptedLines())
            accepted = accepted || pattern.match(line).hasMatch();
        if (!accepted)
            unexpected << line;
    }
    return unexpected;
}

} // namespace

class TestLegacySumoSourceExt : public QObject
{
    Q_OBJECT

private slots:
    void convertReadBackAndRun_data()
    {
        QTest::addColumn<QString>("name");
        // A lane given a loop 1 m before its stop line, where the converter
        // cuts the lane short at its junction; 0 for none.
        QTest::addColumn<int>("loopLane");
        QTest::newRow("straight road") << "straight-road" << 0;
        QTest::newRow("T junction") << "t-junction" << 0;
        QTest::newRow("four arms") << "four-arms" << 0;
        QTest::newRow("dead end") << "dead-end" << 0;
        QTest::newRow("T junction, loop at a stop line") << "t-junction" << 2111;
    }

    void convertReadBackAndRun()
    {
        QFETCH(QString, name);
        QFETCH(int, loopLane);
        const QString netconvert = sumoProgram(QStringLiteral("netconvert"));
        REQUIRE_PROGRAM(netconvert);
        const QString sumo = sumoProgram(QStringLiteral("sumo"));
        REQUIRE_PROGRAM(sumo);

        SumoFixture f;
        QVERIFY2(f.net.load(QStringLiteral(KAV_FIXTURES_DIR "/legacy/%1.kvl").arg(name)),
                 qPrintable(f.net.errorString()));
        if (loopLane) {
            auto *lane = qobject_cast<Lane *>(f.net.findObject(loopLane));
            QVERIFY(lane);
            auto *loop = new Detector(lane);
            loop->setDistance(-1);
            f.net.addItem(loop, 0);
        }
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY2(exporter->saveAsSource(dir.path()), qPrintable(exporter->errorString()));

        const QStringList convert = {
            QStringLiteral("-n"),     exporter->nodeFileName(), QStringLiteral("-e"),
            exporter->edgeFileName(), QStringLiteral("-x"),     exporter->connectionFileName(),
            QStringLiteral("-o"),     exporter->netFileName(),  QStringLiteral("--no-turnarounds"),
            QStringLiteral("true")};
        const QString netFile = QDir(dir.path()).filePath(exporter->netFileName());
        const Run first = run(netconvert, dir.path(), convert);
        if (!first.output.isEmpty())
            qInfo("netconvert, first run:\n%s", qPrintable(first.output));
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(unexpectedLines(first.output), QStringList());
        QVERIFY(QFileInfo(netFile).size() > 0);

        // The converter keeps the normal lanes about as long as the model
        // has them: a lane shape written against its edge gives lanes a few
        // centimetres long.
        const QHash<QString, double> converted = laneLengths(netFile);
        const SUMONetPrivate &m = *SUMONetPrivate::of(exporter.data());
        for (const SUMOEdge *edge : m.edges) {
            for (const QSharedPointer<SUMOLane> &lane : edge->lanes()) {
                const double modelLength = lane->shape().length();
                QVERIFY2(converted.contains(lane->id()), qPrintable(lane->id()));
                QVERIFY2(converted.value(lane->id()) > modelLength / 2,
                         qPrintable(QStringLiteral("%1: %2 m of %3 m")
                                        .arg(lane->id())
                                        .arg(converted.value(lane->id()))
                                        .arg(modelLength)));
            }
        }

        QVERIFY2(exporter->reprocessSource(dir.path()), qPrintable(exporter->errorString()));
        QCOMPARE(exporter->errorString(), QString());
        // The custom shapes name lanes of the converted network.
        const QStringList lanes =
            attributeValues(netFile, QStringLiteral("lane"), QStringLiteral("id"));
        const QStringList shapes =
            attributeValues(QDir(dir.path()).filePath(exporter->connectionFileName()),
                            QStringLiteral("customShape"), QStringLiteral("id"));
        qInfo("custom shapes: %s", qPrintable(shapes.join(QLatin1Char(' '))));
        for (const QString &shape : shapes)
            QVERIFY2(lanes.contains(shape), qPrintable(shape));
        const Run second = run(netconvert, dir.path(), convert);
        if (!second.output.isEmpty())
            qInfo("netconvert, second run:\n%s", qPrintable(second.output));
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(unexpectedLines(second.output), QStringList());

        // The detector and bus-stop files written beside the input name
        // lanes of the converted network, at positions on them.
        QStringList arguments = {
            QStringLiteral("-n"), exporter->netFileName(),         QStringLiteral("--end"),
            QStringLiteral("30"), QStringLiteral("--no-step-log"), QStringLiteral("true")};
        QStringList additional;
        for (const QString &file : {exporter->detectorFileName(), exporter->busStopsFileName()}) {
            if (QFileInfo::exists(QDir(dir.path()).filePath(file)))
                additional << file;
        }
        if (!additional.isEmpty())
            arguments << QStringLiteral("-a") << additional.join(QLatin1Char(','));
        const Run simulation = run(sumo, dir.path(), arguments);
        if (!simulation.output.isEmpty())
            qInfo("sumo:\n%s", qPrintable(simulation.output));
        QCOMPARE(simulation.exitCode, 0);
        QVERIFY2(!simulation.output.contains(QLatin1String("Error")),
                 qPrintable(simulation.output));
        QCOMPARE(unexpectedLines(simulation.output), QStringList());
    }
};

KAV_TEST(TestLegacySumoSourceExt)
#include "tst_source_ext.moc"
