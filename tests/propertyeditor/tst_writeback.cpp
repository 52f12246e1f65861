// Write-back of edited cells, change notifications, removal and clearing.
#include "testregistry.h"

#include "propviewtestobjects.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QPointer>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

using namespace KavTest;

namespace {

// Records the tree's change signals in the order they come, together with
// the objects' own writes.
struct SignalLog
{
    // One list for both sources: the tree's signals and, where a test hands its address to a
    // Sample, the setter calls. Their relative order can then be compared in one go.
    QStringList entries;

    // The lambdas keep the address of this log and the connections last as long as the tree, so
    // the log must stay in place and exist whenever the tree emits.
    void attach(ObjectEditorTree &tree)
    {
        QObject::connect(&tree, &ObjectEditorTree::beforePropertyChanged,
                         [this](QObject *obj, QByteArray name) {
                             entries << QStringLiteral("before %1 %2").arg(obj->objectName(),
                                                                           QString(name));
                         });
        QObject::connect(&tree, &ObjectEditorTree::propertyChanged,
                         [this](QObject *obj, QByteArray name) {
                             entries << QStringLiteral("after %1 %2").arg(obj->objectName(),
                                                                          QString(name));
                         });
    }
};

// A NOTIFY signal with an argument type no notification slot takes.
class Toggle : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool on READ on WRITE setOn NOTIFY onChanged)
public:
    using QObject::QObject;
    bool on() const { return m_on; }
    // Emits on every call, even when the value stays the same.
    void setOn(bool v)
    {
        m_on = v;
        emit onChanged(v);
    }
    bool m_on = false;
signals:
    void onChanged(bool);
};

// A setter that announces a different value than it was given.
class Echo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int level READ level WRITE setLevel NOTIFY levelChanged)
public:
    using QObject::QObject;
    int level() const { return m_level; }
    // Stores v but announces ten times as much: setLevel(4) leaves level() at 4 and emits 40. A
    // row can so be seen to follow either the getter or the signal's argument.
    void setLevel(int v)
    {
        m_level = v;
        emit levelChanged(v * 10);
    }
    int m_level = 1;
signals:
    void levelChanged(int);
};

// A setter that refuses a limit of 0 or below, saying why in a warning.
class SpeedLimit : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double limit READ limit WRITE setLimit)
public:
    using QObject::QObject;
    double limit() const { return m_limit; }
    void setLimit(double v)
    {
        // Returns before the assignment, so a refused value leaves the old limit, 13.5 at the
        // start. The warning is the only sign of the refusal, as the property has no NOTIFY
        // signal.
        if (v <= 0) {
            qWarning("SpeedLimit::setLimit: %g refused, no vehicle moves at a speed limit of 0 "
                     "or below",
                     v);
            return;
        }
        m_limit = v;
    }
    double m_limit = 13.5;
};

// The first in-place editor of kind T open in the tree, or null.
template <class T> T *cellEditor(ObjectEditorTree &tree)
{
    // findChildren() also descends into the editors, and a spin box has a line edit inside it. The
    // parent check keeps to widgets placed directly on the viewport, so a search for QLineEdit
    // does not return the inside of a spin box.
    for (QWidget *widget : tree.viewport()->findChildren<QWidget *>()) {
        if (widget->parentWidget() == tree.viewport() && qobject_cast<T *>(widget))
            return qobject_cast<T *>(widget);
    }
    return nullptr;
}

} // namespace

// Each test builds its own tree and objects and changes a value in one of three ways: through the
// row with setData() on column 1, through an editor with key presses, or on the object itself. It
// then compares the object, the row and often the signal log, since a write can go wrong in one
// and look right in the others. Some tests also read the tree's private maps through d_func() to
// see that nothing is left behind for rows or objects that have gone.
class TestEditorWriteBack : public QObject
{
    Q_OBJECT
private slots:
    // Two objects of one class share a group, and an edit in it goes to both, the one added last
    // first. Both "before" signals come ahead of the first setter call, so a handler sees both
    // objects still unchanged. Each "after" signal directly follows the write to its own object.
    void twoObjectsFramed()
    {
        ObjectEditorTree tree;
        SignalLog log;
        log.attach(tree);
        Sample first, second;
        first.setObjectName("s1");
        second.setObjectName("s2");
        // The objects write into the same list as the tree's signals, which puts the setter calls
        // between "before" and "after".
        first.log = second.log = &log.entries;
        tree.addObject(&first);
        tree.addObject(&second);
        childRow(tree.topLevelItem(0), "count")->setData(1, Qt::DisplayRole, 12);
        QCOMPARE(log.entries, (QStringList{"before s2 count", "before s1 count", "setCount s2",
                                           "after s2 count", "setCount s1", "after s1 count"}));
        QCOMPARE(first.m_count, 12);
        QCOMPARE(second.m_count, 12);
    }

    // Editing a part writes the whole property, with the other parts kept. "typed" goes into the
    // part's row and "written" is what the property must hold afterwards: y = 7 in a point with x
    // = 2 gives (2, 7).
    void composedValues_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("child");
        QTest::addColumn<QVariant>("typed");
        QTest::addColumn<QVariant>("written");
        QTest::newRow("y of a floating point")
            << "pos" << "y" << QVariant(7.0) << QVariant(QPointF(2, 7));
        QTest::newRow("x of a point") << "cell" << "x" << QVariant(9) << QVariant(QPoint(9, 4));
        // Entry labels count from 1, so "[2]" is the second entry: {1, 2, 3} becomes {1, 20, 3}.
        QTest::newRow("list entry") << "items" << "[2]" << QVariant(20)
                                    << QVariant(QVariantList{1, 20, 3});
        QTest::newRow("map entry")
            << "table" << "b" << QVariant("three")
            << QVariant(QVariantMap{{"a", 1}, {"b", "three"}});
    }
    void composedValues()
    {
        QFETCH(QString, property);
        QFETCH(QString, child);
        QFETCH(QVariant, typed);
        QFETCH(QVariant, written);
        ObjectEditorTree tree;
        SignalLog log;
        log.attach(tree);
        Sample sample;
        sample.setObjectName("s");
        tree.addObject(&sample);
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), property);
        // The row is opened before the part is looked up, as the rows of list and map entries are
        // reached through an expanded row.
        row->setExpanded(true);
        QTreeWidgetItem *part = childText(row, child);
        QVERIFY(part);
        part->setData(1, Qt::DisplayRole, typed);
        QCOMPARE(sample.property(property.toLatin1()), written);
        // Written under the property's name, never under the row's label.
        QCOMPARE(log.entries, (QStringList{"before s " + property, "after s " + property}));
        // QObject::setProperty() with an unknown name creates a dynamic property instead of
        // failing. An empty list shows that no label such as "y" or "[2]" was used as a property
        // name.
        QVERIFY(sample.dynamicPropertyNames().isEmpty());
        QCOMPARE(row->data(1, Qt::DisplayRole), written);
        QCOMPARE(part->data(1, Qt::DisplayRole), typed);
    }

    // After a write to y alone both coordinate rows must agree with the object: x still shows 2
    // and y shows 7.
    void coordinateRowsRewritten()
    {
        ObjectEditorTree tree;
        Sample sample;
        tree.addObject(&sample);
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), "pos");
        row->child(1)->setData(1, Qt::DisplayRole, 7.0);
        QCOMPARE(sample.m_pos, QPointF(2, 7));
        QCOMPARE(row->child(0)->data(1, Qt::DisplayRole).toDouble(), 2.0);
        QCOMPARE(row->child(1)->data(1, Qt::DisplayRole).toDouble(), 7.0);
    }

    // Dynamic properties have no setter, yet their parts are composed in the same way: 5 in the
    // first entry turns {1, 2} into {5, 2}, and 4 in the first coordinate turns (1, 1) into (4,
    // 1).
    void dynamicEntriesComposed()
    {
        ObjectEditorTree tree;
        QObject object;
        object.setProperty("marks", QVariantList{1, 2});
        object.setProperty("at", QPointF(1, 1));
        tree.addObject(&object);
        QTreeWidgetItem *marks = childRow(tree.topLevelItem(0), "marks");
        marks->setExpanded(true);
        marks->child(0)->setData(1, Qt::DisplayRole, 5);
        QCOMPARE(object.property("marks"), QVariant(QVariantList{5, 2}));
        childRow(tree.topLevelItem(0), "at")->child(0)->setData(1, Qt::DisplayRole, 4.0);
        QCOMPARE(object.property("at").toPointF(), QPointF(4, 1));
        // The same two names in the same order show that the writes replaced the properties and
        // added none.
        QCOMPARE(object.dynamicPropertyNames(), (QList<QByteArray>{"marks", "at"}));
    }

    // Each key of a flag property has a row with a bool, and switching one recomputes the whole
    // value and the other rows. The object starts at 1. Row 2 on gives 3 and also turns on row 3,
    // the combined key; row 2 off goes back to 1 and turns row 3 off again.
    void flagKeys()
    {
        ObjectEditorTree tree;
        Flagged object;
        object.m_options = Flagged::A;
        tree.addObject(&object);
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), "options");
        row->child(2)->setData(1, Qt::DisplayRole, true);
        QCOMPARE(int(object.m_options), 3);
        QVERIFY(row->child(3)->data(1, Qt::DisplayRole).toBool());
        row->child(2)->setData(1, Qt::DisplayRole, false);
        QCOMPARE(int(object.m_options), 1);
        QVERIFY(!row->child(3)->data(1, Qt::DisplayRole).toBool());
        // Row 0 stands for the value 0: switching it on clears the flags, so row 1 must go off.
        row->child(0)->setData(1, Qt::DisplayRole, true);
        QCOMPARE(int(object.m_options), 0);
        QVERIFY(!row->child(1)->data(1, Qt::DisplayRole).toBool());
    }

    // A dynamic property has no setter to refuse a text that no document can
    // hold (the hosts write the properties into their documents): the tree
    // refuses it, naming the property, and the row shows what the object
    // holds. Tab and line breaks are written.
    void dynamicValueNoDocumentHolds_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("taken");
        // The literal is split because a hex escape takes in as many hex digits as follow: "\x01b"
        // would be one character and not U+0001 followed by a "b".
        QTest::newRow("U+0001") << QVariant(QStringLiteral("a\x01" "b")) << false;
        QTest::newRow("U+FFFE") << QVariant(QStringLiteral("a") + QChar(0xfffe)) << false;
        // 0xd800 is the first half of a surrogate pair, and without its second half it is no
        // character.
        QTest::newRow("lone surrogate") << QVariant(QString(QChar(0xd800))) << false;
        QTest::newRow("tab and line break") << QVariant(QStringLiteral("a\tb\nc")) << true;
        QTest::newRow("right-to-left override")
            << QVariant(QStringLiteral("a") + QChar(0x202e) + QStringLiteral("b")) << true;
    }
    void dynamicValueNoDocumentHolds()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, taken);
        ObjectEditorTree tree;
        SignalLog log;
        log.attach(tree);
        QObject object;
        object.setObjectName("o");
        object.setProperty("note", QStringLiteral("kept"));
        tree.addObject(&object);
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), "note");
        QVERIFY(row);
        // The expected warning must be announced before the write. Qt Test then also fails the
        // test if the message does not come.
        if (!taken)
            QTest::ignoreMessage(QtWarningMsg, "ObjectEditorTree: property 'note': a value with a "
                                               "control character is refused");
        row->setData(1, Qt::DisplayRole, value);
        const QVariant expected = taken ? value : QVariant(QStringLiteral("kept"));
        QCOMPARE(object.property("note"), expected);
        QCOMPARE(row->data(1, Qt::DisplayRole), expected);
        // A value that the tree itself refuses raises neither signal. This differs from a value
        // refused by an object's setter, where both come.
        QCOMPARE(log.entries, taken ? (QStringList{"before o note", "after o note"}) : QStringList());
    }

    // The setter leaves count at 7 when given -5. The tree learns this only after the call, so
    // both signals are still sent, and the row must be read again from the object instead of
    // keeping -5.
    void refusedValueShowsObjectValue()
    {
        ObjectEditorTree tree;
        SignalLog log;
        log.attach(tree);
        Sample sample;
        sample.setObjectName("s");
        tree.addObject(&sample);
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), "count");
        row->setData(1, Qt::DisplayRole, -5);
        QCOMPARE(sample.m_count, 7);
        QCOMPARE(row->data(1, Qt::DisplayRole).toInt(), 7);
        QCOMPARE(log.entries, (QStringList{"before s count", "after s count"}));
    }

    // The value is set on the object, not through the tree, and the row follows by way of the
    // property's NOTIFY signal.
    void intNotifyRefreshesRow()
    {
        ObjectEditorTree tree;
        Sample sample;
        tree.addObject(&sample);
        sample.setCount(30);
        QCOMPARE(childRow(tree.topLevelItem(0), "count")->data(1, Qt::DisplayRole).toInt(), 30);
    }

    // The tree has no slot for a bool argument, so it warns when the object is added and makes no
    // binding for the row. The property is still shown, but a change made outside the tree does
    // not reach its row.
    void boolNotifyHasNoSlot()
    {
        ObjectEditorTree tree;
        Toggle toggle;
        toggle.setObjectName("lamp");
        QTest::ignoreMessage(QtWarningMsg,
                             "For object lamp (Toggle): can't find slot for signal onChanged(bool)");
        tree.addObject(&toggle);
        // The level of the objects at the top is stored under the header item, while a level below
        // an object row is stored under that row.
        const QSharedPointer<ObjectLevel> level = tree.d_func()->levels.value(tree.headerItem());
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), "on");
        for (NotifyBinding *binding : level->bindings)
            QVERIFY(binding->row != row);
        QCOMPARE(level->bindings.size(), 1); // objectName's
        toggle.setOn(true);
        // The object now holds true and the row still shows the old false, as nothing connects the
        // two.
        QVERIFY(!childRow(tree.topLevelItem(0), "on")->data(1, Qt::DisplayRole).toBool());
    }

    // A setter may emit its NOTIFY signal while the tree is still writing. The binding is marked
    // busy for that time, so the signal does not overwrite the row: 4 is written, 40 is announced,
    // and the row stays at 4.
    void notifyDuringWriteFindsBindingBusy()
    {
        ObjectEditorTree tree;
        Echo echo;
        tree.addObject(&echo);
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), "level");
        QList<int> shownDuringWrite;
        QList<bool> busyDuringWrite;
        // Connected after addObject(), so this runs after the tree's own slot for the same signal.
        // If that slot had taken the 40, the row would already show it here.
        connect(&echo, &Echo::levelChanged, [&] {
            shownDuringWrite << row->data(1, Qt::DisplayRole).toInt();
            const auto level = tree.d_func()->levels.value(tree.headerItem());
            for (NotifyBinding *binding : level->bindings)
                if (binding->row == row)
                    busyDuringWrite << binding->busy;
        });
        row->setData(1, Qt::DisplayRole, 4);
        QCOMPARE(echo.m_level, 4);
        QCOMPARE(shownDuringWrite, QList<int>{4});
        QCOMPARE(busyDuringWrite, QList<bool>{true});
        QCOMPARE(row->data(1, Qt::DisplayRole).toInt(), 4);
        // Outside a write the same signal refreshes the row.
        echo.setLevel(2);
        // The row shows 20 and not the stored 2: a refresh by signal takes the signal's argument
        // and does not call the getter.
        QCOMPARE(row->data(1, Qt::DisplayRole).toInt(), 20);
    }

    // The group shows the first object, so deleting it forces the group over to the second one.
    // Name, values, dynamic rows, later edits and change signals must then belong to the second
    // object alone.
    void destroyingFirstOfTwo()
    {
        ObjectEditorTree tree;
        SignalLog log;
        log.attach(tree);
        tree.addNameDecorator(QStringLiteral("KavTest::Sample"), QStringLiteral("Sample"));
        auto *first = new Sample;
        Sample second;
        first->setObjectName("s1");
        second.setObjectName("s2");
        // Set directly, without a signal, to a count that differs from the first object's, so the
        // row shows whose value it has after the switch.
        second.m_count = 99;
        second.setProperty("extra", 1);
        tree.addObject(first);
        tree.addObject(&second);
        delete first;
        QCOMPARE(tree.topLevelItemCount(), 1);
        QTreeWidgetItem *group = tree.topLevelItem(0);
        QCOMPARE(group->text(0), QStringLiteral("Sample"));
        // The group's item keeps the object it shows under the role UserRole + 1.
        QCOMPARE(qvariant_cast<QObject *>(group->data(0, Qt::UserRole + 1)), &second);
        QCOMPARE(childRow(group, "count")->data(1, Qt::DisplayRole).toInt(), 99);
        QVERIFY(childRow(group, "extra"));
        QCOMPARE(tree.objects(), QList<QObject *>{&second});
        childRow(group, "count")->setData(1, Qt::DisplayRole, 5);
        QCOMPARE(log.entries, (QStringList{"before s2 count", "after s2 count"}));
        // A change on the remaining object must reach the row, so its NOTIFY signal has to be
        // connected when the group changes over.
        second.setCount(6);
        QCOMPARE(childRow(group, "count")->data(1, Qt::DisplayRole).toInt(), 6);
    }

    // Deleting the last object must take its group, its level and its row records along, with no
    // call to removeObject() beforehand.
    void destroyingOnlyObject()
    {
        ObjectEditorTree tree;
        auto *only = new Sample;
        QObject other;
        tree.addObject(only);
        QCOMPARE(tree.topLevelItemCount(), 1);
        delete only;
        QCOMPARE(tree.topLevelItemCount(), 0);
        QVERIFY(tree.d_func()->levels.isEmpty());
        QVERIFY(tree.d_func()->rowInfos.isEmpty());
        QVERIFY(tree.objects().isEmpty());
        // The top level stays while other objects remain.
        auto *again = new Sample;
        tree.addObject(again);
        tree.addObject(&other);
        delete again;
        QCOMPARE(tree.topLevelItemCount(), 1);
        // The one level left is the top one, which the plain QObject still uses.
        QCOMPARE(tree.d_func()->levels.size(), 1);
    }

    // An object shown below a property of another object was never added itself, yet
    // removeObject() must clear it from there. The property's row belongs to the holder and stays;
    // the rows below it and both map entries go.
    void removingObjectUnderObjectRow()
    {
        ObjectEditorTree tree;
        Holder holder;
        Sample inner;
        inner.setProperty("extra", 1);
        holder.m_inner = &inner;
        tree.addObject(&holder);
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), "inner");
        row->setExpanded(true);
        QVERIFY(childRow(row, "extra"));
        tree.removeObject(&inner);
        QVERIFY(childRow(tree.topLevelItem(0), "inner") == row);
        QVERIFY(!childRow(row, "extra"));
        QVERIFY(!tree.d_func()->levels.contains(row));
        QVERIFY(!tree.d_func()->objectLevels.contains(&inner));
        // A change signal from the removed object must no longer reach the deleted rows.
        inner.setCount(3);
    }

    // clear() must drop the connections and rows but keep what was set up on the tree, here the
    // replaced name and the number of decimals.
    void clearForgetsObjects()
    {
        ObjectEditorTree tree;
        tree.addNameDecorator(QStringLiteral("count"), QStringLiteral("Count"));
        tree.setEditorProperties(QMetaType::Double, QStringLiteral("decimals"), 1);
        auto *shown = new Sample;
        QCOMPARE(shown->treeConnections(), 0);
        tree.addObject(shown);
        QCOMPARE(shown->treeConnections(), 2);
        // Repeated rounds show connections that pile up: one left behind by a clear() would make
        // the count differ from 0, or from 2 after the object is added again.
        for (int i = 0; i < 3; ++i) {
            tree.clear();
            QCOMPARE(shown->treeConnections(), 0);
            tree.addObject(shown);
            QCOMPARE(shown->treeConnections(), 2);
        }
        tree.clear();
        QVERIFY(tree.objects().isEmpty());
        QCOMPARE(tree.topLevelItemCount(), 0);
        QVERIFY(tree.d_func()->rowInfos.isEmpty());
        // The object outlives its place in the tree. Changing and then deleting it must not touch
        // the cleared tree.
        shown->setCount(50);
        delete shown;

        Sample next;
        next.m_ratio = 1.26;
        tree.addObject(&next);
        QTreeWidgetItem *group = tree.topLevelItem(0);
        QCOMPARE(childRow(group, "count")->text(0), QStringLiteral("Count"));
        // With one decimal, 1.26 is shown as 1.3, so the setting made before the clear() calls
        // still applies.
        QCOMPARE(tree.d_func()->cellText(cell(tree, childRow(group, "ratio"))), QStringLiteral("1.3"));
    }

    // Many objects of one class: those taken out in any order leave the
    // others in the order they came, the group shows the newest one left,
    // and every object that left (or was cleared) keeps no connection.
    void manyObjectsLeaveInAnyOrder()
    {
        ObjectEditorTree tree;
        std::vector<std::unique_ptr<Sample>> samples;
        QList<QObject *> all;
        for (int i = 0; i < 200; ++i) {
            samples.emplace_back(new Sample);
            // The name is the object's index in samples, which lets the loop below find the owner
            // of a given object. The count is the same number, so a row also tells which object it
            // shows.
            samples.back()->setObjectName(QString::number(i));
            samples.back()->m_count = i;
            all.append(samples.back().get());
        }
        tree.addObjects(all);
        QCOMPARE(tree.objects(), all);
        QTreeWidgetItem *group = tree.topLevelItem(0);
        // After adding, the group shows the first object, not the newest. It moves to the newest
        // one left only when its own object goes.
        QCOMPARE(qvariant_cast<QObject *>(group->data(0, Qt::UserRole + 1)), all.at(0));
        // Every third one taken out, then the newest ones deleted from the
        // back, the group's own object among them.
        QList<QObject *> gone;
        QList<QObject *> kept;
        // Indices 1, 4, 7 up to 199 go, which is 67 objects, and 133 are kept. Index 0, the
        // group's own object, is among the kept.
        for (int i = 0; i < all.size(); ++i)
            (i % 3 == 1 ? gone : kept).append(all.at(i));
        tree.removeObjects(gone);
        // The removed objects still exist, so their connection counts can be read.
        for (QObject *obj : qAsConst(gone))
            QCOMPARE(static_cast<Sample *>(obj)->treeConnections(), 0);
        QCOMPARE(tree.objects(), kept);
        for (int i = 0; i < 60; ++i) {
            // The pointer leaves the list before its object is deleted, and the name is read
            // before reset(), so nothing reads a deleted object.
            QObject *last = kept.takeLast();
            samples.at(size_t(last->objectName().toInt())).reset();
        }
        // Now the group's own object goes while 72 others remain. The newest of these is number
        // 108, so the group must switch to it and show 108 as its count.
        kept.removeFirst();
        samples.front().reset();
        QCOMPARE(tree.objects(), kept);
        group = tree.topLevelItem(0);
        QCOMPARE(qvariant_cast<QObject *>(group->data(0, Qt::UserRole + 1)), kept.last());
        QCOMPARE(childRow(group, "count")->data(1, Qt::DisplayRole).toInt(),
                 static_cast<Sample *>(kept.last())->m_count);
        // The group's object has its change signal and destruction connected,
        // the others their destruction only.
        auto *shown = static_cast<Sample *>(kept.last());
        QCOMPARE(shown->treeConnections(), 2);
        QCOMPARE(static_cast<Sample *>(kept.first())->treeConnections(), 1);
        tree.clear();
        for (QObject *obj : qAsConst(kept))
            QCOMPARE(static_cast<Sample *>(obj)->treeConnections(), 0);
        QVERIFY(tree.objects().isEmpty());
    }

    // Through the view: open the cell's editor, type, press Enter.
    void editInPlace_data()
    {
        // An empty "entry" means the property's own row is edited; otherwise it is the label of
        // the list or map entry below it.
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("written");
        QTest::newRow("int") << "count" << "" << "15" << QVariant(15);
        QTest::newRow("double") << "ratio" << "" << "2.25" << QVariant(2.25);
        QTest::newRow("string") << "label" << "" << "new" << QVariant("new");
        // The text has the alpha part first: 80 in hex is 128, then red ff, green 00 and blue 00.
        QTest::newRow("colour") << "tint" << "" << "#80ff0000" << QVariant(QColor(255, 0, 0, 128));
        QTest::newRow("list entry") << "items" << "[3]" << "30" << QVariant(QVariantList{1, 2, 30});
        QTest::newRow("map entry")
            << "table" << "b" << "x" << QVariant(QVariantMap{{"a", 1}, {"b", "x"}});
    }
    void editInPlace()
    {
        QFETCH(QString, property);
        QFETCH(QString, entry);
        QFETCH(QString, typed);
        QFETCH(QVariant, written);
        ObjectEditorTree tree;
        Sample sample;
        tree.addObject(&sample);
        tree.resize(400, 600);
        tree.show();
        // Key presses and the editor need a window that is really on screen, so the test waits for
        // it.
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), property);
        if (!entry.isEmpty()) {
            row->setExpanded(true);
            row = childText(row, entry);
        }
        tree.setCurrentItem(row, 1);
        // The edit key; on string and colour cells it first takes away the
        // "..." button.
        QTest::keyClick(&tree, Qt::Key_F2);
        // The panel with the button must be gone before the search below, so that the widget found
        // is the editor itself.
        QVERIFY(!tree.d_func()->buttonPanel);
        QWidget *editor = nullptr;
        // A spin box or a line edit counts as the editor, but only directly on the viewport, since
        // the line edit inside a spin box would match as well.
        for (QWidget *widget : tree.viewport()->findChildren<QWidget *>()) {
            if (widget->parentWidget() == tree.viewport()
                && (qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QLineEdit *>(widget)))
                editor = widget;
        }
        QVERIFY(editor);
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor)) {
            // Selecting everything makes the typed text replace the old value instead of being
            // added to it.
            spin->selectAll();
            QTest::keyClicks(spin, typed);
        } else {
            auto *line = qobject_cast<QLineEdit *>(editor);
            QVERIFY(line);
            line->clear();
            QTest::keyClicks(line, typed);
        }
        // Turns null when the editor is deleted, so its end can be waited for without touching a
        // deleted widget.
        const QPointer<QWidget> open(editor);
        QTest::keyClick(editor, Qt::Key_Enter);
        // The delegate commits one event-loop pass later.
        QTRY_COMPARE(sample.property(property.toLatin1()), written);
        // An entry's label must not have become a property of its own.
        QVERIFY(sample.dynamicPropertyNames().isEmpty());
        // The editor goes away, and the button comes back on string cells.
        QTRY_VERIFY(!open);
        // The type decides whether the cell has a button: text and colour cells do, and a number
        // cell must have no widget left once its editor has closed.
        const int type = record(tree, row)->type;
        QCOMPARE(bool(tree.itemWidget(row, 1)),
                 type == QMetaType::QString || type == QMetaType::QColor);
    }

    // A number cell shows the decimals of its setting, but its editor keeps
    // the value's: opened and left as it was, it writes nothing; changed, it
    // writes what was typed, every decimal.
    void numberEditKeepsPrecision_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("written");
        // How many setter calls the edit may cause. An unchanged value needs 0, because even
        // writing back the same number would count as a change for the handlers.
        QTest::addColumn<int>("writes");
        // With two decimals this would be shown as 12.35. Leaving the editor must not put that
        // rounded number into the object.
        QTest::newRow("left as it was") << 12.3456789 << "" << 12.3456789 << 0;
        QTest::newRow("left as it was, a lane width") << 3.125 << "" << 3.125 << 0;
        QTest::newRow("typed with more decimals than shown") << 3.5 << "3.125" << 3.125 << 1;
        QTest::newRow("typed with many decimals") << 1.0 << "0.0078125" << 0.0078125 << 1;
    }
    void numberEditKeepsPrecision()
    {
        QFETCH(double, value);
        QFETCH(QString, typed);
        QFETCH(double, written);
        QFETCH(int, writes);
        ObjectEditorTree tree;
        tree.setEditorProperties(QMetaType::Double, QStringLiteral("decimals"), 2);
        Sample sample;
        sample.m_ratio = value;
        tree.addObject(&sample);
        // Counts the edits announced by the tree, which must match the setter calls, so that no
        // signal comes without a write.
        QSignalSpy before(&tree, &ObjectEditorTree::beforePropertyChanged);
        tree.resize(400, 600);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), "ratio");
        tree.setCurrentItem(row, 1);
        QTest::keyClick(&tree, Qt::Key_F2);
        QAbstractSpinBox *spin = cellEditor<QAbstractSpinBox>(tree);
        QVERIFY(spin);
        if (!typed.isEmpty()) {
            spin->selectAll();
            QTest::keyClicks(spin, typed);
        }
        const QPointer<QWidget> open(spin);
        // Taken just before Enter, so only setter calls from the commit on are counted.
        const int writesBefore = sample.writes;
        QTest::keyClick(spin, Qt::Key_Enter);
        QTRY_VERIFY(!open);
        QCOMPARE(sample.ratio(), written);
        QCOMPARE(sample.writes - writesBefore, writes);
        QCOMPARE(before.size(), writes);
    }

    // A number typed into a number cell is written as typed or refused
    // whole, with a message: no character of it is dropped on the way ("1e20"
    // became 120, the spin box leaving out the "e", and "3000000000" lost its
    // last digit). Numbers with an exponent are numbers too.
    void typedNumberTakenOrRefused_data()
    {
        QTest::addColumn<QString>("typed");
        // For refused input this is the value the object already had, 1.5, which must stay.
        QTest::addColumn<double>("written");
        QTest::addColumn<QString>("message");
        QTest::newRow("exponent within the range") << "1e5" << 1e5 << "";
        QTest::newRow("negative exponent") << "2.5E-3" << 0.0025 << "";
        // The comma is read as a decimal point: 1.5 times 100 is 150.
        QTest::newRow("decimal comma and exponent") << "1,5e2" << 150.0 << "";
        // The message repeats the number as it was typed and gives the limits of the field, from
        // -2147483647 to 2147483647.
        QTest::newRow("exponent beyond the range")
            << "1e20" << 1.5
            << "ObjectEditorTree: property 'ratio': 1e20 is refused, the field takes numbers from "
               "-2147483647 to 2147483647";
        QTest::newRow("digits beyond the range")
            << "3000000000" << 1.5
            << "ObjectEditorTree: property 'ratio': 3000000000 is refused, the field takes "
               "numbers from -2147483647 to 2147483647";
        QTest::newRow("below the range")
            << "-5e9" << 1.5
            << "ObjectEditorTree: property 'ratio': -5e9 is refused, the field takes numbers from "
               "-2147483647 to 2147483647";
    }
    void typedNumberTakenOrRefused()
    {
        QFETCH(QString, typed);
        QFETCH(double, written);
        QFETCH(QString, message);
        ObjectEditorTree tree;
        tree.setEditorProperties(QMetaType::Double, QStringLiteral("decimals"), 2);
        Sample sample;
        tree.addObject(&sample);
        QSignalSpy before(&tree, &ObjectEditorTree::beforePropertyChanged);
        tree.resize(400, 600);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), "ratio");
        tree.setCurrentItem(row, 1);
        QTest::keyClick(&tree, Qt::Key_F2);
        QAbstractSpinBox *spin = cellEditor<QAbstractSpinBox>(tree);
        QVERIFY(spin);
        spin->selectAll();
        QTest::keyClicks(spin, typed);
        // Every character stays; a decimal comma becomes the point of the locale.
        QCOMPARE(spin->text(), QString(typed).replace(QLatin1Char(','), spin->locale().decimalPoint()));
        if (!message.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(message));
        const QPointer<QWidget> open(spin);
        QTest::keyClick(spin, Qt::Key_Enter);
        QTRY_VERIFY(!open);
        QCOMPARE(sample.ratio(), written);
        // A refused number raises no signal, as the write is never started. One that is taken
        // raises exactly one.
        QCOMPARE(before.size(), message.isEmpty() ? 1 : 0);
        // The row must agree with the object in both cases, so a refused number does not stay in
        // the cell.
        QCOMPARE(row->data(1, Qt::DisplayRole).toDouble(), written);
    }

    // A value typed into a cell that the field or the object's setter
    // refuses says why in the status bar of the tree's window, not only in
    // a warning on the error output; a value taken says nothing there.
    void refusalShownInStatusBar_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused by the field")
            << "ratio" << "1e20"
            << "ObjectEditorTree: property 'ratio': 1e20 is refused, the field takes numbers from "
               "-2147483647 to 2147483647";
        // The text is the setter's own qWarning() with 0 filled in for %g, so the tree has to pass
        // on a message that it did not write.
        QTest::newRow("refused by the setter")
            << "limit" << "0"
            << "SpeedLimit::setLimit: 0 refused, no vehicle moves at a speed limit of 0 or below";
        QTest::newRow("taken") << "limit" << "20" << "";
        // "typed" stays empty because this row writes its value with setData() instead of through
        // an editor.
        QTest::newRow("dynamic value with a control character")
            << "note" << ""
            << "ObjectEditorTree: property 'note': a value with a control character is refused";
    }
    void refusalShownInStatusBar()
    {
        QFETCH(QString, property);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QMainWindow window;
        // The window takes ownership of the tree as its central widget, and the tree finds the
        // status bar through this window.
        auto *tree = new ObjectEditorTree;
        tree->setEditorProperties(QMetaType::Double, QStringLiteral("decimals"), 2);
        window.setCentralWidget(tree);
        Sample sample;
        SpeedLimit speed;
        QObject noted;
        noted.setProperty("note", QStringLiteral("kept"));
        // The property name chooses the object: "ratio" the Sample, "limit" the SpeedLimit, and
        // "note" the plain object with a dynamic property.
        QObject *object = property == QStringLiteral("ratio")   ? static_cast<QObject *>(&sample)
                          : property == QStringLiteral("limit") ? static_cast<QObject *>(&speed)
                                                                : &noted;
        tree->addObject(object);
        window.resize(400, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A known text is put there first. A refusal must replace it, and a value that is taken
        // must leave it standing.
        window.statusBar()->showMessage(QStringLiteral("before"));
        QTreeWidgetItem *row = childRow(tree->topLevelItem(0), property);
        QVERIFY(row);
        // Read before the edit, so a refusal can be compared with what the object really held.
        const QVariant before = object->property(property.toLatin1());
        if (!message.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(message));
        if (property == QStringLiteral("note")) {
            // A text cell's value comes from its windowed editor as a whole.
            row->setData(1, Qt::DisplayRole, QStringLiteral("a\x01" "b"));
        } else {
            tree->setCurrentItem(row, 1);
            QTest::keyClick(tree, Qt::Key_F2);
            QAbstractSpinBox *spin = cellEditor<QAbstractSpinBox>(*tree);
            QVERIFY(spin);
            spin->selectAll();
            QTest::keyClicks(spin, typed);
            const QPointer<QWidget> open(spin);
            QTest::keyClick(spin, Qt::Key_Enter);
            QTRY_VERIFY(!open);
        }
        if (message.isEmpty()) {
            QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("before"));
            QCOMPARE(object->property(property.toLatin1()).toString(), typed);
        } else {
            QCOMPARE(window.statusBar()->currentMessage(), message);
            QCOMPARE(object->property(property.toLatin1()), before);
        }
    }

    // Handlers of the change signals may delete objects or clear the tree.
    void handlersChangeTheTree_data()
    {
        QTest::addColumn<QString>("reaction");
        QTest::newRow("delete the other object") << "delete";
        QTest::newRow("clear the tree") << "clear";
    }
    // The handler runs between the tree's decision to write and the write itself. The tree must
    // therefore not rely on the objects, rows or levels that it knew before it emitted the signal.
    void handlersChangeTheTree()
    {
        QFETCH(QString, reaction);
        ObjectEditorTree tree;
        // On the heap, because the handler may delete it in the middle of the edit.
        auto *first = new Sample;
        Sample second;
        tree.addObject(first);
        tree.addObject(&second);
        connect(&tree, &ObjectEditorTree::beforePropertyChanged, [&](QObject *obj) {
            // The object added last is announced first, so the handler acts while the other object
            // still waits for its turn.
            if (obj != &second)
                return;
            if (reaction == QStringLiteral("delete")) {
                delete first;
                // Set to null so that the delete at the end does nothing in this case; when the
                // tree was cleared, that delete frees the object.
                first = nullptr;
            } else {
                tree.clear();
            }
        });
        childRow(tree.topLevelItem(0), "count")->setData(1, Qt::DisplayRole, 12);
        // The edit still reaches the second object, even when the handler has cleared the tree.
        QCOMPARE(second.m_count, 12);
        if (reaction == QStringLiteral("delete")) {
            QCOMPARE(tree.objects(), QList<QObject *>{&second});
            QCOMPARE(childRow(tree.topLevelItem(0), "count")->data(1, Qt::DisplayRole).toInt(), 12);
        } else {
            QCOMPARE(tree.topLevelItemCount(), 0);
        }
        delete first;
    }

    // The current row belongs to the group of b, yet removing a resets the current item. This must
    // pass without a propertySelected signal, as the user chose nothing.
    void removeObjectClearsCurrentRow()
    {
        ObjectEditorTree tree;
        Sample a;
        QObject b;
        tree.addObject(&a);
        tree.addObject(&b);
        tree.setCurrentItem(childRow(tree.topLevelItem(1), "objectName"));
        // Created after the row was made current, so that first selection is not counted.
        QSignalSpy selected(&tree, &ObjectEditorTree::propertySelected);
        tree.removeObject(&a);
        QVERIFY(!tree.currentItem());
        QCOMPARE(tree.topLevelItemCount(), 1);
        QCOMPARE(selected.count(), 0);
        tree.setCurrentItem(childRow(tree.topLevelItem(0), "objectName"));
        QCOMPARE(selected.count(), 1);
        // The signal carries the object and the property's name. They must be right although the
        // group has moved from second to first place.
        QCOMPARE(selected.at(0).at(0).value<QObject *>(), &b);
        QCOMPARE(selected.at(0).at(1).toByteArray(), QByteArray("objectName"));
    }

    // Values changed behind the tree's back (no change signal) show after a
    // refresh, parts and entries included, and the refresh writes nothing.
    void refreshShowsChangedValues_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        // An empty "part" means that only the property's own row is compared.
        QTest::addColumn<QString>("part");
        QTest::addColumn<QVariant>("partValue");
        QTest::newRow("double") << "ratio" << QVariant(4.75) << "" << QVariant();
        QTest::newRow("string") << "label" << QVariant("other") << "" << QVariant();
        QTest::newRow("point coordinate")
            << "pos" << QVariant(QPointF(8, 9)) << "y" << QVariant(9.0);
        // The list shrinks from three entries to two, so the refresh has to take a row away as
        // well as change values. "[2]" then shows 5.
        QTest::newRow("shorter list")
            << "items" << QVariant(QVariantList{4, 5}) << "[2]" << QVariant(5);
        QTest::newRow("map entry")
            << "table" << QVariant(QVariantMap{{"a", 1}, {"b", "six"}}) << "b" << QVariant("six");
        QTest::newRow("colour") << "tint" << QVariant(QColor(Qt::red)) << "" << QVariant();
    }
    void refreshShowsChangedValues()
    {
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        QFETCH(QString, part);
        QFETCH(QVariant, partValue);
        ObjectEditorTree tree;
        SignalLog log;
        log.attach(tree);
        Sample sample;
        tree.addObject(&sample);
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), property);
        row->setExpanded(true);
        QVERIFY(sample.setProperty(property.toLatin1().constData(), value));
        // Read after the test's own setProperty() call, so a setter call made by the refresh would
        // show as a difference.
        const int writes = sample.writes;
        // Makes sure that the row is still out of date. If it had already followed the change, the
        // check after the refresh would prove nothing.
        QVERIFY(row->data(1, Qt::DisplayRole) != value);
        tree.refreshValues();
        QCOMPARE(row->data(1, Qt::DisplayRole), value);
        if (!part.isEmpty()) {
            QTreeWidgetItem *shownPart = childText(row, part);
            QVERIFY(shownPart);
            QCOMPARE(shownPart->data(1, Qt::DisplayRole), partValue);
        }
        if (property == QLatin1String("items"))
            QCOMPARE(row->childCount(), 2);
        // A colour cell also paints its background with the value, and this has to follow too.
        if (property == QLatin1String("tint"))
            QCOMPARE(row->background(1).color(), QColor(Qt::red));
        QCOMPARE(sample.writes, writes);
        QVERIFY(log.entries.isEmpty());
        // A property that was not changed keeps its value through the refresh.
        QCOMPARE(childRow(tree.topLevelItem(0), "count")->data(1, Qt::DisplayRole).toInt(), 7);
    }

    // One refresh must reach rows of different kinds: the keys of a flag property, dynamic
    // properties that were changed, removed or added, and the rows of an object shown under
    // another one.
    void refreshFollowsFlagsDynamicAndObjectRows()
    {
        ObjectEditorTree tree;
        Flagged flagged;
        Holder holder;
        Sample first, second;
        second.m_count = 40;
        holder.m_inner = &first;
        holder.setProperty("mark", 1);
        holder.setProperty("gone", QStringLiteral("x"));
        tree.addObject(&flagged);
        tree.addObject(&holder);
        QTreeWidgetItem *flags = childRow(tree.topLevelItem(0), "options");
        QTreeWidgetItem *group = tree.topLevelItem(1);
        QTreeWidgetItem *inner = childRow(group, "inner");
        inner->setExpanded(true);
        QCOMPARE(childRow(inner, "count")->data(1, Qt::DisplayRole).toInt(), 7);
        // Shown at the top level: what was added, not what is shown under it.
        QVERIFY(tree.isShown(&holder));
        QVERIFY(!tree.isShown(&first));

        flagged.setOptions(Flagged::All);
        holder.setProperty("mark", 2);
        // Setting an invalid QVariant removes a dynamic property, so the refresh has to delete
        // this row, not just empty it.
        holder.setProperty("gone", QVariant());
        holder.setProperty("new", 3.5);
        first.m_ratio = 6;
        tree.refreshValues();
        QVERIFY(flags->child(2)->data(1, Qt::DisplayRole).toBool());
        QVERIFY(flags->child(3)->data(1, Qt::DisplayRole).toBool());
        QCOMPARE(childRow(group, "mark")->data(1, Qt::DisplayRole).toInt(), 2);
        QVERIFY(!childRow(group, "gone"));
        QVERIFY(childRow(group, "new"));
        QCOMPARE(childRow(group, "new")->data(1, Qt::DisplayRole).toDouble(), 3.5);
        QCOMPARE(childRow(inner, "ratio")->data(1, Qt::DisplayRole).toDouble(), 6.0);

        // Another object under the object row: its rows show it, and the
        // one shown before is no longer held.
        holder.m_inner = &second;
        tree.refreshValues();
        // The same item must be reused for the new object, so the pointer held here stays valid
        // and the row keeps its place.
        QCOMPARE(childRow(group, "inner"), inner);
        QCOMPARE(childRow(inner, "count")->data(1, Qt::DisplayRole).toInt(), 40);
        QVERIFY(!tree.d_func()->objectLevels.contains(&first));
        holder.m_inner = nullptr;
        tree.refreshValues();
        // With a null pointer there is no object to show: the rows below go, and the property's
        // own row remains.
        QCOMPARE(inner->childCount(), 0);
        QVERIFY(!tree.d_func()->objectLevels.contains(&second));
    }

    // An editor open on a row stays open with what the user typed while other
    // rows are refreshed; when its own value changes it shows the new value.
    void refreshKeepsOpenEditor()
    {
        ObjectEditorTree tree;
        Sample sample;
        tree.addObject(&sample);
        tree.resize(400, 600);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), "label");
        tree.setCurrentItem(row, 1);
        QTest::keyClick(&tree, Qt::Key_F2);
        QLineEdit *line = cellEditor<QLineEdit>(tree);
        QVERIFY(line);
        // Turns null if the refresh closes the editor, which the checks below would notice.
        const QPointer<QLineEdit> open(line);
        line->clear();
        QTest::keyClicks(line, "typed");
        sample.m_ratio = 9;
        tree.refreshValues();
        // Lets queued events run, so that an update or a closing put off until later would show
        // before the checks.
        QCoreApplication::processEvents();
        QVERIFY(open);
        QCOMPARE(line->text(), QStringLiteral("typed"));
        QCOMPARE(childRow(tree.topLevelItem(0), "ratio")->data(1, Qt::DisplayRole).toDouble(), 9.0);
        // The typed text is not committed yet: a refresh must not write it to the object.
        QCOMPARE(sample.m_label, QStringLiteral("text"));

        sample.m_label = QStringLiteral("underneath");
        tree.refreshValues();
        QCoreApplication::processEvents();
        QVERIFY(open);
        // The object's new value wins over the uncommitted "typed", and the same editor stays open
        // to show it.
        QCOMPARE(line->text(), QStringLiteral("underneath"));
        QCOMPARE(row->data(1, Qt::DisplayRole).toString(), QStringLiteral("underneath"));
    }
};
KAV_TEST(TestEditorWriteBack)
#include "tst_writeback.moc"
