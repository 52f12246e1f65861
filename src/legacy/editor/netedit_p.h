// Private state of the legacy editor controller. The members that the slots
// shared with the current controller (editor/common/netedit_*.cpp) reach are
// declared by the fragment both controllers include
// (editor/common/neteditprivatemembers_p.h), with the current controller's
// names: treeItemObjects (the object of each tree item), sceneSyncGuard and
// treeSyncGuard (set while the tree selection is copied into the scene and
// back), contextActions, templateCrosswalk, connectionsEdit, crosswalksEdit,
// walkingAreasEdit, newPolygonItem and apiKey.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "editor/common/objectstree_p.h"

#include <QBasicTimer>
#include <QGraphicsView>
#include <QList>
#include <QMap>
#include <QMultiHash>
#include <QMultiMap>
#include <QPointer>
#include <QSet>
#include <QString>

class ChangePropertyCommand;
class Connectiong;
class CrossWalkg;
class GenericGraphicsItem;
class NetEdit;
class Split;
class ObjectEditorTree;
class QAction;
class QMenu;
class QGraphicsItem;
class QGraphicsScene;
class QTreeWidget;
class QTreeWidgetItem;
class QUndoStack;
class WalkingAreag;

class KAVRELG_EXPORT NetEditPrivate
{
public:
    explicit NetEditPrivate(NetEdit *q);
    ~NetEditPrivate();

    // The members that the slots shared with the current editor reach.
#include "editor/common/neteditprivatemembers_p.h"

    // --- Editing operations (netedit_operations.cpp).
    // One step of the add-edge tool: an edge from chainStartNode to node
    // (from the dead end when only one of them is one), with the lanes of
    // templateEdge when there is one.
    void addEdge(Node *node);
    // The "Allow", "Allow only" and "Disallow only" submenus and the
    // "Disallow all" and "Default" entries for a section (null: the first
    // sections of the selected lanes).
    void addVehicleClassMenus(Split *split, QMenu *menu);
    // --- end of editing operations

    NetEdit *const q;
    int mode = 0;
};
