// The signal definition file of a SUMO export: controllers, their junctions
// with link states and signal groups, push buttons, detector inputs and
// section detectors, and the file's failures.
#include "sumofixtures.h"
#include "sumotestitems.h"
#include "testregistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace SumoFixture;
using SumoTest::childrenNamed;
using SumoTest::Element;
using SumoTest::readFile;

namespace {

const char *const projection = "+proj=tmerc +lat_0=55.75 +lon_0=37.62 +k=1 +x_0=0 +y_0=0";

// The model of the four-arm junction; its single-item walking area is
// skipped with a warning.
std::unique_ptr<SUMONetPrivate> buildModel(Network *net, const FourArmJunction &f)
{
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(QStringLiteral("Invalid WalkingArea %1: items count < 2").arg(f.single->id())));
    return std::unique_ptr<SUMONetPrivate>(new SUMONetPrivate(net));
}

// The file the model writes, read back; errorString must stay empty.
Element writeAndRead(SUMONetPrivate &model, const QString &path, const char *proj = nullptr)
{
    model.saveTlDef(path, proj);
    if (!model.errorString.isEmpty())
        qWarning("saveTlDef: %s", qPrintable(model.errorString));
    return readFile(path);
}

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The link indices of the junction's links made from a network connection
// or crosswalk, as text.
QStringList linkIndicesOf(SUMOJunction *junction, const NetObject *object)
{
    QStringList indices;
    for (int i = 0; i < junction->connectionsCount(); ++i) {
        SUMOConnection *link = junction->connection(i);
        if (link->netConnectionId() == object->id())
            indices << QString::number(link->tlIndex());
    }
    return indices;
}

// The single "sg" element of that id in a junction element.
Element groupElement(const Element &junction, int tlId)
{
    Element found;
    int count = 0;
    for (const Element &sg : childrenNamed(junction, "sg")) {
        if (sg.value("id") == QString::number(tlId)) {
            found = sg;
            ++count;
        }
    }
    return count == 1 ? found : Element();
}

// "id=text" of each element of that name.
QStringList idsAndTexts(const Element &parent, const QString &name)
{
    QStringList list;
    for (const Element &e : childrenNamed(parent, name))
        list << e.value("id") + "=" + e.text;
    return list;
}

} // namespace

class TestSUMOTlDef : public QObject
{
    Q_OBJECT
private slots:
    // Without granules the file holds the root alone, the projection only
    // when one is given; an older file of the name is replaced.
    void withoutGranules_data()
    {
        QTest::addColumn<bool>("withRoad");
        QTest::addColumn<QByteArray>("proj");
        QTest::addColumn<bool>("hasProjection");
        QTest::newRow("empty network, no projection") << false << QByteArray() << false;
        QTest::newRow("empty projection text") << false << QByteArray("") << false;
        QTest::newRow("road, projection") << true << QByteArray(projection) << true;
    }
    void withoutGranules()
    {
        QFETCH(bool, withRoad);
        QFETCH(QByteArray, proj);
        QFETCH(bool, hasProjection);
        Network net;
        if (withRoad)
            buildStraightRoad(&net);
        SUMONetPrivate model(&net);
        QTemporaryDir dir;
        const QString path = dir.filePath("net.tldef.xml");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(4096, 'x'));
        }

        model.saveTlDef(path, proj.isNull() ? nullptr : proj.constData());
        QVERIFY(model.errorString.isEmpty());
        const QByteArray content = fileContent(path);
        QVERIFY(content.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QVERIFY(!content.contains('x' + QByteArray(16, 'x')));
        const Element root = readFile(path);
        QCOMPARE(root.name, QStringLiteral("tldefs"));
        QVERIFY(root.children.isEmpty());
        QCOMPARE(root.attributeNames(), hasProjection ? QStringList{"proj_param"} : QStringList());
        if (hasProjection)
            QCOMPARE(root.value("proj_param"), QString::fromLatin1(projection));
    }

    // The four-arm junction's controller: one junction with its links, the
    // two signal groups, the detector inputs and a named section detector.
    void signalisedJunction()
    {
        Network net;
        const FourArmJunction f = buildFourArmJunction(&net);
        Detector *eastOutLoop = f.eastGroup->detectors().first();
        f.westCar->setTlId(1);
        f.southLoop->setTlId(2);
        f.onLeftTurn->setTlId(3);
        eastOutLoop->setTlId(4);
        f.onRoute->setTlId(5);
        f.composite->setObjectName("Section A");
        const auto model = buildModel(&net, f);
        QTemporaryDir dir;
        const Element root = writeAndRead(*model, dir.filePath("net.tldef.xml"), projection);
        QVERIFY(model->errorString.isEmpty());

        QCOMPARE(root.children.size(), 1);
        const Element tl = root.children.first();
        QCOMPARE(tl.name, QStringLiteral("tl"));
        QCOMPARE(tl.attributeNames(), QStringList{"id"});
        QCOMPARE(tl.value("id"), QStringLiteral("5"));

        SUMOJunction *junction = model->findJunction(idOf(f.centre));
        QVERIFY(junction);
        const int n = junction->connectionsCount();
        QCOMPARE(n, 15); // 13 lane connections and the two crosswalks
        const QList<Element> junctions = childrenNamed(tl, "junction");
        QCOMPARE(junctions.size(), 1);
        const Element j = junctions.first();
        QCOMPARE(j.attributeNames(), QStringList({"id", "connections_count", "init_state"}));
        QCOMPARE(j.value("id"), idOf(f.centre));
        QCOMPARE(j.value("connections_count"), QString::number(n));
        QCOMPARE(j.value("init_state"), QString(n, QLatin1Char('O')));

        // Only the groups that release links, each with its links' indices.
        QCOMPARE(childrenNamed(j, "sg").size(), 2);
        Edge *westIn = f.in.value("west");
        Edge *eastOut = f.out.value("east");
        const QStringList westEast =
            linkIndicesOf(junction, connectionBetween(westIn, eastOut)) +
            linkIndicesOf(junction, connectionBetween(westIn, eastOut, 1, 1));
        QCOMPARE(westEast.size(), 2);
        const Element sg1 = groupElement(j, 1);
        QCOMPARE(sg1.attributeNames(), QStringList{"id"});
        QCOMPARE(sg1.text, westEast.join(','));
        QVERIFY(sg1.children.isEmpty());
        const QStringList southNorth =
            linkIndicesOf(junction, connectionBetween(f.in.value("south"), f.out.value("north")));
        QCOMPARE(southNorth.size(), 1);
        QCOMPARE(groupElement(j, 2).text, southNorth.first());

        // The detector inputs of the junction's edges and lane connections;
        // the route's detector serves no junction.
        QStringList inputs = idsAndTexts(tl, "dt");
        QCOMPARE(inputs.size(), 4);
        std::sort(inputs.begin(), inputs.end());
        QCOMPARE(inputs, QStringList({"1=" + idOf(f.westCar), "2=" + idOf(f.southLoop),
                                      "3=" + idOf(f.onLeftTurn), "4=" + idOf(eastOutLoop)}));
        for (const Element &dt : childrenNamed(tl, "dt"))
            QCOMPARE(dt.attributeNames(), QStringList{"id"});

        const QList<Element> sections = childrenNamed(tl, "sens");
        QCOMPARE(sections.size(), 1);
        QCOMPARE(sections.first().attributeNames(), QStringList({"id", "name"}));
        QCOMPARE(sections.first().value("id"), idOf(f.composite));
        QCOMPARE(sections.first().value("name"), QStringLiteral("Section A"));
        QCOMPARE(sections.first().text, idOf(f.composite));

        // Junctions first, then inputs, then sections.
        QStringList order;
        for (const Element &e : tl.children) {
            if (order.isEmpty() || order.last() != e.name)
                order << e.name;
        }
        QCOMPARE(order, QStringList({"junction", "dt", "sens"}));
    }

    // The groups of a junction in the order their first link comes, a
    // connection in two groups listed by both, crosswalk links among them,
    // and the "sumo_green" text; the same file on every save.
    void signalGroups()
    {
        Network net;
        const FourArmJunction f = buildFourArmJunction(&net);
        Edge *westIn = f.in.value("west");
        Edge *eastOut = f.out.value("east");
        SignalGroup *westEast = connectionBetween(westIn, eastOut)->signalGroups().first();
        SignalGroup *southNorth =
            connectionBetween(f.in.value("south"), f.out.value("north"))->signalGroups().first();
        southNorth->addCrossWalk(f.northCrosswalk);
        southNorth->setProperty("sumo_green", "10");
        westEast->setProperty("sumo_green", "");
        const auto model = buildModel(&net, f);
        SUMOJunction *junction = model->findJunction(idOf(f.centre));

        // A group made last whose first link comes before every other
        // group's, sharing a connection with the west-east group.
        Connection *first = nullptr;
        for (int i = 0; i < junction->connectionsCount() && !first; ++i)
            first = qobject_cast<Connection *>(
                net.findObject(junction->connection(i)->netConnectionId()));
        QVERIFY(first);
        QVERIFY(first->signalGroups().isEmpty());
        auto *late = new SignalGroup(f.granule);
        late->setTlId(7);
        late->addConnection(connectionBetween(westIn, eastOut, 1, 1));
        late->addConnection(first);
        net.addItem(late, 0);

        QTemporaryDir dir;
        const QString path = dir.filePath("net.tldef.xml");
        const Element root = writeAndRead(*model, path);
        const Element j = childrenNamed(root.children.value(0), "junction").value(0);

        // Each group's indices in link order; "7" lists the tram link
        // after the first link although it took them the other way round.
        const QString firstLink = linkIndicesOf(junction, first).value(0);
        const QString tramLink =
            linkIndicesOf(junction, connectionBetween(westIn, eastOut, 1, 1)).value(0);
        const QString carLink =
            linkIndicesOf(junction, connectionBetween(westIn, eastOut)).value(0);
        const QString southNorthLink =
            linkIndicesOf(junction, connectionBetween(f.in.value("south"), f.out.value("north")))
                .value(0);
        QVERIFY(firstLink.toInt() < carLink.toInt());
        QVERIFY(carLink.toInt() < tramLink.toInt());
        QVERIFY(tramLink.toInt() < southNorthLink.toInt());
        QCOMPARE(groupElement(j, 7).text, firstLink + "," + tramLink);
        QCOMPARE(groupElement(j, 1).text, carLink + "," + tramLink);

        // Ordered by the groups' first links, whatever their creation.
        QStringList groups;
        for (const Element &sg : childrenNamed(j, "sg"))
            groups << sg.value("id");
        QCOMPARE(groups, QStringList({"7", "1", "2"}));

        // The crosswalk's link joins its group's lane connection.
        const Element sg2 = groupElement(j, 2);
        QCOMPARE(sg2.attributeNames(), QStringList({"id", "sumo_green"}));
        QCOMPARE(sg2.value("sumo_green"), QStringLiteral("10"));
        const QString crosswalkLink = linkIndicesOf(junction, f.northCrosswalk).value(0);
        QVERIFY(southNorthLink.toInt() < crosswalkLink.toInt());
        QCOMPARE(sg2.text, southNorthLink + "," + crosswalkLink);
        QVERIFY(!groupElement(j, 1).has("sumo_green"));

        // Saved again, and from a model built again, the file is the same.
        const QByteArray once = fileContent(path);
        model->saveTlDef(path, nullptr);
        QCOMPARE(fileContent(path), once);
        const auto again = buildModel(&net, f);
        again->saveTlDef(path, nullptr);
        QCOMPARE(fileContent(path), once);
    }

    // The initial state of a link comes from the first character of the
    // "sumo_signal" text of its connection or crosswalk.
    void initialStates_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QVariant>("signal");
        QTest::addColumn<QChar>("state");
        QTest::newRow("connection G") << "connection" << QVariant("G") << QChar('G');
        QTest::newRow("connection text") << "connection" << QVariant("rG") << QChar('r');
        QTest::newRow("connection empty") << "connection" << QVariant("") << QChar('O');
        QTest::newRow("connection unset") << "connection" << QVariant() << QChar('O');
        QTest::newRow("crosswalk G") << "crosswalk" << QVariant("G") << QChar('G');
        QTest::newRow("crosswalk g") << "crosswalk" << QVariant("g") << QChar('g');
    }
    void initialStates()
    {
        QFETCH(QString, object);
        QFETCH(QVariant, signal);
        QFETCH(QChar, state);
        Network net;
        const FourArmJunction f = buildFourArmJunction(&net);
        NetObject *target = f.southCrosswalk;
        if (object == QLatin1String("connection"))
            target = connectionBetween(f.in.value("east"), f.out.value("west"));
        if (signal.isValid())
            target->setProperty("sumo_signal", signal);
        const auto model = buildModel(&net, f);
        SUMOJunction *junction = model->findJunction(idOf(f.centre));
        const QStringList indices = linkIndicesOf(junction, target);
        QCOMPARE(indices.size(), 1);

        QTemporaryDir dir;
        const Element root = writeAndRead(*model, dir.filePath("net.tldef.xml"));
        const Element j = childrenNamed(root.children.value(0), "junction").value(0);
        QString expected(junction->connectionsCount(), QLatin1Char('O'));
        expected[indices.first().toInt()] = state;
        QCOMPARE(j.value("init_state"), expected);
    }

    // A link whose network object went after the build keeps the state "O"
    // and belongs to no group.
    void linkWithoutNetworkObject()
    {
        Network net;
        const FourArmJunction f = buildFourArmJunction(&net);
        Edge *westIn = f.in.value("west");
        Edge *eastOut = f.out.value("east");
        Connection *car = connectionBetween(westIn, eastOut);
        car->setProperty("sumo_signal", "G");
        const auto model = buildModel(&net, f);
        SUMOJunction *junction = model->findJunction(idOf(f.centre));
        const QString tramLink =
            linkIndicesOf(junction, connectionBetween(westIn, eastOut, 1, 1)).value(0);
        QCOMPARE(linkIndicesOf(junction, car).size(), 1);
        delete car;

        QTemporaryDir dir;
        const Element root = writeAndRead(*model, dir.filePath("net.tldef.xml"));
        QVERIFY(model->errorString.isEmpty());
        const Element j = childrenNamed(root.children.value(0), "junction").value(0);
        QCOMPARE(j.value("init_state"), QString(junction->connectionsCount(), QLatin1Char('O')));
        QCOMPARE(groupElement(j, 1).text, tramLink);
    }

    // Push buttons of a group's crosswalk, one per walking area with an edge
    // that holds an end of the crosswalk: the first end's button for an
    // item at the first end, else the second's.
    void pushButtons_data()
    {
        QTest::addColumn<int>("button1");
        QTest::addColumn<int>("button2");
        QTest::addColumn<QStringList>("expected"); // "id@area"
        QTest::newRow("both ends") << 11 << 12 << QStringList({"11@northWest", "12@northEast"});
        QTest::newRow("first end") << 11 << -1 << QStringList{"11@northWest"};
        QTest::newRow("second end") << -1 << 12 << QStringList{"12@northEast"};
        QTest::newRow("button 0") << 0 << -1 << QStringList{"0@northWest"};
        QTest::newRow("none") << -1 << -1 << QStringList();
    }
    void pushButtons()
    {
        QFETCH(int, button1);
        QFETCH(int, button2);
        QFETCH(QStringList, expected);
        Network net;
        const FourArmJunction f = buildFourArmJunction(&net);
        SignalGroup *southNorth =
            connectionBetween(f.in.value("south"), f.out.value("north"))->signalGroups().first();
        southNorth->addCrossWalk(f.northCrosswalk);
        // The south crosswalk's only walking area has no edge: no button.
        southNorth->addCrossWalk(f.southCrosswalk);
        f.southCrosswalk->setButton1(21);
        f.southCrosswalk->setButton2(22);
        f.northCrosswalk->setButton1(button1);
        f.northCrosswalk->setButton2(button2);
        const auto model = buildModel(&net, f);
        SUMOEdge *crossing = model->crossingMap.value(f.northCrosswalk);
        QVERIFY(crossing);
        const QHash<QString, QString> areas = {
            {"northWest", model->walkingAreaMap.value(f.northWest)->id()},
            {"northEast", model->walkingAreaMap.value(f.northEast)->id()}};

        QTemporaryDir dir;
        const Element root = writeAndRead(*model, dir.filePath("net.tldef.xml"));
        const Element j = childrenNamed(root.children.value(0), "junction").value(0);
        const QList<Element> buttons = childrenNamed(groupElement(j, 2), "button");
        QStringList written;
        for (const Element &button : buttons) {
            QCOMPARE(button.attributeNames(), QStringList({"id", "edge", "wa"}));
            QCOMPARE(button.value("edge"), crossing->id());
            written << button.value("id") + "@" + areas.key(button.value("wa"));
        }
        std::sort(written.begin(), written.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(written, expected);
        QVERIFY(childrenNamed(groupElement(j, 1), "button").isEmpty());
    }

    // Of the detectors of a junction that share a controller input only one
    // is written. Detectors are "carrier@distance#input"; a carrier is the
    // incoming lane of an arm, "eastOut" or a lane connection "from-to".
    // Expected: the detectors written, as indices, in the written order.
    void detectorInputs_data()
    {
        QTest::addColumn<QStringList>("detectors");
        QTest::addColumn<QList<int>>("written");
        // Lanes are 100 m long, from the arm to the junction.
        QTest::newRow("12 m and 30 m, the farther met first")
            << QStringList({"south@88#5", "north@70#5"}) << QList<int>{0};
        QTest::newRow("12 m and 30 m, the nearer met first")
            << QStringList({"north@88#5", "south@70#5"}) << QList<int>{0};
        QTest::newRow("equal distances: the later")
            << QStringList({"south@60#5", "south@60#5"}) << QList<int>{1};
        QTest::newRow("three on one input")
            << QStringList({"south@70#5", "north@88#5", "west@80#5"}) << QList<int>{1};
        QTest::newRow("lane before a later connection")
            << QStringList({"south@60#5", "W-N@2#5"}) << QList<int>{0};
        QTest::newRow("lane before an earlier connection")
            << QStringList({"S-N@2#5", "west@50#5"}) << QList<int>{1};
        QTest::newRow("of two connections the earlier")
            << QStringList({"W-N@2#5", "N-S@2#5"}) << QList<int>{1};
        QTest::newRow("different inputs")
            << QStringList({"south@88#5", "north@70#6", "S-N@2#7"}) << QList<int>{1, 0, 2};
        QTest::newRow("input 0 counts")
            << QStringList({"south@88#0", "north@70#0"}) << QList<int>{0};
        QTest::newRow("no input") << QStringList({"south@60#-1", "west@50#-1"}) << QList<int>();
        QTest::newRow("outgoing lane") << QStringList{"eastOut@40#5"} << QList<int>{0};
    }
    void detectorInputs()
    {
        QFETCH(QStringList, detectors);
        QFETCH(QList<int>, written);
        Network net;
        const FourArmJunction f = buildFourArmJunction(&net);
        QList<Detector *> made;
        for (const QString &spec : qAsConst(detectors)) {
            const QString carrier = spec.section('@', 0, 0);
            const double distance = spec.section('@', 1).section('#', 0, 0).toDouble();
            const int input = spec.section('#', 1).toInt();
            NetObject *on = nullptr;
            if (carrier.contains('-')) {
                const QHash<QChar, QString> arms = {
                    {'W', "west"}, {'E', "east"}, {'S', "south"}, {'N', "north"}};
                on = connectionBetween(f.in.value(arms.value(carrier.at(0))),
                                       f.out.value(arms.value(carrier.at(2))));
            } else if (carrier == QLatin1String("eastOut")) {
                on = f.out.value("east")->lane(0);
            } else {
                on = f.in.value(carrier)->lane(0);
            }
            QVERIFY(on);
            Detector *detector = addDetector(&net, on, distance, 1);
            detector->setTlId(input);
            made << detector;
        }
        const auto model = buildModel(&net, f);

        QTemporaryDir dir;
        const Element root = writeAndRead(*model, dir.filePath("net.tldef.xml"));
        QStringList expected;
        for (int i : written)
            expected << QString::number(made.at(i)->tlId()) + "=" + idOf(made.at(i));
        QCOMPARE(idsAndTexts(root.children.value(0), "dt"), expected);
    }

    // A detector the model has no SUMO detector for (here one added after
    // the build) is left out.
    void detectorWithoutSumoDetector()
    {
        Network net;
        const FourArmJunction f = buildFourArmJunction(&net);
        f.southLoop->setTlId(2);
        const auto model = buildModel(&net, f);
        Detector *late = addDetector(&net, f.in.value("north")->lane(0), 50);
        late->setTlId(3);

        QTemporaryDir dir;
        const Element root = writeAndRead(*model, dir.filePath("net.tldef.xml"));
        QCOMPARE(idsAndTexts(root.children.value(0), "dt"), QStringList{"2=" + idOf(f.southLoop)});
    }

    // A priority junction of a granule writes no "junction" but its inputs;
    // a node whose junction is a dead end writes nothing.
    void unsignalisedNodes()
    {
        Network net;
        const TJunction t = buildTJunction(&net);
        Detector *west = addDetector(&net, t.in.value("west")->lane(0), 90);
        west->setTlId(1);
        Node *a = addNode(&net, QPointF(0, 300), Node::DeadEnd);
        Node *m = addNode(&net, QPointF(100, 300), Node::Controlled);
        Node *b = addNode(&net, QPointF(200, 300), Node::DeadEnd);
        Edge *in = addRoad(&net, a, m);
        addRoad(&net, m, b);
        addDetector(&net, in->lane(0), 90)->setTlId(2);
        auto *granule = new Granule(QList<Node *>{t.centre, m}, &net);
        granule->setTlId(3);
        net.addItem(granule, 0);
        SUMONetPrivate model(&net);
        QCOMPARE(model.findJunction(idOf(t.centre))->type(), QStringLiteral("priority"));
        QCOMPARE(model.findJunction(idOf(m))->type(), QStringLiteral("dead_end"));

        QTemporaryDir dir;
        const Element root = writeAndRead(model, dir.filePath("net.tldef.xml"));
        QCOMPARE(root.children.size(), 1);
        const Element tl = root.children.first();
        QCOMPARE(tl.value("id"), QStringLiteral("3"));
        QVERIFY(childrenNamed(tl, "junction").isEmpty());
        QCOMPARE(idsAndTexts(tl, "dt"), QStringList{"1=" + idOf(west)});
        QCOMPARE(tl.children.size(), 1);
    }

    // The controller a section detector is written under: the one its
    // number names, or, without a number, the one holding the edges of both
    // of its groups; never without a name.
    void sectionDetectors_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("tl");
        QTest::addColumn<QStringList>("controllers");
        QTest::newRow("no number") << "Section" << 0 << QStringList{"5"};
        QTest::newRow("the granule's number") << "Section" << 5 << QStringList{"5"};
        QTest::newRow("the other granule's number") << "Section" << 7 << QStringList{"7"};
        QTest::newRow("a number of no granule") << "Section" << 9 << QStringList();
        QTest::newRow("no name") << "" << 0 << QStringList();
        QTest::newRow("no name, the granule's number") << "" << 5 << QStringList();
    }
    void sectionDetectors()
    {
        QFETCH(QString, name);
        QFETCH(int, tl);
        QFETCH(QStringList, controllers);
        Network net;
        const FourArmJunction f = buildFourArmJunction(&net);
        // A controller of no junction after the four-arm one.
        auto *other = new Granule(&net);
        other->setTlId(7);
        net.addItem(other, 0);
        f.composite->setObjectName(name);
        f.composite->setTl(tl);
        const auto model = buildModel(&net, f);

        QTemporaryDir dir;
        const Element root = writeAndRead(*model, dir.filePath("net.tldef.xml"));
        QCOMPARE(childrenNamed(root, "tl").size(), 2);
        QStringList found;
        for (const Element &e : childrenNamed(root, "tl")) {
            for (const Element &section : childrenNamed(e, "sens")) {
                QCOMPARE(section.value("id"), idOf(f.composite));
                QCOMPARE(section.value("name"), name);
                QCOMPARE(section.text, idOf(f.composite));
                found << e.value("id");
            }
        }
        QCOMPARE(found, controllers);
    }

    // A file that cannot be opened is reported and nothing is written; the
    // next save clears the report.
    void openFailure_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("missing directory") << "missing/net.tldef.xml";
        QTest::newRow("directory is a file") << "file/net.tldef.xml";
    }
    void openFailure()
    {
        QFETCH(QString, place);
        Network net;
        const FourArmJunction f = buildFourArmJunction(&net);
        const auto model = buildModel(&net, f);
        QTemporaryDir dir;
        {
            QFile file(dir.filePath("file"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString path = dir.filePath(place);
        QFile probe(path);
        QVERIFY(!probe.open(QIODevice::WriteOnly));

        model->saveTlDef(path, projection);
        QCOMPARE(model->errorString,
                 QStringLiteral("Error save tlDef file %1: %2").arg(path, probe.errorString()));
        QVERIFY(!QFile::exists(path));
        QVERIFY(fileContent(dir.filePath("file")).isEmpty());

        const QString good = dir.filePath("net.tldef.xml");
        model->saveTlDef(good, projection);
        QVERIFY(model->errorString.isEmpty());
        QCOMPARE(readFile(good).name, QStringLiteral("tldefs"));
    }

    // Data that does not reach the file is reported like an open failure.
    void writeFailure()
    {
        const QString path = QStringLiteral("/dev/full");
        if (!QFile::exists(path))
            QSKIP("no /dev/full here");
        Network net;
        const FourArmJunction f = buildFourArmJunction(&net);
        const auto model = buildModel(&net, f);
        model->saveTlDef(path, projection);
        QCOMPARE(model->errorString,
                 QStringLiteral("Error save tlDef file /dev/full: No space left on device"));
    }
};

KAV_TEST(TestSUMOTlDef)
#include "tst_sumotldef.moc"
