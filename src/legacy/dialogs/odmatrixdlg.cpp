/*
 * Lets the user edit a square matrix of flows between the edges at dead ends while the table and
 * the scene show the same cell. The constructor collects and sorts the edges, so that index i
 * means the same edge in matrixEdges, matrixEdgeIds, row i and column i. Later a scene selection
 * sets the current cell, and a change of the current cell recolours the scene; ignoreSelection
 * keeps the second from feeding back into the first. The calculation overwrites the cells with
 * estimates from stored counts. Closing hands ids and table to acceptMatrix() on Ok and clears the
 * colours.
 */
#include "odmatrixdlg.h"
#include "matrixdialogs_p.h"
#include "ui_odmatrixdlg.h"

#include "legacy/scene/editorgeneration.h"

#include "legacy/dialogs/parameterstable.h"
#include "legacy/scene/kavrelg.h"

#include "legacy/model/customobject.h"
#include "legacy/road/edge.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/road/split.h"

#include <QAction>
#include <QGraphicsScene>
#include <QHeaderView>
#include <QMessageBox>
#include <QSet>
#include <QtGlobal>
#include <QTime>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace MatrixDialogs;

QRect ODMatrixDlg::lastGeometry;

namespace {

// The end node is returned untested, so the result is a dead end only when the edge has one at
// either side.
Node *deadEndOf(Edge *edge)
{
    Node *start = edge->start();
    return start && start->type() == Node::DeadEnd ? start : edge->end();
}

bool isDeadEnd(Node *node)
{
    return node && node->type() == Node::DeadEnd;
}

// An exact comparison: a lane open to pedestrians and another class does not count. The first
// split speaks for the whole lane, and a lane without one is not taken as a sidewalk.
bool pedestrianOnly(Lane *lane)
{
    Split *first = lane->split(0);
    return first && first->allowed() == Split::VehicleClasses(Split::vcPedestrian);
}

// The edges at dead ends that carry more than pedestrians: per node in child
// order, its edges from the last to the first.
QList<Edge *> networkEdges(Kavrelg *network)
{
    QList<Edge *> edges;
    QSet<Edge *> listed;
    const QList<Node *> nodes = network->findChildren<Node *>();
    for (Node *node : nodes) {
        const QList<Edge *> nodeEdges = node->edges();
        for (int i = nodeEdges.size() - 1; i >= 0; --i) {
            Edge *edge = nodeEdges.at(i);
            // An edge between two dead ends is met from both of its nodes; without the set it
            // would get two rows.
            if (!edge || listed.contains(edge))
                continue;
            if (!isDeadEnd(edge->start()) && !isDeadEnd(edge->end()))
                continue;
            const QList<Lane *> lanes = edge->lanes();
            // all_of() is true for an empty list, so an edge without lanes is left out as well.
            if (std::all_of(lanes.begin(), lanes.end(), pedestrianOnly))
                continue;
            edges.append(edge);
            listed.insert(edge);
        }
    }
    return edges;
}

} // namespace

ODMatrixDlg::ODMatrixDlg(Kavrelg *network, CustomObject *matrix, QWidget *parent)
    : MatrixDlgBase(network, matrix, &lastGeometry, parent), ui(new Ui::ODMatrixDlg)
{
    ui->setupUi(this);

    // 1. The stored edge list.
    const QList<NetObject *> stored =
        readStoredList(QStringLiteral("EdgeList"), Edge::staticMetaObject, ui->name, tr("Error"),
                       tr("Selected matrix contains invalid edges"));
    // 2. Else from the network.
    QList<Edge *> edges = matrixObjects<Edge>(stored, networkEdges);
    // Leaves before any row exists: matrixEdges stays empty and done() turns Ok into Cancel
    // through tooLarge.
    if (!fitsTable(edges.size(), ui->buttonBox))
        return;

    // 3. Named edges first, by name (equal names keep their order), then the
    // unnamed ones as they were.
    std::stable_sort(edges.begin(), edges.end(), [](Edge *a, Edge *b) {
        const bool namedA = !a->objectName().isEmpty();
        const bool namedB = !b->objectName().isEmpty();
        if (namedA != namedB)
            return namedA;
        // Two unnamed edges compare as equal in both directions, which the sort needs for a valid
        // order and which keeps them in their earlier sequence.
        return namedA && a->objectName() < b->objectName();
    });

    // 4. The table.
    const int n = edges.size();
    // setupUi() has already connected on_odTable_currentCellChanged() by its name, so filling the
    // table unblocked could run it on half-built lists. placeStoredContent() gets the earlier
    // state and restores it.
    const bool blocked = ui->odTable->blockSignals(true);
    ui->odTable->setRowCount(n);
    ui->odTable->setColumnCount(n);
    for (int i = 0; i < n; ++i) {
        Edge *edge = edges.at(i);
        matrixEdges.append(edge);
        matrixEdgeIds.append(edge->id());
        const QString label = edge->objectName().isEmpty() ? QString::number(edge->id())
                                                           : edge->objectName();
        auto *column = new QTableWidgetItem(label);
        column->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject *>(edge)));
        ui->odTable->setHorizontalHeaderItem(i, column);
        ui->odTable->setVerticalHeaderItem(i, new QTableWidgetItem(label));
        // An edge without a scene item keeps its row and column but gets no entries in the maps,
        // so there is nothing to highlight for it.
        if (!network || !network->object2item(edge))
            continue;
        // The edge itself goes into both maps, since it is origin and destination; its lanes are
        // divided by direction below.
        rowItems.insert(i, edge);
        columnItems.insert(i, edge);
        Node *deadEnd = deadEndOf(edge);
        const QList<Lane *> lanes = edge->lanes();
        for (Lane *lane : lanes) {
            if (!network->object2item(lane))
                continue;
            // A lane that ends at the dead end leaves the network and belongs to the destination
            // column; one that starts there enters it and belongs to the origin row.
            if (lane->endNode() == deadEnd)
                columnItems.insert(i, lane);
            else
                rowItems.insert(i, lane);
        }
    }

    // 5. The stored content.
    const QList<NetObject *> current(edges.cbegin(), edges.cend());
    if (!placeStoredContent(ui->odTable, stored, current, blocked, tr("Error"),
                            tr("In selected matrix content has invalid size")))
        return;

    // 6. Headers and context menus.
    setUpHeaders(this, ui->odTable, SLOT(odTable_horizontal_section_doubleclicked(int)),
                 SLOT(odTable_horizontal_section_doubleclicked()),
                 SLOT(odTable_vertical_section_doubleclicked(int)),
                 SLOT(odTable_vertical_section_doubleclicked()), tr("Show on screen"));
    auto *hide = new QAction(tr("Hide items without name"), ui->odTable);
    hide->setCheckable(true);
    hide->setChecked(false);
    connect(hide, SIGNAL(toggled(bool)), this, SLOT(odTable_hide_no_name_toggled(bool)));
    ui->odTable->addAction(hide);

    // 7. The day groups of every junction.
    if (network) {
        const QList<CustomObject *> groups =
            network->findChildren<CustomObject *>(QStringLiteral("DayGroup"));
        for (CustomObject *group : groups) {
            // Combo entry k and dayGroupObjects[k] must stay the same group, because
            // on_calculate_clicked() finds the group by the entry's index.
            ui->dayGroups->addItem(group->property("group_name").toString(),
                                   QVariant::fromValue(static_cast<QObject *>(group)));
            dayGroupObjects.append(group);
        }
        ui->dayGroups->setCurrentIndex(0);
    }

    // 8. Where the last one was closed.
    restoreGeometry();
}

ODMatrixDlg::~ODMatrixDlg()
{
    delete ui;
}

Edge *ODMatrixDlg::edgeAt(int index) const
{
    return objectAt(matrixEdges, index);
}

int ODMatrixDlg::edgeIndex(Edge *edge) const
{
    return objectIndex(matrixEdges, edge);
}

void ODMatrixDlg::done(int r)
{
    if (tooLarge)
        r = QDialog::Rejected;
    // When acceptMatrix() refuses, the dialog stays open with its colours, as QDialog::done() is
    // not reached.
    if (r == QDialog::Accepted
        && !acceptMatrix(this, ui->name->text(), existing, matrix_, QStringLiteral("ODMatrix"),
                         QStringLiteral("EdgeList"), matrixEdgeIds, ui->odTable, tr("Warning"),
                         tr("You must specify matrix name"), contentUnread))
        return;
    // Runs for Ok and Cancel alike, so no highlight outlives the dialog.
    for (const auto *items : {&rowItems, &columnItems}) {
        QList<NetObject *> objects;
        for (const QPointer<NetObject> &obj : *items)
            objects.append(obj.data());
        markObjects(network, objects, QColor());
    }
    QDialog::done(r);
}

// Spreads the measured totals in proportion: cell = origin * destination / total. With origins 100
// and 300 and destinations 250 and 150 the total is 400, and cell (0, 0) becomes 100 * 250 / 400 =
// 62.5. Row 0 then adds up to its origin, 62.5 + 37.5 = 100.
void ODMatrixDlg::on_calculate_clicked()
{
    const int entry = ui->dayGroups->currentIndex();
    CustomObject *group = entry >= 0 && entry < dayGroupObjects.size()
                              ? dayGroupObjects.at(entry).data()
                              : nullptr;
    if (!group || !network)
        return;
    const QTime t = ui->startTime->time();
    const int n = matrixEdges.size();
    QVector<double> origins(n, 0.0);
    QVector<double> destinations(n, 0.0);

    const QList<CustomObject *> intervals =
        group->findChildren<CustomObject *>(QStringLiteral("Intensity"));
    for (int v = intervals.size() - 1; v >= 0; --v) {
        CustomObject *interval = intervals.at(v);
        const int duration = interval->property("duration").toInt();
        // An interval without length holds no rate, and one whose seconds do
        // not fit an int holds no time of day.
        const qint64 seconds = qint64(duration) * 60;
        if (duration <= 0 || seconds > std::numeric_limits<int>::max())
            continue;
        const QTime t0 =
            QTime::fromString(interval->property("time").toString(), QStringLiteral("h:m"));
        const QTime t1 = t0.addSecs(int(seconds));
        if (!t0.isValid() || !(t0 <= t && t <= t1))
            continue;
        // Counts become hourly rates: 30 vehicles in 15 minutes are 30 / 0.25 = 120 per hour.
        const double hours = duration / 60.0;
        const QList<CustomObject *> froms =
            interval->findChildren<CustomObject *>(QStringLiteral("FromEdge"));
        for (CustomObject *from : froms) {
            auto *fromEdge = qobject_cast<Edge *>(
                network->findObject(from->property("edge_id").toInt()));
            if (!fromEdge)
                continue;
            // May be -1 for an edge outside the matrix. The loop still runs, because its counts
            // can belong to a destination that is in the matrix.
            const int i = edgeIndex(fromEdge);
            const QList<CustomObject *> tos =
                from->findChildren<CustomObject *>(QStringLiteral("ToEdge"));
            for (CustomObject *to : tos) {
                auto *toEdge =
                    qobject_cast<Edge *>(network->findObject(to->property("edge_id").toInt()));
                if (!toEdge)
                    continue;
                const int j = edgeIndex(toEdge);
                const double rate = to->extended().toInt() / hours;
                if (j >= 0)
                    destinations[j] += rate;
                if (i >= 0)
                    origins[i] += rate;
            }
        }
    }

    double total = 0;
    for (double d : qAsConst(destinations))
        total += d;
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
            // Without any counted destination the total is zero; the cells are then set to 0
            // instead of dividing by it.
            const double value =
                std::fabs(total) <= 1e-12 ? 0.0 : origins[row] * destinations[column] / total;
            ui->odTable->setCellValue(row, column, value, true);
        }
    }
    ui->odTable->resizeColumnsToContents();
}

// Saves and restores the flag rather than clearing it, since sceneSelectionChanged() may be
// running further up the stack with the flag set.
void ODMatrixDlg::on_odTable_currentCellChanged(int currentRow, int currentColumn,
                                                int previousRow, int previousColumn)
{
    const bool saved = ignoreSelection;
    ignoreSelection = true;
    // Both resets come before both selections. Moving from (2, 5) to (3, 2), edge 2 is cleared as
    // a row and then painted as a column; the other order would wipe the new colour.
    if (previousRow >= 0 && previousRow != currentRow)
        unhighlightRow(previousRow);
    if (previousColumn >= 0 && previousColumn != currentColumn)
        unhighlightColumn(previousColumn);
    if (previousRow != currentRow)
        selectRow(currentRow);
    if (previousColumn != currentColumn)
        selectColumn(currentColumn);
    ignoreSelection = saved;
}

QList<NetObject *> ODMatrixDlg::objectsAt(const QMultiMap<int, QPointer<NetObject>> &items,
                                          int index)
{
    QList<NetObject *> objects;
    // Equal keys lie next to each other in the map, so the walk can stop at the first other key.
    // An unknown index gives an empty list; a deleted object gives a null entry.
    for (auto it = items.constFind(index); it != items.cend() && it.key() == index; ++it)
        objects.append(it->data());
    return objects;
}

void ODMatrixDlg::selectRow(int row)
{
    if (row < 0)
        return;
    markObjects(network, objectsAt(rowItems, row), Qt::green);
    paintHeader(ui->odTable, row, true, Qt::green);
}

void ODMatrixDlg::selectColumn(int col)
{
    if (col < 0)
        return;
    markObjects(network, objectsAt(columnItems, col), Qt::red);
    paintHeader(ui->odTable, col, false, Qt::red);
}

void ODMatrixDlg::unhighlightRow(int index)
{
    if (index < 0)
        return;
    markObjects(network, objectsAt(rowItems, index), QColor());
    paintHeader(ui->odTable, index, true, QColor());
}

void ODMatrixDlg::unhighlightColumn(int index)
{
    if (index < 0)
        return;
    markObjects(network, objectsAt(columnItems, index), QColor());
    paintHeader(ui->odTable, index, false, QColor());
}

void ODMatrixDlg::clearIgnoreSelection()
{
    qDebug("clearIgnoreSelection");
    ignoreSelection = false;
}

// Depends on sender(), so it has an effect only when a scene's signal calls it.
void ODMatrixDlg::sceneSelectionChanged()
{
    auto *scene = qobject_cast<QGraphicsScene *>(sender());
    if (!scene || !network)
        return;
    // Updated before the flag is tested, so that the recorded order also follows selection changes
    // that are otherwise ignored.
    const QList<QGraphicsItem *> selected = selectionOrder->update(scene);
    if (ignoreSelection)
        return;
    ignoreSelection = true;
    int row = -1;
    int column = -1;
    for (QGraphicsItem *item : selected) {
        auto *lane = qobject_cast<Lane *>(network->item2object(item));
        Edge *edge = lane ? lane->edge() : nullptr;
        if (!edge)
            continue;
        // An origin lane runs away from the dead end: forward if the edge starts there, backward
        // if it ends there. An edge with dead ends at both sides is judged by its start.
        bool origin;
        if (isDeadEnd(edge->start()))
            origin = lane->forward();
        else if (isDeadEnd(edge->end()))
            origin = !lane->forward();
        else
            continue;
        if (origin && row < 0)
            row = edgeIndex(edge);
        else if (!origin && column < 0)
            column = edgeIndex(edge);
        else
            continue;
        if (row >= 0)
            break;
    }
    // No usable lane is selected: clearing the current cell also removes the highlights, through
    // on_odTable_currentCellChanged().
    if (row < 0 && column < 0) {
        ui->odTable->setCurrentIndex(QModelIndex());
    } else {
        // The side that was not picked keeps its place. currentRow() is -1 without a current cell,
        // so picking column 4 first leads to cell (0, 4).
        if (row < 0)
            row = std::max(ui->odTable->currentRow(), 0);
        if (column < 0)
            column = std::max(ui->odTable->currentColumn(), 0);
        ui->odTable->setCurrentCell(row, column);
    }
    ignoreSelection = false;
}

// setUpHeaders() is given these slots as text, so a renamed slot still compiles but is no longer
// connected.
void ODMatrixDlg::odTable_vertical_section_doubleclicked(int index)
{
    if (Edge *edge = edgeAt(index))
        showObjectOnScreen(network, edge);
}

void ODMatrixDlg::odTable_vertical_section_doubleclicked()
{
    odTable_vertical_section_doubleclicked(ui->odTable->currentRow());
}

void ODMatrixDlg::odTable_horizontal_section_doubleclicked(int index)
{
    if (Edge *edge = edgeAt(index))
        showObjectOnScreen(network, edge);
}

void ODMatrixDlg::odTable_horizontal_section_doubleclicked()
{
    odTable_horizontal_section_doubleclicked(ui->odTable->currentColumn());
}

// Hides row and column together and leaves the indices alone, so matrixEdges still fits the table
// and hidden cells keep their values.
void ODMatrixDlg::odTable_hide_no_name_toggled(bool check)
{
    for (int i = 0; i < ui->odTable->rowCount(); ++i) {
        Edge *edge = edgeAt(i);
        if (!edge || !edge->objectName().isEmpty())
            continue;
        ui->odTable->setColumnHidden(i, check);
        ui->odTable->setRowHidden(i, check);
    }
}
