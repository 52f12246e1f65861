// Small objects with properties of every kind the property tree shows, and
// helpers to find rows.
#pragma once

#include "propertyeditor/objecteditortree.h"
#include "propertyeditor/objecteditortree_p.h"

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QStringList>
#include <QTreeWidgetItem>
#include <QVariant>

namespace KavTest {

// Covers the three ways an enumeration reaches the property tree: as flags, as a registered enum
// and as an enum known by its key names only. There are no NOTIFY signals, and the fields are
// public so that a test can set a start value directly.
class Flagged : public QObject
{
    Q_OBJECT
public:
    // All equals A | B, so the value 3 has a key of its own besides being a combination.
    enum Option { None = 0, A = 1, B = 2, All = 3 };
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)
    enum Mode { Off = 0, On = 1, Blink = 5 };
    // Q_ENUM also makes the type known to the meta-type system. The jump from 1 to 5 in Mode makes
    // a value differ from its position in the list: Blink is entry 2 with value 5.
    Q_ENUM(Mode)
    enum Plain { PlainLow = 0, PlainHigh = 7 };
    // Q_ENUMS publishes the key names without registering the type, which is the difference
    // between plain and mode.
    Q_ENUMS(Plain)

    Q_PROPERTY(Options options READ options WRITE setOptions)
    Q_PROPERTY(Mode mode READ mode WRITE setMode)
    Q_PROPERTY(Plain plain READ plain WRITE setPlain)

    using QObject::QObject;
    Options options() const { return m_options; }
    void setOptions(Options value) { m_options = value; }
    Mode mode() const { return m_mode; }
    void setMode(Mode value) { m_mode = value; }
    Plain plain() const { return m_plain; }
    void setPlain(Plain value) { m_plain = value; }

    Options m_options = A;
    Mode m_mode = On;
    Plain m_plain = PlainHigh;
};

// One property of each supported type, a read-only one, one of an
// unsupported type and NOTIFY signals of two argument types.
class Sample : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool flag READ flag WRITE setFlag)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    Q_PROPERTY(uint ucount READ ucount WRITE setUcount)
    Q_PROPERTY(qlonglong big READ big WRITE setBig)
    Q_PROPERTY(qulonglong ubig READ ubig WRITE setUbig)
    Q_PROPERTY(double ratio READ ratio WRITE setRatio)
    Q_PROPERTY(QString label READ label WRITE setLabel)
    Q_PROPERTY(QString fixed READ fixed)
    Q_PROPERTY(QPoint cell READ cell WRITE setCell)
    Q_PROPERTY(QPointF pos READ pos WRITE setPos)
    Q_PROPERTY(QColor tint READ tint WRITE setTint)
    Q_PROPERTY(QVariantList items READ items WRITE setItems)
    Q_PROPERTY(QStringList words READ words WRITE setWords)
    Q_PROPERTY(QVariantMap table READ table WRITE setTable)
    Q_PROPERTY(QObject *child READ child WRITE setChild)
    Q_PROPERTY(QSize extent READ extent WRITE setExtent)
public:
    using QObject::QObject;

    bool flag() const { return m_flag; }
    // The setters log before they store, so in a log shared with signal handlers the setter call
    // stands before whatever it triggers. A test that assigns the field directly leaves both log
    // and counter untouched.
    void setFlag(bool v) { note("setFlag"); m_flag = v; ++writes; }
    int count() const { return m_count; }
    void setCount(int v)
    {
        // Negative counts are refused.
        note("setCount");
        // Counted before the refusal, so a refused or unchanged value still counts as a write.
        // From 7, setCount(-1) raises writes by one, keeps 7 and emits nothing.
        ++writes;
        if (v < 0 || v == m_count)
            return;
        // Stored before the signal, so a slot that reads count() gets the new value.
        m_count = v;
        emit countChanged(v);
    }
    uint ucount() const { return m_ucount; }
    void setUcount(uint v) { note("setUcount"); m_ucount = v; ++writes; }
    qlonglong big() const { return m_big; }
    void setBig(qlonglong v) { note("setBig"); m_big = v; ++writes; }
    qulonglong ubig() const { return m_ubig; }
    void setUbig(qulonglong v) { note("setUbig"); m_ubig = v; ++writes; }
    double ratio() const { return m_ratio; }
    void setRatio(double v) { note("setRatio"); m_ratio = v; ++writes; }
    QString label() const { return m_label; }
    void setLabel(const QString &v) { note("setLabel"); m_label = v; ++writes; }
    // Without a WRITE accessor the value cannot change, which makes this the read-only text case.
    QString fixed() const { return QStringLiteral("constant"); }
    QPoint cell() const { return m_cell; }
    void setCell(const QPoint &v) { note("setCell"); m_cell = v; ++writes; }
    QPointF pos() const { return m_pos; }
    void setPos(const QPointF &v) { note("setPos"); m_pos = v; ++writes; }
    QColor tint() const { return m_tint; }
    void setTint(const QColor &v) { note("setTint"); m_tint = v; ++writes; }
    QVariantList items() const { return m_items; }
    void setItems(const QVariantList &v) { note("setItems"); m_items = v; ++writes; }
    QStringList words() const { return m_words; }
    void setWords(const QStringList &v) { note("setWords"); m_words = v; ++writes; }
    QVariantMap table() const { return m_table; }
    void setTable(const QVariantMap &v) { note("setTable"); m_table = v; ++writes; }
    QObject *child() const { return m_child; }
    void setChild(QObject *v) { note("setChild"); m_child = v; ++writes; }
    QSize extent() const { return m_extent; }
    void setExtent(const QSize &v) { note("setExtent"); m_extent = v; ++writes; }
    bool m_flag = true;
    int m_count = 7;
    uint m_ucount = 8;
    qlonglong m_big = 9;
    qulonglong m_ubig = 10;
    double m_ratio = 1.5;
    QString m_label = QStringLiteral("text");
    QPoint m_cell = QPoint(3, 4);
    QPointF m_pos = QPointF(2, 5);
    QColor m_tint = QColor(0, 255, 0);
    QVariantList m_items = {1, 2, 3};
    // Starts empty; tests that need entries assign the field before adding the object to a tree.
    QStringList m_words;
    // The values are of two types, an int and a string, so the rows below this map differ in kind.
    QVariantMap m_table = {{QStringLiteral("a"), 1}, {QStringLiteral("b"), QStringLiteral("two")}};
    // Not owned: the object it points to is neither deleted here nor watched for its destruction.
    QObject *m_child = nullptr;
    QSize m_extent = QSize(1, 2);
    // Number of setter calls, including those to setCount that change nothing.
    int writes = 0;
    // Ordered record of writes, shared with the test's signal log.
    QStringList *log = nullptr;

    // Does nothing until a test sets log. An entry is the setter name, a blank and the object
    // name, so several samples can share one list.
    void note(const char *setter)
    {
        if (log)
            *log << QStringLiteral("%1 %2").arg(QLatin1String(setter), objectName());
    }
    // Connections of the tree to this object's change signal and destruction.
    int treeConnections() const
    {
        // receivers() is protected in QObject, so the count has to be taken inside the class. It
        // counts the connections of any receiver: a test that connects to one of these signals
        // itself must allow for that.
        return receivers(SIGNAL(countChanged(int))) + receivers(SIGNAL(destroyed(QObject*)));
    }

signals:
    void countChanged(int);
};

// Holds another object.
class Holder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *inner READ inner WRITE setInner)
    Q_PROPERTY(bool sealed READ sealed)
    Q_PROPERTY(QColor shade READ shade)
public:
    using QObject::QObject;
    // A bool without a setter, the read-only counterpart of Sample's flag.
    bool sealed() const { return true; }
    QColor shade() const { return Qt::blue; }
    QObject *inner() const { return m_inner; }
    // Stores the pointer without taking ownership and without a signal, so a change made here is
    // not announced.
    void setInner(QObject *v) { m_inner = v; }
    QObject *m_inner = nullptr;
};

// A list whose changes are announced with the new list.
class Roster : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList entries READ entries WRITE setEntries NOTIFY entriesChanged)
public:
    using QObject::QObject;
    QVariantList entries() const { return m_entries; }
    void setEntries(const QVariantList &v)
    {
        m_entries = v;
        // Emitted on every call, even with an equal list. The list is wrapped in a QVariant to
        // travel as the single argument of the signal.
        emit entriesChanged(QVariant(v));
    }
    QVariantList m_entries = {1, 2, 3};

signals:
    void entriesChanged(QVariant);
};

// A property without a READ accessor between two readable ones.
class Gapped : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int first READ first)
    Q_PROPERTY(int hole WRITE setHole)
    Q_PROPERTY(int second READ second)
public:
    using QObject::QObject;
    int first() const { return 1; }
    // Drops the value; the property exists only to take up an index between first and second.
    void setHole(int) {}
    // Differs from first(), so a reader that miscounts across the gap shows the wrong number.
    int second() const { return 2; }
};

// The row of a property name (column 0 UserRole) under a row.
inline QTreeWidgetItem *childRow(QTreeWidgetItem *parent, const QString &name)
{
    // A null parent ends the loop before it starts, so lookups can be nested and a missing row
    // just gives null. With equal names the first row wins.
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        if (parent->child(i)->data(0, Qt::UserRole).toString() == name)
            return parent->child(i);
    }
    return nullptr;
}

// Compares the text shown in column 0, not the stored property name, so it also finds rows by a
// text that differs from that name.
inline QTreeWidgetItem *childText(QTreeWidgetItem *parent, const QString &text)
{
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    }
    return nullptr;
}

// The model index of a row's cell.
inline QModelIndex cell(QTreeWidget &tree, QTreeWidgetItem *row, int column = 1)
{
    // A top-level row has no parent item and is indexed directly under the root of the model.
    if (!row->parent())
        return tree.model()->index(tree.indexOfTopLevelItem(row), column);
    // Climbs recursively to the top level. The parent is taken in column 0 whatever the column
    // asked for, because child rows hang below that column. The value cell of the third property
    // of the first object is row 2, column 1 under row 0, column 0.
    return tree.model()->index(row->parent()->indexOfChild(row), column,
                               cell(tree, row->parent(), 0));
}

// The returned shared pointer keeps the record alive even if the tree lets go of it, so a test can
// still look at it afterwards.
inline QSharedPointer<RowInfo> record(ObjectEditorTree &tree, QTreeWidgetItem *row)
{
    return tree.d_func()->rowInfos.value(row);
}

} // namespace KavTest
