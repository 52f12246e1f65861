// A table from pointers to pointers kept in one flat array: open addressing
// with linear probing, at most half full, removal by shifting the following
// entries back (no tombstones). A look-up reads one run of adjacent slots
// instead of a bucket and a heap node per entry, which matters for tables of
// hundreds of thousands of entries read in no particular order.
//
// The order of iteration follows the slots (that is, the keys' addresses):
// nothing may depend on it beyond visiting every entry once.
#pragma once

#include <QList>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <vector>

template <class Key, class Value>
class PointerTable
{
public:
    int size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    Value *value(const Key *key, Value *fallback = nullptr) const
    {
        const std::size_t at = find(key);
        return at == npos ? fallback : m_slots[at].value;
    }

    bool contains(const Key *key) const { return find(key) != npos; }

    // Sets the value of key (a null key is not stored).
    void insert(Key *key, Value *value)
    {
        if (!key)
            return;
        if (std::size_t(m_count + 1) * 2 > m_slots.size())
            rehash(std::max<std::size_t>(16, m_slots.size() * 2));
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = slotOf(key);; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (slot.key == key) {
                slot.value = value;
                return;
            }
            if (!slot.key) {
                slot = Slot{key, value};
                ++m_count;
                return;
            }
        }
    }

    // Room for n entries without growing.
    void reserve(int n)
    {
        std::size_t capacity = 16;
        while (capacity < std::size_t(qMax(n, 0)) * 2)
            capacity *= 2;
        if (capacity > m_slots.size())
            rehash(capacity);
    }

    // Removes key's entry; false when there was none.
    bool remove(const Key *key)
    {
        const std::size_t at = find(key);
        if (at == npos)
            return false;
        removeAt(at);
        return true;
    }

    void clear()
    {
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_count = 0;
    }

    // Takes one entry out of the table (false when it is empty). Taking
    // entries until none is left visits each once even when something done
    // between two calls removes other entries.
    bool takeAny(Key **key, Value **value)
    {
        if (m_count == 0)
            return false;
        const std::size_t n = m_slots.size();
        for (std::size_t step = 0; step < n; ++step) {
            const std::size_t i = (m_cursor + step) & (n - 1);
            if (m_slots[i].key) {
                *key = m_slots[i].key;
                *value = m_slots[i].value;
                m_cursor = i;
                removeAt(i);
                return true;
            }
        }
        return false;
    }

    // Calls f(key, value) for every entry; f must not change the table.
    template <class F>
    void forEach(F f) const
    {
        for (const Slot &slot : m_slots) {
            if (slot.key)
                f(slot.key, slot.value);
        }
    }

    QList<Key *> keys() const
    {
        QList<Key *> out;
        out.reserve(m_count);
        forEach([&out](Key *key, Value *) { out.append(key); });
        return out;
    }

    QList<Value *> values() const
    {
        QList<Value *> out;
        out.reserve(m_count);
        forEach([&out](Key *, Value *value) { out.append(value); });
        return out;
    }

private:
    struct Slot
    {
        Key *key = nullptr;
        Value *value = nullptr;
    };

    static constexpr std::size_t npos = ~std::size_t(0);

    std::size_t slotOf(const Key *key) const
    {
        // Fibonacci hashing of the address (heap addresses share their low
        // bits) into the table's power of two.
        const quint64 h = quint64(reinterpret_cast<std::uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
        return std::size_t(h >> (64 - m_bits));
    }

    std::size_t find(const Key *key) const
    {
        if (!key || m_count == 0)
            return npos;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = slotOf(key);; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (slot.key == key)
                return i;
            if (!slot.key)
                return npos;
        }
    }

    // Empties slot at and moves back every following entry of its run that
    // may stand there, so that no look-up meets a gap before its key.
    void removeAt(std::size_t at)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t hole = at;
        for (std::size_t i = (at + 1) & mask; m_slots[i].key; i = (i + 1) & mask) {
            const std::size_t home = slotOf(m_slots[i].key);
            // The entry may move into the hole when its home slot does not
            // lie (cyclically) after the hole and up to its own slot.
            if (((i - home) & mask) >= ((i - hole) & mask)) {
                m_slots[hole] = m_slots[i];
                hole = i;
            }
        }
        m_slots[hole] = Slot();
        --m_count;
    }

    void rehash(std::size_t capacity)
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(capacity, Slot());
        m_bits = 0;
        while ((std::size_t(1) << m_bits) < capacity)
            ++m_bits;
        m_cursor = 0;
        const std::size_t mask = capacity - 1;
        for (const Slot &entry : old) {
            if (!entry.key)
                continue;
            std::size_t i = slotOf(entry.key);
            while (m_slots[i].key)
                i = (i + 1) & mask;
            m_slots[i] = entry;
        }
    }

    std::vector<Slot> m_slots;
    int m_bits = 0;
    int m_count = 0;
    std::size_t m_cursor = 0;
};
