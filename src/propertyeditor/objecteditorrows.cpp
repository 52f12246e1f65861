// Rows of the property tree: groups per class, property and dynamic-property
// rows, container entries built on expansion, flag-key and coordinate rows.
#include "objecteditortree_p.h"

#include <QBrush>
#include <QColor>
#include <QPoint>
#include <QPointF>

#include <algorithm>
#include <utility>

namespace {

// What a row opens into, kept in column 0: the object pointer of a group or object row, or the
// list or map of a container row, from which _q_itemExpanded() builds the rows below.
const int ObjectRole = Qt::UserRole + 1;
// Whether the entries of a container row may be edited; kept because the entries are built only
// later, on expansion.
const int EditableRole = Qt::UserRole + 2;

// Covers plain QObject pointers as well as registered pointers to derived classes, which have type
// ids of their own but carry the PointerToQObject flag.
bool isObjectPointer(const QVariant &value)
{
    return value.userType() == QMetaType::QObjectStar
           || (QMetaType::typeFlags(value.userType()) & QMetaType::PointerToQObject);
}

bool isScalarType(int type)
{
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
        return true;
    default:
        return false;
    }
}

// A colour row shows a value that converts to a colour as the colour.
QVariant shownColor(const QVariant &value)
{
    if (value.userType() != QMetaType::QColor && value.canConvert<QColor>())
        return QVariant::fromValue(value.value<QColor>());
    return value;
}

bool isEmptyContainer(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QVariantMap:
        return value.toMap().isEmpty();
    case QMetaType::QStringList:
        return value.toStringList().isEmpty();
    default:
        return value.toList().isEmpty();
    }
}

} // namespace

int propertyViewInt(const QVariant &value)
{
    const int type = value.userType();
    const QMetaType::TypeFlags flags = QMetaType::typeFlags(type);
    // Registered enumerations and flags: read the stored integer. A QFlags
    // type registered on its first use carries no enumeration mark, and no
    // conversion to int: a plain user type that does not convert is read so
    // too (the callers ask only for values of enumeration and flag rows).
    const bool plainUserType = type >= QMetaType::User && !value.canConvert<int>()
                               && !(flags & (QMetaType::NeedsConstruction
                                             | QMetaType::PointerToQObject
                                             | QMetaType::PointerToGadget | QMetaType::IsGadget));
    if ((flags & QMetaType::IsEnumeration) || plainUserType) {
        // The storage must be read at the width of the type, or bytes beyond the value would be
        // taken in. Reading is signed: a one-byte value with all bits set gives -1. An eight-byte
        // value is narrowed, since the result is an int.
        switch (QMetaType::sizeOf(value.userType())) {
        case 1:
            return *static_cast<const qint8 *>(value.constData());
        case 2:
            return *static_cast<const qint16 *>(value.constData());
        case 8:
            return int(*static_cast<const qint64 *>(value.constData()));
        default:
            return *static_cast<const qint32 *>(value.constData());
        }
    }
    return value.toInt();
}

// ---------------------------------------------------------------------------

namespace {

// Closes the holes of an array of objects when they outnumber the objects,
// renumbering the table of places; trailing holes go at once.
void compactObjects(std::vector<QObject *> &objects, ObjectPlaces &places)
{
    // Popping trailing holes keeps the last element an object whenever any is left, which
    // ClassObjects::value() relies on.
    while (!objects.empty() && !objects.back())
        objects.pop_back();
    // Short arrays are left alone, and longer ones until more than half is holes: 100 slots with
    // 50 objects stay, with 49 they are closed up. As a pass drops more than half of the slots,
    // its cost is spread over the removals before it.
    if (objects.size() < 64 || objects.size() <= 2 * size_t(places.size()))
        return;
    size_t to = 0;
    for (QObject *obj : objects) {
        if (!obj)
            continue;
        places.insert(obj, int(to));
        objects[to++] = obj;
    }
    objects.resize(to);
}

} // namespace

// Adds an object at the end of its class. Returns false for one already there, which keeps its
// place. A class entry made by the lookup does not stay empty, since a new class cannot hold the
// object yet.
bool ClassObjects::insert(const QString &className, QObject *obj)
{
    Class &cls = m_classes[className];
    if (cls.places.contains(obj))
        return false;
    cls.places.insert(obj, int(cls.objects.size()));
    cls.objects.push_back(obj);
    return true;
}

// A removed object leaves a null hole, so the places of the others stay valid without shifting the
// array. Returns false when the class or the object is not recorded.
bool ClassObjects::remove(const QString &className, QObject *obj)
{
    const auto it = m_classes.find(className);
    if (it == m_classes.end())
        return false;
    Class &cls = it->second;
    const int place = cls.places.value(obj, -1);
    if (place < 0)
        return false;
    cls.objects[size_t(place)] = nullptr;
    cls.places.remove(obj);
    // A class goes with its last object: contains() is a mere lookup of the class, and value()
    // takes the last element without checking for an empty array.
    if (cls.places.isEmpty()) {
        m_classes.erase(it);
        return true;
    }
    compactObjects(cls.objects, cls.places);
    return true;
}

bool ClassObjects::contains(const QString &className) const
{
    return m_classes.find(className) != m_classes.end();
}

bool ClassObjects::containsObject(QObject *obj) const
{
    for (const auto &entry : m_classes) {
        if (entry.second.places.contains(obj))
            return true;
    }
    return false;
}

// Counted from the places, since the array may contain holes.
int ClassObjects::count(const QString &className) const
{
    const auto it = m_classes.find(className);
    return it == m_classes.end() ? 0 : it->second.places.size();
}

// The object added last among those still there; null when the class has none.
QObject *ClassObjects::value(const QString &className) const
{
    const auto it = m_classes.find(className);
    return it == m_classes.end() ? nullptr : it->second.objects.back();
}

// Newest first, in step with value(), whose result is the first element here; holes are skipped.
QList<QObject *> ClassObjects::values(const QString &className) const
{
    QList<QObject *> result;
    const auto it = m_classes.find(className);
    if (it != m_classes.end()) {
        result.reserve(int(it->second.places.size()));
        const std::vector<QObject *> &objects = it->second.objects;
        for (auto obj = objects.crbegin(); obj != objects.crend(); ++obj) {
            if (*obj)
                result.append(*obj);
        }
    }
    return result;
}

QList<QObject *> ClassObjects::values() const
{
    QList<QObject *> result;
    for (const auto &entry : m_classes) {
        const std::vector<QObject *> &objects = entry.second.objects;
        for (auto obj = objects.crbegin(); obj != objects.crend(); ++obj) {
            if (*obj)
                result.append(*obj);
        }
    }
    return result;
}

// An object appended again keeps its place, so the list stays in the order of addition.
void AddedObjects::append(QObject *obj)
{
    if (m_places.contains(obj))
        return;
    m_places.insert(obj, int(m_list.size()));
    m_list.push_back(obj);
}

// Leaves a hole as ClassObjects::remove() does, so readers of the list must expect null entries,
// as objects() does. An unknown object is ignored.
void AddedObjects::remove(QObject *obj)
{
    const int place = m_places.value(obj, -1);
    if (place < 0)
        return;
    m_list[size_t(place)] = nullptr;
    m_places.remove(obj);
    compactObjects(m_list, m_places);
}

void AddedObjects::clear()
{
    m_list.clear();
    m_list.shrink_to_fit();
    m_places.clear();
}

void AddedObjects::reserve(int n)
{
    m_places.reserve(n);
    m_list.reserve(size_t(n));
}

// ---------------------------------------------------------------------------

QSharedPointer<RowInfo> ObjectEditorTreePrivate::rowInfo(const QTreeWidgetItem *row) const
{
    return rowInfos.value(row);
}

// A "type" entry in nameEditorProperties for the property's name wins over the declared type. The
// result may be 0, in which case the callers take the type from the property's current value.
int ObjectEditorTreePrivate::resolvedType(const QMetaProperty &property) const
{
    const auto settings = nameEditorProperties.constFind(QString::fromLatin1(property.name()));
    if (settings != nameEditorProperties.constEnd() && settings->contains(QStringLiteral("type")))
        return int(settings->value(QStringLiteral("type")).toUInt());
    return int(property.type());
}

// Makes the record of a property row once; a row that has one gets it back as it is, so filling a
// group again changes neither type nor writability.
QSharedPointer<RowInfo> ObjectEditorTreePrivate::createPropertyRowInfo(const QMetaProperty &property,
                                                                       QObject *obj,
                                                                       QTreeWidgetItem *row)
{
    QSharedPointer<RowInfo> info = rowInfos.value(row);
    if (info)
        return info;
    info.reset(new RowInfo);
    info->metaProperty = property;
    info->enumerator = property.enumerator();
    info->writable = property.isWritable();
    info->type = resolvedType(property);
    if (info->type == 0) {
        const QVariant value = obj->property(property.name());
        info->type = value.userType();
        info->typeName = QString::fromLatin1(value.typeName());
    } else {
        info->typeName = QString::fromLatin1(QVariant::typeToName(info->type));
    }
    if (property.isFlagType()) {
        // Joins all key values and looks for a key equal to the union. With keys 1, 2, 4 and 7,
        // allMask is 7 and allKeyIndex is 3; with 1, 2 and 4 no key matches and allKeyIndex keeps
        // its initial value. updateChildRows() treats the key found here apart from the others.
        const QMetaEnum keys = property.enumerator();
        for (int i = 0; i < keys.keyCount(); ++i)
            info->allMask |= keys.value(i);
        for (int i = 0; i < keys.keyCount(); ++i) {
            if (keys.value(i) == info->allMask) {
                info->allKeyIndex = i;
                break;
            }
        }
    }
    rowInfos.insert(row, info);
    return info;
}

// The counterpart for rows that need no QMetaProperty in their record: containers and their
// entries, objects, dynamic properties, flag keys and coordinates. Here too an existing record is
// returned, and the arguments then have no effect.
QSharedPointer<RowInfo> ObjectEditorTreePrivate::createRowInfo(int type, bool writable,
                                                               QTreeWidgetItem *row, bool dynamic)
{
    QSharedPointer<RowInfo> info = rowInfos.value(row);
    if (info)
        return info;
    info.reset(new RowInfo);
    info->type = type;
    info->typeName = QString::fromLatin1(QVariant::typeToName(type));
    info->writable = writable;
    info->dynamic = dynamic;
    rowInfos.insert(row, info);
    return info;
}

// A row with a writable record can be edited; any other row is shown in
// light grey.
void ObjectEditorTreePrivate::markRow(QTreeWidgetItem *row, bool isNew) const
{
    // Flags and colours are set once, when the row is made, and stay over later refills. The
    // record has to exist by now: a row without one counts as read-only.
    if (!isNew)
        return;
    const QSharedPointer<RowInfo> info = rowInfos.value(row);
    if (info && info->writable) {
        row->setFlags(row->flags() | Qt::ItemIsEditable);
    } else {
        for (int column = 0; column < 3; ++column)
            row->setForeground(column, QBrush(Qt::lightGray));
    }
}

// ---------------------------------------------------------------------------

void ObjectEditorTreePrivate::addObject(QObject *obj)
{
    // Null and an object already shown are ignored. The object is recorded in the tables before
    // populateObject() runs, because that finds its level, class and group through them.
    if (!obj || objectLevels.contains(obj))
        return;
    QTreeWidgetItem *top = tree->headerItem();
    QSharedPointer<ObjectLevel> &level = levels[top];
    if (!level)
        level.reset(new ObjectLevel);
    const QString className = classNameOf(obj);
    objectLevels.insert(obj, top);
    objectClasses.insert(obj, className);
    level->objectsByClass.insert(className, obj);
    addedOrder.append(obj);
    watchDestruction(obj);

    // While a class has a group, a further object of it gets no rows of its own; it is recorded
    // and counted in the title.
    if (QTreeWidgetItem *group = level->groups.value(className)) {
        updateGroupTitle(group, className);
        return;
    }
    auto *group = new QTreeWidgetItem(QStringList(dn(className)));
    group->setData(0, Qt::UserRole, className);
    group->setData(0, ObjectRole, QVariant::fromValue(obj));
    level->groups.insert(className, group);
    {
        ItemChangedGuard guard(this);
        tree->addTopLevelItem(group);
    }
    populateObject(obj);
    group->setExpanded(true);
}

QString ObjectEditorTreePrivate::classNameOf(const QObject *obj)
{
    const QMetaObject *meta = obj->metaObject();
    auto it = classNames.find(meta);
    if (it == classNames.end())
        it = classNames.insert(meta, QString::fromLatin1(meta->className()));
    return it.value();
}

// Batches nest: between the outermost beginBatch() and its endBatch(), updateGroupTitle() only
// notes the titles to set, so a group that gains many objects gets its title once.
void ObjectEditorTreePrivate::beginBatch()
{
    ++batchDepth;
}

void ObjectEditorTreePrivate::endBatch()
{
    if (--batchDepth > 0)
        return;
    // The notes are taken over and the members emptied before a title is set. batchDepth is no
    // longer above 0 by then, so updateGroupTitle() writes the text instead of noting it again.
    const QList<QPair<QTreeWidgetItem *, QString>> pending = std::move(pendingTitles);
    pendingTitles.clear();
    pendingTitleSet.clear();
    // A group may have gone, or another taken its place, during the batch:
    // each title is set on the group its level has now.
    for (const auto &entry : pending) {
        const QSharedPointer<ObjectLevel> level = levels.value(entry.first);
        if (QTreeWidgetItem *group = level ? level->groups.value(entry.second) : nullptr)
            updateGroupTitle(group, entry.second);
    }
}

QList<QObject *> ObjectEditorTreePrivate::objects() const
{
    QList<QObject *> result;
    QTreeWidgetItem *top = tree->headerItem();
    // Without an expanded object row every object added is shown at the top
    // level only, and none needs to be looked up.
    const bool topOnly = levels.size() == 1 && levels.contains(top);
    result.reserve(addedOrder.size());
    for (QObject *obj : addedOrder.list()) {
        if (obj && (topOnly || objectLevels.value(obj) == top))
            result.append(obj);
    }
    return result;
}

// An expanded object row is the key of its level and a group in it at once. Any other group is
// found one step up, where a top-level one has no parent and belongs to the header item.
QTreeWidgetItem *ObjectEditorTreePrivate::levelKeyOfGroup(QTreeWidgetItem *group) const
{
    if (levels.contains(group))
        return group;
    return group->parent() ? group->parent() : tree->headerItem();
}

void ObjectEditorTreePrivate::updateGroupTitle(QTreeWidgetItem *group, const QString &className)
{
    QTreeWidgetItem *key = levelKeyOfGroup(group);
    // What is noted is the level key and the class rather than the group, which may be deleted
    // before the batch ends. The list keeps the order and the set drops repeats; the comparison
    // with the last entry saves a lookup in a run of one class.
    if (batchDepth > 0) {
        const QPair<QTreeWidgetItem *, QString> entry(key, className);
        // Objects of a batch mostly come class by class.
        if (!pendingTitles.isEmpty() && pendingTitles.constLast() == entry)
            return;
        if (!pendingTitleSet.contains(entry)) {
            pendingTitleSet.insert(entry);
            pendingTitles.append(entry);
        }
        return;
    }
    const QSharedPointer<ObjectLevel> level = levels.value(key);
    // The count comes from the level, so three objects give " (3)" after the class name, and a
    // single one gives no number.
    const int n = level ? level->objectsByClass.count(className) : 0;
    if (n > 1)
        group->setText(0, dn(className) + QStringLiteral(" (") + QString::number(n)
                              + QLatin1Char(')'));
    else
        group->setText(0, dn(className));
}

// Number of rows the class's properties take in a group; unreadable ones have none. It is also the
// index of the first dynamic row: with 6 properties, one of them unreadable, rows 0 to 4 belong to
// the class and dynamic rows start at 5. Code that makes or skips property rows has to count by
// the same rule.
int ObjectEditorTreePrivate::metaRowCount(const QMetaObject *meta)
{
    int count = 0;
    for (int i = 0; i < meta->propertyCount(); ++i) {
        if (meta->property(i).isReadable())
            ++count;
    }
    return count;
}

// Fills the rows of the object in each level where its group shows it, or refreshes them if they
// are there. Rows are matched with properties by position, so the loop over the meta object has to
// skip the same properties as metaRowCount().
void ObjectEditorTreePrivate::populateObject(QObject *obj)
{
    if (!obj)
        return;
    ItemChangedGuard guard(this);
    const QMetaObject *meta = obj->metaObject();
    const QString className = objectClasses.value(obj, QString::fromLatin1(meta->className()));
    const QList<QTreeWidgetItem *> keys = objectLevels.values(obj);
    for (QTreeWidgetItem *key : keys) {
        const QSharedPointer<ObjectLevel> level = levels.value(key);
        if (!level)
            continue;
        QTreeWidgetItem *group = level->groups.value(className);
        // A group shows the values of one object of its class.
        if (!group || qvariant_cast<QObject *>(group->data(0, ObjectRole)) != obj)
            continue;
        // The rows are registered anew below.
        dropBindings(level.data(), className, obj);

        const int rowCount = metaRowCount(meta);
        // Recorded dynamic rows are removed here and made again at the end, from the names the
        // object has then. Going backwards keeps the indexes still to come valid.
        for (int i = group->childCount() - 1; i >= rowCount; --i) {
            QTreeWidgetItem *child = group->child(i);
            const QSharedPointer<RowInfo> info = rowInfos.value(child);
            if (info && info->dynamic) {
                discardRow(child);
                delete child;
            }
        }

        int position = 0;
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (!property.isReadable())
                continue;
            const QString name = QString::fromLatin1(property.name());
            // On a refill the row at this position was made for the same property. Only a new row
            // gets its texts and, in Qt::UserRole, the raw name; lookups go by that name, since
            // the shown text may be a decorated one.
            QTreeWidgetItem *row = position < group->childCount() ? group->child(position) : nullptr;
            ++position;
            const bool isNew = !row;
            int type = resolvedType(property);
            if (isNew) {
                row = new QTreeWidgetItem(group);
                const QString special = classDecorators.value(className).value(name);
                row->setText(0, special.isEmpty() ? dn(name) : special);
                const bool fromSetting = type != int(property.type());
                row->setText(2, dn(fromSetting ? QString::fromLatin1(QVariant::typeToName(type))
                                               : QString::fromLatin1(property.typeName())));
                row->setData(0, Qt::UserRole, name);
            }
            row->setHidden(hiddenProperties.contains(name));
            QVariant value = obj->property(property.name());
            if (type == 0) {
                type = value.userType();
                row->setText(2, dn(QString::fromLatin1(value.typeName())));
            }

            // Enumerations and flags count as a user type whatever type they report, so they get a
            // record that holds their QMetaProperty and its enumerator.
            const int kind = (property.isEnumType() || property.isFlagType()) ? int(QMetaType::User)
                                                                               : type;
            bool coordinates = false;
            if (kind == int(QMetaType::User) || isScalarType(kind) || kind == QMetaType::QPoint
                || kind == QMetaType::QPointF) {
                createPropertyRowInfo(property, obj, row);
                coordinates = kind == QMetaType::QPoint || kind == QMetaType::QPointF
                              || property.isFlagType();
            } else if (kind == QMetaType::QColor) {
                value = shownColor(value);
                row->setBackground(1, QBrush(value.value<QColor>()));
                createPropertyRowInfo(property, obj, row);
            } else if (kind == QMetaType::QVariantList || kind == QMetaType::QStringList
                       || kind == QMetaType::QVariantMap) {
                createRowInfo(kind, property.isWritable(), row, false);
                setContainer(row, value, property.isWritable());
            } else if (kind == QMetaType::QObjectStar) {
                setObjectContainer(row, value);
            }
            row->setData(1, Qt::DisplayRole, value);
            if (coordinates)
                updateChildRows(row, value, QByteArray());
            markRow(row, isNew);
            registerNotification(obj, property, row, level.data(), className);
        }

        const QList<QByteArray> dynamicNames = obj->dynamicPropertyNames();
        for (const QByteArray &name : dynamicNames)
            addDynamicPropertyRow(obj, name, group);
    }
}

// Every group shows the values of one object; its rows are read again from
// that object, and only a row whose value differs is rewritten, so that an
// editor open on an unchanged row stays as the user left it. Dynamic
// properties that came or went get or lose their rows. Expanded object rows
// are levels of their own and are gone through in turn.
void ObjectEditorTreePrivate::refreshValues()
{
    ItemChangedGuard guard(this);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        refreshObjectRows(tree->topLevelItem(i));
}

void ObjectEditorTreePrivate::refreshObjectRows(QTreeWidgetItem *group)
{
    QObject *obj = qvariant_cast<QObject *>(group->data(0, ObjectRole));
    if (!obj || !objectLevels.contains(obj))
        return;
    // A row without a record shows its value and nothing under it.
    const auto show = [this](QTreeWidgetItem *row, const QVariant &value) {
        if (value == row->data(1, Qt::DisplayRole))
            return;
        if (rowInfos.contains(row))
            refreshRow(row, value);
        else
            row->setData(1, Qt::DisplayRole, value);
    };
    // The rows of the class's properties come first, in their order; the
    // rows of dynamic properties follow.
    const int rowCount = std::min(metaRowCount(obj->metaObject()), group->childCount());
    for (int i = 0; i < rowCount; ++i) {
        QTreeWidgetItem *row = group->child(i);
        const QByteArray name = row->data(0, Qt::UserRole).toByteArray();
        const QSharedPointer<RowInfo> info = rowInfos.value(row);
        QVariant value = obj->property(name.constData());
        if (info && info->type == QMetaType::QColor)
            value = shownColor(value);
        if (!info || info->type != QMetaType::QObjectStar) {
            show(row, value);
            continue;
        }
        // Done before the recursion below, so that it goes through the rows of the new object and
        // not those of the old one.
        if (value != row->data(1, Qt::DisplayRole)) {
            setObjectContainer(row, value);
            row->setData(1, Qt::DisplayRole, value);
        }
        if (levels.contains(row))
            refreshObjectRows(row);
    }

    const QList<QByteArray> dynamicNames = obj->dynamicPropertyNames();
    // Rows of names the object no longer has go first, from the end, so that a deletion does not
    // shift rows still to be checked. What remains is then updated or completed by name.
    for (int i = group->childCount() - 1; i >= rowCount; --i) {
        QTreeWidgetItem *row = group->child(i);
        if (!dynamicNames.contains(row->data(0, Qt::UserRole).toByteArray())) {
            discardRow(row);
            delete row;
        }
    }
    for (const QByteArray &name : dynamicNames) {
        QTreeWidgetItem *row = nullptr;
        for (int i = rowCount; i < group->childCount() && !row; ++i) {
            if (group->child(i)->data(0, Qt::UserRole).toByteArray() == name)
                row = group->child(i);
        }
        if (row)
            show(row, obj->property(name.constData()));
        else
            addDynamicPropertyRow(obj, name, group);
    }
}

// List and map values: the entries are built when the row is expanded.
void ObjectEditorTreePrivate::setContainer(QTreeWidgetItem *row, const QVariant &value,
                                           bool editable)
{
    ItemChangedGuard guard(this);
    takeChildRows(row);
    if (!isEmptyContainer(value)) {
        row->setData(0, ObjectRole, value);
        row->setData(0, EditableRole, editable);
        row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        // A row that is already open does not get expanded again by the user, so the signal is
        // emitted by hand to have its entries rebuilt.
        if (row->isExpanded())
            emit tree->itemExpanded(row);
    } else {
        row->setData(0, ObjectRole, QVariant());
        row->setData(0, EditableRole, QVariant());
        row->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    }
}

// An object value: its rows form a level of their own once the row is
// expanded.
void ObjectEditorTreePrivate::setObjectContainer(QTreeWidgetItem *row, const QVariant &value)
{
    ItemChangedGuard guard(this);
    QObject *object = isObjectPointer(value) ? qvariant_cast<QObject *>(value) : nullptr;
    if (const QSharedPointer<ObjectLevel> level = levels.value(row)) {
        // Still showing the same object: its own notifications keep its rows.
        if (object && level->objectsByClass.containsObject(object)) {
            createRowInfo(QMetaType::QObjectStar, true, row, false);
            return;
        }
        // Another object, or none, takes the place of the one shown, so the old one leaves the
        // level before its rows are deleted. values() returns a list of its own, so the loop does
        // not depend on the level staying unchanged.
        const QList<QObject *> shown = level->objectsByClass.values();
        for (QObject *old : shown)
            leaveLevel(old, row);
    }
    createRowInfo(QMetaType::QObjectStar, true, row, false);
    takeChildRows(row);
    if (!object) {
        row->setData(0, ObjectRole, QVariant());
        row->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        return;
    }
    // The type column names the actual class of the object, which may be derived from the declared
    // one.
    row->setText(2, dn(QString::fromLatin1(object->metaObject()->className())));
    row->setData(0, ObjectRole, QVariant::fromValue(object));
    row->setData(0, EditableRole, true);
    row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    if (row->isExpanded())
        emit tree->itemExpanded(row);
}

void ObjectEditorTreePrivate::addDynamicPropertyRow(QObject *obj, const QByteArray &name,
                                                    QTreeWidgetItem *group)
{
    ItemChangedGuard guard(this);
    QVariant value = obj->property(name.constData());
    const QString shownName = QString::fromUtf8(name);
    // A row is searched by raw name, only behind the class's property rows, and reused if found,
    // so a second call for the same name does not add a second row.
    const int rowCount = metaRowCount(obj->metaObject());
    QTreeWidgetItem *row = nullptr;
    for (int i = rowCount; i < group->childCount() && !row; ++i) {
        if (group->child(i)->data(0, Qt::UserRole).toByteArray() == name)
            row = group->child(i);
    }
    const bool isNew = !row;
    if (isNew) {
        row = new QTreeWidgetItem(group);
        row->setText(0, dn(shownName));
        row->setText(2, dn(QString::fromLatin1(value.typeName())));
        row->setData(0, Qt::UserRole, name);
    }
    row->setHidden(hiddenProperties.contains(shownName));

    const int type = value.userType();
    bool coordinates = false;
    if (isScalarType(type)) {
        // The last argument marks the row as dynamic, which is what lets the context menu offer
        // its removal and removeDynamicPropertyRow() accept it. It is writable, as a dynamic
        // property has no read-only form.
        createRowInfo(type, true, row, true);
    } else if (type == QMetaType::QVariantMap || type == QMetaType::QVariantList
               || type == QMetaType::QStringList) {
        createRowInfo(type, true, row, true);
        setContainer(row, value, true);
    } else if (type == QMetaType::QPoint || type == QMetaType::QPointF) {
        row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        createRowInfo(type, true, row, true);
        coordinates = true;
    } else if (type == QMetaType::QColor) {
        row->setBackground(1, QBrush(value.value<QColor>()));
        createRowInfo(type, true, row, true);
    }
    row->setData(1, Qt::DisplayRole, value);
    // The name is passed along because the record of a dynamic row has no QMetaProperty to take it
    // from.
    if (coordinates)
        updateChildRows(row, value, name);
    markRow(row, isNew);
}

// Brings the rows below a flag or point row in line with a value, creating them the first time and
// reusing them later. For other types just the value is set, and without a record nothing happens.
void ObjectEditorTreePrivate::updateChildRows(QTreeWidgetItem *row, const QVariant &value,
                                              QByteArray name)
{
    ItemChangedGuard guard(this);
    const QSharedPointer<RowInfo> info = rowInfos.value(row);
    if (!info)
        return;
    row->setData(1, Qt::DisplayRole, value);
    if (name.isEmpty())
        name = QByteArray(info->metaProperty.name());

    if (info->metaProperty.isFlagType()) {
        const QMetaEnum keys = info->enumerator;
        const int v = propertyViewInt(value);
        for (int i = 0; i < keys.keyCount(); ++i) {
            const bool isNew = i >= row->childCount();
            QTreeWidgetItem *child = isNew ? new QTreeWidgetItem(row) : row->child(i);
            const int k = keys.value(i);
            // A key is checked when all its bits are set in the value: key 3 is checked for 7 but
            // not for 1. Key 0 would pass this test for every value, so it is checked for 0 only.
            // The key that covers the whole mask needs equality: with allMask 7, the value 15
            // leaves it unchecked.
            bool checked = (k & v) == k;
            if (k == 0)
                checked = v == 0;
            if (i == info->allKeyIndex)
                checked = v == info->allMask;
            child->setText(0, dn(QString::fromLatin1(keys.key(i))));
            child->setData(0, Qt::UserRole, name);
            child->setData(1, Qt::UserRole, k);
            child->setData(1, Qt::DisplayRole, checked);
            createRowInfo(QMetaType::Bool, info->metaProperty.isWritable(), child, false);
            if (isNew) {
                if (info->writable)
                    child->setFlags(child->flags() | Qt::ItemIsEditable);
                else
                    for (int column = 0; column < 3; ++column)
                        child->setForeground(column, QBrush(Qt::lightGray));
            }
        }
        return;
    }

    if (info->type != QMetaType::QPoint && info->type != QMetaType::QPointF)
        return;
    const bool integral = info->type == QMetaType::QPoint;
    // The child count in the label is read before the new child joins the row, so the first one is
    // named x and the second y.
    while (row->childCount() < 2) {
        auto *child = new QTreeWidgetItem(row, QStringList(QString::fromLatin1(
                                                    row->childCount() == 0 ? "x" : "y")));
        child->setData(0, Qt::UserRole, name);
        createRowInfo(integral ? QMetaType::Int : QMetaType::Double, info->writable, child, false);
        if (info->writable)
            child->setFlags(child->flags() | Qt::ItemIsEditable);
        else
            for (int column = 0; column < 3; ++column)
                child->setForeground(column, QBrush(Qt::lightGray));
    }
    if (integral) {
        const QPoint point = value.toPoint();
        row->child(0)->setData(1, Qt::DisplayRole, point.x());
        row->child(1)->setData(1, Qt::DisplayRole, point.y());
    } else {
        const QPointF point = value.toPointF();
        row->child(0)->setData(1, Qt::DisplayRole, point.x());
        row->child(1)->setData(1, Qt::DisplayRole, point.y());
    }
}

void ObjectEditorTreePrivate::_q_itemExpanded(QTreeWidgetItem *row)
{
    // Rows are built once: a row with children is already filled, and a row without a parent is a
    // class group, which addObject() has filled itself.
    if (!row || row->childCount() > 0 || !row->parent())
        return;
    ItemChangedGuard guard(this);
    const QVariant value = row->data(0, ObjectRole);
    const bool editable = row->data(0, EditableRole).toBool();
    const int type = value.userType();
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        // toList() turns the strings of a QStringList into variants, so one loop serves both list
        // types. Labels count from 1: three entries become [1], [2] and [3].
        const QVariantList entries = value.toList();
        for (int n = 0; n < entries.size(); ++n)
            fillEntryRow(entries.at(n), editable, new QTreeWidgetItem(row),
                         QStringLiteral("[%1]").arg(n + 1));
    } else if (type == QMetaType::QVariantMap) {
        const QVariantMap entries = value.toMap();
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            fillEntryRow(it.value(), editable, new QTreeWidgetItem(row), it.key());
    } else if (isObjectPointer(value)) {
        QObject *object = qvariant_cast<QObject *>(value);
        if (!object || levels.contains(row))
            return;
        // The row becomes the key of a new level and a group in it, so the object's properties
        // stand directly under it. The tables are filled before populateObject(), which reaches
        // the row through them and checks that its ObjectRole holds this object.
        QSharedPointer<ObjectLevel> level(new ObjectLevel);
        const QString className = QString::fromLatin1(object->metaObject()->className());
        levels.insert(row, level);
        objectLevels.insert(object, row);
        objectClasses.insert(object, className);
        level->objectsByClass.insert(className, object);
        level->groups.insert(className, row);
        watchDestruction(object);
        populateObject(object);
    }
}

void ObjectEditorTreePrivate::fillEntryRow(const QVariant &entry, bool editable,
                                           QTreeWidgetItem *row, const QString &label)
{
    ItemChangedGuard guard(this);
    row->setText(0, label);
    row->setText(2, dn(QString::fromLatin1(entry.typeName())));
    if (editable)
        row->setFlags(row->flags() | Qt::ItemIsEditable);
    const int type = entry.userType();
    bool coordinates = false;
    if (isScalarType(type) || type == QMetaType::QPoint || type == QMetaType::QPointF
        || type == QMetaType::QColor) {
        if (type == QMetaType::QColor)
            row->setBackground(1, QBrush(entry.value<QColor>()));
        // The label serves as the name of the entry, for example [2] or a map key, where a
        // property row keeps the name of its property.
        row->setData(0, Qt::UserRole, label);
        createRowInfo(type, editable, row, false);
        coordinates = type == QMetaType::QPoint || type == QMetaType::QPointF;
    } else if (type == QMetaType::QVariantMap || type == QMetaType::QVariantList) {
        createRowInfo(type, editable, row, false);
        if (!isEmptyContainer(entry)) {
            // Kept for _q_itemExpanded(), so that nested containers are built one level at a time,
            // as they are opened.
            row->setData(0, ObjectRole, entry);
            row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
    } else if (isObjectPointer(entry)) {
        createRowInfo(QMetaType::QObjectStar, editable, row, false);
        if (qvariant_cast<QObject *>(entry)) {
            row->setData(0, ObjectRole, entry);
            row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
    }
    row->setData(1, Qt::DisplayRole, entry);
    if (coordinates)
        updateChildRows(row, entry, QByteArray());
    const QSharedPointer<RowInfo> info = rowInfos.value(row);
    if (!info || !info->writable)
        for (int column = 0; column < 3; ++column)
            row->setForeground(column, QBrush(Qt::lightGray));
}

// ---------------------------------------------------------------------------
// Rows leaving the tree.

// Deletes the rows under a row, with everything recorded for them.
void ObjectEditorTreePrivate::takeChildRows(QTreeWidgetItem *row)
{
    // Records and levels are dropped while the rows are still in the tree, where discardRow() can
    // look up their item widgets; only then are they taken off and deleted.
    for (int i = row->childCount() - 1; i >= 0; --i)
        discardRow(row->child(i));
    // Taken off together: a child deleted on its own is looked for in its
    // parent's list from the front, for every child of a long list.
    qDeleteAll(row->takeChildren());
}

// Forgets a row that is about to be deleted and the rows under it: their
// records, and the objects shown in levels they are keys of.
void ObjectEditorTreePrivate::discardRow(QTreeWidgetItem *row)
{
    for (int i = row->childCount() - 1; i >= 0; --i)
        discardRow(row->child(i));
    if (const QSharedPointer<ObjectLevel> level = levels.value(row)) {
        const QList<QObject *> shown = level->objectsByClass.values();
        for (QObject *obj : shown)
            leaveLevel(obj, row);
    }
    // The view owns an item widget and deletes it along with its row, so the pointer is reset to
    // keep it from dangling, and the panel's events are no longer filtered here.
    if (buttonPanel && tree->itemWidget(row, 1) == buttonPanel) {
        buttonPanel->removeEventFilter(this);
        buttonPanel = nullptr;
    }
    // Records are keyed by the row's address. One left behind could be taken for that of a later
    // row allocated at the same address, since createRowInfo() returns an existing record
    // unchanged.
    rowInfos.remove(row);
}
