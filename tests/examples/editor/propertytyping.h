// Host window tests: typing a value into a row of the property editor as
// the user does (F2 on the value cell, the text, Enter).
#pragma once

#include "propertyeditor/objecteditortree.h"

#include <QAbstractSpinBox>
#include <QPointer>
#include <QTreeWidgetItem>
#include <QtTest>

namespace HostTest {

// The row of property name under the tree's first object, or null.
inline QTreeWidgetItem *firstObjectRow(ObjectEditorTree *tree, const QString &name)
{
    if (tree->topLevelItemCount() == 0)
        return nullptr;
    QTreeWidgetItem *object = tree->topLevelItem(0);
    for (int i = 0; i < object->childCount(); ++i) {
        if (object->child(i)->data(0, Qt::UserRole).toString() == name)
            return object->child(i);
    }
    return nullptr;
}

// Types text into the number cell of property name and ends the editing
// with Enter: whether a number editor opened and closed.
inline bool typeNumber(ObjectEditorTree *tree, const QString &name, const QString &text)
{
    QTreeWidgetItem *row = firstObjectRow(tree, name);
    if (!row)
        return false;
    tree->setFocus();
    tree->setCurrentItem(row, 1);
    QTest::keyClick(tree, Qt::Key_F2);
    QAbstractSpinBox *spin = nullptr;
    for (QWidget *widget : tree->viewport()->findChildren<QWidget *>()) {
        if (widget->parentWidget() == tree->viewport() && qobject_cast<QAbstractSpinBox *>(widget))
            spin = qobject_cast<QAbstractSpinBox *>(widget);
    }
    if (!spin)
        return false;
    spin->selectAll();
    QTest::keyClicks(spin, text);
    const QPointer<QWidget> open(spin);
    QTest::keyClick(spin, Qt::Key_Enter);
    return QTest::qWaitFor([&] { return !open; });
}

} // namespace HostTest
