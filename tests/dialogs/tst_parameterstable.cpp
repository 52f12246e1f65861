// The parameter table: clipboard copy and paste, Remove, the column fill of
// the header, values through combo-box delegates and the row drag format.
#include "testregistry.h"

#include "comboboxdelegate.h"
#include "parameterstable.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using Kavrelga::ComboBoxDelegate;
using Kavrelga::ParametersTable;

namespace {

// The table with its drop handler in reach.
class DropTable : public ParametersTable
{
public:
    using ParametersTable::ParametersTable;
    void drop(QDropEvent *event) { dropEvent(event); }
};

// A rows × columns table whose cell (r, c) holds "r.c".
std::unique_ptr<DropTable> makeTable(int rows, int columns)
{
    // Built without a parent, so the unique_ptr is the sole owner of the table; the items pass to
    // the table in setItem().
    auto table = std::make_unique<DropTable>(nullptr);
    table->setRowCount(rows);
    table->setColumnCount(columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            table->setItem(r, c, new QTableWidgetItem(QStringLiteral("%1.%2").arg(r).arg(c)));
    return table;
}

// The cells row by row, fields joined by "," and rows by "|"; "-" marks a
// cell without item.
QString cells(const ParametersTable &table)
{
    QStringList rows;
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < table.columnCount(); ++c) {
            const QTableWidgetItem *item = table.item(r, c);
            // An item with empty text gives an empty field and a cell without item gives "-", so a
            // test can tell an emptied cell from a removed item.
            fields << (item ? item->text() : QStringLiteral("-"));
        }
        rows << fields.join(',');
    }
    return rows.join('|');
}

// QDataStream writes each string as a 32-bit big-endian byte count followed by UTF-16 units, so
// "2" becomes 00000002 0032, six bytes. No number of rows goes in front; the strings simply follow
// one another to the end of the payload.
QByteArray rowsPayload(const QStringList &rows)
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    for (const QString &row : rows)
        stream << row;
    return payload;
}

// Hands the table a drop event directly, without the enter and move events of a real drag, and
// returns whether the handler accepted it. pos is in viewport coordinates.
bool drop(DropTable &table, const QString &type, const QByteArray &payload, QPoint pos)
{
    QMimeData data;
    if (!type.isEmpty())
        data.setData(type, payload);
    QDropEvent event(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    event.ignore();
    table.drop(&event);
    return event.isAccepted();
}

QPoint cellCentre(ParametersTable &table, int row, int column)
{
    return table.visualRect(table.model()->index(row, column)).center();
}

} // namespace

class TestParametersTable : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before every data row; the known text lets copy() see that an empty
    // selection leaves the clipboard as it was.
    void init() { QApplication::clipboard()->setText(QStringLiteral("untouched")); }

    void actions()
    {
        ParametersTable table(nullptr);
        QStringList names, texts;
        for (QAction *action : table.actions()) {
            names << action->objectName();
            texts << action->text();
            // With this context a shortcut works only while the table itself has the focus, so a
            // copy key pressed in another widget of the window is not taken over.
            QCOMPARE(action->shortcutContext(), Qt::WidgetShortcut);
        }
        QCOMPARE(names, QStringList({"copy", "copy_with_titles", "paste", "clear"}));
        QCOMPARE(texts, QStringList({"Copy", "Copy with titles", "Paste", "Remove"}));
        QCOMPARE(table.actions().at(1)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+C")));
        QVERIFY(qobject_cast<Kavrelga::ParamHeader *>(table.horizontalHeader()));
        QCOMPARE(table.mimeTypes(), QStringList("application/rows.text.list"));
    }

    void copy_data()
    {
        QTest::addColumn<QList<QPoint>>("selected"); // (column, row)
        QTest::addColumn<bool>("titles");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("nothing selected") << QList<QPoint>() << false << "untouched";
        QTest::newRow("nothing selected, titles") << QList<QPoint>() << true << "untouched";
        // The points are (column, row), while the name gives (row, column). Rows 2 to 5 come out
        // in table order, not in the order of selection; 3 and 4 have nothing selected and leave
        // an empty line each.
        QTest::newRow("(5,0) then (2,0)")
            << QList<QPoint>{{0, 5}, {0, 2}} << false << "2.0\n\n\n5.0\n";
        QTest::newRow("two blocks keep their places")
            << QList<QPoint>{{0, 0}, {2, 1}} << false << "0.0\t\t\n\t\t1.2\n";
        // Selected are 0.1 and 1.2; 0.2 and 1.1 are written although they are not. The first tab
        // of the title line stands over the column of row labels.
        QTest::newRow("with titles: every cell of the rectangle")
            << QList<QPoint>{{1, 0}, {2, 1}} << true << "\tB\tC\nR0\t0.1\t0.2\nR1\t1.1\t1.2\n";
    }
    void copy()
    {
        QFETCH(QList<QPoint>, selected);
        QFETCH(bool, titles);
        QFETCH(QString, clipboard);
        auto table = makeTable(6, 3);
        table->setHorizontalHeaderLabels({"A", "B", "C"});
        table->setVerticalHeaderLabels({"R0", "R1", "R2", "R3", "R4", "R5"});
        for (const QPoint &p : selected)
            table->item(p.y(), p.x())->setSelected(true);
        if (titles)
            table->copy_with_titles();
        else
            table->copy();
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
    }

    // The table is not shown here or in copy(), so isVisible() is false for the headers in both
    // tests; only the explicit hide() tells them apart. Hidden headers give neither a title line
    // nor row labels.
    void copyWithTitlesHiddenHeadersAndMissingItems()
    {
        auto table = makeTable(3, 3);
        // takeItem() gives the item up to the caller, who has to delete it. The cell without item
        // still gets its field: the second line ends in a tab.
        delete table->takeItem(1, 2);
        table->horizontalHeader()->hide();
        table->verticalHeader()->hide();
        table->setRangeSelected(QTableWidgetSelectionRange(0, 1, 1, 2), true);
        table->copy_with_titles();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("0.1\t0.2\n1.1\t\n"));
    }

    void paste_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QPoint>("current"); // (column, row); (-1, -1): none
        QTest::addColumn<QString>("expected");
        // paste() prepares a table where (1, 2) has no item and (2, 1) is not editable. Pasting
        // from (1, 0), "1" goes there, the empty field leaves 1.1 alone and "3" creates the item
        // at (1, 2).
        QTest::newRow("empty field keeps the cell")
            << "1\t\t3" << QPoint(0, 1) << "0.0,0.1,0.2|1,1.1,3|2.0,2.1,2.2";
        // From (1, 1), a and b fill columns 1 and 2 and c falls outside; d meets the locked (2,
        // 1), e goes to (2, 2), and f and the line with g have no place.
        QTest::newRow("surplus dropped")
            << "a\tb\tc\nd\te\tf\ng\n" << QPoint(1, 1) << "0.0,0.1,0.2|1.0,a,b|2.0,2.1,e";
        QTest::newRow("no current item starts at (0, 0)")
            << "x\ny" << QPoint(-1, -1) << "x,0.1,0.2|y,1.1,-|2.0,2.1,2.2";
        // The locked cell uses up its field: q is dropped rather than moved on, so r still lands
        // in column 2.
        QTest::newRow("non-editable cell skipped")
            << "p\tq\tr" << QPoint(0, 2) << "0.0,0.1,0.2|1.0,1.1,-|p,2.1,r";
        QTest::newRow("missing item created")
            << "\t\t\n\t\tz" << QPoint(0, 0) << "0.0,0.1,0.2|1.0,1.1,z|2.0,2.1,2.2";
    }
    void paste()
    {
        QFETCH(QString, text);
        QFETCH(QPoint, current);
        QFETCH(QString, expected);
        auto table = makeTable(3, 3);
        table->item(2, 1)->setFlags(table->item(2, 1)->flags() & ~Qt::ItemIsEditable);
        delete table->takeItem(1, 2);
        table->setCurrentItem(nullptr);
        if (current.x() >= 0)
            table->setCurrentCell(current.y(), current.x());
        QApplication::clipboard()->setText(text);
        table->paste();
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->columnCount(), 3);
        if (QTest::currentDataTag() == QByteArray("missing item created")) {
            // The created item is editable like any new QTableWidgetItem, and the locked cell has
            // not been unlocked on the way.
            QVERIFY(table->item(1, 2)->flags() & Qt::ItemIsEditable);
            QVERIFY(!(table->item(2, 1)->flags() & Qt::ItemIsEditable));
        }
        QCOMPARE(cells(*table), expected);
    }

    void removeEmptiesEditableAndNot()
    {
        auto table = makeTable(2, 2);
        table->item(0, 1)->setFlags(table->item(0, 1)->flags() & ~Qt::ItemIsEditable);
        table->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 1), true);
        // Called by name, which looks for the slot from the most derived class upwards.
        // QTableWidget has a clear() too, one that removes every item and the header items; row 1
        // keeping its text shows that only the selected cells are emptied.
        QMetaObject::invokeMethod(table.get(), "clear");
        QCOMPARE(cells(*table), QStringLiteral(",|1.0,1.1"));
        QVERIFY(table->item(0, 1));
        // The value is an invalid QVariant, not an empty string; the item itself stays.
        QVERIFY(!table->item(0, 0)->data(Qt::EditRole).isValid());
    }

    void columnFill_data()
    {
        QTest::addColumn<QPoint>("selected"); // (column, row)
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("buttonValue");
        QTest::addColumn<QString>("expected");
        // The value comes from the selected (2, 1): 0.1 is overwritten, the locked (1, 1) keeps
        // its text, and the cell without item in row 3 gets one.
        QTest::newRow("right button fills the column")
            << QPoint(1, 2) << 1 << int(Qt::RightButton) << "0.0,2.1|1.0,1.1|2.0,2.1|3.0,2.1";
        QTest::newRow("selected cell in another column")
            << QPoint(0, 2) << 1 << int(Qt::RightButton) << "0.0,0.1|1.0,1.1|2.0,2.1|3.0,-";
        QTest::newRow("left button") << QPoint(1, 2) << 1 << int(Qt::LeftButton)
                                     << "0.0,0.1|1.0,1.1|2.0,2.1|3.0,-";
    }
    void columnFill()
    {
        QFETCH(QPoint, selected);
        QFETCH(int, column);
        QFETCH(int, buttonValue);
        const auto button = Qt::MouseButton(buttonValue);
        QFETCH(QString, expected);
        auto table = makeTable(4, 2);
        delete table->takeItem(3, 1);
        table->item(1, 1)->setFlags(table->item(1, 1)->flags() & ~Qt::ItemIsEditable);
        table->resize(400, 300);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.get()));
        table->setCurrentCell(selected.y(), selected.x());
        QHeaderView *header = table->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
        // A header is a scroll area, so its mouse events go to the viewport, with positions in
        // viewport coordinates.
        QTest::mousePress(header->viewport(), button, Qt::NoModifier, at);
        QTest::mouseRelease(header->viewport(), button, Qt::NoModifier, at);
        // For the left button only row 3 is compared: section('|', 3) runs from the fourth row to
        // the end, and a fill would have put an item in place of the "-".
        if (button == Qt::RightButton)
            QCOMPARE(cells(*table), expected);
        else
            QCOMPARE(cells(*table).section('|', 3), QStringLiteral("3.0,-"));
    }

    void delegateLookup()
    {
        auto table = makeTable(2, 2);
        // Labels and values pair up by position: A is 1, B is 2. setCellValue() stores the label
        // that belongs to the value, and cellValue() goes back from the label to the value.
        auto *column = new ComboBoxDelegate(table.get(), {"A", "B"}, {1, 2});
        table->setItemDelegateForColumn(1, column);
        table->setCellValue(0, 1, 2, false);
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("B"));
        QCOMPARE(table->cellValue(0, 1), QVariant(2));
        QVERIFY(!(table->item(0, 1)->flags() & Qt::ItemIsEditable));
        // Column 0 has no delegate: the value itself.
        table->setCellValue(1, 0, 2);
        QCOMPARE(table->cellValue(1, 0), QVariant(2));
        QVERIFY(!table->cellValue(5, 5).isValid());

        // The row's delegate wins over the column's, the table's over both.
        auto *row = new ComboBoxDelegate(table.get(), {"X", "Y"}, {1, 2});
        table->setItemDelegateForRow(1, row);
        table->setCellValue(1, 1, 1);
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("X"));
        auto *whole = new ComboBoxDelegate(table.get(), {"P", "Q"}, {1, 2});
        // QAbstractItemView itself prefers a row or column delegate to the view-wide one; the
        // value lookup goes the other way round, so 2 becomes Q and not Y.
        table->setItemDelegate(whole);
        table->setCellValue(1, 1, 2);
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("Q"));
        QCOMPARE(table->cellValue(1, 1), QVariant(2));
        QVERIFY(!table->cellValue(0, 0).isValid()); // "0.0" is no label of the table's
    }

    void dragPayload()
    {
        auto table = makeTable(14, 2);
        delete table->takeItem(3, 0);
        QList<QTableWidgetItem *> items{table->item(12, 0), table->item(12, 1)};
        // mimeData() leaves the object to the caller, hence the unique_ptr. The two items of row
        // 12 give one entry: byte count 4, then "1" and "2" as UTF-16.
        std::unique_ptr<QMimeData> data(table->mimeData(items));
        QCOMPARE(data->formats(), QStringList("application/rows.text.list"));
        QCOMPARE(data->data("application/rows.text.list"),
                 QByteArray::fromHex("0000000400310032"));
        // Rows are kept in the order in which they first appear; the null item and the second item
        // of row 2 add nothing.
        data.reset(table->mimeData({table->item(2, 1), nullptr, table->item(0, 0),
                                    table->item(2, 0)}));
        QCOMPARE(data->data("application/rows.text.list"), rowsPayload({"2", "0"}));
    }

    void dropRows_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("onRow"); // -1: below the rows
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("emitted");
        const QString rows = QStringLiteral("application/rows.text.list");
        const QString unchanged = QStringLiteral("0.0,0.1|1.0,1.1|2.0,2.1");
        QTest::newRow("all rows on the last row")
            << rows << rowsPayload({"2", "0", "1"}) << 2 << "2.0,2.1|0.0,0.1|1.0,1.1" << 1;
        // A drop on a row inserts in front of it.
        QTest::newRow("one row on the first")
            << rows << rowsPayload({"2"}) << 0 << "2.0,2.1|0.0,0.1|1.0,1.1" << 1;
        QTest::newRow("below the rows") << rows << rowsPayload({"0"}) << -1
                                        << "1.0,1.1|2.0,2.1|0.0,0.1" << 1;
        // A non-empty payload of the right type counts as a drop even if it names no usable row:
        // the rows stay, but the event is accepted and rowOrderChanged fires once. The broken
        // payloads below behave the same way.
        QTest::newRow("only an unknown row") << rows << rowsPayload({"5"}) << 0 << unchanged << 1;
        QTest::newRow("repeats and non-numbers ignored")
            << rows << rowsPayload({"x", "1", "-1", "1", ""}) << 0
            << "1.0,1.1|0.0,0.1|2.0,2.1" << 1;
        QTest::newRow("empty") << rows << QByteArray() << 0 << unchanged << 0;
        QTest::newRow("foreign type") << "text/plain" << QByteArray("1") << 0 << unchanged << 0;
        // The count says 8 bytes but only 4 follow.
        QTest::newRow("truncated") << rows << QByteArray::fromHex("0000000800310032") << 0
                                   << unchanged << 1;
        QTest::newRow("odd length") << rows << QByteArray::fromHex("000000030031") << 0
                                    << unchanged << 1;
        // The count announces almost 2 GiB and a single byte follows, so the reader cannot rely on
        // the count.
        QTest::newRow("garbage") << rows << QByteArray::fromHex("7ffffff0ab") << 0 << unchanged
                                 << 1;
        QTest::newRow("three bytes") << rows << QByteArray::fromHex("000000") << 0 << unchanged
                                     << 1;
    }
    void dropRows()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, payload);
        QFETCH(int, onRow);
        QFETCH(QString, expected);
        QFETCH(int, emitted);
        auto table = makeTable(3, 2);
        // Row labels belong to the positions, not to the moved rows: R0 still stands first after
        // each drop.
        table->setVerticalHeaderLabels({"R0", "R1", "R2"});
        table->setDragDropMode(QAbstractItemView::DragDrop);
        table->resize(300, 400);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.get()));
        QSignalSpy spy(table.get(), &ParametersTable::rowOrderChanged);
        // The window is 400 high with three rows, which leaves free space under them; a point 5
        // pixels above the viewport's bottom hits no row.
        const QPoint at = onRow >= 0 ? cellCentre(*table, onRow, 0)
                                     : QPoint(5, table->viewport()->height() - 5);
        // The expected number of signals doubles as the expected acceptance: a drop that is
        // accepted is also signalled, one that is refused is not.
        QCOMPARE(drop(*table, type, payload, at), emitted == 1);
        QCOMPARE(cells(*table), expected);
        QCOMPARE(spy.count(), emitted);
        QCOMPARE(table->verticalHeaderItem(0)->text(), QStringLiteral("R0"));
    }
};

KAV_TEST(TestParametersTable)
#include "tst_parameterstable.moc"
