// Values by pointer in one open-addressed array (see
// geometry/kernel/opentable.h). A selection, a removal or a load in a large
// network looks up hundreds of thousands of entries in these tables (the
// controller's tree entries, the scene networks' items of objects).
//
// Its own order is the pointers' hash order, which nothing the editor shows
// or writes may depend on: forEach, keys, values and takeAny visit every
// entry once, in no order to rely on.
#pragma once

#include "geometry/kernel/opentable.h"

#include <QList>
#include <QVarLengthArray>
#include <QtGlobal>

#include <algorithm>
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
        return i == npos ? fallback : m_table.at(i).value;
    }
    bool contains(const K *key) const { return find(key) != npos; }
    // Sets the value of key, adding key when it is not there.
    void insert(const K *key, const V &value)
    {
        if (!key)
            return;
        bool added = false;
        Slot &slot = m_table.at(m_table.place(key, &added));
        slot.key = key;
        slot.value = value;
    }
    bool remove(const K *key)
    {
        const size_t i = find(key);
        if (i == npos)
            return false;
        m_table.erase(i);
        return true;
    }
    // The value of key, which leaves the table; the fallback without key.
    V take(const K *key, const V &fallback = V())
    {
        const size_t i = find(key);
        if (i == npos)
            return fallback;
        V found = std::move(m_table.at(i).value);
        m_table.erase(i);
        return found;
    }
    // Takes one entry out of the table (false when it is empty). Taking
    // entries until none is left visits each once even when something done
    // between two calls removes other entries.
    bool takeAny(K **key, V *value)
    {
        const size_t n = m_table.capacity();
        for (size_t step = 0; !m_table.isEmpty() && step < n; ++step) {
            const size_t i = (m_cursor + step) & (n - 1);
            Slot &slot = m_table.at(i);
            if (slot.key) {
                *key = const_cast<K *>(slot.key);
                *value = std::move(slot.value);
                m_cursor = i;
                m_table.erase(i);
                return true;
            }
        }
        return false;
    }
    // Calls f(key, value) for every entry; f must not change the table.
    template <typename F>
    void forEach(F f) const
    {
        m_table.forEach([&f](const Slot &slot) { f(const_cast<K *>(slot.key), slot.value); });
    }
    QList<K *> keys() const
    {
        QList<K *> out;
        out.reserve(size());
        forEach([&out](K *key, const V &) { out.append(key); });
        return out;
    }
    QList<V> values() const
    {
        QList<V> out;
        out.reserve(size());
        forEach([&out](K *, const V &value) { out.append(value); });
        return out;
    }
    int size() const { return m_table.size(); }
    bool isEmpty() const { return m_table.isEmpty(); }
    void reserve(int n) { m_table.reserve(n); }
    void clear() { m_table.clear(); }

private:
    struct Slot
    {
        const K *key = nullptr;
        V value = V();
    };
    // A null key is a free slot.
    struct Traits
    {
        static bool used(const Slot &slot) { return slot.key != nullptr; }
        static const K *key(const Slot &slot) { return slot.key; }
        static size_t hash(const K *key) { return KavKernel::mixedHash(quint64(quintptr(key))); }
    };
    using Table = KavKernel::OpenTable<Slot, Traits>;
    static constexpr size_t npos = Table::npos;

    size_t find(const K *key) const { return key ? m_table.find(key) : npos; }

    Table m_table;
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

// Values by pointer where a key may have several values (the tree entries of
// an object), in one open-addressed array: every entry of a key hashes to the
// key's home slot, so that all of them lie on the run of slots from there
// and one look-up reads that run, where a node-based multi-table reads a
// bucket and a chain of nodes on the heap. A key's values are told newest
// first, as QMultiHash tells them; each entry carries the number of its
// insertion for that order.
template <typename K, typename V>
class PointerMultiTable
{
public:
    // The values of key, the newest first.
    QList<V> values(const K *key) const
    {
        QList<V> out;
        forEachValue(key, [&out](const V &value) { out.append(value); });
        return out;
    }
    // Calls f(value) for each value of key, the newest first (no list on
    // the heap: a selection passes here once per selected object); f must
    // not change the table.
    template <typename F>
    void forEachValue(const K *key, F f) const
    {
        if (!key || m_table.isEmpty())
            return;
        QVarLengthArray<const Slot *, 8> found;
        collect(key, &found);
        for (const Slot *slot : found)
            f(slot->value);
    }
    // The newest value of key; the fallback without key.
    V value(const K *key, const V &fallback = V()) const
    {
        const size_t i = newest(key);
        return i == npos ? fallback : m_table.at(i).value;
    }
    bool contains(const K *key) const { return newest(key) != npos; }
    int count(const K *key) const
    {
        if (!key || m_table.isEmpty())
            return 0;
        QVarLengthArray<const Slot *, 8> found;
        collect(key, &found);
        return found.size();
    }
    // Adds a value of key (a value the key already has is not added again).
    void insert(const K *key, const V &value)
    {
        if (!key)
            return;
        bool added = false;
        Slot &slot = m_table.at(m_table.place(Entry{key, value}, &added));
        if (added) {
            slot.key = key;
            slot.value = value;
            slot.order = ++m_inserted;
        }
    }
    // Removes one value of key; false when key does not have it.
    bool remove(const K *key, const V &value)
    {
        const size_t i = key ? m_table.find(Entry{key, value}) : npos;
        if (i == npos)
            return false;
        m_table.erase(i);
        return true;
    }
    // Removes every value of key; how many there were.
    int remove(const K *key)
    {
        int n = 0;
        for (size_t i = newest(key); i != npos; i = newest(key)) {
            m_table.erase(i);
            ++n;
        }
        return n;
    }
    // The newest value of key, which leaves the table; the fallback without
    // key.
    V take(const K *key, const V &fallback = V())
    {
        const size_t i = newest(key);
        if (i == npos)
            return fallback;
        V found = std::move(m_table.at(i).value);
        m_table.erase(i);
        return found;
    }
    int size() const { return m_table.size(); }
    bool isEmpty() const { return m_table.isEmpty(); }
    void clear() { m_table.clear(); }

private:
    struct Slot
    {
        const K *key = nullptr;
        V value = V();
        quint64 order = 0;
    };
    struct Entry
    {
        const K *key;
        V value;
        bool operator==(const Entry &other) const
        {
            return key == other.key && value == other.value;
        }
    };
    // A null key is a free slot. An entry is known by key and value; its
    // home slot by the key alone.
    struct Traits
    {
        static bool used(const Slot &slot) { return slot.key != nullptr; }
        static Entry key(const Slot &slot) { return Entry{slot.key, slot.value}; }
        static size_t hash(const Entry &entry)
        {
            return KavKernel::mixedHash(quint64(quintptr(entry.key)));
        }
    };
    using Table = KavKernel::OpenTable<Slot, Traits>;
    static constexpr size_t npos = Table::npos;

    // The slots of key's entries, the newest first.
    template <typename Found>
    void collect(const K *key, Found *found) const
    {
        const size_t mask = m_table.capacity() - 1;
        for (size_t i = Traits::hash(Entry{key, V()}) & mask; Traits::used(m_table.at(i));
             i = (i + 1) & mask) {
            if (m_table.at(i).key == key)
                found->append(&m_table.at(i));
        }
        std::sort(found->begin(), found->end(),
                  [](const Slot *a, const Slot *b) { return a->order > b->order; });
    }
    // The slot of key's newest entry; npos when key has none.
    size_t newest(const K *key) const
    {
        if (!key || m_table.isEmpty())
            return npos;
        const size_t mask = m_table.capacity() - 1;
        size_t best = npos;
        for (size_t i = Traits::hash(Entry{key, V()}) & mask; Traits::used(m_table.at(i));
             i = (i + 1) & mask) {
            const Slot &slot = m_table.at(i);
            if (slot.key == key && (best == npos || slot.order > m_table.at(best).order))
                best = i;
        }
        return best;
    }

    Table m_table;
    // Insertions so far: the order of a key's values.
    quint64 m_inserted = 0;
};
