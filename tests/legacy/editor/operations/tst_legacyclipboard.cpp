// Text copies of the selection on the system clipboard: positions, shapes
// and skeletons as KML placemarks and WKT, and the objects' XML elements.
#include "editorfixture.h"
#include "testregistry.h"

#include "legacy/geometry/geofunctions.h"
#include "legacy/geometry/geoshape.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

using namespace OperationsTest;

namespace {

// Marker text placed on the clipboard before a slot runs. Finding it there afterwards shows that
// the slot wrote nothing, not even an empty string.
const QString kUntouched = QStringLiteral("untouched");

// Takes the bare slot name, without SLOT(), because call() looks it up through
// QMetaObject::invokeMethod. The connection is direct, so the slot has returned before the
// clipboard is read.
QString clipboardAfter(EditorNet &f, const char *slot)
{
    QGuiApplication::clipboard()->setText(kUntouched);
    f.call(slot);
    return QGuiApplication::clipboard()->text();
}

} // namespace

class TestLegacyClipboard : public QObject
{
    Q_OBJECT

private slots:
    // The number in "which" is an index into the objects array of texts(): 0 is node C, 1 the
    // middle lane of e2, 2 edge e3, 3 the connection e1/0 -> e2/0, 4 group g1. A new row must keep
    // to that order.
    void texts_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("which");
        QTest::newRow("position as KML") << "copyPosAsKML" << 0;
        QTest::newRow("position as WKT") << "copyPosAsWKT" << 0;
        QTest::newRow("shape as KML") << "copyShapeAsKML" << 0;
        QTest::newRow("shape as WKT") << "copyShapeAsWKT" << 0;
        QTest::newRow("lane skeleton as KML") << "copySkeletonAsKML" << 1;
        QTest::newRow("lane skeleton as WKT") << "copySkeletonAsWKT" << 1;
        QTest::newRow("edge skeleton as WKT") << "copySkeletonAsWKT" << 2;
        QTest::newRow("connection skeleton as KML") << "copySkeletonAsKML" << 3;
        QTest::newRow("detector group position as WKT") << "copyPosAsWKT" << 4;
    }

    // Builds the expected text from the geometry of the object itself, then compares it with what
    // the slot leaves on the clipboard for that single selected object.
    void texts()
    {
        QFETCH(QString, slot);
        QFETCH(int, which);
        EditorNet f;
        // A name beyond ASCII comes through unchanged.
        const QString name = QStringLiteral("Перекрёсток «Север»");
        NetObject *objects[] = {f.c, f.e2->lane(1), f.e3, f.straight, f.g1};
        NetObject *obj = objects[which];
        obj->setObjectName(name);
        f.settle();
        f.select({obj});
        QString expected;
        if (slot == QLatin1String("copyPosAsKML")) {
            expected = pointToKml(f.c->pos(), name);
        } else if (slot == QLatin1String("copyPosAsWKT")) {
            // Only rows 0 and 4 use this slot, so anything other than the node is the detector
            // group.
            const QPointF p = which == 0 ? f.c->pos() : f.g1->pos();
            expected = QStringLiteral("POINT(%1 %2)").arg(p.x(), 0, 'f', 8).arg(p.y(), 0, 'f', 8);
            // Checks the expected text against a second way of formatting x, before it is used to
            // judge the slot.
            QVERIFY(expected.contains(QString::number(p.x(), 'f', 8)));
        } else if (slot == QLatin1String("copyShapeAsKML")) {
            expected = f.c->shape().toKmlPlacemark(name);
        } else if (slot == QLatin1String("copyShapeAsWKT")) {
            expected = f.c->shape().toWKT();
        } else {
            // The skeleton slots are left, with rows 1, 2 and 3: lane, edge, and otherwise the
            // connection.
            GeoPolyline skeleton = which == 1   ? f.e2->lane(1)->skeleton()
                                   : which == 2 ? f.e3->skeleton()
                                                : f.straight->skeleton();
            expected = slot.endsWith(QLatin1String("KML")) ? skeleton.toKmlPlacemark(name, 0.0)
                                                           : skeleton.toWKT();
        }
        QVERIFY(!expected.isEmpty());
        // The temporary byte array lives until the whole comparison is done, so the name pointer
        // stays valid while the slot runs.
        QCOMPARE(clipboardAfter(f, slot.toLatin1().constData()), expected);
        // Only the KML texts carry the object's name; the WKT ones are pure geometry.
        if (slot.endsWith(QLatin1String("KML")))
            QVERIFY(expected.contains(name));
    }

    // Compares with a literal, so that a change of precision or of the x, y order shows even if
    // texts() were changed along with it. 30.5 and 50.25 are exact in binary, so the zeros are not
    // a matter of rounding.
    void wktPointHasEightDecimals()
    {
        EditorNet f;
        f.c->setPos(QPointF(30.5, 50.25));
        f.settle();
        f.select({f.c});
        QCOMPARE(clipboardAfter(f, "copyPosAsWKT"), QStringLiteral("POINT(30.50000000 50.25000000)"));
    }

    // Here "which" picks a case of the switch in nothingToCopy(), not an entry of the array in
    // texts().
    void nothingToCopy_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("which");
        QTest::newRow("two objects, position") << "copyPosAsKML" << 0;
        QTest::newRow("two objects, position WKT") << "copyPosAsWKT" << 0;
        QTest::newRow("two objects, shape") << "copyShapeAsKML" << 0;
        QTest::newRow("two objects, shape WKT") << "copyShapeAsWKT" << 0;
        QTest::newRow("two objects, skeleton") << "copySkeletonAsKML" << 0;
        QTest::newRow("two objects, skeleton WKT") << "copySkeletonAsWKT" << 0;
        QTest::newRow("node at (0, 0)") << "copyPosAsWKT" << 1;
        QTest::newRow("an edge has no position") << "copyPosAsKML" << 2;
        QTest::newRow("a lane has no shape") << "copyShapeAsWKT" << 3;
        QTest::newRow("a node has no skeleton") << "copySkeletonAsWKT" << 4;
        QTest::newRow("nothing selected") << "copySelection" << 5;
    }

    void nothingToCopy()
    {
        QFETCH(QString, slot);
        QFETCH(int, which);
        EditorNet f;
        switch (which) {
        // The node alone would give a position and a shape, and the edge alone a skeleton. All six
        // slots must still refuse, because two objects are selected.
        case 0:
            f.select({f.c, f.e3});
            break;
        // A node at exactly (0, 0) counts as having no position, so nothing is copied for it.
        case 1: {
            Node *origin = new Node(f.net.get());
            origin->setPos(QPointF(0, 0));
            f.net->addItem(origin, 0);
            f.select({origin});
            break;
        }
        case 2:
            f.select({f.e3});
            break;
        case 3:
            f.select({f.e3->lane(0)});
            break;
        case 4:
            f.select({f.n});
            break;
        default:
            f.scene.clearSelection();
            break;
        }
        QCOMPARE(clipboardAfter(f, slot.toLatin1().constData()), kUntouched);
    }

    void copySelectionWritesEachObjectOnce()
    {
        EditorNet f;
        f.c->setObjectName(QStringLiteral("Ünïcode"));
        f.settle();
        // The node is selected by its scene item. Once its tree entries are selected below, it is
        // selected twice over, yet must be written once.
        f.select({f.c, f.e3});
        // The node is selected in the tree too.
        for (QTreeWidgetItem *entry : f.d()->objectItems.values(f.c))
            entry->setSelected(true);
        const QString text = clipboardAfter(f, "copySelection");
        // The space after the tag name keeps longer element names with the same beginning out of
        // the count.
        QCOMPARE(text.count(QStringLiteral("<Node ")), 1);
        QCOMPARE(text.count(QStringLiteral("<Edge ")), 1);
        QVERIFY(text.contains(QStringLiteral("Ünïcode")));
        // The copy is a fragment: the elements alone, with no XML declaration and no enclosing
        // network element.
        QVERIFY(!text.contains(QStringLiteral("<?xml")));
        QVERIFY(!text.contains(QStringLiteral("<Network")));
        QString node;
        {
            // Auto formatting must match that of the copy, since the inner line breaks and indents
            // are compared too. Only the white space around the element is trimmed off.
            QXmlStreamWriter writer(&node);
            writer.setAutoFormatting(true);
            f.c->save(writer, false);
        }
        QVERIFY(text.contains(node.trimmed()));
    }
};

KAV_TEST(TestLegacyClipboard)
#include "tst_legacyclipboard.moc"
