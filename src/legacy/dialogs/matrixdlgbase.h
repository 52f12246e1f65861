// What the demand-matrix and pedestrian-matrix dialogs share: the network
// and the matrix edited, the local event loop, the scene selection in the
// order it was made, and the geometry kept for the next dialog of the kind.
#pragma once

#include "kavrelg_export.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QRect>

class CustomObject;
class Kavrelg;
class NetObject;
class ParametersTable;
class QDialogButtonBox;
class QLineEdit;

namespace MatrixDialogs {
class SelectionOrder;
}

class KAVRELG_EXPORT MatrixDlgBase : public QDialog
{
public:
    ~MatrixDlgBase() override;

    // Shows the dialog and runs a local event loop until it is closed.
    int exec() override;

    // The edited matrix; after Ok on a dialog for a new matrix, the new
    // matrix, still owned by the dialog.
    CustomObject *matrix() const;

protected:
    // A null matrix makes the dialog create one on Ok. lastGeometry: where
    // the last dialog of the kind was closed, given to this one when set.
    MatrixDlgBase(Kavrelg *network, CustomObject *matrix, QRect *lastGeometry,
                  QWidget *parent);

    // Puts the dialog where the last one of its kind was closed.
    void restoreGeometry();

    // The first steps of the constructors. The stored list of the matrix
    // (its child listName, entries of type) as MatrixDialogs::storedList()
    // reads it, null where an entry is no such object, and the matrix's
    // name in nameField; an invalid entry sets invalidMatrix, after a
    // critical message (title, invalidText). Empty without a matrix.
    QList<NetObject *> readStoredList(const QString &listName, const QMetaObject &type,
                                      QLineEdit *nameField, const QString &title,
                                      const QString &invalidText);
    // The objects of the rows and columns: the stored ones when the stored
    // list was read in full, else fromNetwork(network) (none without a
    // network).
    template <class T, class FromNetwork>
    QList<T *> matrixObjects(const QList<NetObject *> &stored, FromNetwork fromNetwork) const
    {
        QList<T *> objects;
        if (matrix_ && !invalidMatrix) {
            for (NetObject *obj : stored)
                objects.append(static_cast<T *>(obj));
        } else if (network) {
            objects = fromNetwork(network);
        }
        return objects;
    }
    // Puts the matrix's stored content into the table, whose signals were
    // blocked before (signalsBlocked: their state before, restored here):
    // the values of the stored objects at their places in current, as many
    // as the stored list holds when it was invalid, else as current. False,
    // with contentUnread set, after a critical message (title, sizeText),
    // when the content has another number of values.
    bool placeStoredContent(ParametersTable *table, const QList<NetObject *> &stored,
                            const QList<NetObject *> &current, bool signalsBlocked,
                            const QString &title, const QString &sizeText);

    // False, after a critical message, when a table of n rows and n columns
    // is more than a matrix dialog builds (MatrixDialogs::maxMatrixSize):
    // the dialog then builds no table, offers Cancel alone and stores
    // nothing on Ok.
    bool fitsTable(int n, QDialogButtonBox *buttons);

    QPointer<Kavrelg> network;
    QPointer<CustomObject> matrix_;
    bool existing = false;
    bool invalidMatrix = false;
    // The stored content did not fit the list: Ok asks before replacing it.
    bool contentUnread = false;
    bool ignoreSelection = false;
    // The matrix was too large for the dialog (fitsTable).
    bool tooLarge = false;
    // The scene selection in the order the user made it.
    MatrixDialogs::SelectionOrder *selectionOrder;

private:
    QRect *m_lastGeometry;
};
