// The property-editor tree: shows and edits the Qt properties and dynamic
// properties of any set of objects, one group row per class.
#pragma once

#include "qpropview_export.h"

#include <QAbstractItemDelegate>
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <QVariant>

class QKeyEvent;
class QMenu;
class QObject;
class QTreeWidgetItem;
class QWidget;

class ObjectEditorTreePrivate;

class QPROPVIEW_EXPORT ObjectEditorTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit ObjectEditorTree(QWidget *parent = nullptr);
    ~ObjectEditorTree() override;

    // Shows an object (not owned). Null, or an object already shown anywhere
    // in the tree, is ignored.
    void addObject(QObject *obj);
    // Shows several objects as addObject() does one after the other; each
    // group's title is set once at the end (a selection may bring tens of
    // thousands of objects at once).
    void addObjects(const QList<QObject *> &objs);
    // Takes several objects out as removeObject() does one after the other,
    // setting each group's title once at the end.
    void removeObjects(const QList<QObject *> &objs);
    // The objects shown at the top level, in the order they were added.
    QList<QObject *> objects() const;
    // Whether the object is one of objects().
    bool isShown(QObject *obj) const;
    // Reads every shown row's value from its object again and rewrites the
    // rows whose value differs, for objects changed without a change signal
    // (a command, its undo or redo). An editor open on a row whose value did
    // not change stays open as it is.
    // Not a slot: the widget's signals and slots keep their fixed order.
    void refreshValues();

    // Display names. dn() returns the registered display name or, when there
    // is none, its own argument: do not keep the reference beyond the
    // expression that asked for it.
    void addNameDecorator(const QString &name, const QString &displayName);
    void addNameDecorator(const QString &className, const QString &name,
                          const QString &displayName);
    const QString &dn(const QString &name) const;

    void hideProperty(const QString &name);
    bool isHidden(const QString &name) const;

    // Editor settings, applied as properties to the in-place editors; the
    // keys "type", "decimals" and "printf_format" are also read by the tree.
    void setEditorProperties(const QString &propertyName, const QString &key,
                             const QVariant &value);
    void setEditorProperties(QMetaType::Type type, const QString &key, const QVariant &value);
    void setEditorProperties(QVariant::Type type, const QString &key, const QVariant &value);
    const QMap<QString, QVariant> &editorProperties(const QString &propertyName) const;
    const QMap<QString, QVariant> &editorProperties(int type) const;
    void clearEditorProperties(const QString &propertyName);
    void clearEditorProperties(int type);
    void clearAllEditorProperties();

    // Dynamic property names offered per class when the user adds a property.
    void setKnownDynamicProperties(const QString &className, QStringList names);
    const QStringList &knownDynamicProperties(const QString &className) const;
    // Whether the "Adding new property" dialog offers a choice of type.
    void allowDynamicPropertyType(bool allow);

    ObjectEditorTreePrivate *d_func();
    const ObjectEditorTreePrivate *d_func() const;

signals:
    void beforePropertyChanged(QObject *obj, QByteArray prop_name);
    void propertyChanged(QObject *obj, QByteArray prop_name);
    void propertySelected(QObject *obj, QByteArray prop_name);
    void beforeContextMenu(QMenu &ctx_menu, QObject *obj, QByteArray prop_name);

public slots:
    void removeObject(QObject *obj);
    void clear();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Q_DISABLE_COPY(ObjectEditorTree)
    friend class ObjectEditorTreePrivate;
    ObjectEditorTreePrivate *d_ptr;

    Q_PRIVATE_SLOT(d_func(), void _q_itemChanged(QTreeWidgetItem *item, int column))
    Q_PRIVATE_SLOT(d_func(), void _q_currentItemChanged(QTreeWidgetItem *current,
                                                        QTreeWidgetItem *previous))
    Q_PRIVATE_SLOT(d_func(), void _q_itemExpanded(QTreeWidgetItem *item))
    Q_PRIVATE_SLOT(d_func(), void _q_propertyNotificationVariant(QVariant))
    Q_PRIVATE_SLOT(d_func(), void _q_propertyNotificationInt(int))
    Q_PRIVATE_SLOT(d_func(), void _q_propertyNotificationReal(double))
    Q_PRIVATE_SLOT(d_func(), void _q_propertyNotificationString(QString))
    Q_PRIVATE_SLOT(d_func(), void _q_propertyNotificationObject(QObject *))
    Q_PRIVATE_SLOT(d_func(), void _q_showWindowedEditor())
    Q_PRIVATE_SLOT(d_func(), void _q_closeEditor(QWidget *, QAbstractItemDelegate::EndEditHint))
    Q_PRIVATE_SLOT(d_func(), void _q_editorDestroyed(QObject *))
    Q_PRIVATE_SLOT(d_func(), void _q_addDynamicProperty())
    Q_PRIVATE_SLOT(d_func(), void _q_removeDynamicProperties())
};

// Carrier of the library's translation loader.
class QPROPVIEW_EXPORT ObjectEditor
{
public:
    ObjectEditor() = default;
    ObjectEditor(const ObjectEditor &) = default;
    ObjectEditor &operator=(const ObjectEditor &) { return *this; }
    ObjectEditor &operator=(ObjectEditor &&) { return *this; }

    // Installs the library's translation: from the application directory
    // (empty argument) or the given directory, the file qpropview_<locale>.qm
    // for the system locale; any other argument is loaded as the file name.
    static void loadTranslations(const QString &path);
};
