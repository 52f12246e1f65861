// Private state of the editor controller.
#pragma once

#include "kavrelga_export.h"

#include <QBasicTimer>
#include <QGraphicsView>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiHash>
#include <QMultiMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTreeWidget>
#include <QVariantMap>

class QAction;
class QPainterPath;
class QUrl;
class QContextMenuEvent;
class QGraphicsEllipseItem;
class QGraphicsItem;
class QGraphicsScene;
class QGraphicsSceneDragDropEvent;
class QGraphicsSceneMouseEvent;
class QMenu;
class QPoint;
class QTreeWidgetItem;
class QUndoStack;
class ObjectEditorTree;

namespace Kavrela {
class CrossWalk;
class Detector;
class DetectorGroup;
class Edge;
class EdgeGroup;
class GeoUtil;
class Granule;
class Lane;
class NetObject;
class Network;
class Node;
class Route;
class Taz;
class WalkingArea;
} // namespace Kavrela

namespace Kavrelga {

// The object tree: a tree widget that selects many entries in one change of
// its selection.
class KAVRELGA_EXPORT ObjectsTree : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;
    // Selects the entries' rows; with clear, the selection before goes.
    void selectItems(const QList<QTreeWidgetItem *> &items, bool clear);
};

class ChangePropertyCommand;
class ConnectionLine;
class Connectiong;
class CrossWalkg;
class GenericGraphicsItem;
class NetEdit;
class Networkg;
class WalkingAreag;
class Tazg;

class KAVRELGA_EXPORT NetEditPrivate
{
public:
    explicit NetEditPrivate(NetEdit *q) : q(q) {}
    ~NetEditPrivate();

    void setup();
    QAction *createAction(const QString &icon, const QString &name, const QString &text,
                          const char *shortcut);
    void setMode(int m);
    void finishMode();
    // Context menu of the view or the object tree (netedit_menus.cpp); the
    // event is not consumed.
    void showContextMenu(QObject *watched, QContextMenuEvent *event);
    // Pending paste placement (netedit_clipboard.cpp): the preview follows
    // the pointer, a click joins the pasted network there.
    void pastePreviewMoved(const QPointF &scenePos);
    void pasteClicked(const QPointF &scenePos);
    void enterMode(int m, QAction *action, bool checked);

    // Chains of the edge, edge-group and join modes.
    void startChainFromSelection();
    void joinNodes(Kavrela::Node *node);
    void addEdge(Kavrela::Node *node);
    void addEdgeGroup(Kavrela::Node *node);
    void giveLanes(Kavrela::Edge *edge);
    void updateConnectionLine(const QPointF &scenePoint);
    void removeConnectionLine();
    QPointF geoPos(const QPointF &modelPoint) const;
    QPointF netPos(const QPointF &scenePoint) const;

    // Geometry and relation edits.
    void startGeometryEdit(GenericGraphicsItem *item);
    void endGeometryEdit();
    void endConnectionsLanesEdit();
    void endCrosswalksLanesEdit();
    void endWalkingAreasEdit();
    void endTazsEdit();

    // Picking.
    QGraphicsItem *itemNear(const QPointF &scenePoint, int type, double size) const;
    QList<QGraphicsItem *> itemsNear(const QPointF &scenePoint, const QList<int> &types,
                                     double size) const;
    Kavrela::NetObject *objectAt(const QPointF &scenePoint, int type) const;
    void setHighlightedItem(GenericGraphicsItem *item);
    void hideMarkers();
    void removeObject(Kavrela::NetObject *obj);
    // Takes entries (with the entries below them) out of the tree and out of
    // both maps. Entries of long lists leave the tree together a moment
    // later (flushTreeRemovals): each such list is gone through once, not
    // once per entry. Until then they are in neither map.
    void removeTreeItems(QList<QTreeWidgetItem *> items);
    void flushTreeRemovals();
    void forgetTreeItem(QTreeWidgetItem *item);

    // Object tree.
    QTreeWidgetItem *getSubtreeItem(QTreeWidgetItem *parent, const char *className);
    QHash<Kavrela::NetObject *, QTreeWidgetItem *> treeChildObjects(QTreeWidgetItem *item);
    QString getObjectNameForTree(Kavrela::NetObject *obj) const;
    void updateObjectNameInTree(Kavrela::NetObject *obj);
    void restoreReparentedItems();
    QList<Kavrela::NetObject *> selectedObjects() const;
    // Drops every reference the editor keeps to obj and to its item.
    void forgetObject(Kavrela::NetObject *obj);

    void pushAddItem(Kavrela::NetObject *obj);
    // Finishes the open run of property edits and records it.
    void closePropertyBurst();

    NetEdit *const q;
    int mode = 0;
    QPointer<QWidget> customMainWindow;
    QGraphicsView *view = nullptr;
    QGraphicsScene *scene = nullptr;
    QGraphicsItem *panoramaMarker = nullptr;
    QString apiKey;
    QGraphicsView::DragMode savedDragMode = QGraphicsView::NoDrag;

    // Objects and items of the current mode. Guarded: a removal of the
    // object (or of its item) while the mode runs nulls them.
    QPointer<Kavrela::Node> chainStartNode;
    QPointer<Kavrela::Lane> firstLane;
    QPointer<Kavrela::Detector> currentDetector;
    // The anchor's group when a Ctrl-click made it and recorded it in its
    // own step: the end of the mode must not record it a second time.
    QPointer<Kavrela::DetectorGroup> recordedAnchorGroup;
    QPointer<Kavrela::DetectorGroup> startDetectorGroup;
    QPointer<Kavrela::Route> currentRoute;
    ConnectionLine *connectionLine = nullptr;
    GenericGraphicsItem *hoverItem = nullptr;
    QPointer<Kavrela::WalkingArea> currentWalkingArea;
    QPointer<Kavrela::Taz> currentTaz;
    Networkg *net = nullptr;
    Kavrela::Network *pasteNetwork = nullptr;
    QGraphicsItem *pastePreview = nullptr;
    // The object whose item newPolygonItem is.
    QPointer<Kavrela::NetObject> newPolygon;

    QAction *createOdMatrixAction = nullptr;
    QAction *createTrafficStateAction = nullptr;
    QAction *wireframeAction = nullptr;
    QAction *fullConnectionsAction = nullptr;
    QAction *addNodeAction = nullptr;
    QAction *addEdgeAction = nullptr;
    QAction *addEdgeGroupAction = nullptr;
    QAction *addJunctionAction = nullptr;
    QAction *addLanesConnectionAction = nullptr;
    QAction *addDetectorAction = nullptr;
    QAction *addEmergencyDetectorAction = nullptr;
    QAction *addCompositeDetectorAction = nullptr;
    QAction *joinNodesAction = nullptr;
    QAction *addCrosswalkAction = nullptr;
    QAction *addWalkingAreaAction = nullptr;
    QAction *addRouteAction = nullptr;
    QAction *addPolygonAction = nullptr;
    QAction *addPtStopAction = nullptr;
    QAction *addTazAction = nullptr;
    QAction *copyAction = nullptr;
    QAction *pasteAction = nullptr;
    QAction *pasteInplaceAction = nullptr;
    QList<QAction *> viewBoundActions;
    QList<QAction *> viewActions, inputActions, dbActions;

    ObjectsTree *objectsTree = nullptr;
    QSet<QTreeWidgetItem *> doomedTreeItems;
    bool treeRemovalQueued = false;
    ObjectEditorTree *objectEditor = nullptr;
    QMultiHash<Kavrela::NetObject *, QTreeWidgetItem *> objectItems;
    QMap<QTreeWidgetItem *, Kavrela::NetObject *> treeItemObjects;
    bool treeSyncGuard = false;
    bool sceneSyncGuard = false;
    QGraphicsEllipseItem *hoverMarker = nullptr;
    GenericGraphicsItem *highlightedItem = nullptr;
    QMultiMap<const char *, QAction *> contextActions;
    QPointer<Kavrela::Edge> templateEdge;
    QPointer<Kavrela::EdgeGroup> templateEdgeGroup;
    QPointer<Kavrela::CrossWalk> templateCrosswalk;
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
    QList<Tazg *> tazsEdit;
    GenericGraphicsItem *newPolygonItem = nullptr;
    QHash<QGraphicsItem *, QGraphicsItem *> reparentedItems;

    // Scene input (netedit_input.cpp): the filter's scene events and the
    // clicks of the editing modes.
    bool sceneMouseMove(QGraphicsSceneMouseEvent *event);
    bool sceneMousePress(QGraphicsSceneMouseEvent *event);
    void sceneDoubleClick(QGraphicsSceneMouseEvent *event);
    void sceneDrop(QGraphicsSceneDragDropEvent *event);
    void dropOnLane(Kavrela::Lane *lane, const QVariantMap &map, const QPointF &scenePos,
                    Qt::KeyboardModifiers modifiers);
    void connectionClick(const QPointF &scenePos);
    void detectorClick(const QList<QGraphicsItem *> &items, const QPointF &modelPoint);
    void emergencyDetectorClick(const QPointF &scenePos);
    void compositeDetectorClick(const QPointF &scenePos);
    void crosswalkClick(const QPointF &scenePos);
    void walkingAreaClick(const QPointF &scenePos);
    void routeClick(const QPointF &scenePos);
    void tazClick(const QPointF &scenePos);

    // Context menus (netedit_menus.cpp, netedit_groups.cpp)
    // Builds the context menu for a right click at pos (in the coordinates
    // of watched) without running it; every menu made is appended to built,
    // which the caller deletes. Null when watched is neither the view nor
    // the object tree.
    QMenu *buildContextMenu(QObject *watched, const QPoint &pos, QList<QMenu *> *built);
    // The vehicle-class commands of the selected lanes: 1 allow, 2 allow
    // only, 3 disallow only, 4 disallow all, 5 default classes.
    void processAllowCommand(QAction *action, int command);
    QList<Kavrela::NetObject *> sceneSelectedObjects() const;
    QWidget *menuMainWindow() const;
    // The granule of the junctions, taken in order: the first junction with
    // a granule fixes it, a junction without one before that is accepted.
    // False when a later junction has another granule or none.
    bool commonGranule(const QList<Kavrela::Node *> &junctions, Kavrela::Granule **granule) const;

    // Clipboard, paste placement, downloads and uploads
    // (netedit_clipboard.cpp).
    void copyToClipboard(const QList<Kavrela::NetObject *> &objects);
    Kavrela::NetObject *singleSelectedObject() const;
    Kavrela::GeoUtil *textCopyProjection(QObject *sender) const;
    void copyPosition(QObject *sender, bool kml);
    void copyShape(QObject *sender, bool kml);
    void copySkeleton(QObject *sender, bool kml);
    void joinNetwork(Kavrela::Network *other);
    bool loadDownloaded(const QByteArray &data, const QPainterPath &outline, bool join);
    void setViewEnabledPath(const char *method, const QPainterPath &path);
    // The database exchange server's address; asks for it when none is
    // stored.
    QUrl getQRXUrl();
    // Posts data to the database exchange server and takes over the ids the
    // server gave.
    void uploadData(const QByteArray &data);

    // Panorama
    // Guards panoramaMarker: the scene may delete the marker first.
    QPointer<QObject> panoramaMarkerObject;
    // Puts the page, with the key filled in, into the panorama dock's view.
    void loadPanoramaHtml();
};

} // namespace Kavrelga
