// A hash table that keeps its entries in insertion order.
#pragma once

#include <QHash>
#include <QList>
#include <QPair>

#include <list>

namespace Kavrela {

// Lookup by key as a QHash, iteration in the order in which the keys were
// first inserted (a value replaced in place keeps its position), so that
// whatever is written or computed in iteration order does not depend on
// addresses. Iterators offer key() and value() like those of QHash.
template <class K, class V> class OrderedHash
{
    using Entry = QPair<K, V>;
    using Entries = std::list<Entry>;

public:
    class const_iterator
    {
    public:
        const_iterator() = default;
        const K &key() const { return m_it->first; }
        const V &value() const { return m_it->second; }
        const V &operator*() const { return m_it->second; }
        const_iterator &operator++()
        {
            ++m_it;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++m_it;
            return old;
        }
        bool operator==(const const_iterator &other) const { return m_it == other.m_it; }
        bool operator!=(const const_iterator &other) const { return m_it != other.m_it; }

    private:
        friend class OrderedHash;
        explicit const_iterator(typename Entries::const_iterator it) : m_it(it) {}
        typename Entries::const_iterator m_it;
    };
    using iterator = const_iterator;

    OrderedHash() = default;
    OrderedHash(const OrderedHash &other) : m_entries(other.m_entries) { reindex(); }
    OrderedHash(OrderedHash &&other) = default;
    OrderedHash &operator=(const OrderedHash &other)
    {
        if (this != &other) {
            m_entries = other.m_entries;
            reindex();
        }
        return *this;
    }
    OrderedHash &operator=(OrderedHash &&other) = default;

    int size() const { return int(m_entries.size()); }
    int count() const { return size(); }
    bool isEmpty() const { return m_entries.empty(); }
    bool contains(const K &key) const { return m_index.contains(key); }

    V value(const K &key, const V &defaultValue = V()) const
    {
        const auto it = m_index.constFind(key);
        return it == m_index.constEnd() ? defaultValue : (*it)->second;
    }

    // Replaces the value of a key that is present, else appends the entry.
    void insert(const K &key, const V &value)
    {
        const auto it = m_index.constFind(key);
        if (it != m_index.constEnd()) {
            (*it)->second = value;
            return;
        }
        m_index.insert(key, m_entries.insert(m_entries.end(), Entry(key, value)));
    }

    // Removes the entry of the key; returns the number removed (0 or 1).
    int remove(const K &key)
    {
        const auto it = m_index.find(key);
        if (it == m_index.end())
            return 0;
        m_entries.erase(*it);
        m_index.erase(it);
        return 1;
    }

    V take(const K &key)
    {
        const V old = value(key);
        remove(key);
        return old;
    }

    void clear()
    {
        m_entries.clear();
        m_index.clear();
    }

    QList<K> keys() const
    {
        QList<K> list;
        list.reserve(size());
        for (const Entry &entry : m_entries)
            list.append(entry.first);
        return list;
    }

    QList<V> values() const
    {
        QList<V> list;
        list.reserve(size());
        for (const Entry &entry : m_entries)
            list.append(entry.second);
        return list;
    }

    const_iterator begin() const { return const_iterator(m_entries.cbegin()); }
    const_iterator end() const { return const_iterator(m_entries.cend()); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }

private:
    void reindex()
    {
        m_index.clear();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            m_index.insert(it->first, it);
    }

    Entries m_entries;
    QHash<K, typename Entries::iterator> m_index;
};

} // namespace Kavrela
