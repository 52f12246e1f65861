// Polygon and point objects, and reading an element again into an existing
// object.
#include "testregistry.h"

#include "documenttest.h"

#include "model/polygonobject.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Kavrela;
using KavTest::loadText;
using KavTest::networkDocument;
using KavTest::writeDocument;

namespace {

// Tests polygon and point objects built directly, read by the factory of a table row, or loaded as
// whole documents into a Network. Failed reads throw a QString, which is caught and returned as a
// value to compare. Many tests depend on the order of setters and getters: a geometry change sets
// a flag and emits changed, later changes stay silent while the flag is set, and reading the value
// clears it. The last class loads a second document into the same network and compares the object
// with one read into an empty network.
template <class F> QString thrown(F call)
{
    try {
        call();
    } catch (const QString &error) {
        return error;
    }
    // An empty result means that nothing was thrown, so a test expecting an error text also fails
    // when the read succeeds.
    return QString();
}

// Reads the first element below the root with the factory of a table row.
NetObject *readWithRow(int row, const QByteArray &document, Network *network = nullptr,
                       bool fullData = false)
{
    QXmlStreamReader reader(document);
    KavTest::startAtFirstChild(reader);
    // An element with another name gives null, and a bad attribute throws. The tests that keep the
    // object hold it in a QScopedPointer, so it is deleted even when a check returns early.
    return netObjectTypes[row].fromStream(reader, network, fullData);
}

// Zero-based rows of netObjectTypes. They have to follow the table: a type inserted before
// PolygonObject would make row 8 select another factory. Both identities tests check that the row
// still fits.
const int polygonRow = 8;
const int pointRow = 9;

} // namespace

class TestPolygonObject : public QObject
{
    Q_OBJECT
private slots:
    void identities()
    {
        PolygonObject polygon(nullptr);
        QCOMPARE(PolygonObject::tag(), QStringLiteral("PolygonObject"));
        // Equal addresses show that tag() returns a reference to one shared string and does not
        // build a new one per call.
        QCOMPARE(&PolygonObject::tag(), &PolygonObject::tag());
        QCOMPARE(polygon.jsonTag(), QStringLiteral("polygon"));
        QCOMPARE(polygon.className(), QStringLiteral("Polygon"));
        QCOMPARE(polygon.property("className").toString(), QStringLiteral("Polygon"));
        QCOMPARE(polygon.metaObject()->userProperty().name(), "className");
        QCOMPARE(polygon.backgroundColor(), QStringLiteral("#50A0A0A4"));
        QCOMPARE(polygon.borderColor(), QStringLiteral("#FF000000"));
        QVERIFY(polygon.shape().isEmpty());
        QCOMPARE(polygon.changesFlags(), 0);
        QVERIFY(netObjectTypes[polygonRow].fromStream == &PolygonObject::fromStream);
        const QMetaEnum flags = QMetaEnum::fromType<PolygonObject::ChangesFlag>();
        // The lookup by name needs the enum to be registered with the meta-object system. The
        // value 1 is also the plain number that later tests compare flags with.
        QCOMPARE(flags.keyToValue("dfAll"), 1);
    }

    void colours_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("border");
        QTest::newRow("absent") << QByteArray() << "#50A0A0A4"
                                << "#FF000000";
        // An attribute that is present but empty counts as absent, so the default colour stays.
        QTest::newRow("empty") << QByteArray(" background=\"\" border=\"\"") << "#50A0A0A4"
                               << "#FF000000";
        // A text that begins with a digit gets a hash in front: 50A0A0A4 becomes #50A0A0A4.
        QTest::newRow("without hash")
            << QByteArray(" background=\"50A0A0A4\" border=\"00102030\"") << "#50A0A0A4"
            << "#00102030";
        // A text that begins with a letter is kept as it is. That holds for the colour name red,
        // but also for A0A0A0A4, although it consists of eight hex digits.
        QTest::newRow("letter first")
            << QByteArray(" background=\"A0A0A0A4\" border=\"red\"") << "A0A0A0A4"
            << "red";
        QTest::newRow("with hash") << QByteArray(" background=\"#11223344\"") << "#11223344"
                                   << "#FF000000";
    }
    void colours()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(QString, background);
        QFETCH(QString, border);
        QScopedPointer<NetObject> obj(readWithRow(
            polygonRow, networkDocument("<PolygonObject id=\"4\"" + attributes + "/>")));
        auto *polygon = qobject_cast<PolygonObject *>(obj.data());
        QVERIFY(polygon);
        QCOMPARE(polygon->backgroundColor(), background);
        QCOMPARE(polygon->borderColor(), border);
        QCOMPARE(polygon->property("backgroundColor").toString(), background);
        // Both attributes are taken as the polygon's own values. If one were treated as unknown,
        // it would show up here as a dynamic property.
        QVERIFY(polygon->dynamicPropertyNames().isEmpty());
    }

    void written()
    {
        PolygonObject polygon(nullptr);
        polygon.setBackgroundColorRgba("#01020304");
        polygon.setBorderColor("#05060708");
        // The empty name and the empty shape are left out, while the id is written even when it is
        // 0.
        QCOMPARE(writeDocument({&polygon}),
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Network>\n"
                 "    <PolygonObject id=\"0\" background=\"#01020304\" border=\"#05060708\"/>\n"
                 "</Network>\n");
        // Coordinates are written with two decimals. 10.125 is exact in binary, so it is a true
        // tie, and it has to come out as 10.13.
        polygon.setShape(GeoShape(QVector<QPointF>{{0, 0}, {10.125, 0}, {10, -5.5}}));
        polygon.setObjectName("Area");
        QCOMPARE(writeDocument({&polygon}),
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Network>\n"
                 "    <PolygonObject name=\"Area\" id=\"0\" shape=\"0.00,0.00 10.13,0.00 "
                 "10.00,-5.50\" background=\"#01020304\" border=\"#05060708\"/>\n"
                 "</Network>\n");
    }

    void geometryChanges()
    {
        PolygonObject polygon(nullptr);
        // The signal is found by its text, so the argument types must be spelled as in the
        // declaration. With a wrong spelling the spy is invalid and counts nothing.
        QSignalSpy changes(&polygon, SIGNAL(changed(NetObject *, int)));
        const GeoShape square(QVector<QPointF>{{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        QVERIFY(polygon.setShape(square));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(1).toInt(), int(PolygonObject::dfOwnGeometry));
        // Setting an equal shape returns false. The flag of the first setShape is still set at
        // this point, because nothing has read the shape yet.
        QVERIFY(!polygon.setShape(square));
        polygon.translate(QPointF(2, 3));
        QCOMPARE(changes.count(), 1); // the change is still pending
        // This read returns the moved point and also clears the flag, which is why the next line
        // finds 0.
        QCOMPARE(polygon.shape().first(), QPointF(2, 3));
        QCOMPARE(polygon.changesFlags(), 0);
        polygon.translate(QPointF(1, 1));
        polygon.translate(QPointF(1, 1));
        // Two moves add one signal: the first finds the flag clear and emits, the second finds it
        // set.
        QCOMPARE(changes.count(), 2);
        // (2,3) moved twice by (1,1) gives (4,5). The read clears the flag again, so a signal from
        // the colour setter below would be counted.
        QCOMPARE(polygon.shape().first(), QPointF(4, 5));
        // Colours are no geometry and report nothing.
        polygon.setBackgroundColor("#00000000");
        QCOMPARE(changes.count(), 2);
    }

    void readingMarksGeometryWithoutFullData_data()
    {
        QTest::addColumn<bool>("fullData");
        QTest::newRow("without full data") << false;
        QTest::newRow("full data") << true;
    }
    void readingMarksGeometryWithoutFullData()
    {
        QFETCH(bool, fullData);
        QScopedPointer<NetObject> obj(readWithRow(
            polygonRow, networkDocument("<PolygonObject id=\"4\" shape=\"0,0 1,0 1,1\"/>"), nullptr,
            fullData));
        // Reading a shape leaves the geometry flag set only without full data.
        QCOMPARE(obj->changesFlags(), fullData ? 0 : 1);
        // No value of its own reaches the snapshot: the polygon stays new.
        QVERIFY(obj->isNew());
        // Even the id 4 is missing from the map of an object that is still new.
        QCOMPARE(obj->toVariantMap(false, false), QVariantMap());
    }

    void badShapeTextGivesEmptyPolygon()
    {
        // The warning is expected: the test fails if it does not appear. One bad part, here "x,1",
        // discards the whole shape, including the valid first point.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("GeoShape::fromString"));
        QScopedPointer<NetObject> obj(readWithRow(
            polygonRow, networkDocument("<PolygonObject id=\"4\" shape=\"0,0 x,1\"/>")));
        QVERIFY(obj->shape().isEmpty());
    }
};

class TestPointObject : public QObject
{
    Q_OBJECT
private slots:
    void identities()
    {
        QScopedPointer<NetObject> obj(
            readWithRow(pointRow, networkDocument("<PointObject id=\"3\" pos=\"1,2\"/>")));
        QVERIFY(obj);
        QCOMPARE(obj->metaObject()->className(), "Kavrela::PointObject");
        QCOMPARE(obj->jsonTag(), QStringLiteral("point_object"));
        // Unlike the polygon, the point has no className property of its own.
        QCOMPARE(obj->metaObject()->indexOfProperty("className"), -1);
        QCOMPARE(netObjectTypes[pointRow].tag, QStringLiteral("PointObject"));
        // Names compare exactly.
        QCOMPARE(readWithRow(pointRow, networkDocument("<pointObject id=\"3\" pos=\"1,2\"/>")),
                 nullptr);
    }

    void posRequired_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QString>("error");
        // The position in the error is the end of the start tag. The element stands on row 3 and
        // is 21 characters long; adding pos="4" with its leading space makes 29, and "4,y" makes
        // 31.
        QTest::newRow("missing") << QByteArray("<PointObject id=\"3\"/>")
                                 << "PointObject (row 3, column 21): 'pos' attribute not defined";
        QTest::newRow("one part") << QByteArray("<PointObject id=\"3\" pos=\"4\"/>")
                                  << "PointObject (row 3, column 29): 'pos' attribute is invalid";
        QTest::newRow("not a number")
            << QByteArray("<PointObject id=\"3\" pos=\"4,y\"/>")
            << "PointObject (row 3, column 31): 'pos' attribute is invalid";
    }
    void posRequired()
    {
        QFETCH(QByteArray, element);
        QFETCH(QString, error);
        QCOMPARE(thrown([&] { readWithRow(pointRow, networkDocument(element)); }), error);
    }

    void written()
    {
        // A type attribute given as empty text is kept and written back. The position is
        // reformatted to two decimals, so 1.5 becomes 1.50.
        QScopedPointer<NetObject> obj(readWithRow(
            pointRow, networkDocument("<PointObject id=\"3\" pos=\"1.5,-2\" type=\"\"/>")));
        QCOMPARE(writeDocument({obj.data()}),
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Network>\n"
                 "    <PointObject id=\"3\" pos=\"1.50,-2.00\" type=\"\"/>\n</Network>\n");
    }

    void setters()
    {
        QScopedPointer<NetObject> obj(
            readWithRow(pointRow, networkDocument("<PointObject id=\"3\" pos=\"1,2\"/>")));
        QSignalSpy posSpy(obj.data(), SIGNAL(posChanged(QVariant)));
        QSignalSpy typeSpy(obj.data(), SIGNAL(typeChanged(QVariant)));
        QSignalSpy changes(obj.data(), SIGNAL(changed(NetObject *, int)));
        obj->pos(); // consumes the change of the read
        // An equal position emits neither signal. This shows something only because the flag was
        // cleared before: with a pending flag, changed would stay silent anyway.
        obj->setProperty("pos", QPointF(1, 2));
        QCOMPARE(posSpy.count(), 0);
        QCOMPARE(changes.count(), 0);
        obj->setProperty("pos", QPointF(5, 6));
        QCOMPARE(posSpy.count(), 1);
        QCOMPARE(posSpy.at(0).at(0).value<QVariant>().toPointF(), QPointF(5, 6));
        QCOMPARE(changes.count(), 1);
        obj->setProperty("type", "stop");
        // typeChanged does not depend on the flag. It is emitted although the position change
        // before it is still pending and holds back changed.
        QCOMPARE(typeSpy.count(), 1);
        QCOMPARE(typeSpy.at(0).at(0).value<QVariant>().toString(), QStringLiteral("stop"));
        QCOMPARE(changes.count(), 1); // pending until read
        QCOMPARE(obj->property("type").toString(), QStringLiteral("stop"));
        QCOMPARE(obj->changesFlags(), 0); // reading the type consumes it as well
        obj->setProperty("type", "taxi");
        // The flag was cleared by reading the type, so this change is reported again: one signal
        // for the position, one for taxi.
        QCOMPARE(changes.count(), 2);
    }

    void readReportsGeometry_data()
    {
        QTest::addColumn<bool>("fullData");
        QTest::addColumn<int>("flagsAfter");
        QTest::newRow("without full data") << false << 1;
        QTest::newRow("full data") << true << 0;
    }
    void readReportsGeometry()
    {
        QFETCH(bool, fullData);
        QFETCH(int, flagsAfter);
        Network net;
        QVERIFY(loadText(net, networkDocument("<PointObject id=\"3\" pos=\"1,2\"/>")));
        NetObject *point = net.findObject(3);
        // The spies are created after the first load, so they count only what the second read into
        // the same point emits.
        QSignalSpy changes(point, SIGNAL(changed(NetObject *, int)));
        QSignalSpy posSpy(point, SIGNAL(posChanged(QVariant)));
        QXmlStreamReader reader(networkDocument("<PointObject id=\"3\" pos=\"7,8\"/>"));
        KavTest::startAtFirstChild(reader);
        point->load(reader, &net, fullData);
        // The signal is emitted once in both rows. Full data affects only whether the flag is
        // still set afterwards.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).value<NetObject *>(), point);
        QCOMPARE(changes.at(0).at(1).toInt(), 1);
        QCOMPARE(posSpy.count(), 1);
        QCOMPARE(point->changesFlags(), flagsAfter);
    }

    void variantMap()
    {
        QScopedPointer<NetObject> obj(readWithRow(
            pointRow, networkDocument("<PointObject id=\"3\" name=\"P\" pos=\"1,2\" type=\"bus\" "
                                      "color=\"red\"/>")));
        QVERIFY(!obj->isNew());
        // With the first argument true only changes are listed, and without changes the id is left
        // out as well.
        QCOMPARE(obj->toVariantMap(true, false), QVariantMap());
        // An attribute the type does not know, here color, goes into the nested map under props.
        // The position appears as text with two decimals.
        const QVariantMap full{{"name", "P"},
                               {"pos", "POINT(1.00 2.00)"},
                               {"type", "bus"},
                               {"props", QVariantMap{{"color", "red"}}},
                               {"id", 3}};
        QCOMPARE(obj->toVariantMap(false, false), full);
        obj->setProperty("type", "");
        obj->setProperty("pos", QPointF(1.001, 2));
        // An emptied text shows as a null value; a move below the written
        // precision is no change.
        QCOMPARE(obj->toVariantMap(true, true), (QVariantMap{{"type", QVariant()}, {"id", 3}}));
        // The call before passed true as its second argument and so took the current values into
        // the snapshot. Nothing is left to report.
        QCOMPARE(obj->toVariantMap(true, false), QVariantMap());
    }
};

// Reading an element into an existing object leaves it as reading the same
// element into a new object does: values the element does not carry return
// to their defaults, attributes and children it does not list are gone.
class TestReadAgainInPlace : public QObject
{
    Q_OBJECT
private slots:
    void sameAsFreshRead_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<int>("id");
        // The second element carries only the id, so name, shape, colours, zone, the Label child
        // and the text must all disappear.
        QTest::newRow("polygon")
            << QByteArray("<PolygonObject id=\"4\" name=\"Lake\" shape=\"0,0 5,0 5,5\" "
                          "background=\"#01020304\" border=\"#05060708\" zone=\"x\">"
                          "<Label id=\"-100\" lang=\"en\">Lake</Label>text</PolygonObject>")
            << QByteArray("<PolygonObject id=\"4\"/>") << 4;
        // depth is listed again and changes from 3 to 4, while name, zone and the child A are not
        // listed and go.
        QTest::newRow("polygon keeps listed values")
            << QByteArray("<PolygonObject id=\"4\" name=\"Lake\" zone=\"x\" depth=\"3\"><A/>"
                          "</PolygonObject>")
            << QByteArray("<PolygonObject id=\"4\" depth=\"4\" shape=\"1,1 2,2 3,1\"/>") << 4;
        QTest::newRow("point")
            << QByteArray("<PointObject id=\"4\" name=\"P\" pos=\"1,2\" type=\"bus\" color=\"r\">"
                          "<Photo file=\"a.jpg\"/>note</PointObject>")
            << QByteArray("<PointObject id=\"4\" pos=\"3,4\"/>") << 4;
        QTest::newRow("custom object")
            << QByteArray("<Foo id=\"-1\" a=\"1\" b=\"2\" name=\"n\">text<Bar x=\"1\"><Baz/></Bar>"
                          "</Foo>")
            << QByteArray("<Foo id=\"-1\" b=\"3\"/>") << -1;
    }
    void sameAsFreshRead()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(int, id);
        Network net;
        QVERIFY(loadText(net, networkDocument(first), true));
        // A QPointer becomes null when its object is destroyed, so the checks below notice if the
        // second load replaces the object.
        QPointer<NetObject> obj = net.findObject(id);
        QVERIFY(obj);
        QVERIFY(loadText(net, networkDocument(second), true));
        QCOMPARE(net.findObject(id), obj.data());
        // Unlisted children have to be gone as soon as the load returns; no event loop runs in
        // between.
        QCOMPARE(obj->children().size(), 0);

        // The reference: the second element alone, read into an empty network.
        Network fresh;
        QVERIFY(loadText(fresh, networkDocument(second), true));
        NetObject *expected = fresh.findObject(id);
        QVERIFY(expected);
        QCOMPARE(writeDocument({obj}), writeDocument({expected}));
        QCOMPARE(obj->objectName(), expected->objectName());
        // The lists are compared in order, so the remaining dynamic properties must also stand in
        // the same sequence as after a fresh read.
        QCOMPARE(obj->dynamicPropertyNames(), expected->dynamicPropertyNames());
        QCOMPARE(obj->extended(), QString());
        QCOMPARE(obj->shape(), expected->shape());
        QCOMPARE(obj->toVariantMap(false, false), expected->toVariantMap(false, false));
    }

    // Children that the element lists again are read in place; the others go.
    void listedChildrenReadInPlace()
    {
        Network net;
        QVERIFY(loadText(net,
                         networkDocument("<PolygonObject id=\"4\"><A k=\"1\"/><B/><C/>"
                                         "</PolygonObject>"),
                         true));
        NetObject *polygon = net.findObject(4);
        // The order of this list is relied on: A, B and C as they stand in the document.
        const QList<NetObject *> kids = polygon->findChildren<NetObject *>();
        QCOMPARE(kids.size(), 3);
        const QPointer<NetObject> a = kids.at(0), b = kids.at(1), c = kids.at(2);
        // The children had no id in the first document, so the second quotes the ids they hold
        // now. That is how an element is matched to an existing child. B is left out, and C is put
        // before A.
        const QByteArray again = QStringLiteral("<PolygonObject id=\"4\"><C id=\"%1\"/>"
                                                "<A id=\"%2\" k=\"2\"/></PolygonObject>")
                                     .arg(c->id())
                                     .arg(a->id())
                                     .toUtf8();
        QVERIFY(loadText(net, networkDocument(again), true));
        // A and C are still the same objects, and B has been deleted.
        QVERIFY(a && c && !b);
        // The children take the order of the new element, not the order in which they were
        // created.
        QCOMPARE(polygon->children(), (QObjectList{c.data(), a.data()}));
        QCOMPARE(a->property("k").toString(), QStringLiteral("2"));
    }
};

KAV_TEST(TestPolygonObject)
KAV_TEST(TestPointObject)
KAV_TEST(TestReadAgainInPlace)
#include "tst_polygonpoint.moc"
