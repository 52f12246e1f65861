// Property snapshots, the new-object flag and variant maps.
#include "testregistry.h"

#include "modeltestobjects.h"

#include <QtTest>

using namespace Kavrela;
using KavTest::readDocument;
using KavTest::TItem;
using KavTest::TObj;

namespace {

// Tests how an object remembers the values it was read with and reports differences as a variant
// map. While an object is new, values are recorded in its snapshot or marked as waiting; ending
// the snapshot closes this phase. After that toVariantMap compares current values with the
// snapshot. Its first argument limits the map to changes, its second takes the reported values
// into the snapshot, so the order of these calls decides what a later call still sees.
TItem *readItem(Network *net, const QByteArray &element)
{
    QList<NetObject *> read;
    const QString error = readDocument(net, "<Network>" + element + "</Network>", &read);
    // Null stands for a read error, for a count other than one object and, through the cast below,
    // for another type. Callers check it before use.
    if (!error.isEmpty() || read.size() != 1)
        return nullptr;
    return qobject_cast<TItem *>(read.first());
}

} // namespace

class TestPropertySnapshot : public QObject
{
    Q_OBJECT
private slots:
    void freshlyReadObjectIsUnchanged()
    {
        Network net;
        TItem *item = readItem(&net, "<TItem id=\"4\" name=\"A\" width=\"3\" color=\"red\" "
                                     "skeleton=\"LINESTRING(0 0,1 1)\"/>");
        QVERIFY(item);
        QVERIFY(!item->isNew());
        QCOMPARE(item->toVariantMap(true, false), QVariantMap());
        const QVariantMap full = item->toVariantMap(false, false);
        // QVariantMap sorts by key, so this order is alphabetical and not that of the attributes.
        QCOMPARE(full.keys(), (QStringList{"id", "name", "props", "skeleton", "width"}));
        QCOMPARE(full.value("props").toMap(), (QVariantMap{{"color", "red"}}));
        QCOMPARE(full.value("id").toInt(), 4);
    }

    void changedValuesOnly()
    {
        Network net;
        TItem *item = readItem(&net, "<TItem id=\"4\" name=\"A\" width=\"3\"/>");
        QVERIFY(item);
        item->setWidth(5);
        item->setProperty("color", "red");
        // The second argument is false, so the snapshot stays as it was and the width is reported
        // again by the next call.
        QVariantMap changes = item->toVariantMap(true, false);
        QCOMPARE(
            changes,
            (QVariantMap{{"width", 5.0}, {"props", QVariantMap{{"color", "red"}}}, {"id", 4}}));
        // Renaming to the empty name reports a null name.
        item->setObjectName(QString());
        changes = item->toVariantMap(true, true);
        QVERIFY(changes.contains("name"));
        QVERIFY(!changes.value("name").isValid());
        QCOMPARE(changes.value("width"), QVariant(5.0));
        // Committed: nothing further to report.
        QCOMPARE(item->toVariantMap(true, false), QVariantMap());
        // An invalid value removes a dynamic property. The snapshot still holds color, so the now
        // empty props map counts as a change and is reported as an empty map.
        item->setProperty("color", QVariant());
        QCOMPARE(item->toVariantMap(true, true),
                 (QVariantMap{{"props", QVariantMap()}, {"id", 4}}));
    }

    void unnamedObjectMap()
    {
        TObj obj;
        QCOMPARE(obj.toVariantMap(false, true), QVariantMap());
        // Asking for all values of an unnamed object yields nothing and leaves it new, even with
        // the update argument set. Asking for changes only, as below, ends the new state although
        // that map is empty too.
        QVERIFY(obj.isNew());
        QCOMPARE(obj.toVariantMap(true, true), QVariantMap());
        QVERIFY(!obj.isNew());
        TObj named(nullptr, "N");
        QCOMPARE(named.toVariantMap(false, true), (QVariantMap{{"name", "N"}}));
        QVERIFY(!named.isNew());
        QCOMPARE(named.toVariantMap(true, false), QVariantMap());
    }

    // A value that the document did not carry enters the snapshot when it is
    // first computed, so an untouched object reports no change of it.
    void waitingValue()
    {
        Network net;
        TItem *item = readItem(&net, "<TItem id=\"1\" width=\"2\"/>");
        QVERIFY(item);
        // The element has no skeleton attribute, so reading it marks this property as waiting.
        QVERIFY(item->propertyIsWaitingForSnapshot(x_skeleton));
        item->computeSkeleton("LINESTRING(0 0,5 0)");
        QVERIFY(!item->propertyIsWaitingForSnapshot(x_skeleton));
        QCOMPARE(item->toVariantMap(true, false), QVariantMap());
        item->computeSkeleton("LINESTRING(0 0,6 0)");
        // This call does not update, so the snapshot keeps the line ending in 5 0. The last check
        // of this test depends on that.
        QCOMPARE(item->toVariantMap(true, false),
                 (QVariantMap{{"skeleton", "LINESTRING(0 0,6 0)"}, {"id", 1}}));
        // Not waiting: the snapshot stays as it is.
        item->updateWaitingPropertySnapshot(x_skeleton, "LINESTRING(0 0,6 0)");
        QVERIFY(item->propertyChanged(x_skeleton, "LINESTRING(0 0,6 0)"));
    }

    void recordingOnlyWhileNew()
    {
        TItem item;
        item.keepProperty("a", 1);
        item.waitSnapshotForProperty("b");
        QVERIFY(!item.propertyChanged("a", 1));
        // A property without a recorded value behaves as if an invalid value were recorded: 0
        // differs from it, QVariant() does not.
        QVERIFY(item.propertyChanged("c", 0));
        QVERIFY(!item.propertyChanged("c", QVariant()));
        // From here on keepProperty and waitSnapshotForProperty have no effect: a stays at 1 and c
        // does not start to wait.
        item.endPropertiesSnapshot();
        item.keepProperty("a", 2);
        item.waitSnapshotForProperty("c");
        QVERIFY(!item.propertyChanged("a", 1));
        QVERIFY(item.propertyIsWaitingForSnapshot("b"));
        QVERIFY(!item.propertyIsWaitingForSnapshot("c"));
        QVERIFY(!item.propertyIsWaitingForSnapshot("B"));
        // A value that was already waiting can still be filled in after the snapshot has ended.
        item.updateWaitingPropertySnapshot("b", 3);
        QVERIFY(!item.propertyChanged("b", 3));
    }

    void resetReachesDescendants()
    {
        TItem item;
        auto *child = new TItem(&item);
        // This object hangs below a plain QObject in between, while direct is a child of child
        // itself. The reset passes from one network object to the next and does not go through the
        // plain one.
        auto *grandChild = new TItem(new QObject(child));
        auto *direct = new TItem(child);
        for (TItem *obj : {&item, child, grandChild, direct}) {
            obj->keepProperty("a", 1);
            obj->waitSnapshotForProperty("b");
            obj->endPropertiesSnapshot();
        }
        item.resetPropertiesSnapshot();
        for (TItem *obj : {&item, child, direct}) {
            QVERIFY(obj->isNew());
            // The recorded value is gone, so the same 1 now counts as changed.
            QVERIFY(obj->propertyChanged("a", 1));
            QVERIFY(!obj->propertyIsWaitingForSnapshot("b"));
        }
        // Below a plain QObject: not a network-object child.
        QVERIFY(!grandChild->isNew());
    }

    void offeringValues_data()
    {
        QTest::addColumn<QVariant>("snapshot");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("onlyChanged");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QVariant>("mapValue");
        QTest::addColumn<QVariant>("snapshotAfter");
        const QVariant none;
        const QVariant emptyMap = QVariantMap();
        const QVariant map = QVariantMap{{"k", 1}};
        QTest::newRow("equal, all")
            << QVariant(2) << QVariant(2) << false << true << QVariant(2) << QVariant(2);
        QTest::newRow("equal, changed only")
            << QVariant(2) << QVariant(2) << true << false << none << QVariant(2);
        QTest::newRow("new value")
            << QVariant(2) << QVariant(3) << true << true << QVariant(3) << QVariant(3);
        QTest::newRow("no snapshot")
            << none << QVariant(3) << true << true << QVariant(3) << QVariant(3);
        // Emptied text appears in the map as a null value, while the snapshot takes the empty text
        // itself.
        QTest::newRow("emptied text")
            << QVariant("a") << QVariant("") << true << true << none << QVariant("");
        QTest::newRow("text") << none << QVariant("b") << false << true << QVariant("b")
                              << QVariant("b");
        // An empty map is left out even when all values are wanted, unless it replaces a filled
        // one as in the next row.
        QTest::newRow("empty map, all") << none << emptyMap << false << false << none << emptyMap;
        QTest::newRow("empty map replaces map")
            << map << emptyMap << true << true << emptyMap << emptyMap;
        QTest::newRow("map") << none << map << false << true << map << map;
    }
    void offeringValues()
    {
        QFETCH(QVariant, snapshot);
        QFETCH(QVariant, value);
        QFETCH(bool, onlyChanged);
        QFETCH(bool, written);
        QFETCH(QVariant, mapValue);
        QFETCH(QVariant, snapshotAfter);
        // Each row runs on a new item without and with update, since the first run would otherwise
        // affect the second.
        for (bool update : {false, true}) {
            TItem item;
            // The value has to be recorded before the snapshot ends, because later calls are
            // ignored.
            if (snapshot.isValid())
                item.keepProperty("k", snapshot);
            item.endPropertiesSnapshot();
            QVariantMap map;
            item.updateMapIfPropertyChanged("k", value, onlyChanged, &map, update);
            QCOMPARE(map.contains("k"), written);
            if (written) {
                // Validity is compared separately, so that a null value and an empty text are told
                // apart.
                QCOMPARE(map.value("k").isValid(), mapValue.isValid());
                QCOMPARE(map.value("k"), mapValue);
            }
            const QVariant expected = update ? snapshotAfter : snapshot;
            // The snapshot is read indirectly: a value that does not count as changed equals the
            // recorded one. Without update it must still be the old one.
            QVERIFY(!item.propertyChanged("k", expected));
            // The map pointer may be null; the call only has to return.
            item.updateMapIfPropertyChanged("k", value, onlyChanged, nullptr, update);
        }
    }

    void dynamicPropertiesMap()
    {
        TItem item;
        item.setProperty("zeta", 1);
        item.setExtended("text");
        item.setProperty("alpha", "a");
        const QVariantMap map = item.dynamicPropertiesToVariantMap();
        // The extended text is listed under #text, which sorts before the letters. The order of
        // setting does not matter.
        QCOMPARE(map.keys(), (QStringList{"#text", "alpha", "zeta"}));
        QCOMPARE(map.value("zeta"), QVariant(1));
    }
};

KAV_TEST(TestPropertySnapshot)
#include "tst_snapshot.moc"
