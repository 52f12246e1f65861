// Joining network documents and network objects.
#include "testregistry.h"

#include "documenttest.h"

#include "geometry/geoutil.h"
#include "model/polygonobject.h"

#include "privatetempdir.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Kavrela;
using KavTest::loadText;
using KavTest::networkDocument;
using KavTest::objectsOf;
using KavTest::posOf;
using KavTest::RecordingNetwork;

namespace {

// Six objects once nested ones are counted. Id 2 collides with an object that some tests put in
// the network first, and the edge attribute of Counts holds the same number as plain text.
const QByteArray joinedDocument = networkDocument(
    "  <PolygonObject id=\"1\" name=\"lake\" shape=\"0,0 4,0 4,4\"><Label>shore</Label>"
    "</PolygonObject>\n"
    "  <PointObject id=\"2\" name=\"a\" pos=\"1,2\"/>\n"
    "  <PointObject id=\"3\" name=\"b\" pos=\"3,4\" type=\"stop\"/>\n"
    "  <Counts id=\"4\" edge=\"2\"><Count lane=\"3\">12</Count></Counts>\n");

// The tests list these files before and after a join and compare, which shows whether the join
// left a temporary file behind.
QStringList joinFiles()
{
    return QDir::temp().entryList({QStringLiteral("kavrela-join-*")}, QDir::Files);
}

// If the file cannot be opened the path is still returned, and the join that follows fails on it.
// The QFile closes when it goes out of scope, so the content is written out by the time the caller
// uses the path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

// Q_OBJECT gives this subclass a meta-object and class name of its own, which makes it a different
// class from Network for joinObjectOfAnotherClassKeepsParent().
class OtherNetwork : public Network
{
    Q_OBJECT
};

} // namespace

class TestJoin : public QObject
{
    Q_OBJECT
    // The join's temporary files are counted in a directory of this class's
    // own, so that other test programs running at the same time do not count.
    KavTest::PrivateTempDir tempDir;

private slots:
    // Qt Test runs initTestCase() before the other slots and skips them if it fails, so no join is
    // counted in a shared directory.
    void initTestCase() { QVERIFY(tempDir.isActive()); }

    void sameFileTwiceGivesTwoCopies()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, "part.xml", joinedDocument);
        QStringList log;
        RecordingNetwork net(&log);
        QVERIFY(loadText(net, networkDocument("<PointObject id=\"2\" name=\"mine\" pos=\"7,7\"/>",
                                              " new_item_id=\"-40\"")));
        const QStringList filesBefore = joinFiles();

        QVERIFY2(net.join(path), qPrintable(net.errorString()));
        // Renumbered in tree order of the file's objects: the polygon, its
        // label, the two points, the counts and their count. Custom objects
        // take ids of the network when they are read again.
        QVERIFY(qobject_cast<PolygonObject *>(net.findObject(-40)));
        // Counting down from -40, the polygon takes -40, its label -41 and the two points -42 and
        // -43. The network's own object keeps id 2, although the file uses that id as well.
        QCOMPARE(net.findObject(-42)->objectName(), QStringLiteral("a"));
        QCOMPARE(net.findObject(-43)->objectName(), QStringLiteral("b"));
        QCOMPARE(posOf(net.findObject(2)), QPointF(7, 7));
        QCOMPARE(log, (QStringList{"afterObjectAdded lake", "objectAdded lake",
                                   "afterObjectAdded Label", "objectAdded Label",
                                   "afterObjectAdded a", "objectAdded a", "afterObjectAdded b",
                                   "objectAdded b", "afterObjectAdded Counts", "objectAdded Counts",
                                   "afterObjectAdded Count", "objectAdded Count"}));

        // The same file again: its objects must come in as a second set with new ids and not be
        // matched with those of the first join.
        QVERIFY(net.join(path));
        QCOMPARE(objectsOf(net, "Kavrela::PolygonObject").size(), 2);
        // One point of the network and two from each join. The six custom objects below are Label,
        // Counts and Count, twice.
        QCOMPARE(objectsOf(net, "Kavrela::PointObject").size(), 5);
        const QList<NetObject *> counts = objectsOf(net, "Kavrela::CustomObject");
        QCOMPARE(counts.size(), 6);
        // Ids kept as plain text are not renumbered.
        for (NetObject *custom : counts) {
            // The edge text stays "2" although the point that had this id in the file was
            // renumbered.
            if (custom->objectName() == QLatin1String("Counts"))
                QCOMPARE(custom->property("edge").toString(), QStringLiteral("2"));
            if (custom->objectName() == QLatin1String("Count"))
                QCOMPARE(custom->extended(), QStringLiteral("12"));
        }
        QSet<int> ids;
        for (NetObject *obj : net.findChildren<NetObject *>()) {
            // Only the network's own object may have an id above -40, and a lookup by id must lead
            // back to the same object, so no two objects share an entry.
            QVERIFY(obj->id() == 2 || obj->id() <= -40);
            ids.insert(obj->id());
            QCOMPARE(net.findObject(obj->id()), obj);
        }
        // One object from before and six from each of the two joins make 13. A set drops
        // duplicates, so a repeated id would lower the count.
        QCOMPARE(ids.size(), 13);
        // An object added afterwards must get an id below those already given out, which shows
        // that the joins moved the network's next new id along.
        auto *later = new KavTest::TObj;
        net.addItem(later, 0);
        QVERIFY(later->id() < *std::min_element(ids.cbegin(), ids.cend()));

        // Every joined object is new and listed as added.
        const QVariantMap diff = net.toDiff(false);
        // Two points from each join. The point that was loaded with the network is not an
        // addition.
        QCOMPARE(diff.value("point_object").toMap().value("add").toList().size(), 4);
        QCOMPARE(diff.value("polygon").toMap().value("add").toList().size(), 2);
        QCOMPARE(joinFiles(), filesBefore);
    }

    void failingFileLeavesNetworkAlone_data()
    {
        // Empty values have a meaning here: empty content stands for a file that is never written,
        // and an empty error for a message that is worked out in the test.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("class reader")
            << networkDocument("<PointObject id=\"2\"/>")
            << "PointObject (row 3, column 21): 'pos' attribute not defined";
        QTest::newRow("version") << QByteArray("<Network version=\"0.9\"/>")
                                 << "0.9 - unsupported network version";
        QTest::newRow("missing file") << QByteArray() << QString();
    }
    void failingFileLeavesNetworkAlone()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path =
            content.isEmpty() ? dir.filePath("missing.xml") : writeFile(dir, "bad.xml", content);
        // The path is known only at run time and the reason comes from the system, so the expected
        // message is built by failing to open the same path with a QFile.
        if (error.isEmpty()) {
            QFile probe(path);
            probe.open(QIODevice::ReadOnly);
            error = "Error open file " + path + ": " + probe.errorString();
        }
        Network net;
        QVERIFY(loadText(net, networkDocument("<PointObject id=\"2\" pos=\"7,7\"/>")));
        const QStringList filesBefore = joinFiles();
        QVERIFY(!net.join(path));
        QCOMPARE(net.errorString(), error);
        // The one object loaded before is still the only child, so nothing of the file was added
        // before the failure.
        QCOMPARE(net.children().size(), 1);
        QCOMPARE(joinFiles(), filesBefore);
    }

    // The file is read on its own first: a 0.10 file comes in converted, and
    // its projection becomes the network's.
    void oldFileIntoEmptyNetwork()
    {
        // Loaded directly, this network is the reference for the one that gets the same file
        // through join().
        Network plain;
        QVERIFY(plain.load(KavTest::fixturePath("network-v010.xml")));
        Network net;
        QVERIFY(net.join(KavTest::fixturePath("network-v010.xml")));
        QCOMPARE(QByteArray(net.geoUtil()->projectionStr()),
                 QByteArray(plain.geoUtil()->projectionStr()));
        const QList<NetObject *> joined = objectsOf(net, "Kavrela::PointObject");
        const QList<NetObject *> read = objectsOf(plain, "Kavrela::PointObject");
        // Checked before the loop, which would pass without comparing anything if no points had
        // come in.
        QCOMPARE(joined.size(), 2);
        for (int i = 0; i < joined.size(); ++i) {
            // Both went through the two-decimal text of the joined document.
            QVERIFY(qAbs(posOf(joined.at(i)).x() - posOf(read.at(i)).x()) <= 0.005);
            QVERIFY(qAbs(posOf(joined.at(i)).y() - posOf(read.at(i)).y()) <= 0.005);
        }
    }

    // Ids handed out by the network skip ids that a server gave meanwhile.
    void renumberingSkipsTakenIds()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, "part.xml", joinedDocument);
        Network net;
        QVERIFY(
            loadText(net, networkDocument("<PointObject id=\"9\" name=\"mine\" pos=\"7,7\"/>")));
        // The network's own object now holds -2, an id in the range that new objects are given.
        // The file brings six objects, and none of them may take it over.
        QVERIFY(net.updateIds({{"9", -2}}));
        QVERIFY(net.join(path));
        QCOMPARE(net.findObject(-2)->objectName(), QStringLiteral("mine"));
        QCOMPARE(posOf(net.findObject(-2)), QPointF(7, 7));
        QCOMPARE(objectsOf(net, "Kavrela::PointObject").size(), 3);
    }

    // At the end of the range of ids a join hands out the ids that addItem
    // would, and the network saves a document that reads back.
    void joinAtTheEndOfTheRange_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("joinedIds");
        // The first object takes -1073741823 and the second the lowest id, -1073741824. Nothing is
        // left below that, so the third gets the nearest free id above, -1073741822.
        QTest::newRow("next new id one above the lowest")
            << networkDocument("<PointObject id=\"5\" pos=\"1,1\"/>\n", " new_item_id=\"-1073741823\"")
            << "-1073741823 -1073741824 -1073741822";
        QTest::newRow("lowest id held")
            << networkDocument("<PointObject id=\"-1073741824\" pos=\"1,1\"/>\n")
            << "-1073741823 -1073741822 -1073741821";
        // Going up from the lowest id, -1073741823 is free, -1073741822 is held and skipped, and
        // the other two objects follow at -1073741821 and -1073741820.
        QTest::newRow("lowest ids held but one")
            << networkDocument("<PointObject id=\"-1073741824\" pos=\"1,1\"/>\n"
                               "<PointObject id=\"-1073741822\" pos=\"1,1\"/>\n")
            << "-1073741823 -1073741821 -1073741820";
    }
    void joinAtTheEndOfTheRange()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, joinedIds);
        QTemporaryDir dir;
        const QString path = writeFile(
            dir, "three.xml",
            networkDocument("<PointObject id=\"1\" name=\"a\" pos=\"1,1\"/>\n"
                            "<PointObject id=\"2\" name=\"b\" pos=\"2,2\"/>\n"
                            "<PointObject id=\"3\" name=\"c\" pos=\"3,3\"/>\n"));
        Network net;
        QVERIFY(loadText(net, document));
        QVERIFY2(net.join(path), qPrintable(net.errorString()));
        QStringList names;
        for (const QString &id : joinedIds.split(' ')) {
            // A missing id is recorded as "none" and not dereferenced, so the comparison below
            // shows which one was not handed out.
            NetObject *obj = net.findObject(id.toInt());
            names << (obj ? obj->objectName() : QStringLiteral("none"));
        }
        QCOMPARE(names, (QStringList{"a", "b", "c"}));
        // Saved, loaded and saved again: the document must be readable, and the second text must
        // equal the first byte for byte.
        const QByteArray saved = KavTest::saveWhole(net);
        Network again;
        QVERIFY2(loadText(again, saved), qPrintable(again.errorString()));
        QCOMPARE(KavTest::saveWhole(again), saved);
    }

    // A join that fails once the incoming objects have their ids (here: the
    // temporary document cannot be written) leaves the next new id as it was.
    void failedJoinKeepsNextNewId_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("counting down")
            << networkDocument("<PointObject id=\"5\" pos=\"1,1\"/>\n", " new_item_id=\"-40\"");
        QTest::newRow("one above the lowest")
            << networkDocument("<PointObject id=\"5\" pos=\"1,1\"/>\n", " new_item_id=\"-1073741823\"");
        QTest::newRow("lowest id held")
            << networkDocument("<PointObject id=\"-1073741824\" pos=\"1,1\"/>\n");
    }
    void failedJoinKeepsNextNewId()
    {
        QFETCH(QByteArray, document);
        QTemporaryDir dir;
        const QString path = writeFile(dir, "part.xml", joinedDocument);
        Network net;
        QVERIFY(loadText(net, document));
        // The text of the whole network before the attempt, used both for the comparison after it
        // and to build the reference network.
        const QByteArray before = KavTest::saveWhole(net);
        {
            QVERIFY(QDir(dir.path()).mkdir("locked"));
            const KavTest::ReadOnlyDirectory locked(dir.filePath("locked"));
            // Permissions do not stop every user, root for example. The join could then write its
            // document and there would be no failure to test, so the row is skipped.
            if (locked.writable())
                QSKIP("a directory cannot be made unwritable here");
            const QByteArray kept = qgetenv("TMPDIR");
            // Qt takes the temporary directory from TMPDIR on Unix, so the join now tries to write
            // its document where it cannot.
            qputenv("TMPDIR", QFile::encodeName(dir.filePath("locked")));
            const bool joined = net.join(path);
            // Restored before the result is checked: a failing QVERIFY returns from the function
            // at once and would leave the variable set for the tests that follow.
            qputenv("TMPDIR", kept);
            QVERIFY(!joined);
        }
        QCOMPARE(KavTest::saveWhole(net), before);
        // The next object takes the id it would have taken before.
        auto *later = new KavTest::TObj;
        net.addItem(later, 0);
        // A network loaded from the earlier text shows which id comes next, so the expected value
        // need not be written out for each row.
        Network reference;
        QVERIFY(loadText(reference, before));
        auto *expected = new KavTest::TObj;
        reference.addItem(expected, 0);
        QCOMPARE(later->id(), expected->id());
    }

    void joinObjectErrors()
    {
        Network net;
        // The cast selects the overload that takes a network instead of a file path.
        QVERIFY(!net.join(static_cast<Network *>(nullptr)));
        QCOMPARE(net.errorString(), QStringLiteral("'other' is NULL"));
        QVERIFY(!net.join(&net));
        QCOMPARE(net.errorString(), QStringLiteral("joining with self"));
        Network other;
        // Joining an empty network succeeds, and it also clears the message left by the failed
        // join before it.
        QVERIFY(net.join(&other));
        QCOMPARE(net.errorString(), QString());
    }

    void joinObject()
    {
        QStringList log;
        RecordingNetwork net(&log);
        QVERIFY(
            loadText(net, networkDocument("<PointObject id=\"5\" name=\"mine\" pos=\"1,1\"/>")));
        Network other;
        QVERIFY(
            loadText(other, networkDocument("<PointObject id=\"5\" name=\"theirs\" pos=\"2,2\"/>"
                                            "<C name=\"custom\"/>"
                                            "<PolygonObject id=\"6\" name=\"lake\"/>")));
        // Kept from before the join, so that the checks below can show that this very object moves
        // into the network and is not copied.
        NetObject *theirs = other.findObject(5);
        // From here on the log holds only what the join itself reports.
        log.clear();
        QVERIFY(net.join(&other));
        // Polygons come before points; the taken id 5 is replaced silently.
        QCOMPARE(log, (QStringList{"afterObjectAdded lake", "objectAdded lake",
                                   "afterObjectAdded theirs", "objectAdded theirs"}));
        QCOMPARE(net.findObject(5)->objectName(), QStringLiteral("mine"));
        // Id 5 is held by the network's own object, so the incoming one gets a new negative id. Id
        // 6 is free and the polygon keeps it.
        QVERIFY(theirs->id() < 0);
        QCOMPARE(net.findObject(theirs->id()), theirs);
        QCOMPARE(theirs->parent(), &net);
        QCOMPARE(net.findObject(6)->parent(), &net);
        QCOMPARE(other.children().size(), 1); // the custom object stays
    }

    // When the two networks differ in class, the joined object can be found in the receiving
    // network but stays a child of the one it came from.
    void joinObjectOfAnotherClassKeepsParent()
    {
        OtherNetwork net;
        Network *other = new Network;
        QVERIFY(loadText(*other, networkDocument("<PointObject id=\"5\" pos=\"2,2\"/>")));
        NetObject *point = other->findObject(5);
        QVERIFY(net.join(other));
        QCOMPARE(net.findObject(5), point);
        QCOMPARE(point->parent(), other);
        // Deleting the old network destroys the point as its child. The receiving network must
        // then no longer find it, or it would hand out a dangling pointer.
        delete other;
        QCOMPARE(net.findObject(5), nullptr);
    }
};

KAV_TEST(TestJoin)
#include "tst_join.moc"
