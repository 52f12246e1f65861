// The numbered child order of a network, shared by both model generations.
#include KAV_GENERATION_HEADER
#include "childorder_p.h"

KAV_GENERATION_BEGIN

void ChildOrder::renumber(const QObjectList &children)
{
    m_numbers.clear();
    m_numbers.reserve(children.size());
    for (const QObject *child : children)
        m_numbers.insert(child, ++m_next);
}

bool ChildOrder::number(const QObject *child, quint64 *value) const
{
    const auto it = m_numbers.constFind(child);
    if (it == m_numbers.constEnd())
        return false;
    *value = it.value();
    return true;
}

int ChildOrder::indexOf(const QObjectList &children, const QObject *child) const
{
    quint64 wanted = 0;
    if (!number(child, &wanted))
        return -1;
    int low = 0;
    int high = children.size() - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const QObject *at = children.at(middle);
        if (at == child)
            return middle;
        quint64 order = 0;
        if (!number(at, &order))
            return -1;
        if (order < wanted)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

void ChildOrder::moveFirst(QObject *parent, const QObject *child) const
{
    if (!parent)
        return;
    // QObject hands out its own list: the entry moves within it. Taking an
    // entry out moves the shorter side of the list, as QObject's own removal
    // would, and the emptied front takes it back without a move.
    auto &children = const_cast<QObjectList &>(parent->children());
    const int index = indexOf(children, child);
    if (index > 0) {
        children.removeAt(index);
        children.prepend(const_cast<QObject *>(child));
    }
}

KAV_GENERATION_END
