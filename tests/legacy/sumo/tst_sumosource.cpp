// The legacy export's input of SUMO's network converter: the node, edge and
// connection files, their failures, and the rereading of the converted
// network.
#include "hostileprologs.h"
#include "readonlydirectory.h"
#include "sumofixture.h"
#include "testregistry.h"

#include "legacy/control/detector.h"
#include "legacy/road/stopline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

// The attributes of the elements of that name in a file, in file order.
QList<QXmlStreamAttributes> elements(const QString &path, const QString &name)
{
    QList<QXmlStreamAttributes> list;
    QFile file(path);
    // A file that cannot be opened gives an empty list and no failure here, so callers have to
    // check the size or a value before they trust the result.
    if (!file.open(QIODevice::ReadOnly))
        return list;
    QXmlStreamReader reader(&file);
    // atEnd() also turns true after a parse error, so a malformed file yields the elements read up
    // to the error.
    while (!reader.atEnd()) {
        reader.readNext();
        // The name is compared at every depth, so nested elements count too: "lane" is found
        // inside "edge". Use childNames() where the level matters.
        if (reader.isStartElement() && reader.name() == name)
            list << reader.attributes();
    }
    return list;
}

// The names of the children of the root element, in file order.
QStringList childNames(const QString &path)
{
    QStringList names;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return names;
    QXmlStreamReader reader(&file);
    // Counts the open elements. In <net><edge><lane/></edge></net> the root is met at depth 0,
    // edge at 1 and lane at 2, so only edge is listed. An empty element such as <lane/> is
    // reported as a start and an end, which keeps the count balanced.
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (depth == 1)
                names << reader.name().toString();
            ++depth;
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    return names;
}

// The lane element of the lane id "<edge>_<index>" in an edge file.
QXmlStreamAttributes laneElement(const QString &path, const QString &edgeId, int index)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader reader(&file);
    // The id of the edge element opened last. It is not reset at the end of an edge, which does no
    // harm as long as each lane stands inside its own edge.
    QString edge;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("edge"))
            edge = reader.attributes().value(QLatin1String("id")).toString();
        else if (reader.name() == QLatin1String("lane") && edge == edgeId &&
                 reader.attributes().value(QLatin1String("index")).toInt() == index)
            return reader.attributes();
    }
    // The empty attributes returned for an unknown lane look like a lane without attributes:
    // value() is empty and hasAttribute() is false. Tests for an absent attribute therefore also
    // compare one that must be present, such as the index.
    return {};
}

// A shape written by the export, from the model's points.
QString shapeText(const QVector<QPointF> &geo)
{
    // Each point goes through geoToXY() and is written as "x,y" with one decimal, the pairs parted
    // by spaces: (12.34, -5) becomes "12.3,-5.0".
    QStringList pairs;
    for (const QPointF &g : geo) {
        const QPointF p = geoToXY(g);
        pairs << QString::number(p.x(), 'f', 1) + QLatin1Char(',') + QString::number(p.y(), 'f', 1);
    }
    // A single point is written twice, so that the text still describes a line with two ends; no
    // points at all give an empty text.
    if (pairs.size() == 1)
        pairs << pairs.constFirst();
    return pairs.join(QLatin1Char(' '));
}

// Directories are listed as well, so a directory put in place of an output file shows up in the
// result. The list is sorted by name, and the expected lists have to be written in that order.
QStringList fileList(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// The data tables cast these values to int, because their "network" column is declared as int.
enum Network { StraightRoad, TJunction, FourArms };

// Fills the fixture with the chosen network; a value other than the first two gives the four arms.
// It has to run before toSUMO() is called on the fixture's net.
void build(SumoFixture &f, int network)
{
    if (network == StraightRoad)
        f.buildStraightRoad();
    else if (network == TJunction)
        f.buildTJunction();
    else
        f.buildFourArms();
}

} // namespace

// Each test builds its own SumoFixture, converts it with toSUMO() and, where files matter, lets
// the exporter write into a temporary directory and parses the result again. SUMONetPrivate::of()
// opens the exporter's inner lists, which serve as the expected values or are changed before
// writing. The class has no fields, so the tests do not depend on each other's order. A slot
// ending in _data fills the rows for the slot of the same name.
class TestLegacySumoSource : public QObject
{
    Q_OBJECT

private slots:
    // Nodes first, in junction-list order; the junctions of split points
    // follow as unregulated nodes.
    void nodeFile_data()
    {
        // A row holds the expected nodes as "id type" texts. They are compared as a list, so their
        // order is part of the expectation.
        QTest::addColumn<int>("network");
        QTest::addColumn<QStringList>("nodes");
        QTest::newRow("no split") << int(TJunction)
                                  << QStringList{"1 priority", "2 dead_end", "3 dead_end",
                                                 "4 dead_end"};
        QTest::newRow("split junction after the nodes")
            << int(StraightRoad) << QStringList{"2 dead_end", "3 dead_end", "s0 unregulated"};
    }

    // Compares the node file twice: attribute by attribute with the exporter's junctions, and as
    // "id type" texts with the row's fixed list, which does not come from the exporter.
    void nodeFile()
    {
        QFETCH(int, network);
        QFETCH(QStringList, nodes);
        SumoFixture f;
        build(f, network);
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY2(exporter->saveAsSource(dir.path()), qPrintable(exporter->errorString()));
        QCOMPARE(exporter->errorString(), QString());
        QStringList written;
        const QString path = dir.filePath(exporter->nodeFileName());
        const QList<QXmlStreamAttributes> list = elements(path, QStringLiteral("node"));
        SUMONetPrivate *m = SUMONetPrivate::of(exporter.data());
        // A failed QCOMPARE leaves the test, so from here on the position in the file may be used
        // as an index into the junctions.
        QCOMPARE(list.size(), m->junctions.size());
        for (int i = 0; i < list.size(); ++i) {
            const QXmlStreamAttributes &a = list.at(i);
            written << a.value("id").toString() + QLatin1Char(' ') + a.value("type").toString();
            // Metres with one decimal.
            const QPointF p = geoToXY(m->junctions.at(i)->pos());
            QCOMPARE(a.value("x").toString(), QString::number(p.x(), 'f', 1));
            QCOMPARE(a.value("y").toString(), QString::number(p.y(), 'f', 1));
            // The shape attribute is bound to the junction's own shape: it has to be there for a
            // non-empty shape and absent for an empty one.
            QCOMPARE(a.hasAttribute("shape"), !m->junctions.at(i)->shape().isEmpty());
        }
        QCOMPARE(written, nodes);
        // elements() finds nodes at any depth; this count sees only children of the root, so
        // together they show that no node is nested in another element.
        QCOMPARE(childNames(path).count(QStringLiteral("node")), nodes.size());
    }

    // Every lane's shape is written as stored and runs in the direction of
    // its SUMO edge, from the from-junction towards the to-junction, on
    // backward edges and on the pieces of cut runs too: a lane written
    // against its edge makes the converter build lanes a few centimetres
    // long.
    void laneShapes_data()
    {
        // The ids join the names of the two ends. On the cut backward run from 3 to 2 the pieces
        // are "3s1" and "s12", the latter being s1 followed by node 2.
        QTest::addColumn<int>("network");
        QTest::addColumn<QString>("edge");
        QTest::addColumn<bool>("forward");
        QTest::newRow("forward") << int(TJunction) << "2-1" << true;
        QTest::newRow("backward") << int(TJunction) << "1-2" << false;
        QTest::newRow("forward piece") << int(StraightRoad) << "2s0" << true;
        QTest::newRow("backward piece") << int(StraightRoad) << "3s1" << false;
        QTest::newRow("last backward piece") << int(StraightRoad) << "s12" << false;
    }

    // Checks the first lane of one SUMO edge in two ways: its text equals the stored shape, and
    // the stored shape leads the same way as the edge. The text check alone would accept a lane
    // stored backwards.
    void laneShapes()
    {
        QFETCH(int, network);
        QFETCH(QString, edge);
        QFETCH(bool, forward);
        SumoFixture f;
        build(f, network);
        // The backward lane of the straight road is cut too.
        if (network == StraightRoad)
            f.split(f.westEdge->lane(1), 60);
        // The conversion comes after the extra split, so that junction s1 and the pieces on both
        // sides of it are part of the exported network.
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        SUMONetPrivate *m = SUMONetPrivate::of(exporter.data());
        SUMOEdge *sumoEdge = nullptr;
        for (SUMOEdge *e : m->edges) {
            if (e->id() == edge)
                sumoEdge = e;
        }
        // On failure the message lists the ids that do exist, which shows at once whether the id
        // is formed differently or the piece is absent.
        QVERIFY2(sumoEdge, qPrintable(edgeIds(m->edges).join(QLatin1Char(' '))));
        QCOMPARE(sumoEdge->forward(), forward);
        QTemporaryDir dir;
        QVERIFY(exporter->saveAsSource(dir.path()));
        const QString path = dir.filePath(exporter->edgeFileName());
        const QVector<QPointF> points = sumoEdge->firstLane()->shape().points();
        // With fewer than two points the first and last would coincide, and the direction computed
        // below would be a zero vector.
        QVERIFY(points.size() >= 2);
        const QXmlStreamAttributes lane = laneElement(path, edge, 0);
        QCOMPARE(lane.value("shape").toString(), shapeText(points));
        // The lane leads from its edge's from-junction to its to-junction.
        const QPointF from = geoToXY(m->findJunction(sumoEdge->from())->pos());
        const QPointF to = geoToXY(m->findJunction(sumoEdge->to())->pos());
        const QPointF along = geoToXY(points.constLast()) - geoToXY(points.constFirst());
        // The product is positive when lane and edge point less than 90 degrees apart, so a
        // sideways offset of the lane does not matter. For an edge along (200, 0), a lane along
        // (190, 0) gives 38000, while the same lane reversed gives -38000 and fails.
        QVERIFY(QPointF::dotProduct(along, to - from) > 0);
        // The edge's own shape is written as stored.
        for (const QXmlStreamAttributes &a : elements(path, QStringLiteral("edge"))) {
            // The loop would compare nothing if no edge had this id, but the lane text checked
            // above can only have come from a lane inside such an edge.
            if (a.value("id") == edge) {
                QCOMPARE(a.value("shape").toString(), shapeText(sumoEdge->shape().points()));
                QCOMPARE(a.value("numLanes").toString(), QStringLiteral("1"));
            }
        }
    }

    // The classes a lane allows, as the converter reads them; trolleybuses
    // beside other classes are left out, alone they get SUMO's class of the
    // network file (the converter knows no class "trolleybus").
    void allow_data()
    {
        // The vehicle classes are flags. They are carried through the table as an int and turned
        // back into Split::VehicleClasses in the test.
        QTest::addColumn<int>("classes");
        QTest::addColumn<QString>("allow");
        QTest::newRow("all") << int(Split::vcAll) << "all";
        QTest::newRow("private bus") << int(Split::vcPrivate | Split::vcBus) << "private bus";
        QTest::newRow("bus beside trolleybus") << int(Split::vcBus | Split::vcTrolleybus) << "bus";
        QTest::newRow("trolleybus alone") << int(Split::vcTrolleybus) << "custom1";
        QTest::newRow("default set") << int(Split::defaultClasses)
                                     << "private emergency passenger bus truck motorcycle bicycle";
    }

    // Uses a bare road of one lane between two dead ends, so that the only lane to look up is
    // index 0 of edge "2-3".
    void allow()
    {
        QFETCH(int, classes);
        QFETCH(QString, allow);
        SumoFixture f;
        f.west = f.node(2, QPointF(-100, 0), Node::DeadEnd);
        f.east = f.node(3, QPointF(100, 0), Node::DeadEnd);
        f.westEdge = f.edge(f.west, f.east, 1, 0);
        // The classes have to be set on the model's lane before toSUMO(), since the test expects
        // them to travel through the conversion.
        f.westEdge->lane(0)->setAllowed(Split::VehicleClasses(classes));
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        QTemporaryDir dir;
        QVERIFY(exporter->saveAsSource(dir.path()));
        const QXmlStreamAttributes lane =
            laneElement(dir.filePath(exporter->edgeFileName()), QStringLiteral("2-3"), 0);
        // The whole text is compared, so the order of the class names counts, not just the set of
        // them.
        QCOMPARE(lane.value("allow").toString(), allow);
        QCOMPARE(lane.value("index").toString(), QStringLiteral("0"));
    }

    // The width with three decimals; none for a lane without width.
    void width_data()
    {
        // An empty text stands for "no width attribute", not for an attribute with an empty value.
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("text");
        QTest::newRow("3.5") << 3.5 << "3.500";
        QTest::newRow("2.25") << 2.25 << "2.250";
        QTest::newRow("0") << 0.0 << QString();
    }

    // Two lanes share the edge here: lane 0 comes from the model with a width of 3.0, and lane 1
    // is added straight to the exported edge with the row's width. Lane 0 shows that the width is
    // taken lane by lane.
    void width()
    {
        QFETCH(double, width);
        QFETCH(QString, text);
        SumoFixture f;
        f.west = f.node(2, QPointF(-100, 0), Node::DeadEnd);
        f.east = f.node(3, QPointF(100, 0), Node::DeadEnd);
        f.westEdge = f.edge(f.west, f.east, 1, 0, 3.0);
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        SUMONetPrivate *m = SUMONetPrivate::of(exporter.data());
        // The added lane is looked up as index 1 of "2-3", which holds only if the model gives
        // exactly one edge with one lane.
        QCOMPARE(m->edges.size(), 1);
        // A second lane of that width beside the model's lane.
        m->edges.at(0)->addLane(50, width, GeoPolyline(), Split::vcAll, false);
        QTemporaryDir dir;
        QVERIFY(exporter->saveAsSource(dir.path()));
        const QString path = dir.filePath(exporter->edgeFileName());
        const QXmlStreamAttributes lane = laneElement(path, QStringLiteral("2-3"), 1);
        QCOMPARE(lane.value("index").toString(), QStringLiteral("1"));
        // value() returns an empty text both for an absent attribute and for an empty one; only
        // hasAttribute() tells them apart.
        QCOMPARE(lane.hasAttribute("width"), !text.isEmpty());
        QCOMPARE(lane.value("width").toString(), text);
        // The added lane was given an empty GeoPolyline, so no shape may be written for it. The
        // index compared above proves that the lane was found at all.
        QVERIFY(!lane.hasAttribute("shape"));
        QCOMPARE(laneElement(path, QStringLiteral("2-3"), 0).value("width").toString(),
                 QStringLiteral("3.000"));
        // The count has to include the lane that was added after the conversion.
        QCOMPARE(elements(path, QStringLiteral("edge")).constFirst().value("numLanes").toString(),
                 QStringLiteral("2"));
    }

    // A link names its signal only when it has one; its link index whenever
    // it has one.
    void connections_data()
    {
        // A linkIndex of -1 stands for a link without an index. The "tl" column depends on the
        // network, not on the index, which is why the T-junction has an index without a signal.
        QTest::addColumn<int>("network");
        QTest::addColumn<int>("linkIndex");
        QTest::addColumn<bool>("tl");
        QTest::newRow("linkIndex without tl") << int(TJunction) << 2 << false;
        QTest::newRow("no linkIndex") << int(TJunction) << -1 << false;
        QTest::newRow("signalled") << int(FourArms) << 4 << true;
    }

    // Sets the link index of the first connection by hand, writes the files and compares the first
    // connection element with that link.
    void connections()
    {
        QFETCH(int, network);
        QFETCH(int, linkIndex);
        QFETCH(bool, tl);
        SumoFixture f;
        build(f, network);
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        SUMONetPrivate *m = SUMONetPrivate::of(exporter.data());
        QVERIFY(!m->laneConnections.isEmpty());
        SUMOConnection *link = m->laneConnections.constFirst();
        // The index has to be set before saveAsSource(), which writes the links' current state.
        link->setTlIndex(linkIndex);
        QTemporaryDir dir;
        QVERIFY(exporter->saveAsSource(dir.path()));
        const QString path = dir.filePath(exporter->connectionFileName());
        const QList<QXmlStreamAttributes> list = elements(path, QStringLiteral("connection"));
        // The first element is compared with the first link, so the file must hold the links one
        // for one and in list order.
        QCOMPARE(list.size(), m->laneConnections.size());
        const QXmlStreamAttributes &a = list.constFirst();
        QCOMPARE(a.value("from").toString(), link->fromEdge()->id());
        QCOMPARE(a.value("to").toString(), link->toEdge());
        // The file names lanes by their position within the edge, so both ends are looked up with
        // laneIndex() of the edge that owns the lane.
        QCOMPARE(a.value("fromLane").toString(),
                 QString::number(link->fromEdge()->laneIndex(link->from())));
        QCOMPARE(a.value("toLane").toString(),
                 QString::number(link->to()->edge()->laneIndex(link->to())));
        QCOMPARE(a.hasAttribute("tl"), tl);
        if (tl)
            QCOMPARE(a.value("tl").toString(), QStringLiteral("1"));
        // Zero is a valid link index; only negative values leave the attribute out.
        QCOMPARE(a.hasAttribute("linkIndex"), linkIndex >= 0);
        if (linkIndex >= 0)
            QCOMPARE(a.value("linkIndex").toString(), QString::number(linkIndex));
    }

    // A crossing takes the link index of the last link of its junction from
    // or into its lane; none when no such link has one.
    void crossings_data()
    {
        QTest::addColumn<bool>("signalled");
        QTest::newRow("with linkIndex") << true;
        QTest::newRow("no link on its lane") << false;
    }

    // Works out the expected index from the junction's links in the same way as the rule above,
    // then compares it with the first crossing written.
    void crossings()
    {
        QFETCH(bool, signalled);
        SumoFixture f;
        f.buildFourArms();
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        SUMONetPrivate *m = SUMONetPrivate::of(exporter.data());
        QList<SUMOEdge *> crossingEdges;
        // Crossings are kept among the internal edges and have to be picked out with isCrossing().
        // Their order here is the order in which the file is expected to list them.
        for (SUMOEdge *e : m->internalEdges) {
            if (e->isCrossing())
                crossingEdges << e;
        }
        QVERIFY(!crossingEdges.isEmpty());
        SUMOEdge *crossing = crossingEdges.constFirst();
        const QSharedPointer<SUMOLane> lane = crossing->firstLane();
        SUMOJunction *junction = m->findJunction(crossing->from());
        QVERIFY(junction);
        // Each later link with an index replaces the earlier value, and links without one leave it
        // alone: indices 3, 7 and -1 give 7. It stays at -1 when no link touches the lane or none
        // has an index.
        int expected = -1;
        for (int i = 0; i < junction->connectionsCount(); ++i) {
            SUMOConnection *link = junction->connection(i);
            if (link->from() != lane && link->to() != lane)
                continue;
            // Only the links that touch this crossing's lane lose their index. The junction's
            // other links keep theirs, so a crossing that took an index from one of them would be
            // noticed.
            if (!signalled)
                link->setTlIndex(-1);
            else if (link->tlIndex() >= 0)
                expected = link->tlIndex();
        }
        // Guards the test itself: the "with linkIndex" row would prove nothing if no link on the
        // crossing's lane had an index.
        QCOMPARE(expected >= 0, signalled);
        QTemporaryDir dir;
        QVERIFY(exporter->saveAsSource(dir.path()));
        const QList<QXmlStreamAttributes> list =
            elements(dir.filePath(exporter->connectionFileName()), QStringLiteral("crossing"));
        QCOMPARE(list.size(), crossingEdges.size());
        const QXmlStreamAttributes &a = list.constFirst();
        QCOMPARE(a.value("node").toString(), crossing->from());
        QCOMPARE(a.value("edges").toString(), crossing->crossingEdges());
        // A crossing's width has one decimal, whereas a lane's width in the edge file has three.
        QCOMPARE(a.value("width").toString(), QString::number(lane->width(), 'f', 1));
        QCOMPARE(a.value("priority").toString(), QStringLiteral("true"));
        QCOMPARE(a.hasAttribute("linkIndex"), signalled);
        if (signalled)
            QCOMPARE(a.value("linkIndex").toString(), QString::number(expected));
    }

    // The link of the converted network found by its edges and lane
    // positions; the last of the list when several match.
    void findConnection()
    {
        SumoFixture f;
        f.buildFourArms();
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        SUMONetPrivate *m = SUMONetPrivate::of(exporter.data());
        // Asks for every link by its own key. Several links may share a key, so the result is
        // compared by its edge and lanes rather than by the pointer of the link that was asked
        // for.
        for (int i = m->laneConnections.size() - 1; i >= 0; --i) {
            SUMOConnection *link = m->laneConnections.at(i);
            SUMOEdge *from = link->fromEdge();
            SUMOEdge *to = link->to()->edge();
            SUMOConnection *found = m->findConnection(
                from->id(), to->id(), from->laneIndex(link->from()), to->laneIndex(link->to()));
            QVERIFY(found);
            // The last of equal keys.
            QCOMPARE(found->fromEdge(), from);
            QCOMPARE(found->to(), link->to());
            QCOMPARE(found->from(), link->from());
        }
        SUMOConnection *link = m->laneConnections.constFirst();
        const QString from = link->fromEdge()->id();
        // Each of the three misses spoils one part of the key: the from-edge, the from-lane
        // position and the to-edge. The cast gives both sides of QCOMPARE the same type.
        QCOMPARE(m->findConnection(QStringLiteral("nowhere"), link->toEdge(), 0, 0),
                 static_cast<SUMOConnection *>(nullptr));
        QCOMPARE(m->findConnection(from, link->toEdge(), 7, 0),
                 static_cast<SUMOConnection *>(nullptr));
        QCOMPARE(m->findConnection(from, QStringLiteral("nowhere"), 0, 0),
                 static_cast<SUMOConnection *>(nullptr));
    }

    // The converted network read back: the converter's link indices go to
    // the matching links, and every matched link with an internal lane and
    // every matched crossing leaves a custom shape after the crossings, named
    // by the converter's lane (the model's lane when the file names none).
    void reprocess()
    {
        // Writes a converted network by hand from the exporter's own links and crossings, lets
        // reprocessSource() read it, and checks the link indices in memory and the order of the
        // elements in the connection file.
        SumoFixture f;
        f.buildFourArms();
        // The network has a name here, so the test asks the exporter for each file name instead of
        // assuming the "net" of the other tests.
        f.net.setObjectName(QStringLiteral("city"));
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        SUMONetPrivate *m = SUMONetPrivate::of(exporter.data());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        // A converted network that numbers the links backwards, names one
        // link the model lacks and one crossing it lacks.
        QString net = QStringLiteral("<net version=\"1.9\">\n");
        // Filled in the order in which the shapes must appear in the file: first the crossings,
        // then the links in list order. It is compared as a list at the end.
        QStringList expectedShapes;
        int crossingCount = 0;
        for (SUMOEdge *e : m->internalEdges) {
            if (!e->isCrossing())
                continue;
            ++crossingCount;
            // The edge and lane ids are invented; the crossingEdges text is the only thing taken
            // from the model, so the crossing has to be recognised by it.
            net += QStringLiteral("<edge id=\":x_c%1\" function=\"crossing\" crossingEdges=\"%2\">"
                                  "<lane id=\":x_c%1_0\" length=\"5\"/></edge>\n")
                       .arg(crossingCount)
                       .arg(e->crossingEdges());
            expectedShapes << QStringLiteral(":x_c%1_0").arg(crossingCount);
        }
        QVERIFY(crossingCount > 0);
        // No crossing of the model has these edges, so this one must add no custom shape.
        net += QStringLiteral(
            "<edge id=\":x_c9\" function=\"crossing\" crossingEdges=\"no such\"/>\n");
        const int n = m->laneConnections.size();
        // The index each link should have after the rereading. Counting down from n - 1 gives four
        // links the indices 3, 2, 1 and 0.
        QHash<SUMOConnection *, int> indices;
        for (int i = 0; i < n; ++i) {
            SUMOConnection *link = m->laneConnections.at(i);
            SUMOEdge *to = link->to()->edge();
            // Every other link names the converter's internal lane; the
            // others keep the model's lane id.
            const QString via = i % 2 ? QString() : QStringLiteral(":x_%1_0").arg(i);
            net += QStringLiteral("<connection from=\"%1\" to=\"%2\" fromLane=\"%3\" toLane=\"%4\" "
                                  "%5tl=\"1\" linkIndex=\"%6\"/>\n")
                       .arg(link->fromEdge()->id(), to->id())
                       .arg(link->fromEdge()->laneIndex(link->from()))
                       .arg(to->laneIndex(link->to()))
                       .arg(via.isEmpty() ? QString() : QStringLiteral("via=\"%1\" ").arg(via))
                       .arg(n - 1 - i);
            indices.insert(link, n - 1 - i);
            // A link without an internal lane expects no custom shape, even when the file names a
            // via lane for it.
            if (link->via())
                expectedShapes << (via.isEmpty() ? link->via()->id() : via);
        }
        net += QStringLiteral("<connection from=\"nowhere\" to=\"x\" fromLane=\"0\" toLane=\"0\" "
                              "linkIndex=\"3\"/>\n</net>\n");
        // The network has to lie under netFileName() in the directory given to reprocessSource(),
        // and it is closed first so that the whole text is on disk.
        QFile file(dir.filePath(exporter->netFileName()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(net.toUtf8());
        file.close();

        // There was no saveAsSource() before this call, so the source files looked at below can
        // only have been written by the rereading itself.
        QVERIFY2(exporter->reprocessSource(dir.path()), qPrintable(exporter->errorString()));
        QCOMPARE(exporter->errorString(), QString());
        for (auto it = indices.cbegin(); it != indices.cend(); ++it)
            QCOMPARE(it.key()->tlIndex(), it.value());
        const QString path = dir.filePath(exporter->connectionFileName());
        const QStringList names = childNames(path);
        const int firstShape = names.indexOf(QStringLiteral("customShape"));
        // indexOf() gives -1 when there is no custom shape, which fails here too. Together with
        // the next check this fixes the order as connections, crossings, custom shapes.
        QVERIFY(firstShape > names.lastIndexOf(QStringLiteral("crossing")));
        QVERIFY(names.lastIndexOf(QStringLiteral("crossing")) >
                names.lastIndexOf(QStringLiteral("connection")));
        // If everything from the first custom shape to the end, and the custom shapes in total,
        // are both as many as expected, then no other element stands among or after them. With 10
        // children and the first shape at 7, both counts must be 3.
        QCOMPARE(names.size() - firstShape, expectedShapes.size());
        QCOMPARE(names.count(QStringLiteral("customShape")), expectedShapes.size());
        QStringList shapes;
        for (const QXmlStreamAttributes &a : elements(path, QStringLiteral("customShape")))
            shapes << a.value("id").toString();
        QCOMPARE(shapes, expectedShapes);
        // The source files are there again.
        QVERIFY(QFileInfo(dir.filePath(exporter->nodeFileName())).size() > 0);
        QVERIFY(QFileInfo(dir.filePath(exporter->edgeFileName())).size() > 0);
    }

    // The rereading moves the detectors onto the converter's lanes: a loop
    // on a normal lane keeps its distance from the spot where the converter
    // cut the lane's start off and stays on the lane where the converter cut
    // its end off; a loop on a connection goes onto the converter's internal
    // lane of that movement. Reading the network again places them the same.
    void reprocessPlacesDetectors()
    {
        // Builds a converted network in which one lane is shorter than in the model and shifted,
        // and one movement has a new internal lane, then compares where the detector file puts the
        // three loops.
        SumoFixture f;
        f.buildTJunction();
        // Two loops on the west arm's inbound lane, one on a connection.
        Lane *inbound = f.westEdge->lane(0);
        QList<Detector *> loops;
        for (double distance : {20.0, 50.0}) {
            auto *detector = new Detector(inbound);
            detector->setDistance(distance);
            f.net.addItem(detector, 0);
            loops << detector;
        }
        // The first movement that leaves the inbound lane's stop line; its loop should land on an
        // internal lane, not on a normal one.
        Connection *movement = inbound->stopline()->connections().constFirst();
        auto *onMovement = new Detector(movement);
        onMovement->setDistance(2);
        f.net.addItem(onMovement, 0);
        loops << onMovement;
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        SUMONetPrivate *m = SUMONetPrivate::of(exporter.data());
        // The detectors are found by id, which is the number of the model's object as text. A
        // count of 3 also shows that the ids differ, since equal ones would fall together in the
        // hash.
        QHash<QString, SUMODetector *> byId;
        for (SUMODetector *detector : m->detectors)
            byId.insert(detector->id(), detector);
        QCOMPARE(byId.size(), 3);
        SUMODetector *near = byId.value(QString::number(loops.at(0)->id()));
        SUMODetector *far = byId.value(QString::number(loops.at(1)->id()));
        SUMODetector *inside = byId.value(QString::number(loops.at(2)->id()));
        QVERIFY(near && far && inside);
        QCOMPARE(near->lane(), far->lane());
        const QSharedPointer<SUMOLane> lane = near->lane();
        QCOMPARE(lane->edge()->function(), QString());
        QVERIFY(inside->lane() && inside->lane()->edge()->function() == "internal");
        // The model's distance may be measured against the SUMO lane's direction, so the loop with
        // the smaller distance need not have the smaller position. From here on the names follow
        // the position along the SUMO lane.
        if (near->pos() > far->pos())
            std::swap(near, far);
        const double nearPos = near->pos();
        const double farPos = far->pos();
        // Makes room for both cuts: the nearer loop has to lie behind the first 4 m and before the
        // point 2 m ahead of the farther one.
        QVERIFY2(farPos - nearPos > 10 && nearPos > 10, qPrintable(QString::number(nearPos)));

        // The converter moved everything by (100, 50) and cut the lane 4 m
        // after its start and 2 m before the farther loop.
        const QPointF offset(100, 50);
        const GeoPolyline laneShape = lane->shape();
        // With loops at 12 and 42 the lane is kept from 4 to 40, so its new length is 36. The
        // nearer loop moves to 8; the farther one would be at 38, past the end, and is held at 36.
        const double cutStart = 4;
        const double cutEnd = farPos - 2;
        QPointF start;
        QPointF end;
        laneShape.lineAtDistance(cutStart, true, &start);
        laneShape.lineAtDistance(cutEnd, true, &end);
        const GeoPolyline kept = laneShape.part(start, end, true);
        QStringList points;
        for (const QPointF &geo : kept.points()) {
            const QPointF p = geoToXY(geo) + offset;
            points << QStringLiteral("%1,%2").arg(p.x(), 0, 'f', 2).arg(p.y(), 0, 'f', 2);
        }
        const double convertedLength = cutEnd - cutStart;
        SUMOConnection *link = nullptr;
        // The connection element needs the edges and lanes of the movement whose internal lane
        // carries the third loop, so the link is found by that lane.
        for (SUMOConnection *candidate : m->laneConnections) {
            if (candidate->via() == inside->lane())
                link = candidate;
        }
        QVERIFY(link);
        QString net = QStringLiteral("<net version=\"1.9\">\n<location netOffset=\"100.00,50.00\"/>\n");
        // The converted lane keeps its edge and lane id, so it can be matched with the model's
        // lane, while the junction names "a" and "b" are invented.
        net += QStringLiteral("<edge id=\"%1\" from=\"a\" to=\"b\"><lane id=\"%2\" length=\"%3\" "
                              "shape=\"%4\"/></edge>\n")
                   .arg(lane->edge()->id(), lane->id())
                   .arg(convertedLength, 0, 'f', 2)
                   .arg(points.join(QLatin1Char(' ')));
        // The stated length of 0.5 m plays no part in the position expected below, which is
        // bounded by the length of the model's shape instead.
        net += QStringLiteral("<edge id=\":x_7\" function=\"internal\"><lane id=\":x_7_0\" "
                              "length=\"0.5\" shape=\"0,0 0.5,0\"/></edge>\n");
        net += QStringLiteral("<connection from=\"%1\" to=\"%2\" fromLane=\"%3\" toLane=\"%4\" "
                              "via=\":x_7_0\" tl=\"1\" linkIndex=\"0\"/>\n</net>\n")
                   .arg(link->fromEdge()->id(), link->to()->edge()->id())
                   .arg(link->fromEdge()->laneIndex(link->from()))
                   .arg(link->to()->edge()->laneIndex(link->to()));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(exporter->netFileName()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(net.toUtf8());
        file.close();

        // For each detector id, the lane and the position that the detector file should give.
        QHash<QString, QPair<QString, double>> expected;
        expected.insert(near->id(), qMakePair(lane->id(), nearPos - cutStart));
        // Kept on the lane: a tenth of a metre below its length at most.
        expected.insert(far->id(), qMakePair(lane->id(), std::floor(convertedLength * 10) / 10));
        // The converter's internal lane gets the model's shape as custom
        // shape with the next conversion.
        expected.insert(inside->id(),
                        qMakePair(QStringLiteral(":x_7_0"),
                                  qMin(inside->pos(),
                                       std::floor(inside->lane()->shape().length() * 10) / 10)));
        // The second pass reads the same network again. It would move the loops once more if the
        // first pass had stored its results as the new starting positions.
        for (int pass = 0; pass < 2; ++pass) {
            QVERIFY2(exporter->reprocessSource(dir.path()), qPrintable(exporter->errorString()));
            const QList<QXmlStreamAttributes> written =
                elements(dir.filePath(exporter->detectorFileName()), "inductionLoop");
            QCOMPARE(written.size(), 3);
            for (const QXmlStreamAttributes &a : written) {
                // An id that was not expected gives an empty pair here and fails on the lane name.
                const auto place = expected.value(a.value("id").toString());
                QCOMPARE(a.value("lane").toString(), place.first);
                // The tolerance covers a position rounded to one decimal, which is up to 0.05 off,
                // with a little left for the two decimals of the shape points.
                QVERIFY2(qAbs(a.value("pos").toDouble() - place.second) < 0.06,
                         qPrintable(QStringLiteral("%1 at %2, expected %3")
                                        .arg(a.value("id").toString(), a.value("pos").toString())
                                        .arg(place.second)));
            }
        }
        // The model keeps its own positions.
        QCOMPARE(near->lane(), lane);
        QCOMPARE(near->pos(), nearPos);
    }

    // Without a converted network nothing is read and nothing reported; a
    // file that cannot be opened or read is reported and changes nothing.
    void reprocessFailures_data()
    {
        // An empty content means that no file is made, and "<directory>" that a directory takes
        // the file's name; other texts are written to the file. In the message %1 becomes the
        // path, and an empty message means that no error is reported.
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("no network file") << QString() << QString();
        QTest::newRow("cannot be opened") << "<directory>"
                                          << "Error open net file %1: ";
        // {link} stands for the attributes of a link of the model.
        QTest::newRow("broken") << "<net><connection {link} linkIndex=\"9\"/><"
                                << "Error read net file %1 (row ";
        // This text is well-formed XML, but its root element is not a network, so it has to be
        // refused like a broken file.
        QTest::newRow("no network") << "<nodes/>"
                                    << "Error read net file %1 (row ";
        // Its entities would expand the file past any memory.
        QTest::newRow("document type")
            << "<!DOCTYPE net [<!ENTITY e \"" + QString(4000, QLatin1Char('x'))
                   + "\">]>\n<net><connection {link} linkIndex=\"9\" via=\"&e;&e;&e;\"/></net>"
            << "Error read net file %1 (row 1, column ";
    }

    // Notes the link indices, prepares the bad or absent network file, calls reprocessSource() and
    // checks the message, the indices and the directory.
    void reprocessFailures()
    {
        QFETCH(QString, content);
        QFETCH(QString, message);
        SumoFixture f;
        f.buildTJunction();
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        SUMONetPrivate *m = SUMONetPrivate::of(exporter.data());
        QList<int> before;
        for (SUMOConnection *link : m->laneConnections)
            before << link->tlIndex();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(exporter->netFileName());
        if (content == QLatin1String("<directory>")) {
            QVERIFY(QDir(dir.path()).mkdir(exporter->netFileName()));
        } else if (!content.isEmpty()) {
            // The link written into the text is a real one, with index 9 placed ahead of the
            // error. A reader that applied links while still parsing would change it, and the
            // comparison with the earlier indices would show that.
            SUMOConnection *link = m->laneConnections.constFirst();
            SUMOEdge *to = link->to()->edge();
            const QString attributes =
                QStringLiteral("from=\"%1\" to=\"%2\" fromLane=\"%3\" toLane=\"%4\"")
                    .arg(link->fromEdge()->id(), to->id())
                    .arg(link->fromEdge()->laneIndex(link->from()))
                    .arg(to->laneIndex(link->to()));
            // The file is closed, and its text flushed, when this block ends, which is before the
            // network is read.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QString(content).replace(QLatin1String("{link}"), attributes).toUtf8());
        }
        // An error left by an earlier writer goes.
        QVERIFY(!exporter->saveAsSource(QStringLiteral("/nonexistent/dir")));
        QVERIFY(!exporter->errorString().isEmpty());
        // The result is false for an absent network as well as for a bad one; only errorString()
        // tells the two apart.
        QVERIFY(!exporter->reprocessSource(dir.path()));
        if (message.isEmpty()) {
            QCOMPARE(exporter->errorString(), QString());
        } else {
            const QString expected = message.arg(path);
            QVERIFY2(exporter->errorString().startsWith(expected),
                     qPrintable(exporter->errorString()));
            // The expected text is just the beginning of the message, so a reason or a position
            // has to follow it.
            QVERIFY(exporter->errorString().size() > expected.size());
        }
        QList<int> after;
        for (SUMOConnection *link : m->laneConnections)
            after << link->tlIndex();
        QCOMPARE(after, before);
        // Shapes collected before the error must not be kept either, or a later export could write
        // them.
        QVERIFY(m->customShapes.isEmpty());
        // Nothing was written.
        QCOMPARE(fileList(dir.path()),
                 content.isEmpty() ? QStringList() : QStringList{exporter->netFileName()});
    }

    // A converted network that declares a document type is refused in its
    // bytes, before the reader parses (and expands) the declaration,
    // wherever it stands and in every encoding the reader takes, with the
    // place where it begins; the links keep their indexes.
    void hostileConvertedNetwork_data()
    {
        // The documents are raw bytes because they come in different encodings; a QString column
        // would lose that difference.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        // The root name and its opening and closing tags are passed in, so that the shared
        // documents are built around a SUMO network. Each one brings the line and column at which
        // its declaration begins.
        const auto documents = KavTest::hostileDocuments("net", "<net version=\"1.9\">", "</net>");
        for (const KavTest::HostileDocument &d : documents)
            QTest::newRow(d.name) << d.bytes << d.line << d.column;
    }
    void hostileConvertedNetwork()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(int, column);
        SumoFixture f;
        f.buildTJunction();
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        SUMONetPrivate *m = SUMONetPrivate::of(exporter.data());
        QList<int> before;
        for (SUMOConnection *link : m->laneConnections)
            before << link->tlIndex();
        QTemporaryDir dir;
        const QString path = dir.filePath(exporter->netFileName());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The bytes are written unchanged, without a text conversion that would replace their
        // encoding.
        file.write(text);
        file.close();
        QVERIFY(!exporter->reprocessSource(dir.path()));
        // Here the whole message is compared, not only its beginning, since the reported row and
        // column are what differs from document to document.
        QCOMPARE(exporter->errorString(),
                 QStringLiteral("Error read net file %1 (row %2, column %3): a SUMO network has no "
                                "document type declaration (DTD)")
                     .arg(path)
                     .arg(line)
                     .arg(column));
        QList<int> after;
        for (SUMOConnection *link : m->laneConnections)
            after << link->tlIndex();
        QCOMPARE(after, before);
    }

    // Each file that cannot be written ends the export with its message;
    // the later files are not written.
    void unwritable_data()
    {
        // An empty "blocked" selects the read-only directory; otherwise it names the file whose
        // place is taken by a directory. "written" lists what is in the directory afterwards.
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("read-only directory")
            << QString() << "Error save node file %1: " << QStringList();
        QTest::newRow("node file") << "net.nod.xml"
                                   << "Error save node file %1: " << QStringList{"net.nod.xml"};
        // The blocked name is listed too, because fileList() includes directories: here
        // net.edg.xml is the directory and net.nod.xml the one file written before it. The rows
        // thus also fix the writing order: nodes, edges, connections, detectors, bus stops.
        QTest::newRow("edge file")
            << "net.edg.xml"
            << "Error save edge file %1: " << QStringList{"net.edg.xml", "net.nod.xml"};
        QTest::newRow("connection file")
            << "net.con.xml"
            << "Error save edge file %1: "
            << QStringList{"net.con.xml", "net.edg.xml", "net.nod.xml"};
        QTest::newRow("detector file")
            << "net.dt.xml"
            << "Error save detector file %1: "
            << QStringList{"net.con.xml", "net.dt.xml", "net.edg.xml", "net.nod.xml"};
        QTest::newRow("bus-stop file") << "net.busstops.xml"
                                       << "Error save bus stops file %1: "
                                       << QStringList{"net.busstops.xml", "net.con.xml",
                                                      "net.dt.xml", "net.edg.xml", "net.nod.xml"};
    }

    // Blocks one output, runs the export and checks the failure, the beginning of the message with
    // the blocked path, and which files were written up to then.
    void unwritable()
    {
        QFETCH(QString, blocked);
        QFETCH(QString, message);
        QFETCH(QStringList, written);
        SumoFixture f;
        f.buildStraightRoad();
        // The loop gives the detector file an element to hold, so the export has content for it in
        // the rows that get that far.
        auto *detector = new Detector(f.westEdge->lane(0));
        detector->setDistance(50);
        f.net.addItem(detector, 0);
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path;
        bool ok = false;
        if (blocked.isEmpty()) {
            // The guard lasts until the end of this block, so the export has to run inside it. A
            // user with full rights can still write to such a directory, in which case the row is
            // skipped rather than failed.
            KavTest::ReadOnlyDirectory guard(dir.path());
            if (guard.writable())
                QSKIP("the directory cannot be made read-only here");
            path = dir.filePath(QStringLiteral("net.nod.xml"));
            ok = exporter->saveAsSource(dir.path());
        } else {
            // A directory in place of the file: it can be neither removed
            // as a file nor opened for writing.
            QVERIFY(QDir(dir.path()).mkdir(blocked));
            path = dir.filePath(blocked);
            ok = exporter->saveAsSource(dir.path());
        }
        QVERIFY(!ok);
        const QString expected = message.arg(path);
        QVERIFY2(exporter->errorString().startsWith(expected), qPrintable(exporter->errorString()));
        // The system's reason has to follow the path, so a message that stops after the colon
        // fails.
        QVERIFY(exporter->errorString().size() > expected.size());
        // The route file is not looked at here.
        QStringList files = fileList(dir.path());
        files.removeAll(QStringLiteral("net.rou.xml"));
        QCOMPARE(files, written);
    }

    // The files take the network's name as one file-name component: a name
    // that leads out of the directory writes and deletes only inside it.
    void namesStayInside_data()
    {
        QTest::addColumn<bool>("absolute");
        QTest::newRow("parent directory") << false;
        QTest::newRow("absolute path") << true;
    }

    // Puts files with a known content where the name would lead, then saves, rereads and saves
    // again, and checks that the surroundings are unchanged in names and content.
    void namesStayInside()
    {
        QFETCH(bool, absolute);
        QTemporaryDir outer;
        QVERIFY(outer.isValid());
        QVERIFY(QDir(outer.path()).mkdir(QStringLiteral("export")));
        QVERIFY(QDir(outer.path()).mkdir(QStringLiteral("other")));
        const QString exportDir = outer.filePath(QStringLiteral("export"));
        const QString otherDir = outer.filePath(QStringLiteral("other"));
        // The files such a name would otherwise have replaced.
        const QString name = absolute ? otherDir + QStringLiteral("/x") : QStringLiteral("../x");
        // Seen from the export directory, "../x" leads to the outer directory and the absolute
        // name to "other"; the files to be kept are laid there.
        const QString target = absolute ? otherDir : outer.path();
        const QStringList extensions{".nod.xml", ".edg.xml",      ".con.xml", ".rou.xml",
                                     ".dt.xml",  ".busstops.xml", ".net.xml"};
        for (const QString &extension : extensions) {
            QFile file(target + QStringLiteral("/x") + extension);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("keep");
        }
        // The lists are taken after the files to be kept were made and before the export runs, so
        // a file added or removed later shows as a difference.
        const QStringList outerBefore = fileList(outer.path());
        const QStringList otherBefore = fileList(otherDir);

        SumoFixture f;
        f.buildStraightRoad();
        f.net.setObjectName(name);
        QSharedPointer<SUMONet> exporter = f.net.toSUMO();
        QVERIFY(exporter);
        QVERIFY2(exporter->saveAsSource(exportDir), qPrintable(exporter->errorString()));
        // There is no converted network inside the export directory, so this returns false without
        // an error. Had the name been followed, the "keep" text of x.net.xml would have been read
        // and reported as a broken network.
        QVERIFY(!exporter->reprocessSource(exportDir));
        QCOMPARE(exporter->errorString(), QString());
        // The second save meets the files of the first, so replacing existing output is covered as
        // well as creating it.
        QVERIFY2(exporter->saveAsSource(exportDir), qPrintable(exporter->errorString()));

        QCOMPARE(fileList(outer.path()), outerBefore);
        QCOMPARE(fileList(otherDir), otherBefore);
        // The lists above compare names only; a file that was overwritten in place is noticed by
        // its content.
        for (const QString &extension : extensions) {
            QFile file(target + QStringLiteral("/x") + extension);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("keep"));
        }
        // The names reported by the exporter must appear as direct entries of the directory, which
        // they could not if they still held a path separator.
        const QStringList inside = fileList(exportDir);
        QVERIFY(inside.contains(exporter->nodeFileName()));
        QVERIFY(inside.contains(exporter->edgeFileName()));
        QVERIFY(inside.contains(exporter->connectionFileName()));
        // A separator left in a name could also have made a subdirectory, so every entry has to be
        // a plain file.
        for (const QString &file : inside)
            QVERIFY2(QFileInfo(QDir(exportDir).filePath(file)).isFile(), qPrintable(file));
    }
};

// The Q_OBJECT class is defined in a source file and not in a header, so its moc file has to be
// included after the class, as the last line does.
KAV_TEST(TestLegacySumoSource)

#include "tst_sumosource.moc"
