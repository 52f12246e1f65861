// Private state of the legacy editor controller. The members that the slots
// shared with the current controller (editor/common/netedit_*.cpp) reach
// carry the current controller's names: treeItemObjects (the object of each
// tree item), sceneSyncGuard (set while the tree selection is copied into the
// scene), treeSyncGuard (set while the scene selection is copied into the
// tree), contextActions, templateCrosswalk, connectionsEdit, crosswalksEdit,
// walkingAreasEdit, newPolygonItem and apiKey.
#pragma once

#include "kavrelg_export.h"

#include <QBasicTimer>
#include <QGraphicsView>
#include <QList>
#include <QMap>
#include <QMultiHash>
#include <QMultiMap>
#include <QPointer>
#include <QString>

class ChangePropertyCommand;
class Connectiong;
class CrossWalk;
class CrossWalkg;
class Edge;
class GenericGraphicsItem;
class Granule;
class Kavrelg;
class NetEdit;
class NetObject;
class Node;
class ObjectEditorTree;
class QAction;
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

    // Ends the current editing mode and commits what it built.
    void finishMode();

    // Geometry and relation edits.
    void startGeometryEdit(GenericGraphicsItem *item);
    void endGeometryEdit();

    // Object tree and selection.
    QTreeWidgetItem *getSubtreeItem(QTreeWidgetItem *parent, const char *className);
    QString getObjectNameForTree(NetObject *obj) const;
    void updateObjectNameInTree(NetObject *obj);
    void removeTreeItems(QList<QTreeWidgetItem *> items);
    QList<NetObject *> selectedObjects() const;
    QList<NetObject *> sceneSelectedObjects() const;
    // Drops every reference the editor keeps to obj and to its item.
    void forgetObject(NetObject *obj);

    // The granule of the junctions, taken in order: the first junction with
    // a granule fixes it, a junction without one before that is accepted.
    // False when a later junction has another granule or none.
    bool commonGranule(const QList<Node *> &junctions, Granule **granule) const;
    // Records a new object on the undo stack, when there is one.
    void pushAddItem(NetObject *obj);
    // Finishes the open run of property edits and records it.
    void closePropertyBurst();
    // Puts the page, with the key filled in, into the panorama dock's view.
    void loadPanoramaHtml();

    NetEdit *const q;
    int mode = 0;
    QPointer<QWidget> customMainWindow;
    QGraphicsView *view = nullptr;
    QGraphicsScene *scene = nullptr;
    // The marker of the open panorama, guarded by panoramaMarkerObject (the
    // scene may delete the marker first).
    QGraphicsItem *panoramaMarker = nullptr;
    QPointer<QObject> panoramaMarkerObject;
    QString apiKey;
    Kavrelg *net = nullptr;

    QList<QAction *> viewActions, inputActions, dbActions;

    QTreeWidget *objectsTree = nullptr;
    ObjectEditorTree *objectEditor = nullptr;
    QMultiHash<NetObject *, QTreeWidgetItem *> objectItems;
    QMap<QTreeWidgetItem *, NetObject *> treeItemObjects;
    bool treeSyncGuard = false;
    bool sceneSyncGuard = false;
    QMultiMap<const char *, QAction *> contextActions;
    QPointer<Edge> templateEdge;
    QPointer<CrossWalk> templateCrosswalk;
    QUndoStack *undoStack = nullptr;
    QBasicTimer propertyTimer;
    // Whether an edit of the open run has been applied already.
    bool pendingPropertyApplied = false;
    ChangePropertyCommand *pendingMoveCommand = nullptr;
    ChangePropertyCommand *pendingPropertyCommand = nullptr;
    ChangePropertyCommand *pendingGeometryCommand = nullptr;
    QList<GenericGraphicsItem *> geometryEditItems;
    QList<Connectiong *> connectionsEdit;
    QList<CrossWalkg *> crosswalksEdit;
    QList<WalkingAreag *> walkingAreasEdit;
    GenericGraphicsItem *newPolygonItem = nullptr;
};
