// "Demand matrix": the dialog that edits one demand matrix: its name, its
// vehicle class and the flows between zones, which enter the table when the
// user clicks them on the scene. It runs its own event loop, so the scene
// stays usable while it is open.
#pragma once

#include "kavrelga_export.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QRect>

class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

namespace Kavrela {
class NetObject;
class OdMatrix;
class Taz;
} // namespace Kavrela

namespace Kavrelga {
class GenericGraphicsItem;
class NetEdit;
class Networkg;
class ParametersTable;
} // namespace Kavrelga

class KAVRELGA_EXPORT ODMatrixDlga : public QDialog
{
    Q_OBJECT

public:
    // A null matrix makes the dialog create a new one on Ok.
    ODMatrixDlga(Kavrelga::NetEdit *edit, Kavrela::OdMatrix *matrix, QWidget *parent = nullptr);
    ~ODMatrixDlga() override;

    // Shows the dialog and runs a local event loop until it is closed, then
    // gives every zone its own colours back.
    int exec() override;
    void done(int r) override;

    // The edited matrix; after Ok on a dialog for a new matrix, the new matrix
    // (without parent; the caller takes it over).
    Kavrela::OdMatrix *matrix() const;

public slots:
    void sceneItemClicked(Kavrelga::GenericGraphicsItem *item);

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
    void networkObjectRemoved(Kavrela::NetObject *obj);

private:
    void buildForm();
    int addZone(Kavrela::Taz *zone);
    Kavrela::Taz *zoneAt(int index) const;
    QString zoneKey(Kavrela::Taz *zone) const;
    void unmark(int index, bool row);
    void showZone(int index);
    void resetZoneColors();

    static QRect lastGeometry;

    QPointer<Kavrelga::NetEdit> m_edit;
    QPointer<Kavrelga::Networkg> m_net;
    QPointer<Kavrela::OdMatrix> m_matrix;
    // Whether the dialog edits a matrix given to it (gone when removed).
    bool m_existing = false;
    // The zone of row i and of column i.
    QList<QPointer<Kavrela::Taz>> m_zones;
    int m_markedRow = -1;
    int m_markedColumn = -1;

    QLineEdit *name = nullptr;
    QComboBox *vehType = nullptr;
    QGroupBox *groupBox_2 = nullptr;
    QRadioButton *selectionModeOrigin = nullptr;
    QRadioButton *selectionModeDestination = nullptr;
    Kavrelga::ParametersTable *odTable = nullptr;
    QGroupBox *groupBox = nullptr;
    QComboBox *dayGroups = nullptr;
    QTimeEdit *startTime = nullptr;
    QPushButton *calculate = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};
