// Measured turning counts of one junction, kept as a tree of custom objects
// in the network: DayGroup > Intensity > FromEdge > ToEdge. Day groups are
// shared by all junctions; each holds the intervals of every measured
// junction.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QDialog>
#include <QItemDelegate>
#include <QList>
#include <QMultiMap>
#include <QPair>
#include <QSet>

class QDialogButtonBox;
class QTabWidget;
class QTime;

KAV_EDITOR_BEGIN

class GenericGraphicsItem;

// Count cells: a spin box from 0 to 65535; 0 empties the cell.
class KAV_EDITOR_EXPORT CarsCountItemDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit CarsCountItemDelegate(QObject *parent = nullptr);
    ~CarsCountItemDelegate() override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
};

class KAV_EDITOR_EXPORT IntensityDlga : public QDialog
{
    Q_OBJECT

public:
    IntensityDlga(SceneNetwork *network, int nodeId, QWidget *parent = nullptr);
    ~IntensityDlga() override;

public slots:
    void accept() override;

private slots:
    void groupNameChnaged(const QString &name);
    void startTimeChanged(const QTime &time);
    void durationChanged(int minutes);
    void groupDeleteRequest(int index);
    void intensityDeleteRequest(int index);
    void currentGroupChanged(int index);
    void currentIntensityPageChanged(int index);
    void intensityTableCurCellChanged(int row, int column, int previousRow, int previousColumn);

private:
    Node *node() const;
    void buildGroupPage(CustomObject *group);
    void buildIntervalPage(QTabWidget *tabs, CustomObject *interval);
    void updateIntervalTitle(QWidget *page);
    void clearHighlighting();
    void makeCurrentLater(QTabWidget *tabs, int index);

    QTabWidget *dayGroups = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
    SceneNetwork *network = nullptr;
    int nodeId = 0;
    QList<int> edgeIds;
    // The movements of the junction, as (from edge id, to edge id): only
    // their cells take counts.
    QSet<QPair<int, int>> movements;
    QMultiMap<int, GenericGraphicsItem *> incomingItems;
    QMultiMap<int, GenericGraphicsItem *> outgoingItems;
    QList<CustomObject *> removedObjects;
};

KAV_EDITOR_END
