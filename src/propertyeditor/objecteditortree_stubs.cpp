// Row building, write-back and the value delegate (being filled in).
#include "objecteditortree_p.h"

#include <QPainter>

// Passes painting, sizing, cell events and editor data transfer straight to QItemDelegate, so rows
// look and respond as in a plain item view. Cell editing stops at createEditor(), which gives the
// view no widget to open. The slots have empty bodies, so signals connected to them change neither
// rows nor objects here. Clearing and key handling go to QTreeWidget.
bool ObjectEditorTreePrivate::eventFilter(QObject *watched, QEvent *event)
{
    return QItemDelegate::eventFilter(watched, event);
}
void ObjectEditorTreePrivate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    QItemDelegate::paint(painter, option, index);
}
QSize ObjectEditorTreePrivate::sizeHint(const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    return QItemDelegate::sizeHint(option, index);
}
QWidget *ObjectEditorTreePrivate::createEditor(QWidget *, const QStyleOptionViewItem &,
                                               const QModelIndex &) const
{
    // A null editor makes the view give up the edit, so it has no widget to pass on to
    // setEditorData() or setModelData().
    return nullptr;
}
void ObjectEditorTreePrivate::destroyEditor(QWidget *editor, const QModelIndex &) const
{
    // Deletion waits for the event loop because the editor may still be handling the very event
    // that closed it. The pointer must not be null.
    editor->deleteLater();
}
void ObjectEditorTreePrivate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    QItemDelegate::setEditorData(editor, index);
}
void ObjectEditorTreePrivate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                           const QModelIndex &index) const
{
    QItemDelegate::setModelData(editor, model, index);
}
bool ObjectEditorTreePrivate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                          const QStyleOptionViewItem &option,
                                          const QModelIndex &index)
{
    return QItemDelegate::editorEvent(event, model, option, index);
}
void ObjectEditorTreePrivate::_q_itemChanged(QTreeWidgetItem *, int) {}
void ObjectEditorTreePrivate::_q_currentItemChanged(QTreeWidgetItem *, QTreeWidgetItem *) {}
void ObjectEditorTreePrivate::_q_itemExpanded(QTreeWidgetItem *) {}
void ObjectEditorTreePrivate::_q_propertyNotificationVariant(QVariant) {}
void ObjectEditorTreePrivate::_q_propertyNotificationInt(int) {}
void ObjectEditorTreePrivate::_q_propertyNotificationReal(double) {}
void ObjectEditorTreePrivate::_q_propertyNotificationString(QString) {}
void ObjectEditorTreePrivate::_q_propertyNotificationObject(QObject *) {}
void ObjectEditorTreePrivate::_q_showWindowedEditor() {}
void ObjectEditorTreePrivate::_q_closeEditor(QWidget *, QAbstractItemDelegate::EndEditHint) {}
void ObjectEditorTreePrivate::_q_editorDestroyed(QObject *) {}
void ObjectEditorTreePrivate::_q_addDynamicProperty() {}
void ObjectEditorTreePrivate::_q_removeDynamicProperties() {}
void ObjectEditorTreePrivate::addObject(QObject *) {}
QList<QObject *> ObjectEditorTreePrivate::objects() const { return {}; }
void ObjectEditorTreePrivate::removeObjectRows(QObject *) {}
// The class-qualified call bypasses any clear() in the tree's own class. It deletes the items, so
// pointers to them kept elsewhere dangle afterwards.
void ObjectEditorTreePrivate::clear() { tree->QTreeWidget::clear(); }
void ObjectEditorTree::keyPressEvent(QKeyEvent *event) { QTreeWidget::keyPressEvent(event); }
