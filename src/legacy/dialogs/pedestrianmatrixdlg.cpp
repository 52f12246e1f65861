/*
 * Edits a square matrix of pedestrian flows between sidewalks at dead ends, with index i standing
 * for the same lane in matrixLanes, matrixLaneIds, row i and column i. A scene selection is turned
 * into a current cell, and the change of cell colours the lanes, green for the origin row and red
 * for the destination column. anchorLane links the two directions: it holds the origin, so that
 * the next picked lane is read as a destination. On Ok the ids and the table go to acceptMatrix(),
 * and closing removes the colours.
 */
#include "pedestrianmatrixdlg.h"
#include "matrixdialogs_p.h"
#include "ui_pedestrianmatrixdlg.h"

#include "legacy/scene/editorgeneration.h"

#include "legacy/dialogs/odmatrixdlg.h"
#include "legacy/dialogs/parameterstable.h"
#include "legacy/scene/kavrelg.h"

#include "legacy/model/customobject.h"
#include "legacy/road/edge.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/road/split.h"

#include <QGraphicsScene>
#include <QHeaderView>
#include <QMessageBox>

#include <algorithm>

using namespace MatrixDialogs;

QRect PedestrianMatrixDlg::lastGeometry;

namespace {

bool isDeadEnd(Node *node)
{
    return node && node->type() == Node::DeadEnd;
}

// The sidewalks at dead ends: per node in child order and per edge of the
// node from the last to the first, the first lane of the edge that allows
// pedestrians and is not listed yet. An edge is seen from both its nodes,
// so one with two sidewalks gives both.
QList<Lane *> networkLanes(Kavrelg *network)
{
    QList<Lane *> lanes;
    const QList<Node *> nodes = network->findChildren<Node *>();
    for (Node *node : nodes) {
        const QList<Edge *> edges = node->edges();
        for (int i = edges.size() - 1; i >= 0; --i) {
            Edge *edge = edges.at(i);
            if (!edge || (!isDeadEnd(edge->start()) && !isDeadEnd(edge->end())))
                continue;
            const QList<Lane *> edgeLanes = edge->lanes();
            for (Lane *lane : edgeLanes) {
                Split *first = lane->split(0);
                // A bit test, so a lane shared with vehicles counts too. With sidewalks A and B on
                // one edge, the visit from the first node lists A; the visit from the second finds
                // A listed and takes B.
                if (first && (first->allowed() & Split::vcPedestrian) && !lanes.contains(lane)) {
                    lanes.append(lane);
                    break;
                }
            }
        }
    }
    return lanes;
}

} // namespace

PedestrianMatrixDlg::PedestrianMatrixDlg(Kavrelg *network, CustomObject *matrix, QWidget *parent)
    : MatrixDlgBase(network, matrix, &lastGeometry, parent), ui(new Ui::PedestrianMatrixDlg)
{
    ui->setupUi(this);

    // 1. The stored lane list.
    const QList<NetObject *> stored =
        readStoredList(QStringLiteral("LaneList"), Lane::staticMetaObject, ui->name, tr("Error"),
                       tr("Selected matrix contains invalid lanes"));
    // 2. Else from the network.
    QList<Lane *> lanes = matrixObjects<Lane>(stored, networkLanes);
    // With too many lanes no table is built; matrixLanes stays empty and done() rejects whatever
    // the button was.
    if (!fitsTable(lanes.size(), ui->buttonBox))
        return;

    // 3. The table.
    const int n = lanes.size();
    // The slot for the current cell is connected by name in setupUi() and must not run while rows
    // and lanes are still being added; placeStoredContent() restores the signals.
    const bool blocked = ui->matrix->blockSignals(true);
    ui->matrix->setRowCount(n);
    ui->matrix->setColumnCount(n);
    for (int i = 0; i < n; ++i) {
        Lane *lane = lanes.at(i);
        matrixLanes.append(lane);
        matrixLaneIds.append(lane->id());
        const QString label = lane->objectName().isEmpty() ? QString::number(lane->id())
                                                           : lane->objectName();
        ui->matrix->setHorizontalHeaderItem(i, new QTableWidgetItem(label));
        ui->matrix->setVerticalHeaderItem(i, new QTableWidgetItem(label));
    }

    // 4. The stored content.
    const QList<NetObject *> current(lanes.cbegin(), lanes.cend());
    if (!placeStoredContent(ui->matrix, stored, current, blocked, tr("Error"),
                            tr("In selected matrix content has invalid size")))
        return;

    // 5. Headers, context menus and where the last one was closed.
    setUpHeaders(this, ui->matrix, SLOT(matrix_horizontal_section_doubleclicked(int)),
                 SLOT(matrix_horizontal_section_doubleclicked()),
                 SLOT(matrix_vertical_section_doubleclicked(int)),
                 SLOT(matrix_vertical_section_doubleclicked()), tr("Show on screen"));
    restoreGeometry();
}

PedestrianMatrixDlg::~PedestrianMatrixDlg()
{
    delete ui;
}

Lane *PedestrianMatrixDlg::laneAt(int index) const
{
    return objectAt(matrixLanes, index);
}

int PedestrianMatrixDlg::laneIndex(Lane *lane) const
{
    return objectIndex(matrixLanes, lane);
}

void PedestrianMatrixDlg::done(int r)
{
    if (tooLarge)
        r = QDialog::Rejected;
    // A refusal by acceptMatrix() returns before QDialog::done(), so the dialog and its highlights
    // stay.
    if (r == QDialog::Accepted
        && !acceptMatrix(this, ui->name->text(), existing, matrix_,
                         QStringLiteral("PedestrianMatrix"), QStringLiteral("LaneList"),
                         matrixLaneIds, ui->matrix, tr("Warning"),
                         tr("You must specify matrix name"), contentUnread))
        return;
    // Each lane is row i and column i.
    QList<NetObject *> lanes;
    for (const QPointer<Lane> &lane : qAsConst(matrixLanes))
        lanes.append(lane.data());
    markObjects(network, lanes, QColor());
    QDialog::done(r);
}

void PedestrianMatrixDlg::markLane(int index, bool row, const QColor &color)
{
    markObjects(network, {laneAt(index)}, color);
    paintHeader(ui->matrix, index, row, color);
}

// Row and column share one scene lane, so a reset for one can wipe the colour of the other; the
// extra tests handle cells on the diagonal. From (2, 2) to (2, 5) the column reset clears lane 2,
// and pr == pc makes the row step paint it green again, after which lane 5 turns red. Resets must
// stay ahead of the painting: from (2, 5) to (5, 2) both lanes are cleared first and then swap
// colours.
void PedestrianMatrixDlg::on_matrix_currentCellChanged(int currentRow, int currentColumn,
                                                       int previousRow, int previousColumn)
{
    const bool saved = ignoreSelection;
    ignoreSelection = true;
    const int cr = currentRow, cc = currentColumn, pr = previousRow, pc = previousColumn;
    if (pr >= 0 && (pr != cr || cr == cc)) {
        markLane(pr, true, QColor());
        anchorLane = nullptr;
    }
    if (pc >= 0 && (pc != cc || cr == cc))
        markLane(pc, false, QColor());
    if (cr >= 0 && (pr != cr || pr == pc)) {
        markLane(cr, true, Qt::green);
        // A cell chosen in the table sets the origin as well, so the next lane picked in the scene
        // is taken as its destination.
        anchorLane = laneAt(cr);
    }
    if (cc >= 0 && (pc != cc || pc == pr))
        markLane(cc, false, Qt::red);
    ignoreSelection = saved;
}

void PedestrianMatrixDlg::sceneSelectionChanged()
{
    auto *scene = qobject_cast<QGraphicsScene *>(sender());
    if (!scene || !network)
        return;
    const QList<QGraphicsItem *> selected = selectionOrder->update(scene);
    // A signal that brings the same lanes in the same order is dropped; otherwise a lane just
    // taken as origin would be read again as destination.
    if (selected == lastSelection)
        return;
    lastSelection = selected;
    if (ignoreSelection)
        return;
    ignoreSelection = true;
    int row = -1;
    int column = -1;
    for (QGraphicsItem *item : selected) {
        auto *lane = qobject_cast<Lane *>(network->item2object(item));
        if (!lane)
            continue;
        // Without an origin the first lane becomes it and, if it is in the matrix, ends the loop.
        // With one, the last lane in the order decides: origin 3 and selection 3, 7 give column 3
        // and then column 7.
        if (!anchorLane) {
            anchorLane = lane;
            row = laneIndex(lane);
        } else {
            column = laneIndex(lane);
        }
        if (row >= 0)
            break;
    }
    if (row < 0 && column < 0) {
        ui->matrix->setCurrentIndex(QModelIndex());
        // Needed besides the cell change: if the table had no current cell, no signal comes to
        // clear the anchor, and the next pick would not start a new origin.
        anchorLane = nullptr;
    } else {
        // Keeps the current row when just a destination was picked, or row 0 when the table has no
        // current cell.
        if (row < 0)
            row = std::max(ui->matrix->currentRow(), 0);
        if (column < 0)
            column = std::max(ui->matrix->currentColumn(), 0);
        // This slot stores lastSelection before it looks at ignoreSelection, so the flag alone
        // would not keep a selection change made during the cell change from replacing it. The
        // connection must be made again afterwards, or later picks are missed.
        disconnect(scene, SIGNAL(selectionChanged()), this, SLOT(sceneSelectionChanged()));
        ui->matrix->setCurrentCell(row, column);
        connect(scene, SIGNAL(selectionChanged()), this, SLOT(sceneSelectionChanged()));
    }
    ignoreSelection = false;
}

// The header slots are passed to setUpHeaders() as text; their names and signatures have to match
// those strings.
void PedestrianMatrixDlg::matrix_vertical_section_doubleclicked(int index)
{
    if (Lane *lane = laneAt(index))
        showObjectOnScreen(network, lane);
}

void PedestrianMatrixDlg::matrix_vertical_section_doubleclicked()
{
    matrix_vertical_section_doubleclicked(ui->matrix->currentRow());
}

void PedestrianMatrixDlg::matrix_horizontal_section_doubleclicked(int index)
{
    if (Lane *lane = laneAt(index))
        showObjectOnScreen(network, lane);
}

void PedestrianMatrixDlg::matrix_horizontal_section_doubleclicked()
{
    matrix_horizontal_section_doubleclicked(ui->matrix->currentColumn());
}
