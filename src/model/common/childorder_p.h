// The order of a network's direct children by number, shared by both model
// generations: each child gets the next number when it arrives, and QObject
// appends an arriving child to the child list, so the numbers ascend along
// that list. A child's place on the list is then found by a binary search
// instead of QObject's search from the front, which goes over the whole
// network (hundreds of thousands of children) for every object deleted.
#pragma once

#include <QHash>
#include <QObject>

KAV_GENERATION_BEGIN

class ChildOrder
{
public:
    // A child arrived at the end of the list.
    void added(const QObject *child) { m_numbers.insert(child, ++m_next); }
    void removed(const QObject *child);
    void clear();
    // Numbers the children of the list afresh, in its order.
    void renumber(const QObjectList &children);
    // The number of a child; false when it has none.
    bool number(const QObject *child, quint64 *value) const;
    // The index of child on children, the list these numbers describe; -1
    // when the numbers do not tell it (a child without a number on the way
    // ends the search).
    int indexOf(const QObjectList &children, const QObject *child) const;
    // Called for a child of parent on its way out, before QObject's
    // destructor takes it off the parent's child list: puts its entry first
    // on that list, where QObject's search from the front finds it at once.
    // The order of the other children is kept, so that their numbers still
    // ascend, and the removal and its child event stay QObject's own. Only
    // the child's destroyed() signal may run between this and the removal.
    // During a removal, the child changes places with the first going
    // child instead, so that nothing else on the list moves.
    void moveFirst(QObject *parent, const QObject *child);

    // A removal of many children: those of going that are children of
    // parent move to the front of its list in one pass (the going ones in
    // their order, the others in theirs), where each is found and taken off
    // without moving the rest of the list. Going children may leave in any
    // order; those still there when the removal ends go back to their
    // places. One removal at a time; a second begin while one is open does
    // nothing and returns false.
    bool beginRemoval(QObject *parent, const QObjectList &going);
    void endRemoval();
    bool removing() const { return m_parent != nullptr; }

private:
    int search(const QObjectList &children, const QObject *child, int low, int high) const;

    QHash<const QObject *, quint64> m_numbers;
    quint64 m_next = 0;
    // The open removal: the parent, the going children still on the list
    // with the numbers they had when it began, and how many of them lead
    // the list. The front part and the rest each ascend by number.
    QObject *m_parent = nullptr;
    QHash<const QObject *, quint64> m_going;
    int m_front = 0;
};

KAV_GENERATION_END
