// The object-type table and the factory contract of its rows.
#include "testregistry.h"

#include "modeltestobjects.h"

#include <QtTest>

using namespace Kavrela;
using KavTest::TItem;

// Checks the table of network object types row by row, then uses TItem, a type the table does not
// list, to pin down what a fromStream factory does with its reader. Each factory test puts the
// reader on the first child of the root. The factory either returns null and consumes nothing,
// reads its element up to the end tag, or throws a QString and leaves no object behind.
class TestObjectTypes : public QObject
{
    Q_OBJECT
private slots:
    void tableRowsInDocumentOrder()
    {
        const QStringList tags = {
            "Node",        "Edge",  "EdgeGroup",         "Connection",    "CrossWalk",
            "Granule",     "Route", "CompositeDetector", "PolygonObject", "PointObject",
            "WalkingArea", "Taz",   "OdMatrix",          "TrafficState"};
        // The count is checked first because tags.at(row) asserts past its end.
        QCOMPARE(netObjectTypeCount, 14);
        for (int row = 0; row < netObjectTypeCount; ++row) {
            QCOMPARE(netObjectTypes[row].tag, tags.at(row));
            QCOMPARE(QString::fromLatin1(netObjectTypes[row].className),
                     "Kavrela::" + tags.at(row));
            QVERIFY2(netObjectTypes[row].fromStream, qPrintable(tags.at(row)));
        }
    }

    void factoryIgnoresOtherElements()
    {
        // Element names compare exactly: "titem" is not "TItem".
        QXmlStreamReader reader(QByteArrayLiteral("<Network><titem id=\"3\"/></Network>"));
        KavTest::startAtFirstChild(reader);
        const qint64 offset = reader.characterOffset();
        QCOMPARE(TItem::fromStream(reader, nullptr, false), nullptr);
        // The reader has not moved, so the same start element can still be offered to another
        // factory.
        QCOMPARE(reader.characterOffset(), offset);
        QVERIFY(reader.isStartElement());
        QCOMPARE(TItem::alive, 0);
    }

    void factoryReadsWholeElement()
    {
        QXmlStreamReader reader(QByteArrayLiteral(
            "<Network><TItem id=\"7\" width=\"2.5\"><X/></TItem><Next/></Network>"));
        KavTest::startAtFirstChild(reader);
        QScopedPointer<NetObject> obj(TItem::fromStream(reader, nullptr, false));
        QVERIFY(obj);
        QCOMPARE(obj->parent(), nullptr);
        QCOMPARE(obj->id(), 7);
        QCOMPARE(obj->property("width").toDouble(), 2.5);
        // The factory stops on TItem's own end tag: X is consumed, Next is not.
        QVERIFY(reader.isEndElement());
        QCOMPARE(reader.name(), QLatin1String("TItem"));
    }

    void factoryDeletesObjectOnError()
    {
        QXmlStreamReader reader(QByteArrayLiteral("<Network><TItem fail=\"x\"/></Network>"));
        KavTest::startAtFirstChild(reader);
        QString error;
        try {
            TItem::fromStream(reader, nullptr, false);
        } catch (const QString &text) {
            error = text;
        }
        // Column 26 is just after the start tag: 9 characters of <Network> plus 17 of the TItem
        // element.
        QCOMPARE(error, QStringLiteral("TItem (row 1, column 26): 'fail' attribute is invalid"));
        QCOMPARE(TItem::alive, 0);
    }
};

KAV_TEST(TestObjectTypes)
#include "tst_objecttypes.moc"
