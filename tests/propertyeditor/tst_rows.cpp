// Rows of the property tree: groups, row kinds, containers, levels.
#include "testregistry.h"

#include "propviewtestobjects.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <vector>

using namespace KavTest;

namespace {

// Checks how the tree turns objects into rows, from top-level groups by class down to the entries
// of lists, maps, points, flags and nested objects. Helpers find groups, collect names or flatten
// a whole tree into text, so that two trees can be compared. The tests add sample objects, expand
// rows where children are built on demand, and then read the cell data together with the private
// records and levels behind them. Later tests cover the guard that keeps building from writing
// back, the hash table of object places, and batches against single additions and removals.
QTreeWidgetItem *group(ObjectEditorTree &tree, int i = 0)
{
    return tree.topLevelItem(i);
}

// Collects the texts of the direct children only. These are the shown names, after decorators, and
// hidden rows are included.
QStringList rowNames(QTreeWidgetItem *parent)
{
    QStringList names;
    for (int i = 0; i < parent->childCount(); ++i)
        names << parent->child(i)->text(0);
    return names;
}

// Everything a user sees of a row and the rows below it, one line each,
// with the object a group shows.
void dumpRows(QTreeWidgetItem *row, const QString &indent, QStringList *out)
{
    // A line reads name, type and value with bars between them, after one space of indent per
    // level. A count of 7 directly under its group gives " count|int|7".
    QString line = indent + row->text(0) + QLatin1Char('|') + row->text(2) + QLatin1Char('|')
                   + row->data(1, Qt::DisplayRole).toString();
    // Rows that hold no object under this role yield a null pointer and add nothing. The object's
    // name is written rather than its address, so tests that want to tell objects apart must name
    // them first.
    if (QObject *shown = qvariant_cast<QObject *>(row->data(0, Qt::UserRole + 1)))
        line += QLatin1Char('|') + shown->objectName();
    if (row->isHidden())
        line += QStringLiteral("|hidden");
    *out << line;
    for (int i = 0; i < row->childCount(); ++i)
        dumpRows(row->child(i), indent + QLatin1Char(' '), out);
}

QStringList dumpTree(ObjectEditorTree &tree)
{
    QStringList out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        dumpRows(tree.topLevelItem(i), QString(), &out);
    // The object list follows the rows, so two dumps are equal only if objects() also gives the
    // same order.
    for (QObject *obj : tree.objects())
        out << QStringLiteral("object ") + obj->objectName();
    return out;
}

// Light grey in all three columns is how the tests recognise a row that cannot be edited. One
// column of another colour is enough for false.
bool isGrey(QTreeWidgetItem *row)
{
    for (int column = 0; column < 3; ++column) {
        if (row->foreground(column).color() != QColor(Qt::lightGray))
            return false;
    }
    return true;
}

// Records whether the tree's write-back connection was live each time a
// property was read while rows were built.
class GuardProbe : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(QObject *inner READ inner)
    Q_PROPERTY(QVariantList entries READ entries)
public:
    // The getters value and inner dereference this pointer unchecked, so it must be set before the
    // probe is read, which means before it is added to a tree.
    ObjectEditorTree *tree = nullptr;
    QObject *innerObject = nullptr;
    // Mutable because the getters that append to it are const. It gains one number per read, the
    // depth of the write-back connection at that moment.
    mutable QList<int> liveAtRead;
    int writes = 0;
    int m_value = 1;

    int value() const
    {
        liveAtRead << tree->d_func()->itemChangedDepth;
        return m_value;
    }
    void setValue(int v)
    {
        // Counts calls of the setter, so a write shows up even if it stores the value that was
        // already there.
        ++writes;
        m_value = v;
    }
    QObject *inner() const
    {
        liveAtRead << tree->d_func()->itemChangedDepth;
        return innerObject;
    }
    // The list mixes a point with a plain number, so expanding it has to build entries of
    // different kinds.
    QVariantList entries() const { return {QPointF(1, 2), 3}; }
    // Emits the given number without storing it. After notify(5) m_value is still 1, so a row
    // showing 5 took it from the signal's argument.
    void notify(int v) { emit valueChanged(v); }
signals:
    void valueChanged(int);
};

} // namespace

// Tests keep their trees as locals, so rows and records do not carry over from one test to the
// next. The tests reach into d_func() where the visible cells alone would not show that the
// bookkeeping is right.
class TestEditorRows : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the other tests. The enums test needs Mode to have a type id of its own;
    // the type of the plain property is left unregistered on purpose as the contrasting case.
    void initTestCase() { qRegisterMetaType<Flagged::Mode>(); }

    void groupOfTwoObjects()
    {
        ObjectEditorTree tree;
        tree.addNameDecorator(QStringLiteral("KavTest::Sample"), QStringLiteral("Sample"));
        Sample first, second;
        // The first object keeps its count of 7, so the value in the shared row tells which of the
        // two objects the group displays.
        second.m_count = 99;
        tree.addObject(&first);
        QCOMPARE(group(tree)->text(0), QStringLiteral("Sample"));
        tree.addObject(&second);
        QCOMPARE(tree.topLevelItemCount(), 1);
        // Two objects of one class share a group, and its title gets the number of objects once
        // there is more than one.
        QCOMPARE(group(tree)->text(0), QStringLiteral("Sample (2)"));
        QCOMPARE(group(tree)->data(0, Qt::UserRole).toString(), QStringLiteral("KavTest::Sample"));
        QCOMPARE(qvariant_cast<QObject *>(group(tree)->data(0, Qt::UserRole + 1)), &first);
        QCOMPARE(childRow(group(tree), "count")->data(1, Qt::DisplayRole).toInt(), 7);
        QVERIFY(group(tree)->isExpanded());

        const int rows = group(tree)->childCount();
        // Adding known objects again or adding null must leave the groups, the rows, the title and
        // the object list as they were.
        tree.addObject(&second);
        tree.addObject(&first);
        tree.addObject(nullptr);
        QCOMPARE(tree.topLevelItemCount(), 1);
        QCOMPARE(group(tree)->childCount(), rows);
        QCOMPARE(group(tree)->text(0), QStringLiteral("Sample (2)"));
        QCOMPARE(tree.objects(), (QList<QObject *>{&first, &second}));
    }

    void objectShownUnderExpandedRow()
    {
        ObjectEditorTree tree;
        Sample parent;
        Sample inner;
        inner.m_count = 42;
        parent.m_child = &inner;
        tree.addObject(&parent);
        QTreeWidgetItem *childRowItem = childRow(group(tree), "child");
        QCOMPARE(childRowItem->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        // Only the expand indicator is set at first; the rows below are built on expansion. This
        // keeps objects that refer to each other from being followed without end.
        QCOMPARE(childRowItem->childCount(), 0);
        childRowItem->setExpanded(true);
        QVERIFY(tree.d_func()->levels.contains(childRowItem));
        QCOMPARE(childRow(childRowItem, "count")->data(1, Qt::DisplayRole).toInt(), 42);
        // With an object set, the type column names the object's class. A null child, as in
        // rowKinds, shows QObject* there instead.
        QCOMPARE(childRowItem->text(2), QStringLiteral("KavTest::Sample"));

        // Already shown under the expanded row: adding it changes nothing.
        tree.addObject(&inner);
        QCOMPARE(tree.topLevelItemCount(), 1);
        QCOMPARE(tree.objects(), QList<QObject *>{&parent});
    }

    void objectsListsTopLevelInAddedOrder()
    {
        ObjectEditorTree tree;
        QObject a, b;
        Holder s;
        Sample inner;
        // Objects at increasing and decreasing addresses alike.
        tree.addObject(&b);
        tree.addObject(&s);
        tree.addObject(&a);
        tree.addObject(&inner);
        QCOMPARE(tree.objects(), (QList<QObject *>{&b, &s, &a, &inner}));
        // inner is also shown once s's object row is expanded.
        s.m_inner = &inner;
        ObjectEditorTree second;
        second.addObject(&inner);
        second.addObject(&s);
        QTreeWidgetItem *sGroup = nullptr;
        // The group is found through the object it shows, so the test does not depend on where the
        // groups stand among the top-level rows.
        for (int i = 0; i < second.topLevelItemCount(); ++i) {
            if (qvariant_cast<QObject *>(second.topLevelItem(i)->data(0, Qt::UserRole + 1)) == &s)
                sGroup = second.topLevelItem(i);
        }
        QVERIFY(sGroup);
        QCOMPARE(second.objects(), (QList<QObject *>{&inner, &s}));
        childRow(sGroup, "inner")->setExpanded(true);
        // Expanding the row shows inner below s, and the tree then drops it from the top level,
        // though it had been added there first. An object is thus not listed twice.
        QCOMPARE(second.objects(), QList<QObject *>{&s});
    }

    void rowKinds_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("recordType");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QString>("typeText");

        QTest::newRow("bool") << "flag" << int(QMetaType::Bool) << true << "bool";
        QTest::newRow("int") << "count" << int(QMetaType::Int) << true << "int";
        QTest::newRow("uint") << "ucount" << int(QMetaType::UInt) << true << "uint";
        QTest::newRow("qlonglong") << "big" << int(QMetaType::LongLong) << true << "qlonglong";
        QTest::newRow("qulonglong") << "ubig" << int(QMetaType::ULongLong) << true << "qulonglong";
        QTest::newRow("double") << "ratio" << int(QMetaType::Double) << true << "double";
        QTest::newRow("string") << "label" << int(QMetaType::QString) << true << "QString";
        // A read-only property of a supported type still has a record, with writable false. That
        // sets it apart from the unsupported type below.
        QTest::newRow("read-only string") << "fixed" << int(QMetaType::QString) << false << "QString";
        QTest::newRow("point") << "cell" << int(QMetaType::QPoint) << true << "QPoint";
        QTest::newRow("floating point") << "pos" << int(QMetaType::QPointF) << true << "QPointF";
        QTest::newRow("colour") << "tint" << int(QMetaType::QColor) << true << "QColor";
        QTest::newRow("list") << "items" << int(QMetaType::QVariantList) << true << "QVariantList";
        QTest::newRow("string list") << "words" << int(QMetaType::QStringList) << true << "QStringList";
        QTest::newRow("map") << "table" << int(QMetaType::QVariantMap) << true << "QVariantMap";
        QTest::newRow("object") << "child" << int(QMetaType::QObjectStar) << true << "QObject*";
        // A record type of 0 means that the row has no record at all: its value is still
        // displayed, but the row is grey and not editable.
        QTest::newRow("unsupported") << "extent" << 0 << false << "QSize";
    }
    void rowKinds()
    {
        QFETCH(QString, property);
        QFETCH(int, recordType);
        QFETCH(bool, editable);
        QFETCH(QString, typeText);
        ObjectEditorTree tree;
        Sample sample;
        tree.addObject(&sample);
        QTreeWidgetItem *row = childRow(group(tree), property);
        QVERIFY(row);
        QCOMPARE(row->text(0), property);
        QCOMPARE(row->text(2), typeText);
        const QSharedPointer<RowInfo> info = record(tree, row);
        if (recordType == 0) {
            QVERIFY(!info);
        } else {
            QVERIFY(info);
            QCOMPARE(info->type, recordType);
            QCOMPARE(info->writable, editable);
            QVERIFY(!info->dynamic);
        }
        QCOMPARE(bool(row->flags() & Qt::ItemIsEditable), editable);
        QCOMPARE(isGrey(row), !editable);
        // The cell holds the property's value as a variant, not a formatted text, so it can be
        // compared with the property directly.
        QCOMPARE(row->data(1, Qt::DisplayRole), sample.property(property.toLatin1()));
    }

    void flagKeys_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QList<bool>>("checked");
        // The columns stand for None, A, B and All, with the values 0, 1, 2 and 3. The value 3
        // contains both bits, so A, B and All are checked; None is checked only when the value is
        // 0, as the last case shows.
        QTest::newRow("all") << 3 << QList<bool>{false, true, true, true};
        QTest::newRow("A") << 1 << QList<bool>{false, true, false, false};
        QTest::newRow("none") << 0 << QList<bool>{true, false, false, false};
    }
    void flagKeys()
    {
        QFETCH(int, value);
        QFETCH(QList<bool>, checked);
        ObjectEditorTree tree;
        // Flag keys go through the name decorators too, so the key B appears as Bee while the
        // other keys keep their names.
        tree.addNameDecorator(QStringLiteral("B"), QStringLiteral("Bee"));
        Flagged object;
        object.m_options = Flagged::Options(value);
        tree.addObject(&object);
        QTreeWidgetItem *row = childRow(group(tree), "options");
        QVERIFY(row);
        const QSharedPointer<RowInfo> info = record(tree, row);
        QVERIFY(info && info->metaProperty.isFlagType());
        // The mask 3 is both single bits joined, 1 | 2. The index 3 is the position of All among
        // the four keys and matches the mask only by coincidence here.
        QCOMPARE(info->allMask, 3);
        QCOMPARE(info->allKeyIndex, 3);
        QCOMPARE(rowNames(row), (QStringList{"None", "A", "Bee", "All"}));
        QList<bool> actual;
        for (int i = 0; i < row->childCount(); ++i) {
            QTreeWidgetItem *key = row->child(i);
            actual << key->data(1, Qt::DisplayRole).toBool();
            // A key row carries the name of the flag property and not its own key, so an edit of a
            // key can be traced back to the property.
            QCOMPARE(key->data(0, Qt::UserRole).toString(), QStringLiteral("options"));
            QCOMPARE(record(tree, key)->type, int(QMetaType::Bool));
            QVERIFY(key->flags() & Qt::ItemIsEditable);
        }
        QCOMPARE(actual, checked);
        // Column 1 also holds the key's numeric value under UserRole: the third key, Bee, has 2.
        QCOMPARE(row->child(2)->data(1, Qt::UserRole).toInt(), 2);
    }

    void enums_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("key");
        QTest::newRow("registered") << "mode" << true << "On";
        QTest::newRow("unregistered") << "plain" << false << "PlainHigh";
    }
    void enums()
    {
        QFETCH(QString, property);
        QFETCH(bool, registered);
        QFETCH(QString, key);
        ObjectEditorTree tree;
        Flagged object;
        tree.addObject(&object);
        QTreeWidgetItem *row = childRow(group(tree), property);
        const QSharedPointer<RowInfo> info = record(tree, row);
        QVERIFY(info);
        // A registered enum keeps its own type id, which lies at QMetaType::User or above. An
        // unregistered one has no such id and its record falls back to Int.
        QCOMPARE(info->type >= int(QMetaType::User), registered);
        if (!registered)
            QCOMPARE(info->type, int(QMetaType::Int));
        // Both kinds keep the enumerator in the record, which lets the cell show a key such as
        // PlainHigh even where the type is a bare Int.
        QVERIFY(info->enumerator.isValid());
        QVERIFY(row->flags() & Qt::ItemIsEditable);
        QCOMPARE(tree.d_func()->cellText(cell(tree, row)), key);
    }

    void coordinates_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("coordinateType");
        QTest::addColumn<QVariant>("x");
        QTest::addColumn<QVariant>("y");
        QTest::newRow("QPointF") << "pos" << int(QMetaType::Double) << QVariant(2.0) << QVariant(5.0);
        QTest::newRow("QPoint") << "cell" << int(QMetaType::Int) << QVariant(3) << QVariant(4);
    }
    void coordinates()
    {
        QFETCH(QString, property);
        QFETCH(int, coordinateType);
        QFETCH(QVariant, x);
        QFETCH(QVariant, y);
        ObjectEditorTree tree;
        Sample sample;
        tree.addObject(&sample);
        QTreeWidgetItem *row = childRow(group(tree), property);
        QCOMPARE(rowNames(row), (QStringList{"x", "y"}));
        for (int i = 0; i < 2; ++i) {
            const QVariant shown = row->child(i)->data(1, Qt::DisplayRole);
            // The type is checked apart from the value because variants of different number types
            // can compare equal: an int 2 would pass for the double 2.0.
            QCOMPARE(shown.userType(), coordinateType);
            QCOMPARE(shown, i == 0 ? x : y);
            QCOMPARE(record(tree, row->child(i))->type, coordinateType);
            // Coordinate rows carry the name of the point property; x and y are just their texts.
            QCOMPARE(row->child(i)->data(0, Qt::UserRole).toString(), property);
        }
    }

    void listEntriesOnFirstExpansion()
    {
        ObjectEditorTree tree;
        Sample sample;
        sample.m_words = QStringList{"p", "q"};
        tree.addObject(&sample);
        QTreeWidgetItem *items = childRow(group(tree), "items");
        QCOMPARE(items->childCount(), 0);
        QCOMPARE(items->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        items->setExpanded(true);
        QCOMPARE(rowNames(items), (QStringList{"[1]", "[2]", "[3]"}));
        // Entry names count from 1 while child rows count from 0, so child(1) is the row [2].
        QCOMPARE(items->child(1)->data(1, Qt::DisplayRole).toInt(), 2);
        QCOMPARE(record(tree, items->child(1))->type, int(QMetaType::Int));
        QVERIFY(items->child(1)->flags() & Qt::ItemIsEditable);
        // Expanding again builds nothing more.
        items->setExpanded(false);
        items->setExpanded(true);
        QCOMPARE(items->childCount(), 3);

        QTreeWidgetItem *table = childRow(group(tree), "table");
        table->setExpanded(true);
        // Map entries are named by their keys, and QVariantMap iterates in key order, so the order
        // of the rows is fixed.
        QCOMPARE(rowNames(table), (QStringList{"a", "b"}));
        QCOMPARE(table->child(1)->data(1, Qt::DisplayRole).toString(), QStringLiteral("two"));

        QTreeWidgetItem *words = childRow(group(tree), "words");
        words->setExpanded(true);
        QCOMPARE(rowNames(words), (QStringList{"[1]", "[2]"}));
    }

    // An announced list of another length rebuilds the entries of its
    // expanded row: the old entries leave, records and all.
    void listEntriesRebuiltOnChange_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("longer") << 3 << 5;
        QTest::newRow("shorter") << 4 << 1;
        QTest::newRow("long list emptied") << 2000 << 0;
        QTest::newRow("long list halved") << 2000 << 1000;
    }
    void listEntriesRebuiltOnChange()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        // Entry i holds i * 10, so a row left in the wrong place after the rebuild shows a wrong
        // number, not merely a wrong name.
        const auto numbers = [](int n) {
            QVariantList list;
            for (int i = 0; i < n; ++i)
                list << i * 10;
            return list;
        };
        ObjectEditorTree tree;
        Roster roster;
        roster.m_entries = numbers(before);
        tree.addObject(&roster);
        QTreeWidgetItem *entries = childRow(group(tree), "entries");
        entries->setExpanded(true);
        QCOMPARE(entries->childCount(), before);
        // Taken after the expansion, so it already includes the records of the old entries and
        // serves as the base for the count below.
        const int records = tree.d_func()->rowInfos.size();

        // The row stays expanded while the list changes, so the rebuild has to come from the
        // change notification and not from another expansion.
        roster.setEntries(numbers(after));
        QCOMPARE(entries->childCount(), after);
        for (int i = 0; i < after; ++i) {
            QCOMPARE(entries->child(i)->text(0), QStringLiteral("[%1]").arg(i + 1));
            QCOMPARE(entries->child(i)->data(1, Qt::DisplayRole).toInt(), i * 10);
            QVERIFY(record(tree, entries->child(i)));
        }
        // An entry accounts for one record. Going from 3 entries to 5 adds two records, and from
        // 2000 to 1000 removes a thousand; a larger total would mean that old records stayed
        // behind.
        QCOMPARE(tree.d_func()->rowInfos.size(), records - before + after);
        QCOMPARE(entries->childIndicatorPolicy(), after > 0 ? QTreeWidgetItem::ShowIndicator
                                                            : QTreeWidgetItem::DontShowIndicator);
    }

    void emptyContainersHaveNoIndicator_data()
    {
        QTest::addColumn<QString>("property");
        QTest::newRow("list") << "items";
        QTest::newRow("map") << "table";
        QTest::newRow("string list") << "words";
        QTest::newRow("null object") << "child";
    }
    void emptyContainersHaveNoIndicator()
    {
        QFETCH(QString, property);
        ObjectEditorTree tree;
        Sample sample;
        // Only the list and the map need clearing, since a new Sample already has an empty string
        // list and a null child.
        sample.m_items.clear();
        sample.m_table.clear();
        tree.addObject(&sample);
        QTreeWidgetItem *row = childRow(group(tree), property);
        QCOMPARE(row->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
        row->setExpanded(true);
        QCOMPARE(row->childCount(), 0);
        // Expanding a row with nothing to show must not register a level for it either.
        QVERIFY(!tree.d_func()->levels.contains(row));
    }

    void typeSettingMakesColourRow_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("string holding a colour") << "label" << QColor(0x11, 0x22, 0x33);
        QTest::newRow("colour") << "tint" << QColor(0, 255, 0);
    }
    void typeSettingMakesColourRow()
    {
        QFETCH(QString, property);
        QFETCH(QColor, colour);
        ObjectEditorTree tree;
        // The setting has to be in place before addObject, because the kind of a row is decided
        // when it is built.
        tree.setEditorProperties(property, QStringLiteral("type"), 67);
        Sample sample;
        // The label is a plain string, yet with the type setting its row holds a QColor: #112233
        // becomes red 0x11, green 0x22 and blue 0x33.
        sample.m_label = QStringLiteral("#112233");
        tree.addObject(&sample);
        QTreeWidgetItem *row = childRow(group(tree), property);
        QCOMPARE(record(tree, row)->type, int(QMetaType::QColor));
        QCOMPARE(row->text(2), QStringLiteral("QColor"));
        QCOMPARE(row->data(1, Qt::DisplayRole).userType(), int(QMetaType::QColor));
        QCOMPARE(row->data(1, Qt::DisplayRole).value<QColor>(), colour);
        // The colour is also painted as a solid background of the value cell, in addition to being
        // stored as its value.
        QCOMPARE(row->background(1).color(), colour);
        QCOMPARE(row->background(1).style(), Qt::SolidPattern);
    }

    void dynamicProperties_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("recordType");
        QTest::addColumn<int>("children");
        QTest::newRow("double") << QVariant(2.5) << int(QMetaType::Double) << 0;
        QTest::newRow("string") << QVariant("s") << int(QMetaType::QString) << 0;
        QTest::newRow("point") << QVariant(QPointF(1, 2)) << int(QMetaType::QPointF) << 2;
        QTest::newRow("colour") << QVariant(QColor(Qt::red)) << int(QMetaType::QColor) << 0;
        // The null pointer only gives the case its type. The test recognises it by that type and
        // shows a second object whose property points to a live one.
        QObject *none = nullptr;
        QTest::newRow("object") << QVariant::fromValue(none) << 0 << 0;
        QTest::newRow("size") << QVariant(QSize(1, 1)) << 0 << 0;
    }
    void dynamicProperties()
    {
        QFETCH(QVariant, value);
        QFETCH(int, recordType);
        QFETCH(int, children);
        ObjectEditorTree tree;
        QObject target;
        QObject shown;
        target.setProperty("extra", value);
        shown.setProperty("extra", QVariant::fromValue(&target));
        // For the object case the tree gets shown, whose extra property refers to target; in the
        // other cases it gets target, which holds the value itself.
        tree.addObject(recordType == 0 && value.userType() == QMetaType::QObjectStar ? &shown : &target);
        QTreeWidgetItem *row = childRow(group(tree), "extra");
        QVERIFY(row);
        // The row of a dynamic property stores its name as a QByteArray, so the type of this data
        // is part of what is checked.
        QCOMPARE(row->data(0, Qt::UserRole).userType(), int(QMetaType::QByteArray));
        // After the meta properties.
        QCOMPARE(group(tree)->indexOfChild(row), group(tree)->childCount() - 1);
        const QSharedPointer<RowInfo> info = record(tree, row);
        if (recordType == 0) {
            QVERIFY(!info);
            QVERIFY(isGrey(row));
            QVERIFY(!(row->flags() & Qt::ItemIsEditable));
            // Expanding a row without a record must build nothing, even when its value is an
            // object that could be shown.
            row->setExpanded(true);
        } else {
            QVERIFY(info && info->dynamic);
            QCOMPARE(info->type, recordType);
            QVERIFY(row->flags() & Qt::ItemIsEditable);
        }
        // The two coordinates of a point are there without any expansion, unlike the entries of a
        // list.
        QCOMPARE(row->childCount(), children);
    }

    void unreadablePropertyHasNoRow()
    {
        ObjectEditorTree tree;
        Gapped object;
        tree.addObject(&object);
        // A property that cannot be read is left out instead of getting an empty row, so second
        // follows first directly and is child 2, after objectName at 0.
        QCOMPARE(rowNames(group(tree)), (QStringList{"objectName", "first", "second"}));
        QCOMPARE(group(tree)->child(2)->data(1, Qt::DisplayRole).toInt(), 2);
    }

    void hiddenRowsAreBuilt()
    {
        ObjectEditorTree tree;
        tree.hideProperty(QStringLiteral("count"));
        tree.hideProperty(QStringLiteral("extra"));
        Sample sample;
        // A dynamic property is hidden by the same list as a declared one, so both kinds are
        // checked.
        sample.setProperty("extra", 1);
        tree.addObject(&sample);
        QVERIFY(childRow(group(tree), "count")->isHidden());
        // The hidden row has its full record, so hiding affects what is visible and not what is
        // built.
        QVERIFY(record(tree, childRow(group(tree), "count")));
        QVERIFY(childRow(group(tree), "extra")->isHidden());
        QVERIFY(!childRow(group(tree), "ratio")->isHidden());
    }

    void buildingWritesNothing()
    {
        ObjectEditorTree tree;
        QSignalSpy before(&tree, &ObjectEditorTree::beforePropertyChanged);
        QSignalSpy after(&tree, &ObjectEditorTree::propertyChanged);
        GuardProbe inner;
        inner.tree = &tree;
        GuardProbe probe;
        probe.tree = &tree;
        probe.innerObject = &inner;
        // Depth 1 means that one write-back connection is live. Building cuts it and has to
        // restore exactly this value afterwards.
        QCOMPARE(tree.d_func()->itemChangedDepth, 1);
        tree.addObject(&probe);
        QTreeWidgetItem *innerRow = childRow(group(tree), "inner");
        // This builds the rows of inner from within an expansion, so inner's getters are read
        // there and its own list of depths is filled.
        innerRow->setExpanded(true);
        childRow(group(tree), "entries")->setExpanded(true);
        // The notification changes a cell from code. Without the guard the tree would take that
        // for an edit and call the setter.
        probe.notify(5);
        inner.notify(6);
        QCOMPARE(childRow(group(tree), "value")->data(1, Qt::DisplayRole).toInt(), 5);
        QCOMPARE(childRow(innerRow, "value")->data(1, Qt::DisplayRole).toInt(), 6);
        // Reads happened inside the nested builds with the connection cut.
        QVERIFY(!probe.liveAtRead.isEmpty());
        QVERIFY(!inner.liveAtRead.isEmpty());
        // The lists were checked for content first, as this loop would pass without testing
        // anything if no read had been recorded.
        for (int depth : probe.liveAtRead + inner.liveAtRead)
            QVERIFY2(depth < 1, qPrintable(QString::number(depth)));
        // Cuts and restorations must balance over the nested builds. A lower depth here would
        // leave later edits unwritten.
        QCOMPARE(tree.d_func()->itemChangedDepth, 1);
        QCOMPARE(probe.writes + inner.writes, 0);
        QCOMPARE(before.count() + after.count(), 0);
    }

    void connectionLiveAfterBuild()
    {
        ObjectEditorTree tree;
        Sample sample;
        tree.addObject(&sample);
        QSignalSpy after(&tree, &ObjectEditorTree::propertyChanged);
        // Setting the cell's data from outside the tree acts like a finished edit: it goes through
        // the live connection, writes 11 to the object and is announced once.
        childRow(group(tree), "count")->setData(1, Qt::DisplayRole, 11);
        QCOMPARE(after.count(), 1);
        QCOMPARE(sample.m_count, 11);
    }

    // The table of places against a plain hash through a long run of
    // additions, changes and removals: removed entries on the probe paths,
    // growth, shrinking and emptying on the way.
    void placeTableFollowsHash_data()
    {
        // The seeds are fixed, so a failing sequence of steps comes out the same on the next run.
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("keys");
        QTest::newRow("few keys") << 7u << 40;
        QTest::newRow("many keys") << 11u << 5000;
    }

    void placeTableFollowsHash()
    {
        QFETCH(quint32, seed);
        QFETCH(int, keys);
        QRandomGenerator random(seed);
        // Keys close together, as objects of one heap are.
        std::vector<char> block(size_t(keys) * 16);
        // Keys are addresses 16 bytes apart inside the block and are used as numbers only, never
        // dereferenced. The block is not resized afterwards, so they stay distinct and unchanged.
        const auto key = [&](int i) { return reinterpret_cast<const QObject *>(&block[size_t(i) * 16]); };
        ObjectPlaces table;
        QHash<const QObject *, int> plain;
        for (int step = 0; step < 20 * keys; ++step) {
            const int i = random.bounded(keys);
            // Phases: mostly adding, then mostly removing, then mixed.
            const int phase = step * 3 / (20 * keys);
            const int kind = random.bounded(phase == 0 ? 4 : phase == 1 ? 2 : 3);
            // Insertion happens for three of four draws in phase 0, one of two in phase 1 and one
            // of three in phase 2. Inserting a key that is already present replaces its value with
            // the newer step.
            if (kind == 0 || (phase == 0 && kind < 3)) {
                table.insert(key(i), step);
                plain.insert(key(i), step);
            } else {
                // The random key is often absent, so this also checks that remove reports whether
                // there was anything to remove.
                QCOMPARE(table.remove(key(i)), plain.remove(key(i)) > 0);
            }
            QCOMPARE(table.size(), plain.size());
            // A full comparison looks up all keys and would be slow at each step, so it runs every
            // 97 steps and once more at the last one. Absent keys are compared too, through the
            // default of -1.
            if (step % 97 == 0 || step + 1 == 20 * keys) {
                for (int k = 0; k < keys; ++k)
                    QCOMPARE(table.value(key(k), -1), plain.value(key(k), -1));
            }
        }
        table.clear();
        QVERIFY(table.isEmpty());
        QCOMPARE(table.value(key(0), -1), -1);
        // The table must be usable again after being cleared, with room reserved anew.
        table.reserve(keys);
        table.insert(key(1), 5);
        QCOMPARE(table.value(key(1), -1), 5);
        // A null key is never reported as present, even in a table that holds entries.
        QVERIFY(!table.contains(nullptr));
    }

    // A batch shows what the same objects added or removed one after the
    // other show: the rows, the group titles, the object each group shows
    // and the order of objects().
    void batchEqualsOneByOne_data()
    {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("removed");
        // Names refer to the objects created in the test. A name among the removed that is not
        // among the added, such as g1 further down, is a stranger the tree has never seen.
        QTest::newRow("one class") << QStringList{"s1", "s2", "s3"} << QStringList{"s2"};
        QTest::newRow("classes interleaved")
            << QStringList{"s1", "h1", "s2", "g1", "h2", "s3"} << QStringList{"h1", "s3"};
        // When the shown object s1 goes, the group has to switch to another object of the class,
        // and its rows must then display that one's values.
        QTest::newRow("the shown object leaves")
            << QStringList{"s1", "s2", "s3", "h1"} << QStringList{"s1"};
        QTest::newRow("a whole class leaves")
            << QStringList{"s1", "h1", "s2", "h2"} << QStringList{"h2", "h1"};
        QTest::newRow("everything leaves")
            << QStringList{"s1", "h1", "s2"} << QStringList{"s2", "h1", "s1"};
        // The removal list is longer than the number of objects shown, so the batch cannot judge
        // from the length of its list whether everything leaves.
        QTest::newRow("everything leaves, with repeats and strangers")
            << QStringList{"s1", "h1", "s2", "s3"}
            << QStringList{"s3", "g1", "s2", "s1", "h1", "s2", "h2"};
        QTest::newRow("all but one leave")
            << QStringList{"s1", "h1", "s2", "s3"} << QStringList{"s3", "s2", "g1", "h1", "s2"};
        QTest::newRow("repeats and strangers")
            << QStringList{"s1", "s1", "h1", "s2", "s1"} << QStringList{"g1", "s2", "s2"};
        QTest::newRow("nothing") << QStringList{} << QStringList{};
    }

    void batchEqualsOneByOne()
    {
        QFETCH(QStringList, added);
        QFETCH(QStringList, removed);
        Sample s1, s2, s3;
        Holder h1, h2;
        Gapped g1;
        const QList<QObject *> all{&s1, &s2, &s3, &h1, &h2, &g1};
        const QStringList names{"s1", "s2", "s3", "h1", "h2", "g1"};
        for (int i = 0; i < all.size(); ++i)
            all.at(i)->setObjectName(names.at(i));
        // The three counts differ, so the dump tells which Sample a group is showing.
        s2.m_count = 20;
        s3.m_count = 30;
        h1.m_inner = &s3;
        // Turns names into objects in the given order and keeps repeats. A name missing from the
        // list would give index -1, so new cases may use only these six names.
        const auto pick = [&](const QStringList &which) {
            QList<QObject *> objs;
            for (const QString &name : which)
                objs << all.at(names.indexOf(name));
            return objs;
        };

        ObjectEditorTree single;
        ObjectEditorTree batch;
        // Both trees get the decorator before any object, since group titles are made from it as
        // they are built.
        for (ObjectEditorTree *tree : {&single, &batch})
            tree->addNameDecorator(QStringLiteral("KavTest::Sample"), QStringLiteral("Sample"));
        for (QObject *obj : pick(added))
            single.addObject(obj);
        batch.addObjects(pick(added));
        // The dump is taken after the whole batch, against the end state of the single calls; what
        // the trees show in between may differ.
        QCOMPARE(dumpTree(batch), dumpTree(single));

        for (QObject *obj : pick(removed))
            single.removeObject(obj);
        batch.removeObjects(pick(removed));
        QCOMPARE(dumpTree(batch), dumpTree(single));

        // Both still follow the objects they show and forget the others.
        for (QObject *obj : {&s1, &s2, &s3})
            static_cast<Sample *>(obj)->setCount(static_cast<Sample *>(obj)->m_count + 1);
        // The objects changed once for both trees. A tree still listening to a removed object, or
        // no longer listening to one it shows, would now differ from the other.
        QCOMPARE(dumpTree(batch), dumpTree(single));
        // Brings the removed objects back, now behind those that stayed. In the first case this
        // gives the order s1, s3, s2. Strangers such as g1 enter for the first time here.
        batch.addObjects(pick(removed));
        for (QObject *obj : pick(removed))
            single.addObject(obj);
        QCOMPARE(dumpTree(batch), dumpTree(single));
    }

    // A title waits for the end of its batch and then counts what is shown.
    void batchTitles()
    {
        ObjectEditorTree tree;
        tree.addNameDecorator(QStringLiteral("KavTest::Sample"), QStringLiteral("Sample"));
        QList<Sample *> samples;
        QList<QObject *> objs;
        for (int i = 0; i < 50; ++i) {
            // The samples are children of the tree, which deletes them when it is destroyed.
            samples << new Sample(&tree);
            objs << samples.last();
        }
        // The titles a group shows on the way.
        int titleChanges = 0;
        QString title;
        connect(&tree, &QTreeWidget::itemChanged, this,
                [&](QTreeWidgetItem *item, int column) {
                    // itemChanged also reports other cells and other data, so only a top-level row
                    // whose text in column 0 really differs from the last one seen counts as a new
                    // title.
                    if (!item->parent() && column == 0 && item->text(0) != title) {
                        title = item->text(0);
                        ++titleChanges;
                    }
                });
        tree.addObjects(objs);
        QCOMPARE(group(tree)->text(0), QStringLiteral("Sample (50)"));
        // Fifty additions change the title once, straight to the final count, instead of passing
        // through Sample (2), Sample (3) and so on.
        QCOMPARE(titleChanges, 1);
        // Only the counter is reset. The remembered title stays at Sample (50), so the removal
        // below is measured from there.
        titleChanges = 0;
        tree.removeObjects(objs.mid(0, 48));
        QCOMPARE(group(tree)->text(0), QStringLiteral("Sample (2)"));
        QCOMPARE(titleChanges, 1);
        // Removing the first 48 leaves the last two, still in the order in which they were added.
        QCOMPARE(tree.objects(), objs.mid(48));
        tree.removeObjects(objs.mid(48, 1));
        // With a single object left, the title drops the number again.
        QCOMPARE(group(tree)->text(0), QStringLiteral("Sample"));
        // 49 of these 50 objects are already gone. Passing them again must do no harm, and the
        // last one takes its group with it.
        tree.removeObjects(objs);
        QCOMPARE(tree.topLevelItemCount(), 0);
        QVERIFY(tree.objects().isEmpty());
    }

    void nestedObjectRowBecomesLevel()
    {
        ObjectEditorTree tree;
        Sample outer, inner;
        outer.m_child = &inner;
        inner.setProperty("note", QStringLiteral("n"));
        tree.addObject(&outer);
        QTreeWidgetItem *row = childRow(group(tree), "child");
        // The row counts as an ordinary property row until it is expanded; only then does it get a
        // level of its own.
        QVERIFY(!tree.d_func()->levels.contains(row));
        row->setExpanded(true);
        const QSharedPointer<ObjectLevel> level = tree.d_func()->levels.value(row);
        QVERIFY(level);
        // Inside its level the expanded row itself serves as the group of inner's class, so no
        // further group row is put between it and the properties.
        QCOMPARE(level->groups.value("KavTest::Sample"), row);
        QCOMPARE(level->objectsByClass.values("KavTest::Sample"), QList<QObject *>{&inner});
        // A nested object shows its dynamic properties as well, just as a top-level one does.
        QVERIFY(childRow(row, "note"));
        // The reverse table leads from an object to the rows whose levels show it, and it has to
        // agree with the level checked above.
        QCOMPARE(tree.d_func()->objectLevels.values(&inner), QList<QTreeWidgetItem *>{row});
    }
};
KAV_TEST(TestEditorRows)
#include "tst_rows.moc"
