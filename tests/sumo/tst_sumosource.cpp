// The input files of SUMO's network converter (nodes, edges, connections with
// crossings and custom shapes) and the rereading of a converted network.
#include "hostileprologs.h"
#include "sumofixtures.h"
#include "sumotestitems.h"
#include "testregistry.h"

#include "sumo/sumonet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace SumoFixture;
using SumoTest::Element;
using SumoTest::writtenOne;

namespace {

// The values travel through the test tables as int columns, so buildFixture takes an int and
// compares it with these names. Straight, TShaped and TWithCrosswalk are tested for by name;
// FourArms is what remains, so a new fixture needs its own branch before the final else.
enum Fixture { Straight, TShaped, FourArms, TWithCrosswalk };

// The network of a fixture; the SUMO model of the four-arm junction warns
// about its walking area of a single item once per build.
void buildFixture(Network *net, int fixture, int builds)
{
    // The builds argument matters only for the four-arm junction. Each ignoreMessage call stands
    // for one expected warning, and Qt Test fails a test whose expected message never comes, so
    // builds must equal the number of models the caller makes: 2 for a test with its own
    // SUMONetPrivate and an exporter from toSUMO, 1 for the exporter alone.
    if (fixture == Straight) {
        buildStraightRoad(net);
    } else if (fixture == TShaped) {
        buildTJunction(net);
    } else if (fixture == TWithCrosswalk) {
        // A crosswalk over the south arm that no walking area leads to.
        const TJunction t = buildTJunction(net);
        const QString south = QStringLiteral("south");
        addCrossWalk(net, t.centre, t.in.value(south)->lane(0), 4, t.out.value(south)->lane(0), 4);
    } else {
        buildFourArmJunction(net);
        // The messages are announced after the junction is built because the warnings come from
        // the SUMO models that the caller makes later from the network.
        for (int i = 0; i < builds; ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid WalkingArea"));
    }
}

QByteArray contents(const QString &path)
{
    // A file that cannot be opened gives the same empty result as an empty file. A test that
    // compares two results should therefore know that at least one of them has content, as
    // reproducible checks before its comparison.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeText(const QString &path, const QByteArray &text)
{
    // Opening with WriteOnly drops the old content, so one path can be written again and again
    // with texts of different length, as everyCutRefused does. A short write or the -1 of a failed
    // one differs from the size of the text and gives false.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

QList<Element> elementsNamed(const Element &parent, const QString &name)
{
    // Looks at the direct children alone, not at deeper levels, and keeps the document order, on
    // which the checks of the custom shapes by index depend.
    QList<Element> list;
    for (const Element &child : parent.children) {
        if (child.name == name)
            list.append(child);
    }
    return list;
}

QStringList repeated(int count, const QString &name)
{
    // A count of 0 gives an empty list, so the expected names of a network without crossings need
    // no special case.
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << name;
    return list;
}

QStringList namesOf(const QList<Element> &elements)
{
    QStringList names;
    for (const Element &e : elements)
        names << e.name;
    return names;
}

// The shape attribute the network file gives a lane.
QString laneShape(const QSharedPointer<SUMOLane> &lane)
{
    // The lane writes itself as it would into the network file and the attribute is taken from
    // that, so shapes are compared as text, with the same number format and order of points, and
    // no tolerance is needed.
    return writtenOne([&](QXmlStreamWriter &w) { lane->save(w); }).value("shape");
}

// The files of a directory.
QStringList filesIn(const QString &dir)
{
    // Directories are listed too, since some tests put a directory where a file belongs. Sorting
    // by name makes the result comparable with a fixed list.
    return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// A converted network: the root "net" around the elements.
QByteArray convertedNet(const QString &elements)
{
    // The line break after the closing tag is not part of the root element; everyCutRefused
    // therefore ends its cuts at the closing tag and not at the end of the text.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<net version=\"1.9\">\n"
           + elements.toUtf8() + "\n</net>\n";
}

// The connection element of the link from lane fromLane of edge from to
// lane toLane of edge to in a connection file; an element without name when
// none.
Element connectionOf(const Element &root, const QString &from, const QString &to, int fromLane,
                     int toLane)
{
    // Lane numbers are compared as text, so "0" matches lane 0 but "00" or a missing attribute
    // would not. The first match in document order wins.
    for (const Element &e : elementsNamed(root, "connection")) {
        if (e.value("from") == from && e.value("to") == to
            && e.value("fromLane") == QString::number(fromLane)
            && e.value("toLane") == QString::number(toLane))
            return e;
    }
    return Element();
}

// A converted network of the four-arm junction as the tests of the rereading
// use it: two crossings (one over the north arm, one naming its edges the
// other way round) and a walking area, each with the converter's own lane
// ids; the links west to east (car lane, linkIndex 7, and tram lane, -1),
// south to north (numbers that are none) and three the model does not have
// or that carry no link index.
QByteArray fourArmConvertedNet(const FourArmJunction &f)
{
    const QString centre = idOf(f.centre);
    const QString westIn = idOf(f.in.value("west"));
    const QString eastOut = idOf(f.out.value("east"));
    const QString southIn = idOf(f.in.value("south"));
    const QString southOut = idOf(f.out.value("south"));
    const QString northIn = idOf(f.in.value("north"));
    const QString northOut = idOf(f.out.value("north"));
    // The tokens in capitals are replaced by the ids of the built network. The matching is case
    // sensitive, so "NO" leaves netOffset alone, and the junction's C is replaced only between
    // quotes or in front of an underscore after a colon, which keeps the other letters C of the
    // text as they are. A new token must not occur elsewhere in the text.
    const QString text =
        QStringLiteral(
            "<location netOffset=\"100.00,100.00\"/>\n"
            "<edge id=\":C_c7\" function=\"crossing\" crossingEdges=\"NI NO\">\n"
            "  <lane id=\":C_c7_0\" index=\"0\" shape=\"1,1 2,2\"/>\n"
            "  <lane id=\":C_c7_1\" index=\"1\" shape=\"1,1 2,2\"/>\n"
            "</edge>\n"
            "<edge id=\":C_c8\" function=\"crossing\" crossingEdges=\"NO NI\">\n"
            "  <lane id=\":C_c8_0\" index=\"0\"/>\n"
            "</edge>\n"
            "<edge id=\":C_w0\" function=\"walkingarea\"><lane id=\":C_w0_0\"/></edge>\n"
            "<edge id=\"WI\" from=\"a\" to=\"C\"><lane id=\"WI_0\"/></edge>\n"
            "<connection from=\"WI\" to=\"EO\" fromLane=\"0\" toLane=\"0\" via=\":C_5_0\" "
            "tl=\"C\" linkIndex=\"7\" dir=\"s\" state=\"O\"/>\n"
            "<connection from=\"SI\" to=\"NO\" fromLane=\"zero\" toLane=\"0\" tl=\"C\" "
            "linkIndex=\"seven\"/>\n"
            "<connection from=\"WI\" to=\"EO\" fromLane=\"1\" toLane=\"1\" via=\":C_12_0\" "
            "tl=\"C\" linkIndex=\"-1\"/>\n"
            "<connection from=\":C_5\" to=\"EO\" fromLane=\"0\" toLane=\"0\" dir=\"s\"/>\n"
            "<connection from=\"nowhere\" to=\"EO\" fromLane=\"0\" toLane=\"0\" "
            "linkIndex=\"3\"/>\n"
            "<connection from=\"NI\" to=\"SO\" fromLane=\"0\" toLane=\"4\" linkIndex=\"3\"/>")
            .replace("\"C\"", '"' + centre + '"')
            .replace(":C_", ':' + centre + '_')
            .replace("WI", westIn)
            .replace("EO", eastOut)
            .replace("SI", southIn)
            .replace("NI", northIn)
            .replace("NO", northOut)
            .replace("SO", southOut);
    return convertedNet(text);
}

#ifdef Q_OS_LINUX
// Limits the size of files the process may write, as a full disk would;
// restores the limit when it goes.
class FileSizeLimit
{
public:
    // The limit holds for the whole process and not only for the files under test, so an object of
    // this class should live just as long as the write that has to fail.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // A write beyond the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored the write fails with an error instead, and that is the case the tests
        // need. The handler is changed before the limit so that the limit is never in force with
        // the default action.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard limit keeps its old value, so the destructor
        // can raise the soft one again without special rights.
        limit.rlim_cur = bytes;
        // When the limit cannot be set the object still restores the signal handler later; callers
        // ask isSet and skip the test instead of taking an unlimited write for a result.
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        // The reverse order of the constructor: first the limit goes, then the old signal action
        // returns, so no write in between can end the process.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // A copy would restore the limit and the handler a second time, possibly while the other
    // object still needs them.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool isSet() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_set = false;
};
#endif

} // namespace

// The tests write a network with saveAsSource into a fresh temporary directory, read the files
// back and compare them with what is expected. Where a SUMONetPrivate is built beside the
// exporter, it supplies the expected values: its items are saved in the network file's form and
// compared attribute by attribute. This works because two models of one network come out alike,
// item by item and in the same order, which the test reproducible checks on the written bytes.
class TestSUMOSourceFiles : public QObject
{
    Q_OBJECT
private slots:
    // The node file lists the junctions made from nodes in build order, each
    // with id, type, position and its polygon (when it has one) in the
    // network file's number and shape form.
    void nodeFile_data()
    {
        QTest::addColumn<int>("fixture");
        QTest::newRow("straight road") << int(Straight);
        QTest::newRow("T junction") << int(TShaped);
        QTest::newRow("four arms") << int(FourArms);
    }
    void nodeFile()
    {
        QFETCH(int, fixture);
        Network net;
        // Two builds: one for the model below that supplies the expected values, one for the
        // exporter that writes the files.
        buildFixture(&net, fixture, 2);
        SUMONetPrivate model(&net);
        const QSharedPointer<SUMONet> sumo = net.toSUMO();
        QTemporaryDir dir;
        QVERIFY(sumo->saveAsSource(dir.path(), nullptr));
        QCOMPARE(sumo->errorString(), QString());

        const QByteArray text = contents(dir.filePath(sumo->nodeFileName()));
        // The start of the file is compared as raw bytes, because the parsed element would hide
        // the declaration, the line breaks and the indentation by four spaces.
        QVERIFY(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<nodes>\n    <node "));
        const Element root = SumoTest::readFile(dir.filePath(sumo->nodeFileName()));
        QCOMPARE(root.name, QStringLiteral("nodes"));
        QCOMPARE(root.children.size(), model.junctions.size());
        // One line for each node and three more for the XML declaration and the opening and
        // closing root tags. The straight road with its 2 nodes gives 5 line breaks.
        QCOMPARE(text.count('\n'), model.junctions.size() + 3);
        for (int i = 0; i < model.junctions.size(); ++i) {
            SUMOJunction *junction = model.junctions.at(i);
            const Element &node = root.children.at(i);
            const Element inNet = junctionElement(junction);
            // The shape attribute is left out for a junction without a polygon, not written empty,
            // so the expected list of names depends on it.
            const bool withShape = !junction->shape().isEmpty();
            QCOMPARE(node.name, QStringLiteral("node"));
            // The list is compared with its order, so this fixes the sequence of the attributes as
            // well as their presence.
            QCOMPARE(node.attributeNames(),
                     withShape ? QStringList({"id", "type", "x", "y", "shape"})
                               : QStringList({"id", "type", "x", "y"}));
            QCOMPARE(node.value("id"), junction->id());
            QCOMPARE(node.value("type"), junction->type());
            QCOMPARE(node.value("x"), inNet.value("x"));
            QCOMPARE(node.value("y"), inNet.value("y"));
            QCOMPARE(node.value("shape"), inNet.value("shape"));
            QVERIFY(node.children.isEmpty());
        }
        const QStringList types = {"dead_end", "priority", "traffic_light"};
        QVERIFY(types.contains(root.children.constFirst().value("type")));
        if (fixture == FourArms) {
            QCOMPARE(root.children.constFirst().value("type"), QStringLiteral("traffic_light"));
            QVERIFY(root.children.constFirst().has("shape"));
        }
        if (fixture == Straight)
            QCOMPARE(root.children.at(1).value("x"), QStringLiteral("200.0"));
    }

    // The edge file lists the normal edges in build order with their lanes
    // numbered from 0; widths have three decimals.
    void edgeFile_data()
    {
        // The columns and rows are added to the table of the test that is running, so calling the
        // other data function gives this test the same three fixtures.
        nodeFile_data();
    }
    void edgeFile()
    {
        QFETCH(int, fixture);
        Network net;
        buildFixture(&net, fixture, 2);
        SUMONetPrivate model(&net);
        const QSharedPointer<SUMONet> sumo = net.toSUMO();
        QTemporaryDir dir;
        QVERIFY(sumo->saveAsSource(dir.path(), nullptr));

        const Element root = SumoTest::readFile(dir.filePath(sumo->edgeFileName()));
        QCOMPARE(root.name, QStringLiteral("edges"));
        QCOMPARE(root.children.size(), model.edges.size());
        for (int i = 0; i < model.edges.size(); ++i) {
            SUMOEdge *edge = model.edges.at(i);
            const Element &e = root.children.at(i);
            // The edge in the network file's form gives the expected shape; the other expected
            // values are read from the model's edge itself.
            const Element inNet = writtenOne([edge](QXmlStreamWriter &w) { edge->save(w); });
            QCOMPARE(e.name, QStringLiteral("edge"));
            QCOMPARE(e.attributeNames(),
                     QStringList({"id", "from", "to", "shape", "numLanes", "speed"}));
            QCOMPARE(e.value("id"), edge->id());
            QCOMPARE(e.value("from"), edge->from());
            QCOMPARE(e.value("to"), edge->to());
            QCOMPARE(e.value("shape"), inNet.value("shape"));
            const QList<QSharedPointer<SUMOLane>> lanes = edge->lanes();
            QCOMPARE(e.value("numLanes"), QString::number(lanes.size()));
            QCOMPARE(namesOf(e.children), repeated(lanes.size(), "lane"));
            for (int k = 0; k < lanes.size(); ++k) {
                const Element &lane = e.children.at(k);
                QCOMPARE(lane.attributeNames(), QStringList({"allow", "index", "width", "shape"}));
                // The position in the list and the written index must agree, as the converter
                // refers to lanes by this number.
                QCOMPARE(lane.value("index"), QString::number(k));
                QCOMPARE(lane.value("width"), QStringLiteral("3.500"));
                QCOMPARE(lane.value("shape"), laneShape(lanes.at(k)));
            }
        }
        if (fixture == FourArms) {
            // The tram lanes of the west-east road.
            const Element westIn = root.children.constFirst();
            // Edges come in build order, so the first one is the west arm's incoming edge. Its
            // lane 1 is the tram lane and is open to trams alone.
            QCOMPARE(westIn.value("numLanes"), QStringLiteral("2"));
            QCOMPARE(westIn.children.at(1).value("allow"), QStringLiteral("tram"));
        }
    }

    // The allow list: the lane's classes by name; trolleybuses beside other
    // classes are left out, alone they are named as in the network file, the
    // only name of theirs the converter knows.
    void allowList_data()
    {
        // The classes are passed as an int, the combined bits of Lane's flags, and turned back
        // into flags in the test.
        QTest::addColumn<int>("classes");
        QTest::addColumn<QString>("allow");
        // The word "all" stands for the full set alone. As soon as one class is missing the rest
        // are spelled out by name, as the two last rows show.
        QTest::newRow("every class") << int(Lane::vcAll) << "all";
        QTest::newRow("no class") << 0 << "ignoring";
        QTest::newRow("trolleybus alone") << int(Lane::vcTrolleybus) << "custom1";
        QTest::newRow("bus and trolleybus") << int(Lane::vcBus | Lane::vcTrolleybus) << "bus";
        QTest::newRow("pedestrian and trolleybus")
            << int(Lane::vcPedestrian | Lane::vcTrolleybus) << "pedestrian";
        QTest::newRow("tram") << int(Lane::vcTram) << "tram";
        QTest::newRow("passenger and bicycle")
            << int(Lane::vcPassenger | Lane::vcBicycle) << "passenger bicycle";
        QTest::newRow("all but trolleybus")
            << int(Lane::vcAll & ~Lane::vcTrolleybus)
            << "private emergency passenger bus truck tram motorcycle bicycle pedestrian";
        // The set still contains the trolleybus, which is dropped because other classes stand
        // beside it. So two names are missing from the list here, bus and trolleybus, although
        // only bus was taken out.
        QTest::newRow("all but bus")
            << int(Lane::vcAll & ~Lane::vcBus)
            << "private emergency passenger truck tram motorcycle bicycle pedestrian";
    }
    void allowList()
    {
        QFETCH(int, classes);
        QFETCH(QString, allow);
        Network net;
        const StraightRoad road = buildStraightRoad(&net);
        // The int goes through QFlag because the flags type does not take a plain int as its
        // value. Only lane 1 is changed, so lane 0 can show that the lists of two lanes do not
        // mix.
        road.eastbound->lane(1)->setAllowed(Lane::VehicleClasses(QFlag(classes)));
        const QSharedPointer<SUMONet> sumo = net.toSUMO();
        QTemporaryDir dir;
        QVERIFY(sumo->saveAsSource(dir.path(), nullptr));
        const Element root = SumoTest::readFile(dir.filePath(sumo->edgeFileName()));
        // One edge for each direction, the eastbound first; laneWidth relies on the same order
        // when it takes the westbound edge at index 1.
        QCOMPARE(root.children.size(), 2);
        const Element eastbound = root.children.constFirst();
        QCOMPARE(eastbound.value("id"), idOf(road.eastbound));
        QCOMPARE(eastbound.children.at(1).value("allow"), allow);
        // The first lane keeps its own classes.
        QCOMPARE(eastbound.children.at(0).value("allow"),
                 QStringLiteral("private emergency passenger bus truck motorcycle bicycle"));
    }

    void laneWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("written");
        QTest::newRow("3.25") << 3.25 << "3.250";
        // Cutting off after three decimals would give 2.999, so this row tells rounding from
        // truncation.
        QTest::newRow("rounded up") << 2.9996 << "3.000";
        QTest::newRow("narrow") << 0.5 << "0.500";
        // 3.125 has an exact binary form and exactly three decimals, so nothing is rounded here.
        QTest::newRow("three decimals kept") << 3.125 << "3.125";
    }
    void laneWidth()
    {
        QFETCH(double, width);
        QFETCH(QString, written);
        Network net;
        const StraightRoad road = buildStraightRoad(&net);
        road.westbound->lane(0)->setWidth(width);
        const QSharedPointer<SUMONet> sumo = net.toSUMO();
        QTemporaryDir dir;
        QVERIFY(sumo->saveAsSource(dir.path(), nullptr));
        const Element root = SumoTest::readFile(dir.filePath(sumo->edgeFileName()));
        QCOMPARE(root.children.at(1).value("id"), idOf(road.westbound));
        QCOMPARE(root.children.at(1).children.constFirst().value("width"), written);
    }

    // The connection file: the links from normal lanes in model order, then
    // the crossings, then the custom shapes. Links carry their junction's
    // signal when it has one, and their index whenever it is set.
    void connectionFile_data()
    {
        QTest::addColumn<int>("fixture");
        QTest::newRow("T junction") << int(TShaped);
        QTest::newRow("T junction with crosswalk") << int(TWithCrosswalk);
        QTest::newRow("four arms") << int(FourArms);
    }
    void connectionFile()
    {
        QFETCH(int, fixture);
        Network net;
        buildFixture(&net, fixture, 2);
        SUMONetPrivate model(&net);
        const QSharedPointer<SUMONet> sumo = net.toSUMO();
        QTemporaryDir dir;
        QVERIFY(sumo->saveAsSource(dir.path(), nullptr));

        const Element root = SumoTest::readFile(dir.filePath(sumo->connectionFileName()));
        QCOMPARE(root.name, QStringLiteral("connections"));
        const QList<SUMOEdge *> crossings = edgesWithFunction(model, "crossing");
        // The fixtures differ in their crossings: two at the four-arm junction, one from the
        // crosswalk added to the T junction, none at the plain T junction.
        QCOMPARE(crossings.size(), fixture == FourArms ? 2 : fixture == TWithCrosswalk ? 1 : 0);
        // The names are compared as one list, which fixes the order of the two groups and also
        // shows that a first export holds no custom shapes: those come only from reprocessSource.
        QStringList expectedNames = repeated(model.connections.size(), "connection");
        expectedNames += repeated(crossings.size(), "crossing");
        QCOMPARE(namesOf(root.children), expectedNames);
        QVERIFY(!model.connections.isEmpty());

        for (int i = 0; i < model.connections.size(); ++i) {
            SUMOConnection *link = model.connections.at(i);
            const Element &e = root.children.at(i);
            const Element inNet = linkElement(link);
            QCOMPARE(e.value("from"), link->fromEdge()->id());
            QCOMPARE(e.value("to"), link->toEdge());
            QCOMPARE(e.value("fromLane"), inNet.value("fromLane"));
            QCOMPARE(e.value("toLane"), inNet.value("toLane"));
            // Each link has an index here, even at a junction without a signal. That is why the
            // linkIndex attribute appears in both branches below while tl depends on the signal.
            QVERIFY(link->tlIndex() >= 0);
            if (fixture == FourArms) {
                QCOMPARE(e.attributeNames(),
                         QStringList({"from", "to", "fromLane", "toLane", "tl", "linkIndex"}));
                // The signal bears the id of its junction, and the four-arm junction is the first
                // one in the model.
                QCOMPARE(e.value("tl"), model.junctions.constFirst()->id());
            } else {
                // An unsignalised junction: the index without a signal.
                QCOMPARE(e.attributeNames(),
                         QStringList({"from", "to", "fromLane", "toLane", "linkIndex"}));
            }
            QCOMPARE(e.value("linkIndex"), QString::number(link->tlIndex()));
        }

        for (int i = 0; i < crossings.size(); ++i) {
            SUMOEdge *crossing = crossings.at(i);
            // Crossings follow the links, so the first crossing stands at the index that equals
            // the number of links.
            const Element &e = root.children.at(model.connections.size() + i);
            QCOMPARE(e.attributeNames(),
                     QStringList({"node", "edges", "width", "priority", "linkIndex"}));
            QCOMPARE(e.value("node"), model.junctions.constFirst()->id());
            QCOMPARE(e.value("edges"), crossing->crossingEdges());
            QCOMPARE(e.value("width"), sumoNumber(crossing->firstLane()->width()));
            QCOMPARE(e.value("priority"), QStringLiteral("true"));
            // The index of the junction's last link from or into the
            // crossing.
            SUMOJunction *junction = model.junctions.constFirst();
            int expected = -1;
            // The scan runs from the last link to the first: with 10 links, j = 0 looks at link 9
            // and j = 9 at link 0. Links that do not touch the crossing's first lane or have no
            // index are passed over, and the first hit ends the loop.
            for (int j = 0; j < junction->connectionsCount() && expected < 0; ++j) {
                SUMOConnection *link = junction->connection(junction->connectionsCount() - 1 - j);
                if ((link->from() == crossing->firstLane() || link->to() == crossing->firstLane())
                    && link->tlIndex() >= 0)
                    expected = link->tlIndex();
            }
            // If no link qualified, expected would still be -1 and the comparison below would make
            // no sense.
            QVERIFY(expected >= 0);
            QCOMPARE(e.value("linkIndex"), QString::number(expected));
        }
    }

    // Each write gives the same bytes; a second model of the same network
    // too.
    void reproducible()
    {
        Network net;
        buildFixture(&net, FourArms, 2);
        const QSharedPointer<SUMONet> first = net.toSUMO();
        const QSharedPointer<SUMONet> second = net.toSUMO();
        QTemporaryDir a;
        QTemporaryDir b;
        QVERIFY(first->saveAsSource(a.path(), nullptr));
        QVERIFY(second->saveAsSource(b.path(), nullptr));
        for (const QString &name :
             {first->nodeFileName(), first->edgeFileName(), first->connectionFileName()}) {
            const QByteArray text = contents(a.filePath(name));
            // Two files that are both missing would also compare equal, so the text must have
            // content first.
            QVERIFY(!text.isEmpty());
            QCOMPARE(contents(b.filePath(name)), text);
        }
        // The same exporter writes a second time into the same directory. Equal bytes show that
        // the file is replaced and not appended to, and that a write leaves nothing behind in the
        // model that would alter the next one.
        QVERIFY(first->saveAsSource(a.path(), nullptr));
        QCOMPARE(contents(a.filePath(first->connectionFileName())),
                 contents(b.filePath(first->connectionFileName())));
    }

    // The files of the converter input are replaced; other files of the
    // export stay.
    void oldFilesReplaced()
    {
        Network net;
        buildStraightRoad(&net);
        const QSharedPointer<SUMONet> sumo = net.toSUMO();
        QTemporaryDir dir;
        const QStringList replaced = {sumo->nodeFileName(),      sumo->edgeFileName(),
                                      sumo->connectionFileName(), sumo->routeFileName(),
                                      sumo->detectorFileName(),  sumo->busStopsFileName(),
                                      sumo->turnsFileName(),     sumo->tlDefFileName()};
        const QStringList kept = {sumo->netFileName(), sumo->tazFileName(),
                                  sumo->projectFileName(), sumo->settingsFileName()};
        // Each name gets the same marker as content, so a file that the export left alone can be
        // recognised afterwards.
        for (const QString &name : replaced + kept)
            QVERIFY(writeText(dir.filePath(name), "stale"));
        QVERIFY(sumo->saveAsSource(dir.path(), nullptr));
        // The check asks only that the marker is gone. A companion file that was removed because
        // the network has nothing to put in it passes too, since a missing file reads as empty.
        for (const QString &name : replaced)
            QVERIFY2(contents(dir.filePath(name)) != "stale", qPrintable(name));
        for (const QString &name : kept)
            QCOMPARE(contents(dir.filePath(name)), QByteArray("stale"));
        // The node file parses and holds just the two nodes of the straight road, so no rest of
        // the old text remains in it.
        QCOMPARE(SumoTest::readFile(dir.filePath(sumo->nodeFileName())).children.size(), 2);
    }

    // A file that cannot be opened ends the write with a message naming it;
    // the files written before it stay.
    void unwritableFiles_data()
    {
        // The %1 in the messages stands for the temporary directory, which does not exist yet when
        // the rows are made; the test fills it in. A blocked value that ends in a slash means the
        // target directory itself, the others name a file in it.
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("missing directory")
            << "missing/" << "Error save node file %1/missing/net.nod.xml: " << QStringList();
        QTest::newRow("directory is a file")
            << "file/" << "Error save node file %1/file/net.nod.xml: " << QStringList();
        QTest::newRow("node file")
            << "net.nod.xml" << "Error save node file %1/net.nod.xml: " << QStringList();
        QTest::newRow("edge file") << "net.edg.xml" << "Error save edge file %1/net.edg.xml: "
                                   << QStringList({"net.nod.xml"});
        // The files are listed by name, as the directory listing returns them, not in the order of
        // writing: the node file is written before the edge file but sorts after it.
        QTest::newRow("connection file")
            << "net.con.xml" << "Error save connection file %1/net.con.xml: "
            << QStringList({"net.edg.xml", "net.nod.xml"});
    }
    void unwritableFiles()
    {
        QFETCH(QString, blocked);
        QFETCH(QString, message);
        QFETCH(QStringList, written);
        Network net;
        buildTJunction(&net);
        const QSharedPointer<SUMONet> sumo = net.toSUMO();
        QTemporaryDir dir;
        QString target = dir.path();
        if (blocked == QLatin1String("file/")) {
            // Files take the place of the directory and of the network's
            // files.
            QVERIFY(writeText(dir.filePath("file"), "x"));
            target = dir.filePath("file");
        } else if (blocked == QLatin1String("missing/")) {
            // The directory is named but not made. The export must not create it either, which is
            // checked after the write.
            target = dir.filePath("missing");
        } else {
            // A directory of the file's name cannot be replaced.
            QVERIFY(QDir(dir.path()).mkdir(blocked));
        }
        QVERIFY(!sumo->saveAsSource(target, nullptr));
        QVERIFY2(sumo->errorString().startsWith(message.arg(dir.path())),
                 qPrintable(sumo->errorString()));
        // The message goes on after the fixed part: the reason for the failure has to follow the
        // colon.
        QVERIFY(sumo->errorString().size() > message.arg(dir.path()).size());
        // Only plain files are listed, so the directory that blocks a name does not count. The
        // helper "file" is removed from the list because the test made it, not the export.
        QStringList present = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        present.removeAll(QStringLiteral("file"));
        QCOMPARE(present, written);
        QVERIFY(!QFileInfo::exists(dir.filePath("missing")));
        // The files written before the failure must be complete, not just present, so each is
        // parsed and must have children.
        for (const QString &name : written)
            QVERIFY(!SumoTest::readFile(dir.filePath(name)).children.isEmpty());

        // The next write clears the message.
        QTemporaryDir good;
        QVERIFY(sumo->saveAsSource(good.path(), nullptr));
        QCOMPARE(sumo->errorString(), QString());
    }

    // The companion files follow the converter input: routes, detectors, bus
    // stops, turn ratios, signal definitions. A writer's failure ends the
    // write with its message; the files after it are not written.
    void companionWriterFails_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<QStringList>("notWritten");
        // The detector file comes second among the companions, so the bus stops, the turn ratios
        // and the signal definitions must be missing after its failure. The signal definitions
        // come last, and their row has nothing left to check.
        QTest::newRow("detectors") << "net.dt.xml"
                                   << QStringList({"net.busstops.xml", "net.turn.xml",
                                                   "net.tldef.xml"});
        QTest::newRow("signal definitions") << "net.tldef.xml" << QStringList();
    }
    void companionWriterFails()
    {
        QFETCH(QString, blocked);
        QFETCH(QStringList, notWritten);
        Network net;
        buildFixture(&net, FourArms, 1);
        const QSharedPointer<SUMONet> sumo = net.toSUMO();
        QTemporaryDir dir;
        // A directory under the file's name cannot be opened for writing, which makes just this
        // one writer fail while the directory around it stays writable.
        QVERIFY(QDir(dir.path()).mkdir(blocked));
        QVERIFY(!sumo->saveAsSource(dir.path(), nullptr));
        // Only the path is asked for, as each companion writer words its own message.
        QVERIFY2(sumo->errorString().contains(dir.filePath(blocked)),
                 qPrintable(sumo->errorString()));
        for (const QString &name : QStringList({"net.nod.xml", "net.edg.xml", "net.con.xml"}))
            QVERIFY2(QFileInfo(dir.filePath(name)).isFile(), qPrintable(name));
        for (const QString &name : notWritten)
            QVERIFY2(!QFileInfo::exists(dir.filePath(name)), qPrintable(name));
    }

#ifdef Q_OS_LINUX
    // A write that fails after the file was opened (a full disk) is reported
    // like a file that cannot be opened, not taken for a success.
    void failedWrites_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("message");
        QTest::newRow("node file") << "node" << "Error save node file ";
        QTest::newRow("edge file") << "edge" << "Error save edge file ";
    }
    void failedWrites()
    {
        QFETCH(QString, failing);
        QFETCH(QString, message);
        Network net;
        buildFixture(&net, FourArms, 1);
        const QSharedPointer<SUMONet> sumo = net.toSUMO();
        QTemporaryDir sizes;
        // A first export without a limit measures the files. The second one below writes the same
        // bytes, so a limit derived from these sizes hits a chosen file.
        QVERIFY(sumo->saveAsSource(sizes.path(), nullptr));
        const qint64 nodeSize = QFileInfo(sizes.filePath(sumo->nodeFileName())).size();
        const qint64 edgeSize = QFileInfo(sizes.filePath(sumo->edgeFileName())).size();
        // The limit for the edge file's row lets the whole node file pass and must stop the edge
        // file, which works only if the edge file is the larger one.
        QVERIFY(edgeSize > nodeSize);

        QTemporaryDir dir;
        bool saved = true;
        bool limited = false;
        {
            // With a node file of 1000 bytes and an edge file of 5000, a limit of 500 stops the
            // node file halfway, while a limit of 1000 lets it through just in full and stops the
            // edge file.
            FileSizeLimit limit(failing == QLatin1String("node") ? rlim_t(nodeSize / 2)
                                                                 : rlim_t(nodeSize));
            // Nothing is checked inside this block. The results are kept in the two variables so
            // that the limit is gone before Qt Test reports something, as a log written to a file
            // would be under the limit as well.
            limited = limit.isSet();
            if (limited)
                saved = sumo->saveAsSource(dir.path(), nullptr);
        }
        if (!limited)
            QSKIP("the file size limit cannot be set");
        QVERIFY(!saved);
        QVERIFY2(sumo->errorString().startsWith(message), qPrintable(sumo->errorString()));
        // The connection file comes after both files that can fail here, so its absence shows that
        // the export stopped at the error.
        QVERIFY(!QFileInfo::exists(dir.filePath(sumo->connectionFileName())));
    }
#endif
};

// Each test places a file or a directory under the name of the converted network, or leaves it
// out, and calls reprocessSource on an exporter. A successful run changes the exporter's model
// (link indices and custom shapes) and writes the source files again. A failed run must do
// neither, so several tests export once beforehand as a reference and compare a later export of
// the same exporter with it byte by byte.
class TestSUMOSourceReprocess : public QObject
{
    Q_OBJECT
private slots:
    // Without a converted network nothing is read or written, and there is
    // no message.
    void withoutConvertedNetwork()
    {
        Network net;
        buildTJunction(&net);
        const QSharedPointer<SUMONet> sumo = net.toSUMO();
        QTemporaryDir dir;
        QVERIFY(!sumo->reprocessSource(dir.path(), nullptr));
        QCOMPARE(sumo->errorString(), QString());
        QVERIFY(filesIn(dir.path()).isEmpty());
        // A directory that does not exist counts as one without a converted network: the call
        // returns false and sets no message.
        QVERIFY(!sumo->reprocessSource(dir.filePath("missing"), nullptr));
        QCOMPARE(sumo->errorString(), QString());
    }

    void unreadableConvertedNetwork()
    {
        Network net;
        buildTJunction(&net);
        const QSharedPointer<SUMONet> sumo = net.toSUMO();
        QTemporaryDir dir;
        // A directory under the network's name exists but cannot be read as a file. This separates
        // the reported error from the silent case in which there is nothing of that name.
        QVERIFY(QDir(dir.path()).mkdir(sumo->netFileName()));
        QVERIFY(!sumo->reprocessSource(dir.path(), nullptr));
        QVERIFY2(sumo->errorString().startsWith("Error open net file " + dir.filePath("net.net.xml")
                                                + ": "),
                 qPrintable(sumo->errorString()));
        QCOMPARE(filesIn(dir.path()), QStringList({"net.net.xml"}));
    }

    // The converter's link indices replace the model's; links with an
    // internal lane and the crossings that the converter reports get custom
    // shapes of the model's geometry under the converter's lane ids (or the
    // model's, where it names none). Connections without a link index and
    // links the model does not have are passed over; numbers that are none
    // read as 0.
    void linkIndicesAndShapesReadBack()
    {
        Network net;
        // One message for the model and one for the exporter, announced before either of them is
        // built.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid WalkingArea"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid WalkingArea"));
        const FourArmJunction f = buildFourArmJunction(&net);
        SUMONetPrivate model(&net);
        const QSharedPointer<SUMONet> sumo = net.toSUMO();
        const QString centre = idOf(f.centre);
        const QString westIn = idOf(f.in.value("west"));
        const QString eastOut = idOf(f.out.value("east"));
        const QString southIn = idOf(f.in.value("south"));
        const QString southOut = idOf(f.out.value("south"));
        const QString northIn = idOf(f.in.value("north"));
        const QString northOut = idOf(f.out.value("north"));
        // These links belong to a model of their own that reprocessSource does not touch, so they
        // keep the geometry and lane ids to compare with.
        SUMOConnection *straight = model.findConnection(westIn, eastOut, 0, 0);
        SUMOConnection *tram = model.findConnection(westIn, eastOut, 1, 1);
        SUMOConnection *southNorth = model.findConnection(southIn, northOut, 0, 0);
        SUMOConnection *northSouth = model.findConnection(northIn, southOut, 0, 0);
        QVERIFY(straight && tram && southNorth && northSouth);
        QVERIFY(straight->via() && southNorth->via());
        SUMOEdge *northCrossing = nullptr;
        // The model names a crossing's edges in one order, here incoming before outgoing. The
        // converted network names one crossing in this order and another with the two swapped;
        // only the first can be found by comparing the text.
        for (SUMOEdge *crossing : edgesWithFunction(model, "crossing")) {
            if (crossing->crossingEdges() == northIn + ' ' + northOut)
                northCrossing = crossing;
        }
        QVERIFY(northCrossing);

        QTemporaryDir dir;
        QVERIFY(sumo->saveAsSource(dir.path(), nullptr));
        const Element before = SumoTest::readFile(dir.filePath(sumo->connectionFileName()));
        // No shapes before the converted network is read, so those found later come from
        // reprocessSource.
        QVERIFY(elementsNamed(before, "customShape").isEmpty());

        QVERIFY(writeText(dir.filePath(sumo->netFileName()), fourArmConvertedNet(f)));
        QVERIFY2(sumo->reprocessSource(dir.path(), nullptr), qPrintable(sumo->errorString()));
        QCOMPARE(sumo->errorString(), QString());

        const Element after = SumoTest::readFile(dir.filePath(sumo->connectionFileName()));
        QCOMPARE(connectionOf(after, westIn, eastOut, 0, 0).value("linkIndex"),
                 QStringLiteral("7"));
        // The converted network gives "zero" as the lane and "seven" as the index. Both read as 0:
        // the first still finds the link from lane 0, the second becomes its new index.
        QCOMPARE(connectionOf(after, southIn, northOut, 0, 0).value("linkIndex"),
                 QStringLiteral("0"));
        // Index -1 unsets the link's index; its signal stays.
        const Element tramLink = connectionOf(after, westIn, eastOut, 1, 1);
        QCOMPARE(tramLink.attributeNames(),
                 QStringList({"from", "to", "fromLane", "toLane", "tl"}));
        // Every other element as before.
        QCOMPARE(after.children.size(), before.children.size() + 4);
        // The links from west to east and from south to north are left out, as their indices were
        // changed. The others must keep their place and all their attributes, which also shows
        // that the passed-over items had no effect on them.
        for (int i = 0; i < before.children.size(); ++i) {
            const Element &was = before.children.at(i);
            const Element &is = after.children.at(i);
            if (is.name == QLatin1String("connection")
                && ((is.value("from") == westIn && is.value("to") == eastOut)
                    || (is.value("from") == southIn && is.value("to") == northOut)))
                continue;
            QCOMPARE(is.attributes, was.attributes);
        }
        // The shapes in the order the converted network gave them.
        const QList<Element> shapes = elementsNamed(after, "customShape");
        // The four shapes stand behind everything else. They come from the crossing over the north
        // arm and the links for car, south to north and tram. The crossing with its edges swapped,
        // the walking area, the connection without a link index and the two links unknown to the
        // model add none.
        QCOMPARE(namesOf(after.children.mid(before.children.size())),
                 repeated(4, "customShape"));
        QCOMPARE(shapes.size(), 4);
        QCOMPARE(shapes.at(0).attributeNames(), QStringList({"id", "shape"}));
        // The converted network gives this crossing two lanes; the shape goes under the id of the
        // first.
        QCOMPARE(shapes.at(0).value("id"), ':' + centre + "_c7_0");
        // The converted network has "1,1 2,2" as the shape of this lane. It is the model's own
        // shape that must be written, under the converter's id.
        QCOMPARE(shapes.at(0).value("shape"), laneShape(northCrossing->firstLane()));
        QCOMPARE(shapes.at(1).value("id"), ':' + centre + "_5_0");
        QCOMPARE(shapes.at(1).value("shape"), laneShape(straight->via()));
        // This connection has no via attribute in the converted network, so the model's own lane
        // id is used.
        QCOMPARE(shapes.at(2).value("id"), southNorth->via()->id());
        QCOMPARE(shapes.at(2).value("shape"), laneShape(southNorth->via()));
        QCOMPARE(shapes.at(3).value("id"), ':' + centre + "_12_0");
        QCOMPARE(shapes.at(3).value("shape"), laneShape(tram->via()));
        // If both lanes had the same shape, the comparisons above could not tell whether the
        // shapes were given to the right lanes.
        QVERIFY(shapes.at(1).value("shape") != shapes.at(2).value("shape"));

        // Each further run adds the shapes again.
        QVERIFY(sumo->reprocessSource(dir.path(), nullptr));
        const Element again = SumoTest::readFile(dir.filePath(sumo->connectionFileName()));
        const QList<Element> twice = elementsNamed(again, "customShape");
        // The model keeps the four shapes of the first run and the second adds the same four
        // behind them, so entries 4 to 7 repeat entries 0 to 3.
        QCOMPARE(twice.size(), 8);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(twice.at(4 + i).attributes, shapes.at(i).attributes);
        QCOMPARE(again.children.mid(0, before.children.size()).size(), before.children.size());
    }

    // A converted network that cannot be read to its end, or is none, is
    // reported, and the model and the source files stay as they were.
    void brokenConvertedNetwork_data()
    {
        QTest::addColumn<QByteArray>("text");
        // A valid link stands in front of the error in many of the rows. If links were applied
        // while reading, its index 7 would already be in the model when the error is found.
        const QByteArray link =
            "<connection from=\"WI\" to=\"EO\" fromLane=\"0\" toLane=\"0\" linkIndex=\"7\"/>";
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("blank") << QByteArray(" \n\t");
        // The length is given because the data starts with a zero byte, at which a plain C string
        // would end.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01<\x80\x81", 7);
        QTest::newRow("plain text") << QByteArray("netconvert failed");
        QTest::newRow("cut off after a link")
            << QByteArray("<?xml version=\"1.0\"?>\n<net version=\"1.9\">\n" + link
                          + "\n<edge id=");
        QTest::newRow("unclosed root") << QByteArray("<net>" + link);
        QTest::newRow("mismatched tags") << QByteArray("<net>" + link + "<edge></lane></net>");
        // The first root is complete and empty, and the link stands in the second one, so the
        // reader must go on after the end of the first root to find the error.
        QTest::newRow("second root") << QByteArray("<net/>\n<net>" + link + "</net>");
        QTest::newRow("undefined entity")
            << QByteArray("<net>" + link + "<edge id=\"&bomb;\"/></net>");
        // Its entities would expand the file past any memory: a converted
        // network declares none.
        QTest::newRow("document type")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE net [<!ENTITY e \"" + QByteArray(4000, 'x')
                          + "\">]>\n<net version=\"1.9\">\n" + link
                          + "\n<edge id=\"&e;&e;&e;&e;\"/>\n</net>\n");
        // This text is well-formed XML; it is refused because its root is not "net".
        QTest::newRow("no network") << QByteArray("<routes>" + link + "</routes>");
        // Each of the 20000 characters becomes an opening tag, which gives as many nested
        // elements, none of them closed. The text must lead to an error message and not to a crash
        // by deep recursion.
        QTest::newRow("deep nesting")
            << QByteArray("<net>" + QByteArray(20000, 'x').replace("x", "<e>") + link);
    }
    void brokenConvertedNetwork()
    {
        QFETCH(QByteArray, text);
        Network net;
        buildFixture(&net, FourArms, 1);
        const QSharedPointer<SUMONet> sumo = net.toSUMO();
        QTemporaryDir reference;
        QVERIFY(sumo->saveAsSource(reference.path(), nullptr));
        const Element links = SumoTest::readFile(reference.filePath(sumo->connectionFileName()));
        // The ids come from an export of the same network: the first link starts on the west arm's
        // incoming edge, and the third leads to the east arm's outgoing edge. A change in the
        // order of the links would need other indices here.
        const QString westIn = links.children.constFirst().value("from");
        const QString eastOut = links.children.at(2).value("to");
        text.replace("WI", westIn.toUtf8()).replace("EO", eastOut.toUtf8());
        // The link must not have the index 7 already, or an index applied by mistake would not
        // show in the comparison at the end.
        QVERIFY(connectionOf(links, westIn, eastOut, 0, 0).value("linkIndex") != "7");

        QTemporaryDir dir;
        QVERIFY(writeText(dir.filePath(sumo->netFileName()), text));
        QVERIFY(!sumo->reprocessSource(dir.path(), nullptr));
        QVERIFY2(sumo->errorString().startsWith("Error read net file " + dir.filePath("net.net.xml")
                                                + " (row "),
                 qPrintable(sumo->errorString()));
        // The source files are not written after a failure; the converted network is still the
        // only entry.
        QCOMPARE(filesIn(dir.path()), QStringList({"net.net.xml"}));

        // The model is unchanged.
        QVERIFY(sumo->saveAsSource(dir.path(), nullptr));
        // The connection file holds the link indices and the custom shapes, the two things that a
        // converted network changes, so equal bytes show that neither was applied.
        QCOMPARE(contents(dir.filePath(sumo->connectionFileName())),
                 contents(reference.filePath(sumo->connectionFileName())));
    }

    // A converted network that declares a document type is refused in its
    // bytes, before the reader parses (and expands) the declaration,
    // wherever it stands and in every encoding the reader takes, with the
    // place where it begins; the model stays as it was.
    void hostileConvertedNetwork_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        // The helper wraps the given root tags into its documents and supplies for each the line
        // and column where the declaration begins, so each document becomes a row of its own.
        const auto documents = KavTest::hostileDocuments("net", "<net version=\"1.9\">", "</net>");
        for (const KavTest::HostileDocument &d : documents)
            QTest::newRow(d.name) << d.bytes << d.line << d.column;
    }
    void hostileConvertedNetwork()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(int, column);
        Network net;
        buildFixture(&net, FourArms, 1);
        const QSharedPointer<SUMONet> sumo = net.toSUMO();
        QTemporaryDir reference;
        QVERIFY(sumo->saveAsSource(reference.path(), nullptr));
        QTemporaryDir dir;
        QVERIFY(writeText(dir.filePath(sumo->netFileName()), text));
        QVERIFY(!sumo->reprocessSource(dir.path(), nullptr));
        // The message is compared as a whole, not by its start, because the row and the column are
        // part of what is tested.
        QCOMPARE(sumo->errorString(),
                 QStringLiteral("Error read net file %1 (row %2, column %3): a SUMO network has no "
                                "document type declaration (DTD)")
                     .arg(dir.filePath("net.net.xml"))
                     .arg(line)
                     .arg(column));
        QVERIFY(sumo->saveAsSource(dir.path(), nullptr));
        QCOMPARE(contents(dir.filePath(sumo->connectionFileName())),
                 contents(reference.filePath(sumo->connectionFileName())));
    }

    // A converted network cut off anywhere (a converter that stopped while
    // writing) is refused as a whole; only the complete file is read.
    void everyCutRefused()
    {
        Network net;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid WalkingArea"));
        const FourArmJunction f = buildFourArmJunction(&net);
        const QSharedPointer<SUMONet> sumo = net.toSUMO();
        QTemporaryDir reference;
        QVERIFY(sumo->saveAsSource(reference.path(), nullptr));
        const QByteArray text = fourArmConvertedNet(f);
        // The closing tag has 6 characters, so end is the position just behind it. The longest cut
        // in the loop has end - 1 bytes and lacks only the final ">"; with the tag complete the
        // network would be accepted.
        const int end = text.lastIndexOf("</net>") + 6;
        QTemporaryDir dir;
        const QString path = dir.filePath(sumo->netFileName());
        for (int size = 0; size < end; ++size) {
            // The first round writes an empty file, the later ones one byte more each time. The
            // same exporter is used throughout, so a change that slipped through in one round
            // would remain until the comparison after the loop.
            QVERIFY(writeText(path, text.left(size)));
            QVERIFY2(!sumo->reprocessSource(dir.path(), nullptr),
                     qPrintable(QString::number(size)));
            QVERIFY2(sumo->errorString().startsWith("Error read net file "),
                     qPrintable(sumo->errorString()));
        }
        QCOMPARE(filesIn(dir.path()), QStringList({"net.net.xml"}));
        QVERIFY(sumo->saveAsSource(dir.path(), nullptr));
        QCOMPARE(contents(dir.filePath(sumo->connectionFileName())),
                 contents(reference.filePath(sumo->connectionFileName())));
        // The complete text is accepted by the exporter that refused all the cuts before, so the
        // refusals came from the cuts and left it usable.
        QVERIFY(writeText(path, text));
        QVERIFY(sumo->reprocessSource(dir.path(), nullptr));
    }

    // A well-formed network of unknown items changes nothing, and the source
    // files are written again.
    void unknownItemsPassedOver()
    {
        Network net;
        buildTJunction(&net);
        const QSharedPointer<SUMONet> sumo = net.toSUMO();
        QTemporaryDir reference;
        QVERIFY(sumo->saveAsSource(reference.path(), nullptr));
        QTemporaryDir dir;
        // The items are well-formed but lead nowhere: a crossing of edges the model does not have,
        // one without edges, connections with empty or absent ends, and a signal program. The
        // index 99999999999 does not fit into 32 bits and must not be reported as an error either.
        QVERIFY(writeText(dir.filePath(sumo->netFileName()),
                          convertedNet("<edge id=\":x_c0\" function=\"crossing\" "
                                       "crossingEdges=\"1 2\"><lane id=\":x_c0_0\"/></edge>\n"
                                       "<edge function=\"crossing\" crossingEdges=\"\"/>\n"
                                       "<connection from=\"\" to=\"\" linkIndex=\"1\"/>\n"
                                       "<connection linkIndex=\"99999999999\"/>\n"
                                       "<tlLogic id=\"1\"><phase state=\"G\"/></tlLogic>")));
        QVERIFY(sumo->reprocessSource(dir.path(), nullptr));
        QCOMPARE(sumo->errorString(), QString());
        // The directory held nothing but the converted network before, so the files compared here
        // were written by reprocessSource, and their bytes equal an export without any converted
        // network.
        for (const QString &name :
             {sumo->nodeFileName(), sumo->edgeFileName(), sumo->connectionFileName()})
            QCOMPARE(contents(dir.filePath(name)), contents(reference.filePath(name)));
    }
};

// Both classes use Q_OBJECT inside a .cpp file, so the code that moc generates for them has to be
// included here, after their definitions.
KAV_TEST(TestSUMOSourceFiles)
KAV_TEST(TestSUMOSourceReprocess)
#include "tst_sumosource.moc"
