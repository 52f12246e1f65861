// The exporter's judgement of which pedestrian zones a walk joins agrees with
// SUMO's pedestrian router on the network the exporter wrote: for every
// ordered pair of zones, sumo finds a walk exactly when the exporter says
// there is one.
#include "legacysumorun.h"
#include "sumofixture.h"
#include "testregistry.h"

#include "legacy/sumo/sumonet.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace LegacySumoRun;

namespace {

// Puts the same question to the exporter and to SUMO: can a person walk from one sidewalk to
// another? The test loads or builds a network, saves it as a SUMO project, maps each sidewalk that
// has a zone to its source and sink edges, and writes one person per pair of sidewalks into a
// route file. One sumo run then names the pairs it cannot route, and each pair is compared with
// walkJoins. The project has to be saved before sumo runs, because the run reads the network file
// from that directory.
const QString sample = QStringLiteral(KAV_SOURCE_DIR "/examples/legacy-junction.kvl");

// The legacy sample with only its north-west walking area: the other
// crosswalk ends enter and leave their crossings through walking areas of
// their own.
bool loadSampleWithOneCorner(Kavrel &net, const QTemporaryDir &dir)
{
    QFile in(sample);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(in.readAll());
    const QString before = text;
    // The lazy match ends at the first closing tag, so each match takes out one area; a greedy one
    // would run to the last closing tag and could swallow the corner to be kept. The dot has to
    // match line breaks because the element may span lines.
    text.remove(QRegularExpression(QStringLiteral("<WalkingArea name=\"(North-east|South-east|"
                                                  "South-west) corner\".*?</WalkingArea>\\s*"),
                                   QRegularExpression::DotMatchesEverythingOption));
    // Fails the row when nothing was removed or the north-west corner is gone, since the full
    // sample would otherwise run under this row's name.
    if (text.size() >= before.size() || !text.contains(QLatin1String("North-west corner")))
        return false;
    const QString path = dir.filePath(QStringLiteral("one-corner.kvl"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0)
        return false;
    // Closing flushes the buffered text, which must be on disk before the network opens the same
    // file by its path.
    out.close();
    return net.load(path);
}

} // namespace

class TestLegacyWalkExt : public QObject
{
    Q_OBJECT
private slots:
    void walkJoinsAsSumoWalks_data()
    {
        QTest::addColumn<QString>("network");
        QTest::addColumn<bool>("allWalk");
        QTest::newRow("legacy sample") << "sample" << true;
        QTest::newRow("legacy sample with one corner") << "sample with one corner" << false;
        QTest::newRow("crossings without walking areas") << "crossings" << false;
        QTest::newRow("a corner joining a crossing and a sidewalk") << "north-west corner" << false;
        QTest::newRow("sidewalk links beside walking areas") << "link to the south" << false;
        QTest::newRow("no walking areas") << "no crosswalks" << true;
    }

    void walkJoinsAsSumoWalks()
    {
        QFETCH(QString, network);
        QFETCH(bool, allWalk);
        const QString sumo = sumoProgram(QStringLiteral("sumo"));
        REQUIRE_PROGRAM(sumo);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SumoFixture f;
        if (network == QLatin1String("sample")) {
            QVERIFY(f.net.load(sample));
        } else if (network == QLatin1String("sample with one corner")) {
            QVERIFY(loadSampleWithOneCorner(f.net, dir));
        } else {
            // Only the "no crosswalks" row passes false. The "crossings" row matches neither
            // branch below and so runs on the network just as it is built here.
            f.buildSidewalkCross(network != QLatin1String("no crosswalks"));
            if (network == QLatin1String("north-west corner")) {
                WalkingArea *corner = f.walkingArea();
                corner->addCrossWalk(f.cwNorth, f.northEdge->lane(0), true);
                corner->addStopline(f.westEdge->lane(3)->startline());
            } else if (network == QLatin1String("link to the south")) {
                f.connect(f.northEdge->lane(0), f.southEdge->lane(3));
                f.connect(f.westEdge->lane(0), f.northEdge->lane(3));
            }
        }
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        QVERIFY2(exporter->saveAsProject(dir.path()), qPrintable(exporter->errorString()));
        const SUMONetPrivate &m = *SUMONetPrivate::of(exporter.data());

        // Every sidewalk with a zone, and the edges od2trips takes for it.
        QList<Lane *> lanes;
        // The first id is the edge a walk starts on, the second the edge it ends on. A walk from A
        // to B uses A's first and B's second, so the two directions of a pair are separate
        // questions.
        QHash<Lane *, QPair<QString, QString>> zoneEdges;
        for (Lane *lane : f.net.findChildren<Lane *>()) {
            const QString zone = exporter->lane2tazName(lane);
            if (zone.isEmpty())
                continue;
            for (const SUMONetPrivate::TazRecord *taz : m.tazRecords) {
                if (taz->id == zone && taz->source && taz->sink)
                    zoneEdges.insert(lane, {taz->source->id(), taz->sink->id()});
            }
            // A sidewalk whose zone has no record with both a source and a sink fails the test
            // instead of quietly dropping out of the comparison.
            QVERIFY(zoneEdges.contains(lane));
            lanes << lane;
        }
        QVERIFY(lanes.size() >= 4);

        // A person for every pair of zones on different edges.
        QByteArray persons("<routes>\n");
        QList<QPair<Lane *, Lane *>> pairs;
        for (Lane *from : qAsConst(lanes)) {
            for (Lane *to : qAsConst(lanes)) {
                const QString source = zoneEdges.value(from).first;
                const QString sink = zoneEdges.value(to).second;
                // Edges are compared, not lanes: a sidewalk paired with itself is left out only if
                // its source and sink are the same edge.
                if (source == sink)
                    continue;
                pairs.append(qMakePair(from, to));
                // The pair is already appended, so the ids start at p1. Source and sink go into
                // one arg call, which keeps a percent sign in an edge id from being taken for a
                // placeholder.
                persons += QStringLiteral("<person id=\"p%1\" depart=\"0\"><walk from=\"%2\" "
                                          "to=\"%3\"/></person>\n")
                               .arg(pairs.size())
                               .arg(source, sink)
                               .toUtf8();
            }
        }
        persons += "</routes>\n";
        QFile file(dir.filePath(QStringLiteral("walks.rou.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(persons);
        file.close();
        // With --ignore-route-errors sumo carries on past a person it cannot route, so a single
        // run reports on all pairs. Everyone departs at 0, so the run can end at 2 without waiting
        // for walks to finish.
        const Run result = run(sumo, dir.path(),
                               {QStringLiteral("-n"), exporter->netFileName(), QStringLiteral("-r"),
                                QStringLiteral("walks.rou.xml"), QStringLiteral("--ignore-route-errors"),
                                QStringLiteral("--no-step-log"), QStringLiteral("--end"),
                                QStringLiteral("2")});
        // A pair counts as walkable when sumo does not complain about it, so a run that failed
        // early would look like a network where everything is joined.
        QVERIFY2(result.exitCode == 0, qPrintable(result.output));
        // SUMO's router names each pair of edges it finds no walk between.
        QSet<QPair<QString, QString>> unwalked;
        // The connector suffixes stay outside the captures: 'a_depart_connector' yields a, which
        // can be compared with the edge ids in zoneEdges.
        const QRegularExpression noWalk(QStringLiteral(
            "No connection between edge '([^']*)_depart_connector' and edge '([^']*)_arrival_connector'"));
        for (auto it = noWalk.globalMatch(result.output); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            unwalked.insert({match.captured(1), match.captured(2)});
        }
        QStringList differences;
        int walks = 0;
        for (const auto &pair : qAsConst(pairs)) {
            const bool sumoWalks =
                !unwalked.contains({zoneEdges.value(pair.first).first, zoneEdges.value(pair.second).second});
            const bool exporterWalks = exporter->walkJoins(pair.first, pair.second);
            walks += sumoWalks ? 1 : 0;
            if (sumoWalks != exporterWalks)
                differences << QStringLiteral("%1 -> %2: SUMO %3, exporter %4")
                                   .arg(zoneEdges.value(pair.first).first,
                                        zoneEdges.value(pair.second).second)
                                   .arg(sumoWalks)
                                   .arg(exporterWalks);
        }
        QCOMPARE(differences, QStringList());
        // Without this, a row expecting unjoined pairs would pass even if sumo and the exporter
        // both found no walk at all.
        QVERIFY(walks > 0);
        // True asks for a walk between every pair, false for at least one pair without. With 12
        // pairs, 12 walks fit only a true row, and 5 walks only a false one.
        QCOMPARE(walks == pairs.size(), allWalk);
    }
};

KAV_TEST(TestLegacyWalkExt)
#include "tst_walk_ext.moc"
