// "Pedestrian matrix": the dialog that edits one origin-destination matrix
// of pedestrian flows between the sidewalks at the network's dead ends,
// kept as custom objects: "PedestrianMatrix" (its name in "matrix_name")
// holding "LaneList" (lane ids) and "Content" (the cells row by row). It
// runs its own event loop; in the scene the first sidewalk picked is the
// origin row, later picks are destination columns.
#pragma once

#include "kavrelg_export.h"
#include "matrixdlgbase.h"

#include <QList>
#include <QPointer>
#include <QRect>

class CustomObject;
class Kavrelg;
class Lane;
class QGraphicsItem;

namespace Ui {
class PedestrianMatrixDlg;
}

class KAVRELG_EXPORT PedestrianMatrixDlg : public MatrixDlgBase
{
    Q_OBJECT

public:
    // A null matrix makes the dialog create one on Ok.
    PedestrianMatrixDlg(Kavrelg *network, CustomObject *matrix, QWidget *parent = nullptr);
    ~PedestrianMatrixDlg() override;

    void done(int r) override;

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
    // The matrix lanes (index i is row i and column i) and the ids the list
    // was built with.
    QList<QPointer<Lane>> matrixLanes;
    QList<int> matrixLaneIds;
    // The lane of the current origin row; null when there is none.
    QPointer<Lane> anchorLane;
    // The scene selection at the last selectionChanged(), in the order the
    // user made it; compared, never dereferenced.
    QList<QGraphicsItem *> lastSelection;

    static QRect lastGeometry;
};
