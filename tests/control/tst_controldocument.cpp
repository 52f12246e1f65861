// The control objects in network documents: the granule fixture read and
// written again, full data, change sets, and what goes with destroyed
// objects.
#include "testregistry.h"

#include "signalfixtures.h"

#include <QtTest>

using namespace Kavrela;
using namespace ControlTest;

namespace {

// Checks how granules, signal groups, detectors, detector groups, emergency detectors and stops
// live in a network document and what becomes of them when objects they depend on are destroyed.
// One fixture file and buildSignalledJunction() describe the same network, so a test can start
// from either: from the file when it needs fixed ids, from the builder when it needs pointers to
// the parts. Results are judged by saving the network and comparing documents, or by QPointers
// taken before a deletion. Some objects go at once and others only at the next turn of the event
// loop, so those tests call flushDeferredDeletes() between their checks.
const char fixtureName[] = "control-granule.xml";

// Finds the single object of a class at any depth below the network. None and several both give
// null, so a duplicate fails the test just as a missing object does.
template <class T> T *only(Network &net)
{
    const QList<T *> found = net.findChildren<T *>();
    return found.size() == 1 ? found.constFirst() : nullptr;
}

// Gives null both for an unknown id and for an id that belongs to an object of another class, so a
// successful lookup also proves the class.
template <class T> T *byId(Network &net, int id)
{
    return qobject_cast<T *>(net.findObject(id));
}

// Must be called before the deletion under test: each QPointer turns null when its object dies,
// whereas a plain pointer would dangle unnoticed.
QList<QPointer<NetObject>> guardedAll(Network &net)
{
    QList<QPointer<NetObject>> list;
    for (NetObject *obj : net.findChildren<NetObject *>())
        list.append(obj);
    return list;
}

} // namespace

// The ids in these tests are those of the fixture: 1 is the centre node, 38 and 39 are
// connections, 51 and 52 signal groups, 53 to 55 detectors, 56 the detector group, 57 the
// emergency detector and 58 the stop. Renumbering the fixture means changing them here too.
class TestControlDocument : public QObject
{
    Q_OBJECT
private slots:
    void fixtureReadsAndWritesBack()
    {
        const QByteArray fixture = fileBytes(fixturePath(fixtureName));
        // An unreadable fixture would otherwise show up only as a confusing difference at the end.
        QVERIFY(!fixture.isEmpty());
        Network net;
        QVERIFY2(net.load(fixturePath(fixtureName)), qPrintable(net.errorString()));

        auto *granule = only<Granule>(net);
        QVERIFY(granule);
        QCOMPARE(granule->tlId(), 7);
        auto *centre = byId<Node>(net, 1);
        QCOMPARE(granule->nodes(), QList<Node *>{centre});
        // Four arms with one edge in and one edge out each; the granule has them through its node.
        QCOMPARE(granule->edges().size(), 8);
        QCOMPARE(centre->granule(), granule);
        QCOMPARE(granule->findChildren<SignalGroup *>().size(), 2);
        auto *k1 = byId<SignalGroup>(net, 51);
        auto *throughWestEast = byId<Connection>(net, 38);
        QCOMPARE(k1->parent(), granule);
        QCOMPARE(k1->connections(), QList<Connection *>{throughWestEast});
        // The link is kept at both ends, and reading must restore the connection's side as well as
        // the group's.
        QCOMPARE(throughWestEast->signalGroups(), QList<SignalGroup *>{k1});
        QCOMPARE(throughWestEast->signalGroupsNames(), QStringList{"K1"});
        QCOMPARE(k1->midVehicleLength(), 6.5);
        QCOMPARE(byId<SignalGroup>(net, 52)->maxDeceleration(), 3.5);

        auto *westDetector = byId<Detector>(net, 53);
        auto *group = byId<DetectorGroup>(net, 56);
        QVERIFY(westDetector && group);
        // The parent tells what a detector lies on: a lane's object here, a connection for
        // detector 55 further down.
        QCOMPARE(westDetector->parent(), net.findObject(4));
        QCOMPARE(westDetector->group(), group);
        QCOMPARE(group->detectors(), QList<Detector *>{westDetector});
        QCOMPARE(int(group->allowed()), Lane::vcBus | Lane::vcPassenger);
        QCOMPARE(byId<Detector>(net, 55)->parent(), throughWestEast);
        QCOMPARE(byId<EmergencyDetector>(net, 57)->parent(), centre);
        QCOMPARE(byId<PtStop>(net, 58)->lane(), net.findObject(17));
        QCOMPARE(westDetector->granule(), granule);

        // The checks above name single properties; comparing the whole document catches whatever
        // they do not mention.
        KAV_COMPARE_DOCUMENTS(saveNetwork(&net), fixture);
    }

    // The builder of the tests and the fixture describe the same network.
    void builderWritesTheFixture()
    {
        Network net;
        buildSignalledJunction(&net);
        QMap<QString, QVariant> ids;
        // Objects added with id 0 get negative ids from the network, while the fixture counts
        // upwards from 1. Flipping the sign makes them equal only if the builder adds its objects
        // in the order the fixture numbers them, so a new object in the middle of the builder
        // breaks this test.
        for (NetObject *obj : net.findChildren<NetObject *>())
            ids.insert(QString::number(obj->id()), -obj->id());
        QVERIFY(net.updateIds(ids));
        KAV_COMPARE_DOCUMENTS(saveNetwork(&net), fileBytes(fixturePath(fixtureName)));
    }

    void fullDataRoundTrip()
    {
        Network net;
        buildSignalledJunction(&net);
        const QByteArray full = saveNetwork(&net, true);
        // The outline is closed, its first corner repeated at the end, and the position is its
        // centre: halfway between -26 and -21 is -23.50, between -0.10 and -3.40 it is -1.75.
        QVERIFY(full.contains("shape=\"-26.00,-0.10 -21.00,-0.10 -21.00,-3.40 -26.00,-3.40 "
                              "-26.00,-0.10\" pos=\"-23.50,-1.75\""));

        // Computed paths may hold a negative zero that a second reading
        // writes without its sign: the documents agree from the first copy on.
        Network first;
        QVERIFY2(loadNetwork(&first, full), qPrintable(first.errorString()));
        // The second generation is the reference: the network goes to full, first, read and copy,
        // and the last full document is compared with read rather than with full.
        const QByteArray read = saveNetwork(&first, true);
        Network copy;
        QVERIFY2(loadNetwork(&copy, read), qPrintable(copy.errorString()));
        // Read with full data, the control objects are clean and keep what
        // the document says.
        for (NetObject *obj : copy.findChildren<NetObject *>()) {
            // Only the control classes are held to this; a flag left on one of them would mean
            // that reading had marked it as changed or due for recomputation.
            if (qobject_cast<Granule *>(obj) || qobject_cast<SignalGroup *>(obj) ||
                qobject_cast<Detector *>(obj) || qobject_cast<DetectorGroup *>(obj) ||
                qobject_cast<EmergencyDetector *>(obj) || qobject_cast<PtStop *>(obj))
                QVERIFY2(obj->changesFlags() == 0, obj->metaObject()->className());
        }
        KAV_COMPARE_DOCUMENTS(saveNetwork(&copy, true), read);
        // The short document is compared with the very first network, so nothing was lost over
        // both generations.
        KAV_COMPARE_DOCUMENTS(saveNetwork(&copy), saveNetwork(&net));
    }

    // A document read again into the network it came from (a joining load
    // reads every object in place) leaves it as it was.
    void readAgainInPlace()
    {
        Network net;
        QVERIFY(net.load(fixturePath(fixtureName)));
        const QList<QPointer<NetObject>> before = guardedAll(net);
        const QByteArray fixture = fileBytes(fixturePath(fixtureName));
        // The last argument asks for a joining load, which meets ids that are already in the
        // network.
        QVERIFY2(loadNetwork(&net, fixture, true), qPrintable(net.errorString()));
        for (const QPointer<NetObject> &obj : before)
            QVERIFY(obj);
        // Surviving pointers alone would not show duplicates created beside the old objects; the
        // count does.
        QCOMPARE(net.findChildren<NetObject *>().size(), before.size());
        KAV_COMPARE_DOCUMENTS(saveNetwork(&net), fixture);
    }

    void changeSetsNameControlObjects()
    {
        Network net;
        QVERIFY(net.load(fixturePath(fixtureName)));
        // Passing true makes the present state the new base, so the calls with false that follow
        // report only what was changed after this line.
        net.toDiff(true);
        for (const char *tag :
             {"granule", "signal_group", "detector", "dt_group", "cone_detector", "pt_stop"})
            QVERIFY2(!net.toDiff(false).contains(tag), tag);

        byId<Detector>(net, 54)->setTlId(9);
        byId<SignalGroup>(net, 51)->addConnection(byId<Connection>(net, 39));
        byId<PtStop>(net, 58)->setDistance(40);
        const QMap<QString, QVariant> diff = net.toDiff(false);
        // Taking value(0) of an empty list gives an empty map, so a missing change fails the
        // comparisons below instead of crashing.
        const QVariantMap detector =
            diff.value("detector").toMap().value("change").toList().value(0).toMap();
        QCOMPARE(detector.value("id").toInt(), 54);
        QCOMPARE(detector.value("tl_id").toInt(), 9);
        // A change lists only the properties that differ, besides the id.
        QVERIFY(!detector.contains("dist"));
        const QVariantMap group =
            diff.value("signal_group").toMap().value("change").toList().value(0).toMap();
        // A list property is reported whole, with the old 38 beside the new 39, not as the one
        // entry that was added.
        QCOMPARE(group.value("connections").toList(), (QVariantList{38, 39}));
        const QVariantMap stop =
            diff.value("pt_stop").toMap().value("change").toList().value(0).toMap();
        QCOMPARE(stop.value("dist").toDouble(), 40.0);
        // Moving the stop changes its derived position as well, and the change set carries both;
        // the lane stayed the same and is left out.
        QCOMPARE(stop.value("pos").toString(), QStringLiteral("POINT(40.00 -3.50)"));
        QVERIFY(!stop.contains("lane"));

        delete byId<Detector>(net, 55);
        // A destroyed object is reported by its bare id in a list of its own.
        QCOMPARE(net.toDiff(false).value("detector").toMap().value("remove").toList(),
                 QVariantList{55});
    }

    void destroyedNodeTakesEverythingAtIt()
    {
        Network net;
        SignalledJunction j = buildSignalledJunction(&net);
        const QPointer<Granule> granule(j.granule);
        // The guards have to be taken before the delete, as most of the pointers in j dangle
        // afterwards.
        const QList<QPointer<NetObject>> doomed = {
            j.centre,       j.westEast,      j.southNorth,
            j.westDetector, j.southDetector, j.connectionDetector,
            j.westGroup,    j.emergency,     j.stop};
        delete j.centre;
        for (const QPointer<NetObject> &obj : doomed) {
            // The signal groups are children of the granule, which has not gone yet, so they are
            // still alive at this point and are checked after the flush.
            if (obj == granule || obj == j.westEast || obj == j.southNorth)
                continue;
            QVERIFY(obj.isNull());
        }
        // The granule lost its last node: it goes with its signal groups at
        // the next turn of the event loop.
        QVERIFY(granule);
        // Although still alive, the granule must already have let go of the destroyed node and its
        // edges.
        QVERIFY(granule->nodes().isEmpty());
        QVERIFY(granule->edges().isEmpty());
        flushDeferredDeletes();
        QVERIFY(granule.isNull());
        QVERIFY(net.findChildren<SignalGroup *>().isEmpty());
        QCOMPARE(net.findChildren<Connection *>().size(), 0);
        // The four outer ends of the arms remain.
        QCOMPARE(net.findChildren<Node *>().size(), 4);
    }

    void destroyedConnectionLeavesItsGroups()
    {
        Network net;
        SignalledJunction j = buildSignalledJunction(&net);
        Connection *connection = j.westEast->connection(0);
        // The connection now belongs to two groups, so its destruction has to clear more than one
        // list.
        j.southNorth->addConnection(connection);
        const QPointer<Detector> onIt(j.connectionDetector);
        delete connection;
        QVERIFY(onIt.isNull());
        QCOMPARE(j.westEast->connectionCount(), 0);
        QCOMPARE(j.southNorth->connections().size(), 1);
        // A group without connections is written without the attribute. Only southNorth still has
        // one, hence a single match.
        QCOMPARE(saveNetwork(&net).count("connections=\""), 1);
    }

    void destroyedEdgeTakesItsDetectorGroups()
    {
        Network net;
        SignalledJunction j = buildSignalledJunction(&net);
        Edge *west = j.in.value("west");
        const QPointer<DetectorGroup> group(j.westGroup);
        const QPointer<Detector> detector(j.westDetector);
        // This detector lies on a connection that starts at the west edge, so it goes indirectly:
        // the edge takes the connection and the connection takes the detector.
        const QPointer<Detector> onConnection(j.connectionDetector);
        delete west;
        QVERIFY(group.isNull());
        QVERIFY(detector.isNull());
        QVERIFY(onConnection.isNull());
        // The dangling pointer is only compared by address and never followed. The size check
        // shows that just this one of the eight edges went.
        QVERIFY(!j.granule->edges().contains(west));
        QCOMPARE(j.granule->edges().size(), 7);
        QCOMPARE(j.westEast->connectionCount(), 0);
    }

    void destroyedDetectorLeavesItsGroup()
    {
        Network net;
        SignalledJunction j = buildSignalledJunction(&net);
        delete j.westDetector;
        QVERIFY(j.westGroup->isEmpty());
        // The tag without attributes is the group's reference to a detector. The other two
        // detectors are still in the document, but as elements with attributes, so they do not
        // match.
        QVERIFY(!saveNetwork(&net).contains("<Detector>"));
    }

    void destroyedGranuleReleasesItsMembers()
    {
        Network net;
        SignalledJunction j = buildSignalledJunction(&net);
        Connection *connection = j.westEast->connection(0);
        const QPointer<SignalGroup> group(j.westEast);
        // Unlike a granule that lost its last node, one deleted directly takes its signal groups
        // at once, with no flush. The node, edges, connections and detectors live on and must have
        // forgotten it.
        delete j.granule;
        QVERIFY(group.isNull());
        QCOMPARE(j.centre->granule(), nullptr);
        QVERIFY(j.in.value("west")->granules().isEmpty());
        QVERIFY(connection->signalGroups().isEmpty());
        QCOMPARE(j.westDetector->granule(), nullptr);
    }

    void clearDeletesEverything()
    {
        Network net;
        buildSignalledJunction(&net);
        const QList<QPointer<NetObject>> all = guardedAll(net);
        net.clear();
        // Everything must be gone when clear() returns, without waiting for the event loop.
        for (const QPointer<NetObject> &obj : all)
            QVERIFY(obj.isNull());
        // Deletions asked for during the clearing may still be queued; running them now shows that
        // they do not touch objects that are already gone.
        flushDeferredDeletes();
    }

    void granuleOfOtherDocumentsObjects_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QString>("error");
        // Object 38 exists but is a connection, so the lookup must check the class as well as the
        // id. The column is where the offending element ends: 17 characters of Granule tag, 6 of
        // opening tag, 2 digits and 7 of closing tag make 32.
        QTest::newRow("node of no node")
            << QByteArray("<Granule id=\"90\"><Node>38</Node></Granule>")
            << QStringLiteral("Node (row 3, column 32): node 38 not exist");
        QTest::newRow("empty node") << QByteArray("<Granule id=\"90\"><Node></Node></Granule>")
                                    << QStringLiteral("Node (row 3, column 30): no node name");
        // In this list 38 is valid and 4, the object the west detector lies on, is not a
        // connection; the error names only the bad entry.
        QTest::newRow("connection of no connection")
            << QByteArray("<Granule id=\"90\"><SignalGroup id=\"91\" connections=\"38 4\"/>"
                          "</Granule>")
            << QStringLiteral("SignalGroup (row 3, column 58): Invalid connection 4");
    }
    void granuleOfOtherDocumentsObjects()
    {
        QFETCH(QByteArray, element);
        QFETCH(QString, error);
        QByteArray document = fileBytes(fixturePath(fixtureName));
        // The element goes in just before the closing tag, so everything it refers to has been
        // read by then.
        document.replace("</Network>", element + "\n</Network>");
        Network net;
        QVERIFY(!loadNetwork(&net, document));
        // The rows above are written with row 3, but in the fixture the inserted element lands on
        // row 83. Adding or removing a line in the fixture changes this number.
        QCOMPARE(net.errorString(), error.replace("row 3", "row 83"));
        // A failed load leaves nothing behind, not even the valid objects read before the error.
        QVERIFY(net.findChildren<NetObject *>().isEmpty());
    }

    // A value that the writer's decimals round to zero but that is not zero
    // reads back as itself, in a document with or without full data: zero
    // would be no width (the default one), no speed limit, or a
    // deceleration the clearance times divide by.
    void tinyValuesReadBack_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<double>("value");
        // Each value lies just below what the decimals can show: 0.0004 is 0.000 at three places,
        // and 0.004 is 0.00 at two. The row with 3e-5 adds a number that is usually printed with
        // an exponent, which the reader has to understand too.
        QTest::newRow("lane width") << "lane" << QByteArray("width") << 0.0004;
        QTest::newRow("lane width, an exponent") << "lane" << QByteArray("width") << 3e-5;
        QTest::newRow("lane speed") << "lane" << QByteArray("maxSpeed") << 0.0004;
        QTest::newRow("connection speed") << "connection" << QByteArray("maxSpeed") << 0.004;
        QTest::newRow("crosswalk speed") << "crosswalk" << QByteArray("maxSpeed") << 0.004;
        QTest::newRow("signal group deceleration")
            << "signal group" << QByteArray("maxDeceleration") << 0.0004;
    }

    void tinyValuesReadBack()
    {
        QFETCH(QString, object);
        QFETCH(QByteArray, property);
        QFETCH(double, value);
        // Both kinds of document are tried, each with a new network, so the first pass cannot
        // influence the second.
        for (bool fullData : {false, true}) {
            Network net;
            const SignalledJunction j = buildSignalledJunction(&net);
            Edge *west = j.in.value(QStringLiteral("west"));
            CrossWalk *crosswalk = addCrossWalk(&net, j.centre, west->lane(0), 2,
                                                j.out.value(QStringLiteral("west"))->lane(0), 2);
            // The signal group is the default target: its row matches none of the names below, and
            // so would a misspelt one.
            NetObject *target = j.southNorth;
            if (object == QLatin1String("lane"))
                target = west->lane(0);
            else if (object == QLatin1String("connection"))
                target = connectionBetween(west, j.out.value(QStringLiteral("east")));
            else if (object == QLatin1String("crosswalk"))
                target = crosswalk;
            // setProperty() returns false for a name the class does not declare, which catches a
            // wrong row in the table.
            QVERIFY(target->setProperty(property.constData(), value));
            // Read back before saving, so that a setter that alters the value is not mistaken for
            // a loss in the document.
            QCOMPARE(target->property(property.constData()).toDouble(), value);

            const QByteArray saved = saveNetwork(&net, fullData);
            Network copy;
            QVERIFY2(loadNetwork(&copy, saved), qPrintable(copy.errorString()));
            // Ids survive saving and loading, so the counterpart in the copy is found by the id of
            // the original.
            NetObject *read = copy.findObject(target->id());
            QVERIFY(read);
            QCOMPARE(read->property(property.constData()).toDouble(), value);
            // (The worked-out lines of a lane this thin are points at two
            // decimals; only the document without them is compared whole.)
            if (!fullData)
                QCOMPARE(saveNetwork(&copy), saved);
        }
    }
};

KAV_TEST(TestControlDocument)
#include "tst_controldocument.moc"
