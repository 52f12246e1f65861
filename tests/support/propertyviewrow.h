// The row of a property (its name in column 0's user data) in the first
// group of a property view, the one object shown there; null when there is
// none.
#pragma once

#include <QByteArray>
#include <QTreeWidget>
#include <QTreeWidgetItem>

inline QTreeWidgetItem *propertyViewRow(QTreeWidget *view, const char *name)
{
    QTreeWidgetItem *group = view->topLevelItem(0);
    for (int i = 0; group && i < group->childCount(); ++i) {
        if (group->child(i)->data(0, Qt::UserRole).toByteArray() == name)
            return group->child(i);
    }
    return nullptr;
}
