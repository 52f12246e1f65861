/*
 * Edits a square table of flows whose rows are origins and whose columns are destinations. Entry i
 * of m_zones stands for both row i and column i, so addZone() and networkObjectRemoved() change
 * the list and the table together, with the table's signals blocked meanwhile. A click on a zone
 * in the scene picks a row or a column in turn; once both are known the cell becomes current, and
 * on_odTable_currentCellChanged() moves the green and red marks. Nothing reaches the matrix before
 * done() accepts, which then writes the whole table at once.
 */
#include "odmatrixdlga.h"

#include "genericgraphicsitem.h"
#include "matrixheaders_p.h"
#include "modelessexec_p.h"
#include "netedit.h"
#include "networkg.h"
#include "parameterstable.h"
#include "tazg.h"

#include "control/odmatrix.h"
#include "control/taz.h"
#include "geometry/geoutil.h"
#include "road/lane.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

using Kavrela::OdMatrix;
using Kavrela::Taz;

// Shared by all dialogs of this class; it stays empty, and the size from buildForm() holds, until
// one has been destroyed.
QRect ODMatrixDlga::lastGeometry;

// m_existing keeps what m_matrix alone cannot tell later: a null m_matrix means "not created yet"
// for a new matrix but "removed meanwhile" for a given one.
ODMatrixDlga::ODMatrixDlga(Kavrelga::NetEdit *edit, OdMatrix *matrix, QWidget *parent)
    : QDialog(parent), m_edit(edit), m_net(edit ? edit->net() : nullptr), m_matrix(matrix),
      m_existing(matrix != nullptr)
{
    buildForm();

    if (!matrix) {
        // findData() gives -1 when no entry carries the value; the combo box then stays on its
        // first entry.
        const int index = vehType->findData(1);
        if (index >= 0)
            vehType->setCurrentIndex(index);
    } else {
        name->setText(matrix->objectName());
        const int index = vehType->findData(int(matrix->vehiclesType()));
        if (index >= 0)
            vehType->setCurrentIndex(index);
        const QList<Taz *> zones = matrix->tazList();
        for (Taz *zone : zones)
            addZone(zone);
        // Zones outside the matrix are drawn at alpha 90 of 255, about a third opaque, so that its
        // own zones stand out. A matrix without zones fades nothing.
        if (!zones.isEmpty() && m_net) {
            QColor faded = Kavrelga::Tazg::tazColor;
            faded.setAlpha(90);
            const QList<Taz *> all = m_net->findChildren<Taz *>();
            for (Taz *zone : all) {
                if (zones.contains(zone))
                    continue;
                if (Kavrelga::GenericGraphicsItem *item = m_net->object2item(zone))
                    item->setColor(faded);
            }
        }
        const bool blocked = odTable->blockSignals(true);
        // One cell carries both directions of a pair. With from at index 0, to at index 2, forward
        // 30 and reverse 12, row 0 column 2 shows 30 and row 2 column 0 shows 12. NaN, zero and
        // negative flows leave the table cell empty.
        for (const OdMatrix::OdCellData *cell : matrix->cells()) {
            const int from = m_zones.indexOf(cell->from);
            const int to = m_zones.indexOf(cell->to);
            // indexOf() gives -1 for a zone that is not in the matrix's zone list; such a cell has
            // no place in the table.
            if (from < 0 || to < 0)
                continue;
            if (!std::isnan(cell->forward) && cell->forward > 0)
                odTable->setCellValue(from, to, cell->forward, true);
            if (!std::isnan(cell->reverse) && cell->reverse > 0)
                odTable->setCellValue(to, from, cell->reverse, true);
        }
        odTable->blockSignals(blocked);
    }

    // SLOT() passes the signatures as text that is matched at run time, so renaming one of these
    // slots compiles without an error but breaks the link.
    Kavrelga::setUpMatrixHeaders(this, odTable, SLOT(odTable_horizontal_section_doubleclicked(int)),
                                 SLOT(odTable_horizontal_section_doubleclicked()),
                                 SLOT(odTable_vertical_section_doubleclicked(int)),
                                 SLOT(odTable_vertical_section_doubleclicked()),
                                 tr("Show on screen"));

    if (!lastGeometry.isEmpty())
        setGeometry(lastGeometry);

    // Zones removed while the dialog runs leave the table; the dialog of a
    // removed matrix closes without a change.
    if (m_net)
        connect(m_net.data(), &Kavrela::Network::objectRemoved, this,
                &ODMatrixDlga::networkObjectRemoved);
}

ODMatrixDlga::~ODMatrixDlga()
{
    lastGeometry = geometry();
}

// Must run before anything else in the constructor, which fills the widgets made here. The object
// names are part of the logic, not decoration: connectSlotsByName() at the end finds its senders
// by them.
void ODMatrixDlga::buildForm()
{
    setObjectName(QStringLiteral("ODMatrixDlga"));
    setWindowTitle(tr("Demand matrix"));
    resize(644, 460);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    layout->addLayout(top);

    name = new QLineEdit(this);
    name->setObjectName(QStringLiteral("name"));
    top->addWidget(new QLabel(tr("Name:"), this));
    top->addWidget(name);

    vehType = new QComboBox(this);
    vehType->setObjectName(QStringLiteral("vehType"));
    const QMetaEnum classes = QMetaEnum::fromType<Kavrela::Lane::VehicleClass>();
    // Each entry carries the numeric class value as its data; the constructor looks entries up by
    // it and done() reads it back, so the visible text may be translated freely.
    for (int i = 0; i < classes.keyCount(); ++i) {
        const QString key = QString::fromLatin1(classes.key(i));
        vehType->addItem(m_edit ? m_edit->dn(key) : key, classes.value(i));
    }
    top->addWidget(new QLabel(tr("Types of vehicle"), this));
    top->addWidget(vehType);

    groupBox_2 = new QGroupBox(tr("Selection mode"), this);
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    auto *modes = new QHBoxLayout(groupBox_2);
    selectionModeOrigin = new QRadioButton(tr("origin"), groupBox_2);
    selectionModeOrigin->setObjectName(QStringLiteral("selectionModeOrigin"));
    selectionModeOrigin->setChecked(true);
    selectionModeDestination = new QRadioButton(tr("destination"), groupBox_2);
    selectionModeDestination->setObjectName(QStringLiteral("selectionModeDestination"));
    modes->addWidget(selectionModeOrigin);
    modes->addWidget(selectionModeDestination);
    layout->addWidget(groupBox_2);

    odTable = new Kavrelga::ParametersTable(this);
    odTable->setObjectName(QStringLiteral("odTable"));
    layout->addWidget(odTable);

    groupBox = new QGroupBox(tr("Calculate from measurement data"), this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setEnabled(false);
    auto *calc = new QGridLayout(groupBox);
    dayGroups = new QComboBox(groupBox);
    dayGroups->setObjectName(QStringLiteral("dayGroups"));
    startTime = new QTimeEdit(groupBox);
    startTime->setObjectName(QStringLiteral("startTime"));
    calculate = new QPushButton(tr("Calculate"), groupBox);
    calculate->setObjectName(QStringLiteral("calculate"));
    calc->addWidget(new QLabel(tr("Group of days:"), groupBox), 0, 0);
    calc->addWidget(dayGroups, 0, 1);
    calc->addWidget(new QLabel(tr("For time:"), groupBox), 0, 2);
    calc->addWidget(startTime, 0, 3);
    calc->addWidget(calculate, 0, 4);
    layout->addWidget(groupBox);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    // accept() and reject() of QDialog both end in the virtual done(), where the closing work is.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &ODMatrixDlga::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &ODMatrixDlga::reject);

    // Links on_calculate_clicked() and on_odTable_currentCellChanged() to the children named
    // "calculate" and "odTable". It has to come after those children exist and have their names.
    QMetaObject::connectSlotsByName(this);
}

OdMatrix *ODMatrixDlga::matrix() const
{
    return m_matrix.data();
}

// Null for an index out of range and also for a zone deleted since it was added, as the list holds
// QPointers; callers have to test the result.
Taz *ODMatrixDlga::zoneAt(int index) const
{
    return index >= 0 && index < m_zones.size() ? m_zones.at(index).data() : nullptr;
}

// Falls back to the numeric id for a zone without a name. The zone must not be null.
QString ODMatrixDlga::zoneKey(Taz *zone) const
{
    return zone->objectName().isEmpty() ? QString::number(zone->id()) : zone->objectName();
}

// Appends the zone as the last row and the last column and returns that index: with two zones
// present, the new one gets row 2 and column 2. It does not look for duplicates;
// sceneItemClicked() searches m_zones first.
int ODMatrixDlga::addZone(Taz *zone)
{
    const int n = odTable->rowCount();
    // Blocked until the table is complete, so no slot sees a row or column that m_zones does not
    // have yet. The earlier state is put back, not simply false, so that nested blocking keeps
    // working.
    const bool blocked = odTable->blockSignals(true);
    odTable->insertRow(n);
    odTable->insertColumn(n);
    // Two separate items are needed, because the table owns its header items and one item cannot
    // serve both headers.
    for (bool row : {true, false}) {
        auto *title = new QTableWidgetItem(zoneKey(zone));
        title->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject *>(zone)));
        if (row)
            odTable->setVerticalHeaderItem(n, title);
        else
            odTable->setHorizontalHeaderItem(n, title);
    }
    odTable->blockSignals(blocked);
    m_zones.append(zone);
    return n;
}

int ODMatrixDlga::exec()
{
    // The dialog may be deleted while the event loop runs; after that no member may be touched, so
    // the result is a plain rejection.
    QPointer<ODMatrixDlga> self(this);
    const int result = Kavrelga::execModeless(this);
    if (!self)
        return QDialog::Rejected;
    resetZoneColors();
    return result;
}

void ODMatrixDlga::resetZoneColors()
{
    if (!m_net)
        return;
    const QList<Taz *> all = m_net->findChildren<Taz *>();
    for (Taz *zone : all) {
        if (Kavrelga::GenericGraphicsItem *item = m_net->object2item(zone))
            item->resetColor();
    }
}

// Marks the origin in green, in the scene and in the row title. An index of -1, a zone that has
// gone or one without a graphics item changes nothing, and m_markedRow keeps its value.
void ODMatrixDlga::selectRow(int row)
{
    Taz *zone = zoneAt(row);
    QTableWidgetItem *title = row >= 0 ? odTable->verticalHeaderItem(row) : nullptr;
    Kavrelga::GenericGraphicsItem *item = zone && m_net ? m_net->object2item(zone) : nullptr;
    if (!title || !item)
        return;
    item->setColor(Qt::green);
    item->setSelected(true);
    title->setBackground(Qt::green);
    m_markedRow = row;
}

// Counterpart of selectRow() for the destination, in red.
void ODMatrixDlga::selectColumn(int col)
{
    Taz *zone = zoneAt(col);
    QTableWidgetItem *title = col >= 0 ? odTable->horizontalHeaderItem(col) : nullptr;
    Kavrelga::GenericGraphicsItem *item = zone && m_net ? m_net->object2item(zone) : nullptr;
    if (!title || !item)
        return;
    item->setColor(Qt::red);
    item->setSelected(true);
    title->setBackground(Qt::red);
    m_markedColumn = col;
}

// Takes the mark off one title and off the zone's graphics item. The item has a single colour for
// both roles, so this also wipes the mark of the other role if the zone holds both;
// on_odTable_currentCellChanged() makes up for that.
void ODMatrixDlga::unmark(int index, bool row)
{
    Taz *zone = zoneAt(index);
    if (Kavrelga::GenericGraphicsItem *item = zone && m_net ? m_net->object2item(zone) : nullptr) {
        item->resetColor();
        item->setSelected(false);
    }
    QHeaderView *header = row ? odTable->verticalHeader() : odTable->horizontalHeader();
    QTableWidgetItem *title =
        row ? odTable->verticalHeaderItem(index) : odTable->horizontalHeaderItem(index);
    if (title)
        title->setBackground(header->palette().color(QPalette::Window));
    // The index is forgotten even when the zone or its graphics item no longer exists.
    if (row)
        m_markedRow = -1;
    else
        m_markedColumn = -1;
}

void ODMatrixDlga::on_odTable_currentCellChanged(int currentRow, int currentColumn,
                                                 int previousRow, int previousColumn)
{
    // On the diagonal one zone is both origin and destination. Going from (2, 2) to (2, 3) unmarks
    // column 2 and with it the green of row 2, though the row has not changed; wasDiagonal makes
    // selectRow(2) paint it again.
    const bool wasDiagonal = previousRow == previousColumn && previousRow >= 0;
    // Both old marks go before a new one is set. From (1, 2) to (2, 1) zone 2 turns from
    // destination into origin; unmarking column 2 after selectRow(2) would wipe the fresh green.
    if (previousRow >= 0 && previousRow != currentRow)
        unmark(previousRow, true);
    if (previousColumn >= 0 && previousColumn != currentColumn)
        unmark(previousColumn, false);
    if (previousRow != currentRow || wasDiagonal)
        selectRow(currentRow);
    if (previousColumn != currentColumn || wasDiagonal)
        selectColumn(currentColumn);
}

// Origin and destination alternate. In an empty table with "origin" checked, a click on one zone
// adds it as index 0 and marks row 0; a click on another adds index 1 and makes cell (0, 1)
// current. Objects other than zones are ignored and do not switch the mode.
void ODMatrixDlga::sceneItemClicked(Kavrelga::GenericGraphicsItem *item)
{
    if (!item || !m_net)
        return;
    auto *zone = qobject_cast<Taz *>(m_net->item2object(item));
    if (!zone)
        return;
    const bool origin = selectionModeOrigin->isChecked();
    // By the zone itself: two zones may share a name.
    int index = m_zones.indexOf(zone);
    if (index < 0)
        index = addZone(zone);

    if (origin) {
        // With the other side already marked the cell is complete: making it current moves the
        // marks through on_odTable_currentCellChanged(), and the focus lets the user type the flow
        // at once. Otherwise only this side is marked.
        if (m_markedColumn >= 0) {
            activateWindow();
            odTable->setFocus();
            odTable->setCurrentCell(index, m_markedColumn);
        } else {
            selectRow(index);
        }
        selectionModeDestination->click();
    } else {
        if (m_markedRow >= 0) {
            activateWindow();
            odTable->setFocus();
            odTable->setCurrentCell(m_markedRow, index);
        } else {
            selectColumn(index);
        }
        selectionModeOrigin->click();
    }
}

void ODMatrixDlga::showZone(int index)
{
    if (index < 0 || !m_net)
        return;
    Taz *zone = zoneAt(index);
    Kavrelga::GenericGraphicsItem *item = zone ? m_net->object2item(zone) : nullptr;
    if (!item || !item->scene())
        return;
    const QPointF centre = zone->pos();
    // A square of side 100 around the zone's position: for (200, 300) it runs from (150, 250) to
    // (250, 350). It is converted when the network has a GeoUtil.
    QRectF square(centre.x() - 50, centre.y() - 50, 100, 100);
    if (Kavrela::GeoUtil *geo = m_net->geoUtil())
        square = geo->xyToGeo(square);
    const QList<QGraphicsView *> views = item->scene()->views();
    for (QGraphicsView *view : views) {
        // The view is asked by method name, so this dialog need not know its class.
        // QGraphicsView's own fitInView() is not invokable that way, so a view that does not
        // declare one is passed over.
        if (view->metaObject()->indexOfMethod("fitInView(QRectF)") >= 0)
            QMetaObject::invokeMethod(view, "fitInView", Q_ARG(QRectF, square));
    }
}

void ODMatrixDlga::odTable_vertical_section_doubleclicked(int index)
{
    if (odTable->verticalHeaderItem(index))
        showZone(index);
}

void ODMatrixDlga::odTable_vertical_section_doubleclicked()
{
    // Without a current cell the row is -1, for which there is no title and showZone() does
    // nothing.
    odTable_vertical_section_doubleclicked(odTable->currentRow());
}

void ODMatrixDlga::odTable_horizontal_section_doubleclicked(int index)
{
    if (odTable->horizontalHeaderItem(index))
        showZone(index);
}

void ODMatrixDlga::odTable_horizontal_section_doubleclicked()
{
    odTable_horizontal_section_doubleclicked(odTable->currentColumn());
}

void ODMatrixDlga::on_calculate_clicked() {}

// Accepting and rejecting both come through here. The scene marks go first; returning without
// QDialog::done() keeps the dialog open, as happens when the name is empty.
void ODMatrixDlga::done(int r)
{
    QList<Taz *> seen;
    for (int i = 0; i < m_zones.size(); ++i) {
        Taz *zone = zoneAt(i);
        if (!zone || seen.contains(zone) || !m_net)
            continue;
        seen.append(zone);
        if (Kavrelga::GenericGraphicsItem *item = m_net->object2item(zone)) {
            item->resetColor();
            item->setSelected(false);
        }
    }
    if (r == QDialog::Accepted) {
        if (name->text().isEmpty()) {
            QMessageBox::warning(this, tr("Warning"), tr("You must specify matrix name"),
                                 QMessageBox::Ok);
            return;
        }
        // Has to precede the creation below, which would otherwise put a new matrix in the place
        // of the removed one.
        if (m_existing && !m_matrix) {
            // The matrix was removed while the dialog was open.
            QDialog::done(QDialog::Rejected);
            return;
        }
        if (!m_matrix)
            m_matrix = new OdMatrix;
        OdMatrix *matrix = m_matrix.data();
        matrix->setObjectName(name->text());
        matrix->setVehiclesType(Kavrela::Lane::VehicleClass(vehType->currentData().toInt()));
        // Hands over each ordered pair of living zones, so three zones make nine calls, the
        // diagonal included. An empty cell or text that is not a number counts as 0 and is passed
        // on too, so a flow the user has emptied arrives as 0.
        for (int row = 0; row < m_zones.size(); ++row) {
            for (int column = 0; column < m_zones.size(); ++column) {
                Taz *from = zoneAt(row);
                Taz *to = zoneAt(column);
                if (!from || !to)
                    continue;
                bool ok = false;
                double value = odTable->cellValue(row, column).toDouble(&ok);
                if (!ok)
                    value = 0;
                matrix->setIntensity(from, to, value);
            }
        }
    }
    QDialog::done(r);
}

void ODMatrixDlga::networkObjectRemoved(Kavrela::NetObject *obj)
{
    if (!obj)
        return;
    if (m_existing && obj == m_matrix.data()) {
        // Cleared before reject(), so that matrix() gives null to the caller instead of an object
        // on its way out.
        m_matrix = nullptr;
        reject();
        return;
    }
    auto *zone = qobject_cast<Taz *>(obj);
    if (!zone)
        return;
    const int index = m_zones.indexOf(zone);
    if (index < 0)
        return;
    // Removing the current row or column moves the current cell; blocked signals keep
    // on_odTable_currentCellChanged() from running while table and m_zones disagree on the
    // indices.
    const bool blocked = odTable->blockSignals(true);
    odTable->removeRow(index);
    odTable->removeColumn(index);
    odTable->blockSignals(blocked);
    m_zones.removeAt(index);
    // The marks follow their zones. After index 2 is removed, a mark at 3 becomes 2, one at 2
    // becomes -1 and one at 1 stays.
    for (int *marked : {&m_markedRow, &m_markedColumn}) {
        if (*marked == index)
            *marked = -1;
        else if (*marked > index)
            --*marked;
    }
}
