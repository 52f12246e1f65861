// A network's objects by id in one open-addressed array. A look-up reads
// one slot, mostly one line of the cache; a sorted tree of nodes reads one
// node per level, each elsewhere on the heap, and in a network of hundreds
// of thousands of objects most of those reads miss every cache. Every
// object added, renumbered or removed and every reference resolved while a
// document is read looks its id up here.
#pragma once

#include "geometry/kernel/opentable.h"

namespace KavKernel {

template <class T>
class IdTable
{
public:
    // The object registered under id; null when there is none.
    T *value(int id) const
    {
        const size_t i = m_table.find(id);
        return i == Table::npos ? nullptr : m_table.at(i).obj;
    }
    bool contains(int id) const { return value(id) != nullptr; }

    // Registers obj under id, in place of the object there; a null obj
    // removes the entry.
    void insert(int id, T *obj)
    {
        if (!obj) {
            remove(id);
            return;
        }
        bool added = false;
        m_table.at(m_table.place(id, &added)) = {obj, id};
    }

    // Removes the entry of id; false when there is none.
    bool remove(int id)
    {
        const size_t i = m_table.find(id);
        if (i == Table::npos)
            return false;
        m_table.erase(i);
        return true;
    }
    // Removes the entry of id only when it is holder's; false otherwise.
    bool remove(int id, const T *holder)
    {
        const size_t i = m_table.find(id);
        if (i == Table::npos || m_table.at(i).obj != holder)
            return false;
        m_table.erase(i);
        return true;
    }

    void clear() { m_table.clear(); }
    int size() const { return m_table.size(); }
    bool isEmpty() const { return m_table.isEmpty(); }

    // Calls f(id, obj) for every entry, in no particular order; f must not
    // change the table.
    template <class F>
    void forEach(F f) const
    {
        m_table.forEach([&f](const Slot &slot) { f(slot.id, slot.obj); });
    }

private:
    struct Slot
    {
        T *obj = nullptr;
        int id = 0;
    };
    // Any int is an id; a null object marks a free slot.
    struct Traits
    {
        static bool used(const Slot &slot) { return slot.obj != nullptr; }
        static int key(const Slot &slot) { return slot.id; }
        static size_t hash(int id) { return mixedHash(quint64(quint32(id))); }
    };
    using Table = OpenTable<Slot, Traits>;

    Table m_table;
};

// The id a network gives a new object: its next new id, counting down, while
// that lies in the range of ids; once the range is used up (a document may
// set the next new id at the lowest one), the free id nearest the lowest,
// since an id further down would not read back.
template <class Registry>
int takeNewId(int &nextNewId, int lowest, const Registry &registry)
{
    if (nextNewId >= lowest)
        return nextNewId--;
    int id = lowest;
    while (registry.contains(id))
        ++id;
    return id;
}

} // namespace KavKernel
