// Base element reading and writing, and custom objects.
#include "testregistry.h"

#include "modeltestobjects.h"

#include <QtTest>

using namespace Kavrela;
using KavTest::readDocument;
using KavTest::RecordingNetwork;
using KavTest::TItem;
using KavTest::writeDocument;

namespace {

// The declaration that QXmlStreamWriter writes, line break included, so that expected texts match
// byte for byte.
const QByteArray header = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");

// Builds both the input and the expected output of the tests. For expected output the body must
// bring its own four-space indents and its closing line break.
QByteArray document(const QByteArray &body)
{
    return header + "<Network>\n" + body + "</Network>\n";
}

// The error thrown by call, or an empty text.
template <class F> QString thrown(F call)
{
    try {
        call();
    } catch (const QString &error) {
        return error;
    }
    return QString();
}

} // namespace

class TestBaseElement : public QObject
{
    Q_OBJECT
private slots:
    // A foreign attribute, a foreign nested element and the element text are
    // written back unchanged, and a second round trip gives the same bytes.
    void foreignContentRoundTrip()
    {
        // The attributes are deliberately not in the order in which save() writes them: name and
        // id come first, then foreign attributes, then width.
        const QByteArray source =
            document("    <TItem color=\"red\" width=\"2.5\" name=\"A\" id=\"3\">"
                     "<Measure kind=\"count\" id=\"77\">12 &amp; 13<Sub a=\"1\"/></Measure>"
                     "<![CDATA[note <b>]]></TItem>\n");
        Network net;
        QList<NetObject *> read;
        QCOMPARE(readDocument(&net, source, &read), QString());
        QCOMPARE(read.size(), 1);
        auto *item = qobject_cast<TItem *>(read.first());
        QVERIFY(item);
        QCOMPARE(item->objectName(), QStringLiteral("A"));
        QCOMPARE(item->id(), 3);
        // Element text is kept as a dynamic property named "#text", which is what extended()
        // returns.
        QCOMPARE(item->dynamicPropertyNames(), (QList<QByteArray>{"color", "#text"}));
        QCOMPARE(item->extended(), QStringLiteral("note <b>"));
        const QByteArray written = writeDocument(read);
        // The nested element keeps its id; one without an id gets one of
        // the network.
        QCOMPARE(written, document("    <TItem name=\"A\" id=\"3\" color=\"red\" width=\"2.5\">\n"
                                   "        <Measure id=\"77\" kind=\"count\">12 &amp; 13"
                                   "<Sub id=\"-1\" a=\"1\"/>\n"
                                   "        </Measure><![CDATA[note <b>]]></TItem>\n"));

        // A second network is needed because ids 3 and 77 are taken in the first, where
        // readDocument() would reload the existing objects instead of creating new ones.
        Network again;
        QList<NetObject *> reread;
        QCOMPARE(readDocument(&again, written, &reread), QString());
        QCOMPARE(writeDocument(reread), written);
        auto *measure = qobject_cast<CustomObject *>(again.findObject(77));
        QVERIFY(measure);
        QCOMPARE(measure->parent(), reread.first());
        // The entity is decoded on reading and escaped again on writing, so the stored text has a
        // plain "&".
        QCOMPARE(measure->extended(), QStringLiteral("12 & 13"));
    }

    void elementText_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");
        // Text made only of white space, such as the indents of a formatted document, is not
        // stored at all.
        QTest::newRow("blank") << QByteArray("\n   \t ") << QString();
        QTest::newRow("plain") << QByteArray(" a b ") << " a b ";
        QTest::newRow("cdata") << QByteArray("<![CDATA[x]]>") << "x";
        // Each run of text replaces the one before it; the runs are not joined, so "one" is lost.
        QTest::newRow("later text wins") << QByteArray("one<C/>two") << "two";
    }
    void elementText()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        Network net;
        QList<NetObject *> read;
        QCOMPARE(readDocument(&net, document("<TItem id=\"1\">" + content + "</TItem>"), &read),
                 QString());
        QCOMPARE(read.first()->extended(), text);
        // The property must be missing, and not merely empty, when there is no text.
        QCOMPARE(read.first()->dynamicPropertyNames().contains("#text"), !text.isEmpty());
    }

    void baseAttributesWritten()
    {
        TItem item;
        item.setProperty("count", 3);
        item.setProperty("flag", true);
        // Neither the empty string nor the map appears in the expected element: the first has
        // nothing to write, and the second has no attribute form.
        item.setProperty("empty", QString());
        item.setProperty("map", QVariantMap{{"a", 1}});
        item.setProperty("label", "x y");
        item.setExtended("t");
        QCOMPARE(writeDocument({&item}),
                 document("    <TItem id=\"0\" count=\"3\" flag=\"true\" label=\"x y\" width=\"0\">"
                          "<![CDATA[t]]></TItem>\n"));
        // The name attribute is written only once there is a name, and clearing the text turns the
        // element into a self-closing one. The id stays 0 because the item belongs to no network.
        item.setObjectName("Named");
        item.setExtended(QString());
        QCOMPARE(writeDocument({&item}),
                 document("    <TItem name=\"Named\" id=\"0\" count=\"3\" flag=\"true\" "
                          "label=\"x y\" width=\"0\"/>\n"));
    }

    void unknownAttributes()
    {
        QXmlStreamAttributes attributes;
        attributes.append("name", "B");
        attributes.append("id", "15");
        // Goes through the declared property, which stores it as "#text". That is why "#text"
        // comes before color in the list checked below.
        attributes.append("extended", "via property");
        attributes.append("width", "7");
        attributes.append("skip", "1");
        attributes.append("color", "blue");
        // An empty foreign value is still kept as a dynamic property, so color2 is expected in the
        // list.
        attributes.append("color2", "");
        TItem item;
        QSignalSpy names(&item, &NetObject::objectNameChanged);
        // The names passed here are left out, so skip turns into neither a declared nor a dynamic
        // property.
        item.loadUnknownAttributes(attributes, {"skip"});
        QCOMPARE(item.objectName(), QStringLiteral("B"));
        QCOMPARE(names.count(), 1);
        QCOMPARE(item.id(), 15);
        QCOMPARE(item.extended(), QStringLiteral("via property"));
        // A declared property takes the value instead of a dynamic one.
        QCOMPARE(item.width(), 7.0);
        QCOMPARE(item.dynamicPropertyNames(), (QList<QByteArray>{"#text", "color", "color2"}));
        // A new object records its name in its snapshot.
        QVERIFY(!item.propertyChanged(x_name, "B"));
    }

    // Reading an element into an existing object leaves it as reading the
    // element into a new object would.
    void readAgainInPlace()
    {
        QStringList log;
        RecordingNetwork net(&log);
        QList<NetObject *> read;
        QCOMPARE(readDocument(&net,
                              document("<TItem name=\"A\" id=\"3\" color=\"red\" width=\"4\">"
                                       "<Keep id=\"77\" v=\"1\"/><Drop v=\"2\"/>text</TItem>"),
                              &read),
                 QString());
        NetObject *item = read.first();
        auto *keep = qobject_cast<CustomObject *>(item->findObject(77));
        QVERIFY(keep && keep->objectName() == "Keep");
        // Drop has no id in the document, so the network gave it the first free one, -1. The
        // QPointer shows later whether the object was destroyed.
        QPointer<NetObject> drop = item->findObject(-1);
        QVERIFY(drop);
        log.clear();

        // Leaves out name, color, width, the text and Drop, and changes Keep's attribute from v to
        // w. What the first read left behind would show in the output.
        const QByteArray second = document("<TItem id=\"3\" size=\"9\">"
                                           "<Keep id=\"77\" w=\"3\"/></TItem>");
        read.clear();
        QCOMPARE(readDocument(&net, second, &read), QString());
        QCOMPARE(read.first(), item);
        QCOMPARE(item->findObject(77), keep);
        QVERIFY(!drop);
        // The order matters: both signals come before the hook. Adding the existing item once more
        // leaves no entry in the log.
        QCOMPARE(log, (QStringList{"objectRemoved Drop", "changed(true)", "onRemoveObject Drop"}));

        // Reading the same bytes into an empty network gives the reference result; the literal
        // below then pins it, with width back at 0.
        Network fresh;
        QList<NetObject *> freshRead;
        QCOMPARE(readDocument(&fresh, second, &freshRead), QString());
        QCOMPARE(writeDocument(read), writeDocument(freshRead));
        QCOMPARE(writeDocument(read),
                 document("    <TItem id=\"3\" size=\"9\" width=\"0\">\n"
                          "        <Keep id=\"77\" w=\"3\"/>\n    </TItem>\n"));
    }

    void malformedNestedElement()
    {
        Network net;
        const QString error = readDocument(
            &net, "<Network><TItem id=\"2\" color=\"c\"><A>text</B></TItem></Network>");
        // Column 44 lies just past "</B>": 9 characters for the root tag, 24 for TItem, 3 for
        // "<A>", 4 for the text and 4 for the end tag. The position prefix shows that the error
        // was thrown while reading A and is not the bare text of the XML reader.
        QCOMPARE(error, QStringLiteral("A (row 1, column 44): Opening and ending tag mismatch."));
    }

    // A nested element that names the object being read, or one of its
    // ancestors, does not reload it in the middle of its own read.
    void nestedIdOfObjectBeingRead()
    {
        Network net;
        QList<NetObject *> read;
        QCOMPARE(readDocument(&net, document("<Outer><Inner><Deep/></Inner></Outer>"), &read),
                 QString());
        NetObject *outer = read.first();
        // Elements without an id are numbered downwards from the outside in: Outer -1, Inner -2
        // and Deep -3.
        QCOMPARE(outer->id(), -1);
        QCOMPARE(net.findObject(-3)->objectName(), QStringLiteral("Deep"));
        read.clear();
        // Outer read again in place: its nested elements name Outer and Inner.
        QCOMPARE(readDocument(&net,
                              document("<Outer id=\"-1\" a=\"1\"><Inner id=\"-1\"/>"
                                       "<Inner id=\"-2\"><Deep id=\"-2\"/></Inner></Outer>"),
                              &read),
                 QString());
        QCOMPARE(read.first(), outer);
        // The first Inner asks for -1, which is Outer, and becomes a new object with -4. The
        // second is the old Inner, reloaded with -2. Its Deep asks for -2, the object just being
        // read, and becomes a new one with -5; the old Deep with -3 is gone.
        QCOMPARE(writeDocument({outer}), document("    <Outer id=\"-1\" a=\"1\">\n"
                                                  "        <Inner id=\"-4\"/>\n"
                                                  "        <Inner id=\"-2\">\n"
                                                  "            <Deep id=\"-5\"/>\n"
                                                  "        </Inner>\n"
                                                  "    </Outer>\n"));
    }
};

class TestCustomObject : public QObject
{
    Q_OBJECT
private slots:
    void identity()
    {
        CustomObject obj(nullptr);
        QCOMPARE(obj.jsonTag(), QStringLiteral("custom_object"));
        QCOMPARE(obj.className(), QStringLiteral("Custom object"));
        const QMetaProperty user = obj.metaObject()->userProperty();
        QCOMPARE(user.name(), "className");
        // Being read-only, the property cannot take a className attribute from a document;
        // readAndWrite() feeds it one.
        QVERIFY(!user.isWritable());
        QCOMPARE(obj.changesFlags(), 0);
    }

    void readAndWrite()
    {
        Network net;
        QList<NetObject *> read;
        QCOMPARE(readDocument(&net,
                              document("<Foo name=\"dropped\" b=\"2\" id=\"12\" className=\"c\" "
                                       "a=\"1\">first<Bar x=\"y\">inner</Bar>tail</Foo>"),
                              &read),
                 QString());
        auto *foo = qobject_cast<CustomObject *>(read.first());
        QVERIFY(foo);
        // The tag gives a custom object its name, so the name attribute is ignored and is not
        // written back.
        QCOMPARE(foo->objectName(), QStringLiteral("Foo"));
        QCOMPARE(foo->id(), 12);
        // The className attribute is dropped as well: it is neither set nor kept as a dynamic
        // property.
        QCOMPARE(foo->dynamicPropertyNames(), (QList<QByteArray>{"b", "a", "#text"}));
        QCOMPARE(foo->extended(), QStringLiteral("tail"));
        QVERIFY(foo->isNew());
        // A custom object writes its text as plain characters, not as CDATA, and before its nested
        // elements, although "tail" followed Bar in the input.
        QCOMPARE(
            writeDocument(read),
            document("    <Foo id=\"12\" b=\"2\" a=\"1\">tail<Bar id=\"-1\" x=\"y\">inner</Bar>\n"
                     "    </Foo>\n"));
        QCOMPARE(foo->toVariantMap(false, false), (QVariantMap{{"name", "Foo"}}));
    }

    void notAtStartElement()
    {
        QXmlStreamReader reader(QByteArrayLiteral("<Network><Foo/></Network>"));
        KavTest::startAtFirstChild(reader);
        // Moves from the start to the end of the self-closing Foo. The position stays at column
        // 15, 9 characters of root tag plus 6 of Foo, while load() now finds the wrong kind of
        // token.
        reader.readNext();
        CustomObject obj(nullptr);
        QCOMPARE(thrown([&] { obj.load(reader, nullptr, false); }),
                 QStringLiteral("Foo (row 1, column 15): invalid stream state"));
    }

    void treeBuiltInCode()
    {
        // The tree is built through parents alone. The owner is on the stack and deletes the
        // others as its children, and the ids stay 0 because no network hands them out.
        TItem owner;
        auto *counts = new CustomObject(&owner);
        counts->setObjectName("Counts");
        counts->setProperty("interval", 900);
        auto *row = new CustomObject(counts);
        row->setObjectName("Row");
        row->setExtended("1 2 3");
        new CustomObject(counts); // no element name: not written
        QCOMPARE(writeDocument({&owner}), document("    <TItem id=\"0\" width=\"0\">\n"
                                                   "        <Counts id=\"0\" interval=\"900\">\n"
                                                   "            <Row id=\"0\">1 2 3</Row>\n"
                                                   "        </Counts>\n"
                                                   "    </TItem>\n"));
    }
};

KAV_TEST(TestBaseElement)
KAV_TEST(TestCustomObject)
#include "tst_baseelement.moc"
