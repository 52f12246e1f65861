// Documents that once broke the model: failed joining loads that changed the
// network, saved documents that did not read back or drifted, change sets
// after a read, and input without bounds.
#include "testregistry.h"

#include "documenttest.h"
#include "hostileprologs.h"

#include "control/emergencydetector.h"
#include "control/trafficstate.h"
#include "geometry/geoutil.h"
#include "model/xmlreaders.h"
#include "road/edge.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/stopline.h"

#include <QBuffer>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <limits>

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
        // Read with full data the lane keeps its geometry as read, but lines
        // that overlap are settled at once, as the next read would.
        QTest::newRow("stop line beyond the lane, read with full data") << networkDocument(
            "<Node id=\"1\" pos=\"0,0\" type=\"Junction\"/><Node id=\"2\" pos=\"150,0\" type=\"Junction\"/>\n"
            "<Edge id=\"3\" from=\"1\" to=\"2\"><Lane id=\"4\" length=\"150\" full_length=\"150\">"
            "<Stopline id=\"5\" offset=\"12000000\" auto_distance=\"false\"/>"
            "<Startline id=\"6\" offset=\"0\" auto_distance=\"false\"/></Lane></Edge>\n",
            " full_data=\"true\"") << false;
        QTest::newRow("lines crossed, read with full data") << networkDocument(
            "<Node id=\"1\" pos=\"0,0\" type=\"Junction\"/><Node id=\"2\" pos=\"150,0\" type=\"Controlled\"/>\n"
            "<Edge id=\"3\" from=\"1\" to=\"2\"><Lane id=\"4\" length=\"150\" full_length=\"150\">"
            "<Stopline id=\"5\" offset=\"100\" auto_distance=\"false\"/>"
            "<Startline id=\"6\" offset=\"90\" auto_distance=\"false\"/></Lane></Edge>\n",
            " full_data=\"true\"") << false;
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
        QCOMPARE(lane->width(), 0.0004);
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

    // A property value that no document can hold is never written: the save
    // fails naming the object and the property (not the writer's "Unknown
    // error"), and the file keeps what it held. Tab, line feed and carriage
    // return are written and read back.
    void propertyValueNoDocumentHolds_data()
    {
        QTest::addColumn<QString>("owner"); // "node", "text", "custom", "network"
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error"); // empty: saved and read back
        QTest::newRow("object property U+0001")
            << "node" << QStringLiteral("a\x01" "b")
            << "Gate: property 'note' cannot be written, its value holds a control character";
        QTest::newRow("object property U+FFFE")
            << "node" << (QStringLiteral("a") + QChar(0xfffe))
            << "Gate: property 'note' cannot be written, its value holds a control character";
        QTest::newRow("object property lone surrogate")
            << "node" << (QStringLiteral("a") + QChar(0xd800))
            << "Gate: property 'note' cannot be written, its value holds a control character";
        QTest::newRow("object text U+0008")
            << "text" << QStringLiteral("a\bb")
            << "Gate: property '#text' cannot be written, its value holds a control character";
        QTest::newRow("custom object property U+001F")
            << "custom" << QStringLiteral("a\x1f")
            << "Foo: property 'note' cannot be written, its value holds a control character";
        QTest::newRow("network property U+000B")
            << "network" << QStringLiteral("a\vb")
            << "Network: property 'note' cannot be written, its value holds a control character";
        QTest::newRow("object property tab and line breaks")
            << "node" << QStringLiteral("a\tb\nc\rd") << QString();
        QTest::newRow("network property U+0085 and U+202E")
            << "network" << (QStringLiteral("a") + QChar(0x85) + QChar(0x202e) + "b") << QString();
    }
    void propertyValueNoDocumentHolds()
    {
        QFETCH(QString, owner);
        QFETCH(QString, value);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath("net.xml");
        Network net;
        QVERIFY(loadText(net, networkDocument("<Node id=\"1\" name=\"Gate\" pos=\"0,0\"/>\n"
                                              "<Foo/>\n")));
        QVERIFY(net.save(path, false, false));
        const QByteArray before = fileBytes(path);
        QObject *target = owner == QLatin1String("network") ? static_cast<QObject *>(&net)
                          : owner == QLatin1String("custom")
                              ? objectsOf(net, "Kavrela::CustomObject").value(0)
                                                             : net.findObject(1);
        const char *property = owner == QLatin1String("text") ? "#text" : "note";
        QVERIFY(target);
        target->setProperty(property, value);
        if (!error.isEmpty()) {
            QVERIFY(!net.save(path, false, false));
            QCOMPARE(net.errorString(), error);
            QCOMPARE(fileBytes(path), before);
            return;
        }
        QVERIFY2(KavTest::saveFile(net, path), qPrintable(net.errorString()));
        Network again;
        QVERIFY2(again.load(path), qPrintable(again.errorString()));
        QObject *read = owner == QLatin1String("network") ? static_cast<QObject *>(&again)
                                                          : again.findObject(1);
        QCOMPARE(read->property(property).toString(), value);
    }

    // The element text of an object is refused where it is set when no
    // document can hold it; the object keeps its text.
    void extendedTextNoDocumentHolds()
    {
        Network net;
        QVERIFY(loadText(net, networkDocument("<Node id=\"1\" pos=\"0,0\">kept</Node>\n")));
        NetObject *node = net.findObject(1);
        QCOMPARE(node->extended(), QStringLiteral("kept"));
        QTest::ignoreMessage(QtWarningMsg, "NetObject::setExtended: object 1: a text with a "
                                           "control character is refused");
        QVERIFY(node->setProperty("extended", QStringLiteral("a\x02" "b")));
        QCOMPARE(node->extended(), QStringLiteral("kept"));
        QVERIFY(node->setProperty("extended", QStringLiteral("two\nlines")));
        QCOMPARE(node->extended(), QStringLiteral("two\nlines"));
    }

    // What a setter takes (the property editor writes through the setters)
    // a save writes and the reader reads back; what the reader would refuse
    // the setter refuses with a warning, and the object keeps its value.
    void setValuesReadBack_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("taken");
        const double most = 2147483647; // the property editor's bound
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("node at the editor's bound")
            << 2 << QByteArray("pos") << QVariant(QPointF(most, -most)) << true;
        QTest::newRow("node beyond a document's numbers")
            << 2 << QByteArray("pos") << QVariant(QPointF(1e16, 0)) << false;
        QTest::newRow("node nan") << 2 << QByteArray("pos") << QVariant(QPointF(nan, 0)) << false;
        QTest::newRow("zone inf") << 137 << QByteArray("pos") << QVariant(QPointF(0, inf)) << false;
        QTest::newRow("zone at the editor's bound")
            << 137 << QByteArray("pos") << QVariant(QPointF(-most, 0)) << true;
        QTest::newRow("lane width at the editor's bound")
            << 8 << QByteArray("width") << QVariant(most) << true;
        QTest::newRow("lane width 1e300") << 8 << QByteArray("width") << QVariant(1e300) << false;
        QTest::newRow("edge lanes offset -1e16")
            << 4 << QByteArray("lanesOffset") << QVariant(-1e16) << false;
        QTest::newRow("edge lanes offset 1000")
            << 4 << QByteArray("lanesOffset") << QVariant(1000.0) << true;
        QTest::newRow("stop length inf") << 136 << QByteArray("length") << QVariant(inf) << false;
        QTest::newRow("stop width 1e300") << 136 << QByteArray("width") << QVariant(1e300) << false;
        QTest::newRow("detector length 1e300")
            << 127 << QByteArray("length") << QVariant(1e300) << false;
        QTest::newRow("connection start offset 1e308")
            << 90 << QByteArray("startOffset") << QVariant(1e308) << false;
        QTest::newRow("stop line distance -1e300")
            << 9 << QByteArray("distance") << QVariant(-1e300) << false;
    }
    void setValuesReadBack()
    {
        QFETCH(int, id);
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        QFETCH(bool, taken);
        Network net;
        QVERIFY(loadText(net, fileBytes(QStringLiteral(KAV_SOURCE_DIR "/examples/four-arm-junction.xml"))));
        NetObject *obj = net.findObject(id);
        QVERIFY(obj);
        const QVariant before = obj->property(property.constData());
        if (!taken)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(" refused, a document cannot hold it$"));
        QVERIFY(obj->setProperty(property.constData(), value));
        const QVariant expected = taken ? value : before;
        const auto same = [](const QVariant &a, const QVariant &b) {
            if (b.userType() == QMetaType::QPointF) {
                const QPointF p = a.toPointF() - b.toPointF();
                return qAbs(p.x()) <= 0.01 && qAbs(p.y()) <= 0.01;
            }
            return qAbs(a.toDouble() - b.toDouble()) <= 0.01;
        };
        QVERIFY2(same(obj->property(property.constData()), expected),
                 qPrintable(obj->property(property.constData()).toString()));
        const QByteArray saved = saveWhole(net);
        QVERIFY2(!saved.isEmpty(), qPrintable(net.errorString()));
        Network again;
        QVERIFY2(loadText(again, saved), qPrintable(again.errorString()));
        const QVariant read = again.findObject(id)->property(property.constData());
        QVERIFY2(same(read, expected), qPrintable(read.toString()));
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

    // A document that declares a document type is refused where the
    // declaration ends, before any entity of it is expanded: one entity
    // referenced many times makes a small document fill the memory. Read
    // plainly the network is emptied as by any failed load; joined it
    // stays as it was.
    void documentTypeIsRefused_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("fromFile");
        QTest::addColumn<bool>("join");
        QByteArray references;
        for (int i = 0; i < 2000; ++i)
            references += "&e;";
        const QByteArray expanding = "<?xml version=\"1.0\"?>\n<!DOCTYPE Network [<!ENTITY e \""
            + QByteArray(4000, 'x') + "\">]>\n<Network version=\"0.11\">\n<PointObject id=\"9997\" "
            "pos=\"1,1\" note=\"" + references + "\"/>\n<Note>" + references + "</Note>\n</Network>\n";
        const QByteArray bare = "<?xml version=\"1.0\"?>\n<!DOCTYPE Network>\n<Network version=\"0.11\">\n"
                                "<PointObject id=\"9997\" pos=\"1,1\"/>\n</Network>\n";
        QTest::newRow("entities") << expanding << false << false;
        QTest::newRow("entities, joined") << expanding << false << true;
        QTest::newRow("entities, file") << expanding << true << false;
        QTest::newRow("entities, file joined") << expanding << true << true;
        QTest::newRow("declaration alone") << bare << false << false;
        QTest::newRow("declaration alone, joined") << bare << false << true;
        // A comment opened as "<!-->" or "<!--->" ends there for the scan
        // of a file's bytes (as HTML reads it) though the XML reader reads on
        // to the next "-->": the declaration it may hold is refused all the
        // same, the safe one of the two readings.
        for (const QByteArray &open : {QByteArray("<!-->"), QByteArray("<!--->")}) {
            const QByteArray commented = "<?xml version=\"1.0\"?>\n" + open +
                                         " <!DOCTYPE Network> -->\n<Network version=\"0.11\">\n"
                                         "<PointObject id=\"9997\" pos=\"1,1\"/>\n</Network>\n";
            QTest::newRow(("declaration in a comment opened as " + open + ", file").constData())
                << commented << true << false;
            QTest::newRow(("declaration in a comment opened as " + open + ", file joined").constData())
                << commented << true << true;
        }
    }
    void documentTypeIsRefused()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, fromFile);
        QFETCH(bool, join);
        Network net;
        QVERIFY(loadText(net, fixture("control-granule.xml")));
        const QByteArray before = saveWhole(net);
        bool loaded = true;
        if (fromFile) {
            QTemporaryDir dir;
            const QString path = dir.filePath("entities.xml");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(document);
            file.close();
            loaded = net.load(path, join);
        } else {
            loaded = loadText(net, document, join);
        }
        QVERIFY(!loaded);
        static const QRegularExpression refusal(QStringLiteral(
            "\\AError xml row 2, column \\d+: a network document has no document type "
            "declaration \\(DTD\\)\\z"));
        QVERIFY2(refusal.match(net.errorString()).hasMatch(), qPrintable(net.errorString()));
        if (join)
            QCOMPARE(saveWhole(net), before);
        else
            QVERIFY(net.findChildren<NetObject *>().isEmpty());
        QVERIFY(!net.findObject(9997));
    }

    // Numbers that measure nothing ("nan", "inf", 1e308) never reach the
    // model, where they would end as "nan" and "inf" in the SUMO files: a
    // number attribute refuses them with its invalid message, a coordinate
    // list reads as a malformed one (it is left out).
    // The reader expands a declaration's attribute-list defaults and
    // parameter entities while it parses it, and parses one also after the
    // root has started: the declaration is refused in the bytes, wherever
    // it stands outside comments, instructions and CDATA and whatever the
    // encoding, before any reader parses it, with the place where it
    // begins. Read from a file, from a device and checked in bytes.
    void hostileDocumentTypeIsRefused_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("message");
        const auto documents = KavTest::hostileDocuments(
            "Network", "<Network version=\"0.11\">", "</Network>");
        for (const KavTest::HostileDocument &d : documents) {
            const QString message = QStringLiteral("Error xml row %1, column %2: a network document "
                                                   "has no document type declaration (DTD)")
                                        .arg(d.line)
                                        .arg(d.column);
            for (const char *way : {"file", "file joined", "device", "device joined", "bytes"})
                QTest::addRow("%s, %s", d.name, way) << d.bytes << QString::fromLatin1(way) << message;
        }
        // An XML declaration that makes the reader decode otherwise than the
        // scan (the reader applies every encoding in turn, references
        // resolved) is refused: the declaration in UTF-16LE stands where
        // the reader goes on after it changed its codec.
        const auto hidden = [](const QByteArray &declaration) {
            return declaration + QByteArray(declaration.size(), ' ')
                + KavTest::encodedText("UTF-16LE", "<!DOCTYPE Network [<!ENTITY e \"x\">]>\n"
                                                   "<Network version=\"0.11\" name=\"&e;\">\n</Network>\n");
        };
        const struct
        {
            const char *name;
            QByteArray declaration;
            const char *message;
        } hiding[] = {
            {"encoding twice", "<?xml version=\"1.0\" encoding=\"UTF-8\" encoding=\"UTF-16LE\"?>",
             "Error xml row 1, column 37: Attribute 'encoding' redefined."},
            {"reference in the encoding", "<?xml version=\"1.0\" encoding=\"UTF&#45;16LE\"?>",
             "Error xml row 1, column 30: UTF&#45;16LE is an invalid encoding name."},
        };
        for (const auto &h : hiding) {
            for (const char *way : {"file", "file joined", "device", "device joined", "bytes"})
                QTest::addRow("%s, %s", h.name, way)
                    << hidden(h.declaration) << QString::fromLatin1(way) << QString::fromLatin1(h.message);
        }
    }
    void hostileDocumentTypeIsRefused()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, way);
        QFETCH(QString, message);
        if (way == QLatin1String("bytes")) {
            QCOMPARE(documentTypeError(document), message);
            QBuffer buffer(&document);
            QVERIFY(buffer.open(QIODevice::ReadOnly));
            QVERIFY(buffer.seek(0));
            QCOMPARE(documentTypeError(&buffer), message);
            QCOMPARE(buffer.pos(), qint64(0));
            return;
        }
        const bool join = way.endsWith(QLatin1String("joined"));
        Network net;
        QVERIFY(loadText(net, fixture("control-granule.xml")));
        const QByteArray before = saveWhole(net);
        bool loaded = true;
        if (way.startsWith(QLatin1String("file"))) {
            QTemporaryDir dir;
            const QString path = dir.filePath("hostile.xml");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(document);
            file.close();
            loaded = net.load(path, join);
        } else {
            QBuffer buffer(&document);
            QVERIFY(buffer.open(QIODevice::ReadOnly));
            QXmlStreamReader reader(&buffer);
            loaded = net.load(reader, join);
        }
        QVERIFY(!loaded);
        QCOMPARE(net.errorString(), message);
        if (join)
            QCOMPARE(saveWhole(net), before);
        else
            QVERIFY(net.findChildren<NetObject *>().isEmpty());
    }

    // Documents without a declaration that hold its text in comments,
    // instructions and CDATA, with a byte-order mark or in UTF-16, load.
    void quietDocumentsLoad_data()
    {
        QTest::addColumn<QByteArray>("document");
        const auto documents = KavTest::quietDocuments(
            "<Network version=\"0.11\">\n<PointObject id=\"9997\" pos=\"1,1\"/>\n"
            "<Note><![CDATA[<!DOCTYPE x>]]></Note>\n</Network>\n");
        for (const auto &d : documents)
            QTest::newRow(d.first) << d.second;
    }
    void quietDocumentsLoad()
    {
        QFETCH(QByteArray, document);
        QCOMPARE(documentTypeError(document), QString());
        QTemporaryDir dir;
        const QString path = dir.filePath("quiet.xml");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(document);
        file.close();
        for (const bool join : {false, true}) {
            Network net;
            QVERIFY2(net.load(path, join), qPrintable(net.errorString()));
            QCOMPARE(net.findChildren<NetObject *>().size(), 2);
        }
    }

    void nonFiniteNumbersAreRefused_data()
    {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<QByteArray>("replacement");
        QTest::addColumn<QString>("error"); // a pattern; empty: the document loads
        const QString invalid = QStringLiteral("\\A%1 \\(row %2, column \\d+\\): '%3' attribute is invalid\\z");
        const QByteArray node = "<Node id=\"2\" pos=\"150.00,0.00\"";
        QTest::newRow("position nan") << node << QByteArray("<Node id=\"2\" pos=\"nan,0.00\"")
                                      << invalid.arg("Node").arg(4).arg("pos");
        QTest::newRow("position inf") << node << QByteArray("<Node id=\"2\" pos=\"150,-inf\"")
                                      << invalid.arg("Node").arg(4).arg("pos");
        QTest::newRow("position 1e308") << node << QByteArray("<Node id=\"2\" pos=\"1e308,0\"")
                                        << invalid.arg("Node").arg(4).arg("pos");
        const QByteArray lane = "<Lane id=\"8\" width=\"3.500\">";
        QTest::newRow("width inf") << lane << QByteArray("<Lane id=\"8\" width=\"inf\">")
                                   << invalid.arg("Lane").arg(13).arg("width");
        QTest::newRow("width 1e308") << lane << QByteArray("<Lane id=\"8\" width=\"1e308\">")
                                     << invalid.arg("Lane").arg(13).arg("width");
        const QByteArray stop = "dist=\"80.000\"";
        QTest::newRow("distance nan") << stop << QByteArray("dist=\"nan\"")
                                      << invalid.arg("PtStop").arg(16).arg("dist");
        const QByteArray edge = "<Edge name=\"east out\" id=\"4\" from=\"1\" to=\"2\"";
        QTest::newRow("skeleton 1e308")
            << edge << QByteArray(edge + " skeleton=\"0,0 1e308,0\" auto_skeleton=\"false\"") << QString();
        QTest::newRow("skeleton nan")
            << edge << QByteArray(edge + " skeleton=\"0,0 nan,nan\" auto_skeleton=\"false\"") << QString();
    }
    void nonFiniteNumbersAreRefused()
    {
        QFETCH(QByteArray, original);
        QFETCH(QByteArray, replacement);
        QFETCH(QString, error);
        QByteArray document = fileBytes(QStringLiteral(KAV_SOURCE_DIR "/examples/four-arm-junction.xml"));
        QCOMPARE(document.count(original), 1);
        document.replace(original, replacement);
        if (replacement.contains("skeleton"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("has invalid coordinat format"));
        Network net;
        const bool loaded = loadText(net, document);
        if (!error.isEmpty()) {
            QVERIFY(!loaded);
            QVERIFY2(QRegularExpression(error).match(net.errorString()).hasMatch(),
                     qPrintable(net.errorString()));
            return;
        }
        QVERIFY2(loaded, qPrintable(net.errorString()));
        const QByteArray saved = saveWhole(net, false, true);
        QVERIFY(!saved.isEmpty());
        static const QRegularExpression unmeasured(QStringLiteral("\\b(nan|inf)\\b|\\d{16}"),
                                                   QRegularExpression::CaseInsensitiveOption);
        QVERIFY2(!unmeasured.match(QString::fromUtf8(saved)).hasMatch(), saved.constData());
    }

    // Values the model refuses are refused where a document holds them: a
    // lane count beyond the bound (that many lanes would take the host's
    // memory) and a name with a control character (no save could write it).
    void hostileAttributesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<QByteArray>("replacement");
        QTest::addColumn<QString>("error"); // a pattern; empty: the document loads
        const QString invalid =
            QStringLiteral("\\A%1 \\(row \\d+, column \\d+\\): '%2' attribute is invalid\\z");
        const QByteArray edge = "<Edge name=\"east out\" id=\"4\"";
        QTest::newRow("lanes 50") << edge << QByteArray(edge + " lanesCount=\"50\"") << QString();
        QTest::newRow("lanes 51") << edge << QByteArray(edge + " lanesCount=\"51\"")
                                  << invalid.arg("Edge", "lanesCount");
        QTest::newRow("lanes a million") << edge << QByteArray(edge + " lanesCount=\"1000000\"")
                                         << invalid.arg("Edge", "lanesCount");
        QTest::newRow("lanes negative") << edge << QByteArray(edge + " lanesCount=\"-1\"")
                                        << invalid.arg("Edge", "lanesCount");
        QTest::newRow("lanes no number") << edge << QByteArray(edge + " lanesCount=\"many\"")
                                         << invalid.arg("Edge", "lanesCount");
        QTest::newRow("name with tab") << edge << QByteArray("<Edge name=\"east&#9;out\" id=\"4\"")
                                       << invalid.arg("Edge", "name");
        QTest::newRow("name with line break")
            << edge << QByteArray("<Edge name=\"east&#10;out\" id=\"4\"")
            << invalid.arg("Edge", "name");
        QTest::newRow("network name with a carriage return")
            << QByteArray(" name=\"fourarm\"") << QByteArray(" name=\"four&#13;arm\"")
            << invalid.arg("Network", "name");
        // A name far longer than any a user gives would be copied into every
        // place that shows it (and the export makes file names of the
        // network's): one past the bound is refused.
        const QString tooLong =
            QStringLiteral("\\A%1 \\(row \\d+, column \\d+\\): 'name' attribute is longer than "
                           "65536 characters\\z");
        QTest::newRow("name at the bound")
            << edge << QByteArray("<Edge name=\"" + QByteArray(65536, 'n') + "\" id=\"4\"") << QString();
        QTest::newRow("name past the bound")
            << edge << QByteArray("<Edge name=\"" + QByteArray(65537, 'n') + "\" id=\"4\"")
            << tooLong.arg("Edge");
        QTest::newRow("name of 64 MB")
            << edge << QByteArray("<Edge name=\"" + QByteArray(64 << 20, 'n') + "\" id=\"4\"")
            << tooLong.arg("Edge");
        QTest::newRow("network name past the bound")
            << QByteArray(" name=\"fourarm\"") << QByteArray(" name=\"" + QByteArray(65537, 'n') + "\"")
            << tooLong.arg("Network");
    }
    void hostileAttributesAreRefused()
    {
        QFETCH(QByteArray, original);
        QFETCH(QByteArray, replacement);
        QFETCH(QString, error);
        QByteArray document = fileBytes(QStringLiteral(KAV_SOURCE_DIR "/examples/four-arm-junction.xml"));
        QCOMPARE(document.count(original), 1);
        document.replace(original, replacement);
        Network net;
        const bool loaded = loadText(net, document);
        if (!error.isEmpty()) {
            QVERIFY(!loaded);
            QVERIFY2(QRegularExpression(error).match(net.errorString()).hasMatch(),
                     qPrintable(net.errorString()));
            return;
        }
        QVERIFY2(loaded, qPrintable(net.errorString()));
        if (replacement.contains("lanesCount"))
            QCOMPARE(qobject_cast<Edge *>(net.findObject(4))->lanesCount(), 50);
        else
            QCOMPARE(net.findObject(4)->objectName(), QString(65536, QLatin1Char('n')));
    }

    // The lane elements of an edge are bounded as its lane count is: the
    // element one past the bound is refused where it stands, before it
    // builds a lane (a hundred thousand of them took minutes and gigabytes).
    void laneElementsAreBounded_data()
    {
        QTest::addColumn<int>("lanes");
        QTest::addColumn<QString>("error"); // empty: the document loads
        QTest::newRow("50") << 50 << QString();
        // The position is where the start tag of the lane one too many ends.
        QTest::newRow("51") << 51
                            << "Lane (row 56, column 34): an edge has at most 50 lanes";
        QTest::newRow("20000") << 20000
                               << "Lane (row 56, column 34): an edge has at most 50 lanes";
    }
    void laneElementsAreBounded()
    {
        QFETCH(int, lanes);
        QFETCH(QString, error);
        QByteArray body = "<Node id=\"1\" pos=\"0,0\"/>\n<Node id=\"2\" pos=\"100,0\"/>\n"
                          "<Edge id=\"3\" from=\"1\" to=\"2\">\n";
        for (int i = 0; i < lanes; ++i)
            body += "    <Lane id=\"" + QByteArray::number(100 + i) + "\" width=\"3.000\"/>\n";
        body += "</Edge>\n";
        Network net;
        const bool loaded = loadText(net, networkDocument(body));
        if (!error.isEmpty()) {
            QVERIFY(!loaded);
            QCOMPARE(net.errorString(), error);
            QVERIFY(!net.findObject(3));
            return;
        }
        QVERIFY2(loaded, qPrintable(net.errorString()));
        QCOMPARE(qobject_cast<Edge *>(net.findObject(3))->lanesCount(), lanes);
        // What loads saves into a document that loads the same.
        const QByteArray saved = saveWhole(net);
        Network again;
        QVERIFY2(loadText(again, saved), qPrintable(again.errorString()));
        QCOMPARE(qobject_cast<Edge *>(again.findObject(3))->lanesCount(), lanes);
    }

    // The edges and lanes that meet at one node are bounded (the node's
    // automatic connections pair them): parallel edges of 50 lanes each
    // way between two nodes, a 400 KB document, took a host 13 s and most
    // of a gigabyte. The edge that passes a bound is refused; the edges
    // run each way in turn, the lanes given by their count.
    void crowdedNodesAreRefused_data()
    {
        QTest::addColumn<int>("edges");
        QTest::addColumn<int>("lanes");     // of each edge but the last
        QTest::addColumn<int>("lastLanes"); // of the last edge
        QTest::addColumn<QString>("error"); // empty: the document loads
        QTest::newRow("256 lanes") << 6 << 50 << 6 << QString();
        QTest::newRow("257 lanes")
            << 6 << 50 << 7 << "Edge (row 10, column 46): more than 256 lanes meet at node 2";
        QTest::newRow("64 edges") << 64 << 0 << 0 << QString();
        QTest::newRow("65 edges")
            << 65 << 0 << 0 << "Edge (row 69, column 46): more than 64 edges meet at node 1";
        QTest::newRow("8000 edges of 50 lanes")
            << 8000 << 50 << 50 << "Edge (row 10, column 47): more than 256 lanes meet at node 2";
    }
    void crowdedNodesAreRefused()
    {
        QFETCH(int, edges);
        QFETCH(int, lanes);
        QFETCH(int, lastLanes);
        QFETCH(QString, error);
        QByteArray body = "<Node id=\"1\" pos=\"0,0\" type=\"Junction\"/>\n"
                          "<Node id=\"2\" pos=\"2000,0\" type=\"Junction\"/>\n";
        for (int i = 0; i < edges; ++i) {
            const bool back = i % 2 == 1;
            body += "<Edge id=\"" + QByteArray::number(10 + i) + "\" from=\"" +
                    (back ? "2" : "1") + "\" to=\"" + (back ? "1" : "2") + "\" lanesCount=\"" +
                    QByteArray::number(i == edges - 1 ? lastLanes : lanes) + "\"/>\n";
        }
        Network net;
        const bool loaded = loadText(net, networkDocument(body));
        if (!error.isEmpty()) {
            QVERIFY(!loaded);
            QCOMPARE(net.errorString(), error);
            QVERIFY(net.findChildren<Edge *>().isEmpty());
            return;
        }
        QVERIFY2(loaded, qPrintable(net.errorString()));
        QCOMPARE(net.findChildren<Edge *>().size(), edges);
        // What loads saves into a document that loads the same.
        Network again;
        QVERIFY2(loadText(again, saveWhole(net)), qPrintable(again.errorString()));
        QCOMPARE(again.findChildren<Lane *>().size(), (edges - 1) * lanes + lastLanes);
    }

    // A name with a control character is refused where it is set, and one
    // that got past the setter fails the save naming the object; the file
    // keeps what it held.
    void controlCharacterInName()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("net.xml");
        Network net;
        QVERIFY(loadText(net, networkDocument("<Node id=\"1\" name=\"Gate\" pos=\"0,0\"/>\n")));
        NetObject *node = net.findObject(1);
        QTest::ignoreMessage(QtWarningMsg, "NetObject::setObjectName: object 1: a name with a "
                                           "control character is refused");
        QVERIFY(node->setProperty("name", QStringLiteral("Ga\x01te")));
        QCOMPARE(node->objectName(), QStringLiteral("Gate"));
        QVERIFY(net.save(path, false, false));
        const QByteArray before = fileBytes(path);
        node->QObject::setObjectName(QStringLiteral("Ga\x01te"));
        QVERIFY(!net.save(path, false, false));
        QCOMPARE(net.errorString(),
                 QStringLiteral("Node 1: its name holds a control character and cannot be written"));
        QCOMPARE(fileBytes(path), before);

        node->QObject::setObjectName(QStringLiteral("Gate"));
        // The network's own name setter refuses it as well.
        QTest::ignoreMessage(QtWarningMsg, "Network::setObjectName: a name with a control "
                                           "character is refused");
        net.setObjectName(QStringLiteral("net\x01"));
        QCOMPARE(net.objectName(), QString());
        QVERIFY(net.save(path, false, false));
        QCOMPARE(fileBytes(path), before);
        net.QObject::setObjectName(QStringLiteral("net\x1f"));
        QVERIFY(!net.save(path, false, false));
        QCOMPARE(net.errorString(),
                 QStringLiteral("The network's name holds a control character and cannot be written"));
        QCOMPARE(fileBytes(path), before);
    }

    // A name longer than the reader takes is refused where it is set, and
    // one that got past the setter fails the save naming the object; the
    // file keeps what it held.
    void longName()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("net.xml");
        Network net;
        QVERIFY(loadText(net, networkDocument("<Node id=\"1\" name=\"Gate\" pos=\"0,0\"/>\n")));
        NetObject *node = net.findObject(1);
        const QString longest(65536, QLatin1Char('n'));
        QVERIFY(node->setProperty("name", longest));
        QCOMPARE(node->objectName(), longest);
        QTest::ignoreMessage(QtWarningMsg, "NetObject::setObjectName: object 1: a name longer than "
                                           "65536 characters is refused");
        node->setObjectName(longest + QLatin1Char('n'));
        QCOMPARE(node->objectName(), longest);
        net.setObjectName(longest);
        QCOMPARE(net.objectName(), longest);
        QTest::ignoreMessage(QtWarningMsg, "Network::setObjectName: a name longer than 65536 "
                                           "characters is refused");
        net.setObjectName(longest + QLatin1Char('n'));
        QCOMPARE(net.objectName(), longest);
        QVERIFY(net.save(path, false, false));
        const QByteArray before = fileBytes(path);
        Network again;
        QVERIFY2(again.load(path), qPrintable(again.errorString()));
        QCOMPARE(again.objectName(), longest);
        QCOMPARE(again.findObject(1)->objectName(), longest);

        node->QObject::setObjectName(longest + QLatin1Char('n'));
        QVERIFY(!net.save(path, false, false));
        QCOMPARE(net.errorString(),
                 QStringLiteral("Node 1: its name is longer than 65536 characters and cannot be written"));
        QCOMPARE(fileBytes(path), before);

        node->QObject::setObjectName(QStringLiteral("Gate"));
        net.QObject::setObjectName(longest + QLatin1Char('n'));
        QVERIFY(!net.save(path, false, false));
        QCOMPARE(net.errorString(),
                 QStringLiteral("The network's name is longer than 65536 characters and cannot be "
                                "written"));
        QCOMPARE(fileBytes(path), before);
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

    // Ids at the end of the range: what a network holding them saves reads
    // back into the same document, however its last objects got their ids.
    void idsAtTheEndReadBack_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("added");
        QTest::newRow("object at the lowest id, then one without id")
            << networkDocument("<PointObject id=\"-1073741824\" pos=\"1,1\"/>\n"
                               "<PointObject pos=\"2,2\"/>\n")
            << 0;
        QTest::newRow("object at the lowest id, one added")
            << networkDocument("<PointObject id=\"-1073741824\" pos=\"1,1\"/>\n") << 1;
        QTest::newRow("new_item_id at the lowest id, two added")
            << networkDocument("<PointObject id=\"-5\" pos=\"1,1\"/>\n",
                               " new_item_id=\"-1073741824\"")
            << 2;
        QTest::newRow("lowest ids taken, three added")
            << networkDocument("<PointObject id=\"-1073741824\" pos=\"1,1\"/>\n"
                               "<PointObject id=\"-1073741823\" pos=\"1,1\"/>\n"
                               "<PointObject id=\"-1073741821\" pos=\"1,1\"/>\n")
            << 3;
    }
    void idsAtTheEndReadBack()
    {
        QFETCH(QByteArray, document);
        QFETCH(int, added);
        Network net;
        QVERIFY2(loadText(net, document), qPrintable(net.errorString()));
        // Objects without ids joined: the network gives them theirs.
        for (int i = 0; i < added; ++i) {
            QVERIFY2(loadText(net, networkDocument("<PointObject pos=\"3,3\"/>\n"), true),
                     qPrintable(net.errorString()));
        }
        const QByteArray saved = saveWhole(net);
        QVERIFY(!saved.isEmpty());
        Network again;
        QVERIFY2(loadText(again, saved), qPrintable(again.errorString()));
        QCOMPARE(saveWhole(again), saved);
        QCOMPARE(objectsOf(again, "Kavrela::PointObject").size(),
                 objectsOf(net, "Kavrela::PointObject").size());
    }

    // Once an object holds the lowest id, the free id nearest to it is what
    // an object read without id takes; an object further on in the document
    // that holds that id keeps it, and references to it find it.
    void idsNamedFurtherOnKeepTheirObjects_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("classes");
        const QByteArray lowestPoint = "<PointObject id=\"-1073741824\" pos=\"1,1\"/>\n";
        QTest::newRow("custom child before the node it would renumber")
            << QByteArray()
            << networkDocument(
                   "<Node id=\"-1073741824\" pos=\"0,0\" type=\"DeadEnd\"><Note/></Node>\n"
                   "<Node id=\"-1073741823\" pos=\"100,0\" type=\"DeadEnd\"/>\n"
                   "<Edge id=\"-1073741822\" from=\"-1073741824\" to=\"-1073741823\" "
                   "lanes_offset=\"1.750\"><Lane id=\"-1073741821\" width=\"3.500\">"
                   "<Stopline id=\"-1073741820\"/><Startline id=\"-1073741819\"/></Lane></Edge>\n")
            << "-1073741824:Node -1073741823:Node -1073741822:Edge -1073741821:Lane "
               "-1073741820:Stopline -1073741819:Stopline -1073741818:CustomObject";
        QTest::newRow("custom object before a point")
            << QByteArray()
            << networkDocument(lowestPoint + "<Box/>\n<PointObject id=\"-1073741823\" pos=\"2,2\"/>\n")
            << "-1073741824:PointObject -1073741823:PointObject -1073741822:CustomObject";
        QTest::newRow("point without id before a point")
            << QByteArray()
            << networkDocument(lowestPoint + "<PointObject pos=\"3,3\"/>\n"
                               "<PointObject id=\"-1073741823\" pos=\"2,2\"><Note/></PointObject>\n")
            << "-1073741824:PointObject -1073741823:PointObject -1073741822:PointObject "
               "-1073741821:CustomObject";
        QTest::newRow("joined custom object before a point")
            << networkDocument(lowestPoint)
            << networkDocument("<Box/>\n<PointObject id=\"-1073741823\" pos=\"2,2\"/>\n")
            << "-1073741824:PointObject -1073741823:PointObject -1073741822:CustomObject";
        QTest::newRow("joined custom child before a point")
            << networkDocument(lowestPoint)
            << networkDocument("<PointObject id=\"-1073741822\" pos=\"3,3\"><Note/></PointObject>\n"
                               "<PointObject id=\"-1073741823\" pos=\"2,2\"/>\n")
            << "-1073741824:PointObject -1073741823:PointObject -1073741822:PointObject "
               "-1073741821:CustomObject";
    }
    void idsNamedFurtherOnKeepTheirObjects()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, document);
        QFETCH(QString, classes);
        Network net;
        if (!start.isEmpty())
            QVERIFY(loadText(net, start));
        QSignalSpy warnings(&net, &Network::warning);
        QVERIFY2(loadText(net, document, !start.isEmpty()), qPrintable(net.errorString()));
        QCOMPARE(warnings.count(), 0);
        QStringList found;
        const QList<NetObject *> objects = net.findChildren<NetObject *>();
        QMap<int, QString> byId;
        for (NetObject *obj : objects) {
            QCOMPARE(net.findObject(obj->id()), obj);
            byId.insert(obj->id(), QString::fromLatin1(obj->metaObject()->className())
                                       .remove(QStringLiteral("Kavrela::")));
        }
        for (auto it = byId.constBegin(); it != byId.constEnd(); ++it)
            found << QString::number(it.key()) + ':' + it.value();
        QCOMPARE(found.join(' '), classes);
        const QByteArray saved = saveWhole(net);
        Network again;
        QVERIFY2(loadText(again, saved), qPrintable(again.errorString()));
        QCOMPARE(saveWhole(again), saved);
    }

    // Past the end of the range, new objects take the free ids nearest the
    // lowest one by one, in document order; ids that objects let go of, by
    // going or by a replacement, are taken again, the lowest first.
    void freeIdsNearestTheLowest()
    {
        const int lowest = -(1 << 30);
        QByteArray body = "<PointObject id=\"-1073741824\" pos=\"1,1\"/>\n";
        for (int i = 0; i < 3000; ++i)
            body += "<PointObject pos=\"2,2\" name=\"p" + QByteArray::number(i) + "\"/>\n";
        Network net;
        QVERIFY(loadText(net, networkDocument(body)));
        for (int i = 0; i < 3000; ++i) {
            NetObject *obj = net.findObject(lowest + 1 + i);
            QVERIFY(obj);
            QCOMPARE(obj->objectName(), QStringLiteral("p%1").arg(i));
        }
        delete net.findObject(lowest + 40);
        delete net.findObject(lowest + 7);
        QVERIFY(net.updateIds({{QString::number(lowest + 3), 77}}));
        QList<int> ids;
        for (int i = 0; i < 4; ++i) {
            auto *obj = new KavTest::TObj;
            net.addItem(obj, 0);
            ids << obj->id();
        }
        QCOMPARE(ids, (QList<int>{lowest + 3, lowest + 7, lowest + 40, lowest + 3001}));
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
