// Item delegate that lets a cell be chosen from a fixed list: the cell shows
// a label and is edited with a combo box of all labels, while the model may
// hold a value that differs from the label. Labels and values are two
// parallel lists: value i belongs to label i. It knows nothing of networks.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QItemDelegate>
#include <QList>
#include <QSize>
#include <QStringList>
#include <QVariant>

KAV_EDITOR_BEGIN

class KAV_EDITOR_EXPORT ComboBoxDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    // values may be empty: the cell then holds the label text itself.
    ComboBoxDelegate(QObject *parent, const QStringList &labels,
                     const QList<QVariant> &values = QList<QVariant>());
    ~ComboBoxDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // The label of the first value equal to value; the value's text when
    // there is none.
    QString labelForValue(const QVariant &value) const;
    // The value of the first label equal to label (invalid when there is
    // none); with no values, the label itself (invalid when empty).
    QVariant valueForLabel(const QString &label) const;

private:
    const QStringList labels;
    const QList<QVariant> values;
    QSize sizeHintValue;
};

KAV_EDITOR_END
