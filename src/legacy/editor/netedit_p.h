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
#include "scene/common/pointertable_p.h"

#include <QBasicTimer>
#include <QGraphicsView>
#include <QList>
#include <QMap>
#include <QMultiHash>
#include <QMultiMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>

class ChangePropertyCommand;
class QContextMenuEvent;
class QGraphicsSceneDragDropEvent;
class QGraphicsSceneMouseEvent;
class ConnectionLine;
class Connectiong;
class CrossWalkg;
class GenericGraphicsItem;
class NetEdit;
class Split;
class ObjectEditorTree;
class QAction;
class QContextMenuEvent;
class QGraphicsEllipseItem;
class QGraphicsItem;
class QGraphicsRectItem;
class QGraphicsScene;
class QMenu;
class QPoint;
class QProgressDialog;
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

    // --- Context menus (netedit_menus.cpp; contextMenu, with the input).
    // The menu for a context-menu event at pos (watched's coordinates) on
    // the view or the tree, null for any other object; every menu made is
    // listed in built for the caller to delete.
    QMenu *buildContextMenu(QObject *watched, const QPoint &pos, QList<QMenu *> *built);
    // --- end of context menus

    NetEdit *const q;
    int mode = 0;

    // --- State, editing modes, set-up and object tree --------------------
    // (netedit.cpp, netedit_modes.cpp, netedit_setup.cpp, netedit_tree.cpp)

    // Mode numbers; 12 and 13 belong to no tool.
    enum Mode {
        NoMode = 0,
        AddNodeMode = 1,
        AddJunctionMode = 2,
        AddEdgeMode = 3,
        LanesConnectionMode = 4,
        AddDetectorMode = 5,
        AddEmergencyDetectorMode = 6,
        AddCompositeDetectorMode = 7,
        AddCrosswalkMode = 8,
        AddWalkingAreaMode = 9,
        JoinNodesMode = 10,
        AddRouteMode = 11,
        AddPolygonMode = 14,
        AddPtStopMode = 15
    };

    // Builds the property-editor vocabulary, the actions and the object
    // tree; once, from the constructor.
    void setup();
    // The mode slots: ends the current mode and, when on, starts mode m.
    void enterMode(int m, bool on);
    // The tool of a mode, or null.
    QAction *modeAction(int m) const;

    // Edit-aid resets.
    void endConnectionsLanesEdit();
    void endCrossWalksLanesEdit();
    void endWalkingAreasEdit();
    void clearHoverMarks();

    // Picking. itemAt and itemsAt look in a square of side metres around a
    // geographic point, bottom-most item first (objectAt: the fragment).
    QGraphicsItem *itemAt(const QPointF &geoPoint, int type, double side) const;
    QList<QGraphicsItem *> itemsAt(const QPointF &geoPoint, const QList<int> &types,
                                   double side) const;
    void startPreviewLine(const QPointF &point);

    // The objects under an object's tree item, with their items.
    QMap<NetObject *, QTreeWidgetItem *> treeChildObjects(QTreeWidgetItem *item) const;

    QGraphicsView::DragMode savedDragMode = QGraphicsView::NoDrag;

    // Objects of the current mode. Guarded, and forgotten by forgetObject
    // when their object goes, so that no tool step reaches a freed object.
    QPointer<Node> chainStartNode;
    QPointer<Lane> connectionStartLane;
    QPointer<Detector> lastDetector;
    QPointer<DetectorGroup> compositeStartGroup;
    QList<QPointer<DetectorGroup>> compositeGroups;
    QPointer<Route> route;
    QPointer<WalkingArea> walkingArea;
    // The polygon being drawn (newPolygonItem is its item).
    QPointer<NetObject> polygonObject;
    ConnectionLine *previewLine = nullptr;
    GenericGraphicsItem *hoverItem = nullptr;
    GenericGraphicsItem *highlightedItem = nullptr;
    QGraphicsRectItem *rectItem = nullptr;
    QGraphicsItem *downloadRectItem = nullptr;
    QGraphicsEllipseItem *markerCircle = nullptr;
    QProgressDialog *loadingDialog = nullptr;

    QAction *createOdMatrix = nullptr;
    QAction *createPedestrianMatrix = nullptr;
    QAction *addNode = nullptr;
    // The add-edges tool (addEdge names the operation that makes an edge).
    QAction *addEdgeAction = nullptr;
    QAction *wireframe = nullptr;
    QAction *addJunction = nullptr;
    QAction *addLanesConnection = nullptr;
    QAction *addDetector = nullptr;
    QAction *addEmergencyDetector = nullptr;
    QAction *addCompositeDetector = nullptr;
    QAction *actionJoin_nodes_mode = nullptr;
    QAction *addCrosswalk = nullptr;
    QAction *addWalkingArea = nullptr;
    QAction *addRoute = nullptr;
    QAction *addPolygon = nullptr;
    QAction *addPtStop = nullptr;
    QAction *actionFull_connections_view = nullptr;
    QAction *actionSelectLanesEdge = nullptr;
    QAction *actionSetConnectionEdit = nullptr;
    QAction *actionSetCrosswalkEdit = nullptr;
    QAction *actionSetWAEdit = nullptr;
    // --- end of state, editing modes, set-up and object tree -------------

    // --- Scene clicks (netedit_clicks.cpp) ---------------------------------
    // Deletes the rubber-band line, when there is one, and forgets it.
    void removePreviewLine();
    // The object of the hovered item when that item is still in the network
    // and of the type, else of the topmost item of the type under pt;
    // takeHover forgets the hovered item.
    NetObject *pickObject(const QPointF &pt, int type, bool takeHover);
    Node *pickNode(const QPointF &pt, bool takeHover);
    DetectorGroup *groupAcrossHighlightedLane(const QPointF &pt);
    // The step of each tool.
    void addNodeAt(const QPointF &pt);
    void edgeClick(const QPointF &pt);
    Lane *secondLaneClick(const QPointF &pt);
    void laneConnectionClick(const QPointF &pt);
    void detectorClick(const QPointF &pt);
    void emergencyDetectorClick(const QPointF &pt);
    void compositeDetectorClick(const QPointF &pt);
    void crosswalkClick(const QPointF &pt);
    void walkingAreaClick(const QPointF &pt);
    // A stop line that the first section of its lane closes to pedestrians:
    // the walking-area tool neither marks nor takes it.
    static bool closedToPedestrians(NetObject *obj);
    void joinNodesClick(const QPointF &pt);
    void routeClick(const QPointF &pt);
    // The detector group that the add-detector tool recorded with the
    // detector that made it; the end of the mode does not record it again.
    QPointer<DetectorGroup> recordedGroup;
    // --- end of scene clicks -----------------------------------------------

    // --- Input (i57): the event filter's steps (editor/common/
    // netedit_filter.cpp) and this editor's hooks (netedit_input.cpp).
    bool sceneMouseMove(QGraphicsSceneMouseEvent *event);
    bool sceneMousePress(QGraphicsSceneMouseEvent *event);
    void sceneDoubleClick(QGraphicsSceneMouseEvent *event);
    void sceneDrop(QGraphicsSceneDragDropEvent *event);
    void dropOnLane(Lane *lane, const QVariantMap &map, const QPointF &scenePos,
                    Qt::KeyboardModifiers modifiers);
    // The hover step of the current mode and the preview line's end.
    void hoverMoved(const QPointF &scenePos);
    // After the click is queued: whether the scene does not see the press.
    bool pressKeptFromScene(QGraphicsSceneMouseEvent *event);
    // This editor's markers are all handled by dropOnLane.
    void dropOnLaneMore(Lane *, const QVariantMap &, const QPointF &, Qt::KeyboardModifiers) {}
    // The scene is in model coordinates.
    QPointF netPos(const QPointF &scenePoint) const { return scenePoint; }
    // Builds and shows the context menu of the view or the object tree
    // (netedit_menus.cpp); the event is not consumed.
    bool contextMenu(QObject *watched, QContextMenuEvent *event);
    // --- end of input
};
