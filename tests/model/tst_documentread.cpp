// Reading network documents: versions and failures, root attributes, the
// dispatch of elements, joining loads, projections, progress and breaking.
#include "testregistry.h"

#include "documenttest.h"

#include "geometry/geoutil.h"
#include "model/polygonobject.h"

#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

using namespace Kavrela;
using KavTest::loadText;
using KavTest::networkDocument;
using KavTest::posOf;
using KavTest::RecordingNetwork;

namespace {

// The origin is 37.62 east, 55.75 north, with no false easting or northing, so coordinates on this
// plane are metres from that point. The tests compare projectionStr() with this text byte for
// byte, so spacing and the number of decimals matter as much as the values.
const char tmercA[] = "+proj=tmerc +lat_0=55.7500 +lon_0=37.6200 +k=1 +x_0=0 +y_0=0 "
                      "+ellps=WGS84 +units=m +no_defs";
// Differs from tmercA in the origin alone, which lies 0.01 degrees further north and 0.03 degrees
// further east. The same place therefore has clearly different coordinates on the two planes, and
// a conversion that is skipped cannot go unnoticed.
const char tmercB[] = "+proj=tmerc +lat_0=55.7600 +lon_0=37.6500 +k=1 +x_0=0 +y_0=0 "
                      "+ellps=WGS84 +units=m +no_defs";

// Builds the elements with ids 1 to count, one per line; arg() fills both %1 markers, so the third
// is id 3 at 3,1. The line break after each one matters: failures_data() expects exact row numbers
// for elements that follow these. A count of 0 gives an empty body.
QByteArray points(int count)
{
    QByteArray body;
    for (int i = 1; i <= count; ++i)
        body += QStringLiteral("  <PointObject id=\"%1\" pos=\"%1,1\"/>\n").arg(i).toUtf8();
    return body;
}

// The message of the reader's own first error in a document.
QString xmlError(const QByteArray &document)
{
    QXmlStreamReader reader(document);
    // atEnd() also becomes true when the reader hits an error, so the loop stops there and the row
    // and column are those of the failure. Taking the text from Qt's own parser keeps the expected
    // message independent of its wording.
    while (!reader.atEnd())
        reader.readNext();
    return QStringLiteral("Error xml row %1, column %2: %3")
        .arg(reader.lineNumber())
        .arg(reader.columnNumber())
        .arg(reader.errorString());
}

// Compares each axis on its own, not the distance between the points. A NaN coordinate makes the
// comparison false, so it counts as not near.
bool near(const QPointF &a, const QPointF &b, double tolerance = 1e-6)
{
    return qAbs(a.x() - b.x()) <= tolerance && qAbs(a.y() - b.y()) <= tolerance;
}

// Text of the actual point for QVERIFY2, which otherwise would report just the failed expression.
// It relies on the implicit conversion of QByteArray to const char *.
QByteArray describe(const QPointF &p)
{
    return QByteArray::number(p.x(), 'f', 6) + ", " + QByteArray::number(p.y(), 'f', 6);
}

// A network whose afterLoad hook changes an object: the change must not
// reach the network yet.
class HookNetwork : public RecordingNetwork
{
public:
    using RecordingNetwork::RecordingNetwork;
    // Not owned, and may stay null, in which case the hook records nothing. plainLoadHooks()
    // points it at the same list that the base class writes to, so that the order between the hook
    // and the signals can be checked.
    QStringList *log = nullptr;

protected:
    void afterLoad() override
    {
        if (log)
            log->append(QStringLiteral("afterLoad"));
        // Loads that leave no object with id 3, such as the one-point load that opens
        // plainLoadHooks(), pass through without a change.
        if (NetObject *point = findObject(3)) {
            point->pos();
            point->setProperty("type", "changed in afterLoad");
        }
    }
};

} // namespace

// QtTest runs each private slot as a test, once per row when a slot of the same name with the
// suffix _data fills a table. Each test builds its own networks, so none depends on the order in
// which they run.
class TestDocumentReading : public QObject
{
    Q_OBJECT
private slots:
    // An empty error means that the load must succeed. The table separates two refusals: a version
    // of two parts that is not supported, and a version with the wrong number of parts, which is
    // invalid.
    void versions_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QString>("error");
        QTest::newRow("0.11") << QByteArray(" version=\"0.11\"") << QString();
        QTest::newRow("0.10") << QByteArray(" version=\"0.10\"") << QString();
        QTest::newRow("empty") << QByteArray(" version=\"\"") << QString();
        QTest::newRow("absent") << QByteArray() << QString();
        QTest::newRow("0.9") << QByteArray(" version=\"0.9\"")
                             << "0.9 - unsupported network version";
        // The minor part alone would be acceptable, since 0.10 is read; this row makes sure that
        // the major part is checked too.
        QTest::newRow("1.10") << QByteArray(" version=\"1.10\"")
                              << "1.10 - unsupported network version";
        QTest::newRow("1") << QByteArray(" version=\"1\"") << "1 - invalid version";
        QTest::newRow("three parts")
            << QByteArray(" version=\"0.10.1\"") << "0.10.1 - invalid version";
    }
    void versions()
    {
        QFETCH(QByteArray, version);
        QFETCH(QString, error);
        Network net;
        // One object is loaded first so that a refused version has something to clear. After the
        // second load the count must be 2 or 0; a count of 1 would mean that the old contents
        // survived.
        QVERIFY(loadText(net, networkDocument(points(1))));
        const QByteArray document =
            "<Network" + version + " name=\"N\">" + points(2) + "</Network>";
        QCOMPARE(loadText(net, document), error.isEmpty());
        QCOMPARE(net.errorString(), error);
        // Holds for every row: a 0.10 document is converted while it is read, and a refused one
        // does not leave its own version behind.
        QCOMPARE(net.version(), 11);
        QVERIFY(!net.needCoordTransform());
        QCOMPARE(net.children().size(), error.isEmpty() ? 2 : 0);
        QCOMPARE(net.objectName(), error.isEmpty() ? QStringLiteral("N") : QString());
    }

    // Every failure of a plain load except an unreadable file leaves the
    // network empty and unchanged, with the reason in errorString().
    void failures_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("error");
        // The closing tag does not match the open root element, so the error comes after both
        // points have been read, not at the start.
        const QByteArray broken = networkDocument(points(2) + "</Wrong>\n");
        QTest::newRow("xml syntax") << broken << xmlError(broken);
        // The position is the end of the faulty tag. The two points fill rows 3 and 4, which puts
        // this element on row 5, and its line up to and including the closing bracket is 23
        // characters long.
        QTest::newRow("class reader")
            << networkDocument(points(2) + "  <PointObject id=\"7\"/>\n")
            << "PointObject (row 5, column 23): 'pos' attribute not defined";
        // The message names A, the element whose content was being read, and not the polygon
        // around it. Column 31 is the position just after the mismatched closing tag.
        QTest::newRow("nested content")
            << networkDocument("  <PolygonObject id=\"1\"><A></B></PolygonObject>\n")
            << "A (row 3, column 31): Opening and ending tag mismatch.";
    }
    void failures()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, error);
        QStringList log;
        RecordingNetwork net(&log);
        QVERIFY(loadText(net, networkDocument(points(1), " name=\"Before\" author=\"A\"")));
        net.setProperty("author", "A");
        // Gives the network a projection of its own, so that the isInit() check below shows it was
        // reset and not merely never set.
        net.setProjectionBasePoint(37.6, 55.7);
        QVERIFY(!loadText(net, document));
        QCOMPARE(net.errorString(), error);
        QVERIFY(net.children().isEmpty());
        QCOMPARE(net.findObject(1), nullptr);
        QCOMPARE(net.objectName(), QString());
        QVERIFY(net.dynamicPropertyNames().isEmpty());
        QVERIFY(!net.geoUtil()->isInit());
        QVERIFY(!net.isChanged());
        // The point that was loaded first is gone, but it must not be remembered as a deletion
        // made by the user of the network.
        QVERIFY(net.priv()->removedIds.isEmpty());
        QCOMPARE(net.version(), 11);
        // contains() matches whole entries, and an entry ends with the object's name. The points
        // have none, hence the trailing space. The log is not cleared after the first load, so the
        // check for additions covers both loads.
        QVERIFY(log.contains("objectRemoved "));
        QVERIFY(!log.contains("objectAdded "));
    }

    void unreadableFileLeavesNetworkAlone()
    {
        Network net;
        QVERIFY(loadText(net, networkDocument(points(2))));
        const QString path = QStringLiteral("/nonexistent-dir/network.xml");
        // Opening the same path here obtains the system's own error text, which differs between
        // platforms and languages, for the expected message.
        QFile probe(path);
        QVERIFY(!probe.open(QIODevice::ReadOnly));
        QVERIFY(!net.load(path));
        QCOMPARE(net.errorString(), "Error open file " + path + ": " + probe.errorString());
        QCOMPARE(net.children().size(), 2);
        // Starts as true so that the false checked below must have been written by the call.
        bool ok = true;
        // Calls load() by name through the meta-object system, as scripts or other loosely bound
        // callers would. Both forms must resolve: with the joining flag here, and with the path
        // alone below.
        QVERIFY(QMetaObject::invokeMethod(&net, "load", Q_RETURN_ARG(bool, ok),
                                          Q_ARG(QString, path), Q_ARG(bool, true)));
        QVERIFY(!ok);
        QVERIFY(
            QMetaObject::invokeMethod(&net, "load", Q_RETURN_ARG(bool, ok),
                                      Q_ARG(QString, KavTest::fixturePath("network-full.xml"))));
        QVERIFY(ok);
        // A successful load clears the message that the failed ones left.
        QCOMPARE(net.errorString(), QString());
    }

    void messagesFollowTranslation()
    {
        auto *translator = new QTranslator(QCoreApplication::instance());
        QVERIFY(translator->load(QStringLiteral(KAV_QM_DIR "/qt5qkavrela_ru.qm")));
        QCoreApplication::installTranslator(translator);
        Network net;
        const bool loaded = loadText(net, "<Network version=\"0.9\"/>");
        // The message is copied and the translator removed before the first check on them. A
        // failed QVERIFY or QCOMPARE returns from the function at once, and an installed
        // translator would then change the messages that later tests compare.
        const QString message = net.errorString();
        QCoreApplication::removeTranslator(translator);
        delete translator;
        QVERIFY(!loaded);
        QCOMPARE(message, QString::fromUtf8("0.9 - неподдерживаемая версия сети"));
        // With the translator removed, the class name is back to its source text.
        QCOMPARE(PolygonObject(nullptr).className(), QStringLiteral("Polygon"));
    }

    // A failed 0.10 document must not leave the network reading local metres
    // as longitude and latitude.
    void failedOldDocumentResetsVersion()
    {
        Network net;
        // The first point is good and the second lacks its position, so the load fails after the
        // old version has already been accepted and a coordinate read.
        QVERIFY(!loadText(net, "<Network version=\"0.10\"><PointObject id=\"1\" pos=\"37.6,55.7\"/>"
                               "<PointObject id=\"2\"/></Network>"));
        QCOMPARE(net.version(), 11);
        QVERIFY(!net.needCoordTransform());
        // The joining load is the real check: with the old version still in force, 100,200 would
        // be taken for degrees and converted. It must arrive unchanged.
        QVERIFY(loadText(net, networkDocument("<PointObject id=\"5\" pos=\"100,200\"/>"), true));
        QCOMPARE(posOf(net.findObject(5)), QPointF(100, 200));
        net.clear();
        QCOMPARE(net.version(), 11);
    }

    void rootAttributes()
    {
        Network net;
        QVERIFY(loadText(net, networkDocument(points(1), " name=\"Main\" new_item_id=\"-7\" "
                                                         "author=\"Ann\" empty=\"\" "
                                                         "bound=\"1.5,2 3,4\"")));
        QCOMPARE(net.objectName(), QStringLiteral("Main"));
        // The name and the id counter are consumed by the network itself, and other attributes
        // become dynamic properties. The one with an empty value creates no property at all, and
        // bound stays plain text.
        QCOMPARE(net.dynamicPropertyNames(), (QList<QByteArray>{"author", "bound"}));
        QCOMPARE(net.property("author").toString(), QStringLiteral("Ann"));
        QCOMPARE(net.property("bound").toString(), QStringLiteral("1.5,2 3,4"));
        auto *added = new KavTest::TObj;
        net.addItem(added, 0);
        // The counter holds the next id to hand out, not the last one used, so the first added
        // object gets -7 itself.
        QCOMPARE(added->id(), -7);

        // A larger counter in the document does not raise the network's.
        Network other;
        QVERIFY(loadText(other, networkDocument(points(1), " new_item_id=\"5\"")));
        auto *next = new KavTest::TObj;
        other.addItem(next, 0);
        // New objects take negative ids, starting at -1 when the document gives no lower counter.
        // The 5 in the document is ignored; adopting it would hand out ids that can collide with
        // those of stored objects.
        QCOMPARE(next->id(), -1);

        // A joining load takes none of them.
        QVERIFY(loadText(other,
                         networkDocument(QByteArray(), " name=\"Main\" new_item_id=\"-70\" "
                                                       "author=\"Ann\" bound=\"1,2 3,4\""),
                         true));
        QCOMPARE(other.objectName(), QString());
        QVERIFY(other.dynamicPropertyNames().isEmpty());

        // The attributes of one document do not reach the next one.
        QVERIFY(loadText(net, networkDocument(points(1))));
        QCOMPARE(net.objectName(), QString());
        QVERIFY(net.dynamicPropertyNames().isEmpty());
    }

    // The flags column is what changesFlags() must return for the polygon after the load: 0 when
    // full_data is true in any letter case, 1 when it is absent or any other text. The last row
    // shows that a joining load honours the attribute as well.
    void fullDataReachesReaders_data()
    {
        QTest::addColumn<QByteArray>("root");
        QTest::addColumn<bool>("join");
        QTest::addColumn<int>("flags");
        QTest::newRow("absent") << QByteArray() << false << 1;
        QTest::newRow("true") << QByteArray(" full_data=\"true\"") << false << 0;
        QTest::newRow("any case") << QByteArray(" full_data=\"TRUE\"") << false << 0;
        QTest::newRow("other text") << QByteArray(" full_data=\"yes\"") << false << 1;
        QTest::newRow("joining") << QByteArray(" full_data=\"true\"") << true << 0;
    }
    void fullDataReachesReaders()
    {
        QFETCH(QByteArray, root);
        QFETCH(bool, join);
        QFETCH(int, flags);
        Network net;
        QVERIFY(loadText(
            net, networkDocument("<PolygonObject id=\"2\" shape=\"0,0 1,0 1,1\"/>", root), join));
        QCOMPARE(net.findObject(2)->changesFlags(), flags);
    }

    void elementDispatch()
    {
        Network net;
        QVERIFY(loadText(net, networkDocument("<PointObject id=\"3\" pos=\"1,2\"/>"
                                              "<node id=\"40\" x=\"1\"/>"
                                              "<PointObject id=\"3\" pos=\"5,6\" type=\"b\"/>"
                                              "<PolygonObject id=\"9\"/>")));
        // Four elements make three objects, because the second element with id 3 is read into the
        // object the first one made. Its position and type replace or add to what was there.
        QCOMPARE(net.children().size(), 3);
        NetObject *point = net.findObject(3);
        QCOMPARE(posOf(point), QPointF(5, 6));
        QCOMPARE(point->property("type").toString(), QStringLiteral("b"));
        // An element of no class is a custom object with the element's id.
        auto *custom = qobject_cast<CustomObject *>(net.findObject(40));
        QVERIFY(custom);
        QCOMPARE(custom->objectName(), QStringLiteral("node"));
        QVERIFY(qobject_cast<PolygonObject *>(net.findObject(9)));
        // Objects of a plain load are not new, except for the classes that
        // keep no snapshot.
        QVERIFY(!point->isNew());
        QVERIFY(custom->isNew());
        QVERIFY(net.findObject(9)->isNew());
    }

    // Custom objects keep the ids their elements give them, wherever they
    // stand, as long as no other object of the document has the id: an
    // object of a listed class keeps its id, before or after the custom
    // element, and the custom object takes a fresh one; of two custom
    // elements with one id the first keeps it, and each makes its own
    // object. None of this is a duplicate to warn about. "fresh" stands for
    // an id the network handed out.
    void customObjectsKeepTheirIds_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Each entry is the element name, then the id or the word fresh, then the value of n if
        // the element has one. Entries are compared in the order in which the objects are listed.
        QTest::addColumn<QStringList>("customs");
        QTest::addColumn<QList<int>>("points");
        QTest::newRow("top level") << QByteArray("<Tag id=\"12\"/>") << QStringList{"Tag 12"}
                                   << QList<int>{};
        QTest::newRow("nested")
            << QByteArray("<PointObject id=\"3\" pos=\"1,2\"><A id=\"7\"><B id=\"8\"/>"
                          "<C/></A></PointObject>")
            << QStringList{"A 7", "B 8", "C fresh"} << QList<int>{3};
        QTest::newRow("taken by a later object")
            << QByteArray("<Tag id=\"5\"/><PointObject id=\"5\" pos=\"1,2\"/>")
            << QStringList{"Tag fresh"} << QList<int>{5};
        QTest::newRow("taken by a later nested object")
            << QByteArray("<PointObject id=\"1\" pos=\"1,2\"><A id=\"2\"/></PointObject>"
                          "<PointObject id=\"2\" pos=\"1,2\"/>")
            << QStringList{"A fresh"} << QList<int>{1, 2};
        QTest::newRow("taken by an earlier object")
            << QByteArray("<PointObject id=\"5\" pos=\"1,2\"/><Tag id=\"5\"/>")
            << QStringList{"Tag fresh"} << QList<int>{5};
        // The attribute n tells the two apart, since both have the same name and id; the result
        // shows that the first in the document keeps the id.
        QTest::newRow("two top-level elements, one id")
            << QByteArray("<Tag id=\"6\" n=\"1\"/><Tag id=\"6\" n=\"2\"/>")
            << QStringList{"Tag 6 1", "Tag fresh 2"} << QList<int>{};
        QTest::newRow("two nested elements, one id")
            << QByteArray("<PointObject id=\"1\" pos=\"1,2\"><A id=\"6\" n=\"1\"/></PointObject>"
                          "<PointObject id=\"2\" pos=\"1,2\"><A id=\"6\" n=\"2\"/></PointObject>")
            << QStringList{"A 6 1", "A fresh 2"} << QList<int>{1, 2};
    }
    void customObjectsKeepTheirIds()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, customs);
        QFETCH(QList<int>, points);
        Network net;
        QSignalSpy warnings(&net, &Network::warning);
        // The counter starts at -1 and the ids in the rows are positive, so the sign alone tells
        // an id the network handed out from one read from the document.
        QVERIFY2(loadText(net, networkDocument(body, " new_item_id=\"-1\"")),
                 qPrintable(net.errorString()));
        QStringList read;
        for (NetObject *obj : KavTest::objectsOf(net, "Kavrela::CustomObject")) {
            // Looking the object up by its id must lead back to it. If two objects shared an id,
            // one of them would fail here.
            QCOMPARE(net.findObject(obj->id()), obj);
            QString text = obj->objectName() + ' '
                           + (obj->id() < 0 ? QStringLiteral("fresh") : QString::number(obj->id()));
            if (obj->property("n").isValid())
                text += ' ' + obj->property("n").toString();
            read << text;
        }
        QCOMPARE(read, customs);
        QList<int> pointIds;
        for (NetObject *obj : KavTest::objectsOf(net, "Kavrela::PointObject"))
            pointIds << obj->id();
        QCOMPARE(pointIds, points);
        QCOMPARE(warnings.count(), 0);
    }

    // Measured counts read from a document and written again keep their
    // ids: an unchanged document saves the same at every open.
    void countsSaveTheSameEveryTime()
    {
        const QByteArray document = networkDocument(
            "<PointObject id=\"1\" pos=\"0,0\"/>\n"
            "<DayGroup id=\"20\" group_name=\"Weekdays\"><Intensity id=\"21\" time=\"07:00\" "
            "duration=\"60\" node=\"1\"><FromEdge id=\"22\" edge_id=\"3\"><ToEdge id=\"23\" "
            "edge_id=\"4\">12</ToEdge><ToEdge id=\"24\" edge_id=\"5\">7</ToEdge></FromEdge>"
            "<FromEdge id=\"25\" edge_id=\"6\"><ToEdge id=\"26\" edge_id=\"3\">4</ToEdge>"
            "</FromEdge></Intensity></DayGroup>\n",
            " new_item_id=\"-1\"");
        Network first;
        QVERIFY(loadText(first, document));
        // This first save is the reference for the second round, rather than the source text,
        // whose layout the writer need not repeat.
        const QByteArray saved = KavTest::saveWhole(first);
        // The space before id in the searched text keeps edge_id attributes from matching.
        for (int id = 20; id <= 26; ++id)
            QVERIFY2(saved.contains(" id=\"" + QByteArray::number(id) + '"'), saved.constData());
        Network second;
        QVERIFY(loadText(second, saved));
        QCOMPARE(KavTest::saveWhole(second), saved);
    }

    void plainLoadHooks()
    {
        QStringList log;
        HookNetwork net(&log);
        net.log = &log;
        QVERIFY(loadText(net, networkDocument(points(1)), true));
        net.findObject(1)->setObjectName("old");
        // Marks the network as changed so that the plain load has a state to reset; the expected
        // changed(false) entry depends on it.
        net.setChanged(true);
        log.clear();
        QVERIFY(loadText(net, networkDocument(points(3))));
        // The old object goes first, then the changed state is reset, and the hook comes last. Two
        // things must be absent: additions for the three points, and any change caused by the hook
        // setting a property on object 3.
        QCOMPARE(log, (QStringList{"objectRemoved old", "onRemoveObject old", "changed(false)",
                                   "afterLoad"}));
        QVERIFY(!net.isChanged());
        QCOMPARE(net.findObject(3)->property("type").toString(),
                 QStringLiteral("changed in afterLoad"));
        // From now on changes arrive.
        log.clear();
        net.findObject(2)->pos();
        net.findObject(2)->setProperty("pos", QPointF(8, 8));
        // The double space is the empty name of the point. The final 1 is not its id, as the
        // object changed here has id 2.
        QCOMPARE(log, (QStringList{"objectChanged  1", "changed(true)"}));
    }

    void joiningLoadReadsExistingObjectsInPlace()
    {
        QStringList log;
        RecordingNetwork net(&log);
        QVERIFY(loadText(net, networkDocument("<PointObject id=\"1\" name=\"one\" pos=\"1,1\"/>"
                                              "<PointObject id=\"2\" name=\"two\" pos=\"2,2\"/>")));
        NetObject *one = net.findObject(1);
        log.clear();
        QVERIFY(loadText(net,
                         networkDocument("<PointObject id=\"1\" name=\"one\" pos=\"9,9\"/>"
                                         "<PointObject id=\"3\" name=\"three\" pos=\"3,3\"/>"),
                         true));
        // The pointer is the same as before the load: the object was read in place, so references
        // held elsewhere stay valid.
        QCOMPARE(net.findObject(1), one);
        QCOMPARE(posOf(one), QPointF(9, 9));
        // Changes to existing objects are announced before additions. Object 2 is missing from the
        // joined document, and nothing is logged for it: a joining load does not remove what the
        // document leaves out.
        QCOMPARE(log, (QStringList{"objectChanged one 1", "changed(true)", "afterObjectAdded three",
                                   "objectAdded three"}));
        QVERIFY(!one->isNew());
        QVERIFY(net.findObject(3)->isNew());
        QCOMPARE(net.findObject(3)->toVariantMap(true, false).value("pos").toString(),
                 QStringLiteral("POINT(3.00 3.00)"));

        // A new object read again stays new with everything to report.
        QVERIFY(loadText(net, networkDocument("<PointObject id=\"3\" pos=\"4,4\"/>"), true));
        QVERIFY(net.findObject(3)->isNew());
        QCOMPARE(net.findObject(3)->toVariantMap(true, false).value("pos").toString(),
                 QStringLiteral("POINT(4.00 4.00)"));
    }

    // A joining load serves paste, undo and import into a network that is
    // being edited: when it fails, the network is as it was.
    void failedJoiningLoadLeavesNetworkAsItWas()
    {
        QStringList log;
        RecordingNetwork net(&log);
        QVERIFY(loadText(net, networkDocument("<PointObject id=\"1\" name=\"p1\" pos=\"1,1\"/>"
                                              "<PolygonObject id=\"2\" name=\"lake\"/>"
                                              "<Foo name=\"kept\"/>")));
        QVERIFY(!net.geoUtil()->isInit());
        log.clear();
        // The failing element is the last, so by then an existing point has been moved, new
        // objects created at the top level and nested, and a child put under an existing polygon.
        // Each of these has to be undone. With two rows before the body, the sixth element is on
        // row 8.
        const QByteArray document =
            networkDocument("<PointObject id=\"1\" name=\"p1\" pos=\"9,9\"/>\n"
                            "<PointObject id=\"10\" name=\"p10\" pos=\"1,1\"/>\n"
                            "<Bar><Baz/></Bar>\n"
                            "<PolygonObject id=\"2\" name=\"lake\"><New/></PolygonObject>\n"
                            "<PolygonObject id=\"11\" name=\"poly11\"><Child/></PolygonObject>\n"
                            "<PointObject id=\"12\" name=\"p12\"/>\n",
                            QByteArray(" proj_str=\"") + tmercA + "\"");
        QVERIFY(!loadText(net, document, true));
        QCOMPARE(net.errorString(),
                 QStringLiteral("PointObject (row 8, column 33): 'pos' attribute not defined"));
        QCOMPARE(net.findObject(10), nullptr);
        QCOMPARE(net.findObject(11), nullptr);
        QCOMPARE(net.findObject(12), nullptr);
        QVERIFY(net.findObject(1));
        QCOMPARE(posOf(net.findObject(1)), QPointF(1, 1));
        QVERIFY(net.findObject(2));
        QVERIFY(net.findObject(2)->children().isEmpty());
        // The point, the polygon and the custom object from the first load, with nothing from the
        // failed document beside them.
        QCOMPARE(net.children().size(), 3);
        QCOMPARE(KavTest::objectsOf(net, "Kavrela::CustomObject").size(), 1);
        QCOMPARE(KavTest::objectsOf(net, "Kavrela::CustomObject").first()->objectName(),
                 QStringLiteral("Foo"));
        // Nothing was announced, and the projection of the document was not
        // adopted.
        QCOMPARE(log, QStringList());
        QVERIFY(net.priv()->removedIds.isEmpty());
        QVERIFY(!net.geoUtil()->isInit());
        // The report of changes must not list the points that were created and then dropped, or
        // they would be sent on as additions.
        QVERIFY(net.toDiff(false).value("point_object").toMap().value("add").isNull());
    }

    void breakFromProgressSlot()
    {
        Network net;
        QVERIFY(loadText(net, networkDocument(points(1))));
        int calls = 0;
        int breakAt = 5;
        // The slot runs directly inside the load, as sender and receiver share a thread, so
        // breakLoad() is called while the document is being read.
        connect(&net, &Network::loadProgress, this, [&](qlonglong, int, int) {
            if (++calls == breakAt)
                net.breakLoad();
        });
        QVERIFY(!loadText(net, networkDocument(points(10))));
        // The count stops at the signal that asked for the break: no further progress is reported
        // after the request.
        QCOMPARE(calls, 5);
        QCOMPARE(net.errorString(), QStringLiteral("Loading breaked"));
        QVERIFY(net.children().isEmpty());

        // The request does not outlive the load; outside a load and in a
        // joining load it does nothing.
        breakAt = -1;
        net.breakLoad();
        QVERIFY(loadText(net, networkDocument(points(10))));
        calls = 0;
        breakAt = 2;
        // The second progress signal does ask for a break, yet the load completes. Ten of the
        // points are read into existing objects and two are added, which makes 12.
        QVERIFY(loadText(net, networkDocument(points(12)), true));
        QCOMPARE(net.children().size(), 12);
    }

    void progressFollowsTheDocument()
    {
        Network net;
        QList<qlonglong> offsets;
        connect(&net, &Network::loadProgress, this, [&](qlonglong offset, int updated, int total) {
            // A failed comparison here returns from the lambda alone, but QtTest still records it
            // as a failure of the test.
            QCOMPARE(updated, 0);
            QCOMPARE(total, 0);
            offsets.append(offset);
        });
        const QByteArray document = networkDocument(points(3));
        QVERIFY(loadText(net, document));
        QVERIFY(offsets.size() >= 5);
        for (int i = 1; i < offsets.size(); ++i)
            QVERIFY(offsets.at(i) >= offsets.at(i - 1));
        // The final offset is the length of the whole text counted in QString characters. For text
        // outside ASCII this differs from the number of bytes.
        QCOMPARE(offsets.last(), qlonglong(QString::fromUtf8(document).size()));
    }

    void oldDocumentConverted()
    {
        Network net;
        QVERIFY(net.load(KavTest::fixturePath("network-v010.xml")));
        QCOMPARE(net.version(), 11);
        QVERIFY(!net.needCoordTransform());
        QCOMPARE(QByteArray(net.geoUtil()->projectionStr()), QByteArray(tmercA));
        GeoUtil reference;
        reference.setProjectionStr(tmercA);
        // Points in degrees are given as longitude, then latitude. This one lies about 104 m west
        // and 246 m north of the base point, and the expected value comes from a separate GeoUtil,
        // not from the network under test.
        const QPointF point = reference.geoToXY(QPointF(37.61834, 55.75221));
        QVERIFY2(near(posOf(net.findObject(2)), point), describe(posOf(net.findObject(2))));
        const GeoShape &shape = net.findObject(1)->shape();
        QCOMPARE(shape.size(), 4);
        QVERIFY(near(shape.at(2), reference.geoToXY(QPointF(37.6250, 55.7530))));
        // Local metres near the base point, not degrees.
        QVERIFY(qAbs(shape.at(0).x() - 62.7) < 1 && qAbs(shape.at(0).y() - 111.3) < 1);
    }

    void oldDocumentWithoutProjection()
    {
        Network net;
        QVERIFY(net.load(KavTest::fixturePath("network-v010-auto.xml")));
        // The first point converted becomes the base point of the plane.
        QVERIFY(near(net.findObject(1)->shape().at(0), QPointF(0, 0), 1e-3));
        QVERIFY(QByteArray(net.geoUtil()->projectionStr()).startsWith("+proj=tmerc"));
        // The projection chosen during the conversion has to be written out, because the saved
        // coordinates are metres from its base point and have no place on the map without it.
        const QByteArray saved = KavTest::saveWhole(net);
        QVERIFY(saved.contains(" proj_str=\"+proj=tmerc"));
    }

    void joiningOtherProjectionConverts()
    {
        Network net;
        QVERIFY(loadText(
            net, networkDocument(QByteArray(), QByteArray(" proj_str=\"") + tmercA + "\"")));
        QVERIFY(
            loadText(net,
                     networkDocument("<PointObject id=\"4\" pos=\"100,200\"/>"
                                     "<PolygonObject id=\"5\" shape=\"100,200 300,200 300,400\"/>",
                                     QByteArray(" proj_str=\"") + tmercB + "\""),
                     true));
        GeoUtil a, b;
        a.setProjectionStr(tmercA);
        b.setProjectionStr(tmercB);
        // The expected path goes from plane B to degrees and on to plane A. The origin of B is
        // some 1883 m east and 1114 m north of that of A, so 100,200 ends up at roughly 1983,1314.
        // The tolerance of a millimetre allows for rounding in the conversions.
        const QPointF expected = a.geoToXY(b.xyToGeo(QPointF(100, 200)));
        QVERIFY2(near(posOf(net.findObject(4)), expected, 1e-3),
                 describe(posOf(net.findObject(4))));
        QVERIFY(near(net.findObject(5)->shape().at(0), expected, 1e-3));
        QVERIFY(!net.needCoordTransform());
        // The network keeps its own projection; the one in the joined document serves to convert
        // its coordinates and is then dropped.
        QCOMPARE(QByteArray(net.geoUtil()->projectionStr()), QByteArray(tmercA));
        // The source projection is geographic again.
        QVERIFY(
            near(net.geoUtil()->geoToXY(QPointF(37.65, 55.76)), a.geoToXY(QPointF(37.65, 55.76))));
    }

    void joiningWithoutProjectionReadsGeographic()
    {
        Network net;
        QVERIFY(loadText(
            net, networkDocument(QByteArray(), QByteArray(" proj_str=\"") + tmercA + "\"")));
        // The document has no projection while the network has one, so its positions are taken as
        // longitude and latitude and projected onto the network's plane.
        QVERIFY(
            loadText(net, networkDocument("<PointObject id=\"4\" pos=\"37.63,55.751\"/>"), true));
        GeoUtil a;
        a.setProjectionStr(tmercA);
        QVERIFY(near(posOf(net.findObject(4)), a.geoToXY(QPointF(37.63, 55.751))));
    }

    void joiningIntoNetworkWithoutProjectionAdoptsIt()
    {
        Network net;
        QVERIFY(loadText(net,
                         networkDocument("<PointObject id=\"4\" pos=\"100,200\"/>",
                                         QByteArray(" proj_str=\"") + tmercB + "\""),
                         true));
        // An exact comparison, because with no projection in the network before the load there is
        // nothing to convert between.
        QCOMPARE(posOf(net.findObject(4)), QPointF(100, 200));
        QCOMPARE(QByteArray(net.geoUtil()->projectionStr()), QByteArray(tmercB));
    }

    // A projection text that the projection service rejects does not fail the
    // load and is written back: the georeference of the network survives.
    void rejectedProjectionKept()
    {
        const QByteArray bad = "+proj=nonsense +lat_0=1";
        Network net;
        // Both expectations must be set before the load that prints the messages. QtTest also
        // fails the test if an expected message does not appear, so the warnings themselves are
        // part of what is checked. The backslashes escape the bracket and the plus sign in the
        // pattern.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("pj_init_plus\\(\\+proj=nonsense"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Network::load: projection .*nonsense"));
        QVERIFY(loadText(net, networkDocument("<PointObject id=\"4\" pos=\"100,200\"/>",
                                              " proj_str=\"" + bad + "\"")));
        QCOMPARE(net.errorString(), QString());
        QVERIFY(!net.geoUtil()->isInit());
        QCOMPARE(posOf(net.findObject(4)), QPointF(100, 200));
        QVERIFY(KavTest::saveWhole(net).contains(" proj_str=\"" + bad + "\""));
        // A partial save carries the rejected text too, so objects copied out of the network do
        // not lose their georeference.
        QVERIFY(
            KavTest::savePartial(net, {net.findObject(4)}).contains(" proj_str=\"" + bad + "\""));
        // A usable projection replaces it; clearing forgets it.
        net.setProjectionBasePoint(37.6, 55.7);
        QVERIFY(!KavTest::saveWhole(net).contains("nonsense"));
        net.clear();
        // Neither the rejected text nor the usable projection set after it survives clear(), so no
        // proj_str attribute is written at all.
        QVERIFY(!KavTest::saveWhole(net).contains("proj_str"));
    }
};

// The include that follows is needed because a class with Q_OBJECT is defined in a source file and
// not in a header: its generated code must be compiled here, after the class definition.
KAV_TEST(TestDocumentReading)
#include "tst_documentread.moc"
