// The tree's context menu and the dialogs that add and remove dynamic
// properties.
#include "objecteditortree_p.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

namespace {

// Translated on the first warning rather than at program start, when no translator is installed
// yet; later calls return the same string.
const QString &warningTitle()
{
    static const QString title = ObjectEditorTree::tr("warning");
    return title;
}

void warn(QWidget *parent, const QString &text)
{
    QMessageBox::warning(parent, warningTitle(), text, QMessageBox::Ok);
}

// The order here is the order of the entries in the type list of _q_addDynamicProperty(). Points
// and colours have parsers of their own there, while the rest go from a string through
// QVariant::convert(), so a type added here needs one of the two.
const int propertyTypes[] = {QMetaType::Int,     QMetaType::UInt,      QMetaType::LongLong,
                             QMetaType::ULongLong, QMetaType::QString, QMetaType::Double,
                             QMetaType::Bool,    QMetaType::QPoint,    QMetaType::QPointF,
                             QMetaType::QColor};

} // namespace

// "Add property" and "Remove property" are each offered at most once, by the first selected row
// that qualifies, however many rows are selected; the slots then go through the whole selection
// themselves.
void ObjectEditorTreePrivate::contextMenu(const QPoint &globalPos)
{
    QMenu menu(tree);
    menu.addAction(ObjectEditorTree::tr("Expand all"), tree, SLOT(expandAll()));
    menu.addAction(ObjectEditorTree::tr("Collapse all"), tree, SLOT(collapseAll()));
    bool addOffered = false;
    bool removeOffered = false;
    const QList<QTreeWidgetItem *> selected = tree->selectedItems();
    for (QTreeWidgetItem *row : selected) {
        if (addOffered && removeOffered)
            break;
        // A row without a parent is a class group, which does not get the action. For a property
        // row under a top-level group, the group holds the class name in Qt::UserRole and the
        // header item is the key of its level.
        if (!addOffered && row->parent()) {
            QTreeWidgetItem *parent = row->parent();
            QTreeWidgetItem *key = parent->parent() ? parent->parent() : tree->headerItem();
            const QSharedPointer<ObjectLevel> level = levels.value(key);
            if (level && level->objectsByClass.contains(parent->data(0, Qt::UserRole).toString())) {
                menu.addAction(ObjectEditorTree::tr("Add property"), tree,
                               SLOT(_q_addDynamicProperty()));
                addOffered = true;
            }
        }
        const QSharedPointer<RowInfo> info = rowInfos.value(row);
        if (!removeOffered && info && info->dynamic) {
            menu.addAction(ObjectEditorTree::tr("Remove property"), tree,
                           SLOT(_q_removeDynamicProperties()));
            removeOffered = true;
        }
    }
    // Emitted before exec(), so that what a handler does to the menu is there when it opens. The
    // object is null unless the row keeps an object pointer in Qt::UserRole + 1.
    if (selected.size() == 1) {
        QTreeWidgetItem *row = selected.first();
        emit tree->beforeContextMenu(menu, qvariant_cast<QObject *>(row->data(0, Qt::UserRole + 1)),
                                     row->data(0, Qt::UserRole).toByteArray());
    }
    menu.exec(globalPos);
}

// Gathers the objects first, asks for name, type and value in one dialog, then sets the property
// on the objects collected. A selected row stands for all objects of its class in the level, not
// just for the one whose values are shown.
void ObjectEditorTreePrivate::_q_addDynamicProperty()
{
    QList<QObject *> collected;
    QStringList offered;
    QList<QTreeWidgetItem *> groups;
    const QList<QTreeWidgetItem *> selected = tree->selectedItems();
    for (QTreeWidgetItem *row : selected) {
        QTreeWidgetItem *parent = row->parent();
        if (!parent)
            continue;
        const QString className = parent->data(0, Qt::UserRole).toString();
        QTreeWidgetItem *key = parent->parent() ? parent->parent() : tree->headerItem();
        const QSharedPointer<ObjectLevel> level = levels.value(key);
        if (!level)
            continue;
        if (QTreeWidgetItem *group = level->groups.value(className)) {
            if (!groups.contains(group))
                groups.append(group);
        }
        const QList<QObject *> objects = level->objectsByClass.values(className);
        for (QObject *obj : objects) {
            // Several selected rows of one group lead to the same objects; each object is taken
            // once, and so is each offered name.
            if (collected.contains(obj))
                continue;
            for (const QString &name : knownProperties.value(className)) {
                if (!offered.contains(name))
                    offered.append(name);
            }
            collected.append(obj);
        }
    }
    if (collected.isEmpty()) {
        warn(tree, ObjectEditorTree::tr("Object for property not selected"));
        return;
    }

    QDialog dialog(tree);
    dialog.setWindowTitle(ObjectEditorTree::tr("Adding new property"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(ObjectEditorTree::tr("Property name:"), &dialog));
    QLineEdit *nameEdit = nullptr;
    QComboBox *nameCombo = nullptr;
    // With known names the user picks one or types another, as the combo box is editable. Exactly
    // one of nameEdit and nameCombo is set, and the reading of the name below relies on that.
    if (offered.isEmpty()) {
        nameEdit = new QLineEdit(&dialog);
        layout->addWidget(nameEdit);
    } else {
        nameCombo = new QComboBox(&dialog);
        nameCombo->setEditable(true);
        nameCombo->addItems(offered);
        layout->addWidget(nameCombo);
    }
    QComboBox *typeCombo = nullptr;
    if (allowPropertyType) {
        layout->addWidget(new QLabel(ObjectEditorTree::tr("Property type:"), &dialog));
        typeCombo = new QComboBox(&dialog);
        // Each entry carries an empty QVariant of its type as its data. The chosen type is read
        // back from that with userType(), so the shown text plays no part in it.
        for (int type : propertyTypes)
            typeCombo->addItem(dn(QString::fromLatin1(QMetaType::typeName(type))),
                               QVariant(QVariant::Type(type)));
        layout->addWidget(typeCombo);
        layout->addStretch();
    }
    layout->addWidget(new QLabel(ObjectEditorTree::tr("Property value:"), &dialog));
    auto *valueEdit = new QLineEdit(&dialog);
    layout->addWidget(valueEdit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                         Qt::Horizontal, &dialog);
    QObject::connect(buttons, SIGNAL(accepted()), &dialog, SLOT(accept()));
    QObject::connect(buttons, SIGNAL(rejected()), &dialog, SLOT(reject()));
    layout->addWidget(buttons);

    QByteArray name;
    QVariant value;
    // The same dialog is run again after a refused input, with everything typed still in its
    // fields. Only an accepted input or a dismissed dialog ends the loop.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return;
        name = (nameEdit ? nameEdit->text() : nameCombo->currentText()).toUtf8();
        if (name.isEmpty()) {
            warn(tree, ObjectEditorTree::tr("Property name cannot be empty"));
            continue;
        }
        const QString text = valueEdit->text();
        if (!typeCombo) {
            value = text;
        } else if (typeCombo->currentIndex() < 0) {
            warn(tree, ObjectEditorTree::tr("You must select property type"));
            continue;
        } else {
            const int type = typeCombo->currentData().userType();
            // A null value of a given type is still a valid QVariant, so setProperty() adds the
            // property; an invalid one would remove it instead.
            if (text.isEmpty()) {
                value = QVariant(QVariant::Type(type));
            } else if (type == QMetaType::QPoint) {
                value = parsePoint(text);
            } else if (type == QMetaType::QPointF) {
                value = parsePointF(text);
            } else if (type == QMetaType::QColor) {
                value = parseColor(text);
            } else {
                value = text;
                // The string is turned into the chosen type in place: "12" with QMetaType::Int
                // becomes the integer 12.
                value.convert(type);
            }
        }
        // The hosts write the value into their documents: a text that no
        // document can hold is refused here, and the dialog asks again.
        if (!isDocumentValue(value)) {
            warn(tree, ObjectEditorTree::tr("Property %1: a value with a control character is "
                                            "refused")
                           .arg(QString::fromUtf8(name)));
            continue;
        }
        break;
    }

    // Every object that gets the property is announced before the first
    // of them changes.
    QList<QPointer<QObject>> guarded;
    // Handlers of the two signals may delete objects; a QPointer turns null then, and the loops
    // below skip it.
    for (QObject *obj : qAsConst(collected))
        guarded.append(obj);
    for (const QPointer<QObject> &obj : qAsConst(guarded)) {
        if (obj)
            emit tree->beforePropertyChanged(obj, name);
    }
    for (const QPointer<QObject> &obj : qAsConst(guarded)) {
        if (!obj)
            continue;
        obj->setProperty(name.constData(), value);
        emit tree->propertyChanged(obj, name);
    }
    // Groups that the handlers removed meanwhile are no longer recorded.
    for (QTreeWidgetItem *group : qAsConst(groups)) {
        bool present = false;
        // The group is only compared as a pointer until some level is found to hold it, since a
        // removed one must not be read.
        for (const auto &level : qAsConst(levels))
            present = present || level->groups.values().contains(group);
        if (!present)
            continue;
        QObject *shown = qvariant_cast<QObject *>(group->data(0, Qt::UserRole + 1));
        // Only a group whose shown object got the property needs a row; the lookup in objectLevels
        // leaves out an object that is no longer in the tree.
        if (shown && collected.contains(shown) && objectLevels.contains(shown))
            addDynamicPropertyRow(shown, name, group);
    }
}

void ObjectEditorTreePrivate::_q_removeDynamicProperties()
{
    // The selection is copied before the current item is cleared, as a change of the current item
    // can change the selection too.
    const QList<QTreeWidgetItem *> selected = tree->selectedItems();
    tree->setCurrentItem(nullptr);
    QList<QTreeWidgetItem *> kept;
    for (QTreeWidgetItem *row : selected) {
        const QSharedPointer<RowInfo> info = rowInfos.value(row);
        if (info && info->dynamic)
            kept.append(row);
    }
    if (kept.isEmpty())
        return;
    const QString question =
        kept.size() == 1
            ? ObjectEditorTree::tr("Do you want to delete property %1?").arg(kept.first()->text(0))
            : ObjectEditorTree::tr("Do you want to delete properties (%1)?").arg(kept.size());
    // A property's name comes from the document: shown as it is, never as
    // markup.
    QMessageBox box(QMessageBox::Question, ObjectEditorTree::tr("Remove"), question,
                    QMessageBox::Yes | QMessageBox::No, tree);
    box.setTextFormat(Qt::PlainText);
    if (box.exec() != QMessageBox::Yes)
        return;

    // Rows may go away while earlier ones are removed; look each up again.
    QList<QPersistentModelIndex> indexes;
    // A persistent index turns invalid when its row is removed, which the loop below can test; a
    // plain item pointer would dangle.
    for (QTreeWidgetItem *row : qAsConst(kept))
        indexes.append(QPersistentModelIndex(tree->indexFromItem(row, 0)));
    for (const QPersistentModelIndex &index : qAsConst(indexes)) {
        if (!index.isValid())
            continue;
        removeDynamicPropertyRow(tree->itemFromIndex(index));
    }
}

// Removes a dynamic property from every object its row stands for, each
// framed by the change signals, and deletes the row.
void ObjectEditorTreePrivate::removeDynamicPropertyRow(QTreeWidgetItem *row)
{
    const QSharedPointer<RowInfo> info = rowInfos.value(row);
    if (!row || !info || !info->dynamic || !row->parent())
        return;
    const QByteArray name = row->data(0, Qt::UserRole).toByteArray();
    QTreeWidgetItem *owner = ownerOf(row->parent());
    const QList<QObject *> targets = owner ? targetsOf(owner) : QList<QObject *>();
    QList<QPointer<QObject>> guarded;
    for (QObject *obj : targets)
        guarded.append(obj);
    for (const QPointer<QObject> &obj : qAsConst(guarded)) {
        if (obj)
            emit tree->beforePropertyChanged(obj, name);
    }
    for (const QPointer<QObject> &obj : qAsConst(guarded)) {
        if (!obj)
            continue;
        // Setting an invalid QVariant is how a dynamic property is removed from a QObject.
        obj->setProperty(name.constData(), QVariant());
        emit tree->propertyChanged(obj, name);
    }
    // The handlers may have cleared the tree meanwhile.
    if (!rowInfos.contains(row))
        return;
    // Has to come before the deletion, because discardRow() still walks the children of the row
    // and looks up its records.
    discardRow(row);
    delete row;
}
