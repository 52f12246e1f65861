// The order of the objects in a network document: the object-type table of
// each generation (rows with the class name that QObject::inherits tests)
// decides which objects are written and in which order, and the ordered,
// duplicate-free collections that the granule files are built from.
#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QVector>
#include <QXmlStreamWriter>

namespace KavKernel {

// Sorts objects into the table's rows in one pass, with the row of each
// class looked up once (rowOf gives it; rowCount: no row): into ordered go
// the objects of the first row, then of the next and so on, each row in the
// given order, then the objects of no row and the null entries. Returns
// where those begin. The entries are guarded: an object deleted meanwhile
// reads as null.
template <class List, class RowOf>
int sortIntoRows(const List &objects, int rowCount, RowOf rowOf,
                 QVector<QPointer<QObject>> *ordered)
{
    const int n = objects.size();
    QVector<int> rowOfObject(n, rowCount);
    QVector<int> rowStart(rowCount + 2, 0);
    QHash<const QMetaObject *, int> rowOfClass;
    for (int i = 0; i < n; ++i) {
        if (QObject *obj = objects.at(i)) {
            const QMetaObject *meta = obj->metaObject();
            auto row = rowOfClass.find(meta);
            if (row == rowOfClass.end())
                row = rowOfClass.insert(meta, rowOf(obj));
            rowOfObject[i] = row.value();
        }
        ++rowStart[rowOfObject.at(i) + 1];
    }
    for (int r = 0; r <= rowCount; ++r)
        rowStart[r + 1] += rowStart[r];
    const int firstOfNoRow = rowStart[rowCount];
    ordered->resize(n);
    for (int i = 0; i < n; ++i)
        (*ordered)[rowStart[rowOfObject.at(i)]++] = objects.at(i);
    return firstOfNoRow;
}

// The first row whose class obj inherits; rowCount when there is none.
template <class Row>
int firstRowOf(const QObject *obj, const Row *rows, int rowCount)
{
    int r = 0;
    while (r < rowCount && !obj->inherits(rows[r].className))
        ++r;
    return r;
}

// Writes the network's children in table order: each child under the first
// row whose class it inherits, in child order; then the children of no row
// that are custom objects (class Custom); any other child is not written.
// A child deleted meanwhile is skipped.
template <class Obj, class Custom, class Row>
void writeChildrenInRowOrder(QXmlStreamWriter &writer, const QObjectList &children,
                             const Row *rows, int rowCount, bool full)
{
    QVector<QPointer<QObject>> ordered;
    const int firstOfNoRow = sortIntoRows(
        children, rowCount,
        [rows, rowCount](const QObject *obj) { return firstRowOf(obj, rows, rowCount); },
        &ordered);
    for (int i = 0; i < firstOfNoRow; ++i) {
        if (QObject *child = ordered.at(i).data())
            static_cast<Obj *>(child)->save(writer, full);
    }
    for (int i = firstOfNoRow; i < ordered.size(); ++i) {
        if (auto *custom = qobject_cast<Custom *>(ordered.at(i).data()))
            custom->save(writer, full);
    }
}

// Writes listed objects in table order: for each row, each object in list
// order that inherits the row's class or is a custom object (class Custom),
// once; custom objects are therefore written with the first row. Objects of
// no row that are no custom objects are not written. As above, an object
// deleted meanwhile is skipped.
template <class Obj, class Custom, class Row>
void writeListedInRowOrder(QXmlStreamWriter &writer, const QList<Obj *> &objects,
                           const Row *rows, int rowCount, bool full)
{
    QVector<QPointer<QObject>> ordered;
    const int written = sortIntoRows(
        objects, rowCount,
        [rows, rowCount](QObject *obj) {
            return rowCount > 0 && qobject_cast<Custom *>(obj) ? 0
                                                                : firstRowOf(obj, rows, rowCount);
        },
        &ordered);
    for (int i = 0; i < written; ++i) {
        if (QObject *obj = ordered.at(i).data())
            static_cast<Obj *>(obj)->save(writer, full);
    }
}

// An ordered collection without repeats, with a set beside the list for the
// presence checks.
template <class Obj> class OrderedCollection
{
public:
    bool contains(Obj *obj) const { return m_present.contains(obj); }

    // Appends without looking whether the object is there already.
    void append(Obj *obj)
    {
        m_list.append(obj);
        m_present.insert(obj);
    }

    // Appends unless the object is null or there already.
    void add(Obj *obj)
    {
        if (obj && !contains(obj))
            append(obj);
    }

    // Adds the objects of class Found below obj, in depth-first child order.
    template <class Found> void addFound(QObject *obj)
    {
        const QList<Found *> found = obj->template findChildren<Found *>();
        for (Found *f : found)
            add(f);
    }

    // Calls each(entry) for the entries of class Found, from the last to the
    // first, as the list stands when the walk begins.
    template <class Found, class Each> void eachBackwards(Each each) const
    {
        const QList<Obj *> present = m_list;
        for (int i = present.size() - 1; i >= 0; --i) {
            if (auto *found = qobject_cast<Found *>(present.at(i)))
                each(found);
        }
    }

    const QList<Obj *> &list() const { return m_list; }
    QSet<Obj *> set() const { return m_present; }

private:
    QList<Obj *> m_list;
    QSet<Obj *> m_present;
};

} // namespace KavKernel
