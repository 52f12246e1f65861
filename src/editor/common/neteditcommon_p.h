// Helpers of the controller's slots: those that both editor generations
// build (editor/common/netedit_*.cpp) and the current controller's own.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QCoreApplication>
#include <QGraphicsItem>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QUndoCommand>
#include <QUndoStack>

class ObjectEditorTree;

KAV_EDITOR_BEGIN

class NetEditPrivate;

// Texts of the controller's entries and questions are translated in the
// context "NetEditPrivate".
inline QString tg(const char *text)
{
    return QCoreApplication::translate("NetEditPrivate", text);
}

// The object when its class is exactly T (not a subclass).
template <class T>
T *exactly(QObject *o)
{
    return o && o->metaObject() == &T::staticMetaObject ? static_cast<T *>(o) : nullptr;
}

// Pushes cmd, or without an undo stack carries it out once and drops it.
inline void pushOrRun(QUndoStack *stack, QUndoCommand *cmd)
{
    if (stack) {
        stack->push(cmd);
    } else {
        cmd->redo();
        delete cmd;
    }
}

// Data role of the object tree's class-group items: the class name.
const int kTreeClassRole = Qt::UserRole + 1;

// A small square around a point-like item's scene position.
inline QRectF pointRect(const QPointF &p)
{
    return QRectF(p.x() - 0.00005, p.y() - 0.00005, 0.0001, 0.0001);
}

// Gives the property editor the names both controllers show under another
// text (property, type and value names).
void addCommonNameDecorators(ObjectEditorTree *editor);

bool isJunction(const Node *n);
// The junctions among the scene's selected items, in selection order.
QList<Node *> selectedJunctions(NetEditPrivate *d);
// Replaces the selected lanes by their edges (or, with groups, by the groups
// of their edges) in the scene and tree selection.
void selectLaneOwners(NetEditPrivate *d, bool groups);

QList<QGraphicsItem *> sceneSelection(NetEditPrivate *d);
// The items under a scene point, topmost first, as the event filter takes
// them (netedit_filter.cpp).
QList<QGraphicsItem *> itemsUnderPointer(const NetEditPrivate *d, const QPointF &pt);
// Clears the selection and puts the item into geometry edit.
void geometryEdit(NetEditPrivate *d, QGraphicsItem *item);
// Puts the one selected item of that type into geometry edit.
void editSingle(NetEditPrivate *d, int type);

// Puts the selected scene items of one type into their relation edit and
// lists each once.
template <class Item>
void startRelationEdit(NetEditPrivate *d, int type, QList<Item *> &edited,
                       void (Item::*start)(bool))
{
    for (QGraphicsItem *gi : sceneSelection(d)) {
        if (gi->type() != type)
            continue;
        auto *item = static_cast<Item *>(gi);
        if (edited.contains(item))
            continue;
        (item->*start)(true);
        edited << item;
    }
}

// Takes the listed items out of their relation edit (over a copy: an item may
// leave the list while it ends its edit).
template <class Item>
void endRelationEdit(QList<Item *> &edited, void (Item::*stop)(bool))
{
    const QList<Item *> items = edited;
    edited.clear();
    for (Item *item : items)
        (item->*stop)(false);
}

KAV_EDITOR_END
