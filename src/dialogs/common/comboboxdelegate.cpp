/*
 * Translates between a cell's stored value and the label shown for it, matching the two lists by
 * position. paint() turns the value into its label; for editing the view calls createEditor(),
 * then setEditorData() to select the entry, and setModelData() to write the choice back. The lists
 * are set by the constructor and stay fixed, so painting and editing work from the same entries.
 */
#include KAV_EDITOR_GENERATION_HEADER
#include "comboboxdelegate.h"

#include <QComboBox>
#include <QPainter>

KAV_EDITOR_BEGIN

namespace {

// Editors are never taller than this; a taller cell centres its editor.
const int maxEditorHeight = 30;

} // namespace

ComboBoxDelegate::ComboBoxDelegate(QObject *parent, const QStringList &labels,
                                   const QList<QVariant> &values)
    : QItemDelegate(parent), labels(labels), values(values)
{
    // A throwaway box is measured once, because sizeHint() gives the same size for each cell: room
    // for the widest label.
    QComboBox box;
    box.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box.addItems(labels);
    sizeHintValue = box.sizeHint();
}

ComboBoxDelegate::~ComboBoxDelegate() = default;

void ComboBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    drawBackground(painter, option, index);
    const QVariant data = index.data(Qt::DisplayRole);
    if (!data.isNull()) {
        QString text = data.toString();
        // Labels stand in for values only when the lists pair up one to one; with lists of unequal
        // length, or a value that is not listed, the cell shows the value's own text.
        if (!values.isEmpty() && values.size() == labels.size()) {
            const int position = values.indexOf(data);
            if (position >= 0)
                text = labels.at(position);
        }
        drawDisplay(painter, option, option.rect, text);
    }
    drawFocus(painter, option, option.rect);
}

QSize ComboBoxDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return sizeHintValue;
}

QWidget *ComboBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                        const QModelIndex &) const
{
    auto *box = new QComboBox(parent);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->addItems(labels);
    return box;
}

void ComboBoxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = qobject_cast<QComboBox *>(editor);
    if (!box)
        return;
    const QVariant data = index.data(Qt::EditRole);
    // A text equal to a label wins over a match among the values. When neither fits, the box keeps
    // its first entry.
    int position = labels.indexOf(data.toString());
    if (position < 0) {
        const int valuePosition = values.indexOf(data);
        if (valuePosition >= 0 && valuePosition < labels.size())
            position = valuePosition;
    }
    if (position >= 0)
        box->setCurrentIndex(position);
}

void ComboBoxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    auto *box = qobject_cast<QComboBox *>(editor);
    if (!box)
        return;
    const QString text = box->currentText();
    // The label is written before the value: a model that keeps one datum for both roles, as
    // QTableWidget items do, ends up with the value. Without values the label stays.
    model->setData(index, text, Qt::DisplayRole);
    if (values.isEmpty())
        return;
    const int position = labels.indexOf(text);
    model->setData(index, position >= 0 && position < values.size() ? values.at(position)
                                                                      : QVariant(),
                   Qt::EditRole);
}

void ComboBoxDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &) const
{
    QRect rect = option.rect;
    if (rect.height() > maxEditorHeight) {
        // The shift needs the old height, so it comes first: in a cell 50 high the editor moves
        // down by (50 - 30) / 2 = 10.
        rect.translate(0, (rect.height() - maxEditorHeight) / 2);
        rect.setHeight(maxEditorHeight);
    }
    editor->setGeometry(rect);
}

QString ComboBoxDelegate::labelForValue(const QVariant &value) const
{
    const int position = values.indexOf(value);
    if (position >= 0 && position < labels.size())
        return labels.at(position);
    return value.toString();
}

QVariant ComboBoxDelegate::valueForLabel(const QString &label) const
{
    if (values.isEmpty())
        return label.isEmpty() ? QVariant() : QVariant(label);
    const int position = labels.indexOf(label);
    if (position >= 0 && position < values.size())
        return values.at(position);
    return QVariant();
}

KAV_EDITOR_END
