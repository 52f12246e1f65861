// Values by pointer in one open-addressed array: a look-up reads one slot
// (mostly one line of the cache) where a node-based table reads a bucket and
// then a node somewhere on the heap, and no entry costs a block of the heap
// of its own. A selection, a removal or a load in a large network looks up
// hundreds of thousands of entries in tables far larger than any cache (the
// controller's tree entries, the scene networks' items of objects).
//
// Its own order is the pointers' hash order, which nothing the editor shows
// or writes may depend on: forEach, keys, values and takeAny visit every
// entry once, in no order to rely on.
#pragma once

#include <QList>
#include <QtGlobal>

#include <cstddef>
#include <utility>
#include <vector>

template <typename K, typename V>
class PointerTable
{
public:
    V value(const K *key, const V &fallback = V()) const
    {
        const size_t i = find(key);
        return i == npos ? fallback : m_slots[i].value;
    }
    bool contains(const K *key) const { return find(key) != npos; }
    // Sets the value of key, adding key when it is not there.
    void insert(const K *key, const V &value)
    {
        if (!key)
            return;
        if (2 * size_t(m_size + 1) > m_slots.size())
            rebuild(m_slots.empty() ? 16 : 2 * m_slots.size());
        const size_t mask = m_slots.size() - 1;
        size_t i = hashOf(key) & mask;
        while (m_slots[i].key && m_slots[i].key != key)
            i = (i + 1) & mask;
        if (!m_slots[i].key) {
            m_slots[i].key = key;
            ++m_size;
        }
        m_slots[i].value = value;
    }
    bool remove(const K *key)
    {
        const size_t i = find(key);
        if (i == npos)
            return false;
        erase(i);
        return true;
    }
    // The value of key, which leaves the table; the fallback without key.
    V take(const K *key, const V &fallback = V())
    {
        const size_t i = find(key);
        if (i == npos)
            return fallback;
        V found = std::move(m_slots[i].value);
        erase(i);
        return found;
    }
    // Takes one entry out of the table (false when it is empty). Taking
    // entries until none is left visits each once even when something done
    // between two calls removes other entries.
    bool takeAny(K **key, V *value)
    {
        const size_t n = m_slots.size();
        for (size_t step = 0; m_size > 0 && step < n; ++step) {
            const size_t i = (m_cursor + step) & (n - 1);
            if (m_slots[i].key) {
                *key = const_cast<K *>(m_slots[i].key);
                *value = std::move(m_slots[i].value);
                m_cursor = i;
                erase(i);
                return true;
            }
        }
        return false;
    }
    // Calls f(key, value) for every entry; f must not change the table.
    template <typename F>
    void forEach(F f) const
    {
        for (const Slot &slot : m_slots) {
            if (slot.key)
                f(const_cast<K *>(slot.key), slot.value);
        }
    }
    QList<K *> keys() const
    {
        QList<K *> out;
        out.reserve(m_size);
        forEach([&out](K *key, const V &) { out.append(key); });
        return out;
    }
    QList<V> values() const
    {
        QList<V> out;
        out.reserve(m_size);
        forEach([&out](K *, const V &value) { out.append(value); });
        return out;
    }
    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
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
    struct Slot
    {
        const K *key = nullptr;
        V value = V();
    };
    static constexpr size_t npos = size_t(-1);

    static size_t hashOf(const K *key)
    {
        quint64 h = quint64(quintptr(key));
        h ^= h >> 33;
        h *= Q_UINT64_C(0xff51afd7ed558ccd);
        h ^= h >> 33;
        return size_t(h);
    }
    size_t find(const K *key) const
    {
        if (m_size == 0 || !key)
            return npos;
        const size_t mask = m_slots.size() - 1;
        size_t i = hashOf(key) & mask;
        while (m_slots[i].key) {
            if (m_slots[i].key == key)
                return i;
            i = (i + 1) & mask;
        }
        return npos;
    }
    // Empties slot i and moves back the entries after it that would no
    // longer be found past the gap (no marks of removed entries, so a run of
    // removals leaves the probe sequences as short as they were).
    void erase(size_t i)
    {
        const size_t mask = m_slots.size() - 1;
        size_t gap = i;
        for (size_t j = (i + 1) & mask; m_slots[j].key; j = (j + 1) & mask) {
            const size_t home = hashOf(m_slots[j].key) & mask;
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
    void rebuild(size_t capacity)
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.resize(capacity);
        const size_t mask = capacity - 1;
        for (Slot &slot : old) {
            if (!slot.key)
                continue;
            size_t i = hashOf(slot.key) & mask;
            while (m_slots[i].key)
                i = (i + 1) & mask;
            m_slots[i] = std::move(slot);
        }
    }

    // Power-of-two size, at most half full; a null key is a free slot.
    std::vector<Slot> m_slots;
    int m_size = 0;
    // Where takeAny looks first: where it took the last entry.
    size_t m_cursor = 0;
};

// A set of pointers in one open-addressed array that also tells its members
// in the order they came: the order a caller may act in where the set's own
// order would be the pointers' hash order.
template <typename K>
class PointerSet
{
public:
    bool contains(const K *key) const { return m_places.contains(key); }
    void insert(K *key)
    {
        if (!key || m_places.contains(key))
            return;
        m_places.insert(key, m_order.size());
        m_order.push_back(key);
    }
    bool remove(const K *key)
    {
        if (!m_places.remove(key))
            return false;
        if (m_places.isEmpty())
            m_order.clear();
        return true;
    }
    int size() const { return m_places.size(); }
    bool isEmpty() const { return m_places.isEmpty(); }
    void clear()
    {
        m_places.clear();
        std::vector<K *>().swap(m_order);
    }
    // The members, each once, in the order they came.
    std::vector<K *> members() const
    {
        std::vector<K *> list;
        list.reserve(size_t(m_places.size()));
        for (size_t i = 0; i < m_order.size(); ++i) {
            // A pointer that left and came back is placed where it came back.
            if (m_places.value(m_order[i], npos) == i)
                list.push_back(m_order[i]);
        }
        return list;
    }

private:
    static constexpr size_t npos = size_t(-1);
    // Each member's place on m_order; m_order keeps the places of members
    // that have left until the set is empty.
    PointerTable<K, size_t> m_places;
    std::vector<K *> m_order;
};
