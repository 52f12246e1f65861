// Private state of the editor controller.
#pragma once

#include "editorgeneration.h"
#include "objectstree_p.h"
#include "scene/common/pointertable_p.h"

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
class QTreeWidget;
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

    // Relation edits.
    void endConnectionsLanesEdit();
    void endCrosswalksLanesEdit();
    void endWalkingAreasEdit();
    void endTazsEdit();

    // Picking.
    QGraphicsItem *itemNear(const QPointF &scenePoint, int type, double size) const;
    QList<QGraphicsItem *> itemsNear(const QPointF &scenePoint, const QList<int> &types,
                                     double size) const;
    void setHighlightedItem(GenericGraphicsItem *item);
    void hideMarkers();

    // Object tree.
    QHash<Kavrela::NetObject *, QTreeWidgetItem *> treeChildObjects(QTreeWidgetItem *item);
    void restoreReparentedItems();

    // The members that the slots shared with the legacy editor reach.
#include "neteditprivatemembers_p.h"

    NetEdit *const q;
    int mode = 0;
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

    QGraphicsEllipseItem *hoverMarker = nullptr;
    GenericGraphicsItem *highlightedItem = nullptr;
    QPointer<Kavrela::EdgeGroup> templateEdgeGroup;
    QList<Tazg *> tazsEdit;
    QHash<QGraphicsItem *, QGraphicsItem *> reparentedItems;

    // Scene input (netedit_input.cpp): the filter's scene events and the
    // clicks of the editing modes.
    bool sceneMouseMove(QGraphicsSceneMouseEvent *event);
    bool sceneMousePress(QGraphicsSceneMouseEvent *event);
    void sceneDoubleClick(QGraphicsSceneMouseEvent *event);
    void sceneDrop(QGraphicsSceneDragDropEvent *event);
    void dropOnLane(Kavrela::Lane *lane, const QVariantMap &map, const QPointF &scenePos,
                    Qt::KeyboardModifiers modifiers);
    // Hooks of the shared event filter (editor/common/netedit_filter.cpp):
    // the hover feedback of a pointer move and the rubber band's end; whether
    // a press (its click already queued) is kept from the scene; the drops of
    // zone and route markers; the context menu (not consumed).
    void hoverMoved(const QPointF &scenePos);
    bool pressKeptFromScene(QGraphicsSceneMouseEvent *event);
    void dropOnLaneMore(Kavrela::Lane *lane, const QVariantMap &map, const QPointF &scenePos,
                        Qt::KeyboardModifiers modifiers);
    bool contextMenu(QObject *watched, QContextMenuEvent *event)
    {
        showContextMenu(watched, event);
        return false;
    }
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
    QWidget *menuMainWindow() const;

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
};

} // namespace Kavrelga
