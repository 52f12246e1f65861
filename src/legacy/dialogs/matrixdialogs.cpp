/*
 * Loads, checks and saves square matrices that are kept as space-separated text in custom objects,
 * and links their table to the graphics scene. On reading, stored ids are resolved to network
 * objects and the cell values are placed at those objects' positions in the current list. On
 * accepting, the cells are checked first and then written back with the ids in table order.
 * MatrixDlgBase holds the state between these steps, such as the flags for invalid entries and
 * unread content, and owns the SelectionOrder that follows the scene while the dialog lives.
 */
#include "matrixdialogs_p.h"
#include "matrixdlgbase.h"
#include "odmatrixdlg.h"

#include "legacy/scene/editorgeneration.h"

#include "dialogs/common/matrixheaders_p.h"
#include "dialogs/common/modelessexec_p.h"
#include "legacy/dialogs/parameterstable.h"
#include "legacy/scene/genericgraphicsitem.h"
#include "legacy/scene/kavrelg.h"
#include "scene/common/showntext_p.h"

#include "legacy/model/customobject.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QtMath>

namespace MatrixDialogs {

// Without create, a null result means that the matrix is null or has no such child; callers treat
// both as nothing stored.
CustomObject *child(CustomObject *matrix, const QString &name, bool create)
{
    if (!matrix)
        return nullptr;
    CustomObject *found = matrix->findChild<CustomObject *>(name);
    if (!found && create) {
        found = new CustomObject(matrix);
        found->setObjectName(name);
    }
    return found;
}

// An empty text gives one empty part, not an empty list, which matters wherever the parts are
// counted.
QStringList parts(const QString &text)
{
    return text.split(QLatin1Char(' '));
}

QList<NetObject *> storedList(Kavrel *network, CustomObject *list, const QMetaObject &type,
                              bool *invalid)
{
    QList<NetObject *> objects;
    // A missing list gives no objects and leaves invalid untouched.
    if (!list)
        return objects;
    const QStringList entries = parts(list->extended());
    objects.reserve(entries.size());
    for (const QString &entry : entries) {
        NetObject *obj = network ? network->findObject(entry.toInt(nullptr, 10)) : nullptr;
        if (obj && !type.cast(obj))
            obj = nullptr;
        // The flag is set but never cleared here, so the caller must initialise it. The null is
        // still appended: it keeps later objects at their stored index, on which the mapping in
        // placeContent() relies.
        if (!obj)
            *invalid = true;
        objects.append(obj);
    }
    return objects;
}

bool placeContent(ParametersTable *table, CustomObject *content,
                  const QList<NetObject *> &stored, const QList<NetObject *> &current,
                  int required)
{
    const QStringList values = parts(content->extended());
    // Widened to 64 bits because the product no longer fits an int from 46341 rows on.
    if (values.size() != qint64(required) * required)
        return false;
    const int m = stored.size();
    // The position of each stored object in the current list, once.
    QVector<int> position(m, -1);
    // Looked up once per object instead of once per value, as indexOf() scans the list. An object
    // listed twice in current takes its first position.
    for (int i = 0; i < m; ++i)
        position[i] = stored.at(i) ? current.indexOf(stored.at(i)) : -1;
    // The values are stored row by row: with m = 3, value 5 belongs to stored row 1 and column 2.
    // If those objects now stand at 4 and 0, it goes to cell (4, 0). The test of m also keeps the
    // division from running with zero.
    for (int k = 0; k < values.size() && m > 0; ++k) {
        const int row = position.at(k / m);
        const int column = position.at(k % m);
        if (row < 0 || column < 0)
            continue;
        table->setCellValue(row, column, values.at(k).toDouble(), true);
    }
    return true;
}

// The ids must be in the table's row order, as the cells are written by index and matched to the
// ids by position when read again. Children that already exist are reused, so saving twice does
// not add a second list or content.
void store(CustomObject *matrix, const QString &name, const QString &listName,
           const QList<int> &ids, ParametersTable *table)
{
    matrix->setProperty("matrix_name", name);
    QStringList idTexts;
    idTexts.reserve(ids.size());
    for (int id : ids)
        idTexts.append(QString::number(id));
    child(matrix, listName, true)->setExtended(idTexts.join(QLatin1Char(' ')));

    const int n = ids.size();
    QStringList cells;
    cells.reserve(n * n);
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
            double value = 0.0;
            // The result is not checked: a cell that holds no number is written as 0.
            // acceptMatrix() refuses such cells before it calls this.
            cellNumber(table, row, column, &value);
            // The shortest text that reads back as the same double, so 0.1 is stored as "0.1" and
            // no precision is lost.
            cells.append(QString::number(value, 'g', QLocale::FloatingPointShortest));
        }
    }
    child(matrix, QStringLiteral("Content"), true)->setExtended(cells.join(QLatin1Char(' ')));
}

bool cellNumber(ParametersTable *table, int row, int column, double *value)
{
    *value = 0.0;
    const QVariant cell = table->cellValue(row, column);
    double number = 0.0;
    bool ok = false;
    // Numeric cells are taken as they are; other types go through their text, where surrounding
    // blanks are ignored.
    if (cell.userType() == QMetaType::Double || cell.userType() == QMetaType::Int) {
        number = cell.toDouble(&ok);
    } else {
        const QString text = cell.toString().trimmed();
        if (text.isEmpty())
            return true;
        number = text.toDouble(&ok);
    }
    // Texts such as "nan" and "inf" convert without error, so finiteness is tested separately. On
    // failure value keeps the 0 set at the start.
    if (!ok || !qIsFinite(number))
        return false;
    *value = number;
    return true;
}

bool acceptMatrix(QDialog *dialog, const QString &name, bool existing,
                  QPointer<CustomObject> &matrix, const QString &objectName,
                  const QString &listName, const QList<int> &ids, ParametersTable *table,
                  const QString &warningTitle, const QString &warningText, bool contentUnread)
{
    // The checks run from name to cells to the question about unread content, and nothing is
    // written until all have passed.
    if (name.isEmpty()) {
        QMessageBox::warning(dialog, warningTitle, warningText, QMessageBox::Ok);
        return false;
    }
    // Every cell holds a number (or nothing): the first other one is named.
    const int n = ids.size();
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
            double value = 0.0;
            if (cellNumber(table, row, column, &value))
                continue;
            // A header without an item is named by its number counted from 1, so index 0 reads as
            // "1".
            const auto label = [](QTableWidgetItem *item, int index) {
                return item ? item->text() : QString::number(index + 1);
            };
            // Moves to the offending cell, so the user finds it selected behind the message.
            table->setCurrentCell(row, column);
            // Headers and cell come from the document or the user.
            ShownText::messageBox(
                dialog, QMessageBox::Warning, warningTitle,
                QCoreApplication::translate("MatrixDlgBase",
                                            "The cell of row %1 and column %2 holds \"%3\", "
                                            "which is not a number")
                    .arg(label(table->verticalHeaderItem(row), row),
                         label(table->horizontalHeaderItem(column), column),
                         table->cellValue(row, column).toString()),
                QMessageBox::Ok);
            return false;
        }
    }
    // A stored content that could not be read is replaced only when the
    // user agrees.
    if (existing && contentUnread
        && QMessageBox::question(
               dialog, warningTitle,
               QCoreApplication::translate("MatrixDlgBase",
                                           "The stored values of this matrix could not be read. "
                                           "Replace them with the values shown?"),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return false;
    // For a new matrix a null pointer means not created yet. For an existing one it means that the
    // object is gone, and it is not created again; the dialog is still accepted.
    if (!existing && !matrix) {
        matrix = new CustomObject(dialog);
        matrix->setObjectName(objectName);
    }
    // A matrix removed from the network meanwhile is not written.
    if (matrix)
        store(matrix, name, listName, ids, table);
    return true;
}


void setUpHeaders(QDialog *dialog, ParametersTable *table, const char *horizontalSlot,
                  const char *horizontalCurrentSlot, const char *verticalSlot,
                  const char *verticalCurrentSlot, const QString &showText)
{
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    setUpMatrixHeaders(dialog, table, horizontalSlot, horizontalCurrentSlot, verticalSlot,
                       verticalCurrentSlot, showText);
}

void markObjects(Kavrelg *network, const QList<NetObject *> &objects, const QColor &color)
{
    if (!network)
        return;
    // Both calls tolerate gaps, so a list with nulls from storedList() can be passed as it is.
    for (NetObject *obj : objects) {
        GenericGraphicsItem *item = obj ? network->object2item(obj) : nullptr;
        if (!item)
            continue;
        if (color.isValid())
            item->setColor(color);
        else
            item->resetColor();
        // Colour and selection change together: a valid colour selects the item, an invalid one
        // deselects it.
        item->setSelected(color.isValid());
    }
}

void paintHeader(ParametersTable *table, int index, bool vertical, const QColor &color)
{
    QTableWidgetItem *item =
        vertical ? table->verticalHeaderItem(index) : table->horizontalHeaderItem(index);
    if (!item)
        return;
    if (color.isValid()) {
        item->setBackground(QBrush(color));
        return;
    }
    // The item's own background has been overwritten, so the normal colour is taken from the
    // palette of the other header.
    QHeaderView *other = vertical ? table->horizontalHeader() : table->verticalHeader();
    item->setBackground(QBrush(other->palette().color(QPalette::Window)));
}

void SelectionOrder::watch(QGraphicsScene *scene, QObject *context)
{
    if (!scene)
        return;
    // Takes over what is selected already; later signals then add to a known order.
    update(scene);
    // The connection ends with context, but the lambda holds a bare pointer to this object. It
    // must therefore not be deleted while the connection exists.
    QObject::connect(scene, &QGraphicsScene::selectionChanged, context,
                     [this, scene] { update(scene); });
}

// Example: the order was A B C and the scene now has A, C and D selected. A and C are kept, D is
// the single new item, and the result is A C D.
QList<QGraphicsItem *> SelectionOrder::update(QGraphicsScene *scene)
{
    const QList<QGraphicsItem *> selected = scene->selectedItems();
    const QSet<QGraphicsItem *> selectedSet(selected.begin(), selected.end());
    QList<QGraphicsItem *> result;
    QSet<QGraphicsItem *> kept;
    // m_order may hold pointers to items deleted since the last call. They are compared but not
    // dereferenced, and those not found in the current selection drop out.
    for (QGraphicsItem *item : qAsConst(m_order)) {
        if (selectedSet.contains(item) && !kept.contains(item)) {
            result.append(item);
            kept.insert(item);
        }
    }
    // One new item needs no sorting, so the walk over all items of the scene is saved for the
    // common single click.
    if (kept.size() + 1 == selected.size()) {
        for (QGraphicsItem *item : selected) {
            if (!kept.contains(item))
                result.append(item);
        }
    } else if (kept.size() < selected.size()) {
        // With two or more new items the selection does not tell which came first, so the stacking
        // order, lowest first, decides.
        const QList<QGraphicsItem *> all = scene->items(Qt::AscendingOrder);
        for (QGraphicsItem *item : all) {
            if (selectedSet.contains(item) && !kept.contains(item))
                result.append(item);
        }
    }
    m_order = result;
    return result;
}

} // namespace MatrixDialogs

void showObjectOnScreen(Kavrelg *network, NetObject *object)
{
    GenericGraphicsItem *item = network && object ? network->object2item(object) : nullptr;
    if (!item || !item->scene())
        return;
    const QRectF rect = item->sceneBoundingRect();
    const QList<QGraphicsView *> views = item->scene()->views();
    for (QGraphicsView *view : views) {
        // QGraphicsView's own fitInView() is not invokable by name. Views whose class does not
        // declare a slot or invokable method of this signature are passed over.
        if (view->metaObject()->indexOfMethod("fitInView(QRectF)") >= 0)
            QMetaObject::invokeMethod(view, "fitInView", Q_ARG(QRectF, rect));
    }
}

// --- MatrixDlgBase ----------------------------------------------------------

MatrixDlgBase::MatrixDlgBase(Kavrelg *network, CustomObject *matrix, QRect *lastGeometry,
                             QWidget *parent)
    : QDialog(parent), network(network), matrix_(matrix), existing(matrix != nullptr),
      selectionOrder(new MatrixDialogs::SelectionOrder), m_lastGeometry(lastGeometry)
{
    // The dialog is the context, so the connection cannot outlive it.
    if (network)
        selectionOrder->watch(network->scene(), this);
}

MatrixDlgBase::~MatrixDlgBase()
{
    // Set before the teardown below, so that the flag already stands if the selection changes
    // meanwhile.
    ignoreSelection = true;
    *m_lastGeometry = geometry();
    // Disconnected before selectionOrder is deleted, because the connected lambda calls into that
    // object.
    if (network && network->scene())
        network->scene()->disconnect(this);
    delete selectionOrder;
}

int MatrixDlgBase::exec()
{
    return execModeless(this);
}

CustomObject *MatrixDlgBase::matrix() const
{
    return matrix_.data();
}

// To be asked before a table of n rows is built. Exactly maxMatrixSize rows still fit; one more
// sets tooLarge, disables Ok where there is such a button, and tells the user.
bool MatrixDlgBase::fitsTable(int n, QDialogButtonBox *buttons)
{
    if (n <= MatrixDialogs::maxMatrixSize)
        return true;
    tooLarge = true;
    if (QPushButton *ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr)
        ok->setEnabled(false);
    QMessageBox::critical(
        this, QCoreApplication::translate("MatrixDlgBase", "Error"),
        QCoreApplication::translate("MatrixDlgBase",
                                    "The matrix has %1 rows, more than the %2 a matrix dialog "
                                    "can show")
            .arg(n)
            .arg(MatrixDialogs::maxMatrixSize),
        QMessageBox::Ok);
    return false;
}

void MatrixDlgBase::restoreGeometry()
{
    // An empty rectangle means that no geometry was saved yet; the dialog then keeps its default
    // placement. The destructor writes the rectangle that is read here.
    if (!m_lastGeometry->isEmpty())
        setGeometry(*m_lastGeometry);
}

QList<NetObject *> MatrixDlgBase::readStoredList(const QString &listName, const QMetaObject &type,
                                                 QLineEdit *nameField, const QString &title,
                                                 const QString &invalidText)
{
    // For a new matrix, or one that is gone, the name field is left as it is.
    if (!matrix_)
        return {};
    CustomObject *list = MatrixDialogs::child(matrix_, listName);
    // Sets invalidMatrix when an entry does not resolve. placeStoredContent() depends on that
    // flag, so the list has to be read before the content.
    const QList<NetObject *> stored =
        MatrixDialogs::storedList(network, list, type, &invalidMatrix);
    if (invalidMatrix)
        QMessageBox::critical(this, title, invalidText, QMessageBox::Ok);
    // The name is filled in even after the error message, so an invalid matrix can still be
    // recognised.
    nameField->setText(matrix_->property("matrix_name").toString());
    return stored;
}

bool MatrixDlgBase::placeStoredContent(ParametersTable *table, const QList<NetObject *> &stored,
                                       const QList<NetObject *> &current, bool signalsBlocked,
                                       const QString &title, const QString &sizeText)
{
    CustomObject *content = MatrixDialogs::child(matrix_, QStringLiteral("Content"));
    // With unresolved entries the content is measured against the stored list, since it was
    // written for that many objects. Otherwise it must match the current one: 3 current objects
    // require 9 values.
    const int required = invalidMatrix ? stored.size() : current.size();
    // A matrix without a "Content" child counts as placed, with no error; the table keeps the
    // values it has.
    const bool placed =
        !content || MatrixDialogs::placeContent(table, content, stored, current, required);
    // Puts back the blocking state the caller passes, on success and failure alike, and before the
    // message box starts its own event loop.
    table->blockSignals(signalsBlocked);
    if (placed)
        return true;
    // Remembered beyond this call; acceptMatrix() takes such a flag to ask before unread values
    // are overwritten.
    contentUnread = true;
    QMessageBox::critical(this, title, sizeText, QMessageBox::Ok);
    return false;
}
