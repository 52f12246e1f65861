// "Pedestrian matrix": the dialog that edits one origin-destination matrix
// of pedestrian flows between the sidewalks at the network's dead ends,
// kept as custom objects: "PedestrianMatrix" (its name in "matrix_name")
// holding "LaneList" (lane ids) and "Content" (the cells row by row). It
// runs its own event loop; in the scene the first sidewalk picked is the
// origin row, later picks are destination columns.
#pragma once

#include "kavrelg_export.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QRect>

class CustomObject;
class Kavrelg;
class Lane;
class QGraphicsItem;

namespace MatrixDialogs {
class SelectionOrder;
}

namespace Ui {
class PedestrianMatrixDlg;
}

class KAVRELG_EXPORT PedestrianMatrixDlg : public QDialog
{
    Q_OBJECT

public:
    // A null matrix makes the dialog create one on Ok.
    PedestrianMatrixDlg(Kavrelg *network, CustomObject *matrix, QWidget *parent = nullptr);
    ~PedestrianMatrixDlg() override;

    // Shows the dialog and runs a local event loop until it is closed.
    int exec() override;
    void done(int r) override;

    // The edited matrix; after Ok on a dialog for a new matrix, the new
    // matrix, still owned by the dialog.
    CustomObject *matrix() const;

public slots:
    void sceneSelectionChanged();

private slots:
    void on_matrix_currentCellChanged(int currentRow, int currentColumn, int previousRow,
                                      int previousColumn);
    void matrix_vertical_section_doubleclicked(int index);
    void matrix_vertical_section_doubleclicked();
    void matrix_horizontal_section_doubleclicked(int index);
    void matrix_horizontal_section_doubleclicked();

private:
    Lane *laneAt(int index) const;
    int laneIndex(Lane *lane) const;
    // Highlights (colour) or resets (invalid colour) the lane of row or
    // column index in the scene and in the header.
    void markLane(int index, bool row, const QColor &color);

    Ui::PedestrianMatrixDlg *ui;
    QPointer<Kavrelg> network;
    QPointer<CustomObject> matrix_;
    bool existing = false;
    bool invalidMatrix = false;
    bool ignoreSelection = false;
    // The matrix lanes (index i is row i and column i) and the ids the list
    // was built with.
    QList<QPointer<Lane>> matrixLanes;
    QList<int> matrixLaneIds;
    // The lane of the current origin row; null when there is none.
    QPointer<Lane> anchorLane;
    // The scene selection at the last selectionChanged(), in the order the
    // user made it; compared, never dereferenced.
    QList<QGraphicsItem *> lastSelection;
    MatrixDialogs::SelectionOrder *selectionOrder;

    static QRect lastGeometry;
};
