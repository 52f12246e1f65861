// Documents that once broke the model: failed joining loads that changed the
// network, saved documents that did not read back or drifted, change sets
// after a read, and input without bounds.
#include "testregistry.h"

#include "documenttest.h"

#include "control/emergencydetector.h"
#include "control/trafficstate.h"
#include "geometry/geoutil.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/stopline.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>

using namespace Kavrela;
using KavTest::fileBytes;
using KavTest::fixturePath;
using KavTest::loadText;
using KavTest::networkDocument;
using KavTest::objectsOf;
using KavTest::saveWhole;

namespace {

QByteArray fixture(const char *name)
{
    return fileBytes(fixturePath(QString::fromLatin1(name)));
}

// Saves, reads the document back into a new network and saves that: the
// two documents, and whether the second read succeeded.
struct RoundTrip
{
    QByteArray first;
    QByteArray second;
    QString error;
};

// Custom objects take fresh ids at every read; what they hold is compared.
QByteArray withoutCustomIds(QByteArray document)
{
    static const QRegularExpression customId(QStringLiteral(" (id|new_item_id)=\"-\\d+\""));
    return QString::fromUtf8(document).remove(customId).toUtf8();
}

RoundTrip roundTrip(Network &net, bool fullData = false)
{
    RoundTrip trip;
    trip.first = saveWhole(net, false, fullData);
    Network again;
    if (!loadText(again, trip.first)) {
        trip.error = again.errorString();
        return trip;
    }
    trip.second = saveWhole(again, false, fullData);
    return trip;
}

QByteArray nested(int depth)
{
    QByteArray body;
    for (int i = 0; i < depth; ++i)
        body += "<a>";
    for (int i = 0; i < depth; ++i)
        body += "</a>";
    return networkDocument("<Box id=\"1\">" + body + "</Box>\n");
}

} // namespace

class TestFailedJoin : public QObject
{
    Q_OBJECT
private slots:
    // Every document fails at its end; what it did before must be undone
    // exactly, whatever it was.
    void networkStaysAsItWas_data()
    {
        QTest::addColumn<QByteArray>("body");
        const QByteArray failing = "<PointObject id=\"990\"/>\n";
        QTest::newRow("new edge with lines") << QByteArray(
            "<Edge id=\"900\" from=\"2\" to=\"1\"><Lane id=\"901\" width=\"3\"><Stopline id=\"902\"/>"
            "<Startline id=\"903\"/></Lane></Edge>\n") + failing;
        QTest::newRow("lane read again with new lines") << QByteArray(
            "<Edge id=\"3\" from=\"2\" to=\"1\"><Lane id=\"4\" width=\"5\"><Stopline id=\"904\" "
            "offset=\"7\" auto_distance=\"false\"/><Startline id=\"905\"/></Lane></Edge>\n") + failing;
        QTest::newRow("node read again without its detector")
            << QByteArray("<Node id=\"1\" pos=\"5,5\" type=\"Junction\" name=\"moved\"/>\n") + failing;
        QTest::newRow("granule read again")
            << QByteArray("<Granule id=\"50\" name=\"Other\" tl_id=\"9\"/>\n") + failing;
        QTest::newRow("custom child replaced")
            << QByteArray("<Node id=\"2\" pos=\"-100,0\"><Note id=\"906\">x</Note></Node>\n") + failing;
        QTest::newRow("error inside the element read again")
            << QByteArray("<Node id=\"1\" pos=\"0,0\" type=\"Junction\"><Extra/></Node>\n"
                          "<Lane id=\"4\" width=\"x\"/>\n<Edge id=\"3\" from=\"2\" to=\"1\" "
                          "lanes_offset=\"y\"/>\n");
        QTest::newRow("syntax error after changes")
            << QByteArray("<Node id=\"1\" pos=\"9,9\"/>\n<Node id=\"911\" pos=\"1,1\">\n</Edge>\n");
        QTest::newRow("projection") << QByteArray();
    }
    void networkStaysAsItWas()
    {
        QFETCH(QByteArray, body);
        QStringList log;
        KavTest::RecordingNetwork net(&log);
        QVERIFY(loadText(net, fixture("control-granule.xml")));
        const QByteArray before = saveWhole(net);
        QVERIFY(!before.isEmpty());
        const QList<NetObject *> objects = net.findChildren<NetObject *>();
        QList<QPointer<NetObject>> guarded;
        for (NetObject *obj : objects)
            guarded.append(obj);
        const QVariantMap diffBefore = net.toDiff(false);
        log.clear();

        QByteArray document = networkDocument(body);
        if (body.isEmpty()) {
            // A projection that cannot be set up: the coordinates cannot be
            // placed, so the join fails before it reads them.
            net.geoUtil()->setProjectionStr("+proj=tmerc +lat_0=55 +lon_0=37 +ellps=WGS84");
            document = networkDocument("<Node id=\"920\" pos=\"37.1,55.1\"/>\n",
                                       " proj_str=\"+proj=nonsense +x=1\"");
        }
        const QByteArray reference = saveWhole(net);
        QVERIFY(!loadText(net, document, true));
        QVERIFY(!net.errorString().isEmpty());
        QCOMPARE(saveWhole(net), reference);
        if (!body.isEmpty())
            QCOMPARE(reference, before);
        // The very objects are still there, and nothing was announced.
        const QList<NetObject *> after = net.findChildren<NetObject *>();
        QCOMPARE(after, objects);
        for (const QPointer<NetObject> &obj : qAsConst(guarded))
            QVERIFY(obj);
        QCOMPARE(log, QStringList());
        QCOMPARE(net.toDiff(false), diffBefore);
        // The emergency detector still sits under its node.
        auto *node = qobject_cast<Node *>(net.findObject(1));
        QVERIFY(node);
        QCOMPARE(node->findChildren<EmergencyDetector *>().size(), 1);
    }

    // The position in messages is the document's, also when it is read
    // from a text in memory.
    void errorNamesDocumentPosition()
    {
        Network net;
        QVERIFY(loadText(net, fixture("control-granule.xml")));
        QVERIFY(!loadText(net,
                          "<?xml version=\"1.0\"?>\n<Network version=\"0.11\">\n"
                          "   <Node   id=\"1\" pos=\"3,3\"/>\n\n"
                          "  <Edge id=\"70\" from=\"99\" to=\"1\"/></Network>",
                          true));
        QCOMPARE(net.errorString(), QStringLiteral("Edge (row 5, column 34): node 'from' not exist"));
        QVERIFY(!loadText(net, networkDocument("<Edge id=\"70\" from=\"1\" to=\"98\"/>\n"), true));
        QCOMPARE(net.errorString(), QStringLiteral("Edge (row 3, column 32): node 'to' not exist"));
    }

    // An element takes an id of an object of another class as taken: the
    // object stays what it was, the element makes a new object.
    void otherClassIsNotReadAgain()
    {
        Network net;
        QVERIFY(loadText(net, fixture("control-granule.xml")));
        auto *startLine = qobject_cast<Stopline *>(net.findObject(6));
        QVERIFY(startLine && !startLine->isStopline());
        QVERIFY(loadText(net, networkDocument("<PointObject id=\"6\" pos=\"1,2\"/>\n"
                                              "<Node id=\"4\" pos=\"8,8\"/>\n"),
                         true));
        QCOMPARE(net.findObject(6), startLine);
        QVERIFY(!startLine->isStopline());
        QCOMPARE(objectsOf(net, "Kavrela::PointObject").size(), 1);
        QVERIFY(qobject_cast<Lane *>(net.findObject(4)));
        QCOMPARE(objectsOf(net, "Kavrela::Node").size(), 6);
        const RoundTrip trip = roundTrip(net);
        QCOMPARE(trip.error, QString());
        QCOMPARE(trip.second, trip.first);
    }
};

class TestDocumentRoundTrip : public QObject
{
    Q_OBJECT
private slots:
    // Save, read and save again: the same document.
    void documentReadsBackAsSaved_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("fullData");
        QTest::newRow("unknown node type") << networkDocument(
            "<Node id=\"1\" pos=\"0,0\" type=\"junction\" shape=\"0,0 1,0 1,1\"/>\n") << false;
        QTest::newRow("tiny lane width") << networkDocument(
            "<Node id=\"1\" pos=\"0,0\"/><Node id=\"2\" pos=\"100,0\"/>\n"
            "<Edge id=\"3\" from=\"1\" to=\"2\"><Lane id=\"4\" width=\"0.0004\"/></Edge>\n") << false;
        QTest::newRow("tiny negative values, full data") << networkDocument(
            "<Node id=\"1\" pos=\"-0.001,0.004\" type=\"Junction\"/><Node id=\"2\" pos=\"100,-0.003\"/>\n"
            "<Edge id=\"3\" from=\"1\" to=\"2\"><Lane id=\"4\"/></Edge>\n"
            "<PointObject id=\"5\" pos=\"-0.001,-0.004\"/>\n") << true;
        QTest::newRow("manual stop line on a loop") << networkDocument(
            "<Node id=\"1\" pos=\"0,0\" type=\"Junction\"/>\n"
            "<Edge id=\"3\" from=\"1\" to=\"1\"><Lane id=\"4\"><Stopline id=\"5\" offset=\"12\" "
            "auto_distance=\"false\"/><Startline id=\"6\"/></Lane></Edge>\n") << false;
        QTest::newRow("manual stop line on a short loop") << networkDocument(
            "<Node id=\"1\" pos=\"0,0\" type=\"Controlled\"/>\n"
            "<Edge id=\"3\" from=\"1\" to=\"1\" auto_skeleton=\"false\" skeleton=\"0,0 3,3 0,6 0,0\">"
            "<Lane id=\"4\"><Stopline id=\"5\" offset=\"12\" auto_distance=\"false\"/>"
            "<Startline id=\"6\" offset=\"9\" auto_distance=\"false\"/></Lane></Edge>\n") << false;
        QTest::newRow("fixture, full data") << fixture("control-granule.xml") << true;
        QTest::newRow("fixture") << fixture("control-granule.xml") << false;
        QTest::newRow("traffic state with custom children") << networkDocument(
            "<TrafficState id=\"1\" veh_type=\"0\"><Memo id=\"2\" by=\"me\">note<Line/></Memo>"
            "<Other id=\"3\"/></TrafficState>\n") << false;
    }
    void documentReadsBackAsSaved()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, fullData);
        Network net;
        QVERIFY2(loadText(net, document), qPrintable(net.errorString()));
        const RoundTrip trip = roundTrip(net, fullData);
        QCOMPARE(trip.error, QString());
        if (QByteArray(QTest::currentDataTag()).contains("custom"))
            QCOMPARE(withoutCustomIds(trip.second), withoutCustomIds(trip.first));
        else
            QCOMPARE(trip.second, trip.first);
        QVERIFY(!trip.first.contains("\"-0.00"));
        QVERIFY(!trip.first.contains(" -0.00"));
    }

    void unknownNodeTypeReadsAsDefault()
    {
        Network net;
        QVERIFY(loadText(net, networkDocument("<Node id=\"1\" pos=\"0,0\" type=\"junction\"/>\n")));
        auto *node = qobject_cast<Node *>(net.findObject(1));
        QVERIFY(node);
        QCOMPARE(node->type(), Node::DeadEnd);
    }

    void tinyLaneWidthStaysALaneWidth()
    {
        Network net;
        QVERIFY(loadText(net, networkDocument(
                                  "<Node id=\"1\" pos=\"0,0\"/><Node id=\"2\" pos=\"100,0\"/>\n"
                                  "<Edge id=\"3\" from=\"1\" to=\"2\"><Lane id=\"4\" "
                                  "width=\"0.0004\"/></Edge>\n")));
        Network again;
        QVERIFY(loadText(again, saveWhole(net)));
        auto *lane = qobject_cast<Lane *>(again.findObject(4));
        QVERIFY(lane);
        QCOMPARE(lane->width(), 0.001);
    }

    void customChildrenOfTrafficStateReadBack()
    {
        Network net;
        QVERIFY(loadText(net, networkDocument("<TrafficState id=\"1\"><Memo id=\"2\" by=\"me\">"
                                              "note</Memo></TrafficState>\n")));
        auto *state = qobject_cast<TrafficState *>(net.findObject(1));
        QVERIFY(state);
        const QList<CustomObject *> customs = state->findChildren<CustomObject *>();
        QCOMPARE(customs.size(), 1);
        QCOMPARE(customs.at(0)->objectName(), QStringLiteral("Memo"));
        QCOMPARE(customs.at(0)->property("by").toString(), QStringLiteral("me"));
    }

    // A property name that is no XML name is never written: the save fails
    // naming the object and the property, and the file keeps what it held.
    void propertyNameThatIsNoXmlName_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("space") << QByteArray("two words");
        QTest::newRow("brackets") << QByteArray("[2]");
        QTest::newRow("digit first") << QByteArray("2nd");
        QTest::newRow("namespace") << QByteArray("xmlns");
        QTest::newRow("prefix") << QByteArray("a:b");
    }
    void propertyNameThatIsNoXmlName()
    {
        QFETCH(QByteArray, name);
        QTemporaryDir dir;
        const QString path = dir.filePath("net.xml");
        Network net;
        QVERIFY(loadText(net, networkDocument("<Node id=\"1\" name=\"Gate\" pos=\"0,0\"/>\n")));
        QVERIFY(net.save(path, false, false));
        const QByteArray before = fileBytes(path);
        net.findObject(1)->setProperty(name.constData(), "v");
        QVERIFY(!net.save(path, false, false));
        QCOMPARE(net.errorString(),
                 QStringLiteral("Gate: property '%1' cannot be written, its name is no XML name")
                     .arg(QString::fromUtf8(name)));
        QCOMPARE(fileBytes(path), before);
    }

    // A clean read lists no changes, with or without full data.
    void noChangesAfterRead_data()
    {
        QTest::addColumn<bool>("fullData");
        QTest::newRow("plain") << false;
        QTest::newRow("full data") << true;
    }
    void noChangesAfterRead()
    {
        QFETCH(bool, fullData);
        Network source;
        QVERIFY(loadText(source, fixture("control-granule.xml")));
        Network net;
        QVERIFY(loadText(net, saveWhole(source, false, fullData)));
        QCOMPARE(net.toDiff(false), QVariantMap());
        QCOMPARE(net.toDiff(true), QVariantMap());
        QCOMPARE(net.toDiff(false), QVariantMap());
    }
};

class TestDocumentLimits : public QObject
{
    Q_OBJECT
private slots:
    void deepNestingIsRefused_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("join");
        QTest::addColumn<bool>("loads");
        QTest::newRow("at the limit") << 255 << false << true;
        QTest::newRow("at the limit, joined") << 255 << true << true;
        QTest::newRow("deeper") << 257 << false << false;
        QTest::newRow("10000") << 10000 << false << false;
        QTest::newRow("30000, joined") << 30000 << true << false;
    }
    void deepNestingIsRefused()
    {
        QFETCH(int, depth);
        QFETCH(bool, join);
        QFETCH(bool, loads);
        Network net;
        QVERIFY(loadText(net, fixture("control-granule.xml")));
        const QByteArray before = saveWhole(net);
        QCOMPARE(loadText(net, nested(depth), join), loads);
        if (!loads) {
            QVERIFY2(net.errorString().endsWith("elements nested deeper than 256 levels"),
                     qPrintable(net.errorString()));
            if (join)
                QCOMPARE(saveWhole(net), before);
        }
    }

    // Ids the network cannot hand out ids below are refused.
    void idOutOfRange_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("join");
        QTest::addColumn<QString>("error");
        const QByteArray point = networkDocument("<PointObject id=\"-2147483648\" pos=\"1,1\"/>\n");
        const QString pointError = "PointObject (row 3, column 41): 'id' attribute is invalid";
        QTest::newRow("id") << point << false << pointError;
        QTest::newRow("id, joined") << point << true << pointError;
        QTest::newRow("new_item_id")
            << networkDocument("", " new_item_id=\"-2147483648\"") << false
            << "Network (row 2, column 50): 'new_item_id' attribute is invalid";
        QTest::newRow("custom") << networkDocument("<Box id=\"-1073741825\"/>\n") << true
                                << "Box (row 3, column 23): 'id' attribute is invalid";
    }
    void idOutOfRange()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, join);
        QFETCH(QString, error);
        Network net;
        QVERIFY(!loadText(net, document, join));
        QCOMPARE(net.errorString(), error);
    }

    void lowestIdIsAccepted()
    {
        Network net;
        QVERIFY(loadText(net, networkDocument("<PointObject id=\"-1073741824\" pos=\"1,1\"/>\n"
                                              "<PointObject pos=\"2,2\"/>\n")));
        QVERIFY(net.findObject(-1073741824));
        QCOMPARE(objectsOf(net, "Kavrela::PointObject").size(), 2);
    }

    // All or nothing: an entry whose new id is no number fails the whole
    // replacement.
    void updateIdsRefusesInvalidIds_data()
    {
        QTest::addColumn<QVariant>("newId");
        QTest::newRow("text") << QVariant("abc");
        QTest::newRow("empty") << QVariant(QString());
        QTest::newRow("below the range") << QVariant(INT_MIN);
    }
    void updateIdsRefusesInvalidIds()
    {
        QFETCH(QVariant, newId);
        Network net;
        QVERIFY(loadText(net, networkDocument("<PointObject id=\"-3\" pos=\"1,1\"/>\n"
                                              "<PointObject id=\"-2\" pos=\"1,1\"/>\n")));
        QVariantMap ids;
        ids.insert("-3", 1042);
        ids.insert("-2", newId);
        QVERIFY(!net.updateIds(ids));
        QVERIFY(net.errorString().startsWith("Invalid new id"));
        QVERIFY(net.findObject(-3));
        QVERIFY(net.findObject(-2));
        QVERIFY(!net.findObject(1042));
        QVERIFY(!net.findObject(0));
    }
};

KAV_TEST(TestFailedJoin)
KAV_TEST(TestDocumentRoundTrip)
KAV_TEST(TestDocumentLimits)
#include "tst_documentfaults.moc"
