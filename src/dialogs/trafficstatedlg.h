// "Traffic state data": the dialog that edits one traffic state (its name,
// vehicle class, time, the turning percentages at every junction and the
// input flows of the zones). It runs its own event loop, so the scene stays
// usable while it is open; the turns of the selected junction are drawn on
// the scene as arrows with their percentages.
#pragma once

#include "kavrelga_export.h"

#include <QDialog>
#include <QHash>
#include <QItemDelegate>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGraphicsPathItem;
class QGraphicsView;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QTimeEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace Kavrela {
class Edge;
class NetObject;
class Node;
class Taz;
class TrafficState;
} // namespace Kavrela

namespace Kavrelga {
class Layer;
class NetEdit;
class Networkg;
} // namespace Kavrelga

// Keeps the junction and maneuver columns of the turn tree from being
// edited: a double click on a turn row does nothing, and typing on a turn
// row edits its percentage.
class KAVRELGA_EXPORT ReadOnlyDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit ReadOnlyDelegate(QTreeWidget *tree);
    ~ReadOnlyDelegate() override;

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QTreeWidget *m_tree;
};

class KAVRELGA_EXPORT TrafficStateDlg : public QDialog
{
    Q_OBJECT

public:
    // A null state makes the dialog create a new one on Ok.
    TrafficStateDlg(Kavrelga::NetEdit *edit, Kavrela::TrafficState *state,
                    QWidget *parent = nullptr);
    ~TrafficStateDlg() override;

    // Shows the dialog and runs a local event loop until it is closed; the
    // rest of the application keeps working meanwhile.
    int exec() override;

    // The edited state; after Ok on a dialog for a new state, the new state
    // (without parent; the caller takes it over).
    Kavrela::TrafficState *trafficState() const;

public slots:
    void accept() override;

private slots:
    void on_turnDataTree_currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void on_inputFlowTable_currentItemChanged(QTableWidgetItem *current,
                                              QTableWidgetItem *previous);
    void on_turnDataTree_itemChanged(QTreeWidgetItem *item, int column);
    void onDefValueChanged(int value);
    void onDefValueChangedTimeout();
    void onMapZoomChanged(int zoom);
    void networkObjectRemoved(Kavrela::NetObject *obj);

private:
    struct Turn;

    void buildForm();
    void buildTurnTree(Kavrela::TrafficState *state);
    void buildZoneRows(Kavrela::TrafficState *state);
    void addZoneRow(Kavrela::Taz *zone, int flow);
    void wireViews();
    int viewZoom(QGraphicsView *view) const;
    void fitViews(const QRectF &rect, int zoom);
    QTreeWidgetItem *junctionRow(Kavrela::Node *node) const;
    void showJunctionTurns(Kavrela::Node *node);
    void clearShownJunction(bool restoreItems);
    QGraphicsPathItem *createTurnArrow(const Turn &turn);
    void updateTurnLabel(QTreeWidgetItem *row);
    void setRowValue(QTreeWidgetItem *row, int value, bool isDefault);
    void paintArrow(QGraphicsPathItem *arrow, const QColor &color, double z);
    void balance(QList<int> &values, int fixed, int maximum) const;
    void recalculateDefaultTurns();
    void removeTurnRow(QTreeWidgetItem *row);

    QPointer<Kavrelga::NetEdit> m_edit;
    QPointer<Kavrelga::Networkg> m_net;
    QPointer<Kavrela::TrafficState> m_state;
    // Whether the dialog edits a state given to it (gone when it was removed).
    bool m_existing = false;
    QPointer<Kavrelga::Layer> m_selectionLayer;

    QHash<QTreeWidgetItem *, Turn *> m_turns;
    QHash<QTreeWidgetItem *, QPointer<Kavrela::Node>> m_junctions;
    QHash<QTableWidgetItem *, QPointer<Kavrela::Taz>> m_zones;
    QHash<Turn *, QGraphicsPathItem *> m_arrows;
    QPointer<Kavrela::Node> m_shownJunction;
    QGraphicsPathItem *m_highlighted = nullptr;
    bool m_updating = false;
    bool m_balancing = false;
    QTimer *m_timer = nullptr;

    QLineEdit *name = nullptr;
    QComboBox *vehType = nullptr;
    QTimeEdit *startTime = nullptr;
    QSpinBox *duration = nullptr;
    QCheckBox *lockZoom = nullptr;
    QSpinBox *lockedZoom = nullptr;
    QTabWidget *tabWidget = nullptr;
    QSpinBox *def_turnaround = nullptr;
    QSpinBox *def_left = nullptr;
    QSpinBox *def_straight = nullptr;
    QSpinBox *def_right = nullptr;
    QCheckBox *fixDefValues = nullptr;
    QCheckBox *fixValues = nullptr;
    QTreeWidget *turnDataTree = nullptr;
    QTableWidget *inputFlowTable = nullptr;
    QSpinBox *currentZoom = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};
