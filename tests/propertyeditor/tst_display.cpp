// Value texts, in-place editors, the bool toggle, the windowed editors and
// the copy key.
#include "testregistry.h"

#include "modalanswers.h"
#include "propviewtestobjects.h"

#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

using namespace KavTest;

namespace {

// Asks for the text of the value column, which may differ from the raw value stored in the row.
QString textOf(ObjectEditorTree &tree, QTreeWidgetItem *row)
{
    return tree.d_func()->cellText(cell(tree, row));
}

// Calls the delegate code without opening an editor in the view. The result is null where a cell
// has no in-place editor, and otherwise belongs to the caller. As a child of the viewport it must
// be deleted before the tree, which is why callers declare its scoped pointer after the tree.
QWidget *editorFor(ObjectEditorTree &tree, QTreeWidgetItem *row)
{
    QStyleOptionViewItem option;
    return tree.d_func()->createEditor(tree.viewport(), option, cell(tree, row));
}

} // namespace

// The tests call the tree's private functions directly for texts and editors, and use the public
// tree with queued dialog answers for the windowed editors. Trees on the stack are declared before
// the objects they show, so those objects are destroyed first, while the tree still has their
// rows.
class TestEditorDisplay : public QObject
{
    Q_OBJECT
private slots:
    // Registers Mode but not Plain, so that the editor test has one registered and one
    // unregistered enum.
    void initTestCase() { qRegisterMetaType<Flagged::Mode>(); }

    void colourTexts_data()
    {
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QColor>("colour");
        // The first pair of eight digits is alpha: 80 is 128, followed by ff, 00 and 00 for red,
        // green and blue.
        QTest::newRow("red at alpha 128") << QVariant("#80ff0000") << QColor(255, 0, 0, 128);
        // With six digits the alpha pair is missing and counts as 0, so the colour is valid but
        // fully transparent.
        QTest::newRow("six digits: alpha 0") << QVariant("#00ff00") << QColor(0, 255, 0, 0);
        // The pairs are ff, zz, 00 and ff. Only zz is replaced by 0; the rest keeps its place,
        // which gives opaque blue.
        QTest::newRow("invalid pair counts 0") << QVariant("#ffzz00ff") << QColor(0, 0, 255, 255);
        // Seven digits: ff, 00 and ff are alpha, red and green, and the lone 0 becomes blue.
        QTest::newRow("lone last digit") << QVariant("#ff00ff0") << QColor(0, 255, 0, 255);
        QTest::newRow("not a string") << QVariant(5) << QColor();
        QTest::newRow("null string") << QVariant(QString()) << QColor();
    }
    void colourTexts()
    {
        QFETCH(QVariant, input);
        QFETCH(QColor, colour);
        const QColor parsed = ObjectEditorTreePrivate::parseColor(input);
        // Validity is compared by itself, because the colour parts of an invalid colour say
        // nothing.
        QCOMPARE(parsed.isValid(), colour.isValid());
        if (colour.isValid())
            QCOMPARE(parsed.rgba(), colour.rgba());
        // The alpha pair is written even for an opaque colour. Without it, reading the text back
        // would give alpha 0.
        QCOMPARE(ObjectEditorTreePrivate::colorText(QColor(0, 255, 0)), QStringLiteral("#ff00ff00"));
        QCOMPARE(ObjectEditorTreePrivate::colorText(QColor(1, 2, 3, 4)), QStringLiteral("#04010203"));
    }

    void pointTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QPointF>("pointF");
        QTest::addColumn<QPoint>("point");
        QTest::newRow("plain") << "1;2" << QPointF(1, 2) << QPoint(1, 2);
        // Empty parts are dropped before counting, so two numbers are left.
        QTest::newRow("empty part dropped") << "1;;2" << QPointF(1, 2) << QPoint(1, 2);
        QTest::newRow("not a number") << "a;2" << QPointF(0, 0) << QPoint(0, 0);
        // More than two parts make the whole text count as (0, 0); the first two are not used.
        QTest::newRow("three parts") << "1;2;3" << QPointF(0, 0) << QPoint(0, 0);
        // The integer point drops the fraction: 1.9 becomes 1 and -2.7 becomes -2, where rounding
        // would give 2 and -3.
        QTest::newRow("cut toward zero") << "1.9;-2.7" << QPointF(1.9, -2.7) << QPoint(1, -2);
    }
    void pointTexts()
    {
        QFETCH(QString, text);
        QFETCH(QPointF, pointF);
        QFETCH(QPoint, point);
        QCOMPARE(ObjectEditorTreePrivate::parsePointF(text), pointF);
        QCOMPARE(ObjectEditorTreePrivate::parsePoint(text), point);
        QCOMPARE(ObjectEditorTreePrivate::pointText(QPointF(1.5, 2), 2), QStringLiteral("1.50;2.00"));
        // The number of decimals has no effect on an integer point.
        QCOMPARE(ObjectEditorTreePrivate::pointText(QPoint(-1, 2), 8), QStringLiteral("-1;2"));
        // A value that is not a point gives an empty text.
        QCOMPARE(ObjectEditorTreePrivate::pointText(3, 2), QString());
    }

    void doubleTexts_data()
    {
        QTest::addColumn<QVariantMap>("byName");
        QTest::addColumn<QVariantMap>("byType");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        const QVariantMap none;
        const QVariantMap two{{"decimals", 2}};
        // The setting is an upper limit: trailing zeros are dropped, so 1.5 is not shown as 1.50,
        // and 2.0 loses its decimal point too.
        QTest::newRow("decimals 2, 1.5") << two << none << 1.5 << "1.5";
        QTest::newRow("decimals 2, 2.0") << two << none << 2.0 << "2";
        QTest::newRow("decimals 2, 12.345") << two << none << 12.345 << "12.35";
        // The zeros go here as well: the format alone would make 1.500.
        QTest::newRow("printf three decimals")
            << none << QVariantMap{{"printf_format", "%.3f"}} << 1.5 << "1.5";
        // Settings for a property name win over those for its type: 1.23456 gives 1.2 with one
        // decimal, where the type's three would give 1.235.
        QTest::newRow("name decimals over type decimals")
            << QVariantMap{{"decimals", 1}} << QVariantMap{{"decimals", 3}} << 1.23456 << "1.2";
        // Within one level the printf format wins over decimals, hence 1.235 and not 1.2.
        QTest::newRow("type printf over type decimals")
            << none << QVariantMap{{"decimals", 1}, {"printf_format", "%.3f"}} << 1.23456 << "1.235";
        // The level counts before the kind of setting: decimals for the name win over a format for
        // the type.
        QTest::newRow("name decimals over type printf")
            << QVariantMap{{"decimals", 1}} << QVariantMap{{"printf_format", "%.3f"}} << 1.23456
            << "1.2";
        // The result is exactly 8 characters long, so the zero padding to width 8 adds nothing.
        QTest::newRow("name printf over name decimals")
            << QVariantMap{{"decimals", 1}, {"printf_format", "%08.2e"}} << none << 1234.5
            << "1.23e+03";
        QTest::newRow("no setting") << none << none << 1.5 << "1.5";
        QTest::newRow("no setting, whole") << none << none << 3.0 << "3";
        // %s does not fit a double, so the format is passed over and the decimals of the same
        // level apply: 1.256 becomes 1.26.
        QTest::newRow("format for another type falls back")
            << QVariantMap{{"printf_format", "%s"}, {"decimals", 2}} << none << 1.256 << "1.26";
    }
    void doubleTexts()
    {
        QFETCH(QVariantMap, byName);
        QFETCH(QVariantMap, byType);
        QFETCH(double, value);
        QFETCH(QString, text);
        ObjectEditorTree tree;
        // The settings are in place before the object is added, first those for the property name
        // and then those for the type.
        for (auto it = byName.cbegin(); it != byName.cend(); ++it)
            tree.setEditorProperties(QStringLiteral("ratio"), it.key(), it.value());
        for (auto it = byType.cbegin(); it != byType.cend(); ++it)
            tree.setEditorProperties(QMetaType::Double, it.key(), it.value());
        Sample sample;
        sample.m_ratio = value;
        tree.addObject(&sample);
        QCOMPARE(textOf(tree, childRow(tree.topLevelItem(0), "ratio")), text);
    }

    void valueTexts_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("text");
        QTest::newRow("colour") << "tint" << "#ff00ff00";
        QTest::newRow("point") << "cell" << "3;4";
        // Without a setting, the coordinates of a floating point show eight decimals.
        QTest::newRow("floating point") << "pos" << "2.00000000;5.00000000";
        QTest::newRow("list") << "items" << "[List]";
        QTest::newRow("map") << "table" << "[Map]";
        QTest::newRow("string list") << "words" << "p,q";
        QTest::newRow("null object") << "child" << "[Null Object]";
        // The line break is shown as a backslash and an n, which keeps the cell on one line.
        QTest::newRow("line break") << "label" << "a\\nb";
        // The property big holds 9, and the decorator set up in the test maps the text "9" to
        // "nine": decorators apply to values as well as to names.
        QTest::newRow("decorated value") << "big" << "nine";
    }
    void valueTexts()
    {
        QFETCH(QString, property);
        QFETCH(QString, text);
        ObjectEditorTree tree;
        tree.addNameDecorator(QStringLiteral("9"), QStringLiteral("nine"));
        Sample sample;
        sample.m_words = QStringList{"p", "q"};
        sample.m_label = QStringLiteral("a\nb");
        tree.addObject(&sample);
        QCOMPARE(textOf(tree, childRow(tree.topLevelItem(0), property)), text);
    }

    void objectText()
    {
        ObjectEditorTree tree;
        Holder holder;
        QObject inner;
        // The pointer is set before the object is added. The text tells only null from not null,
        // and nothing about the class of the inner object.
        holder.m_inner = &inner;
        tree.addObject(&holder);
        QCOMPARE(textOf(tree, childRow(tree.topLevelItem(0), "inner")), QStringLiteral("[Object]"));
    }

    void enumTexts_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("optionsText");
        QTest::addColumn<QString>("modeText");
        // The options value 0 has the key None, which the decorator turns into "Nothing"; the mode
        // shows its plain key.
        QTest::newRow("zero") << 0 << 0 << "Nothing" << "Off";
        QTest::newRow("one key") << 2 << 5 << "B" << "Blink";
        // 3 is A | B, but the cell shows the single key All and not the two parts.
        QTest::newRow("all") << 3 << 1 << "All" << "On";
        // The mode value 3 lies between On (1) and Blink (5) and has no key, so the text is empty.
        // The options value 1 is the ordinary key A.
        QTest::newRow("value without key") << 1 << 3 << "A" << "";
    }
    void enumTexts()
    {
        QFETCH(int, options);
        QFETCH(int, mode);
        QFETCH(QString, optionsText);
        QFETCH(QString, modeText);
        ObjectEditorTree tree;
        tree.addNameDecorator(QStringLiteral("None"), QStringLiteral("Nothing"));
        Flagged object;
        // The casts let the rows pass plain ints, including a mode that the enum does not name.
        object.m_options = Flagged::Options(options);
        object.m_mode = Flagged::Mode(mode);
        tree.addObject(&object);
        QCOMPARE(textOf(tree, childRow(tree.topLevelItem(0), "options")), optionsText);
        QCOMPARE(textOf(tree, childRow(tree.topLevelItem(0), "mode")), modeText);
    }

    // An empty class name means that the cell gets no in-place editor.
    void editors_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("editorClass");
        QTest::newRow("int") << "count" << "QSpinBox";
        QTest::newRow("double") << "ratio" << "QDoubleSpinBox";
        QTest::newRow("string") << "label" << "QLineEdit";
        QTest::newRow("colour") << "tint" << "QLineEdit";
        // A bool is switched by a double click or the space key instead, which boolToggle covers.
        QTest::newRow("bool") << "flag" << "";
        QTest::newRow("point") << "cell" << "";
        QTest::newRow("list") << "items" << "";
        QTest::newRow("read-only") << "fixed" << "";
        QTest::newRow("registered enum") << "mode" << "QComboBox";
        QTest::newRow("unregistered enum") << "plain" << "QComboBox";
        QTest::newRow("flags") << "options" << "";
    }
    void editors()
    {
        QFETCH(QString, property);
        QFETCH(QString, editorClass);
        ObjectEditorTree tree;
        tree.addNameDecorator(QStringLiteral("Blink"), QStringLiteral("Blinking"));
        Sample sample;
        Flagged flagged;
        tree.addObject(&sample);
        tree.addObject(&flagged);
        // The property belongs to one of the two objects; the second is searched when the first
        // has no such row.
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), property);
        if (!row)
            row = childRow(tree.topLevelItem(1), property);
        QVERIFY(row);
        QScopedPointer<QWidget> editor(editorFor(tree, row));
        if (editorClass.isEmpty()) {
            QVERIFY(!editor);
            return;
        }
        QVERIFY(editor);
        // The class is compared by name through inherits(), so a subclass of the expected widget
        // also passes.
        QVERIFY2(editor->inherits(editorClass.toLatin1()), editor->metaObject()->className());
        QCOMPARE(editor->focusPolicy(), Qt::WheelFocus);
        if (property == QStringLiteral("ratio")) {
            QVERIFY(dynamic_cast<CustomDoubleSpinBox *>(editor.data()));
            // The range is widened to the largest int. A plain QDoubleSpinBox stops at 99.99 and
            // would cut larger values.
            QCOMPARE(static_cast<QDoubleSpinBox *>(editor.data())->maximum(), 2147483647.0);
        }
        if (property == QStringLiteral("mode")) {
            auto *combo = static_cast<QComboBox *>(editor.data());
            // One entry per key of Mode, in the order of declaration: Off, On, Blink.
            QCOMPARE(combo->count(), 3);
            QCOMPARE(combo->itemText(2), QStringLiteral("Blinking"));
            // The item data holds the enum value, which is 5 at index 2; the index cannot stand in
            // for the value.
            QCOMPARE(combo->itemData(2).toInt(), 5);
            tree.d_func()->setEditorData(combo, cell(tree, row));
            // The object starts with On, which has value 1 and also index 1.
            QCOMPARE(combo->currentIndex(), 1);
        }
        // The value column only.
        QStyleOptionViewItem option;
        QVERIFY(!tree.d_func()->createEditor(tree.viewport(), option, cell(tree, row, 0)));
    }

    void editorSettings()
    {
        ObjectEditorTree tree;
        // The settings of both levels are combined in one editor: the suffix comes from the type,
        // while the decimals for the name replace those for the type.
        tree.setEditorProperties(QMetaType::Double, QStringLiteral("decimals"), 3);
        tree.setEditorProperties(QMetaType::Double, QStringLiteral("suffix"), QStringLiteral(" m"));
        // The editor keeps every decimal a value has: a setting of fewer
        // decimals is how many the cell shows, a setting of more reaches it.
        tree.setEditorProperties(QStringLiteral("ratio"), QStringLiteral("decimals"), 17);
        // The spin box has no property of this name, so the setting ends up as a dynamic property
        // on the editor, where custom code can read it.
        tree.setEditorProperties(QStringLiteral("ratio"), QStringLiteral("fancy"), 42);
        Sample sample;
        tree.addObject(&sample);
        QScopedPointer<QWidget> editor(editorFor(tree, childRow(tree.topLevelItem(0), "ratio")));
        auto *spin = qobject_cast<QDoubleSpinBox *>(editor.data());
        QVERIFY(spin);
        QCOMPARE(spin->decimals(), 17);
        QCOMPARE(spin->suffix(), QStringLiteral(" m"));
        QCOMPARE(editor->property("fancy").toInt(), 42);
        QVERIFY(editor->dynamicPropertyNames().contains("fancy"));
    }

    void decimalSeparators_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("accepted");
        // The typed point is rewritten to the comma of the locale, so either key can be used for
        // the decimals.
        QTest::newRow("comma locale, point typed") << QLocale(QLocale::German) << "2.5" << "2,5";
        QTest::newRow("comma locale, comma typed") << QLocale(QLocale::German) << "2,5" << "2,5";
        QTest::newRow("point locale, comma typed") << QLocale(QLocale::C) << "2,5" << "2.5";
    }
    void decimalSeparators()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(QString, accepted);
        CustomDoubleSpinBox spin;
        spin.setLocale(locale);
        spin.setRange(-100, 100);
        // The cursor stands behind the last character, as after typing.
        int pos = typed.size();
        // validate() takes the text by reference and may rewrite it, so it works on a copy of the
        // typed text.
        QString input = typed;
        QCOMPARE(spin.validate(input, pos), QValidator::Acceptable);
        QCOMPARE(input, accepted);
        // Reads the corrected text and not the typed one: the correction must give a number that
        // the same locale can parse.
        QCOMPARE(spin.valueFromText(input), 2.5);
    }

    void boolToggle_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::addColumn<int>("eventType");
        QTest::addColumn<bool>("toggled");
        QTest::newRow("double click") << true << int(QEvent::MouseButtonDblClick) << true;
        QTest::newRow("space") << true << int(QEvent::KeyPress) << true;
        // The read-only rows use the property sealed of Holder, which has no setter.
        QTest::newRow("read-only double click") << false << int(QEvent::MouseButtonDblClick) << false;
        QTest::newRow("read-only space") << false << int(QEvent::KeyPress) << false;
    }
    void boolToggle()
    {
        QFETCH(bool, writable);
        QFETCH(int, eventType);
        QFETCH(bool, toggled);
        ObjectEditorTree tree;
        Sample sample;
        Holder holder;
        // Only one of the two objects goes into the tree. The cast gives both branches of the
        // condition the same pointer type.
        tree.addObject(writable ? static_cast<QObject *>(&sample) : &holder);
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), writable ? "flag" : "sealed");
        // Both properties start as true, so a successful toggle ends in false.
        const bool before = row->data(1, Qt::DisplayRole).toBool();
        QSignalSpy changed(&tree, &ObjectEditorTree::propertyChanged);
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(1, 1), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QEvent *event = eventType == int(QEvent::KeyPress) ? static_cast<QEvent *>(&space) : &click;
        QStyleOptionViewItem option;
        // The event is reported as handled for a read-only value too; only the value and the
        // signal count tell the two cases apart.
        QVERIFY(tree.d_func()->editorEvent(event, tree.model(), option, cell(tree, row)));
        QCOMPARE(row->data(1, Qt::DisplayRole).toBool(), toggled ? !before : before);
        QCOMPARE(changed.count(), toggled ? 1 : 0);
        if (toggled)
            QCOMPARE(sample.m_flag, !before);
        // Other keys are consumed too, and change nothing.
        QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        // The count stays as it was after the first event, so a key other than space neither
        // toggles the value nor emits the signal.
        QVERIFY(tree.d_func()->editorEvent(&other, tree.model(), option, cell(tree, row)));
        QCOMPARE(changed.count(), toggled ? 1 : 0);
    }

    void windowedEditorButton_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<bool>("button");
        QTest::newRow("string") << "label" << true;
        QTest::newRow("read-only string") << "fixed" << true;
        QTest::newRow("colour") << "tint" << true;
        // Read-only texts and colours get the button too, because the dialog also serves to view a
        // value.
        QTest::newRow("read-only colour") << "shade" << true;
        QTest::newRow("int") << "count" << false;
    }
    void windowedEditorButton()
    {
        QFETCH(QString, property);
        QFETCH(bool, button);
        ObjectEditorTree tree;
        Sample sample;
        Holder holder;
        tree.addObject(&sample);
        tree.addObject(&holder);
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), property);
        if (!row)
            row = childRow(tree.topLevelItem(1), property);
        // Making the value cell current is enough to bring up the panel; no click or edit is
        // needed.
        tree.setCurrentItem(row, 1);
        QWidget *panel = tree.itemWidget(row, 1);
        QCOMPARE(bool(panel), button);
        if (!button)
            return;
        // The tree's own record and the widget set on the row must be the same panel, since one is
        // cleared together with the other below.
        QCOMPARE(tree.d_func()->buttonPanel, panel);
        auto *tool = panel->findChild<QToolButton *>();
        QVERIFY(tool);
        QCOMPARE(tool->text(), QStringLiteral("..."));
        // Moving on removes it.
        tree.setCurrentItem(childRow(tree.topLevelItem(0), "count"), 1);
        QVERIFY(!tree.itemWidget(row, 1));
        QVERIFY(!tree.d_func()->buttonPanel);
    }

    void destroyedWithButtonPanels()
    {
        // On the heap, so that the tree can be deleted while the object it shows lives on.
        auto *tree = new ObjectEditorTree;
        Sample sample;
        tree->addObject(&sample);
        // Selecting two rows in a row without returning to the event loop leaves a deferred
        // deletion of the first panel pending when the tree goes.
        tree->setCurrentItem(childRow(tree->topLevelItem(0), "label"), 1);
        // The first panel is on its way out, the second is shown.
        tree->setCurrentItem(childRow(tree->topLevelItem(0), "tint"), 1);
        QVERIFY(tree->d_func()->buttonPanel);
        delete tree;
        // Changes 7 to 2 and so emits countChanged; a connection that outlived the tree would run
        // now.
        sample.setCount(2);
    }

    void readOnlyTextDialogChangesNothing()
    {
        ObjectEditorTree tree;
        Sample sample;
        tree.addObject(&sample);
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), "fixed");
        tree.setCurrentItem(row, 1);
        QSignalSpy changed(&tree, &ObjectEditorTree::propertyChanged);
        ModalAnswers answers;
        bool readOnly = false;
        QString shown;
        // The answer is queued before the click, because the click does not return until the
        // dialog closes. It captures locals by reference, which is fine as they outlive the
        // dialog.
        answers.add([&](QWidget *dialog) {
            auto *text = dialog->findChild<QPlainTextEdit *>();
            readOnly = text->isReadOnly();
            shown = text->toPlainText();
            // Text set from code gets past the read-only state of the widget, so accepting the
            // dialog shows that the tree itself refuses the write.
            text->setPlainText(QStringLiteral("changed"));
            static_cast<QDialog *>(dialog)->accept();
        });
        tree.itemWidget(row, 1)->findChild<QToolButton *>()->click();
        // Proves that a dialog opened at all; otherwise the checks for an unchanged value would
        // mean nothing.
        QCOMPARE(answers.answered, 1);
        QVERIFY(readOnly);
        QCOMPARE(shown, QStringLiteral("constant"));
        QCOMPARE(row->data(1, Qt::DisplayRole).toString(), QStringLiteral("constant"));
        QCOMPARE(changed.count(), 0);
    }

    void textDialogWrites()
    {
        ObjectEditorTree tree;
        Sample sample;
        // With a real line break, so the test can tell whether the dialog gets the raw value or
        // the one-line text of the cell.
        sample.m_label = QStringLiteral("one\ntwo");
        tree.addObject(&sample);
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), "label");
        tree.setCurrentItem(row, 1);
        ModalAnswers answers;
        QString shown;
        answers.add([&](QWidget *dialog) {
            auto *text = dialog->findChild<QPlainTextEdit *>();
            shown = text->toPlainText();
            text->setPlainText(QStringLiteral("three\nfour"));
            static_cast<QDialog *>(dialog)->accept();
        });
        // Calls the slot by name instead of clicking the button. It works on the current cell, so
        // the row must be selected first, and it returns after the dialog has closed.
        QMetaObject::invokeMethod(&tree, "_q_showWindowedEditor");
        QCOMPARE(shown, QStringLiteral("one\ntwo"));
        QCOMPARE(sample.m_label, QStringLiteral("three\nfour"));
    }

    void colourDialog_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<bool>("writable");
        QTest::newRow("writable") << "tint" << true;
        QTest::newRow("read-only") << "shade" << false;
    }
    void colourDialog()
    {
        QFETCH(QString, property);
        QFETCH(bool, writable);
        ObjectEditorTree tree;
        // Only tint has a decorated name, so the two rows check both forms of the window title:
        // the decorated one and the plain property name.
        tree.addNameDecorator(QStringLiteral("tint"), QStringLiteral("Tint"));
        Sample sample;
        Holder holder;
        tree.addObject(writable ? static_cast<QObject *>(&sample) : &holder);
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), property);
        // Kept from the row for both cases: it is the colour the dialog must offer, and for the
        // read-only property also the one that must remain.
        const QColor before = row->data(1, Qt::DisplayRole).value<QColor>();
        tree.setCurrentItem(row, 1);
        QSignalSpy changed(&tree, &ObjectEditorTree::propertyChanged);
        ModalAnswers answers;
        QColor offered;
        QString title;
        bool alpha = false;
        answers.add([&](QWidget *dialog) {
            auto *colours = qobject_cast<QColorDialog *>(dialog);
            QVERIFY(colours);
            offered = colours->currentColor();
            title = colours->windowTitle();
            alpha = colours->testOption(QColorDialog::ShowAlphaChannel);
            // The alpha of 40 differs from the start colour, so a dialog that drops transparency
            // on the way back would be noticed.
            colours->setCurrentColor(QColor(10, 20, 30, 40));
            colours->accept();
        });
        tree.itemWidget(row, 1)->findChild<QToolButton *>()->click();
        QCOMPARE(answers.answered, 1);
        QCOMPARE(offered.rgba(), before.rgba());
        QCOMPARE(title, writable ? QStringLiteral("Tint") : QStringLiteral("shade"));
        QVERIFY(alpha);
        if (writable) {
            QCOMPARE(sample.m_tint.rgba(), QColor(10, 20, 30, 40).rgba());
            // The value cell is painted in the colour itself, so its background has to follow the
            // write.
            QCOMPARE(row->background(1).color().rgba(), QColor(10, 20, 30, 40).rgba());
            // A lower bound, so the test does not depend on how many signals one dialog causes.
            QVERIFY(changed.count() >= 1);
        } else {
            // The chosen colour is dropped although the dialog was accepted.
            QCOMPARE(row->data(1, Qt::DisplayRole).value<QColor>().rgba(), before.rgba());
            QCOMPARE(changed.count(), 0);
        }
    }

    void colourEditorData()
    {
        ObjectEditorTree tree;
        Sample sample;
        tree.addObject(&sample);
        QTreeWidgetItem *row = childRow(tree.topLevelItem(0), "tint");
        QScopedPointer<QWidget> editor(editorFor(tree, row));
        // Fills the editor from the cell. The opaque green of the sample arrives with its alpha
        // pair.
        tree.d_func()->setEditorData(editor.data(), cell(tree, row));
        QCOMPARE(editor->property("text").toString(), QStringLiteral("#ff00ff00"));
        // Set through the property system, which spares a cast to the line edit class.
        editor->setProperty("text", QStringLiteral("#00ff00"));
        tree.d_func()->setModelData(editor.data(), tree.model(), cell(tree, row));
        // Typed without alpha: green, fully transparent.
        QCOMPARE(sample.m_tint.rgba(), QColor(0, 255, 0, 0).rgba());
        QCOMPARE(row->data(1, Qt::DisplayRole).value<QColor>().rgba(), QColor(0, 255, 0, 0).rgba());
        QCOMPARE(row->background(1).color().rgba(), QColor(0, 255, 0, 0).rgba());
    }

    void copyKey_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("copied");
        // The copied text is the one the cell shows, with its eight decimals.
        QTest::newRow("floating point") << "pos" << 1 << "2.00000000;5.00000000";
        QTest::newRow("point") << "cell" << 1 << "3;4";
        QTest::newRow("int") << "count" << 1 << "7";
        // In the name column the decorated name is copied, not the name of the property.
        QTest::newRow("name column") << "count" << 0 << "Count";
    }
    void copyKey()
    {
        QFETCH(QString, property);
        QFETCH(int, column);
        QFETCH(QString, copied);
        ObjectEditorTree tree;
        tree.addNameDecorator(QStringLiteral("count"), QStringLiteral("Count"));
        Sample sample;
        tree.addObject(&sample);
        // Empties the clipboard so that text left by an earlier row cannot make this one pass.
        QApplication::clipboard()->clear();
        // The current column decides which of the two cells is copied.
        tree.setCurrentItem(childRow(tree.topLevelItem(0), property), column);
        QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
        // Checks the precondition that this platform reads the key event as copy; otherwise a
        // failure below would point at the tree.
        QVERIFY(copy.matches(QKeySequence::Copy));
        // sendEvent() delivers at once, so the clipboard can be read on the next line.
        QApplication::sendEvent(&tree, &copy);
        QCOMPARE(QApplication::clipboard()->text(), copied);
    }
};
KAV_TEST(TestEditorDisplay)
#include "tst_display.moc"
