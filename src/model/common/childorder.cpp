// The numbered child order of a network, shared by both model generations.
#include KAV_GENERATION_HEADER
#include "childorder_p.h"

#include <algorithm>
#include <iterator>

KAV_GENERATION_BEGIN

bool ChildNumbers::value(const QObject *child, quint64 *number) const
{
    const size_t i = child ? m_table.find(child) : m_table.npos;
    if (i == m_table.npos)
        return false;
    if (number)
        *number = m_table.at(i).number;
    return true;
}

void ChildNumbers::insert(const QObject *child, quint64 number)
{
    if (!child)
        return;
    bool added = false;
    Slot &slot = m_table.at(m_table.place(child, &added));
    slot.key = child;
    slot.number = number;
}

bool ChildNumbers::remove(const QObject *child)
{
    const size_t i = child ? m_table.find(child) : m_table.npos;
    if (i == m_table.npos)
        return false;
    m_table.erase(i);
    return true;
}

void ChildOrder::renumber(const QObjectList &children)
{
    // The room between two numbers.
    constexpr quint64 gap = quint64(1) << 16;
    m_numbers.clear();
    m_numbers.reserve(children.size());
    for (const QObject *child : children) {
        m_next += gap;
        m_numbers.insert(child, m_next);
    }
}

void ChildOrder::placed(const QObjectList &children, int first, int count)
{
    if (count <= 0)
        return;
    quint64 low = 0;
    if (first > 0 && !m_numbers.value(children.at(first - 1), &low)) {
        renumber(children);
        return;
    }
    const int next = first + count;
    if (next >= children.size()) {
        // At the end, as arriving children are.
        for (int i = first; i < next; ++i)
            m_numbers.insert(children.at(i), ++m_next);
        return;
    }
    quint64 high = 0;
    if (!m_numbers.value(children.at(next), &high) || high <= low || high - low <= quint64(count)) {
        renumber(children);
        return;
    }
    const quint64 step = (high - low) / quint64(count + 1);
    for (int i = 0; i < count; ++i)
        m_numbers.insert(children.at(first + i), low + step * quint64(i + 1));
}

bool ChildOrder::number(const QObject *child, quint64 *value) const
{
    return m_numbers.value(child, value);
}

void ChildOrder::removed(const QObject *child)
{
    m_numbers.remove(child);
    if (m_parent && m_going.remove(child)) {
        quint64 number = 0;
        if (m_frontNumbers.value(child, &number)) {
            // Mostly the child left from the front, where moveFirst put it.
            const auto begin = m_frontOrder.begin() + std::ptrdiff_t(m_frontStart);
            const auto end = m_frontOrder.begin() + std::ptrdiff_t(m_frontStart) + m_front;
            if (begin != end && *begin == number) {
                ++m_frontStart;
            } else {
                const auto at = std::lower_bound(begin, end, number);
                if (at != end && *at == number)
                    m_frontOrder.erase(at);
            }
        }
        m_frontNumbers.remove(child);
        --m_front;
    }
}

void ChildOrder::clear()
{
    m_numbers.clear();
    m_going.clear();
    m_frontNumbers.clear();
    std::vector<quint64>().swap(m_frontOrder);
    m_frontStart = 0;
    m_front = 0;
    m_parent = nullptr;
}

int ChildOrder::search(const QObjectList &children, const QObject *child, int low, int high,
                       const ChildNumbers &numbers) const
{
    quint64 wanted = 0;
    if (!numbers.value(child, &wanted))
        return -1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const QObject *at = children.at(middle);
        if (at == child)
            return middle;
        quint64 order = 0;
        if (!numbers.value(at, &order))
            return -1;
        if (order < wanted)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

int ChildOrder::frontIndex(const QObjectList &children, const QObject *child,
                           quint64 *number) const
{
    if (!m_frontNumbers.value(child, number))
        return -1;
    const int front = qMin(m_front, children.size());
    const auto begin = m_frontOrder.cbegin() + std::ptrdiff_t(m_frontStart);
    const auto end = begin + front;
    const auto at = std::lower_bound(begin, end, *number);
    const int index = int(at - begin);
    return at != end && *at == *number && children.at(index) == child ? index : -1;
}

int ChildOrder::indexOf(const QObjectList &children, const QObject *child) const
{
    if (!m_parent)
        return search(children, child, 0, children.size() - 1, m_numbers);
    const int front = qMin(m_front, children.size());
    // A going child is looked for in the front part alone.
    if (m_going.contains(child)) {
        quint64 number = 0;
        return frontIndex(children, child, &number);
    }
    return search(children, child, front, children.size() - 1, m_numbers);
}

void ChildOrder::moveFirst(QObject *parent, const QObject *child)
{
    if (!parent)
        return;
    // QObject hands out its own list: the entry moves within it. Taking an
    // entry out moves the shorter side of the list, as QObject's own removal
    // would, and the emptied front takes it back without a move.
    auto &children = const_cast<QObjectList &>(parent->children());
    if (parent == m_parent && m_going.contains(child)) {
        quint64 number = 0;
        const int index = frontIndex(children, child, &number);
        if (index <= 0)
            return;
        // Both are going: they change places and numbers of the front
        // part, so that those still ascend along it (and along the front's
        // numbers, which stay where they are). Their own numbers stay:
        // those of the children that stay bring back the order before.
        QObject *first = children.at(0);
        children[0] = const_cast<QObject *>(child);
        children[index] = first;
        m_frontNumbers.insert(first, number);
        m_frontNumbers.insert(child, m_frontOrder[m_frontStart]);
        return;
    }
    const int index = indexOf(children, child);
    if (index <= 0)
        return;
    children.removeAt(index);
    children.prepend(const_cast<QObject *>(child));
}

bool ChildOrder::beginRemoval(QObject *parent, const QObjectList &going)
{
    if (!parent || m_parent)
        return false;
    ChildNumbers marked;
    marked.reserve(going.size());
    for (const QObject *child : going) {
        quint64 order = 0;
        if (child && child->parent() == parent && number(child, &order))
            marked.insert(child, order);
    }
    if (marked.isEmpty())
        return false;
    // The going children move to the front within the list itself: the
    // list of a large network is not copied for it.
    auto &children = const_cast<QObjectList &>(parent->children());
    const auto frontEnd =
        std::stable_partition(children.begin(), children.end(),
                              [&marked](const QObject *child) { return marked.contains(child); });
    const int front = int(frontEnd - children.begin());
    m_parent = parent;
    m_frontOrder.clear();
    m_frontOrder.reserve(size_t(front));
    for (auto it = children.begin(); it != frontEnd; ++it)
        m_frontOrder.push_back(marked.value(*it));
    m_frontStart = 0;
    m_frontNumbers = marked;
    m_going = std::move(marked);
    m_front = front;
    return true;
}

void ChildOrder::endRemoval()
{
    if (!m_parent)
        return;
    if (m_front > 0) {
        // The going children that stayed take their own numbers back and
        // merge with the rest by number: the order before the removal.
        // Each finds its place in the rest by a binary search: a merge
        // comparing along the whole list would look up the number of every
        // child of the network in a table far larger than any cache.
        auto &children = const_cast<QObjectList &>(m_parent->children());
        std::vector<std::pair<quint64, QObject *>> stayed;
        stayed.reserve(size_t(m_front));
        for (int i = 0; i < m_front && i < children.size(); ++i) {
            QObject *child = children.at(i);
            const quint64 number = m_going.value(child);
            m_numbers.insert(child, number);
            stayed.emplace_back(number, child);
        }
        std::stable_sort(stayed.begin(), stayed.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        // In place: the list holds the children that stayed, then the rest;
        // each part of the rest before a stayed child's place moves down
        // over the front, where the stayed ones were, and the rest after
        // the last place stays where it is.
        int from = int(stayed.size());
        int to = 0;
        const int end = children.size();
        const auto at = [&children](int i) { return children.begin() + i; };
        for (const auto &[number, child] : stayed) {
            // The first of the rest not numbered below the child: a child
            // that stayed goes before one of the rest with its number.
            int low = from;
            int high = end;
            while (low < high) {
                const int middle = low + (high - low) / 2;
                if (m_numbers.value(children.at(middle)) < number)
                    low = middle + 1;
                else
                    high = middle;
            }
            std::move(at(from), at(low), at(to));
            to += low - from;
            *at(to++) = child;
            from = low;
        }
    }
    m_parent = nullptr;
    m_going.clear();
    m_frontNumbers.clear();
    std::vector<quint64>().swap(m_frontOrder);
    m_frontStart = 0;
    m_front = 0;
}

KAV_GENERATION_END
