// The slots of an open-addressed table with linear probing: a look-up reads
// one run of slots (mostly one line of the cache) where a node-based table
// reads a bucket and then a node somewhere on the heap, and no entry costs a
// block of the heap of its own. The tables of large networks (objects by
// id, items by object, tree entries by object) hold hundreds of thousands
// of entries, far more than any cache.
//
// The slot type holds key and value; Traits tells of a slot
//   static bool used(const Slot &)      whether it holds an entry,
//   static Key key(const Slot &)        the key of an entry,
// and of a key
//   static size_t hash(const Key &).
// A default-constructed slot is free. The table is at most half full and
// shrinks when few entries are left. Its order is the keys' hash order,
// which nothing a user sees or a document holds may depend on.
#pragma once

#include <QtGlobal>

#include <cstddef>
#include <utility>
#include <vector>

namespace KavKernel {

// Mixes the bits of a key (a pointer's address, an id) so that keys that lie
// close together spread over the whole array.
inline size_t mixedHash(quint64 h)
{
    h ^= h >> 33;
    h *= Q_UINT64_C(0xff51afd7ed558ccd);
    h ^= h >> 33;
    return size_t(h);
}

template <typename Slot, typename Traits>
class OpenTable
{
public:
    using Key = decltype(Traits::key(std::declval<const Slot &>()));
    static constexpr size_t npos = size_t(-1);

    // The slot holding key; npos when there is none.
    size_t find(const Key &key) const
    {
        if (m_size == 0)
            return npos;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = Traits::hash(key) & mask; Traits::used(m_slots[i]); i = (i + 1) & mask) {
            if (Traits::key(m_slots[i]) == key)
                return i;
        }
        return npos;
    }

    // The slot of key: the one holding it, or (the array grown first when
    // needed) the free slot where it belongs, which the caller fills at once
    // (*added true).
    size_t place(const Key &key, bool *added)
    {
        if (2 * size_t(m_size + 1) > m_slots.size())
            rebuild(m_slots.empty() ? 16 : 2 * m_slots.size());
        const size_t mask = m_slots.size() - 1;
        size_t i = Traits::hash(key) & mask;
        while (Traits::used(m_slots[i]) && !(Traits::key(m_slots[i]) == key))
            i = (i + 1) & mask;
        *added = !Traits::used(m_slots[i]);
        if (*added)
            ++m_size;
        return i;
    }

    // Empties slot i and moves back the entries after it that would no
    // longer be found past the gap (no marks of removed entries, so a run of
    // removals leaves the probe sequences as short as they were).
    void erase(size_t i)
    {
        const size_t mask = m_slots.size() - 1;
        size_t gap = i;
        for (size_t j = (i + 1) & mask; Traits::used(m_slots[j]); j = (j + 1) & mask) {
            const size_t home = Traits::hash(Traits::key(m_slots[j])) & mask;
            // The entry at j may fill the gap when its home is not in the
            // cyclic range (gap, j].
            const bool stays = gap <= j ? (gap < home && home <= j) : (gap < home || home <= j);
            if (stays)
                continue;
            m_slots[gap] = std::move(m_slots[j]);
            gap = j;
        }
        m_slots[gap] = Slot();
        --m_size;
        if (m_size == 0)
            clear();
        else if (m_slots.size() > 64 && 8 * size_t(m_size) < m_slots.size())
            rebuild(m_slots.size() / 4);
    }

    Slot &at(size_t i) { return m_slots[i]; }
    const Slot &at(size_t i) const { return m_slots[i]; }
    size_t capacity() const { return m_slots.size(); }
    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    // Calls f(slot) for every entry; f must not change the table.
    template <typename F>
    void forEach(F f) const
    {
        for (const Slot &slot : m_slots) {
            if (Traits::used(slot))
                f(slot);
        }
    }

    void reserve(int n)
    {
        size_t capacity = 16;
        while (capacity < 2 * size_t(qMax(n, m_size)) + 2)
            capacity *= 2;
        if (capacity > m_slots.size())
            rebuild(capacity);
    }
    void clear()
    {
        std::vector<Slot>().swap(m_slots);
        m_size = 0;
    }

private:
    void rebuild(size_t capacity)
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.resize(capacity);
        const size_t mask = capacity - 1;
        for (Slot &slot : old) {
            if (!Traits::used(slot))
                continue;
            size_t i = Traits::hash(Traits::key(slot)) & mask;
            while (Traits::used(m_slots[i]))
                i = (i + 1) & mask;
            m_slots[i] = std::move(slot);
        }
    }

    // Power-of-two size.
    std::vector<Slot> m_slots;
    int m_size = 0;
};

} // namespace KavKernel
