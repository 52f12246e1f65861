// The controller's object tree.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QList>
#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <utility>

KAV_EDITOR_BEGIN

// The object tree: a tree widget that selects many entries in one change of
// its selection.
class KAV_EDITOR_EXPORT ObjectsTree : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;
    // Selects the entries' rows; with clear, the selection before goes.
    void selectItems(const QList<QTreeWidgetItem *> &items, bool clear);
};

// An entry of the object tree that stands for a network object. The entry
// keeps its object itself: going from an entry to its object reads the entry,
// which whoever asks has at hand, and no table over every entry of the tree
// (in a large network each look-up of such a table is a walk through memory
// that no cache holds).
class ObjectTreeEntry : public QTreeWidgetItem
{
public:
    enum { Type = QTreeWidgetItem::UserType + 1 };

    explicit ObjectTreeEntry(const QStringList &texts) : QTreeWidgetItem(texts, Type) {}
    ObjectTreeEntry(QTreeWidgetItem *parent, const QStringList &texts)
        : QTreeWidgetItem(parent, texts, Type)
    {
    }

    static ObjectTreeEntry *of(const QTreeWidgetItem *item)
    {
        return item && item->type() == Type
                   ? static_cast<ObjectTreeEntry *>(const_cast<QTreeWidgetItem *>(item))
                   : nullptr;
    }

    // The object; set and cleared through TreeEntryObjects below.
    void *object = nullptr;
};

// The objects of the tree's entries, as a table from entry to object, kept
// in the entries themselves: only object tree entries have an object.
// Entries must be live when asked about; the table is cleared when the
// entries are gone.
template <typename Object>
class TreeEntryObjects
{
public:
    Object *value(const QTreeWidgetItem *item) const
    {
        const ObjectTreeEntry *entry = ObjectTreeEntry::of(item);
        return entry ? static_cast<Object *>(entry->object) : nullptr;
    }
    bool contains(const QTreeWidgetItem *item) const { return value(item) != nullptr; }
    void insert(QTreeWidgetItem *item, Object *object)
    {
        ObjectTreeEntry *entry = ObjectTreeEntry::of(item);
        Q_ASSERT_X(entry, "TreeEntryObjects::insert", "not an object tree entry");
        if (!entry || !object)
            return;
        if (!entry->object)
            ++m_entered;
        entry->object = object;
    }
    Object *take(QTreeWidgetItem *item)
    {
        ObjectTreeEntry *entry = ObjectTreeEntry::of(item);
        if (!entry || !entry->object)
            return nullptr;
        --m_entered;
        return static_cast<Object *>(std::exchange(entry->object, nullptr));
    }
    bool remove(QTreeWidgetItem *item) { return take(item) != nullptr; }
    int size() const { return m_entered; }
    bool isEmpty() const { return m_entered == 0; }
    // Forgets every object; the entries that held one are gone by then.
    void clear() { m_entered = 0; }

private:
    int m_entered = 0;
};

KAV_EDITOR_END
