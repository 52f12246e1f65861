// "Demand matrix": the dialog that edits one origin-destination matrix of
// the network's entry and exit edges (the edges at dead ends). The matrix is
// a tree of custom objects in the network: "ODMatrix" (its name in
// "matrix_name") holding "EdgeList" (edge ids) and "Content" (the cells row
// by row). The dialog runs its own event loop, so the scene stays usable:
// lanes selected in the scene move the current cell, and the current row and
// column are highlighted in the scene. It can also estimate the matrix from
// the turning counts measured at the junctions.
#pragma once

#include "kavrelg_export.h"
#include "matrixdlgbase.h"

#include <QList>
#include <QMultiMap>
#include <QPointer>
#include <QRect>

class CustomObject;
class Edge;
class Kavrelg;
class NetObject;
class QGraphicsItem;

namespace Ui {
class ODMatrixDlg;
}

// Fits every view of the scene that shows the object's item to the item's
// scene rectangle (the host view's fitInView); nothing for an object
// without item or scene.
KAVRELG_EXPORT void showObjectOnScreen(Kavrelg *network, NetObject *object);

class KAVRELG_EXPORT ODMatrixDlg : public MatrixDlgBase
{
    Q_OBJECT

public:
    // A null matrix makes the dialog create one on Ok.
    ODMatrixDlg(Kavrelg *network, CustomObject *matrix, QWidget *parent = nullptr);
    ~ODMatrixDlg() override;

    void done(int r) override;

public slots:
    void sceneSelectionChanged();

private slots:
    void on_calculate_clicked();
    void on_odTable_currentCellChanged(int currentRow, int currentColumn, int previousRow,
                                       int previousColumn);
    void odTable_vertical_section_doubleclicked(int index);
    void odTable_vertical_section_doubleclicked();
    void odTable_horizontal_section_doubleclicked(int index);
    void odTable_horizontal_section_doubleclicked();
    void selectRow(int row);
    void selectColumn(int col);
    void clearIgnoreSelection();
    void odTable_hide_no_name_toggled(bool check);

private:
    void unhighlightRow(int index);
    void unhighlightColumn(int index);
    Edge *edgeAt(int index) const;
    static QList<NetObject *> objectsAt(const QMultiMap<int, QPointer<NetObject>> &items,
                                        int index);
    int edgeIndex(Edge *edge) const;

    Ui::ODMatrixDlg *ui;
    // The matrix edges: index i is row i and column i. The ids are those the
    // list was built with; an edge deleted meanwhile is null here but keeps
    // its id in the stored edge list.
    QList<QPointer<Edge>> matrixEdges;
    QList<int> matrixEdgeIds;
    // Per row: the edge and its lanes that enter the network; per column:
    // the edge and its lanes that leave it. Their scene items are looked up
    // when needed (items are rebuilt when their objects change).
    QMultiMap<int, QPointer<NetObject>> rowItems;
    QMultiMap<int, QPointer<NetObject>> columnItems;
    // The day groups of the combo box, by entry.
    QList<QPointer<CustomObject>> dayGroupObjects;

    static QRect lastGeometry;
};
