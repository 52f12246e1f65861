// Display names, hidden names, editor settings and known dynamic properties.
#include "testregistry.h"

#include "propviewtestobjects.h"

#include <QtTest>

using namespace KavTest;

// Checks the tables a tree keeps by name or by type: display names, class-specific names, hidden
// properties, editor settings and known dynamic properties. A test fills a table through the
// public setters, then reads it back or adds an object and looks at the row that results. Tables
// have to be filled before the object is added where a row is expected to show them, because rows
// take their names when they are built. Rows are looked up by the raw property name, even when
// column 0 shows a decorated one.
class TestEditorNames : public QObject
{
    Q_OBJECT
private slots:
    void displayNames()
    {
        ObjectEditorTree tree;
        const QString plain = QStringLiteral("plain");
        // Without a decorator dn hands back its own argument.
        QCOMPARE(&tree.dn(plain), &plain);
        tree.addNameDecorator(QStringLiteral("count"), QStringLiteral("Count"));
        // A second decorator for the same name replaces the first, so dn gives Number and not
        // Count.
        tree.addNameDecorator(QStringLiteral("count"), QStringLiteral("Number"));
        QCOMPARE(tree.dn(QStringLiteral("count")), QStringLiteral("Number"));
        // The lookup is case-sensitive and not applied to its own result: Count was a display text
        // above, but is no key, so it comes back unchanged.
        QCOMPARE(tree.dn(QStringLiteral("Count")), QStringLiteral("Count"));
    }

    void classSpecificNames_data()
    {
        QTest::addColumn<QString>("special");
        QTest::addColumn<QString>("shown");
        QTest::newRow("class name") << "Items of a sample" << "Items of a sample";
        // An empty class-specific name counts as none, so the row falls through to the general
        // decorator.
        QTest::newRow("empty falls back to dn") << "" << "General items";
    }
    void classSpecificNames()
    {
        QFETCH(QString, special);
        QFETCH(QString, shown);
        ObjectEditorTree tree;
        tree.addNameDecorator(QStringLiteral("items"), QStringLiteral("General items"));
        tree.addNameDecorator(QStringLiteral("KavTest::Sample"), QStringLiteral("items"), special);
        // Type names pass through the same decorators, which is why column 2 shows List for a
        // QVariantList property.
        tree.addNameDecorator(QStringLiteral("QVariantList"), QStringLiteral("List"));
        Sample sample;
        tree.addObject(&sample);
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), "items");
        QCOMPARE(row->text(0), shown);
        QCOMPARE(row->text(2), QStringLiteral("List"));
        // The class-specific table is not dn's.
        QCOMPARE(tree.dn(QStringLiteral("items")), QStringLiteral("General items"));
    }

    void hiddenNames()
    {
        ObjectEditorTree tree;
        tree.hideProperty(QStringLiteral("count"));
        // Hiding a name twice must leave one entry in the list, as the next comparison shows.
        tree.hideProperty(QStringLiteral("count"));
        QCOMPARE(tree.d_func()->hiddenProperties, QStringList{"count"});
        QVERIFY(tree.isHidden(QStringLiteral("count")));
        QVERIFY(!tree.isHidden(QStringLiteral("Count")));
        Sample sample;
        tree.addObject(&sample);
        // A hidden property still gets its row; the row is there to be found and is merely not
        // visible.
        QVERIFY(childRow(tree.topLevelItem(0), "count")->isHidden());
    }

    void editorSettingsTables()
    {
        ObjectEditorTree tree;
        tree.setEditorProperties(QVariant::Double, QStringLiteral("decimals"), 2);
        // QVariant::Double and QMetaType::Double are the same number, so both calls write to one
        // table. It ends with two entries, decimals at 3 and suffix, and the value 2 is
        // overwritten.
        tree.setEditorProperties(QMetaType::Double, QStringLiteral("decimals"), 3);
        tree.setEditorProperties(QMetaType::Double, QStringLiteral("suffix"), QStringLiteral(" m"));
        QCOMPARE(tree.d_func()->typeEditorProperties.size(), 1);
        QCOMPARE(tree.editorProperties(int(QMetaType::Double)).value("decimals").toInt(), 3);
        QCOMPARE(tree.editorProperties(QVariant::Double).size(), 2);

        tree.setEditorProperties(QStringLiteral("ratio"), QStringLiteral("decimals"), 1);
        QCOMPARE(tree.editorProperties(QStringLiteral("ratio")).value("decimals").toInt(), 1);
        tree.clearEditorProperties(QStringLiteral("ratio"));
        QVERIFY(tree.editorProperties(QStringLiteral("ratio")).isEmpty());
        // The name's table is filled again after being cleared, so that clearAllEditorProperties()
        // further down has both a name table and a type table to empty.
        tree.setEditorProperties(QStringLiteral("ratio"), QStringLiteral("decimals"), 1);
        tree.clearEditorProperties(int(QMetaType::Double));
        QVERIFY(tree.editorProperties(int(QMetaType::Double)).isEmpty());
        tree.setEditorProperties(QMetaType::Int, QStringLiteral("minimum"), 0);
        tree.clearAllEditorProperties();
        QVERIFY(tree.editorProperties(QStringLiteral("ratio")).isEmpty());
        QVERIFY(tree.editorProperties(int(QMetaType::Int)).isEmpty());
    }

    void unknownNamesGiveEmptyTables()
    {
        ObjectEditorTree tree;
        tree.setKnownDynamicProperties(QStringLiteral("KavTest::Sample"), {"a", "b"});
        QCOMPARE(tree.knownDynamicProperties(QStringLiteral("KavTest::Sample")),
                 (QStringList{"a", "b"}));
        // Setting the list again replaces it whole: a and b are gone and c stands alone.
        tree.setKnownDynamicProperties(QStringLiteral("KavTest::Sample"), {"c"});
        QCOMPARE(tree.knownDynamicProperties(QStringLiteral("KavTest::Sample")), QStringList{"c"});
        QVERIFY(tree.knownDynamicProperties(QStringLiteral("Unknown")).isEmpty());
        QVERIFY(tree.editorProperties(QStringLiteral("unknown")).isEmpty());
        QVERIFY(tree.editorProperties(12345).isEmpty());
        // One shared empty table each.
        QCOMPARE(&tree.editorProperties(QStringLiteral("x")), &tree.editorProperties(777));
        QCOMPARE(&tree.knownDynamicProperties(QStringLiteral("X")),
                 &tree.knownDynamicProperties(QStringLiteral("Y")));
    }

    void settingsOfDecoratedDynamicProperty_data()
    {
        QTest::addColumn<QString>("settingName");
        QTest::addColumn<QString>("text");
        // Settings of this dynamic property are found under its shown name. With decimals at 2
        // under Speed, 1.23456 is displayed as 1.23; the same setting under speed is not found and
        // the number keeps its digits.
        QTest::newRow("shown name") << "Speed" << "1.23";
        QTest::newRow("raw name") << "speed" << "1.23456";
    }
    void settingsOfDecoratedDynamicProperty()
    {
        QFETCH(QString, settingName);
        QFETCH(QString, text);
        ObjectEditorTree tree;
        tree.addNameDecorator(QStringLiteral("speed"), QStringLiteral("Speed"));
        tree.setEditorProperties(settingName, QStringLiteral("decimals"), 2);
        QObject object;
        object.setProperty("speed", 1.23456);
        tree.addObject(&object);
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), "speed");
        QCOMPARE(row->text(0), QStringLiteral("Speed"));
        // The value in the cell is not rounded by this; the decimals matter in the text that
        // cellText makes for display.
        QCOMPARE(tree.d_func()->cellText(cell(tree, row)), text);
    }

    void namesTakeEffectForLaterRows()
    {
        ObjectEditorTree tree;
        Sample first;
        tree.addObject(&first);
        tree.addNameDecorator(QStringLiteral("count"), QStringLiteral("Count"));
        // The row was built before the decorator came, and adding a decorator does not rename
        // existing rows. Clearing the tree and adding the object again builds a new row, which
        // picks the name up.
        QCOMPARE(childRow(tree.topLevelItem(0), "count")->text(0), QStringLiteral("count"));
        tree.clear();
        tree.addObject(&first);
        QCOMPARE(childRow(tree.topLevelItem(0), "count")->text(0), QStringLiteral("Count"));
    }
};
KAV_TEST(TestEditorNames)
#include "tst_names.moc"
