// The property-editor widget: construction, the display-name and editor
// tables, and the translation loader.
#include "objecteditortree.h"
#include "objecteditortree_p.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMetaMethod>
#include <QTranslator>

#include <algorithm>
#include <vector>

namespace {

// Gives one shared empty map that outlives the call, so editorProperties() can return a const
// reference even when nothing is registered.
const QMap<QString, QVariant> &emptySettings()
{
    static const QMap<QString, QVariant> empty;
    return empty;
}

const QStringList &emptyNames()
{
    static const QStringList empty;
    return empty;
}

} // namespace

ObjectEditorTreePrivate::ObjectEditorTreePrivate(ObjectEditorTree *tree)
    : QItemDelegate(tree), tree(tree)
{
    tree->setItemDelegate(this);
    itemChangedDepth = 0;
    buttonPanel = nullptr;
    allowPropertyType = true;
    takeSizeHints(true);

    // Maps each parameter type to the index of the tree's notification slot that takes it:
    // _q_propertyNotificationInt(int) is filed under QMetaType::Int. The loop runs over inherited
    // methods too, so the stored indices are absolute ones. A parameter type that the meta-type
    // system does not know gives 0 and is left out.
    const QMetaObject *meta = tree->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (!method.methodSignature().startsWith("_q_propertyNotification")
            || method.parameterCount() != 1)
            continue;
        const int type = QMetaType::type(method.parameterTypes().at(0).constData());
        if (type != 0)
            notifySlots.insert(type, i);
    }

    qRegisterMetaType<QTreeWidgetItem *>("QTreeWidgetItem*");

    // The string form is needed because Q_PRIVATE_SLOT registers these slots with the meta-object
    // only; the tree has no member functions of these names to point to.
    QObject::connect(tree, SIGNAL(itemExpanded(QTreeWidgetItem*)), tree,
                     SLOT(_q_itemExpanded(QTreeWidgetItem*)));
    QObject::connect(tree, SIGNAL(currentItemChanged(QTreeWidgetItem*,QTreeWidgetItem*)), tree,
                     SLOT(_q_currentItemChanged(QTreeWidgetItem*,QTreeWidgetItem*)));
    QObject::connect(this, SIGNAL(closeEditor(QWidget*,QAbstractItemDelegate::EndEditHint)), tree,
                     SLOT(_q_closeEditor(QWidget*,QAbstractItemDelegate::EndEditHint)));
    // Takes the depth from 0 to 1, which makes the itemChanged connection for the first time. From
    // here on, 1 is the resting depth.
    raiseItemChanged();
    tree->installEventFilter(this);
}

// Runs from the tree's destructor, while the tree can still be used. Connections go first, so that
// no notification looks up a binding already deleted. The levels free themselves through their
// shared pointers, but their bindings are raw pointers and are deleted here.
ObjectEditorTreePrivate::~ObjectEditorTreePrivate()
{
    tree->removeEventFilter(this);
    disconnectAll();
    for (const auto &level : qAsConst(levels))
        qDeleteAll(level->bindings);
}

// Measures temporary widgets. With square set, the shorter side of the check box counts for both:
// a hint of 20 by 17 becomes 17 by 17.
void ObjectEditorTreePrivate::takeSizeHints(bool square)
{
    QCheckBox checkBox;
    checkBoxSize = checkBox.sizeHint();
    if (square) {
        const int side = qMin(checkBoxSize.width(), checkBoxSize.height());
        checkBoxSize = QSize(side, side);
    }
    comboBoxSize = QComboBox().sizeHint();
    lineEditSize = QLineEdit().sizeHint();
}

// Cuts the connection only on the step from 1 to 0. With two nested guards the depth runs 1, 0,
// -1, 0, 1: the outer guard disconnects, the inner one changes nothing, and the connection returns
// when the outer one ends. Calls must therefore be paired with raiseItemChanged().
void ObjectEditorTreePrivate::lowerItemChanged()
{
    if (--itemChangedDepth == 0)
        QObject::disconnect(tree, SIGNAL(itemChanged(QTreeWidgetItem*,int)), tree,
                            SLOT(_q_itemChanged(QTreeWidgetItem*,int)));
}

void ObjectEditorTreePrivate::raiseItemChanged()
{
    if (++itemChangedDepth == 1)
        QObject::connect(tree, SIGNAL(itemChanged(QTreeWidgetItem*,int)), tree,
                         SLOT(_q_itemChanged(QTreeWidgetItem*,int)));
}

void ObjectEditorTreePrivate::reserveFor(int more)
{
    // The tables grow once for a batch instead of step by step.
    objectLevels.reserve(objectLevels.size() + more);
    objectClasses.reserve(objectClasses.size() + more);
    addedOrder.reserve(addedOrder.size() + more);
}

// Counts the distinct listed objects that are shown and compares this with the number of shown
// objects. With A and B shown, the list A, A, X passes the size test but leaves only A, so the
// result is false; B, A, A gives two and true. An empty tree gives false.
bool ObjectEditorTreePrivate::coversAll(const QList<QObject *> &objs) const
{
    if (objectClasses.isEmpty() || objs.size() < objectClasses.size())
        return false;
    std::vector<QObject *> shown;
    shown.reserve(size_t(objs.size()));
    for (QObject *obj : objs) {
        if (objectClasses.contains(obj))
            shown.push_back(obj);
    }
    // std::unique drops only adjacent duplicates, hence the sort. std::less orders pointers to
    // unrelated objects, which the plain operator does not guarantee.
    std::sort(shown.begin(), shown.end(), std::less<QObject *>());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    return int(shown.size()) == objectClasses.size();
}

// ---------------------------------------------------------------------------

ObjectEditorTree::ObjectEditorTree(QWidget *parent)
    : QTreeWidget(parent), d_ptr(nullptr)
{
    // d_ptr stays null until the private constructor returns, so nothing in that constructor may
    // trigger a slot that goes through d_func().
    d_ptr = new ObjectEditorTreePrivate(this);
    setColumnCount(2);
    // The tree owns this item. Its address is also the level key of the top-level objects, as
    // isShown() uses it, so it must not be replaced while objects are shown.
    setHeaderItem(new QTreeWidgetItem(QStringList() << tr("Object") << tr("Value") << tr("Type")));
    header()->setStretchLastSection(false);
    setAlternatingRowColors(true);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                    | QAbstractItemView::EditKeyPressed);
}

ObjectEditorTree::~ObjectEditorTree()
{
    // The rows and cell widgets go away with the base class; nothing may
    // reach the private part after this.
    blockSignals(true);
    // blockSignals() silences only the tree's own signals. The cell widgets are separate senders
    // that die later, with the base class, so their connections to the tree are cut here.
    const QList<QWidget *> cellWidgets =
        viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *widget : cellWidgets)
        QObject::disconnect(widget, nullptr, this, nullptr);
    // Deleted by hand because the private part is also a child of the tree, and the base class
    // would otherwise destroy it too late for its destructor to use the tree.
    delete d_ptr;
    d_ptr = nullptr;
}

ObjectEditorTreePrivate *ObjectEditorTree::d_func()
{
    return d_ptr;
}

const ObjectEditorTreePrivate *ObjectEditorTree::d_func() const
{
    return d_ptr;
}

void ObjectEditorTree::addObject(QObject *obj)
{
    d_ptr->addObject(obj);
}

void ObjectEditorTree::addObjects(const QList<QObject *> &objs)
{
    d_ptr->reserveFor(objs.size());
    d_ptr->beginBatch();
    for (QObject *obj : objs)
        d_ptr->addObject(obj);
    d_ptr->endBatch();
}

void ObjectEditorTree::removeObjects(const QList<QObject *> &objs)
{
    if (!d_ptr || objs.isEmpty())
        return;
    // The current row is given up while its item still exists, so _q_currentItemChanged() does not
    // receive a deleted item as the previous one.
    setCurrentItem(nullptr);
    if (d_ptr->coversAll(objs)) {
        // Every shown object goes: the tree is emptied at once rather than
        // group by group.
        d_ptr->clear();
        return;
    }
    d_ptr->beginBatch();
    for (QObject *obj : objs)
        d_ptr->removeObjectRows(obj);
    d_ptr->endBatch();
}

QList<QObject *> ObjectEditorTree::objects() const
{
    return d_ptr->objects();
}

// Looks for the pair of object and header item, so an object shown only below an expanded row
// gives false.
bool ObjectEditorTree::isShown(QObject *obj) const
{
    return obj && d_ptr->objectLevels.contains(obj, headerItem());
}

void ObjectEditorTree::removeObject(QObject *obj)
{
    if (!d_ptr)
        return;
    setCurrentItem(nullptr);
    d_ptr->removeObjectRows(obj);
}

void ObjectEditorTree::refreshValues()
{
    if (d_ptr)
        d_ptr->refreshValues();
}

// Hides QTreeWidget::clear(), which is not virtual: a call through a base pointer would drop the
// rows and leave the private tables filled.
void ObjectEditorTree::clear()
{
    d_ptr->clear();
}

void ObjectEditorTree::addNameDecorator(const QString &name, const QString &displayName)
{
    d_ptr->nameDecorators.insert(name, displayName);
}

// Kept apart from the general names; dn() does not look here.
void ObjectEditorTree::addNameDecorator(const QString &className, const QString &name,
                                        const QString &displayName)
{
    d_ptr->classDecorators[className].insert(name, displayName);
}

// Searches with constFind() because value() would return a temporary copy, and the reference to it
// would dangle.
const QString &ObjectEditorTree::dn(const QString &name) const
{
    const auto it = d_ptr->nameDecorators.constFind(name);
    return it == d_ptr->nameDecorators.constEnd() ? name : it.value();
}

// Only records the name, once; rows already built are not touched here.
void ObjectEditorTree::hideProperty(const QString &name)
{
    if (!d_ptr->hiddenProperties.contains(name))
        d_ptr->hiddenProperties.append(name);
}

bool ObjectEditorTree::isHidden(const QString &name) const
{
    return d_ptr->hiddenProperties.contains(name);
}

void ObjectEditorTree::setEditorProperties(const QString &propertyName, const QString &key,
                                           const QVariant &value)
{
    d_ptr->nameEditorProperties[propertyName].insert(key, value);
}

void ObjectEditorTree::setEditorProperties(QMetaType::Type type, const QString &key,
                                           const QVariant &value)
{
    d_ptr->typeEditorProperties[int(type)].insert(key, value);
}

// Shares one table with the QMetaType overload. The two enumerations agree for built-in types, so
// QVariant::Int and QMetaType::Int reach the same entry and the later call wins.
void ObjectEditorTree::setEditorProperties(QVariant::Type type, const QString &key,
                                           const QVariant &value)
{
    d_ptr->typeEditorProperties[int(type)].insert(key, value);
}

// The reference points into the table or to the shared empty map; do not keep it across a call
// that sets or clears settings.
const QMap<QString, QVariant> &ObjectEditorTree::editorProperties(const QString &propertyName) const
{
    const auto it = d_ptr->nameEditorProperties.constFind(propertyName);
    return it == d_ptr->nameEditorProperties.constEnd() ? emptySettings() : it.value();
}

const QMap<QString, QVariant> &ObjectEditorTree::editorProperties(int type) const
{
    const auto it = d_ptr->typeEditorProperties.constFind(type);
    return it == d_ptr->typeEditorProperties.constEnd() ? emptySettings() : it.value();
}

void ObjectEditorTree::clearEditorProperties(const QString &propertyName)
{
    d_ptr->nameEditorProperties.remove(propertyName);
}

void ObjectEditorTree::clearEditorProperties(int type)
{
    d_ptr->typeEditorProperties.remove(type);
}

void ObjectEditorTree::clearAllEditorProperties()
{
    d_ptr->nameEditorProperties.clear();
    d_ptr->typeEditorProperties.clear();
}

// Replaces the whole list of the class; names from an earlier call are not merged.
void ObjectEditorTree::setKnownDynamicProperties(const QString &className, QStringList names)
{
    d_ptr->knownProperties.insert(className, names);
}

const QStringList &ObjectEditorTree::knownDynamicProperties(const QString &className) const
{
    const auto it = d_ptr->knownProperties.constFind(className);
    return it == d_ptr->knownProperties.constEnd() ? emptyNames() : it.value();
}

void ObjectEditorTree::allowDynamicPropertyType(bool allow)
{
    d_ptr->allowPropertyType = allow;
}

// ---------------------------------------------------------------------------

void ObjectEditor::loadTranslations(const QString &path)
{
    const bool isDirectory = !path.isEmpty() && QFileInfo(path).isDir();
    // The application as parent keeps an installed translator alive until the program ends.
    auto *translator = new QTranslator(QCoreApplication::instance());
    bool loaded = false;
    if (!path.isEmpty() && !isDirectory) {
        loaded = translator->load(path);
    } else {
        const QString directory = isDirectory ? path : QCoreApplication::applicationDirPath();
        // QTranslator builds the name from the locale and falls back to shorter forms, such as
        // qpropview_de after qpropview_de_DE.
        loaded = translator->load(QLocale::system(), QStringLiteral("qpropview"),
                                  QStringLiteral("_"), directory);
    }
    // A translator that failed to load is never installed; in either failure it is deleted at once
    // instead of staying with the application.
    if (!loaded || !QCoreApplication::installTranslator(translator))
        delete translator;
}

// The moc output calls into the private part, so it is compiled here.
#include "moc_objecteditortree.cpp"
