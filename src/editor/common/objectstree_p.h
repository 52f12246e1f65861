// The controller's object tree.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QList>
#include <QTreeWidget>

class QTreeWidgetItem;

KAV_EDITOR_BEGIN

// The object tree: a tree widget that selects many entries in one change of
// its selection.
class KAV_EDITOR_EXPORT ObjectsTree : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;
    // Selects the entries' rows; with clear, the selection before goes.
    void selectItems(const QList<QTreeWidgetItem *> &items, bool clear);
};

KAV_EDITOR_END
