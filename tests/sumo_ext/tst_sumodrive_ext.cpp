// Varied networks exported and driven in SUMO: cars flow between every two
// zones without colliding at priority junctions, the right of way agrees
// with the one netconvert builds from the converter input of the same
// network, and detectors land where SUMO's networks have the movements.
#include "drivenets.h"
#include "programrun.h"
#include "sumorun.h"
#include "testregistry.h"

#include "sumo/platform.h"
#include "sumo/sumonet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineF>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace DriveNet;
using ProgramRun::Run;
using ProgramRun::run;

namespace {


// What a SUMO network file says about junctions and links.
struct NetFile
{
    struct Junction
    {
        QString type;
        QStringList incLanes;
        QStringList intLanes;
        QStringList foes;     // by request index
        QStringList response; // by request index
    };
    struct Link
    {
        QString from; // lane ids
        QString to;
        QString via;
        QString dir;
        QString state;
    };
    QHash<QString, Junction> junctions;
    QList<Link> links;
    QHash<QString, QString> laneFunction; // lane id -> its edge's function
    QHash<QString, QString> edgeTo;
    QHash<QString, QVector<QPointF>> laneShape;

    bool read(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QXmlStreamReader r(&file);
        QString function;
        QString junction;
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement())
                continue;
            const QXmlStreamAttributes a = r.attributes();
            auto value = [&a](const char *name) { return a.value(QLatin1String(name)).toString(); };
            if (r.name() == QLatin1String("edge")) {
                function = value("function");
                edgeTo.insert(value("id"), value("to"));
            } else if (r.name() == QLatin1String("lane")) {
                laneFunction.insert(value("id"), function);
                QVector<QPointF> points;
                const QStringList pairs = value("shape").split(' ', Qt::SkipEmptyParts);
                for (const QString &pair : pairs) {
                    const QStringList xy = pair.split(',');
                    if (xy.size() == 2)
                        points << QPointF(xy.at(0).toDouble(), xy.at(1).toDouble());
                }
                laneShape.insert(value("id"), points);
            } else if (r.name() == QLatin1String("junction")) {
                junction = value("id");
                Junction &j = junctions[junction];
                j.type = value("type");
                j.incLanes = value("incLanes").split(' ', Qt::SkipEmptyParts);
                j.intLanes = value("intLanes").split(' ', Qt::SkipEmptyParts);
            } else if (r.name() == QLatin1String("request")) {
                Junction &j = junctions[junction];
                const int index = value("index").toInt();
                while (j.foes.size() <= index) {
                    j.foes << QString();
                    j.response << QString();
                }
                j.foes[index] = value("foes");
                j.response[index] = value("response");
            } else if (r.name() == QLatin1String("connection")) {
                Link link;
                link.from = value("from") + '_' + value("fromLane");
                link.to = value("to") + '_' + value("toLane");
                link.via = value("via");
                link.dir = value("dir");
                link.state = value("state");
                links << link;
            }
        }
        return !r.hasError();
    }

    // The links of a junction in request order: lane by lane of its
    // incoming lanes, each lane's links in file order; the links from a
    // walking area onto a sidewalk take no part.
    QList<Link> requestLinks(const QString &junction) const
    {
        QList<Link> list;
        for (const QString &lane : junctions.value(junction).incLanes) {
            for (const Link &link : links) {
                if (link.from != lane)
                    continue;
                if (laneFunction.value(lane) == QLatin1String("walkingarea")
                    && laneFunction.value(link.to) != QLatin1String("crossing"))
                    continue;
                if (laneFunction.value(link.to) == QLatin1String("walkingarea"))
                    continue;
                list << link;
            }
        }
        return list;
    }

    // The path of a link through the junction: its internal lane, and the
    // one after it where the movement is split.
    QVector<QPointF> path(const Link &link) const
    {
        QVector<QPointF> points = laneShape.value(link.via);
        for (const Link &onward : links) {
            if (onward.from == link.via && !onward.via.isEmpty()) {
                points += laneShape.value(onward.via);
                break;
            }
        }
        return points;
    }

    static bool bit(const QString &row, int k)
    {
        return k < row.size() && row.at(row.size() - 1 - k) == QLatin1Char('1');
    }
};

// Points every half metre along a path, with the distance of each.
QVector<QPair<double, QPointF>> samples(const QVector<QPointF> &path)
{
    QVector<QPair<double, QPointF>> list;
    double along = 0;
    for (int i = 1; i < path.size(); ++i) {
        const QLineF segment(path.at(i - 1), path.at(i));
        const int steps = qMax(1, int(segment.length() / 0.5));
        for (int k = 0; k < steps; ++k)
            list << qMakePair(along + segment.length() * k / steps, segment.pointAt(double(k) / steps));
        along += segment.length();
    }
    if (!path.isEmpty())
        list << qMakePair(along, path.constLast());
    return list;
}

// Whether two paths pass each other running against each other, both well
// inside the junction where they come closest: oncoming traffic, as two
// opposite left turns, which passes as on a two-way road.
bool oncoming(const QVector<QPointF> &p, const QVector<QPointF> &q)
{
    const auto a = samples(p);
    const auto b = samples(q);
    if (a.size() < 2 || b.size() < 2)
        return false;
    int bestA = 0;
    int bestB = 0;
    double best = 1e9;
    for (int i = 0; i < a.size(); ++i) {
        for (int k = 0; k < b.size(); ++k) {
            const QPointF d = a.at(i).second - b.at(k).second;
            if (std::hypot(d.x(), d.y()) < best) {
                best = std::hypot(d.x(), d.y());
                bestA = i;
                bestB = k;
            }
        }
    }
    auto inside = [](const QVector<QPair<double, QPointF>> &s, int i) {
        return s.at(i).first > 1.0 && s.at(i).first < s.constLast().first - 1.0;
    };
    if (!inside(a, bestA) || !inside(b, bestB))
        return false;
    const QPointF da = a.at(bestA + 1).second - a.at(bestA - 1).second;
    const QPointF db = b.at(bestB + 1).second - b.at(bestB - 1).second;
    return QPointF::dotProduct(da, db) < -0.5 * std::hypot(da.x(), da.y()) * std::hypot(db.x(), db.y());
}

// Collisions SUMO reported, each with the junction on whose internal lane
// it happened (empty for one on a normal lane).
QStringList collisionJunctions(const QString &output)
{
    static const QRegularExpression collision(
        QStringLiteral("collision with .*lane='?:?([^',]*)"));
    QStringList list;
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (!line.contains(QLatin1String("collision with")))
            continue;
        static const QRegularExpression lane(QStringLiteral("lane=':([^_']+)_"));
        const QRegularExpressionMatch m = lane.match(line);
        list << (m.hasMatch() ? m.captured(1) : QString());
    }
    return list;
}

// A network of the table with its zones, and flows between every two
// zones linked through the network.
QSharedPointer<SUMONet> exportWithFlows(Network *net, Kind kind, int vehiclesPerHour)
{
    build(net, kind);
    const QList<Taz *> zones = addZones(net);
    const QSharedPointer<SUMONet> exporter = net->toSUMO();
    for (Taz *a : zones) {
        for (Taz *b : zones) {
            if (a != b && reaches(a, b))
                exporter->addFlow(a, b, 0, vehiclesPerHour, Lane::vcPassenger);
        }
    }
    exporter->setExperimentTime(600);
    return exporter;
}

void tableOfNetworks()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("three-arm priority") << int(ThreeArmPriority);
    QTest::newRow("four-arm priority") << int(FourArmPriority);
    QTest::newRow("five-arm priority") << int(FiveArmPriority);
    QTest::newRow("two junctions 14 m apart") << int(TwoJunctionsClose);
    QTest::newRow("one-way grid, four-lane arterial") << int(OneWayGrid);
    QTest::newRow("pedestrian arm with crosswalks") << int(PedestrianArm);
    QTest::newRow("signalised, overlapping greens") << int(SignalisedOverlap);
}

} // namespace

class TestSUMODrive : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_sumo = SUMONet::sumo_exe(false);
        m_netconvert = SUMONet::sumo_tool_path(QStringLiteral("netconvert"));
    }

    // Cars flow between every two zones for ten minutes; SUMO checks the
    // junctions for collisions and finds none at a priority junction.
    void driveWithoutCollisions_data() { tableOfNetworks(); }
    void driveWithoutCollisions()
    {
        QFETCH(int, kind);
        REQUIRE_PROGRAM(m_sumo);
        QTemporaryDir dir;
        Network net;
        const QSharedPointer<SUMONet> exporter = exportWithFlows(&net, Kind(kind), 150);
        QVERIFY2(exporter->saveAsProject(dir.path(), nullptr), qPrintable(exporter->errorString()));
        NetFile netFile;
        QVERIFY(netFile.read(dir.filePath(exporter->netFileName())));

        const Run sumo = run(m_sumo, dir.path(),
                             {"-c", exporter->projectFileName(), "--end", "600", "--no-step-log",
                              "--collision.check-junctions", "true", "--duration-log.statistics"});
        VERIFY_RUN(sumo);
        static const QRegularExpression inserted("Inserted: (\\d+)");
        const QRegularExpressionMatch m = inserted.match(sumo.output);
        QVERIFY2(m.hasMatch() && m.captured(1).toInt() > 50, qPrintable(sumo.output));
        const QStringList where = collisionJunctions(sumo.output);
        int atPriority = 0;
        for (const QString &junction : where) {
            if (netFile.junctions.value(junction).type == QLatin1String("priority"))
                ++atPriority;
        }
        qInfo("inserted %s, collisions %d, at priority junctions %d",
              qPrintable(m.captured(1)), int(where.size()), atPriority);
        QVERIFY2(atPriority == 0, qPrintable(sumo.output));
    }

    // netconvert builds a network from the converter input of the same
    // network: every two links it makes foes are foes in the exported
    // network file too, and no two links from one lane are foes there.
    void foesAgreeWithNetconvert_data() { tableOfNetworks(); }
    void foesAgreeWithNetconvert()
    {
        QFETCH(int, kind);
        REQUIRE_PROGRAM(m_netconvert);
        QTemporaryDir dir;
        Network net;
        build(&net, Kind(kind));
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        QVERIFY2(exporter->saveAsProject(dir.path(), nullptr), qPrintable(exporter->errorString()));
        QVERIFY2(exporter->saveAsSource(dir.path(), nullptr), qPrintable(exporter->errorString()));
        const Run convert =
            run(m_netconvert, dir.path(),
                {"-n", exporter->nodeFileName(), "-e", exporter->edgeFileName(), "-x",
                 exporter->connectionFileName(), "-o", "converted.net.xml", "--no-turnarounds",
                 "true"});
        VERIFY_RUN(convert);

        NetFile ours;
        NetFile theirs;
        QVERIFY(ours.read(dir.filePath(exporter->netFileName())));
        QVERIFY(theirs.read(dir.filePath("converted.net.xml")));
        QStringList missing;
        for (auto it = ours.junctions.cbegin(); it != ours.junctions.cend(); ++it) {
            const QString id = it.key();
            if (it->type == QLatin1String("internal") || it->foes.isEmpty())
                continue;
            const QList<NetFile::Link> mine = ours.requestLinks(id);
            QCOMPARE(mine.size(), it->foes.size());
            // Links from one lane are never foes.
            for (int i = 0; i < mine.size(); ++i) {
                for (int k = 0; k < mine.size(); ++k) {
                    if (i != k && mine.at(i).from == mine.at(k).from)
                        QVERIFY2(!NetFile::bit(it->foes.at(i), k),
                                 qPrintable(QStringLiteral("junction %1: %2->%3 and %4->%5")
                                                .arg(id, mine.at(i).from, mine.at(i).to,
                                                     mine.at(k).from, mine.at(k).to)));
                }
            }
            const NetFile::Junction other = theirs.junctions.value(id);
            const QList<NetFile::Link> links = theirs.requestLinks(id);
            QCOMPARE(links.size(), other.foes.size());
            auto indexIn = [&mine](const NetFile::Link &link) {
                for (int i = 0; i < mine.size(); ++i) {
                    if (mine.at(i).from == link.from && mine.at(i).to == link.to)
                        return i;
                }
                return -1;
            };
            for (int a = 0; a < links.size(); ++a) {
                for (int b = 0; b < links.size(); ++b) {
                    if (a == b || !NetFile::bit(other.foes.at(a), b))
                        continue;
                    const int i = indexIn(links.at(a));
                    const int k = indexIn(links.at(b));
                    if (i < 0 || k < 0)
                        continue; // a pedestrian link netconvert made itself
                    // Oncoming traffic passes without yielding here: SUMO
                    // could not keep vehicles on such paths apart anyway, as
                    // it watches only lanes whose shapes cross.
                    if (!NetFile::bit(it->foes.at(i), k)
                        && oncoming(ours.path(mine.at(i)), ours.path(mine.at(k))))
                        continue;
                    if (!NetFile::bit(it->foes.at(i), k))
                        missing << QStringLiteral("%1: %2->%3 x %4->%5")
                                       .arg(id, links.at(a).from, links.at(a).to, links.at(b).from,
                                            links.at(b).to);
                }
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
    }

    // On the converter road (converter input, netconvert, rereading,
    // netconvert again) a detector on a lane connection sits on an internal
    // lane of that connection in the converter's network, and within it.
    void connectionDetectorsOnConverterRoad_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("four-arm priority") << int(FourArmPriority);
        QTest::newRow("signalised, overlapping greens") << int(SignalisedOverlap);
    }
    void connectionDetectorsOnConverterRoad()
    {
        QFETCH(int, kind);
        REQUIRE_PROGRAM(m_netconvert);
        QTemporaryDir dir;
        Network net;
        build(&net, Kind(kind));
        // Detectors near the start and near the end of every movement.
        QHash<QString, Connection *> carriers;
        const QList<Connection *> connections = net.findChildren<Connection *>();
        for (Connection *connection : connections) {
            const double length = connection->skeleton().length();
            for (double at : {1.0, length - 1.0})
                carriers.insert(idOf(addDetector(&net, connection, at, 0.5)), connection);
        }
        const QSharedPointer<SUMONet> exporter = net.toSUMO();
        const QStringList convertArgs = {"-n", exporter->nodeFileName(), "-e",
                                         exporter->edgeFileName(), "-x",
                                         exporter->connectionFileName(), "-o",
                                         exporter->netFileName(), "--no-turnarounds", "true"};
        QVERIFY2(exporter->saveAsSource(dir.path(), nullptr), qPrintable(exporter->errorString()));
        VERIFY_RUN(run(m_netconvert, dir.path(), convertArgs));
        QVERIFY2(exporter->reprocessSource(dir.path(), nullptr),
                 qPrintable(exporter->errorString()));
        VERIFY_RUN(run(m_netconvert, dir.path(), convertArgs));

        NetFile converted;
        QVERIFY(converted.read(dir.filePath(exporter->netFileName())));
        QHash<QString, double> lengths;
        {
            QFile file(dir.filePath(exporter->netFileName()));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QXmlStreamReader r(&file);
            while (!r.atEnd()) {
                if (r.readNext() == QXmlStreamReader::StartElement
                    && r.name() == QLatin1String("lane"))
                    lengths.insert(r.attributes().value("id").toString(),
                                   r.attributes().value("length").toDouble());
            }
        }
        QFile file(dir.filePath(exporter->detectorFileName()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader r(&file);
        int checked = 0;
        while (!r.atEnd()) {
            if (r.readNext() != QXmlStreamReader::StartElement
                || r.name() != QLatin1String("inductionLoop"))
                continue;
            Connection *carrier = carriers.value(r.attributes().value("id").toString());
            if (!carrier)
                continue;
            const QString lane = r.attributes().value("lane").toString();
            const double pos = r.attributes().value("pos").toDouble();
            // The converter's internal lanes of the movement.
            const QString from = idOf(carrier->startLane()->edge()) + '_'
                                 + QString::number(carrier->startLane()->edge()->lanes().indexOf(
                                     carrier->startLane()));
            const QString to =
                idOf(carrier->endLane()->edge()) + '_'
                + QString::number(carrier->endLane()->edge()->lanes().indexOf(carrier->endLane()));
            QStringList internal;
            for (const NetFile::Link &link : converted.links) {
                if (link.from == from && link.to == to && !link.via.isEmpty())
                    internal << link.via;
            }
            QCOMPARE(internal.size(), 1);
            for (const NetFile::Link &link : converted.links) {
                if (link.from == internal.constLast() && !link.via.isEmpty())
                    internal << link.via;
            }
            QVERIFY2(internal.contains(lane),
                     qPrintable(QStringLiteral("%1->%2 runs over %3, not %4")
                                    .arg(from, to, internal.join(' '), lane)));
            QVERIFY2(pos >= 0 && pos <= lengths.value(lane) + 0.01,
                     qPrintable(QStringLiteral("%1 at %2 of %3").arg(lane).arg(pos).arg(
                         lengths.value(lane))));
            ++checked;
        }
        QCOMPARE(checked, carriers.size());
    }

private:
    QString m_sumo;
    QString m_netconvert;
};

KAV_TEST(TestSUMODrive)
#include "tst_sumodrive_ext.moc"
