// Version 0.9 documents: the fixtures' round trips, the root element, the
// version and error table, the placement of unknown elements, reading into
// existing objects, removed ids and breaking a load.
#include "documenttest.h"
#include "testregistry.h"

#include "legacy/model/customobject.h"
#include "legacy/road/edge.h"
#include "legacy/control/granule.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/node.h"
#include "legacy/control/route.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using namespace LegacyDocs;

namespace {

// A network whose hook asks the running load to stop.
class BreakingNetwork : public Kavrel
{
public:
    int addedBeforeBreak = 0;

protected:
    void afterObjectAdded(NetObject *) override
    {
        if (++added == addedBeforeBreak)
            breakLoad();
    }

private:
    int added = 0;
};

QByteArray nodeElement(int id, const char *pos = "30.50000000,50.40000000")
{
    return QStringLiteral("<Node id=\"%1\" pos=\"%2\" type=\"DeadEnd\"/>\n")
        .arg(id)
        .arg(QLatin1String(pos))
        .toUtf8();
}

} // namespace

class TestLegacyDocument : public QObject
{
    Q_OBJECT

private slots:
    void fixturesRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("four arms") << "four-arms";
        QTest::newRow("T junction") << "t-junction";
        QTest::newRow("straight road") << "straight-road";
        QTest::newRow("dead end") << "dead-end";
    }

    // Each fixture written by the file writer gives its saved form; that
    // form read and written again gives the same bytes, twice.
    void fixturesRoundTrip()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray savedForm = fileBytes(fixturePath(name + QStringLiteral(".saved.kvl")));
        QVERIFY(!savedForm.isEmpty());

        QString source = fixturePath(name + QStringLiteral(".kvl"));
        for (int round = 0; round < 3; ++round) {
            Kavrel net;
            QVERIFY2(net.load(source, false), qPrintable(net.errorString()));
            QCOMPARE(net.version(), 9);
            QVERIFY(!net.isChanged());
            const QString target = dir.filePath(QStringLiteral("round%1.kvl").arg(round));
            QVERIFY2(saveFile(net, target), qPrintable(net.errorString()));
            const QByteArray bytes = fileBytes(target);
            if (bytes != savedForm) {
                qWarning().noquote() << "round" << round << "wrote\n" << bytes;
                QCOMPARE(bytes, savedForm);
            }
            source = target;
        }
    }

    // The full form is stable after one round: what a full document holds
    // is read back to the same full document.
    void fixturesFullForm_data() { fixturesRoundTrip_data(); }
    void fixturesFullForm()
    {
        QFETCH(QString, name);
        Kavrel first;
        QVERIFY(first.load(fixturePath(name + QStringLiteral(".kvl")), false));
        const QByteArray full = saveWhole(first, true);
        QVERIFY(!full.isEmpty());
        Kavrel second;
        QVERIFY2(loadText(second, full), qPrintable(second.errorString()));
        const QByteArray again = saveWhole(second, true);
        Kavrel third;
        QVERIFY2(loadText(third, again), qPrintable(third.errorString()));
        QCOMPARE(saveWhole(third, true), again);
    }

    void fixtureContent()
    {
        Kavrel net;
        QVERIFY(net.load(fixturePath(QStringLiteral("four-arms.kvl"))));
        QCOMPARE(net.objectName(), QStringLiteral("Four arms"));
        QCOMPARE(net.property("district").toString(), QStringLiteral("Podil"));
        QCOMPARE(net.findChildren<Node *>().size(), 5);
        QCOMPARE(net.findChildren<Edge *>().size(), 4);
        auto *note = qobject_cast<CustomObject *>(net.findObject(991));
        QVERIFY(note);
        QCOMPARE(note->objectName(), QStringLiteral("Note"));
        QCOMPARE(note->extended(), QStringLiteral("Signal plan from 2019"));
        QVERIFY(qobject_cast<CustomObject *>(net.findObject(992)));
        QCOMPARE(net.findObject(992)->parent(), note);
        QVERIFY(net.findObject(881)); // emergency detector of the centre
        QVERIFY(net.findObject(911)); // priority detector of the route
    }

    void versionAndErrors_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("version");

        const QByteArray body = nodeElement(1);
        QTest::newRow("0.10") << document(body, " version=\"0.10\"")
                              << "0.10 - unsupported network version" << 10;
        QTest::newRow("1.9") << document(body, " version=\"1.9\"")
                             << "1.9 - unsupported network version" << (1 << 16 | 9);
        // A negative major part packs to a negative value: still the form
        // major.minor, of a version this reader does not know.
        QTest::newRow("negative major") << document(body, " version=\"-1.9\"")
                                        << "-1.9 - unsupported network version" << int(0xffff0009u);
        QTest::newRow("negative minor") << document(body, " version=\"0.-9\"")
                                        << "0.-9 - unsupported network version" << 0xfff7;
        QTest::newRow("no point") << document(body, " version=\"09\"") << "09 - invalid version"
                                  << 9;
        QTest::newRow("two points") << document(body, " version=\"0.9.1\"")
                                    << "0.9.1 - invalid version" << 9;
        QTest::newRow("empty version") << document(body, " version=\"\"") << QString() << 9;
        QTest::newRow("no version") << document(body, QByteArray()) << QString() << 9;
        QTest::newRow("0.9") << document(body) << QString() << 9;
        QTest::newRow("malformed")
            << QByteArray("<?xml version=\"1.0\"?>\n<Network version=\"0.9\">\n<Node id=\"1\"\n")
            << "Error xml row 4, column 0: Premature end of document." << 9;
        QTest::newRow("document type")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE Network [<!ENTITY e \"xxxx\">]>\n"
                          "<Network version=\"0.9\">\n<Node id=\"1\" pos=\"30.5,50.4\" name=\"&e;&e;\"/>\n"
                          "</Network>\n")
            << "Error xml row 2, column 39: a network document has no document type declaration (DTD)"
            << 9;
        QTest::newRow("class reader")
            << document("<Node id=\"1\" type=\"DeadEnd\"/>\n")
            << "Node (row 3, column 29): 'pos' attribute not defined" << 9;
        QTest::newRow("unknown edge node")
            << document(nodeElement(1) + "<Edge id=\"2\" from=\"1\" to=\"77\"/>\n")
            << QString("Edge (row 4, column 31): node 'to' not exist") << 9;
    }

    // Every failed plain load leaves the network empty with the reason;
    // the version is the one the root named, also when it was rejected.
    void versionAndErrors()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        QFETCH(int, version);

        Kavrel net;
        QVERIFY(net.load(fixturePath(QStringLiteral("straight-road.kvl"))));
        const bool ok = loadText(net, text);
        QCOMPARE(net.errorString(), error);
        QCOMPARE(ok, error.isEmpty());
        QCOMPARE(net.version(), version);
        if (ok) {
            QCOMPARE(objectCount(net), 1);
            QVERIFY(net.findObject(1));
        } else {
            QCOMPARE(objectCount(net), 0);
            QVERIFY(!net.findObject(4141));
        }
    }

    // Numbers that measure nothing ("nan", "inf", 1e308) never reach the
    // model: an attribute that holds one fails with its message, and so does
    // a coordinate list that holds one.
    void nonFiniteNumbersAreRefused_data()
    {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<QByteArray>("replacement");
        QTest::addColumn<QString>("error"); // a pattern; empty: the document loads
        const QString prefix = QStringLiteral("\\A%1 \\(row %2, column \\d+\\): ");
        const QByteArray node = "pos=\"30.50000000,50.40053939\"";
        QTest::newRow("position nan") << node << QByteArray("pos=\"nan,50.4\"")
                                      << prefix.arg("Node").arg(7) + "'pos' attribute is invalid\\z";
        QTest::newRow("position inf") << node << QByteArray("pos=\"30.5,inf\"")
                                      << prefix.arg("Node").arg(7) + "'pos' attribute is invalid\\z";
        QTest::newRow("position 1e308") << node << QByteArray("pos=\"-1e308,50.4\"")
                                        << prefix.arg("Node").arg(7) + "'pos' attribute is invalid\\z";
        const QByteArray split = "<Split id=\"201\" dist=\"0.000\"/>";
        QTest::newRow("split distance nan")
            << split << QByteArray("<Split id=\"201\" dist=\"nan\"/>")
            << prefix.arg("Split").arg(13) + "'dist' attribute not defined or has invalid format\\z";
        const QByteArray lane = "<Lane id=\"101\" width=\"3.500\" forward=\"true\">";
        QTest::newRow("width inf")
            << lane << QByteArray("<Lane id=\"101\" width=\"inf\" forward=\"true\">")
            << prefix.arg("Lane").arg(12) + "'width' attribute is invalid\\z";
        QTest::newRow("width 1e308")
            << lane << QByteArray("<Lane id=\"101\" width=\"1e308\" forward=\"true\">")
            << prefix.arg("Lane").arg(12) + "'width' attribute is invalid\\z";
        const QByteArray edge = "<Edge name=\"North arm\" id=\"11\" from=\"2\" to=\"1\"";
        QTest::newRow("skeleton nan")
            << edge << QByteArray(edge + " skeleton=\"30.5,50.4 nan,50.4\" auto_skeleton=\"false\"")
            << prefix.arg("Edge").arg(11) + "'skeleton' attribute is invalid\\z";
        QTest::newRow("skeleton 1e308")
            << edge << QByteArray(edge + " skeleton=\"30.5,50.4 1e308,50.4\" auto_skeleton=\"false\"")
            << prefix.arg("Edge").arg(11) + "'skeleton' attribute is invalid\\z";
    }
    void nonFiniteNumbersAreRefused()
    {
        QFETCH(QByteArray, original);
        QFETCH(QByteArray, replacement);
        QFETCH(QString, error);
        QByteArray text = fileBytes(fixturePath(QStringLiteral("four-arms.kvl")));
        QCOMPARE(text.count(original), 1);
        text.replace(original, replacement);
        if (replacement.contains("skeleton"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("has invalid coordinat format"));
        Kavrel net;
        const bool loaded = loadText(net, text);
        if (!error.isEmpty()) {
            QVERIFY(!loaded);
            QVERIFY2(QRegularExpression(error).match(net.errorString()).hasMatch(),
                     qPrintable(net.errorString()));
            return;
        }
        QVERIFY2(loaded, qPrintable(net.errorString()));
        const QByteArray saved = saveWhole(net, true);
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
        const QByteArray edge = "<Edge name=\"North arm\" id=\"11\"";
        QTest::newRow("forward 50") << edge << QByteArray(edge + " forwardLanes=\"50\"") << QString();
        QTest::newRow("forward 51") << edge << QByteArray(edge + " forwardLanes=\"51\"")
                                    << invalid.arg("Edge", "forwardLanes");
        QTest::newRow("backward a million")
            << edge << QByteArray(edge + " backwardLanes=\"1000000\"")
            << invalid.arg("Edge", "backwardLanes");
        QTest::newRow("backward negative") << edge << QByteArray(edge + " backwardLanes=\"-1\"")
                                           << invalid.arg("Edge", "backwardLanes");
        QTest::newRow("forward no number") << edge << QByteArray(edge + " forwardLanes=\"x\"")
                                           << invalid.arg("Edge", "forwardLanes");
        QTest::newRow("name with tab")
            << edge << QByteArray("<Edge name=\"North&#9;arm\" id=\"11\"")
            << invalid.arg("Edge", "name");
        QTest::newRow("lane name with line break")
            << QByteArray("<Lane id=\"101\" width=\"3.500\"")
            << QByteArray("<Lane id=\"101\" name=\"a&#10;b\" width=\"3.500\"")
            << invalid.arg("Lane", "name");
        QTest::newRow("network name with a carriage return")
            << QByteArray(" name=\"Four arms\"") << QByteArray(" name=\"Four&#13;arms\"")
            << invalid.arg("Network", "name");
        // A name far longer than any a user gives would be copied into every
        // place that shows it: one past the bound is refused.
        const QString tooLong =
            QStringLiteral("\\A%1 \\(row \\d+, column \\d+\\): 'name' attribute is longer than "
                           "65536 characters\\z");
        QTest::newRow("name at the bound")
            << edge << QByteArray("<Edge name=\"" + QByteArray(65536, 'n') + "\" id=\"11\"") << QString();
        QTest::newRow("name past the bound")
            << edge << QByteArray("<Edge name=\"" + QByteArray(65537, 'n') + "\" id=\"11\"")
            << tooLong.arg("Edge");
        QTest::newRow("name of 64 MB")
            << edge << QByteArray("<Edge name=\"" + QByteArray(64 << 20, 'n') + "\" id=\"11\"")
            << tooLong.arg("Edge");
        QTest::newRow("network name past the bound")
            << QByteArray(" name=\"Four arms\"") << QByteArray(" name=\"" + QByteArray(65537, 'n') + "\"")
            << tooLong.arg("Network");
    }
    void hostileAttributesAreRefused()
    {
        QFETCH(QByteArray, original);
        QFETCH(QByteArray, replacement);
        QFETCH(QString, error);
        QByteArray text = fileBytes(fixturePath(QStringLiteral("four-arms.kvl")));
        QCOMPARE(text.count(original), 1);
        text.replace(original, replacement);
        Kavrel net;
        const bool loaded = loadText(net, text);
        if (!error.isEmpty()) {
            QVERIFY(!loaded);
            QVERIFY2(QRegularExpression(error).match(net.errorString()).hasMatch(),
                     qPrintable(net.errorString()));
            return;
        }
        QVERIFY2(loaded, qPrintable(net.errorString()));
        auto *edge = qobject_cast<Edge *>(net.findObject(11));
        if (replacement.contains("forwardLanes"))
            QCOMPARE(edge->forwardLanes(), 50);
        else
            QCOMPARE(edge->objectName(), QString(65536, QLatin1Char('n')));
    }

    // The lane elements of an edge are bounded as its lane counts are, 50
    // in each direction: the element one past the bound is refused where
    // it stands, before it builds a lane (a hundred thousand of them took
    // minutes and gigabytes).
    void laneElementsAreBounded_data()
    {
        QTest::addColumn<int>("forward");
        QTest::addColumn<int>("backward");
        QTest::addColumn<QString>("error"); // empty: the document loads
        // The position is where the start tag of the lane one too many ends.
        const QString refused =
            QStringLiteral("Lane (row %1, column %2): an edge has at most 50 lanes in one direction");
        QTest::newRow("50 forward") << 50 << 0 << QString();
        QTest::newRow("50 each way") << 50 << 50 << QString();
        QTest::newRow("51 forward") << 51 << 0 << refused.arg(56).arg(50);
        QTest::newRow("51 backward") << 0 << 51 << refused.arg(56).arg(51);
        QTest::newRow("50 each way and one more") << 51 << 50 << refused.arg(106).arg(50);
        QTest::newRow("20000 forward") << 20000 << 0 << refused.arg(56).arg(50);
    }
    void laneElementsAreBounded()
    {
        QFETCH(int, forward);
        QFETCH(int, backward);
        QFETCH(QString, error);
        QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Network version=\"0.9\">\n"
                          "<Node id=\"1\" pos=\"30.50000000,50.40000000\"/>\n"
                          "<Node id=\"2\" pos=\"30.50100000,50.40000000\"/>\n"
                          "<Edge id=\"3\" from=\"1\" to=\"2\">\n";
        // Backward lanes first: the one past the bound comes last.
        for (int i = 0; i < backward + forward; ++i) {
            body += "    <Lane id=\"" + QByteArray::number(1000 + i)
                    + "\" width=\"3.000\" forward=\""
                    + (i < backward ? "false" : "true") + "\"/>\n";
        }
        body += "</Edge>\n</Network>\n";
        Kavrel net;
        const bool loaded = loadText(net, body);
        if (!error.isEmpty()) {
            QVERIFY(!loaded);
            QCOMPARE(net.errorString(), error);
            QVERIFY(!net.findObject(3));
            return;
        }
        QVERIFY2(loaded, qPrintable(net.errorString()));
        auto *edge = qobject_cast<Edge *>(net.findObject(3));
        QCOMPARE(edge->forwardLanes(), forward);
        QCOMPARE(edge->backwardLanes(), backward);
        // What loads saves into a document that loads the same.
        const QByteArray saved = saveWhole(net);
        Kavrel again;
        QVERIFY2(loadText(again, saved), qPrintable(again.errorString()));
        QCOMPARE(qobject_cast<Edge *>(again.findObject(3))->forwardLanes(), forward);
        QCOMPARE(qobject_cast<Edge *>(again.findObject(3))->backwardLanes(), backward);
    }

    // The edges and lanes that meet at one node are bounded (the node's
    // automatic connections pair them): parallel edges of 50 lanes each way
    // between two nodes, a document of 1.15 MB, took the legacy host most of
    // a gigabyte. The edge that passes a bound is refused.
    void crowdedNodesAreRefused_data()
    {
        QTest::addColumn<int>("edges");
        QTest::addColumn<int>("lanes");        // each way, of each edge but the last
        QTest::addColumn<int>("lastBackward"); // of the last edge, with 50 forward
        QTest::addColumn<QString>("error");    // empty: the document loads
        QTest::newRow("256 lanes") << 3 << 50 << 6 << QString();
        QTest::newRow("257 lanes")
            << 3 << 50 << 7 << "Edge (row 7, column 67): more than 256 lanes meet at node 1";
        QTest::newRow("64 edges") << 64 << 0 << -1 << QString();
        QTest::newRow("65 edges")
            << 65 << 0 << -1 << "Edge (row 69, column 66): more than 64 edges meet at node 1";
        QTest::newRow("4000 edges of 50 lanes each way")
            << 4000 << 50 << 50 << "Edge (row 7, column 68): more than 256 lanes meet at node 1";
    }
    void crowdedNodesAreRefused()
    {
        QFETCH(int, edges);
        QFETCH(int, lanes);
        QFETCH(int, lastBackward);
        QFETCH(QString, error);
        QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Network version=\"0.9\">\n"
                          "<Node id=\"1\" pos=\"30.50000000,50.40000000\"/>\n"
                          "<Node id=\"2\" pos=\"30.53000000,50.40000000\"/>\n";
        for (int i = 0; i < edges; ++i) {
            const bool last = i == edges - 1 && lastBackward >= 0;
            body += "<Edge id=\"" + QByteArray::number(10 + i) + "\" from=\"1\" to=\"2\" "
                    + "forwardLanes=\"" + QByteArray::number(last ? 50 : lanes)
                    + "\" backwardLanes=\"" + QByteArray::number(last ? lastBackward : lanes)
                    + "\"/>\n";
        }
        body += "</Network>\n";
        Kavrel net;
        const bool loaded = loadText(net, body);
        if (!error.isEmpty()) {
            QVERIFY(!loaded);
            QCOMPARE(net.errorString(), error);
            QVERIFY(net.findChildren<Edge *>().isEmpty());
            return;
        }
        QVERIFY2(loaded, qPrintable(net.errorString()));
        QCOMPARE(net.findChildren<Edge *>().size(), edges);
        // What loads saves into a document that loads the same.
        Kavrel again;
        QVERIFY2(loadText(again, saveWhole(net)), qPrintable(again.errorString()));
        QCOMPARE(again.findChildren<Edge *>().size(), edges);
        for (Edge *edge : net.findChildren<Edge *>())
            QCOMPARE(qobject_cast<Edge *>(again.findObject(edge->id()))->lanesCount(),
                     edge->lanesCount());
    }

    // A name with a control character is refused where it is set, and one
    // that got past the setter fails the save naming the object; the file
    // keeps what it held.
    void controlCharacterInName()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("net.kvl");
        Kavrel net;
        QVERIFY(loadText(net, fileBytes(fixturePath(QStringLiteral("four-arms.kvl")))));
        NetObject *edge = net.findObject(11);
        QTest::ignoreMessage(QtWarningMsg, "NetObject::setObjectName: object 11: a name with a "
                                           "control character is refused");
        QVERIFY(edge->setProperty("name", QStringLiteral("North\tarm")));
        QCOMPARE(edge->objectName(), QStringLiteral("North arm"));
        QVERIFY(net.save(path, false, false));
        const QByteArray before = fileBytes(path);
        edge->QObject::setObjectName(QStringLiteral("North") + QChar(0x2) + QStringLiteral("arm"));
        QVERIFY(!net.save(path, false, false));
        QCOMPARE(net.errorString(),
                 QStringLiteral("Edge 11: its name holds a control character and cannot be written"));
        QCOMPARE(fileBytes(path), before);

        edge->QObject::setObjectName(QStringLiteral("North arm"));
        // The network's own name setter refuses it as well.
        QTest::ignoreMessage(QtWarningMsg, "Kavrel::setObjectName: a name with a control "
                                           "character is refused");
        net.setObjectName(QStringLiteral("Four") + QChar(0x1) + QStringLiteral("arms"));
        QCOMPARE(net.objectName(), QStringLiteral("Four arms"));
        QVERIFY(net.save(path, false, false));
        QCOMPARE(fileBytes(path), before);
        net.QObject::setObjectName(QStringLiteral("Four") + QChar(0x7f) + QStringLiteral("arms"));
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
        const QString path = dir.filePath("net.kvl");
        Kavrel net;
        QVERIFY(loadText(net, fileBytes(fixturePath(QStringLiteral("four-arms.kvl")))));
        NetObject *edge = net.findObject(11);
        const QString longest(65536, QLatin1Char('n'));
        QVERIFY(edge->setProperty("name", longest));
        QCOMPARE(edge->objectName(), longest);
        QTest::ignoreMessage(QtWarningMsg, "NetObject::setObjectName: object 11: a name longer than "
                                           "65536 characters is refused");
        edge->setObjectName(longest + QLatin1Char('n'));
        QCOMPARE(edge->objectName(), longest);
        QVERIFY(net.save(path, false, false));
        const QByteArray before = fileBytes(path);
        Kavrel again;
        QVERIFY2(again.load(path), qPrintable(again.errorString()));
        QCOMPARE(again.findObject(11)->objectName(), longest);

        edge->QObject::setObjectName(longest + QLatin1Char('n'));
        QVERIFY(!net.save(path, false, false));
        QCOMPARE(net.errorString(),
                 QStringLiteral("Edge 11: its name is longer than 65536 characters and cannot be written"));
        QCOMPARE(fileBytes(path), before);

        edge->QObject::setObjectName(QStringLiteral("North arm"));
        net.setObjectName(longest + QLatin1Char('n'));
        QVERIFY(!net.save(path, false, false));
        QCOMPARE(net.errorString(),
                 QStringLiteral("The network's name is longer than 65536 characters and cannot be "
                                "written"));
        QCOMPARE(fileBytes(path), before);
    }

    // A property value that no document can hold is never written: the save
    // fails naming the object and the property (not the writer's "Unknown
    // error"), and the file keeps what it held. Tab, line feed and carriage
    // return are written and read back.
    void propertyValueNoDocumentHolds_data()
    {
        QTest::addColumn<int>("id"); // 0: the network
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error"); // empty: saved and read back
        const QString refused =
            QStringLiteral("%1: property '%2' cannot be written, its value holds a control character");
        QTest::newRow("edge property U+0001") << 11 << QByteArray("note") << QStringLiteral("a\x01" "b")
                                              << refused.arg("North arm", "note");
        QTest::newRow("lane property U+FFFF") << 101 << QByteArray("note")
                                              << (QStringLiteral("a") + QChar(0xffff))
                                              << refused.arg("101", "note");
        QTest::newRow("node text U+0002") << 1 << QByteArray("#text") << QStringLiteral("\x02")
                                          << refused.arg("Centre", "#text");
        QTest::newRow("custom object property U+001B")
            << 995 << QByteArray("by") << QStringLiteral("field\x1bteam")
            << refused.arg("Survey", "by");
        QTest::newRow("custom object text lone surrogate")
            << 995 << QByteArray("#text") << QString(QChar(0xdc00))
            << refused.arg("Survey", "#text");
        QTest::newRow("network property U+000C") << 0 << QByteArray("district")
                                                 << QStringLiteral("Po\fdil")
                                                 << refused.arg("Four arms", "district");
        QTest::newRow("edge property tab and line breaks")
            << 11 << QByteArray("note") << QStringLiteral("a\tb\nc\rd") << QString();
        QTest::newRow("network property U+0085 and U+202E")
            << 0 << QByteArray("district")
            << (QStringLiteral("a") + QChar(0x85) + QChar(0x202e) + "b") << QString();
    }
    void propertyValueNoDocumentHolds()
    {
        QFETCH(int, id);
        QFETCH(QByteArray, property);
        QFETCH(QString, value);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath("net.kvl");
        Kavrel net;
        QVERIFY(loadText(net, fileBytes(fixturePath(QStringLiteral("four-arms.kvl")))));
        QVERIFY(net.save(path, false, false));
        const QByteArray before = fileBytes(path);
        QObject *target = id ? static_cast<QObject *>(net.findObject(id)) : &net;
        QVERIFY(target);
        target->setProperty(property.constData(), value);
        if (!error.isEmpty()) {
            QVERIFY(!net.save(path, false, false));
            QCOMPARE(net.errorString(), error);
            QCOMPARE(fileBytes(path), before);
            return;
        }
        QVERIFY2(saveFile(net, path), qPrintable(net.errorString()));
        Kavrel again;
        QVERIFY2(again.load(path), qPrintable(again.errorString()));
        QObject *read = id ? static_cast<QObject *>(again.findObject(id)) : &again;
        QCOMPARE(read->property(property.constData()).toString(), value);
    }

    // The element text of an object is refused where it is set when no
    // document can hold it; the object keeps its text.
    void extendedTextNoDocumentHolds()
    {
        Kavrel net;
        QVERIFY(loadText(net, fileBytes(fixturePath(QStringLiteral("four-arms.kvl")))));
        NetObject *survey = net.findObject(995);
        QCOMPARE(survey->extended(), QStringLiteral("kerb heights checked"));
        QTest::ignoreMessage(QtWarningMsg, "NetObject::setExtended: object 995: a text with a "
                                           "control character is refused");
        QVERIFY(survey->setProperty("extended", QStringLiteral("a\x02" "b")));
        QCOMPARE(survey->extended(), QStringLiteral("kerb heights checked"));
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
            << 1 << QByteArray("pos") << QVariant(QPointF(most, 50.4)) << false;
        QTest::newRow("node past the pole")
            << 1 << QByteArray("pos") << QVariant(QPointF(30.5, 90.5)) << false;
        QTest::newRow("node past the antimeridian")
            << 1 << QByteArray("pos") << QVariant(QPointF(-180.25, 50.4)) << false;
        QTest::newRow("node nan") << 1 << QByteArray("pos") << QVariant(QPointF(nan, 50.4)) << false;
        QTest::newRow("node at the antimeridian")
            << 1 << QByteArray("pos") << QVariant(QPointF(-180, 50.4)) << true;
        QTest::newRow("node at the pole")
            << 1 << QByteArray("pos") << QVariant(QPointF(30.5, 90)) << true;
        QTest::newRow("emergency detector beyond a document's numbers")
            << 881 << QByteArray("pos") << QVariant(QPointF(1e16, 50.4)) << false;
        QTest::newRow("lane width at the editor's bound")
            << 101 << QByteArray("width") << QVariant(most) << true;
        QTest::newRow("lane offset at the editor's bound")
            << 101 << QByteArray("offset") << QVariant(-most) << true;
        QTest::newRow("lane offset 1e16") << 101 << QByteArray("offset") << QVariant(1e16) << false;
        QTest::newRow("edge lanes offset 1e300")
            << 11 << QByteArray("lanesOffset") << QVariant(1e300) << false;
        QTest::newRow("edge lanes offset 1000")
            << 11 << QByteArray("lanesOffset") << QVariant(1000.0) << true;
        QTest::newRow("detector length 1e300")
            << 801 << QByteArray("length") << QVariant(1e300) << false;
        QTest::newRow("stop width nan") << 921 << QByteArray("width") << QVariant(nan) << false;
        QTest::newRow("connection end offset -1e308")
            << 501 << QByteArray("endOffset") << QVariant(-1e308) << false;
        QTest::newRow("stop length inf")
            << 921 << QByteArray("length") << QVariant(inf) << false;
        QTest::newRow("split distance -inf")
            << 201 << QByteArray("distance") << QVariant(-inf) << false;
    }
    void setValuesReadBack()
    {
        QFETCH(int, id);
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        QFETCH(bool, taken);
        Kavrel net;
        QVERIFY(loadText(net, fileBytes(fixturePath(QStringLiteral("four-arms.kvl")))));
        NetObject *obj = net.findObject(id);
        QVERIFY(obj);
        const QVariant before = obj->property(property.constData());
        if (!taken)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(" refused, a "));
        QVERIFY(obj->setProperty(property.constData(), value));
        const QVariant expected = taken ? value : before;
        const auto same = [](const QVariant &a, const QVariant &b) {
            if (b.userType() == QMetaType::QPointF) {
                const QPointF p = a.toPointF() - b.toPointF();
                return qAbs(p.x()) <= 1e-7 && qAbs(p.y()) <= 1e-7;
            }
            return qAbs(a.toDouble() - b.toDouble()) <= 1e-3;
        };
        QVERIFY2(same(obj->property(property.constData()), expected),
                 qPrintable(obj->property(property.constData()).toString()));
        const QByteArray saved = saveWhole(net);
        QVERIFY2(!saved.isEmpty(), qPrintable(net.errorString()));
        Kavrel again;
        QVERIFY2(loadText(again, saved), qPrintable(again.errorString()));
        const QVariant read = again.findObject(id)->property(property.constData());
        QVERIFY2(same(read, expected), qPrintable(read.toString()));
    }

    void fileErrors()
    {
        Kavrel net;
        const QString missing = QStringLiteral("/nonexistent/legacy.kvl");
        QVERIFY(!net.load(missing));
        QCOMPARE(net.errorString(),
                 QStringLiteral("Error open file %1: No such file or directory").arg(missing));
        QVERIFY(!net.join(missing));
        QCOMPARE(net.errorString(),
                 QStringLiteral("Error open file %1: No such file or directory").arg(missing));
        QVERIFY(!net.save(QStringLiteral("/nonexistent/out.kvl"), false, false));
        QVERIFY2(net.errorString().startsWith(
                     QStringLiteral("Error saving file /nonexistent/out.kvl: ")),
                 qPrintable(net.errorString()));
    }

    void newItemId_data()
    {
        QTest::addColumn<QByteArray>("root");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("next");
        QTest::newRow("-10") << QByteArray(" version=\"0.9\" new_item_id=\"-10\"") << QByteArray()
                             << -10;
        QTest::newRow("5") << QByteArray(" version=\"0.9\" new_item_id=\"5\"") << QByteArray() << -1;
        QTest::newRow("not a number") << QByteArray(" version=\"0.9\" new_item_id=\"x\"")
                                      << QByteArray() << -1;
        QTest::newRow("lower object id") << QByteArray(" version=\"0.9\" new_item_id=\"-10\"")
                                         << nodeElement(-30) << -31;
    }

    // The root's new_item_id only lowers the next new id, which a plain load
    // first resets to -1.
    void newItemId()
    {
        QFETCH(QByteArray, root);
        QFETCH(QByteArray, body);
        QFETCH(int, next);
        Kavrel net;
        QVERIFY(loadText(net, document(nodeElement(-50)), false));
        QVERIFY2(loadText(net, document(body, root)), qPrintable(net.errorString()));
        auto *fresh = new CustomObject(&net);
        fresh->setObjectName(QStringLiteral("Fresh"));
        net.addItem(fresh);
        QCOMPARE(fresh->id(), next);
        QVERIFY(saveWhole(net).contains(
            QStringLiteral("new_item_id=\"%1\"").arg(next - 1).toUtf8()));
    }

    // Ids below the lowest one the network can hand out ids below are
    // refused, so that the next new id never runs past the integer range.
    void idsAtTheLimits_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("next");
        const QByteArray lowest = "<Node id=\"-1073741824\" pos=\"30.5,50.4\" type=\"DeadEnd\"/>\n";
        // Below an object of the lowest id no new id is left: a new object
        // takes the free id nearest to the lowest.
        QTest::newRow("lowest id") << document(lowest) << QString() << -1073741823;
        QTest::newRow("id below the lowest")
            << document("<Node id=\"-1073741825\" pos=\"30.5,50.4\" type=\"DeadEnd\"/>\n")
            << "Node (row 3, column 55): 'id' attribute is invalid" << -1;
        QTest::newRow("smallest integer")
            << document("<Node id=\"-2147483648\" pos=\"30.5,50.4\" type=\"DeadEnd\"/>\n")
            << "Node (row 3, column 55): 'id' attribute is invalid" << -1;
        QTest::newRow("nested id")
            << document("<Memo id=\"5\"><Inner id=\"-2147483648\"/></Memo>\n")
            << "Inner (row 3, column 38): 'id' attribute is invalid" << -1;
        QTest::newRow("new_item_id below the lowest")
            << document(QByteArray(), " version=\"0.9\" new_item_id=\"-2147483648\"")
            << "Network (row 2, column 49): 'new_item_id' attribute is invalid" << -1;
        // Below an object of the lowest id the next new id is one lower; a
        // new object takes the free id nearest to the lowest.
        QTest::newRow("new_item_id below the lowest object")
            << document(lowest, " version=\"0.9\" new_item_id=\"-1073741825\"") << QString()
            << -1073741823;
        QTest::newRow("lowest new_item_id")
            << document(QByteArray(), " version=\"0.9\" new_item_id=\"-1073741824\"") << QString()
            << -1073741824;
    }

    void idsAtTheLimits()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        QFETCH(int, next);
        Kavrel net;
        QCOMPARE(loadText(net, text), error.isEmpty());
        QCOMPARE(net.errorString(), error);
        const QByteArray saved = saveWhole(net);
        Kavrel again;
        QVERIFY2(loadText(again, saved), qPrintable(again.errorString()));
        QCOMPARE(saveWhole(again), saved);
        auto *fresh = new CustomObject(&net);
        fresh->setObjectName(QStringLiteral("Fresh"));
        net.addItem(fresh);
        QCOMPARE(fresh->id(), next);
        // The network with the new object reads back.
        const QByteArray withFresh = saveWhole(net);
        Kavrel third;
        QVERIFY2(loadText(third, withFresh), qPrintable(third.errorString()));
        QCOMPARE(saveWhole(third), withFresh);
    }

    // Past the end of the range, new objects take the free ids nearest the
    // lowest one by one, in document order; ids that objects let go of, by
    // going or by a replacement, are taken again, the lowest first.
    void freeIdsNearestTheLowest()
    {
        const int lowest = -(1 << 30);
        QByteArray body = "<Node id=\"-1073741824\" pos=\"30.5,50.4\" type=\"DeadEnd\"/>\n";
        for (int i = 0; i < 3000; ++i)
            body += "<Memo text=\"m" + QByteArray::number(i) + "\"/>\n";
        Kavrel net;
        QVERIFY2(loadText(net, document(body)), qPrintable(net.errorString()));
        for (int i = 0; i < 3000; ++i) {
            NetObject *obj = net.findObject(lowest + 1 + i);
            QVERIFY(obj);
            QCOMPARE(obj->property("text").toString(), QStringLiteral("m%1").arg(i));
        }
        delete net.findObject(lowest + 40);
        delete net.findObject(lowest + 7);
        QVERIFY(net.updateIds({{QString::number(lowest + 3), 77}}));
        QList<int> ids;
        for (int i = 0; i < 4; ++i) {
            auto *fresh = new CustomObject(&net);
            fresh->setObjectName(QStringLiteral("Fresh"));
            net.addItem(fresh);
            ids << fresh->id();
        }
        QCOMPARE(ids, (QList<int>{lowest + 3, lowest + 7, lowest + 40, lowest + 3001}));
    }

    // Through the interface: an id below the lowest counts as none, and no
    // object is renumbered below it.
    void idsAtTheLimitsInterface()
    {
        Kavrel net;
        auto *low = new CustomObject(&net);
        low->setObjectName(QStringLiteral("Low"));
        net.addItem(low, std::numeric_limits<int>::min());
        QCOMPARE(low->id(), -1);
        auto *lowest = new CustomObject(&net);
        lowest->setObjectName(QStringLiteral("Lowest"));
        net.addItem(lowest, -(1 << 30));
        QCOMPARE(lowest->id(), -(1 << 30));
        auto *next = new CustomObject(&net);
        next->setObjectName(QStringLiteral("Next"));
        net.addItem(next);
        // No id is left below the lowest: the free one nearest to it.
        QCOMPARE(next->id(), -(1 << 30) + 1);
        QVERIFY(!net.updateIds({{QStringLiteral("-1"), std::numeric_limits<int>::min()}}));
        QCOMPARE(net.errorString(), QStringLiteral("Invalid new id '-2147483648' for object with id=-1"));
        QCOMPARE(low->id(), -1);
    }

    // A custom element repeating the id of a custom object: a load makes an
    // object of it under a new id, and the earlier object keeps what it read;
    // a joining load reads the object of that id again in place.
    void repeatedCustomId_data()
    {
        QTest::addColumn<bool>("join");
        QTest::newRow("plain load") << false;
        QTest::newRow("join") << true;
    }

    void repeatedCustomId()
    {
        QFETCH(bool, join);
        const QByteArray element = "<Note id=\"991\" author=\"survey\">Counts of 2021</Note>\n";
        const QByteArray fixture = fileBytes(fixturePath(QStringLiteral("four-arms.kvl")));
        Kavrel net;
        QSignalSpy warnings(&net, &Kavrel::warning);
        if (join) {
            QVERIFY(loadText(net, fixture));
            QVERIFY2(loadText(net, document(element), true), qPrintable(net.errorString()));
        } else {
            QByteArray text = fixture;
            text.replace("</Network>", element + "</Network>");
            QVERIFY2(loadText(net, text), qPrintable(net.errorString()));
        }
        QList<CustomObject *> notes;
        for (CustomObject *obj : net.findChildren<CustomObject *>()) {
            if (obj->objectName() == QLatin1String("Note"))
                notes.append(obj);
        }
        auto *first = qobject_cast<CustomObject *>(net.findObject(991));
        QVERIFY(first);
        if (join) {
            QCOMPARE(notes, QList<CustomObject *>{first});
            QCOMPARE(first->property("author").toString(), QStringLiteral("survey"));
            QCOMPARE(first->extended(), QStringLiteral("Counts of 2021"));
            return;
        }
        QCOMPARE(notes.size(), 2);
        QCOMPARE(notes.first(), first);
        QCOMPARE(first->property("author").toString(), QStringLiteral("traffic office"));
        QCOMPARE(first->extended(), QStringLiteral("Signal plan from 2019"));
        QCOMPARE(net.findObject(992)->parent(), first);
        CustomObject *second = notes.last();
        QVERIFY(second->id() != 991);
        QCOMPARE(net.findObject(second->id()), second);
        QCOMPARE(second->property("author").toString(), QStringLiteral("survey"));
        QCOMPARE(second->extended(), QStringLiteral("Counts of 2021"));
        QCOMPARE(warnings.count(), 1);
        QCOMPARE(warnings.at(0).at(0).toString(),
                 QStringLiteral("item with id 991 already exist in network"));
        // Both read back as they were written.
        const QByteArray saved = saveWhole(net);
        Kavrel again;
        QVERIFY2(loadText(again, saved), qPrintable(again.errorString()));
        QCOMPARE(saveWhole(again), saved);
    }

    // An element whose id names an object of another class makes an object
    // of its own class under a new id; the other object is not read again.
    void elementOfAnotherClass_data()
    {
        QTest::addColumn<bool>("join");
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("ownClass");
        QTest::addColumn<QString>("otherClass");
        const QByteArray area = "<WalkingArea id=\"401\"><Item cw=\"601\" lane=\"101\"/></WalkingArea>\n";
        const QByteArray node = "<Node id=\"11\" pos=\"30.5,50.41\" type=\"DeadEnd\"/>\n";
        const QByteArray custom = "<Plaque id=\"12\" text=\"1902\"/>\n";
        const QByteArray polygon = "<PolygonObject id=\"991\" shape=\"30.5,50.4 30.6,50.4 30.6,50.5\"/>\n";
        for (const bool join : {false, true}) {
            const char *how = join ? "join, " : "plain load, ";
            QTest::newRow(QByteArray(how + QByteArray("walking area, start line's id")).constData())
                << join << area << 401 << "WalkingArea" << "Stopline";
            QTest::newRow(QByteArray(how + QByteArray("node, edge's id")).constData())
                << join << node << 11 << "Node" << "Edge";
            QTest::newRow(QByteArray(how + QByteArray("custom element, edge's id")).constData())
                << join << custom << 12 << "CustomObject" << "Edge";
            QTest::newRow(QByteArray(how + QByteArray("polygon, custom object's id")).constData())
                << join << polygon << 991 << "PolygonObject" << "CustomObject";
        }
    }

    void elementOfAnotherClass()
    {
        QFETCH(bool, join);
        QFETCH(QByteArray, element);
        QFETCH(int, id);
        QFETCH(QString, ownClass);
        QFETCH(QString, otherClass);
        const QByteArray fixture = fileBytes(fixturePath(QStringLiteral("four-arms.kvl")));
        Kavrel net;
        QVERIFY(loadText(net, fixture));
        const auto count = [&net](const QString &className) {
            int n = 0;
            for (NetObject *obj : net.findChildren<NetObject *>())
                n += obj->inherits(qPrintable(className)) ? 1 : 0;
            return n;
        };
        const int before = count(ownClass);
        QPointer<NetObject> other = net.findObject(id);
        QVERIFY(other && other->inherits(qPrintable(otherClass)));
        // The object's element, without the root (whose new_item_id moves).
        const auto elementOf = [&net](NetObject *obj) {
            const QByteArray text = savePartial(net, {obj->topLevelObject()});
            return text.mid(text.indexOf('\n', text.indexOf("<Network")));
        };
        const QByteArray otherBefore = elementOf(other);
        QSignalSpy warnings(&net, &Kavrel::warning);
        if (join) {
            QVERIFY2(loadText(net, document(element), true), qPrintable(net.errorString()));
        } else {
            QByteArray text = fixture;
            text.replace("</Network>", element + "</Network>");
            QVERIFY2(loadText(net, text), qPrintable(net.errorString()));
        }
        QCOMPARE(count(ownClass), before + 1);
        QVERIFY(net.findObject(id) && net.findObject(id)->inherits(qPrintable(otherClass)));
        QCOMPARE(elementOf(net.findObject(id)), otherBefore);
        QCOMPARE(warnings.count(), 1);
        QCOMPARE(warnings.at(0).at(0).toString(),
                 QStringLiteral("item with id %1 already exist in network").arg(id));
        const QByteArray saved = saveWhole(net);
        Kavrel again;
        QVERIFY2(loadText(again, saved), qPrintable(again.errorString()));
        QCOMPARE(saveWhole(again), saved);
    }

    // Root attributes of other names become properties of the network and
    // are written after new_item_id; empty ones are dropped.
    void rootAttributes()
    {
        Kavrel net;
        QVERIFY(loadText(net, document(nodeElement(1), " version=\"0.9\" zone=\"north &amp; east\" "
                                                        "empty=\"\" name=\"Net\"")));
        QCOMPARE(net.property("zone").toString(), QStringLiteral("north & east"));
        QVERIFY(!net.property("empty").isValid());
        QCOMPARE(net.objectName(), QStringLiteral("Net"));
        const QByteArray text = saveWhole(net);
        QVERIFY2(text.contains("<Network version=\"0.9\" name=\"Net\" new_item_id=\"-1\" "
                               "zone=\"north &amp; east\">"),
                 text.constData());
        // A joining load ignores the root's attributes.
        QVERIFY(loadText(net, document(QByteArray(), " version=\"0.10\" name=\"Other\" x=\"1\""), true));
        QCOMPARE(net.objectName(), QStringLiteral("Net"));
        QVERIFY(!net.property("x").isValid());
    }

    // An element of no table class is kept verbatim and written after all
    // table classes; in a partial document it goes with the nodes.
    void unknownElementPlacement()
    {
        Kavrel net;
        const QByteArray body = "<Memo id=\"70\" note=\"keep\">text<Inner id=\"71\"/></Memo>\n" +
                                nodeElement(1) + nodeElement(2, "30.50100000,50.40000000") +
                                "<Edge id=\"3\" from=\"1\" to=\"2\"/>\n";
        QVERIFY2(loadText(net, document(body)), qPrintable(net.errorString()));
        const QByteArray whole = saveWhole(net);
        const int memo = whole.indexOf("<Memo id=\"70\" note=\"keep\">");
        QVERIFY(memo > whole.indexOf("<Edge id=\"3\""));
        QVERIFY(whole.indexOf("<Inner id=\"71\"/>") > memo);

        const QByteArray partial =
            savePartial(net, {net.findObject(3), net.findObject(70), net.findObject(2),
                              net.findObject(71)});
        const int partialMemo = partial.indexOf("<Memo id=\"70\"");
        QVERIFY(partialMemo > 0);
        QVERIFY(partialMemo < partial.indexOf("<Node id=\"2\""));
        QVERIFY(partial.indexOf("<Node id=\"2\"") < partial.indexOf("<Edge id=\"3\""));
        // The nested custom object is written once, inside its parent, and
        // once more where the list names it, among the nodes.
        QCOMPARE(partial.count("<Inner id=\"71\"/>"), 2);
        QVERIFY(partial.lastIndexOf("<Inner id=\"71\"/>") < partial.indexOf("<Edge id=\"3\""));
        QVERIFY2(partial.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Network "
                                    "version=\"0.9\" new_item_id=\"-1\">"),
                 partial.constData());
    }

    void elementIntoExistingObject_data()
    {
        QTest::addColumn<bool>("join");
        QTest::newRow("plain load") << false;
        QTest::newRow("join") << true;
    }

    // An element whose id names an object is read into that object.
    void elementIntoExistingObject()
    {
        QFETCH(bool, join);
        Kavrel net;
        QByteArray first = nodeElement(1);
        if (join)
            QVERIFY(loadText(net, document(first)));
        else
            first += "<Node id=\"1\" name=\"Moved\" pos=\"30.60000000,50.50000000\" type=\"Junction\"/>\n";
        QPointer<NetObject> before = net.findObject(1);
        const QByteArray text =
            join ? document("<Node id=\"1\" name=\"Moved\" pos=\"30.60000000,50.50000000\" "
                            "type=\"Junction\"/>\n")
                 : document(first);
        QVERIFY2(loadText(net, text, join), qPrintable(net.errorString()));
        QCOMPARE(net.findChildren<Node *>().size(), 1);
        auto *node = qobject_cast<Node *>(net.findObject(1));
        QVERIFY(node);
        if (join)
            QCOMPARE(node, before.data());
        QCOMPARE(node->objectName(), QStringLiteral("Moved"));
        QCOMPARE(node->type(), Node::Junction);
        QCOMPARE(node->pos(), QPointF(30.6, 50.5));
    }

    // Removed ids go to a stream document (a negative one leaves its blank),
    // never to a file; read back with tracking on they are the list again.
    void removedIds()
    {
        Kavrel net;
        for (int id : {4, -2, 7}) {
            auto *obj = new CustomObject(&net);
            obj->setObjectName(QStringLiteral("Mark"));
            net.addItem(obj, id);
        }
        for (int id : {4, -2, 7})
            delete net.findObject(id);
        QCOMPARE(net.removedObjects(), (QList<int>{4, -2, 7}));
        const QByteArray text = saveWhole(net);
        QVERIFY2(text.contains("<RemovedObjects>4  7</RemovedObjects>"), text.constData());
        QVERIFY(text.indexOf("<RemovedObjects>") < text.indexOf("</Network>"));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("removed.kvl"));
        QVERIFY(saveFile(net, path));
        QVERIFY(!fileBytes(path).contains("RemovedObjects"));
        QCOMPARE(net.removedObjects(), (QList<int>{4, -2, 7}));

        Kavrel back;
        QVERIFY(loadText(back, text));
        QCOMPARE(back.removedObjects(), (QList<int>{4, 7}));
        Kavrel untracked;
        untracked.setTrackRemovedObjects(false);
        QVERIFY(loadText(untracked, text));
        QVERIFY(untracked.removedObjects().isEmpty());
        // An empty element leaves the list empty and what follows readable.
        Kavrel empty;
        QVERIFY(loadText(empty, document("<RemovedObjects/>\n" + nodeElement(1))));
        QVERIFY(empty.removedObjects().isEmpty());
        QVERIFY(empty.findObject(1));
    }

    // breakLoad() from a hook ends the load with "Loading breaked": a join
    // keeps what was there, a plain load leaves nothing; the next load runs.
    void loadingBreaked()
    {
        BreakingNetwork net;
        QVERIFY(loadText(net, document(nodeElement(1))));
        net.addedBeforeBreak = 1;
        const QByteArray more = document(nodeElement(2) + nodeElement(3) + nodeElement(4));
        QVERIFY(!loadText(net, more, true));
        QCOMPARE(net.errorString(), QStringLiteral("Loading breaked"));
        QCOMPARE(objectCount(net), 1);
        QVERIFY(net.findObject(1));
        QVERIFY(loadText(net, more, true));
        QCOMPARE(objectCount(net), 4);

        // A plain load runs no hook; the duplicate-id warning is emitted also
        // during a load.
        Kavrel plain;
        connect(&plain, &Kavrel::warning, &plain, &Kavrel::breakLoad);
        const QByteArray duplicate = document(
            nodeElement(1) + "<Memo id=\"9\"><Inner id=\"1\"/></Memo>\n" + nodeElement(2));
        QVERIFY(!loadText(plain, duplicate));
        QCOMPARE(plain.errorString(), QStringLiteral("Loading breaked"));
        QCOMPARE(objectCount(plain), 0);
        QVERIFY(loadText(plain, document(nodeElement(1))));
    }

    // The route set of a network read anew is built from its own edges.
    void routesAfterLoad()
    {
        Kavrel net;
        QVERIFY(net.load(fixturePath(QStringLiteral("four-arms.kvl"))));
        QVERIFY(!net.createRoutesByFloydWarshall().isEmpty());
        QVERIFY(net.load(fixturePath(QStringLiteral("t-junction.kvl"))));
        const QList<Route *> routes = net.createRoutesByFloydWarshall();
        QVERIFY(!routes.isEmpty());
        for (Route *route : routes) {
            for (int i = 0; i < route->edgeCount(); ++i)
                QCOMPARE(net.findObject(route->edge(i)->id()), route->edge(i));
        }
    }

    // The changed flag: a plain load ends unchanged, a marking save clears
    // it, a save without marking keeps it.
    void changedFlag()
    {
        Kavrel net;
        QVERIFY(net.load(fixturePath(QStringLiteral("dead-end.kvl"))));
        QVERIFY(!net.isChanged());
        delete net.findObject(6192);
        QVERIFY(net.isChanged());
        QVERIFY(!saveWhole(net).isEmpty());
        QVERIFY(net.isChanged());
        QTemporaryDir dir;
        QVERIFY(saveFile(net, dir.filePath(QStringLiteral("a.kvl")), true));
        QVERIFY(!net.isChanged());
    }
};

KAV_TEST(TestLegacyDocument)

#include "tst_document.moc"
