// A network's objects by id in one open-addressed array. A look-up reads
// one slot, mostly one line of the cache; a sorted tree of nodes reads one
// node per level, each elsewhere on the heap, and in a network of hundreds
// of thousands of objects most of those reads miss every cache. Every
// object added, renumbered or removed and every reference resolved while a
// document is read looks its id up here.
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <utility>
#include <vector>

namespace KavKernel {

template <class T>
class IdTable
{
public:
    // The object registered under id; null when there is none.
    T *value(int id) const
    {
        if (m_slots.empty())
            return nullptr;
        for (size_t i = home(id);; i = (i + 1) & mask()) {
            const Slot &slot = m_slots[i];
            if (!slot.obj)
                return nullptr;
            if (slot.id == id)
                return slot.obj;
        }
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
        if ((size_t(m_size) + 1) * 4 > m_slots.size() * 3)
            rebuild(std::max<size_t>(16, m_slots.size() * 2));
        size_t i = home(id);
        while (m_slots[i].obj && m_slots[i].id != id)
            i = (i + 1) & mask();
        if (!m_slots[i].obj)
            ++m_size;
        m_slots[i] = {obj, id};
    }

    // Removes the entry of id; false when there is none. The entries after
    // it on its run move back into the gap where their own slot allows, so
    // that no look-up needs a mark of a removed entry to go on.
    bool remove(int id)
    {
        if (m_slots.empty())
            return false;
        size_t i = home(id);
        while (m_slots[i].obj && m_slots[i].id != id)
            i = (i + 1) & mask();
        if (!m_slots[i].obj)
            return false;
        for (size_t j = (i + 1) & mask(); m_slots[j].obj; j = (j + 1) & mask()) {
            const size_t k = home(m_slots[j].id);
            // The entry at j stays when its own slot lies after the gap i,
            // up to j, going round the end of the array.
            const bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
            if (!stays) {
                m_slots[i] = m_slots[j];
                i = j;
            }
        }
        m_slots[i] = Slot();
        --m_size;
        return true;
    }

    void clear()
    {
        std::vector<Slot>().swap(m_slots);
        m_size = 0;
        m_shift = 64;
    }
    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    // Calls f(id, obj) for every entry, in no particular order; f must not
    // change the table.
    template <class F>
    void forEach(F f) const
    {
        for (const Slot &slot : m_slots) {
            if (slot.obj)
                f(slot.id, slot.obj);
        }
    }

private:
    struct Slot
    {
        T *obj = nullptr;
        int id = 0;
    };

    size_t mask() const { return m_slots.size() - 1; }
    // The id's own slot: the top bits of its product with the golden ratio,
    // which spreads consecutive ids (the usual case) evenly over the array.
    size_t home(int id) const
    {
        return size_t((quint64(quint32(id)) * Q_UINT64_C(0x9E3779B97F4A7C15)) >> m_shift);
    }

    void rebuild(size_t capacity)
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.resize(capacity);
        int bits = 0;
        while ((size_t(1) << bits) < capacity)
            ++bits;
        m_shift = 64 - bits;
        m_size = 0;
        for (const Slot &slot : old) {
            if (slot.obj)
                insert(slot.id, slot.obj);
        }
    }

    // Power-of-two size, at most three quarters used; a null object marks a
    // free slot.
    std::vector<Slot> m_slots;
    int m_size = 0;
    int m_shift = 64;
};

} // namespace KavKernel
