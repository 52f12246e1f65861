// Version 0.9 documents beyond the plain round trip: granule files, joins
// (of streams and of files), writers that fail and id replacement.
#include "documenttest.h"
#include "filesizelimit.h"
#include "hostileprologs.h"
#include "privatetempdir.h"
#include "readonlydirectory.h"
#include "testregistry.h"

#include "legacy/control/compositedetector.h"
#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/edge.h"
#include "legacy/control/granule.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/node.h"
#include "legacy/control/route.h"
#include "legacy/control/signalgroup.h"
#include "legacy/road/lane.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtNumeric>
#include <QtTest>

#include <algorithm>

using namespace LegacyDocs;
using KavTest::ReadOnlyDirectory;

namespace {

Granule *granuleOf(Kavrel &net, int id)
{
    return qobject_cast<Granule *>(net.findObject(id));
}

QByteArray writeGranuleFile(Kavrel &net, int granule, bool routes)
{
    return written([&](QXmlStreamWriter &writer) {
        return net.saveGranules(writer, {granuleOf(net, granule)}, false, routes);
    });
}

// Top-level element names of a document, in order.
QStringList topLevelElements(const QByteArray &text)
{
    QStringList names;
    QXmlStreamReader reader(text);
    reader.readNextStartElement(); // the root
    while (reader.readNextStartElement()) {
        names.append(reader.name().toString() + QLatin1Char(':') +
                     reader.attributes().value(QStringLiteral("id")).toString());
        reader.skipCurrentElement();
    }
    return names;
}

QStringList joinFiles()
{
    return QDir::temp().entryList({QStringLiteral("kavrel-join-*")}, QDir::Files);
}

} // namespace

class TestLegacyDocumentFiles : public QObject
{
    Q_OBJECT
    // The join's temporary files are counted in a directory of this class's
    // own: the ext test runs this class at the same time as the plain one.
    KavTest::PrivateTempDir tempDir;

private slots:
    void initTestCase() { QVERIFY(tempDir.isActive()); }

    // A granule file holds the nodes, crosswalks, edges, detector groups and
    // composite detectors of the controller, the connections between the
    // written edges and the granule, in the writer's order; routes only when
    // asked.
    void granuleFile_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("granule");
        QTest::addColumn<bool>("routes");
        QTest::addColumn<QStringList>("elements");

        // Granule::edges() and crosswalks() list the centre's last edge
        // first.
        const QStringList fourArms{
            "Node:1",         "Node:5",          "Node:4",          "Node:3",
            "Node:2",         "Edge:14",         "Edge:13",         "Edge:12",
            "Edge:11",        "Connection:506",  "Connection:505",  "Connection:504",
            "Connection:503", "Connection:502",  "Connection:501",  "CrossWalk:603",
            "CrossWalk:602",  "CrossWalk:601",   "Granule:701",     "CompositeDetector:871"};
        QTest::newRow("four arms") << "four-arms" << 701 << false << fourArms;
        QTest::newRow("four arms, routes")
            << "four-arms" << 701 << true
            << (QStringList(fourArms.mid(0, 19)) << "Route:901" << "CompositeDetector:871");

        // The connections of the junction "Mill lane" lead to an edge
        // that is not written, and route 2901 is clipped there.
        const QStringList tJunction{"Node:1",          "Node:4",          "Node:3",
                                    "Node:2",          "Edge:23",         "Edge:22",
                                    "Edge:21",         "Connection:2504", "Connection:2503",
                                    "Connection:2502", "Connection:2501", "CrossWalk:2601",
                                    "Granule:2701"};
        QTest::newRow("T junction") << "t-junction" << 2701 << false << tJunction;
        QTest::newRow("T junction, routes")
            << "t-junction" << 2701 << true
            << (QStringList(tJunction) << "Route:2901" << "Route:2902");
    }

    void granuleFile()
    {
        QFETCH(QString, fixture);
        QFETCH(int, granule);
        QFETCH(bool, routes);
        QFETCH(QStringList, elements);

        Kavrel net;
        QVERIFY(net.load(fixturePath(fixture + QStringLiteral(".kvl"))));
        const int routesBefore = net.findChildren<Route *>().size();
        const QByteArray text = writeGranuleFile(net, granule, routes);
        QVERIFY2(!text.isEmpty(), qPrintable(net.errorString()));
        QCOMPARE(topLevelElements(text), elements);
        // The copies are gone; the source routes keep their ids.
        QCOMPARE(net.findChildren<Route *>().size(), routesBefore);
        for (Route *route : net.findChildren<Route *>())
            QCOMPARE(net.findObject(route->id()), route);

        Kavrel back;
        QVERIFY2(loadText(back, text), qPrintable(back.errorString()));
        QVERIFY(granuleOf(back, granule));
    }

    // A signal group of the granule with a crosswalk at a junction outside
    // it: the file holds the edge the crosswalk stands on with its nodes,
    // and reads back with the crosswalk in the group.
    void crosswalkAtAnOutsideJunction()
    {
        Kavrel net;
        QVERIFY(net.load(fixturePath(QStringLiteral("t-junction.kvl"))));
        auto *edge = qobject_cast<Edge *>(net.findObject(24));
        auto *group = qobject_cast<SignalGroup *>(net.findObject(2713));
        QVERIFY(edge && group && edge->lanesCount() == 2);
        auto *crosswalk = new CrossWalk(&net);
        crosswalk->setJunction(edge->start());
        crosswalk->setLane1(edge->lane(0));
        crosswalk->setLane2(edge->lane(1));
        crosswalk->setOffset1(3.0);
        crosswalk->setOffset2(3.0);
        net.addItem(crosswalk, 2602);
        group->addCrossWalk(crosswalk);

        const QByteArray text = writeGranuleFile(net, 2701, false);
        QVERIFY2(!text.isEmpty(), qPrintable(net.errorString()));
        const QStringList elements = topLevelElements(text);
        for (const char *element : {"Node:3", "Node:5", "Edge:24", "CrossWalk:2602"})
            QVERIFY2(elements.contains(QLatin1String(element)), element);
        Kavrel back;
        QVERIFY2(loadText(back, text), qPrintable(back.errorString()));
        auto *read = qobject_cast<SignalGroup *>(back.findObject(2713));
        QVERIFY(read);
        QCOMPARE(read->crossWalks().size(), 2);
        QCOMPARE(read->crossWalks().at(1)->id(), 2602);
    }

    // A route that leaves the written edges is written with the part on
    // them, under its own id, as a partial route with its skeleton.
    void clippedRoute()
    {
        Kavrel net;
        QVERIFY(net.load(fixturePath(QStringLiteral("t-junction.kvl"))));
        auto *source = qobject_cast<Route *>(net.findObject(2901));
        QVERIFY(source);
        QCOMPARE(source->edgeCount(), 3);
        const QByteArray text = writeGranuleFile(net, 2701, true);
        QVERIFY2(text.contains("<Route name=\"Through traffic\" id=\"2901\" edges=\"21 22\" "
                               "edges_dir=\"true true\" ignore_conn_in_turnaround=\"true\" "
                               "partial=\"true\" skeleton=\""),
                 text.constData());
        QCOMPARE(source->edgeCount(), 3);
        QVERIFY(!source->isPartial());

        Kavrel back;
        QVERIFY2(loadText(back, text), qPrintable(back.errorString()));
        auto *copy = qobject_cast<Route *>(back.findObject(2901));
        QVERIFY(copy);
        QCOMPARE(copy->edgeCount(), 2);
        QCOMPARE(copy->edge(0)->id(), 21);
        QCOMPARE(copy->edge(1)->id(), 22);
        QVERIFY(copy->isPartial());
    }

    // A route read complete with the directions or the skeleton of the
    // partial form (which it works out itself) keeps neither as an extra
    // property: its clipped copy in a granule file and its own partial form
    // carry each attribute once, and both documents read back.
    void routeReadWithPartialAttributes_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::newRow("directions") << QByteArray(" edges_dir=\"true true true\"");
        QTest::newRow("skeleton") << QByteArray(" skeleton=\"30.5,50.4 30.6,50.4\"");
        QTest::newRow("both") << QByteArray(" skeleton=\"30.5,50.4 30.6,50.4\" "
                                            "edges_dir=\"false false false\"");
    }
    void routeReadWithPartialAttributes()
    {
        QFETCH(QByteArray, attributes);
        QByteArray text = fileBytes(fixturePath(QStringLiteral("t-junction.kvl")));
        const QByteArray route = "<Route name=\"Through traffic\" id=\"2901\"";
        QVERIFY(text.contains(route));
        text.replace(route, route + attributes);
        Kavrel net;
        QVERIFY2(loadText(net, text), qPrintable(net.errorString()));
        auto *source = qobject_cast<Route *>(net.findObject(2901));
        QVERIFY(source);
        QVERIFY(source->dynamicPropertyNames().isEmpty());

        const QByteArray granuleFile = writeGranuleFile(net, 2701, true);
        QVERIFY2(!granuleFile.isEmpty(), qPrintable(net.errorString()));
        Kavrel granules;
        QVERIFY2(loadText(granules, granuleFile), qPrintable(granules.errorString()));
        QVERIFY(qobject_cast<Route *>(granules.findObject(2901))->isPartial());

        // Its own partial form, as a granule copy has it.
        source->allowPartialSave(true);
        const QByteArray whole = saveWhole(net);
        QVERIFY2(!whole.isEmpty(), qPrintable(net.errorString()));
        Kavrel back;
        QVERIFY2(loadText(back, whole), qPrintable(back.errorString()));
        QVERIFY(qobject_cast<Route *>(back.findObject(2901))->isPartial());
    }

    // A connection offset far beyond its lanes takes the route's worked-out
    // skeleton beyond the projection's reach: the route's clipped copy is
    // written without a skeleton, and the granule file reads back.
    void clippedRouteBeyondTheProjection()
    {
        Kavrel net;
        QVERIFY(net.load(fixturePath(QStringLiteral("t-junction.kvl"))));
        auto *connection = qobject_cast<Connection *>(net.findObject(2501));
        QVERIFY(connection);
        connection->setStartOffset(1e15);
        const QByteArray text = writeGranuleFile(net, 2701, true);
        QVERIFY2(!text.isEmpty(), qPrintable(net.errorString()));
        QVERIFY(!text.contains("inf"));
        QVERIFY(!text.contains("nan"));
        Kavrel back;
        QVERIFY2(loadText(back, text), qPrintable(back.errorString()));
        auto *copy = qobject_cast<Route *>(back.findObject(2901));
        QVERIFY(copy && copy->isPartial());
        QCOMPARE(copy->edgeCount(), 2);
    }

    // An edit that replaces an edge at a member junction keeps the
    // granule's edge list to the junction's edges (each edge listing the
    // granule back), so that the granule file holds the lanes its crosswalks
    // and connections stand on and reads into an empty network.
    void granuleFileAfterAnEdgeIsReplaced_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("edges");
        QTest::addColumn<int>("crosswalks");
        QTest::newRow("node inserted into an arm that ends at the junction") << "insert 11" << 4 << 3;
        QTest::newRow("node inserted into an arm that leaves the junction") << "insert 14" << 4 << 3;
        QTest::newRow("node inserted into every arm") << "insert 11 12 13 14" << 4 << 3;
        // The north arm's detector, and its group, go to the new edge at the
        // junction: the composite detector's section still names the cut
        // piece, which lies between nodes of no granule.
        QTest::newRow("node inserted into an arm before its detector") << "insert 11:10" << 4 << 3;
        QTest::newRow("dead ends joined") << "join" << 4 << 3;
        // The north crossing is no longer on an edge of the centre; its
        // signal group names it, and the file holds its edge.
        QTest::newRow("arm read again with a new end by a joining load") << "rejoin" << 4 << 2;
    }

    void granuleFileAfterAnEdgeIsReplaced()
    {
        QFETCH(QString, edit);
        QFETCH(int, edges);
        QFETCH(int, crosswalks);
        Kavrel net;
        QVERIFY(net.load(fixturePath(QStringLiteral("four-arms.kvl"))));
        auto *centre = qobject_cast<Node *>(net.findObject(1));
        Granule *granule = granuleOf(net, 701);
        QVERIFY(centre && granule);
        const QStringList words = edit.split(QLatin1Char(' '));
        if (words.first() == QLatin1String("insert")) {
            // "id" cuts the edge in the middle, "id:d" at d metres.
            for (const QString &cut : words.mid(1)) {
                const QStringList parts = cut.split(QLatin1Char(':'));
                auto *edge = qobject_cast<Edge *>(net.findObject(parts.at(0).toInt()));
                QVERIFY(edge);
                const double distance =
                    parts.size() > 1 ? parts.at(1).toDouble() : edge->length() / 2;
                QVERIFY2(net.insertNode(edge, distance), qPrintable(net.errorString()));
            }
        } else if (edit == QLatin1String("rejoin")) {
            // The north arm now ends at a junction of its own, from which a
            // new edge leads to the centre with the connections across it:
            // the north crossing at the centre stays on the arm's lanes.
            const QByteArray body =
                "<Node id=\"20\" pos=\"30.50000000,50.40026970\" type=\"Junction\"/>\n"
                "<Edge name=\"North arm\" id=\"11\" from=\"2\" to=\"20\">\n"
                "<Lane id=\"101\" width=\"3.500\" forward=\"true\"><Split id=\"201\" dist=\"0.000\"/>"
                "<Stopline id=\"301\"/><Startline id=\"401\"/></Lane>\n"
                "<Lane id=\"102\" width=\"3.500\" forward=\"false\"><Split id=\"202\" dist=\"0.000\"/>"
                "<Stopline id=\"302\"/><Startline id=\"402\"/></Lane>\n"
                "</Edge>\n"
                "<Edge id=\"21\" from=\"20\" to=\"1\">\n"
                "<Lane id=\"2101\" width=\"3.500\" forward=\"true\"><Split id=\"2201\" dist=\"0.000\"/>"
                "<Stopline id=\"2301\"/><Startline id=\"2401\"/></Lane>\n"
                "<Lane id=\"2102\" width=\"3.500\" forward=\"false\"><Split id=\"2202\" dist=\"0.000\"/>"
                "<Stopline id=\"2302\"/><Startline id=\"2402\"/></Lane>\n"
                "</Edge>\n"
                "<Connection id=\"501\" from=\"2101\" to=\"106\"/>\n"
                "<Connection id=\"502\" from=\"105\" to=\"2102\"/>\n"
                "<Connection id=\"505\" from=\"2101\" to=\"107\"/>\n";
            QVERIFY2(loadText(net, document(body), true), qPrintable(net.errorString()));
        } else {
            // The west arm's dead end joined with the dead end of a stub
            // that leaves another junction further west.
            auto *far = new Node(&net);
            far->setPos(QPointF(30.4980, 50.4000));
            far->setType(Node::Junction);
            net.addItem(far);
            auto *stubEnd = new Node(&net);
            stubEnd->setPos(QPointF(30.4988, 50.4000));
            stubEnd->setType(Node::DeadEnd);
            net.addItem(stubEnd);
            auto *stub = new Edge(&net);
            stub->setStart(far);
            stub->setEnd(stubEnd);
            net.addItem(stub);
            stub->setforwardLanes(1);
            stub->setBackwardLanes(1);
            QVERIFY2(net.joinNodes(qobject_cast<Node *>(net.findObject(5)), stubEnd),
                     qPrintable(net.errorString()));
        }
        QCOMPARE(centre->edgesCount(), edges);
        QList<Edge *> listed = granule->edges();
        QList<Edge *> atCentre = centre->edges();
        const auto byId = [](Edge *a, Edge *b) { return a->id() < b->id(); };
        std::sort(listed.begin(), listed.end(), byId);
        std::sort(atCentre.begin(), atCentre.end(), byId);
        QCOMPARE(listed, atCentre);
        for (Edge *edge : net.findChildren<Edge *>())
            QCOMPARE(edge->granules().contains(granule), atCentre.contains(edge));
        QCOMPARE(granule->crosswalks().size(), crosswalks);

        const QByteArray text = writeGranuleFile(net, 701, false);
        QVERIFY2(!text.isEmpty(), qPrintable(net.errorString()));
        Kavrel back;
        QVERIFY2(loadText(back, text), qPrintable(back.errorString()));
        Granule *read = granuleOf(back, 701);
        QVERIFY(read);
        QCOMPARE(read->edges().size(), edges);
        QCOMPARE(read->crosswalks().size(), crosswalks);
        QCOMPARE(back.findChildren<CrossWalk *>().size(), 3);
        QCOMPARE(read->connections().size(), granule->connections().size());
        // The composite detector comes with its whole section when one of
        // its detector groups lies on a written edge.
        if (auto *composite = qobject_cast<CompositeDetector *>(back.findObject(871)))
            QCOMPARE(composite->edges().size(),
                     qobject_cast<CompositeDetector *>(net.findObject(871))->edges().size());
    }

    // A granule whose nodes leave out the junction of its signal groups'
    // connections cannot be written as a file that reads: the writer says
    // what is missing and the file keeps what it held.
    void granuleWithoutTheJunctionOfItsGroups()
    {
        Kavrel net;
        QVERIFY(net.load(fixturePath(QStringLiteral("four-arms.kvl"))));
        Granule *granule = granuleOf(net, 701);
        for (SignalGroup *group : granule->findChildren<SignalGroup *>()) {
            for (CrossWalk *crosswalk : group->crossWalks())
                group->removeCrossWalk(crosswalk);
        }
        granule->removeNode(qobject_cast<Node *>(net.findObject(1)));
        granule->addNode(qobject_cast<Node *>(net.findObject(2)));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("centre.kvla"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("before");
        }
        QVERIFY(!net.saveGranules(path, {granule}, false, false));
        QCOMPARE(net.errorString(),
                 QStringLiteral("Granule Centre controller needs Connection 501, which the granule file "
                                "does not hold"));
        QCOMPARE(fileBytes(path), QByteArray("before"));
        QVERIFY(writeGranuleFile(net, 701, true).isEmpty());
        QCOMPARE(net.errorString(),
                 QStringLiteral("Granule Centre controller needs Connection 501, which the granule file "
                                "does not hold"));
    }

    // The writers refuse, at the object, what the reader would refuse: a
    // number that is not finite or lies beyond the bound, and an attribute
    // already written in the element. Every writer (whole file, partial
    // document, granule file) fails with a message naming the object and the
    // attribute, and a file keeps what it held.
    void refusedValues_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("partialToo");
        QTest::addColumn<QString>("message");
        QTest::newRow("group length not finite")
            << "group length" << true
            << "SignalGroup K1: attribute 'mid_vehicle_length' cannot be written, it holds inf, "
               "which is no finite number";
        QTest::newRow("group deceleration beyond the bound")
            << "group deceleration" << true
            << "SignalGroup K1: attribute 'max_deceleration' cannot be written, it holds -2e+15, "
               "which lies beyond the largest number a document holds (1e+15)";
        QTest::newRow("granule attribute twice")
            << "granule property" << true
            << "Granule Centre controller: attribute 'tl_id' cannot be written twice in one "
               "element";
        QTest::newRow("route attribute twice")
            << "route property" << true
            << "Route Line 24: attribute 'edges_dir' cannot be written twice in one element";
        QTest::newRow("root attribute twice")
            << "network property" << false
            << "Four arms: attribute 'new_item_id' cannot be written twice in one element";
    }
    void refusedValues()
    {
        QFETCH(QString, change);
        QFETCH(bool, partialToo);
        QFETCH(QString, message);
        Kavrel net;
        QVERIFY(net.load(fixturePath(QStringLiteral("four-arms.kvl"))));
        auto *group = qobject_cast<SignalGroup *>(net.findObject(711));
        auto *route = qobject_cast<Route *>(net.findObject(901));
        QVERIFY(group && route);
        if (change == "group length") {
            group->setMidVehicleLength(qInf());
        } else if (change == "group deceleration") {
            group->setMaxDeceleration(-2e15);
        } else if (change == "granule property") {
            granuleOf(net, 701)->setProperty("tl_id", "4");
        } else if (change == "route property") {
            route->setProperty("edges_dir", "true true");
            route->allowPartialSave(true);
        } else if (change == "network property") {
            net.setProperty("new_item_id", "-1");
        }

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("network.kvl"));
        const auto keepsBefore = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) && file.readAll() == "before";
        };
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("before");
        }
        QVERIFY(!net.save(path, false, false));
        QCOMPARE(net.errorString(), message);
        QVERIFY(keepsBefore());
        QVERIFY(!net.save(path, false, true));
        QCOMPARE(net.errorString(), message);
        QVERIFY(keepsBefore());
        if (!partialToo)
            return;
        QVERIFY(!net.save(path, net.findChildren<NetObject *>(), false));
        QCOMPARE(net.errorString(), message);
        QVERIFY(keepsBefore());
        QVERIFY(!net.saveGranules(path, {granuleOf(net, 701)}, false, true));
        QCOMPARE(net.errorString(), message);
        QVERIFY(keepsBefore());
    }

    void granuleFileWriting()
    {
        Kavrel net;
        QVERIFY(net.load(fixturePath(QStringLiteral("four-arms.kvl"))));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("centre.kvla"));
        QVERIFY2(net.saveGranules(path, {granuleOf(net, 701)}, true, true),
                 qPrintable(net.errorString()));
        const QByteArray bytes = fileBytes(path);
        keepWritten(bytes);
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Network version=\"0.9\" "
                                 "name=\"Four arms\" new_item_id=\"-20\">\n"));
        QVERIFY(bytes.contains("<Route name=\"Line 24\" id=\"901\""));
        QVERIFY(!bytes.contains("district="));

        const ReadOnlyDirectory guard(dir.path());
        if (guard.writable())
            QSKIP("the directory stays writable for this user");
        QVERIFY(!net.saveGranules(path, {granuleOf(net, 701)}, false, false));
        QVERIFY2(net.errorString().startsWith(QStringLiteral("Error saving file %1: ").arg(path)),
                 qPrintable(net.errorString()));
        QCOMPARE(fileBytes(path), bytes);
    }

    // A join whose document fails keeps the network as it was: the objects
    // it created go, the rest stays, the changed flag too.
    void failedJoinKeepsNetwork_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        const QByteArray node =
            "<Node id=\"5000\" name=\"New\" pos=\"30.50100000,50.40100000\" type=\"DeadEnd\"/>\n"
            "<Memo id=\"5002\">new</Memo>\n";
        QTest::newRow("class reader")
            << document(node + "<Edge id=\"5001\" from=\"5000\" to=\"9999\"/>\n")
            << "Edge (row 5, column 39): node 'to' not exist";
        QTest::newRow("malformed") << document(node + "<Edge id=\"5001\" from=\"5000\"\n")
                                   << "Error xml row 6, column 1: Expected '>' or '/', but got '<'.";
        QTest::newRow("version is not read when joining")
            << document(node + "<Node id=\"5003\"/>\n", " version=\"0.10\"")
            << "Node (row 5, column 17): 'pos' attribute not defined";
        // Its entities would expand the document past any memory.
        QTest::newRow("document type")
            << QByteArray(document(node + "<Memo id=\"5004\">&e;&e;&e;&e;</Memo>\n"))
                   .replace("?>\n", "?>\n<!DOCTYPE Network [<!ENTITY e \"xxxx\">]>\n")
            << "Error xml row 2, column 39: a network document has no document type declaration (DTD)";
    }

    void failedJoinKeepsNetwork()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        Kavrel net;
        QVERIFY(net.load(fixturePath(QStringLiteral("four-arms.kvl"))));
        delete net.findObject(961); // a removed id and a changed network
        QVERIFY(net.isChanged());
        const QByteArray before = saveWhole(net);
        const int count = objectCount(net);
        QSignalSpy changed(&net, &Kavrel::changed);

        QVERIFY(!loadText(net, text, true));
        QCOMPARE(net.errorString(), error);
        QCOMPARE(objectCount(net), count);
        QVERIFY(!net.findObject(5000));
        QVERIFY(!net.findObject(5002));
        QCOMPARE(saveWhole(net), before);
        QVERIFY(net.isChanged());
        QCOMPARE(net.version(), 9);

        // Unchanged before, unchanged after.
        Kavrel clean;
        QVERIFY(clean.load(fixturePath(QStringLiteral("dead-end.kvl"))));
        QVERIFY(!loadText(clean, text, true));
        QVERIFY(!clean.isChanged());
        QCOMPARE(objectCount(clean), 19);
    }

    // join(fileName) adds the file's objects under new ids of this network
    // through a temporary file that does not outlive the call.
    // A document type declaration is refused in the document's bytes,
    // before the reader parses (and expands) it: wherever it stands outside
    // comments, instructions and CDATA, in every encoding the reader takes,
    // with the place where it begins. From a file (plain, joined and read
    // aside) and from a device; the network loaded before stays when the
    // load joins.
    void hostileDocumentTypeIsRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("error");
        const auto documents = KavTest::hostileDocuments(
            "Network", "<Network version=\"0.9\">", "</Network>");
        for (const KavTest::HostileDocument &d : documents) {
            const QString error = QStringLiteral("Error xml row %1, column %2: a network document "
                                                 "has no document type declaration (DTD)")
                                      .arg(d.line)
                                      .arg(d.column);
            for (const char *way : {"file", "file joined", "aside", "device", "device joined"})
                QTest::addRow("%s, %s", d.name, way) << d.bytes << QString::fromLatin1(way) << error;
        }
    }
    void hostileDocumentTypeIsRefused()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, way);
        QFETCH(QString, error);
        Kavrel net;
        QVERIFY(net.load(fixturePath(QStringLiteral("four-arms.kvl"))));
        const QByteArray before = saveWhole(net);
        const bool join = way.endsWith(QLatin1String("joined"));
        QTemporaryDir dir;
        bool loaded = true;
        if (way == QLatin1String("device") || way == QLatin1String("device joined")) {
            QBuffer buffer(&text);
            QVERIFY(buffer.open(QIODevice::ReadOnly));
            QXmlStreamReader reader(&buffer);
            loaded = net.load(reader, join);
        } else {
            const QString path = dir.filePath(QStringLiteral("hostile.kvl"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
            file.close();
            loaded = way == QLatin1String("aside") ? net.loadAside(path, nullptr) : net.load(path, join);
        }
        QVERIFY(!loaded);
        QCOMPARE(net.errorString(), error);
        if (join)
            QCOMPARE(saveWhole(net), before);
        else
            QCOMPARE(objectCount(net), 0);
    }

    // Documents without a declaration that hold its text in comments,
    // instructions and CDATA, with a byte-order mark or in UTF-16, load
    // from files.
    void quietDocumentsLoad_data()
    {
        QTest::addColumn<QByteArray>("text");
        const auto documents = KavTest::quietDocuments(
            "<Network version=\"0.9\">\n<Memo id=\"5004\"><![CDATA[<!DOCTYPE x>]]></Memo>\n"
            "</Network>\n");
        for (const auto &d : documents)
            QTest::newRow(d.first) << d.second;
    }
    void quietDocumentsLoad()
    {
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quiet.kvl"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        for (const bool join : {false, true}) {
            Kavrel net;
            QVERIFY2(net.load(path, join), qPrintable(net.errorString()));
            QCOMPARE(objectCount(net), 1);
        }
    }

    void joinFile()
    {
        const QStringList filesBefore = joinFiles();
        Kavrel net;
        QVERIFY(net.load(fixturePath(QStringLiteral("four-arms.kvl"))));
        const int count = objectCount(net);
        Kavrel other;
        QVERIFY(other.load(fixturePath(QStringLiteral("t-junction.kvl"))));
        const int added = objectCount(other);
        QSignalSpy objectAdded(&net, &Kavrel::objectAdded);

        QVERIFY2(net.join(fixturePath(QStringLiteral("t-junction.kvl"))),
                 qPrintable(net.errorString()));
        QCOMPARE(objectCount(net), count + added);
        QVERIFY(objectAdded.size() > 0);
        QCOMPARE(joinFiles(), filesBefore);
        // The four arms keep their ids; the T junction's objects take ids
        // below -20, the next new id of the network.
        QCOMPARE(net.findObject(1)->objectName(), QStringLiteral("Centre"));
        Node *market = nullptr;
        for (Node *node : net.findChildren<Node *>()) {
            if (node->objectName() == QLatin1String("Market"))
                market = node;
        }
        QVERIFY(market);
        QVERIFY(market->id() <= -20);
        auto *route = qobject_cast<Route *>(net.findChildren<Route *>().value(1));
        QVERIFY(route);
        QCOMPARE(route->objectName(), QStringLiteral("Through traffic"));
        QCOMPARE(route->edgeCount(), 3);
        QVERIFY(route->edge(0)->id() < -20);

        // A file that cannot be read changes nothing and leaves no file.
        QTemporaryDir dir;
        const QString bad = dir.filePath(QStringLiteral("bad.kvl"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(document("<Node id=\"1\"/>\n"));
        file.close();
        const int joined = objectCount(net);
        QVERIFY(!net.join(bad));
        QCOMPARE(net.errorString(), QStringLiteral("Node (row 3, column 14): 'pos' attribute not defined"));
        QCOMPARE(objectCount(net), joined);
        QCOMPARE(joinFiles(), filesBefore);
    }

    // At the end of the range of ids a join hands out the ids that addItem
    // would, and the network saves a document that reads back.
    void joinAtTheEndOfTheRange_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("joinedIds");
        const QByteArray node = "<Node id=\"-1073741824\" pos=\"30.5,50.4\" type=\"DeadEnd\"/>\n";
        QTest::newRow("next new id one above the lowest")
            << document(QByteArray(), " version=\"0.9\" new_item_id=\"-1073741823\"")
            << "-1073741823 -1073741824 -1073741822";
        QTest::newRow("lowest id held") << document(node) << "-1073741823 -1073741822 -1073741821";
    }
    void joinAtTheEndOfTheRange()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, joinedIds);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("three.kvl"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(document("<Node id=\"1\" name=\"a\" pos=\"30.51,50.4\" type=\"DeadEnd\"/>\n"
                            "<Node id=\"2\" name=\"b\" pos=\"30.52,50.4\" type=\"DeadEnd\"/>\n"
                            "<Node id=\"3\" name=\"c\" pos=\"30.53,50.4\" type=\"DeadEnd\"/>\n"));
        file.close();
        Kavrel net;
        QVERIFY2(loadText(net, text), qPrintable(net.errorString()));
        QVERIFY2(net.join(path), qPrintable(net.errorString()));
        QStringList names;
        for (const QString &id : joinedIds.split(QLatin1Char(' '))) {
            NetObject *obj = net.findObject(id.toInt());
            names << (obj ? obj->objectName() : QStringLiteral("none"));
        }
        QCOMPARE(names, (QStringList{"a", "b", "c"}));
        const QByteArray saved = saveWhole(net);
        Kavrel again;
        QVERIFY2(loadText(again, saved), qPrintable(again.errorString()));
        QCOMPARE(saveWhole(again), saved);
    }

    // A join that fails once the incoming objects have their ids (here: the
    // temporary document cannot be written) leaves the next new id as it was.
    void failedJoinKeepsNextNewId_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("counting down")
            << document(QByteArray(), " version=\"0.9\" new_item_id=\"-40\"");
        QTest::newRow("one above the lowest")
            << document(QByteArray(), " version=\"0.9\" new_item_id=\"-1073741823\"");
        QTest::newRow("lowest id held")
            << document("<Node id=\"-1073741824\" pos=\"30.5,50.4\" type=\"DeadEnd\"/>\n");
    }
    void failedJoinKeepsNextNewId()
    {
        QFETCH(QByteArray, text);
        Kavrel net;
        QVERIFY2(loadText(net, text), qPrintable(net.errorString()));
        const QByteArray before = saveWhole(net);
        QTemporaryDir dir;
        {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locked")));
            const ReadOnlyDirectory locked(dir.filePath(QStringLiteral("locked")));
            if (locked.writable())
                QSKIP("a directory cannot be made unwritable here");
            const QByteArray kept = qgetenv("TMPDIR");
            qputenv("TMPDIR", QFile::encodeName(dir.filePath(QStringLiteral("locked"))));
            const bool joined = net.join(fixturePath(QStringLiteral("t-junction.kvl")));
            qputenv("TMPDIR", kept);
            QVERIFY(!joined);
        }
        QCOMPARE(saveWhole(net), before);
        // The next object takes the id it would have taken before.
        auto *later = new CustomObject(&net);
        later->setObjectName(QStringLiteral("Later"));
        net.addItem(later);
        Kavrel reference;
        QVERIFY(loadText(reference, before));
        auto *expected = new CustomObject(&reference);
        expected->setObjectName(QStringLiteral("Later"));
        reference.addItem(expected);
        QCOMPARE(later->id(), expected->id());
    }

    void failingSaveKeepsOldFile_data()
    {
        QTest::addColumn<bool>("unwritable");
        QTest::newRow("throwing object") << false;
        QTest::newRow("unwritable directory") << true;
    }

    // A save that cannot write the whole document keeps the old file byte
    // for byte; the reason is in errorString().
    void failingSaveKeepsOldFile()
    {
        QFETCH(bool, unwritable);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("net.kvl"));
        Kavrel net;
        QVERIFY(net.load(fixturePath(QStringLiteral("straight-road.kvl"))));
        QVERIFY(saveFile(net, path));
        const QByteArray old = fileBytes(path);
        delete net.findObject(4161);
        QVERIFY(net.isChanged());

        QScopedPointer<ReadOnlyDirectory> guard;
        if (unwritable) {
            guard.reset(new ReadOnlyDirectory(dir.path()));
            if (guard->writable())
                QSKIP("the directory stays writable for this user");
        } else {
            net.addItem(new FailingObject(&net), 0);
        }
        QVERIFY(!net.save(path, true, false));
        if (unwritable)
            QVERIFY2(net.errorString().startsWith(QStringLiteral("Error saving file %1: ").arg(path)),
                     qPrintable(net.errorString()));
        else
            QCOMPARE(net.errorString(), QStringLiteral("Failing: cannot be written"));
        QCOMPARE(fileBytes(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"net.kvl"});
        QVERIFY(net.isChanged());
        QCOMPARE(net.removedObjects(), QList<int>{4161});
    }

    // The disk fills up while the document is written: the save fails with
    // the file's reason and the old file stays byte for byte.
    void fullDiskKeepsOldFile_data()
    {
        QTest::addColumn<bool>("granules");
        QTest::newRow("whole network") << false;
        QTest::newRow("granule file") << true;
    }
    void fullDiskKeepsOldFile()
    {
        QFETCH(bool, granules);
        Kavrel net;
        QVERIFY(net.load(fixturePath(QStringLiteral("four-arms.kvl"))));
        const auto save = [&](const QString &path) {
            return granules ? net.saveGranules(path, {granuleOf(net, 701)}, false, true)
                            : net.save(path, true, false);
        };
        QTemporaryDir dir;
        const QString complete = dir.filePath(QStringLiteral("complete.kvl"));
        QVERIFY(save(complete));
        const qint64 size = fileBytes(complete).size();
        QVERIFY(size > 2048);
        QFile::remove(complete);

        const QString path = dir.filePath(QStringLiteral("net.kvl"));
        const QByteArray old = fileBytes(fixturePath(QStringLiteral("t-junction.kvl")));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        const KavTest::LimitedRun run = KavTest::underFileSizeLimit(size / 2, [&](QString *error) {
            const bool saved = save(path);
            *error = net.errorString();
            return saved;
        });
        QVERIFY(run.finished);
        QVERIFY(!run.result);
        const QString prefix = QStringLiteral("Error saving file %1: ").arg(path);
        QVERIFY2(run.error.startsWith(prefix) && run.error.size() > prefix.size(),
                 qPrintable(run.error));
        QCOMPARE(fileBytes(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"net.kvl"});
    }

    void updateIds_data()
    {
        QTest::addColumn<QVariantMap>("ids");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QList<int>>("changedIds");
        QTest::addColumn<QList<int>>("present");
        QTest::addColumn<QList<int>>("absent");

        QTest::newRow("renumber") << QVariantMap{{"-3", 1042}} << true << QString()
                                  << QList<int>{1042} << QList<int>{1042, 5} << QList<int>{-3};
        QTest::newRow("taken") << QVariantMap{{"-3", 5}} << false
                               << "Object with id=5 already exist" << QList<int>{}
                               << QList<int>{-3, 5} << QList<int>{};
        QTest::newRow("same id") << QVariantMap{{"5", 5}} << true << QString() << QList<int>{}
                                 << QList<int>{5} << QList<int>{};
        QTest::newRow("all or nothing")
            << QVariantMap{{"-10", 100}, {"-2", 5}} << false << "Object with id=5 already exist"
            << QList<int>{} << QList<int>{-10, -2, 5} << QList<int>{100};
        QTest::newRow("swap through a free id")
            << QVariantMap{{"-10", 100}, {"-3", -10}} << true << QString() << QList<int>{100, -10}
            << QList<int>{100, -10} << QList<int>{-3};
        QTest::newRow("unknown old id") << QVariantMap{{"77", 78}} << true << QString()
                                        << QList<int>{} << QList<int>{5} << QList<int>{78};
        QTest::newRow("no number")
            << QVariantMap{{"-3", 1042}, {"5", "five"}} << false
            << "Invalid new id 'five' for object with id=5" << QList<int>{}
            << QList<int>{-3, 5} << QList<int>{1042};
    }

    // Key order (text order of the old ids), checked in full before any
    // object changes; each renumbered object emits idChanged.
    void updateIds()
    {
        QFETCH(QVariantMap, ids);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(QList<int>, changedIds);
        QFETCH(QList<int>, present);
        QFETCH(QList<int>, absent);

        Kavrel net;
        QList<int> emitted;
        for (int id : {-10, -3, -2, 5}) {
            auto *obj = new CustomObject(&net);
            obj->setObjectName(QStringLiteral("Mark"));
            net.addItem(obj, id);
            connect(obj, &NetObject::idChanged, [&emitted](int newId) { emitted.append(newId); });
        }
        const QList<int> removed = net.removedObjects();
        QCOMPARE(net.updateIds(ids), ok);
        QCOMPARE(net.errorString(), error);
        QCOMPARE(emitted, changedIds);
        for (int id : present) {
            QVERIFY2(net.findObject(id), qPrintable(QString::number(id)));
            QCOMPARE(net.findObject(id)->id(), id);
        }
        for (int id : absent)
            QVERIFY2(!net.findObject(id), qPrintable(QString::number(id)));
        QCOMPARE(net.removedObjects(), removed);
        QVERIFY(!net.isChanged());
        // The next new id is not moved.
        auto *fresh = new CustomObject(&net);
        net.addItem(fresh);
        QCOMPARE(fresh->id(), -11);
    }
};

KAV_TEST(TestLegacyDocumentFiles)

#include "tst_documentfiles.moc"
