// What the demand-matrix and pedestrian-matrix dialogs share: the network
// and the matrix edited, the local event loop, the scene selection in the
// order it was made, and the geometry kept for the next dialog of the kind.
#pragma once

#include "kavrelg_export.h"

#include <QDialog>
#include <QPointer>
#include <QRect>

class CustomObject;
class Kavrelg;
class QDialogButtonBox;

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
