// An insertion-ordered set: membership, insertion and removal in constant
// time, iteration in insertion order.
#pragma once

#include <QHash>

#include <list>

namespace Kavrelga {

template <class T> class OrderedSet
{
public:
    using const_iterator = typename std::list<T>::const_iterator;

    bool contains(const T &v) const { return m_index.contains(v); }
    // False when v was already in the set.
    bool append(const T &v)
    {
        if (m_index.contains(v))
            return false;
        m_list.push_back(v);
        m_index.insert(v, std::prev(m_list.end()));
        return true;
    }
    bool remove(const T &v)
    {
        auto it = m_index.find(v);
        if (it == m_index.end())
            return false;
        m_list.erase(it.value());
        m_index.erase(it);
        return true;
    }
    void clear()
    {
        m_list.clear();
        m_index.clear();
    }
    bool isEmpty() const { return m_list.empty(); }
    int size() const { return m_index.size(); }
    const_iterator begin() const { return m_list.begin(); }
    const_iterator end() const { return m_list.end(); }
    std::list<T> toList() const { return m_list; }

private:
    std::list<T> m_list;
    QHash<T, typename std::list<T>::iterator> m_index;
};

} // namespace Kavrelga
