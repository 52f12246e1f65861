// A spreadsheet-like grid: block copy and paste through the clipboard as
// tab-separated text, emptying of the selected cells, a column fill from the
// column title (right button), cell values mapped through a ComboBoxDelegate
// where one is installed, and a row drag format. It knows nothing of
// networks.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QHeaderView>
#include <QTableWidget>
#include <QVariant>

KAV_EDITOR_BEGIN

class ComboBoxDelegate;

// Horizontal header of the parameter table: a right-button press on a
// column title fills that column from the first selected cell in it.
class KAV_EDITOR_EXPORT ParamHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit ParamHeader(QWidget *parent);
    ~ParamHeader() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

class KAV_EDITOR_EXPORT ParametersTable : public QTableWidget
{
    Q_OBJECT

public:
    // MIME type of dragged rows: a QDataStream of QStrings, one decimal row
    // number each, read until the stream ends.
    static const char rowsMimeType[];

    explicit ParametersTable(QWidget *parent = nullptr);
    ~ParametersTable() override;

    // The cell's value: through the combo-box delegate of the cell when
    // there is one, else the item's edit data; invalid without an item.
    QVariant cellValue(int row, int column) const;
    // Creates the item when needed and stores value (as its label where a
    // combo-box delegate applies); sets or clears the editable flag.
    void setCellValue(int row, int column, const QVariant &value, bool editable = true);

    QStringList mimeTypes() const override;
    // The dragged rows, each once, in the row drag format.
    QMimeData *mimeData(const QList<QTableWidgetItem *> items) const override;
    void keyboardSearch(const QString &search) override;

signals:
    void rowOrderChanged();

public slots:
    void copy();
    void copy_with_titles();
    void paste();
    // Empties the selected cells; the items stay.
    void clear();
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QVector<int> &roles = QVector<int>()) override;

protected:
    void dropEvent(QDropEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    ComboBoxDelegate *comboDelegate(int row, int column) const;
    bool selectionRect(int *top, int *left, int *bottom, int *right) const;
    void copyRect(bool withTitles);
};

KAV_EDITOR_END
