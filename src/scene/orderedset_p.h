// An insertion-ordered set of pointers: membership, insertion and removal in
// constant time, iteration in insertion order.
//
// The members are kept in one array, a removed one leaving a gap until the
// gaps outnumber the members and the array is closed up; each member's place
// is kept in an open-addressed table. No member costs a block of the heap of
// its own: a large network's scene has hundreds of thousands of items, and
// a removal of many takes each out of here.
#pragma once

#include "scene/common/pointertable_p.h"

#include <iterator>
#include <list>
#include <type_traits>
#include <vector>

namespace Kavrelga {

template <class T> class OrderedSet
{
    static_assert(std::is_pointer<T>::value, "OrderedSet holds pointers");
    using Pointee = std::remove_pointer_t<T>;

public:
    // Goes over the members, past the gaps.
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T *;
        using reference = const T &;

        const_iterator() = default;
        reference operator*() const { return *m_at; }
        const_iterator &operator++()
        {
            ++m_at;
            skip();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator &other) const { return m_at == other.m_at; }
        bool operator!=(const const_iterator &other) const { return m_at != other.m_at; }

    private:
        friend class OrderedSet;
        using Base = typename std::vector<T>::const_iterator;
        const_iterator(Base at, Base end) : m_at(at), m_end(end) { skip(); }
        void skip()
        {
            while (m_at != m_end && !*m_at)
                ++m_at;
        }
        Base m_at;
        Base m_end;
    };

    bool contains(const T &v) const { return m_places.contains(v); }
    // False when v was already in the set (or is null).
    bool append(const T &v)
    {
        if (!v || m_places.contains(v))
            return false;
        m_places.insert(v, m_members.size());
        m_members.push_back(v);
        return true;
    }
    bool remove(const T &v)
    {
        const size_t place = m_places.take(v, npos);
        if (place == npos)
            return false;
        m_members[place] = nullptr;
        if (m_places.isEmpty())
            clear();
        else if (m_members.size() > 64 && m_members.size() > 2 * size_t(m_places.size()))
            closeUp();
        return true;
    }
    void clear()
    {
        std::vector<T>().swap(m_members);
        m_places.clear();
    }
    bool isEmpty() const { return m_places.isEmpty(); }
    int size() const { return m_places.size(); }
    const_iterator begin() const { return const_iterator(m_members.begin(), m_members.end()); }
    const_iterator end() const { return const_iterator(m_members.end(), m_members.end()); }
    std::list<T> toList() const { return std::list<T>(begin(), end()); }

private:
    static constexpr size_t npos = size_t(-1);
    // Drops the gaps; the members keep their order.
    void closeUp()
    {
        size_t to = 0;
        for (size_t from = 0; from < m_members.size(); ++from) {
            if (!m_members[from])
                continue;
            if (to != from) {
                m_members[to] = m_members[from];
                m_places.insert(m_members[to], to);
            }
            ++to;
        }
        m_members.resize(to);
    }

    std::vector<T> m_members;
    PointerTable<Pointee, size_t> m_places;
};

} // namespace Kavrelga
