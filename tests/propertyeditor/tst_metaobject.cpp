// The widget's meta-object: signals and slots in their fixed order.
#include "testregistry.h"

#include "propertyeditor/objecteditortree.h"

#include <QMetaMethod>
#include <QtTest>

// Pins the meta-object of ObjectEditorTree and the header its constructor sets up. The first test
// lists the class's own methods in declaration order and compares them with a fixed list, then
// uses positions in that list to check that signals come first, public slots next and private
// slots last. The second test needs a real tree, since header texts belong to an instance and not
// to the static meta-object.
class TestEditorMetaObject : public QObject
{
    Q_OBJECT
private slots:
    void methodOrder()
    {
        // Signatures are in Qt's normalized form, where a const reference loses its const and
        // ampersand, while the non-const QMenu& keeps its own. A position in this list is the
        // method's index relative to methodOffset().
        const QStringList expected = {
            "beforePropertyChanged(QObject*,QByteArray)",
            "propertyChanged(QObject*,QByteArray)",
            "propertySelected(QObject*,QByteArray)",
            "beforeContextMenu(QMenu&,QObject*,QByteArray)",
            "removeObject(QObject*)",
            "clear()",
            "_q_itemChanged(QTreeWidgetItem*,int)",
            "_q_currentItemChanged(QTreeWidgetItem*,QTreeWidgetItem*)",
            "_q_itemExpanded(QTreeWidgetItem*)",
            "_q_propertyNotificationVariant(QVariant)",
            "_q_propertyNotificationInt(int)",
            "_q_propertyNotificationReal(double)",
            "_q_propertyNotificationString(QString)",
            "_q_propertyNotificationObject(QObject*)",
            "_q_showWindowedEditor()",
            "_q_closeEditor(QWidget*,QAbstractItemDelegate::EndEditHint)",
            "_q_editorDestroyed(QObject*)",
            "_q_addDynamicProperty()",
            "_q_removeDynamicProperties()",
        };
        const QMetaObject &meta = ObjectEditorTree::staticMetaObject;
        QCOMPARE(QString(meta.className()), QStringLiteral("ObjectEditorTree"));
        QStringList actual;
        // methodCount() includes the inherited methods, so starting at methodOffset() leaves just
        // those the class declares itself.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            actual << QString::fromLatin1(meta.method(i).methodSignature());
        QCOMPARE(actual, expected);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(meta.method(meta.methodOffset() + i).methodType(), QMetaMethod::Signal);
        for (int i = 4; i < 6; ++i)
            QCOMPARE(meta.method(meta.methodOffset() + i).access(), QMetaMethod::Public);
        // The comparison above returns from the test on failure, so expected.size() equals the
        // number of real methods here and the index stays in range.
        for (int i = 6; i < expected.size(); ++i)
            QCOMPARE(meta.method(meta.methodOffset() + i).access(), QMetaMethod::Private);
    }

    void headers()
    {
        ObjectEditorTree tree;
        QCOMPARE(tree.columnCount(), 3);
        QCOMPARE(tree.headerItem()->text(0), QStringLiteral("Object"));
        QCOMPARE(tree.headerItem()->text(1), QStringLiteral("Value"));
        QCOMPARE(tree.headerItem()->text(2), QStringLiteral("Type"));
        QVERIFY(tree.alternatingRowColors());
    }
};
KAV_TEST(TestEditorMetaObject)
#include "tst_metaobject.moc"
