/*
 * A grid with clipboard commands, column filling and row reordering by drag, whose cells may show
 * combo box labels in place of raw values. cellValue() and setCellValue() translate between the
 * two through the combo delegate that covers the cell; pasting and column filling write through
 * setCellValue(), while clear() sets the item data directly. Copying and pasting share one text
 * form, with tabs between fields and a newline after each row. A row drag carries only row numbers
 * from mimeData() to dropEvent(), which rearranges the items and then emits rowOrderChanged().
 */
#include KAV_EDITOR_GENERATION_HEADER
#include "parameterstable.h"

#include "comboboxdelegate.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QDropEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>
#include <QSet>

KAV_EDITOR_BEGIN

const char ParametersTable::rowsMimeType[] = "application/rows.text.list";

ParamHeader::ParamHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

ParamHeader::~ParamHeader() = default;

// A right click on a column title fills the column from the first selected cell found in it. With
// 7 selected in a plain column, editable cells and places that have no item yet become 7, while
// read-only cells keep their value. If no cell of that column is selected, nothing is filled.
void ParamHeader::mousePressEvent(QMouseEvent *event)
{
    auto *table = qobject_cast<ParametersTable *>(parentWidget());
    const int column = logicalIndexAt(event->pos());
    if (table && event->button() == Qt::RightButton && column >= 0) {
        const QList<QTableWidgetItem *> selected = table->selectedItems();
        for (QTableWidgetItem *item : selected) {
            if (item->column() != column)
                continue;
            // Taken before the loop, which may overwrite the source cell as well.
            const QVariant value = item->data(Qt::DisplayRole);
            for (int row = table->rowCount() - 1; row >= 0; --row) {
                QTableWidgetItem *cell = table->item(row, column);
                if (!cell || (cell->flags() & Qt::ItemIsEditable))
                    table->setCellValue(row, column, value, true);
            }
            break;
        }
    }
    QHeaderView::mousePressEvent(event);
}

ParametersTable::ParametersTable(QWidget *parent) : QTableWidget(parent)
{
    setHorizontalHeader(new ParamHeader(this));

    struct ActionDef
    {
        const char *text;
        const char *name;
        QKeySequence keys;
        const char *slot;
    };
    const ActionDef defs[] = {
        {QT_TR_NOOP("Copy"), "copy", QKeySequence(QKeySequence::Copy), SLOT(copy())},
        {QT_TR_NOOP("Copy with titles"), "copy_with_titles",
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C), SLOT(copy_with_titles())},
        {QT_TR_NOOP("Paste"), "paste", QKeySequence(QKeySequence::Paste), SLOT(paste())},
        {QT_TR_NOOP("Remove"), "clear", QKeySequence(QKeySequence::Delete), SLOT(clear())},
    };
    for (const ActionDef &def : defs) {
        auto *action = new QAction(tr(def.text), this);
        action->setObjectName(QLatin1String(def.name));
        action->setShortcut(def.keys);
        // The keys work only while the table itself has focus, so an open cell editor keeps them
        // for its own text.
        action->setShortcutContext(Qt::WidgetShortcut);
        addAction(action);
        connect(action, SIGNAL(triggered()), this, def.slot);
    }
}

ParametersTable::~ParametersTable() = default;

// A combo delegate set for the whole table wins over one for the row, and that over one for the
// column. Null means that the cell holds its value as it is.
ComboBoxDelegate *ParametersTable::comboDelegate(int row, int column) const
{
    if (auto *d = qobject_cast<ComboBoxDelegate *>(itemDelegate()))
        return d;
    if (auto *d = qobject_cast<ComboBoxDelegate *>(itemDelegateForRow(row)))
        return d;
    return qobject_cast<ComboBoxDelegate *>(itemDelegateForColumn(column));
}

// A combo cell stores the label, so its value is looked up from the text. A place without an item
// gives an invalid QVariant.
QVariant ParametersTable::cellValue(int row, int column) const
{
    const QTableWidgetItem *cell = item(row, column);
    if (!cell)
        return QVariant();
    if (ComboBoxDelegate *d = comboDelegate(row, column))
        return d->valueForLabel(cell->text());
    return cell->data(Qt::EditRole);
}

// Creates a missing item, which the table then owns, so row and column must lie inside the table.
// Of the flags only editability changes: a read-only cell can still be selected.
void ParametersTable::setCellValue(int row, int column, const QVariant &value, bool editable)
{
    QTableWidgetItem *cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        setItem(row, column, cell);
    }
    if (ComboBoxDelegate *d = comboDelegate(row, column))
        cell->setData(Qt::EditRole, d->labelForValue(value));
    else
        cell->setData(Qt::EditRole, value);
    cell->setFlags(editable ? cell->flags() | Qt::ItemIsEditable
                            : cell->flags() & ~Qt::ItemIsEditable);
}

// Finds the smallest rectangle around the selection: cells (1, 2) and (3, 0) give rows 1 to 3 and
// columns 0 to 2. With no selection it returns false and leaves the outputs as they were.
bool ParametersTable::selectionRect(int *top, int *left, int *bottom, int *right) const
{
    const QModelIndexList indexes = selectedIndexes();
    if (indexes.isEmpty())
        return false;
    *top = *bottom = indexes.first().row();
    *left = *right = indexes.first().column();
    for (const QModelIndex &index : indexes) {
        *top = qMin(*top, index.row());
        *bottom = qMax(*bottom, index.row());
        *left = qMin(*left, index.column());
        *right = qMax(*right, index.column());
    }
    return true;
}

void ParametersTable::copyRect(bool withTitles)
{
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!selectionRect(&top, &left, &bottom, &right))
        return;
    QClipboard *clipboard = QApplication::clipboard();
    if (!clipboard)
        return;
    QString text;
    if (withTitles && !horizontalHeader()->isHidden()) {
        for (int c = left; c <= right; ++c) {
            if (isColumnHidden(c))
                continue;
            // The tab before the first title leaves an empty corner above the row titles.
            text += QLatin1Char('\t');
            if (const QTableWidgetItem *title = horizontalHeaderItem(c))
                text += title->text();
        }
        text += QLatin1Char('\n');
    }
    const bool rowTitles = withTitles && !verticalHeader()->isHidden();
    for (int r = top; r <= bottom; ++r) {
        if (isRowHidden(r))
            continue;
        if (rowTitles) {
            if (const QTableWidgetItem *title = verticalHeaderItem(r))
                text += title->text();
            text += QLatin1Char('\t');
        }
        for (int c = left; c <= right; ++c) {
            if (isColumnHidden(c))
                continue;
            if (c > left)
                text += QLatin1Char('\t');
            const QTableWidgetItem *cell = item(r, c);
            // Without titles, an unselected cell inside the rectangle becomes an empty field,
            // which holds its column's place and is skipped by paste(). With titles its text is
            // copied too.
            if (cell && (withTitles || cell->isSelected()))
                text += cell->text();
        }
        text += QLatin1Char('\n');
    }
    clipboard->setText(text, QClipboard::Clipboard);
}

void ParametersTable::copy()
{
    copyRect(false);
}

void ParametersTable::copy_with_titles()
{
    copyRect(true);
}

// Starts at the current item, else at the top left of the selection, else at cell (0, 0). Whatever
// would fall outside the table is dropped: three lines pasted at row 4 of a six-row table fill
// rows 4 and 5.
void ParametersTable::paste()
{
    QClipboard *clipboard = QApplication::clipboard();
    if (!clipboard)
        return;
    const QStringList lines = clipboard->text(QClipboard::Clipboard).split(QLatin1Char('\n'));
    int startRow = 0, startColumn = 0;
    if (const QTableWidgetItem *current = currentItem()) {
        startRow = current->row();
        startColumn = current->column();
    } else {
        const QModelIndexList indexes = selectedIndexes();
        if (!indexes.isEmpty()) {
            startRow = indexes.first().row();
            startColumn = indexes.first().column();
            for (const QModelIndex &index : indexes) {
                startRow = qMin(startRow, index.row());
                startColumn = qMin(startColumn, index.column());
            }
        }
    }
    for (int i = 0; i < lines.size() && startRow + i < rowCount(); ++i) {
        const int row = startRow + i;
        const QStringList fields = lines.at(i).split(QLatin1Char('\t'));
        for (int j = 0; j < fields.size() && startColumn + j < columnCount(); ++j) {
            const int column = startColumn + j;
            const QString &field = fields.at(j);
            // An empty field leaves its target alone: "a", "" and "b" pasted at column 1 change
            // columns 1 and 3. The empty last line after a final newline has no effect for the
            // same reason.
            if (field.isEmpty())
                continue;
            const QTableWidgetItem *cell = item(row, column);
            if (cell && !(cell->flags() & Qt::ItemIsEditable))
                continue;
            setCellValue(row, column, field, true);
        }
    }
}

// Blanks the values but keeps the items and headers, unlike QTableWidget::clear(), which it hides.
void ParametersTable::clear()
{
    const QList<QTableWidgetItem *> items = selectedItems();
    for (QTableWidgetItem *cell : items)
        cell->setData(Qt::EditRole, QVariant());
}

// The empty role list tells the base class that any role may have changed.
void ParametersTable::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                  const QVector<int> &)
{
    QTableWidget::dataChanged(topLeft, bottomRight, QVector<int>());
}

void ParametersTable::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableWidget::currentChanged(current, previous);
}

void ParametersTable::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableWidget::closeEditor(editor, hint);
    // Queued so that focus returns after the base class has dealt with the editor and the hint;
    // the table's shortcuts need that focus.
    QMetaObject::invokeMethod(this, "setFocus", Qt::QueuedConnection);
}

// Left empty so that typing does not jump to a cell with matching text.
void ParametersTable::keyboardSearch(const QString &) {}

QStringList ParametersTable::mimeTypes() const
{
    return QStringList(QLatin1String(rowsMimeType));
}

// Writes each row number once, as a decimal string, in the order its first cell appears: two cells
// of row 2 and one of row 5 give "2", "5".
QMimeData *ParametersTable::mimeData(const QList<QTableWidgetItem *> items) const
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    QSet<int> written;
    for (const QTableWidgetItem *cell : items) {
        if (!cell || written.contains(cell->row()))
            continue;
        written.insert(cell->row());
        stream << QString::number(cell->row());
    }
    auto *data = new QMimeData;
    data->setData(QLatin1String(rowsMimeType), payload);
    return data;
}

void ParametersTable::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    const QByteArray payload = data ? data->data(QLatin1String(rowsMimeType)) : QByteArray();
    if (payload.isEmpty()) {
        event->ignore();
        return;
    }
    const int rows = rowCount();
    const int columns = columnCount();
    const QTableWidgetItem *under = itemAt(event->pos());
    // A drop below the last row or on a place without an item counts as a drop on the last row.
    const int target = under ? under->row() : rows - 1;

    // Row numbers in reading order; a string that breaks off ends the read.
    QList<int> named;
    QDataStream stream(payload);
    while (!stream.atEnd()) {
        QString text;
        stream >> text;
        if (stream.status() != QDataStream::Ok)
            break;
        bool ok = false;
        const int row = text.toInt(&ok, 10);
        // A repeated row must be left out: its items would already be taken, and the extra nulls
        // would make the two lists below longer than the table.
        if (ok && row >= 0 && row < rows && !named.contains(row))
            named.append(row);
    }

    // Both lists hold whole rows, with null for a missing item, and together have exactly rows
    // times columns entries. Taking the items hands them over from the table, so each must be set
    // again below.
    QList<QTableWidgetItem *> moved, kept;
    for (int row : qAsConst(named))
        for (int c = 0; c < columns; ++c)
            moved.append(takeItem(row, c));
    for (int row = 0; row < rows; ++row) {
        if (named.contains(row))
            continue;
        for (int c = 0; c < columns; ++c)
            kept.append(takeItem(row, c));
    }
    int nextMoved = 0, nextKept = 0;
    for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < columns; ++c) {
            const bool movedLeft = nextMoved < moved.size();
            QTableWidgetItem *cell;
            // Kept rows fill the places above the target, then come the moved rows, then the
            // remaining kept ones. With rows A B C D E, dragging B onto row 3 gives A C D B E. If
            // the kept rows run out early, the moved ones start sooner: A and B dropped on row 4
            // give C D E A B.
            if (movedLeft && (row >= target || nextKept >= kept.size()))
                cell = moved.at(nextMoved++);
            else
                cell = kept.at(nextKept++);
            // Every place was emptied above, so skipping a null leaves the gap where it belongs.
            if (cell)
                setItem(row, c, cell);
        }
    }
    // The cells are in place already: a moving drag must not clear the
    // source cells afterwards.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit rowOrderChanged();
}

KAV_EDITOR_END
