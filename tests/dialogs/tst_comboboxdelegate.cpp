// The combo-box delegate: labels shown and chosen, values kept in the cell.
#include "testregistry.h"

#include "comboboxdelegate.h"

#include <QComboBox>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QtTest>

using Kavrelga::ComboBoxDelegate;

namespace {

// Records the texts the delegate draws.
class RecordingDelegate : public ComboBoxDelegate
{
public:
    using ComboBoxDelegate::ComboBoxDelegate;
    // Mutable because drawDisplay() is const but has to note what it was given.
    mutable QStringList drawn;

protected:
    void drawDisplay(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                     const QString &text) const override
    {
        // Noted first, then drawn by the base class, so painting goes its normal way.
        drawn << text;
        ComboBoxDelegate::drawDisplay(painter, option, rect, text);
    }
};

// Paints the cell of column 0 into a small pixmap and returns the text that reached drawDisplay().
// "<nothing>" stands for no call at all, which differs from drawing an empty text; several texts
// would be joined by '|' and so fail a comparison.
QString paintedText(RecordingDelegate &delegate, QTableWidget &table, int row)
{
    QPixmap pixmap(100, 30);
    QPainter painter(&pixmap);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 100, 30);
    // The delegate keeps its record between paintings, so an earlier cell's text would otherwise
    // be joined to this one.
    delegate.drawn.clear();
    delegate.paint(&painter, option, table.model()->index(row, 0));
    return delegate.drawn.isEmpty() ? QStringLiteral("<nothing>") : delegate.drawn.join('|');
}

// Opens the cell's editor, chooses the label (none: leaves the editor as
// it opened) and commits.
QString commit(ComboBoxDelegate &delegate, QTableWidget &table, int row, const QString &label,
               QString *opened = nullptr)
{
    const QModelIndex index = table.model()->index(row, 0);
    // The viewport is the editor's parent, but the pointer deletes the editor first, at the end of
    // this function, and Qt then takes it off the parent's list.
    std::unique_ptr<QWidget> editor(
        delegate.createEditor(table.viewport(), QStyleOptionViewItem(), index));
    auto *box = qobject_cast<QComboBox *>(editor.get());
    delegate.setEditorData(box, index);
    if (opened)
        *opened = box->currentText();
    // Tests for null and not for empty: QString() leaves the editor as it opened, while "" would
    // be passed on as a label.
    if (!label.isNull())
        box->setCurrentText(label);
    // Also runs when nothing was chosen, so merely opening and committing can change a cell: one
    // holding the text "x" ends up holding 1.
    delegate.setModelData(box, table.model(), index);
    return box->currentText();
}

} // namespace

// Covers the delegate from three sides: a full edit and repaint of a table cell, the two lookups
// between label and value, and the place the editor takes within a cell. The first two work from
// pairs of a label list and a value list whose entries belong together by position.
class TestComboBoxDelegate : public QObject
{
    Q_OBJECT
private slots:
    void labelsAndValues_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QVariantList>("values");
        // The columns follow the order of events: cell is the content before editing, choice the
        // label picked, opened the label shown first, stored the content after the commit and
        // painted the text drawn last.
        QTest::addColumn<QVariant>("cell");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("painted");
        const QStringList ab{"A", "B"};
        const QVariantList ids{1, 2};
        // The empty cell opens on the first label; picking "B", at position 1, stores the value at
        // position 1, which is 2, and this is painted as "B" again.
        QTest::newRow("choose B") << ab << ids << QVariant() << "B" << "A" << QVariant(2) << "B";
        QTest::newRow("choose A") << ab << ids << QVariant(2) << "A" << "B" << QVariant(1) << "A";
        QTest::newRow("value reopens on its label")
            << ab << ids << QVariant(2) << QString() << "B" << QVariant(2) << "B";
        // A cell may hold a label instead of a value. The editor finds it by its text, and the
        // commit turns "B" into the value 2.
        QTest::newRow("label text reopens on itself")
            << ab << ids << QVariant("B") << QString() << "B" << QVariant(2) << "B";
        QTest::newRow("unknown text opens on the first")
            << ab << ids << QVariant("x") << QString() << "A" << QVariant(1) << "A";
        // 3 is not listed, so the editor opens on the first label and the commit stores 1. The
        // painting comes after the commit and thus shows "A".
        QTest::newRow("unlisted value painted as it is")
            << ab << ids << QVariant(3) << QString() << "A" << QVariant(1) << "A";
        // Without values the label itself is the stored content.
        QTest::newRow("no values: text stored")
            << ab << QVariantList() << QVariant() << "B" << "A" << QVariant("B") << "B";
        // "C" is at position 2, where the value list has already ended, so an invalid value is
        // stored and no text is drawn.
        QTest::newRow("more labels than values")
            << QStringList{"A", "B", "C"} << ids << QVariant(1) << "C" << "A" << QVariant()
            << "<nothing>";
    }

    void labelsAndValues()
    {
        QFETCH(QStringList, labels);
        QFETCH(QVariantList, values);
        QFETCH(QVariant, cell);
        QFETCH(QString, choice);
        QFETCH(QString, opened);
        QFETCH(QVariant, stored);
        QFETCH(QString, painted);
        QTableWidget table(1, 1);
        RecordingDelegate delegate(&table, labels, values);
        auto *item = new QTableWidgetItem;
        // An invalid cell value means an item without any data, the state of a fresh row.
        if (cell.isValid())
            item->setData(Qt::EditRole, cell);
        table.setItem(0, 0, item);
        QString openedOn;
        commit(delegate, table, 0, choice, &openedOn);
        QCOMPARE(openedOn, opened);
        QCOMPARE(table.item(0, 0)->data(Qt::EditRole), stored);
        QCOMPARE(paintedText(delegate, table, 0), painted);
    }

    void paintsRawDataWhenListsDiffer()
    {
        QTableWidget table(2, 1);
        // Two delegates on the same cells: only the one with lists of equal length paints labels.
        // For the other, 2 is painted as "2" although labelForValue(2) still finds "B".
        RecordingDelegate equal(&table, {"A", "B"}, {1, 2});
        RecordingDelegate longer(&table, {"A", "B", "C"}, {1, 2});
        table.setItem(0, 0, new QTableWidgetItem);
        table.item(0, 0)->setData(Qt::EditRole, 2);
        table.setItem(1, 0, new QTableWidgetItem);
        table.item(1, 0)->setData(Qt::EditRole, 3);
        QCOMPARE(paintedText(equal, table, 0), QStringLiteral("B"));
        // 3 has no label in either delegate and is painted as its own text.
        QCOMPARE(paintedText(equal, table, 1), QStringLiteral("3"));
        QCOMPARE(paintedText(longer, table, 0), QStringLiteral("2"));
        QCOMPARE(longer.labelForValue(2), QStringLiteral("B"));
    }

    void lookups_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("askedLabel");
        QTest::addColumn<QVariant>("valueOfLabel");
        const QStringList ab{"A", "B"};
        QTest::newRow("listed") << ab << QVariantList{1, 2} << QVariant(2) << "B" << "A"
                                << QVariant(1);
        // An unknown value gives its own text, an unknown label an invalid value.
        QTest::newRow("unlisted") << ab << QVariantList{1, 2} << QVariant(7) << "7" << "Z"
                                  << QVariant();
        // 2 is found at position 1, but there is no label there, so the value's text is used.
        QTest::newRow("value without label") << QStringList{"A"} << QVariantList{1, 2}
                                             << QVariant(2) << "2" << "A" << QVariant(1);
        QTest::newRow("label without value") << ab << QVariantList{1} << QVariant(1) << "A"
                                             << "B" << QVariant();
        QTest::newRow("no values") << ab << QVariantList() << QVariant(1) << "1" << "B"
                                   << QVariant("B");
        // An empty label gives an invalid value and not an empty text, even where labels are
        // otherwise their own values.
        QTest::newRow("no values, empty label") << ab << QVariantList() << QVariant("A") << "A"
                                                << "" << QVariant();
    }

    void lookups()
    {
        QFETCH(QStringList, labels);
        QFETCH(QVariantList, values);
        QFETCH(QVariant, value);
        QFETCH(QString, label);
        QFETCH(QString, askedLabel);
        QFETCH(QVariant, valueOfLabel);
        ComboBoxDelegate delegate(nullptr, labels, values);
        QCOMPARE(delegate.labelForValue(value), label);
        QCOMPARE(delegate.valueForLabel(askedLabel), valueOfLabel);
    }

    void editorGeometry_data()
    {
        QTest::addColumn<QRect>("cell");
        QTest::addColumn<QRect>("editor");
        // The editor is at most 30 px high and centred: of 50 px, 20 are left over, half of them
        // above, so the top moves from 100 to 110.
        QTest::newRow("50 px") << QRect(5, 100, 80, 50) << QRect(5, 110, 80, 30);
        // One pixel left over halves to 0 in whole numbers, so the editor stays at the top.
        QTest::newRow("31 px") << QRect(0, 0, 80, 31) << QRect(0, 0, 80, 30);
        QTest::newRow("30 px") << QRect(0, 7, 80, 30) << QRect(0, 7, 80, 30);
        // A cell lower than 30 px is filled completely and not overrun.
        QTest::newRow("20 px") << QRect(0, 7, 80, 20) << QRect(0, 7, 80, 20);
    }

    void editorGeometry()
    {
        QFETCH(QRect, cell);
        QFETCH(QRect, editor);
        ComboBoxDelegate delegate(nullptr, {"A", "B"}, {1, 2});
        // Declared before the editor, so the editor is deleted first. The other way round the
        // parent would delete its child and the pointer would delete it again.
        QWidget parent;
        std::unique_ptr<QWidget> box(
            delegate.createEditor(&parent, QStyleOptionViewItem(), QModelIndex()));
        QStyleOptionViewItem option;
        option.rect = cell;
        delegate.updateEditorGeometry(box.get(), option, QModelIndex());
        QCOMPARE(box->geometry(), editor);
        // The size hint must depend neither on the cell's rectangle nor on the list of values.
        QCOMPARE(delegate.sizeHint(option, QModelIndex()),
                 ComboBoxDelegate(nullptr, {"A", "B"}).sizeHint(QStyleOptionViewItem(),
                                                              QModelIndex()));
    }
};

KAV_TEST(TestComboBoxDelegate)
#include "tst_comboboxdelegate.moc"
