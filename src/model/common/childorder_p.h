// The order of a network's direct children by number, shared by both model
// generations: each child gets the next number when it arrives, and QObject
// appends an arriving child to the child list, so the numbers ascend along
// that list. A child's place on the list is then found by a binary search
// instead of QObject's search from the front, which goes over the whole
// network (hundreds of thousands of children) for every object deleted.
#pragma once

#include "geometry/kernel/opentable.h"

#include <QObject>

#include <vector>

KAV_GENERATION_BEGIN

// Numbers by child in one open-addressed array (the shared slot table of
// geometry/kernel/opentable.h): a look-up reads one slot (mostly one line of
// the cache) where a node-based table reads a bucket and a node elsewhere on
// the heap, and no child costs a block of the heap of its own. A network's
// searches look up numbers of removed children in a table of every child,
// far larger than any cache.
class ChildNumbers
{
public:
    bool value(const QObject *child, quint64 *number) const;
    quint64 value(const QObject *child) const
    {
        quint64 number = 0;
        value(child, &number);
        return number;
    }
    bool contains(const QObject *child) const { return child && value(child, nullptr); }
    // Sets the number of child, adding child when it has none.
    void insert(const QObject *child, quint64 number);
    bool remove(const QObject *child);
    void reserve(int n) { m_table.reserve(n); }
    void clear() { m_table.clear(); }
    int size() const { return m_table.size(); }
    bool isEmpty() const { return m_table.isEmpty(); }

private:
    struct Slot
    {
        const QObject *key = nullptr;
        quint64 number = 0;
    };
    // A null key is a free slot.
    struct Traits
    {
        static bool used(const Slot &slot) { return slot.key != nullptr; }
        static const QObject *key(const Slot &slot) { return slot.key; }
        static size_t hash(const QObject *child)
        {
            return KavKernel::mixedHash(quint64(quintptr(child)));
        }
    };
    KavKernel::OpenTable<Slot, Traits> m_table;
};

class ChildOrder
{
public:
    // A child arrived at the end of the list.
    void added(const QObject *child) { m_numbers.insert(child, ++m_next); }
    void removed(const QObject *child);
    void clear();
    // Numbers the children of the list afresh, in its order, with room
    // between two numbers for children placed between them later.
    void renumber(const QObjectList &children);
    // The count children from first on took their places on the list (each
    // of them with no number, or with one it had elsewhere): they get
    // numbers between those of their neighbours, or the list is numbered
    // afresh when there is no room.
    void placed(const QObjectList &children, int first, int count);
    // The number of a child; false when it has none.
    bool number(const QObject *child, quint64 *value) const;
    // The index of child on children, the list these numbers describe; -1
    // when the numbers do not tell it (a child without a number on the way
    // ends the search).
    int indexOf(const QObjectList &children, const QObject *child) const;
    // Called for a child of parent on its way out, before QObject's
    // destructor takes it off the parent's child list: puts its entry first
    // on that list, where QObject's search from the front finds it at once.
    // The order of the other children is kept, so that their numbers still
    // ascend, and the removal and its child event stay QObject's own. Only
    // the child's destroyed() signal may run between this and the removal.
    // During a removal, the child changes places with the first going
    // child instead, so that nothing else on the list moves.
    void moveFirst(QObject *parent, const QObject *child);

    // A removal of many children: those of going that are children of
    // parent move to the front of its list in one pass (the going ones in
    // their order, the others in theirs), where each is found and taken off
    // without moving the rest of the list. Going children may leave in any
    // order; those still there when the removal ends go back to their
    // places. One removal at a time; a second begin while one is open does
    // nothing and returns false.
    bool beginRemoval(QObject *parent, const QObjectList &going);
    void endRemoval();
    bool removing() const { return m_parent != nullptr; }

private:
    int search(const QObjectList &children, const QObject *child, int low, int high,
               const ChildNumbers &numbers) const;
    // A going child's index on the list of the open removal; -1 when the
    // numbers do not tell it.
    int frontIndex(const QObjectList &children, const QObject *child, quint64 *number) const;

    ChildNumbers m_numbers;
    quint64 m_next = 0;
    // The open removal: the parent, the going children still on the list
    // with the numbers they had when it began, and how many of them lead
    // the list. The front part and the rest each ascend by number.
    QObject *m_parent = nullptr;
    ChildNumbers m_going;
    // The numbers along the front part: those of the going children at
    // first, exchanged when a child leaves from within the part.
    ChildNumbers m_frontNumbers;
    int m_front = 0;
    // The same numbers in the front part's order, from m_frontStart on: a
    // going child's place is a binary search in this one array (whose first
    // steps stay in the cache) after one look-up of its number, where a
    // search along the list would look up the number of every child it
    // passes in a table as large as the removal. A child leaving from the
    // front only moves the start.
    std::vector<quint64> m_frontOrder;
    size_t m_frontStart = 0;
};

KAV_GENERATION_END
