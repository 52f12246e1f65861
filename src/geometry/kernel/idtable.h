// A network's objects by id in one open-addressed array. A look-up reads
// one slot, mostly one line of the cache; a sorted tree of nodes reads one
// node per level, each elsewhere on the heap, and in a network of hundreds
// of thousands of objects most of those reads miss every cache. Every
// object added, renumbered or removed and every reference resolved while a
// document is read looks its id up here.
#pragma once

#include "geometry/kernel/opentable.h"

#include <algorithm>
#include <functional>
#include <vector>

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

// The search for the free id nearest the lowest, for a network whose next
// new id has passed the lowest id. It resumes where it stopped: every id from
// the lowest up to that point was held when the search passed it, and the
// ids below it that the network has let go of since wait in a heap, the
// lowest first. Each id is passed once, so a new id costs amortised constant
// time (a reused id the heap's logarithm of the ids waiting) instead of a
// search from the lowest up. The network tells it of every id it lets go of
// (released()) and starts it again (reset()) where it drops or moves ids
// wholesale.
class FreeIdSearch
{
public:
    // The lowest free id; the search passes it, so that it is not handed
    // out again before it has been let go of again.
    template <class Registry>
    int take(int lowest, const Registry &registry)
    {
        if (!m_started) {
            m_started = true;
            m_resume = lowest;
            m_freed.clear();
        }
        while (!m_freed.empty()) {
            const int id = m_freed.front();
            // An id let go of more than once waits more than once.
            while (!m_freed.empty() && m_freed.front() == id) {
                std::pop_heap(m_freed.begin(), m_freed.end(), std::greater<int>());
                m_freed.pop_back();
            }
            if (!registry.contains(id))
                return id;
        }
        while (registry.contains(m_resume))
            ++m_resume;
        return m_resume++;
    }

    // The registry no longer holds id.
    void released(int id)
    {
        if (!m_started || id >= m_resume)
            return;
        m_freed.push_back(id);
        std::push_heap(m_freed.begin(), m_freed.end(), std::greater<int>());
    }

    // The next search starts from the lowest id again.
    void reset()
    {
        m_started = false;
        m_freed.clear();
    }

private:
    bool m_started = false;
    int m_resume = 0;
    std::vector<int> m_freed;
};

// The id a network gives a new object: its next new id, counting down, while
// that lies in the range of ids; once the range is used up (a document may
// set the next new id at the lowest one), the free id nearest the lowest,
// since an id further down would not read back.
template <class Registry>
int takeNewId(int &nextNewId, int lowest, const Registry &registry, FreeIdSearch &search)
{
    if (nextNewId >= lowest)
        return nextNewId--;
    return search.take(lowest, registry);
}

} // namespace KavKernel
