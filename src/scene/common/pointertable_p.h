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
