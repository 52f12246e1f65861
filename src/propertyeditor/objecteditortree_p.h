// Private part of the property-editor tree: the levels of shown objects, the
// row records and change-notification bindings, the display-name and editor
// tables, and the item delegate that paints and edits the value column.
#pragma once

#include "objecteditortree.h"
#include "geometry/kernel/opentable.h"

#include <QColor>
#include <QDoubleSpinBox>
#include <QHash>
#include <QItemDelegate>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QMultiMap>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QPoint>
#include <QPointF>
#include <QSize>

#include <map>
#include <utility>
#include <vector>

class QEvent;

// The integer of a value, registered enumerations and flags included.
int propertyViewInt(const QVariant &value);

// One change-notification connection of a shown object, made for one row.
struct NotifyBinding
{
    QPointer<QObject> sender;
    QTreeWidgetItem *row = nullptr;
    int signalIndex = -1;
    int slotIndex = -1;
    bool busy = false;
};

// Values by object in one open-addressed array (the shared slot table of
// geometry/kernel/opentable.h): no block of the heap per object, and
// emptied or dropped at once. A selection may put tens of thousands of
// objects into the tree, each looked up in these tables; a node-based table
// would read a bucket and a node for each, and free every node one by one
// when the selection goes.
template <typename V>
class ObjectTable
{
public:
    const V *find(const QObject *obj) const
    {
        const size_t i = obj ? m_table.find(obj) : Table::npos;
        return i == Table::npos ? nullptr : &m_table.at(i).value;
    }
    V value(const QObject *obj, const V &fallback = V()) const
    {
        const V *found = find(obj);
        return found ? *found : fallback;
    }
    bool contains(const QObject *obj) const { return find(obj) != nullptr; }
    // Sets the value of obj, adding obj when it is not there.
    void insert(const QObject *obj, const V &value)
    {
        if (!obj)
            return;
        bool added = false;
        Slot &slot = m_table.at(m_table.place(obj, &added));
        slot.key = obj;
        slot.value = value;
    }
    bool remove(const QObject *obj)
    {
        const size_t i = obj ? m_table.find(obj) : Table::npos;
        if (i == Table::npos)
            return false;
        m_table.erase(i);
        return true;
    }
    int size() const { return m_table.size(); }
    bool isEmpty() const { return m_table.isEmpty(); }
    void reserve(int n) { m_table.reserve(n); }
    void clear() { m_table.clear(); }
    // Calls f(key, value) for every entry, in no particular order.
    template <typename F>
    void forEach(F f) const
    {
        m_table.forEach([&f](const Slot &slot) { f(slot.key, slot.value); });
    }

private:
    struct Slot
    {
        const QObject *key = nullptr;
        V value = V();
    };
    // A null key is a free slot.
    struct Traits
    {
        static bool used(const Slot &slot) { return slot.key != nullptr; }
        static const QObject *key(const Slot &slot) { return slot.key; }
        static size_t hash(const QObject *obj)
        {
            return KavKernel::mixedHash(quint64(quintptr(obj)));
        }
    };
    using Table = KavKernel::OpenTable<Slot, Traits>;

    Table m_table;
};

// Places (indices) of objects by object.
using ObjectPlaces = ObjectTable<int>;

// The objects of a level by class: per class its objects newest first, the
// classes in name order. Adding, finding, counting and taking out an object
// cost the same however many objects a class has (a selection may put tens
// of thousands of one class into the tree).
class QPROPVIEW_EXPORT ClassObjects
{
public:
    ClassObjects() = default;
    ClassObjects(const ClassObjects &) = delete;
    ClassObjects &operator=(const ClassObjects &) = delete;

    // Adds obj as the newest of its class; false when it is there already.
    bool insert(const QString &className, QObject *obj);
    bool remove(const QString &className, QObject *obj);
    bool contains(const QString &className) const;
    bool containsObject(QObject *obj) const;
    int count(const QString &className) const;
    // The newest object of the class, or null.
    QObject *value(const QString &className) const;
    QList<QObject *> values(const QString &className) const;
    // Every object, class by class.
    QList<QObject *> values() const;
    bool isEmpty() const { return m_classes.empty(); }

private:
    // A class's objects oldest first in one array, each one's index in the
    // table; a removed object leaves a hole (null) that a later compaction
    // closes. The last entry is always a live object.
    struct Class
    {
        std::vector<QObject *> objects;
        ObjectPlaces places;
    };
    std::map<QString, Class> m_classes;
};

// Objects in the order they were added, with constant-time removal: one
// array with holes (null) where objects were taken out, closed when they
// outnumber the objects, and each object's index in a table.
class QPROPVIEW_EXPORT AddedObjects
{
public:
    bool contains(QObject *obj) const { return m_places.contains(obj); }
    void append(QObject *obj);
    void remove(QObject *obj);
    void clear();
    int size() const { return m_places.size(); }
    void reserve(int n);
    // The objects in order, with null for each hole.
    const std::vector<QObject *> &list() const { return m_list; }

private:
    std::vector<QObject *> m_list;
    ObjectPlaces m_places;
};

// The objects shown under one level key: the header item for the top level,
// or an expanded object-valued row.
struct ObjectLevel
{
    QMap<QString, QTreeWidgetItem *> groups;
    // Newest entry of a class first.
    ClassObjects objectsByClass;
    QMultiMap<QString, NotifyBinding *> bindings;
};

// Whether every text of a value (a text, or the entries of a list or map)
// is one that an XML document can hold: no control character but tab, line
// feed and carriage return, no U+FFFE or U+FFFF, no lone surrogate. The
// hosts write dynamic properties into their documents.
bool isDocumentValue(const QVariant &value);

// The record of an editable or expandable row.
struct RowInfo
{
    int type = 0;
    QString typeName;
    bool writable = true;
    bool dynamic = false;
    int allKeyIndex = -1;
    int allMask = 0;
    QMetaProperty metaProperty;
    QMetaEnum enumerator;
};

// A double spin box that takes both "." and "," as decimal separator and
// numbers with an exponent ("1e5"). It keeps every decimal of a value and of
// what the user types (the cell's "decimals" setting is how many the cell
// shows), writes a value without trailing zeros, and knows the text it was
// opened with. A number outside its range stays in the box as typed (no
// digit or exponent of it is dropped); when the editing ends the box goes
// back to its value and keeps the number it gave up in refusedText, for the
// delegate to refuse with a message.
class QPROPVIEW_EXPORT CustomDoubleSpinBox : public QDoubleSpinBox
{
public:
    // More than a double holds below the point for values of everyday size.
    static constexpr int editDecimals = 15;

    using QDoubleSpinBox::QDoubleSpinBox;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    double valueFromText(const QString &text) const override;
    QString textFromValue(double value) const override;

    // The text shown when the editor was filled from its cell.
    QString openedText;
    // The number outside the range that the box gave up when its editing
    // ended; empty when none.
    mutable QString refusedText;

private:
    // A text of the box without its prefix, suffix and surrounding blanks.
    QString numberBody(const QString &text) const;
    // The number a text of the box reads as (without prefix and suffix,
    // either decimal separator, an exponent allowed); false when it reads as
    // none.
    bool readNumber(const QString &text, double *value) const;
};

// Exported for the library's tests; the header is not installed.
class QPROPVIEW_EXPORT ObjectEditorTreePrivate : public QItemDelegate
{
public:
    explicit ObjectEditorTreePrivate(ObjectEditorTree *tree);
    ~ObjectEditorTreePrivate() override;

    // Event filter on the tree and on the windowed-editor button panel.
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Delegate of the value column.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Slots of the tree that run here.
    void _q_itemChanged(QTreeWidgetItem *item, int column);
    void _q_currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void _q_itemExpanded(QTreeWidgetItem *item);
    void _q_propertyNotificationVariant(QVariant value);
    void _q_propertyNotificationInt(int value);
    void _q_propertyNotificationReal(double value);
    void _q_propertyNotificationString(QString value);
    void _q_propertyNotificationObject(QObject *value);
    void _q_showWindowedEditor();
    void _q_closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint);
    void _q_editorDestroyed(QObject *object);
    void _q_addDynamicProperty();
    void _q_removeDynamicProperties();

    // The display name of a name (a copy, unlike the widget's dn()).
    QString dn(const QString &name) const { return nameDecorators.value(name, name); }

    // Rows.
    void addObject(QObject *obj);
    // Room in the tables for this many more objects.
    void reserveFor(int more);
    // Whether objs hold every object shown, at any level.
    bool coversAll(const QList<QObject *> &objs) const;
    // The connection of an object's destroyed() to the tree's removal, made
    // by method index: such a connection holds no slot object of its own.
    void watchDestruction(QObject *obj);
    void unwatchDestruction(QObject *obj);
    // Every shown object's connections to the tree go.
    void disconnectAll();
    // The class name of an object, made once per class.
    QString classNameOf(const QObject *obj);
    // A batch of additions or removals: group titles wait for its end.
    void beginBatch();
    void endBatch();
    QList<QObject *> objects() const;
    void updateGroupTitle(QTreeWidgetItem *group, const QString &className);
    void populateObject(QObject *obj);
    void refreshValues();
    void refreshObjectRows(QTreeWidgetItem *group);
    void addDynamicPropertyRow(QObject *obj, const QByteArray &name, QTreeWidgetItem *group);
    void updateChildRows(QTreeWidgetItem *row, const QVariant &value, QByteArray name);
    void fillEntryRow(const QVariant &entry, bool editable, QTreeWidgetItem *row,
                      const QString &label);
    void setContainer(QTreeWidgetItem *row, const QVariant &value, bool editable);
    void setObjectContainer(QTreeWidgetItem *row, const QVariant &value);
    void takeChildRows(QTreeWidgetItem *row);
    void discardRow(QTreeWidgetItem *row);
    QTreeWidgetItem *levelKeyOfGroup(QTreeWidgetItem *group) const;
    static int metaRowCount(const QMetaObject *meta);
    void markRow(QTreeWidgetItem *row, bool isNew) const;
    QSharedPointer<RowInfo> createPropertyRowInfo(const QMetaProperty &property, QObject *obj,
                                                  QTreeWidgetItem *row);
    QSharedPointer<RowInfo> createRowInfo(int type, bool writable, QTreeWidgetItem *row,
                                          bool dynamic);
    QSharedPointer<RowInfo> rowInfo(const QTreeWidgetItem *row) const;
    QSharedPointer<RowInfo> rowInfo(const QModelIndex &index) const;
    int resolvedType(const QMetaProperty &property) const;

    // Write-back, notifications and removal.
    QTreeWidgetItem *ownerOf(QTreeWidgetItem *row) const;
    QTreeWidgetItem *levelKeyOf(QTreeWidgetItem *row) const;
    QList<QObject *> targetsOf(QTreeWidgetItem *owner, QString *className = nullptr) const;
    void registerNotification(QObject *obj, const QMetaProperty &property, QTreeWidgetItem *row,
                              ObjectLevel *level, const QString &className);
    QList<NotifyBinding *> findNotifyBindings(QObject *sender, int signalIndex);
    void notified(const QVariant &value);
    void removeObjectRows(QObject *obj);
    void leaveLevel(QObject *obj, QTreeWidgetItem *key);
    void removeFromLevel(QObject *obj, QTreeWidgetItem *key, const QString &className);
    void rebindGroup(QObject *removed, QObject *replacement, QTreeWidgetItem *key);
    void clearGroupRows(QTreeWidgetItem *group);
    void dropBindings(ObjectLevel *level, const QString &className, QObject *obj);
    void disconnectObject(QObject *obj);
    void clear();
    void refreshRow(QTreeWidgetItem *row, const QVariant &value);
    // Shows why a value typed into the tree was refused where the user sees
    // it: in the status bar of the tree's window (a status tip).
    void showRefusal(const QString &text) const;
    void removeDynamicPropertyRow(QTreeWidgetItem *row);

    // Display and editors.
    QString rowName(const QModelIndex &index) const;
    QVariant formatSetting(const QModelIndex &index, const QString &key) const;
    QString valueFormat(const QModelIndex &index, QVariant *setting) const;
    QString cellText(const QModelIndex &index) const;
    static QString colorText(const QVariant &value);
    static QColor parseColor(const QVariant &value);
    static QString pointText(const QVariant &value, int decimals);
    static QPoint parsePoint(const QVariant &value);
    static QPointF parsePointF(const QVariant &value);
    void dropButtonPanel();
    QWidget *createEnumEditor(QWidget *parent, const RowInfo &info) const;
    void showWindowedEditorButton(QTreeWidgetItem *row);
    void removeButtonPanel(QTreeWidgetItem *row);
    void takeSizeHints(bool square);
    void contextMenu(const QPoint &globalPos);

    // The item-changed guard: cuts the tree's itemChanged connection while
    // rows are built or refreshed; nested uses keep it cut.
    void lowerItemChanged();
    void raiseItemChanged();
    class ItemChangedGuard
    {
    public:
        explicit ItemChangedGuard(ObjectEditorTreePrivate *d) : d(d) { d->lowerItemChanged(); }
        ~ItemChangedGuard() { d->raiseItemChanged(); }
        ItemChangedGuard(const ItemChangedGuard &) = delete;
        ItemChangedGuard &operator=(const ItemChangedGuard &) = delete;

    private:
        ObjectEditorTreePrivate *d;
    };

    ObjectEditorTree *tree;
    QMap<QTreeWidgetItem *, QSharedPointer<ObjectLevel>> levels;
    // Every level key of an object, newest first. Hashed: a selection may
    // show tens of thousands of objects, each looked up several times.
    QMultiHash<QObject *, QTreeWidgetItem *> objectLevels;
    ObjectTable<QString> objectClasses;
    QMap<int, int> notifySlots;
    QHash<const QTreeWidgetItem *, QSharedPointer<RowInfo>> rowInfos;
    int itemChangedDepth = 0;
    QSize checkBoxSize;
    QSize comboBoxSize;
    QSize lineEditSize;
    QWidget *buttonPanel = nullptr;
    bool allowPropertyType = true;
    QMap<int, QMap<QString, QVariant>> typeEditorProperties;
    QMap<QString, QMap<QString, QVariant>> nameEditorProperties;
    QMap<QString, QString> nameDecorators;
    QHash<QString, QStringList> knownProperties;
    QHash<QString, QMap<QString, QString>> classDecorators;
    QStringList hiddenProperties;
    // The objects added at the top level, in the order they were added.
    AddedObjects addedOrder;
    QHash<const QMetaObject *, QString> classNames;
    // Within a batch: the groups, by level key and class, whose titles are
    // set when it ends.
    int batchDepth = 0;
    QList<QPair<QTreeWidgetItem *, QString>> pendingTitles;
    QSet<QPair<QTreeWidgetItem *, QString>> pendingTitleSet;
};
