// The frame of the context menus of the view and the object tree that both
// editor generations build: the objects a menu is built for, one menu per
// class of selected object closed by the host's entries and "Delete", the
// top menu, "Show selected on ...", the "Select ..." chooser among the
// overlapping objects under the pointer, the panorama entry on empty space
// and the tree's "Expand all" / "Collapse all". Each generation adds its own
// class entries and whole-selection entries between these steps.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QHash>
#include <QList>
#include <QObjectList>
#include <QPointF>
#include <QString>

class QAction;
class QMenu;
class QObject;
class QPoint;

KAV_EDITOR_BEGIN

class NetEdit;
class NetEditPrivate;

// One menu being built.
struct ContextMenuFrame
{
    bool onView = false;
    bool onTree = false;
    // The event position mapped into the scene (view only).
    QPointF scenePos;
    // The selected objects, in selection order; on the tree each once.
    QList<NetObject *> objects;
    QObjectList objectList;
    // The class menus, by the address of their class-name text, in the
    // order made.
    QList<const char *> classes;
    QHash<const char *, QMenu *> classMenus;
    // Every menu made, deleted by the caller after the menu has run.
    QList<QMenu *> *built = nullptr;
};

// Fills the frame for a context-menu event at pos (watched's coordinates)
// on the view or the tree; false for any other object.
bool beginContextMenu(NetEditPrivate *d, QObject *watched, const QPoint &pos,
                      QList<QMenu *> *built, ContextMenuFrame *f);
// A new class menu titled with the class's display name.
QMenu *newClassMenu(NetEditPrivate *d, ContextMenuFrame *f, const char *className);
// The tail of a class menu: the host's entries (beforeContextMenu, then the
// actions registered under the very class-name text) and "Delete", which
// removes the selected objects of that class only.
void closeClassMenu(NetEditPrivate *d, const ContextMenuFrame &f, QMenu *m, const char *className);
// The class menu itself when there is one, else a new menu holding the
// class menus as submenus.
QMenu *topContextMenu(ContextMenuFrame *f);
// "Show selected on map" (tree) or "Show selected on tree" (view) when a
// selected object has a visible item.
void addShowSelectedEntry(NetEditPrivate *d, const ContextMenuFrame &f, QMenu *top);
// The view's "Select ..." chooser (put first) and, with nothing selected,
// the panorama entry carrying the scene point.
void addViewEntries(NetEditPrivate *d, const ContextMenuFrame &f, QMenu *top);
// The tree's "Expand all" and "Collapse all".
void addTreeEntries(NetEditPrivate *d, QMenu *top);

// The granule that "Add to granule %1" offers in the menu of node x: the
// first selected granule, else the granule of the first selected node that
// has one; null when there is none or no other selected junction than x
// lies outside it.
Granule *granuleToJoin(const QList<NetObject *> &objects, Node *x);
// "Change signal group content" and "Select signal group".
void addSignalGroupEntries(NetEdit *q, QMenu *m);
// A lane's checkable "Use edge %1 as template", checked for the template edge.
QAction *laneTemplateEntry(NetEditPrivate *d, QMenu *m, Lane *lane);
// A signal group's "Change content", unless the view is gone or already
// shows a content dialog.
void addSignalGroupContentEntry(NetEditPrivate *d, QMenu *m);

// An entry connected to a slot of the controller.
QAction *menuEntry(NetEdit *q, QMenu *m, const QString &text, const char *slot);
// A checkable "Use as template".
QAction *templateEntry(NetEdit *q, QMenu *m, bool checked);

enum CopyKind { CopyShape, CopySkeleton, CopyPos };

struct CopyEntry
{
    // Translated unless it is a bare format name ("WKT", "KML", with or
    // without " WGS84").
    const char *text;
    CopyKind kind;
    // The action's data as text, or null.
    const char *data;
};

// Copy entries, each connected to the copy slot of its kind and format, in
// m, or in a new submenu of parent titled title.
void addCopyActions(NetEdit *q, QMenu *m, const QList<CopyEntry> &entries);
QMenu *addCopyEntries(NetEdit *q, QMenu *parent, const QString &title,
                      const QList<CopyEntry> &entries);

KAV_EDITOR_END
