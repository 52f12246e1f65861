// Keeping rows and objects in step: write-back of edited cells, the current
// row, change notifications, removal of objects and clearing.
#include "objecteditortree_p.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QMetaMethod>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QStatusTipEvent>
#include <QStringList>
#include <QtDebug>

namespace {

const int ObjectRole = Qt::UserRole + 1;

QObject *rowObject(const QTreeWidgetItem *row)
{
    return qvariant_cast<QObject *>(row->data(0, ObjectRole));
}

// The warnings logged in this thread while an object of this class lives
// (a setter refusing a value says why that way), in their order. They still
// go to the message handler installed before; a nested one collects
// nothing, its texts go to the outer one.
class SetterWarnings
{
public:
    SetterWarnings()
    {
        if (t_active)
            return;
        t_active = this;
        s_previous.store(qInstallMessageHandler(&SetterWarnings::handle));
    }
    ~SetterWarnings()
    {
        if (t_active != this)
            return;
        qInstallMessageHandler(s_previous.load());
        t_active = nullptr;
    }
    SetterWarnings(const SetterWarnings &) = delete;
    SetterWarnings &operator=(const SetterWarnings &) = delete;

    const QStringList &texts() const { return m_texts; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (t_active && type == QtWarningMsg)
            t_active->m_texts.append(text);
        if (const QtMessageHandler previous = s_previous.load())
            previous(type, context, text);
    }

    static thread_local SetterWarnings *t_active;
    static std::atomic<QtMessageHandler> s_previous;
    QStringList m_texts;
};

thread_local SetterWarnings *SetterWarnings::t_active = nullptr;
std::atomic<QtMessageHandler> SetterWarnings::s_previous{nullptr};

bool isContainerType(int type)
{
    return type == QMetaType::QVariantList || type == QMetaType::QStringList
           || type == QMetaType::QVariantMap;
}

} // namespace

bool isDocumentValue(const QVariant &value)
{
    const int type = value.userType();
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        const QVariantList entries = value.toList();
        return std::all_of(entries.cbegin(), entries.cend(), isDocumentValue);
    }
    if (type == QMetaType::QVariantMap) {
        const QVariantMap entries = value.toMap();
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            if (!isDocumentValue(it.value()))
                return false;
        }
        return true;
    }
    if (type != QMetaType::QString)
        return true;
    const QString text = value.toString();
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const ushort c = text.at(i).unicode();
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xfffe || c == 0xffff)
            return false;
        if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(c))
            return false;
    }
    return true;
}

// The row whose object a row belongs to: the nearest expanded object-valued
// row above it (a level key), else its top-level group row.
QTreeWidgetItem *ObjectEditorTreePrivate::ownerOf(QTreeWidgetItem *row) const
{
    QTreeWidgetItem *owner = row;
    while (owner) {
        if (levels.contains(owner) || !owner->parent())
            return owner;
        owner = owner->parent();
    }
    return nullptr;
}

QTreeWidgetItem *ObjectEditorTreePrivate::levelKeyOf(QTreeWidgetItem *owner) const
{
    return levels.contains(owner) ? owner : tree->headerItem();
}

QList<QObject *> ObjectEditorTreePrivate::targetsOf(QTreeWidgetItem *owner, QString *className) const
{
    const QSharedPointer<ObjectLevel> level = levels.value(levelKeyOf(owner));
    QObject *obj = rowObject(owner);
    if (!level || !obj || !objectClasses.contains(obj))
        return {};
    const QString cls = objectClasses.value(obj);
    if (className)
        *className = cls;
    return level->objectsByClass.values(cls);
}

// Shows a value read from an object in a row that has a record, with its
// flag-key, coordinate or entry rows.
void ObjectEditorTreePrivate::refreshRow(QTreeWidgetItem *row, const QVariant &value)
{
    ItemChangedGuard guard(this);
    const QSharedPointer<RowInfo> info = rowInfos.value(row);
    if (!info)
        return;
    if (info->type == QMetaType::QColor)
        row->setBackground(1, QBrush(value.value<QColor>()));
    if (isContainerType(info->type) && value.userType() == info->type) {
        const QVariant shown = row->data(1, Qt::DisplayRole);
        row->setData(1, Qt::DisplayRole, value);
        if (shown == value)
            return;
        if (row->childCount() > 0 && info->type != QMetaType::QVariantMap
            && value.toList().size() == row->childCount()) {
            // Same entries: rewrite them in place.
            const QVariantList entries = value.toList();
            row->setData(0, ObjectRole, value);
            for (int i = 0; i < entries.size(); ++i)
                refreshRow(row->child(i), entries.at(i));
            return;
        }
        if (row->childCount() > 0 && info->type == QMetaType::QVariantMap
            && value.toMap().keys().size() == row->childCount()) {
            const QVariantMap entries = value.toMap();
            bool sameKeys = true;
            for (int i = 0; i < row->childCount() && sameKeys; ++i)
                sameKeys = entries.contains(row->child(i)->text(0));
            if (sameKeys) {
                row->setData(0, ObjectRole, value);
                for (int i = 0; i < row->childCount(); ++i)
                    refreshRow(row->child(i), entries.value(row->child(i)->text(0)));
                return;
            }
        }
        setContainer(row, value, row->data(0, Qt::UserRole + 2).toBool());
        return;
    }
    updateChildRows(row, value, QByteArray());
}

void ObjectEditorTreePrivate::_q_itemChanged(QTreeWidgetItem *item, int column)
{
    if (column != 1 || !item || !item->parent())
        return;
    QTreeWidgetItem *owner = ownerOf(item->parent());
    if (!owner)
        return;
    QString className;
    const QList<QObject *> targets = targetsOf(owner, &className);
    if (targets.isEmpty())
        return;

    // A row under a property row stands for part of its value: a flag key, a
    // coordinate or a container entry. Compose the whole value upwards to the
    // property row, which is written under the property's name.
    QVariant value = item->data(1, Qt::DisplayRole);
    QTreeWidgetItem *row = item;
    while (row->parent() != owner) {
        QTreeWidgetItem *parent = row->parent();
        const QSharedPointer<RowInfo> info = rowInfos.value(parent);
        if (!info)
            return;
        if (info->metaProperty.isFlagType()) {
            const bool checked = value.toBool();
            const int current = propertyViewInt(parent->data(1, Qt::DisplayRole));
            const int bit = row->data(1, Qt::UserRole).toInt();
            if (checked)
                value = bit != 0 ? (current | bit) : 0;
            else
                value = current & ~bit;
        } else if (info->type == QMetaType::QPoint) {
            QPoint point = parent->data(1, Qt::DisplayRole).toPoint();
            if (parent->indexOfChild(row) == 0)
                point.setX(value.toInt());
            else
                point.setY(value.toInt());
            value = point;
        } else if (info->type == QMetaType::QPointF) {
            QPointF point = parent->data(1, Qt::DisplayRole).toPointF();
            if (parent->indexOfChild(row) == 0)
                point.setX(value.toDouble());
            else
                point.setY(value.toDouble());
            value = point;
        } else if (info->type == QMetaType::QVariantList || info->type == QMetaType::QStringList) {
            const QVariant container = parent->data(1, Qt::DisplayRole);
            const int index = parent->indexOfChild(row);
            if (info->type == QMetaType::QStringList) {
                QStringList list = container.toStringList();
                if (index < 0 || index >= list.size())
                    return;
                list[index] = value.toString();
                value = list;
            } else {
                QVariantList list = container.toList();
                if (index < 0 || index >= list.size())
                    return;
                list[index] = value;
                value = list;
            }
        } else if (info->type == QMetaType::QVariantMap) {
            QVariantMap map = parent->data(1, Qt::DisplayRole).toMap();
            map.insert(row->text(0), value);
            value = map;
        } else {
            // Nothing to compose into: the row's value is not written.
            return;
        }
        row = parent;
    }
    const QByteArray name = row->data(0, Qt::UserRole).toByteArray();
    if (name.isEmpty())
        return;
    // A dynamic property has no setter that could refuse a text no document
    // can hold: it is refused here, and the row shows what the object holds.
    const QSharedPointer<RowInfo> rowInfo = rowInfos.value(row);
    if (rowInfo && rowInfo->dynamic && !isDocumentValue(value)) {
        const QString text =
            QStringLiteral("ObjectEditorTree: property '%1': a value with a control character "
                           "is refused")
                .arg(QString::fromLatin1(name));
        qWarning("%s", qPrintable(text));
        showRefusal(text);
        if (QObject *shown = rowObject(owner))
            refreshRow(row, shown->property(name.constData()));
        return;
    }

    const QSharedPointer<ObjectLevel> level = levels.value(levelKeyOf(owner));
    QList<NotifyBinding *> marked;
    if (level) {
        const QList<NotifyBinding *> bindings = level->bindings.values(className);
        for (NotifyBinding *binding : bindings) {
            if (binding->row == item || binding->row == row) {
                binding->busy = true;
                marked.append(binding);
            }
        }
    }
    // The host's handlers may delete objects while the signals run.
    QList<QPointer<QObject>> guarded;
    for (QObject *target : targets)
        guarded.append(target);
    for (const QPointer<QObject> &target : qAsConst(guarded)) {
        if (target)
            emit tree->beforePropertyChanged(target, name);
    }
    // A setter that refuses the value says why in a warning: the user is
    // shown that too.
    QStringList refusals;
    for (const QPointer<QObject> &target : qAsConst(guarded)) {
        if (!target)
            continue;
        {
            const SetterWarnings warnings;
            target->setProperty(name.constData(), value);
            for (const QString &text : warnings.texts()) {
                if (!refusals.contains(text))
                    refusals.append(text);
            }
        }
        emit tree->propertyChanged(target, name);
    }
    if (!refusals.isEmpty())
        showRefusal(refusals.join(QStringLiteral("; ")));
    // A handler of the signals may have removed the objects or their rows.
    const QSharedPointer<ObjectLevel> after = levels.value(levelKeyOf(owner));
    if (after) {
        const QList<NotifyBinding *> bindings = after->bindings.values(className);
        for (NotifyBinding *binding : marked) {
            if (bindings.contains(binding))
                binding->busy = false;
        }
    }
    // Show what the object holds now: a setter may refuse or adjust the value.
    // A row still holding its record is still in the tree, and so is its owner.
    if (!rowInfos.contains(row))
        return;
    QObject *shown = rowObject(owner);
    if (shown && objectLevels.contains(shown))
        refreshRow(row, shown->property(name.constData()));
}

void ObjectEditorTreePrivate::showRefusal(const QString &text) const
{
    // The event goes up the tree's parents to its window; a main window
    // shows it in its status bar.
    QStatusTipEvent tip(text);
    QCoreApplication::sendEvent(tree, &tip);
}

void ObjectEditorTreePrivate::_q_currentItemChanged(QTreeWidgetItem *current,
                                                    QTreeWidgetItem *previous)
{
    if (!current) {
        if (previous)
            removeButtonPanel(previous);
        return;
    }
    QTreeWidgetItem *owner = ownerOf(current);
    emit tree->propertySelected(owner ? rowObject(owner) : nullptr,
                                current->data(0, Qt::UserRole).toByteArray());
    showWindowedEditorButton(current);
    if (previous && previous != current)
        removeButtonPanel(previous);
}

// ---------------------------------------------------------------------------
// Change notifications.

void ObjectEditorTreePrivate::registerNotification(QObject *obj, const QMetaProperty &property,
                                                   QTreeWidgetItem *row, ObjectLevel *level,
                                                   const QString &className)
{
    if (!property.hasNotifySignal())
        return;
    const QMetaMethod signal = property.notifySignal();
    if (signal.parameterCount() != 1)
        return;
    const int type = QMetaType::type(signal.parameterTypes().at(0).constData());
    const int slot = notifySlots.value(type, -1);
    if (type == 0 || slot < 0) {
        qWarning("For object %s (%s): can't find slot for signal %s",
                 obj->objectName().toLocal8Bit().constData(), className.toLatin1().constData(),
                 signal.methodSignature().constData());
        return;
    }
    const int signalIndex = property.notifySignalIndex();
    QMetaObject::connect(obj, signalIndex, tree, slot);
    auto *binding = new NotifyBinding;
    binding->sender = obj;
    binding->row = row;
    binding->signalIndex = signalIndex;
    binding->slotIndex = slot;
    level->bindings.insert(className, binding);
}

QList<NotifyBinding *> ObjectEditorTreePrivate::findNotifyBindings(QObject *sender, int signalIndex)
{
    QList<NotifyBinding *> found;
    if (!sender || signalIndex < 0)
        return found;
    ItemChangedGuard guard(this);
    const QString className = objectClasses.value(sender);
    const QList<QTreeWidgetItem *> keys = objectLevels.values(sender);
    for (QTreeWidgetItem *key : keys) {
        const QSharedPointer<ObjectLevel> level = levels.value(key);
        if (!level)
            continue;
        const QList<NotifyBinding *> bindings = level->bindings.values(className);
        for (NotifyBinding *binding : bindings) {
            if (binding->signalIndex == signalIndex) {
                found.append(binding);
                break;
            }
        }
    }
    return found;
}

void ObjectEditorTreePrivate::notified(const QVariant &value)
{
    const QList<NotifyBinding *> bindings =
        findNotifyBindings(tree->sender(), tree->senderSignalIndex());
    for (NotifyBinding *binding : bindings) {
        if (binding->busy)
            break;
        refreshRow(binding->row, value);
    }
}

void ObjectEditorTreePrivate::_q_propertyNotificationVariant(QVariant value)
{
    notified(value);
}

void ObjectEditorTreePrivate::_q_propertyNotificationInt(int value)
{
    notified(value);
}

void ObjectEditorTreePrivate::_q_propertyNotificationReal(double value)
{
    notified(value);
}

void ObjectEditorTreePrivate::_q_propertyNotificationString(QString value)
{
    notified(value);
}

void ObjectEditorTreePrivate::_q_propertyNotificationObject(QObject *value)
{
    notified(QVariant::fromValue(value));
    if (value && objectLevels.contains(value))
        populateObject(value);
}

// ---------------------------------------------------------------------------
// Removal.

void ObjectEditorTreePrivate::dropBindings(ObjectLevel *level, const QString &className,
                                           QObject *obj)
{
    const QList<NotifyBinding *> bindings = level->bindings.values(className);
    for (NotifyBinding *binding : bindings) {
        QMetaObject::disconnect(obj, binding->signalIndex, tree, binding->slotIndex);
        delete binding;
    }
    level->bindings.remove(className);
}

void ObjectEditorTreePrivate::removeObjectRows(QObject *obj)
{
    if (!obj)
        return;
    const QList<QTreeWidgetItem *> keys = objectLevels.values(obj);
    for (QTreeWidgetItem *key : keys)
        leaveLevel(obj, key);
}

// Takes an object out of one level; an object no longer shown anywhere is
// forgotten and disconnected.
void ObjectEditorTreePrivate::leaveLevel(QObject *obj, QTreeWidgetItem *key)
{
    if (!objectLevels.contains(obj, key))
        return;
    const QString className = objectClasses.value(obj);
    objectLevels.remove(obj, key);
    removeFromLevel(obj, key, className);
    if (!objectLevels.contains(obj)) {
        objectClasses.remove(obj);
        addedOrder.remove(obj);
        unwatchDestruction(obj);
    }
}

void ObjectEditorTreePrivate::removeFromLevel(QObject *obj, QTreeWidgetItem *key,
                                              const QString &className)
{
    const QSharedPointer<ObjectLevel> level = levels.value(key);
    if (!level)
        return;
    level->objectsByClass.remove(className, obj);
    QTreeWidgetItem *group = level->groups.value(className);
    if (level->objectsByClass.contains(className)) {
        if (group) {
            updateGroupTitle(group, className);
            if (rowObject(group) == obj)
                rebindGroup(obj, level->objectsByClass.value(className), key);
        }
        return;
    }
    dropBindings(level.data(), className, obj);
    if (group)
        clearGroupRows(group);
    level->groups.remove(className);
    if (group && key == tree->headerItem()) {
        discardRow(group);
        delete group;
    }
    if (level->objectsByClass.isEmpty())
        levels.remove(key);
}

// The rows of a group move from a removed object to another object of its
// class in the same level.
void ObjectEditorTreePrivate::rebindGroup(QObject *removed, QObject *replacement,
                                          QTreeWidgetItem *key)
{
    ItemChangedGuard guard(this);
    const QSharedPointer<ObjectLevel> level = levels.value(key);
    const QString className = objectClasses.value(replacement);
    if (!level)
        return;
    dropBindings(level.data(), className, removed);
    QTreeWidgetItem *group = level->groups.value(className);
    if (!group)
        return;
    clearGroupRows(group);
    group->setData(0, ObjectRole, QVariant::fromValue(replacement));
    watchDestruction(replacement);
    populateObject(replacement);
}

void ObjectEditorTreePrivate::clearGroupRows(QTreeWidgetItem *group)
{
    rowInfos.remove(group);
    for (int i = group->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *child = group->child(i);
        const QSharedPointer<RowInfo> info = rowInfos.value(child);
        const bool dynamic = info && info->dynamic;
        if (const QSharedPointer<ObjectLevel> level = levels.value(child)) {
            const QList<QObject *> shown = level->objectsByClass.values();
            for (QObject *obj : shown)
                leaveLevel(obj, child);
        }
        rowInfos.remove(child);
        if (child->childCount() > 0)
            clearGroupRows(child);
        if (dynamic) {
            discardRow(child);
            delete child;
        }
    }
}

namespace {

int destroyedSignalIndex()
{
    static const int index = QObject::staticMetaObject.indexOfSignal("destroyed(QObject*)");
    return index;
}

int removeSlotIndex()
{
    static const int index = ObjectEditorTree::staticMetaObject.indexOfSlot("removeObject(QObject*)");
    return index;
}

} // namespace

void ObjectEditorTreePrivate::watchDestruction(QObject *obj)
{
    QMetaObject::connect(obj, destroyedSignalIndex(), tree, removeSlotIndex(),
                         Qt::UniqueConnection);
}

void ObjectEditorTreePrivate::unwatchDestruction(QObject *obj)
{
    QMetaObject::disconnect(obj, destroyedSignalIndex(), tree, removeSlotIndex());
}

void ObjectEditorTreePrivate::disconnectAll()
{
    // An object holds its destroyed() connection; those shown in a group's
    // rows also hold their properties' change signals. Only the latter are
    // gone through signal by signal, the others have the one connection
    // taken.
    QSet<QObject *> bound;
    for (const auto &level : qAsConst(levels)) {
        for (NotifyBinding *binding : qAsConst(level->bindings)) {
            if (binding->sender)
                bound.insert(binding->sender.data());
        }
    }
    // Taken in the order of their addresses: objects made one after the
    // other lie close together, and so do their connections, which the
    // order of the table would visit at random across the heap.
    std::vector<QObject *> shown;
    shown.reserve(size_t(objectClasses.size()));
    objectClasses.forEach([&shown](const QObject *key, const QString &) {
        shown.push_back(const_cast<QObject *>(key));
    });
    std::sort(shown.begin(), shown.end(), std::less<QObject *>());
    for (QObject *obj : shown) {
        if (bound.contains(obj))
            QObject::disconnect(obj, nullptr, tree, nullptr);
        else
            unwatchDestruction(obj);
    }
}

void ObjectEditorTreePrivate::clear()
{
    tree->setCurrentItem(nullptr);
    // The shown objects keep no connection to the tree.
    disconnectAll();
    for (const auto &level : qAsConst(levels))
        qDeleteAll(level->bindings);
    if (buttonPanel) {
        buttonPanel->removeEventFilter(this);
        buttonPanel = nullptr;
    }
    tree->QTreeWidget::clear();
    levels.clear();
    objectLevels.clear();
    objectClasses.clear();
    rowInfos.clear();
    addedOrder.clear();
}
