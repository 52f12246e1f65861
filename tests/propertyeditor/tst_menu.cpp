// The context menu and the dialogs that add and remove dynamic properties.
#include "testregistry.h"

#include "modalanswers.h"
#include "propviewtestobjects.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QtTest>

using namespace KavTest;

namespace {

// Records the tree's change signals as readable lines such as "before s2 gain unset", so a test
// can compare order, object and property state in one list.
struct SignalLog
{
    QStringList entries;
    // Both lambdas capture this and are tied to no receiver object, so a log must stay at its
    // address, and not be copied, once it is attached to a tree.
    void attach(ObjectEditorTree &tree)
    {
        QObject::connect(&tree, &ObjectEditorTree::beforePropertyChanged,
                         [this](QObject *obj, QByteArray name) {
                             // property() gives an invalid variant for a name the object lacks, so
                             // "set" or "unset" shows whether the signal fired ahead of the write
                             // or removal or after it.
                             entries << QStringLiteral("before %1 %2 %3")
                                            .arg(obj->objectName(), QString(name))
                                            .arg(obj->property(name).isValid() ? "set" : "unset");
                         });
        QObject::connect(&tree, &ObjectEditorTree::propertyChanged,
                         [this](QObject *obj, QByteArray name) {
                             entries << QStringLiteral("after %1 %2 %3")
                                            .arg(obj->objectName(), QString(name))
                                            .arg(obj->property(name).isValid() ? "set" : "unset");
                         });
    }
};

// Opens the tree's context menu and returns the texts of its actions.
QStringList menuActions(ObjectEditorTree &tree)
{
    // The answer is queued before the event goes out, because the popup runs inside sendEvent and
    // texts must be filled by the time that call returns.
    ModalAnswers answers;
    QStringList texts;
    answers.add([&](QWidget *popup) {
        for (QAction *action : popup->actions())
            texts << action->text();
        // Closing the popup without triggering an action lets the blocked menu call return.
        static_cast<QMenu *>(popup)->close();
    });
    // The same point serves for every caller: menuEntries gets different menus from it by changing
    // the selection, not the position.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), tree.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&tree, &event);
    return texts;
}

// Fills the "Adding new property" dialog and accepts it.
void fillAddDialog(QWidget *dialog, const QString &name, int type, const QString &value)
{
    // The search is recursive, so with an editable combo the list also holds the line edit inside
    // that combo. The value field is therefore taken from the end of the list and not by a fixed
    // index.
    const QList<QLineEdit *> edits = dialog->findChildren<QLineEdit *>();
    const QList<QComboBox *> combos = dialog->findChildren<QComboBox *>();
    QComboBox *types = nullptr;
    for (QComboBox *combo : combos) {
        // Editability tells the two combos apart: the fixed list of types is not editable, while
        // the list of known names accepts free text. Either may be absent, which leaves its
        // pointer null.
        if (!combo->isEditable())
            types = combo;
    }
    QComboBox *names = nullptr;
    for (QComboBox *combo : combos) {
        if (combo->isEditable())
            names = combo;
    }
    QLineEdit *valueEdit = edits.last();
    // The name field is an editable combo when the tree knows names for the class, otherwise a
    // plain line edit that comes first in the dialog.
    if (names)
        names->setEditText(name);
    else
        edits.first()->setText(name);
    // A type of -2 leaves the type alone, which callers pass when the dialog offers no type
    // choice; other values are indexes into the type combo.
    if (types && type >= -1)
        types->setCurrentIndex(type);
    valueEdit->setText(value);
    static_cast<QDialog *>(dialog)->accept();
}

} // namespace

// Each private slot is a test run by QTest, and a slot ending in _data supplies the rows for its
// namesake. Every test builds its own tree and objects, so no state passes between them.
class TestEditorMenu : public QObject
{
    Q_OBJECT
private slots:
    void menuEntries_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<QString>("announcedName");
        const QStringList base{"Expand all", "Collapse all"};
        QTest::newRow("no row") << "" << base << false << "";
        // For a group row the announced name is the class name, since no single property is meant.
        QTest::newRow("group row") << "group" << base << true << "KavTest::Sample";
        QTest::newRow("property row")
            << "count" << (base + QStringList{"Add property"}) << true << "count";
        // Only a row for a dynamic property offers removal; "count" is declared by the class and
        // gets "Add property" alone.
        QTest::newRow("dynamic row")
            << "extra" << (base + QStringList{"Add property", "Remove property"}) << true
            << "extra";
    }
    void menuEntries()
    {
        QFETCH(QString, selected);
        QFETCH(QStringList, actions);
        QFETCH(bool, announced);
        QFETCH(QString, announcedName);
        ObjectEditorTree tree;
        Sample sample;
        sample.setProperty("extra", 1);
        tree.addObject(&sample);
        QTreeWidgetItem *group = tree.topLevelItem(0);
        if (selected == QStringLiteral("group"))
            group->setSelected(true);
        else if (!selected.isEmpty())
            childRow(group, selected)->setSelected(true);
        QStringList added;
        QList<QObject *> objects;
        QList<QByteArray> names;
        // The host may extend the menu while it is being built. Names and objects are collected
        // here so that the number of announcements can be checked as well as their content.
        connect(&tree, &ObjectEditorTree::beforeContextMenu,
                [&](QMenu &menu, QObject *obj, QByteArray name) {
                    menu.addAction(QStringLiteral("Host action"));
                    added << QStringLiteral("Host action");
                    objects << obj;
                    names << name;
                });
        const QStringList shown = menuActions(tree);
        // The host's entry is expected behind the built-in ones, and added is empty when nothing
        // was announced, so one comparison covers both cases.
        QCOMPARE(shown, actions + added);
        QCOMPARE(!added.isEmpty(), announced);
        if (announced) {
            // Comparing with a one-element list also proves the signal came exactly once.
            QCOMPARE(names, QList<QByteArray>{announcedName.toLatin1()});
            // The object is passed only for a group row; a property row announces its name with a
            // null object.
            QCOMPARE(objects, QList<QObject *>{selected == "group" ? &sample : nullptr});
        }
    }

    void addDoubleToTwoObjects()
    {
        ObjectEditorTree tree;
        SignalLog log;
        log.attach(tree);
        Sample first, second;
        first.setObjectName("s1");
        second.setObjectName("s2");
        tree.addObject(&first);
        tree.addObject(&second);
        // Both samples share the first group, so selecting one of its rows directs the new
        // property to both objects.
        childRow(tree.topLevelItem(0), "count")->setSelected(true);
        ModalAnswers answers;
        QStringList labels;
        answers.add([&](QWidget *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Adding new property"));
            for (QLabel *label : dialog->findChildren<QLabel *>())
                labels << label->text();
            // No names are known for this class, so the name field is a plain line edit and the
            // type combo is the only combo in the dialog.
            auto *types = dialog->findChildren<QComboBox *>().value(0);
            QCOMPARE(types->count(), 10);
            QCOMPARE(types->itemText(5), QStringLiteral("double"));
            fillAddDialog(dialog, QStringLiteral("gain"), 5, QStringLiteral("2.5"));
        });
        // The slot is looked up by its name at run time, so renaming it in the tree still compiles
        // but makes this call fail. In the same thread the call is direct and returns once the
        // dialogs are finished.
        QMetaObject::invokeMethod(&tree, "_q_addDynamicProperty");
        QCOMPARE(answers.answered, 1);
        QCOMPARE(labels, (QStringList{"Property name:", "Property type:", "Property value:"}));
        QCOMPARE(first.property("gain"), QVariant(2.5));
        QCOMPARE(second.property("gain"), QVariant(2.5));
        // The object added last is handled first, and every "before" is sent while the property is
        // still missing from both objects. Only then do the "after" entries follow.
        QCOMPARE(log.entries, (QStringList{"before s2 gain unset", "before s1 gain unset",
                                           "after s2 gain set", "after s1 gain set"}));
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), "gain");
        QVERIFY(row);
        QCOMPARE(row->data(1, Qt::DisplayRole), QVariant(2.5));
        QVERIFY(record(tree, row)->dynamic);
    }

    void addedValueByType_data()
    {
        // The type column is an index into the dialog's type combo, for example 5 for "double",
        // and not a QVariant type number.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("int") << 0 << "12" << QVariant(12);
        // Text that is no number gives a null variant that still has the type int, so the property
        // exists but carries no value.
        QTest::newRow("int, not a number") << 0 << "x" << QVariant(QVariant::Int);
        QTest::newRow("string") << 4 << "12" << QVariant("12");
        QTest::newRow("bool") << 6 << "true" << QVariant(true);
        // Coordinates are cut and not rounded: 1.7 becomes 1, where rounding would give 2.
        QTest::newRow("point") << 7 << "1.7;2" << QVariant(QPoint(1, 2));
        // One unreadable coordinate discards the pair: "a;2" gives (0, 0) and not (0, 2).
        QTest::newRow("floating point") << 8 << "a;2" << QVariant(QPointF(0, 0));
        // With eight hex digits the alpha comes first: 80 is 128, followed by ff, 00 and 00 for
        // red, green and blue.
        QTest::newRow("colour") << 9 << "#80ff0000" << QVariant(QColor(255, 0, 0, 128));
        QTest::newRow("empty double") << 5 << "" << QVariant(QVariant::Double);
    }
    void addedValueByType()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QVariant, value);
        ObjectEditorTree tree;
        QObject object;
        tree.addObject(&object);
        // Adding needs a selected row to know which group is meant; any property row will do, so
        // the first is taken.
        tree.topLevelItem(0)->child(0)->setSelected(true);
        ModalAnswers answers;
        answers.add([&](QWidget *dialog) {
            fillAddDialog(dialog, QStringLiteral("p"), type, text);
        });
        QMetaObject::invokeMethod(&tree, "_q_addDynamicProperty");
        const QVariant stored = object.property("p");
        // The type is checked separately because QVariant's comparison may convert, so that the
        // text "12" could pass for the number 12.
        QCOMPARE(stored.userType(), value.userType());
        QCOMPARE(stored, value);
        // Distinguishes a null int or double from a stored zero, which the rows with unusable text
        // depend on.
        QCOMPARE(stored.isNull(), value.isNull());
    }

    void emptyNameWarnsAndAsksAgain()
    {
        ObjectEditorTree tree;
        QObject object;
        // Names known for the class turn the name field into an editable combo that offers them in
        // this order.
        tree.setKnownDynamicProperties(QStringLiteral("QObject"), {"sumo_signal", "note"});
        tree.addObject(&object);
        tree.topLevelItem(0)->child(0)->setSelected(true);
        ModalAnswers answers;
        QString warning;
        QString warningTitle;
        QString keptValue;
        QStringList offered;
        // Three answers are queued in the order the windows appear: the dialog, the warning, then
        // the dialog again.
        answers.add([&](QWidget *dialog) {
            auto *names = dialog->findChildren<QComboBox *>().value(0);
            for (int i = 0; i < names->count(); ++i)
                offered << names->itemText(i);
            fillAddDialog(dialog, QString(), 4, QStringLiteral("kept"));
        });
        answers.add([&](QWidget *box) {
            warning = static_cast<QMessageBox *>(box)->text();
            warningTitle = box->windowTitle();
            static_cast<QMessageBox *>(box)->accept();
        });
        answers.add([&](QWidget *dialog) {
            keptValue = dialog->findChildren<QLineEdit *>().last()->text();
            // Rejecting ends the repetition; accepting with the name still empty would bring up
            // the warning again.
            static_cast<QDialog *>(dialog)->reject();
        });
        // Returns only after all three windows have been answered, so the captured texts can be
        // compared right away.
        QMetaObject::invokeMethod(&tree, "_q_addDynamicProperty");
        QCOMPARE(answers.answered, 3);
        QCOMPARE(offered, (QStringList{"sumo_signal", "note"}));
        QCOMPARE(warning, QStringLiteral("Property name cannot be empty"));
        QCOMPARE(warningTitle, QStringLiteral("warning"));
        QCOMPARE(keptValue, QStringLiteral("kept"));
        QVERIFY(object.dynamicPropertyNames().isEmpty());
    }

    // The hosts write dynamic properties into their documents: a value that
    // no document can hold is refused with a warning naming the property,
    // and the dialog asks again with what was typed.
    void valueNoDocumentHoldsWarnsAndAsksAgain()
    {
        ObjectEditorTree tree;
        tree.allowDynamicPropertyType(false);
        QObject object;
        tree.addObject(&object);
        tree.topLevelItem(0)->child(0)->setSelected(true);
        ModalAnswers answers;
        QString warning;
        QString keptValue;
        answers.add([&](QWidget *dialog) {
            // The literal is split after \x01 because b is a hex digit too: written together,
            // \x01b would be the single character 0x1b.
            fillAddDialog(dialog, QStringLiteral("note"), -2, QStringLiteral("a\x01" "b"));
        });
        answers.add([&](QWidget *box) {
            warning = static_cast<QMessageBox *>(box)->text();
            static_cast<QMessageBox *>(box)->accept();
        });
        answers.add([&](QWidget *dialog) {
            keptValue = dialog->findChildren<QLineEdit *>().last()->text();
            // A tab is accepted although it is a control character, so this second attempt is
            // stored and ends the dialog.
            fillAddDialog(dialog, QStringLiteral("note"), -2, QStringLiteral("a\tb"));
        });
        QMetaObject::invokeMethod(&tree, "_q_addDynamicProperty");
        QCOMPARE(answers.answered, 3);
        QCOMPARE(warning, QStringLiteral("Property note: a value with a control character is refused"));
        QCOMPARE(keptValue, QStringLiteral("a\x01" "b"));
        QCOMPARE(object.property("note"), QVariant(QStringLiteral("a\tb")));
    }

    void withoutTypeChoiceStoresText()
    {
        ObjectEditorTree tree;
        tree.allowDynamicPropertyType(false);
        QObject object;
        tree.addObject(&object);
        tree.topLevelItem(0)->child(0)->setSelected(true);
        ModalAnswers answers;
        QStringList labels;
        answers.add([&](QWidget *dialog) {
            for (QLabel *label : dialog->findChildren<QLabel *>())
                labels << label->text();
            QVERIFY(dialog->findChildren<QComboBox *>().isEmpty());
            // The same text "12" becomes a number under type int; without a type choice it has to
            // stay a string.
            fillAddDialog(dialog, QStringLiteral("note"), -2, QStringLiteral("12"));
        });
        QMetaObject::invokeMethod(&tree, "_q_addDynamicProperty");
        QCOMPARE(labels, (QStringList{"Property name:", "Property value:"}));
        QCOMPARE(object.property("note"), QVariant(QStringLiteral("12")));
    }

    void nothingSelectedWarns()
    {
        ObjectEditorTree tree;
        QObject object;
        tree.addObject(&object);
        ModalAnswers answers;
        QString warning;
        // With no row selected the first window to appear is the warning itself, so the single
        // answer treats it as a message box.
        answers.add([&](QWidget *box) {
            warning = static_cast<QMessageBox *>(box)->text();
            static_cast<QMessageBox *>(box)->accept();
        });
        QMetaObject::invokeMethod(&tree, "_q_addDynamicProperty");
        QCOMPARE(warning, QStringLiteral("Object for property not selected"));
    }

    void removeTwoDynamicRows()
    {
        ObjectEditorTree tree;
        SignalLog log;
        log.attach(tree);
        Sample first, second;
        first.setObjectName("s1");
        second.setObjectName("s2");
        for (Sample *s : {&first, &second}) {
            s->setProperty("p", 1);
            s->setProperty("q", 2);
            s->setProperty("r", 3);
        }
        tree.addObject(&first);
        tree.addObject(&second);
        QTreeWidgetItem *group = tree.topLevelItem(0);
        childRow(group, "p")->setSelected(true);
        childRow(group, "q")->setSelected(true);
        // A declared property is selected along with the dynamic ones to show that removal skips
        // it: three rows are selected, but the question counts 2.
        childRow(group, "count")->setSelected(true);
        ModalAnswers answers;
        QString question;
        answers.add([&](QWidget *box) {
            question = static_cast<QMessageBox *>(box)->text();
            QCOMPARE(box->windowTitle(), QStringLiteral("Remove"));
            static_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click();
        });
        QMetaObject::invokeMethod(&tree, "_q_removeDynamicProperties");
        // The number counts rows and not objects: p and q on two samples are four removals but
        // still "(2)".
        QCOMPARE(question, QStringLiteral("Do you want to delete properties (2)?"));
        // The unselected r must survive on both objects.
        for (Sample *s : {&first, &second})
            QCOMPARE(s->dynamicPropertyNames(), QList<QByteArray>{"r"});
        QVERIFY(!childRow(group, "p"));
        QVERIFY(!childRow(group, "q"));
        QVERIFY(childRow(group, "r"));
        // One property is finished on both objects before the next begins, so all four entries for
        // p precede those for q.
        QCOMPARE(log.entries,
                 (QStringList{"before s2 p set", "before s1 p set", "after s2 p unset",
                              "after s1 p unset", "before s2 q set", "before s1 q set",
                              "after s2 q unset", "after s1 q unset"}));
    }

    void removeOneAsksByName_data()
    {
        // The button is carried as an int, a type QFETCH handles without extra registration, and
        // is cast back when it is clicked.
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("removed");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
    }
    void removeOneAsksByName()
    {
        QFETCH(int, button);
        QFETCH(bool, removed);
        ObjectEditorTree tree;
        // The decorator changes only the name shown to the user: the question says "Pee", while
        // the row and the property are still found under "p".
        tree.addNameDecorator(QStringLiteral("p"), QStringLiteral("Pee"));
        QObject object;
        object.setProperty("p", 1);
        tree.addObject(&object);
        childRow(tree.topLevelItem(0), "p")->setSelected(true);
        ModalAnswers answers;
        QString question;
        answers.add([&](QWidget *box) {
            question = static_cast<QMessageBox *>(box)->text();
            static_cast<QMessageBox *>(box)->button(QMessageBox::StandardButton(button))->click();
        });
        QMetaObject::invokeMethod(&tree, "_q_removeDynamicProperties");
        QCOMPARE(question, QStringLiteral("Do you want to delete property Pee?"));
        QCOMPARE(object.dynamicPropertyNames().isEmpty(), removed);
        // Answering No must leave both the property and its row in place, hence the comparison
        // with removed instead of a fixed result.
        QCOMPARE(!childRow(tree.topLevelItem(0), "p"), removed);
    }

    // A name from a document is asked about as the text it is.
    void removeAsksWithNameAsText()
    {
        ObjectEditorTree tree;
        QObject object;
        object.setProperty("<img src='missing-image.png'>", 1);
        tree.addObject(&object);
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), "<img src='missing-image.png'>");
        QVERIFY(row);
        row->setSelected(true);
        ModalAnswers answers;
        QString question;
        // Starts at a value other than the expected one, so the final check passes only if the box
        // was really seen with plain text set. Under AutoText, Qt could render such a name as an
        // image tag instead of showing it.
        Qt::TextFormat format = Qt::AutoText;
        answers.add([&](QWidget *box) {
            question = static_cast<QMessageBox *>(box)->text();
            format = static_cast<QMessageBox *>(box)->textFormat();
            static_cast<QMessageBox *>(box)->button(QMessageBox::No)->click();
        });
        QMetaObject::invokeMethod(&tree, "_q_removeDynamicProperties");
        QCOMPARE(question, QStringLiteral("Do you want to delete property <img src='missing-image.png'>?"));
        QCOMPARE(format, Qt::PlainText);
    }

    void removeUnderObjectRowReachesObject()
    {
        ObjectEditorTree tree;
        SignalLog log;
        log.attach(tree);
        Holder holder;
        Sample inner;
        inner.setObjectName("in");
        inner.setProperty("p", 1);
        // The inner object is linked before the holder is added, so that the tree finds it when it
        // builds the "inner" row.
        holder.m_inner = &inner;
        tree.addObject(&holder);
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), "inner");
        row->setExpanded(true);
        childRow(row, "p")->setSelected(true);
        ModalAnswers answers;
        answers.add([&](QWidget *box) {
            static_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click();
        });
        QMetaObject::invokeMethod(&tree, "_q_removeDynamicProperties");
        QVERIFY(inner.dynamicPropertyNames().isEmpty());
        QVERIFY(!childRow(row, "p"));
        // The signals name the inner object "in" and not the holder whose group contains the row,
        // so a host learns which object really changed.
        QCOMPARE(log.entries, (QStringList{"before in p set", "after in p unset"}));
    }
};
KAV_TEST(TestEditorMenu)
#include "tst_menu.moc"
