// What the demand-matrix and pedestrian-matrix dialogs share: reading and
// writing the custom-object tree of a matrix, the table's header set-up and
// colours, and the scene selection in the order it was made.
#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class CustomObject;
class Kavrel;
class Kavrelg;
class NetObject;
struct QMetaObject;
class ParametersTable;
class QDialog;
class QGraphicsItem;
class QGraphicsScene;
class QObject;

namespace MatrixDialogs {

// The first custom object of that name below the matrix (any depth); with
// create, a new child of the matrix when there is none.
CustomObject *child(CustomObject *matrix, const QString &name, bool create = false);

// The parts of a text split at single spaces, empty parts kept.
QStringList parts(const QString &text);

// The entries of a stored list, each read as a decimal integer (0 when not
// one) and looked up in the network: the object when it is of the type,
// else null. invalid is set when an entry is null.
QList<NetObject *> storedList(Kavrel *network, CustomObject *list, const QMetaObject &type,
                              bool *invalid);

// The most rows (and as many columns) a matrix dialog builds: a table of
// n x n cells takes memory that grows with n squared.
constexpr int maxMatrixSize = 1000;

// Puts the stored content into the table: value k belongs to the stored
// objects k / m and k % m (m = stored.size()), placed at their positions in
// current; values of objects that are null or not in current are dropped.
// False, with nothing placed, when the value count is not required^2.
bool placeContent(ParametersTable *table, CustomObject *content,
                  const QList<NetObject *> &stored, const QList<NetObject *> &current,
                  int required);

// The number a cell holds: true with 0 for an empty cell, false for a text
// that is no finite number in the C form.
bool cellNumber(ParametersTable *table, int row, int column, double *value);

// Writes "matrix_name", the list child (the ids joined by single spaces)
// and "Content" (the table's cells row by row as numbers, "0" for an empty
// one).
void store(CustomObject *matrix, const QString &name, const QString &listName,
           const QList<int> &ids, ParametersTable *table);

// The accept step of a matrix dialog: false, after a warning (title and
// text as the dialog words them), when the name is empty; false, after a
// warning that names the cell, when a cell holds no number; false when the
// stored content could not be read (contentUnread) and the user does not
// agree to replace it. Else a dialog for a new matrix creates it (a custom
// object named objectName, owned by the dialog) and the matrix is written
// with store(), unless it was removed from the network meanwhile.
bool acceptMatrix(QDialog *dialog, const QString &name, bool existing,
                  QPointer<CustomObject> &matrix, const QString &objectName,
                  const QString &listName, const QList<int> &ids, ParametersTable *table,
                  const QString &warningTitle, const QString &warningText, bool contentUnread);

// The matrix object of row and column index; null when out of range or gone.
template <class T>
T *objectAt(const QList<QPointer<T>> &objects, int index)
{
    return index >= 0 && index < objects.size() ? objects.at(index).data() : nullptr;
}

// The row and column of the object in the matrix; -1 for null or one not in it.
template <class T>
int objectIndex(const QList<QPointer<T>> &objects, T *object)
{
    if (!object)
        return -1;
    for (int i = 0; i < objects.size(); ++i) {
        if (objects.at(i) == object)
            return i;
    }
    return -1;
}

// Sizes the table to its contents and sets up both headers as
// setUpMatrixHeaders() does (double clicks to the dialog's slots with an int,
// "Show on screen" to those without argument; showText: the action's text).
void setUpHeaders(QDialog *dialog, ParametersTable *table, const char *horizontalSlot,
                  const char *horizontalCurrentSlot, const char *verticalSlot,
                  const char *verticalCurrentSlot, const QString &showText);

// Gives the scene items of the objects the colour and selects them, or,
// for an invalid colour, their own colours back and deselects them. Objects
// that are gone (null) or have no item are passed over.
void markObjects(Kavrelg *network, const QList<NetObject *> &objects, const QColor &color);

// Paints header item index solid in colour, or, for an invalid colour, in
// the other header's window colour.
void paintHeader(ParametersTable *table, int index, bool vertical, const QColor &color);

// The scene's selection in the order it was made: every selectionChanged()
// of the watched scene keeps the items still selected in their order and
// appends the newly selected ones (several at once, as by a rubber band, in
// the scene's stacking order). Items that left the selection are dropped
// without being looked at.
class SelectionOrder
{
public:
    // Follows the scene's selection while context lives.
    void watch(QGraphicsScene *scene, QObject *context);
    // The scene's selection now, in order.
    QList<QGraphicsItem *> update(QGraphicsScene *scene);

private:
    QList<QGraphicsItem *> m_order;
};

} // namespace MatrixDialogs
