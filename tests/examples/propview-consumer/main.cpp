// Shows an object in the property editor and prints the rows of its group.
#include <propertyeditor/objecteditortree.h>

#include <QApplication>
#include <QTreeWidgetItem>

#include <cstdio>

// Adds one named QObject to an ObjectEditorTree, prints every top-level item with its children's
// names and values, and exits with 0 only if the tree then holds exactly one object. No event loop
// runs, and the printed rows don't affect the result.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QObject shown;
    shown.setObjectName(QStringLiteral("shown"));
    ObjectEditorTree tree;
    tree.addObject(&shown);
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem *group = tree.topLevelItem(i);
        std::printf("%s\n", qPrintable(group->text(0)));
        for (int j = 0; j < group->childCount(); ++j)
            std::printf("  %s = %s\n", qPrintable(group->child(j)->text(0)),
                        qPrintable(group->child(j)->data(1, Qt::DisplayRole).toString()));
    }
    return tree.objects().size() == 1 ? 0 : 1;
}
